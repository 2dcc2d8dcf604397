#pragma once
// Demo data of the emission modes: company 1 watches its EPEC notes every 5 minutes, has its
// contingency reasons, and two of its NF-e were issued in EPEC and wait for authorisation.

#include "erp/Erp.h"

namespace erp {

void seedSefaz(Connection& conn);

}  // namespace erp
