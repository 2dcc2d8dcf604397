#pragma once
// Text routines the boleto registration client applies to what it sends and receives.

#include <QString>

namespace printing {

class TFMXUtils {
public:
    TFMXUtils() = delete;
    // The code of each character as upper-case hexadecimal, at least two digits.
    static QString StringToHex(const QString& S);
    // Two digits at a time into characters; the first character dropped, cut to 100.
    // A pair that is not hexadecimal raises ConversionError.
    static QString HexToString(const QString& H);
    // Every "\u" escape of four hexadecimal digits back into its character, any code point
    // (a surrogate pair makes one character), in a text of any length. A "\u" without four
    // hexadecimal digits, one after an escaped backslash, and the escapes of a quote, a
    // backslash or a control character (which would end or break a JSON string) stay as
    // they are.
    static QString ReplaceHexToString(const QString& H);
    static QString ReplaceCommaText(const QString& ALista);
    // Plain ASCII: accented letters lose their accents, anything else outside ASCII is "?".
    static QString RemoveAcento(const QString& AInputString);
};

}  // namespace printing
