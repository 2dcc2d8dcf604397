#pragma once
// The DANFE, the auxiliary document of an authorised NF-e, laid out from its stored XML
// (nfeProc: the NF-e with its protNFe) as report pages: portrait A4, receipt stub, issuer
// with logo, access key with its Code-128 bar code, protocol, recipient, bills, taxes,
// transport, items continued on further pages, additional data.

#include "platform/fiscal/ComponenteFiscal.h"
#include "platform/report/PageModel.h"

#include <QString>

namespace platform::fiscal {

// The pages of the DANFE. An XML that is not an nfeProc of an authorised note (cStat 100 or
// 150), a bad access key or a configured logo that cannot be read raise EFiscal. Needs a
// QGuiApplication (text is measured).
platform::report::Document MontarDanfe(const QString& xmlNfeProc, const TPrintSettings& settings);

// "3526 1212 ..." : the 44 digits in groups of four.
QString FormatarChaveAcesso(const QString& chave);

}  // namespace platform::fiscal
