#include "platform/fiscal/LeiauteCTe.h"

#include "platform/fiscal/LeiauteTx2.h"
#include "platform/fiscal/SuplementoDFe.h"

#include <QRegularExpression>

#include <libxml/tree.h>

namespace platform::fiscal {

extern const char* const kLeiauteCTe;
extern const char* const kLeiauteCTeOS;
const char* const kNsCTe = "http://www.portalfiscal.inf.br/cte";

bool Tx2EhCTeOS(const QString& tx2)
{
    static const QRegularExpression modelo(QStringLiteral("^\\s*mod_10\\s*=\\s*67\\s*$"),
                                           QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    return modelo.match(tx2).hasMatch();
}

QByteArray ConverterTx2CTeParaXml(const QString& tx2)
{
    static const TSuplementoDFe suplemento{"CT-e", kNsCTe, "infCte", "CTe", "infCTeSupl", "qrCodCTe",
                                           "https://dfe-portal.svrs.rs.gov.br/cte/qrCode?chCTe="};
    if (Tx2EhCTeOS(tx2)) {
        // The CT-e OS's root carries the layout's version as well.
        return ComSuplementoDFe(ConverterTx2PeloLeiaute(kLeiauteCTe, kLeiauteCTeOS, tx2), suplemento,
                                [](xmlNodePtr inf) { xmlSetProp(inf->parent, BAD_CAST "versao", BAD_CAST "4.00"); });
    }
    return ComSuplementoDFe(ConverterTx2PeloLeiaute(kLeiauteCTe, tx2), suplemento);
}

}  // namespace platform::fiscal
