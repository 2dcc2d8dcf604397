#include "erp/seed/SeedItemTributos2.h"

#include <string>

namespace erp {

Value itemDemonstracao(Connection& conn, const char* cfopInicio, const char* unidade)
{
    return scalar(conn,
                  std::string("SELECT I.SEQUENCIAL_ITEM_ENTRADA FROM NORVA_MAT.ITEM_ENTRADA I "
                              "JOIN NORVA_MAT.NOTA_ENTRADA N ON N.SEQUENCIAL_NOTA_ENTRADA = I.SEQUENCIAL_NOTA_ENTRADA "
                              "WHERE N.ORIGEM = 'M' AND N.SITUACAO = 'F' AND N.CODIGO_EMPRESA = 1 AND N.DATA_LIVRO BETWEEN SYSDATE - 85 AND SYSDATE "
                              "AND I.SEQUENCIAL_ITEM_ENTRADA = (SELECT MIN(J.SEQUENCIAL_ITEM_ENTRADA) "
                              "FROM NORVA_MAT.ITEM_ENTRADA J WHERE J.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA) "
                              "AND NOT EXISTS (SELECT 1 FROM NORVA_MAT.MATERIAL M WHERE M.CODIGO_MATERIAL = I.CODIGO_MATERIAL "
                              "AND M.UTILIZA_LOTE_VALIDADE = 'S') "
                              "AND NVL(I.CODIGO_PRODUTO_ANP, 0) = 0 AND NVL(I.DIFAL_ALIQUOTA_ICMS_DESTINO, 0) = 0 "
                              // goods: a service taxed by the ISSQN owes no ICMS
                              "AND MOD(I.CODIGO_NATUREZA_OPERACAO, 1000) <> 933 "
                              "AND SUBSTR(TO_CHAR(I.CODIGO_NATUREZA_OPERACAO), 1, 1) LIKE '") +
                      cfopInicio + "%' AND I.CODIGO_UNIDADE_MEDIDA LIKE '" + unidade +
                      "%' ORDER BY N.SEQUENCIAL_NOTA_ENTRADA DESC");
}

void seedItemTributos2(Connection& conn)
{
    // Every item classified by its NCM, as the item form's NCM entry leaves it: the DIFAL is
    // worked out only for a classified item.
    exec(conn, "UPDATE NORVA_MAT.ITEM_ENTRADA SET ID_CLASSIFICACAO_FISCAL = (SELECT MIN(CF.ID_CLASSIFICACAO_FISCAL) "
               "FROM NORVA_FIS.CLASSIFICACAO_FISCAL CF WHERE CF.CODIGO_NCM = ITEM_ENTRADA.NCM) WHERE ID_CLASSIFICACAO_FISCAL IS NULL");

    // A diesel fuel: its ANP code has an ad rem rate; the item's material becomes that product
    // with a blend index of 12 %, under situation 015 with its values as the form computes them.
    exec(conn, "INSERT INTO NORVA_FIS.COMBUSTIVEIS_TRIB_MONOFASIC (CODIGO_PRODUTO_ANP, ADREM_ICMS) "
               "VALUES (420105001, 1.2571)");
    const Value fuel = itemDemonstracao(conn, "", "L");
    if (!fuel.isNull()) {
        const Value material =
            scalar(conn, "SELECT CODIGO_MATERIAL FROM NORVA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = :1", {fuel});
        const Value produto = scalar(conn, "SELECT MAX(SEQUENCIAL_PRODUTO) FROM NORVA_VEN.PRODUTO WHERE CODIGO_MATERIAL = :1",
                                     {material});
        if (produto.isNull())
            exec(conn, "INSERT INTO NORVA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO_FATURAMENTO, "
                       "CODIGO_MATERIAL, CODIGO_PRODUTO_ANP, INDICE_MISTURA) SELECT NVL(MAX(SEQUENCIAL_PRODUTO), 0) + 1, "
                       "NVL(MAX(CODIGO_PRODUTO), 0) + 1, 'ÓLEO DIESEL B S10', :1, 420105001, 12 FROM NORVA_VEN.PRODUTO",
                 {material});
        else
            exec(conn, "UPDATE NORVA_VEN.PRODUTO SET CODIGO_PRODUTO_ANP = 420105001, INDICE_MISTURA = 12 "
                       "WHERE SEQUENCIAL_PRODUTO = :1",
                 {produto});
        exec(conn, "UPDATE NORVA_MAT.ITEM_ENTRADA SET CODIGO_SITUACAO_TRIBUTARIA = '015', CODIGO_PRODUTO_ANP = 420105001, "
                   "ICMS = 1.2571, REDUCAO_ICMS = 0, PERCENTUAL_INDICE_MISTURA = 12, ADREMICMSRETEN = 0.9, "
                   "PERCENTUAL_DESTINO = 60, MOTREDADREM = 9, "
                   "BASE_CALCULO_ICMS = ROUND(QUANTIDADE_UND * 0.88, 4), "
                   "VALOR_ICMS_NFE = ROUND(1.2571 * ROUND(QUANTIDADE_UND * 0.88, 4), 2), "
                   "QBCMONORETEN = ROUND(0.12 * (ROUND(QUANTIDADE_UND * 0.88, 4) / 0.88), 2), "
                   "VICMSMONORETEN = ROUND(0.6 * ROUND(0.9 * ROUND(0.12 * (ROUND(QUANTIDADE_UND * 0.88, 4) / 0.88), 2), 2), 2), "
                   "BASE_DIFERENCIAL_ALIQUOTA = 0, VALOR_ICMS_DESTACADO_NFE = 0 "
                   "WHERE SEQUENCIAL_ITEM_ENTRADA = :1",
             {fuel});
    }

    // An interstate purchase: origin 12 %, the company's state 18 %, 2 % to the poverty fund;
    // the DIFAL tab's values are left for its "Calcular".
    const Value difal = itemDemonstracao(conn, "2", "");
    if (!difal.isNull())
        exec(conn, "UPDATE NORVA_MAT.ITEM_ENTRADA SET ALIQUOTA_ESTADO_ORIGEM = 12, ALIQUOTA_ICMS_INTERNO = 18, "
                   "DIFERENCIAL_ALIQUOTA = 6, DIFAL_ALIQUOTA_ICMS_DESTINO = 18, DIFAL_ALIQUOTA_INTERESTADUAL = 12, "
                   "DIFAL_PERCENTUAL_PARTILHA = 100, DIFAL_PERCENTUAL_POBREZA = 2, DIFAL_ALIQUOTA_REDUCAO_DESTINO = 0, "
                   "DIFAL_BASE_ICMS_DESTINO = 0, DIFAL_VALOR_ICMS_INICIO = 0, DIFAL_VALOR_ICMS_DESTINO = 0, "
                   "DIFAL_VALOR_COMBATE_POBREZA = 0 WHERE SEQUENCIAL_ITEM_ENTRADA = :1",
             {difal});

    // The IVA declaration of the first item of the country-5860 company.
    exec(conn, "UPDATE NORVA_MAT.ITEM_ENTRADA SET IVA_INCISO = 'A', IVA_CAIXA = 10 WHERE SEQUENCIAL_ITEM_ENTRADA = "
               "(SELECT MIN(I.SEQUENCIAL_ITEM_ENTRADA) FROM NORVA_MAT.ITEM_ENTRADA I JOIN NORVA_MAT.NOTA_ENTRADA N "
               "ON N.SEQUENCIAL_NOTA_ENTRADA = I.SEQUENCIAL_NOTA_ENTRADA WHERE N.CODIGO_EMPRESA = 4)");
}

}  // namespace erp
