/*
 * Checks the pieces that the integrations share: classes of operation and status, error and head
 * JSON, masking of secrets, UTC times, and the lookup of APIs and resources. The pure functions
 * run as plain tests; the others use the Console fixture and its database. GravaLogIntegracao
 * brings the pieces together: it finds the resource, classes the status, masks the texts, writes
 * the log row and updates the resource's last message. The API and its resource must therefore be
 * registered before a call is logged. The webhook variant chains pending rows, the checkout
 * variant does not.
 */
#include "integrations/IntegracaoConsole.h"
#include "integrations/IntegracaoFixture.h"

#include <gtest/gtest.h>

#include <ctime>

using namespace integrations;

namespace {

class Console : public testsupport::IntegracaoFixture {};

// The capital letter picks the index, and Delete counts as D; a small i or an empty text falls to
// 4, PATCH. The names sent in documents have no word for a query or a patch, so both become
// update.
TEST(ConsoleOperacoes, LetrasPalavrasENomes)
{
    struct Caso {
        const char* op;
        int indice;
        const char* palavra;
        const char* nome;
    };
    const Caso casos[] = {
        {"I", 0, "INCLUSÃO", "insert"}, {"U", 1, "ALTERAÇÃO", "update"}, {"G", 2, "CONSULTA", "update"},
        {"D", 3, "EXCLUSÃO", "delete"}, {"i", 4, "PATCH", "update"},     {"", 4, "PATCH", "update"},
        {"Delete", 3, "EXCLUSÃO", "delete"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(IndiceOperacao(c.op), c.indice) << c.op;
        EXPECT_EQ(PalavraOperacao(IndiceOperacao(c.op)), QString::fromUtf8(c.palavra)) << c.op;
        EXPECT_EQ(RetornaOperacao(c.op), c.nome) << c.op;
    }
    EXPECT_EQ(Identificador(0, "InsereSMP"), QStringLiteral("InsereSMP INCLUSÃO"));
    EXPECT_EQ(Identificador(2, ""), QStringLiteral("CONSULTA"));
}

TEST(ConsoleOperacoes, ClassesDeStatus)
{
    const QString concluida = "Integração Concluida", cliente = "Integração Pendente (Cliente)",
                  servidor = "Integração Pendente (Servidor)", desconhecido = "ERRO DESCONHECIDO",
                  recusada = "Conexão Recusada (Servidor não está online)", falha = "Integração Pendente (Falha)";
    struct Caso {
        int status;
        VarianteLog v;
        QString situacao;
        int resolve;
    };
    // The statuses stand on both sides of each bound: 200 to 299 is concluded, 300 to 414 the
    // client's, 500 to 511 the server's, and 199, 415, 499 and 512 are unknown. 10061 and 999
    // depend on the variant: the first is a refused connection for Webhook but unknown for
    // Monitoramento, the second a failure for Monitoramento but unknown for Checkout.
    const Caso casos[] = {
        {200, VarianteLog::Webhook, concluida, 0},      {299, VarianteLog::Checkout, concluida, 0},
        {300, VarianteLog::Webhook, cliente, 1},        {414, VarianteLog::Webhook, cliente, 1},
        {415, VarianteLog::Webhook, desconhecido, 1},   {499, VarianteLog::Checkout, desconhecido, 1},
        {500, VarianteLog::Checkout, servidor, 1},      {511, VarianteLog::Webhook, servidor, 1},
        {512, VarianteLog::Webhook, desconhecido, 1},   {199, VarianteLog::Webhook, desconhecido, 1},
        {0, VarianteLog::Checkout, desconhecido, 1},    {10061, VarianteLog::Webhook, recusada, 1},
        {10061, VarianteLog::Monitoramento, desconhecido, 1}, {999, VarianteLog::Monitoramento, falha, 1},
        {999, VarianteLog::Checkout, desconhecido, 1},
    };
    for (const auto& c : casos) {
        const ClasseStatus k = ClassificaStatus(c.status, c.v);
        EXPECT_EQ(k.situacao, c.situacao) << c.status;
        EXPECT_EQ(k.resolve, c.resolve) << c.status;
    }
    EXPECT_EQ(ClassificaStatus(201, VarianteLog::Webhook).ultimaMensagem, QStringLiteral("Integração OK"));
    EXPECT_EQ(ClassificaStatus(10061, VarianteLog::Checkout).ultimaMensagem, QStringLiteral("Não Houve Integração"));
    EXPECT_EQ(ClassificaStatus(404, VarianteLog::Checkout).ultimaMensagem, QStringLiteral("Integração com pendências"));
    EXPECT_TRUE(ClassificaStatus(999, VarianteLog::Monitoramento).ultimaMensagem.isEmpty());
}

TEST(ConsoleOperacoes, JsonDeErro)
{
    // errorCode is the text 404 here and in the last case below: the function is given only the
    // message, so it cannot carry the real status.
    EXPECT_EQ(RetornaJsonErro("URL API não informado."),
              QStringLiteral("{\"errorCode\": \"404\", \"status\": \"Erro\", \"message\": \"URL API não informado.\"}"));
    // The id comes in as text and goes out as a number, and the fields keep this order.
    EXPECT_EQ(RetornaHeadJson("Reclassificacao", "insert", "501").toJson(),
              R"({"documento":"Reclassificacao","operacao":"insert","id_integracao":501})");
    EXPECT_EQ(RetornaJsonErro("a \"b\""), QStringLiteral("{\"errorCode\": \"404\", \"status\": \"Erro\", \"message\": \"a \\\"b\\\"\"}"));
}

TEST(ConsoleOperacoes, SegredosMascarados)
{
    // Four rules meet in one text: a secret field is known by its name in either case, the escaped
    // quote in Senha does not end the value, a listed secret is found in free text, and so is what
    // follows Bearer. token_type is kept.
    const QString t = MascaraSegredos(
        R"({"access_token":"abc.def","token_type":"bearer","Senha": "x\"y","user":"joao"} chave s3cr3t Bearer eyJhbGciOi)",
        {"s3cr3t"});
    EXPECT_EQ(t, QStringLiteral(R"({"access_token":"****","token_type":"bearer","Senha": "****","user":"joao"} chave **** Bearer ****)"));
}

