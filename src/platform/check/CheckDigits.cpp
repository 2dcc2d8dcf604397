/*
 * Computes modulo-11 check digits and validates the two register numbers built on them. A typed
 * document is reduced to its digits, refused on a wrong length or one repeated digit, and its last
 * two digits are then compared with those computed from the rest.
 */
#include "platform/check/CheckDigits.h"

#include "platform/data/Errors.h"

namespace platform::check {

int Modulo11Resto(const QString& Digitos, int PesoMaximo)
{
    int soma = 0;
    int peso = 2;
    for (qsizetype i = Digitos.size() - 1; i >= 0; --i) {
        const QChar c = Digitos.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            throw data::ConversionError(QStringLiteral("'%1' is not a valid integer value").arg(c));
        soma += (c.unicode() - '0') * peso;
        // With a maximum of 9, the ninth digit from the right gets weight 2 again.
        peso = peso >= PesoMaximo ? 2 : peso + 1;
    }
    return soma % 11;
}

int DigitoModulo11(const QString& Digitos, int PesoMaximo)
{
    const int r = Modulo11Resto(Digitos, PesoMaximo);
    // A remainder of 0 or 1 would give 11 or 10, which do not fit one digit.
    return r > 1 ? 11 - r : 0;
}

QString SomenteDigitosDocumento(const QString& Documento)
{
    QString d;
    d.reserve(Documento.size());
    for (const QChar c : Documento) {
        if (c.isDigit() && c.unicode() < 128) d += c;
        else if (c != QLatin1Char('.') && c != QLatin1Char('-') && c != QLatin1Char('/') && !c.isSpace()) return {};
    }
    return d;
}

namespace {

bool umSoDigito(const QString& d) { return d.count(d.at(0)) == d.size(); }

// The two digits of a base: the first over the base, the second over the base and the first.
QString doisDigitos(const QString& base, int pesoPrimeiro, int pesoSegundo)
{
    // For 123456789 the CPF weights give 210, remainder 1, digit 0; 1234567890 then gives 255,
    // remainder 2, digit 9.
    const QString primeiro = QString::number(DigitoModulo11(base, pesoPrimeiro));
    return primeiro + QString::number(DigitoModulo11(base + primeiro, pesoSegundo));
}

bool valida(const QString& documento, qsizetype tamanho, int pesoPrimeiro, int pesoSegundo)
{
    const QString d = SomenteDigitosDocumento(documento);
    // The length is tested first, since umSoDigito reads the first character.
    if (d.size() != tamanho || umSoDigito(d)) return false;
    return doisDigitos(d.left(tamanho - 2), pesoPrimeiro, pesoSegundo) == d.right(2);
}

}  // namespace

bool TCheckCPF::Valida(const QString& CPF) const { return valida(CPF, 11, 10, 11); }
QString TCheckCPF::Digitos(const QString& Base9) { return doisDigitos(Base9, 10, 11); }

bool TCheckCGC::Valida(const QString& CNPJ) const { return valida(CNPJ, 14, 9, 9); }
QString TCheckCGC::Digitos(const QString& Base12) { return doisDigitos(Base12, 9, 9); }

}  // namespace platform::check
