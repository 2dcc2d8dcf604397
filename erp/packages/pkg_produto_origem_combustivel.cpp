// NORVA_VEN.PKG_PRODUTO_ORIGEM_COMBUSTIVEL.PRODUTO_TRIBUTACAO_MONOFASICA(sequencial_produto, tipo):
// 1 when the product's ANP code has a monophasic fuel rate, else 0. The kind of check the
// caller asks for (tipo) is the ERP's business; this emulation answers alike for every one.

#include "erp/Erp.h"

namespace erp {
namespace {

void install(Connection& conn)
{
    conn.routines().add("NORVA_VEN.PKG_PRODUTO_ORIGEM_COMBUSTIVEL.PRODUTO_TRIBUTACAO_MONOFASICA",
                        [](platform::data::RoutineCall& c) {
                            const Value n = scalar(c.connection,
                                                   "SELECT COUNT(*) FROM NORVA_VEN.PRODUTO P "
                                                   "JOIN NORVA_FIS.COMBUSTIVEIS_TRIB_MONOFASIC C "
                                                   "ON C.CODIGO_PRODUTO_ANP = P.CODIGO_PRODUTO_ANP "
                                                   "WHERE P.SEQUENCIAL_PRODUTO = :p",
                                                   {c.arg(0)});
                            c.result = Value(n.toInt64() > 0 ? 1.0 : 0.0);
                        });
}

const PackageRegistrar reg("NORVA_VEN.PKG_PRODUTO_ORIGEM_COMBUSTIVEL", &install);

}  // namespace
}  // namespace erp
