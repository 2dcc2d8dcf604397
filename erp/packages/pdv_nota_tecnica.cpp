// NORVA_PDV.DATAVIGENCIANOTATECNICA(codigo, empresa, modelo, versao, ambiente): the date from
// which a technical note's fields are in force for a company's documents of a model in an
// environment ('P' or 'H'); the company's own row before the general one, NULL when the
// note is not known there.

#include "erp/Erp.h"

namespace erp {
namespace {

using platform::data::RoutineCall;

void install(Connection& conn)
{
    conn.routines().add("NORVA_PDV.DATAVIGENCIANOTATECNICA", [](RoutineCall& c) {
        c.result = scalar(c.connection,
                          "SELECT DATA_VIGENCIA FROM NORVA_PDV.NOTA_TECNICA_VIGENCIA "
                          " WHERE CODIGO = :1 AND (CODIGO_EMPRESA = :2 OR CODIGO_EMPRESA IS NULL) "
                          "   AND MODELO = :3 AND VERSAO = :4 AND AMBIENTE = UPPER(SUBSTR(:5, 1, 1)) "
                          " ORDER BY CODIGO_EMPRESA",
                          {c.arg(0), c.arg(1), c.arg(2), c.arg(3), c.arg(4)});
    });
}

const PackageRegistrar reg("NORVA_PDV.NOTA_TECNICA", &install);

}  // namespace
}  // namespace erp
