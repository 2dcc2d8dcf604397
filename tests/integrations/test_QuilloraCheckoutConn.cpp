/*
 * Drives the checkout REST connection against a fake HTTP server and checks the request on the
 * wire, the reply text, the HTTP status and the integration log row. The fixtures store API row 4
 * and its resource in the test database, and a short helper resets the status and then calls
 * RequestJson. Which answer the fake is given, queued once or standing, decides the branch under
 * test. A second fixture repeats the exchange over https, with the authority file written and
 * named in the environment before the call. A table of small documents covers the JSON field
 * search alone.
 */
#include "fakes/checkout/FakeCheckout.h"
#include "integrations/IntegracaoConsole.h"
#include "integrations/IntegracaoFixture.h"
#include "platform/data/Errors.h"
#include "integrations/QuilloraCheckout.API.Conn.h"
#include "platform/json/OrderedJson.h"
#include "erp/PkiTeste.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace integrations;
using fakes::rest::Resposta;

namespace {

class CheckoutConn : public testsupport::IntegracaoFixture {
protected:
    CheckoutConn()
    {
        api(4, "Checkout Cartao", fake.url(), "cliente-id", "cliente-segredo");
        // The token is stored with a space on each side; the Bearer header is expected as "Bearer
        // tk-999", so it must be trimmed before use.
        exec("UPDATE NORVA_MAT.INTEGRACAO_API SET TOKEN = ' tk-999 ' WHERE ID_INTEGRACAO_API = 4");
        recurso(1, 4, "ConsultarLinkPagamento", "links");
    }

    // Returns RequestJson's own text, "OK" or a JSON error, and leaves the reply in retorno and
    // the HTTP code in status. retorno isn't cleared here, so only status starts fresh on each
    // call.
    QString chama(const QString& op, const QString& servico, const QString& parametro, TAutenticacao a,
                  bool vigencia = false, bool vigente = false, const QString& recurso = "ConsultarLinkPagamento")
    {
        platform::json::Object corpo;
        // "b" goes in before "a" on purpose: the expected body {"b":1,"a":"x"} fails if the keys
        // are sorted on the way out.
        corpo.insert("b", 1).insert("a", "x");
        status = 0;
        return conn.RequestJson("4", op, servico, recurso, "9101", corpo, parametro, status, retorno, op, a, vigencia, vigente);
    }

    fakes::checkout::FakeCheckout fake{"cliente-id", "cliente-segredo"};
    TQuilloraCheckoutConn conn;
    int status = 0;
    QString retorno;
};

TEST_F(CheckoutConn, MetodoCaminhoCabecalhosECorpo)
{
    fake.servidor().sempre(Resposta::json(200, R"({"ok":1})"));
    struct Caso {
        const char* op;
        TAutenticacao a;
        const char* metodo;
    };
    // The operation letter is case-sensitive: "I" gives POST while "i" gives PATCH.
    const Caso casos[] = {{"I", TAutenticacao::BASIC, "POST"}, {"U", TAutenticacao::OAUTH2, "PUT"},
                          {"G", TAutenticacao::OAUTH2, "GET"}, {"D", TAutenticacao::OAUTH2, "DELETE"},
                          {"i", TAutenticacao::OAUTH2, "PATCH"}};
    for (const auto& c : casos) {
        // Without this, the second case would see two requests and r[0] would still be the first
        // case's POST.
        fake.servidor().limpaRequisicoes();
        EXPECT_EQ(chama(c.op, "links", "p/q", c.a), "OK") << c.op;
        const auto r = fake.requisicoes();
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].metodo, c.metodo);
        EXPECT_EQ(r[0].caminho, "/api/links/p/q");   // a parameter holding "/" goes unchanged
        // A GET carries no body on the wire.
        EXPECT_EQ(r[0].corpo, QByteArray(c.metodo) == "GET" ? QByteArray() : QByteArray(R"({"b":1,"a":"x"})"));
        EXPECT_EQ(r[0].cabecalho("Content-Type"), "application/json");
        EXPECT_EQ(r[0].cabecalho("Authorization"),
                  c.a == TAutenticacao::BASIC ? "Basic " + QByteArray("cliente-id:cliente-segredo").toBase64() : "Bearer tk-999");
        EXPECT_EQ(status, 200);
        EXPECT_EQ(retorno, R"({"ok":1})");
    }
    // Only the fake's requests are cleared in the loop, so the log holds one row per call and row
    // 5 is the "i" case.
    EXPECT_EQ(linhasLog(), 5);
    EXPECT_EQ(logTexto("IDENTIFICADOR", 5), "PATCH");
    EXPECT_EQ(logTexto("JSON_ENVIO", 1), R"({"b":1,"a":"x"})");
}

