#pragma once
// The supplementary group the CT-e and the MDF-e carry after their inf element: the
// consultation QR code of the authorisers' common portal, with the key and the environment.

#include <QByteArray>
#include <QString>

#include <functional>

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
};

// The converted document (its root holding the inf element) with the group added after `ajustar`
// (when given) has worked on the inf element. A document without it raises EFiscal.
QByteArray ComSuplementoDFe(const QByteArray& xml, const TSuplementoDFe& s,
                            const std::function<void(_xmlNode* inf)>& ajustar = {});

}  // namespace platform::fiscal
