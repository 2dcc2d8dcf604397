/*
 * Drives the trip-monitoring form through its three buttons against fake PathFind and ApisulLog
 * servers and checks four things after each step: the text box, the load's monitoring state, the
 * rows of the integration log and the requests the fakes received. The fixture seeds one load in
 * the database, and the tests bend that data with SQL before they open a form. Dialog answers are
 * scripted ahead of the click that asks for them. Many tests run a table of cases over the same
 * database and fakes, so what one case leaves behind matters to the next. The last test stands
 * apart and checks the SOAP registries.
 */
#include "fakes/monitoramento/FakeApisul.h"
#include "fakes/monitoramento/FakePathFind.h"
#include "integrations/IntegracaoConsole.h"
#include "integrations/IntegracaoFixture.h"
#include "integrations/U_IntegracaoMonitoramentoViagens.h"
#include "integrations/WS_CEP.h"
#include "integrations/WS_MDE.h"
#include "platform/soap/InvokeRegistry.h"
#include "platform/ui/ScriptedDialogs.h"

#include <gtest/gtest.h>
#include "platform/ui/Color.h"
#include <QTextDocument>
#include <QTextBlock>

#include <algorithm>
#include <functional>
#include <memory>
#include <tuple>

using fakes::rest::Resposta;
using integrations::TF_IntegracaoMonitoramentoViagens;

namespace {

// The colour of the first line of the box that reads `linha`.
QColor corDaLinha(const QTextEdit& caixa, const QString& linha)
{
    // Blocks are compared trimmed, so linha must itself come without outer blanks. An empty block
    // has no fragment to read a colour from and is skipped. When no line matches, the result is an
    // invalid QColor, which equals neither red nor green.
    for (QTextBlock b = caixa.document()->begin(); b.isValid(); b = b.next())
        if (b.text().trimmed() == linha && b.begin() != b.end()) return b.begin().fragment().charFormat().foreground().color();
    return {};
}

// Load list 601 of company 1: two orders on PathFind route 77 with their POIs, a vehicle, a
// driver, a carrier and an invoice; the console's PathFind API 7 and ApisulLog API 8.
class Monitoramento : public testsupport::IntegracaoFixture {
protected:
    // Seeds the rows in the body, when the fakes declared below are already built and their URLs
    // can be stored in the API records. The tests rely on the literal keys used here: load 601,
    // APIs 7 and 8, customer 30 and orders 6001 to 6003.
    Monitoramento()
    {
        // The name carries accents on purpose: in the SMP text Ã turns into A while Í stays, so
        // this company appears there as FRIGORÍFICO SAO JOAO.
        exec("INSERT INTO NORVA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, NOME_FANTASIA, CGC, UF, ID_PAIS, LOGRADOURO, "
             "NUMERO_ENDERECO, CEP, ID_CIDADE) VALUES (1, 'Frigorifico Demo', 'FRIGORÍFICO SÃO JOÃO', '11222333000181', 'MT', 1058, "
             "'AV INDUSTRIAL', '100', '78000-100', 1)");
        exec("INSERT INTO NORVA_FIN.CIDADE (ID_CIDADE, DESCRICAO, UF) VALUES (1, 'Cuiaba', 'MT')");
        exec("INSERT INTO NORVA_FIN.CIDADE (ID_CIDADE, DESCRICAO, UF) VALUES (2, 'Goiania', 'GO')");
        // The state's offset of -4 hours is what gives the trip start its -04:00 ending: the
        // departure of 2026-12-18 at 06:30:00 is sent as 2026-12-18T06:30:00.000-04:00.
        exec("INSERT INTO NORVA_MAT.ESTADO (UF, NOME, FUSO_HORARIO) VALUES ('MT', 'Mato Grosso', -4)");
        exec("INSERT INTO NORVA_VEN.PARAMETROS (CODIGO_EMPRESA, LAYOUT_INTEGRACAO, ID_API_CARGA_PATHFIND, ID_API_APISUL, "
             "CNPJ_EMBARCADOR_APISULLOG) VALUES (1, 'P', 7, 8, '11222333000181')");
        api(7, "PathFind", pathfind.url(), "usuario-pf", "uuid-secreto-pf");
        // The blanks around the code are deliberate: the login body is expected to carry OP-55
        // without them.
        exec("UPDATE NORVA_MAT.INTEGRACAO_API SET DOMINIO = ' OP-55 ' WHERE ID_INTEGRACAO_API = 7");
        // The id is raised before each use, so the resources get 71 to 76 in the order of the
        // list: Authenticate is 71, confirmarCarregamento 72 and consultarliberacaoViagem 73. The
        // tests look up log rows by these numbers, so a new entry belongs at the end.
        int id = 70;
        for (const auto& [nome, caminho] : {std::pair{"Authenticate", "/auth"},
                                            {"confirmarCarregamento", "/routes/loading"},
                                            {"consultarliberacaoViagem", "/routes/:idRoute/release"},
                                            {"liberarViagem", "/routes/:idRoute/release"},
                                            {"consultaliberacaoViagem", "/routes/:idRoute/release"},
                                            {"reverterliberacaoViagem", "/routes/:idRoute/revert"}})
            recurso(++id, 7, nome, caminho);
        // The slash is added here because the resource path below starts without one; the request
        // is expected at /ApisulLog.Integracao.SMP.svc. PathFind is set up the other way round,
        // with the slash at the start of each path.
        api(8, "ApisulLog", apisul.url() + "/", "usuario-smp", "senha-smp");
        // Must be the number the ApisulLog fake is built with further down, since the request
        // carries it as its token.
        exec("UPDATE NORVA_MAT.INTEGRACAO_API SET TOKEN = '5150' WHERE ID_INTEGRACAO_API = 8");
        recurso(80, 8, "SMP", "ApisulLog.Integracao.SMP.svc");

        exec("INSERT INTO NORVA_VEN.TRANSPORTADORA (SEQUENCIAL_TRANSPORTADORA, RAZAO_SOCIAL, CGC) VALUES (3, 'Transportes Rapido', "
             "'44.555.666/0001-77')");
        exec("INSERT INTO NORVA_VEN.TIPO_OPERACAO_TRANSP (ID_TIPO_OPERACAO_TRANSP, DESCRICAO, CODIGO_INTEGRACAO_APISULLOG) "
             "VALUES (2, 'Distribuicao', 14)");
        // The plate is stored with a hyphen and a trailing blank and is expected in the request as
        // QWE1A23. The carrier's CGC above is likewise stored with punctuation and sent as
        // 44555666000177.
        exec("INSERT INTO NORVA_FRO.EQUIPAMENTO (ID_BEM, CODIGO_EQUIPAMENTO, NUMERO_PLACA, ATIVO_INATIVO, TIPO_FROTA, RASTREADOR, "
             "ID_FABRICANTE, ID_TIPO_COMUNICACAO, CODIGO_RODADO) VALUES (5, 5, 'QWE-1A23 ', 'A', 3, 'RST-998', 12, 2, '01')");
        exec("INSERT INTO NORVA_VEN.ENTIDADE (ID_ENTIDADE, NOME, CGC_CPF, TIPO_ENTIDADE) VALUES (90, 'Carlos Motorista', "
             "'52998224725', 'F')");
        exec("INSERT INTO NORVA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, ID_ENTIDADE) VALUES (9, 'Carlos Motorista', 90)");
        // The load ties the other rows together: vehicle 5, driver 9 (whose document number sits
        // in entity 90), carrier 3 and operation type 2, which is sent as 14. STATUS_MONITORAMENTO
        // is left null, which estado() reads as 0.
        exec("INSERT INTO NORVA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, NUMERO_ROMANEIO, CODIGO_EMPRESA, CODIGO_VEICULO, CODIGO_MOTORISTA, "
             "SEQUENCIAL_TRANSPORTADORA, DATA_SAIDA, HORARIO_SAIDA, OBSERVACOES, ID_TIPO_OPERACAO_TRANSP) VALUES (601, 601, 1, 5, 9, "
             "3, TO_DATE('2026-12-18', 'YYYY-MM-DD'), '06:30:00', 'Carga refrigerada', 2)");
        // The street is longer than what is sent: the request holds its first 45 characters, up to
        // NOR, and then the number, so that the street, the comma and 1500 make 50 characters.
        exec("INSERT INTO NORVA_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL, NOME_FANTAZIA, CGC, UF, ID_CIDADE, ENDERECO, NUMERO, CEP) "
             "VALUES (30, 'Acougue Central Ltda', 'AÇOUGUE CENTRAL', '12345678000195', 'GO', 2, "
             "'RUA DAS CARNES NOBRES DO SETOR INDUSTRIAL NORTE DE GOIANIA', '1500', '74000-000')");
        exec("INSERT INTO NORVA_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL, CGC, UF) VALUES (31, 'Importadora', '1', 'EX')");
        // Order 6003 repeats POI-A, yet the loading request is expected to hold POI-A and POI-B
        // once each. Its customer has state EX, so the order also serves to show that a foreign
        // customer gets no stop in the SMP.
        for (const auto& [pedido, cliente, poi] : {std::tuple{6001, 30, "POI-A"}, {6002, 30, "POI-B"}, {6003, 31, "POI-A"}})
            exec("INSERT INTO NORVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, SEQUENCIAL_ROMANEIO, "
                 "ROTA_MONITORAMENTO_ID, ROTA_MONITORAMENTO_POI) VALUES (:1, :1, 1, :2, 601, 77, :3)",
                 {pedido, cliente, QString::fromLatin1(poi)});
        // Invoices order 6001 alone, so its stop is the one that carries a cargo; 1234.5 is sent
        // as 1234.50.
        exec("INSERT INTO NORVA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SEQUENCIAL_PEDIDO, VALOR_TOTAL) "
             "VALUES (700, 1, 55001, 6001, 1234.5)");
        // Makes route 77 known to the fake. Route 78 stays unknown, which the refusal case relies
        // on.
        pathfind.rota("77");
    }

