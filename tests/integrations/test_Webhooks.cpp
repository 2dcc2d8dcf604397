/*
 * Checks the reclassification call from end to end: the fixture registers an API that points at a
 * fake HTTP server and seeds the source tables. Each test then changes a row or queues a server
 * reply before making the call. Results are read from three places: the returned text, the
 * requests the fake recorded and the rows of INTEGRACAO_LOG. "OK" also comes back when there was
 * nothing to send, so tests of that path look at the recorded requests as well. Tests that loop
 * over cases clear the log or the recorded requests between rounds, so that the counts belong to
 * one case.
 */
#include "fakes/webhook/FakeWebhook.h"
#include "integrations/IntegracaoConsole.h"
#include "integrations/IntegracaoFixture.h"
#include "integrations/Webhooks.API.Conn.h"
#include "integrations/Webhooks.API.Reclassificacao.h"

#include <gtest/gtest.h>

#include <tuple>

using integrations::TReclassificacao;
using fakes::rest::Resposta;

namespace {

// Compared whole, both as the returned text and as the logged MENSAGEM_RETORNO, when a reply is
// malformed or carries no status.
const QString kAtencao = QStringLiteral(
    "Atenção Json fora do padrão esperado pelo Quillora ERP! Campos esperados: status e message, por favor verifique!");

// GoogleTest builds a new fixture object for each test, so the seeding below runs again every
// time. The members are initialised before the constructor body, which is why fake.url() can
// already be used there.
class Webhook : public testsupport::IntegracaoFixture {
protected:
    Webhook()
    {
        // The base address ends in a slash and the resource path starts without one; together they
        // give the single slash of the path the first test expects. The user and password must
        // equal those given to the fake below.
        api(1, "QuilloraWebhooks", fake.url() + "/", "erp", "senha-webhook");
        recurso(1, 1, "Reclassificacao", "webhooks/reclassificacao");
        // Load list 501: order 9101 ships two boxes of product 20 for an item of product 10,
        // and one box of the item's own product; order 9102 has no boxes.
        exec("INSERT INTO NORVA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, NUMERO_ROMANEIO, CODIGO_EMPRESA) VALUES (501, 501, 1)");
        exec("INSERT INTO NORVA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO_FATURAMENTO) VALUES (10, 1010, 'Picanha')");
        exec("INSERT INTO NORVA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO_FATURAMENTO) VALUES (20, 2020, 'Picanha B')");
        // This date reappears as the "data" field of the document, in the same year-first format
        // with the time.
        exec("INSERT INTO NORVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, SEQUENCIAL_ROMANEIO, DATA_EMISSAO) "
             "VALUES (9101, 77, 1, 501, TO_DATE('2026-12-10 08:30:00', 'YYYY-MM-DD HH24:MI:SS'))");
        exec("INSERT INTO NORVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, SEQUENCIAL_ROMANEIO) VALUES (9102, 78, 1, 501)");
        exec("INSERT INTO NORVA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO) VALUES (1, 9101, 10)");
        // Boxes 1 and 2 hold product 20 and weigh 10.5 and 21.0; box 3 holds product 10 and weighs
        // 31.5. Leaving box 3 out gives a quantity of 2 and a weight of 31.5; counting it would
        // give 3 and 63.
        for (int i = 1; i <= 3; ++i)
            exec("INSERT INTO NORVA_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, NUMERO_CAIXA, SEQUENCIAL_PRODUTO, "
                 "PESO, CODIGO_ALMOXARIFADO) VALUES (:1, 1, :2, :3, :4, 3)",
                 {i, QStringLiteral("CX%1").arg(i), i == 3 ? 10 : 20, 10.5 * i});
    }

    // "D" turns into "delete" in the document and EXCLUSÃO in the log, and "FAT" selects the load
    // list. With retorno "N" a success comes back as plain "OK"; with "S" the reply body itself is
    // returned.
    QString post(const QString& retorno = "N") { return reclass.Post_Reclassificacao("501", "D", "FAT", retorno); }

