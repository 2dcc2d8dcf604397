// NORVA.PKG_NORVA: the session's current company. Also keeps the session hand-over table,
// which is private to each session as a global temporary table is: the host publishes its
// parameters there on its own connection, and no other connection sees them.

#include "erp/Erp.h"

#include "platform/data/Errors.h"

namespace erp {
namespace {

bool tableExists(Connection& conn, const std::string& table)
{
    try {
        scalar(conn, "SELECT COUNT(*) FROM " + table);
        return true;
    } catch (const platform::data::DataError&) {
        return false;
    }
}

void install(Connection& conn)
{
    // A temporary table lives as long as its connection, so every connection makes its own.
    if (!tableExists(conn, "NORVA.NORVA_SESSION"))
        conn.execute("CREATE GLOBAL TEMPORARY TABLE NORVA.NORVA_SESSION "
                     "(NAME VARCHAR2(100), C_VALUE VARCHAR2(4000), N_VALUE REAL) ON COMMIT PRESERVE ROWS");

    conn.routines().add("NORVA.PKG_NORVA.SET_EMPRESA", [](platform::data::RoutineCall& c) {
        if (c.arg(0).isNull()) platform::data::DatabaseError::raise(20001, "Empresa não informada.");
        setSessionValue(c.connection, "EMPRESA", Value(c.arg(0).toDouble()));
    });
    conn.routines().add("NORVA.PKG_NORVA.GET_EMPRESA", [](platform::data::RoutineCall& c) {
        c.result = sessionValue(c.connection, "EMPRESA");
    });
}

const PackageRegistrar reg("NORVA.PKG_NORVA", &install);

}  // namespace
}  // namespace erp
