#include "PageRenderer.h"

#include "TextMetrics.h"

#include <QGlyphRun>
#include <QPaintDevice>
#include <QPainter>
#include <QRawFont>

#include <cmath>

namespace platform::report {

namespace {

class Painter {
public:
    Painter(QPainter& p, double pxPerMm, QPointF origin) : p_(p), s_(pxPerMm), o_(origin) {
        QPaintDevice* dev = p.device();
        // A font's point size maps to pixels through the device's logical resolution;
        // this factor makes it map through our own scale instead.
        fontFactor_ = dev ? s_ * kMmPerInch / dev->logicalDpiY() : 1.0;
    }

    void operator()(const TextItem& t) {
        if (t.lines.isEmpty()) return;
        useFont(t.font);
        const double ascent = TextMetrics::ascent(t.font);
        const Qt::Alignment h = t.align & Qt::AlignHorizontal_Mask;
        for (int i = 0; i < t.lines.size(); ++i) {
            const QString& line = t.lines[i];
            if (line.isEmpty()) continue;
            double x = t.rect.left();
            if (h & (Qt::AlignRight | Qt::AlignHCenter)) {
                double w = TextMetrics::width(t.font, line) * t.hScale;
                x = (h & Qt::AlignRight) ? t.rect.right() - w : t.rect.left() + (t.rect.width() - w) / 2;
            }
            QPointF at = px(x, t.rect.top() + i * t.lineHeight + ascent);
            if (t.hScale == 1.0) {
                drawLine(at, line);
            } else {
                p_.save();
                p_.translate(at);
                p_.scale(t.hScale, 1.0);
                drawLine(QPointF(0, 0), line);
                p_.restore();
            }
        }
    }

    void operator()(const LineItem& l) {
        usePen(l);
        p_.drawLine(px(l.p1), px(l.p2));
    }

    // A fill with no outline and no rounding: rects of one such colour can share one path,
    // since opaque fills of a union look the same whatever their order.
    static bool bare(const RectItem& r) {
        return !(r.penWidth > 0 && r.pen.alpha() > 0) && r.radius <= 0 && r.fill.alpha() == 255;
    }
    static bool sameFill(const RectItem& first, const DrawItem& next) {
        const auto* r = std::get_if<RectItem>(&next);
        return r && bare(*r) && r->fill == first.fill;
    }
    static bool sameStroke(const LineItem& first, const DrawItem& next) {
        const auto* l = std::get_if<LineItem>(&next);
        return l && l->color == first.color && l->width == first.width;
    }

    void fills(const std::vector<DrawItem>& items, size_t from, size_t to) {
        QList<QRectF> rects;
        rects.reserve(qsizetype(to - from));
        for (size_t i = from; i < to; ++i) {
            const QRectF& r = std::get<RectItem>(items[i]).rect;
            rects.append(QRectF(px(r.topLeft()), px(r.bottomRight())));
        }
        p_.setPen(Qt::NoPen);
        p_.setBrush(std::get<RectItem>(items[from]).fill);
        p_.drawRects(rects.constData(), int(rects.size()));
        p_.setBrush(Qt::NoBrush);
        penColor_ = QColor();
    }

    void strokes(const std::vector<DrawItem>& items, size_t from, size_t to) {
        usePen(std::get<LineItem>(items[from]));
        QList<QLineF> lines;
        lines.reserve(qsizetype(to - from));
        for (size_t i = from; i < to; ++i) {
            const LineItem& l = std::get<LineItem>(items[i]);
            lines.append(QLineF(px(l.p1), px(l.p2)));
        }
        p_.drawLines(lines.constData(), int(lines.size()));
    }

    void operator()(const RectItem& r) {
        if (r.penWidth > 0 && r.pen.alpha() > 0) {
            QPen pen(r.pen, r.penWidth * s_);
            pen.setJoinStyle(Qt::MiterJoin);
            p_.setPen(pen);
        } else {
            p_.setPen(Qt::NoPen);
        }
        p_.setBrush(r.fill.alpha() > 0 ? QBrush(r.fill) : QBrush(Qt::NoBrush));
        QRectF rect(px(r.rect.topLeft()), px(r.rect.bottomRight()));
        if (r.radius > 0) p_.drawRoundedRect(rect, r.radius * s_, r.radius * s_);
        else p_.drawRect(rect);
        p_.setBrush(Qt::NoBrush);
        penColor_ = QColor();
    }