TEST_F(CheckoutConn, SemEnderecoStatus500)
{
    // The missing address is caught before any exchange: the fake sees nothing, yet status becomes
    // 500 and a row is logged as pending on the server side.
    exec("UPDATE NORVA_MAT.INTEGRACAO_API SET URL = NULL");
    const QString erro = RetornaJsonErro("URL API não informado.");
    EXPECT_EQ(chama("G", "links", "", TAutenticacao::OAUTH2), erro);
    EXPECT_EQ(status, 500);
    EXPECT_EQ(retorno, erro);
    ASSERT_EQ(linhasLog(), 1);
    EXPECT_EQ(logTexto("SITUACAO", 1), QStringLiteral("Integração Pendente (Servidor)"));
    EXPECT_TRUE(fake.requisicoes().empty());
}

TEST_F(CheckoutConn, ErrosDoServico)
{
    struct Caso {
        Resposta r;
        QString situacao;
    };
    // The status class picks the log text: a server error is pending on the server, 401 and 404 on
    // the client.
    const Caso casos[] = {{Resposta::erroServidor(), "Integração Pendente (Servidor)"},
                          {Resposta::naoAutorizado(), "Integração Pendente (Cliente)"},
                          {Resposta::json(404, "nao achei"), "Integração Pendente (Cliente)"}};
    // Log rows are read by number from 1, one for each case.
    int id = 0;
    for (const auto& c : casos) {
        fake.servidor().proxima(c.r);
        EXPECT_EQ(chama("G", "links", "L1", TAutenticacao::OAUTH2), RetornaJsonErro("Erro ao executar " + QString::fromUtf8(c.r.corpo)));
        EXPECT_EQ(status, c.r.status);
        EXPECT_EQ(retorno.toUtf8(), c.r.corpo);   // the reply is kept
        EXPECT_EQ(logTexto("SITUACAO", ++id), c.situacao);
    }
}

TEST_F(CheckoutConn, FalhaDaTrocaMantemOStatusDoChamador)
{
    qputenv("NORVA_INTEGRACAO_TEMPO_LIMITE", "400");
    // The reply is held back for 10000 ms against a limit of 400, so the exchange ends with no
    // HTTP status. status then keeps the 0 set by the helper, and the error text has nothing after
    // its prefix.
    fake.servidor().proxima(Resposta::atrasada(10000));
    EXPECT_EQ(chama("G", "links", "L1", TAutenticacao::OAUTH2), RetornaJsonErro("Erro ao executar "));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(logTexto("SITUACAO", 1), QStringLiteral("ERRO DESCONHECIDO"));
    EXPECT_EQ(logTexto("JSON_RETORNO", 1), RetornaJsonErro("Erro ao executar "));
}

TEST_F(CheckoutConn, PedidoExpirado)
{
    // A 404 with an empty body, asked with vigencia true and vigente false, is turned into a
    // made-up "EXPIRED" order and "OK". The log still keeps the raw outcome: a client error with
    // an empty reply.
    fake.servidor().sempre(Resposta::json(404, ""));
    EXPECT_EQ(chama("G", "links", "L1/payments", TAutenticacao::OAUTH2, true, false), "OK");
    const auto o = platform::json::parseObject(retorno.toUtf8());
    ASSERT_TRUE(o);
    EXPECT_EQ(o->pairs().front().first, "$id");
    EXPECT_EQ(o->value("orders").array().items().front().object().value("payment").object().value("status").toText(), "EXPIRED");
    EXPECT_EQ(logTexto("SITUACAO", 1), QStringLiteral("Integração Pendente (Cliente)"));
    EXPECT_EQ(logTexto("JSON_RETORNO", 1), "");
    // Still current, or a body: an error.
    EXPECT_EQ(chama("G", "links", "L1/payments", TAutenticacao::OAUTH2, true, true), RetornaJsonErro("Erro ao executar "));
    fake.servidor().sempre(Resposta::json(404, "x"));
    EXPECT_EQ(chama("G", "links", "L1/payments", TAutenticacao::OAUTH2, true, false), RetornaJsonErro("Erro ao executar x"));
}

TEST_F(CheckoutConn, SemRecursoNaoRegistra)
{
    // An empty resource name still sends the request but writes no log row.
    fake.servidor().sempre(Resposta::json(200, "{}"));
    EXPECT_EQ(chama("I", "token", "", TAutenticacao::BASIC, false, false, ""), "OK");
    EXPECT_EQ(linhasLog(), 0);
}

