// Routines an invoice's save calls:
//   NORVA_MAT.ATUALIZA_NOTA_ENTRADA(seq)        brings the stored header up to date with its
//                                               items: TOTAL_PRODUTOS (goods), VALOR_IPI,
//                                               SUBSTITUICAO_ICMS and VALOR_TOTAL (goods - discount
//                                               + IPI + ICMS ST + freight + other expenses); a
//                                               note with divergences closed leaves situation 'D'
//                                               for 'F'. A note without items keeps its totals.
//   NORVA_MAT.PKG_TRIBUTACAO_ENTRADA.GERA_RATEIO_ITENS(seq)
//                                               shares the header's DESCONTOS among the items in
//                                               proportion to their goods value (cents, the
//                                               remainder on the last item), sets their
//                                               VALOR_DESCONTO, PERCENTUAL_DESCONTO and VALOR_TOTAL,
//                                               and drops the items' hand-changed tax mark
//   NORVA_MAT.PKG_TRIBUTACAO_ENTRADA.GERA_TRIBUTACAO_RESUMIDA(seq)
//                                               keeps the tax lines as they are (unless another
//                                               package file registers the real one)
//   NORVA_VEN.PKG_DEVOLUCAO_CLIENTE.ATUALIZAR_NOTA(id_devolucao, seq)
//                                               the return's freight and insurance become the
//                                               invoice's FRETE and DESPESAS_ACESSORIAS, then the
//                                               header is brought up to date as above
// An item's goods value is VALOR_MERCADORIA, or VALOR_TOTAL when that is null.

#include "erp/Erp.h"

#include <cmath>
#include <string>

