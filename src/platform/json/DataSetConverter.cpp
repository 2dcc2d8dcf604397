/*
 * Turns dataset rows into ordered JSON, choosing each value's form by its column's type. The array
 * form walks the cursor and calls the row form at each stop, so it moves the dataset, while the
 * row form reads only the current position.
 */
#include "platform/json/DataSetConverter.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"


namespace platform::json {

using platform::data::FieldType;

namespace {

QJsonValue fieldToJson(const platform::data::Field& f)
{
    FieldType type = f.DataType();
    const platform::data::Value v = f.value();
    if (type == FieldType::Unknown) {
        // A computed column: its type is what it holds.
        if (v.isNull()) return QJsonValue(QString());
        // A computed column holding 12.5 goes on as Float and is written as a number; the null
        // case had to leave earlier, as it gives no type to choose.
        type = v.isNumber() ? FieldType::Float : v.isDate() ? FieldType::DateTime : FieldType::String;
    }
    switch (type) {
    case FieldType::Float:
    case FieldType::Integer:
        return f.IsNull() ? QJsonValue(0) : QJsonValue(f.AsFloat());
    case FieldType::Boolean:
        return QJsonValue(!f.IsNull() && f.AsBoolean());
    case FieldType::Date:
    case FieldType::DateTime:
        if (f.IsNull()) return QJsonValue(QJsonValue::Null);
        return QJsonValue(f.AsDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    default:
        return QJsonValue(f.IsNull() ? QString() : f.AsString());
    }
}

}  // namespace

Object rowToJson(const platform::data::DataSet& ds)
{
    Object o;
    for (int i = 0; i < ds.FieldCount(); ++i) {
        const platform::data::Field& f = ds.Fields(i);
        // Insertion appends, so names differing only in case give two pairs.
        o.insert(f.FieldName().toLower(), fieldToJson(f));
    }
    return o;
}

Array dataSetToJson(platform::data::DataSet& ds)
{
    Array a;
    ds.First();
    while (!ds.Eof()) {
        a.append(rowToJson(ds));
        ds.Next();
    }
    return a;
}

}  // namespace platform::json
