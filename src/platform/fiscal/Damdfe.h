#pragma once
// The DAMDFE, the auxiliary document of an authorised MDF-e, laid out from its stored XML
// (mdfeProc: the MDF-e with its protMDFe, layout 3.00) as report pages: portrait A4, issuer
// with logo, the consultation QR code (infMDFeSupl/qrCodMDFe), model, series, number, date,
// states of loading and unloading, the access key with its Code-128 bar code, the protocol,
// the totals, the modal (road: vehicles with their RNTRC, drivers, toll vouchers; air: the
// aircraft and flight; water: the vessel, ports, terminals and barges; rail: the train and
// its wagons), the additional data and the keys of the documents carried by unloading town.

#include "platform/fiscal/ComponenteFiscal.h"
#include "platform/report/PageModel.h"

#include <QString>

namespace platform::fiscal {

// The pages of the DAMDFE; wagons, document keys and observations that do not fit the first
// page continue on further pages under the repeated header. An XML that is not an mdfeProc of an authorised MDF-e
// (cStat 100) for its own key, one without its QR code, or a configured logo that cannot be
// read raise EFiscal. Needs a QGuiApplication (text is measured).
platform::report::Document MontarDamdfe(const QString& xmlMdfeProc, const TPrintSettings& settings);

}  // namespace platform::fiscal
