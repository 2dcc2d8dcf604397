#include "platform/fiscal/LeiauteCTe.h"

#include "platform/fiscal/LeiauteTx2.h"
#include "platform/fiscal/ServidoresNFe.h"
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

extern const char* const kServidoresCTe;

namespace {

// The QR code's address of the issuer's state, from the built-in servers table.
QString portalDoEstado(const QByteArray& cUF, const QByteArray& tpAmb)
{
    static const TServidoresNFe tabela = TServidoresNFe::DoTexto(QString::fromUtf8(kServidoresCTe), QStringLiteral("servidores_cte.txt"));
    return tabela.Endereco(SiglaUF(cUF.toInt()), tpAmb == "1" ? TAmbiente::akProducao : TAmbiente::akHomologacao,
                           TModoOperacao::moNormal, QStringLiteral("CTeQRCode"));
}

}  // namespace

QByteArray ConverterTx2CTeParaXml(const QString& tx2)
{
    static const TSuplementoDFe suplemento{"CT-e", kNsCTe, "infCte", "CTe", "infCTeSupl", "qrCodCTe", nullptr, portalDoEstado};
    if (Tx2EhCTeOS(tx2)) {
        // The CT-e OS's root carries the layout's version as well.
        return ComSuplementoDFe(ConverterTx2PeloLeiaute(kLeiauteCTe, kLeiauteCTeOS, tx2), suplemento,
                                [](xmlNodePtr inf) { xmlSetProp(inf->parent, BAD_CAST "versao", BAD_CAST "4.00"); });
    }
    return ComSuplementoDFe(ConverterTx2PeloLeiaute(kLeiauteCTe, tx2), suplemento);
}

}  // namespace platform::fiscal
