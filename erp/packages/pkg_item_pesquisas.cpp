// What the item form's material look-ups call:
// NORVA.VERIFICA_BLOQUEIO(codigo, tipo): "B" for a blocked material (type "M"), "L" otherwise;
// NORVA_MAT.F_UNIDADE_COMPRA(invoice, material): the purchase unit of the material on the
// invoice: the unit it is bought in on that invoice, else the unit of its latest purchase,
// else its own (stock) unit. Only units the material converts to count.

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
        auto st = c.connection.prepare(
            "SELECT I.CODIGO_UNIDADE_MEDIDA FROM NORVA_MAT.ITEM_ENTRADA I "
            "WHERE I.CODIGO_MATERIAL = :1 AND EXISTS (SELECT 1 FROM NORVA_MAT.CONVERSAO_UNIDADE C "
            "WHERE C.CODIGO_MATERIAL = I.CODIGO_MATERIAL AND C.UNIDADE_MEDIDA_CONVERSAO = I.CODIGO_UNIDADE_MEDIDA) "
            "ORDER BY CASE WHEN I.SEQUENCIAL_NOTA_ENTRADA = :2 THEN 0 ELSE 1 END, I.SEQUENCIAL_NOTA_ENTRADA DESC, "
            "I.SEQUENCIAL_ITEM_ENTRADA DESC");
        st->bind(0, c.arg(1));
        st->bind(1, c.arg(0));
        st->execute();
        if (st->fetch()) {
            c.result = st->value(0);
            return;
        }
        st.reset();
        c.result = scalar(c.connection, "SELECT CODIGO_UNIDADE_MEDIDA FROM NORVA_MAT.MATERIAL WHERE CODIGO_MATERIAL = :m",
                          {c.arg(1)});
    });
}

const PackageRegistrar reg("NORVA.VERIFICA_BLOQUEIO", &install);

}  // namespace
}  // namespace erp
