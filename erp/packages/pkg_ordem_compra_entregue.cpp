// Routines of the purchase orders an invoice delivers:
//   NORVA_MAT.PKG_ORDEM_COMPRA_ENTREGUE.CONCATENA_ORDEM_COMPRA(nota)
//                                  the invoice's orders as "number/year", by year and number,
//                                  joined with ", "; null when it delivers none

#include "erp/Erp.h"

#include <QStringList>

namespace erp {
namespace {

using platform::data::RoutineCall;

void install(Connection& conn)
{
    conn.routines().add("NORVA_MAT.PKG_ORDEM_COMPRA_ENTREGUE.CONCATENA_ORDEM_COMPRA", [](RoutineCall& c) {
        auto st = c.connection.prepare("SELECT NUMERO_ORDEM_COMPRA || '/' || ANO_ORDEM_COMPRA FROM NORVA_MAT.ORDEM_COMPRA_ENTREGUE "
                                       "WHERE SEQUENCIAL_NOTA_ENTRADA = :1 ORDER BY ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA");
        st->bind(0, c.arg(0).isNull() ? Value() : Value(c.arg(0).toDouble()));
        st->execute();
        QStringList ordens;
        while (st->fetch()) ordens << st->value(0).toString();
        c.result = ordens.isEmpty() ? Value() : Value(ordens.join(QStringLiteral(", ")));
    });
}

const PackageRegistrar reg("NORVA_MAT.PKG_ORDEM_COMPRA_ENTREGUE", &install);

}  // namespace
}  // namespace erp
