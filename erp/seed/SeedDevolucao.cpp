/*
 * Turns the newest customer return of company 1 into a complete example and does nothing when
 * there is none. Data hangs in a chain: the return owns rows for the returned sales invoices, and
 * those own the returned items. The code first moves the return to a fixed key, then adds a second
 * sales invoice whose lines are written both as sold and as returned. Two updates over the items
 * follow, rates before the amounts computed from them. Sums for the return and a database
 * procedure for its entry invoice come last, since they depend on the finished items.
 */
#include "erp/seed/SeedDevolucao.h"

#include <cmath>

namespace erp {

namespace {

// Reads null as 0, so that MAX over an empty table plus 1 gives the first key, 1.
double num(const Value& v) { return v.isNull() ? 0.0 : v.toDouble(); }
// Rounds to two decimals, halves away from zero: 312.25 kg at 4.35 is 1358.2875 and becomes
// 1358.29.
double centavos(double v) { return std::round(v * 100.0) / 100.0; }

}  // namespace

void seedDevolucao(Connection& conn)
{
    // The join drops returns without an entry invoice, and the company is taken from that invoice.
    // MAX gives null when nothing matches, which ends the seed below before anything is changed.
    const Value dev = scalar(conn, "SELECT MAX(D.ID_DEVOLUCAO_CLIENTE) FROM NORVA_VEN.DEVOLUCAO_CLIENTE D "
                                   "JOIN NORVA_MAT.NOTA_ENTRADA N ON N.SEQUENCIAL_NOTA_ENTRADA = D.SEQUENCIAL_NOTA_ENTRADA "
                                   "WHERE N.CODIGO_EMPRESA = 1");
    if (dev.isNull()) return;
    // The demo return gets a key of its own, so that the walk and the tests find it.
    const Value demo(kDevolucaoDemo);
    // The key is stored in both the return and its returned invoices, so both updates must map the
    // same old value. That is why dev is read beforehand: after this statement the old key can no
    // longer be looked up in the return. All later statements use the new key.
    exec(conn, "UPDATE NORVA_VEN.DEVOLUCAO_CLIENTE SET ID_DEVOLUCAO_CLIENTE = :1 WHERE ID_DEVOLUCAO_CLIENTE = :2", {demo, dev});
    exec(conn, "UPDATE NORVA_VEN.DEVOLUCAO_CLIENTE_NOTA SET ID_DEVOLUCAO_CLIENTE = :1 WHERE ID_DEVOLUCAO_CLIENTE = :2", {demo, dev});
    const Value nota = scalar(conn, "SELECT SEQUENCIAL_NOTA_ENTRADA FROM NORVA_VEN.DEVOLUCAO_CLIENTE WHERE ID_DEVOLUCAO_CLIENTE = :1", {demo});
    // The lowest key stands for the first returned invoice. It serves as the model for the second
    // one: its sale, its CFOP and its item date are read here and reused below.
    const Value primeiraNota = scalar(conn, "SELECT MIN(ID_DEVOLUCAO_CLIENTE_NOTA) FROM NORVA_VEN.DEVOLUCAO_CLIENTE_NOTA "
                                            "WHERE ID_DEVOLUCAO_CLIENTE = :1", {demo});
    const Value venda = scalar(conn, "SELECT SEQUENCIAL_NOTA_SAIDA FROM NORVA_VEN.DEVOLUCAO_CLIENTE_NOTA "
                                     "WHERE ID_DEVOLUCAO_CLIENTE_NOTA = :1", {primeiraNota});
    // MIN reduces the items to a single CFOP. It is null if the first returned invoice has no
    // items, and the new items would then carry no CFOP either.
    const Value cfop = scalar(conn, "SELECT MIN(I.CODIGO_NATUREZA_OPERACAO) FROM NORVA_VEN.DEVOLUCAO_CLIENTE_ITEM I "
                                    "WHERE I.ID_DEVOLUCAO_CLIENTE_NOTA = :1", {primeiraNota});
    const Value emissao = scalar(conn, "SELECT MIN(DATA_EMISSAO) FROM NORVA_VEN.DEVOLUCAO_CLIENTE_ITEM "
                                       "WHERE ID_DEVOLUCAO_CLIENTE_NOTA = :1", {primeiraNota});

    // The second returned sales invoice, a week before the first, with two more products.
    const double saida = num(scalar(conn, "SELECT MAX(SEQUENCIAL_NOTA_SAIDA) FROM NORVA_MAT.NOTA_SAIDA")) + 1;
    // Copies company, customer, series and species from the first sale, so both invoices belong to
    // the same customer. Only the key, the number (plus 7), the date (minus 7 days), the total and
    // the freight differ. The total starts at 0 and is set once the lines have been added up.
    exec(conn, "INSERT INTO NORVA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SERIE, ESPECIE, "
               "DATA_EMISSAO, CODIGO_CLIENTE, VALOR_TOTAL, FRETE) "
               "SELECT :1, CODIGO_EMPRESA, NOTA_SAIDA + 7, SERIE, ESPECIE, DATA_EMISSAO - 7, CODIGO_CLIENTE, 0, 120 "
               "FROM NORVA_MAT.NOTA_SAIDA WHERE SEQUENCIAL_NOTA_SAIDA = :2",
         {Value(saida), venda});
    // Gives the first sale a freight different from the 120 of the second, so the two can be told
    // apart.
    exec(conn, "UPDATE NORVA_MAT.NOTA_SAIDA SET FRETE = 80 WHERE SEQUENCIAL_NOTA_SAIDA = :1", {venda});
    // Has no WHERE clause and so touches every sales item in the table. It follows the same rule
    // as the loop below: product 4 goes by unit (U), all others by weight (P).
    exec(conn, "UPDATE NORVA_VEN.ITEM_SAIDA_PRODUTO SET TIPO_UNIDADE_MEDIDA = CASE WHEN SEQUENCIAL_PRODUTO = 4 THEN 'U' ELSE 'P' END");
    // Links the return to the new sale. The items inserted in the loop refer to this key, not to
    // the sale itself.
    const double devNota = num(scalar(conn, "SELECT MAX(ID_DEVOLUCAO_CLIENTE_NOTA) FROM NORVA_VEN.DEVOLUCAO_CLIENTE_NOTA")) + 1;
    exec(conn, "INSERT INTO NORVA_VEN.DEVOLUCAO_CLIENTE_NOTA (ID_DEVOLUCAO_CLIENTE_NOTA, ID_DEVOLUCAO_CLIENTE, "
               "SEQUENCIAL_NOTA_SAIDA) VALUES (:1, :2, :3)",
         {Value(devNota), demo, Value(saida)});
    // One product line, used for both the sold and the returned item. The price is per kilo or per
    // unit, depending on the product.
    struct Linha { double produto, quantidade, peso, preco; };
    // Picanha and industrial tallow sold by the kilo, soap by the box.
    const Linha linhas[] = {{2, 48, 48.6, 61.9}, {4, 12, 120, 118.5}, {5, 300, 312.25, 4.35}};
    // Adds up the rounded line totals, so the invoice total equals the sum of its stored lines.
    double vendido = 0;
    for (const Linha& l : linhas) {
        // Picks the factor for the price. Product 2 takes its weight, 48.6 * 61.9 = 3008.34, while
        // product 4 takes its quantity, 12 * 118.5 = 1422.00, and ignores its weight of 120.
        const bool porPeso = l.produto != 4;
        const double total = centavos((porPeso ? l.peso : l.quantidade) * l.preco);
        vendido += total;
        exec(conn, "INSERT INTO NORVA_VEN.ITEM_SAIDA_PRODUTO (SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_PRODUTO, QUANTIDADE, PESO, "
                   "VALOR_UNITARIO, VALOR_TOTAL, TIPO_UNIDADE_MEDIDA) VALUES (:1, :2, :3, :4, :5, :6, :7)",
             {Value(saida), Value(l.produto), Value(l.quantidade), Value(l.peso), Value(l.preco), Value(total),
              Value(std::string(porPeso ? "P" : "U"))});
        // Read again on each pass, because the insert of the previous pass has raised the maximum.
        const double item = num(scalar(conn, "SELECT MAX(ID_DEVOLUCAO_CLIENTE_ITEM) FROM NORVA_VEN.DEVOLUCAO_CLIENTE_ITEM")) + 1;
        // Returns the full quantity and weight sold. The NCM is looked up from the product, which
        // is why the product is bound twice, as :3 and as :9.
        exec(conn, "INSERT INTO NORVA_VEN.DEVOLUCAO_CLIENTE_ITEM (ID_DEVOLUCAO_CLIENTE_ITEM, ID_DEVOLUCAO_CLIENTE_NOTA, "
                   "SEQUENCIAL_PRODUTO, CODIGO_ALMOXARIFADO, QUANTIDADE, PESO, VALOR_UNITARIO, CODIGO_NATUREZA_OPERACAO, "
                   "DATA_EMISSAO, NCM) VALUES (:1, :2, :3, 11, :4, :5, :6, :7, :8, "
                   "(SELECT CLASSIFICACAO_FISCAL FROM NORVA_VEN.PRODUTO WHERE SEQUENCIAL_PRODUTO = :9))",
             {Value(item), Value(devNota), Value(l.produto), Value(l.quantidade), Value(l.peso), Value(l.preco), cfop, emissao,
              Value(l.produto)});
    }
    // Replaces the 0 set at the insert with 3008.34 + 1422.00 + 1358.29 = 5788.63.
    exec(conn, "UPDATE NORVA_MAT.NOTA_SAIDA SET VALOR_TOTAL = :1 WHERE SEQUENCIAL_NOTA_SAIDA = :2", {Value(vendido), Value(saida)});

    // Every item of the return taxed as sold: ICMS at the item's rate (12 when it has none),
    // other IPI entries, PIS and COFINS with credit, the CFOP's first credit base and type.
    exec(conn,
         "UPDATE NORVA_VEN.DEVOLUCAO_CLIENTE_ITEM SET "
         " SITUACAO_TRIBUTARIA_ICMS = '000', ALIQUOTA_ICMS_NFE = NVL(ALIQUOTA_ICMS_NFE, 12), REDUCAO_BASE_ICMS = 0,"
         " ICMS_DIFERIDO = 0, SITUACAO_TRIBUTARIA_IPI = '49', ALIQUOTA_IPI_NFE = 0, VALOR_IPI_NFE = 0,"
         " SITUACAO_TRIBUTARIA_PIS = '50', SITUACAO_TRIBUTARIA_COFINS = '50', ALIQUOTA_PERCENTUAL_PIS = 1.65,"
         " ALIQUOTA_PERCENTUAL_COFINS = 7.6, BASE_CALCULO_ICMS_ST = 0, ALIQUOTA_ICMS_ST = 0, ALIQUOTA_REDUCAO_ICMS_ST = 0,"
         " VALOR_ICMS_ST = 0, VALOR_SEGURO = 0, VALOR_FRETE = NVL(VALOR_FRETE, 0), AGREGAR_IPI_ICMS = 0,"
         " ALIQUOTA_DESCONTO_ICMS_ISENTO = 0, VENDA_ORGAO_PUBLICO = 0, DESCONTO_PROMOCIONAL = 0, DESCONTO_CONCEDIDO = 0,"
         " VALOR_UNITARIO_PAUTA = 0, MARGEM_LUCRO = 0, ANULACAO_PROPORCIONAL = 0,"
         " CODIGO_BASE_CREDITO = (SELECT MIN(B.CODIGO_BASE_CREDITO) FROM NORVA_FIS.BASE_CREDITO_CFOP B"
         "                         WHERE B.CODIGO_NATUREZA_OPERACAO = DEVOLUCAO_CLIENTE_ITEM.CODIGO_NATUREZA_OPERACAO),"
         " CODIGO_TIPO_CREDITO = (SELECT MIN(T.CODIGO_TIPO_CREDITO) FROM NORVA_FIS.TIPO_CREDITO_CFOP T"
         "                         WHERE T.CODIGO_NATUREZA_OPERACAO = DEVOLUCAO_CLIENTE_ITEM.CODIGO_NATUREZA_OPERACAO)"
         " WHERE ID_DEVOLUCAO_CLIENTE_NOTA IN (SELECT ID_DEVOLUCAO_CLIENTE_NOTA FROM NORVA_VEN.DEVOLUCAO_CLIENTE_NOTA"
         "                                      WHERE ID_DEVOLUCAO_CLIENTE = :1)",
         {demo});
    // The stored values as the dialog computes them for a company that slaughters (its ICMS
    // base follows the price, no reference price is set): the total is the weight (by the
    // kilo) or the quantity times the price.
    const std::string base = "(CASE WHEN (SELECT PR.CODIGO_UNIDADE_MEDIDA FROM NORVA_VEN.PRODUTO PR"
                             " WHERE PR.SEQUENCIAL_PRODUTO = DEVOLUCAO_CLIENTE_ITEM.SEQUENCIAL_PRODUTO) = 'KG'"
                             " AND NVL(PESO, 0) > 0 THEN PESO ELSE QUANTIDADE END * VALOR_UNITARIO)";
    // Must stay separate from the update above: an UPDATE reads the column values from before it
    // started, so ALIQUOTA_ICMS_NFE has to be filled already. The parentheses around the base let
    // a rate be appended directly. A base of 1000 at 12 percent gives 120 of ICMS, 16.50 of PIS
    // and 76 of COFINS. Only the exempt/other ICMS base is rounded here.
    exec(conn,
         "UPDATE NORVA_VEN.DEVOLUCAO_CLIENTE_ITEM SET BASE_CALCULO_ICMS = " + base + ", BASE_ICMS_ISENTAS_OUTRAS = ROUND(" + base
             + ", 2), VALOR_ICMS_NFE = " + base + " * ALIQUOTA_ICMS_NFE / 100, BASE_CALCULO_IPI = " + base
             + ", BASE_CALCULO_PIS = " + base + ", BASE_CALCULO_COFINS = " + base + ", VALOR_PIS_NFE = " + base
             + " * 0.0165, VALOR_COFINS_NFE = " + base + " * 0.076, MODALIDADE_ICMS = 3"
               " WHERE ID_DEVOLUCAO_CLIENTE_NOTA IN (SELECT ID_DEVOLUCAO_CLIENTE_NOTA FROM NORVA_VEN.DEVOLUCAO_CLIENTE_NOTA"
               " WHERE ID_DEVOLUCAO_CLIENTE = :1)",
         {demo});
    // The CFOP's tax notes credit PIS and COFINS, for every company.
    for (double tipo : {3.0, 4.0}) {
        // Inserts a note only where the CFOP has none for that tax type, so existing notes stay as
        // they are and are not duplicated.
        const Value existe = scalar(conn, "SELECT COUNT(*) FROM NORVA_MAT.OBSERVACAO_IMPOSTO WHERE SEQUENCIAL_NATUREZA_OPERACAO = :1 "
                                          "AND CODIGO_TIPO_IMPOSTO = :2", {cfop, Value(tipo)});
        if (num(existe) > 0) continue;
        const double id = num(scalar(conn, "SELECT MAX(ID_OBSERVACAO_IMPOSTO) FROM NORVA_MAT.OBSERVACAO_IMPOSTO")) + 1;
        exec(conn, "INSERT INTO NORVA_MAT.OBSERVACAO_IMPOSTO (ID_OBSERVACAO_IMPOSTO, SEQUENCIAL_NATUREZA_OPERACAO, "
                   "CODIGO_TIPO_IMPOSTO, CODIGO_TIPO_TRIBUTACAO, OBSERVACAO) VALUES (:1, :2, :3, 1, 'PIS/COFINS sobre a devolução')",
             {Value(id), cfop, Value(tipo)});
    }
    // Products describe themselves as they are billed and come from the first warehouse.
    exec(conn, "UPDATE NORVA_VEN.PRODUTO SET DESCRICAO = DESCRICAO_FATURAMENTO, CODIGO_ALMOXARIFADO = 11 WHERE DESCRICAO IS NULL");
    // This update and the next fill only nulls, leaving flags that already have a value untouched.
    exec(conn, "UPDATE NORVA_FIS.CLASSIFICACAO_FISCAL SET ISENCAO_PIS_COFINS = 0 WHERE ISENCAO_PIS_COFINS IS NULL");
    exec(conn, "UPDATE NORVA_VEN.PARAMETROS SET SOMA_FRETE_NOTA = 0 WHERE SOMA_FRETE_NOTA IS NULL");
    // The return's freight and insurance are its items', and the invoice's totals its return's.
    exec(conn, "UPDATE NORVA_VEN.DEVOLUCAO_CLIENTE SET "
               "VALOR_FRETE = (SELECT NVL(SUM(I.VALOR_FRETE), 0) FROM NORVA_VEN.DEVOLUCAO_CLIENTE_ITEM I "
               "JOIN NORVA_VEN.DEVOLUCAO_CLIENTE_NOTA DN ON DN.ID_DEVOLUCAO_CLIENTE_NOTA = I.ID_DEVOLUCAO_CLIENTE_NOTA "
               "WHERE DN.ID_DEVOLUCAO_CLIENTE = :1), "
               "VALOR_SEGURO = (SELECT NVL(SUM(I.VALOR_SEGURO), 0) FROM NORVA_VEN.DEVOLUCAO_CLIENTE_ITEM I "
               "JOIN NORVA_VEN.DEVOLUCAO_CLIENTE_NOTA DN ON DN.ID_DEVOLUCAO_CLIENTE_NOTA = I.ID_DEVOLUCAO_CLIENTE_NOTA "
               "WHERE DN.ID_DEVOLUCAO_CLIENTE = :2) WHERE ID_DEVOLUCAO_CLIENTE = :3",
         {demo, demo, demo});
    // Has to come last: items, taxes and the freight and insurance sums of the return are stored
    // by now, so the procedure finds them complete.
    exec(conn, "BEGIN NORVA_VEN.PKG_DEVOLUCAO_CLIENTE.ATUALIZAR_NOTA(:1, :2); END;", {demo, nota});
}

}  // namespace erp
