#pragma once
// Demo MDF-e of company 1 in typing whose document text exercises the builder's groups: a road
// manifest carrying a CT-e and NF-e unloaded in two municipalities, with seals, a trailer of
// another owner, two drivers, a toll voucher, an insurance with its endorsements and a freight
// paid in instalments; and a second one carrying a paper CT and an NF-e, with a contracting
// party, an incomplete CIOT and a freight paid in cash. Beside them, the employees a driver
// is included from.

#include "erp/Erp.h"

namespace erp {
// The manifests' ids; numbered 401 and 402. A third (403) is the document server walks'.
inline constexpr int kMDFeRodoviario = 5801, kMDFeContratante = 5802, kMDFeServidor = 5803;
// The drivers' function of the configuration, and an employee of it (entity and employee code
// alike) that neither manifest carries yet.
inline constexpr int kFuncaoMotorista = 7, kCondutorMDFe = 5811;
void seedMDFe(Connection& conn);
// The access key of a demo MDF-e of company 1 (series 1, normal emission, its numeric code
// drawn apart from the number), issued in December 2026.
QString chaveMDFeDemo(Connection& conn, int numero);
}  // namespace erp
