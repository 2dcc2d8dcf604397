#pragma once
// What a band holds: texts (labels, data fields, memos, system variables, totals,
// computed texts), lines, shapes and pictures. Geometry is in millimetres relative to the
// band's top-left corner.

#include "PageModel.h"

#include "platform/data/Value.h"

#include <QImage>

#include <functional>

namespace platform::data {
class DataSet;
}

namespace platform::report {

class Band;
class Report;

// The record a band is printed for, and the page it goes on.
struct PrintContext {
    Report* report = nullptr;
    platform::data::DataSet* dataSet = nullptr;
    int row = -1;               // 0-based row of dataSet; -1: none
    int pageNumber = 0;
    int pageCount = 0;          // 0 while it is not known yet
    QDateTime printed;
    // Raises ReportError naming the field when there is no dataset or no such field.
    int fieldIndex(const QString& fieldName) const;
    platform::data::Value value(const QString& fieldName) const;
    QString displayText(const QString& fieldName, const QString& displayFormat = {}) const;
};

class Element {
public:
    virtual ~Element() = default;
    QString Name;
    QRectF Geometry;
    bool Visible = true;
    Band* band() const { return band_; }

private:
    friend class Band;
    Band* band_ = nullptr;
};

class TextElement : public Element {
public:
    ReportFont Font;
    Qt::Alignment Alignment = Qt::AlignLeft | Qt::AlignTop;
    bool WordWrap = false;      // break lines to the width
    bool Stretch = false;       // grow the band when the lines need more height
    QColor Background = Qt::transparent;
    virtual QString text(const PrintContext& ctx) const = 0;
    // Texts that depend on the page count are filled in when the layout is complete.
    virtual bool needsPageCount() const { return false; }
};

class Label : public TextElement {
public:
    QString Text;
    QString text(const PrintContext&) const override { return Text; }
};

// A field of the band's dataset, formatted by DisplayFormat or by the field's own.
class DataText : public TextElement {
public:
    QString FieldName;
    QString DisplayFormat;
    QString text(const PrintContext& ctx) const override { return ctx.displayText(FieldName, DisplayFormat); }
};

// A text that wraps and grows: the field's text, or Text when there is no field.
class Memo : public TextElement {
public:
    Memo() { WordWrap = true; Stretch = true; }
    QString FieldName;
    QString Text;
    QString text(const PrintContext& ctx) const override;
};

class SystemVariable : public TextElement {
public:
    enum class Kind { PageNumber, PageCount, PageNumberOfCount, PrintDate, PrintTime, PrintDateTime };
    Kind Variable = Kind::PageNumber;
    // Dates: a date mask ("dd/mm/yyyy hh:nn"). Pages: a text where %1 is the page number
    // and %2 the page count. Empty: the usual form.
    QString Format;
    QString text(const PrintContext& ctx) const override;
    bool needsPageCount() const override {
        return Variable == Kind::PageCount || Variable == Kind::PageNumberOfCount;
    }
};

// A total over the records of the band's dataset: of the group when it sits in a group
// header or footer, of the page in a page header or footer, of the master record in a
// sub-report, of the whole report elsewhere.
class Aggregate : public TextElement {
public:
    enum class Function { Sum, Count, Average, Minimum, Maximum };
    Function Func = Function::Sum;
    QString FieldName;          // Count without a field counts records
    QString DisplayFormat;      // empty: the field's own
    QString text(const PrintContext& ctx) const override;

    void reset();
    void add(const PrintContext& ctx);
    // Null when there is nothing to average or compare yet.
    platform::data::Value result() const;

private:
    double sum_ = 0;
    double min_ = 0, max_ = 0;
    std::int64_t count_ = 0;
    std::int64_t values_ = 0;
};

// A text computed by the report's own code when the band prints.
class CalcText : public TextElement {
public:
    std::function<QString(const PrintContext&)> OnGetText;
    QString text(const PrintContext& ctx) const override { return OnGetText ? OnGetText(ctx) : QString(); }
};

class Line : public Element {
public:
    // End points inside the band; Geometry is their bounding box.
    QPointF From, To;
    double Width = 0.2;
    QColor Color = Qt::black;
    bool StretchWithBand = false;   // a vertical line grows with a stretched band
};

class Shape : public Element {
public:
    double PenWidth = 0.2;
    QColor PenColor = Qt::black;
    QColor Fill = Qt::transparent;
    double Radius = 0;
    bool StretchWithBand = false;
};

class Picture : public Element {
public:
    enum class Fit { Stretch, KeepAspect, Natural };
    Fit Mode = Fit::KeepAspect;
    QImage Image;               // a fixed picture
    QString FieldName;          // or a picture read from a blob field (JPEG, PNG...)
    bool LoadFromFile(const QString& path);
    bool LoadFromData(const QByteArray& bytes);
    // The picture for this record; null when there is none.
    QImage image(const PrintContext& ctx) const;
    // Where the picture goes inside the element's box.
    QRectF target(const QRectF& box, const QImage& img) const;
};

}  // namespace platform::report
