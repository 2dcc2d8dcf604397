#pragma once
// The checkout REST connection: one outside REST call with the API's address and
// credentials from the integration console (by key), Basic or OAuth2 bearer
// authentication, a JSON body, a uniform error JSON and a row of the call log.

#include "integrations/ConfiguracaoRede.h"
#include "platform/json/OrderedJson.h"
#include "platform/net/RestClient.h"

#include <QString>

namespace integrations {

enum class TAutenticacao { BASIC, OAUTH2 };

class TQuilloraCheckoutConn {
public:
    TQuilloraCheckoutConn();

    // "OK" on success, otherwise the error JSON; never raises for an ordinary failure.
    // AStatusCode receives the HTTP status (500 when the API has no address), AJsonRetorno
    // the reply. With AVerificaVigencia, a 404 without a body while the authorisation is
    // not current (ADataVigente false) stands for an expired order and counts as success,
    // AJsonRetorno then holding RetornaJsonPedidoExpirado.
    QString RequestJson(const QString& AIdAPI, const QString& AOperacao, const QString& AServico,
                        const QString& ARecurso, const QString& Aid_integracao, const platform::json::Object& AJson,
                        const QString& AParametro, int& AStatusCode, QString& AJsonRetorno, const QString& AMetodoLog,
                        TAutenticacao AAutenticacao, bool AVerificaVigencia = false, bool ADataVigente = false);

    // Lookups of the console with the API by key; a non-numeric key raises ConversionError.
    bool RecursoHabilitado(const QString& AIdAPI, const QString& ANomeRecurso);
    QString RetornaNomeServico(const QString& AIdAPI, const QString& ANomeRecurso);
    static QString RetornaOperacao(const QString& AOperacao);
    static platform::json::Object RetornaHeadJson(const QString& ADocumento, const QString& AOperacao,
                                                  const QString& Aid_integracao);
    static QString RetornaJsonErro(const QString& AMensagem);
    static QString RetornaJsonPedidoExpirado();

    ClienteRest RESTClient;
    platform::net::HTTPBasicAuthenticator HTTPBasicAuthenticator;
    platform::net::OAuth2Authenticator OAuth2Authenticator;
};

// The value, as text, of the first field named `value` (trimmed, ignoring case) found
// depth first in the JSON object `json`; objects are searched, arrays through their first
// element. An empty match lets the search go on in the enclosing objects. The text is read as
// UTF-8 and keeps its accents. Empty on no match or invalid JSON.
QString getCamposJsonString(const QString& json, const QString& value);

// The API key as a number (ConversionError when it is none).
double IdApiNumerico(const QString& AIdAPI);

}  // namespace integrations
