#pragma once
// Document numbers shown punctuated. A text field's display format is a list of edit masks
// separated by '|': a value of digits alone is shown through the mask with as many positions
// as it has digits, any other text as stored. The edit text stays the stored value, so a CPF
// can be typed where a CNPJ was.

#include "Field.h"

#include <QString>

namespace platform::data {

QString formatText(const QString& masks, const QString& stored);

// A CNPJ (14 digits) or a CPF (11 digits).
inline QString cnpjCpfFormat() { return QStringLiteral("99.999.999/9999-99;0;_|999.999.999-99;0;_"); }
// A 44-digit access key: state, year and month, CNPJ, model, series, number, emission form
// and code, check digit.
inline QString accessKeyFormat() { return QStringLiteral("99-9999-99.999.999/9999-99-99-999-999999999-999999999-9;0;_"); }

inline QString cnpjCpfText(const QString& stored) { return formatText(cnpjCpfFormat(), stored); }
inline QString accessKeyText(const QString& stored) { return formatText(accessKeyFormat(), stored); }

inline void showAsCnpjCpf(Field& f) { f.DisplayFormat = cnpjCpfFormat(); }
inline void showAsAccessKey(Field& f) { f.DisplayFormat = accessKeyFormat(); }

}  // namespace platform::data
