/*
 * Sends a JSON document to an address kept in the integration console and turns the outcome into a
 * log row and a result. RequestJson looks up the API, sends the request, has JulgaRespostaWebhook
 * decide whether the reply counts as a success, logs the call, and then returns or throws. A
 * missing address, a redirect and an HTTP error status come back as text, while network failures
 * and replies judged as failed are raised as EWebhook. The other TConexao methods pass through to
 * free functions of the same name.
 */
#include "integrations/Webhooks.API.Conn.h"

#include "integrations/ConfiguracaoRede.h"
#include "integrations/IntegracaoConsole.h"
#include "platform/data/Database.h"
#include "platform/data/Errors.h"

#include <QUrl>

namespace integrations {

using platform::net::NetError;

// Checks only that the database can be found; the pointer is not kept. Whoever creates a TConexao
// must expect a DataError from the construction itself.
TConexao::TConexao()
{
    // The connection is the module's database, open before any client is made.
    platform::data::Database* db = platform::data::Database::find(QStringLiteral("Data_Base"));
    if (!db) throw platform::data::DataError(QStringLiteral("Não foi possível conectar ao banco de dados."));
}

bool TConexao::RecursoHabilitado(const QString& ANomeApi, const QString& ANomeRecurso)
{
    // The namespace qualifier is required: inside the class the bare name finds this member, which
    // would then call itself without end.
    return integrations::RecursoHabilitado(ANomeApi, ANomeRecurso);
}

QString TConexao::RetornaNomeServico(const QString& ANomeApi, const QString& ANomeRecurso)
{
    return integrations::RetornaNomeServico(ANomeApi, ANomeRecurso);
}

QString TConexao::RetornaOperacao(const QString& AOperacao) { return integrations::RetornaOperacao(AOperacao); }

platform::json::Object TConexao::RetornaHeadJson(const QString& ADocumento, const QString& AOperacao,
                                                 const QString& Aid_integracao)
{
    return integrations::RetornaHeadJson(ADocumento, AOperacao, Aid_integracao);
}

namespace {

// The text shown for an HTTP error reply whose body says nothing.
QString textoErroHttp(long status)
{
    if (status == 401) return RetornaJsonErro(QStringLiteral("401 : Usuário ou senha recusados pelo serviço"));
    if (status == 403) return RetornaJsonErro(QStringLiteral("403 : Permissão negada"));
    return RetornaJsonErro(QString::number(status) + QStringLiteral(" : Falha no serviço"));
}

// A redirect, told with the place it points to (scheme and host: its path may carry values).
QString textoRedirecionamento(long status, const QString& destino)
{
    const QUrl u(destino);
    // A relative Location such as "/login" has no host, so the text falls back to the generic
    // wording; an absolute one is cut down to scheme, host and port.
    const QString onde = u.isValid() && !u.host().isEmpty()
                             ? u.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString()
                             : QStringLiteral("outro endereço");
    return RetornaJsonErro(QString::number(status) + QStringLiteral(" : O serviço redirecionou a chamada para ") + onde +
                           QStringLiteral(" e ela não foi seguida; verifique a URL da API no console de integração."));
}

}  // namespace

// Judges at two depths. Unless AJsonRetorno is "N", it is enough that the text contains the words
// status and message, and the whole reply is the result. With "N" the JSON is parsed and a status
// that is present must be exactly "OK": {"status":"OK","mensagem":"feito"} gives "OK", while the
// same reply with status "ERRO" fails with motivo "feito".
RespostaWebhook JulgaRespostaWebhook(const QString& Resposta, const QString& AJsonRetorno)
{
    static const QString foraDoPadrao = QStringLiteral(
        "Atenção Json fora do padrão esperado pelo Quillora ERP! Campos esperados: status e message, por favor verifique!");
    RespostaWebhook r;
    r.resposta = Resposta;
    // Some services answer with the Portuguese key.
    const int m = r.resposta.indexOf(QStringLiteral("\"mensagem\""));
    // 10 is the length of the key including its two quotes, which the replacement brings along
    // again.
    if (m >= 0) r.resposta.replace(m, 10, QStringLiteral("\"message\""));
    if (!r.resposta.contains(QStringLiteral("status")) || !r.resposta.contains(QStringLiteral("message"))) {
        r.falhou = true;
        r.motivo = foraDoPadrao;
        return r;
    }
    if (AJsonRetorno != QLatin1String("N")) {
        r.resultado = r.resposta;
        return r;
    }
    const auto objeto = platform::json::parseObject(r.resposta.toUtf8());
    if (!objeto) {
        r.falhou = true;
        r.motivo = foraDoPadrao;
        return r;
    }
    const platform::json::Value* status = objeto->find(QStringLiteral("status"));
    // The text test above also matches words in nested objects or inside values, so the top-level
    // key can still be absent here.
    if (!status) {
        r.resultado = r.resposta;
        return r;
    }
    if (status->toText() != QLatin1String("OK")) {
        r.falhou = true;
        r.motivo = objeto->value(QStringLiteral("message")).toText();
        return r;
    }
    r.resultado = QStringLiteral("OK");
    return r;
}

// AStatusCode is written only once a reply has arrived; after a network failure or with a missing
// address it keeps the value the caller put in.
QString TConexao::RequestJson(const QString& ANomeApi, const QString& AOperacao, const QString& AServico,
                              const QString& Aid_integracao, const platform::json::Object& AJson, int& AStatusCode,
                              const QString& AMetodoLog, const QString& AJsonRetorno)
{
    const QByteArray corpo = AJson.toJson();
    // AOperacao picks the HTTP method and AMetodoLog only the operation noted in the log, so a
    // call can be posted and yet be logged under another letter.
    const int indice = IndiceOperacao(AOperacao);
    const int indiceLog = IndiceOperacao(AMetodoLog);

    const DadosApi api = LeApiPorNome(ANomeApi);
    ChamadaLog log;
    log.indiceOperacao = indiceLog;
    log.envio = QString::fromUtf8(corpo);
    log.chave = Aid_integracao;
    log.segredos = api.segredos();
    if (api.url.isEmpty()) {
        // Nothing was sent; the console still shows the call that could not be made.
        const QString erro = RetornaJsonErro(QStringLiteral("URL API não informado."));
        log.status = 404;
        log.retorno = erro;
        GravaLogIntegracao({.variante = VarianteLog::Webhook, .api = ANomeApi, .recurso = AServico}, log);
        return erro;
    }

    // Both are declared outside the try so that the handlers can still log the reply when judging
    // it fails.
    QString retorno;
    bool guardouRetorno = false;
    int statusFalha = 404;
    try {
        platform::net::RestResponse resposta;
        if (indice == 0 || indice == 1 || indice == 3) {
            platform::net::HTTPBasicAuthenticator basic;
            basic.Username = api.usuario;
            basic.Password = api.senha;
            platform::net::HttpRequest r;
            r.method = indice == 0 ? "POST" : indice == 1 ? "PUT" : "DELETE";
            r.url = api.url + '/' + AServico;
            r.body = corpo;
            r.headers = {{"Content-Type", "application/json; charset=UTF-8"},
                         {"Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"},
                         {"User-Agent", "Mozilla/3.0 (compatible; Indy Library)"}};
            // Comes after the header list, which is assigned whole and would overwrite a header
            // added earlier.
            basic.authenticate(r);
            const platform::net::HttpResponse h = idHTTP_.send(r);
            AStatusCode = int(h.status);
            // Must be tested before the general error branch, whose condition also covers 3xx.
            if (h.status >= 300 && h.status <= 399) {
                // Not followed: the document and the credentials go to the console's address only.
                const QString texto = textoRedirecionamento(h.status, QString::fromUtf8(h.header("Location")));
                log.status = AStatusCode;
                log.retorno = texto;
                GravaLogIntegracao({.variante = VarianteLog::Webhook, .api = ANomeApi, .recurso = AServico}, log);
                return texto;
            }
            if (h.status < 200 || h.status > 299) {
                const QString texto = h.body.isEmpty() ? textoErroHttp(h.status) : QString::fromUtf8(h.body);
                log.status = AStatusCode;
                log.retorno.clear();
                GravaLogIntegracao({.variante = VarianteLog::Webhook, .api = ANomeApi, .recurso = AServico}, log);
                return texto;
            }
            retorno = QString::fromUtf8(h.body);
        }
        const RespostaWebhook julgada = JulgaRespostaWebhook(retorno, AJsonRetorno);
        retorno = julgada.resposta;
        if (julgada.falhou) {
            // Tells the EWebhook handler to log the service's own reply with motivo as the error
            // message, instead of wrapping the text in error JSON.
            guardouRetorno = true;
            throw EWebhook(julgada.motivo);
        }
        // The reply is judged before it is logged: one row per call, a refusal as pending.
        log.status = AStatusCode;
        log.retorno = retorno;
        GravaLogIntegracao({.variante = VarianteLog::Webhook, .api = ANomeApi, .recurso = AServico}, log);
        return julgada.resultado;
    } catch (const NetError& e) {
        // The socket layer's refused connection.
        if (e.kind() == NetError::Kind::Connect) statusFalha = 10061;
        const QString texto = QString::fromStdString(e.what());
        // In a text like "Socket Error # 10061" the prefix fills positions 0 to 14, so the code is
        // the five characters from 15. Other texts get statusFalha: 10061 for a refused
        // connection, 404 for the rest.
        log.status = texto.trimmed().mid(15, 5) == QLatin1String("10061") ? 10061 : statusFalha;
        log.retorno = RetornaJsonErro(texto);
        GravaLogIntegracao({.variante = VarianteLog::Webhook, .api = ANomeApi, .recurso = AServico}, log);
        // Thrown from inside a handler, so the EWebhook handler below does not catch it and the
        // call is not logged twice.
        throw EWebhook(texto);
    } catch (const EWebhook& e) {
        log.status = e.texto().trimmed().mid(15, 5) == QLatin1String("10061") ? 10061 : statusFalha;
        log.retorno = guardouRetorno ? retorno : RetornaJsonErro(e.texto());
        if (guardouRetorno) log.mensagemErro = e.texto();
        GravaLogIntegracao({.variante = VarianteLog::Webhook, .api = ANomeApi, .recurso = AServico}, log);
        throw;
    } catch (const platform::data::Abort&) {
        // Abort passes unchanged and unlogged; its handler stands before the general one, which
        // would take any standard exception and turn it into an EWebhook.
        throw;
    } catch (const std::exception& e) {
        // A failure of the log itself, or of anything else on the way.
        const QString texto = QString::fromStdString(e.what());
        // When writing the log row was what failed, the write is tried once more here; if that
        // throws too, its exception leaves instead of the EWebhook.
        log.status = 404;
        log.retorno = RetornaJsonErro(texto);
        log.mensagemErro.clear();
        GravaLogIntegracao({.variante = VarianteLog::Webhook, .api = ANomeApi, .recurso = AServico}, log);
        throw EWebhook(texto);
    }
}

}  // namespace integrations
