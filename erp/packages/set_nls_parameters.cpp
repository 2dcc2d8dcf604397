// NORVA.SET_NLS_PARAMETERS: the session's national settings. The embedded engine already
// works with Brazil's conventions; the procedure only records that it ran.

#include "erp/Erp.h"

namespace erp {
namespace {

void install(Connection& conn)
{
    conn.routines().add("NORVA.SET_NLS_PARAMETERS", [](platform::data::RoutineCall& c) {
        setSessionValue(c.connection, "NLS_PARAMETERS", Value(1));
    });
}

const PackageRegistrar reg("NORVA.SET_NLS_PARAMETERS", &install);

}  // namespace
}  // namespace erp
