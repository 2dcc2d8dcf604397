/*
 * Presses the buttons of the trip monitoring form against a fake Trafegus service and checks the
 * requests, the progress log on the form, the load's state and the rows of the call log. The
 * fixture seeds the load, the API console and the registers; a test then adjusts rows or scripts
 * the fake's next answers, opens a form and clicks. Dialog answers must be queued before the click
 * that asks for them. The state carries over from one click to the next through the load row, so
 * several forms opened in one test continue the same trip. The last test calls the form's vehicle
 * and order checks directly.
 */
#include "fakes/monitoramento/FakeTrafegus.h"
#include "integrations/IntegracaoFixture.h"
#include "integrations/U_IntegracaoMonitoramentoViagens.h"
#include "platform/data/Errors.h"
#include "platform/ui/ScriptedDialogs.h"

#include <gtest/gtest.h>
#include "platform/ui/Color.h"
#include <QTextDocument>
#include <QTextBlock>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>
#include <memory>
#include <tuple>

using fakes::rest::Resposta;
using integrations::TF_IntegracaoMonitoramentoViagens;

namespace {

// Load 611 of company 1 (Cuiabá, MT) for two customers in Goiânia: a vehicle, a driver, one
// delivery assistant, a carrier, two invoices of 1000 and 234.50 and an authorised CT-e for
// the first customer; the console's Trafegus API 9 with the access code 347.
class Trafegus : public testsupport::IntegracaoFixture {
protected:
    // The fake is a data member, constructed before this body, so its address can go into the API
    // row here.
    Trafegus()
    {
        exec("INSERT INTO NORVA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, NOME_FANTASIA, CGC, UF, ID_PAIS, LOGRADOURO, "
             "NUMERO_ENDERECO, BAIRRO, CEP, ID_CIDADE) VALUES (1, 'Frigorifico Demo', 'FRIGORIFICO DEMO', '11222333000181', 'MT', 1058, "
             "'AV INDUSTRIAL', '100', 'DISTRITO', '78000100', 1)");
        exec("INSERT INTO NORVA_FIN.CIDADE (ID_CIDADE, DESCRICAO, UF, CODIGO_IBGE) VALUES (1, 'Cuiaba', 'MT', 5103403)");
        exec("INSERT INTO NORVA_FIN.CIDADE (ID_CIDADE, DESCRICAO, UF, CODIGO_IBGE) VALUES (2, 'Goiania', 'GO', 5208707)");
        // Layout 'T' and API 9 point the form to the console entry made below. The PGR code 55
        // must reach the trip as viag_pgpg_codigo, and a send without it is refused.
        exec("INSERT INTO NORVA_VEN.PARAMETROS (CODIGO_EMPRESA, LAYOUT_INTEGRACAO, ID_API_CARGA_TRAFEGUS, CODIGO_PGR_PADRAO) "
             "VALUES (1, 'T', 9, 55)");
        api(9, "Trafegus", trafegus.url(), "usuario-tg", "senha-secreta-tg");
        // The blanks around the code are deliberate: the header has to arrive as "347", so the
        // value must be trimmed before it is sent.
        exec("UPDATE NORVA_MAT.INTEGRACAO_API SET DOMINIO = ' 347 ' WHERE ID_INTEGRACAO_API = 9");
        // The counter is raised before each insert, so the list gets the ids 91 to 102 in this
        // order: 92 searches the vehicle, 94 and 95 search and send the driver, 99 sends the
        // carrier, 100 inserts the trip, 101 activates it and 102 cancels it. The tests look up
        // log rows by these numbers, so a new resource belongs at the end.
        int id = 90;
        for (const auto& [nome, caminho] : {std::pair{"Authenticate", "/"},
                                            {"BuscarVeiculo", "/veiculos/"},
                                            {"EnviarVeiculo", "/veiculos"},
                                            {"BuscarMotorista", "/motoristas/"},
                                            {"EnviarMotorista", "/motoristas"},
                                            {"BuscarAjudante", "/ajudantes/"},
                                            {"EnviarAjudante", "/ajudantes"},
                                            {"BuscarTransportador", "/transportadores/"},
                                            {"EnviarTransportador", "/transportadores"},
                                            {"InserirViagem", "/viagens"},
                                            {"AtualizarViagem", "/viagens/:id_viagem/status"},
                                            {"cancelarViagem", "/viagens/:id_viagem/status"}})
            recurso(++id, 9, nome, caminho);

        // Stored with punctuation, while the requests must carry only the digits, 44555666000177.
        exec("INSERT INTO NORVA_VEN.TRANSPORTADORA (SEQUENCIAL_TRANSPORTADORA, RAZAO_SOCIAL, CGC, ID_ENTIDADE) VALUES (3, "
             "'Transportes Rapido', '44.555.666/0001-77', 95)");
        // The plate has a trailing blank that must not reach the request path. CODIGO_RODADO '01'
        // is what becomes tipo_veiculo "3" when the vehicle is registered.
        exec("INSERT INTO NORVA_FRO.EQUIPAMENTO (ID_BEM, CODIGO_EQUIPAMENTO, NUMERO_PLACA, ATIVO_INATIVO, CODIGO_RODADO, DESCRICAO, "
             "UF_PLACA) VALUES (5, 5, 'QWE-1A23 ', 'A', '01', 'CAMINHAO BAU', 'MT')");
        // Each person is an entity plus an employee. The load refers to the employee codes, 9 as
        // driver and 10 as assistant, while name and CPF come through the entity.
        for (const auto& [entidade, nome, cpf, funcionario] :
             {std::tuple{90, "Carlos Motorista", "52998224725", 9}, {91, "Paulo Ajudante", "11144477735", 10}}) {
            exec("INSERT INTO NORVA_VEN.ENTIDADE (ID_ENTIDADE, NOME, CGC_CPF, TIPO_ENTIDADE) VALUES (:1, :2, :3, 'F')",
                 {entidade, QString::fromUtf8(nome), QString::fromLatin1(cpf)});
            exec("INSERT INTO NORVA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, ID_ENTIDADE) VALUES (:1, :2, :3)",
                 {funcionario, QString::fromUtf8(nome), entidade});
        }
        exec("INSERT INTO NORVA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, NUMERO_ROMANEIO, CODIGO_EMPRESA, CODIGO_VEICULO, CODIGO_MOTORISTA, "
             "CODIGO_ENTREGADOR, SEQUENCIAL_TRANSPORTADORA, POLYLINE_ROTEIRIZADOR) VALUES (611, 611, 1, 5, 9, 10, 3, 'abc~xyz')");
        // Made to need tidying: an accent in the trade name, a street too long for the field, a
        // hyphen in the CEP and a latitude with seven decimals. The send test checks the outcome
        // of each.
        exec("INSERT INTO NORVA_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL, NOME_FANTAZIA, CGC, UF, ID_CIDADE, ENDERECO, NUMERO, BAIRRO, "
             "CEP, LATITUDE, LONGITUDE) VALUES (30, 'Acougue Central Ltda', 'AÇOUGUE CENTRAL', '12.345.678/0001-95', 'GO', 2, "
             "'RUA DAS CARNES NOBRES DO SETOR INDUSTRIAL NORTE DE GOIANIA', '1500', 'SETOR NORTE', '74000-000', '-16.6868912', "
             "'-49.2647943')");
        exec("INSERT INTO NORVA_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL, NOME_FANTAZIA, CGC, UF, ID_CIDADE, ENDERECO, NUMERO, CEP) "
             "VALUES (31, 'Mercado Bom Preco', 'MERCADO BOM PREÇO', '98765432000198', 'GO', 2, 'AV GOIAS', '20', '74100000')");
        // The company's own customer row carries its coordinates.
        exec("INSERT INTO NORVA_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL, CGC, UF, LATITUDE, LONGITUDE) VALUES (1, 'Frigorifico Demo', "
             "'11222333000181', 'MT', '-15.60', '-56.09')");
        // Customer 31 is loaded first: it is the last delivery.
        for (const auto& [pedido, cliente, ordem] : {std::tuple{6101, 30, 2}, {6102, 31, 1}})
            exec("INSERT INTO NORVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, SEQUENCIAL_ROMANEIO, "
                 "ORDEM_CARREGAMENTO) VALUES (:1, :1, 1, :2, 611, :3)",
                 {pedido, cliente, ordem});
        // The two invoices, 1000 here and 234.5 next, give the trip's cargo value of 1234.5.
        exec("INSERT INTO NORVA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SEQUENCIAL_PEDIDO, VALOR_TOTAL) "
             "VALUES (710, 1, 55010, 6101, 1000)");
        exec("INSERT INTO NORVA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SEQUENCIAL_PEDIDO, VALOR_TOTAL) "
             "VALUES (711, 1, 55011, 6102, 234.5)");
        exec("INSERT INTO NORVA_FIS.CTE (ID_CTE, CODIGO_EMPRESA, NUMERO_DOCUMENTO, SITUACAO, VALOR_PRESTACAO_SERVICO_TOTAL) "
             "VALUES (800, 1, 3100, 'A', 150.25)");
        // Ties the CT-e to order 6101 and invoice 710 only, so customer 30's stop carries it and
        // customer 31's has none.
        exec("INSERT INTO NORVA_FIS.CTE_VIAGEM_PEDIDO (ID_CTE_VIAGEM, ID_PEDIDO, ID_CTE, SEQUENCIAL_NOTA_SAIDA) VALUES (1, 6101, 800, 710)");
    }