TEST_F(CheckoutConn, ChaveNaoNumerica)
{
    EXPECT_THROW(conn.RetornaNomeServico("x", "ConsultarLinkPagamento"), platform::data::ConversionError);
    EXPECT_EQ(conn.RetornaNomeServico("4", "ConsultarLinkPagamento"), "links");
}

TEST(CamposJson, BuscaEmProfundidade)
{
    struct Caso {
        const char* json;
        const char* campo;
        QString esperado;
    };
    // The search goes depth first and ignores case and spaces around a key, so "Id " matches "id".
    // An empty nested value doesn't end it: {"a":{"id":""},"id":7} gives "7". An array does: with
    // "a" as [] or [1], the later id is not reached and the result is empty. Broken JSON and a
    // top-level array also give empty text.
    const Caso casos[] = {
        {R"({"a":{"id":""},"id":7})", "ID", "7"},
        {R"({"a":[],"id":7})", "ID", ""},
        {R"({"a":[1],"id":7})", "ID", ""},
        {R"({"a":[{"x":{"Id ":"9"}}],"id":7})", "id", "9"},
        {R"({"nome":"Açaí"})", "nome", "Açaí"},   // the text keeps its accents
        {R"({"message":"Rota não encontrada \u00e9"})", "message", "Rota não encontrada é"},
        {R"([{"id":1}])", "id", ""},
        {R"({"id":)", "id", ""},
        {R"({"x":1})", "id", ""},
        {R"({"a":{"b":{"id":""},"id":"3"}})", "id", "3"},
    };
    for (const auto& c : casos) EXPECT_EQ(getCamposJsonString(QString::fromUtf8(c.json), c.campo), c.esperado) << c.json;
}

}  // namespace

namespace {

// Over https the service's certificate is checked against the authorities the settings name.
class CheckoutTls : public testsupport::IntegracaoFixture {
protected:
    CheckoutTls()
    {
        const QString arquivo = dir.filePath("ca.pem");
        QFile f(arquivo);
        f.open(QIODevice::WriteOnly);
        f.write(ac.certificado);
        f.close();
        // The variable must name the finished file before the first call, hence the write and
        // close above.
        qputenv("NORVA_INTEGRACAO_CA_BUNDLE", QFile::encodeName(arquivo));
        api(4, "Checkout", fake.url(), "cliente-id", "cliente-segredo");
        recurso(1, 4, "Token", "token");
    }
    // The environment outlives the fixture, while the directory holding the bundle is deleted with
    // it.
    ~CheckoutTls() override { qunsetenv("NORVA_INTEGRACAO_CA_BUNDLE"); }

    QString chama()
    {
        status = 0;
        return conn.RequestJson("4", "I", "token", "Token", "1", platform::json::Object(), "", status, retorno, "I",
                                TAutenticacao::BASIC);
    }

    QTemporaryDir dir;
    // Declaration order matters from here to fake: the authority signs the server certificate, tls
    // takes that certificate, and fake receives a pointer to tls, which must therefore be built
    // before it and destroyed after it.
    erp::ParPem ac = erp::criaAutoridadeTeste("AC integracoes");
    erp::ParPem certificado = erp::emiteCertificadoTeste(ac, "127.0.0.1", erp::UsoCertificado::Servidor);
    fakes::rest::CertificadoServidor tls{certificado.certificado, certificado.chave};
    fakes::checkout::FakeCheckout fake{"cliente-id", "cliente-segredo", &tls};
    TQuilloraCheckoutConn conn;
    int status = 0;
    QString retorno;
};

TEST_F(CheckoutTls, ServidorConfiavel)
{
    ASSERT_TRUE(fake.url().startsWith("https://"));
    EXPECT_EQ(chama(), "OK");
    // 201 counts as success, like 200.
    EXPECT_EQ(status, 201);
    EXPECT_TRUE(retorno.contains("access_token"));
    EXPECT_EQ(logTexto("JSON_RETORNO", 1).contains(fake.ultimoToken()), false);   // the token is masked in the log
}

TEST_F(CheckoutTls, ServidorDesconhecidoRecusado)
{
    const erp::ParPem outra = erp::criaAutoridadeTeste("Outra AC");
    // The server keeps the certificate signed by the first authority while the bundle now names
    // another, so the handshake fails before any HTTP request and status stays 0.
    QFile f(dir.filePath("ca.pem"));
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(outra.certificado);
    f.close();
    EXPECT_EQ(chama(), RetornaJsonErro("Erro ao executar "));
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(fake.requisicoes().empty());
}

}  // namespace
