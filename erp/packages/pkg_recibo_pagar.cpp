// Routines the payment receipts read:
//   NORVA_FIN.PKG_TITULO_PAGAR.CONCATENA_NUMERO_TITULO(fornecedor, data)
//   NORVA_FIN.PKG_TITULO_PAGAR.CONCATENA_DATA_EMISSAO(fornecedor, data)
//   NORVA_FIN.PKG_TITULO_PAGAR.CONCATENA_DATA_VENCIMENTO(fornecedor, data)
//   NORVA_FIN.PKG_TITULO_PAGAR.CONCATENA_OBS_TITULO_RECIBO(fornecedor, data)
//                                                  the numbers, emission dates, due dates or
//                                                  observations of the titles of the receipt
//                                                  (NORVA.CLAUSULA_IN key 0) of that supplier,
//                                                  in key order, joined by ", " (observations
//                                                  by "; ")
//   NORVA_FIN.VALOR_LIQUIDO_PAGAR(seq)             the title's updated value today
//   NORVA.FORMATA_CNPJ(t), NORVA.FORMATA_CPF(t), NORVA.FORMATA_RG_INSCRICAO(t)
//                                                  99.999.999/9999-99, 999.999.999-99, and the
//                                                  state registration as stored

#include "erp/Erp.h"

#include <QRegularExpression>
#include <QStringList>

namespace erp {
namespace {

using platform::data::RoutineCall;

// Only titles whose keys are in NORVA.CLAUSULA_IN under key 0 are read, so the caller must have
// filled those rows first. A blank value is left out, not shown as an empty slot, so the nth
// entries of two lists may belong to different titles.
Value junta(Connection& conn, const Value& fornecedor, const char* coluna, const char* separador)
{
    // The column expression is pasted into the SQL because a bind cannot stand for one; it comes
    // only from the fixed table in install, while the supplier is bound.
    auto st = conn.prepare(std::string("SELECT ") + coluna + " FROM NORVA_FIN.TITULO_PAGAR T "
                           "WHERE T.SEQUENCIAL_TITULO_PAGAR IN (SELECT NUMERO FROM NORVA.CLAUSULA_IN WHERE CHAVE = 0) "
                           "AND T.CODIGO_FORNECEDOR = :1 ORDER BY T.SEQUENCIAL_TITULO_PAGAR");
    // A null supplier is bound as null, which equals no row, so the list stays empty.
    st->bind(0, fornecedor.isNull() ? Value() : Value(fornecedor.toDouble()));
    st->execute();
    QStringList partes;
    while (st->fetch())
        if (!st->value(0).isNull() && !st->value(0).toString().trimmed().isEmpty()) partes << st->value(0).toString().trimmed();
    return Value(partes.join(QString::fromLatin1(separador)));
}

// Dropping everything but digits lets an already formatted number through mascara again without
// doubled punctuation.
QString digitos(const Value& v) { return v.isNull() ? QString() : v.toString().remove(QRegularExpression(QStringLiteral("[^0-9]"))); }

// Each '9' of the mask takes the next digit, and punctuation is copied only while digits remain,
// so a short number has no trailing separator: "1234" under "999.999.999-99" gives "123.4", and
// "123" stays "123". Digits beyond the mask are dropped.
QString mascara(const QString& d, const char* m)
{
    QString out;
    int i = 0;
    for (const char* c = m; *c; ++c) {
        if (*c == '9') {
            if (i >= d.size()) break;
            out += d[i++];
        } else if (i < d.size()) {
            out += QLatin1Char(*c);
        }
    }
    return out;
}

void install(Connection& conn)
{
    auto& r = conn.routines();
    const struct {
        const char* nome;
        const char* coluna;
        const char* separador;
    } concatena[] = {{"CONCATENA_NUMERO_TITULO", "T.NUMERO_TITULO", ", "},
                     {"CONCATENA_DATA_EMISSAO", "TO_CHAR(T.DATA_EMISSAO, 'DD/MM/YYYY')", ", "},
                     {"CONCATENA_DATA_VENCIMENTO", "TO_CHAR(T.DATA_VENCIMENTO, 'DD/MM/YYYY')", ", "},
                     {"CONCATENA_OBS_TITULO_RECIBO", "T.OBSERVACAO", "; "}};
    // The lambda copies the two pointers, not a reference to the table, which is gone when install
    // returns; the literals they point to live on.
    for (const auto& c : concatena)
        r.add(std::string("NORVA_FIN.PKG_TITULO_PAGAR.") + c.nome,
              [col = c.coluna, sep = c.separador](RoutineCall& k) { k.result = junta(k.connection, k.arg(0), col, sep); });
    // The value is computed through SQL, so VALOR_ATUALIZADO must be registered on the same
    // connection by the time this is called.
    r.add("NORVA_FIN.VALOR_LIQUIDO_PAGAR", [](RoutineCall& k) {
        k.result = scalar(k.connection, "SELECT NORVA_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO(:1, TRUNC(SYSDATE)) FROM DUAL",
                          {k.arg(0).isNull() ? Value() : Value(k.arg(0).toDouble())});
    });
    r.add("NORVA.FORMATA_CNPJ", [](RoutineCall& k) { k.result = Value(mascara(digitos(k.arg(0)), "99.999.999/9999-99")); });
    r.add("NORVA.FORMATA_CPF", [](RoutineCall& k) { k.result = Value(mascara(digitos(k.arg(0)), "999.999.999-99")); });
    r.add("NORVA.FORMATA_RG_INSCRICAO", [](RoutineCall& k) { k.result = k.arg(0); });
}

const PackageRegistrar reg("NORVA_FIN.PKG_RECIBO_PAGAR", &install);

}  // namespace
}  // namespace erp
