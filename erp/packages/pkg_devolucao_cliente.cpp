// The customer-return package:
//   NORVA_VEN.PKG_DEVOLUCAO_CLIENTE.ATUALIZAR_NOTA(id_devolucao, seq)
//       the return's freight and insurance become the invoice's FRETE and DESPESAS_ACESSORIAS;
//       its items' totals (weight x price for a product sold by the kilo, quantity x price
//       otherwise, each to the cent) its TOTAL_PRODUTOS, their IPI and ICMS-ST its VALOR_IPI and
//       SUBSTITUICAO_ICMS; VALOR_TOTAL = goods - discount + IPI + ICMS ST + freight + expenses.

#include "erp/Erp.h"

namespace erp {
namespace {

void atualizarNota(Connection& conn, const Value& devolucao, const Value& seq)
{
    const char* itens = " FROM NORVA_VEN.DEVOLUCAO_CLIENTE_ITEM I"
                        " JOIN NORVA_VEN.DEVOLUCAO_CLIENTE_NOTA DN ON DN.ID_DEVOLUCAO_CLIENTE_NOTA = I.ID_DEVOLUCAO_CLIENTE_NOTA"
                        " JOIN NORVA_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO"
                        " WHERE DN.ID_DEVOLUCAO_CLIENTE = :";
    exec(conn,
         std::string("UPDATE NORVA_MAT.NOTA_ENTRADA SET"
                     " FRETE = (SELECT NVL(D.VALOR_FRETE, 0) FROM NORVA_VEN.DEVOLUCAO_CLIENTE D WHERE D.ID_DEVOLUCAO_CLIENTE = :1),"
                     " DESPESAS_ACESSORIAS = (SELECT NVL(D.VALOR_SEGURO, 0) FROM NORVA_VEN.DEVOLUCAO_CLIENTE D"
                     "                         WHERE D.ID_DEVOLUCAO_CLIENTE = :2),"
                     " TOTAL_PRODUTOS = (SELECT NVL(SUM(ROUND(CASE WHEN PR.CODIGO_UNIDADE_MEDIDA = 'KG'"
                     "   THEN DECODE(NVL(I.PESO, 0), 0, I.QUANTIDADE, I.PESO) ELSE I.QUANTIDADE END * I.VALOR_UNITARIO, 2)), 0)")
             + itens + "3),"
             + " VALOR_IPI = (SELECT ROUND(NVL(SUM(I.VALOR_IPI_NFE), 0), 2)" + itens + "4),"
             + " SUBSTITUICAO_ICMS = (SELECT ROUND(NVL(SUM(I.VALOR_ICMS_ST), 0), 2)" + itens + "5)"
             + " WHERE SEQUENCIAL_NOTA_ENTRADA = :6",
         {devolucao, devolucao, devolucao, devolucao, devolucao, seq});
    exec(conn,
         "UPDATE NORVA_MAT.NOTA_ENTRADA SET VALOR_TOTAL = ROUND(NVL(TOTAL_PRODUTOS, 0) - NVL(DESCONTOS, 0) + NVL(VALOR_IPI, 0)"
         " + NVL(SUBSTITUICAO_ICMS, 0) + NVL(FRETE, 0) + NVL(DESPESAS_ACESSORIAS, 0), 2)"
         " WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
         {seq});
}

void install(Connection& conn)
{
    // Replaces the plain stand-in of the invoice's update, whichever was installed first.
    conn.routines().add("NORVA_VEN.PKG_DEVOLUCAO_CLIENTE.ATUALIZAR_NOTA",
                        [](platform::data::RoutineCall& c) { atualizarNota(c.connection, c.arg(0), c.arg(1)); });
}

const PackageRegistrar reg("NORVA_VEN.PKG_DEVOLUCAO_CLIENTE", &install);

}  // namespace
}  // namespace erp
