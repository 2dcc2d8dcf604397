#include "PageRenderer.h"

#include "TextMetrics.h"

#include <QPaintDevice>
#include <QPainter>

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
                p_.drawText(at, line);
            } else {
                p_.save();
                p_.translate(at);
                p_.scale(t.hScale, 1.0);
                p_.drawText(QPointF(0, 0), line);
                p_.restore();
            }
        }
    }

    void operator()(const LineItem& l) {
        QPen pen(l.color, l.width * s_);
        pen.setCapStyle(Qt::FlatCap);
        if (l.width <= 0) pen.setWidth(0);
        p_.setPen(pen);
        p_.drawLine(px(l.p1), px(l.p2));
        penColor_ = QColor();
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

    void useFont(const ReportFont& f) {
        if (!haveFont_ || !(f.family == font_.family && f.pointSize == font_.pointSize && f.bold == font_.bold &&
                            f.italic == font_.italic && f.underline == font_.underline)) {
            QFont qf = f.toFont();
            qf.setPointSizeF(f.pointSize * fontFactor_);
            p_.setFont(qf);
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
    bool haveFont_ = false;
    QColor penColor_;
};

}  // namespace

void paintPage(QPainter& painter, const Page& page, double pxPerMm, QPointF originPx) {
    painter.save();
    Painter draw(painter, pxPerMm, originPx);
    for (const DrawItem& item : page.items) std::visit(draw, item);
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
