// NORVA_FIS.PKG_MDFE.DESCRICAO_SITUACAO(situacao): the wording of an MDF-e's situation
// letter (an MDF-e is also closed, 'E'); null for a letter it does not know.

#include "erp/Erp.h"

#include <map>
#include <string>

namespace erp {
namespace {

using platform::data::RoutineCall;

const std::map<std::string, const char*> kSituacoes = {
    {"D", "DIGITADA"},  {"P", "EM PROCESSAMENTO"}, {"A", "AUTORIZADA"},
    {"G", "DENEGADA"},  {"C", "CANCELADA"},        {"E", "ENCERRADA"}};

void install(Connection& conn)
{
    conn.routines().add("NORVA_FIS.PKG_MDFE.DESCRICAO_SITUACAO", [](RoutineCall& c) {
        const auto it = kSituacoes.find(c.arg(0).toString().trimmed().toUpper().toStdString());
        c.result = it == kSituacoes.end() ? Value() : Value(it->second);
    });
}

const PackageRegistrar reg("NORVA_FIS.PKG_MDFE (descrições)", &install);

}  // namespace
}  // namespace erp
