#pragma once
// The DANFCE, the auxiliary document of an authorised NFC-e, laid out from its stored XML
// (nfeProc with its protNFe) on an 80 mm roll: issuer, items, totals and payments, the key
// and where to consult it, the consumer, the protocol and the consultation QR code the
// note carries (infNFeSupl/qrCode).

#include "platform/fiscal/ComponenteFiscal.h"
#include "platform/report/PageModel.h"

#include <QString>

namespace platform::fiscal {

// One page 80 mm wide and as long as its content. Raises EFiscal as MontarDanfe does, and
// when the note carries no QR code. Needs a QGuiApplication.
platform::report::Document MontarDanfce(const QString& xmlNfeProc, const TPrintSettings& settings);

}  // namespace platform::fiscal