// A secret is masked whatever its form: a short one, or one sent as a number (a token stored
// as "007" travels as 7), under the name it is sent by, in JSON and in a SOAP body alike.
TEST(ConsoleOperacoes, SegredosCurtosOuNumericosMascarados)
{
    struct Caso {
        const char* texto;
        QStringList segredos;
        const char* esperado;
    };
    // A short secret is masked only where the name marks it as one: 12 under senha goes, 12 under
    // valor stays, so ordinary numbers remain readable. The longer 007123 is masked even under
    // codigo and without its zeros. tokenTipo shows that a name beginning with token is not
    // enough.
    const Caso casos[] = {
        {R"(<s:Body><InsereSMP><token>7</token><placa>ABC1D23</placa></InsereSMP></s:Body>)", {"007"},
         R"(<s:Body><InsereSMP><token>****</token><placa>ABC1D23</placa></InsereSMP></s:Body>)"},
        {R"(<a:Senha xmlns:a="x">12</a:Senha><valor>12</valor>)", {"12"}, R"(<a:Senha xmlns:a="x">****</a:Senha><valor>12</valor>)"},
        {R"({"token": 7, "pedido": 7})", {"007"}, R"({"token": ****, "pedido": 7})"},
        {R"({"senha":12,"valor":12})", {"12"}, R"({"senha":****,"valor":12})"},
        {R"(<tokenTipo>bearer</tokenTipo>)", {}, R"(<tokenTipo>bearer</tokenTipo>)"},
        // A form body and a URL's query, a short secret among them.
        {"password=ab&username=erp&grant_type=password", {"ab"}, "password=****&username=erp&grant_type=password"},
        {"GET /rotas?token=12&id=12", {"12"}, "GET /rotas?token=****&id=12"},
        // A stored "007123" sent as 7123 under another name; a secret percent-encoded.
        {R"({"codigo":7123})", {"007123"}, R"({"codigo":****})"},
        {"https://a.example/x?chave=p%40ss%20w0rd", {"p@ss w0rd"}, "https://a.example/x?chave=****"},
        // Basic credentials whatever their length ("a:b").
        {"Authorization: Basic YTpi", {}, "Authorization: Basic ****"},
    };
    for (const Caso& c : casos) EXPECT_EQ(MascaraSegredos(QString::fromUtf8(c.texto), c.segredos), QString::fromUtf8(c.esperado));
}

