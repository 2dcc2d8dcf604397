#pragma once
// A database value as the data layer carries it: null, number, text, date or blob.
// Text is kept as UTF-8 so that fetching a row costs no conversion; it becomes a
// QString only when a caller asks for one.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace platform::data {

// Days since 1899-12-30 with the time of day as the fraction, so that date
// arithmetic in days (d + 1, d1 - d2, trunc(d)) works as on the server.
struct DateTime {
    double days = 0;
    friend bool operator==(const DateTime&, const DateTime&) = default;
    friend auto operator<=>(const DateTime&, const DateTime&) = default;

    static DateTime fromQDateTime(const QDateTime& dt);
    static DateTime fromQDate(const QDate& d);
    static DateTime fromYmd(int y, int m, int d, int hh = 0, int mi = 0, int ss = 0);
    QDateTime toQDateTime() const;
    QDate toQDate() const;
};

struct Blob {
    QByteArray bytes;
    friend bool operator==(const Blob&, const Blob&) = default;
};

enum class FieldType { Unknown, String, Float, Integer, Date, DateTime, Memo, Blob, Boolean };

const char* fieldTypeName(FieldType t);

class Value {
public:
    using Storage = std::variant<std::monostate, double, std::int64_t, std::string, DateTime, Blob>;

    Value() = default;
    Value(std::nullptr_t) {}
    Value(double d) : v_(d) {}
    Value(int i) : v_(std::int64_t(i)) {}
    Value(std::int64_t i) : v_(i) {}
    Value(long long i) : v_(std::int64_t(i)) {}   // distinct from int64_t (long) here
    Value(bool b) : v_(std::int64_t(b ? 1 : 0)) {}
    // Empty text is null, as on the server.
    Value(std::string s) { if (!s.empty()) v_ = std::move(s); }
    Value(const char* s) : Value(std::string(s ? s : "")) {}
    Value(const QString& s) : Value(s.toStdString()) {}
    Value(DateTime d) : v_(d) {}
    Value(const QDateTime& d) { if (d.isValid()) v_ = DateTime::fromQDateTime(d); }
    Value(const QDate& d) { if (d.isValid()) v_ = DateTime::fromQDate(d); }
    Value(Blob b) : v_(std::move(b)) {}

    static Value fromVariant(const QVariant& v);
    // Becomes the text (null when empty), reusing the room of the text it held.
    void assignText(std::string_view s) {
        if (s.empty()) v_ = std::monostate();
        else if (auto* t = std::get_if<std::string>(&v_)) t->assign(s);
        else v_.emplace<std::string>(s);
    }

    // Becomes the number, integer, date or null in place: no temporary Value.
    void assignReal(double d) { v_ = d; }
    void assignInteger(std::int64_t i) { v_ = i; }
    void assignDate(DateTime d) { v_ = d; }
    void clear() { v_ = std::monostate(); }

    bool isNull() const { return v_.index() == 0; }
    bool isNumber() const { return v_.index() == 1 || v_.index() == 2; }
    bool isDouble() const { return v_.index() == 1; }
    bool isInteger() const { return v_.index() == 2; }
    bool isText() const { return v_.index() == 3; }
    bool isDate() const { return v_.index() == 4; }
    bool isBlob() const { return v_.index() == 5; }

    const Storage& storage() const { return v_; }

    // Conversions raise ConversionError where the value cannot hold ("abc" as a number).
    double toDouble() const;
    // The number the value holds or reads as; false, raising nothing, where it has none.
    bool tryDouble(double& out) const;
    std::int64_t toInt64() const;
    bool toBool() const;
    QString toString() const;          // plain text form; null gives ""
    const std::string& text() const;   // only for text values
    DateTime toDate() const;
    QByteArray toBytes() const;
    QVariant toVariant() const;

    friend bool operator==(const Value& a, const Value& b);

private:
    Storage v_;
};

}  // namespace platform::data
