/*
 * Fills a customer, two products, orders with their items, and labelled boxes through small insert
 * helpers that two entry points share. Both entry points insert the same customer and product ids,
 * so each needs a database of its own. A box ties to its order by the item's id and to its
 * production by the box number alone.
 */
#include "erp/seed/SeedCaixas.h"

#include <string>

namespace erp {

namespace {

void clienteEProdutos(Connection& conn) {
    exec(conn, "INSERT INTO NORVA_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL) VALUES (9101, 'DISTRIBUIDORA SERRA AZUL LTDA')");
    exec(conn, "INSERT INTO NORVA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO_FATURAMENTO) "
               "VALUES (9101, 501, 'PICANHA BOVINA CX 20KG')");
    exec(conn, "INSERT INTO NORVA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO_FATURAMENTO) "
               "VALUES (9102, 502, 'ALCATRA BOVINA CX 18KG')");
}

void pedido(Connection& conn, double seq, double numero) {
    exec(conn, "INSERT INTO NORVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, SITUACAO, DATA_EMISSAO) "
               "VALUES (:1, :2, 1, 9101, 'A', TRUNC(SYSDATE))",
         {Value(seq), Value(numero)});
}

// The shipped quantity and weight start at zero, and caixa() doesn't raise them when it adds boxes
// to the item.
void item(Connection& conn, double seq, double pedido, double produto, double quantidade) {
    exec(conn, "INSERT INTO NORVA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, QUANTIDADE, "
               "QUANTIDADE_EXPEDIDA, PESO_EXPEDIDO, EXPEDIDO) VALUES (:1, :2, :3, :4, 0, 0, 0)",
         {Value(seq), Value(pedido), Value(produto), Value(quantidade)});
}

// The product must be the one of the item, since nothing here compares them. The production date
// is two days before the day of the run.
void caixa(Connection& conn, double item, double produto, const std::string& numero, double peso) {
    exec(conn, "INSERT INTO NORVA_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, NUMERO_CAIXA, "
               "SEQUENCIAL_PRODUTO, PESO, QUANTIDADE, DATA_PRODUCAO, LIBERADO) "
               "VALUES (NORVA_VEN.SQ_ITEM_PEDIDO_LOTE.NEXTVAL, :1, :2, :3, :4, 1, TRUNC(SYSDATE) - 2, 1)",
         {Value(item), Value(numero), Value(produto), Value(peso)});
}

}  // namespace

void seedCaixas(Connection& conn) {
    clienteEProdutos(conn);
    pedido(conn, 9101, 55101);
    pedido(conn, 9102, 55102);
    item(conn, 91011, 9101, 9101, 2);
    item(conn, 91012, 9101, 9102, 2);
    // This item gets no boxes, and its order has no item for product 9102.
    item(conn, 91021, 9102, 9101, 4);
    caixa(conn, 91011, 9101, "7891000100011", 20.35);
    caixa(conn, 91011, 9101, "7891000100028", 19.80);
    caixa(conn, 91012, 9102, "7891000100035", 18.10);
    caixa(conn, 91012, 9102, "7891000100042", 17.95);
    exec(conn, "INSERT INTO NORVA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, CODIGO_SIF) VALUES (9101, 2345)");
    int n = 0;
    // These numbers repeat the ones given to caixa() above; a box missing from the list would have
    // no production lot. The ids come out as 9101 to 9104.
    for (const char* numero : {"7891000100011", "7891000100028", "7891000100035", "7891000100042"})
        exec(conn, "INSERT INTO NORVA_PCP.ITEM_TABELA_PCP (ID_ITEM_TABELA_PCP, NUMERO_CAIXA, ID_LOTE_ENTRADA) VALUES (:1, :2, 9101)",
             {Value(9100.0 + ++n), Value(numero)});
}

void seedCaixasMestre(Connection& conn) {
    clienteEProdutos(conn);
    pedido(conn, 9201, 55201);
    item(conn, 92011, 9201, 9101, 3);
    caixa(conn, 92011, 9101, "7891000200017", 20.05);
}

}  // namespace erp
