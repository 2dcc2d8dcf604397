// The booking of an NF-e's cancellation:
//   NORVA.PKG_NORVA.SET_USUARIO(usuario)   the user the session's bookings are made for
//   NORVA_NFE.PKG_NOTA_FISCAL.CANCELAR_NFE(id_nota, reimprime, justificativa, data,
//       motivo, id_recepcao_fisica, sequencial_pedido_destino)
//                                          one row of NOTA_FISCAL_CANCELAMENTO per call; the
//                                          note keeps the justification and the user. A
//                                          note that does not exist or an empty
//                                          justification raise ORA-20001. Nothing commits:
//                                          the caller's transaction decides.
//                                          A note of a company that issues no NF-e
//                                          (UTILIZA_NFE 0) is a printed note, which has
//                                          no authority to hear of it: reimprime 0
//                                          cancels it whole (C), reimprime 1 cancels
//                                          only its printed form and puts it back in
//                                          typing (D) to be printed on a new form.

#include "erp/Erp.h"

#include "platform/data/Errors.h"

namespace erp {
namespace {

using platform::data::DatabaseError;
using platform::data::RoutineCall;

void install(Connection& conn)
{
    conn.routines().add("NORVA.PKG_NORVA.SET_USUARIO",
                        [](RoutineCall& c) { setSessionValue(c.connection, "USUARIO_CANCELAMENTO", c.arg(0)); });
    conn.routines().add("NORVA_NFE.PKG_NOTA_FISCAL.CANCELAR_NFE", [](RoutineCall& c) {
        if (scalar(c.connection, "SELECT COUNT(*) FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {c.arg(0)}).toDouble() < 1)
            DatabaseError::raise(20001, "Nota fiscal não encontrada.");
        if (c.arg(2).isNull() || c.arg(2).toString().trimmed().isEmpty())
            DatabaseError::raise(20001, "Informe a justificativa do cancelamento.");
        const Value usuario = sessionValue(c.connection, "USUARIO_CANCELAMENTO");
        exec(c.connection,
             "INSERT INTO NORVA_NFE.NOTA_FISCAL_CANCELAMENTO (ID_NOTA_FISCAL, REIMPRIME_NOTA, JUSTIFICATIVA, DATA_CANCELAMENTO, "
             "MOTIVO_CANCELAMENTO, ID_RECEPCAO_FISICA, SEQUENCIAL_PEDIDO_DESTINO, USUARIO) VALUES (:1, :2, :3, :4, :5, :6, :7, :8)",
             {c.arg(0), c.arg(1), c.arg(2), c.arg(3), c.arg(4), c.arg(5), c.arg(6), usuario});
        exec(c.connection,
             "UPDATE NORVA_NFE.NOTA_FISCAL SET JUSTIFICATIVA_CANCELAMENTO = :1, USUARIO_CANCELAMENTO = :2 WHERE ID_NOTA_FISCAL = :3",
             {c.arg(2), usuario, c.arg(0)});
        exec(c.connection,
             "UPDATE NORVA_NFE.NOTA_FISCAL SET SITUACAO = CASE WHEN :1 = 1 THEN 'D' ELSE 'C' END, "
             "DATA_CANCELAMENTO = CASE WHEN :2 = 1 THEN NULL ELSE :3 END WHERE ID_NOTA_FISCAL = :4 "
             "AND EXISTS (SELECT 1 FROM NORVA_VEN.PARAMETROS V WHERE NVL(V.UTILIZA_NFE, 0) = 0 AND V.CODIGO_EMPRESA = "
             "(SELECT N.CODIGO_EMPRESA FROM NORVA_NFE.NOTA_FISCAL N WHERE N.ID_NOTA_FISCAL = :5))",
             {c.arg(1), c.arg(1), c.arg(3), c.arg(0), c.arg(0)});
    });
}

const PackageRegistrar reg("NORVA_NFE.PKG_NOTA_FISCAL (cancelamento)", &install);

}  // namespace
}  // namespace erp
