#pragma once
// Demo data of the bank register: the cheque layouts, the electronic-payment set-up of the
// paying banks, the banking histories with their movement kinds, Bradesco's statement
// mappings and the financial products.

#include "erp/Erp.h"

namespace erp {

// Runs after the modality and boleto seeds, whose banks and accounts it completes.
void seedBanco(Connection& conn);

}  // namespace erp
