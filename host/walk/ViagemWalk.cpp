// The trip tab and the carriers' e-mail: the manager opened on trip 9701, CT-e 712's freight
// letter previewed and printed into a PDF through the print dialog (its page as a PNG), then
// printed again under the reprint control (the database user may choose; the draft copy,
// marked "Sem Valor", leaves no trace). Then romaneio 509's twelve authorised notes have their
// e-mail re-sent from the romaneio tab: the carrier's two messages (ten notes and two) are
// queued with each note's XML and DANFE. Like the CT-e walk, the host shows the manager itself
// before it loads the module.

#include "walk/Walks.h"

#include "U_eDoc_Nativo.h"
#include "erp/Erp.h"
#include "erp/seed/SeedViagem.h"
#include "framework/U_NORVA.h"
#include "platform/data/Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTextEdit>

#include <cstdio>

namespace host::walk {

namespace {

using platform::data::Value;

// Opens the manager twice on the same form, first on a trip to print a freight letter and then on
// a romaneio to queue e-mail, and checks the PDFs and database rows left behind. The steps are
// queued in order and carried out by walk.run; the checks follow once it has succeeded. The two
// helpers call command-line tools: one returns a PDF's text for the checks, the other turns its
// first page into a picture for the walk's shots. The module reaches the database through the
// context's own connection, lent for the length of the walk.
QString textoPdf(const QString& pdf)
{
    QProcess p;
    // The closing "-" makes pdftotext write to standard output, where it is read back. If the tool
    // cannot start, the text is empty and the caller's search for "CARTA FRETE" fails.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Renders page one of the PDF at 90 dpi and adds it to the walk's shots. False when the tool fails
// or leaves no picture.
bool pagina(Context& c, const QString& pdf, const char* nome)
{
    // A name without its ending: with -singlefile pdftoppm appends ".png" itself and adds no page
    // number, hence the ending put on again in the tests below.
    const QString png = QDir(c.demoDir).filePath(c.numbered(nome));
    if (QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("90"),
                                                       QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                       QStringLiteral("1"), QStringLiteral("-singlefile"), pdf, png}) != 0 ||
        !QFileInfo::exists(png + QStringLiteral(".png"))) {
        std::fprintf(stderr, "The page of %s was not written: %s.png\n", qPrintable(pdf), qPrintable(png));
        return false;
    }
    c.addShot(png + QStringLiteral(".png"));
    return true;
}

}  // namespace

