/*
 * Describes the IJVX service to the SOAP registries: its names, its operation list and its two
 * message types. The data-provider operation names sit in one array, exported by the header so
 * that another service's registration can use the same list.
 */
#include "integrations/WS_MDE.h"

#include "platform/soap/InvokeRegistry.h"

namespace integrations::ws_mde {

const char* const kOperacoesAppServer[7] = {"AS_ApplyUpdates", "AS_GetRecords", "AS_DataRequest", "AS_GetProviderNames",
                                            "AS_GetParams", "AS_RowRequest", "AS_Execute"};

void RegistraWS_MDE()
{
    using namespace platform::soap;
    InterfaceInfo i;
    i.nome = QStringLiteral("IJVX");
    i.namespaceUri = QStringLiteral("urn:U_JVX-IJVX");
    i.soapAction = QStringLiteral("urn:U_JVX-IJVX#%operationName%");
    i.encoding = QStringLiteral("utf-8");
    // The inherited operations go in first and the two of IJVX last, the order in which the
    // interface classes declare them.
    for (const char* o : kOperacoesAppServer) i.operacoes << QString::fromLatin1(o);
    i.operacoes << QStringLiteral("XmlArmazenado") << QStringLiteral("ConsultaNotasDestinadas");
    InvRegistry::RegisterInterface(i);
    RemClassRegistry::RegisterXSClass({QStringLiteral("NFeStruct"), QStringLiteral("urn:U_JVX"), QStringLiteral("NFeStruct")});
    RemClassRegistry::RegisterXSClass({QStringLiteral("NFeStructArray"), QStringLiteral("urn:U_JVX"), QStringLiteral("NFeStructArray")});
}

}  // namespace integrations::ws_mde
