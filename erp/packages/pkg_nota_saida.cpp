// NORVA_VEN.PKG_NOTA_SAIDA:
//   DESFAZER_FATURAMENTO(seq_romaneio, sequencial_pedido)  the outgoing notes of the romaneio that
//                                                          invoiced the order are no longer its
//                                                          invoice, and the order is open again

#include "erp/Erp.h"

namespace erp {
namespace {

using platform::data::RoutineCall;

void install(Connection& conn)
{
    conn.routines().add("NORVA_VEN.PKG_NOTA_SAIDA.DESFAZER_FATURAMENTO", [](RoutineCall& c) {
        exec(c.connection,
             "UPDATE NORVA_MAT.NOTA_SAIDA SET SEQUENCIAL_PEDIDO_FATURADO = NULL "
             "WHERE SEQUENCIAL_NOTA_SAIDA IN "
             "(SELECT N.SEQUENCIAL_NOTA_SAIDA FROM NORVA_NFE.NOTA_FISCAL N WHERE N.SEQUENCIAL_ROMANEIO = :1) "
             "AND SEQUENCIAL_PEDIDO = :2",
             {c.arg(0), c.arg(1)});
    });
}

const PackageRegistrar reg("NORVA_VEN.PKG_NOTA_SAIDA", &install);

}  // namespace
}  // namespace erp
