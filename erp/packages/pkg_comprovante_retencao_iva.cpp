// NORVA_FIS.PKG_COMPROVANTE_RETENCAO_IVA.RETORNA_TITULOS_COMPROVANTE(id_relacionamento): the
// numbers of the payable titles a withholding relationship covers, by due date, in one text
// ("001-001-0004521/1, 001-001-0004521/2"); null when it covers none.

#include "erp/Erp.h"

#include <QStringList>

namespace erp {
namespace {

void install(Connection& conn)
{
    conn.routines().add("NORVA_FIS.PKG_COMPROVANTE_RETENCAO_IVA.RETORNA_TITULOS_COMPROVANTE", [](platform::data::RoutineCall& c) {
        c.result = Value();
        if (c.arg(0).isNull()) return;
        auto st = c.connection.prepare("SELECT NUMERO_TITULO FROM NORVA_FIN.TITULO_PAGAR WHERE ID_RELACIONAMENTO_RETENCAO_IVA = :1 "
                                       "ORDER BY DATA_VENCIMENTO, SEQUENCIAL_TITULO_PAGAR");
        st->bind(0, Value(c.arg(0).toDouble()));
        st->execute();
        QStringList titulos;
        while (st->fetch())
            if (!st->value(0).isNull()) titulos << st->value(0).toString();
        st->reset();
        if (!titulos.isEmpty()) c.result = Value(titulos.join(QStringLiteral(", ")));
    });
}

const PackageRegistrar reg("NORVA_FIS.PKG_COMPROVANTE_RETENCAO_IVA", &install);

}  // namespace
}  // namespace erp
