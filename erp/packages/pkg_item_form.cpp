// NORVA_MAT.F_FATOR_CONVERSAO_COMPRA(material, unidade): how many stock units one purchase
// unit of the material holds. The material's own unit, or a unit it has no conversion for,
// counts 1.

#include "erp/Erp.h"

namespace erp {
namespace {

void install(Connection& conn)
{
    conn.routines().add("NORVA_MAT.F_FATOR_CONVERSAO_COMPRA", [](platform::data::RoutineCall& c) {
        const Value f = scalar(c.connection,
                               "SELECT FATOR_CONVERSAO FROM NORVA_MAT.CONVERSAO_UNIDADE "
                               "WHERE CODIGO_MATERIAL = :m AND UNIDADE_MEDIDA_CONVERSAO = :u",
                               {c.arg(0), c.arg(1)});
        c.result = f.isNull() ? Value(1.0) : f;
    });
}

const PackageRegistrar reg("NORVA_MAT.F_FATOR_CONVERSAO_COMPRA", &install);

}  // namespace
}  // namespace erp
