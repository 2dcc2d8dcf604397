#pragma once
// Amounts in words, in Portuguese, with the currency's words for one and many units and
// for one and many hundredths: 1,50 is "um real e cinquenta centavos". Amounts are taken
// in whole cents, up to 999.999.999.999,99.

#include <QString>

#include <cstdint>

namespace platform::extenso {

class TExtenso {
public:
    QString MoedaSingular = QStringLiteral("real");
    QString MoedaPlural = QStringLiteral("reais");
    QString CentavoSingular = QStringLiteral("centavo");
    QString CentavoPlural = QStringLiteral("centavos");

    // The amount rounded to the cent, in words; a negative one begins with "menos ".
    QString GetExtenso(double Valor) const;
    QString GetExtensoCentavos(std::int64_t Centavos) const;
};

// A whole number below one trillion in words ("mil", "um milhão", "cento e um").
QString NumeroPorExtenso(std::int64_t n);

}  // namespace platform::extenso
