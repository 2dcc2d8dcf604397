// NORVA_FIN.PKG_HISTORICO_PLUGBOLETO: the history of the exchanges with the boleto
// registration service.
//   INSERIR_LOG(p_sequencial_titulo_receber, p_json, p_json_retorno, p_resultado, p_mensagem)
//                                  one row of NORVA_FIN.HISTORICO_PLUGBOLETO, dated now

#include "erp/Erp.h"

namespace erp {
namespace {

void install(Connection& conn)
{
    conn.routines().add("NORVA_FIN.PKG_HISTORICO_PLUGBOLETO.INSERIR_LOG", [](platform::data::RoutineCall& c) {
        exec(c.connection,
             "INSERT INTO NORVA_FIN.HISTORICO_PLUGBOLETO (ID_HISTORICO_PLUGBOLETO, SEQUENCIAL_TITULO_RECEBER, JSON_ENVIO, "
             "JSON_RETORNO, RESULTADO, MENSAGEM, DATA) VALUES (NORVA_FIN.SQ_HISTORICO_PLUGBOLETO.NEXTVAL, :1, :2, :3, :4, :5, "
             "SYSDATE)",
             {c.arg(0), c.arg(1), c.arg(2), c.arg(3), c.arg(4)});
    });
}

const PackageRegistrar reg("NORVA_FIN.PKG_HISTORICO_PLUGBOLETO", &install);

}  // namespace
}  // namespace erp
