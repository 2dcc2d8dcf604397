// NORVA.PERMISSAO_EMPRESA(codigo_empresa): 1 when the session's database user may work with
// the company (a row of NORVA.USUARIO_EMPRESA), else 0.

#include "erp/Erp.h"

namespace erp {
namespace {

void install(Connection& conn)
{
    conn.routines().add("NORVA.PERMISSAO_EMPRESA", [](platform::data::RoutineCall& c) {
        if (c.arg(0).isNull()) {
            c.result = Value(0);
            return;
        }
        const Value n = scalar(c.connection,
                               "SELECT COUNT(*) FROM NORVA.USUARIO_EMPRESA WHERE USUARIO = USER AND CODIGO_EMPRESA = :1",
                               {Value(c.arg(0).toDouble())});
        c.result = Value(n.toDouble() > 0 ? 1 : 0);
    });
}

const PackageRegistrar reg("NORVA.PERMISSAO_EMPRESA", &install);

}  // namespace
}  // namespace erp
