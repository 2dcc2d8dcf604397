#include "platform/fiscal/LeiauteCTe.h"

#include "platform/fiscal/LeiauteTx2.h"
#include "platform/fiscal/SuplementoDFe.h"

namespace platform::fiscal {

extern const char* const kLeiauteCTe;
const char* const kNsCTe = "http://www.portalfiscal.inf.br/cte";

QByteArray ConverterTx2CTeParaXml(const QString& tx2)
{
    static const TSuplementoDFe suplemento{"CT-e", kNsCTe, "infCte", "CTe", "infCTeSupl", "qrCodCTe",
                                           "https://dfe-portal.svrs.rs.gov.br/cte/qrCode?chCTe="};
    return ComSuplementoDFe(ConverterTx2PeloLeiaute(kLeiauteCTe, tx2), suplemento);
}

}  // namespace platform::fiscal
