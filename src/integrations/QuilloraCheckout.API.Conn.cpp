/*
 * Performs one REST call to an outside API and hands back either "OK" or an error JSON.
 * RequestJson loads the API row by key, sets up the shared REST client and one of the two
 * authenticators, sends the request, and then logs the outcome. The client and authenticators are
 * members reconfigured by each call, so two calls must not overlap on one object. The small lookup
 * and JSON methods forward to the console's free functions, while getCamposJsonString separately
 * picks one field out of a JSON text.
 */
#include "integrations/QuilloraCheckout.API.Conn.h"

#include "integrations/ConfiguracaoRede.h"
#include "integrations/IntegracaoConsole.h"
#include "platform/data/Database.h"
#include "platform/data/Errors.h"

#include <QDateTime>

#include <functional>

namespace integrations {

// Throws DataError when no database is found as "Data_Base", so that one must be registered before
// an object is built.
TQuilloraCheckoutConn::TQuilloraCheckoutConn()
{
    // The module's database carries the connection the operations run their queries on.
    if (!platform::data::Database::find(QStringLiteral("Data_Base")))
        throw platform::data::DataError(QStringLiteral("Não foi possível conectar ao banco de dados."));
}

double IdApiNumerico(const QString& AIdAPI)
{
    // Blanks around the key are ignored, so " 42 " gives 42; an empty key fails to parse and
    // throws, quoting the text as it was passed.
    bool ok = false;
    const double id = AIdAPI.trimmed().toDouble(&ok);
    if (!ok) throw platform::data::ConversionError("'" + AIdAPI + "' is not a valid integer value");
    return id;
}

bool TQuilloraCheckoutConn::RecursoHabilitado(const QString& AIdAPI, const QString& ANomeRecurso)
{
    return integrations::RecursoHabilitado(IdApiNumerico(AIdAPI), ANomeRecurso);
}

QString TQuilloraCheckoutConn::RetornaNomeServico(const QString& AIdAPI, const QString& ANomeRecurso)
{
    return integrations::RetornaNomeServico(IdApiNumerico(AIdAPI), ANomeRecurso);
}

// The namespace qualifier is needed: without it the name would resolve to this member, which would
// call itself endlessly.
QString TQuilloraCheckoutConn::RetornaOperacao(const QString& AOperacao) { return integrations::RetornaOperacao(AOperacao); }

platform::json::Object TQuilloraCheckoutConn::RetornaHeadJson(const QString& ADocumento, const QString& AOperacao,
                                                              const QString& Aid_integracao)
{
    return integrations::RetornaHeadJson(ADocumento, AOperacao, Aid_integracao);
}

QString TQuilloraCheckoutConn::RetornaJsonErro(const QString& AMensagem) { return integrations::RetornaJsonErro(AMensagem); }

QString TQuilloraCheckoutConn::RetornaJsonPedidoExpirado()
{
    using platform::json::Object;
    using platform::json::Array;
    // Taken once so that the three createdDate fields carry the same UTC instant.
    const QString agora = QDateTime::currentDateTime().toUTC().toString(Qt::ISODate);
    Object payment;
    payment.insert("$id", "3").insert("price", "0").insert("numberOfPayments", "1").insert("createdDate", agora)
        .insert("status", "EXPIRED");
    Object pedido;
    pedido.insert("$id", "2").insert("orderNumber", "").insert("createdDate", agora).insert("payment", payment);
    Object raiz;
    raiz.insert("$id", "1").insert("productId", "").insert("createdDate", agora).insert("orders", Array().append(pedido));
    return QString::fromUtf8(raiz.toJson());
}

QString TQuilloraCheckoutConn::RequestJson(const QString& AIdAPI, const QString& AOperacao, const QString& AServico,
                                           const QString& ARecurso, const QString& Aid_integracao,
                                           const platform::json::Object& AJson, const QString& AParametro,
                                           int& AStatusCode, QString& AJsonRetorno, const QString& AMetodoLog,
                                           TAutenticacao AAutenticacao, bool AVerificaVigencia, bool ADataVigente)
{
    AJsonRetorno.clear();
    QString resultado = QStringLiteral("OK");
    const int indice = IndiceOperacao(AOperacao);
    // The logged operation is chosen apart from the HTTP method: AOperacao "I" with AMetodoLog "G"
    // sends a POST but logs index 2.
    const int indiceLog = IndiceOperacao(AMetodoLog);
    // Serialised once, so the log records the same bytes that are sent.
    const QByteArray corpo = AJson.toJson();
    // Declared outside the try because the logging step reads it; if the lookup throws, encontrada
    // stays false and no row is written.
    DadosApi api;
    QString conteudoLog;
    try {
        api = LeApiPorId(IdApiNumerico(AIdAPI));
        if (api.url.isEmpty()) {
            AStatusCode = 500;
            AJsonRetorno = RetornaJsonErro(QStringLiteral("URL API não informado."));
            resultado = AJsonRetorno;
            conteudoLog = resultado;
        } else {
            RESTClient.BaseURL = api.url;
            if (AAutenticacao == TAutenticacao::BASIC) {
                // Reset first so that nothing from an earlier call on this object carries over.
                // The client is given the member's address, not a local's, so it stays valid after
                // this block.
                HTTPBasicAuthenticator.ResetToDefaults();
                HTTPBasicAuthenticator.Username = api.usuario;
                HTTPBasicAuthenticator.Password = api.senha;
                RESTClient.Auth = &HTTPBasicAuthenticator;
            } else {
                OAuth2Authenticator.ResetToDefaults();
                OAuth2Authenticator.AccessToken = api.token;
                RESTClient.Auth = &OAuth2Authenticator;
            }
            using platform::net::RestMethod;
            // Letters are matched case-sensitively and anything unknown gives index 4, so "i"
            // sends a PATCH, not a POST.
            const RestMethod metodo = indice == 0   ? RestMethod::Post
                                      : indice == 1 ? RestMethod::Put
                                      : indice == 2 ? RestMethod::Get
                                      : indice == 3 ? RestMethod::Delete
                                                    : RestMethod::Patch;
            // "orders" with parameter "15" becomes "orders/15"; an empty parameter adds no slash.
            const QString recurso = AParametro.isEmpty() ? AServico : AServico + '/' + AParametro;
            // Null means success; each failure below assigns a non-null text, which the isNull
            // test relies on.
            QString falha;
            try {
                const platform::net::RestResponse r = RESTClient.Execute(metodo, recurso, corpo);
                AJsonRetorno = r.contentText();
                AStatusCode = int(r.StatusCode);
                if (r.StatusCode > 299) {
                    // The expired-order case leaves falha null, so the result is "OK" while
                    // AStatusCode stays 404 and the log keeps the empty reply, not the substitute
                    // JSON.
                    if (AVerificaVigencia && r.Content.isEmpty() && r.StatusCode == 404 && !ADataVigente)
                        AJsonRetorno = RetornaJsonPedidoExpirado();
                    else
                        falha = QStringLiteral("Erro ao executar ") + r.contentText();
                }
                conteudoLog = r.contentText();
            } catch (const platform::net::NetError& e) {
                falha = QStringLiteral("Erro ao executar ");
                (void)e;
            }
            // On failure the log gets the error JSON in place of the raw reply, while AJsonRetorno
            // keeps whatever the service sent.
            if (!falha.isNull()) {
                resultado = RetornaJsonErro(falha);
                conteudoLog = resultado;
            }
        }
    } catch (const platform::data::Abort&) {
        // Abort goes on to the caller instead of becoming an error JSON, and the call is then not
        // logged.
        throw;
    } catch (const std::exception& e) {
        resultado = RetornaJsonErro(QString::fromStdString(e.what()));
        conteudoLog = resultado;
    }
    // Reached after success and after handled failures alike; an empty ARecurso turns logging off
    // for the call.
    if (!ARecurso.isEmpty() && api.encontrada) {
        ChamadaLog log;
        log.indiceOperacao = indiceLog;
        log.retorno = conteudoLog;
        log.envio = QString::fromUtf8(corpo);
        log.chave = Aid_integracao;
        log.status = AStatusCode;
        // Lets the writer mask the credentials and token if the body or reply repeats them.
        log.segredos = api.segredos();
        GravaLogIntegracao({.variante = VarianteLog::Checkout, .idApi = api.id, .recurso = ARecurso}, log);
    }
    return resultado;
}

QString getCamposJsonString(const QString& json, const QString& value)
{
    const auto raiz = platform::json::parseObject(json.toUtf8());
    if (!raiz) return QString();

    // Searches one object; true when the walk must end (a match with a value, or a failure).
    QString achado;
    // A std::function, because the lambda has to call itself by name.
    std::function<bool(const platform::json::Object&, bool&)> busca = [&](const platform::json::Object& o, bool& falhou) {
        for (const auto& [nome, v] : o.pairs()) {
            // Objects and arrays are only searched through; their own names are never compared, so
            // a match is always a plain value.
            if (v.isObject()) {
                if (busca(v.object(), falhou)) return true;
            } else if (v.isArray()) {
                // An empty array, or one that starts with a plain value, ends the whole search
                // with no result when met before a match: {"itens":[],"id":"7"} searched for "id"
                // gives empty text.
                if (v.array().isEmpty() || !v.array().items().front().isObject()) {
                    falhou = true;
                    return true;
                }
                if (busca(v.array().items().front().object(), falhou)) return true;
            } else if (nome.trimmed().compare(value, Qt::CaseInsensitive) == 0) {
                const QString texto = v.toText();
                if (!texto.isEmpty()) {
                    achado = texto;
                    return true;
                }
                // With {"a":{"id":""},"id":"7"} the inner empty "id" ends only "a", and the outer
                // object goes on to find "7".
                return false;   // an empty match ends this object only
            }
        }
        return false;
    };
    bool falhou = false;
    busca(*raiz, falhou);
    return falhou ? QString() : achado;
}

}  // namespace integrations
