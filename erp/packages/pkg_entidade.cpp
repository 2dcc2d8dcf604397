// NORVA_VEN.PKG_ENTIDADE:
//   TELEFONE_ENTIDADE(id_entidade)   the entity's telephone as registered (null when none)

#include "erp/Erp.h"

namespace erp {
namespace {

using platform::data::RoutineCall;

void install(Connection& conn)
{
    conn.routines().add("NORVA_VEN.PKG_ENTIDADE.TELEFONE_ENTIDADE", [](RoutineCall& c) {
        c.result = scalar(c.connection, "SELECT FONE FROM NORVA_VEN.ENTIDADE WHERE ID_ENTIDADE = :1", {c.arg(0)});
    });
}

const PackageRegistrar reg("NORVA_VEN.PKG_ENTIDADE", &install);

}  // namespace
}  // namespace erp
