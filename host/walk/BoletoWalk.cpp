// The boletos after a send: romaneio 503's note in typing is sent to the demo's tax authority
// from the manager's NF-e tab; once it is authorised the manager hands its two receivable titles (one Bradesco,
// one CAIXA) to the boleto form, which numbers them, writes, stores and e-mails their PDFs and
// merges them. The merged PDF's first page is written as a PNG, and its typed line and bar
// code are read back from the PDF (poppler's text, zbar's Interleaved 2 of 5) and checked
// against the title. Like the romaneio walk, the host shows the manager itself before it
// loads the module.

#include "walk/Walks.h"

#include "walk/AutoridadeDemo.h"
#include "walk/GerenciadorDemo.h"

#include "U_eDoc_Nativo.h"
#include "printing/U_EdocImpressaoBoleto.h"
#include "erp/Erp.h"
#include "erp/seed/SeedBoletos.h"
#include "framework/U_NORVA.h"
#include "platform/data/Database.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/LeituraCodigos.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTextEdit>


#include <cstdio>
#include <memory>

namespace host::walk {

namespace {

using platform::data::Value;

// Runs a program to its end and returns what it printed, read as UTF-8. The result is empty when
// the program cannot start, is not done within 30 seconds or ends with a code other than 0, so a
// caller cannot tell these cases from a program that printed nothing.
QString saida(const QString& programa, const QStringList& argumentos)
{
    QProcess p;
    p.start(programa, argumentos);
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A PDF's first page as a PNG of the demo folder (a shot) and as text; false when either fails.
bool primeiraPagina(Context& c, const QString& pdf, const char* nome, QString& png, QString& texto)
{
    // Without extension for now: pdftoppm takes the stem of the output name and adds ".png"
    // itself. With -singlefile it adds no page number, so the name to look for is known
    // beforehand.
    png = QDir(c.demoDir).filePath(c.numbered(nome));
    // The page is drawn at 300 dots per inch because the bar code is later decoded from this very
    // image, and narrow bars need enough pixels. QProcess::execute returns a negative number when
    // the program cannot start or crashes, so comparing with 0 covers those cases too.
    if (QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("300"),
                                                       QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                       QStringLiteral("1"), QStringLiteral("-singlefile"), pdf, png}) != 0 ||
        !QFileInfo::exists(png + QStringLiteral(".png"))) {
        std::fprintf(stderr, "The first page of %s was not written: %s.png\n", qPrintable(pdf), qPrintable(png));
        return false;
    }
    png += QStringLiteral(".png");
    c.addShot(png);
    // The last "-" sends the text to standard output, where saida picks it up, so no text file is
    // left in the demo folder.
    texto = saida(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                                QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    return true;
}

// The note in typing again and its titles without boletos, as the seed left them.
bool prepara(platform::data::Connection& conn)
{
    // The romaneio the messages call 503 is stored under key 3, the same key the walk later puts
    // in list 14. Without that note the function returns before it has changed anything.
    if (erp::scalar(conn, "SELECT COUNT(*) FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1 AND SEQUENCIAL_ROMANEIO = 3",
                    {Value(erp::kBoletoNota)}).toDouble() == 0)
        return false;
    // 'D' is the note in typing. The walk ticks the note only in that state, so without this reset
    // a second run would find it authorised and wait in vain. The protocol, date, receipt and file
    // of the earlier authorisation go with it.
    erp::exec(conn, "UPDATE NORVA_NFE.NOTA_FISCAL SET SITUACAO = 'D', FORMA_EMISSAO = 1, NUMERO_PROTOCOLO = NULL, "
                    "DATA_AUTORIZACAO = NULL, NUMERO_RECIBO = NULL, ARQUIVO_NFE = NULL WHERE ID_NOTA_FISCAL = :1",
              {Value(erp::kBoletoNota)});
    for (int titulo : {erp::kBoletoTitulo237, erp::kBoletoTitulo104}) {
        // The final check expects exactly two stored boletos, which must come from this run.
        erp::exec(conn, "DELETE FROM NORVA_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER = :1", {Value(titulo)});
        // With the bank number and typed line cleared, the line read back at the end is one the
        // boleto form has just written.
        erp::exec(conn, "UPDATE NORVA_FIN.TITULO_RECEBER SET NUMERO_TITULO_BANCO = NULL, LINHA_DIGITAVEL_BOLETO = NULL "
                        "WHERE SEQUENCIAL_TITULO_RECEBER = :1",
                  {Value(titulo)});
    }
    return true;
}

// Empty while the box does not exist, so a step that searches the text just finds nothing yet.
QString progresso(QWidget* manager)
{
    auto* box = child<QTextEdit>(manager, "RichProgresso");
    return box ? box->toPlainText() : QString();
}

}  // namespace

// Resets the demo data, starts a tax authority and a mail server, then drives the manager through
// the send and checks the outcome in three places: the opened PDF, the database and the mail
// server. It leaves the note authorised and its boletos stored, and boletoRegistroWalk builds on
// that authorised note.
bool boletoWalk(Context& c) {
    using edoc_manager::TF_eDoc_Nativo;
    platform::data::Database db("Data_Base");
    db.AdoptHandle(&c.conn);
    erp::setSessionValue(c.conn, "EMPRESA", Value(1.0));
    const int abertosAntes = int(openedFiles().size());   // catches the merged PDF from here on
    if (!prepara(c.conn)) {
        std::fprintf(stderr, "The demo database has no boleto romaneio 503: delete %s/erp-demo.db to seed it anew.\n",
                     qPrintable(c.demoDir));
        return false;
    }
    // Held by shared pointer because Frees keeps a reference of its own to stop the authority at
    // the end.
    auto autoridade = std::make_shared<AutoridadeDemo>();
    if (!autoridade->inicia(c.conn, c.demoDir)) {
        std::fprintf(stderr, "The boleto walk could not start the demo's tax authority.\n");
        return false;
    }
    // The authorised note's e-mail goes to its customer's billing address at a mail server of the
    // walk's own, whose authority the component trusts beside the tax authority's.
    const QString bundle = QDir(c.demoDir).filePath(QStringLiteral("ca_boletos.pem"));
    // The tax authority's bundle goes in, and the file at bundle is what the component is pointed
    // to below. The server is declared before Frees, so it outlives the form and its mailbox can
    // still be read after the steps.
    const std::unique_ptr<fakes::smtp::FakeSmtp> smtp =
        servidorSmtpDemo(c.conn, autoridade->sefaz.caBundle(), bundle, QStringLiteral("faturamento@norva.example"));
    if (!smtp) {
        std::fprintf(stderr, "The boleto walk could not write its mail server's bundle %s.\n", qPrintable(bundle));
        // Frees does not exist yet at this point, so the authority is stopped by hand.
        autoridade->termina();
        return false;
    }
    {
        // The block matters: QSettings writes its changes to disk at the latest when it is
        // destroyed, so the ini file beside the executable is complete before the component is
        // configured further down.
        QSettings ini(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("nfeConfig.ini")), QSettings::IniFormat);
        ini.setValue(QStringLiteral("NFe/CaBundle"), bundle);
    }
    const Value destinatario =
        erp::scalar(c.conn, "SELECT ID_ENTIDADE_DEST FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {Value(erp::kBoletoNota)});
    // Added just when the customer has no 'FA' address, so repeated runs do not pile up rows and
    // an address already there is kept.
    if (erp::scalar(c.conn, "SELECT COUNT(*) FROM NORVA_VEN.ENTIDADE_EMAIL WHERE ID_ENTIDADE = :1 AND TIPO_MAIL = 'FA'",
                    {destinatario}).toDouble() == 0)
        erp::exec(c.conn, "INSERT INTO NORVA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) "
                          "VALUES (NORVA_VEN.SQ_ENTIDADE_EMAIL.NEXTVAL, :1, 'FA', 'financeiro@mercadoboavista.example')",
                  {destinatario});
    auto* manager = platform::ui::CreateForm<TF_eDoc_Nativo>(nullptr);
    // Its NF-e component configured for company 1, as the manager factory does.
    edoc_control::CarregarParametrosEdoc(1);
    // Comes after the parameters of company 1 are loaded and after the ini file names the new
    // bundle; keep that order.
    edoc_control::ConfigurarComponenteNFe(manager->spdNFe());
    struct Frees {
        TF_eDoc_Nativo* f;
        platform::data::Database& db;
        std::shared_ptr<AutoridadeDemo> a;
        // Runs on every return below. The form is freed before the authority stops and before the
        // connection is taken from the database, so it loses neither while it still exists.
        ~Frees() {
            f->Free();
            a->termina();
            db.ReleaseHandle();
        }
    } frees{manager, db, autoridade};

    Walk& walk = c.walk;
    walk.then("open the manager on romaneio 503", [manager] {
        // gerenciarRomaneio takes no argument: the romaneio it opens comes from list 14. The list
        // is emptied first, so a key left by earlier work does not come along.
        U_NORVA::LimpaClausulaIn(14);
        U_NORVA::InsereClausulaIn(14, 3.0);
        later([manager] { manager->gerenciarRomaneio(); });
        return true;
    });
    walk.then("the romaneio tab shows its note in typing; tick it", [manager] {
        // Until the window, the tab and an open query are all there the step answers false, and
        // the query is not touched.
        if (window("F_eDoc_Nativo") == nullptr || manager->PageControl1->ActivePage() != manager->TabSheetRomaneio ||
            !manager->Q_Romaneio.Active())
            return false;
        platform::data::Query& q = manager->Q_Romaneio;
        bool achou = false;
        // Starts from the first row because the cursor may stand anywhere. The number and the
        // state must both match, so a note that has already left typing is not ticked and the step
        // stays false.
        for (q.First(); !q.Eof(); q.Next())
            if (q.FieldByName("ID_NOTA_FISCAL").AsInteger() == erp::kBoletoNota && q.FieldByName("SITUACAO").AsString() == "D") {
                // The tick is an ordinary field of the query, so the row has to be in edit mode,
                // and Post is what keeps the 1 in SEL for the send.
                q.Edit();
                q.FieldByName("SEL").SetAsInteger(1);
                q.Post();
                achou = true;
            }
        return achou;
    });
    walk.then("send: authorised, then the boletos generated", [manager] {
        later([manager] { manager->btnEnvia->Click(); });
        return true;
    });
    auto texto = std::make_shared<QString>();
    walk.then("the progress box ends the boletos", [manager, texto] {
        // Three endings are accepted: the boletos done, their sending failed, or the operation
        // aborted. The failures also let the walk go on to the picture and close the manager;
        // which ending it was is decided after the run from the copy in texto.
        const QString p = progresso(manager);
        *texto = p;
        return p.contains(QStringLiteral("Geração dos Boletos Concluída...")) || p.contains(QStringLiteral("Falha no Envio dos Boletos!")) ||
               p.contains(QStringLiteral("Operation aborted"));
    });
    c.shot("boletos-sent");
    walk.then("close the manager (Esc)", [manager] {
        later([manager] {
            if (QWidget* m = window("F_eDoc_Nativo")) press(m, Qt::Key_Escape);
        });
        return true;
    });
    walk.then("the manager closes", [] { return window("F_eDoc_Nativo") == nullptr; });
    if (!walk.run(60000)) return false;

    platform::data::Connection& conn = c.conn;
    // The closing step is reached after a failure too, so the text has to be checked here for the
    // one good ending.
    if (!texto->contains(QStringLiteral("Geração dos Boletos Concluída..."))) {
        std::fprintf(stderr, "The boletos after the send did not conclude:\n%s\n", qPrintable(*texto));
        return false;
    }
    // The list must have grown and its last file must be named as a merged PDF. The size comes
    // first, so back() is not called on an empty list.
    if (openedFiles().size() <= abertosAntes || !QFileInfo(openedFiles().back()).fileName().startsWith(QStringLiteral("Boletos-"))) {
        std::fprintf(stderr, "The merged boletos were not opened.\n");
        return false;
    }
    const QString merged = openedFiles().back();
    QString png, textoPdf;
    if (!primeiraPagina(c, merged, "boletos-merged-page1", png, textoPdf)) return false;
    // Page 1 is the first title of the note: Bradesco's.
    const QString linha = erp::scalar(conn, "SELECT LINHA_DIGITAVEL_BOLETO FROM NORVA_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = :1",
                                      {Value(erp::kBoletoTitulo237)})
                              .toString();
    // The typed line is stored with its punctuation, and the positions used next count digits
    // alone.
    const QString digitos = QString(linha).remove(QRegularExpression(QStringLiteral("[^0-9]")));
    // Rebuilds the bar code from the typed line, which holds the same digits in another order plus
    // three check digits of its own. Counting from 0, the code takes 0-3, the general check digit
    // at 32, the due factor and amount at 33-46, then the free field from 4-8, 10-19 and 21-30.
    // Left out are 9, 20 and 31, the check digits of the three fields: 47 - 3 = 44 digits, as 4 +
    // 1 + 14 + 5 + 10 + 10. Any other length gives an empty code, which fails the check below.
    const QString codigo = digitos.size() == 47 ? digitos.mid(0, 4) + digitos.mid(32, 1) + digitos.mid(33, 14) + digitos.mid(4, 5) +
                                                      digitos.mid(10, 10) + digitos.mid(21, 10)
                                                : QString();
    // Decoded from the image of the page, not from the PDF's data, so the drawn bars themselves
    // are tested.
    const QStringList lidos = testsupport::decodificaCodigos(QImage(png), zbar::ZBAR_I25);
    // Counts rows in the table, not pages of the PDF: one stored boleto is expected for each of
    // the two titles.
    const double paginas = erp::scalar(conn, "SELECT COUNT(*) FROM NORVA_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER IN (:1, :2)",
                                       {Value(erp::kBoletoTitulo237), Value(erp::kBoletoTitulo104)})
                               .toDouble();
    // The typed line must appear in the page's text with its punctuation as stored, and the list
    // of codes must hold exactly the expected one, so a missing, different or second code fails.
    if (codigo.isEmpty() || !textoPdf.contains(linha) || lidos != QStringList{codigo} || paginas != 2) {
        std::fprintf(stderr, "The merged boletos do not read back as stored: typed line \"%s\" %s in the PDF, bar code read %s "
                             "(expected %s), %g stored boletos.\n",
                     qPrintable(linha), textoPdf.contains(linha) ? "found" : "not found", qPrintable(lidos.join(", ")),
                     qPrintable(codigo), paginas);
        return false;
    }
    // Both signs are needed: the progress text tells of a failed sending, the empty mailbox of a
    // mail that was never tried or never arrived.
    if (texto->contains(QStringLiteral("Falha no envio de e-mail")) || smtp->mensagens().empty()) {
        std::fprintf(stderr, "The authorised note was not mailed to its customer:\n%s\n", qPrintable(*texto));
        return false;
    }
    std::printf("Boletos of romaneio 503 merged into %s; page 1 reads back \"%s\", bar code %s; the note mailed (%zu)\n",
                qPrintable(merged), qPrintable(linha), qPrintable(codigo), smtp->mensagens().size());
    return true;
}

// Unlike the other boleto walks it queues no steps and opens no manager: it calls the boleto form
// directly, takes the code and typed line from the form's component and compares them with what
// the stored PDF shows.
bool hsbcBoletoWalk(Context& c)
{
    // HSBC's registered collection: the seeded title's boleto generated by the boleto form as the
    // managers have it do, its stored PDF's page written as a PNG and read back.
    platform::data::Connection& conn = c.conn;
    const Value titulo(erp::kBoletoTitulo399Registrado);
    erp::exec(conn, "DELETE FROM NORVA_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER = :1", {titulo});
    erp::exec(conn, "UPDATE NORVA_FIN.TITULO_RECEBER SET NUMERO_TITULO_BANCO = NULL, LINHA_DIGITAVEL_BOLETO = NULL "
                    "WHERE SEQUENCIAL_TITULO_RECEBER = :1", {titulo});
    // The account's last number is cleared along with the title's, so numbering does not carry on
    // from where an earlier run stopped.
    erp::exec(conn, "UPDATE NORVA_FIN.CONTA_CORRENTE SET ULTIMO_NOSSO_NUMERO = NULL WHERE SEQUENCIAL_CONTA_CORRENTE = 105");
    platform::data::Database db("Data_Base");
    db.AdoptHandle(&conn);
    erp::setSessionValue(conn, "EMPRESA", Value(1.0));
    struct Solta {
        platform::data::Database& db;
        // Covers the several returns below. The form is freed by hand before the first of them, so
        // the connection is still in place at that moment.
        ~Solta() { db.ReleaseHandle(); }
    } solta{db};
    auto* form = platform::ui::CreateForm<printing::TF_eDocImpressaoBoleto>(nullptr);
    // The global pointer names the form for the duration of the run and is set back to null before
    // the form is freed, so it is not left pointing at a destroyed object.
    printing::F_eDocImpressaoBoleto = form;
    form->Empresa = 1;
    // List 10 tells the form which titles to generate. It is emptied first, so that just this
    // title is numbered and printed.
    U_NORVA::LimpaClausulaIn(10);
    U_NORVA::InsereClausulaIn(10, double(erp::kBoletoTitulo399Registrado));
    // Declared outside the try block, like the two strings, so that an exception leaves them as
    // they are and the test after the clean-up sees the failure.
    bool gerado = false;
    QString codigo, linha;
    // What the run would ask or show is answered by default and listed, so the step cannot hang.
    platform::ui::ScriptedDialogs dialogos;
    try {
        // The scripted answers apply inside the try block alone, while dialogos itself lives on so
        // that what was shown can be listed afterwards.
        platform::ui::DialogsScope escopo(dialogos);
        gerado = form->GerarBoleto(QStringLiteral("M"), QStringLiteral("I"), 0, QDate::currentDate(), QString(), false, false, false);
        if (gerado) {
            // Read while the form is alive and after a successful run; the values are kept in
            // local strings because the form is freed before they are compared.
            const platform::boleto::TgbCodigoBarra cb = form->gbBoleto.CodigoBarra();
            codigo = cb.Codigo;
            linha = cb.LinhaDigitavel;
        }
    } catch (const std::exception& e) {
        // Caught here so that the lines that reset the global pointer and free the form still run;
        // the failure is then reported by the test on gerado and codigo.
        std::fprintf(stderr, "HSBC's registered boleto: %s\n", e.what());
    }
    for (const auto& r : dialogos.Shown()) std::printf("HSBC's registered boleto run showed: %s\n", qPrintable(r.text));
    printing::F_eDocImpressaoBoleto = nullptr;
    form->Free();
    if (!gerado || codigo.isEmpty()) {
        std::fprintf(stderr, "HSBC's registered boleto was not generated.\n");
        return false;
    }
    const QString pdf = QDir(c.demoDir).filePath(QStringLiteral("boleto-hsbc-csb.pdf"));
    QFile arquivo(pdf);
    if (!arquivo.open(QIODevice::WriteOnly)) return false;
    // The PDF is taken from the database rather than from the form, so the check covers what was
    // stored. pdftoppm needs it as a file.
    arquivo.write(erp::scalar(conn, "SELECT BOLETO_IMPRESSO FROM NORVA_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER = :1",
                              {titulo})
                      .toBytes());
    // Flushes the file before other programs open it by its path.
    arquivo.close();
    QString png, texto;
    if (!primeiraPagina(c, pdf, "boleto-hsbc-registered", png, texto)) return false;
    // The expected code comes from the component and this one from the drawn page. The comparison
    // asks for a list of exactly that one code, so an unreadable bar code, which gives an empty
    // list, fails as well.
    const QStringList lidos = testsupport::decodificaCodigos(QImage(png), zbar::ZBAR_I25);
    // Bank 399, and the free field of the registered collection: portfolio 00, application 1.
    if (!codigo.startsWith(QLatin1String("399")) || !codigo.endsWith(QLatin1String("001")) || lidos != QStringList{codigo} ||
        !texto.contains(linha) || !texto.contains(QStringLiteral("CSB"))) {
        std::fprintf(stderr, "HSBC's registered boleto does not read back: bar code %s read %s, typed line \"%s\" %s.\n",
                     qPrintable(codigo), qPrintable(lidos.join(", ")), qPrintable(linha),
                     texto.contains(linha) ? "found" : "not found");
        return false;
    }
    std::printf("HSBC's registered boleto (CSB) of title %d reads back \"%s\", bar code %s\n", erp::kBoletoTitulo399Registrado,
                qPrintable(linha), qPrintable(codigo));
    return true;
}

}  // namespace host::walk
