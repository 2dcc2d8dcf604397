/*
 * Turns invoices already in the database into three demo cases and lets the caller find them
 * again. Each case takes the highest-numbered invoice that passes the shared kVisivel filter,
 * writes a mark into its OBSERVACOES and adds the rows the case needs; a case without a candidate
 * is left out. The lookup functions search for those marks alone, so the mark texts must stay the
 * same on both sides. The divergence case comes last because it accepts only an invoice with no
 * remark, which keeps it off the one the batch case has just marked.
 */
#include "erp/seed/SeedGado.h"

namespace erp {

namespace {

// MIN or MAX over no rows still returns one row holding NULL; here that becomes 0, the "not found"
// of the lookups.
double num(const Value& v) { return v.isNull() ? 0.0 : v.toDouble(); }

// Closed invoices of company 1 booked in the last two months: what the demo's list shows.
const char* const kVisivel =
    " N.CODIGO_EMPRESA = 1 AND N.SITUACAO = 'F' AND N.DATA_BAIXA_DIVERGENCIA IS NULL AND N.DATA_LIVRO >= :1"
    " AND NOT EXISTS (SELECT 1 FROM NORVA_MAT.ENTRADA_TRANSFERENCIA T WHERE T.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA)"
    " AND NOT EXISTS (SELECT 1 FROM NORVA_VEN.DEVOLUCAO_CLIENTE D WHERE D.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA)";

}  // namespace

// Finds the invoice by its mark, not by a stored id, so it also works in a later session than the
// seed's.
double notaGadoDemo(Connection& conn)
{
    return num(scalar(conn, "SELECT MIN(SEQUENCIAL_NOTA_ENTRADA) FROM NORVA_MAT.NOTA_ENTRADA WHERE OBSERVACOES = 'DEMO: GADO'"));
}

// The mark sits on the invoice, so the item is reached through the join and narrowed to material
// 204; other goods on the same invoice do not count.
double itemLoteDemo(Connection& conn)
{
    return num(scalar(conn, "SELECT MIN(I.SEQUENCIAL_ITEM_ENTRADA) FROM NORVA_MAT.ITEM_ENTRADA I "
                            "JOIN NORVA_MAT.NOTA_ENTRADA N ON N.SEQUENCIAL_NOTA_ENTRADA = I.SEQUENCIAL_NOTA_ENTRADA "
                            "WHERE N.OBSERVACOES = 'DEMO: LOTE' AND I.CODIGO_MATERIAL = 204"));
}

double notaDivergenciaDemo(Connection& conn)
{
    return num(scalar(conn, "SELECT MIN(SEQUENCIAL_NOTA_ENTRADA) FROM NORVA_MAT.NOTA_ENTRADA WHERE OBSERVACOES = 'DEMO: DIVERGENCIA'"));
}

// Meant for one run per database: the families, order 90001 and purchase item 1 are inserted with
// fixed keys and no look for existing rows.
void seedGado(Connection& conn, const QDate& today)
{
    // Bound as :1 in all three searches, because kVisivel carries that placeholder itself; a query
    // that uses the filter must give :1 to this date.
    const Value desde(today.addDays(-60));
    // No WHERE here: species 2 and 3 become female and every other species male.
    exec(conn, "UPDATE NORVA_PEC.ESPECIE_GADO SET SEXO = CASE WHEN ID_ESPECIE_GADO IN (2, 3) THEN 'F' ELSE 'M' END");
    exec(conn, "UPDATE NORVA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS SET ALIQ_PIS_NAO_CUMULATIVO = 1.65, "
               "ALIQ_COFINS_NAO_CUMULATIVO = 7.6, ALIQ_PIS_CUMULATIVO = 0.65, ALIQ_COFINS_CUMULATIVO = 3 "
               "WHERE CODIGO_TIPO_TRIBUTACAO = 1");

    // The cattle purchase: the latest shown one with two species.
    const Value gado = scalar(conn,
        std::string("SELECT MAX(N.SEQUENCIAL_NOTA_ENTRADA) FROM NORVA_MAT.NOTA_ENTRADA N WHERE N.ORIGEM IN ('F', 'E') AND") + kVisivel +
            " AND (SELECT COUNT(*) FROM NORVA_PEC.ITEM_ESPECIE_NOTA I JOIN NORVA_NFE.ITEM_NOTA T ON T.ID_ITEM_NOTA = I.ID_ITEM_NOTA"
            " WHERE I.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA) = 2",
        {desde});
    // Only an invoice with exactly two species items qualifies, one with three does not. Without a
    // match MAX gives NULL and the case is skipped.
    if (!gado.isNull()) {
        // Replaces whatever remark the invoice had.
        exec(conn, "UPDATE NORVA_MAT.NOTA_ENTRADA SET OBSERVACOES = 'DEMO: GADO' WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {gado});
        // Its species items with their bases, as the NF-e brought them.
        exec(conn, "UPDATE NORVA_PEC.ITEM_ESPECIE_NOTA SET BASE_CALCULO_ICMS = VALOR_TOTAL, VALOR_ICMS_NFE = 0, "
                   "BASE_CALCULO_IPI = VALOR_TOTAL, VALOR_IPI_NFE = 0, ALIQUOTA_IPI_NFE = 0, BASE_CALCULO_PIS = VALOR_TOTAL "
                   "WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {gado});
    }

    // The batch-controlled material: a cleaning product whose family's batches carry a
    // document and a reference, sold in one product.
    exec(conn, "INSERT INTO NORVA_MAT.FAMILIA (CODIGO_FAMILIA, DESCRICAO, LOTE_VALIDADE_COMPRA) VALUES (1, 'PRODUTOS DE LIMPEZA', 1)");
    exec(conn, "INSERT INTO NORVA_MAT.FAMILIA (CODIGO_FAMILIA, DESCRICAO, LOTE_VALIDADE_COMPRA) VALUES (2, 'ALIMENTOS', 0)");
    // Material 204 goes to family 1, the other batch-controlled ones to family 2. Both families
    // are inserted first, so no material points at a missing one.
    exec(conn, "UPDATE NORVA_MAT.MATERIAL SET CODIGO_FAMILIA = CASE WHEN CODIGO_MATERIAL = 204 THEN 1 ELSE 2 END "
               "WHERE UTILIZA_LOTE_VALIDADE = 'S'");
    // Fills only the missing descriptions, but sets the box quantity of all products to 1. The new
    // product below brings its own values.
    exec(conn, "UPDATE NORVA_VEN.PRODUTO SET DESCRICAO = NVL(DESCRICAO, DESCRICAO_FATURAMENTO), QUANTIDADE_CAIXA = 1");
    // Next free key: a highest product of 57 gives 58, and an empty table gives 1 through NVL. It
    // is kept because the batch further down refers to the same product.
    const double produto = num(scalar(conn, "SELECT NVL(MAX(SEQUENCIAL_PRODUTO), 0) + 1 FROM NORVA_VEN.PRODUTO"));
    exec(conn, "INSERT INTO NORVA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO_FATURAMENTO, DESCRICAO, "
               "CODIGO_UNIDADE_MEDIDA, CLASSIFICACAO_FISCAL, CODIGO_MATERIAL, TIPO_FRETE, QUANTIDADE_CAIXA) "
               "VALUES (:1, 30204, 'DETERGENTE ALCALINO CLORADO 5L', 'DETERGENTE ALCALINO CLORADO 5L', 'L', '34022000', 204, 1, 1)",
         {Value(produto)});

    // Its invoice: the latest shown manual invoice with an item of the material, which gets
    // a purchase order delivered on it with a batch not yet tied to the item.
    const Value item = scalar(conn,
        std::string("SELECT MAX(I.SEQUENCIAL_ITEM_ENTRADA) FROM NORVA_MAT.ITEM_ENTRADA I JOIN NORVA_MAT.NOTA_ENTRADA N "
                    "ON N.SEQUENCIAL_NOTA_ENTRADA = I.SEQUENCIAL_NOTA_ENTRADA WHERE I.CODIGO_MATERIAL = 204 AND N.ORIGEM = 'M' AND") +
            kVisivel,
        {desde});
    // Without such an item there is no order and no batch, but the families and the product stay.
    if (!item.isNull()) {
        const Value nota = scalar(conn, "SELECT SEQUENCIAL_NOTA_ENTRADA FROM NORVA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = :1",
                                  {item});
        exec(conn, "UPDATE NORVA_MAT.NOTA_ENTRADA SET OBSERVACOES = 'DEMO: LOTE' WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {nota});
        // An untaxed ICMS situation without reduction, substitution or deferral, so that the
        // item saves as it stands.
        exec(conn, "UPDATE NORVA_MAT.ITEM_ENTRADA SET ICMS = 0, VALOR_ICMS_NFE = 0, REDUCAO_ICMS = 0, ICMS_DIFERIDO = 0, "
                   "CODIGO_SITUACAO_TRIBUTARIA = (SELECT MIN(CODIGO_SITUACAO_TRIBUTARIA) FROM NORVA_FIS.SITUACAO_TRIBUTARIA "
                   "WHERE NVL(SUBSTITUICAO_TRIBUTARIA, 0) = 0 AND NVL(CODIGO_TIPO_REDUCAO, 0) = 0 AND NVL(DIFERIMENTO, 0) = 0 "
                   "AND CODIGO_TIPO_TRIBUTACAO <> 1) WHERE SEQUENCIAL_ITEM_ENTRADA = :1",
             {item});
        // The year is half of the order's key, with 90001. It comes from today, not from the
        // invoice, and the three inserts below must share it or they would describe different
        // orders.
        const double ano = today.year();
        // Company, supplier and total are copied from the invoice so that the order fits it, and
        // it is dated five days earlier.
        exec(conn, "INSERT INTO NORVA_MAT.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, CODIGO_EMPRESA, CODIGO_FORNECEDOR, "
                   "DATA_EMISSAO, NUMERO_ORDEM, VALOR_TOTAL) SELECT :1, 90001, N.CODIGO_EMPRESA, N.CODIGO_FORNECEDOR, "
                   "N.DATA_EMISSAO - 5, '90001', N.VALOR_TOTAL FROM NORVA_MAT.NOTA_ENTRADA N WHERE N.SEQUENCIAL_NOTA_ENTRADA = :2",
             {Value(ano), nota});
        // The batch has no item of its own yet, so its way to the invoice is purchase item 1, then
        // order 90001, then this row.
        exec(conn, "INSERT INTO NORVA_MAT.ORDEM_COMPRA_ENTREGUE (SEQUENCIAL_NOTA_ENTRADA, ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA) "
                   "VALUES (:1, :2, 90001)", {nota, Value(ano)});
        // The ordered quantity is the one received on the invoice item. The literal id 1 is what
        // the batch names as ID_ITEM_COMPRA.
        exec(conn, "INSERT INTO NORVA_MAT.ITEM_COMPRA (ID_ITEM_COMPRA, ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, CODIGO_MATERIAL, "
                   "QUANTIDADE) SELECT 1, :1, 90001, 204, QUANTIDADE_UND FROM NORVA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = :2",
             {Value(ano), item});
        // The NULL item is the point of the case: it leaves the batch waiting to be tied, while
        // the purchase item shows where it belongs.
        exec(conn, "INSERT INTO NORVA_MAT.LOTE_VALIDADE (ID_LOTE_VALIDADE, SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_PRODUTO, QUANTIDADE, "
                   "DATA_VALIDADE, NUMERO_LOTE_FABRICA, DOCUMENTO, REFERENCIA, ID_ITEM_COMPRA) "
                   "VALUES (NORVA_MAT.SQ_LOTE_VALIDADE.NEXTVAL, NULL, :1, 2, :2, 'LF-90001', 'OC 90001', 'REF-A', 1)",
             {Value(produto), Value(today.addDays(365))});
    }

    // A closed invoice with divergences against its purchase.
    const Value divergente = scalar(conn,
        std::string("SELECT MAX(N.SEQUENCIAL_NOTA_ENTRADA) FROM NORVA_MAT.NOTA_ENTRADA N WHERE N.ORIGEM = 'M' AND") + kVisivel +
            " AND N.OBSERVACOES IS NULL"
            " AND NOT EXISTS (SELECT 1 FROM NORVA_MAT.NOTA_ENTRADA_DIVERGENCIA D WHERE D.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA)",
        {desde});
    if (!divergente.isNull()) {
        exec(conn, "UPDATE NORVA_MAT.NOTA_ENTRADA SET OBSERVACOES = 'DEMO: DIVERGENCIA' WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
             {divergente});
        // Type, description and the two compared values. The values are text with a decimal comma,
        // such as 12,50 against 11,90, and are stored as written, not as numbers.
        const char* const linhas[][4] = {
            {"P", "Preço unitário da nota diverge do preço da ordem de compra", "12,50", "11,90"},
            {"Q", "Quantidade recebida diverge da quantidade da ordem de compra", "100", "96"},
            {"O", "Nota lançada com ordem de compra de outra filial", "", ""}};
        // Three rows on one invoice; the sequence gives each its own id.
        for (const auto& l : linhas)
            exec(conn, "INSERT INTO NORVA_MAT.NOTA_ENTRADA_DIVERGENCIA (ID_NOTA_ENTRADA_DIVERGENCIA, SEQUENCIAL_NOTA_ENTRADA, TIPO, "
                       "DESCRICAO, VALOR_A, VALOR_B) VALUES (NORVA_MAT.SQ_NOTA_ENTRADA_DIVERGENCIA.NEXTVAL, :1, :2, :3, :4, :5)",
                 {divergente, Value(l[0]), Value(l[1]), Value(l[2]), Value(l[3])});
    }
}

}  // namespace erp
