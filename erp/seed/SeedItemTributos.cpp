/*
 * Fits seeded purchase invoices, items, materials and CFOPs with the tax data of particular cases,
 * mainly by updating rows that are already there; the two tax notes are the only new rows. Targets
 * without a fixed key are found by a MIN, MAX or grouped query, and the key found is then bound
 * into the update. Where a looked-up key comes back null, the step that needs it is skipped, so a
 * small base gets fewer examples. The steps share only the connection, but the base rows must
 * exist before the call.
 */
#include "erp/seed/SeedItemTributos.h"

namespace erp {

void seedItemTributos(Connection& conn)
{
    exec(conn, "UPDATE NORVA_MAT.NATUREZA_OPERACAO SET OPERACAO_ST_DIEF = 1, OPERACAO_ST_DIEF_SEM = 3 "
               "WHERE OPERACAO = 'E' AND TIPO_NATUREZA IN ('DE', 'FE')");
    // The lowest inside-the-state entry CFOP credits PIS and COFINS by its tax notes.
    const Value cfop = scalar(conn, "SELECT MIN(CODIGO_NATUREZA_OPERACAO) FROM NORVA_MAT.NATUREZA_OPERACAO "
                                    "WHERE OPERACAO = 'E' AND TIPO_NATUREZA = 'DE'");
    // MIN over no rows gives null, and then no note is written. The loop value is both the row's
    // id and its tax type, so the two notes take ids 3 and 4.
    if (!cfop.isNull())
        for (double tipo : {3.0, 4.0})
            exec(conn, "INSERT INTO NORVA_MAT.OBSERVACAO_IMPOSTO (ID_OBSERVACAO_IMPOSTO, SEQUENCIAL_NATUREZA_OPERACAO, "
                       "CODIGO_TIPO_IMPOSTO, OBSERVACAO) VALUES (:1, :2, :3, 'Crédito de PIS/COFINS sobre insumos')",
                 {Value(tipo), cfop, Value(tipo)});
    // The highest material is blocked for purchase.
    exec(conn, "UPDATE NORVA_MAT.MATERIAL SET BLOQUEADO = 'S' WHERE CODIGO_MATERIAL = "
               "(SELECT MAX(CODIGO_MATERIAL) FROM NORVA_MAT.MATERIAL)");

    // The two last material invoices of one supplier: the later complements the earlier.
    const Value fornecedor = scalar(conn, "SELECT CODIGO_FORNECEDOR FROM NORVA_MAT.NOTA_ENTRADA WHERE ORIGEM = 'M' "
                                          "AND CODIGO_FORNECEDOR IS NOT NULL GROUP BY CODIGO_FORNECEDOR "
                                          "HAVING COUNT(*) > 1 ORDER BY CODIGO_FORNECEDOR DESC");
    // Null when no supplier has two material invoices to pair.
    if (!fornecedor.isNull()) {
        const Value ultima = scalar(conn, "SELECT MAX(SEQUENCIAL_NOTA_ENTRADA) FROM NORVA_MAT.NOTA_ENTRADA "
                                          "WHERE ORIGEM = 'M' AND CODIGO_FORNECEDOR = :1", {fornecedor});
        const Value anterior = scalar(conn, "SELECT MAX(SEQUENCIAL_NOTA_ENTRADA) FROM NORVA_MAT.NOTA_ENTRADA "
                                            "WHERE ORIGEM = 'M' AND CODIGO_FORNECEDOR = :1 AND SEQUENCIAL_NOTA_ENTRADA < :2",
                                      {fornecedor, ultima});
        // With invoices 40 and 57 as the supplier's last two, 57 receives the number and series of
        // 40, and 40 itself is not changed.
        if (!anterior.isNull())
            exec(conn, "UPDATE NORVA_MAT.NOTA_ENTRADA SET "
                       "NOTA_COMPLEMENTO = (SELECT NOTA_ENTRADA FROM NORVA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1), "
                       "SERIE_COMPLEMENTO = (SELECT SERIE FROM NORVA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :2) "
                       "WHERE SEQUENCIAL_NOTA_ENTRADA = :3",
                 {anterior, anterior, ultima});
    }

    // The first items of three material invoices away from both ends of the list fill one tax
    // tab each: ICMS-ST with credit, a taxed IPI, PIS/COFINS with credit and ISS.
    const char* const tabs[] = {
        "CODIGO_SITUACAO_TRIBUTARIA = '010', BASE_CALCULO_ICMS_ST = VALOR_MERCADORIA * 1.4, ALIQUOTA_ICMS_ST = 18, "
        "VALOR_ICMS_ST = ROUND(VALOR_MERCADORIA * 1.4 * 0.18 - NVL(VALOR_ICMS_NFE, 0), 2)",
        "SITUACAO_TRIBUTARIA_IPI = '00', IPI = 5, BASE_CALCULO_IPI = VALOR_MERCADORIA, "
        "VALOR_IPI_NFE = ROUND(VALOR_MERCADORIA * 0.05, 2)",
        "SITUACAO_TRIBUTARIA_PIS = '50', SITUACAO_TRIBUTARIA_COFINS = '50', CREDITA_PIS = 1, CREDITA_COFINS = 1, "
        "BASE_CALCULO_PIS = VALOR_MERCADORIA, BASE_CALCULO_COFINS = VALOR_MERCADORIA, ALIQUOTA_PERCENTUAL_PIS = 1.65, "
        "ALIQUOTA_PERCENTUAL_COFINS = 7.6, VALOR_PIS_NFE = ROUND(VALOR_MERCADORIA * 0.0165, 2), "
        "VALOR_COFINS_NFE = ROUND(VALOR_MERCADORIA * 0.076, 2), BASE_CALCULO_ISS = VALOR_MERCADORIA, ALIQUOTA_ISS = 2, "
        "VALOR_ISS = ROUND(VALOR_MERCADORIA * 0.02, 2)",
    };
    int n = 0;
    // For merchandise of 1000 with ICMS of 120, the first set gives an ST base of 1400 and ST of
    // 252 - 120 = 132, the second an IPI of 50, the third PIS 16.50, COFINS 76 and ISS 20. The
    // base is worked out again inside each value because an UPDATE reads the columns as they were
    // before it.
    for (const char* set : tabs) {
        // If the lowest invoice key is 1, the passes start looking at 101, 102 and 103 and take
        // the first material invoice from there on. With too few invoices the result is null and
        // the tab stays unfilled.
        const Value item = scalar(conn, "SELECT MIN(SEQUENCIAL_ITEM_ENTRADA) FROM NORVA_MAT.ITEM_ENTRADA WHERE "
                                        "SEQUENCIAL_NOTA_ENTRADA = (SELECT MIN(SEQUENCIAL_NOTA_ENTRADA) FROM NORVA_MAT.NOTA_ENTRADA "
                                        "WHERE ORIGEM = 'M' AND SEQUENCIAL_NOTA_ENTRADA >= (SELECT MIN(SEQUENCIAL_NOTA_ENTRADA) "
                                        "+ 100 + :1 FROM NORVA_MAT.NOTA_ENTRADA))",
                                  {Value(double(n++))});
        if (!item.isNull())
            exec(conn, std::string("UPDATE NORVA_MAT.ITEM_ENTRADA SET ") + set + " WHERE SEQUENCIAL_ITEM_ENTRADA = :1",
                 {item});
    }
}

}  // namespace erp
