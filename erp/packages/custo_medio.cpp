// NORVA_MAT.CUSTO_MEDIO(codigo_material, data, codigo_empresa): the material's average unit
// cost in the company on that day: the value of its items on the company's closed incoming
// invoices entered up to that day over their quantity in the stock unit, rounded to six
// decimals; 0 when nothing entered.

#include "erp/Erp.h"

#include <cmath>

namespace erp {
namespace {

void install(Connection& conn)
{
    conn.routines().add("NORVA_MAT.CUSTO_MEDIO", [](platform::data::RoutineCall& c) {
        if (c.arg(0).isNull() || c.arg(2).isNull()) {
            c.result = Value(0.0);
            return;
        }
        const Value custo = scalar(c.connection,
                                   "SELECT SUM(I.VALOR_TOTAL) / NULLIF(SUM(I.QUANTIDADE_UND), 0) "
                                   "FROM NORVA_MAT.ITEM_ENTRADA I "
                                   "JOIN NORVA_MAT.NOTA_ENTRADA N ON N.SEQUENCIAL_NOTA_ENTRADA = I.SEQUENCIAL_NOTA_ENTRADA "
                                   "WHERE I.CODIGO_MATERIAL = :1 AND N.CODIGO_EMPRESA = :2 AND N.SITUACAO = 'F' "
                                   "AND TRUNC(N.DATA_ENTRADA) <= TRUNC(:3) AND I.QUANTIDADE_UND > 0",
                                   {Value(c.arg(0).toDouble()), Value(c.arg(2).toDouble()), c.arg(1)});
        c.result = Value(custo.isNull() ? 0.0 : std::round(custo.toDouble() * 1e6) / 1e6);
    });
}

const PackageRegistrar reg("NORVA_MAT.CUSTO_MEDIO", &install);

}  // namespace
}  // namespace erp
