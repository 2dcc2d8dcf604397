// NORVA.PKG_NORVA, the session's prohibitions: GET_NO_INSERT, GET_NO_UPDATE, GET_NO_DELETE
// and GET_NO_PRINT give 1 when the session may not insert, update, delete or print, null
// otherwise. The host sets them per session; here they are the session values of the same
// names ("NO_INSERT", "NO_UPDATE", "NO_DELETE", "NO_PRINT"), which a test sets with
// setSessionValue.

#include "erp/Erp.h"

namespace erp {
namespace {

void install(Connection& conn)
{
    for (const char* flag : {"NO_INSERT", "NO_UPDATE", "NO_DELETE", "NO_PRINT"}) {
        const std::string name = flag;
        conn.routines().add("NORVA.PKG_NORVA.GET_" + name,
                            [name](platform::data::RoutineCall& c) { c.result = sessionValue(c.connection, name); });
    }
}

const PackageRegistrar reg("NORVA.PKG_NORVA (rights)", &install);

}  // namespace
}  // namespace erp