    // Opens the form the way the tests need it: the global pointer, the company and the load are
    // set before FormShow runs. The caller owns the form, and each call points the global at the
    // newest one, so keep the result alive while clicking.
    std::unique_ptr<TF_IntegracaoMonitoramentoViagens> form()
    {
        auto f = std::make_unique<TF_IntegracaoMonitoramentoViagens>();
        integrations::F_IntegracaoMonitoramentoViagens = f.get();
        f->vCodigoEmpresa = 1;
        f->vSequencialRomaneio = 611;
        f->FormShow(nullptr);
        return f;
    }
    // A null state reads as "0", so an expected "0" covers a load never sent as well as one set to
    // 0.
    QString estado() { return scalar("SELECT NVL(STATUS_MONITORAMENTO, 0) FROM NORVA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 611").toString(); }
    // The plain text has no line break after its last line. Adding one lets a check for "...\n"
    // match any line, the last included.
    QString texto(const TF_IntegracaoMonitoramentoViagens& f) { return f.memoRetorno->toPlainText().append("\n"); }
    QString log(const std::string& coluna, const std::string& onde)
    {
        // Newest row first, so a check sees the latest call to that resource. Both arguments are
        // pasted into the SQL, which lets a test join several columns with || and compare them at
        // once.
        return scalar("SELECT " + coluna + " FROM NORVA_MAT.INTEGRACAO_LOG WHERE " + onde + " ORDER BY ID_INTEGRACAO_LOG DESC").toString();
    }
    static QString rota(const fakes::rest::Requisicao& r) { return QString::fromUtf8(r.metodo + " " + r.caminho); }
    QStringList rotas()
    {
        QStringList l;
        for (const auto& r : trafegus.requisicoes()) l << rota(r);
        return l;
    }
    // Trafegus already knows the vehicle, the driver and the carrier; the load has no assistant.
    void cadastrosConhecidos()
    {
        // The numbers 501 to 503 are the codes the fake will report for these registers. They lie
        // far from the 9001 onwards it gives to new ones, so a test can tell a found register from
        // a created one.
        trafegus.veiculo("QWE-1A23", 501);
        trafegus.motorista("52998224725", 502);
        trafegus.transportador("44555666000177", 503);
        // No WHERE is needed, since the fixture holds a single load.
        exec("UPDATE NORVA_VEN.ROMANEIO SET CODIGO_ENTREGADOR = NULL");
    }

