// Routines of the apportionment tables:
//   NORVA_GER.PKG_TABELA_RATEIO_ITEM.INCLUIR_NOTA_ENTRADA_CUSTO(tabela, nota)
//       spreads what is still to distribute of the invoice (its VALOR_TOTAL less its stored
//       distribution rows) over the table's lines by their percentages, one row of
//       NORVA_MAT.NOTA_ENTRADA_CUSTO per line (origin 'M'). Amounts are in cents and the
//       rounding remainder goes to the largest line, so the new rows add up to that value
//       exactly. An unknown table, a table without lines or percentages that do not add up to
//       100 are errors; nothing to distribute adds nothing.
//   NORVA_GER.PKG_TABELA_RATEIO_ITEM.INCLUIR_CUSTO_TITULO_PAGAR(tabela, titulo)
//       the same for a payable title: what is left of its VALOR after its stored cost rows,
//       one row of NORVA_FIN.CUSTO_TITULO_PAGAR per line with the line's budget and cost
//       object.

#include "erp/Erp.h"

#include "platform/data/Errors.h"

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace erp {
namespace {

using platform::data::RoutineCall;

double num(const Value& v) { return v.isNull() ? 0.0 : v.toDouble(); }

struct Linha { Value empenho, objeto, conta; double percentual; };

// The table's lines with their share of `resto` cents; the rounding remainder goes to the
// largest line. An unknown table, one without lines or whose percentages do not add up to
// 100 are errors.
std::vector<std::pair<Linha, std::int64_t>> reparte(Connection& conn, double tabela, std::int64_t resto)
{
    if (scalar(conn, "SELECT COUNT(*) FROM NORVA_GER.TABELA_RATEIO WHERE ID_TABELA_RATEIO = :1", {Value(tabela)}).toDouble() == 0)
        platform::data::DatabaseError::raise(20110, "Tabela de rateio não encontrada.");
    std::vector<Linha> linhas;
    auto st = conn.prepare("SELECT CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO, CODIGO_CONTA_CONTABIL, PERCENTUAL "
                           "FROM NORVA_GER.TABELA_RATEIO_ITEM WHERE ID_TABELA_RATEIO = :1 ORDER BY ID_TABELA_RATEIO_ITEM");
    st->bind(0, Value(tabela));
    st->execute();
    std::int64_t soma = 0;
    while (st->fetch()) {
        linhas.push_back({st->value(0), st->value(1), st->value(2), num(st->value(3))});
        soma += std::llround(linhas.back().percentual * 100);
    }
    if (linhas.empty()) platform::data::DatabaseError::raise(20111, "Tabela de rateio sem itens.");
    if (soma != 10000) platform::data::DatabaseError::raise(20112, "Os percentuais da tabela de rateio não somam 100%.");
    std::vector<std::pair<Linha, std::int64_t>> partes;
    if (resto <= 0) return partes;
    std::int64_t repartido = 0;
    std::size_t maior = 0;
    for (std::size_t i = 0; i < linhas.size(); ++i) {
        partes.push_back({linhas[i], std::llround(double(resto) * linhas[i].percentual / 100.0)});
        repartido += partes.back().second;
        if (linhas[i].percentual > linhas[maior].percentual) maior = i;
    }
    partes[maior].second += resto - repartido;
    return partes;
}

void incluiNotaEntradaCusto(Connection& conn, double tabela, double nota)
{
    const double total = num(scalar(conn, "SELECT VALOR_TOTAL FROM NORVA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                                    {Value(nota)}));
    const double distribuido = num(scalar(
        conn, "SELECT NVL(SUM(VALOR), 0) FROM NORVA_MAT.NOTA_ENTRADA_CUSTO WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {Value(nota)}));
    for (const auto& [linha, centavos] : reparte(conn, tabela, std::llround(total * 100) - std::llround(distribuido * 100))) {
        if (centavos == 0) continue;
        const Value id = scalar(conn, "SELECT NORVA_MAT.SQ_NOTA_ENTRADA_CUSTO.NEXTVAL FROM DUAL");
        exec(conn,
             "INSERT INTO NORVA_MAT.NOTA_ENTRADA_CUSTO (ID_NOTA_ENTRADA_CUSTO, SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPENHO, "
             "CODIGO_OBJETO_CUSTO, CODIGO_CONTA_CONTABIL, VALOR, ORIGEM) VALUES (:1, :2, :3, :4, :5, :6, 'M')",
             {id, Value(nota), linha.empenho, linha.objeto, linha.conta, Value(double(centavos) / 100.0)});
    }
}

void incluiCustoTituloPagar(Connection& conn, double tabela, double titulo)
{
    const double valor = num(scalar(conn, "SELECT VALOR FROM NORVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1", {Value(titulo)}));
    const double distribuido = num(scalar(
        conn, "SELECT NVL(SUM(VALOR), 0) FROM NORVA_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1", {Value(titulo)}));
    for (const auto& [linha, centavos] : reparte(conn, tabela, std::llround(valor * 100) - std::llround(distribuido * 100))) {
        if (centavos == 0) continue;
        const Value id = scalar(conn, "SELECT NORVA_FIN.SQ_CUSTO_TITULO_PAGAR.NEXTVAL FROM DUAL");
        exec(conn,
             "INSERT INTO NORVA_FIN.CUSTO_TITULO_PAGAR (ID_CUSTO_TITULO_PAGAR, SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPENHO, "
             "CODIGO_OBJETO_CUSTO, VALOR) VALUES (:1, :2, :3, :4, :5)",
             {id, Value(titulo), linha.empenho, linha.objeto, Value(double(centavos) / 100.0)});
    }
}

void install(Connection& conn)
{
    conn.routines().add("NORVA_GER.PKG_TABELA_RATEIO_ITEM.INCLUIR_NOTA_ENTRADA_CUSTO",
                        [](RoutineCall& c) { incluiNotaEntradaCusto(c.connection, num(c.arg(0)), num(c.arg(1))); });
    conn.routines().add("NORVA_GER.PKG_TABELA_RATEIO_ITEM.INCLUIR_CUSTO_TITULO_PAGAR",
                        [](RoutineCall& c) { incluiCustoTituloPagar(c.connection, num(c.arg(0)), num(c.arg(1))); });
}

const PackageRegistrar reg("NORVA_GER.PKG_TABELA_RATEIO_ITEM", &install);

}  // namespace
}  // namespace erp