    // Opens the form on load 601 and hands it to the caller, who owns it. The module's global
    // pointer is set to the same object without owning it, so the form has to outlive whatever
    // goes through that pointer. Company and load are set before FormShow, and tests that change
    // the parameters or the load do so before calling this.
    std::unique_ptr<TF_IntegracaoMonitoramentoViagens> form()
    {
        auto f = std::make_unique<TF_IntegracaoMonitoramentoViagens>();
        integrations::F_IntegracaoMonitoramentoViagens = f.get();
        f->vCodigoEmpresa = 1;
        f->vSequencialRomaneio = 601;
        f->FormShow(nullptr);
        return f;
    }
    QString estado() { return scalar("SELECT NVL(STATUS_MONITORAMENTO, 0) FROM NORVA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 601").toString(); }
    // Reads one column, or an expression such as LENGTH(JSON_RETORNO), from the newest row that
    // meets the condition; the descending id puts that row first. Passing 1 = 1 takes the newest
    // row of the whole log. Both arguments are pasted into the SQL, so they must be valid SQL
    // text.
    QString log(const std::string& coluna, const std::string& onde)
    {
        return scalar("SELECT " + coluna + " FROM NORVA_MAT.INTEGRACAO_LOG WHERE " + onde + " ORDER BY ID_INTEGRACAO_LOG DESC").toString();
    }
    // Joins the request, response and message texts of every log row into one string, so a single
    // search can show that a secret is in none of them. NVL is needed because joining a null could
    // blank out the texts beside it.
    QString todosLogs()
    {
        return scalar("SELECT GROUP_CONCAT(NVL(JSON_ENVIO, '') || NVL(JSON_RETORNO, '') || NVL(MENSAGEM_RETORNO, ''), '|') "
                      "FROM NORVA_MAT.INTEGRACAO_LOG")
            .toString();
    }

