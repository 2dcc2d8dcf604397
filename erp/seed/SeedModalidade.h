#pragma once
// Demo data of payment modalities: the paying banks with their file layouts, the suppliers'
// account types and a PIX key, and the check of the favoured party's CPF or CNPJ switched on.

#include "erp/Erp.h"

namespace erp {

// Runs after the payable titles are seeded.
void seedModalidade(Connection& conn);

}  // namespace erp
