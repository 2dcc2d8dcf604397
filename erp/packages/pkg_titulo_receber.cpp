// Routines of the receivable titles and their boletos:
//   NORVA_FIN.PKG_TITULO_RECEBER.GERANOSSONUMERO(seq)
//                                  draws the title's nosso número from the account that
//                                  issues its boleto (the correspondent account, else the
//                                  title's, else its bank's default): the account's last
//                                  number plus one, NOSSO_NUMERO_INI when none was drawn; a
//                                  title that has one keeps it. The account's and its bank's
//                                  NUMERO_BOLETO follow the last number drawn
//   NORVA_FIN.PKG_TITULO_RECEBER.VALOR_ABERTO(seq, data)
//                                  the title's value; 0 once settled
//   NORVA_FIN.PKG_TITULO_RECEBER.VALOR_RECEBIDO_TODOS(seq)
//                                  what was received on the title: its value once settled, else 0
//   NORVA_FIN.PKG_TITULO_RECEBER.VALOR_ATUALIZADO(seq, data)
//                                  the open value plus, after the due date, the fine
//                                  percentage and the daily interest by days late
//   NORVA_FIN.PARCELA(seq)         the instalment as three digits ("001")
//   NORVA_FIN.PKG_REMESSA.FORMATA_CODIGO_CEDENTE(banco, codigo)
//                                  the digits of the beneficiary code
//   NORVA.RETIRA_ESPACOS(texto)    the text without blanks

#include "erp/Erp.h"

#include "platform/data/Errors.h"

#include <cmath>