    fakes::pathfind::FakePathFind pathfind{"OP-55", "usuario-pf", "uuid-secreto-pf"};
    fakes::apisul::FakeApisul apisul{5150};
    platform::ui::ScriptedDialogs dialogos;
    // Declared after dialogos because it refers to it: members are built in this order and
    // destroyed in reverse, so the scope ends while the dialogs still exist.
    platform::ui::DialogsScope escopo{dialogos};
};

// Follows one trip through the states: sending takes it from 0 to 2, a granted release to 3 and
// the cancellation back to 0. The steps share one form and one server, so the request counts add
// up: three for the send, one for each of the two queries, and then the revert.
TEST_F(Monitoramento, PathFindEnviaResolveECancela)
{
    auto f = form();
    EXPECT_EQ(f->Caption(), QStringLiteral("Integração Monioramento de Viagem - PathFind"));
    f->btn_EnviaClick(nullptr);
    auto r = pathfind.requisicoes();
    // An assertion and not an expectation, because the next lines index the three requests. The
    // box's text is printed on failure since it holds the reason the form gave.
    ASSERT_EQ(r.size(), 3u) << f->memoRetorno->toPlainText().append("\n").toStdString();
    EXPECT_EQ(r[0].caminho, "/auth");
    EXPECT_EQ(r[0].corpo, R"({"operationCode":"OP-55","userCode":"usuario-pf","uuid":"uuid-secreto-pf"})");
    EXPECT_EQ(r[1].metodo, "POST");
    EXPECT_EQ(r[1].caminho, "/routes/loading");
    EXPECT_EQ(r[1].cabecalho("Authorization"), "Bearer pf-token-1");
    EXPECT_EQ(r[1].corpo, R"([{"idRoute":"77","pois":["POI-A","POI-B"]}])");
    EXPECT_EQ(r[2].metodo, "POST");
    EXPECT_EQ(r[2].caminho, "/routes/77/release");
    EXPECT_EQ(r[2].corpo, "{}");
    EXPECT_EQ(estado(), "2");
    EXPECT_EQ(scalar("SELECT TOKEN FROM NORVA_MAT.INTEGRACAO_API WHERE ID_INTEGRACAO_API = 7").toString(), "pf-token-1");
    EXPECT_EQ(log("IDENTIFICADOR", "ID_INTEGRACAO_RECURSO = 71"), QStringLiteral("Atualização Token INCLUSÃO"));
    // The token request is recorded without the uuid; no secret anywhere in the log.
    EXPECT_EQ(log("JSON_ENVIO", "ID_INTEGRACAO_RECURSO = 71"), R"({"operationCode":"OP-55","userCode":"usuario-pf"})");
    EXPECT_FALSE(todosLogs().contains("uuid-secreto-pf"));
    EXPECT_FALSE(todosLogs().contains("pf-token-1"));
    EXPECT_EQ(log("SITUACAO", "ID_INTEGRACAO_RECURSO = 73"), QStringLiteral("Integração Concluida"));
    // For the release the log keeps the full address called, with :idRoute replaced by 77, and not
    // the empty JSON body that was sent.
    EXPECT_EQ(log("JSON_ENVIO", "ID_INTEGRACAO_RECURSO = 73"), pathfind.url() + "/routes/77/release");
    EXPECT_EQ(log("CHAVE", "ID_INTEGRACAO_RECURSO = 72"), "601");

    // Resolve in state 2 queries the release: pending until PathFind grants it.
    f->btnCorrigeClick(nullptr);
    EXPECT_EQ(estado(), "2");
    // toPlainText() gives the last line without a line break, so one is appended before comparing;
    // the expected texts in these tests end each line with one.
    EXPECT_TRUE(f->memoRetorno->toPlainText().append("\n").endsWith(QStringLiteral("Processo de Liberação Viagem pendente no Pathfind\n")));
    EXPECT_EQ(pathfind.requisicoes().size(), 4u);   // the stored token is reused
    pathfind.libera("77");
    f->btnCorrigeClick(nullptr);
    EXPECT_EQ(estado(), "3");
    EXPECT_EQ(pathfind.requisicoes().back().metodo, "GET");

    // Cancel: No does nothing; Yes reverts the release.
    dialogos.Answer(platform::ui::mrNo);
    f->btnCancelaClick(nullptr);
    EXPECT_EQ(pathfind.requisicoes().size(), 5u);
    dialogos.Answer(platform::ui::mrYes);
    f->btnCancelaClick(nullptr);
    EXPECT_EQ(pathfind.requisicoes().back().caminho, "/routes/77/revert");
    EXPECT_EQ(estado(), "0");
}

// The console's token cache: a stored token while its validity lasts, a new one stored with
// the validity PathFind gave (7200 s); a stored token refused with 401 is renewed once and the
// call made again; a renewed token refused too fails the step; a failed login stores nothing.
TEST_F(Monitoramento, TokenGuardadoEnquantoValeERenovadoUmaVezNo401)
{
    struct Caso {
        const char* nome;
        const char* token;
        int validadeMinutos;  // the stored validity from now; 0: none
        // recusaTokens makes the fake turn down even the token it has just issued, which forces
        // the second refusal; credencialErrada stores a uuid the fake does not know, so the login
        // itself fails.
        bool recusaTokens, credencialErrada;
        int logins;           // token requests made
        QString estado;
        QString linha;        // a line the box must hold
    };
    // The fake issues pf-token-1 at each login and accepts it without one having been made, so the
    // first case can pass with no login at all. In the fourth case the validity still has an hour
    // to run, so it takes the server's refusal of pf-token-antigo to cause the login.
    const Caso casos[] = {
        {"vigente", "pf-token-1", 1, false, false, 0, "2", QString()},
        {"vencido", "pf-token-1", -1, false, false, 1, "2", QString()},
        {"sem validade", "pf-token-1", 0, false, false, 1, "2", QString()},
        {"guardado recusado", "pf-token-antigo", 60, false, false, 1, "2", QString()},
        {"renovado recusado", "pf-token-1", 60, true, false, 1, "0", integrations::TextoTokenRecusado()},
        {"login recusado", "pf-token-1", -1, false, true, 1, "0", QStringLiteral("Erro ao executar")},
    };
    for (const Caso& c : casos) {
        // Clears the validity as well, so that a case with 0 minutes runs with a null one; the
        // others write theirs just below, and -1 gives a time one minute past.
        exec("UPDATE NORVA_MAT.INTEGRACAO_API SET TOKEN = :1, VALIDADE_TOKEN = NULL, SENHA = :2 WHERE ID_INTEGRACAO_API = 7",
             {QString::fromLatin1(c.token), c.credencialErrada ? QStringLiteral("uuid-errado") : QStringLiteral("uuid-secreto-pf")});
        if (c.validadeMinutos != 0)
            exec("UPDATE NORVA_MAT.INTEGRACAO_API SET VALIDADE_TOKEN = :1 WHERE ID_INTEGRACAO_API = 7",
                 {QDateTime::currentDateTime().addSecs(60 * c.validadeMinutos)});
        // The case before may have left the load in state 2, where a send is turned down before
        // any request is made. The recorded requests are cleared for a similar reason: logins are
        // counted per case.
        exec("UPDATE NORVA_VEN.ROMANEIO SET STATUS_MONITORAMENTO = 0");
        pathfind.recusaTokens(c.recusaTokens);
        pathfind.servidor().limpaRequisicoes();
        auto f = form();
        f->btn_EnviaClick(nullptr);
        const auto r = pathfind.requisicoes();
        const auto logins = std::count_if(r.begin(), r.end(), [](const auto& x) { return x.caminho == "/auth"; });
        const QString texto = f->memoRetorno->toPlainText();
        EXPECT_EQ(logins, c.logins) << c.nome << texto.toStdString();
        EXPECT_EQ(estado(), c.estado) << c.nome << texto.toStdString();
        if (!c.linha.isEmpty()) EXPECT_TRUE(texto.contains(c.linha)) << c.nome << texto.toStdString();
        const QDateTime validade = scalar("SELECT VALIDADE_TOKEN FROM NORVA_MAT.INTEGRACAO_API WHERE ID_INTEGRACAO_API = 7").toDate().toQDateTime();
        if (c.credencialErrada) {
            // Nothing fresh: the old token and its passed validity as they were.
            EXPECT_EQ(scalar("SELECT TOKEN FROM NORVA_MAT.INTEGRACAO_API WHERE ID_INTEGRACAO_API = 7").toString(), c.token) << c.nome;
            EXPECT_LT(validade, QDateTime::currentDateTime()) << c.nome;
        } else if (c.logins > 0) {
            // Holds for the case where the renewed token is refused too: the new token and its
            // validity are stored although the step fails.
            EXPECT_EQ(scalar("SELECT TOKEN FROM NORVA_MAT.INTEGRACAO_API WHERE ID_INTEGRACAO_API = 7").toString(), "pf-token-1") << c.nome;
            // The validity is counted from the moment of the login, a little before now. With 120
            // seconds of slack, the remaining time must lie above 7080 and at most at 7200.
            const qint64 restam = QDateTime::currentDateTime().secsTo(validade);
            EXPECT_GT(restam, 7200 - 120) << c.nome;
            EXPECT_LE(restam, 7200) << c.nome;
        }
    }
    pathfind.recusaTokens(false);
}

// A provider that refuses, fails or does not answer: the load as it was, the reason said.
TEST_F(Monitoramento, PathFindForaDoArOuRecusando)
{
    // Kept far below the 5000 of the delayed answer, so the timeout case ends quickly and surely
    // by the time limit.
    qputenv("NORVA_INTEGRACAO_TEMPO_LIMITE", "700");
    struct Caso {
        const char* nome;
        std::function<void()> prepara;
        QString motivo;      // in the red failure line
        QString botao;       // the send button's line
    };
    // The cases build on each other and their order matters. The refusal needs the server still
    // answering by its own rules. Its change to route 78 is not taken back, and the 500 answer set
    // for every call by the second case stays until the third clears the script.
    const Caso casos[] = {
        {"recusa", [this] { exec("UPDATE NORVA_VEN.PEDIDO SET ROTA_MONITORAMENTO_ID = 78"); },
         QStringLiteral(R"({"message":"Rota não encontrada"})"), QStringLiteral("Falha de Comunicação, verifique a URL no Cadastro de API")},
        {"500", [this] { pathfind.servidor().sempre(Resposta::erroServidor()); },
         QStringLiteral(R"({"error":"internal"})"), QString()},
        {"tempo", [this] { pathfind.servidor().limpaRoteiro(); pathfind.servidor().sempre(Resposta::atrasada(5000)); },
         QStringLiteral("tempo limite"), QString()},
    };
    for (const Caso& c : casos) {
        // A token valid for another hour keeps the login out of the way, so the first call to fail
        // is the loading confirmation, whose row is the one checked in the log.
        exec("UPDATE NORVA_MAT.INTEGRACAO_API SET TOKEN = 'pf-token-1', VALIDADE_TOKEN = :1 WHERE ID_INTEGRACAO_API = 7",
             {QDateTime::currentDateTime().addSecs(3600)});
        c.prepara();
        auto f = form();
        f->btn_EnviaClick(nullptr);
        const QString texto = f->memoRetorno->toPlainText().append("\n");
        EXPECT_EQ(estado(), "0") << c.nome;
        EXPECT_TRUE(texto.contains(QStringLiteral("Atenção! Falha na Confirmação do Carregamento de Pedidos - "))) << c.nome;
        EXPECT_TRUE(texto.contains(c.motivo, Qt::CaseInsensitive)) << c.nome << texto.toStdString();
        // With an empty botao this asks just for the closing line break, so the button's own line
        // is pinned down for the refusal alone.
        EXPECT_TRUE(texto.endsWith(c.botao + "\n")) << c.nome << texto.toStdString();
        EXPECT_EQ(log("IDENTIFICADOR", "ID_INTEGRACAO_RECURSO = 72"), QStringLiteral("Confirmação de Careregamento Pendente INCLUSÃO"))
            << c.nome;
        EXPECT_EQ(log("RESOLVE_INTEGRACAO", "ID_INTEGRACAO_RECURSO = 72"), "1") << c.nome;
    }
    // The environment belongs to the whole process, so the short limit would otherwise carry over
    // into the tests that run afterwards.
    qputenv("NORVA_INTEGRACAO_TEMPO_LIMITE", "20000");
}

// Each case breaks one precondition, presses one button and expects the whole text of the box, not
// just a part of it. The state must stay as the case set it, and at the end neither a request nor
// a log row may exist.
TEST_F(Monitoramento, ValidacaoAntesDeQualquerChamada)
{
    struct Caso {
        const char* nome;
        const char* sql;
        const char* acao;
        QString linhas;
    };
    const Caso casos[] = {
        {"em liberação", "UPDATE NORVA_VEN.ROMANEIO SET STATUS_MONITORAMENTO = 2", "Envia",
         QStringLiteral("Viagem em Liberação, utilize a opção Resolve\n")},
        {"liberada", "UPDATE NORVA_VEN.ROMANEIO SET STATUS_MONITORAMENTO = 3", "Envia", QStringLiteral("Viagem Liberada\n")},
        {"não enviada", "UPDATE NORVA_VEN.ROMANEIO SET STATUS_MONITORAMENTO = 0", "Resolve",
         QStringLiteral("Atenção, viagem não enviada, utilize o botão Envia\n")},
        {"cancela sem liberar", "UPDATE NORVA_VEN.ROMANEIO SET STATUS_MONITORAMENTO = 1", "Cancela",
         QStringLiteral("Atenção viagem não liberada!\n")},
        // Check 8 only: check 9 is skipped after a failure.
        {"sem rota e sem poi", "UPDATE NORVA_VEN.PEDIDO SET ROTA_MONITORAMENTO_POI = NULL, ROTA_MONITORAMENTO_ID = "
                               "CASE WHEN SEQUENCIAL_PEDIDO = 6002 THEN NULL ELSE 77 END",
         "Envia", QStringLiteral("Atenção, pedido 6002 não possui id de monitoramento informado \n")},
        {"sem poi", "UPDATE NORVA_VEN.PEDIDO SET ROTA_MONITORAMENTO_POI = NULL", "Envia",
         QStringLiteral("Atenção, pedido  não possui poi de monitoramento informado \n")},
        {"sem api", "UPDATE NORVA_VEN.PARAMETROS SET ID_API_CARGA_PATHFIND = NULL", "Envia",
         QStringLiteral("Atenção, API para comunicação com sistema de monitoramento não parametrizada. Verifique nos Parâmetros "
                        "Comerciais, aba Sistema Monitoramento\n")},
    };
    for (const Caso& c : casos) {
        // Puts back whatever an earlier case changed, so that each case fails for its own reason
        // alone. The case's SQL has to come after these three lines, and the state to compare with
        // is read after that SQL.
        exec("UPDATE NORVA_VEN.ROMANEIO SET STATUS_MONITORAMENTO = NULL");
        exec("UPDATE NORVA_VEN.PEDIDO SET ROTA_MONITORAMENTO_ID = 77, ROTA_MONITORAMENTO_POI = 'POI-A'");
        exec("UPDATE NORVA_VEN.PARAMETROS SET ID_API_CARGA_PATHFIND = 7");
        exec(c.sql);
        const QString antes = estado();
        auto f = form();
        // Queued for every case, though not every button asks. An answer left over is dropped by
        // Clear() at the end of the round; otherwise it would be given to a dialog of a later
        // case.
        dialogos.Answer(platform::ui::mrYes);
        if (QLatin1String(c.acao) == QLatin1String("Envia")) f->btn_EnviaClick(nullptr);
        else if (QLatin1String(c.acao) == QLatin1String("Resolve")) f->btnCorrigeClick(nullptr);
        else f->btnCancelaClick(nullptr);
        EXPECT_EQ(f->memoRetorno->toPlainText().append("\n"), c.linhas) << c.nome;
        // A trip released already is no failure: its line is not red.
        EXPECT_EQ(corDaLinha(*f->memoRetorno, c.linhas.trimmed()) == platform::ui::toQColor(platform::ui::clRed),
                  QLatin1String(c.nome) != QLatin1String("liberada"))
            << c.nome;
        // 999 marks the refusal of the module's own checks; a released trip is none.
        EXPECT_EQ(f->vStatusCode, QLatin1String(c.nome) == QLatin1String("liberada") ? 0 : 999) << c.nome;
        EXPECT_EQ(estado(), antes) << c.nome;
        dialogos.Clear();
    }
    EXPECT_TRUE(pathfind.requisicoes().empty());
    EXPECT_EQ(linhasLog(), 0);
}

// Without the Authenticate resource the send stops at the login: the box names both the missing
// resource and the API, and no request leaves. The text ends in two line breaks, one from the
// message and one appended here.
TEST_F(Monitoramento, RecursoDeLoginAusente)
{
    exec("DELETE FROM NORVA_MAT.INTEGRACAO_RECURSO WHERE ID_INTEGRACAO_RECURSO = 71");
    auto f = form();
    f->btn_EnviaClick(nullptr);
    EXPECT_EQ(f->memoRetorno->toPlainText().append("\n"),
              QStringLiteral("Executando Autenticação\nAtenção, recurso login não parametrizado no Console de Integração\n"
                             "Atenção, recurso Authenticate não parametrizado na API 7, verifique no console de Integração.\n\n"));
    EXPECT_TRUE(pathfind.requisicoes().empty());
    EXPECT_EQ(linhasLog(), 0);   // the failure row names a resource the API does not have
}

// The start of the expected SMP request, up to and including the stop of order 6001. It is
// compared as plain text, so the order of the elements counts as well as their values. The list of
// stops is left open because the stop of order 6002 follows. Stop type 1 is the company and 2 a
// customer.
const QString kEnvelopeSmp = QStringLiteral(
    R"(<?xml version="1.0" encoding="utf-8"?><soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/"><soap:Body>)"
    R"(<InsereSMP xmlns="http://tempuri.org/"><token>5150</token><smp xmlns:a="http://schemas.datacontract.org/2004/07/ApisulLog.Integracao.SMP.Modelo">)"
    "<a:CNPJEmbarcador>11222333000181</a:CNPJEmbarcador><a:CNPJTransportadora>44555666000177</a:CNPJTransportadora>"
    "<a:DataInicioViagem>2026-12-18T06:30:00.000-04:00</a:DataInicioViagem><a:IdTipoOperacao>14</a:IdTipoOperacao>"
    "<a:Motoristas><a:MotoristaModeloIntegracao2><a:IdTipoDocumento>1</a:IdTipoDocumento><a:IdTipoMotorista>1</a:IdTipoMotorista>"
    "<a:Nome>Carlos Motorista</a:Nome><a:NumeroDocumento>52998224725</a:NumeroDocumento></a:MotoristaModeloIntegracao2></a:Motoristas>"
    "<a:Observacao>Carga refrigerada</a:Observacao><a:Pontos>"
    "<a:PontoModeloIntegracao2><a:Apelido>FRIGORÍFICO SAO JOAO</a:Apelido><a:Cargas/><a:CEP>78000100</a:CEP><a:Cidade>Cuiaba</a:Cidade>"
    "<a:Endereco>AV INDUSTRIAL,100</a:Endereco><a:Estado>MT</a:Estado><a:IdTipoPontoSMP>1</a:IdTipoPontoSMP>"
    "<a:Identificador>1 - FRIGORÍFICO SAO JOAO</a:Identificador><a:Pais>BR</a:Pais><a:TempoPermanencia>1</a:TempoPermanencia>"
    "</a:PontoModeloIntegracao2>"
    "<a:PontoModeloIntegracao2><a:Apelido>ACOUGUE CENTRAL</a:Apelido><a:Cargas><a:CargaModeloIntegracao2><a:Projeto>DEMAIS PERCURSOS"
    "</a:Projeto><a:TipoCarga>DIVERSOS</a:TipoCarga><a:ValorCarga>1234.50</a:ValorCarga></a:CargaModeloIntegracao2></a:Cargas>"
    "<a:CEP>74000000</a:CEP><a:Cidade>Goiania</a:Cidade><a:Endereco>RUA DAS CARNES NOBRES DO SETOR INDUSTRIAL NOR,1500</a:Endereco>"
    "<a:Estado>GO</a:Estado><a:IdTipoPontoSMP>2</a:IdTipoPontoSMP><a:Identificador>30 - ACOUGUE CENTRAL</a:Identificador>"
    "<a:Pais>BR</a:Pais><a:TempoPermanencia>1</a:TempoPermanencia></a:PontoModeloIntegracao2>");

