// NORVA_VEN.PKG_PEDIDO, the card pre-authorisation of a sales order:
//   BUSCA_VALOR_PRE_AUTORIZACAO(sequencial_pedido)    the amount to pre-authorise: the
//       order's VALOR_PRE_AUTORIZACAO, else its items' total raised by PREC_ACRESC_PRE_AUTORIZADO %
//   ATUALIZA_PERC_PRE_AUTORIZACAO(sequencial_pedido)  stores that amount in VALOR_PRE_AUTORIZACAO
//   INSERIR_NOTIFICACAO_LINK_PGTO(sequencial_pedido)  queues the e-mail with the payment link
//       (process 1's sender, no recipient of its own: the mail process takes the customer's)

#include "erp/Erp.h"

namespace erp {
namespace {

using platform::data::RoutineCall;

const char* const kValorItens =
    "(SELECT NVL(SUM(I.VALOR_TOTAL), 0) * (1 + NVL(P.PREC_ACRESC_PRE_AUTORIZADO, 0) / 100) "
    "   FROM NORVA_VEN.ITEM_PEDIDO I WHERE I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO)";

void install(Connection& conn)
{
    conn.routines().add("NORVA_VEN.PKG_PEDIDO.BUSCA_VALOR_PRE_AUTORIZACAO", [](RoutineCall& c) {
        c.result = scalar(c.connection,
                          std::string("SELECT NVL(P.VALOR_PRE_AUTORIZACAO, ") + kValorItens +
                              ") FROM NORVA_VEN.PEDIDO P WHERE P.SEQUENCIAL_PEDIDO = :1",
                          {c.arg(0)});
    });
    conn.routines().add("NORVA_VEN.PKG_PEDIDO.ATUALIZA_PERC_PRE_AUTORIZACAO", [](RoutineCall& c) {
        exec(c.connection,
             std::string("UPDATE NORVA_VEN.PEDIDO P SET VALOR_PRE_AUTORIZACAO = ") + kValorItens +
                 " WHERE P.SEQUENCIAL_PEDIDO = :1",
             {c.arg(0)});
    });
    conn.routines().add("NORVA_VEN.PKG_PEDIDO.INSERIR_NOTIFICACAO_LINK_PGTO", [](RoutineCall& c) {
        const platform::data::Value id = scalar(c.connection, "SELECT NORVA.SQ_NOTIFICACAO.NEXTVAL FROM DUAL");
        exec(c.connection,
             "INSERT INTO NORVA.NOTIFICACAO (ID_NOTIFICACAO, ID_PROCESSO_NOTIFICACAO, DATA_CRIACAO, TIPO, ASSUNTO, "
             "MENSAGEM, ENVIADO, TABELA, CHAVE, CODIGO_EMPRESA) "
             "SELECT :1, 1, TRUNC(SYSDATE), 'E', 'Link de pagamento do pedido ' || P.NUMERO_PEDIDO, P.URL_LINK, 0, "
             "'NORVA_VEN.PEDIDO', TO_CHAR(P.SEQUENCIAL_PEDIDO), P.CODIGO_EMPRESA FROM NORVA_VEN.PEDIDO P WHERE P.SEQUENCIAL_PEDIDO = :2",
             {id, c.arg(0)});
    });
}

const PackageRegistrar reg("NORVA_VEN.PKG_PEDIDO", &install);

}  // namespace
}  // namespace erp
