// NORVA_NFE.PKG_NOTA_FISCAL:
//   LINHA_DIGITAVEL_NOTA(id_nota_fiscal)   the typed line of the note's first boleto; null
//                                          when the note has none

#include "erp/Erp.h"

namespace erp {
namespace {

using platform::data::RoutineCall;

void install(Connection& conn)
{
    conn.routines().add("NORVA_NFE.PKG_NOTA_FISCAL.LINHA_DIGITAVEL_NOTA", [](RoutineCall& c) {
        c.result = scalar(c.connection,
                          "SELECT LINHA_DIGITAVEL FROM (SELECT LINHA_DIGITAVEL FROM NORVA_NFE.NOTA_FISCAL_BOLETO "
                          "WHERE ID_NOTA_FISCAL = :1 ORDER BY PARCELA) WHERE ROWNUM = 1",
                          {c.arg(0)});
    });
}

const PackageRegistrar reg("NORVA_NFE.PKG_NOTA_FISCAL", &install);

}  // namespace
}  // namespace erp
