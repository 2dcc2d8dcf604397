// NORVA_VEN.PKG_CONTA_CORRENTE_PRODUTO.QUANTIDADE_CONVERTIDA(sequencial_produto, quantidade):
// a quantity of a product in its material's stock unit. The product's unit converts by the
// material's factor for that unit; a product in the material's own unit, or in a unit
// without a conversion, counts 1 for 1.

#include "erp/Erp.h"

namespace erp {
namespace {

void install(Connection& conn)
{
    conn.routines().add("NORVA_VEN.PKG_CONTA_CORRENTE_PRODUTO.QUANTIDADE_CONVERTIDA", [](platform::data::RoutineCall& c) {
        if (c.arg(1).isNull()) return;
        const Value fator = scalar(c.connection,
                                   "SELECT C.FATOR_CONVERSAO FROM NORVA_VEN.PRODUTO P "
                                   "JOIN NORVA_MAT.CONVERSAO_UNIDADE C ON C.CODIGO_MATERIAL = P.CODIGO_MATERIAL "
                                   "AND C.UNIDADE_MEDIDA_CONVERSAO = P.CODIGO_UNIDADE_MEDIDA "
                                   "WHERE P.SEQUENCIAL_PRODUTO = :p",
                                   {c.arg(0)});
        c.result = Value(c.arg(1).toDouble() * (fator.isNull() ? 1.0 : fator.toDouble()));
    });
}

const PackageRegistrar reg("NORVA_VEN.PKG_CONTA_CORRENTE_PRODUTO.QUANTIDADE_CONVERTIDA", &install);

}  // namespace
}  // namespace erp
