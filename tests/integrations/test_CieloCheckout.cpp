/*
 * Drives the card checkout by order id against an HTTP fake, then checks the requests received,
 * the order row, the card history and the integration log. The fixture registers the API with a
 * token good for an hour, its resources, a payment kind, a product and order 9101. Tests that need
 * a payment follow one path: create a link, set that link's outcome on the fake, read the payment,
 * then capture, void or look up. Scripted replies are queued before the call that consumes them. A
 * fresh fake names its first link L1 and that link's order number O1X.
 */
#include "fakes/checkout/FakeCheckout.h"
#include "integrations/Cielo.API.Checkout.h"
#include "integrations/IntegracaoConsole.h"
#include "integrations/IntegracaoFixture.h"
#include "erp/packages/pkg_rpl.h"
#include "platform/json/OrderedJson.h"

#include <gtest/gtest.h>

using integrations::TCieloCheckout;
using fakes::checkout::Desfecho;
using fakes::rest::Resposta;

namespace {

class Cartao : public testsupport::IntegracaoFixture {
protected:
    Cartao()
    {
        // The id and secret must match those given to the fake below, or its token request would
        // be turned away, as TokenNaoObtido shows by changing the stored password.
        api(4, "Checkout Cartao", fake.url(), "cliente-id", "cliente-segredo");
        token = fake.emiteToken();
        // Date arithmetic is in days, so 1/24 is one hour: the stored token is current and a plain
        // call needs no token request first.
        exec("UPDATE NORVA_MAT.INTEGRACAO_API SET TOKEN = :1, VALIDADE_TOKEN = SYSDATE + 1/24", {token});
        int id = 0;
        // ++id numbers the resources from 1: five under links, three under orders, and the token
        // as 9. The path is relative to the API's address; a call adds the link id or order number
        // to it.
        for (const char* r : {"CriarLinkPagamento", "AtualizarLinkPagamento", "ConsultarLinkPagamento", "ExcluirLinkPagamento",
                              "ConsultarPagamentoIDLink"})
            recurso(++id, 4, r, "links");
        for (const char* r : {"ConsultarPagamentoCheckoutOrderNumber", "CapturarTransacao", "CancelarTransacao"})
            recurso(++id, 4, r, "orders");
        recurso(++id, 4, "Token", "token");
        exec("INSERT INTO NORVA_FIN.ESPECIE_COBRANCA (ID_ESPECIE_COBRANCA, DESCRICAO, TIPO, TIPO_INTEGRACAO_API, ID_INTEGRACAO_API) "
             "VALUES (7, 'Cartao de credito', 'CT', 1, 4)");
        exec("INSERT INTO NORVA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO_FATURAMENTO, CODIGO_UNIDADE_MEDIDA) "
             "VALUES (10, 1010, 'Picanha Maturada Premium Extra', 'KG')");
        // The calls take the key 9101, while the link's name and descriptor carry the number 77;
        // with two different values a mix-up would show.
        exec("INSERT INTO NORVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, ID_ESPECIE_COBRANCA, SITUACAO) "
             "VALUES (9101, 77, 1, 7, 'D')");
        // Both numbers have a fraction so that the conversions show: 12.5 goes out as weight 12500
        // (thousandths) and 1234.5 as price 123450 (hundredths).
        exec("INSERT INTO NORVA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, QUANTIDADE, VALOR_TOTAL) "
             "VALUES (1, 9101, 10, 12.5, 1234.5)");
    }

