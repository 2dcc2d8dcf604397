// NORVA_FRO.DESCRICAO_EQUIPAMENTO(codigo_equipamento): a vehicle as the fleet names it, its
// description and plate ("CAMINHAO BAU - QWE-1A23"); null for an unknown code.

#include "erp/Erp.h"

namespace erp {
namespace {

using platform::data::RoutineCall;

void install(Connection& conn)
{
    conn.routines().add("NORVA_FRO.DESCRICAO_EQUIPAMENTO", [](RoutineCall& c) {
        const Value d = scalar(c.connection,
                               "SELECT TRIM(NVL(DESCRICAO, '') || ' - ' || NVL(NUMERO_PLACA, '')) FROM NORVA_FRO.EQUIPAMENTO "
                               "WHERE CODIGO_EQUIPAMENTO = :1",
                               {c.arg(0)});
        c.result = d;
    });
}

const PackageRegistrar reg("NORVA_FRO.DESCRICAO_EQUIPAMENTO", &install);

}  // namespace
}  // namespace erp
