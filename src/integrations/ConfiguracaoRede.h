#pragma once
// How the integration clients reach their services: time-outs and the authorities their
// TLS peers are checked against. Settings of the module, from the environment
// (NORVA_INTEGRACAO_TEMPO_LIMITE_CONEXAO and NORVA_INTEGRACAO_TEMPO_LIMITE in milliseconds,
// NORVA_INTEGRACAO_CA_BUNDLE) or the [Integracao] section of the settings file
// (NORVA_SETTINGS_FILE, else norva.ini beside the program: TempoLimiteConexao, TempoLimite,
// CaBundle). Addresses and credentials are never settings: they live in the console.

#include "platform/net/RestClient.h"
#include "platform/soap/SOAPHTTPClient.h"

namespace integrations {

platform::net::RestOptions OpcoesRede();

// The REST client of every integration: each call goes with those settings as they stand.
class ClienteRest : public platform::net::RestClient {
public:
    platform::net::RestResponse Execute(platform::net::RestMethod method, const QString& resource, const QByteArray& body,
                                        const QByteArray& contentType = "application/json");
};

// The HTTP client of the integrations that shape their own requests: every request goes
// with those settings, whatever it carried.
class ClienteHttp {
public:
    platform::net::HttpResponse send(platform::net::HttpRequest r);

private:
    platform::net::HttpClient http_;
};
// The database file another unit's link stands for where the database keeps no links itself:
// NORVA_DB_LINK_<NAME> of the environment, else <NAME> of the [DatabaseLinks] section.
QString ArquivoLinkBanco(const QString& nome);

// A SOAP client pointed at `url` with those time-outs and authorities.
void PreparaClienteSoap(platform::soap::THTTPRIO& rio, const QString& url);

}  // namespace integrations
