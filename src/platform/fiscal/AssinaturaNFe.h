#pragma once
// Enveloped XML-DSig of every infNFe of a document, as the NF-e layout fixes it: inclusive
// C14N, SHA-1 digest, RSA-SHA1 signature, the signer's certificate in KeyInfo/X509Data, the
// Signature after infNFe inside its NFe.

#include "platform/fiscal/Certificado.h"

#include <QByteArray>
#include <QString>

struct _xmlDoc;
struct _xmlNode;

#include <memory>
#include <vector>

namespace platform::fiscal {

// Where a signature's time goes, in nanoseconds, added up over the calls given it: reading
// the document, the canonical form of each signed subtree and of its SignedInfo, the SHA-1
// digest of the subtrees, the RSA-SHA1 signature of the SignedInfo, and the whole call
// (the rest is the template, the Base64 values and writing the document out).
struct TTemposAssinatura {
    long long Leitura = 0, Canonicalizacao = 0, Resumo = 0, Chave = 0, Total = 0;
};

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
    // The same, adding where the time went to `tempos`.
    QByteArray Assinar(const QByteArray& xml, TTemposAssinatura& tempos) const;
    // A document already read (the converter's own): signed in place, then written out.
    QByteArray Assinar(_xmlDoc* doc) const;
    // The same for a document whose text `texto` is what TextoXml wrote of it: the text is
    // given back with each Signature put in, without writing the whole document out again.
    QString Assinar(_xmlDoc* doc, const QString& texto) const;
    // Each `elemento` of namespace `ns` signed the same way (the CT-e's infCte), the
    // Signature last inside its parent.
    QByteArray AssinarElemento(const QByteArray& xml, const char* elemento, const char* ns) const;
    QByteArray AssinarElemento(const QByteArray& xml, const char* elemento, const char* ns, TTemposAssinatura& tempos) const;
    // The RSA-SHA1 signature of `dados` in Base64 (the MDF-e's contingency QR code signs its key).
    QByteArray AssinarTexto(const QByteArray& dados) const;

private:
    QByteArray assinar(const QByteArray& xml, TTemposAssinatura* tempos, const char* elemento, const char* ns) const;
    QByteArray assinarDocumento(_xmlDoc* doc, TTemposAssinatura* tempos, const char* elemento, const char* ns) const;
    std::vector<_xmlNode*> assinarNos(_xmlDoc* doc, TTemposAssinatura* tempos, const char* elemento, const char* ns) const;
    struct Chave;
    std::unique_ptr<Chave> chave_;
};

// The same in one call.
QByteArray AssinarInfNFe(const QByteArray& xml, const TCertificadoPem& certificado);

}  // namespace platform::fiscal
