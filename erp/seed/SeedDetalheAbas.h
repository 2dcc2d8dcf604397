#pragma once
// Demo data of the invoice detail's tax, other-tax and freight tabs: Brazil's country code
// 55, the tax types of each country and entry category, the income-tax retention codes each tax type permits, a
// services invoice with an income-tax withholding and another tax, a freight invoice that
// carries the freight of two invoices, and the tax lines of the invoice with descriptive items.

#include "erp/Erp.h"

namespace erp {

// Runs after seedDetalhe on the same connection.
void seedDetalheAbas(Connection& conn);

}  // namespace erp