// One load goes through two SMPs: the first is sent, queried and refused by the service, the
// second is sent and cancelled. State 7 stands for a load with an SMP, and it returns to 0 when
// the number is cleared. Each part starts from the state the one before it left.
TEST_F(Monitoramento, ApisulEnviaBuscaECancela)
{
    exec("UPDATE NORVA_VEN.PARAMETROS SET LAYOUT_INTEGRACAO = 'A'");
    auto f = form();
    EXPECT_EQ(f->Caption(), QStringLiteral("Integração Monioramento de Viagem - ApisulLog"));
    f->btn_EnviaClick(nullptr);
    auto r = apisul.requisicoes();
    ASSERT_EQ(r.size(), 1u) << f->memoRetorno->toPlainText().append("\n").toStdString();
    EXPECT_EQ(r[0].caminho, "/ApisulLog.Integracao.SMP.svc");
    EXPECT_EQ(r[0].cabecalho("SOAPAction"), "\"http://tempuri.org/ISMP/InsereSMP\"");
    EXPECT_EQ(r[0].cabecalho("Content-Type"), "text/xml; charset=utf-8");
    // The company's stop, one stop per order of a customer (the foreign one left out), the
    // vehicle with its tracker.
    const QString corpo = QString::fromUtf8(r[0].corpo);
    EXPECT_TRUE(corpo.startsWith(kEnvelopeSmp)) << corpo.toStdString();
    // Checks the end of the request from the vehicle on. Together with the start compared above it
    // leaves out the second customer stop, which lies between the two.
    EXPECT_TRUE(corpo.endsWith(QStringLiteral(
        "<a:Veiculos><a:VeiculoModeloIntegracao2><a:Autonomo>true</a:Autonomo><a:EmitenteCNPJ>44555666000177</a:EmitenteCNPJ>"
        "<a:IdPerfil>1</a:IdPerfil><a:IdTipoClassificacao>1</a:IdTipoClassificacao><a:IdTipoFaturamento>2</a:IdTipoFaturamento>"
        "<a:Placa>QWE1A23</a:Placa><a:Rastreadores><a:RastreadorModeloIntegracao2><a:EmitenteCNPJ>44555666000177</a:EmitenteCNPJ>"
        "<a:IdFabricante>12</a:IdFabricante><a:IdTipoComunicacao>2</a:IdTipoComunicacao><a:Numero>RST-998</a:Numero>"
        "</a:RastreadorModeloIntegracao2></a:Rastreadores><a:TipoVeiculo>3</a:TipoVeiculo></a:VeiculoModeloIntegracao2></a:Veiculos>"
        "</smp></InsereSMP></soap:Body></soap:Envelope>")));
    EXPECT_EQ(estado(), "7");
    // Number and year are kept together in one column. The search takes them apart again:
    // 4101/2026 goes out as NumeroSMP 4101 and AnoSMP 2026.
    EXPECT_EQ(scalar("SELECT ID_INTEGRACAO_APISUL FROM NORVA_VEN.ROMANEIO").toString(), "4101/2026");
    // The SMP number told, as a success.
    EXPECT_TRUE(f->memoRetorno->toPlainText().append("\n").contains(
        QStringLiteral("Código: 1 - SMP cadastrada\nCódigo: 5 - Rastreador sem posição recente\nSMP Inserido: 4101/2026\n")))
        << f->memoRetorno->toPlainText().toStdString();
    EXPECT_EQ(corDaLinha(*f->memoRetorno, QStringLiteral("SMP Inserido: 4101/2026")), platform::ui::toQColor(platform::ui::clGreen));
    EXPECT_TRUE(f->vViagemFaturada);
    EXPECT_EQ(log("IDENTIFICADOR", "1 = 1"), QStringLiteral("InsereSMP INCLUSÃO"));
    EXPECT_EQ(log("SITUACAO", "1 = 1"), QStringLiteral("Integração Concluida"));
    // The request as the hidden memo kept it, the service's token masked.
    EXPECT_EQ(log("JSON_ENVIO", "1 = 1"), QString(corpo).replace("<token>5150</token>", "<token>****</token>"));
    EXPECT_FALSE(todosLogs().contains("senha-smp"));

    // A second send is refused: the load still has its SMP.
    f->btn_EnviaClick(nullptr);
    // The count is still 1, so the refusal comes from the load's own data and not from the
    // service.
    EXPECT_EQ(apisul.requisicoes().size(), 1u);
    EXPECT_TRUE(f->memoRetorno->toPlainText().append("\n").endsWith(QStringLiteral("Romaneio já possui SMP\n")));

    // The search tells the status; a refused SMP frees the load.
    f->btnCorrigeClick(nullptr);
    EXPECT_EQ(estado(), "7");
    // Up to here a search leaves the load in state 7. Once the fake reports the SMP as refused,
    // the same button sets the state to 0 and clears the number, which is what lets the next send
    // through.
    apisul.status("4101", QStringLiteral("Recusada"));
    f->btnCorrigeClick(nullptr);
    EXPECT_EQ(estado(), "0");
    EXPECT_TRUE(scalar("SELECT ID_INTEGRACAO_APISUL FROM NORVA_VEN.ROMANEIO").isNull());
    EXPECT_TRUE(apisul.requisicoes().back().corpo.contains("<a:AnoSMP>2026</a:AnoSMP><a:NumeroSMP>4101</a:NumeroSMP>"));

    // Sent again, then cancelled: once the service does not confirm, nothing changes.
    f->btn_EnviaClick(nullptr);
    EXPECT_EQ(scalar("SELECT ID_INTEGRACAO_APISUL FROM NORVA_VEN.ROMANEIO").toString(), "4102/2026");
    const auto linhas = linhasLog();
    // Affects the next cancellation only: the first click leaves state and log as they were, and
    // the second, with its own scripted Yes, goes through.
    apisul.naoCancelaProxima();
    dialogos.Answer(platform::ui::mrYes);
    f->btnCancelaClick(nullptr);
    EXPECT_EQ(estado(), "7");
    EXPECT_EQ(linhasLog(), linhas);
    dialogos.Answer(platform::ui::mrYes);
    f->btnCancelaClick(nullptr);
    EXPECT_EQ(estado(), "0");
    EXPECT_TRUE(f->memoRetorno->toPlainText().append("\n").endsWith(QStringLiteral("Cancelamento SMP Concluído\n")));
    EXPECT_EQ(log("IDENTIFICADOR", "1 = 1"), QStringLiteral("CancelamentoSMP INCLUSÃO"));
}

