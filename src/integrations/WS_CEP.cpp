/*
 * Describes one SOAP interface and its two data types to the platform's registries.
 */
#include "integrations/WS_CEP.h"

#include "platform/soap/InvokeRegistry.h"

namespace integrations::ws_cep {

void RegistraWS_CEP()
{
    using namespace platform::soap;
    InterfaceInfo i;
    i.nome = QStringLiteral("IJVXCep");
    i.namespaceUri = QStringLiteral("urn:U_JVX-IJVXCep");
    i.soapAction = QStringLiteral("urn:U_JVX-IJVXCep#%operationName%");
    i.encoding = QStringLiteral("utf-8");
    // The operations taken from ws_mde come first, then this interface's own two, so the list is
    // complete when RegisterInterface receives it.
    for (const char* o : ws_mde::kOperacoesAppServer) i.operacoes << QString::fromLatin1(o);
    i.operacoes << QStringLiteral("ConsultaCep") << QStringLiteral("ConsultaEndereco");
    InvRegistry::RegisterInterface(i);
    // Both types live in a different namespace from the interface, so i.namespaceUri cannot be
    // reused.
    RemClassRegistry::RegisterXSClass({QStringLiteral("CepStruct"), QStringLiteral("urn:ActionWebService"), QStringLiteral("CepStruct")});
    RemClassRegistry::RegisterXSClass(
        {QStringLiteral("CepStructArray"), QStringLiteral("urn:ActionWebService"), QStringLiteral("CepStructArray")});
}

}  // namespace integrations::ws_cep