    fakes::trafegus::FakeTrafegus trafegus{"usuario-tg", "senha-secreta-tg", "347"};
    // Declared before the scope that refers to it, and therefore destroyed after it. Swapping the
    // two would leave the scope holding a reference to an object not yet constructed.
    platform::ui::ScriptedDialogs dialogos;
    platform::ui::DialogsScope escopo{dialogos};
};

// Starts with a provider that knows nothing, so every register is searched and then created before
// the trip is inserted and activated. The same form then tries to send again and finally cancels,
// which depends on the state 2 left by the first click.
TEST_F(Trafegus, EnviaRegistraTudoInsereEEfetivaAViagem)
{
    auto f = form();
    EXPECT_EQ(f->Caption(), QStringLiteral("Integração Monioramento de Viagem - Trafegus"));
    f->btn_EnviaClick(nullptr);
    // The fake numbers what it creates in sequence from 9001: vehicle, driver, assistant and
    // carrier come first, so the trip is 9005. The check is an ASSERT because the requests are
    // indexed by position below: the registrations are at 1, 3, 5 and 7, the activation at 9.
    ASSERT_EQ(rotas(), (QStringList{"GET /veiculos/QWE-1A23", "POST /veiculos", "GET /motoristas/52998224725", "POST /motoristas",
                                    "GET /ajudantes/11144477735", "POST /ajudantes", "GET /transportadores/44555666000177",
                                    "POST /transportadores", "POST /viagens", "PUT /viagens/9005/status"}))
        << texto(*f).toStdString();
    const auto r = trafegus.requisicoes();
    // The credentials and the access code are expected on each call, the searches included, not
    // just on the first one.
    for (const auto& q : r) {
        EXPECT_EQ(q.basic(), (QPair<QString, QString>{"usuario-tg", "senha-secreta-tg"})) << rota(q).toStdString();
        EXPECT_EQ(q.cabecalho("X-App-Trafegus"), "347") << rota(q).toStdString();
    }
    EXPECT_EQ(r[1].corpo, R"({"veiculo":[{"placa":"QWE-1A23","tipo_veiculo":"3"}]})");
    EXPECT_EQ(r[3].corpo, R"({"motorista":[{"cpf_motorista":"52998224725","nome":"Carlos Motorista"}]})");
    EXPECT_EQ(r[5].corpo, R"({"ajudante":[{"cpf_ajudante":"11144477735","nome":"Paulo Ajudante"}]})");
    EXPECT_EQ(r[7].corpo, R"({"transportador":[{"documento_transportador":"44555666000177","tipo_pessoa":"pjur",)"
                          R"("nome":"Transportes Rapido","razao_social":"Transportes Rapido"}]})");
    // The leading blank belongs to the expected body; the comparison is byte by byte.
    EXPECT_EQ(r[9].corpo, R"( {"status_viagem": {"id_novo_status": 1}})");

    // The trip as Trafegus received it.
    const QJsonObject v = trafegus.viagem(9005);
    EXPECT_EQ(v.value("viag_codigo_externo"), "611");
    EXPECT_EQ(v.value("viag_ttra_codigo"), "2");   // Mato Grosso to Goiás
    EXPECT_EQ(v.value("viag_pgpg_codigo"), "55");
    // The sum is sent as text without padding zeros, so it is "1234.5" and not "1234.50".
    EXPECT_EQ(v.value("viag_valor_carga"), "1234.5");
    EXPECT_EQ(v.value("coordenadas"), "abc~xyz");
    EXPECT_EQ(v.value("veiculos"), (QJsonArray{QJsonObject{{"placa", "QWE-1A23"}}}));
    EXPECT_EQ(v.value("motoristas"), (QJsonArray{QJsonObject{{"cpf_moto", "52998224725"}}}));
    const QJsonObject origem = v.value("origem").toObject();
    EXPECT_EQ(origem.value("vloc_descricao"), "FRIGORIFICO DEMO");
    EXPECT_EQ(origem.value("cida_descricao_ibge"), "Cuiaba");
    // The company row is seeded without coordinates, so this value can only come from the
    // company's customer row.
    EXPECT_EQ(origem.value("refe_latitude"), "-15.60");
    const QJsonArray locais = v.value("locais").toArray();
    // Guards the two indexes used below.
    ASSERT_EQ(locais.size(), 2);
    // In loading order: customer 31 first, without CT-e; then 30 with its CT-e and the note it carries.
    EXPECT_EQ(locais[0].toObject().value("vloc_descricao"), "MERCADO BOM PRECO");
    EXPECT_FALSE(locais[0].toObject().contains("conhecimentos"));
    const QJsonObject acougue = locais[1].toObject();
    // The trade name is stored as AÇOUGUE CENTRAL; the accent has to be gone in what is sent.
    EXPECT_EQ(acougue.value("vloc_descricao"), "ACOUGUE CENTRAL");
    // The street is cut and its number kept: 45 characters of street plus ",1500" make 50.
    EXPECT_EQ(acougue.value("logradouro"), "RUA DAS CARNES NOBRES DO SETOR INDUSTRIAL NOR,1500");
    EXPECT_EQ(acougue.value("cep"), "74000000");
    EXPECT_EQ(acougue.value("cida_descricao_ibge"), "5208707");
    // Stored as -16.6868912, sent with six decimals.
    EXPECT_EQ(acougue.value("refe_latitude"), "-16.686891");
    // JSON objects are compared by content, so the order of the keys does not matter. The order
    // number goes along as vnfi_pedido, which links the note to 6101.
    EXPECT_EQ(acougue.value("conhecimentos"),
              (QJsonArray{QJsonObject{{"vlco_numero", "3100"},
                                      {"vlco_valor", "150.25"},
                                      {"notas_fiscais", QJsonArray{QJsonObject{{"vnfi_numero", "55010"}, {"vnfi_pedido", "6101"},
                                                                              {"vnfi_valor", "1000"}}}}}}));
    EXPECT_EQ(v.value("destino").toObject().value("logradouro"), "AV GOIAS");

    // Applied to the rows: trip id and state 2 on the load, the codes on the vehicle and staff.
    EXPECT_EQ(estado(), "2");
    // The provider's status and the load's state are different scales: activating is 1 there and
    // state 2 here, cancelling is 2 there and state 3 here.
    EXPECT_EQ(trafegus.statusViagem(9005), 1);
    EXPECT_EQ(scalar("SELECT ID_VIAGEM_TRAFEGUS FROM NORVA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 611").toInt64(), 9005);
    // The codes the fake gave out are written back to each register's own row: 9001 on the
    // vehicle, 9002 on the driver and 9003 on the assistant.
    EXPECT_EQ(scalar("SELECT ID_INTEGRACAO_TRAFEGUS FROM NORVA_FRO.EQUIPAMENTO WHERE CODIGO_EQUIPAMENTO = 5").toInt64(), 9001);
    EXPECT_EQ(scalar("SELECT ID_MOTORISTA_TRAFEGUS FROM NORVA_RH.FUNCIONARIO WHERE CODIGO_FUNCIONARIO = 9").toInt64(), 9002);
    EXPECT_EQ(scalar("SELECT ID_MOTORISTA_TRAFEGUS FROM NORVA_RH.FUNCIONARIO WHERE CODIGO_FUNCIONARIO = 10").toInt64(), 9003);
    EXPECT_TRUE(f->vViagemFaturada);
    EXPECT_TRUE(texto(*f).endsWith(QStringLiteral("Viagem enviado com sucesso!\nEfetivando Viagem\nViagem Efetivada com sucesso!\n")));
    EXPECT_EQ(log("IDENTIFICADOR || '|' || MENSAGEM_RETORNO || '|' || CHAVE", "ID_INTEGRACAO_RECURSO = 100"),
              QStringLiteral("InserirViagem Romaneio: 611 INCLUSÃO|Sucesso|611"));
    // The driver's log row is keyed by the entity, 90, and not by the employee code 9; the trip's
    // row above is keyed by the load.
    EXPECT_EQ(log("IDENTIFICADOR || '|' || CHAVE", "ID_INTEGRACAO_RECURSO = 95"), QStringLiteral("EnviarMotorista Romaneio: 611 INCLUSÃO|90"));
    EXPECT_EQ(log("JSON_ENVIO", "ID_INTEGRACAO_RECURSO = 101"), "{}");
    // The pattern is the beginning of the seeded password, so finding it anywhere in a logged
    // request or reply fails the test.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM NORVA_MAT.INTEGRACAO_LOG WHERE JSON_ENVIO LIKE '%senha-secreta%' OR "
                     "JSON_RETORNO LIKE '%senha-secreta%'")
                  .toInt64(),
              0);

    // Sent already: refused. Resolve has nothing to do in state 2. Cancel cancels it at Trafegus.
    f->btn_EnviaClick(nullptr);
    EXPECT_TRUE(texto(*f).endsWith(QStringLiteral("Atenção Viagem Enviada!\n")));
    // Sent already is where the trip should be: told as a success, not a failure.
    const QTextBlock ultima = f->memoRetorno->document()->lastBlock();
    // An empty last block has no fragment, and reading one from it would be invalid, so the test
    // stops here in that case.
    ASSERT_NE(ultima.begin(), ultima.end());
    EXPECT_EQ(ultima.begin().fragment().charFormat().foreground().color(), platform::ui::toQColor(platform::ui::clGreen));
    // The answer has to be waiting before the click, because the question is asked while the click
    // is being handled.
    dialogos.Answer(platform::ui::mrYes);
    f->btnCancelaClick(nullptr);
    EXPECT_EQ(rota(trafegus.requisicoes().back()), "PUT /viagens/9005/status");
    EXPECT_EQ(trafegus.requisicoes().back().corpo, R"( {"status_viagem": {"id_novo_status": 2}})");
    EXPECT_EQ(estado(), "3");
    EXPECT_EQ(trafegus.statusViagem(9005), 2);
    EXPECT_EQ(log("IDENTIFICADOR", "ID_INTEGRACAO_RECURSO = 102"), QStringLiteral("Cancelamento viagem INCLUSÃO"));
}

