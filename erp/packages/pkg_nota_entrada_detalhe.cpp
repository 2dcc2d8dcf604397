// Routines the invoice detail calls:
//   NORVA_MAT.PKG_NOTA_ENTRADA.SET_NOTA_SUPRIMENTO(flag)  the session's supply mark (kept as the
//                                                        session value NOTA_SUPRIMENTO)
//   NORVA_MAT.PKG_NOTA_ENTRADA.VALIDAR_NOTA_IMPOSTO(seq)  raises ORA-20001 when the invoice's
//                                                        tax lines hold a negative amount
//   NORVA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(conta)    1 when an account has child accounts

#include "erp/Erp.h"

#include "platform/data/Errors.h"

namespace erp {
namespace {

void install(Connection& conn)
{
    conn.routines().add("NORVA_MAT.PKG_NOTA_ENTRADA.SET_NOTA_SUPRIMENTO", [](platform::data::RoutineCall& c) {
        setSessionValue(c.connection, "NOTA_SUPRIMENTO", Value(c.arg(0).isNull() ? 0.0 : c.arg(0).toDouble()));
    });
    conn.routines().add("NORVA_MAT.PKG_NOTA_ENTRADA.VALIDAR_NOTA_IMPOSTO", [](platform::data::RoutineCall& c) {
        const Value n = scalar(c.connection,
                               "SELECT COUNT(*) FROM NORVA_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1 "
                               "AND (NVL(BASE_CALCULO, 0) < 0 OR NVL(IMPOSTO_CREDITADO, 0) < 0)",
                               {Value(c.arg(0).isNull() ? 0.0 : c.arg(0).toDouble())});
        if (n.toDouble() > 0)
            platform::data::DatabaseError::raise(20001, QStringLiteral("Tributação da nota com valores negativos!"));
    });
    conn.routines().add("NORVA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS", [](platform::data::RoutineCall& c) {
        const Value n = scalar(c.connection, "SELECT COUNT(*) FROM NORVA_FIS.CONTA_CONTABIL WHERE CODIGO_CONTA_PAI = :1",
                               {Value(c.arg(0).isNull() ? 0.0 : c.arg(0).toDouble())});
        c.result = Value(n.toDouble() > 0 ? 1 : 0);
    });
}

const PackageRegistrar reg("NORVA_MAT.PKG_NOTA_ENTRADA", &install);

}  // namespace
}  // namespace erp
