#pragma once
// Named, typed parameters of a statement (":name" in the SQL text).

#include "Value.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace platform::data {

enum class ParamType { Input, Output, InputOutput, Result };

class Param {
public:
    explicit Param(QString name) : name_(std::move(name)) {}
    const QString& Name() const { return name_; }
    ParamType Type = ParamType::Input;
    FieldType DataType = FieldType::Unknown;

    const Value& value() const { return value_; }
    void setValue(const Value& v) { value_ = v; bound_ = true; }
    bool IsNull() const { return value_.isNull(); }
    bool Bound() const { return bound_; }
    void Clear() { value_ = Value(); bound_ = true; }

    QString AsString() const { return value_.toString(); }
    void SetAsString(const QString& s) { DataType = FieldType::String; setValue(Value(s)); }
    double AsFloat() const { return value_.toDouble(); }
    void SetAsFloat(double d) { DataType = FieldType::Float; setValue(Value(d)); }
    int AsInteger() const { return int(value_.toInt64()); }
    void SetAsInteger(int i) { DataType = FieldType::Integer; setValue(Value(i)); }
    QDateTime AsDateTime() const { return value_.toDate().toQDateTime(); }
    void SetAsDateTime(const QDateTime& d) { DataType = FieldType::DateTime; setValue(Value(d)); }
    void SetAsDate(const QDate& d) { DataType = FieldType::Date; setValue(Value(d)); }
    void SetAsBlob(const QByteArray& b) { DataType = FieldType::Blob; setValue(Value(Blob{b})); }
    QVariant AsVariant() const { return value_.toVariant(); }
    void SetAsVariant(const QVariant& v) { setValue(Value::fromVariant(v)); }

private:
    QString name_;
    Value value_;
    bool bound_ = false;
};

class Params {
public:
    int Count() const { return int(items_.size()); }
    Param& operator[](int i) { return items_.at(i); }
    const Param& operator[](int i) const { return items_.at(i); }
    Param& Items(int i) { return items_.at(i); }
    Param* FindParam(const QString& name);
    const Param* FindParam(const QString& name) const;
    Param& ParamByName(const QString& name);    // raises naming the parameter when absent
    void Clear() { items_.clear(); }
    Param& Add(const QString& name);
    // Rebuilds the list from names, keeping the values of names that stay.
    void Reset(const QStringList& names);
    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }

private:
    std::vector<Param> items_;
};

// The parameter names of Oracle SQL text, in order of first appearance, skipping string
// literals, quoted identifiers, comments and "::" (a literal colon).
QStringList parameterNames(const QString& sql);

}  // namespace platform::data