// Registers Trafegus knows are searched, not sent again; a load without assistants skips them.
TEST_F(Trafegus, CadastrosConhecidosSaoSoBuscados)
{
    cadastrosConhecidos();
    auto f = form();
    f->btn_EnviaClick(nullptr);
    // Nothing is created before the trip here, so the trip itself gets the fake's first number,
    // 9001.
    EXPECT_EQ(rotas(), (QStringList{"GET /veiculos/QWE-1A23", "GET /motoristas/52998224725", "GET /transportadores/44555666000177",
                                    "POST /viagens", "PUT /viagens/9001/status"}))
        << texto(*f).toStdString();
    EXPECT_TRUE(texto(*f).contains(QStringLiteral("Veículo encontrado, iniciando atualização do veículo\n")));
    // A register that was only found still has its provider code stored on the row, just like a
    // newly created one.
    EXPECT_EQ(scalar("SELECT ID_INTEGRACAO_TRAFEGUS FROM NORVA_FRO.EQUIPAMENTO WHERE CODIGO_EQUIPAMENTO = 5").toInt64(), 501);
    EXPECT_EQ(scalar("SELECT ID_MOTORISTA_TRAFEGUS FROM NORVA_RH.FUNCIONARIO WHERE CODIGO_FUNCIONARIO = 9").toInt64(), 502);
    // A search has no body to log, so the log keeps the full address called in JSON_ENVIO.
    EXPECT_EQ(log("IDENTIFICADOR || '|' || JSON_ENVIO", "ID_INTEGRACAO_RECURSO = 92"),
              QStringLiteral("BuscarVeiculo Placa: QWE-1A23 CONSULTA|") + trafegus.url() + "/veiculos/QWE-1A23");
    EXPECT_EQ(estado(), "2");
}

