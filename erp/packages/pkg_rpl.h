#pragma once
// NORVA.PKG_RPL as the tests see it: the replication mode of a connection and the calls that
// switched it, in order.

#include "erp/Erp.h"

#include <string>
#include <vector>

namespace erp {

bool modoReplicacao(Connection& conn);
// "enable" and "disable", one per call since the packages were registered.
std::vector<std::string> chamadasReplicacao(Connection& conn);

}  // namespace erp