// SafeTrace reads its times as UTC: the database's local text is converted, a date alone is
// a day and keeps it.
TEST(ConsoleOperacoes, TextoUtc)
{
    // TZ belongs to the whole process, so it is saved and put back; otherwise later tests would
    // run in this zone.
    const QByteArray zona = qgetenv("TZ");
    // In this POSIX form the number is the hours to add to local time to reach UTC: 3 here, with
    // no daylight saving. tzset() then makes the C library read it.
    qputenv("TZ", "<-03>3");
    tzset();
    // The results are taken before the zone is put back and compared afterwards, so a failed check
    // cannot leave the zone changed.
    const QString manha = TextoUtc("2026-12-01 06:30:00"), noite = TextoUtc("2026-12-31 22:15:00"), dia = TextoUtc("2026-11-28"),
                  nada = TextoUtc("");
    // A null value means that TZ was not set, which differs from set but empty, so the variable is
    // removed again.
    if (zona.isNull()) qunsetenv("TZ");
    else qputenv("TZ", zona);
    tzset();
    EXPECT_EQ(manha, QStringLiteral("2026-12-01 09:30:00 UTC"));
    // 22:15 plus 3 hours is 01:15 on the next day, which here carries over into a new month and
    // year.
    EXPECT_EQ(noite, QStringLiteral("2027-01-01 01:15:00 UTC"));
    EXPECT_EQ(dia, QStringLiteral("2026-11-28 UTC"));
    EXPECT_TRUE(nada.isEmpty());
}

TEST_F(Console, EnderecoSemUmaBarraFinal)
{
    api(1, "QuilloraWebhooks", "https://a.example/api/");
    api(2, "Checkout", "https://b.example//");
    api(3, "Sem", "");
    EXPECT_EQ(LeApiPorNome("quillorawebhooks").url, QStringLiteral("https://a.example/api"));
    EXPECT_EQ(LeApiPorId(2).url, QStringLiteral("https://b.example/"));
    // Being found and having an address are separate: an empty URL still belongs to a registered
    // API, so a caller must look at both.
    EXPECT_TRUE(LeApiPorId(3).encontrada);
    EXPECT_TRUE(LeApiPorId(3).url.isEmpty());
    EXPECT_FALSE(LeApiPorNome("Quillora").encontrada);   // the read is by the exact name
}