// A refusal, a failure or a provider that does not answer: the load's state and trip as they
// were (or as far as the send got), the reason in the progress log and in the call log.
TEST_F(Trafegus, RecusaFalhaETempoDeixamOCarregamento)
{
    // Set well below the 5000 delay of the late answer, so that case ends at the limit and not
    // with a reply. The variable belongs to the whole process, which is why the end of the test
    // sets it again.
    qputenv("NORVA_INTEGRACAO_TEMPO_LIMITE", "700");
    // An empty last line means it is not checked, and resource 0 means no log row is checked. The
    // flag is true only where the trip was inserted before the failure.
    struct Caso {
        const char* nome;
        std::function<void()> prepara;
        QString linha;        // in the progress log
        QString ultima;       // the progress log's last line
        const char* estado;
        bool faturada;
        int recurso;          // the log row written last, its situation
        QString situacao;
    };
    // The order of the cases matters. The first needs a vehicle the fake does not know, so that it
    // is registered and its type refused; the last expects the vehicle to be found, because
    // earlier cases registered it and the fake keeps it. A 200 reply is not enough for success: a
    // body with a message or an error still counts as a refusal. When only the activation is
    // refused, the trip already exists, so the load stays in state 1.
    const Caso casos[] = {
        {"tipo de veículo sem correspondência",
         [this] { exec("UPDATE NORVA_FRO.EQUIPAMENTO SET CODIGO_RODADO = '09'"); },
         QStringLiteral(R"(Falha! [{"campo":"tipo_veiculo","mensagem":"Tipo de veículo inválido"}])"),
         QStringLiteral(R"(Falha! [{"campo":"tipo_veiculo","mensagem":"Tipo de veículo inválido"}])"), "0", false, 0, QString()},
        {"viagem recusada com a mensagem do provedor",
         [this] { cadastrosConhecidos(); trafegus.proximaViagem(Resposta{200, R"({"mensagem":["Rota sem cobertura de sinal"]})"}); },
         QStringLiteral(R"(["Rota sem cobertura de sinal"])"), QStringLiteral(R"(["Rota sem cobertura de sinal"])"), "0", false, 100,
         QStringLiteral("Integração Pendente (Falha)")},
        {"viagem com 422",
         [this] { cadastrosConhecidos(); trafegus.proximaViagem(Resposta{422, R"({"error":["viag_valor_carga"]})"}); },
         QStringLiteral("Atenção! Falha no Envio de Viagem - \n"), QStringLiteral("Falha de Comunicação"), "0", false, 100,
         QStringLiteral("ERRO DESCONHECIDO")},
        {"efetivação recusada",
         [this] { cadastrosConhecidos(); trafegus.proximoStatus(Resposta{200, R"({"error":"Viagem sem posição"})"}); },
         QStringLiteral("Viagem enviado com sucesso!\n"), QStringLiteral(R"({"error":"Viagem sem posição"})"), "1", true, 101,
         QStringLiteral("Integração Concluida")},
        // Its refusal is logged once, as a failure (status 999), and stops the send before the trip.
        {"transportador recusado",
         [this] {
             // The changed document no longer matches the carrier the fake knows, so the search
             // finds nothing, the carrier is sent as new and the provider refuses it.
             cadastrosConhecidos();
             exec("UPDATE NORVA_VEN.TRANSPORTADORA SET CGC = '123' WHERE SEQUENCIAL_TRANSPORTADORA = 3");
         },
         QStringLiteral("Falha! Documento do transportador inválido"), QString(), "0", false, 99,
         QStringLiteral("Integração Pendente (Falha)")},
        {"falha do servidor",
         [this] { trafegus.servidor().sempre(Resposta::erroServidor()); },
         QStringLiteral(R"(Atenção! Falha na Busca de Veículo - {"error":"internal"})"), QStringLiteral(R"(HTTP 500: {"error":"internal"})"),
         "0", false, 92, QStringLiteral("Integração Pendente (Servidor)")},
        {"tempo esgotado",
         [this] { trafegus.servidor().sempre(Resposta::atrasada(5000)); },
         QStringLiteral("Atenção! Falha na Busca de Veículo - "), QString(), "0", false, 92, QStringLiteral("ERRO DESCONHECIDO")},
        {"recurso do motorista ausente",
         [this] { exec("DELETE FROM NORVA_MAT.INTEGRACAO_RECURSO WHERE ID_INTEGRACAO_RECURSO = 94"); },
         // The console has no row for it: a silent stop after its red line (the button's line is empty).
         QStringLiteral("Veículo encontrado, iniciando atualização do veículo\nBuscando motorista\n"
                        "Atenção, recurso login não parametrizado no Console de Integração\n\n"),
         QString(), "0", false, 0, QString()},
    };
    for (const Caso& c : casos) {
        // Undoes what a case may have left on the load and the vehicle. The carrier's document and
        // the deleted resource row are not put back: the cases after the carrier's stop at the
        // vehicle or the driver, and the deletion comes last. A new case that goes as far as the
        // carrier belongs before them.
        exec("UPDATE NORVA_VEN.ROMANEIO SET STATUS_MONITORAMENTO = NULL, ID_VIAGEM_TRAFEGUS = NULL, CODIGO_ENTREGADOR = 10");
        exec("UPDATE NORVA_FRO.EQUIPAMENTO SET CODIGO_RODADO = '01'");
        // With the log emptied, a row found for a resource can only come from the current case.
        exec("DELETE FROM NORVA_MAT.INTEGRACAO_LOG");
        // Clears the scripted answers but not the registers the fake knows. It runs before the
        // case scripts its own, and again after the click, so a standing answer such as the server
        // error does not reach the next case.
        trafegus.servidor().limpaRoteiro();
        c.prepara();
        auto f = form();
        f->btn_EnviaClick(nullptr);
        trafegus.servidor().limpaRoteiro();
        const QString t = texto(*f);
        EXPECT_TRUE(t.contains(c.linha)) << c.nome << "\n" << t.toStdString();
        // A line that ends with a dash is followed by the reason, unless the provider answered nothing readable.
        if (c.linha.endsWith(QStringLiteral(" - "))) {
            // Checks that some text follows the dash on the same line. The 422 case expects the
            // bare dash, so its line includes the line break and does not enter this branch.
            EXPECT_FALSE(t.contains(c.linha + "\n")) << c.nome << "\n" << t.toStdString();
        }
        if (!c.ultima.isEmpty()) {
            EXPECT_TRUE(t.endsWith(c.ultima + "\n")) << c.nome << "\n" << t.toStdString();
        }
        EXPECT_EQ(estado(), QLatin1String(c.estado)) << c.nome;
        EXPECT_EQ(f->vViagemFaturada, c.faturada) << c.nome;
        if (c.recurso) {
            EXPECT_EQ(log("SITUACAO", "ID_INTEGRACAO_RECURSO = " + std::to_string(c.recurso)), c.situacao) << c.nome;
            // The flag is "0" only for a concluded call; every other situation leaves it at "1".
            EXPECT_EQ(log("RESOLVE_INTEGRACAO", "ID_INTEGRACAO_RECURSO = " + std::to_string(c.recurso)),
                      c.situacao == QStringLiteral("Integração Concluida") ? "0" : "1")
                << c.nome;
            // Even a call that ran out of time must leave some text as its reply in the log.
            EXPECT_FALSE(log("JSON_RETORNO", "ID_INTEGRACAO_RECURSO = " + std::to_string(c.recurso)).isEmpty()) << c.nome;
        }
    }
    qputenv("NORVA_INTEGRACAO_TEMPO_LIMITE", "20000");
}