// An order with a delivery place stops there (its address, city, state and post code), the
// other order of the same customer at the customer's address.
TEST_F(Monitoramento, ApisulParaNoLocalDeEntregaDoPedido)
{
    exec("UPDATE NORVA_VEN.PARAMETROS SET LAYOUT_INTEGRACAO = 'A'");
    // The place has a city but no state of its own, so the MT expected below comes from city 1.
    // The identifier still names customer 30, since the place changes the address and not who
    // receives the goods.
    exec("INSERT INTO NORVA_FIN.LOCAL_ENTREGA (ID_LOCAL_ENTREGA, CODIGO_CLIENTE, ENDERECO, NUMERO, ID_CIDADE, CEP) "
         "VALUES (1, 30, 'AV DAS ENTREGAS', '77', 1, '78055-000')");
    exec("UPDATE NORVA_VEN.PEDIDO SET ID_LOCAL_ENTREGA = 1 WHERE SEQUENCIAL_PEDIDO = 6002");
    auto f = form();
    f->btn_EnviaClick(nullptr);
    const auto r = apisul.requisicoes();
    ASSERT_EQ(r.size(), 1u) << f->memoRetorno->toPlainText().toStdString();
    const QString corpo = QString::fromUtf8(r[0].corpo);
    const QString local = QStringLiteral(
        "<a:CEP>78055000</a:CEP><a:Cidade>Cuiaba</a:Cidade><a:Endereco>AV DAS ENTREGAS,77</a:Endereco><a:Estado>MT</a:Estado>"
        "<a:IdTipoPontoSMP>2</a:IdTipoPontoSMP><a:Identificador>30 - ACOUGUE CENTRAL</a:Identificador>");
    const QString cliente = QStringLiteral(
        "<a:CEP>74000000</a:CEP><a:Cidade>Goiania</a:Cidade><a:Endereco>RUA DAS CARNES NOBRES DO SETOR INDUSTRIAL NOR,1500</a:Endereco>"
        "<a:Estado>GO</a:Estado><a:IdTipoPontoSMP>2</a:IdTipoPontoSMP>");
    // Counting exactly one of each shows that the place of order 6002 neither spreads to order
    // 6001 nor adds a further stop.
    EXPECT_EQ(corpo.count(local), 1) << corpo.toStdString();
    EXPECT_EQ(corpo.count(cliente), 1) << corpo.toStdString();
    EXPECT_EQ(estado(), "7");
}

