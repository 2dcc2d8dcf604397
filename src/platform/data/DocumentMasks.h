#pragma once
// Edit masks that punctuate the document numbers the screens show: a field given one shows
// its stored digits punctuated and keeps storing the digits alone.

#include <QString>

namespace platform::data {

// A CNPJ (14 digits) or a CPF (11 digits); empty for any other text, shown as stored.
inline QString cnpjCpfMask(const QString& stored)
{
    for (const QChar c : stored)
        if (!c.isDigit()) return {};
    if (stored.size() == 14) return QStringLiteral("99.999.999/9999-99;0;_");
    if (stored.size() == 11) return QStringLiteral("999.999.999-99;0;_");
    return {};
}

// A 44-digit access key: state, year and month, CNPJ, model, series, number, emission form,
// code, check digit.
inline QString accessKeyMask() { return QStringLiteral("99-9999-99.999.999/9999-99-99-999-999999999-999999999-9;0;_"); }

}  // namespace platform::data
