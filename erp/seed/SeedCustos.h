#pragma once
// Demo data of the invoices' due dates and cost distributions: the supplier relationship of
// entities, budget groups and which cost objects each budget may take per company (with its
// account), apportionment tables, fleet and plant assets, the title complement and default species of the companies,
// the companies' cost objects, and one invoice delivering two purchase orders.

#include "erp/Erp.h"

namespace erp {

// Runs after the invoices and the payable titles are seeded, on the same connection.
void seedCustos(Connection& conn);

}  // namespace erp
