#pragma once
// JSON whose objects keep their pairs in the order they were written or read, which the
// outside services' documents are specified in (Qt's QJsonObject sorts its keys). Scalars
// are Qt's QJsonValue; objects and arrays nest.

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace platform::json {

class Object;
class Array;

class Value {
public:
    Value() = default;                    // null
    Value(const QJsonValue& v) : v_(v) {}
    Value(const QString& s) : v_(QJsonValue(s)) {}
    Value(const char* s) : v_(QJsonValue(QString::fromUtf8(s))) {}
    Value(double d) : v_(QJsonValue(d)) {}
    Value(int i) : v_(QJsonValue(i)) {}
    Value(qint64 i) : v_(QJsonValue(i)) {}
    Value(bool b) : v_(QJsonValue(b)) {}
    Value(const Object& o);
    Value(const Array& a);

    bool isObject() const { return v_.index() == 1; }
    bool isArray() const { return v_.index() == 2; }
    bool isScalar() const { return v_.index() == 0; }
    const QJsonValue& scalar() const;
    const Object& object() const;   // an empty object unless isObject()
    const Array& array() const;     // an empty array unless isArray()
    // A scalar as text: strings as they are, numbers in their shortest form, true/false,
    // null as empty; objects and arrays as their JSON.
    QString toText() const;
    QByteArray toJson() const;

private:
    std::variant<QJsonValue, std::shared_ptr<Object>, std::shared_ptr<Array>> v_;
};

class Object {
public:
    Object& insert(const QString& key, const Value& v);   // appends (a repeated key is kept twice)
    const std::vector<std::pair<QString, Value>>& pairs() const { return pairs_; }
    // The first pair of that name (exact), or nullptr.
    const Value* find(const QString& key) const;
    Value value(const QString& key) const;   // null when absent
    bool contains(const QString& key) const { return find(key) != nullptr; }
    bool isEmpty() const { return pairs_.empty(); }
    QByteArray toJson() const;

private:
    std::vector<std::pair<QString, Value>> pairs_;
};

class Array {
public:
    Array& append(const Value& v) { items_.push_back(v); return *this; }
    const std::vector<Value>& items() const { return items_; }
    int size() const { return int(items_.size()); }
    bool isEmpty() const { return items_.empty(); }
    QByteArray toJson() const;

private:
    std::vector<Value> items_;
};

// Strict JSON (RFC 8259) into ordered values; nullopt on any error, trailing text included.
std::optional<Value> parse(const QByteArray& text);
// The text parsed as an object; nullopt when it is no JSON object.
std::optional<Object> parseObject(const QByteArray& text);

}  // namespace platform::json
