#pragma once
// Enveloped XML-DSig of every infNFe of a document, as the NF-e layout fixes it: inclusive
// C14N, SHA-1 digest, RSA-SHA1 signature, the signer's certificate in KeyInfo/X509Data, the
// Signature after infNFe inside its NFe.

#include "platform/fiscal/Certificado.h"

#include <QByteArray>

namespace platform::fiscal {

// The document with each infNFe signed by the certificate's key. A document that is no XML,
// has no infNFe or an infNFe without Id, or a key that cannot sign raises EFiscal; no text
// of it carries the key.
QByteArray AssinarInfNFe(const QByteArray& xml, const TCertificadoPem& certificado);

}  // namespace platform::fiscal
