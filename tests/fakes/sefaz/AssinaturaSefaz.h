#pragma once
// The fake authority signs what it registers, as some authorities do: the infProt of each
// protocol and the infEvento of each event registration, with its own certificate (enveloped
// XML-DSig, inclusive C14N, SHA-1, RSA-SHA1, the certificate in KeyInfo). Written with
// libxml2 and OpenSSL, not with the engine's signer, so that a test checks one against the
// other.

#include <QByteArray>

#include <openssl/evp.h>
#include <openssl/x509.h>

namespace fakes {

// The element (a protNFe or a retEvento, on its own: it may leave the NF-e namespace to its
// parent) with a Signature after its infProt or infEvento, which must carry an Id. Without
// such a child, or when signing fails, the element comes back unchanged.
QByteArray assinaSefaz(const QByteArray& elemento, X509* certificado, EVP_PKEY* chave);

}  // namespace fakes
