#include "platform/fiscal/ServicosMDFe.h"

#include "platform/fiscal/AssinaturaNFe.h"
#include "platform/fiscal/LeiauteMDFe.h"

namespace platform::fiscal {

QString ConverterTx2ParaXmlMDFe(const QString& aTx2) { return QString::fromUtf8(ConverterTx2MDFeParaXml(aTx2)); }

QString AssinarMDFe(const TspdMDFe& componente, const QString& aXML)
{
    // Refuses an expired certificate before its key is read.
    componente.CarregarCertificado();
    const TAssinadorNFe assinador(LerCertificadoPem(componente.CaminhoCertificado, componente.SenhaCertificado));
    return QString::fromUtf8(assinador.AssinarElemento(aXML.toUtf8(), "infMDFe", kNsMDFe));
}

}  // namespace platform::fiscal
