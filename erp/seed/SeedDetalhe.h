#pragma once
// Demo data the invoice detail reads besides the list's: the layout switches of the
// configuration row, tax lines and a cost distribution for some invoices.

#include "erp/Erp.h"

namespace erp {

// Runs after seedDemo on the same connection.
void seedDetalhe(Connection& conn);

}  // namespace erp
