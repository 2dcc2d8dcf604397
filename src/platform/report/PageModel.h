#pragma once
// The pages a report produces, in millimetres and independent of any device: the layout
// decides every line break and position once, and the screen, the printer and the PDF
// writer only paint what is here. The same report therefore gives the same pages
// everywhere.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <variant>
#include <vector>

namespace platform::report {

constexpr double kMmPerInch = 25.4;
constexpr double kPtPerMm = 72.0 / kMmPerInch;
inline double mmToPt(double mm) { return mm * kPtPerMm; }
inline double ptToMm(double pt) { return pt / kPtPerMm; }

struct ReportFont {
    QString family = QStringLiteral("DejaVu Sans");
    double pointSize = 9;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QColor color = Qt::black;

    // Hinting is off so that advances scale linearly with the resolution.
    QFont toFont() const;
    friend bool operator==(const ReportFont&, const ReportFont&) = default;
};

// One or more lines, already broken by the layout; each line sits lineHeight below the
// previous one inside rect and is aligned horizontally within it.
struct TextItem {
    QRectF rect;
    ReportFont font;
    Qt::Alignment align = Qt::AlignLeft;
    QStringList lines;
    double lineHeight = 0;
    double hScale = 1.0;   // horizontal stretch of the glyphs (text-printer pitches)
    QString text() const { return lines.join(QLatin1Char('\n')); }
};

struct LineItem {
    QPointF p1, p2;
    double width = 0.2;    // 0: the thinnest line the device draws
    QColor color = Qt::black;
};

struct RectItem {
    QRectF rect;
    double penWidth = 0.2; // 0 with a transparent pen colour: no outline
    QColor pen = Qt::black;
    QColor fill = Qt::transparent;
    double radius = 0;
};

struct ImageItem {
    QRectF rect;
    QImage image;
};

using DrawItem = std::variant<TextItem, LineItem, RectItem, ImageItem>;

struct Page {
    std::vector<DrawItem> items;
    // The texts of the page's text items in drawing order, one entry per item.
    QStringList texts() const;
};

enum class Orientation { Portrait, Landscape };

struct PageFormat {
    QSizeF sizeMm{210, 297};
    static PageFormat a4(Orientation o = Orientation::Portrait);
    Orientation orientation() const {
        return sizeMm.width() > sizeMm.height() ? Orientation::Landscape : Orientation::Portrait;
    }
    friend bool operator==(const PageFormat&, const PageFormat&) = default;
};

struct Document {
    QString title;
    PageFormat format;
    std::vector<Page> pages;
    int pageCount() const { return int(pages.size()); }
    bool isEmpty() const { return pages.empty(); }
};

}  // namespace platform::report
