/*
 * Spells an amount in Portuguese by layers: a double is rounded to whole cents, cents are split
 * into units and hundredths, and each part is spelled in groups of three digits. The object
 * supplies just the currency words, read on each call, so the number spelling itself holds no
 * state. A value outside the range is refused with std::out_of_range by the whole-number layer,
 * which the amount methods let through.
 */
#include "platform/extenso/Extenso.h"

#include <QStringList>

#include <cmath>
#include <stdexcept>

namespace platform::extenso {

namespace {

QString L(const char* s) { return QString::fromUtf8(s); }

const char* const kUnidades[] = {"zero", "um", "dois", "três", "quatro", "cinco", "seis", "sete", "oito", "nove", "dez",
                                 "onze", "doze", "treze", "quatorze", "quinze", "dezesseis", "dezessete", "dezoito", "dezenove"};
// Indexed by the tens digit; the first two stay blank because 0 to 19 are spelled from kUnidades.
const char* const kDezenas[] = {"", "", "vinte", "trinta", "quarenta", "cinquenta", "sessenta", "setenta", "oitenta", "noventa"};
const char* const kCentenas[] = {"", "cento", "duzentos", "trezentos", "quatrocentos", "quinhentos", "seiscentos", "setecentos",
                                 "oitocentos", "novecentos"};

// 1 to 999.
QString ate999(int n)
{
    // Exactly 100 is "cem", while 101 to 199 use "cento" from the table: 101 gives "cento e um".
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

}  // namespace

QString NumeroPorExtenso(std::int64_t n)
{
    if (n < 0 || n >= 1000000000000LL) throw std::out_of_range("valor fora da faixa do extenso");
    if (n == 0) return QStringLiteral("zero");
    struct Grupo {
        int valor;
        const char* singular;
        const char* plural;
    };
    // Highest group first: 1234567 splits into 0, 1, 234 and 567.
    const Grupo grupos[] = {{int(n / 1000000000 % 1000), "bilhão", "bilhões"},
                            {int(n / 1000000 % 1000), "milhão", "milhões"},
                            {int(n / 1000 % 1000), "mil", "mil"},
                            {int(n % 1000), "", ""}};
    QStringList partes;
    // Index of the last group that is not zero, needed before joining: 1100 reads "mil e cem", but
    // 1234 reads "mil, duzentos e trinta e quatro".
    int ultimo = -1;
    for (int i = 0; i < 4; ++i)
        if (grupos[i].valor) ultimo = i;
    QString texto;
    for (int i = 0; i < 4; ++i) {
        const Grupo& g = grupos[i];
        if (!g.valor) continue;
        QString parte;
        // One thousand is plain "mil", without "um"; 2000 goes through the general branch as "dois
        // mil".
        if (i == 2 && g.valor == 1) parte = QStringLiteral("mil");
        else {
            parte = ate999(g.valor);
            if (*g.singular) parte += QLatin1Char(' ') + L(g.valor == 1 ? g.singular : g.plural);
        }
        if (!texto.isEmpty()) {
            // "e" before a last group that is below a hundred or a round hundred.
            const bool e = i == ultimo && (g.valor < 100 || g.valor % 100 == 0);
            texto += e ? QStringLiteral(" e ") : QStringLiteral(", ");
        }
        texto += parte;
    }
    return texto;
}

QString TExtenso::GetExtensoCentavos(std::int64_t Centavos) const
{
    if (Centavos < 0) return QStringLiteral("menos ") + GetExtensoCentavos(-Centavos);
    const std::int64_t inteiros = Centavos / 100;
    const int centavos = int(Centavos % 100);
    QString texto;
    // Zero still needs a unit, "zero reais", while 50 cents skip this part and give just
    // "cinquenta centavos".
    if (inteiros > 0 || centavos == 0) {
        texto = NumeroPorExtenso(inteiros);
        // "um milhão de reais": a round million or billion takes "de".
        if (inteiros >= 1000000 && inteiros % 1000000 == 0) texto += QStringLiteral(" de");
        texto += QLatin1Char(' ') + (inteiros == 1 ? MoedaSingular : MoedaPlural);
    }
    if (centavos > 0) {
        if (!texto.isEmpty()) texto += QStringLiteral(" e ");
        texto += NumeroPorExtenso(centavos) + QLatin1Char(' ') + (centavos == 1 ? CentavoSingular : CentavoPlural);
    }
    return texto;
}

QString TExtenso::GetExtenso(double Valor) const
{
    if (!std::isfinite(Valor)) throw std::out_of_range("valor inválido para o extenso");
    // Halves round away from zero: 0.125 becomes 13 cents.
    return GetExtensoCentavos(std::llround(Valor * 100.0));
}

}  // namespace platform::extenso