// Prepares the demo data, queues the trip and romaneio steps, runs them and verifies their traces.
// Returns false at the first thing that does not match, after printing what was found.
bool viagemWalk(Context& c)
{
    using edoc_manager::TF_eDoc_Nativo;
    platform::data::Database db("Data_Base");
    // The connection belongs to the context and is only lent to db, so it has to be handed back on
    // every way out.
    db.AdoptHandle(&c.conn);
    erp::setSessionValue(c.conn, "EMPRESA", Value(1.0));
    // Declared after db and before the form's guard. Locals are destroyed in reverse order, so the
    // form is freed first, then the handle released, then db destroyed, on early returns too.
    struct Solta {
        platform::data::Database& db;
        ~Solta() { db.ReleaseHandle(); }
    } solta{db};
    platform::data::Connection& conn = c.conn;
    if (erp::scalar(conn, "SELECT COUNT(*) FROM NORVA_FIS.CTE_VIAGEM WHERE ID_CTE_VIAGEM = :1", {Value(erp::kViagem)}).toDouble() == 0) {
        std::fprintf(stderr, "The demo database has no trip %d: delete %s/erp-demo.db to seed it anew.\n", erp::kViagem,
                     qPrintable(c.demoDir));
        return false;
    }
    // A database walked before: the letter not printed yet, no carrier e-mail queued.
    erp::exec(conn, "DELETE FROM NORVA_FIS.CTE_CARTA_FRETE_EMISSAO WHERE ID_CTE_CARTA_FRETE = :1", {Value(erp::kCartaFrete)});
    // Attachments go before their messages: the subquery finds them through the NOTIFICACAO rows,
    // which the next statement deletes.
    erp::exec(conn, "DELETE FROM NORVA.NOTIFICACAO_ANEXO WHERE ID_NOTIFICACAO IN (SELECT ID_NOTIFICACAO FROM NORVA.NOTIFICACAO "
                    "WHERE ID_PROCESSO_NOTIFICACAO = 53)");
    erp::exec(conn, "DELETE FROM NORVA.NOTIFICACAO WHERE ID_PROCESSO_NOTIFICACAO = 53");

    auto* manager = platform::ui::CreateForm<TF_eDoc_Nativo>(nullptr);
    edoc_control::CarregarParametrosEdoc(1);
    edoc_control::ConfigurarComponenteNFe(manager->spdNFe());
    // Frees the form at the end of the function. Closing its window with Esc in between leaves the
    // object usable, and the romaneio part opens it again.
    struct Frees {
        TF_eDoc_Nativo* f;
        ~Frees() { f->Free(); }
    } frees{manager};

    const QString carta = QDir(c.demoDir).filePath(QStringLiteral("carta-frete.pdf"));
    const QString reimpressa = QDir(c.demoDir).filePath(QStringLiteral("carta-frete-reimpressa.pdf"));
    // The step that waits for a PDF only looks for a size above zero, so a file from an earlier
    // run would let it pass before anything was printed.
    QFile::remove(carta);
    QFile::remove(reimpressa);
    Walk& walk = c.walk;
    walk.then("open the manager on trip 9701", [manager] {
        U_NORVA::LimpaClausulaIn(14);
        U_NORVA::InsereClausulaIn(14, double(erp::kViagem));
        later([manager] { manager->gerenciarViagem(); });
        return true;
    });
    walk.then("the trip tab lists the trip's four CT-e", [manager] {
        return window("F_eDoc_Nativo") != nullptr && manager->PageControl1->ActivePage() == manager->TabSheetViagem &&
               manager->Q_Viagem.Active() && manager->Q_Viagem.RecordCount() == 4;
    });
    // Sets SEL on all four rows, 1 for the CT-e with the letter and 0 for the other three, then
    // returns to the first row.
    walk.then("tick CT-e 712 alone", [manager] {
        platform::data::Query& q = manager->Q_Viagem;
        for (q.First(); !q.Eof(); q.Next()) {
            q.Edit();
            q.FieldByName("SEL").SetAsInteger(q.FieldByName("ID_CTE").AsInteger() == erp::kCTeCarta ? 1 : 0);
            q.Post();
        }
        q.First();
        return true;
    });
    c.shot("trip-tab");
    // Printing a letter twice: previewed, then printed from the preview into a PDF.
    const auto imprime = [&](const QString& pdf, const char* tiro) {
        // These steps run long after imprime has returned, so those that need the path or the
        // manager capture them by value, not through the lambda's own references.
        walk.then("preview the freight letter", [manager] {
            later([manager] { manager->imprimeCartaFrete(false); });
            return true;
        });
        walk.then("the letter's preview shows", [] { return window("F_Preview") != nullptr; });
        c.shot(tiro);
        walk.then("print it from the preview", [] {
            later([] { click(window("F_Preview"), "B_Imprime"); });
            return true;
        });
        walk.then("print into a PDF file", [pdf] { return printDialogToPdf(pdf); });
        // QFileInfo gives size 0 for a missing file as well, so this waits both for the file to
        // appear and for its content.
        walk.then("the PDF is written", [pdf] { return QFileInfo(pdf).size() > 0; });
        // Asks for the click and returns false while the preview is there; it passes only on a
        // later try that finds the window gone. The second printing then cannot mistake the old
        // preview for its own.
        walk.then("close the preview", [] {
            if (window("F_Preview")) {
                later([] { click(window("F_Preview"), "B_Sair"); });
                return false;
            }
            return true;
        });
    };
    imprime(carta, "freight-letter-preview");
    // The user may choose: Yes, with the draft box as it comes (checked).
    walk.then("print it again", [&walk] {
        // Called inside a step so that it takes effect during the run, after the first letter's
        // preview has closed and just before the second is requested, not while the steps are
        // being queued.
        walk.yesToNext();
        return true;
    });
    imprime(reimpressa, "freight-letter-reprint");
    walk.then("close the manager (Esc)", [] {
        later([] {
            if (QWidget* m = window("F_eDoc_Nativo")) press(m, Qt::Key_Escape);
        });
        return true;
    });
    // Waits until the window is really gone, because the same form is opened again in the next
    // step.
    walk.then("the manager closes", [] { return window("F_eDoc_Nativo") == nullptr; });

    // The romaneio's e-mail re-sent: the notes' own mail declined, the carrier's queued.
    walk.then("open the manager on romaneio 509", [manager] {
        // List 14 still holds the trip's key from the first part; without the clearing, the
        // romaneio would be added beside it.
        U_NORVA::LimpaClausulaIn(14);
        U_NORVA::InsereClausulaIn(14, double(erp::kViagemRomaneio));
        later([manager] { manager->gerenciarRomaneio(); });
        return true;
    });
    walk.then("the romaneio tab lists its twelve notes", [manager] {
        return window("F_eDoc_Nativo") != nullptr && manager->PageControl1->ActivePage() == manager->TabSheetRomaneio &&
               manager->Q_Romaneio.Active() && manager->Q_Romaneio.RecordCount() == erp::kViagemNotas;
    });
    walk.then("tick them all and press \"Reenvia Email\"", [manager] {
        platform::data::Query& q = manager->Q_Romaneio;
        for (q.First(); !q.Eof(); q.Next()) {
            q.Edit();
            q.FieldByName("SEL").SetAsInteger(1);
            q.Post();
        }
        q.First();
        later([manager] { manager->btnReenvia->Click(); });
        return true;
    });
    // Refreshed on each try, so if the walk stops at this step the error message below shows the
    // box as last read. It stays empty if the walk stops earlier.
    auto texto = std::make_shared<QString>();
    walk.then("the progress box ends the carrier's e-mail", [manager, texto] {
        auto* box = child<QTextEdit>(manager, "RichProgresso");
        *texto = box ? box->toPlainText() : QString();
        return texto->contains(QStringLiteral("Envio de email para Transportadora finalizado."));
    });
    c.shot("carrier-email-queued");
    walk.then("close the manager (Esc)", [] {
        later([] {
            if (QWidget* m = window("F_eDoc_Nativo")) press(m, Qt::Key_Escape);
        });
        return true;
    });
    walk.then("the manager closes", [] { return window("F_eDoc_Nativo") == nullptr; });
    if (!walk.run(120000)) {
        std::fprintf(stderr, "The trip walk stopped; the progress box read:\n%s\n", qPrintable(*texto));
        return false;
    }

    // The count starts at 0 after the deletion above; the first printing adds 1 and the draft adds
    // none. A 2 would mean the draft had been recorded as an emission.
    const double emissoes = erp::scalar(conn, "SELECT COUNT(*) FROM NORVA_FIS.CTE_CARTA_FRETE_EMISSAO WHERE ID_CTE_CARTA_FRETE = :1",
                                        {Value(erp::kCartaFrete)})
                                .toDouble();
    const QString primeira = textoPdf(carta), segunda = textoPdf(reimpressa);
    // "Sem Valor" has to be absent from the first PDF and present in the second, which tells the
    // valid letter from the draft copy.
    if (emissoes != 1 || !primeira.contains(QStringLiteral("CARTA FRETE")) || primeira.contains(QStringLiteral("Sem Valor")) ||
        !segunda.contains(QStringLiteral("Sem Valor"))) {
        std::fprintf(stderr, "The freight letter was not printed as expected (%g emissions):\n%s\n---\n%s\n", emissoes,
                     qPrintable(primeira), qPrintable(segunda));
        return false;
    }
    const double mensagens =
        erp::scalar(conn, "SELECT COUNT(*) FROM NORVA.NOTIFICACAO WHERE ID_PROCESSO_NOTIFICACAO = 53").toDouble();
    const double anexos = erp::scalar(conn, "SELECT COUNT(*) FROM NORVA.NOTIFICACAO_ANEXO A JOIN NORVA.NOTIFICACAO N "
                                            "ON N.ID_NOTIFICACAO = A.ID_NOTIFICACAO WHERE N.ID_PROCESSO_NOTIFICACAO = 53")
                              .toDouble();
    const double continua = erp::scalar(conn, "SELECT COUNT(*) FROM NORVA.NOTIFICACAO WHERE ID_PROCESSO_NOTIFICACAO = 53 "
                                              "AND MENSAGEM LIKE '%CONTINUE...%'")
                                .toDouble();
    // Twelve notes with two files each, XML and DANFE, make 24 attachments: 20 on the message of
    // ten notes and 4 on that of two. Exactly one of the two messages may carry the "CONTINUE..."
    // mark.
    if (mensagens != 2 || anexos != 24 || continua != 1) {
        std::fprintf(stderr, "The carrier's e-mail was not queued as expected (%g messages, %g attachments):\n%s\n", mensagens,
                     anexos, qPrintable(*texto));
        return false;
    }
    // The pictures are made only once the content has been verified; if the first fails, the
    // second is not attempted.
    if (!pagina(c, carta, "freight-letter-page1") || !pagina(c, reimpressa, "freight-letter-reprint-page1")) return false;
    std::printf("Trip 9701: CT-e 712's freight letter printed to %s and reprinted as a draft to %s; romaneio 509's carrier "
                "e-mail queued in 2 messages with 24 attachments\n",
                qPrintable(carta), qPrintable(reimpressa));
    return true;
}

}  // namespace host::walk