TEST_F(Console, RecursosEServicos)
{
    api(1, "QuilloraWebhooks", "https://a.example");
    // A decoy: its name contains the wanted one and it has a resource of the same name, so a
    // search by part of the name could return outro/caminho.
    api(5, "Integracao QuilloraWebhooks Prod", "https://c.example");
    recurso(5, 5, "Reclassificacao", "outro/caminho");
    api(2, "Checkout", "https://b.example");
    api(3, "Sem Url", "");
    recurso(1, 1, "Reclassificacao", "webhooks/reclassificacao");
    recurso(2, 2, "CriarLinkPagamento", "links");
    recurso(3, 3, "Token", "token");
    recurso(4, 2, "Token", "");
    EXPECT_TRUE(RecursoHabilitado(QStringLiteral("quillorawebhooks"), "RECLASSIFICACAO"));
    EXPECT_FALSE(RecursoHabilitado(QStringLiteral("Outra"), "Reclassificacao"));
    EXPECT_FALSE(RecursoHabilitado(QStringLiteral("Webhooks"), "Reclassificacao"));   // the exact name only
    // The type of the first argument chooses the lookup: text is the API's name, a number its id.
    EXPECT_TRUE(RecursoHabilitado(2.0, "criarlinkpagamento"));
    EXPECT_FALSE(RecursoHabilitado(1.0, "CriarLinkPagamento"));
    EXPECT_FALSE(RecursoHabilitado(3.0, "Token"));   // the API has no address
    EXPECT_EQ(RetornaNomeServico(QStringLiteral("QuilloraWebhooks"), "Reclassificacao"), QStringLiteral("webhooks/reclassificacao"));
    EXPECT_EQ(RetornaNomeServico(2.0, "CriarLinkPagamento"), QStringLiteral("links"));
    // An unknown resource gives back the name asked for, so the result alone does not tell whether
    // a row exists.
    EXPECT_EQ(RetornaNomeServico(2.0, "Nenhum"), QStringLiteral("Nenhum"));
    EXPECT_EQ(RetornaNomeServico(2.0, "Token"), QStringLiteral("Token"));   // no path: the name
    EXPECT_EQ(RetornaNomeRecurso(QStringLiteral("QuilloraWebhooks"), "WEBHOOKS/RECLASSIFICACAO"), QStringLiteral("Reclassificacao"));
    EXPECT_EQ(RetornaNomeRecurso(QStringLiteral("QuilloraWebhooks"), "outro"), QStringLiteral("outro"));
}

TEST_F(Console, SequenciaAusente)
{
    try {
        RetornaSequencia("norva_mat.sq_nao_existe");
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Sequence norva_mat.sq_nao_existe não existe!"));
    }
}

// Three failed calls and then a success for one resource, identificador and key: each row
// points at the one after it, none stays pending, and the resource's pointer and last message
// tell the last call's outcome.
TEST_F(Console, WebhookEncadeiaPendencias)
{
    api(1, "QuilloraWebhooks", "https://a.example");
    recurso(7, 1, "Reclassificacao", "webhooks/reclassificacao");
    ChamadaLog c;
    c.indiceOperacao = 3;
    c.chave = "501";
    c.envio = "{}";
    // 10061 is no HTTP status, yet a refused connection also leaves a row and takes its place in
    // the chain.
    for (int status : {500, 404, 10061, 200}) {
        c.status = status;
        c.retorno = QStringLiteral("r%1").arg(status);
        // This variant finds the resource by the API's name and the resource's path, not by the
        // resource's own name.
        GravaLogIntegracao({.variante = VarianteLog::Webhook, .api = "QuilloraWebhooks", .recurso = "webhooks/reclassificacao"}, c);
        if (status == 500) {
            EXPECT_EQ(scalar("SELECT ULTIMA_MENSAGEM FROM NORVA_MAT.INTEGRACAO_RECURSO").toString(),
                      QStringLiteral("Integração com pendências"));
            // Plants a mark after the first call, so that the last check on the pointer shows a
            // later call wrote it anew.
            exec("UPDATE NORVA_MAT.INTEGRACAO_RECURSO SET PONTEIRO_INTEGRACAO = 'primeiro'");
        }
    }
    ASSERT_EQ(linhasLog(), 4);
    for (int id = 1; id <= 3; ++id) {
        // A row points to the very next call, not to the success that ended the chain: 1 to 2, 2
        // to 3, 3 to 4.
        EXPECT_EQ(logTexto("ID_RESOLVE_INTEGRACAO", id), QString::number(id + 1));
        EXPECT_EQ(logTexto("RESOLVE_INTEGRACAO", id), "0");
    }
    EXPECT_EQ(logTexto("RESOLVE_INTEGRACAO", 4), "0");
    EXPECT_EQ(logTexto("SITUACAO", 3), QStringLiteral("Conexão Recusada (Servidor não está online)"));
    EXPECT_EQ(logTexto("SITUACAO", 4), QStringLiteral("Integração Concluida"));
    EXPECT_EQ(logTexto("IDENTIFICADOR", 4), QStringLiteral("EXCLUSÃO"));
    EXPECT_EQ(logTexto("JSON_RETORNO", 2), "r404");
    EXPECT_EQ(scalar("SELECT ULTIMA_MENSAGEM FROM NORVA_MAT.INTEGRACAO_RECURSO").toString(), QStringLiteral("Integração OK"));
    EXPECT_NE(scalar("SELECT PONTEIRO_INTEGRACAO FROM NORVA_MAT.INTEGRACAO_RECURSO").toString(), QStringLiteral("primeiro"));
    // Another key starts a chain of its own.
    c.chave = "502";
    c.status = 500;
    GravaLogIntegracao({.variante = VarianteLog::Webhook, .api = "QuilloraWebhooks", .recurso = "webhooks/reclassificacao"}, c);
    // A failure with nothing after it stays pending. Row 4 was concluded under another key, so it
    // is not tied to this one.
    EXPECT_EQ(logTexto("RESOLVE_INTEGRACAO", 5), "1");
    EXPECT_EQ(logTexto("ID_RESOLVE_INTEGRACAO", 4), "");
}

