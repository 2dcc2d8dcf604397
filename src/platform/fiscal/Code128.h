#pragma once
// Code-128 bar codes in set C (pairs of digits), the symbology of the access key on the
// auxiliary documents. The result is the run of bar and space widths in modules, starting
// with a bar: start code, data, check symbol and stop code, without the quiet zones.

#include <QString>
#include <QVector>

namespace platform::fiscal {

// digits must be a non-empty, even number of decimal digits; anything else raises EFiscal.
QVector<int> Code128C(const QString& digits);

// The check symbol of a set-C code: start value plus each symbol times its position, mod 103.
int Code128CheckSymbol(const QVector<int>& values);

}  // namespace platform::fiscal
