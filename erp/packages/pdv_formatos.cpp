// NORVA_PDV formats of the point-of-sale documents' text:
//   FORMAT_VALOR_NFCE(valor, casas)   the amount with a dot and that many decimals ("12.50");
//                                     NULL for NULL
//   FORMAT_DATE_NFCE(data)            date and time in the layout's form with the zone,
//                                     "2024-03-05T14:07:09-03:00"
//   FORMAT_DATE_PDV(texto)            a date typed "dd/mm/yyyy hh:mi:ss" as a date

#include "erp/Erp.h"

#include <QDateTime>

namespace erp {
namespace {

using platform::data::RoutineCall;

void install(Connection& conn)
{
    conn.routines().add("NORVA_PDV.FORMAT_VALOR_NFCE", [](RoutineCall& c) {
        if (c.arg(0).isNull()) {
            c.result = Value();
            return;
        }
        const int casas = c.arg(1).isNull() ? 2 : int(c.arg(1).toInt64());
        c.result = Value(QString::number(c.arg(0).toDouble(), 'f', casas));
    });
    conn.routines().add("NORVA_PDV.FORMAT_DATE_NFCE", [](RoutineCall& c) {
        if (c.arg(0).isNull()) {
            c.result = Value();
            return;
        }
        c.result = Value(c.arg(0).toDate().toQDateTime().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")) + "-03:00");
    });
    conn.routines().add("NORVA_PDV.FORMAT_DATE_PDV", [](RoutineCall& c) {
        const QDateTime d = QDateTime::fromString(c.arg(0).toString().trimmed(), QStringLiteral("dd/MM/yyyy hh:mm:ss"));
        c.result = d.isValid() ? Value(d) : Value();
    });
}

const PackageRegistrar reg("NORVA_PDV.FORMATOS", &install);

}  // namespace
}  // namespace erp
