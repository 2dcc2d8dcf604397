#include "erp/seed/SeedCustos.h"

namespace erp {

void seedCustos(Connection& conn)
{
    // Entity relationships: type 3 is the supplier. The users' entities are suppliers too, so
    // an invoice of a customer that is one of them can be paid by a title.
    exec(conn, "INSERT INTO NORVA_VEN.TIPO_ENTIDADE (ID_TIPO_ENTIDADE, CODIGO_TIPO_ENTIDADE, DESCRICAO) VALUES (1, 1, 'CLIENTE')");
    exec(conn, "INSERT INTO NORVA_VEN.TIPO_ENTIDADE (ID_TIPO_ENTIDADE, CODIGO_TIPO_ENTIDADE, DESCRICAO) VALUES (3, 3, 'FORNECEDOR')");
    exec(conn, "INSERT INTO NORVA_VEN.RELACIONAMENTO_ENTIDADE (ID_ENTIDADE, ID_TIPO_ENTIDADE) "
               "SELECT ID_ENTIDADE, 3 FROM NORVA_VEN.ENTIDADE WHERE ID_ENTIDADE BETWEEN 9001 AND 9005");

    // Budget groups: everything is an expense but for one non-operating budget and a revenue
    // budget that purchases may not use.
    exec(conn, "INSERT INTO NORVA_GER.GRUPO_EMPENHO (CODIGO_GRUPO_EMPENHO, DESCRICAO, TIPO) VALUES (1, 'DESPESAS', 'D')");
    exec(conn, "INSERT INTO NORVA_GER.GRUPO_EMPENHO (CODIGO_GRUPO_EMPENHO, DESCRICAO, TIPO) VALUES (2, 'NÃO OPERACIONAIS', 'I')");
    exec(conn, "INSERT INTO NORVA_GER.GRUPO_EMPENHO (CODIGO_GRUPO_EMPENHO, DESCRICAO, TIPO) VALUES (3, 'RECEITAS', 'R')");
    exec(conn, "UPDATE NORVA_GER.EMPENHO SET CODIGO_GRUPO_EMPENHO = CASE WHEN CODIGO_EMPENHO = 3105 THEN 2 ELSE 1 END");
    exec(conn, "INSERT INTO NORVA_GER.EMPENHO (CODIGO_EMPENHO, DESCRICAO, ATIVO, TIPO_EMPENHO_FINANCEIRO, CODIGO_GRUPO_EMPENHO) "
               "VALUES (3150, 'RECEITAS DIVERSAS', 1, 1, 3)");
    exec(conn, "UPDATE NORVA_FIS.CONTA_CONTABIL SET ATIVO = 1, CLASSIFICACAO = '3.' || TO_CHAR(CONTA)");

    // Each active financial budget takes cost objects 1 to 4 in every company, on its own
    // account; budget 3102 takes every active cost object.
    for (int empresa : {1, 2, 3})
        exec(conn,
             "INSERT INTO NORVA_GER.EMPENHO_CONTA (CODIGO_EMPRESA, CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO, CODIGO_CONTA_CONTABIL) "
             "SELECT :1, E.CODIGO_EMPENHO, O.CODIGO_OBJETO_CUSTO, "
             "       (SELECT MIN(CC.CODIGO_CONTA_CONTABIL) FROM NORVA_FIS.CONTA_CONTABIL CC WHERE CC.CONTA = E.CODIGO_EMPENHO) "
             "  FROM NORVA_GER.EMPENHO E, NORVA_GER.OBJETO_CUSTO O "
             " WHERE E.ATIVO = 1 AND E.TIPO_EMPENHO_FINANCEIRO = 1 AND O.ATIVO = 1 "
             "   AND (O.CODIGO_OBJETO_CUSTO <= 4 OR E.CODIGO_EMPENHO = 3102)",
             {Value(double(empresa))});

    // Apportionment tables.
    exec(conn, "INSERT INTO NORVA_GER.TABELA_RATEIO (ID_TABELA_RATEIO, DESCRICAO) VALUES (1, 'RATEIO ADMINISTRATIVO')");
    exec(conn, "INSERT INTO NORVA_GER.TABELA_RATEIO (ID_TABELA_RATEIO, DESCRICAO) VALUES (2, 'RATEIO PRODUÇÃO')");
    exec(conn, "INSERT INTO NORVA_GER.TABELA_RATEIO (ID_TABELA_RATEIO, DESCRICAO) VALUES (3, 'RATEIO INCOMPLETO')");
    struct Linha { int id, tabela, empenho, objeto; double percentual; };
    for (const Linha& l : {Linha{1, 1, 3102, 1, 33.33}, Linha{2, 1, 3102, 2, 33.33}, Linha{3, 1, 3103, 3, 33.34},
                           Linha{4, 2, 3102, 1, 60}, Linha{5, 2, 3104, 2, 40}, Linha{6, 3, 3102, 1, 50}})
        exec(conn,
             "INSERT INTO NORVA_GER.TABELA_RATEIO_ITEM (ID_TABELA_RATEIO_ITEM, ID_TABELA_RATEIO, CODIGO_EMPENHO, "
             "CODIGO_OBJETO_CUSTO, CODIGO_CONTA_CONTABIL, PERCENTUAL) VALUES (:1, :2, :3, :4, "
             "(SELECT MIN(CODIGO_CONTA_CONTABIL) FROM NORVA_FIS.CONTA_CONTABIL WHERE CONTA = :3), :5)",
             {Value(double(l.id)), Value(double(l.tabela)), Value(double(l.empenho)), Value(double(l.objeto)), Value(l.percentual)});

    // Title numbers of company 1 end in "-NF"; company 2 gives its titles species 'TIT'.
    exec(conn, "INSERT INTO NORVA_MAT.PARAMETRO_MATERIAIS (CODIGO_EMPRESA) SELECT CODIGO_EMPRESA FROM NORVA_FIS.EMPRESA E "
               "WHERE NOT EXISTS (SELECT 1 FROM NORVA_MAT.PARAMETRO_MATERIAIS P WHERE P.CODIGO_EMPRESA = E.CODIGO_EMPRESA)");
    exec(conn, "UPDATE NORVA_MAT.PARAMETRO_MATERIAIS SET COMPLEMENTO_TITULO = '-NF', SEQUENCIAL_ESPECIE_DEFAULT = 0 "
               "WHERE CODIGO_EMPRESA = 1");
    exec(conn, "UPDATE NORVA_MAT.PARAMETRO_MATERIAIS SET SEQUENCIAL_ESPECIE_DEFAULT = "
               "(SELECT MIN(SEQUENCIAL_ESPECIE_TITULO) FROM NORVA_FIN.ESPECIE_TITULO WHERE CODIGO_ESPECIE = 'TIT') "
               "WHERE CODIGO_EMPRESA = 2");
    exec(conn, "UPDATE NORVA_FIS.EMPRESA SET CODIGO_OBJETO_CUSTO = 6");

    // Assets: vehicles of the head company, of its branch and of the soap company (one of them
    // inactive) and a plant object, each charged to a cost object.
    struct Bem { int id, codigo, empresa, objeto; const char* descricao; const char* placa; const char* ativo; };
    for (const Bem& b : {Bem{1, 501, 1, 4, "CAMINHÃO BAÚ FRIGORÍFICO", "NRV1A23", "A"},
                         Bem{2, 502, 2, 4, "CAMINHÃO TRUCK FILIAL", "NRV2B34", "A"},
                         Bem{3, 503, 1, 4, "CAMINHONETE DESATIVADA", "NRV3C45", "I"},
                         Bem{4, 504, 1, 5, "CALDEIRA A LENHA", nullptr, nullptr},
                         Bem{5, 505, 3, 6, "EMPILHADEIRA HIGIENE", "NRV5E67", "A"}}) {
        exec(conn, "INSERT INTO NORVA_FIS.BEM (ID_BEM, CODIGO_BEM, DESCRICAO, CODIGO_EMPRESA, CODIGO_OBJETO_CUSTO) VALUES (:1, :2, :3, :4, :5)",
             {Value(double(b.id)), Value(double(b.codigo)), Value(b.descricao), Value(double(b.empresa)), Value(double(b.objeto))});
        if (b.placa)
            exec(conn, "INSERT INTO NORVA_FRO.EQUIPAMENTO (ID_BEM, NUMERO_PLACA, ATIVO_INATIVO) VALUES (:1, :2, :3)",
                 {Value(double(b.id)), Value(b.placa), Value(b.ativo)});
        else
            exec(conn, "INSERT INTO NORVA_MAN.OBJETO_INDUSTRIA (ID_BEM) VALUES (:1)", {Value(double(b.id))});
    }

    // Items whose category asks for a distribution, or bought for direct use, are distributed
    // whole on budget 3102 and cost object 1, so that their forms close.
    exec(conn, "INSERT INTO NORVA_MAT.OBJETO_CUSTO_ITEM_ENTRADA (ID_OBJETO_CUSTO_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
               "SEQUENCIAL_ITEM_ENTRADA, CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO, VALOR) "
               "SELECT 200000 + I.SEQUENCIAL_ITEM_ENTRADA, I.SEQUENCIAL_NOTA_ENTRADA, I.SEQUENCIAL_ITEM_ENTRADA, I.CODIGO_MATERIAL, "
               "I.CODIGO_ALMOXARIFADO, 3102, 1, "
               "CASE WHEN NVL(N.DESCONTOS, 0) <= 0 OR NVL(N.TOTAL_PRODUTOS, 0) + NVL(N.VALOR_SERVICO, 0) <= 0 THEN NVL(I.VALOR_TOTAL, 0) "
               "     ELSE NVL(I.VALOR_TOTAL, 0) - NVL(I.DESCONTO_NOTA, 0) END + NVL(I.VALOR_FRETE, 0) + NVL(I.DESPESAS_ACESSORIAS, 0) "
               "FROM NORVA_MAT.ITEM_ENTRADA I JOIN NORVA_MAT.NOTA_ENTRADA N ON N.SEQUENCIAL_NOTA_ENTRADA = I.SEQUENCIAL_NOTA_ENTRADA "
               "JOIN NORVA_MAT.CATEGORIA_NOTA_ENTRADA C ON C.SEQUENCIAL_CATEGORIA_ENTRADA = N.SEQUENCIAL_CATEGORIA_ENTRADA "
               "WHERE I.CODIGO_MATERIAL IS NOT NULL AND NVL(I.VALOR_MERCADORIA, 0) <> 0 "
               "AND (NVL(C.OBJETO_CUSTO_ITEM_NOTA_ENTRADA, 0) = 1 OR NVL(I.APLICACAO_DIRETA, 0) = 1)");

    // One closed invoice of company 1 delivers two purchase orders worth 60% and 40% of it.
    const Value nota = scalar(conn,
                              "SELECT MIN(SEQUENCIAL_NOTA_ENTRADA) FROM NORVA_MAT.NOTA_ENTRADA WHERE ORIGEM = 'M' "
                              "AND CODIGO_EMPRESA = 1 AND SITUACAO = 'F' AND VALOR_TOTAL > 0");
    if (nota.isNull()) return;
    exec(conn, "DELETE FROM NORVA_MAT.ORDEM_COMPRA_ENTREGUE WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {nota});
    struct Ordem { double numero, parte, empenho; };
    for (const Ordem& o : {Ordem{98001, 0.6, 3102}, Ordem{98002, 0.4, 3103}}) {
        exec(conn,
             "INSERT INTO NORVA_MAT.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, CODIGO_EMPRESA, CODIGO_FORNECEDOR, "
             "DATA_EMISSAO, VALOR_TOTAL, CODIGO_INDICE, CODIGO_EMPENHO) SELECT 2098, :1, CODIGO_EMPRESA, CODIGO_FORNECEDOR, "
             "DATA_EMISSAO, ROUND(:2 * VALOR_TOTAL, 2), 1, :3 FROM NORVA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :4",
             {Value(o.numero), Value(o.parte), Value(o.empenho), nota});
        exec(conn, "INSERT INTO NORVA_MAT.ORDEM_COMPRA_ENTREGUE (SEQUENCIAL_NOTA_ENTRADA, ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA) "
                   "VALUES (:1, 2098, :2)",
             {nota, Value(o.numero)});
    }
}

}  // namespace erp
