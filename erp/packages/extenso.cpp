// NORVA.EXTENSO(valor): an amount in reais written out in Portuguese words ("cento e vinte
// reais e cinquenta centavos"), as the trade-bill report prints it; null for null.
// NORVA.EXTENSO_ESPANHOL(valor): an amount in Spanish words, the cents as a fraction ("un mil
// doscientos con 50/100"), as the VAT-withholding receipt prints its total; null for null.
// NORVA.FORMATA_CNPJ(documento): a CNPJ (14 digits) or CPF (11 digits) with its mask; any
// other text unchanged.

#include "erp/Erp.h"

#include "platform/data/Errors.h"

#include <QStringList>

#include <cmath>
#include <vector>

namespace erp {
namespace {

QString L(const char* s) { return QString::fromUtf8(s); }

// How one language writes a whole number: its scales, biggest first, how a count of a scale
// reads ("mil", "dos millones") and how the units below the smallest scale follow the groups.
struct Escala {
    qint64 valor;
    const char* singular;
    const char* plural;
};
struct Idioma {
    std::vector<Escala> escalas;
    QString (*contagem)(qint64 n, const Escala& e);
    QString (*unidades)(int n, bool depoisDeGrupos);
};

QString inteiro(qint64 n, const Idioma& idioma)
{
    QStringList grupos;
    qint64 resto = n;
    for (const Escala& e : idioma.escalas) {
        const qint64 g = resto / e.valor;
        resto %= e.valor;
        if (g > 0) grupos << idioma.contagem(g, e);
    }
    if (resto > 0) grupos << idioma.unidades(int(resto), !grupos.isEmpty());
    return grupos.join(QLatin1Char(' '));
}

// ---- Portuguese ----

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
    if (n >= 100) partes << L(kCentenas[n / 100]);
    const int resto = n % 100;
    if (resto >= 20) {
        partes << L(kDezenas[resto / 10]);
        if (resto % 10) partes << L(kUnidades[resto % 10]);
    } else if (resto > 0) {
        partes << L(kUnidades[resto]);
    }
    return partes.join(QStringLiteral(" e "));
}

const Idioma kPortugues{
    {{1000000000LL, "bilhão", "bilhões"}, {1000000LL, "milhão", "milhões"}, {1000LL, "mil", "mil"}},
    [](qint64 g, const Escala& e) {
        if (e.valor == 1000 && g == 1) return QStringLiteral("mil");
        return ate999(int(g)) + QLatin1Char(' ') + L(g == 1 ? e.singular : e.plural);
    },
    [](int resto, bool depoisDeGrupos) {
        // "mil e cem", "mil e vinte"; "mil cento e vinte" keeps no "e".
        const bool e = depoisDeGrupos && (resto < 100 || resto % 100 == 0);
        return (e ? QStringLiteral("e ") : QString()) + ate999(resto);
    }};

QString extenso(double valor)
{
    const qint64 centavosTotal = std::llround(std::fabs(valor) * 100);
    const qint64 reais = centavosTotal / 100;
    const int centavos = int(centavosTotal % 100);
    QString r;
    if (reais > 0) {
        r = inteiro(reais, kPortugues);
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

// ---- Spanish ----

// Below thirty the words are one word each ("dieciséis", "veintitrés").
const char* const kUnidadesEs[] = {"", "uno", "dos", "tres", "cuatro", "cinco", "seis", "siete", "ocho", "nueve",
                                   "diez", "once", "doce", "trece", "catorce", "quince", "dieciséis", "diecisiete",
                                   "dieciocho", "diecinueve", "veinte", "veintiuno", "veintidós", "veintitrés",
                                   "veinticuatro", "veinticinco", "veintiséis", "veintisiete", "veintiocho", "veintinueve"};
const char* const kDecenasEs[] = {"", "", "", "treinta", "cuarenta", "cincuenta", "sesenta", "setenta", "ochenta", "noventa"};
const char* const kCentenasEs[] = {"", "ciento", "doscientos", "trescientos", "cuatrocientos", "quinientos", "seiscientos",
                                   "setecientos", "ochocientos", "novecientos"};

// 1 to 999.
QString ate999Es(int n)
{
    if (n == 100) return QStringLiteral("cien");
    QStringList partes;
    if (n >= 100) partes << L(kCentenasEs[n / 100]);
    const int resto = n % 100;
    if (resto >= 30) partes << L(kDecenasEs[resto / 10]) + (resto % 10 ? QStringLiteral(" y ") + L(kUnidadesEs[resto % 10]) : QString());
    else if (resto > 0) partes << L(kUnidadesEs[resto]);
    return partes.join(QLatin1Char(' '));
}

QString inteiroEs(qint64 n);

// Before "mil" and "millón" a count ending in one drops its last vowel: "un", "veintiún",
// "treinta y un". A thousand is "un mil", as amounts are written on documents.
QString contagemEs(qint64 g, const Escala& e)
{
    QString c = inteiroEs(g);
    if (c.endsWith(QStringLiteral("veintiuno"))) c = c.chopped(3) + QStringLiteral("ún");
    else if (c.endsWith(QStringLiteral("uno"))) c.chop(1);
    return c + QLatin1Char(' ') + L(g == 1 ? e.singular : e.plural);
}

// No billón below a million millions: the millions' count goes on in thousands ("mil millones").
const Idioma kEspanhol{{{1000000LL, "millón", "millones"}, {1000LL, "mil", "mil"}}, &contagemEs,
                       [](int resto, bool) { return ate999Es(resto); }};

QString inteiroEs(qint64 n) { return inteiro(n, kEspanhol); }

QString extensoEspanhol(double valor)
{
    const qint64 centavosTotal = std::llround(std::fabs(valor) * 100);
    const qint64 inteiros = centavosTotal / 100;
    const int centavos = int(centavosTotal % 100);
    QString r = inteiros > 0 ? inteiroEs(inteiros) : QStringLiteral("cero");
    if (centavos > 0) r += QStringLiteral(" con %1/100").arg(centavos, 2, 10, QLatin1Char('0'));
    if (valor < 0 && centavosTotal > 0) r = QStringLiteral("menos ") + r;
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
    conn.routines().add("NORVA.EXTENSO_ESPANHOL", [](platform::data::RoutineCall& c) {
        if (c.arg(0).isNull()) {
            c.result = Value();
            return;
        }
        const double v = c.arg(0).toDouble();
        // A million millions and more have no words here.
        if (!std::isfinite(v) || std::fabs(v) >= 1e12)
            platform::data::DatabaseError::raise(20001, QStringLiteral("Valor fora da faixa do extenso: %1").arg(v, 0, 'f', 2));
        c.result = Value(extensoEspanhol(v));
    });
    conn.routines().add("NORVA.FORMATA_CNPJ", [](platform::data::RoutineCall& c) {
        c.result = c.arg(0).isNull() ? Value() : Value(formataCnpj(c.arg(0).toString().trimmed()));
    });
}

const PackageRegistrar reg("NORVA.EXTENSO", &install);

}  // namespace
}  // namespace erp