    void operator()(const ImageItem& i) {
        if (i.image.isNull()) return;
        p_.drawImage(QRectF(px(i.rect.topLeft()), px(i.rect.bottomRight())), i.image);
    }

private:
    QPointF px(double x, double y) const { return {o_.x() + x * s_, o_.y() + y * s_}; }
    QPointF px(QPointF mm) const { return px(mm.x(), mm.y()); }

    void usePen(const LineItem& l) {
        QPen pen(l.color, l.width * s_);
        pen.setCapStyle(Qt::FlatCap);
        if (l.width <= 0) pen.setWidth(0);
        p_.setPen(pen);
        penColor_ = QColor();
    }

    // A line of Latin letters the face has goes out as a run of the face's glyphs set at its
    // own advances, which with kerning and hinting off are the advances the layout measured
    // letter by letter (so no ligature either): that spares Qt's shaping of every line.
    // Anything else (marks, other scripts, letters from a fallback face, the soft hyphen Qt
    // hides, underlined text) is shaped as usual.
    void drawLine(QPointF at, const QString& line) {
        bool plain = raw_.isValid() && !font_.underline;
        for (QChar c : line) {
            const char16_t u = c.unicode();
            if (u < 0x20 || u >= 0x300 || u == 0xAD) {
                plain = false;
                break;
            }
        }
        QList<quint32> glyphs;
        if (plain) glyphs = raw_.glyphIndexesForString(line);
        if (!plain || glyphs.contains(0u)) {
            p_.drawText(at, line);
            return;
        }
        const QList<QPointF> advances = raw_.advancesForGlyphIndexes(glyphs, QRawFont::SeparateAdvances);
        QList<QPointF> positions;
        positions.reserve(glyphs.size());
        QPointF pen;
        for (const QPointF& a : advances) {
            positions.append(pen);
            pen += a;
        }
        QGlyphRun run;
        run.setRawFont(raw_);
        run.setGlyphIndexes(glyphs);
        run.setPositions(positions);
        p_.drawGlyphRun(at, run);
    }

    void useFont(const ReportFont& f) {
        if (!haveFont_ || !(f.family == font_.family && f.pointSize == font_.pointSize && f.bold == font_.bold &&
                            f.italic == font_.italic && f.underline == font_.underline)) {
            QFont qf = f.toFont();
            qf.setPointSizeF(f.pointSize * fontFactor_);
            p_.setFont(qf);
            raw_ = QRawFont::fromFont(p_.font());
            font_ = f;
            haveFont_ = true;
        }
        if (penColor_ != f.color) {
            p_.setPen(f.color);
            penColor_ = f.color;
        }
    }

    QPainter& p_;
    double s_;
    QPointF o_;
    double fontFactor_ = 1;
    ReportFont font_;
    QRawFont raw_;
    bool haveFont_ = false;
    QColor penColor_;
};

}  // namespace

void paintPage(QPainter& painter, const Page& page, double pxPerMm, QPointF originPx) {
    painter.save();
    Painter draw(painter, pxPerMm, originPx);
    const auto& items = page.items;
    for (size_t i = 0; i < items.size();) {
        // A run of like fills or like strokes (a bar code's bars, a dotted rule's dashes) goes
        // out as one path: a PDF then sets the state once and fills or strokes once.
        size_t fim = i + 1;
        if (const auto* r = std::get_if<RectItem>(&items[i]); r && Painter::bare(*r)) {
            while (fim < items.size() && Painter::sameFill(*r, items[fim])) ++fim;
            if (fim - i > 1) {
                draw.fills(items, i, fim);
                i = fim;
                continue;
            }
        } else if (const auto* l = std::get_if<LineItem>(&items[i]); l && l->color.alpha() == 255) {
            while (fim < items.size() && Painter::sameStroke(*l, items[fim])) ++fim;
            if (fim - i > 1) {
                draw.strokes(items, i, fim);
                i = fim;
                continue;
            }
        }
        std::visit(draw, items[i]);
        ++i;
    }
    painter.restore();
}

QImage renderPageImage(const Page& page, const PageFormat& format, double dpi) {
    const double pxPerMm = dpi / kMmPerInch;
    QImage img(std::max(1, int(std::lround(format.sizeMm.width() * pxPerMm))),
               std::max(1, int(std::lround(format.sizeMm.height() * pxPerMm))), QImage::Format_RGB32);
    int dpm = int(dpi / 0.0254 + 0.5);
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    paintPage(p, page, pxPerMm);
    return img;
}

}  // namespace platform::report
