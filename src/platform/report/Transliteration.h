#pragma once
// Text for printers that know only ASCII: accents dropped (á -> a, ç -> c, Ã -> A).

#include <QByteArray>
#include <QString>

namespace platform::report {

QString transliterate(const QString& text);

// The bytes a text-mode printer receives for text: ASCII after transliteration, or
// Latin-1 without it. Control characters become spaces so that text can never carry a
// printer command; what cannot be encoded becomes '?'.
QByteArray printerBytes(const QString& text, bool transliterateText);

}  // namespace platform::report
