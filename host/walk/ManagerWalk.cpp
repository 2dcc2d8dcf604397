// The document-server manager: company 3 sends its documents through the document-manager
// server (a fake on loopback, started here with a login of its own). The factory gives the
// server form for romaneio 601, which logs into the server; the note in typing is sent through
// the server and authorised, the note left in processing is resolved on the server, and the
// sent note is then cancelled through the server. The resolved note's DANFE is previewed from
// the PDF the server points at, its XML exported and its e-mail asked of the server; the
// user's printer preference is changed and found again when the manager opens anew. Before the
// send, the note in typing is previewed as its conference copy from the database.
// Like the romaneio walk, the host opens the manager itself before it loads the module.

#include "walk/Walks.h"

#include "edoc_control/U_ControleTipoDocumento.h"
#include "U_eDoc.h"
#include "erp/Erp.h"
#include "erp/seed/SeedManager.h"
#include "fakes/manager/FakeManagerServer.h"
#include "framework/U_NORVA.h"
#include "platform/data/Database.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTextEdit>
#include <QUuid>

#include <cstdio>
#include <memory>

namespace host::walk {

namespace {

using platform::data::Value;

// A box that is not found reads as empty text, so a step looking for a message in it simply
// reports false instead of dereferencing null.
QString progresso(QWidget* manager)
{
    auto* box = child<QTextEdit>(manager, "RichProgresso");
    return box ? box->toPlainText() : QString();
}

// The access key ties three things together: the fake server's documents are registered under it,
// its answers repeat it, and the exported XML file is looked for under it. It is read from the
// note's row on each call.
QString chave(platform::data::Connection& conn, int id)
{
    return erp::scalar(conn, "SELECT CHAVE_ACESSO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {Value(id)}).toString();
}

// Used after the walk, so the final check rests on what was stored for the note and not on what
// the progress box said.
QString situacao(platform::data::Connection& conn, int id)
{
    return erp::scalar(conn, "SELECT SITUACAO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {Value(id)}).toString();
}

// The server's consultation line of an authorised note.
QString autorizada(platform::data::Connection& conn, int id)
{
    // Thirteen fields joined by the bar, the same delimiter written to company 3's parameters
    // below. Meaning goes by position, so an entry dropped here would shift all that follow. For
    // an id of 985012 the first field would be 13526985012 and the tenth 12; the XML comes last
    // and carries the same key as the second field.
    return QStringList{QStringLiteral("13526%1").arg(id), chave(conn, id), QStringLiteral("100"),
                       QStringLiteral("Autorizado o uso da NF-e"), QStringLiteral("AUTORIZADA"), QStringLiteral("N"), QString(),
                       QString(), QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")),
                       QString::number(id - 985000), QStringLiteral("1"), QString(),
                       QStringLiteral("<nfeProc versao=\"4.00\"><NFe><infNFe Id=\"NFe%1\"/></NFe></nfeProc>").arg(chave(conn, id))}
        .join(QLatin1Char('|'));
}

// Ticks only that note of the romaneio list.
bool marca(edoc_manager::TF_eDoc* f, int id)
{
    platform::data::Query& q = f->Q_Romaneio;
    // A closed query ends here, before any row is touched.
    if (!q.Active()) return false;
    bool achou = false;
    for (q.First(); !q.Eof(); q.Next()) {
        const bool esta = q.FieldByName("ID_NOTA_FISCAL").AsInteger() == id;
        // The result is accumulated instead of leaving the loop at the first match, because the
        // rows after it still have to be unticked.
        achou = achou || esta;
        q.Edit();
        // Rows that do not match are written too, with 0, so a tick left by an earlier step does
        // not survive into the next button press.
        q.FieldByName("SEL").SetAsInteger(esta ? 1 : 0);
        q.Post();
    }
    // The loop ends past the last row; going back to the first leaves the manager's query on a row
    // again.
    q.First();
    // False means that no row carries the id. The other rows have been unticked by then all the
    // same.
    return achou;
}

}  // namespace

// Works in three stages: the database and the fake server are prepared, the steps are listed with
// walk.then, and walk.run plays them. What follows the run judges the result from the server's
// requests, the database and the exported file. Steps run later than the lines around them, so
// whatever they capture by reference has to live until the run is over.
bool managerWalk(Context& c) {
    platform::data::Connection& conn = c.conn;
    platform::data::Database db("Data_Base");
    // The connection belongs to the context and is only lent to db, so each return below has to
    // give it back with ReleaseHandle before db is destroyed.
    db.AdoptHandle(&conn);
    erp::setSessionValue(conn, "EMPRESA", Value(3.0));
    // Two notes are the least the walk can use: one is sent and cancelled, the other is resolved.
    // A larger count passes as well.
    if (erp::scalar(conn, "SELECT COUNT(*) FROM NORVA_NFE.NOTA_FISCAL WHERE SEQUENCIAL_ROMANEIO = :1",
                    {Value(erp::kManagerRomaneio)}).toDouble() < 2) {
        std::fprintf(stderr, "The demo database has no romaneio 601: delete %s/erp-demo.db to seed it anew.\n",
                     qPrintable(c.demoDir));
        // The guard that gives the handle back is declared further down, so this early return does
        // it by hand.
        db.ReleaseHandle();
        return false;
    }
    // Each run starts again from a note in typing and a note in processing.
    erp::exec(conn, "UPDATE NORVA_NFE.NOTA_FISCAL SET SITUACAO = CASE WHEN ID_NOTA_FISCAL = :1 THEN 'D' ELSE 'P' END, "
                    "FORMA_EMISSAO = 1, NUMERO_PROTOCOLO = NULL, DATA_AUTORIZACAO = NULL, ARQUIVO_NFE = NULL, "
                    "NUMERO_PROTOCOLO_CANCELAMENTO = NULL, XML_CANCELAMENTO = NULL, DATA_CANCELAMENTO = NULL "
                    "WHERE SEQUENCIAL_ROMANEIO = :2",
              {Value(erp::kManagerNotaDigitacao), Value(erp::kManagerRomaneio)});
    // The company issues its NF-e (through the server): the manager shows its operations.
    erp::exec(conn, "UPDATE NORVA_VEN.PARAMETROS SET UTILIZA_NFE = 1 WHERE CODIGO_EMPRESA = 3");
    QString cnpj = erp::scalar(conn, "SELECT CGC FROM NORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 3").toString();
    // Keeps digits only, so that a value such as 12.345/0001 becomes 123450001. The result is one
    // part of the login the fake server is built with.
    cnpj.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    // Id128 gives 32 hexadecimal digits without braces or dashes, of which the first 16 are kept.
    // The password is new on each run, so the server and the parameters row must both get this
    // same string.
    const QString senha = QUuid::createUuid().toString(QUuid::Id128).left(16);
    // Shared because steps keep copies of the pointer and the checks after the run still read its
    // list of requests.
    auto servidor = std::make_shared<fakes::manager::FakeManagerServer>(
        fakes::manager::Login{cnpj, QStringLiteral("DEMO"), QStringLiteral("norva"), senha});
    // Has to follow the server's construction, since the port is asked of it, and precede the
    // factory call, so that the manager is created with this run's host, port and login in place.
    erp::exec(conn, "UPDATE NORVA_NFE.PARAMETROS SET EDOC_HOST = 'http://127.0.0.1', EDOC_PORTA = :1, EDOC_GRUPO = 'DEMO', "
                    "EDOC_USUARIO = 'norva', EDOC_SENHA = :2, EDOC_DELIMITADOR = '|' WHERE CODIGO_EMPRESA = 3",
              {Value(servidor->porta()), Value(senha)});
    // The resolved note's recipient has a billing address for its e-mail; the company's server
    // printers for the preference.
    const double destinatario = erp::scalar(conn, "SELECT ID_ENTIDADE_DEST FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1",
                                            {Value(erp::kManagerNotaProcessamento)}).toDouble();
    // Inserted only when the recipient has no 'FA' address yet, so repeated runs on the same
    // database do not pile up rows.
    if (erp::scalar(conn, "SELECT COUNT(*) FROM NORVA_VEN.ENTIDADE_EMAIL WHERE ID_ENTIDADE = :1 AND TIPO_MAIL = 'FA'",
                    {Value(destinatario)}).toDouble() == 0)
        erp::exec(conn, "INSERT INTO NORVA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) "
                        "VALUES (NORVA_VEN.SQ_ENTIDADE_EMAIL.NEXTVAL, :1, 'FA', 'faturamento@cliente-demo.com.br')",
                  {Value(destinatario)});
    // The two names parted by a semicolon are what the manager's printer list must offer later, in
    // this order.
    erp::exec(conn, "UPDATE NORVA_NFE.PARAMETROS SET IMPRESSORAS_EDOC = 'Balcao;Expedicao', IMPRIME_DOCUMENTO_PDF = 0 "
                    "WHERE CODIGO_EMPRESA = 3");
    // With no stored preference the manager has to open with the printer box unticked, and the
    // single row counted after the run can only come from this run.
    erp::exec(conn, "DELETE FROM NORVA.USUARIO_PREFERENCIAS");
    const QString pastaXml = c.demoDir + QStringLiteral("/xml-manager");
    // An XML file found here after the run was therefore written during it. The folder itself is
    // removed too, hence the mkpath that follows.
    QDir(pastaXml).removeRecursively();
    QDir().mkpath(pastaXml);
    const int abertosAntes = int(openedFiles().size());   // catches the merged DANFE from here on

    // The server authorises the note sent; the note in processing it knows only as received
    // until it is resolved.
    servidor->documento(chave(conn, erp::kManagerNotaDigitacao), autorizada(conn, erp::kManagerNotaDigitacao));

    // The module installs its factories when it loads; before that the host installs this one.
    edoc_manager::InstalaGerenciadorServidor();
    // Called only after the server form is installed and the parameters are written. The shared
    // pointer owns the form; manager below is just a view of it.
    std::shared_ptr<edoc_control::IImplementsEdoc> gerenciador = edoc_control::CriarGerenciadorEdoc(0, 3);
    // Null both when the factory gives nothing and when it gives another kind of manager; the
    // check after the guard covers the two cases.
    auto* manager = dynamic_cast<edoc_manager::TF_eDoc*>(gerenciador.get());
    std::shared_ptr<edoc_control::IImplementsEdoc> segundo;   // the manager opened anew
    // Cleans up on each return from here on. It is declared after the managers and db, so it is
    // destroyed before them, while what it refers to still exists.
    struct Frees {
        // References and not copies: resetting a copy of a shared pointer would leave the form
        // alive in the function's own variable.
        std::shared_ptr<edoc_control::IImplementsEdoc>& g;
        std::shared_ptr<edoc_control::IImplementsEdoc>& segundo;
        platform::data::Database& db;
        ~Frees() {
            // Both forms go first, while the connection is still attached and the factories are
            // still installed.
            segundo.reset();
            g.reset();
            edoc_control::InstalaFabricasEdoc({});
            // The walks after this one work on company 1.
            erp::setSessionValue(*db.Handle(), "EMPRESA", platform::data::Value(1.0));
            // Last, because the session value just above is written through this handle.
            db.ReleaseHandle();
        }
    } frees{gerenciador, segundo, db};
    // Tested after the guard exists, so this failure also empties the factories, restores the
    // company and releases the connection.
    if (!manager) {
        std::fprintf(stderr, "The factory did not give the document-server manager for company 3.\n");
        return false;
    }

    Walk& walk = c.walk;
    walk.then("open the document-server manager on romaneio 601", [manager] {
        // The list is emptied before the romaneio is put in, so that values left by earlier work
        // do not widen what the manager opens.
        U_NORVA::LimpaClausulaIn(14);
        U_NORVA::InsereClausulaIn(14, double(erp::kManagerRomaneio));
        // later puts the call off until the step has returned. Called directly, a manager that
        // stays open would hold the step and no later step could act on it.
        later([manager] { manager->gerenciarRomaneio(); });
        return true;
    });
    walk.then("the romaneio tab shows, logged into the server", [manager, servidor] {
        // The conditions must hold together. Comparing the address with the fake's own shows that
        // the manager took the parameters written for this run, not those of an earlier one.
        return window("F_eDoc") != nullptr && manager->PageControl1->ActivePage() == manager->TabSheetRomaneio &&
               manager->Q_Romaneio.Active() && manager->ServerURL() == servidor->url() && !manager->FSemControle;
    });
    c.shot("manager-server-login");
    // A note the server cannot render yet is shown from the database as the conference copy.
    walk.then("tick the note in typing and preview it (Preview)", [manager] {
        // The button is pressed only if the note was found and ticked; otherwise the step reports
        // false with nothing scheduled.
        if (!marca(manager, erp::kManagerNotaDigitacao)) return false;
        later([manager] { manager->btnPreview->Click(); });
        return true;
    });
    // The name is taken while the steps are being listed, in line with the shots around it, and
    // copied into the step that renders the page.
    const QString paginaConferencia = c.demoDir + "/" + c.numbered("manager-server-conference-page1");
    walk.then("the conference copy of the note in typing shows, its first page as a picture", [&c, manager, paginaConferencia] {
        // The label's text tells the conference copy from another report that might be shown in
        // the same preview window.
        if (!window("F_Preview") || manager->ppLabel77->Text != QStringLiteral("Conferência")) return false;
        const QString pdf = paginaConferencia + ".pdf";
        if (!manager->Relatorio->ExportPdf(pdf)) return false;
        QProcess png;
        // Renders page 1 alone (-f 1 -l 1) at 80 dots per inch. With -singlefile pdftoppm adds no
        // page number, so the output is exactly the given name plus .png.
        png.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"), QStringLiteral("-f"),
                                               QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                               QStringLiteral("-singlefile"), pdf, paginaConferencia});
        // The picture is optional: if pdftoppm is absent, fails or takes more than 30 seconds, the
        // step still passes, without a picture.
        if (png.waitForFinished(30000) && png.exitCode() == 0) c.addShot(paginaConferencia + ".png");
        // This PDF was exported only to make the picture.
        QFile::remove(pdf);
        return true;
    });
    c.shot("manager-server-conference");
    walk.then("close the conference copy (Sair)", [] {
        later([] {
            // The window is looked up when the deferred call runs, so one that has closed in the
            // meantime is simply passed over.
            if (QWidget* p = window("F_Preview")) click(p, "B_Sair");
        });
        return true;
    });
    // A step of its own, because the click above is deferred: the main form is used again only
    // once the preview is gone.
    walk.then("the conference copy closes", [] { return window("F_Preview") == nullptr; });
    walk.then("tick the note in typing and send it through the server", [manager] {
        if (!marca(manager, erp::kManagerNotaDigitacao)) return false;
        later([manager] { manager->btnEnvia->Click(); });
        return true;
    });
    // Shared between the step and the code after the run, which prints the last text read if the
    // final check fails.
    auto enviado = std::make_shared<QString>();
    walk.then("the progress box shows the note authorised", [manager, enviado] {
        *enviado = progresso(manager);
        // The box names a note by its id less 985000, so 985012 would show as 12. A text with
        // "Código" ends the wait as well; whether the note was really authorised is settled by the
        // state and the counts after the run.
        return enviado->contains(QStringLiteral("NFe: %1 : Autorizado").arg(erp::kManagerNotaDigitacao - 985000)) ||
               enviado->contains(QStringLiteral("Código"));
    });
    c.shot("manager-server-send");
    auto conexao = &conn;
    walk.then("tick the note in processing and resolve it on the server", [manager, servidor, conexao] {
        if (!marca(manager, erp::kManagerNotaProcessamento)) return false;
        // Authorised by the server's resolve, as the next consultation tells.
        servidor->proxima("GET", "/ManagerAPIWeb/nfe/consulta",
                          fakes::manager::Resposta{200, QStringList{QString(), chave(*conexao, erp::kManagerNotaProcessamento),
                                                                    "103", "Lote recebido com sucesso", "RECEBIDA"}
                                                            .join('|')
                                                            .toUtf8()});
        // Both answers are set before the button is pressed: the one queued above still tells the
        // note as received (103), this one tells it as authorised (100).
        servidor->documento(chave(*conexao, erp::kManagerNotaProcessamento),
                            autorizada(*conexao, erp::kManagerNotaProcessamento));
        later([manager] { manager->btnResolve->Click(); });
        return true;
    });
    auto resolvido = std::make_shared<QString>();
    walk.then("the progress box shows it resolved", [manager, resolvido] {
        *resolvido = progresso(manager);
        // The two other texts also end the wait, so an unsuccessful answer is caught by the final
        // check and printed there instead of holding the walk here.
        return resolvido->contains(QStringLiteral("NFe: %1 : Autorizado").arg(erp::kManagerNotaProcessamento - 985000)) ||
               resolvido->contains(QStringLiteral("Código")) || resolvido->contains(QStringLiteral("Problemas"));
    });
    c.shot("manager-server-resolve");
    walk.then("tick the resolved note and preview its DANFE through the server", [manager] {
        if (!marca(manager, erp::kManagerNotaProcessamento)) return false;
        later([manager] { manager->btnPreview->Click(); });
        return true;
    });
    const QString paginaDanfe = c.demoDir + "/" + c.numbered("manager-server-danfe-page1");
    walk.then("the DANFE downloaded from the server is opened, its first page as a picture", [&c, abertosAntes, paginaDanfe] {
        // The list of opened files may already hold entries from before this walk, so only growth
        // beyond the count taken at the start shows a new one.
        if (int(openedFiles().size()) <= abertosAntes) return false;
        const QString pdf = openedFiles().back();
        // The newest file must also bear the DANFE's name prefix; another document opened in
        // between does not satisfy the step.
        if (!QFileInfo(pdf).fileName().startsWith(QStringLiteral("Danfe"))) return false;
        QProcess png;
        png.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"), QStringLiteral("-f"),
                                               QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                               QStringLiteral("-singlefile"), pdf, paginaDanfe});
        if (png.waitForFinished(30000) && png.exitCode() == 0) c.addShot(paginaDanfe + ".png");
        std::printf("DANFE previewed through the document server from %s\n", qPrintable(pdf));
        return true;
    });
    c.shot("manager-server-preview");
    walk.then("export its XML (Exporta XML), confirming", [manager, &walk] {
        // The answer is armed before the click is scheduled, because the question comes up while
        // the click is being handled.
        walk.yesToNext();
        later([manager] { manager->btnExporta->Click(); });
        return true;
    });
    walk.then("choose the folder for the XML", [pastaXml] {
        // Only a file dialog drawn by Qt and active as the modal window will do; otherwise the
        // step reports false and types nothing.
        auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dlg) return false;
        // The folder typed into the dialog's name box, as a user would.
        dlg->setDirectory(QFileInfo(pastaXml).absolutePath());
        // fileNameEdit is the object name Qt gives the name box inside its own file dialog.
        auto* nome = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!nome) return false;
        nome->setText(pastaXml);
        // accept is protected in QFileDialog, so it is invoked by name. Queued, it runs after this
        // step has returned and the dialog closes from the event loop.
        QMetaObject::invokeMethod(dlg, "accept", Qt::QueuedConnection);
        return true;
    });
    walk.then("the progress box shows the XML written", [manager] {
        // The message counts only once the file dialog has gone, so the shot that follows shows
        // the manager itself.
        if (qobject_cast<QFileDialog*>(QApplication::activeModalWidget()) ||
            !progresso(manager).contains(QStringLiteral("Xml gerado com Sucesso")))
            return false;
        std::printf("XML export through the document server:\n%s\n", qPrintable(progresso(manager)));
        return true;
    });
    c.shot("manager-server-export-xml");
    walk.then("e-mail the note again (Reenvia Email), confirming", [manager, &walk] {
        walk.yesToNext();
        later([manager] { manager->btnReenvia->Click(); });
        return true;
    });
    walk.then("the progress box shows the e-mail sent by the server", [manager] {
        // The blank after the number matters: a search for note 12 does not match a line about
        // note 123.
        return progresso(manager).contains(QStringLiteral("! Nota: %1 ").arg(erp::kManagerNotaProcessamento - 985000));
    });
    c.shot("manager-server-email");
    walk.then("print on a printer of the server: tick the preference and choose \"Expedicao\"", [manager] {
        // The box has to start unticked, as the preferences were emptied; a click on a ticked one
        // would turn the preference off.
        if (manager->CheckUtilizaImpressaoEdoc->Checked()) return false;
        manager->CheckUtilizaImpressaoEdoc->click();
        // The list is compared whole and in order because the next line chooses by position: index
        // 1 is "Expedicao" only if "Balcao" comes first.
        if (manager->ComboBoxImpressoras->Items() != QStringList{QStringLiteral("Balcao"), QStringLiteral("Expedicao")}) return false;
        manager->ComboBoxImpressoras->SetItemIndex(1);
        // Selecting from code is not the same as a user closing the list, so the form's close-up
        // handler is called explicitly with the combo box.
        manager->ComboBoxImpressorasCloseUp(manager->ComboBoxImpressoras);
        return true;
    });
    c.shot("manager-server-printer");
    walk.then("tick the sent note and press \"Cancela\", confirming", [manager, &walk] {
        // Needs the send to have gone before: this is the note authorised earlier, and it must end
        // in state C.
        if (!marca(manager, erp::kManagerNotaDigitacao)) return false;
        walk.yesToNext();
        later([manager] { manager->btnCancela->Click(); });
        return true;
    });
    walk.then("the cancellation dialog asks for the justification", [] {
        QWidget* d = window("F_eDocCancelamento");
        if (!d) return false;
        typeInto(d, "MemoJustificativaCancelamento", QStringLiteral("Pedido do cliente cancelado."), true);
        return true;
    });
    c.shot("manager-server-cancel-justification");
    walk.then("confirm the justification (OK)", [] {
        QWidget* d = window("F_eDocCancelamento");
        if (!d) return false;
        later([d] { click(d, "B_Sair"); });
        return true;
    });
    auto cancelado = std::make_shared<QString>();
    walk.then("the progress box shows the cancellation registered by the server", [manager, cancelado] {
        // Nothing is read while the justification dialog is still up, so the text kept is from
        // after its confirmation.
        if (window("F_eDocCancelamento")) return false;
        *cancelado = progresso(manager);
        // The first text is the success; the other two end the wait too and leave the verdict to
        // the stored state.
        return cancelado->contains(QStringLiteral("Evento registrado e vinculado a NF-e")) ||
               cancelado->contains(QStringLiteral("Ocorreu")) || cancelado->contains(QStringLiteral("Rejeicao"));
    });
    c.shot("manager-server-cancel");
    walk.then("press \"Inutiliza\" on the romaneio's NF-e: the NF-e voiding dialog", [manager] {
        later([manager] { manager->btnInutiliza->Click(); });
        return true;
    });
    // The range covers three numbers, 20101, 20102 and 20103. The first of them is what the later
    // step looks for in the server's requests.
    walk.then("type series 1, numbers 20101 to 20103 and the reason", [] {
        QWidget* d = window("F_Inutilizacao_eDoc");
        if (!d) return false;
        typeInto(d, "edtSerie", QStringLiteral("1"));
        typeInto(d, "edtFaixaInicial", QStringLiteral("20101"));
        typeInto(d, "edtFaixaFinal", QStringLiteral("20103"));
        typeInto(d, "edtMotivo", QStringLiteral("Numeracao pulada por falha na emissao"));
        return true;
    });
    c.shot("manager-server-voiding-dialog");
    walk.then("press \"Inutilizar\" and confirm", [&walk] {
        QWidget* d = window("F_Inutilizacao_eDoc");
        if (!d) return false;
        walk.yesToNext();
        later([d] { click(d, "B_Grava"); });
        return true;
    });
    walk.then("the server granted the range: the history lists it", [servidor] {
        QWidget* d = window("F_Inutilizacao_eDoc");
        if (!d) return false;
        // The server's list of requests is the evidence: one must end in the voiding path and
        // carry 20101 as its first number. The dialog has to be open as well, for the shot of its
        // history.
        for (const auto& r : servidor->requisicoes())
            if (r.caminho.endsWith("/nfe/inutiliza") && r.campo(QStringLiteral("NFIni")) == QLatin1String("20101")) return true;
        return false;
    });
    c.shot("manager-server-voiding-history");
    walk.then("close the voiding dialog (Esc)", [] {
        later([] {
            if (QWidget* d = window("F_Inutilizacao_eDoc")) press(d, Qt::Key_Escape);
        });
        return true;
    });
    walk.then("the voiding dialog closes", [] { return window("F_Inutilizacao_eDoc") == nullptr; });
    walk.then("close the manager (Esc)", [] {
        later([] {
            if (QWidget* m = window("F_eDoc")) press(m, Qt::Key_Escape);
        });
        return true;
    });
    walk.then("the manager closes", [] { return window("F_eDoc") == nullptr; });
    walk.then("open the document-server manager on romaneio 601 again", [&segundo] {
        // A second form from the same factory while the first still exists, so a preference found
        // in it comes from storage and not from the first form's widgets.
        segundo = edoc_control::CriarGerenciadorEdoc(0, 3);
        auto* m = dynamic_cast<edoc_manager::TF_eDoc*>(segundo.get());
        if (!m) return false;
        U_NORVA::LimpaClausulaIn(14);
        U_NORVA::InsereClausulaIn(14, double(erp::kManagerRomaneio));
        later([m] { m->gerenciarRomaneio(); });
        return true;
    });
    walk.then("the printer preference is there again", [&segundo] {
        // Cast again inside the step, because segundo is empty until the step before has run; the
        // null result is tested first below.
        auto* m = dynamic_cast<edoc_manager::TF_eDoc*>(segundo.get());
        // Checks what the user sees and what the form returns as the printer to use, since either
        // could be restored without the other.
        return m && window("F_eDoc") && m->CheckUtilizaImpressaoEdoc->Checked() && m->ComboBoxImpressoras->isVisible() &&
               m->ComboBoxImpressoras->Text() == QLatin1String("Expedicao") && m->retornaImpressoraEdoc() == QLatin1String("Expedicao");
    });
    c.shot("manager-server-printer-reopened");
    walk.then("close the manager again (Esc)", [] {
        later([] {
            if (QWidget* m = window("F_eDoc")) press(m, Qt::Key_Escape);
        });
        return true;
    });
    walk.then("the manager closes again", [] { return window("F_eDoc") == nullptr; });
    // The steps listed so far are played here. On false the guard still cleans up, and the checks
    // below are skipped.
    if (!walk.run(60000)) return false;

    int resolves = 0, envios = 0, cancelamentos = 0, emails = 0;
    for (const auto& r : servidor->requisicoes()) {
        // Each comparison adds 1 or 0. Only the end of the path is compared, so what stands before
        // it does not matter.
        resolves += r.caminho.endsWith("/nfe/resolve");
        envios += r.caminho.endsWith("/nfe/envia");
        cancelamentos += r.caminho.endsWith("/nfe/cancela");
        emails += r.caminho.endsWith("/nfe/email");
    }
    // The exported file is expected under the resolved note's access key.
    const QString xmlExportado = pastaXml + "/" + chave(conn, erp::kManagerNotaProcessamento) + ".xml";
    const double preferencia = erp::scalar(conn, "SELECT COUNT(*) FROM NORVA.USUARIO_PREFERENCIAS WHERE UTILIZA_IMPRESSAO_EDOC = 1 "
                                                 "AND IMPRESSORA = 'Expedicao'").toDouble();
    QFile xml(xmlExportado);
    // A file that cannot be opened is not read. The <nfeProc tag is in the document handed to the
    // fake server, so finding it shows the content came through the export.
    const bool xmlDoServidor = xml.open(QIODevice::ReadOnly) && xml.readAll().contains("<nfeProc");
    // One e-mail or more will do, but the preference must be exactly one row, as the table was
    // emptied at the start.
    if (emails < 1 || !xmlDoServidor || preferencia != 1) {
        std::fprintf(stderr, "Printing through the server: %d e-mails, XML file %s %s, preference rows %g.\n", emails,
                     qPrintable(xmlExportado), xmlDoServidor ? "written" : "missing or not the server's", preferencia);
        return false;
    }
    // This is where steps that ended on an error text are found out. The counts must be exactly
    // one: a repeated send, resolve or cancellation fails the walk just as a lacking one does.
    if (situacao(conn, erp::kManagerNotaDigitacao) != "C" || situacao(conn, erp::kManagerNotaProcessamento) != "A" ||
        envios != 1 || resolves != 1 || cancelamentos != 1) {
        std::fprintf(stderr, "Romaneio 601 through the server: notes %s and %s, %d sends, %d resolves, %d cancellations.\n%s\n%s\n%s\n",
                     qPrintable(situacao(conn, erp::kManagerNotaDigitacao)),
                     qPrintable(situacao(conn, erp::kManagerNotaProcessamento)), envios, resolves, cancelamentos,
                     qPrintable(*enviado), qPrintable(*resolvido), qPrintable(*cancelado));
        return false;
    }
    std::printf("Romaneio 601 through the document server: note %d sent, authorised and cancelled, note %d resolved (%d lot)\n",
                erp::kManagerNotaDigitacao - 985000, erp::kManagerNotaProcessamento - 985000, envios);
    return true;
}

}  // namespace host::walk
