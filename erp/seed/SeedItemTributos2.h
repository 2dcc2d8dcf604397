#pragma once
// Demo data the item form's exemption, DIFAL, monophasic and IVA rules read: a fuel item with
// its ANP product and ad rem rate, an interstate item with DIFAL rates, and the IVA fields of
// an item of the country-5860 company.

#include "erp/Erp.h"

namespace erp {

// Runs after seedItemTributos on the same connection.
void seedItemTributos2(Connection& conn);

// The first item of the latest closed material invoice of the last 85 days whose first item is
// not yet a demo of another tab, whose CFOP begins with `cfopInicio` (any CFOP when empty) and
// whose material is kept in `unidade` (any unit when empty).
Value itemDemonstracao(Connection& conn, const char* cfopInicio, const char* unidade);

}  // namespace erp
