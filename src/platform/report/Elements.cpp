/*
 * Supplies what a band's elements print for one record: texts, totals and pictures. Field lookups
 * by value, display text or index start in PrintContext, which resolves the field name before it
 * looks at the row, so a wrong name raises ReportError even with no current record. Aggregates
 * work across records: reset() starts a total, add() takes one record at a time, and result() or
 * text() reads it without changing it. Pictures come from a fixed image or are decoded from a
 * field on request, and are then placed in their box in millimetres.
 */
#include "Elements.h"

#include "ReportError.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"

#include <QFile>

#include <algorithm>

namespace platform::report {

using platform::data::DataSet;
using platform::data::Field;
using platform::data::FieldType;
using platform::data::Value;

// Raises on a missing dataset as well as on an unknown name, so callers may use dataSet freely
// once this has returned.
int PrintContext::fieldIndex(const QString& fieldName) const {
    if (!dataSet) throw ReportError(QStringLiteral("O campo %1 do relatório não tem conjunto de dados.").arg(fieldName));
    const Field* f = dataSet->FindField(fieldName);
    if (!f) throw ReportError(QStringLiteral("Field not found: %1").arg(fieldName));
    return f->Index();
}

Value PrintContext::value(const QString& fieldName) const {
    int index = fieldIndex(fieldName);
    // The default row of -1 and rows not fetched yet give a null value rather than an error.
    if (row < 0 || row >= dataSet->FetchedCount()) return Value();
    return dataSet->RowValue(row, index);
}

QString PrintContext::displayText(const QString& fieldName, const QString& displayFormat) const {
    int index = fieldIndex(fieldName);
    if (row < 0 || row >= dataSet->FetchedCount()) return QString();
    if (displayFormat.isEmpty()) return dataSet->RowDisplayText(row, index);
    const Value v = dataSet->RowValue(row, index);
    if (v.isNull()) return QString();
    // The mask applies to dates and numbers; a value of another type comes out as plain text.
    if (v.isDate()) return platform::data::formatDateTime(displayFormat, v.toDate());
    if (v.isNumber()) return platform::data::formatFloat(displayFormat, v.toDouble());
    return v.toString();
}

QString Memo::text(const PrintContext& ctx) const {
    return FieldName.isEmpty() ? Text : ctx.value(FieldName).toString();
}

QString SystemVariable::text(const PrintContext& ctx) const {
    auto pageText = [&](const QString& usual) {
        // Each arg() fills the lowest-numbered marker left, so "%1/%2" on page 3 of 12 gives
        // "3/12".
        return (Format.isEmpty() ? usual : Format).arg(ctx.pageNumber).arg(ctx.pageCount);
    };
    const auto printed = platform::data::DateTime::fromQDateTime(ctx.printed);
    switch (Variable) {
    case Kind::PageNumber: return (Format.isEmpty() ? QStringLiteral("%1") : Format).arg(ctx.pageNumber);
    case Kind::PageCount: return (Format.isEmpty() ? QStringLiteral("%1") : Format).arg(ctx.pageCount);
    case Kind::PageNumberOfCount: return pageText(QStringLiteral("%1/%2"));
    case Kind::PrintDate:
        return platform::data::formatDateTime(Format.isEmpty() ? QStringLiteral("dd/mm/yyyy") : Format, printed);
    case Kind::PrintTime:
        return platform::data::formatDateTime(Format.isEmpty() ? QStringLiteral("hh:nn:ss") : Format, printed);
    case Kind::PrintDateTime:
        return platform::data::formatDateTime(Format.isEmpty() ? QStringLiteral("dd/mm/yyyy hh:nn:ss") : Format,
                                              printed);
    }
    return QString();
}

void Aggregate::reset() {
    // The zero minimum and maximum are placeholders that add() overwrites with the first value.
    sum_ = min_ = max_ = 0;
    count_ = values_ = 0;
}

void Aggregate::add(const PrintContext& ctx) {
    // Counts the record before looking at the field, so records with a null field are in count_
    // but not in values_.
    ++count_;
    if (FieldName.isEmpty()) return;
    const Value v = ctx.value(FieldName);
    if (v.isNull()) return;
    const double d = v.toDouble();
    // Seeding from the first value keeps the initial 0 out: -5 and -2 give a maximum of -2.
    if (values_ == 0) min_ = max_ = d;
    min_ = std::min(min_, d);
    max_ = std::max(max_, d);
    sum_ += d;
    ++values_;
}

Value Aggregate::result() const {
    switch (Func) {
    // With 10 records of which 3 have a null field, this gives 7 when the field is named and 10
    // when it is not.
    case Function::Count: return Value(FieldName.isEmpty() ? count_ : values_);
    case Function::Sum: return Value(sum_);
    // Nulls do not lower the average: 10, null and 20 give 15.
    case Function::Average: return values_ ? Value(sum_ / double(values_)) : Value();
    case Function::Minimum: return values_ ? Value(min_) : Value();
    case Function::Maximum: return values_ ? Value(max_) : Value();
    }
    return Value();
}

QString Aggregate::text(const PrintContext& ctx) const {
    const Value v = result();
    if (v.isNull()) return QString();
    QString format = DisplayFormat;
    // A count is not in the field's unit, so it does not borrow the field's mask.
    if (format.isEmpty() && Func != Function::Count && !FieldName.isEmpty() && ctx.dataSet) {
        if (const Field* f = ctx.dataSet->FindField(FieldName)) format = f->DisplayFormat;
    }
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 prints as 0.3.
    if (format.isEmpty()) return v.isInteger() ? QString::number(v.toInt64()) : QString::number(v.toDouble(), 'g', 15);
    return platform::data::formatFloat(format, v.toDouble());
}

bool Picture::LoadFromFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    return LoadFromData(f.readAll());
}

bool Picture::LoadFromData(const QByteArray& bytes) {
    QImage img = QImage::fromData(bytes);
    // Decoding into a local first means a failed load keeps the picture already held.
    if (img.isNull()) return false;
    Image = img;
    return true;
}

// A field name takes precedence over the fixed Image, even when the record's field is null.
QImage Picture::image(const PrintContext& ctx) const {
    if (FieldName.isEmpty()) return Image;
    const Value v = ctx.value(FieldName);
    if (v.isNull()) return QImage();
    return QImage::fromData(v.toBytes());
}

QRectF Picture::target(const QRectF& box, const QImage& img) const {
    if (Mode == Fit::Stretch || img.isNull()) return box;
    QSizeF size = img.size();
    if (Mode == Fit::Natural) {
        // The picture's own size when it has one, shrunk to the box when larger.
        double dpmX = img.dotsPerMeterX() > 0 ? img.dotsPerMeterX() : 96 / 0.0254;
        double dpmY = img.dotsPerMeterY() > 0 ? img.dotsPerMeterY() : 96 / 0.0254;
        // Pixels over dots per metre, in millimetres: 96 pixels without a stored resolution make
        // 25.4 mm.
        size = QSizeF(img.width() / dpmX * 1000, img.height() / dpmY * 1000);
        // A picture that fits sits at the top left; a larger one falls through to be shrunk and
        // centred.
        if (size.width() <= box.width() && size.height() <= box.height()) return QRectF(box.topLeft(), size);
    }
    // A square picture in a 40 x 20 mm box becomes 20 x 20 mm, with 10 mm free on either side.
    size.scale(box.size(), Qt::KeepAspectRatio);
    return QRectF(box.left() + (box.width() - size.width()) / 2, box.top() + (box.height() - size.height()) / 2,
                  size.width(), size.height());
}

}  // namespace platform::report