namespace erp {
namespace {

using platform::data::RoutineCall;

double num(const Value& v) { return v.isNull() ? 0.0 : v.toDouble(); }

std::string digitos(const std::string& s)
{
    std::string r;
    for (char ch : s)
        if (ch >= '0' && ch <= '9') r += ch;
    return r;
}

void geraNossoNumero(Connection& conn, double seq)
{
    auto st = conn.prepare(
        "SELECT T.NUMERO_TITULO_BANCO, NVL(T.SEQ_CONTA_CORRESPONDENTE, NVL(T.SEQUENCIAL_CONTA_CORRENTE, "
        "B.SEQUENCIAL_CONTA_CORRENTE)) FROM NORVA_FIN.TITULO_RECEBER T "
        "LEFT JOIN NORVA_FIN.BANCO B ON B.CODIGO_BANCO = T.CODIGO_BANCO WHERE T.SEQUENCIAL_TITULO_RECEBER = :1");
    st->bind(0, Value(seq));
    st->execute();
    if (!st->fetch())
        throw platform::data::DataError("ORA-20001: Título a receber " + std::to_string(std::llround(seq)) + " não encontrado");
    const Value atual = st->value(0);
    const Value conta = st->value(1);
    st.reset();
    const std::string numero = atual.toString().trimmed().toStdString();
    if (!numero.empty() && numero != ".") return;
    if (conta.isNull())
        throw platform::data::DataError(std::string("ORA-20002: Título a receber sem conta corrente para o nosso número"));
    const Value ultimo = scalar(conn,
                                "SELECT NVL(ULTIMO_NOSSO_NUMERO, NVL(NOSSO_NUMERO_INI, 1) - 1) FROM NORVA_FIN.CONTA_CORRENTE "
                                "WHERE SEQUENCIAL_CONTA_CORRENTE = :1",
                                {conta});
    const double proximo = num(ultimo) + 1;
    exec(conn, "UPDATE NORVA_FIN.CONTA_CORRENTE SET ULTIMO_NOSSO_NUMERO = :1, NUMERO_BOLETO = :1 WHERE SEQUENCIAL_CONTA_CORRENTE = :2",
         {Value(proximo), conta});
    // The boleto counter the range check reads: the account's, and its bank's.
    exec(conn, "UPDATE NORVA_FIN.BANCO SET NUMERO_BOLETO = :1 WHERE CODIGO_BANCO IN (SELECT AG.CODIGO_BANCO FROM "
               "NORVA_FIN.AGENCIA AG JOIN NORVA_FIN.CONTA_CORRENTE CC ON CC.ID_AGENCIA = AG.ID_AGENCIA WHERE "
               "CC.SEQUENCIAL_CONTA_CORRENTE = :2)",
         {Value(proximo), conta});
    exec(conn, "UPDATE NORVA_FIN.TITULO_RECEBER SET NUMERO_TITULO_BANCO = :1 WHERE SEQUENCIAL_TITULO_RECEBER = :2",
         {Value(std::to_string(std::llround(proximo))), Value(seq)});
}

double aberto(Connection& conn, double seq)
{
    auto st = conn.prepare("SELECT VALOR, DATA_BAIXA FROM NORVA_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = :1");
    st->bind(0, Value(seq));
    st->execute();
    if (!st->fetch() || !st->value(1).isNull()) return 0;
    return num(st->value(0));
}

double atualizado(Connection& conn, double seq, const Value& data)
{
    const double valor = aberto(conn, seq);
    if (valor <= 0) return 0;
    auto st = conn.prepare("SELECT DATA_VENCIMENTO, NVL(MULTA, 0), NVL(MORA_DIARIA, 0) FROM NORVA_FIN.TITULO_RECEBER "
                           "WHERE SEQUENCIAL_TITULO_RECEBER = :1");
    st->bind(0, Value(seq));
    st->execute();
    if (!st->fetch() || st->value(0).isNull() || data.isNull()) return valor;
    const double atraso = std::floor(data.toDate().days) - std::floor(st->value(0).toDate().days);
    if (atraso <= 0) return valor;
    const double total = valor + valor * num(st->value(1)) / 100 + num(st->value(2)) * atraso;
    return std::round(total * 100) / 100;
}

void install(Connection& conn)
{
    auto& r = conn.routines();
    r.add("NORVA_FIN.PKG_TITULO_RECEBER.GERANOSSONUMERO",
          [](RoutineCall& c) { geraNossoNumero(c.connection, num(c.arg(0))); });
    r.add("NORVA_FIN.PKG_TITULO_RECEBER.VALOR_ABERTO",
          [](RoutineCall& c) { c.result = Value(aberto(c.connection, num(c.arg(0)))); });
    r.add("NORVA_FIN.PKG_TITULO_RECEBER.VALOR_ATUALIZADO",
          [](RoutineCall& c) { c.result = Value(atualizado(c.connection, num(c.arg(0)), c.arg(1))); });
    r.add("NORVA_FIN.PKG_TITULO_RECEBER.VALOR_RECEBIDO_TODOS", [](RoutineCall& c) {
        const Value v = scalar(c.connection,
                               "SELECT CASE WHEN DATA_BAIXA IS NULL THEN 0 ELSE NVL(VALOR, 0) END FROM NORVA_FIN.TITULO_RECEBER "
                               "WHERE SEQUENCIAL_TITULO_RECEBER = :1",
                               {Value(num(c.arg(0)))});
        c.result = Value(v.isNull() ? 0.0 : v.toDouble());
    });
    r.add("NORVA_FIN.PARCELA", [](RoutineCall& c) {
        const Value p = scalar(c.connection,
                               "SELECT NVL(PARCELA, 1) FROM NORVA_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = :1",
                               {Value(num(c.arg(0)))});
        std::string t = std::to_string(std::llround(p.isNull() ? 1.0 : p.toDouble()));
        while (t.size() < 3) t = "0" + t;
        c.result = Value(t);
    });
    r.add("NORVA_FIN.PKG_REMESSA.FORMATA_CODIGO_CEDENTE",
          [](RoutineCall& c) { c.result = c.arg(1).isNull() ? Value() : Value(digitos(c.arg(1).toString().toStdString())); });
    if (!r.find("NORVA.RETIRA_ESPACOS"))
        r.add("NORVA.RETIRA_ESPACOS", [](RoutineCall& c) {
            if (c.arg(0).isNull()) {
                c.result = Value();
                return;
            }
            std::string t;
            for (char ch : c.arg(0).toString().toStdString())
                if (ch != ' ') t += ch;
            c.result = Value(t);
        });
}

const PackageRegistrar reg("NORVA_FIN.PKG_TITULO_RECEBER", &install);

}  // namespace
}  // namespace erp