// Resolve activates a scheduled trip; the state decides what each button may do.
TEST_F(Trafegus, EstadosDaViagem)
{
    cadastrosConhecidos();
    // Applies to the next status call only. The trip is inserted and its activation refused, which
    // leaves state 1 and a trip id on the load; the loop below rewrites the state but keeps that
    // id, and the Resolve case needs it.
    trafegus.proximoStatus(Resposta{409, R"({"error":"Veículo sem posição"})"});
    auto f = form();
    f->btn_EnviaClick(nullptr);
    EXPECT_EQ(estado(), "1");   // inserted, its activation refused

    // One button pressed in one starting state, the last line it must write and the state it must
    // leave.
    struct Caso {
        const char* acao;
        const char* antes;
        QString linha;
        const char* depois;
    };
    const Caso casos[] = {
        {"Envia", "1", QStringLiteral("Atenção Viagem Agendada, utilize a opção resolve!\n"), "1"},
        {"Resolve", "1", QStringLiteral("Viagem Efetivada com sucesso!\n"), "2"},
        {"Resolve", "0", QStringLiteral("Atenção, viagem não enviada, utilize o botão Envia\n"), "0"},
        {"Cancela", "3", QStringLiteral("Atenção, Viagem Cancelada\n"), "3"},
        {"Envia", "3", QStringLiteral("Atenção Viagem Cancelada\n"), "3"},
        // State 0: the validation passes, and nothing follows the authentication.
        {"Cancela", "0", QStringLiteral("Executando Autenticação\n"), "0"},
    };
    for (const Caso& c : casos) {
        exec("UPDATE NORVA_VEN.ROMANEIO SET STATUS_MONITORAMENTO = :1", {QString::fromLatin1(c.antes)});
        // Taken before the click, so the check below counts only this case's calls: none when the
        // state stays the same, one when Resolve takes it from 1 to 2.
        const auto chamadas = trafegus.requisicoes().size();
        auto g = form();
        // Queued for every case, although a button refused by the state may ask nothing. Clear()
        // at the end of the loop drops an unused answer so it cannot serve the next case.
        dialogos.Answer(platform::ui::mrYes);
        if (QLatin1String(c.acao) == QLatin1String("Envia")) g->btn_EnviaClick(nullptr);
        else if (QLatin1String(c.acao) == QLatin1String("Resolve")) g->btnCorrigeClick(nullptr);
        else g->btnCancelaClick(nullptr);
        EXPECT_TRUE(texto(*g).endsWith(c.linha)) << c.acao << c.antes << "\n" << texto(*g).toStdString();
        EXPECT_EQ(estado(), QLatin1String(c.depois)) << c.acao << c.antes;
        EXPECT_EQ(trafegus.requisicoes().size(), chamadas + (QLatin1String(c.depois) != QLatin1String(c.antes) ? 1 : 0))
            << c.acao << c.antes;
        dialogos.Clear();
    }
    // The state goes back to 0 so that only the absent PGR code can stop the send. The whole log
    // is compared, so nothing may be written before or after that message.
    exec("UPDATE NORVA_VEN.PARAMETROS SET CODIGO_PGR_PADRAO = NULL");
    exec("UPDATE NORVA_VEN.ROMANEIO SET STATUS_MONITORAMENTO = 0");
    auto g = form();
    g->btn_EnviaClick(nullptr);
    EXPECT_EQ(texto(*g), QStringLiteral("Atenção, Código PGR Padrão para comunicação com sistema de monitoramento não parametrizada. "
                                        "Verifique nos Parâmetros Comerciais, aba Sistema Monitoramento\n"));
}