namespace erp {
namespace {

double num(const Value& v) { return v.isNull() ? 0.0 : v.toDouble(); }
double centavos(double v) { return std::round(v * 100.0) / 100.0; }

void atualizaNota(Connection& conn, double seq)
{
    const Value itens = scalar(conn, "SELECT COUNT(*) FROM NORVA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {Value(seq)});
    if (num(itens) > 0) {
        exec(conn,
             "UPDATE NORVA_MAT.NOTA_ENTRADA SET "
             " TOTAL_PRODUTOS = (SELECT NVL(SUM(NVL(I.VALOR_MERCADORIA, I.VALOR_TOTAL)), 0) FROM NORVA_MAT.ITEM_ENTRADA I"
             "                    WHERE I.SEQUENCIAL_NOTA_ENTRADA = :1),"
             " VALOR_IPI = (SELECT NVL(SUM(I.VALOR_IPI), 0) FROM NORVA_MAT.ITEM_ENTRADA I"
             "               WHERE I.SEQUENCIAL_NOTA_ENTRADA = :2),"
             " SUBSTITUICAO_ICMS = (SELECT NVL(SUM(I.VALOR_ICMS_ST), 0) FROM NORVA_MAT.ITEM_ENTRADA I"
             "                       WHERE I.SEQUENCIAL_NOTA_ENTRADA = :3)"
             " WHERE SEQUENCIAL_NOTA_ENTRADA = :4",
             {Value(seq), Value(seq), Value(seq), Value(seq)});
        exec(conn,
             "UPDATE NORVA_MAT.NOTA_ENTRADA SET VALOR_TOTAL = ROUND(NVL(TOTAL_PRODUTOS, 0) - NVL(DESCONTOS, 0) + NVL(VALOR_IPI, 0)"
             " + NVL(SUBSTITUICAO_ICMS, 0) + NVL(FRETE, 0) + NVL(DESPESAS_ACESSORIAS, 0), 2)"
             " WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
             {Value(seq)});
    }
    exec(conn,
         "UPDATE NORVA_MAT.NOTA_ENTRADA SET SITUACAO = 'F'"
         " WHERE SEQUENCIAL_NOTA_ENTRADA = :1 AND SITUACAO = 'D' AND DATA_BAIXA_DIVERGENCIA IS NOT NULL",
         {Value(seq)});
}

void rateiaDesconto(Connection& conn, double seq)
{
    const double desconto = num(scalar(conn, "SELECT DESCONTOS FROM NORVA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {Value(seq)}));
    const double base = num(scalar(conn,
                                   "SELECT NVL(SUM(NVL(VALOR_MERCADORIA, VALOR_TOTAL)), 0) FROM NORVA_MAT.ITEM_ENTRADA"
                                   " WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                                   {Value(seq)}));
    const double ultimo = num(scalar(conn, "SELECT MAX(SEQUENCIAL_ITEM_ENTRADA) FROM NORVA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                                     {Value(seq)}));
    double repartido = 0;
    for (double item = num(scalar(conn, "SELECT MIN(SEQUENCIAL_ITEM_ENTRADA) FROM NORVA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                                  {Value(seq)}));
         item != 0 && item <= ultimo;) {
        const double valor = num(scalar(conn, "SELECT NVL(VALOR_MERCADORIA, VALOR_TOTAL) FROM NORVA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = :1",
                                        {Value(item)}));
        const double parte = item == ultimo ? centavos(desconto - repartido) : base > 0 ? centavos(desconto * valor / base) : 0.0;
        repartido += parte;
        exec(conn,
             "UPDATE NORVA_MAT.ITEM_ENTRADA SET VALOR_MERCADORIA = :1, VALOR_DESCONTO = :2, PERCENTUAL_DESCONTO = :3,"
             " VALOR_TOTAL = :4, TRIBUTACAO_ALTERADA_MANUAL = 0 WHERE SEQUENCIAL_ITEM_ENTRADA = :5",
             {Value(valor), Value(parte), Value(valor > 0 ? std::round(parte / valor * 1000000.0) / 10000.0 : 0.0),
              Value(centavos(valor - parte)), Value(item)});
        const Value proximo = scalar(conn,
                                     "SELECT MIN(SEQUENCIAL_ITEM_ENTRADA) FROM NORVA_MAT.ITEM_ENTRADA"
                                     " WHERE SEQUENCIAL_NOTA_ENTRADA = :1 AND SEQUENCIAL_ITEM_ENTRADA > :2",
                                     {Value(seq), Value(item)});
        item = num(proximo);
    }
}

void install(Connection& conn)
{
    conn.routines().add("NORVA_MAT.ATUALIZA_NOTA_ENTRADA",
                        [](platform::data::RoutineCall& c) { atualizaNota(c.connection, num(c.arg(0))); });
    conn.routines().add("NORVA_MAT.PKG_TRIBUTACAO_ENTRADA.GERA_RATEIO_ITENS",
                        [](platform::data::RoutineCall& c) { rateiaDesconto(c.connection, num(c.arg(0))); });
    if (!conn.routines().find("NORVA_MAT.PKG_TRIBUTACAO_ENTRADA.GERA_TRIBUTACAO_RESUMIDA"))
        conn.routines().add("NORVA_MAT.PKG_TRIBUTACAO_ENTRADA.GERA_TRIBUTACAO_RESUMIDA", [](platform::data::RoutineCall&) {});
    if (!conn.routines().find("NORVA_VEN.PKG_DEVOLUCAO_CLIENTE.ATUALIZAR_NOTA"))
        conn.routines().add("NORVA_VEN.PKG_DEVOLUCAO_CLIENTE.ATUALIZAR_NOTA", [](platform::data::RoutineCall& c) {
            const double seq = num(c.arg(1));
            exec(c.connection,
                 "UPDATE NORVA_MAT.NOTA_ENTRADA SET"
                 " FRETE = (SELECT NVL(D.VALOR_FRETE, 0) FROM NORVA_VEN.DEVOLUCAO_CLIENTE D WHERE D.ID_DEVOLUCAO_CLIENTE = :1),"
                 " DESPESAS_ACESSORIAS = (SELECT NVL(D.VALOR_SEGURO, 0) FROM NORVA_VEN.DEVOLUCAO_CLIENTE D WHERE D.ID_DEVOLUCAO_CLIENTE = :2)"
                 " WHERE SEQUENCIAL_NOTA_ENTRADA = :3",
                 {c.arg(0), c.arg(0), Value(seq)});
            atualizaNota(c.connection, seq);
        });
}

const PackageRegistrar reg("NORVA_MAT.ATUALIZA_NOTA_ENTRADA", &install);

}  // namespace
}  // namespace erp
