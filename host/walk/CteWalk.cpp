// "Envia" on a CT-e: the demo's road CT-e in typing, on the manager's CT-e tab, sent to the
// demo's tax authority, authorised and its cargo insurance endorsed at the demo insurer (a fake
// on loopback, its address the module's setting); its DACTE previewed from the stored cteProc,
// the first page written as a PNG; then cancelled by its event ("Cancela", the justification
// typed, the progress box's registration and the endorsement's cancellation as a PNG). Like the
// boleto walk, the host shows the manager itself before it loads the module; the CT-e component
// is pointed at the authority through the host program's cteConfig.ini, taken out again at the
// end. Then a CT-e number range is voided through the demo document server: the voiding dialog
// opened by the host itself (the document-server manager's CT-e page is not built yet).

#include "walk/Walks.h"

#include "walk/AutoridadeDemo.h"
#include "walk/ConfigDemo.h"
#include "walk/GerenciadorDemo.h"

#include "edoc_control/U_Inutilizacao_CTe.h"
#include "U_eDoc_Nativo.h"
#include "erp/Erp.h"
#include "erp/seed/SeedCTe.h"
#include "framework/U_NORVA.h"
#include "platform/data/Database.h"
#include "fakes/averbacao/FakeAverbacao.h"
#include "fakes/manager/FakeManagerServer.h"
#include "walk/CertificadoDemo.h"
#include "fakes/sefaz/FakeSefazCTe.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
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

// Returns the text of the manager's RichProgresso box. A box that is not found gives an empty
// string, so a step looking for a message in it finds no match and is not passed, instead of
// failing on a null pointer.
QString progresso(QWidget* manager)
{
    auto* box = child<QTextEdit>(manager, "RichProgresso");
    return box ? box->toPlainText() : QString();
}

}  // namespace

