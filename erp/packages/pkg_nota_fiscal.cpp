// NORVA_NFE.PKG_NOTA_FISCAL:
//   LINHA_DIGITAVEL_NOTA(id_nota_fiscal)   the typed line of the note's first boleto (kept with
//                                          the note, else the first receivable title's of
//                                          its outgoing notes); null when the note has none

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
        if (c.result.isNull())
            c.result = scalar(c.connection,
                              "SELECT LINHA_DIGITAVEL_BOLETO FROM (SELECT T.LINHA_DIGITAVEL_BOLETO "
                              "FROM NORVA_MAT.NOTA_SAIDA NS JOIN NORVA_FIN.RELACIONAMENTO_TITULO_RECEBER RT "
                              "ON RT.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA JOIN NORVA_FIN.TITULO_RECEBER T "
                              "ON T.SEQUENCIAL_TITULO_RECEBER = RT.SEQUENCIAL_TITULO_RECEBER "
                              "WHERE NS.ID_NOTA_FISCAL = :1 AND T.LINHA_DIGITAVEL_BOLETO IS NOT NULL "
                              "ORDER BY T.SEQUENCIAL_TITULO_RECEBER) WHERE ROWNUM = 1",
                              {c.arg(0)});
    });
}

const PackageRegistrar reg("NORVA_NFE.PKG_NOTA_FISCAL", &install);

}  // namespace
}  // namespace erp
