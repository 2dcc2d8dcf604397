#pragma once
// Enveloped XML-DSig of every infNFe of a document, as the NF-e layout fixes it: inclusive
// C14N, SHA-1 digest, RSA-SHA1 signature, the signer's certificate in KeyInfo/X509Data, the
// Signature after infNFe inside its NFe.

#include "platform/fiscal/Certificado.h"

#include <QByteArray>

#include <memory>

namespace platform::fiscal {

// The certificate's key read once for any number of documents. A key that cannot sign
// raises EFiscal; no text of it carries the key.
class TAssinadorNFe {
public:
    explicit TAssinadorNFe(const TCertificadoPem& certificado);
    ~TAssinadorNFe();
    TAssinadorNFe(const TAssinadorNFe&) = delete;
    TAssinadorNFe& operator=(const TAssinadorNFe&) = delete;

    // The document with each infNFe signed. A document that is no XML, has no infNFe or an
    // infNFe without Id raises EFiscal.
    QByteArray Assinar(const QByteArray& xml) const;

private:
    struct Chave;
    std::unique_ptr<Chave> chave_;
};

// The same in one call.
QByteArray AssinarInfNFe(const QByteArray& xml, const TCertificadoPem& certificado);

}  // namespace platform::fiscal