// Resets the demo rows, starts the two fakes and the mail server, then queues the steps that
// walk.run plays. The screen's messages are not taken as proof: after the run the CT-e and
// endorsement rows are read back and compared with what the fakes recorded. Every failure prints
// its reason to stderr and returns false.
bool cteWalk(Context& c)
{
    using edoc_manager::TF_eDoc_Nativo;
    SessaoDemo sessao(c);
    // The list of opened files may already hold some from earlier walks, so the DACTE step looks
    // for growth beyond this count.
    const int abertosAntes = int(openedFiles().size());
    // Tested before any row is changed: without its insurance row the CT-e could be authorised but
    // never endorsed, and the walk would stop halfway.
    if (erp::scalar(c.conn, "SELECT COUNT(*) FROM NORVA_FIS.CTE_SEGURO WHERE ID_CTE = :1", {Value(erp::kCTeRodoviario)}).toDouble() ==
        0) {
        std::fprintf(stderr, "The demo database has no road CT-e %d with its insurance: delete %s/erp-demo.db to seed it anew.\n",
                     erp::kCTeRodoviario, qPrintable(c.demoDir));
        return false;
    }
    // A database walked before: the CT-e is typed again.
    erp::exec(c.conn, "UPDATE NORVA_FIS.CTE SET SITUACAO = 'D', FORMA_EMISSAO = 1, NUMERO_PROTOCOLO = NULL, "
                      "DATA_AUTORIZACAO = NULL, ARQUIVO_CTE = NULL, NUMERO_PROTOCOLO_CANCELAMENTO = NULL, "
                      "JUSTIFICATIVA_CANCELAMENTO = NULL, XML_CANCELAMENTO = NULL, DATA_CANCELAMENTO = NULL WHERE ID_CTE = :1",
              {Value(erp::kCTeRodoviario)});
    // The endorsement goes back to 'P' with its number and replies cleared, so that the closing
    // query for a row in 'C' cannot be answered by what an earlier run left.
    erp::exec(c.conn, "UPDATE NORVA_FIS.CTE_SEGURO SET SITUACAO_AVERBACAO = 'P', ORIGEM_AVERBACAO = NULL, NUMERO_AVERBACAO = NULL, "
                      "XML_RETORNO_AVERBACAO = NULL, USUARIO_AVERBACAO = NULL, DATA_AVERBACAO = NULL, "
                      "XML_RETORNO_CANCELAMENTO = NULL, USUARIO_CANCELAMENTO = NULL, DATA_CANCELAMENTO = NULL WHERE ID_CTE = :1",
              {Value(erp::kCTeRodoviario)});
    // The MDF-e walk closes the manifest carrying it, which would keep it from being cancelled.
    erp::exec(c.conn, "UPDATE NORVA_FIS.MDFE SET SITUACAO_MDFE = 'D' WHERE ID_MDFE IN (SELECT D.ID_MDFE FROM "
                      "NORVA_FIS.MDFE_DOCUMENTO D WHERE D.ID_CTE = :1)",
              {Value(erp::kCTeRodoviario)});
    // The demo insurer, with the insurer row's login; the module finds it through its setting.
    auto seguradora = std::make_shared<fakes::averbacao::FakeAverbacao>(
        fakes::averbacao::Login{erp::kAverbacaoUsuario, erp::kAverbacaoSenha, erp::kAverbacaoCodigoAtm});
    qputenv("NORVA_AVERBACAO_URL", seguradora->url().toUtf8());
    // Takes the variable out on every return below, the early failures included, so that nothing
    // later in the process is sent to an insurer that has stopped. Being declared after
    // seguradora, it is destroyed first: the address goes before this function lets go of the
    // server.
    struct Ajuste {
        ~Ajuste() { qunsetenv("NORVA_AVERBACAO_URL"); }
    } ajuste;
    // List 15 is emptied before the road CT-e's id goes in, so that ids left there earlier do not
    // join it.
    U_NORVA::LimpaClausulaIn(15);
    U_NORVA::InsereClausulaIn(15, double(erp::kCTeRodoviario));

    auto autoridade = std::make_shared<AutoridadeDemo>();
    ConfigDemo config("cteConfig.ini");
    // A reference into the object autoridade owns, good only while a share of that pointer is
    // held. The address lambda given to config.escreve uses it.
    const fakes::FakeSefaz& sefaz = autoridade->sefaz;
    // The authorised CT-e's e-mail goes to its taker's billing address at a mail server of the
    // walk's own, whose authority the component trusts beside the tax authority's.
    const QString bundle = QDir(c.demoDir).filePath(QStringLiteral("ca_cte.pem"));
    std::unique_ptr<fakes::smtp::FakeSmtp> smtp;
    // The order matters: the authority must be up before the mail server, whose set-up takes the
    // authority's CA bundle and the path of the joint one. If the authority fails, the mail server
    // is not tried, smtp stays null and confia ends false.
    bool confia = autoridade->inicia(c.conn, c.demoDir);
    if (confia) smtp = servidorSmtpDemo(c.conn, sefaz.caBundle(), bundle, QStringLiteral("fretes@norva.example"));
    confia = confia && smtp;
    erp::exec(c.conn, "UPDATE NORVA_FIS.CTE SET REMETENTE_ID_ENTIDADE = 4810 WHERE ID_CTE = :1", {Value(erp::kCTeRodoviario)});
    // The old addresses are deleted first, so that entity 4810 has exactly one however often the
    // walk is run on the same database.
    erp::exec(c.conn, "DELETE FROM NORVA_VEN.ENTIDADE_EMAIL WHERE ID_ENTIDADE = 4810");
    // The new key is the highest one plus one. On an empty table MAX is null, NVL turns it into 0
    // and the row gets key 1.
    erp::exec(c.conn, "INSERT INTO NORVA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) VALUES "
                      "((SELECT NVL(MAX(ID_ENTIDADE_EMAIL), 0) + 1 FROM NORVA_VEN.ENTIDADE_EMAIL), 4810, 'FA', "
                      "'fretes@frigorifico-cliente.example')");
    // The configuration is written only when both servers are up, since the test stops at the
    // first failure. Each listed service gets its address from sefaz.urlCTe, the same for all the
    // states, and the bundle written is the joint one, so the component trusts both servers.
    if (!confia ||
        !config.escreve(c.demoDir, "CTe",
                        {"AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO", "MA", "MT", "MS", "MG", "PA",
                         "PB", "PR", "PE", "PI", "RJ", "RN", "RS", "RO", "RR", "SC", "SP", "SE", "TO"},
                        {"CTeRecepcaoSinc", "CTeRecepcaoOS", "CTeConsulta", "CTeStatusServico", "CTeRecepcaoEvento"},
                        [&sefaz](const QString& servico) { return sefaz.urlCTe(servico); }, bundle, "xml-cte")) {
        std::fprintf(stderr, "The CT-e walk could not start the demo's tax authority.\n");
        return false;
    }
    // Created only after the last early return of the set-up, so a failed start leaves no form to
    // free.
    auto* manager = platform::ui::CreateForm<TF_eDoc_Nativo>(nullptr);
    // Its CT-e component configured for company 1, as the manager factory does.
    edoc_control::CarregarParametrosEdoc(1);
    edoc_control::ConfigurarComponenteCTe(manager->spdCTe());
    // Holds the form together with a share of the authority. As the last of these locals it is the
    // first destroyed, before the configuration file's guard, the mail server and the environment
    // variable.
    GerenciadorDemo frees{manager, autoridade};

    Walk& walk = c.walk;
    walk.then("open the manager's CT-e tab on the road CT-e in typing", [manager] {
        // Handed to later so that the step returns at once. A form that runs its own modal loop
        // inside the step would hold the walk there until it closed, and the next steps could not
        // act on it.
        later([manager] { manager->gerenciarCTe(); });
        return true;
    });
    walk.then("the CT-e tab lists CT-e 601 in typing, ticked", [manager] {
        // The order of the tests is a guard: the window, an active query and at least one row are
        // settled before a field is read. Until all of them hold the step answers false and is not
        // passed.
        return window("F_eDoc_Nativo") != nullptr && manager->Q_Cte.Active() && !manager->Q_Cte.IsEmpty() &&
               manager->Q_Cte.FieldByName("ID_CTE").AsInteger() == erp::kCTeRodoviario &&
               manager->Q_Cte.FieldByName("SITUACAO").AsString() == "D" && manager->Q_Cte.FieldByName("SEL").AsInteger() == 1;
    });
    walk.then("press \"Envia\"", [manager] {
        later([manager] { manager->btnEnvia->Click(); });
        return true;
    });
    // Shared between the steps and this function: each reading of the progress box overwrites it,
    // and the last one is still there for the error messages after the manager has closed.
    auto texto = std::make_shared<QString>();
    walk.then("the progress box ends in the authorisation and the insurer's endorsement", [manager, texto] {
        *texto = progresso(manager);
        // Both messages are required. The endorsement follows the authorisation, so stopping at
        // result 100 would let the walk go on while the insurer's answer is still to come.
        return texto->contains(QStringLiteral("Resultado: 100  Autorizado o uso do CT-e")) &&
               texto->contains(QStringLiteral("Averbação Seguro. CTe 601 Averbado com Sucesso! Protocolo Averbação: "));
    });
    c.shot("cte-authorised");
    walk.then("preview its DACTE", [manager] {
        later([manager] { manager->btnPreview->Click(); });
        return true;
    });
    walk.then("the DACTE was opened", [abertosAntes] {
        // The size is compared first, which also keeps back() from being called on an empty list.
        // With 3 files opened before the walk, the step needs a fourth, and the newest name must
        // start with "Dactes".
        return int(openedFiles().size()) > abertosAntes && QFileInfo(openedFiles().back()).fileName().startsWith("Dactes");
    });
    walk.then("tick the authorised CT-e, press \"Cancela\" and confirm", [manager, &walk] {
        platform::data::Query& q = manager->Q_Cte;
        // The row is looked up again by its id, because the query may have been reopened or moved
        // since the sending. If it is not there the step answers false and no box is armed.
        if (!q.Active() || !q.Locate("ID_CTE", {Value(double(erp::kCTeRodoviario))})) return false;
        // The tick is written only when it is missing, so a row already at 1 is not put into edit
        // for nothing.
        if (q.FieldByName("SEL").AsInteger() != 1) {
            q.Edit();
            q.FieldByName("SEL").SetAsInteger(1);
            q.Post();
        }
        // Armed before the click, because the confirmation box comes up while the click is still
        // being handled.
        walk.yesToNext();
        later([manager] { manager->btnCancela->Click(); });
        return true;
    });
    walk.then("the cancellation dialog asks for the justification", [] {
        QWidget* d = window("F_eDocNFeCancelamento");
        if (!d) return false;
        typeInto(d, "MemoJustificativaCancelamento", QStringLiteral("Frete lancado em duplicidade"), true);
        return true;
    });
    walk.then("confirm the justification (OK)", [] {
        QWidget* d = window("F_eDocNFeCancelamento");
        if (!d) return false;
        later([d] { click(d, "B_Sair"); });
        return true;
    });
    walk.then("the progress box shows the cancellation registered", [manager, texto] {
        // While the justification dialog is open the cancellation has not gone through, so the box
        // is not read yet.
        if (window("F_eDocNFeCancelamento")) return false;
        *texto = progresso(manager);
        return texto->contains(QStringLiteral("Evento registrado e vinculado a CT-e")) &&
               texto->contains(QStringLiteral("Averbação Seguro. CTe 601 Cancelamento Averbação com Sucesso!"));
    });
    c.shot("cte-cancelled");
    // Queues the closing of the manager, so it has to stand before walk.run.
    fechaGerenciador(walk);
    if (!walk.run(60000)) {
        std::fprintf(stderr, "The CT-e walk stopped; its progress box read:\n%s\n", qPrintable(*texto));
        return false;
    }

    // A column name cannot be bound as a parameter, so it is joined into the SQL text. Pass
    // literals only, as the calls below do; the id is bound.
    const auto coluna = [&c](const char* nome) {
        return erp::scalar(c.conn, std::string("SELECT ") + nome + " FROM NORVA_FIS.CTE WHERE ID_CTE = :1",
                           {Value(erp::kCTeRodoviario)})
            .toString();
    };
    const QString situacao = coluna("SITUACAO"), protocolo = coluna("NUMERO_PROTOCOLO");
    const QString cancelamento = coluna("NUMERO_PROTOCOLO_CANCELAMENTO");
    // A protocol in the row is not enough: it must equal the one the authority holds for this
    // CT-e's key, which shows that the event reached it and that its answer was stored.
    if (situacao != QLatin1String("C") || protocolo.isEmpty() || cancelamento.isEmpty() ||
        cancelamento != autoridade->sefaz.cte().cancelamento(erp::chaveCTeDemo(c.conn, erp::kCTeRodoviario - 4000))) {
        std::fprintf(stderr, "The CT-e was not authorised and cancelled (situation %s):\n%s\n", qPrintable(situacao),
                     qPrintable(*texto));
        return false;
    }
    // The key is made from the id less 4000, here and in the test above. If the seed's ids move,
    // both must change together.
    const QString chave = erp::chaveCTeDemo(c.conn, erp::kCTeRodoviario - 4000);
    const QString averbacao =
        erp::scalar(c.conn, "SELECT NUMERO_AVERBACAO FROM NORVA_FIS.CTE_SEGURO WHERE ID_CTE = :1 AND SITUACAO_AVERBACAO = 'C'",
                    {Value(erp::kCTeRodoviario)})
            .toString();
    // The query above returns a number only for a row in 'C'. That number must be the one the
    // insurer gave for this key, and the insurer must itself hold the endorsement as cancelled.
    if (averbacao.isEmpty() || averbacao != seguradora->protocolo(chave) || !seguradora->cancelada(chave)) {
        std::fprintf(stderr, "The CT-e's endorsement was not made and cancelled at the demo insurer:\n%s\n", qPrintable(*texto));
        return false;
    }
    // The list cannot be empty here, as the run has passed the step that saw the DACTE opened.
    const QString dacte = openedFiles().back();
    if (!primeiraPaginaPng(c, dacte, "cte-dacte-page1", "DACTE")) return false;
    std::printf("CT-e 601 authorised, protocol %s, endorsed, number %s; its DACTE %s; cancelled, protocol %s, its endorsement "
                "too\n",
                qPrintable(protocolo), qPrintable(averbacao), qPrintable(dacte), qPrintable(cancelamento));
    return true;
}

