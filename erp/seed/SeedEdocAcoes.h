#pragma once
// Demo data of the manager's lists and batch actions: the romaneio's manifest closed for
// editing, the parties of the trip's CT-e, and the outgoing notes of the romaneio's notes.

#include "erp/Erp.h"

namespace erp {

void seedEdocAcoes(Connection& conn);

}  // namespace erp