// The route planner's checks of a vehicle and of an order.
TEST_F(Trafegus, VeiculoEPedidoDoRoteirizador)
{
    auto f = form();
    // The plate is stored with a hyphen and a trailing blank, and is found when written with a
    // space: separators do not count in the search.
    EXPECT_EQ(f->BuscaCodigoVeiculo(QStringLiteral("QWE 1A23"), 1, 611), 5);
    // An unknown plate aborts the caller, but first leaves a row for the planner's
    // inconsistencies, with order 0 because no order is involved, and a line in the progress log.
    EXPECT_THROW(f->BuscaCodigoVeiculo(QStringLiteral("ZZZ-9999"), 1, 611), platform::data::Abort);
    EXPECT_EQ(scalar("SELECT DESCRICAO_INCONSISTENCIA || '|' || PLACA || '|' || SEQUENCIAL_ROMANEIO || '|' || SEQUENCIAL_PEDIDO "
                     "FROM NORVA_VEN.RETORNO_ROTEIRIZADOR_INCONSIS")
                  .toString(),
              QStringLiteral("Veículo não cadastrado.|ZZZ-9999|611|0"));
    EXPECT_TRUE(texto(*f).endsWith(QStringLiteral("Atenção! Veículo não cadastrado, verifique no console de integração\n")));
    // The same plate that was found above is now refused, so an inactive vehicle counts as not
    // registered.
    exec("UPDATE NORVA_FRO.EQUIPAMENTO SET ATIVO_INATIVO = 'I'");
    EXPECT_THROW(f->BuscaCodigoVeiculo(QStringLiteral("QWE-1A23"), 1, 611), platform::data::Abort);

    // An order in situation 'R' and on no load, so only the cancelled check may report it.
    exec("INSERT INTO NORVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, SITUACAO) VALUES "
         "(6200, 6200, 1, 30, 'R')");
    struct Caso {
        double empresa, pedido;
        bool outraEmpresa, emRomaneio, cancelado;
    };
    // Seen from company 2, order 6101 is reported as another company's and not as being on a load,
    // although it is on 611. Order 9999 does not exist and is also reported as not belonging to
    // the company.
    for (const Caso& c : {Caso{1, 6101, false, true, false}, Caso{2, 6101, true, false, false}, Caso{1, 6200, false, false, true},
                          Caso{1, 9999, true, false, false}}) {
        f->memoRetorno->clear();
        EXPECT_EQ(f->PedidoOutraEmpresa({}, c.empresa, c.pedido), c.outraEmpresa) << c.pedido;
        EXPECT_EQ(f->PedidoEmRomaneio({}, c.empresa, c.pedido), c.emRomaneio) << c.pedido;
        EXPECT_EQ(f->PedidoCancelado({}, c.empresa, c.pedido, 611), c.cancelado) << c.pedido;
        // Counts lines: the text of n lines has n - 1 breaks, so 1 is added unless it is empty.
        // Each check that returns true must write exactly one line, and one that returns false
        // must write none.
        EXPECT_EQ(f->memoRetorno->toPlainText().count('\n') + (f->memoRetorno->toPlainText().isEmpty() ? 0 : 1),
                  int(c.outraEmpresa) + int(c.emRomaneio) + int(c.cancelado))
            << c.pedido;
    }
    // The memo still holds the text of the last case, order 9999, because it is cleared only at
    // the start of each round.
    EXPECT_EQ(f->memoRetorno->toPlainText(), QStringLiteral("Pedido não é da empresa corrente"));
    f->memoRetorno->clear();
    f->PedidoCancelado({}, 1, 6200, 611);
    EXPECT_EQ(f->memoRetorno->toPlainText(), QStringLiteral("O Pedido 6200 está cancelado e não será vinculado ao Romaneio 611"));
}

}  // namespace