    QString pedido(const std::string& coluna) { return scalar("SELECT " + coluna + " FROM NORVA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = 9101").toString(); }
    std::int64_t historicos() { return scalar("SELECT COUNT(*) FROM NORVA_VEN.HISTORICO_TRANSACAO_CARTAO").toInt64(); }
    QString historico(const std::string& coluna)   // of the newest row
    {
        // Newest means the highest id, the row of the last call that wrote one. On an empty table
        // MAX gives NULL and the condition matches no row.
        return scalar("SELECT " + coluna + " FROM NORVA_VEN.HISTORICO_TRANSACAO_CARTAO WHERE ID_HISTORICO_TRANSACAO_CARTAO = "
                      "(SELECT MAX(ID_HISTORICO_TRANSACAO_CARTAO) FROM NORVA_VEN.HISTORICO_TRANSACAO_CARTAO)")
            .toString();
    }
    double valorHistorico()
    {
        return scalar("SELECT VALOR FROM NORVA_VEN.HISTORICO_TRANSACAO_CARTAO WHERE ID_HISTORICO_TRANSACAO_CARTAO = "
                      "(SELECT MAX(ID_HISTORICO_TRANSACAO_CARTAO) FROM NORVA_VEN.HISTORICO_TRANSACAO_CARTAO)")
            .toDouble();
    }
    // The order with a paid link, as the payment reading leaves it.
    void linkPago(Desfecho d = Desfecho::Pago)
    {
        // A failed ASSERT leaves only this helper; the calling test is marked as failed but runs
        // on.
        ASSERT_EQ(checkout.CriarLinkPagamento("9101", retorno), "OK");
        // The outcome is set by link id, so this can come only after the link exists and its id is
        // in the order.
        fake.desfecho(pedido("ID_LINK"), d);
        ASSERT_EQ(checkout.ConsultarPagamentoIDLink("9101", retorno), "OK");
        // Forgets the requests of the two calls above, so that at(0) in a test is its own first
        // request.
        fake.servidor().limpaRequisicoes();
    }
    // One text for before-and-after comparisons: the order's link, its two states and its order
    // number, then the history's row count, which catches an added row even when the order is
    // unchanged.
    QString estado() { return pedido("ID_LINK") + "|" + pedido("SITUACAO") + "|" + pedido("CARTAO_SITUACAO") + "|" + pedido("ORDER_NUMBER_LINK") + "|" + QString::number(historicos()); }

    fakes::checkout::FakeCheckout fake{"cliente-id", "cliente-segredo"};
    TCieloCheckout checkout;
    QString token;
    QString retorno;
};

TEST_F(Cartao, CriaOLinkComoOServicoORecebe)
{
    ASSERT_EQ(checkout.CriarLinkPagamento("9101", retorno), "OK");
    const auto r = fake.requisicoes();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].metodo, "POST");
    EXPECT_EQ(r[0].caminho, "/api/links");
    EXPECT_EQ(r[0].cabecalho("Authorization"), "Bearer " + token.toLatin1());
    EXPECT_EQ(r[0].cabecalho("Content-Type"), "application/json");
    const auto corpo = platform::json::parseObject(r[0].corpo);
    ASSERT_TRUE(corpo);
    QStringList chaves;
    // The pairs are walked in document order, so the joined text fixes both the set of fields and
    // their order.
    for (const auto& p : corpo->pairs()) chaves << p.first;
    EXPECT_EQ(chaves.join(','), "Type,name,description,showDescription,price,weight,shipping,SoftDescriptor");
    EXPECT_EQ(corpo->value("Type").toText(), "Asset");
    EXPECT_EQ(corpo->value("name").toText(), "Pedido (77)");
    EXPECT_EQ(corpo->value("price").toText(), "123450");
    EXPECT_EQ(corpo->value("weight").toText(), "12500");
    EXPECT_EQ(corpo->value("showDescription").toText(), "true");
    EXPECT_EQ(corpo->value("shipping").toJson(), R"({"type":"Free"})");
    EXPECT_EQ(corpo->value("SoftDescriptor").toText(), "Pedido77");
    const QString descricao = corpo->value("description").toText();
    // The product name is cut to its first 20 characters, so "Picanha Maturada Premium Extra" ends
    // at "Pre". The quantity with three decimals and the value with two follow, with a decimal
    // comma, and a bar closes the item.
    EXPECT_TRUE(descricao.startsWith("Picanha Maturada Pre - ")) << descricao.toStdString();
    EXPECT_TRUE(descricao.contains("12,500(KG) - ")) << descricao.toStdString();
    EXPECT_TRUE(descricao.endsWith("1.234,50|")) << descricao.toStdString();

    EXPECT_EQ(pedido("ID_LINK"), "L1");
    EXPECT_EQ(pedido("URL_LINK"), "https://pay.example/L1");
    // The order moves from D to E, and the card waits as P until a payment is read. The history's
    // status 1 is the code that CartaoStatus expects for pending.
    EXPECT_EQ(pedido("SITUACAO"), "E");
    EXPECT_EQ(pedido("CARTAO_SITUACAO"), "P");
    EXPECT_EQ(historico("OPERACAO"), "A");
    EXPECT_EQ(historico("STATUS"), "1");
    EXPECT_DOUBLE_EQ(valorHistorico(), 1234.5);
    EXPECT_EQ(historico("LINK_PREAUTORIZACAO"), "https://pay.example/L1");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM NORVA.NOTIFICACAO WHERE TABELA = 'NORVA_VEN.PEDIDO' AND CHAVE = '9101'").toInt64(), 1);
    ASSERT_EQ(linhasLog(), 1);
    EXPECT_EQ(logTexto("IDENTIFICADOR", 1), QStringLiteral("INCLUSÃO"));
    EXPECT_EQ(logTexto("CHAVE", 1), "9101");
    EXPECT_EQ(logTexto("JSON_ENVIO", 1).toUtf8(), r[0].corpo);
}

