// The expedition file and the delivery receipt: romaneio 504's note in typing, whose customer
// asks for the semicolon layout, is sent from the manager's romaneio tab to the demo's tax
// authority; the notification queued for each of the customer's invoice addresses and its
// attached file are checked in the database. Then the receipt of the romaneio's note of 27
// items is printed into a PDF through the print dialog; its first page is written as a PNG
// and its text checked. Like the boleto walk, the host shows the manager itself before it
// loads the module.

#include "walk/Walks.h"

#include "walk/AutoridadeDemo.h"

#include "U_eDoc_Nativo.h"
#include "erp/Erp.h"
#include "erp/seed/SeedExpedicao.h"
#include "framework/U_NORVA.h"
#include "platform/data/Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTextEdit>

#include <cstdio>
#include <memory>

namespace host::walk {

namespace {

using platform::data::Value;

// An absent progress box reads as empty text, so the step that looks for the closing phrases goes
// on reporting false.
QString progresso(QWidget* manager)
{
    auto* box = child<QTextEdit>(manager, "RichProgresso");
    return box ? box->toPlainText() : QString();
}

// Writes SEL in every row, 1 for the wanted note and 0 for the others, so ticks left by the query
// or by an earlier call are cleared. With notes 10 and 11 and id 11, the rows end as 0 and 1. An
// id not in the list leaves nothing ticked. The cursor returns to the first row at the end.
void marca(platform::data::Query& q, int id)
{
    for (q.First(); !q.Eof(); q.Next()) {
        q.Edit();
        q.FieldByName("SEL").SetAsInteger(q.FieldByName("ID_NOTA_FISCAL").AsInteger() == id ? 1 : 0);
        q.Post();
    }
    q.First();
}

}  // namespace

bool expeditionWalk(Context& c)
{
    using edoc_manager::TF_eDoc_Nativo;
    platform::data::Database db("Data_Base");
    db.AdoptHandle(&c.conn);
    erp::setSessionValue(c.conn, "EMPRESA", Value(1.0));
    platform::data::Connection& conn = c.conn;
    // The walk does not seed this note itself, so it stops when the count is 0. The guard that
    // releases the connection does not exist yet, hence the release by hand here and in the next
    // early return.
    if (erp::scalar(conn, "SELECT COUNT(*) FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {Value(erp::kExpedicaoNota)})
            .toDouble() == 0) {
        std::fprintf(stderr, "The demo database has no romaneio 504: delete %s/erp-demo.db to seed it anew.\n", qPrintable(c.demoDir));
        db.ReleaseHandle();
        return false;
    }
    // The note in typing again, and no expedition notification of an earlier run.
    erp::exec(conn, "UPDATE NORVA_NFE.NOTA_FISCAL SET SITUACAO = 'D', FORMA_EMISSAO = 1, NUMERO_PROTOCOLO = NULL, "
                    "DATA_AUTORIZACAO = NULL, NUMERO_RECIBO = NULL, ARQUIVO_NFE = NULL WHERE ID_NOTA_FISCAL = :1",
              {Value(erp::kExpedicaoNota)});
    // Attachments go before their notifications, because the subquery finds them through the
    // notification rows. In the other order it would match nothing and the attachments would stay
    // behind. Everything of process 7 is removed, so the count and the file checked at the end can
    // come only from this run.
    erp::exec(conn, "DELETE FROM NORVA.NOTIFICACAO_ANEXO WHERE ID_NOTIFICACAO IN (SELECT ID_NOTIFICACAO FROM NORVA.NOTIFICACAO "
                    "WHERE ID_PROCESSO_NOTIFICACAO = 7)");
    erp::exec(conn, "DELETE FROM NORVA.NOTIFICACAO WHERE ID_PROCESSO_NOTIFICACAO = 7");

    auto autoridade = std::make_shared<AutoridadeDemo>();
    if (!autoridade->inicia(conn, c.demoDir)) {
        std::fprintf(stderr, "The expedition walk could not start the demo's tax authority.\n");
        db.ReleaseHandle();
        return false;
    }
    auto* manager = platform::ui::CreateForm<TF_eDoc_Nativo>(nullptr);
    edoc_control::CarregarParametrosEdoc(1);
    edoc_control::ConfigurarComponenteNFe(manager->spdNFe());
    // Takes over the cleanup from here on: the form is freed, the authority stopped and the
    // connection released last, so the form still has its database while it is destroyed. The
    // returns below therefore need no release of their own.
    struct Frees {
        TF_eDoc_Nativo* f;
        platform::data::Database& db;
        std::shared_ptr<AutoridadeDemo> a;
        ~Frees() {
            f->Free();
            a->termina();
            db.ReleaseHandle();
        }
    } frees{manager, db, autoridade};

    const QString pdf = QDir(c.demoDir).filePath(QStringLiteral("comprovante-entrega.pdf"));
    // A PDF of an earlier run would satisfy the later test for a file with content before anything
    // was printed.
    QFile::remove(pdf);
    Walk& walk = c.walk;
    // List 14 is emptied before the romaneio's id goes in, so ids left there by other code do not
    // join the selection. Both calls come before the manager opens.
    walk.then("open the manager on romaneio 504", [manager] {
        U_NORVA::LimpaClausulaIn(14);
        U_NORVA::InsereClausulaIn(14, erp::kExpedicaoRomaneio);
        later([manager] { manager->gerenciarRomaneio(); });
        return true;
    });
    // Besides the window and a filled query, the active page must be the romaneio tab, since the
    // next step ticks rows in that tab's query.
    walk.then("the romaneio tab shows", [manager] {
        return window("F_eDoc_Nativo") != nullptr && manager->PageControl1->ActivePage() == manager->TabSheetRomaneio &&
               manager->Q_Romaneio.Active() && !manager->Q_Romaneio.IsEmpty();
    });
    walk.then("tick the note in typing and send it", [manager] {
        marca(manager->Q_Romaneio, erp::kExpedicaoNota);
        later([manager] { manager->btnEnvia->Click(); });
        return true;
    });
    auto texto = std::make_shared<QString>();
    // Either phrase ends the wait: the finished expedition layout or the carrier's e-mail. Neither
    // is taken as proof of success. The queued rows are checked in the database after the run, and
    // this text goes into the message if they are wrong.
    walk.then("the progress box ends the expedition files", [manager, texto] {
        *texto = progresso(manager);
        return texto->contains(QStringLiteral("Envio de email com o Layout da Expedição finalizado.")) ||
               texto->contains(QStringLiteral("E-mail da transportadora"));
    });
    c.shot("romaneio-expedition-sent");
    // The second call to marca moves the tick: the note just sent goes back to 0 and the receipt's
    // note gets 1, so only that one is printed.
    walk.then("tick the note of 27 items and press Comprovantes", [manager] {
        marca(manager->Q_Romaneio, erp::kComprovanteNota);
        later([manager] { manager->btnComprovante->Click(); });
        return true;
    });
    walk.then("the choice dialog shows", [] { return window("F_eDoc_Impressao_Comprovantes") != nullptr; });
    // Only the cbxRelacaoCanhotos box is changed, and the dialog's other options stay as it opened
    // them. The box is unticked before the screenshot, so the picture shows the choice that is
    // printed.
    walk.then("only the delivery receipt", [] {
        QWidget* d = window("F_eDoc_Impressao_Comprovantes");
        auto* canhotos = child<QAbstractButton>(d, "cbxRelacaoCanhotos");
        if (!canhotos) return false;
        canhotos->setChecked(false);
        return true;
    });
    c.shot("receipt-choice");
    // The dialog is looked up when the delayed click runs, not when the step does.
    walk.then("print it", [] {
        later([] { click(window("F_eDoc_Impressao_Comprovantes"), "B_Imprime"); });
        return true;
    });
    walk.then("print into a PDF file", [pdf] { return printDialogToPdf(pdf); });
    // QFileInfo gives size 0 for a file that does not exist, so this one test covers both a
    // missing PDF and one still empty.
    walk.then("the PDF is written", [pdf] { return QFileInfo(pdf).size() > 0; });
    walk.then("close the manager (Esc)", [] {
        later([] {
            if (QWidget* m = window("F_eDoc_Nativo")) press(m, Qt::Key_Escape);
        });
        return true;
    });
    walk.then("the manager closes", [] { return window("F_eDoc_Nativo") == nullptr; });
    if (!walk.run(90000)) return false;

    // Counts the note only if its situation is A, so the result is 1 when authorised and 0
    // otherwise.
    const double situacao = erp::scalar(conn, "SELECT COUNT(*) FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1 AND SITUACAO = 'A'",
                                        {Value(erp::kExpedicaoNota)})
                                .toDouble();
    // The join gives one row for each pair of notification and attachment. Two addresses with one
    // file each make 2; an address left out gives 1, and a second file of the same name on one of
    // them gives 3. CHAVE is compared as text, so the note's id is bound as a string.
    const double filas = erp::scalar(conn, "SELECT COUNT(*) FROM NORVA.NOTIFICACAO N JOIN NORVA.NOTIFICACAO_ANEXO A "
                                           "ON A.ID_NOTIFICACAO = N.ID_NOTIFICACAO WHERE N.ID_PROCESSO_NOTIFICACAO = 7 "
                                           "AND N.CHAVE = :1 AND A.NOME_ARQUIVO = 'EXPEDICAO_NF10951.txt' "
                                           "AND N.DESTINATARIO IN ('faturamento@embalagenssul.com.br', 'logistica@embalagenssul.com.br')",
                                     {Value(QString::number(erp::kExpedicaoNota))})
                             .toDouble();
    // MAX reduces the attachments to one value, whose bytes are then checked. After the cleanup
    // above, the candidates are this run's files.
    const QByteArray anexo = erp::scalar(conn, "SELECT MAX(A.ANEXO) FROM NORVA.NOTIFICACAO_ANEXO A JOIN NORVA.NOTIFICACAO N "
                                               "ON N.ID_NOTIFICACAO = A.ID_NOTIFICACAO WHERE N.ID_PROCESSO_NOTIFICACAO = 7")
                                 .toBytes();
    // The file must open with the NF record, with number 10951 padded to nine digits as 000010951,
    // and its last line must be closed by CR LF. The semicolons show that the customer's own
    // layout was used.
    if (situacao != 1 || filas != 2 || !anexo.startsWith("NF;01|A,B;000010951;") || !anexo.endsWith("\r\n")) {
        std::fprintf(stderr, "Romaneio 504's expedition file was not queued as expected (authorised %g, %g notifications, file \"%s\"):\n%s\n",
                     situacao, filas, anexo.constData(), qPrintable(*texto));
        return false;
    }
    // Extracts page 1 only; the final "-" sends the text to standard output. If pdftotext cannot
    // be started, the output is empty and the check below fails, printing an empty page.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                          QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    const QString pagina1 = QString::fromUtf8(p.readAllStandardOutput());
    // Item 13 must be on the first page and item 14 must not, which fixes the page break. Thirteen
    // items a page fits the page count: 13 + 13 + 1 = 27 items on 3 pages.
    if (!pagina1.contains(QStringLiteral("COMPROVANTE DE ENTREGA")) || !pagina1.contains(QStringLiteral("Página 1 de 3")) ||
        !pagina1.contains(QStringLiteral("CARNE-13")) || pagina1.contains(QStringLiteral("CARNE-14"))) {
        std::fprintf(stderr, "The delivery receipt's first page does not read as expected:\n%s\n", qPrintable(pagina1));
        return false;
    }
    // The name carries no extension: with -singlefile, pdftoppm adds ".png" itself and leaves out
    // the page number. The recorded screenshot therefore needs the suffix added below.
    const QString png = QDir(c.demoDir).filePath(c.numbered("receipt-page1"));
    // QProcess::execute returns a negative value when the program cannot start or crashes, so the
    // comparison with 0 also catches a machine without pdftoppm.
    if (QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"),
                                                       QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                       QStringLiteral("1"), QStringLiteral("-singlefile"), pdf, png}) != 0) {
        std::fprintf(stderr, "The receipt's first page was not written: %s.png\n", qPrintable(png));
        return false;
    }
    c.addShot(png + QStringLiteral(".png"));
    std::printf("Romaneio 504's note sent; its expedition file queued for 2 addresses; the receipt of note 10952 printed to %s\n",
                qPrintable(pdf));
    return true;
}

}  // namespace host::walk