    fakes::webhook::FakeWebhook fake{"erp", "senha-webhook"};
    TReclassificacao reclass;
};

TEST_F(Webhook, PostaODocumentoComoOServicoORecebe)
{
    EXPECT_EQ(post(), "OK");
    const auto r = fake.requisicoes();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].metodo, "POST");   // the webhook always posts
    EXPECT_EQ(r[0].caminho, "/webhooks/reclassificacao");
    EXPECT_EQ(r[0].cabecalho("Authorization"), "Basic " + QByteArray("erp:senha-webhook").toBase64());
    EXPECT_EQ(r[0].cabecalho("Content-Type"), "application/json; charset=UTF-8");
    EXPECT_EQ(r[0].cabecalho("User-Agent"), "Mozilla/3.0 (compatible; Indy Library)");
    // Compared as exact text, so key order, spacing and number format all count. The origin is the
    // product in the boxes (2020) and the destination the product of the order item (1010).
    EXPECT_EQ(r[0].corpo,
              R"({"documento":"Reclassificacao","operacao":"delete","id_integracao":501,"dados":{"codigo_empresa":1,)"
              R"("data":"2026-12-10 08:30:00","documento":"ROM501","itens":[{"codigo_produto_origem":2020,)"
              R"("codigo_almoxarifado_origem":3,"id_endereco_origem":" ","codigo_produto_destino":1010,)"
              R"("codigo_almoxarifado_destino":3,"id_endereco_destino":" ","quantidade":2,"peso":31.5}]}})");
    // An ASSERT, because the checks that follow read log row 1 and would mean nothing if it did
    // not exist.
    ASSERT_EQ(linhasLog(), 1);
    EXPECT_EQ(logTexto("SITUACAO", 1), QStringLiteral("Integração Concluida"));
    EXPECT_EQ(logTexto("IDENTIFICADOR", 1), QStringLiteral("EXCLUSÃO"));   // the log letter
    EXPECT_EQ(logTexto("CHAVE", 1), "501");
    // The log must hold the very text that was sent, hence the comparison with the recorded body
    // and not with a second literal.
    EXPECT_EQ(logTexto("JSON_ENVIO", 1).toUtf8(), r[0].corpo);
    EXPECT_EQ(logTexto("JSON_RETORNO", 1), QStringLiteral(R"({"status": "OK", "message": "Documento recebido"})"));
    EXPECT_FALSE(logTexto("JSON_ENVIO", 1).contains("senha-webhook"));
}

TEST_F(Webhook, RespostaInteiraQuandoPedida)
{
    EXPECT_EQ(post("S"), QStringLiteral(R"({"status": "OK", "message": "Documento recebido"})"));
}