// Two calls with an expired token make three requests: token, create, look up. The second call
// uses the token the first one stored and asks for none.
TEST_F(Cartao, TokenVencidoRenovadoUmaVezEDepoisReusado)
{
    exec("UPDATE NORVA_MAT.INTEGRACAO_API SET VALIDADE_TOKEN = SYSDATE - 1");
    ASSERT_EQ(checkout.CriarLinkPagamento("9101", retorno), "OK");
    ASSERT_EQ(checkout.ConsultarLinkPagamento("9101", retorno), "OK");
    const auto r = fake.requisicoes();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].metodo, "POST");
    EXPECT_EQ(r[0].caminho, "/api/token");
    EXPECT_EQ(r[0].cabecalho("Authorization"), "Basic " + QByteArray("cliente-id:cliente-segredo").toBase64());
    EXPECT_EQ(r[0].corpo, "{}");
    EXPECT_EQ(r[1].cabecalho("Authorization"), "Bearer " + fake.ultimoToken().toLatin1());
    EXPECT_EQ(r[2].cabecalho("Authorization"), "Bearer " + fake.ultimoToken().toLatin1());
    EXPECT_EQ(r[2].metodo, "GET");
    EXPECT_EQ(r[2].caminho, "/api/links/L1");
    EXPECT_EQ(fake.tokensEmitidos(), 1);
    EXPECT_EQ(scalar("SELECT TOKEN FROM NORVA_MAT.INTEGRACAO_API").toString(), fake.ultimoToken());
    // The difference of two dates is in days, and 1000 s / 86400 is about 0.0116 of a day: the new
    // token must be good for more than 16 minutes.
    EXPECT_GT(scalar("SELECT VALIDADE_TOKEN - SYSDATE FROM NORVA_MAT.INTEGRACAO_API").toDouble(), 1000.0 / 86400);
    EXPECT_EQ(linhasLog(), 2);   // the token request is not logged
    EXPECT_FALSE(logTexto("JSON_RETORNO", 1).contains(fake.ultimoToken()));
}

// A 401 overrides the stored validity: the same call gets a new token and repeats its request,
// hence links, token, links. The refused attempt and the repeat each leave a log row.
TEST_F(Cartao, TokenRecusadoRenovaUmaVez)
{
    fake.revogaTokens();   // the stored token is still "valid" but the service no longer takes it
    ASSERT_EQ(checkout.CriarLinkPagamento("9101", retorno), "OK");
    const auto r = fake.requisicoes();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].caminho, "/api/links");
    EXPECT_EQ(r[1].caminho, "/api/token");
    EXPECT_EQ(r[2].caminho, "/api/links");
    EXPECT_EQ(r[2].cabecalho("Authorization"), "Bearer " + fake.ultimoToken().toLatin1());
    EXPECT_EQ(pedido("ID_LINK"), "L1");
    EXPECT_EQ(linhasLog(), 2);
    EXPECT_EQ(logTexto("SITUACAO", 1), QStringLiteral("Integração Pendente (Cliente)"));
}

