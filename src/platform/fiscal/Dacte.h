#pragma once
// The DACTE, the auxiliary document of an authorised CT-e, laid out from its stored XML
// (cteProc: the CT-e with its protCTe, layout 4.00) as report pages: portrait A4, receipt
// stub, issuer with logo, the DACTE box with model, series, number and modal, the access key
// with its Code-128 bar code and the QR code, the protocol, the parties, the cargo, the
// service components, the ICMS, the documents carried, observations and the modal's own
// fields (road, air, water, rail, pipeline, multimodal). The DACTE OS of a CT-e OS (model 67,
// cteOSProc) has the same frame with the taker, the service and the documents referred to.

#include "platform/fiscal/ComponenteFiscal.h"
#include "platform/report/PageModel.h"

#include <QString>

namespace platform::fiscal {

// The pages of the DACTE (or DACTE OS, told by the root element); documents carried and
// observations that do not fit the first page continue on further pages under the repeated
// header. An XML that is not a cteProc or cteOSProc of an authorised CT-e (cStat 100 or 150)
// for its own key, or a configured logo that cannot be read, raise EFiscal. Needs a
// QGuiApplication (text is measured).
platform::report::Document MontarDacte(const QString& xmlCteProc, const TPrintSettings& settings);

}  // namespace platform::fiscal
