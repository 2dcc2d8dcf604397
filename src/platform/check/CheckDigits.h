#pragma once
// Modulo-11 check digits and the CPF and CNPJ components built on them. The weights start at
// 2 on the rightmost digit and grow to a maximum, then start again at 2. A CPF carries two
// digits computed with weights up to 10 and 11, a CNPJ two with weights up to 9.

#include <QString>

namespace platform::check {

// The weighted sum of the digits modulo 11. A character that is not a digit raises a
// data::ConversionError: a document is never checked on a guess of what was meant.
int Modulo11Resto(const QString& Digitos, int PesoMaximo);
// The check digit of that remainder: 11 - remainder, 0 for a remainder of 0 or 1.
int DigitoModulo11(const QString& Digitos, int PesoMaximo);

// The digits of a document typed with or without its mask (".", "-", "/" and blanks are
// dropped); empty when anything else is in it.
QString SomenteDigitosDocumento(const QString& Documento);

// A person's register number: 11 digits, the last two its check digits. A number of one digit
// repeated has valid digits but is never issued, so it is refused.
class TCheckCPF {
public:
    bool Valida(const QString& CPF) const;
    // The two check digits of the first nine.
    static QString Digitos(const QString& Base9);
};

// A company's register number: 14 digits, the last two its check digits.
class TCheckCGC {
public:
    bool Valida(const QString& CNPJ) const;
    // The two check digits of the first twelve.
    static QString Digitos(const QString& Base12);
};

}  // namespace platform::check