TEST_F(Webhook, RespostasDoServico)
{
    // situacoes holds the expected SITUACAO of each log row in id order, and its size is also the
    // expected number of rows. mensagemUltima applies to the last of those rows.
    struct Caso {
        const char* nome;
        Resposta resposta;
        QString resultado;
        std::vector<QString> situacoes;
        QString mensagemUltima;
    };
    const QString cliente = "Integração Pendente (Cliente)", servidor = "Integração Pendente (Servidor)",
                  concluida = "Integração Concluida";
    // A 200 can still be a refusal: the status inside the body decides, and its message is
    // returned and logged. 401 and 403 return a fixed text wrapped by RetornaJsonErro, while 500
    // returns the body as received and is logged as the server's pending. Those three leave
    // MENSAGEM_RETORNO empty.
    const std::vector<Caso> casos = {
        {"recusado com mensagem", Resposta::json(200, R"({"status": "ERRO", "mensagem": "Produto inexistente"})"),
         "Produto inexistente", {cliente}, "Produto inexistente"},
        {"sem status", Resposta::json(200, R"({"ok": true})"), kAtencao, {cliente}, kAtencao},
        {"malformado", Resposta::malformado(), kAtencao, {cliente}, kAtencao},
        {"401", Resposta::json(401, ""), integrations::RetornaJsonErro("401 : Usuário ou senha recusados pelo serviço"), {cliente}, ""},
        {"403", Resposta::json(403, ""), integrations::RetornaJsonErro("403 : Permissão negada"), {cliente}, ""},
        {"500", Resposta::json(500, "falhou feio"), "falhou feio", {servidor}, ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Without this the row count would include the rows of earlier cases.
        exec("DELETE FROM NORVA_MAT.INTEGRACAO_LOG");
        fake.servidor().proxima(c.resposta);
        EXPECT_EQ(post(), c.resultado);
        ASSERT_EQ(linhasLog(), std::int64_t(c.situacoes.size()));
        // The ids are not assumed to restart at 1 after the delete, so the first one is looked up
        // and the following rows are taken as consecutive.
        const int primeiro = scalar("SELECT MIN(ID_INTEGRACAO_LOG) FROM NORVA_MAT.INTEGRACAO_LOG").toInt64();
        for (std::size_t i = 0; i < c.situacoes.size(); ++i) EXPECT_EQ(logTexto("SITUACAO", primeiro + int(i)), c.situacoes[i]);
        EXPECT_EQ(logTexto("MENSAGEM_RETORNO", primeiro + int(c.situacoes.size()) - 1), c.mensagemUltima);
    }
}

// A redirect is never followed: the document and the credentials go to the console's address
// only; the call is logged once as the client's pending and the reason said.
TEST_F(Webhook, RedirecionamentoNaoESeguido)
{
    // Accepts the same credentials as the first server, so a followed redirect would be received
    // there like a normal call and show up in its requests.
    fakes::webhook::FakeWebhook outro{"erp", "senha-webhook"};
    // HTTP clients commonly turn a POST into a GET after 301 or 302, whereas 307 and 308 require
    // the same method and body to be repeated; both kinds must stop here.
    for (const int status : {301, 302, 307, 308}) {
        SCOPED_TRACE(status);
        exec("DELETE FROM NORVA_MAT.INTEGRACAO_LOG");
        fake.servidor().limpaRequisicoes();
        Resposta desvio = Resposta::json(status, "");
        // The target has a path and a query, but the expected message quotes just outro.url(), so
        // neither may appear in the returned text.
        desvio.cabecalhos = {{"Location", (outro.url() + "/webhooks/reclassificacao?chave=1").toUtf8()}};
        fake.servidor().proxima(desvio);
        EXPECT_EQ(post(), integrations::RetornaJsonErro(QString::number(status) + " : O serviço redirecionou a chamada para " +
                                                        outro.url() +
                                                        " e ela não foi seguida; verifique a URL da API no console de integração."));
        EXPECT_EQ(fake.requisicoes().size(), 1u);
        EXPECT_TRUE(outro.requisicoes().empty());
        ASSERT_EQ(linhasLog(), 1);
        const int id = scalar("SELECT MIN(ID_INTEGRACAO_LOG) FROM NORVA_MAT.INTEGRACAO_LOG").toInt64();
        EXPECT_EQ(logTexto("SITUACAO", id), QStringLiteral("Integração Pendente (Cliente)"));
    }
}

TEST_F(Webhook, SemStatusGuardaARespostaComo404)
{
    // Valid JSON with a 200 but no status: the log keeps the reply as received in JSON_RETORNO,
    // and the warning goes to MENSAGEM_RETORNO.
    fake.servidor().proxima(Resposta::json(200, R"({"ok": true})"));
    EXPECT_EQ(post(), kAtencao);
    EXPECT_EQ(logTexto("JSON_RETORNO", 1), QStringLiteral(R"({"ok": true})"));
    EXPECT_EQ(logTexto("MENSAGEM_RETORNO", 1), kAtencao);
}

TEST_F(Webhook, TempoEsgotadoRegistraAChamada)
{
    // Set before the call, and far below the 10000 by which the reply is delayed, so the client
    // gives up first.
    qputenv("NORVA_INTEGRACAO_TEMPO_LIMITE", "400");
    fake.servidor().proxima(Resposta::atrasada(10000));
    const QString r = post();
    EXPECT_TRUE(r.contains("127.0.0.1")) << r.toStdString();
    ASSERT_EQ(linhasLog(), 1);
    EXPECT_EQ(logTexto("SITUACAO", 1), QStringLiteral("Integração Pendente (Cliente)"));   // logged as 404
    // No reply arrived in time, so the logged return is an error document built on the client
    // side; its beginning is enough to identify it.
    EXPECT_TRUE(logTexto("JSON_RETORNO", 1).startsWith("{\"errorCode\": \"404\""));
}

TEST_F(Webhook, ConexaoRecusada)
{
    // Nothing is expected to listen on port 1 of the local machine, so the connection is refused
    // at once. This must be logged with a situation of its own, different from the one for a
    // timeout.
    exec("UPDATE NORVA_MAT.INTEGRACAO_API SET URL = 'http://127.0.0.1:1'");
    EXPECT_FALSE(post().isEmpty());
    ASSERT_EQ(linhasLog(), 1);
    EXPECT_EQ(logTexto("SITUACAO", 1), QStringLiteral("Conexão Recusada (Servidor não está online)"));
    EXPECT_EQ(scalar("SELECT ULTIMA_MENSAGEM FROM NORVA_MAT.INTEGRACAO_RECURSO").toString(), QStringLiteral("Não Houve Integração"));
}

TEST_F(Webhook, NadaASerEnviado)
{
    // No boxes of another product: nothing to reclassify.
    exec("UPDATE NORVA_VEN.ITEM_PEDIDO_LOTE SET SEQUENCIAL_PRODUTO = 10");
    // Every box now has the item's own product, so origin and destination coincide. Boxes exist
    // but none qualifies, which is reported with the id, unlike the case below where no boxes
    // exist and the answer is "OK".
    EXPECT_EQ(post(), QStringLiteral("Não foi encontrado o item para a Reclassificacao informada: 501"));
    exec("DELETE FROM NORVA_VEN.ITEM_PEDIDO_LOTE");
    EXPECT_EQ(post(), "OK");   // no order with boxes
    EXPECT_TRUE(fake.requisicoes().empty());
    EXPECT_EQ(linhasLog(), 0);
}

TEST_F(Webhook, RecursoNaoHabilitado)
{
    exec("UPDATE NORVA_MAT.INTEGRACAO_API SET URL = NULL");
    // A missing address makes the call end with "OK" and not with an error, so the empty request
    // list is what shows that nothing was sent.
    EXPECT_EQ(post(), "OK");
    EXPECT_TRUE(fake.requisicoes().empty());
}

// The API is found by its exact name: one registered under a longer name is another API, so
// the reclassification is not enabled and nothing is sent.
TEST_F(Webhook, NomeMaisLongoEOutraApi)
{
    exec("UPDATE NORVA_MAT.INTEGRACAO_API SET NOME = 'QuilloraWebhooks Producao'");
    // Asks the lookup directly as well: a search by prefix would still find the renamed API and
    // fail here.
    EXPECT_FALSE(integrations::RecursoHabilitado("QuilloraWebhooks", "Reclassificacao"));
    EXPECT_EQ(post(), "OK");
    EXPECT_TRUE(fake.requisicoes().empty());
    EXPECT_EQ(linhasLog(), 0);
}

// A call to an API without an address sends nothing and is logged as pending.
TEST_F(Webhook, SemEnderecoRegistraAChamada)
{
    exec("UPDATE NORVA_MAT.INTEGRACAO_API SET URL = NULL");
    // TConexao is called directly because Post_Reclassificacao answers "OK" when the address is
    // missing and would not bring back this error.
    integrations::TConexao conexao;
    int status = 0;
    platform::json::Object corpo;
    corpo.insert(QStringLiteral("documento"), QStringLiteral("Reclassificacao"));
    EXPECT_EQ(conexao.RequestJson("QuilloraWebhooks", "I", "webhooks/reclassificacao", "501", corpo, status, "I", "N"),
              integrations::RetornaJsonErro("URL API não informado."));
    EXPECT_TRUE(fake.requisicoes().empty());
    ASSERT_EQ(linhasLog(), 1);
    EXPECT_EQ(logTexto("SITUACAO", 1), QStringLiteral("Integração Pendente (Cliente)"));
    EXPECT_EQ(logTexto("CHAVE", 1), "501");
}

// The production, invoice and deboning reclassifications, each from its own tables: the
// document the service receives, then an id of the other types finds nothing to send.
TEST_F(Webhook, ProducaoNotaEDesossa)
{
    // Products 30 and 40 carry fiscal item type '04' and product 50 has none; that difference
    // keeps the batch of product 50 out of the document.
    exec("INSERT INTO NORVA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO_FATURAMENTO, TIPO_ITEM_FISCAL, "
         "CODIGO_UNIDADE_MEDIDA) VALUES (30, 3030, 'Traseiro', '04', 'KG')");
    exec("INSERT INTO NORVA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO_FATURAMENTO, TIPO_ITEM_FISCAL, "
         "CODIGO_UNIDADE_MEDIDA) VALUES (40, 4040, 'Alcatra', '04', 'UN')");
    exec("INSERT INTO NORVA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO_FATURAMENTO) VALUES (50, 5050, 'Sebo')");
    // Production table 61: order of product 30 produced two batches of 40 and one of 50 (not stock).
    exec("INSERT INTO NORVA_PCP.TABELA_PCP (ID_TABELA_PCP, CODIGO_EMPRESA, OPERACAO, DATA_CRIACAO) "
         "VALUES (61, 1, 'C', TO_DATE('2026-12-02 07:00:00', 'YYYY-MM-DD HH24:MI:SS'))");
    exec("INSERT INTO NORVA_PCP.ORDEM_PRODUCAO (ID_ORDEM_PRODUCAO, ID_TABELA_PCP, SEQUENCIAL_PRODUTO, CODIGO_ALMOXARIFADO) "
         "VALUES (611, 61, 30, 4)");
    // The first element fixes the tuple type and the others convert to it. The batches of product
    // 40 add up to 12.5 + 13.0 = 25.5 with a quantity of 2. Their warehouse is 5 while the order
    // has 4, so the document shows which one is used.
    for (const auto& [lote, produto, peso] : {std::tuple{1, 40, 12.5}, {2, 40, 13.0}, {3, 50, 2.0}})
        exec("INSERT INTO NORVA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, ID_ORDEM_PRODUCAO, SEQUENCIAL_PRODUTO, CODIGO_ALMOXARIFADO, PESO) "
             "VALUES (:1, 611, :2, 5, :3)",
             {lote, produto, peso});
    // Incoming invoice 71: two receptions of 40 (a unit product), a part of 30 in the composition.
    exec("INSERT INTO NORVA_VEN.COMPOSICAO (SEQUENCIAL_PRODUTO, SEQUENCIAL_PRODUTO_FILHO) VALUES (30, 40)");
    exec("INSERT INTO NORVA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, NOTA_ENTRADA, DATA_ENTRADA, SITUACAO, "
         "ORIGEM) VALUES (71, 1, 8801, TO_DATE('2026-12-03', 'YYYY-MM-DD'), 'A', 'N')");
    exec("INSERT INTO NORVA_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_ALMOXARIFADO) VALUES (711, 71, 6)");
    // Quantities are summed here, 3 + 2 = 5, instead of counting the two receptions; the weight is
    // 30.0 + 21.5 = 51.5.
    for (const auto& [id, qtd, peso] : {std::tuple{1, 3, 30.0}, {2, 2, 21.5}})
        exec("INSERT INTO NORVA_MAT.RECEPCAO_PRODUTO (ID_RECEPCAO_PRODUTO, SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_PRODUTO, QUANTIDADE, "
             "PESO) VALUES (:1, 711, 40, :2, :3)",
             {id, qtd, peso});
    // Deboning table 81: two weighings of 30 (composed of 40) for an order of product 20; only
    // the movement leaving stock as a reclassification counts.
    exec("INSERT INTO NORVA_PCP.TABELA_PCP (ID_TABELA_PCP, CODIGO_EMPRESA, OPERACAO, DATA_CRIACAO) "
         "VALUES (81, 1, 'D', TO_DATE('2026-12-04', 'YYYY-MM-DD'))");
    exec("INSERT INTO NORVA_PCP.ORDEM_PRODUCAO (ID_ORDEM_PRODUCAO, ID_TABELA_PCP, SEQUENCIAL_PRODUTO, CODIGO_ALMOXARIFADO) "
         "VALUES (811, 81, 20, 7)");
    // Weighings 1 and 2 leave stock ("S") and give a quantity of 2 and a weight of 81; the third
    // is an entry ("E"), and counting it would give 3 and 120.
    for (const auto& [id, peso, tipo] : {std::tuple{1, 40.0, "S"}, {2, 41.0, "S"}, {3, 39.0, "E"}}) {
        exec("INSERT INTO NORVA_PEC.PESAGEM_DESOSSA (ID_PESAGEM_DESOSSA, ID_TABELA_PCP, ID_ORDEM_PRODUCAO, SEQUENCIAL_PRODUTO, PESO) "
             "VALUES (:1, 81, 811, 30, :2)",
             {id, peso});
        // Placeholder :1 is used twice, so each movement has the same id as the weighing it refers
        // to.
        exec("INSERT INTO NORVA_MAT.MOVIMENTO_ESTOQUE (ID_MOVIMENTO_ESTOQUE, ID_PESAGEM_DESOSSA, SEQUENCIAL_PRODUTO, CLASSIFICACAO, "
             "TIPO_MOVIMENTO, QUANTIDADE) VALUES (:1, :1, 40, 'R', :2, 1)",
             {id, QString::fromLatin1(tipo)});
    }
    // Builds the expected item. %2 occurs twice, so one warehouse fills both origin and
    // destination, and arg() prints a double such as 81.0 as 81, matching the number format of the
    // document.
    const auto item = [](int origem, int almox, int destino, double qtd, double peso) {
        return QStringLiteral(R"({"codigo_produto_origem":%1,"codigo_almoxarifado_origem":%2,"id_endereco_origem":" ",)"
                              R"("codigo_produto_destino":%3,"codigo_almoxarifado_destino":%2,"id_endereco_destino":" ",)"
                              R"("quantidade":%4,"peso":%5})")
            .arg(origem).arg(almox).arg(destino).arg(qtd).arg(peso);
    };
    struct Caso {
        const char* tipo;
        const char* id;
        QString dados;
    };
    // "OP" and "EP" documents are numbered with the table id, but the invoice uses its own number,
    // 8801, and not the id 71. Dates stored without a time come out as 00:00:00. For "EP" the
    // destination is the product of the order and the origin the component, 4040.
    const Caso casos[] = {
        {"OP", "61", R"("data":"2026-12-02 07:00:00","documento":"OP61","itens":[)" + item(3030, 5, 4040, 2, 25.5) + "]"},
        {"NF", "71", R"("data":"2026-12-03 00:00:00","documento":"NE8801","itens":[)" + item(3030, 6, 4040, 5, 51.5) + "]"},
        {"EP", "81", R"("data":"2026-12-04 00:00:00","documento":"EP81","itens":[)" + item(4040, 7, 2020, 2, 81) + "]"},
    };
    for (const Caso& c : casos) {
        // Cleared for each type so that the single request checked below belongs to this call.
        fake.servidor().limpaRequisicoes();
        EXPECT_EQ(reclass.Post_Reclassificacao(c.id, "I", c.tipo, "N"), "OK") << c.tipo;
        const auto r = fake.requisicoes();
        ASSERT_EQ(r.size(), 1u) << c.tipo;
        EXPECT_EQ(QString::fromUtf8(r[0].corpo),
                  QStringLiteral(R"({"documento":"Reclassificacao","operacao":"insert","id_integracao":%1,"dados":{"codigo_empresa":1,)")
                          .arg(c.id) + c.dados + "}}")
            << c.tipo;
    }
    // The production table is not a deboning one, the invoice's id is no production table.
    fake.servidor().limpaRequisicoes();
    // Table 61 has OPERACAO 'C', and "EP" is answered from tables with 'D', such as 81.
    EXPECT_EQ(reclass.Post_Reclassificacao("61", "I", "EP", "N"), "OK");
    EXPECT_EQ(reclass.Post_Reclassificacao("71", "I", "OP", "N"), "OK");
    // The batches of table 61 are still there; changing the operation alone must be enough for
    // "OP" to find nothing.
    exec("UPDATE NORVA_PCP.TABELA_PCP SET OPERACAO = 'D' WHERE ID_TABELA_PCP = 61");
    EXPECT_EQ(reclass.Post_Reclassificacao("61", "I", "OP", "N"), "OK");   // not a cutting table
    // Covers the three calls above together, since each of them returns "OK" whether or not
    // something was sent.
    EXPECT_TRUE(fake.requisicoes().empty());
}

}  // namespace
