// Routines of the payable titles:
//   NORVA_FIN.VALOR_INDICE(indice, data)           the latest rate of the currency on or before
//                                                  the date (NORVA_FIN.COTACAO_INDICE); 1 for the
//                                                  national currency; null without a rate
//   NORVA_FIN.PKG_TITULO_PAGAR.VALOR_LIQUIDADO(seq, data, indice)
//                                                  what was paid of the title up to the date
//                                                  (payments, reversals subtracted)
//   NORVA_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO(seq, data)
//                                                  VALOR - ABATIMENTO - paid, never below 0;
//                                                  0 once settled
//   NORVA_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO(seq, data)
//                                                  the open value plus, after the due date,
//                                                  the fine, the daily interest by days late and
//                                                  the interest amount; 0 once settled
//   NORVA_FIN.DESCRICAO_TITULO(seq)                the favoured party's name: the stored one,
//                                                  else the customer's, else the supplier's
//   NORVA_MAT.SITUACAO_FORNECEDOR(codigo)          the supplier's state ('A', 'I', 'B')
//   NORVA_MAT.PKG_NOTA_ENTRADA_CUSTO.GERA_CUSTO_TITULO_PAGAR(nota, seq, vencimento)
//                                                  rebuilds the stored title's cost rows from
//                                                  its invoice's distribution, in proportion to
//                                                  the title's value (cents, the remainder on the
//                                                  last row); a title not stored is an error
//   NORVA_FIN.PKG_TITULO_PAGAR.LIBERACAOVENCIMENTOPAGAR(empresa, fornecedor, numero, usuario, vencimento)
//                                                  the releases of that due date for the title
//                                                  and user (NORVA_FIN.LIBERACAO_VENCIMENTO_PAGAR);
//                                                  0 when it is not released
//   NORVA_FIN.PROCURA_CONTA_EMPENHO(empenho, empresa, objeto)
//                                                  the number of the account a budget posts to
//                                                  for that company and cost object: the link's
//                                                  account, else the budget's own; null without

#include "erp/Erp.h"

#include "platform/data/Errors.h"

#include <cmath>

