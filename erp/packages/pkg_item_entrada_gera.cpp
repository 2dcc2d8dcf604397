// NORVA_MAT.PKG_ITEM_ENTRADA.GERA_ITEM_ENTRADA(sequencial_nota): the items of an incoming
// invoice made from the items of its NF-e, each once (a second call adds nothing).

#include "erp/Erp.h"

namespace erp {
namespace {

void install(Connection& conn) {
    conn.routines().add("NORVA_MAT.PKG_ITEM_ENTRADA.GERA_ITEM_ENTRADA", [](platform::data::RoutineCall& c) {
        // A null or unknown invoice number matches no row in the query below, so the call then
        // ends without adding items or raising an error of its own.
        const Value nota = c.arg(0);
        // New keys continue from the highest one in the table: with 40 as the maximum, three
        // missing items get 41, 42 and 43. NOT EXISTS tests each NF-e item by itself, so a partly
        // filled invoice gets only what it lacks. The NF-e quantity goes into both QUANTIDADE and
        // QUANTIDADE_CONVERSAO, with no unit conversion applied.
        exec(c.connection,
             "INSERT INTO NORVA_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, ID_ITEM_NOTA, "
             "CODIGO_MATERIAL, UNIDADE_ENTRADA, QUANTIDADE, QUANTIDADE_CONVERSAO, VALOR_UNITARIO, VALOR_UNITARIO_ITEM, "
             "VALOR_TOTAL) "
             "SELECT (SELECT NVL(MAX(SEQUENCIAL_ITEM_ENTRADA), 0) FROM NORVA_MAT.ITEM_ENTRADA) + ROWNUM, N.SEQUENCIAL_NOTA_ENTRADA, "
             "I.ID_ITEM_NOTA, I.CODIGO_MATERIAL, I.UNIDADE_MEDIDA, I.QUANTIDADE, I.QUANTIDADE, I.VALOR_UNITARIO, "
             "I.VALOR_UNITARIO, I.TOTAL_ITEM "
             "FROM NORVA_MAT.NOTA_ENTRADA N JOIN NORVA_NFE.ITEM_NOTA I ON I.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL "
             "WHERE N.SEQUENCIAL_NOTA_ENTRADA = :1 AND NOT EXISTS (SELECT 1 FROM NORVA_MAT.ITEM_ENTRADA E "
             "WHERE E.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA AND E.ID_ITEM_NOTA = I.ID_ITEM_NOTA)",
             {nota});
    });
}

const PackageRegistrar reg("NORVA_MAT.PKG_ITEM_ENTRADA.GERA_ITEM_ENTRADA", &install);

}  // namespace
}  // namespace erp
