// An outside service's reply over HTTP as the integrations read it: the webhook reply judged
// (with and without the whole reply asked for), the JSON field readers of the trip monitors
// (Ravex, the route planner) and of the payment link, and the traceability service's reply
// text. Input: a byte choosing the field looked up, then the reply. Any text is an answer; a
// crash, a sanitizer report or an exception is a finding.

#include "integrations/QuilloraCheckout.API.Conn.h"
#include "integrations/U_IntegracaoMonitoramentoViagens.h"
#include "integrations/Webhooks.API.Conn.h"
#include "platform/safetrace/DLLSafeTrace.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) return 0;
    static const char* const campos[] = {"success", "data", "message", "status", "id", "token", "errors", ""};
    const QString campo = QString::fromLatin1(campos[data[0] % (sizeof campos / sizeof *campos)]);
    using namespace integrations;
    const QString resposta = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    for (const char* jsonRetorno : {"N", "S"}) {
        const RespostaWebhook r = JulgaRespostaWebhook(resposta, QString::fromLatin1(jsonRetorno));
        // A reply taken gives what the call returns.
        if (!r.falhou && r.resultado.isEmpty()) __builtin_trap();
    }
    (void)TF_IntegracaoMonitoramentoViagens::getCamposJsonString(resposta, campo);
    (void)getCamposJsonString(resposta, campo);
    const QByteArray bruto(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    (void)platform::safetrace::deAnsi(bruto).contains(QStringLiteral("FALHA"), Qt::CaseInsensitive);
    return 0;
}