// Replies are taken in the order queued: 401 to the first attempt, a new token, 401 to the repeat.
// Stopping there keeps a service that refuses every token from being called without end. The new
// token stays stored although the call failed.
TEST_F(Cartao, TokenRecusadoDuasVezesFalhaClaramente)
{
    const QString antes = estado();
    fake.servidor().proxima(Resposta::naoAutorizado());
    fake.servidor().proxima(Resposta::json(201, R"({"access_token":"novo-token-1","token_type":"bearer","expires_in":600})"));
    fake.servidor().proxima(Resposta::naoAutorizado());
    const QString r = checkout.CriarLinkPagamento("9101", retorno);
    EXPECT_TRUE(r.contains("HTTP 401")) << r.toStdString();
    EXPECT_EQ(fake.requisicoes().size(), 3u);   // no third attempt
    EXPECT_EQ(estado(), antes);
    EXPECT_EQ(scalar("SELECT TOKEN FROM NORVA_MAT.INTEGRACAO_API").toString(), "novo-token-1");
    EXPECT_EQ(linhasLog(), 2);
}

TEST_F(Cartao, TokenNaoObtido)
{
    // A NULL validity counts as expired, so the call begins with a token request, which the wrong
    // password makes fail. That is the one request counted: no link is asked for without a token.
    exec("UPDATE NORVA_MAT.INTEGRACAO_API SET VALIDADE_TOKEN = NULL, SENHA = 'errada'");
    EXPECT_EQ(checkout.CriarLinkPagamento("9101", retorno), "Falha ao gerar novo token.");
    EXPECT_EQ(fake.requisicoes().size(), 1u);
    EXPECT_EQ(pedido("ID_LINK"), "");
}

// A reply that cannot be applied, or none at all, leaves the order and its history as they
// were; the call is logged, its secrets masked.
TEST_F(Cartao, RespostaRuimNaoMudaOBanco)
{
    // situacao is the class expected in the log, which follows the HTTP status alone: a 200 whose
    // body cannot be used is logged as concluded while the call itself returns an error.
    struct Caso {
        const char* nome;
        Resposta resposta;
        QString situacao;
    };
    const Caso casos[] = {
        {"malformado", Resposta::malformado(), "Integração Concluida"},
        {"vazio", Resposta::json(200, ""), "Integração Concluida"},
        {"sem preço", Resposta::json(200, R"({"id":"L9","shortUrl":"u","price":"abc"})"), "Integração Concluida"},
        {"500", Resposta::erroServidor(), "Integração Pendente (Servidor)"},
        {"tempo esgotado", Resposta::atrasada(10000), "ERRO DESCONHECIDO"},
    };
    int id = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // The reply delayed by 10000 ms meets a limit of 400 and times out quickly; the others get
        // 20000, so that a slow machine does not turn them into timeouts.
        qputenv("NORVA_INTEGRACAO_TEMPO_LIMITE", c.resposta.atrasoMs ? "400" : "20000");
        const QString antes = estado();
        const auto notificacoes = scalar("SELECT COUNT(*) FROM NORVA.NOTIFICACAO").toInt64();
        fake.servidor().proxima(c.resposta);
        EXPECT_NE(checkout.CriarLinkPagamento("9101", retorno), "OK");
        EXPECT_EQ(estado(), antes);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM NORVA.NOTIFICACAO").toInt64(), notificacoes);
        // Each case adds exactly one row, so id is also the row to read next; ASSERT ends the test
        // before a missing row is read.
        ASSERT_EQ(linhasLog(), ++id);
        EXPECT_EQ(logTexto("SITUACAO", id), c.situacao);
    }
}

TEST_F(Cartao, TokenEcoadoFicaMascaradoNoLog)
{
    // The echoed token stands in free text and can be found only by its value, x1y2z3 only by the
    // name of its field, as the checkout was never given it.
    fake.servidor().proxima(Resposta::json(500, ("{\"erro\":\"token " + token + " invalido\",\"access_token\":\"x1y2z3\"}").toUtf8()));
    EXPECT_NE(checkout.CriarLinkPagamento("9101", retorno), "OK");
    const QString log = logTexto("JSON_RETORNO", 1) + logTexto("MENSAGEM_RETORNO", 1);
    EXPECT_FALSE(log.contains(token));
    EXPECT_FALSE(log.contains("x1y2z3"));
    EXPECT_TRUE(log.contains("****"));
}

