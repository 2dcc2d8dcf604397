// NORVA_MAT.PKG_TRIBUTACAO_ENTRADA.GERA_TRIB_GADO_AVULSA(p_sequencial_nota_entrada,
// p_codigo_empresa): the ICMS, IPI, PIS and COFINS lines (TRIBUTACAO_ENTRADA) of an invoice of
// loose cattle written again from its descriptive items (NORVA_PEC.ITEM_DESCRICAO_NOTA), summed
// by tax type, taxation kind and rate. ICMS takes the taxation kind of the item's situation; the
// others count as taxed. An item without an ICMS situation fails the call after the old lines
// were removed: the caller's transaction undoes it.

#include "erp/Erp.h"

#include "platform/data/Errors.h"

namespace erp {
namespace {

struct Imposto {
    int tipo;
    const char* base;
    const char* aliquota;
    const char* valor;
};

constexpr Imposto kImpostos[] = {
    {1, "I.VALOR_TOTAL_ITEM", "I.ALIQUOTA_ICMS", "I.VALOR_ICMS_NFE"},
    {2, "I.VALOR_TOTAL_ITEM", "I.ALIQUOTA_IPI", "I.VALOR_IPI_NFE"},
    {3, "I.BASE_CALCULO_PIS", "I.ALIQUOTA_PERCENTUAL_PIS", "I.VALOR_PIS_NFE"},
    {4, "I.BASE_CALCULO_COFINS", "I.ALIQUOTA_PERCENTUAL_COFINS", "I.VALOR_COFINS_NFE"},
};

void geraTribGadoAvulsa(platform::data::RoutineCall& c)
{
    Connection& conn = c.connection;
    const Value nota = c.arg(0);
    if (nota.isNull() || scalar(conn, "SELECT COUNT(*) FROM NORVA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1 "
                                      "AND CODIGO_EMPRESA = :2", {nota, c.arg(1)}).toDouble() == 0)
        platform::data::DatabaseError::raise(20001, QStringLiteral("Nota de entrada não encontrada para a empresa."));

    exec(conn, "DELETE FROM NORVA_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1 "
               "AND CODIGO_TIPO_IMPOSTO IN (1, 2, 3, 4)", {nota});

    const Value semSituacao = scalar(conn,
        "SELECT MIN(ID_ITEM_DESCRICAO_NOTA) FROM NORVA_PEC.ITEM_DESCRICAO_NOTA WHERE SEQUENCIAL_NOTA_ENTRADA = :1 "
        "AND CODIGO_SITUACAO_TRIBUTARIA IS NULL", {nota});
    if (!semSituacao.isNull())
        platform::data::DatabaseError::raise(
            20001, QStringLiteral("Item %1 sem situação tributária de ICMS.").arg(static_cast<long long>(semSituacao.toDouble())));

    for (const Imposto& i : kImpostos) {
        const std::string kind = i.tipo == 1 ? tributacaoLinhaIcms("ST") : std::string("1");
        exec(conn,
             "INSERT INTO NORVA_MAT.TRIBUTACAO_ENTRADA (SEQUENCIAL_TRIBUTACAO_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
             "CODIGO_TIPO_IMPOSTO, CODIGO_TIPO_TRIBUTACAO, BASE_CALCULO, ALIQUOTA, IMPOSTO_CREDITADO, ORIGEM) "
             "SELECT (SELECT NVL(MAX(SEQUENCIAL_TRIBUTACAO_ENTRADA), 0) FROM NORVA_MAT.TRIBUTACAO_ENTRADA) + ROWNUM, "
             "X.SEQUENCIAL_NOTA_ENTRADA, " + std::to_string(i.tipo) + ", X.KIND, X.BASE, X.ALIQUOTA, X.VALOR, 'A' "
             "FROM (SELECT I.SEQUENCIAL_NOTA_ENTRADA, " + kind + " KIND, NVL(" + i.aliquota + ", 0) ALIQUOTA, "
             "SUM(NVL(" + i.base + ", 0)) BASE, SUM(NVL(" + i.valor + ", 0)) VALOR "
             "FROM NORVA_PEC.ITEM_DESCRICAO_NOTA I "
             "LEFT JOIN NORVA_FIS.SITUACAO_TRIBUTARIA ST ON ST.CODIGO_SITUACAO_TRIBUTARIA = I.CODIGO_SITUACAO_TRIBUTARIA "
             "WHERE I.SEQUENCIAL_NOTA_ENTRADA = :1 AND (NVL(" + i.base + ", 0) <> 0 OR NVL(" + i.valor + ", 0) <> 0) "
             "GROUP BY I.SEQUENCIAL_NOTA_ENTRADA, " + kind + ", NVL(" + i.aliquota + ", 0)) X "
             "WHERE X.VALOR <> 0 OR " + std::to_string(i.tipo) + " = 1",
             {nota});
    }
}

void install(Connection& conn)
{
    conn.routines().add("NORVA_MAT.PKG_TRIBUTACAO_ENTRADA.GERA_TRIB_GADO_AVULSA", &geraTribGadoAvulsa);
}

const PackageRegistrar reg("NORVA_MAT.PKG_TRIBUTACAO_ENTRADA.GERA_TRIB_GADO_AVULSA", &install);

}  // namespace
}  // namespace erp
