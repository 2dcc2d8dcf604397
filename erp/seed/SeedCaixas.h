#pragma once
// Demo data of shipped boxes: two local sales orders of one customer with labelled boxes of
// two products, and the master database's own order with a box.

#include "erp/Erp.h"

namespace erp {

// The local orders 9101 (origin, four boxes) and 9102 (destination, taking one of the two
// products), with the inspection numbers of the boxes' production.
void seedCaixas(Connection& conn);
// The master database's order 9201 of the same customer, with one box.
void seedCaixasMestre(Connection& conn);

}  // namespace erp