// The service's token stored with leading zeros or shorter than three characters travels as
// its number and never reaches the call log, in the request or in the memo's text.
TEST_F(Monitoramento, ApisulTokenCurtoOuComZerosNuncaNoLog)
{
    exec("UPDATE NORVA_VEN.PARAMETROS SET LAYOUT_INTEGRACAO = 'A'");
    // Each round has its own fake expecting the number, while the database holds the text: 007 is
    // stored and 7 is sent. A mask that looks for the stored text alone would miss the 7 in the
    // request.
    for (const auto& [guardado, numero] : {std::pair{"007", 7}, {"42", 42}, {"000123", 123}}) {
        SCOPED_TRACE(guardado);
        fakes::apisul::FakeApisul servico{numero};
        exec("UPDATE NORVA_MAT.INTEGRACAO_API SET TOKEN = :1, URL = :2 WHERE ID_INTEGRACAO_API = 8",
             {QString::fromLatin1(guardado), servico.url() + "/"});
        // Clears the SMP of the round before, without which the second send would be refused.
        // Emptying the log keeps the searches below to this round's rows.
        exec("UPDATE NORVA_VEN.ROMANEIO SET STATUS_MONITORAMENTO = 0, ID_INTEGRACAO_APISUL = NULL");
        exec("DELETE FROM NORVA_MAT.INTEGRACAO_LOG");
        // The form is a temporary: it lives until the click returns and is gone before this
        // round's server is.
        form()->btn_EnviaClick(nullptr);
        const auto r = servico.requisicoes();
        ASSERT_EQ(r.size(), 1u);
        EXPECT_TRUE(r[0].corpo.contains("<token>" + QByteArray::number(numero) + "</token>"));
        EXPECT_EQ(estado(), "7");
        const QString logs = todosLogs();
        EXPECT_TRUE(logs.contains("<token>****</token>")) << logs.left(300).toStdString();
        EXPECT_FALSE(logs.contains(QStringLiteral("<token>%1</token>").arg(numero))) << logs.toStdString();
        // The stored text is searched with the tag's opening sign behind it, so that digits such
        // as 42 inside a longer number do not count as a leak.
        EXPECT_FALSE(logs.contains(QString::fromLatin1(guardado) + "<")) << logs.toStdString();
    }
}

