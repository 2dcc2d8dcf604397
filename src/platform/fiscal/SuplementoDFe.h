#pragma once
// The supplementary group the CT-e and the MDF-e carry after their inf element: the
// consultation QR code of the authorisers' common portal, with the key and the environment.

#include <QByteArray>
#include <QString>

#include <functional>
#include <initializer_list>

struct _xmlNode;

namespace platform::fiscal {

struct TSuplementoDFe {
    const char* documento;      // how errors name it: "CT-e"
    const char* ns;             // the layout's namespace
    const char* elementoInf;    // "infCte"
    const char* prefixoId;      // "CTe": the Id is the prefix and the key
    const char* suplementar;    // "infCTeSupl"
    const char* qrCode;         // "qrCodCTe"
    const char* portal;         // the address the key follows
    // When given, the address of the issuer's state (its cUF) in the environment, in place of
    // `portal`; the key's parameter follows it.
    QString (*portalDoEstado)(const QByteArray& cUF, const QByteArray& tpAmb) = nullptr;
};

// The converted document (its root holding the inf element) with the group added after `ajustar`
// (when given) has worked on the inf element. A document without it raises EFiscal.
QByteArray ComSuplementoDFe(const QByteArray& xml, const TSuplementoDFe& s,
                            const std::function<void(_xmlNode* inf)>& ajustar = {});

class TAssinadorNFe;

// The document with its QR code (element `qrCode`, the key after `parametroChave=`) carrying
// "&sign=", the key signed by the issuer's certificate (RSA-SHA1 in Base64), when its tpEmis
// is one of `formasOffline`: a document issued offline is read by its QR code before the
// authority has it. Other documents, and one already carrying it, are returned as they are.
QByteArray ComAssinaturaNoQrCode(const QByteArray& xml, const char* qrCode, const char* parametroChave,
                                 std::initializer_list<const char*> formasOffline, const TAssinadorNFe& assinador);

}  // namespace platform::fiscal
