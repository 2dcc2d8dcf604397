#pragma once
// A document's enveloped signature checked as an authority checks it: the Signature of the
// root refers to the signed element's Id, and xmlsec1 verifies it with the certificate the
// signature carries (whether that certificate is trusted is the caller's question).

#include <QByteArray>
#include <QString>

namespace fakes {

// Empty when valid; otherwise why not. `der` receives the certificate of KeyInfo.
QString verificaAssinaturaDocumento(const QByteArray& documento, const char* elementoAssinado, const char* ns,
                                    QByteArray* der = nullptr);

// Whether `assinatura` (Base64) is the RSA-SHA1 signature of `dados` by the certificate `der`:
// the "sign" of a QR code of a document issued offline.
bool assinaturaQrCodeConfere(const QByteArray& dados, const QByteArray& assinatura, const QByteArray& der);

}  // namespace fakes
