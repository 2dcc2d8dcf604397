#pragma once
// Enveloped XML-DSig of the infEvento of every event of an envEvento, the way the NF-e
// itself is signed (inclusive C14N, SHA-1, RSA-SHA1, the signer's certificate in KeyInfo),
// the Signature after infEvento inside its evento.

#include "platform/fiscal/Certificado.h"

#include <QByteArray>

namespace platform::fiscal {

// The document with each infEvento signed. A document that is no XML, has no infEvento or
// an infEvento without Id raises EFiscal; so does a key that cannot sign (no text of the
// error carries the key).
// `ns` is the layout's namespace (the NF-e's unless given).
QByteArray AssinarInfEvento(const QByteArray& xml, const TCertificadoPem& certificado,
                            const char* ns = "http://www.portalfiscal.inf.br/nfe");

}  // namespace platform::fiscal
