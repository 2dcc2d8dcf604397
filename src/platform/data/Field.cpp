/*
 * Converts a field's value between the form its dataset stores and the text that screens show and
 * edit. A Field holds no value itself: reads and writes go to the owning dataset by index, and the
 * typed setters pass through setValue(), which fits the value to the field's type. FormatDisplay()
 * makes the text to look at, while Text() and SetText() are the pair for editing, so one must be
 * able to read what the other produces. The free functions interpret number, date and edit masks,
 * taking their separators for numbers from formatSettings().
 */
#include "Field.h"

#include "DataSet.h"
#include "DocumentText.h"
#include "Errors.h"
#include "FormatSettings.h"

#include <QRegularExpression>

#include <cmath>

namespace platform::data {

// Members are initialized in the order the class declares them, so DisplayLabel must stay declared
// before name_: it copies `name`, which is then moved from.
Field::Field(DataSet& owner, int index, QString name, FieldType type, int size, FieldKind kind)
    : DisplayLabel(name), owner_(owner), index_(index), name_(std::move(name)), type_(type), size_(size), kind_(kind) {}

// A computed column has no table, and its joined origin then stays empty instead of becoming
// ".COLUMN".
void Field::setOrigin(QString table, QString column) {
    originTable_ = std::move(table);
    originColumn_ = std::move(column);
    origin_ = originTable_.isEmpty() ? QString() : originTable_ + '.' + originColumn_;
}

Value Field::value() const { return owner_.fieldValue(index_); }

// Fits the value to the field before storing it: an integer 5 in a Float field becomes 5.0, and a
// non-date given to a date field goes through toDate(). Null skips the date conversion and is
// stored as null.
void Field::setValue(const Value& v) {
    Value stored = v;
    // Numbers are read and written as floating point, as the server's NUMBER columns are.
    if (type_ == FieldType::Float && stored.isInteger()) stored = Value(stored.toDouble());
    if ((type_ == FieldType::Date || type_ == FieldType::DateTime) && !stored.isNull() && !stored.isDate())
        stored = Value(stored.toDate());
    owner_.setFieldValue(index_, stored);
}

QString Field::AsString() const { return value().toString(); }

// An empty text means null, not zero or an empty string. Other text is wrapped in a Value and
// converted to the field's type, so a text that cannot be read fails before the dataset is
// touched.
void Field::SetAsString(const QString& s) {
    if (s.isEmpty()) { setValue(Value()); return; }
    switch (type_) {
        case FieldType::Float: setValue(Value(Value(s).toDouble())); break;
        case FieldType::Integer: setValue(Value(Value(s).toInt64())); break;
        case FieldType::Date:
        case FieldType::DateTime: setValue(Value(Value(s).toDate())); break;
        case FieldType::Boolean: setValue(Value(Value(s).toBool())); break;
        default: setValue(Value(s)); break;
    }
}

double Field::AsFloat() const { return value().toDouble(); }
int Field::AsInteger() const { return int(value().toInt64()); }
void Field::SetAsInteger(int i) { setValue(type_ == FieldType::Float ? Value(double(i)) : Value(i)); }
std::int64_t Field::AsLargeInt() const { return value().toInt64(); }

// Null is caught first and gives an invalid QDateTime, which a caller can tell with isValid().
QDateTime Field::AsDateTime() const {
    const Value v = value();
    return v.isNull() ? QDateTime() : v.toDate().toQDateTime();
}

QDate Field::AsDate() const {
    const Value v = value();
    return v.isNull() ? QDate() : v.toDate().toQDate();
}

bool Field::AsBoolean() const { return value().toBool(); }
void Field::SetAsBoolean(bool b) { setValue(Value(b)); }

Value Field::OldValue() const { return owner_.fieldOldValue(index_); }

// The order of the tests decides. A display format serves dates first, then numbers; for text it
// applies only when there is no edit mask, so the mask wins over it. With neither, a Date uses the
// short date format while a DateTime falls through to the value's own text.
QString Field::FormatDisplay(const Value& v) const {
    if (v.isNull()) return {};
    if (!DisplayFormat.isEmpty()) {
        if (v.isDate() || type_ == FieldType::Date || type_ == FieldType::DateTime)
            return formatDateTime(DisplayFormat, v.toDate());
        if (v.isNumber() || type_ == FieldType::Float || type_ == FieldType::Integer)
            return formatFloat(DisplayFormat, v.toDouble());
        if ((type_ == FieldType::String || v.isText()) && EditMask.isEmpty()) return formatText(DisplayFormat, v.toString());
    }
    if (!EditMask.isEmpty() && (type_ == FieldType::String || v.isText())) return applyEditMask(EditMask, v.toString());
    if (type_ == FieldType::Date) return formatDateTime(formatSettings().shortDateFormat, v.toDate());
    return v.toString();
}

namespace {
// "1.425.395,77" or "1.234" as shown with digit groups: the group separators go; a text whose
// separators do not group the digits by three ("1.5") stays as typed.
QString withoutDigitGroups(const QString& t) {
    const QChar thou = formatSettings().thousandSeparator;
    const QChar dec = formatSettings().decimalSeparator;
    // With equal separators a group mark could not be told from a decimal mark, so the text is
    // left alone.
    if (thou == dec || !t.contains(thou)) return t;
    const QString g = QRegularExpression::escape(QString(thou)), d = QRegularExpression::escape(QString(dec));
    // The compiled expression is kept per thread and rebuilt only when the separators, and so the
    // pattern, change.
    static thread_local QString lastPattern;
    static thread_local QRegularExpression grouped;
    const QString pattern = QStringLiteral("^[-+]?\\d{1,3}(") + g + QStringLiteral("\\d{3})+(") + d + QStringLiteral("\\d*)?$");
    if (pattern != lastPattern) {
        grouped.setPattern(pattern);
        lastPattern = pattern;
    }
    // With '.' for groups and ',' for decimals, "1.234,5" becomes "1234,5", while "12.34" does not
    // match and keeps its point.
    return grouped.match(t).hasMatch() ? QString(t).remove(thou) : t;
}
bool digitsOnlyFormat(const QString& f) {
    if (f.isEmpty()) return false;
    for (const QChar c : f)
        if (!QStringLiteral("#0,.;-").contains(c)) return false;
    return true;
}
}  // namespace

QString Field::Text() const {
    const Value v = value();
    if (v.isNull()) return {};
    // A number is edited as it is shown, digit groups included, unless the field has an edit
    // format of its own; a display format with text around the number ("R$ ,0.00") would not
    // read back, so such a number is edited plain.
    const QString& numberFormat = !EditFormat.isEmpty() ? EditFormat : digitsOnlyFormat(DisplayFormat) ? DisplayFormat : EditFormat;
    // The last fallback above is the empty EditFormat, so an unsuitable display format arrives
    // here as no format and the number is left to the lines below.
    if (!numberFormat.isEmpty() && v.isNumber() && type_ != FieldType::Date && type_ != FieldType::DateTime)
        return formatFloat(numberFormat, v.toDouble());
    if (!EditMask.isEmpty()) return applyEditMask(EditMask, v.toString());
    if (type_ == FieldType::Date) return formatDateTime(formatSettings().shortDateFormat, v.toDate());
    return v.toString();
}

// The way back from Text(). An edit mask is taken off first, whatever the type. Numbers lose outer
// spaces and digit groups before conversion, because the groups are only there for show.
void Field::SetText(const QString& text) {
    if (!EditMask.isEmpty()) { SetAsString(stripEditMask(EditMask, text)); return; }
    if (type_ == FieldType::Float || type_ == FieldType::Integer) {
        SetAsString(withoutDigitGroups(text.trimmed()));
        return;
    }
    SetAsString(text);
}

// ReadOnly overrules everything else. A calculated field can be written only while its dataset is
// in the CalcFields state, even if the dataset is otherwise editable.
bool Field::CanModify() const {
    if (ReadOnly) return false;
    if (kind_ == FieldKind::Calculated) return owner_.State() == DataSetState::CalcFields;
    return owner_.CanModify();
}

// ---- Formatting -------------------------------------------------------------------------

namespace {

// Splits a mask on ';' outside quotes.
QStringList splitSections(const QString& mask) {
    // Quotes stay in the pieces because formatSection() still needs them to tell literal text from
    // placeholders. Empty sections are kept too: "0.00;;-" gives three parts, the second one
    // empty.
    QStringList out;
    QString cur;
    QChar quote;
    for (QChar c : mask) {
        if (!quote.isNull()) {
            cur += c;
            if (c == quote) quote = QChar();
        } else if (c == '"' || c == '\'') {
            quote = c;
            cur += c;
        } else if (c == ';') {
            out << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    out << cur;
    return out;
}

// Renders the magnitude only; the sign is left to formatFloat(). With '.' for groups and ',' for
// decimals, "#,##0.00" turns 1234.5 into "1.234,50": two decimals are forced, the integer part is
// grouped, and text outside the placeholders is copied as literal.
QString formatSection(const QString& sec, double value) {
    const FormatSettings& fs = formatSettings();
    // Find the placeholders' span and the decimal point.
    int first = -1, last = -1, point = -1;
    bool grouping = false;
    QChar quote;
    for (int i = 0; i < sec.size(); ++i) {
        const QChar c = sec[i];
        if (!quote.isNull()) { if (c == quote) quote = QChar(); continue; }
        if (c == '"' || c == '\'') { quote = c; continue; }
        if (c == '0' || c == '#') {
            if (first < 0) first = i;
            last = i;
        } else if (c == '.') {
            if (point < 0) point = i;
            if (first < 0) first = i;
            last = std::max(last, i);
        } else if (c == ',') {
            // A comma switches grouping on wherever it stands. It may open the span, so that
            // ",0.00" does not print it as a literal, but it does not extend the end.
            grouping = true;
            if (first < 0) first = i;
        }
    }
    auto literal = [](const QString& s) {
        QString out;
        QChar q;
        for (QChar c : s) {
            if (!q.isNull()) { if (c == q) q = QChar(); else out += c; continue; }
            if (c == '"' || c == '\'') { q = c; continue; }
            out += c;
        }
        return out;
    };
    // Without placeholders the section is fixed text, and the value does not appear in it.
    if (first < 0) return literal(sec);
    int minInt = 0, minDec = 0, maxDec = 0;
    for (int i = first; i <= last; ++i) {
        const QChar c = sec[i];
        // After the point, '0' raises both the least and the most decimals and '#' only the most:
        // "0.0#" gives 1 and 2, so 2.5 keeps one decimal and 2.25 keeps two.
        if (point >= 0 && i > point) {
            if (c == '0') { ++minDec; ++maxDec; }
            else if (c == '#') ++maxDec;
        } else if (c == '0') {
            ++minInt;
        }
    }
    // Halves away from zero, on the decimal text of the value.
    const double scale = std::pow(10.0, maxDec);
    double a = std::abs(value);
    // The small addition makes up for binary fractions just below a half: 1.005 * 100 comes out
    // slightly under 100.5, and without it two decimals would give 1.00 instead of 1.01.
    double r = std::floor(a * scale + 0.5 + 1e-9) / scale;
    QString digits = QString::number(r, 'f', maxDec);
    QString intPart = digits, decPart;
    if (int dp = digits.indexOf('.'); dp >= 0) {
        intPart = digits.left(dp);
        decPart = digits.mid(dp + 1);
    }
    while (decPart.size() > minDec && decPart.endsWith('0')) decPart.chop(1);
    // With no '0' before the point a lone zero disappears: "#.00" shows 0.5 as the decimal
    // separator followed by 50.
    if (intPart == "0" && minInt == 0) intPart.clear();
    // Literals among the integer placeholders ("000-000-0000000") stay where they stand;
    // digits fill the placeholders from the right, extra ones go before the first.
    QString intMask;
    bool interiorLiteral = false;
    {
        QChar q;
        const int end = point >= 0 ? point : last + 1;
        for (int i = first; i < end; ++i) {
            const QChar c = sec[i];
            if (!q.isNull()) { if (c == q) q = QChar(); else { intMask += c; interiorLiteral = true; } continue; }
            if (c == '"' || c == '\'') { q = c; continue; }
            if (c == ',') continue;
            intMask += c;
            if (c != '0' && c != '#') interiorLiteral = true;
        }
    }
    if (interiorLiteral) {
        QString out;
        int d = intPart.size();
        // Works from the right with d counting the digits not yet placed. For "000-000" and 12345
        // it places 5, 4, 3, the dash, 2 and 1, then fills the last '0', giving "012-345".
        for (int i = intMask.size() - 1; i >= 0; --i) {
            const QChar c = intMask[i];
            if (c == '0' || c == '#') {
                if (d > 0) out.prepend(intPart[--d]);
                else if (c == '0') out.prepend('0');
            } else if (d > 0 || intMask.left(i).contains('0')) {
                // A literal is kept only if something will stand to its left: digits still to
                // place or a '0' to fill. "###-000" with 12 therefore gives "012", without a
                // leading dash.
                out.prepend(c);
            }
        }
        // Digits beyond the mask go in front, not lost: "000-000" with 1234567 gives "1234-567".
        intPart = intPart.left(d) + out;
    } else {
        while (intPart.size() < minInt) intPart.prepend('0');
    }
    if (grouping && !interiorLiteral && intPart.size() > 3) {
        QString g;
        int n = 0;
        for (int i = intPart.size() - 1; i >= 0; --i) {
            g.prepend(intPart[i]);
            // The test on i keeps a separator from leading the number when the digit count is a
            // multiple of three: 123456 gets one separator, not two.
            if (++n % 3 == 0 && i > 0) g.prepend(fs.thousandSeparator);
        }
        intPart = g;
    }
    QString num = intPart;
    if (!decPart.isEmpty()) num += fs.decimalSeparator + decPart;
    return literal(sec.left(first)) + num + literal(sec.mid(last + 1));
}

}  // namespace

// Sections stand for positive, negative and zero values. An empty or absent negative section falls
// back on the first one with a minus put in front. A negative section carries its own sign, so
// "0.00;(0.00)" shows -5 as 5.00 in parentheses.
QString formatFloat(const QString& mask, double value) {
    if (mask.isEmpty()) return Value(value).toString();
    const QStringList secs = splitSections(mask);
    QString sec = secs[0];
    bool negSection = false;
    // The value as the first section rounds it decides which section applies.
    if (value < 0 && secs.size() > 1 && !secs[1].isEmpty()) { sec = secs[1]; negSection = true; }
    QString text = formatSection(sec, value);
    static const QRegularExpression nonZero("[1-9]");
    // Zero is judged by what the first section would show, not by the value: with "0.00;;-", 0.004
    // rounds to 0.00 and so appears as "-". This runs after the negative choice and overrides it.
    if (secs.size() > 2 && !secs[2].isEmpty() && !formatSection(secs[0], std::abs(value)).contains(nonZero))
        return formatSection(secs[2], 0);
    if (value < 0 && !negSection) {
        // No minus sign when the shown figure is zero.
        if (text.contains(nonZero)) text.prepend('-');
    }
    return text;
}

QString formatDateTime(const QString& mask, const DateTime& value) {
    const QDateTime dt = value.toQDateTime();
    const QDate d = dt.date();
    const QTime t = dt.time();
    static const char* monthsShort[] = {"jan", "fev", "mar", "abr", "mai", "jun", "jul", "ago", "set", "out", "nov", "dez"};
    static const char* monthsLong[] = {"janeiro", "fevereiro", "março", "abril", "maio", "junho", "julho",
                                       "agosto", "setembro", "outubro", "novembro", "dezembro"};
    // Both day tables start on Monday because QDate::dayOfWeek() counts from 1 for Monday to 7 for
    // Sunday.
    static const char* daysShort[] = {"seg", "ter", "qua", "qui", "sex", "sáb", "dom"};
    static const char* daysLong[] = {"segunda-feira", "terça-feira", "quarta-feira", "quinta-feira",
                                     "sexta-feira", "sábado", "domingo"};
    QString out;
    const QString m = mask;
    // Tells whether "m" or "mm" means minutes or the month. In "dd/mm/yyyy hh:mm" the first "mm"
    // is the month and the second the minutes. Separators and quoted text leave the flag alone, so
    // the ':' does not break the link; any other date or time letter except 'z' clears it.
    bool lastWasHour = false;
    for (int i = 0; i < m.size();) {
        const QChar c = m[i];
        const QChar lc = c.toLower();
        int n = 1;
        while (i + n < m.size() && m[i + n].toLower() == lc) ++n;
        if (c == '"' || c == '\'') {
            // Quoted text is copied without its quotes, and an unclosed quote takes the rest of
            // the mask.
            int j = m.indexOf(c, i + 1);
            if (j < 0) j = m.size();
            out += m.mid(i + 1, j - i - 1);
            i = j + 1;
            continue;
        }
        if (lc == 'd') {
            if (n == 1) out += QString::number(d.day());
            else if (n == 2) out += QString::number(d.day()).rightJustified(2, '0');
            else if (n == 3) out += QString::fromUtf8(daysShort[d.dayOfWeek() - 1]);
            else out += QString::fromUtf8(daysLong[d.dayOfWeek() - 1]);
            lastWasHour = false;
        } else if (lc == 'm') {
            if (lastWasHour && n <= 2) {
                out += n == 1 ? QString::number(t.minute()) : QString::number(t.minute()).rightJustified(2, '0');
            } else if (n == 1) out += QString::number(d.month());
            else if (n == 2) out += QString::number(d.month()).rightJustified(2, '0');
            else if (n == 3) out += QString::fromUtf8(monthsShort[d.month() - 1]);
            else out += QString::fromUtf8(monthsLong[d.month() - 1]);
            lastWasHour = false;
        } else if (lc == 'y') {
            // One or two letters give the last two digits of the year, padded, so 2005 becomes
            // "05"; three or more give the whole year.
            out += n <= 2 ? QString::number(d.year() % 100).rightJustified(2, '0') : QString::number(d.year());
            lastWasHour = false;
        } else if (lc == 'h') {
            out += n == 1 ? QString::number(t.hour()) : QString::number(t.hour()).rightJustified(2, '0');
            lastWasHour = true;
        } else if (lc == 'n') {
            out += n == 1 ? QString::number(t.minute()) : QString::number(t.minute()).rightJustified(2, '0');
            lastWasHour = false;
        } else if (lc == 's') {
            out += n == 1 ? QString::number(t.second()) : QString::number(t.second()).rightJustified(2, '0');
            lastWasHour = false;
        } else if (lc == 'z') {
            out += n >= 3 ? QString::number(t.msec()).rightJustified(3, '0') : QString::number(t.msec());
        } else {
            out += QString(n, c);
        }
        i += n;
    }
    return out;
}

namespace {
// An edit mask split up: "999.999.999-99;0;_" gives the body, saveLiterals false and '_' as the
// blank. False means the value is stored without its punctuation. Parts left out keep the defaults
// here.
struct MaskParts {
    QString body;
    bool saveLiterals = true;
    QChar blank = '_';
};

MaskParts parseMask(const QString& mask) {
    MaskParts p;
    // The last two ';'-separated parts are the save-literals flag and the blank character.
    QStringList parts = mask.split(';');
    p.body = parts.value(0);
    if (parts.size() > 1) p.saveLiterals = parts[1].trimmed() != "0";
    if (parts.size() > 2 && !parts[2].isEmpty()) p.blank = parts[2][0];
    return p;
}

bool isPlaceholder(QChar c) {
    return QString("09#LlAaCc").contains(c);
}

// The mask's positions: true where the user types, false for a literal (with its char).
std::vector<std::pair<bool, QChar>> maskPositions(const QString& body) {
    std::vector<std::pair<bool, QChar>> pos;
    for (int i = 0; i < body.size(); ++i) {
        const QChar c = body[i];
        // These three characters take no position, and a backslash turns the next character into a
        // literal. Each entry thus stands for one character of the shown text, which
        // stripEditMask() relies on when it compares by index.
        if (c == '>' || c == '<' || c == '!') continue;
        if (c == '\\' && i + 1 < body.size()) { pos.push_back({false, body[++i]}); continue; }
        pos.push_back({isPlaceholder(c), c});
    }
    return pos;
}
}  // namespace

// When literals are saved, the stored text already has its punctuation and is returned as it is.
// Otherwise "999.999.999-99;0;_" turns "12345678901" into "123.456.789-01". A short value leaves
// spaces in the remaining positions, and characters beyond the last position are not shown.
QString applyEditMask(const QString& mask, const QString& stored) {
    const MaskParts p = parseMask(mask);
    // A blank text is no value: its literals alone ("  .   .   /    -  ") would read as one.
    if (p.saveLiterals || stored.trimmed().isEmpty()) return stored;
    const auto pos = maskPositions(p.body);
    QString out;
    int k = 0;
    for (const auto& [input, c] : pos) {
        if (input) out += k < stored.size() ? stored[k++] : QChar(' ');
        else out += c;
    }
    return out;
}

QString stripEditMask(const QString& mask, const QString& typed) {
    const MaskParts p = parseMask(mask);
    const auto pos = maskPositions(p.body);
    QString out;
    for (int i = 0; i < typed.size(); ++i) {
        const QChar c = typed[i];
        // A character is dropped only when it equals the literal expected at that very index. So
        // "123.456.789-01" loses its punctuation, while the same digits typed without any keep
        // every digit, since a '4' where the '.' belongs is no match.
        const bool literalHere = i < int(pos.size()) && !pos[i].first && pos[i].second == c;
        if (literalHere && !p.saveLiterals) continue;
        out += c == p.blank ? QChar(' ') : c;
    }
    return out.trimmed();
}

// Picks the mask by digit count: with the CNPJ and CPF masks, 14 digits take the first and 11 the
// second, while 12 match neither and come back as stored. Outer spaces are ignored in counting and
// gone from a masked result, but kept when the stored text is returned.
QString formatText(const QString& masks, const QString& stored) {
    const QString t = stored.trimmed();
    for (const QChar c : t)
        if (!c.isDigit()) return stored;
    for (const QString& m : masks.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        int inputs = 0;
        for (const auto& [input, c] : maskPositions(parseMask(m).body)) inputs += input ? 1 : 0;
        if (inputs == t.size()) return applyEditMask(m, t);
    }
    return stored;
}

}  // namespace platform::data
