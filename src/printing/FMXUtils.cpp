#include "printing/FMXUtils.h"

#include "platform/data/Errors.h"

#include <cctype>

namespace printing {

QString TFMXUtils::StringToHex(const QString& S)
{
    QString r;
    for (const QChar c : S) r += QString::number(c.unicode(), 16).toUpper().rightJustified(2, QLatin1Char('0'));
    return r;
}

QString TFMXUtils::HexToString(const QString& H)
{
    QString r;
    for (qsizetype i = 0; i + 1 < H.size(); i += 2) {
        bool ok = false;
        const QString par = H.mid(i, 2);
        const int v = par.toInt(&ok, 16);
        bool hexadecimal = ok;
        for (const QChar c : par) hexadecimal = hexadecimal && c.unicode() < 128 && std::isxdigit(c.unicode());
        if (!hexadecimal) throw platform::data::ConversionError(QStringLiteral("'$%1' is not a valid integer value").arg(par));
        r += QChar(char16_t(v));
    }
    return r.mid(1).left(100);
}

QString TFMXUtils::ReplaceHexToString(const QString& H)
{
    QString r = H;
    const QString marca = QStringLiteral("\\u");
    for (qsizetype p = r.indexOf(marca); p >= 0; p = r.indexOf(marca)) {
        const QString seis = r.mid(p, 6);
        r.replace(seis, HexToString(r.mid(p + 2, 4)));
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
