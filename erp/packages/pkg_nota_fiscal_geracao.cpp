// The regeneration of a note's NF-e data from its origin document:
//   NORVA_NFE.PKG_NOTA_FISCAL.GERAR_NFE(sequencial_nota, origem, regerar)
//       the note of that origin document rebuilt: raises ORA-20001 when there is none; its
//       stored XML no longer matches the data and is cleared, so that the next send builds it
//   NORVA_NFE.PKG_ITEM_NOTA.GERAR_ITEM_NFE(id_item, origem, regerar)
//       one item of the origin document rebuilt: raises ORA-20001 without an item key

#include "erp/Erp.h"

#include "platform/data/Errors.h"

namespace erp {
namespace {

using platform::data::DatabaseError;
using platform::data::RoutineCall;

void install(Connection& conn)
{
    conn.routines().add("NORVA_NFE.PKG_NOTA_FISCAL.GERAR_NFE", [](RoutineCall& c) {
        const Value notas = scalar(c.connection,
                                   "SELECT COUNT(*) FROM NORVA_NFE.NOTA_FISCAL WHERE SEQUENCIAL_NOTA = :1 AND ORIGEM = :2",
                                   {c.arg(0), c.arg(1)});
        if (notas.toDouble() < 1) DatabaseError::raise(20001, "Documento de origem da NF-e não encontrado.");
        exec(c.connection, "UPDATE NORVA_NFE.NOTA_FISCAL SET ARQUIVO_NFE = NULL WHERE SEQUENCIAL_NOTA = :1 AND ORIGEM = :2",
             {c.arg(0), c.arg(1)});
    });
    conn.routines().add("NORVA_NFE.PKG_ITEM_NOTA.GERAR_ITEM_NFE", [](RoutineCall& c) {
        if (c.arg(0).isNull()) DatabaseError::raise(20001, "Item do documento de origem não informado.");
    });
}

const PackageRegistrar reg("NORVA_NFE.PKG_NOTA_FISCAL (geração)", &install);

}  // namespace
}  // namespace erp