TEST_F(Cartao, PagamentosDoLink)
{
    struct Caso {
        Desfecho d;
        QString situacao, cartao, operacao, status;
    };
    // An authorised card (7) holds the payment as a paid one (2) does; the capture comes later.
    const Caso casos[] = {{Desfecho::Pago, "A", "A", "P", "2"},
                          {Desfecho::Autorizado, "A", "A", "P", "7"},
                          {Desfecho::Recusado, "C", "R", "C", "3"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.status.toStdString());
        // Clears what the round before left, so that the states and order number checked below can
        // come only from this round.
        exec("UPDATE NORVA_VEN.PEDIDO SET ID_LINK = NULL, ORDER_NUMBER_LINK = NULL, SITUACAO = NULL, CARTAO_SITUACAO = NULL");
        ASSERT_EQ(checkout.CriarLinkPagamento("9101", retorno), "OK");
        fake.desfecho(pedido("ID_LINK"), c.d);
        fake.servidor().limpaRequisicoes();
        ASSERT_EQ(checkout.ConsultarPagamentoIDLink("9101", retorno), "OK");
        EXPECT_EQ(fake.requisicoes().at(0).caminho, "/api/links/" + pedido("ID_LINK").toLatin1() + "/payments");
        EXPECT_EQ(pedido("SITUACAO"), c.situacao);
        EXPECT_EQ(pedido("CARTAO_SITUACAO"), c.cartao);
        // The order number follows the link's: mid(1) drops the L, so L2 gives O2X. It is built
        // from the id because each round has a new link.
        EXPECT_EQ(pedido("ORDER_NUMBER_LINK"), "O" + pedido("ID_LINK").mid(1) + "X");
        EXPECT_EQ(historico("OPERACAO"), c.operacao);
        EXPECT_EQ(historico("STATUS"), c.status);
        EXPECT_DOUBLE_EQ(valorHistorico(), 1234.5);
    }
    // Replication calls must come in pairs: an odd total over the three rounds would mean that one
    // was made without its partner.
    EXPECT_EQ(erp::chamadasReplicacao(*conn).size() % 2, 0u);
}

// The payment is written inside the caller's transaction, which the checkout neither commits
// nor rolls back: the caller's rollback takes the payment and the link with it.
TEST_F(Cartao, PagamentoDentroDaTransacaoDoChamador)
{
    // This link is created before the transaction opens, so the rollback below does not undo it,
    // and antes is counted after its history row.
    ASSERT_EQ(checkout.CriarLinkPagamento("9101", retorno), "OK");
    fake.desfecho(pedido("ID_LINK"), Desfecho::Pago);
    const auto antes = historicos();
    db.StartTransaction();
    ASSERT_EQ(checkout.ConsultarPagamentoIDLink("9101", retorno), "OK");
    ASSERT_TRUE(db.InTransaction());
    EXPECT_EQ(pedido("CARTAO_SITUACAO"), "A");
    db.Rollback();
    EXPECT_NE(pedido("CARTAO_SITUACAO"), "A");
    EXPECT_EQ(historicos(), antes);

    // Removes the first link outside a transaction. Otherwise the rollback would bring L1 back and
    // the check for an empty ID_LINK would fail.
    exec("UPDATE NORVA_VEN.PEDIDO SET ID_LINK = NULL, ORDER_NUMBER_LINK = NULL");
    db.StartTransaction();
    ASSERT_EQ(checkout.CriarLinkPagamento("9101", retorno), "OK");
    ASSERT_TRUE(db.InTransaction());
    db.Rollback();
    EXPECT_TRUE(pedido("ID_LINK").isEmpty());
}

TEST_F(Cartao, LinkExpiradoEDesaparecido)
{
    ASSERT_EQ(checkout.CriarLinkPagamento("9101", retorno), "OK");
    // With this outcome the payment lookup no longer finds the link. What that means depends on
    // VIGENCIA_AUTORIZACAO in the history: still ahead, it is an error; passed, it is an expiry
    // and the call returns OK.
    fake.desfecho("L1", Desfecho::Expirado);
    // While the authorisation holds, a missing link is an error and nothing is written.
    const QString antes = estado();
    EXPECT_NE(checkout.ConsultarPagamentoIDLink("9101", retorno), "OK");
    EXPECT_EQ(estado(), antes);
    // Once it has passed, the order is cancelled.
    exec("UPDATE NORVA_VEN.HISTORICO_TRANSACAO_CARTAO SET VIGENCIA_AUTORIZACAO = SYSDATE - 1");
    ASSERT_EQ(checkout.ConsultarPagamentoIDLink("9101", retorno), "OK");
    EXPECT_EQ(pedido("SITUACAO"), "C");
    EXPECT_EQ(pedido("CARTAO_SITUACAO"), "C");
    EXPECT_EQ(historico("OPERACAO"), "C");
    // 4 is the code for expired. The value is 0 and the card state C, whereas a refused payment
    // keeps 1234.5 and sets R.
    EXPECT_EQ(historico("STATUS"), "4");
    EXPECT_DOUBLE_EQ(valorHistorico(), 0);
}

