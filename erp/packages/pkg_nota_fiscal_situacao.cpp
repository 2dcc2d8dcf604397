// NORVA_NFE.PKG_NOTA_FISCAL, the routines of an NF-e's situation:
//   DENEGAR_NFE_FACADE(id_nota)            the note is denied: situation G
//   VALIDAREGRATRANSPORTADORA(id_nota)     the carrier rules of the note: raises ORA-20001 when
//                                          the note names a carrier the ERP does not know
//                                          (a note without a carrier passes)
//   SETARFORMAEMISSAO(id_nota, forma_emissao, justificativa)
//                                          the note's emission form and contingency reason;
//                                          back to the normal form the reason is cleared

#include "erp/Erp.h"

#include "platform/data/Errors.h"

namespace erp {
namespace {

using platform::data::DatabaseError;
using platform::data::RoutineCall;

void nota(RoutineCall& c)
{
    if (scalar(c.connection, "SELECT COUNT(*) FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {c.arg(0)}).toDouble() < 1)
        DatabaseError::raise(20001, "Nota fiscal não encontrada.");
}

void install(Connection& conn)
{
    conn.routines().add("NORVA_NFE.PKG_NOTA_FISCAL.DENEGAR_NFE_FACADE", [](RoutineCall& c) {
        nota(c);
        exec(c.connection, "UPDATE NORVA_NFE.NOTA_FISCAL SET SITUACAO = 'G' WHERE ID_NOTA_FISCAL = :1", {c.arg(0)});
    });
    conn.routines().add("NORVA_NFE.PKG_NOTA_FISCAL.VALIDAREGRATRANSPORTADORA", [](RoutineCall& c) {
        nota(c);
        const Value transportadora =
            scalar(c.connection, "SELECT SEQUENCIAL_TRANSPORTADORA FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1",
                   {c.arg(0)});
        if (transportadora.isNull()) return;
        if (scalar(c.connection, "SELECT COUNT(*) FROM NORVA_VEN.TRANSPORTADORA WHERE SEQUENCIAL_TRANSPORTADORA = :1", {transportadora}).toDouble() < 1)
            DatabaseError::raise(20001, "Transportadora da nota fiscal não cadastrada.");
    });
    conn.routines().add("NORVA_NFE.PKG_NOTA_FISCAL.SETARFORMAEMISSAO", [](RoutineCall& c) {
        nota(c);
        const bool normal = c.arg(1).toDouble() == 1;
        exec(c.connection,
             "UPDATE NORVA_NFE.NOTA_FISCAL SET FORMA_EMISSAO = :1, JUSTIFICATIVA_CONTINGENCIA = :2 WHERE ID_NOTA_FISCAL = :3",
             {Value(c.arg(1).toDouble()), normal ? Value() : c.arg(2), c.arg(0)});
    });
}

const PackageRegistrar reg("NORVA_NFE.PKG_NOTA_FISCAL (situação)", &install);

}  // namespace
}  // namespace erp
