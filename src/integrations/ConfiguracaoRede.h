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
// A SOAP client pointed at `url` with those time-outs and authorities.
void PreparaClienteSoap(platform::soap::THTTPRIO& rio, const QString& url);

}  // namespace integrations