TEST_F(Console, WebhookSemRecursoNaoGrava)
{
    api(1, "QuilloraWebhooks", "https://a.example");
    ChamadaLog c;
    c.status = 200;
    // With no resource at that path there is nothing to hang the row on: the webhook log is
    // skipped without raising.
    GravaLogIntegracao({.variante = VarianteLog::Webhook, .api = "QuilloraWebhooks", .recurso = "nada"}, c);
    EXPECT_EQ(linhasLog(), 0);
}

TEST_F(Console, CheckoutGravaSempreEMascara)
{
    api(2, "Checkout", "https://b.example", "cliente", "segredo-do-cliente");
    recurso(3, 2, "CriarLinkPagamento", "links");
    ChamadaLog c;
    c.indiceOperacao = 0;
    c.chave = "9101";
    c.envio = R"({"price":"100"})";
    // Two secrets of different kinds: token is found by its field's name, segredo-do-cliente by
    // the list in c.segredos.
    c.retorno = R"({"id":"L1","token":"tk-123456"} segredo-do-cliente)";
    c.status = 201;
    c.segredos = {"segredo-do-cliente"};
    GravaLogIntegracao({.variante = VarianteLog::Checkout, .idApi = 2, .recurso = "criarlinkpagamento"}, c);
    c.status = 500;
    GravaLogIntegracao({.variante = VarianteLog::Checkout, .idApi = 2, .recurso = "CriarLinkPagamento"}, c);
    ASSERT_EQ(linhasLog(), 2);
    EXPECT_EQ(logTexto("JSON_RETORNO", 1), QStringLiteral(R"({"id":"L1","token":"****"} ****)"));
    EXPECT_EQ(logTexto("MENSAGEM_RETORNO", 1), logTexto("JSON_RETORNO", 1));
    EXPECT_EQ(logTexto("JSON_ENVIO", 1), QStringLiteral(R"({"price":"100"})"));
    EXPECT_EQ(logTexto("ID_RESOLVE_INTEGRACAO", 1), "");   // no chaining
    EXPECT_EQ(logTexto("RESOLVE_INTEGRACAO", 1), "0");
    // Both calls have the same key but stay unlinked: row 1 points nowhere, and row 2 is pending
    // on its own.
    EXPECT_EQ(logTexto("RESOLVE_INTEGRACAO", 2), "1");
    EXPECT_EQ(scalar("SELECT ULTIMA_MENSAGEM FROM NORVA_MAT.INTEGRACAO_RECURSO").toString(), QStringLiteral("Integração com pendências"));
    EXPECT_FALSE(scalar("SELECT PONTEIRO_INTEGRACAO FROM NORVA_MAT.INTEGRACAO_RECURSO").toString().isEmpty());
    // Another API's resource of that name is not this one: nothing logged, nothing raised.
    GravaLogIntegracao({.variante = VarianteLog::Checkout, .idApi = 9, .recurso = "CriarLinkPagamento"}, c);
    EXPECT_EQ(linhasLog(), 2);
}

}  // namespace
