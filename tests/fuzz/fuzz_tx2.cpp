// The TX2 text of a batch of NF-e converted to the layout's XML. A refusal (EFiscal) is an
// answer; a crash, a sanitizer report or another exception is a finding.

#include "platform/fiscal/Certificado.h"
#include "platform/fiscal/LeiauteNFe.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString lote = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        (void)platform::fiscal::ConverterTx2ParaXml(lote, QStringLiteral("1"));
    } catch (const platform::fiscal::EFiscal&) {
    }
    return 0;
}
