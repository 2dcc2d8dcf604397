// Document models: on trip 9701's CT-e 712 the "Documentos" button lists its companions; the
// contract (a seeded DOCX) and the paying party's contract (a seeded ODT) are filled and handed
// to the desktop (caught: nothing is opened) and read back. Then romaneio 509's notes print
// their commitment term, a report model, into a PDF through the print dialog (its page as a PNG).

#include "walk/Walks.h"

#include "U_eDoc_Nativo.h"
#include "erp/Erp.h"
#include "erp/seed/SeedModelos.h"
#include "erp/seed/SeedViagem.h"
#include "framework/U_NORVA.h"
#include "platform/data/Database.h"
#include "platform/office/DocumentoOffice.h"
#include "printing/U_ImprimeDocumento.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <cstdio>

namespace host::walk {

namespace {

using platform::data::Value;

// Reads the whole file into memory and extracts its text. A file that cannot be opened gives an
// empty string, so the trouble shows up as a failed content check in modelosWalk and not as an
// error here.
QString textoDocumento(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? platform::office::texto(f.readAll()) : QString();
}

// Calls the predicate exactly once per record, in dataset order, and writes 1 or 0 each time, so
// ticks that stood before are cleared too. That order and single call let a caller pass a counter
// as the predicate.
void marca(platform::data::Query& q, const char* campo, std::function<bool(platform::data::Query&)> sim)
{
    for (q.First(); !q.Eof(); q.Next()) {
        q.Edit();
        q.FieldByName(campo).SetAsInteger(sim(q) ? 1 : 0);
        q.Post();
    }
    // The loop leaves the dataset at Eof; the button pressed next should find it on a record
    // again.
    q.First();
}

}  // namespace

// Sets up the session and the print hook, queues the steps, runs them, and only then reads back
// the files they produced. Each failed check prints what it found and returns false.
bool modelosWalk(Context& c)
{
    using edoc_manager::TF_eDoc_Nativo;
    platform::data::Database db("Data_Base");
    // The dataset code works on the walk's own connection, which db only borrows. Solta is
    // declared after db, so its destructor hands the handle back before db itself is destroyed, on
    // each return path.
    db.AdoptHandle(&c.conn);
    erp::setSessionValue(c.conn, "EMPRESA", Value(1.0));
    struct Solta {
        platform::data::Database& db;
        ~Solta() {
            printing::modelos::Saida::restauraPadroes();
            db.ReleaseHandle();
        }
    } solta{db};
    if (erp::scalar(c.conn, "SELECT COUNT(*) FROM NORVA.MODELO_DOCUMENTO WHERE ID_MODELO_DOCUMENTO = :1",
                    {Value(erp::kModeloContratoDocx)})
            .toDouble() == 0) {
        std::fprintf(stderr, "The demo database has no document models: delete %s/erp-demo.db to seed it anew.\n",
                     qPrintable(c.demoDir));
        return false;
    }
    // Nothing is printed by an office program during the walk.
    QStringList impressos;
    // Stands in for the print handler: it notes the path and reports success. The list must still
    // be empty after the run, so a document printed instead of previewed fails the walk.
    printing::modelos::Saida::imprime = [&impressos](const QString& a) {
        impressos << a;
        return true;
    };
    // Files opened by earlier walks stay in the list, so this count marks where the ones of this
    // walk begin.
    const int jaAbertos = int(openedFiles().size());

    auto* manager = platform::ui::CreateForm<TF_eDoc_Nativo>(nullptr);
    edoc_control::CarregarParametrosEdoc(1);
    edoc_control::ConfigurarComponenteNFe(manager->spdNFe());
    // Declared after Solta and therefore destroyed first: the manager is freed while the database
    // handle is still lent. The steps capture the bare pointer, so the form must live until
    // walk.run has returned.
    struct Frees {
        TF_eDoc_Nativo* f;
        ~Frees() { f->Free(); }
    } frees{manager};
    const QString termo = QDir(c.demoDir).filePath(QStringLiteral("termo-compromisso.pdf"));
    // Without this, a PDF left by an earlier run would satisfy the size check below before
    // anything was printed.
    QFile::remove(termo);

    Walk& walk = c.walk;
    // List 14 is emptied before the trip's number goes in, and the romaneio step below does the
    // same, so the two numbers never stand in it together.
    walk.then("open the manager on trip 9701", [manager] {
        U_NORVA::LimpaClausulaIn(14);
        U_NORVA::InsereClausulaIn(14, double(erp::kViagem));
        later([manager] { manager->gerenciarViagem(); });
        return true;
    });
    walk.then("the trip tab lists its CT-e", [manager] {
        return window("F_eDoc_Nativo") != nullptr && manager->Q_Viagem.Active() && manager->Q_Viagem.RecordCount() > 0;
    });
    walk.then("tick CT-e 712 and press \"Documentos\"", [manager] {
        marca(manager->Q_Viagem, "SEL", [](platform::data::Query& q) { return q.FieldByName("ID_CTE").AsInteger() == erp::kCTeCarta; });
        later([manager] { manager->btnDocumentos->Click(); });
        return true;
    });
    walk.then("the companions of CT-e 712 show", [] { return window("F_eDocImpressaoDocumentos") != nullptr; });
    c.shot("cte-companions");
    walk.then("the contract and the declaration alone, previewed", [] {
        QWidget* f = window("F_eDocImpressaoDocumentos");
        for (const char* caixa : {"chkCartaFrete", "chkAbastecimento"})
            if (auto* b = child<QAbstractButton>(f, caixa)) b->setChecked(false);
        later([f] { click(f, "B_Visualiza"); });
        return true;
    });
    // At least two new files let the walk go on; that there are exactly two is checked after the
    // run.
    walk.then("both documents go to the desktop", [jaAbertos] { return openedFiles().size() >= jaAbertos + 2; });
    // Asks for the close and returns false while the window stands, so the step is only done once
    // it finds the window gone.
    walk.then("close the companions", [] {
        if (QWidget* f = window("F_eDocImpressaoDocumentos")) {
            later([f] { click(f, "B_Sair"); });
            return false;
        }
        return true;
    });
    walk.then("close the manager (Esc)", [] {
        later([] {
            if (QWidget* m = window("F_eDoc_Nativo")) press(m, Qt::Key_Escape);
        });
        return true;
    });
    walk.then("the manager closes", [] { return window("F_eDoc_Nativo") == nullptr; });

    walk.then("open the manager on romaneio 509", [manager] {
        U_NORVA::LimpaClausulaIn(14);
        U_NORVA::InsereClausulaIn(14, double(erp::kViagemRomaneio));
        later([manager] { manager->gerenciarRomaneio(); });
        return true;
    });
    walk.then("the romaneio tab lists its notes", [manager] {
        return window("F_eDoc_Nativo") != nullptr && manager->Q_Romaneio.Active() && manager->Q_Romaneio.RecordCount() > 0;
    });
    walk.then("tick two notes and press \"Termo Compromisso\"", [manager] {
        int n = 0;
        // The counter ticks the first two records whatever they hold: with three notes the field
        // gets 1, 1, 0.
        marca(manager->Q_Romaneio, "SEL", [&n](platform::data::Query&) { return n++ < 2; });
        later([manager] { manager->btnTermoCompromisso->Click(); });
        return true;
    });
    walk.then("print the term into a PDF file", [termo] { return printDialogToPdf(termo); });
    // QFileInfo gives size 0 for a missing file, so this covers both a file not yet there and an
    // empty one.
    walk.then("the term's PDF is written", [termo] { return QFileInfo(termo).size() > 0; });
    walk.then("close the manager (Esc)", [] {
        later([] {
            if (QWidget* m = window("F_eDoc_Nativo")) press(m, Qt::Key_Escape);
        });
        return true;
    });
    walk.then("the manager closes", [] { return window("F_eDoc_Nativo") == nullptr; });
    if (!walk.run(120000)) return false;

    // Drops what was open before: with 3 files earlier and 5 now, entries 3 and 4 remain.
    const QStringList documentos = openedFiles().mid(jaAbertos);
    bool bons = documentos.size() == 2 && impressos.isEmpty();
    // Each named after the model and the CT-e, with a part of its own.
    const QList<QRegularExpression> nomes{QRegularExpression(QStringLiteral("^contrato-9712-[A-Za-z0-9]{6}\\.docx$")),
                                          QRegularExpression(QStringLiteral("^contrato-tomador-9712-[A-Za-z0-9]{6}\\.odt$"))};
    // A wrong count has already cleared bons, so documentos is not indexed out of range. Order
    // matters: the DOCX must come first and the ODT second. The text must still end in the
    // <<TESTEMUNHA>> marker, which is expected to stay unfilled.
    for (int i = 0; bons && i < 2; ++i) {
        const QString t = textoDocumento(documentos[i]);
        bons = nomes[i].match(QFileInfo(documentos[i]).fileName()).hasMatch() && t.contains(QStringLiteral("CT-e nº 712\n")) &&
               t.contains(QStringLiteral("Contratado: TRANSPORTES RODOLIMA LTDA, CNPJ 44555666000172")) &&
               t.contains(QStringLiteral("PRESTAÇÃO DE SERVIÇO")) && t.endsWith(QStringLiteral("Testemunha: <<TESTEMUNHA>>"));
        if (!bons) std::fprintf(stderr, "The filled contract %s reads:\n%s\n", qPrintable(documentos[i]), qPrintable(t));
    }
    if (!bons) {
        std::fprintf(stderr, "The contracts of CT-e 712 were not filled as expected: %s\n", qPrintable(documentos.join(", ")));
        return false;
    }
    QProcess texto;
    // The final "-" sends the text to standard output. If pdftotext cannot be started the output
    // is empty, and the test below fails.
    texto.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), termo, QStringLiteral("-")});
    texto.waitForFinished(30000);
    const QString termoTexto = QString::fromUtf8(texto.readAllStandardOutput());
    if (!termoTexto.contains(QStringLiteral("TERMO DE COMPROMISSO")) || !termoTexto.contains(QStringLiteral("509"))) {
        std::fprintf(stderr, "The commitment term was not printed as expected:\n%s\n", qPrintable(termoTexto));
        return false;
    }
    const QString png = QDir(c.demoDir).filePath(c.numbered("commitment-term-page1"));
    // With -singlefile, pdftoppm adds no page number and appends ".png" to the name it is given,
    // which is why the extension is only added for addShot.
    if (QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("90"),
                                                       QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                       QStringLiteral("1"), QStringLiteral("-singlefile"), termo, png}) != 0)
        return false;
    c.addShot(png + QStringLiteral(".png"));
    std::printf("CT-e 712's contract filled into %s; the commitment term of romaneio 509 printed to %s\n",
                qPrintable(documentos.join(QStringLiteral(" and "))), qPrintable(termo));
    return true;
}

}  // namespace host::walk
