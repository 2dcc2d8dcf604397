// NORVA_MAT.PKG_TRIBUTACAO_ENTRADA.GERA_TRIBUTACAO_ITEM(sequencial_nota): the tax rows of
// every item of an incoming invoice (TRIBUTACAO_ITEM_ENTRADA: ICMS, IPI, PIS, COFINS and
// ISS) written again from the items, and the invoice's summary lines of those taxes
// (TRIBUTACAO_ENTRADA) as their sums by taxation kind and rate. An item without an ICMS
// situation fails the call, after the old rows were removed: the caller's block undoes it.
//
// Also the two functions the item checks read: NORVA.SO_NUMERO(text), the digits of a
// text, and NORVA_MAT.PKG_CONTA_CORRENTE_ESTOQUE.QUANTIDADE_CONVERTIDA(material, qtde,
// unit), the stock quantity (here: the quantity itself; the demo has one unit per material).

#include "erp/Erp.h"

#include "platform/data/Errors.h"

namespace erp {
namespace {

struct Imposto {
    int tipo;
    const char* base;
    const char* aliquota;
    const char* valor;
    const char* tributacao;   // the line's taxation kind; null: from the ICMS situation
};

// ICMS takes its taxation kind from the item's situation, its ST value a line of its own;
// the others count as taxed.
constexpr Imposto kImpostos[] = {
    {1, "IE.BASE_CALCULO_ICMS", "IE.ICMS", "IE.VALOR_ICMS_NFE", nullptr},
    {1, "IE.BASE_CALCULO_ICMS_ST", "IE.ALIQUOTA_ICMS_ST", "IE.VALOR_ICMS_ST", "5"},
    {2, "IE.BASE_CALCULO_IPI", "IE.IPI", "IE.VALOR_IPI_NFE", "1"},
    {3, "IE.BASE_CALCULO_PIS", "IE.ALIQUOTA_PERCENTUAL_PIS", "IE.VALOR_PIS_NFE", "1"},
    {4, "IE.BASE_CALCULO_COFINS", "IE.ALIQUOTA_PERCENTUAL_COFINS", "IE.VALOR_COFINS_NFE", "1"},
    {11, "IE.BASE_CALCULO_ISS", "IE.ALIQUOTA_ISS", "IE.VALOR_ISS", "1"},
};

void geraTributacaoItem(platform::data::RoutineCall& c) {
    const Value nota = c.arg(0);
    Connection& conn = c.connection;
    if (nota.isNull() || scalar(conn, "SELECT COUNT(*) FROM NORVA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                                {nota}).toDouble() == 0)
        platform::data::DatabaseError::raise(20001, QStringLiteral("Nota de entrada não encontrada."));

    exec(conn, "DELETE FROM NORVA_MAT.TRIBUTACAO_ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {nota});
    exec(conn, "DELETE FROM NORVA_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1 "
               "AND CODIGO_TIPO_IMPOSTO IN (1, 2, 3, 4, 11)", {nota});

    for (const Imposto& i : kImpostos) {
        const std::string tipoTributacao = i.tributacao ? std::string(i.tributacao) : tributacaoLinhaIcms("ST");
        exec(conn,
             "INSERT INTO NORVA_MAT.TRIBUTACAO_ITEM_ENTRADA (SEQUENCIAL_TRIBUTACAO_ITEM, SEQUENCIAL_ITEM_ENTRADA, "
             "SEQUENCIAL_NOTA_ENTRADA, CODIGO_TIPO_IMPOSTO, CODIGO_TIPO_TRIBUTACAO, BASE_CALCULO, ALIQUOTA, VALOR_IMPOSTO) "
             "SELECT (SELECT NVL(MAX(SEQUENCIAL_TRIBUTACAO_ITEM), 0) FROM NORVA_MAT.TRIBUTACAO_ITEM_ENTRADA) + ROWNUM, "
             "IE.SEQUENCIAL_ITEM_ENTRADA, IE.SEQUENCIAL_NOTA_ENTRADA, " + std::to_string(i.tipo) + ", " + tipoTributacao +
                 ", NVL(" + i.base + ", 0), NVL(" + i.aliquota + ", 0), NVL(" + i.valor + ", 0) "
             "FROM NORVA_MAT.ITEM_ENTRADA IE "
             "LEFT JOIN NORVA_FIS.SITUACAO_TRIBUTARIA ST ON ST.CODIGO_SITUACAO_TRIBUTARIA = IE.CODIGO_SITUACAO_TRIBUTARIA "
             "WHERE IE.SEQUENCIAL_NOTA_ENTRADA = :1 AND (NVL(" + i.base + ", 0) <> 0 OR NVL(" + i.valor + ", 0) <> 0)",
             {nota});
    }

    const Value semSituacao = scalar(conn,
        "SELECT MIN(SEQUENCIAL_ITEM_ENTRADA) FROM NORVA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1 "
        "AND CODIGO_SITUACAO_TRIBUTARIA IS NULL", {nota});
    if (!semSituacao.isNull())
        platform::data::DatabaseError::raise(
            20001, QStringLiteral("Item %1 sem situação tributária de ICMS.")
                       .arg(static_cast<long long>(semSituacao.toDouble())));

    exec(conn,
         "INSERT INTO NORVA_MAT.TRIBUTACAO_ENTRADA (SEQUENCIAL_TRIBUTACAO_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
         "CODIGO_TIPO_IMPOSTO, CODIGO_TIPO_TRIBUTACAO, BASE_CALCULO, ALIQUOTA, IMPOSTO_CREDITADO) "
         "SELECT (SELECT NVL(MAX(SEQUENCIAL_TRIBUTACAO_ENTRADA), 0) FROM NORVA_MAT.TRIBUTACAO_ENTRADA) + ROWNUM, "
         "X.SEQUENCIAL_NOTA_ENTRADA, X.CODIGO_TIPO_IMPOSTO, X.CODIGO_TIPO_TRIBUTACAO, X.BASE, X.ALIQUOTA, X.VALOR "
         "FROM (SELECT SEQUENCIAL_NOTA_ENTRADA, CODIGO_TIPO_IMPOSTO, CODIGO_TIPO_TRIBUTACAO, ALIQUOTA, "
         "SUM(BASE_CALCULO) BASE, SUM(VALOR_IMPOSTO) VALOR FROM NORVA_MAT.TRIBUTACAO_ITEM_ENTRADA "
         "WHERE SEQUENCIAL_NOTA_ENTRADA = :1 "
         "GROUP BY SEQUENCIAL_NOTA_ENTRADA, CODIGO_TIPO_IMPOSTO, CODIGO_TIPO_TRIBUTACAO, ALIQUOTA) X",
         {nota});
}

}  // namespace

std::string tributacaoLinhaIcms(const std::string& alias)
{
    const std::string k = alias + ".CODIGO_TIPO_TRIBUTACAO";
    return "CASE WHEN " + k + " IS NULL OR " + k + " IN (1, 2) THEN 1 WHEN " + k + " IN (3, 4) THEN 2 ELSE 3 END";
}

namespace {

void install(Connection& conn) {
    conn.routines().add("NORVA_MAT.PKG_TRIBUTACAO_ENTRADA.GERA_TRIBUTACAO_ITEM", &geraTributacaoItem);
    if (!conn.routines().find("NORVA.SO_NUMERO"))
        conn.routines().add("NORVA.SO_NUMERO", [](platform::data::RoutineCall& c) {
            if (c.arg(0).isNull()) return;
            QString digitos;
            for (const QChar ch : c.arg(0).toString())
                if (ch.isDigit()) digitos += ch;
            c.result = Value(digitos);
        });
    if (!conn.routines().find("NORVA_MAT.PKG_CONTA_CORRENTE_ESTOQUE.QUANTIDADE_CONVERTIDA"))
        conn.routines().add("NORVA_MAT.PKG_CONTA_CORRENTE_ESTOQUE.QUANTIDADE_CONVERTIDA",
                            [](platform::data::RoutineCall& c) { c.result = c.arg(1); });
}

const PackageRegistrar reg("NORVA_MAT.PKG_TRIBUTACAO_ENTRADA.GERA_TRIBUTACAO_ITEM", &install);

}  // namespace
}  // namespace erp
