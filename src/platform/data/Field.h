#pragma once
// A column of a dataset's current row, with its display and edit settings.

#include "Value.h"

#include <QString>

#include <functional>

namespace platform::data {

class DataSet;

enum class FieldKind { Data, Calculated };

class Field {
public:
    Field(DataSet& owner, int index, QString name, FieldType type, int size, FieldKind kind);

    DataSet& dataSet() const { return owner_; }
    const QString& FieldName() const { return name_; }
    FieldType DataType() const { return type_; }
    FieldKind Kind() const { return kind_; }
    bool Calculated() const { return kind_ == FieldKind::Calculated; }
    int Index() const { return index_; }
    int Size() const { return size_; }
    // Where the column comes from; empty for computed and calculated columns, which are
    // never written back.
    const QString& Origin() const { return origin_; }
    void setOrigin(QString table, QString column);
    const QString& OriginTable() const { return originTable_; }
    const QString& OriginColumn() const { return originColumn_; }

    // Settings
    QString DisplayLabel;       // defaults to the field name
    int DisplayWidth = 0;
    bool Visible = true;
    bool ReadOnly = false;
    bool Required = false;
    QString DisplayFormat;      // Delphi masks: "###,###,##0.00", ",0.00", "dd/mm/yyyy"
    QString EditFormat;
    QString EditMask;           // literals shown while typing but not stored
    std::function<void(Field&)> OnChange;
    std::function<void(Field&)> OnValidate;   // may raise to refuse the value

    // The current row's value; writing needs the dataset in edit or insert (or a handler
    // of OnCalcFields for calculated fields) and fires OnValidate, then OnChange.
    Value value() const;
    void setValue(const Value& v);
    bool IsNull() const { return value().isNull(); }
    void Clear() { setValue(Value()); }

    QString AsString() const;
    void SetAsString(const QString& s);       // converted to the field's type
    double AsFloat() const;
    void SetAsFloat(double d) { setValue(Value(d)); }
    int AsInteger() const;
    void SetAsInteger(int i);
    std::int64_t AsLargeInt() const;
    QDateTime AsDateTime() const;
    void SetAsDateTime(const QDateTime& d) { setValue(Value(d)); }
    QDate AsDate() const;
    void SetAsDate(const QDate& d) { setValue(Value(d)); }
    bool AsBoolean() const;
    void SetAsBoolean(bool b);
    QVariant AsVariant() const { return value().toVariant(); }
    void SetAsVariant(const QVariant& v) { setValue(Value::fromVariant(v)); }
    QByteArray AsBytes() const { return value().toBytes(); }

    // The value the row had when it was read or last applied.
    Value OldValue() const;

    // The value formatted by DisplayFormat (or the type's default) for grids and labels.
    QString DisplayText() const { return FormatDisplay(value()); }
    QString FormatDisplay(const Value& v) const;
    // The text an edit control shows and takes: EditFormat, or the plain value.
    QString Text() const;
    void SetText(const QString& text);

    bool CanModify() const;

private:
    friend class DataSet;
    DataSet& owner_;
    int index_;
    QString name_;
    FieldType type_;
    int size_;
    FieldKind kind_;
    QString origin_, originTable_, originColumn_;
};

// Formatting with Delphi-style masks.
QString formatFloat(const QString& mask, double value);
QString formatDateTime(const QString& mask, const DateTime& value);
// Applies an edit mask ("99.999.999/9999-99;0;_") to stored text for display, and strips
// its literals from typed text when the mask says they are not stored.
QString applyEditMask(const QString& mask, const QString& stored);
QString stripEditMask(const QString& mask, const QString& typed);

}  // namespace platform::data
