#include "erp/seed/SeedDetalheAbas.h"

namespace erp {

namespace {

// The company's latest invoice of a category that is not cancelled, or null.
Value ultimaNota(Connection& conn, int categoria, const char* outras = "")
{
    return scalar(conn,
                  std::string("SELECT MAX(SEQUENCIAL_NOTA_ENTRADA) FROM NORVA_MAT.NOTA_ENTRADA WHERE CODIGO_EMPRESA = 1 "
                              "AND SEQUENCIAL_CATEGORIA_ENTRADA = :1 AND SITUACAO <> 'C' ") + outras,
                  {Value(double(categoria))});
}

}  // namespace

void seedDetalheAbas(Connection& conn)
{
    // Brazil carries the country code the other-tax rules name (55).
    exec(conn, "UPDATE NORVA_FIS.PAIS SET CODIGO_PAIS = 55 WHERE ID_PAIS = 1");
    // Brazil (country 1) enters every tax type but the outgoing one; Paraguay (2) its IVA and
    // the two income-tax withholdings.
    exec(conn, "INSERT INTO NORVA_FIS.PAIS_TIPO_IMPOSTO (ID_PAIS, CODIGO_TIPO_IMPOSTO) "
               "SELECT 1, CODIGO_TIPO_IMPOSTO FROM NORVA_FIS.TIPO_IMPOSTO");
    for (double tipo : {1.0, 5.0, 12.0})
        exec(conn, "INSERT INTO NORVA_FIS.PAIS_TIPO_IMPOSTO (ID_PAIS, CODIGO_TIPO_IMPOSTO) VALUES (2, :1)", {Value(tipo)});
    // FUNRURAL only on cattle bought from rural producers.
    exec(conn, "INSERT INTO NORVA_FIS.TIPO_IMPOSTO_CATEGORIA_ENTRADA (CODIGO_TIPO_IMPOSTO, SEQUENCIAL_CATEGORIA_ENTRADA) "
               "VALUES (15, 7)");

    exec(conn, "INSERT INTO NORVA_FIS.TIPO_RETENCAO_IRRF (ID_TIPO_RETENCAO_IRRF, CODIGO_RETENCAO, DESCRICAO) "
               "VALUES (1, 1708, 'REMUNERAÇÃO DE SERVIÇOS PROFISSIONAIS')");
    exec(conn, "INSERT INTO NORVA_FIS.TIPO_RETENCAO_IRRF (ID_TIPO_RETENCAO_IRRF, CODIGO_RETENCAO, DESCRICAO) "
               "VALUES (2, 3208, 'ALUGUÉIS E ROYALTIES PAGOS A PESSOA FÍSICA')");
    exec(conn, "INSERT INTO NORVA_FIS.TIPO_RETENCAO_IRRF (ID_TIPO_RETENCAO_IRRF, CODIGO_RETENCAO, DESCRICAO) "
               "VALUES (3, 5952, 'RETENÇÃO DE CSLL, COFINS E PIS')");
    for (auto [tipo, retencao] : {std::pair{5.0, 1.0}, {5.0, 2.0}, {12.0, 1.0}, {12.0, 2.0}, {14.0, 3.0}})
        exec(conn, "INSERT INTO NORVA_FIS.TIPO_IMPOSTO_RET_PERMITIDO (CODIGO_TIPO_IMPOSTO, ID_TIPO_RETENCAO_IRRF) VALUES (:1, :2)",
             {Value(tipo), Value(retencao)});

    // A services invoice with an income-tax withholding (code 1708) and an INSS line, both
    // of the nature of operation of its first item.
    const Value servico = ultimaNota(conn, 3, "AND EXISTS (SELECT 1 FROM NORVA_MAT.ITEM_ENTRADA I "
                                              "WHERE I.SEQUENCIAL_NOTA_ENTRADA = NOTA_ENTRADA.SEQUENCIAL_NOTA_ENTRADA "
                                              "AND I.CODIGO_NATUREZA_OPERACAO IS NOT NULL)");
    if (!servico.isNull()) {
        const Value natureza = scalar(conn, "SELECT MIN(CODIGO_NATUREZA_OPERACAO) FROM NORVA_MAT.ITEM_ENTRADA "
                                            "WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {servico});
        const Value base = scalar(conn, "SELECT NVL(VALOR_TOTAL, 0) FROM NORVA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                                  {servico});
        struct Linha {
            double tipo, aliquota;
            Value retencao;
            double destacado;
        };
        for (const Linha& l : {Linha{5, 1.5, Value(1.0), 1}, Linha{13, 11, Value(), 0}})
            exec(conn, "INSERT INTO NORVA_MAT.TRIBUTACAO_ENTRADA (SEQUENCIAL_TRIBUTACAO_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
                       "CODIGO_TIPO_IMPOSTO, CODIGO_TIPO_TRIBUTACAO, BASE_CALCULO, ALIQUOTA, IMPOSTO_CREDITADO, "
                       "CODIGO_NATUREZA_OPERACAO, DESTACADO, ID_TIPO_RETENCAO_IRRF, ORIGEM) "
                       "SELECT NVL(MAX(SEQUENCIAL_TRIBUTACAO_ENTRADA), 0) + 1, :1, :2, 1, :3, :4, ROUND(:3 * :4 / 100, 2), :5, :6, :7, 'M' "
                       "FROM NORVA_MAT.TRIBUTACAO_ENTRADA",
                 {servico, Value(l.tipo), base, Value(l.aliquota), natureza,
                  Value(l.destacado), l.retencao});
    }

    // A freight invoice carrying the freight of the two latest purchases for stock.
    const Value frete = ultimaNota(conn, 4);
    if (!frete.isNull()) {
        exec(conn, "INSERT INTO NORVA_MAT.FRETE_NOTA_ENTRADA (SEQUENCIAL_FRETE_NOTA_ENTRADA, SEQUENCIAL_NOTA_FRETE, "
                   "SEQUENCIAL_NOTA_ENTRADA) SELECT ROWNUM, :1, X.SEQUENCIAL_NOTA_ENTRADA FROM "
                   "(SELECT SEQUENCIAL_NOTA_ENTRADA FROM NORVA_MAT.NOTA_ENTRADA WHERE CODIGO_EMPRESA = 1 "
                   "AND SEQUENCIAL_CATEGORIA_ENTRADA = 1 AND SITUACAO <> 'C' ORDER BY SEQUENCIAL_NOTA_ENTRADA DESC) X "
                   "WHERE ROWNUM <= 2",
             {frete});
    }

    // The invoice with descriptive items gets its tax lines from them.
    const Value descritiva = scalar(conn, "SELECT MIN(SEQUENCIAL_NOTA_ENTRADA) FROM NORVA_PEC.ITEM_DESCRICAO_NOTA");
    if (!descritiva.isNull()) {
        // Their IPI and PIS/COFINS situations, the weight of the heads and the stored ICMS value.
        exec(conn, "UPDATE NORVA_PEC.ITEM_DESCRICAO_NOTA SET SITUACAO_TRIBUTARIA_IPI = '49', SITUACAO_TRIBUTARIA_PIS = '70', "
                   "SITUACAO_TRIBUTARIA_COFINS = '70', PESO = QUANTIDADE * 450, "
                   "VALOR_ICMS_NFE = ROUND(NVL(VALOR_TOTAL_ITEM, 0) * NVL(ALIQUOTA_ICMS, 0) / 100, 2) "
                   "WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
             {descritiva});
        exec(conn, "BEGIN NORVA_MAT.PKG_TRIBUTACAO_ENTRADA.GERA_TRIB_GADO_AVULSA(:1, "
                   "(SELECT CODIGO_EMPRESA FROM NORVA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1)); END;",
             {descritiva});
    }

    // New tax lines and freight links get keys after the seeded ones.
    for (const char* t : {"TRIBUTACAO_ENTRADA", "FRETE_NOTA_ENTRADA"}) {
        const std::string tabela = std::string("NORVA_MAT.") + t, seq = std::string("NORVA_MAT.SQ_") + t;
        const Value ultimo = scalar(conn, "SELECT NVL(MAX(SEQUENCIAL_" + std::string(t) + "), 0) FROM " + tabela);
        exec(conn, "DROP SEQUENCE " + seq);
        exec(conn, "CREATE SEQUENCE " + seq + " START WITH " + std::to_string(static_cast<long long>(ultimo.toDouble()) + 1)
                       + " INCREMENT BY 1");
    }
}

}  // namespace erp