TEST_F(Monitoramento, ApisulRecusaFalhaETempo)
{
    exec("UPDATE NORVA_VEN.PARAMETROS SET LAYOUT_INTEGRACAO = 'A'");
    qputenv("NORVA_INTEGRACAO_TEMPO_LIMITE", "700");
    struct Caso {
        const char* nome;
        std::function<void()> prepara;
        QString linha;
        QString situacao;
    };
    // The situation tells who has to act: a rejection by the service for bad data is pending with
    // the client, while a SOAP fault or a timeout is pending with the server. The driver removed
    // by the first case stays removed, but the other two script the next answer themselves and do
    // not depend on it.
    const Caso casos[] = {
        {"recusa", [this] { exec("UPDATE NORVA_VEN.ROMANEIO SET CODIGO_MOTORISTA = NULL"); },
         QStringLiteral("Código: 21 - Mensagem: Motorista não informado\n"), QStringLiteral("Integração Pendente (Cliente)")},
        {"fault", [this] { apisul.servidor().proxima(fakes::apisul::FakeApisul::falha("Banco de dados indisponivel")); },
         QStringLiteral("Erro: Banco de dados indisponivel\n"), QStringLiteral("Integração Pendente (Servidor)")},
        {"tempo", [this] { apisul.servidor().proxima(Resposta::atrasada(5000)); }, QStringLiteral("Erro: "),
         QStringLiteral("Integração Pendente (Servidor)")},
    };
    for (const Caso& c : casos) {
        c.prepara();
        auto f = form();
        f->btn_EnviaClick(nullptr);
        const QString texto = f->memoRetorno->toPlainText().append("\n");
        // The wording after a timeout is not fixed here, so for that case the prefix is enough;
        // the other two must end with their exact line.
        EXPECT_TRUE(c.linha == QStringLiteral("Erro: ") ? texto.contains(c.linha) : texto.endsWith(c.linha)) << c.nome << texto.toStdString();
        EXPECT_EQ(estado(), "0") << c.nome;
        EXPECT_TRUE(scalar("SELECT ID_INTEGRACAO_APISUL FROM NORVA_VEN.ROMANEIO").isNull()) << c.nome;
        EXPECT_EQ(log("SITUACAO", "1 = 1"), c.situacao) << c.nome;
        // The request is logged even when the call failed, so it can be looked up afterwards.
        EXPECT_TRUE(log("JSON_ENVIO", "1 = 1").contains("<InsereSMP")) << c.nome;
    }
    qputenv("NORVA_INTEGRACAO_TEMPO_LIMITE", "20000");
}