namespace erp {
namespace {

using platform::data::RoutineCall;

// Null counts as zero, both for amounts, where a missing one drops out of the sum, and for key
// arguments, where it becomes a search for key 0.
double num(const Value& v) { return v.isNull() ? 0.0 : v.toDouble(); }
// Rounds to two decimals, halves away from zero: 10.126 becomes 10.13.
double centavos(double v) { return std::round(v * 100.0) / 100.0; }
// Day number without the time of day, so two moments of one day compare equal and differences are
// whole days. Null gives 0, which callers cannot tell from a real day 0.
double dia(const Value& v) { return v.isNull() ? 0.0 : std::floor(v.toDate().days); }

// A null currency has no rate and gives null.
Value taxa(Connection& conn, const Value& indice, const Value& data)
{
    if (indice.isNull()) return Value();
    const Value nacional = scalar(conn, "SELECT MOEDA_NACIONAL FROM NORVA.CONFIG_NORVA");
    // The national currency answers 1 before the rates are looked at; when the configuration names
    // none, code 1 is taken as national.
    if (indice.toDouble() == (nacional.isNull() ? 1.0 : nacional.toDouble())) return Value(1.0);
    // The newest rate must come first, because a single value is taken from the result: with rates
    // on the 1st and the 10th, the 5th gets that of the 1st. A null date matches no rate.
    return scalar(conn,
                  "SELECT VALOR FROM NORVA_FIN.COTACAO_INDICE WHERE CODIGO_INDICE = :1 AND DATA <= :2 "
                  "ORDER BY DATA DESC",
                  {Value(indice.toDouble()), data.isNull() ? Value() : Value(platform::data::DateTime{dia(data)})});
}

// A reversal is a row of its own with a positive amount, counted here as negative: a payment of
// 100 and its reversal of 100 leave 0. Both sides of the date test are cut to the day, so a
// payment made at any hour of the given day counts.
double liquidado(Connection& conn, double seq, const Value& data)
{
    return num(scalar(conn,
                      "SELECT NVL(SUM(CASE WHEN NVL(ESTORNO, 0) <> 0 THEN -VALOR_BRUTO ELSE VALOR_BRUTO END), 0) "
                      "FROM NORVA_FIN.PAGAMENTO_TITULO WHERE SEQUENCIAL_TITULO_PAGAR = :1 AND TRUNC(DATA_PAGAMENTO) <= :2",
                      {Value(seq), Value(platform::data::DateTime{dia(data)})}));
}

// A title as read once from the database, with vencimento and baixa as day numbers from dia. The
// defaults describe a title that was not found, so existe must be tested before the amounts are
// used.
struct Titulo {
    bool existe = false;
    double valor = 0, abatimento = 0, multa = 0, mora = 0, juros = 0, vencimento = 0, baixa = 0;
    bool baixado = false;
};

Titulo titulo(Connection& conn, double seq)
{
    Titulo t;
    auto st = conn.prepare("SELECT VALOR, ABATIMENTO, MULTA, MORA_DIARIA, VALOR_JUROS, DATA_VENCIMENTO, DATA_BAIXA "
                           "FROM NORVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1");
    st->bind(0, Value(seq));
    st->execute();
    if (!st->fetch()) return t;
    const auto* cur = st.get();
    t.existe = true;
    t.valor = num(cur->value(0));
    t.abatimento = num(cur->value(1));
    t.multa = num(cur->value(2));
    t.mora = num(cur->value(3));
    t.juros = num(cur->value(4));
    t.vencimento = dia(cur->value(5));
    // Kept apart from baixa because dia turns a missing settlement date into 0.
    t.baixado = !cur->value(6).isNull();
    t.baixa = dia(cur->value(6));
    return t;
}

// Negative reductions are ignored and an overpaid title gives 0: 1000 less a reduction of 50 and
// payments of 300 leaves 650.
double aberto(Connection& conn, double seq, const Value& data)
{
    const Titulo t = titulo(conn, seq);
    // Settlement counts only from its own day on. A title settled on the 10th gives 0 for the
    // 10th, but for the 9th it is still worked out from its payments up to then.
    if (!t.existe || (t.baixado && t.baixa <= dia(data))) return 0;
    return std::max(0.0, centavos(t.valor - std::max(0.0, t.abatimento) - liquidado(conn, seq, data)));
}

// Builds on aberto and repeats its settlement test first, since otherwise a settled late title
// would have charges added to an open value of 0.
double atualizado(Connection& conn, double seq, const Value& data)
{
    const Titulo t = titulo(conn, seq);
    if (!t.existe || (t.baixado && t.baixa <= dia(data))) return 0;
    double v = aberto(conn, seq, data);
    const double hoje = dia(data);
    // The due date itself is not late. With 650 open, a fine of 20, 1.50 a day, interest of 5 and
    // 4 days late, the result is 650 + 20 + 6 + 5 = 681. A negative charge counts as 0.
    if (hoje > t.vencimento) v += std::max(0.0, t.multa) + (hoje - t.vencimento) * std::max(0.0, t.mora) + std::max(0.0, t.juros);
    return centavos(v);
}

// Shares out the title's full VALOR, not its open value, so payments do not change the cost rows.
void geraCusto(Connection& conn, double nota, double seq)
{
    const Titulo t = titulo(conn, seq);
    // This check comes before the delete, so an unknown title raises without touching any cost
    // row.
    if (!t.existe) platform::data::DatabaseError::raise(20102, "Título a pagar não encontrado para gerar a distribuição.");
    // Clearing the old rows first makes a second call replace the distribution instead of doubling
    // it.
    exec(conn, "DELETE FROM NORVA_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1", {Value(seq)});
    const double total = num(scalar(conn, "SELECT NVL(SUM(VALOR), 0) FROM NORVA_MAT.NOTA_ENTRADA_CUSTO WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                                    {Value(nota)}));
    // An invoice without a distribution leaves the title with no cost rows; the test also keeps
    // the division by total below from dividing by zero.
    if (total <= 0) return;
    struct Linha { Value empenho, objeto; double valor; };
    std::vector<Linha> linhas;
    // The order decides which row is last and so which one takes the rounding remainder.
    auto st = conn.prepare("SELECT CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO, VALOR FROM NORVA_MAT.NOTA_ENTRADA_CUSTO "
                           "WHERE SEQUENCIAL_NOTA_ENTRADA = :1 ORDER BY ID_NOTA_ENTRADA_CUSTO");
    st->bind(0, Value(nota));
    st->execute();
    while (st->fetch()) linhas.push_back({st->value(0), st->value(1), num(st->value(2))});
    double repartido = 0;
    for (std::size_t i = 0; i < linhas.size(); ++i) {
        // Earlier rows are rounded one by one and the last takes what is left, so the rows add up
        // to the title's value. A title of 100 over three equal invoice rows gives 33.33, 33.33
        // and 33.34.
        const double parte = i + 1 == linhas.size() ? centavos(t.valor - repartido) : centavos(linhas[i].valor * t.valor / total);
        repartido += parte;
        const Value id = scalar(conn, "SELECT NORVA_FIN.SQ_CUSTO_TITULO_PAGAR.NEXTVAL FROM DUAL");
        // The cost object comes before the budget in this column list, the reverse of Linha, and
        // the values must follow the same order.
        exec(conn,
             "INSERT INTO NORVA_FIN.CUSTO_TITULO_PAGAR (ID_CUSTO_TITULO_PAGAR, SEQUENCIAL_TITULO_PAGAR, CODIGO_OBJETO_CUSTO, "
             "CODIGO_EMPENHO, VALOR, ORIGEM) VALUES (:1, :2, :3, :4, :5, 'M')",
             {id, Value(seq), linhas[i].objeto, linhas[i].empenho, Value(parte)});
    }
}

// The most specific link wins: budget, company and cost object must all match before the budget's
// own account is considered.
Value contaEmpenho(Connection& conn, const Value& empenho, const Value& empresa, const Value& objeto)
{
    const Value ligada = scalar(conn,
                                "SELECT CC.CONTA FROM NORVA_GER.EMPENHO_CONTA EC "
                                "JOIN NORVA_FIS.CONTA_CONTABIL CC ON CC.CODIGO_CONTA_CONTABIL = EC.CODIGO_CONTA_CONTABIL "
                                "WHERE EC.CODIGO_EMPENHO = :1 AND EC.CODIGO_EMPRESA = :2 AND EC.CODIGO_OBJETO_CUSTO = :3",
                                {Value(num(empenho)), Value(num(empresa)), Value(num(objeto))});
    // A link whose account is not in CONTA_CONTABIL is dropped by the join, so it also falls
    // through to the budget's own account.
    if (!ligada.isNull()) return ligada;
    return scalar(conn,
                  "SELECT CC.CONTA FROM NORVA_GER.EMPENHO E "
                  "JOIN NORVA_FIS.CONTA_CONTABIL CC ON CC.CODIGO_CONTA_CONTABIL = E.CODIGO_CONTA_CONTABIL WHERE E.CODIGO_EMPENHO = :1",
                  {Value(num(empenho))});
}

void install(Connection& conn)
{
    auto& r = conn.routines();
    // The result is a count, not a flag, so callers should test for above 0. User names match in
    // any letter case and due dates by day.
    r.add("NORVA_FIN.PKG_TITULO_PAGAR.LIBERACAOVENCIMENTOPAGAR", [](RoutineCall& c) {
        c.result = scalar(c.connection,
                          "SELECT COUNT(*) FROM NORVA_FIN.LIBERACAO_VENCIMENTO_PAGAR WHERE CODIGO_EMPRESA = :1 "
                          "AND CODIGO_FORNECEDOR = :2 AND NUMERO_TITULO = :3 AND UPPER(USUARIO_LIBERADO) = UPPER(:4) "
                          "AND TRUNC(DATA_VENCIMENTO) = TRUNC(:5)",
                          {Value(num(c.arg(0))), Value(num(c.arg(1))), c.arg(2), c.arg(3), c.arg(4)});
    });
    r.add("NORVA_FIN.PROCURA_CONTA_EMPENHO", [](RoutineCall& c) { c.result = contaEmpenho(c.connection, c.arg(0), c.arg(1), c.arg(2)); });
    r.add("NORVA_FIN.VALOR_INDICE", [](RoutineCall& c) { c.result = taxa(c.connection, c.arg(0), c.arg(1)); });
    r.add("NORVA_FIN.PKG_TITULO_PAGAR.VALOR_LIQUIDADO",
          [](RoutineCall& c) { c.result = Value(liquidado(c.connection, num(c.arg(0)), c.arg(1))); });
    r.add("NORVA_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO",
          [](RoutineCall& c) { c.result = Value(aberto(c.connection, num(c.arg(0)), c.arg(1))); });
    r.add("NORVA_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO",
          [](RoutineCall& c) { c.result = Value(atualizado(c.connection, num(c.arg(0)), c.arg(1))); });
    // The outer joins keep a title that has no customer or no supplier; inner joins would lose its
    // stored name as well.
    r.add("NORVA_FIN.DESCRICAO_TITULO", [](RoutineCall& c) {
        c.result = scalar(c.connection,
                          "SELECT NVL(T.RAZAO_SOCIAL_FAVORECIDO, NVL(C.RAZAO_SOCIAL, F.RAZAO_SOCIAL)) "
                          "FROM NORVA_FIN.TITULO_PAGAR T "
                          "LEFT JOIN NORVA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = T.CODIGO_CLIENTE "
                          "LEFT JOIN NORVA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = T.CODIGO_FORNECEDOR "
                          "WHERE T.SEQUENCIAL_TITULO_PAGAR = :1",
                          {Value(num(c.arg(0)))});
    });
    // A stored supplier without a state counts as 'A'. For an unknown code there is no row for NVL
    // to act on, so the default does not apply.
    r.add("NORVA_MAT.SITUACAO_FORNECEDOR", [](RoutineCall& c) {
        c.result = scalar(c.connection, "SELECT NVL(SITUACAO, 'A') FROM NORVA_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR = :1",
                          {Value(num(c.arg(0)))});
    });
    // The invoice comes first and the title second, and both are plain numbers, so swapping them
    // would go unnoticed by the compiler.
    r.add("NORVA_MAT.PKG_NOTA_ENTRADA_CUSTO.GERA_CUSTO_TITULO_PAGAR",
          [](RoutineCall& c) { geraCusto(c.connection, num(c.arg(0)), num(c.arg(1))); });
}

const PackageRegistrar reg("NORVA_FIN.PKG_TITULO_PAGAR", &install);

}  // namespace
}  // namespace erp
