// A SOAP service's reply to the trip integrations, as the transport reads it, and the response
// element through every reader behind it: the risk manager's three operations and the trip
// monitor's two. Input: a byte choosing the HTTP status (200, 500, 503), then the body. A fault
// (ESoapFault) is an answer; a crash, a sanitizer report or an exception of another kind is a
// finding.

#include "integrations/ISMP.h"
#include "integrations/WSIntegracaoRavex.h"
#include "platform/soap/SOAPHTTPClient.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) return 0;
    const long status = data[0] % 3 == 0 ? 200 : data[0] % 3 == 1 ? 500 : 503;
    const QByteArray corpo(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    using platform::soap::ESoapFault;
    platform::soap::XmlElemento resposta;
    try {
        resposta = platform::soap::THTTPRIO::LeResposta(status, corpo);
    } catch (const ESoapFault&) {
        return 0;
    }
    const auto le = [](auto leitor) {
        try {
            leitor();
        } catch (const ESoapFault&) {
            // A reply without what the operation returns is an answer too.
        }
    };
    le([&] { (void)integrations::apisul::ISMP::LeInsereSMP(resposta); });
    le([&] { (void)integrations::apisul::ISMP::LeBuscaSMP(resposta); });
    le([&] { (void)integrations::apisul::ISMP::LeCancelaSMP(resposta); });
    le([&] { (void)integrations::ravex::LeRetorno(resposta, QStringLiteral("ImportarViagem")); });
    le([&] { (void)integrations::ravex::LeRetorno(resposta, QStringLiteral("CancelarViagem")); });
    return 0;
}
