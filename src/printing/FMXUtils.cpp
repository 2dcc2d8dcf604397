#include "printing/FMXUtils.h"

#include "platform/data/Errors.h"

#include <cctype>

namespace printing {

QString TFMXUtils::StringToHex(const QString& S)
{
    QString r;
    // Padding keeps at least two digits per code unit: a line feed gives "0A", not "A".
    for (const QChar c : S) r += QString::number(c.unicode(), 16).toUpper().rightJustified(2, QLatin1Char('0'));
    return r;
}

QString TFMXUtils::HexToString(const QString& H)
{
    QString r;
    // Reads whole pairs only; an odd last digit is ignored.
    for (qsizetype i = 0; i + 1 < H.size(); i += 2) {
        bool ok = false;
        const QString par = H.mid(i, 2);
        const int v = par.toInt(&ok, 16);
        bool hexadecimal = ok;
        // toInt alone would also accept a sign or a space, as in "+5", so both characters must be
        // hexadecimal digits.
        for (const QChar c : par) hexadecimal = hexadecimal && c.unicode() < 128 && std::isxdigit(c.unicode());
        if (!hexadecimal) throw platform::data::ConversionError(QStringLiteral("'$%1' is not a valid integer value").arg(par));
        r += QChar(char16_t(v));
    }
    // The first decoded character is dropped and at most 100 of the rest are kept: "414243" gives
    // "BC".
    return r.mid(1).left(100);
}

QString TFMXUtils::ReplaceHexToString(const QString& H)
{
    const auto hex = [](QChar c) { return c.unicode() < 128 && std::isxdigit(c.unicode()); };
    // The code unit of the escape at i, or -1 when none stands there.
    const auto escape = [&](qsizetype i) -> int {
        if (i + 5 >= H.size() || H.at(i) != QLatin1Char('\\') || H.at(i + 1) != QLatin1Char('u')) return -1;
        for (qsizetype k = i + 2; k < i + 6; ++k)
            if (!hex(H.at(k))) return -1;
        return H.mid(i + 2, 4).toInt(nullptr, 16);
    };
    QString r;
    r.reserve(H.size());
    qsizetype barras = 0;   // backslashes just before, as written
    for (qsizetype i = 0; i < H.size(); ++i) {
        const QChar c = H.at(i);
        const int u = barras % 2 == 0 ? escape(i) : -1;
        if (u >= 0x20 && u != '"' && u != '\\' && !QChar::isSurrogate(char32_t(u))) {
            r += QChar(char16_t(u));
            i += 5;
            barras = 0;
            continue;
        }
        // A character beyond the first plane comes as a pair of escapes; half a pair stays.
        if (QChar::isHighSurrogate(char32_t(u < 0 ? 0 : u))) {
            const int baixo = escape(i + 6);
            if (QChar::isLowSurrogate(char32_t(baixo < 0 ? 0 : baixo))) {
                r += QChar(char16_t(u));
                r += QChar(char16_t(baixo));
                i += 11;
                barras = 0;
                continue;
            }
        }
        // An escape left undecoded is copied one character at a time from here.
        r += c;
        barras = c == QLatin1Char('\\') ? barras + 1 : 0;
    }
    return r;
}

QString TFMXUtils::ReplaceCommaText(const QString& ALista)
{
    QString r = ALista;
    return r.remove(QLatin1Char('"'));
}

QString TFMXUtils::RemoveAcento(const QString& AInputString)
{
    // The best-fit conversion to US-ASCII: a letter's canonical decomposition keeps its base
    // letter; what has none becomes "?".
    QString r;
    r.reserve(AInputString.size());
    for (const QChar c : AInputString) {
        if (c.unicode() < 128) {
            r += c;
            continue;
        }
        const QString d = QString(c).normalized(QString::NormalizationForm_KD);
        const QChar base = d.isEmpty() ? QChar() : d.at(0);
        r += base.unicode() > 0 && base.unicode() < 128 ? base : QLatin1Char('?');
    }
    return r;
}

}  // namespace printing
