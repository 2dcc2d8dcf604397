// NORVA_FIS.PKG_CTE, the CT-e's bookkeeping:
//   CANCELAR_CTE(id_cte, data, tipo)   the CT-e leaves the books as denied ('G') or cancelled
//                                      ('C') on that date (a date, or its text as
//                                      'dd/mm/yyyy hh24:mi:ss'); any other letter, or a CT-e
//                                      the ERP does not know, raises ORA-20001

#include "erp/Erp.h"

#include "platform/data/Errors.h"

#include <QDateTime>

namespace erp {
namespace {

using platform::data::DatabaseError;
using platform::data::RoutineCall;

void install(Connection& conn)
{
    conn.routines().add("NORVA_FIS.PKG_CTE.CANCELAR_CTE", [](RoutineCall& c) {
        if (scalar(c.connection, "SELECT COUNT(*) FROM NORVA_FIS.CTE WHERE ID_CTE = :1", {c.arg(0)}).toDouble() < 1)
            DatabaseError::raise(20001, "CTe não encontrado.");
        const QString tipo = c.arg(2).toString();
        if (tipo != QLatin1String("G") && tipo != QLatin1String("C"))
            DatabaseError::raise(20001, "Tipo de cancelamento do CTe inválido.");
        Value data = c.arg(1);
        if (data.isText()) {
            const QDateTime d = QDateTime::fromString(data.toString().trimmed(), QStringLiteral("dd/MM/yyyy HH:mm:ss"));
            if (!d.isValid()) DatabaseError::raise(20001, "Data de cancelamento do CTe inválida.");
            data = Value(d);
        }
        exec(c.connection, "UPDATE NORVA_FIS.CTE SET SITUACAO = :1, DATA_CANCELAMENTO = :2 WHERE ID_CTE = :3",
             {Value(tipo), data, c.arg(0)});
    });
}

const PackageRegistrar reg("NORVA_FIS.PKG_CTE", &install);

}  // namespace
}  // namespace erp
