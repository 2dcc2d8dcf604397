// NORVA.EXTENSO(valor): an amount in reais written out in Portuguese words ("cento e vinte
// reais e cinquenta centavos"), as the trade-bill report prints it; null for null.
// NORVA.FORMATA_CNPJ(documento): a CNPJ (14 digits) or CPF (11 digits) with its mask; any
// other text unchanged.

#include "erp/Erp.h"

#include <QStringList>

#include <cmath>

namespace erp {
namespace {

const char* const kUnidades[] = {"", "um", "dois", "três", "quatro", "cinco", "seis", "sete", "oito", "nove",
                                 "dez", "onze", "doze", "treze", "quatorze", "quinze", "dezesseis", "dezessete",
                                 "dezoito", "dezenove"};
const char* const kDezenas[] = {"", "", "vinte", "trinta", "quarenta", "cinquenta", "sessenta", "setenta", "oitenta", "noventa"};
const char* const kCentenas[] = {"", "cento", "duzentos", "trezentos", "quatrocentos", "quinhentos", "seiscentos",
                                 "setecentos", "oitocentos", "novecentos"};

// 1 to 999.
QString ate999(int n)
{
    if (n == 100) return QStringLiteral("cem");
    QStringList partes;
    if (n >= 100) partes << QString::fromUtf8(kCentenas[n / 100]);
    const int resto = n % 100;
    if (resto >= 20) {
        partes << QString::fromUtf8(kDezenas[resto / 10]);
        if (resto % 10) partes << QString::fromUtf8(kUnidades[resto % 10]);
    } else if (resto > 0) {
        partes << QString::fromUtf8(kUnidades[resto]);
    }
    return partes.join(QStringLiteral(" e "));
}

QString inteiro(qint64 n)
{
    struct Escala {
        qint64 valor;
        const char* singular;
        const char* plural;
    };
    static const Escala escalas[] = {{1000000000LL, "bilhão", "bilhões"}, {1000000LL, "milhão", "milhões"}, {1000LL, "mil", "mil"}};
    QStringList grupos;
    qint64 resto = n;
    for (const Escala& e : escalas) {
        const int g = int(resto / e.valor);
        resto %= e.valor;
        if (g == 0) continue;
        if (e.valor == 1000 && g == 1) grupos << QStringLiteral("mil");
        else grupos << ate999(g) + QLatin1Char(' ') + QString::fromUtf8(g == 1 ? e.singular : e.plural);
    }
    if (resto > 0) {
        // "mil e cem", "mil e vinte"; "mil cento e vinte" keeps no "e".
        const bool e = !grupos.isEmpty() && (resto < 100 || resto % 100 == 0);
        grupos << (e ? QStringLiteral("e ") : QString()) + ate999(int(resto));
    }
    return grupos.join(QLatin1Char(' '));
}

QString extenso(double valor)
{
    const qint64 centavosTotal = std::llround(std::fabs(valor) * 100);
    const qint64 reais = centavosTotal / 100;
    const int centavos = int(centavosTotal % 100);
    QString r;
    if (reais > 0) {
        r = inteiro(reais);
        // "um milhão de reais": a round million or billion takes "de".
        if (reais % 1000000 == 0) r += QStringLiteral(" de");
        r += reais == 1 ? QStringLiteral(" real") : QStringLiteral(" reais");
    }
    if (centavos > 0) {
        if (!r.isEmpty()) r += QStringLiteral(" e ");
        r += ate999(centavos) + (centavos == 1 ? QStringLiteral(" centavo") : QStringLiteral(" centavos"));
    }
    if (r.isEmpty()) r = QStringLiteral("zero real");
    return r;
}

QString formataCnpj(const QString& d)
{
    bool digitos = !d.isEmpty();
    for (const QChar c : d) digitos = digitos && c.isDigit();
    if (digitos && d.size() == 14)
        return QStringLiteral("%1.%2.%3/%4-%5").arg(d.mid(0, 2), d.mid(2, 3), d.mid(5, 3), d.mid(8, 4), d.mid(12, 2));
    if (digitos && d.size() == 11) return QStringLiteral("%1.%2.%3-%4").arg(d.mid(0, 3), d.mid(3, 3), d.mid(6, 3), d.mid(9, 2));
    return d;
}

void install(Connection& conn)
{
    conn.routines().add("NORVA.EXTENSO", [](platform::data::RoutineCall& c) {
        c.result = c.arg(0).isNull() ? Value() : Value(extenso(c.arg(0).toDouble()));
    });
    conn.routines().add("NORVA.FORMATA_CNPJ", [](platform::data::RoutineCall& c) {
        c.result = c.arg(0).isNull() ? Value() : Value(formataCnpj(c.arg(0).toString().trimmed()));
    });
}

const PackageRegistrar reg("NORVA.EXTENSO", &install);

}  // namespace
}  // namespace erp
