// NORVA_VEN.PKG_ITEM_PEDIDO_LOTE, the shipped boxes of the sales orders:
//   ATUALIZA_ITEM_PEDIDO(sequencial_item_pedido)       the item's shipped quantity and weight
//                                                      from the boxes it holds now
//   ATUALIZA_CONSIST_ITEM_RECEPCAO(id_item_pedido_lote) the reception checks of the box are
//                                                      marked as moved ('T')
// NORVA_MAT.COMPOSICAO_VIRTUAL(codigo_material): 1 when the material is a virtual composition.

#include "erp/Erp.h"

namespace erp {
namespace {

using platform::data::RoutineCall;

void install(Connection& conn)
{
    conn.routines().add("NORVA_VEN.PKG_ITEM_PEDIDO_LOTE.ATUALIZA_ITEM_PEDIDO", [](RoutineCall& c) {
        exec(c.connection,
             "UPDATE NORVA_VEN.ITEM_PEDIDO SET "
             "QUANTIDADE_EXPEDIDA = (SELECT NVL(SUM(L.QUANTIDADE), 0) FROM NORVA_VEN.ITEM_PEDIDO_LOTE L "
             "WHERE L.SEQUENCIAL_ITEM_PEDIDO = :1), "
             "PESO_EXPEDIDO = (SELECT NVL(SUM(L.PESO), 0) FROM NORVA_VEN.ITEM_PEDIDO_LOTE L "
             "WHERE L.SEQUENCIAL_ITEM_PEDIDO = :1) "
             "WHERE SEQUENCIAL_ITEM_PEDIDO = :1",
             {c.arg(0)});
    });
    conn.routines().add("NORVA_VEN.PKG_ITEM_PEDIDO_LOTE.ATUALIZA_CONSIST_ITEM_RECEPCAO", [](RoutineCall& c) {
        exec(c.connection,
             "UPDATE NORVA_VEN.CONSISTENCIA_ITEM_RECEPCAO SET SITUACAO = 'T' "
             "WHERE NUMERO_CAIXA = (SELECT NUMERO_CAIXA FROM NORVA_VEN.ITEM_PEDIDO_LOTE WHERE ID_ITEM_PEDIDO_LOTE = :1)",
             {c.arg(0)});
    });
    conn.routines().add("NORVA_MAT.COMPOSICAO_VIRTUAL", [](RoutineCall& c) {
        c.result = scalar(c.connection, "SELECT NVL(MAX(COMPOSICAO_VIRTUAL), 0) FROM NORVA_MAT.MATERIAL WHERE CODIGO_MATERIAL = :1",
                          {c.arg(0)});
    });
}

const PackageRegistrar reg("NORVA_VEN.PKG_ITEM_PEDIDO_LOTE", &install);

}  // namespace
}  // namespace erp
