#pragma once
// Demo data the item form's tax tabs read: DIEF operations and PIS/COFINS tax notes of the
// CFOPs, a complementary invoice, a blocked material and items that fill the ICMS-ST, IPI,
// PIS/COFINS and ISS tabs.

#include "erp/Erp.h"

namespace erp {

// Runs after seedDetalhe on the same connection.
void seedItemTributos(Connection& conn);

}  // namespace erp
