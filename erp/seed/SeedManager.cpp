/*
 * Puts romaneio 601 in company 3, seeds two sale notes through seedTx2VendaSimples and moves them
 * onto it; the second one ends in SITUACAO 'P'.
 */
#include "erp/seed/SeedManager.h"

#include "erp/seed/SeedTx2.h"

namespace erp {

void seedManager(Connection& conn)
{
    exec(conn, "INSERT INTO NORVA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, NUMERO_ROMANEIO, CODIGO_EMPRESA, DATA_ROMANEIO) "
               "VALUES (601, 601, 3, SYSDATE)");
    // The update follows the seeding because it can only move a row that exists.
    for (int id : {kManagerNotaDigitacao, kManagerNotaProcessamento}) {
        seedTx2VendaSimples(conn, id);
        exec(conn, "UPDATE NORVA_NFE.NOTA_FISCAL SET CODIGO_EMPRESA = 3, SEQUENCIAL_ROMANEIO = 601 WHERE ID_NOTA_FISCAL = :1",
             {Value(id)});
    }
    exec(conn, "UPDATE NORVA_NFE.NOTA_FISCAL SET SITUACAO = 'P' WHERE ID_NOTA_FISCAL = :1", {Value(kManagerNotaProcessamento)});
}

}  // namespace erp
