// The fakes refuse what the real services refuse by their form (credentials, content type,
// the document's head and formats), and a scripted reply does not get a refused request past
// them: a test that scripts a success cannot hide a request the service would turn away.

#include "fakes/monitoramento/FakeRavex.h"
#include "fakes/safetrace/FakeSafeTrace.h"
#include "fakes/webhook/FakeWebhook.h"
#include "platform/net/HttpClient.h"

#include <gtest/gtest.h>

namespace {

using fakes::rest::FakeRestServer;
using fakes::rest::Resposta;
using platform::net::HttpRequest;

// One request and what must come of it. An empty tipo or autorizacao means that the header is not
// sent at all, which is how missing credentials are tried. A refusal is not always an error
// status: SafeTrace refuses a document with 200, so contem is needed to tell it apart.
struct Caso {
    const char* nome;
    QByteArray metodo, caminho, tipo, autorizacao, corpo;
    long status;          // the refusal, or 0 when the request is taken
    QByteArray contem;    // in the refusal's body
};

// Sends the case as it stands and returns the HTTP status; the body goes to corpo, which must not
// be null. The path is joined to the server's address unescaped, so a case can bring its own
// query, as /estados?sigla=GO does.
long envia(FakeRestServer& s, const Caso& c, QByteArray* corpo)
{
    HttpRequest r;
    r.method = c.metodo;
    r.url = s.url() + QString::fromLatin1(c.caminho);
    if (!c.tipo.isEmpty()) r.headers.push_back({"Content-Type", c.tipo});
    if (!c.autorizacao.isEmpty()) r.headers.push_back({"Authorization", c.autorizacao});
    r.body = c.corpo;
    platform::net::HttpClient http;
    const auto resposta = http.send(r);
    *corpo = resposta.body;
    return resposta.status;
}

// Each case once with the fake's own handler and once with a success scripted for every
// request: a refusal is the same both times, a request taken gets the script's reply.
void confere(FakeRestServer& s, std::initializer_list<Caso> casos)
{
    for (const bool roteiro : {false, true}) {
        // Drops any earlier script, so that the first round is answered by the fake's own handler.
        s.limpaRoteiro();
        // 299 is a success status that no row here expects as a refusal, so seeing it proves that
        // the script answered.
        if (roteiro) s.sempre(Resposta::json(299, R"({"status":"OK","message":"roteiro","success":true})"));
        for (const Caso& c : casos) {
            QByteArray corpo;
            const long status = envia(s, c, &corpo);
            const std::string nome = std::string(c.nome) + (roteiro ? " (roteiro)" : "");
            // A taken request is compared in the scripted round only, where the reply is known:
            // 299 means that it passed the checks of form and reached the script.
            if (c.status == 0) {
                if (roteiro) {
                    EXPECT_EQ(status, 299) << nome << " " << corpo.toStdString();
                }
                continue;
            }
            EXPECT_EQ(status, c.status) << nome << " " << corpo.toStdString();
            EXPECT_TRUE(corpo.contains(c.contem)) << nome << " " << corpo.toStdString();
        }
    }
}

const QByteArray kJson = "application/json; charset=UTF-8";

}  // namespace

TEST(FakesEstritos, WebhookConfereCredenciaisTipoECabecalhoDoDocumento)
{
    fakes::webhook::FakeWebhook fake("erp", "s3nh4");
    const QByteArray basic = "Basic " + QByteArray("erp:s3nh4").toBase64();
    const QByteArray outra = "Basic " + QByteArray("erp:errada").toBase64();
    // A complete document for the rows that test something else, so that the body cannot be the
    // cause of their refusal.
    const QByteArray doc = R"({"documento":"Reclassificacao","operacao":"insert","id_integracao":501,"dados":{}})";
    // In the document, operacao must be a word such as insert and not the letter I, id_integracao
    // must be a number (1, not "1") and dados must not be a list. The DELETE row gets 400 and not
    // 405, so that method passes the method check.
    confere(fake.servidor(),
            {
                {"aceito", "POST", "/w", kJson, basic, doc, 0, {}},
                {"senha errada", "POST", "/w", kJson, outra, doc, 401, "unauthorized"},
                {"sem credenciais", "PUT", "/w", kJson, {}, doc, 401, "unauthorized"},
                {"metodo", "GET", "/w", kJson, basic, {}, 405, "method"},
                {"texto", "POST", "/w", "text/plain", basic, doc, 415, "type"},
                {"outro charset", "POST", "/w", "application/json; charset=ISO-8859-1", basic, doc, 415, "type"},
                {"nao e JSON", "POST", "/w", kJson, basic, "{\"documento\":", 400, "JSON invalido"},
                {"sem documento", "POST", "/w", kJson, basic, R"({"operacao":"insert","id_integracao":1})", 400, "documento"},
                {"operacao", "DELETE", "/w", kJson, basic, R"({"documento":"R","operacao":"I","id_integracao":1})", 400, "operacao"},
                {"id texto", "POST", "/w", kJson, basic, R"({"documento":"R","operacao":"update","id_integracao":"1"})", 400,
                 "id_integracao"},
                {"dados lista", "POST", "/w", kJson, basic, R"({"documento":"R","operacao":"update","id_integracao":1,"dados":[]})",
                 400, "dados"},
            });
}

