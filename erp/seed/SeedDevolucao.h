#pragma once
// A customer return of two sales invoices and several products, with every tax of its items
// filled: the newest return of the first company gets a second returned sales invoice.

#include "erp/Erp.h"

namespace erp {

// Runs after the invoices are seeded, on the same connection. The return's key is
// kDevolucaoDemo; its invoice is the one DEVOLUCAO_CLIENTE points at.
void seedDevolucao(Connection& conn);
inline constexpr double kDevolucaoDemo = 900001;

}  // namespace erp
