#include "erp/seed/SeedIntegracoes.h"

namespace erp {

void seedIntegracoes(Connection& conn) {
    // The card checkout API: its credentials are the demo acquirer's test client.
    exec(conn, "INSERT INTO NORVA_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME, URL, USUARIO, SENHA) "
               "VALUES (40, 'Checkout Cartao Demo', 'https://127.0.0.1/api', 'demo-cliente', 'demo-segredo-checkout')");
    int id = 400;
    for (const char* r : {"CriarLinkPagamento", "AtualizarLinkPagamento", "ConsultarLinkPagamento", "ExcluirLinkPagamento",
                          "ConsultarPagamentoIDLink"})
        exec(conn, "INSERT INTO NORVA_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_RECURSO, ID_INTEGRACAO_API, NOME_RECURSO, "
                   "STORED_PROCEDURE) VALUES (:1, 40, :2, 'links')",
             {Value(++id), Value(r)});
    for (const char* r : {"ConsultarPagamentoCheckoutOrderNumber", "CapturarTransacao", "CancelarTransacao"})
        exec(conn, "INSERT INTO NORVA_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_RECURSO, ID_INTEGRACAO_API, NOME_RECURSO, "
                   "STORED_PROCEDURE) VALUES (:1, 40, :2, 'orders')",
             {Value(++id), Value(r)});
    exec(conn, "INSERT INTO NORVA_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_RECURSO, ID_INTEGRACAO_API, NOME_RECURSO, "
               "STORED_PROCEDURE) VALUES (:1, 40, 'Token', 'token')",
         {Value(++id)});
    exec(conn, "INSERT INTO NORVA_FIN.ESPECIE_COBRANCA (ID_ESPECIE_COBRANCA, DESCRICAO, TIPO, TIPO_INTEGRACAO_API, "
               "ID_INTEGRACAO_API) VALUES (9301, 'CARTAO DE CREDITO - LINK', 'CT', 1, 40)");

    // The traceability service of company 1.
    exec(conn, "UPDATE NORVA_VEN.PARAMETROS SET INTEGRA_SAFE_TRACE = 1, URL_SAFE_TRACE = 'https://127.0.0.1/safetrace', "
               "USUARIO_SAFE_TRACE = 'demo-rastreio', SENHA_SAFE_TRACE = 'demo-segredo-rastreio', "
               "DESTINATARIO_SAFE_TRACE = 'rastreabilidade@empresa.example' WHERE CODIGO_EMPRESA = 1");
    exec(conn, "UPDATE NORVA_FIS.EMPRESA SET SIF = '2345' WHERE CODIGO_EMPRESA = 1");

    exec(conn, "INSERT INTO NORVA_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL, CGC, ATIVO_SAFE_TRACE) "
               "VALUES (9301, 'CASA DE CARNES BOA MESA LTDA', '11222333000181', 1)");
    exec(conn, "INSERT INTO NORVA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO_FATURAMENTO, "
               "CODIGO_UNIDADE_MEDIDA) VALUES (9301, 931, 'CONTRA FILE BOVINO CX 20KG', 'KG')");
    exec(conn, "INSERT INTO NORVA_VEN.PRODUTO_EAN (SEQUENCIAL_PRODUTO, CODIGO_EMPRESA, PADRAO, EAN) "
               "VALUES (9301, 1, '13', '7891000930012')");
    exec(conn, "INSERT INTO NORVA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, NUMERO_ROMANEIO, CODIGO_EMPRESA, DATA_ROMANEIO) "
               "VALUES (9301, 9301, 1, TRUNC(SYSDATE))");
    exec(conn, "INSERT INTO NORVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, SITUACAO, "
               "DATA_EMISSAO, SEQUENCIAL_ROMANEIO, ID_ESPECIE_COBRANCA, DATA_ENTREGA) "
               "VALUES (9301, 59301, 1, 9301, 'D', TRUNC(SYSDATE), 9301, 9301, TRUNC(SYSDATE) + 3)");
    exec(conn, "INSERT INTO NORVA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, QUANTIDADE, "
               "QUANTIDADE_EXPEDIDA, PESO_EXPEDIDO, EXPEDIDO, VALOR_TOTAL) VALUES (93011, 9301, 9301, 40, 40, 40.15, 1, 1580)");
    exec(conn, "INSERT INTO NORVA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, CODIGO_SIF, DATA_ABATE, ID_PALETE) "
               "VALUES (9301, 2345, TRUNC(SYSDATE) - 4, 12)");
    for (const auto& [caixa, peso] : {std::pair<const char*, double>{"7891000930011", 20.10}, {"7891000930028", 20.05}})
        exec(conn, "INSERT INTO NORVA_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, ID_LOTE, NUMERO_CAIXA, "
                   "SEQUENCIAL_PRODUTO, PESO, QUANTIDADE, DATA_PRODUCAO, LIBERADO) "
                   "VALUES (NORVA_VEN.SQ_ITEM_PEDIDO_LOTE.NEXTVAL, 93011, 9301, :1, 9301, :2, 1, TRUNC(SYSDATE) - 2, 1)",
             {Value(caixa), Value(peso)});
    exec(conn, "INSERT INTO NORVA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SERIE, DATA_EMISSAO, "
               "CODIGO_CLIENTE, VALOR_TOTAL, SEQUENCIAL_PEDIDO) VALUES (9301, 1, 59301, '1', TRUNC(SYSDATE), 9301, 1580, 9301)");
}

}  // namespace erp