// Points company 1 at a fake document server, voids 7001 to 7003 through the dialog, then checks
// both the stored row and the number of requests the server received. The company's own settings
// come back on return.
bool cteVoidingWalk(Context& c)
{
    SessaoDemo sessao(c);
    platform::data::Connection& conn = c.conn;
    QString cnpj = erp::scalar(conn, "SELECT CGC FROM NORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1").toString();
    // Leaves only the digits: "12.345.678/0001-90" becomes "12345678000190". The same form goes
    // into the carrier's rows and the server's login.
    cnpj.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    // The company's own carrier, issuing CT-e.
    constexpr int kTransportadora = 7760901;
    // The carrier is inserted once and found again by later runs. This one test covers both
    // tables, so the two inserts must stay together.
    if (erp::scalar(conn, "SELECT COUNT(*) FROM NORVA_VEN.ENTIDADE WHERE ID_ENTIDADE = :1", {Value(kTransportadora)}).toDouble() == 0) {
        erp::exec(conn, "INSERT INTO NORVA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, CGC_CPF) "
                        "VALUES (:1, :1, 'NORVA TRANSPORTES PROPRIOS', :2)",
                  {Value(kTransportadora), Value(cnpj)});
        erp::exec(conn, "INSERT INTO NORVA_VEN.TRANSPORTADORA (SEQUENCIAL_TRANSPORTADORA, RAZAO_SOCIAL, CGC, ID_ENTIDADE, "
                        "GERAR_CONHECIMENTO_TRANSPORTE) VALUES (:1, 'NORVA TRANSPORTES PROPRIOS', :2, :1, 1)",
                  {Value(kTransportadora), Value(cnpj)});
    }
    // Company 1 works through the demo document server while the dialog is open.
    const QString senha = QUuid::createUuid().toString(QUuid::Id128).left(16);
    // The password is made anew on each run, 16 hexadecimal digits, and the same value goes into
    // this login and into the company's parameters below; the two must agree for the dialog to log
    // in.
    auto servidor = std::make_shared<fakes::manager::FakeManagerServer>(
        fakes::manager::Login{cnpj, QStringLiteral("DEMO"), QStringLiteral("norva"), senha});
    servidor->vencimentoCertificado(vencimentoCertificadoDemo(conn));
    const auto valor = [&conn](const char* coluna) {
        return erp::scalar(conn, std::string("SELECT ") + coluna + " FROM NORVA_NFE.PARAMETROS WHERE CODIGO_EMPRESA = 1");
    };
    // Keeps the company's server settings and writes them back when it is destroyed, whichever
    // return is taken. It holds the connection by reference, so it must not outlive it.
    struct Parametros {
        platform::data::Connection& conn;
        Value host, porta, grupo, usuario, senha, mensageiro;
        ~Parametros()
        {
            erp::exec(conn, "UPDATE NORVA_NFE.PARAMETROS SET EDOC_HOST = :1, EDOC_PORTA = :2, EDOC_GRUPO = :3, EDOC_USUARIO = :4, "
                            "EDOC_SENHA = :5, MENSAGEIRO = :6 WHERE CODIGO_EMPRESA = 1",
                      {host, porta, grupo, usuario, senha, mensageiro});
        }
    };
    // Must be read before the UPDATE below, or the demo values would be what is restored. The
    // values are matched to the members by position, so their order has to follow the declaration.
    const Parametros antes{conn, valor("EDOC_HOST"), valor("EDOC_PORTA"), valor("EDOC_GRUPO"),
                           valor("EDOC_USUARIO"), valor("EDOC_SENHA"), valor("MENSAGEIRO")};
    erp::exec(conn, "UPDATE NORVA_NFE.PARAMETROS SET EDOC_HOST = 'http://127.0.0.1', EDOC_PORTA = :1, EDOC_GRUPO = 'DEMO', "
                    "EDOC_USUARIO = 'norva', EDOC_SENHA = :2, MENSAGEIRO = 'M' WHERE CODIGO_EMPRESA = 1",
              {Value(servidor->porta()), Value(senha)});
    // Rows of earlier runs stay in the table, so the history step asks for more than this count:
    // with 2 before, it waits for a third.
    const double antesVoidings = erp::scalar(conn, "SELECT COUNT(*) FROM NORVA_FIS.CTE_INUTILIZACAO").toDouble();

    Walk& walk = c.walk;
    auto* dialogo = platform::ui::CreateForm<edoc_control::TF_Inutilizacao_CTe>(nullptr);
    walk.then("open the CT-e voiding dialog", [dialogo] {
        later([dialogo] { dialogo->ShowModal(); });
        return true;
    });
    walk.then("the dialog proposes the company's own carrier; series 1, numbers 7001 to 7003 and the reason", [] {
        QWidget* d = window("F_Inutilizacao_CTe");
        auto* emitente = child<QLineEdit>(d, "edtEmitente");
        // An empty issuer means the dialog has not proposed its carrier yet. Nothing is typed
        // until it has.
        if (!d || !emitente || emitente->text().isEmpty()) return false;
        typeInto(d, "edtSerie", QStringLiteral("1"));
        typeInto(d, "edtFaixaInicial", QStringLiteral("7001"));
        typeInto(d, "edtFaixaFinal", QStringLiteral("7003"));
        typeInto(d, "edtMotivo", QStringLiteral("Numeracao pulada por falha na emissao"));
        return true;
    });
    c.shot("cte-voiding-dialog");
    walk.then("press \"Inutilizar\" and confirm", [&walk] {
        QWidget* d = window("F_Inutilizacao_CTe");
        if (!d) return false;
        walk.yesToNext();
        later([d] { click(d, "B_Grava"); });
        return true;
    });
    walk.then("the history lists the range voided at the server", [dialogo, &conn, antesVoidings] {
        return window("F_Inutilizacao_CTe") && dialogo->Q_Inutilizacoes.Active() && !dialogo->Q_Inutilizacoes.IsEmpty() &&
               erp::scalar(conn, "SELECT COUNT(*) FROM NORVA_FIS.CTE_INUTILIZACAO").toDouble() > antesVoidings;
    });
    c.shot("cte-voiding-history");
    walk.then("close the dialog (Esc)", [] {
        later([] {
            // The window is looked up when the key is sent, not when the step is queued, so a
            // dialog already gone is left alone.
            if (QWidget* d = window("F_Inutilizacao_CTe")) press(d, Qt::Key_Escape);
        });
        return true;
    });
    walk.then("the dialog closes", [] { return window("F_Inutilizacao_CTe") == nullptr; });
    // The result is kept so that the dialog is freed whether the walk succeeded or not.
    const bool ok = walk.run(60000);
    dialogo->Free();
    if (!ok) {
        std::fprintf(stderr, "The CT-e voiding walk stopped.\n");
        return false;
    }
    // Earlier runs may have voided the same range, so the newest row is put first.
    const QString protocolo =
        erp::scalar(conn, "SELECT NUMERO_PROTOCOLO FROM NORVA_FIS.CTE_INUTILIZACAO WHERE NUMERO_INICIAL = 7001 AND "
                          "NUMERO_FINAL = 7003 AND ID_ENTIDADE_EMIT = :1 ORDER BY ID_CTE_INUTILIZACAO DESC",
                    {Value(kTransportadora)})
            .toString();
    int pedidos = 0;
    // Exactly one voiding request must have arrived: none would mean that the dialog did not go
    // through the server, two that the range was sent twice.
    for (const auto& r : servidor->requisicoes()) pedidos += r.caminho == "/ManagerAPIWeb/cte/inutiliza" ? 1 : 0;
    if (protocolo.isEmpty() || pedidos != 1) {
        std::fprintf(stderr, "The CT-e range was not voided through the demo document server (%d requests).\n", pedidos);
        return false;
    }
    std::printf("CT-e numbers 7001 to 7003 of series 1 voided through the demo document server, protocol %s\n", qPrintable(protocolo));
    return true;
}

}  // namespace host::walk
