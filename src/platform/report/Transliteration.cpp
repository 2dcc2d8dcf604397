/*
 * Reduces text to what a text-mode printer can take, one byte per character. transliterate
 * replaces listed characters and strips accents from the rest; printerBytes runs it when asked,
 * then blanks control characters and marks what still has no code. The result can be longer than
 * the input, so callers must measure the bytes.
 */
#include "Transliteration.h"

namespace platform::report {

namespace {

// Letters that do not decompose into a base letter and marks.
QString special(QChar c) {
    switch (c.unicode()) {
    case 0x00DF: return QStringLiteral("ss");   // ß
    case 0x00C6: return QStringLiteral("AE");
    case 0x00E6: return QStringLiteral("ae");
    case 0x0152: return QStringLiteral("OE");
    case 0x0153: return QStringLiteral("oe");
    case 0x00D8: return QStringLiteral("O");
    case 0x00F8: return QStringLiteral("o");
    case 0x00D0: return QStringLiteral("D");
    case 0x00F0: return QStringLiteral("d");
    case 0x0110: return QStringLiteral("D");
    case 0x0111: return QStringLiteral("d");
    case 0x0141: return QStringLiteral("L");
    case 0x0142: return QStringLiteral("l");
    case 0x00BA: return QStringLiteral("o");    // º
    case 0x00AA: return QStringLiteral("a");    // ª
    // The degree sign has no decomposition; without this case it would reach printerBytes
    // unchanged and print as '?'.
    case 0x00B0: return QStringLiteral("o");    // °
    case 0x00A0: return QStringLiteral(" ");
    case 0x2013: case 0x2014: return QStringLiteral("-");
    case 0x2018: case 0x2019: return QStringLiteral("'");
    case 0x201C: case 0x201D: return QStringLiteral("\"");
    case 0x2026: return QStringLiteral("...");
    case 0x20AC: return QStringLiteral("EUR");
    default: return QString();
    }
}

}  // namespace

QString transliterate(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c.unicode() < 0x80) {
            out += c;
            continue;
        }
        QString s = special(c);
        if (!s.isEmpty()) {
            out += s;
            continue;
        }
        // Splits a character into base and marks, then drops the marks: ç becomes c plus a
        // cedilla, and c remains. Letters of other scripts pass through, so the result is not
        // guaranteed to be ASCII.
        const QString decomposed = QString(c).normalized(QString::NormalizationForm_KD);
        for (QChar d : decomposed)
            if (d.category() != QChar::Mark_NonSpacing && d.category() != QChar::Mark_Enclosing) out += d;
    }
    return out;
}

QByteArray printerBytes(const QString& text, bool transliterateText) {
    const QString s = transliterateText ? transliterate(text) : text;
    QByteArray out;
    out.reserve(s.size());
    const ushort limit = transliterateText ? 0x7F : 0x100;
    for (QChar c : s) {
        ushort u = c.unicode();
        // Tested before the limit, so control characters become spaces in both modes, including
        // 0x80 to 0x9F. Of the rest, without transliteration ç is sent as 0xE7 and the euro sign
        // as '?'; with it they arrive as "c" and "EUR".
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0)) out += ' ';
        else if (u >= limit) out += '?';
        else out += char(u);
    }
    return out;
}

}  // namespace platform::report