// Calls the log writer directly on a form that was not shown, giving the load by hand. The first
// call has status 0 and counts as failed, the last has 200 and counts as a success.
TEST_F(Monitoramento, LogDoMonitoramento)
{
    TF_IntegracaoMonitoramentoViagens f;
    f.vSequencialRomaneio = 601;
    // The response is 5000 characters long so that the cut to 2000 shows, and the request holds
    // API 7's stored uuid so that the masking does.
    f.GravaLogIntegracao("confirmarCarregamento", 2, QString(), QString(5000, 'x'), QStringLiteral("envio uuid-secreto-pf"), "601", 0, 7);
    EXPECT_EQ(log("IDENTIFICADOR", "1 = 1"), QStringLiteral("CONSULTA"));
    EXPECT_EQ(log("SITUACAO", "1 = 1"), QStringLiteral("ERRO DESCONHECIDO"));
    EXPECT_EQ(log("RESOLVE_INTEGRACAO", "1 = 1"), "1");
    EXPECT_EQ(log("LENGTH(JSON_RETORNO)", "1 = 1"), "2000");
    EXPECT_EQ(log("JSON_ENVIO", "1 = 1"), QStringLiteral("envio ****"));
    // API 7 has no resource of this name, so nothing is written and the count stays at 1 despite
    // the status of 200.
    f.GravaLogIntegracao("NaoExiste", 0, QString(), "x", "y", "601", 200, 7);
    EXPECT_EQ(linhasLog(), 1);
    // The pointer tells when the resource last answered: a failed call does not move it, a
    // success does.
    const auto ponteiro = [this] {
        return scalar("SELECT PONTEIRO_INTEGRACAO FROM NORVA_MAT.INTEGRACAO_RECURSO WHERE ID_INTEGRACAO_RECURSO = 72").toString();
    };
    EXPECT_TRUE(ponteiro().isEmpty()) << ponteiro().toStdString();
    f.GravaLogIntegracao("confirmarCarregamento", 2, QString(), "{}", "envio", "601", 200, 7);
    EXPECT_EQ(linhasLog(), 2);
    EXPECT_FALSE(ponteiro().isEmpty());
}

// Needs neither database nor fakes, hence no fixture. Both registration functions are called
// before the lookups, which then check names, namespaces and operation lists. An action is built
// from the service's prefix and the operation, as in urn:U_JVX-IJVX#ConsultaNotasDestinadas.
TEST(ServicosDeclarados, RegistradosAoCarregar)
{
    integrations::ws_mde::RegistraWS_MDE();
    integrations::ws_cep::RegistraWS_CEP();
    const auto mde = platform::soap::InvRegistry::Find(QStringLiteral("IJVX"));
    // Asserted because the result is dereferenced right after; a missing service must end the test
    // here.
    ASSERT_TRUE(mde.has_value());
    EXPECT_EQ(mde->acao(QStringLiteral("ConsultaNotasDestinadas")), QStringLiteral("urn:U_JVX-IJVX#ConsultaNotasDestinadas"));
    EXPECT_EQ(mde->operacoes.size(), 9);
    const auto cep = platform::soap::InvRegistry::Find(QStringLiteral("IJVXCep"));
    ASSERT_TRUE(cep.has_value());
    EXPECT_EQ(cep->operacoes.last(), QStringLiteral("ConsultaEndereco"));
    EXPECT_EQ(platform::soap::RemClassRegistry::Find(QStringLiteral("CepStructArray"))->namespaceUri, QStringLiteral("urn:ActionWebService"));
    EXPECT_EQ(platform::soap::RemClassRegistry::Find(QStringLiteral("NFeStruct"))->namespaceUri, QStringLiteral("urn:U_JVX"));
}

}  // namespace
