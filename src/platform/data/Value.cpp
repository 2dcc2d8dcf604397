/*
 * Converts a database value between its stored kind and the number, text, date, byte or QVariant a
 * caller asks for. Each conversion switches on the index of the variant, so the case numbers
 * follow the order of Value::Storage and must change with it. Texts are read and written with the
 * separators and date formats of the one FormatSettings object that formatSettings() returns. Null
 * reads as zero, empty text or day zero, and a conversion with no sensible result throws
 * ConversionError.
 */
#include "Value.h"

#include "Errors.h"
#include "Field.h"
#include "FormatSettings.h"

#include <QRegularExpression>

#include <cmath>
#include <cstdlib>

namespace platform::data {

namespace {
const QDate kEpoch(1899, 12, 30);
constexpr double kMsPerDay = 86400000.0;
const std::string kEmpty;

// Parses a number typed or stored as text: either separator is taken as the decimal
// point, the session's thousands separator is dropped when a decimal one is present.
bool parseNumber(const QString& in, double& out) {
    QString s = in.trimmed();
    if (s.isEmpty()) return false;
    const QChar dec = formatSettings().decimalSeparator;
    const QChar thou = formatSettings().thousandSeparator;
    // With ',' as decimal and '.' as thousands mark, "1.234,5" becomes "1234.5". "1.5" holds no
    // comma, so its point is kept and it reads as one and a half.
    if (dec != '.' && s.contains(dec)) {
        s.remove(thou);
        s.replace(dec, '.');
    } else if (dec == '.' && thou != '.') {
        s.remove(thou);
    }
    bool ok = false;
    out = s.toDouble(&ok);
    return ok && std::isfinite(out);
}
}  // namespace

FormatSettings& formatSettings() {
    static FormatSettings s;
    return s;
}

// Noon of 1900-01-01 lies two days after the epoch and gives 2.5.
DateTime DateTime::fromQDateTime(const QDateTime& dt) {
    const double day = kEpoch.daysTo(dt.date());
    const double frac = dt.time().msecsSinceStartOfDay() / kMsPerDay;
    return {day + frac};
}

DateTime DateTime::fromQDate(const QDate& d) { return {double(kEpoch.daysTo(d))}; }

DateTime DateTime::fromYmd(int y, int m, int d, int hh, int mi, int ss) {
    return fromQDateTime(QDateTime(QDate(y, m, d), QTime(hh, mi, ss)));
}

QDateTime DateTime::toQDateTime() const {
    // floor keeps the time of day positive before the epoch: -0.25 is 18:00 on 1899-12-29.
    double whole = std::floor(days);
    qint64 ms = std::llround((days - whole) * kMsPerDay);
    // Rounding can reach 24:00, which QTime cannot hold, so it becomes midnight of the next day.
    if (ms >= qint64(kMsPerDay)) { whole += 1; ms = 0; }
    return QDateTime(kEpoch.addDays(qint64(whole)), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

// The small addition lets a day number that arithmetic left just under a whole day count as that
// day.
QDate DateTime::toQDate() const { return kEpoch.addDays(qint64(std::floor(days + 1e-9))); }

const char* fieldTypeName(FieldType t) {
    switch (t) {
        case FieldType::Unknown: return "Unknown";
        case FieldType::String: return "String";
        case FieldType::Float: return "Float";
        case FieldType::Integer: return "Integer";
        case FieldType::Date: return "Date";
        case FieldType::DateTime: return "DateTime";
        case FieldType::Memo: return "Memo";
        case FieldType::Blob: return "Blob";
        case FieldType::Boolean: return "Boolean";
    }
    return "Unknown";
}

Value Value::fromVariant(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return {};
    switch (v.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float: return Value(v.toDouble());
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::Short: return Value(std::int64_t(v.toLongLong()));
        case QMetaType::Bool: return Value(v.toBool());
        case QMetaType::QDateTime: return Value(v.toDateTime());
        case QMetaType::QDate: return Value(v.toDate());
        case QMetaType::QByteArray: return Value(Blob{v.toByteArray()});
        default: return Value(v.toString());
    }
}

// Null is 0, a date is its day number, and a text must parse completely or ConversionError is
// thrown.
double Value::toDouble() const {
    switch (v_.index()) {
        case 0: return 0;
        case 1: return std::get<double>(v_);
        case 2: return double(std::get<std::int64_t>(v_));
        case 3: {
            double d;
            const QString s = QString::fromStdString(std::get<std::string>(v_));
            if (!parseNumber(s, d))
                throw ConversionError(QString("'%1' is not a valid floating point value").arg(s));
            return d;
        }
        case 4: return std::get<DateTime>(v_).days;
        default: throw ConversionError(QString("Blob value cannot be read as a number"));
    }
}

bool Value::tryDouble(double& out) const {
    switch (v_.index()) {
        case 0: out = 0; return true;
        case 1: out = std::get<double>(v_); return true;
        case 2: out = double(std::get<std::int64_t>(v_)); return true;
        case 3: {
            const std::string& t = std::get<std::string>(v_);
            // A letter other than an exponent's makes it no number, without parsing.
            for (const char c : t)
                if ((c >= 'a' && c <= 'z' && c != 'e') || (c >= 'A' && c <= 'Z' && c != 'E')) return false;
            return parseNumber(QString::fromStdString(t), out);
        }
        case 4: out = std::get<DateTime>(v_).days; return true;
        default: return false;
    }
}

std::int64_t Value::toInt64() const {
    switch (v_.index()) {
        case 0: return 0;
        // A fractional number is rounded, half away from zero, so 2.5 gives 3, whereas the text
        // "2.5" is refused below.
        case 1: return std::int64_t(std::llround(std::get<double>(v_)));
        case 2: return std::get<std::int64_t>(v_);
        case 3: {
            const QString s = QString::fromStdString(std::get<std::string>(v_)).trimmed();
            bool ok = false;
            // Tried before the double so that integers above 2^53 keep all their digits; "3e2"
            // fails here and is read as 300 below.
            const qlonglong i = s.toLongLong(&ok);
            if (ok) return i;
            double d;
            if (parseNumber(s, d) && d == std::floor(d)) return std::int64_t(d);
            throw ConversionError(QString("'%1' is not a valid integer value").arg(s));
        }
        case 4: return std::int64_t(std::floor(std::get<DateTime>(v_).days));
        default: throw ConversionError(QString("Blob value cannot be read as an integer"));
    }
}

// Text must be one of the listed words, so "2" throws although the number 2 is true. Null is
// false.
bool Value::toBool() const {
    if (isText()) {
        const QString s = toString().trimmed().toUpper();
        if (s == "TRUE" || s == "T" || s == "S" || s == "Y" || s == "1") return true;
        if (s == "FALSE" || s == "F" || s == "N" || s == "0") return false;
        throw ConversionError(QString("'%1' is not a valid boolean value").arg(toString()));
    }
    return toDouble() != 0;
}

QString Value::toString() const {
    switch (v_.index()) {
        case 0: return {};
        case 1: {
            const double d = std::get<double>(v_);
            // Fifteen significant digits hide binary noise: 0.1 + 0.2 prints as 0.3.
            QString s = QString::number(d, 'g', 15);
            // Rewrites an exponent as plain digits and strips the zeros this adds: 1e-7 gives
            // 0.0000001.
            if (s.contains('e')) s = QString::number(d, 'f', 15).remove(QRegularExpression("\\.?0+$"));
            const QChar dec = formatSettings().decimalSeparator;
            if (dec != '.') s.replace('.', dec);
            return s;
        }
        case 2: return QString::number(std::get<std::int64_t>(v_));
        case 3: return QString::fromStdString(std::get<std::string>(v_));
        case 4: {
            const DateTime& dt = std::get<DateTime>(v_);
            const double frac = dt.days - std::floor(dt.days);
            QString s = formatDateTime(formatSettings().shortDateFormat, dt);
            // The time is written only when there is one, so a plain date stays short.
            if (std::abs(frac) > 1e-9) s += ' ' + formatDateTime(formatSettings().longTimeFormat, dt);
            return s;
        }
        default: return QString::fromLatin1(std::get<Blob>(v_).bytes);
    }
}

// The reference points into this value and lasts until the value changes; other kinds share one
// empty string.
const std::string& Value::text() const {
    if (auto* s = std::get_if<std::string>(&v_)) return *s;
    return kEmpty;
}

DateTime Value::toDate() const {
    switch (v_.index()) {
        case 0: return {};
        case 1: return {std::get<double>(v_)};
        case 2: return {double(std::get<std::int64_t>(v_))};
        case 4: return std::get<DateTime>(v_);
        case 3: {
            const QString s = toString().trimmed();
            // fromString must match the whole text, so at most the format of that exact shape
            // succeeds. Slashed dates are read day first.
            for (const char* f : {"dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy HH:mm", "dd/MM/yyyy", "yyyy-MM-dd HH:mm:ss",
                                  "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd"}) {
                const QDateTime dt = QDateTime::fromString(s, f);
                if (dt.isValid()) return DateTime::fromQDateTime(dt);
            }
            throw ConversionError(QString("'%1' is not a valid date").arg(s));
        }
        default: throw ConversionError(QString("Blob value cannot be read as a date"));
    }
}

// Text is handed over as its stored UTF-8 bytes without a trip through QString; numbers and dates
// use their text form.
QByteArray Value::toBytes() const {
    if (auto* b = std::get_if<Blob>(&v_)) return b->bytes;
    if (auto* s = std::get_if<std::string>(&v_)) return QByteArray(s->data(), qsizetype(s->size()));
    return toString().toUtf8();
}

QVariant Value::toVariant() const {
    switch (v_.index()) {
        case 0: return {};
        case 1: return std::get<double>(v_);
        case 2: return qlonglong(std::get<std::int64_t>(v_));
        case 3: return toString();
        case 4: return std::get<DateTime>(v_).toQDateTime();
        default: return std::get<Blob>(v_).bytes;
    }
}

// Integer 1 equals double 1.0, but the text "1" equals neither, since other kinds must match in
// kind and content. Two nulls are equal.
bool operator==(const Value& a, const Value& b) {
    if (a.isNumber() && b.isNumber()) return a.toDouble() == b.toDouble();
    return a.v_ == b.v_;
}

[[noreturn]] void DatabaseError::raise(int code, const QString& text) {
    // The code is padded to five digits: 1722 gives "ORA-01722: ...".
    throw DatabaseError(QString("ORA-%1: %2").arg(code, 5, 10, QChar('0')).arg(text), code);
}

}  // namespace platform::data
