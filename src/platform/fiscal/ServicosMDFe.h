#pragma once
// The MDF-e 3.00 steps before the send, for the MDF-e component's settings: one manifest's TX2
// text to its MDFe XML, and the MDFe signed with the company's certificate.

#include "platform/fiscal/ComponenteFiscal.h"

namespace platform::fiscal {

// One MDF-e of TX2 text ("Formato=tx2" and one "incluirenviMDFe" block with its groups) as
// its MDFe XML, unsigned.
QString ConverterTx2ParaXmlMDFe(const QString& aTx2);
// The MDFe with its infMDFe signed by the component's certificate (an expired one is refused).
QString AssinarMDFe(const TspdMDFe& componente, const QString& aXML);

}  // namespace platform::fiscal
