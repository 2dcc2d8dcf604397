// Routines of the cattle-species and batch screens:
//   NORVA_MAT.PKG_TRIBUTACAO_ENTRADA.GERA_TRIBUTACAO_RESUMIDA(seq)
//       for an invoice with cattle-species items, its ICMS, IPI, PIS and COFINS lines
//       (TRIBUTACAO_ENTRADA) written again as the species items' sums by taxation kind, rate
//       and CFOP; a species item without an ICMS situation fails the call after the old
//       lines were removed (the caller's block undoes it). Other invoices keep their lines.
//   NORVA_MAT.PKG_LOTE_VALIDADE.GERA_LOTE_VALIDADE(sequencial_item, codigo_material)
//       one empty batch (quantity 0) of the material's first product for an item that has
//       none; nothing for a material without products.

#include "erp/Erp.h"

#include "platform/data/Errors.h"

#include <string>

namespace erp {
namespace {

struct Imposto {
    int tipo;
    const char* situacoes;   // the table of the situation and the join on it
    const char* base;
    const char* aliquota;
    const char* valor;
};

constexpr Imposto kImpostos[] = {
    {1, "NORVA_FIS.SITUACAO_TRIBUTARIA S ON S.CODIGO_SITUACAO_TRIBUTARIA = I.CODIGO_SITUACAO_TRIBUTARIA",
     "I.BASE_CALCULO_ICMS", "I.ALIQUOTA_ICMS", "I.VALOR_ICMS_NFE"},
    {2, "NORVA_FIS.SITUACAO_TRIBUTARIA_IPI S ON S.CODIGO_SITUACAO_IPI = I.SITUACAO_TRIBUTARIA_IPI",
     "I.BASE_CALCULO_IPI", "I.ALIQUOTA_IPI_NFE", "I.VALOR_IPI_NFE"},
    {3, "NORVA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS S ON S.CODIGO_SITUACAO_PIS_COFINS = I.SITUACAO_TRIBUTARIA_PIS",
     "I.BASE_CALCULO_PIS", "I.ALIQUOTA_PERCENTUAL_PIS", "I.VALOR_PIS_NFE"},
    {4, "NORVA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS S ON S.CODIGO_SITUACAO_PIS_COFINS = I.SITUACAO_TRIBUTARIA_PIS",
     "I.BASE_CALCULO_PIS", "I.ALIQUOTA_PERCENTUAL_COFINS", "I.VALOR_COFINS_NFE"},
};

void geraResumida(platform::data::RoutineCall& c)
{
    const Value nota = c.arg(0);
    Connection& conn = c.connection;
    if (scalar(conn, "SELECT COUNT(*) FROM NORVA_PEC.ITEM_ESPECIE_NOTA WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {nota}).toDouble() == 0)
        return;
    exec(conn, "DELETE FROM NORVA_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1 AND CODIGO_TIPO_IMPOSTO IN (1, 2, 3, 4)",
         {nota});
    const Value semSituacao = scalar(conn,
        "SELECT MIN(ID_ITEM_ESPECIE_NOTA) FROM NORVA_PEC.ITEM_ESPECIE_NOTA WHERE SEQUENCIAL_NOTA_ENTRADA = :1 "
        "AND CODIGO_SITUACAO_TRIBUTARIA IS NULL", {nota});
    if (!semSituacao.isNull())
        platform::data::DatabaseError::raise(
            20001, QStringLiteral("Item espécie %1 sem situação tributária de ICMS.")
                       .arg(static_cast<long long>(semSituacao.toDouble())));
    for (const Imposto& i : kImpostos) {
        const std::string tipo = i.tipo == 1 ? tributacaoLinhaIcms("S") : std::string("NVL(S.CODIGO_TIPO_TRIBUTACAO, 1)");
        exec(conn,
             std::string("INSERT INTO NORVA_MAT.TRIBUTACAO_ENTRADA (SEQUENCIAL_TRIBUTACAO_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
                         "CODIGO_TIPO_IMPOSTO, CODIGO_TIPO_TRIBUTACAO, BASE_CALCULO, ALIQUOTA, IMPOSTO_CREDITADO, "
                         "CODIGO_NATUREZA_OPERACAO, ORIGEM) "
                         "SELECT (SELECT NVL(MAX(SEQUENCIAL_TRIBUTACAO_ENTRADA), 0) FROM NORVA_MAT.TRIBUTACAO_ENTRADA) + ROWNUM, "
                         "X.SEQUENCIAL_NOTA_ENTRADA, ") + std::to_string(i.tipo) +
                 ", X.TIPO, X.BASE, X.ALIQUOTA, X.VALOR, X.CFOP, 'A' FROM ("
                 "SELECT I.SEQUENCIAL_NOTA_ENTRADA, " + tipo + " TIPO, NVL(" + i.aliquota + ", 0) ALIQUOTA, "
                 "I.CODIGO_NATUREZA_OPERACAO CFOP, SUM(NVL(" + i.base + ", 0)) BASE, SUM(NVL(" + i.valor + ", 0)) VALOR "
                 "FROM NORVA_PEC.ITEM_ESPECIE_NOTA I LEFT JOIN " + i.situacoes + " "
                 "WHERE I.SEQUENCIAL_NOTA_ENTRADA = :1 "
                 "GROUP BY I.SEQUENCIAL_NOTA_ENTRADA, " + tipo + ", NVL(" + i.aliquota + ", 0), "
                 "I.CODIGO_NATUREZA_OPERACAO) X WHERE X.BASE <> 0 OR X.VALOR <> 0",
             {nota});
    }
}

void geraLote(platform::data::RoutineCall& c)
{
    Connection& conn = c.connection;
    const Value item = c.arg(0);
    if (scalar(conn, "SELECT COUNT(*) FROM NORVA_MAT.LOTE_VALIDADE WHERE SEQUENCIAL_ITEM_ENTRADA = :1", {item}).toDouble() > 0)
        return;
    const Value produto = scalar(conn, "SELECT MIN(SEQUENCIAL_PRODUTO) FROM NORVA_VEN.PRODUTO WHERE CODIGO_MATERIAL = :1", {c.arg(1)});
    if (produto.isNull()) return;
    exec(conn,
         "INSERT INTO NORVA_MAT.LOTE_VALIDADE (ID_LOTE_VALIDADE, SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_PRODUTO, QUANTIDADE) "
         "VALUES (NORVA_MAT.SQ_LOTE_VALIDADE.NEXTVAL, :1, :2, 0)",
         {item, produto});
}

void install(Connection& conn)
{
    conn.routines().add("NORVA_MAT.PKG_TRIBUTACAO_ENTRADA.GERA_TRIBUTACAO_RESUMIDA", &geraResumida);
    conn.routines().add("NORVA_MAT.PKG_LOTE_VALIDADE.GERA_LOTE_VALIDADE", &geraLote);
}

const PackageRegistrar reg("NORVA_MAT.PKG_LOTE_VALIDADE", &install);

}  // namespace
}  // namespace erp
