// NORVA.PKG_RPL: the replication mode of the session. While it is enabled, the rows a session
// writes also go to the replicated copy of the database.
//   ENABLE_REPLICATION_MODE     switches it on
//   DISABLE_REPLICATION_MODE    switches it off
// The mode is package state: like Oracle's, it is not undone by a rollback, which is why
// every block that enables it disables it again in its exception part.

#include "erp/packages/pkg_rpl.h"

#include <map>

namespace erp {
namespace {

struct Estado {
    bool ativo = false;
    std::vector<std::string> chamadas;
};

std::map<const Connection*, Estado>& estados()
{
    static std::map<const Connection*, Estado> e;
    return e;
}

void install(Connection& conn)
{
    estados()[&conn] = Estado{};
    conn.routines().add("NORVA.PKG_RPL.ENABLE_REPLICATION_MODE", [](platform::data::RoutineCall& c) {
        Estado& e = estados()[&c.connection];
        e.ativo = true;
        e.chamadas.push_back("enable");
    });
    conn.routines().add("NORVA.PKG_RPL.DISABLE_REPLICATION_MODE", [](platform::data::RoutineCall& c) {
        Estado& e = estados()[&c.connection];
        e.ativo = false;
        e.chamadas.push_back("disable");
    });
}

const PackageRegistrar reg("NORVA.PKG_RPL", &install);

}  // namespace

bool modoReplicacao(Connection& conn) { return estados()[&conn].ativo; }

std::vector<std::string> chamadasReplicacao(Connection& conn) { return estados()[&conn].chamadas; }

}  // namespace erp
