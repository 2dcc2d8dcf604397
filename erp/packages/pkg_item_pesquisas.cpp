// What the item form's material look-ups call:
// NORVA.VERIFICA_BLOQUEIO(codigo, tipo): "B" for a blocked material (type "M"), "L" otherwise;
// NORVA_MAT.F_UNIDADE_COMPRA(invoice, material): the purchase unit of the material on the
// invoice, here the material's own unit.

#include "erp/Erp.h"

namespace erp {
namespace {

void install(Connection& conn)
{
    conn.routines().add("NORVA.VERIFICA_BLOQUEIO", [](platform::data::RoutineCall& c) {
        Value b;
        if (c.arg(1).toString() == "M")
            b = scalar(c.connection, "SELECT BLOQUEADO FROM NORVA_MAT.MATERIAL WHERE CODIGO_MATERIAL = :m", {c.arg(0)});
        c.result = Value(!b.isNull() && b.toString() == "S" ? "B" : "L");
    });
    conn.routines().add("NORVA_MAT.F_UNIDADE_COMPRA", [](platform::data::RoutineCall& c) {
        c.result = scalar(c.connection, "SELECT CODIGO_UNIDADE_MEDIDA FROM NORVA_MAT.MATERIAL WHERE CODIGO_MATERIAL = :m",
                          {c.arg(1)});
    });
}

const PackageRegistrar reg("NORVA.VERIFICA_BLOQUEIO", &install);

}  // namespace
}  // namespace erp