TEST(FakesEstritos, RavexConfereTokenTipoEFormatos)
{
    fakes::ravex::FakeRavex fake("usuario-rvx", "senha-rvx");
    const QByteArray bearer = "Bearer " + fake.token();
    // Numbers travel as text with a decimal point and no thousands mark: 30.5 passes, 30,5 and
    // 1.234,5 are refused. The refusal names the field, so the two bad values sit in different
    // ones.
    const auto tipo = [](const char* peso, const char* cubagem) {
        return QByteArray(R"({"nome":"Truck","peso":")") + peso + R"(","cubagem":")" + cubagem + R"(","tara":"8000"})";
    };
    const auto ponto = [](const char* tipoPessoa) { return QByteArray(R"({"codigo":"41","tipoPessoa":")") + tipoPessoa + "\"}"; };
    // The date sits inside an item of a list, so the check has to go down into nested objects. It
    // needs an offset: 12:30Z and 09:30-03:00 are the same instant and both pass, while 09:30
    // without one is refused.
    const auto pedido = [](const char* data) { return QByteArray(R"({"numero":"8001","itens":[{"dataPedido":")") + data + "\"}]}"; };
    // The /token row has no credentials and still expects 415, not 401: a token is obtained there,
    // and the address does not take JSON.
    confere(fake.servidor(),
            {
                {"tipo aceito", "POST", "/tipos-veiculo", kJson, bearer, tipo("900", "30.5"), 0, {}},
                {"sem token", "POST", "/tipos-veiculo", kJson, {}, tipo("900", "30"), 401, "denied"},
                {"outro token", "GET", "/estados?sigla=GO", {}, "Bearer velho", {}, 401, "denied"},
                {"token por formulario", "POST", "/token", "application/json", {}, "{}", 415, "grant"},
                {"corpo em texto", "POST", "/tipos-veiculo", "text/plain", bearer, tipo("900", "30"), 415, "media type"},
                {"virgula decimal", "POST", "/tipos-veiculo", kJson, bearer, tipo("900", "30,5"), 400, "Formato inv\xc3\xa1lido: cubagem"},
                {"milhar", "POST", "/tipos-veiculo", kJson, bearer, tipo("1.234,5", "30"), 400, "Formato inv\xc3\xa1lido: peso"},
                {"pessoa F", "POST", "/pontos-referencia", kJson, bearer, ponto("F"), 0, {}},
                {"pessoa X", "POST", "/pontos-referencia", kJson, bearer, ponto("X"), 400, "tipoPessoa"},
                {"pessoa vazia", "POST", "/pontos-referencia", kJson, bearer, ponto(""), 400, "tipoPessoa"},
                {"hora com Z", "POST", "/pedidos", kJson, bearer, pedido("2026-12-16T12:30:00.000Z"), 0, {}},
                {"hora com deslocamento", "POST", "/pedidos", kJson, bearer, pedido("2026-12-16T09:30:00-03:00"), 0, {}},
                {"hora sem deslocamento", "POST", "/pedidos", kJson, bearer, pedido("2026-12-16T09:30:00"), 400, "dataPedido"},
                {"hora local", "POST", "/pedidos", kJson, bearer, pedido("16/12/2026 09:30:00"), 400, "dataPedido"},
            });
}

// Wrong credentials get 401, but a refused document gets 200 with FALHA in the body, so a client
// that looked at the status alone would take it for a success.
TEST(FakesEstritos, SafeTraceConfereCredenciaisEHorasEmUtc)
{
    fakes::safetrace::FakeSafeTrace fake("st", "pw");
    const QByteArray basic = "Basic " + QByteArray("st:pw").toBase64();
    const auto xml = [](const char* desossa, const char* cnpj) {
        return QByteArray("<pedido><numeroPedido>9101</numeroPedido><caixas><caixa><dataDesossa>") + desossa +
               "</dataDesossa><cnpjDestino>" + cnpj + "</cnpjDestino></caixa></caixas></pedido>";
    };
    // Here the comma marks thousands and the point decimals: 1,012.345 is taken, 1012,345 is
    // refused.
    const auto peso = [](const char* valor) {
        return QByteArray("<pedido><numeroPedido>9101</numeroPedido><caixas><caixa><pesoLiquidoProduto>") + valor +
               "</pesoLiquidoProduto></caixa></caixas></pedido>";
    };
    const QByteArray tipo = "text/xml; charset=windows-1252";
    // A date needs the UTC mark with or without a time, and the CNPJ goes as 14 bare digits. Since
    // refused documents give 200 and the script 299, a script that got in first would still be
    // seen.
    confere(fake.servidor(),
            {
                {"aceito", "POST", "/", tipo, basic, xml("2026-12-01 09:30:00 UTC", "12345678000195"), 0, {}},
                {"so a data", "POST", "/", tipo, basic, xml("2026-11-28 UTC", "12345678000195"), 0, {}},
                {"senha errada", "POST", "/", tipo, "Basic " + QByteArray("st:x").toBase64(), xml("2026-12-01 UTC", "1"), 401,
                 "FALHA"},
                {"hora sem UTC", "POST", "/", tipo, basic, xml("2026-12-01 06:30:00", "12345678000195"), 200,
                 "FALHA: formato invalido em dataDesossa"},
                {"CNPJ com mascara", "POST", "/", tipo, basic, xml("2026-12-01 UTC", "12.345.678/0001-95"), 200,
                 "FALHA: formato invalido em cnpjDestino"},
                {"dois pedidos", "POST", "/", tipo, basic, "<l><pedido/><pedido/></l>", 200, "FALHA: estrutura"},
                {"peso no formato", "POST", "/", tipo, basic, peso("1,012.345"), 0, {}},
                {"peso com virgula decimal", "POST", "/", tipo, basic, peso("1012,345"), 200,
                 "FALHA: formato invalido em pesoLiquidoProduto"},
            });
}
