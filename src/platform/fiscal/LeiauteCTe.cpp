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

// The consultation portals the CT-e authorities publish for the QR code (production, test);
// printed, never called, so the states' plain addresses stand.
struct Portal {
    const char* autorizador;
    const char* producao;
    const char* homologacao;
};
const Portal kPortais[] = {
    {"SVRS", "https://dfe-portal.svrs.rs.gov.br/cte/qrCode", "https://dfe-portal.svrs.rs.gov.br/cte/qrCode"},
    {"SVSP", "https://nfe.fazenda.sp.gov.br/CTeConsulta/qrCode", "https://homologacao.nfe.fazenda.sp.gov.br/CTeConsulta/qrCode"},
    {"SP", "https://nfe.fazenda.sp.gov.br/CTeConsulta/qrCode", "https://homologacao.nfe.fazenda.sp.gov.br/CTeConsulta/qrCode"},
    {"MG", "https://cte.fazenda.mg.gov.br/portalcte/sistema/qrcode.xhtml",
     "https://cte.fazenda.mg.gov.br/portalcte/sistema/qrcode.xhtml"},
    {"MS", "http://www.dfe.ms.gov.br/cte/qrcode", "http://www.dfe.ms.gov.br/cte/qrcode"},
    {"MT", "https://www.sefaz.mt.gov.br/cte/qrcode", "https://homologacao.sefaz.mt.gov.br/cte/qrcode"},
    {"PR", "http://www.fazenda.pr.gov.br/cte/qrcode", "http://www.fazenda.pr.gov.br/cte/qrcode"},
};

// The QR code's address: the portal of the issuer's state's own authority (the built-in
// servers table names it), whatever the mode the CT-e goes out in.
QString portalDoEstado(const QByteArray& cUF, const QByteArray& tpAmb)
{
    static const TServidoresNFe tabela = TServidoresNFe::DoTexto(QString::fromUtf8(kServidoresCTe), QStringLiteral("servidores_cte.txt"));
    const QString autorizador = tabela.Autorizador(SiglaUF(cUF.toInt()), TModoOperacao::moNormal);
    for (const Portal& p : kPortais)
        if (autorizador == QLatin1String(p.autorizador)) return QString::fromLatin1(tpAmb == "1" ? p.producao : p.homologacao);
    throw EFiscal(QStringLiteral("CT-e: sem o endereço do QR Code da autorizadora %1.").arg(autorizador));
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
