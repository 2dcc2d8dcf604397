// Routines of the payable occurrences:
//   NORVA_FIN.PKG_OCORRENCIA_PAGAR.PERMISSAO_USUARIO(tipo)
//                                                  1 when the database user may use the
//                                                  occurrence type, 0 when the type is barred
//                                                  to the user (NORVA_FIN.OCORRENCIA_PAGAR_BLOQUEIO)

#include "erp/Erp.h"

namespace erp {
namespace {

using platform::data::RoutineCall;

void install(Connection& conn)
{
    conn.routines().add("NORVA_FIN.PKG_OCORRENCIA_PAGAR.PERMISSAO_USUARIO", [](RoutineCall& c) {
        const Value barrado = scalar(c.connection,
                                     "SELECT COUNT(*) FROM NORVA_FIN.OCORRENCIA_PAGAR_BLOQUEIO WHERE CODIGO_OCORRENCIA = :1 "
                                     "AND UPPER(USUARIO) = UPPER(USER)",
                                     {c.arg(0).isNull() ? Value() : Value(c.arg(0).toDouble())});
        c.result = Value(!barrado.isNull() && barrado.toDouble() > 0 ? 0.0 : 1.0);
    });
}

const PackageRegistrar reg("NORVA_FIN.PKG_OCORRENCIA_PAGAR", &install);

}  // namespace
}  // namespace erp
