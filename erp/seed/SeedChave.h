#pragma once
// Access keys of the demo's NF-e of company 1 (model 55, series 1): the numeric code is
// drawn from the number, the same on every seed, and follows the authority's rule.

#include "platform/fiscal/ChaveAcesso.h"

#include <QString>

#include <cstdint>

namespace erp {

inline QString codigoNumericoSeed(long long numero)
{
    std::uint64_t x = std::uint64_t(numero) * 2654435761u + 48213975u;
    for (;;) {
        const QString c = QString::number(x % 100000000u).rightJustified(8, QLatin1Char('0'));
        if (platform::fiscal::ProblemaCodigoNumerico(c, QString::number(numero)).isEmpty()) return c;
        x = x * 6364136223846793005u + 1442695040888963407u;
    }
}

// State code, year and month (yyMM), issuer's CNPJ digits, number and emission form.
inline QString chaveSeed(const QString& cUF, const QString& aamm, const QString& cnpj, long long numero, int tpEmis)
{
    const QString semDigito = cUF.rightJustified(2, QLatin1Char('0')) + aamm +
                              cnpj.rightJustified(14, QLatin1Char('0')).right(14) + QStringLiteral("55001") +
                              QString::number(numero).rightJustified(9, QLatin1Char('0')) + QString::number(tpEmis) +
                              codigoNumericoSeed(numero);
    int soma = 0, peso = 2;
    for (int i = int(semDigito.size()) - 1; i >= 0; --i) {
        soma += semDigito[i].digitValue() * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    const int resto = soma % 11;
    return semDigito + QString::number(resto < 2 ? 0 : 11 - resto);
}

}  // namespace erp