TEST_F(Cartao, PagamentoPeloNumeroDoPedido)
{
    linkPago();
    // linkPago() already left A; going back to P makes the A below the work of this call.
    exec("UPDATE NORVA_VEN.PEDIDO SET CARTAO_SITUACAO = 'P'");
    ASSERT_EQ(checkout.ConsultarPagamentoCheckoutOrderNumber("9101", retorno), "OK");
    EXPECT_EQ(fake.requisicoes().at(0).caminho, "/api/orders/O1X");
    EXPECT_EQ(pedido("CARTAO_SITUACAO"), "A");
    EXPECT_EQ(historico("OPERACAO"), "F");
    EXPECT_EQ(historico("BANDEIRA"), "Visa");
    EXPECT_EQ(historico("CODIGO_AUTORIZACAO"), "AUT123");
    EXPECT_EQ(historico("STATUS"), "2");
}

TEST_F(Cartao, CapturaComEsemValor)
{
    linkPago();
    // The invoices are compared with the newest history row. With 1500 there and 1234.5 invoiced
    // the capture is partial, so it must name its amount, in hundredths: 123450.
    exec("UPDATE NORVA_VEN.HISTORICO_TRANSACAO_CARTAO SET VALOR = 1500");
    exec("INSERT INTO NORVA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, CODIGO_CLIENTE, VALOR) "
         "SELECT 990001, NVL(CODIGO_EMPRESA, 1), NVL(CODIGO_CLIENTE, 0), 1234.5 FROM NORVA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = 9101");
    exec("INSERT INTO NORVA_FIN.RELACIONAMENTO_TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, SEQUENCIAL_PEDIDO) VALUES (990001, 9101)");
    ASSERT_EQ(checkout.CapturarTransacao("9101", retorno), "OK");
    auto r = fake.requisicoes();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].metodo, "PUT");
    EXPECT_EQ(r[0].caminho, "/api/orders/O1X/capture");
    EXPECT_EQ(r[0].consulta, "amount=123450");
    EXPECT_EQ(historico("OPERACAO"), "V");
    EXPECT_DOUBLE_EQ(valorHistorico(), 1234.5);
    EXPECT_EQ(pedido("CARTAO_SITUACAO"), "A");
    // Now the newest history row holds the invoices' total: the same amount, no parameter.
    fake.servidor().limpaRequisicoes();
    ASSERT_EQ(checkout.CapturarTransacao("9101", retorno), "OK");
    EXPECT_EQ(fake.requisicoes().at(0).consulta, "");
    // More than was sent: refused before any call.
    exec("UPDATE NORVA_FIN.TITULO_RECEBER SET VALOR = 2000 WHERE SEQUENCIAL_TITULO_RECEBER = 990001");
    fake.servidor().limpaRequisicoes();
    EXPECT_EQ(checkout.CapturarTransacao("9101", retorno),
              QStringLiteral("O Valor Total da Nota Fiscal é maior que o Valor enviado para Pagamento Cartão de Crédito, Verifique."));
    EXPECT_TRUE(fake.requisicoes().empty());
}

TEST_F(Cartao, CapturaRecusada)
{
    linkPago();
    // The request itself is answered; the status inside the reply decides whether the capture was
    // made. 6 becomes the error text, and no history row is added.
    fake.statusCaptura(6);
    const QString antes = estado();
    EXPECT_EQ(checkout.CapturarTransacao("9101", retorno), QStringLiteral("Erro ao capturar a transação: Transação em processamento"));
    EXPECT_EQ(estado(), antes);
}

