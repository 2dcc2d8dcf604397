// NORVA_FIS.PKG_INCONSISTENCIA_CONTABIL: the findings of the online accounting posting.
// The posting keeps them in package state, which a rollback of the failed posting does not
// undo, and raises an error naming CTB_ONLINE:
//   REGISTRA_INCONSISTENCIA(empresa, data, chave, especie, documento, descricao)
//                          one finding, kept in the session (what the posting calls)
//   GRAVA_INCONSISTENCIA   writes the session's findings into INCONSISTENCIA_CONTABILIZACAO
//   ZERA_INCONSISTENCIA    forgets the session's findings

#include "erp/Erp.h"

#include <memory>
#include <vector>

namespace erp {
namespace {

void install(Connection& conn)
{
    // Package state lives with the session: one list per connection.
    auto findings = std::make_shared<std::vector<std::vector<Value>>>();

    conn.routines().add("NORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.REGISTRA_INCONSISTENCIA",
                        [findings](platform::data::RoutineCall& c) {
                            std::vector<Value> row;
                            for (std::size_t i = 0; i < 6; ++i) row.push_back(i < c.argCount() ? c.arg(i) : Value());
                            findings->push_back(std::move(row));
                        });
    conn.routines().add("NORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA",
                        [findings](platform::data::RoutineCall& c) {
                            for (const std::vector<Value>& row : *findings)
                                exec(c.connection,
                                     "INSERT INTO NORVA_FIS.INCONSISTENCIA_CONTABILIZACAO "
                                     "(CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO) "
                                     "VALUES (:1, :2, :3, :4, :5, :6)",
                                     row);
                        });
    conn.routines().add("NORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA",
                        [findings](platform::data::RoutineCall&) { findings->clear(); });
}

const PackageRegistrar reg("NORVA_FIS.PKG_INCONSISTENCIA_CONTABIL", &install);

}  // namespace
}  // namespace erp
