// The regeneration of a note's NF-e data from its origin document:
//   NORVA_NFE.PKG_NOTA_FISCAL.GERAR_NFE(sequencial_nota, origem, regerar)
//       the note of that origin document rebuilt: raises ORA-20001 when there is none; its
//       stored XML no longer matches the data and is cleared, so that the next send builds it
//   NORVA_NFE.PKG_ITEM_NOTA.GERAR_ITEM_NFE(id_item, origem, regerar)
//       one item of the origin document rebuilt: raises ORA-20001 without an item key

#include "erp/packages/pkg_nota_fiscal_geracao.h"

#include "platform/data/Errors.h"

#include <map>

namespace erp {
namespace {

using platform::data::DatabaseError;
using platform::data::RoutineCall;

std::map<const Connection*, std::vector<std::string>>& chamadas()
{
    static std::map<const Connection*, std::vector<std::string>> c;
    return c;
}

std::string texto(const Value& v) { return v.toString().toStdString(); }

void install(Connection& conn)
{
    chamadas()[&conn].clear();
    conn.routines().add("NORVA_NFE.PKG_NOTA_FISCAL.GERAR_NFE", [](RoutineCall& c) {
        const Value notas = scalar(c.connection,
                                   "SELECT COUNT(*) FROM NORVA_NFE.NOTA_FISCAL WHERE SEQUENCIAL_NOTA = :1 AND ORIGEM = :2",
                                   {c.arg(0), c.arg(1)});
        if (notas.toDouble() < 1) DatabaseError::raise(20001, "Documento de origem da NF-e não encontrado.");
        exec(c.connection, "UPDATE NORVA_NFE.NOTA_FISCAL SET ARQUIVO_NFE = NULL WHERE SEQUENCIAL_NOTA = :1 AND ORIGEM = :2",
             {c.arg(0), c.arg(1)});
        chamadas()[&c.connection].push_back("gerar_nfe " + texto(c.arg(0)) + " " + texto(c.arg(1)));
    });
    conn.routines().add("NORVA_NFE.PKG_ITEM_NOTA.GERAR_ITEM_NFE", [](RoutineCall& c) {
        if (c.arg(0).isNull()) DatabaseError::raise(20001, "Item do documento de origem não informado.");
        chamadas()[&c.connection].push_back("gerar_item_nfe " + texto(c.arg(0)) + " " + texto(c.arg(1)));
    });
}

const PackageRegistrar reg("NORVA_NFE.PKG_NOTA_FISCAL (geração)", &install);

}  // namespace

std::vector<std::string> chamadasGeracaoNFe(Connection& conn) { return chamadas()[&conn]; }

}  // namespace erp