TEST_F(Cartao, CancelamentoEVerificacoes)
{
    // These checks must run before linkPago(), while the order has neither an order number nor a
    // link id.
    EXPECT_EQ(checkout.CancelarTransacao("9101", retorno), QStringLiteral("Order Number Link não gerado para o pedido, Verifique."));
    EXPECT_EQ(checkout.ConsultarLinkPagamento("9101", retorno), QStringLiteral("ID Link Checkout Cielo não localizado, Verifique."));
    EXPECT_EQ(checkout.CriarLinkPagamento("9999", retorno), QStringLiteral("Pedido não foi encontrado, Verifique."));
    linkPago();
    ASSERT_EQ(checkout.CancelarTransacao("9101", retorno), "OK");
    EXPECT_EQ(fake.requisicoes().at(0).caminho, "/api/orders/O1X/void");
    EXPECT_EQ(pedido("CARTAO_SITUACAO"), "C");
    EXPECT_EQ(historico("OPERACAO"), "C");
    EXPECT_EQ(historico("STATUS"), "5");
    EXPECT_EQ(checkout.CancelarTransacao("9101", retorno), QStringLiteral("A Transação já está cancelado no sistema Cielo, Verifique."));
    exec("UPDATE NORVA_FIN.ESPECIE_COBRANCA SET TIPO_INTEGRACAO_API = 2");
    EXPECT_EQ(checkout.CriarLinkPagamento("9101", retorno), QStringLiteral("Espécie de Cobrança não configurada para Checkout Cielo, Verifique."));
}

TEST_F(Cartao, ExcluiOLink)
{
    ASSERT_EQ(checkout.CriarLinkPagamento("9101", retorno), "OK");
    ASSERT_EQ(checkout.ExcluirLinkPagamento("9101", retorno), "OK");
    EXPECT_EQ(fake.requisicoes().back().metodo, "DELETE");
    EXPECT_EQ(pedido("ID_LINK"), "");
    EXPECT_EQ(pedido("URL_LINK"), "");
    EXPECT_EQ(pedido("CARTAO_SITUACAO"), "C");
    EXPECT_EQ(historico("STATUS"), "5");
}

// An id the service gave stays one segment of the path, whatever it holds.
TEST_F(Cartao, IdDoServicoNaoMudaOCaminho)
{
    // Joined as they are, the slashes, question mark and equals sign would change path and query.
    // Escaped they become %2F, %3F and %3D, while the dots stay as they are.
    fake.servidor().proxima(Resposta::json(200, R"({"id":"L1/../../token?x=1","shortUrl":"u","price":100})"));
    ASSERT_EQ(checkout.CriarLinkPagamento("9101", retorno), "OK");
    fake.servidor().proxima(Resposta::json(200, R"({"id":"L1","shortUrl":"u","price":100})"));
    ASSERT_EQ(checkout.ConsultarLinkPagamento("9101", retorno), "OK");
    EXPECT_EQ(fake.requisicoes().back().alvo, "/api/links/L1%2F..%2F..%2Ftoken%3Fx%3D1");
}

// An API without an address counts as switched off. OK comes back though no link was made, so a
// caller cannot read OK as proof of a link.
TEST_F(Cartao, RecursoNaoHabilitadoEhOKSilencioso)
{
    exec("UPDATE NORVA_MAT.INTEGRACAO_API SET URL = NULL");
    EXPECT_EQ(checkout.CriarLinkPagamento("9101", retorno), "OK");
    EXPECT_TRUE(fake.requisicoes().empty());
    EXPECT_EQ(historicos(), 0);
}

// Words are matched without regard to case, in English and Portuguese, and an empty or unknown one
// gives 0. The function needs no object or database, hence a plain TEST.
TEST(CartaoStatus, Textos)
{
    const std::pair<const char*, int> casos[] = {{"pending", 1}, {"PAGO", 2}, {"Denied", 3}, {"EXPIRED", 4}, {"voided", 5},
                                                 {"anulado", 5}, {"NÃO FINALIZADO", 6}, {"authorized", 7}, {"chargeback", 8},
                                                 {"", 0}, {"outro", 0}};
    for (const auto& [t, c] : casos) EXPECT_EQ(TCieloCheckout::RetornaStatusTransacao(QString::fromUtf8(t)), c) << t;
}

}  // namespace
