/*
 * Implements the two pens that draw a form given in millimetres. PincelBanda adds elements to a
 * report band and leaves the coordinates as they are, while PincelPainter scales and shifts them
 * to device pixels and paints at once. Both take their typeface from FamiliaBoleto.
 */
#include "platform/boleto/gbCobLayout.h"

#include "platform/report/Band.h"
#include "platform/report/PageModel.h"

#include <QFontDatabase>
#include <QPaintDevice>
#include <QPainter>

namespace platform::boleto {

namespace report = platform::report;

QString FamiliaBoleto()
{
    // The static initialiser runs once, so the fonts are registered on the first call and the
    // result is reused.
    static const QString familia = [] {
        const int normal = QFontDatabase::addApplicationFont(QStringLiteral(":/boleto/NorvaBoletoSans.ttf"));
        const int negrito = QFontDatabase::addApplicationFont(QStringLiteral(":/boleto/NorvaBoletoSans-Bold.ttf"));
        const QStringList familias = QFontDatabase::applicationFontFamilies(normal);
        // Both faces must load; if one fails, the report layer's default family serves for normal
        // and bold alike.
        if (negrito < 0 || familias.isEmpty()) return report::ReportFont().family;
        return familias.first();
    }();
    return familia;
}

void PincelBanda::linha(double x1, double y1, double x2, double y2, double espessura)
{
    banda_.AddLine({x1, y1}, {x2, y2}, espessura);
}

void PincelBanda::texto(const QRectF& caixa, const QString& texto, double pontos, bool negrito, Qt::Alignment alinhamento,
                        bool quebra)
{
    report::Label& l = banda_.AddLabel(caixa, texto);
    l.Font.family = FamiliaBoleto();
    l.Font.pointSize = pontos;
    l.Font.bold = negrito;
    l.Alignment = alinhamento;
    l.WordWrap = quebra;
}

void PincelBanda::barra(const QRectF& caixa)
{
    report::Shape& s = banda_.AddShape(caixa);
    // No outline: a stroke around the box would widen the bar and narrow the spaces beside it.
    s.PenWidth = 0;
    s.PenColor = Qt::transparent;
    s.Fill = Qt::black;
}

void PincelBanda::imagem(const QRectF& caixa, const QImage& imagem)
{
    banda_.AddPicture(caixa).Image = imagem;
}

// At 8 pixels per mm on a 96 dpi device the font factor is 8 * 25.4 / 96 = 2.117, so 10 points are
// set as 21.17 and come out 28.2 pixels high, which is 10/72 inch at that scale. Without a device
// the factor stays 1.
PincelPainter::PincelPainter(QPainter& painter, double pxPorMm, QPointF origem) : p_(painter), s_(pxPorMm), o_(origem)
{
    // Point sizes through our own scale, not the device's logical resolution.
    if (QPaintDevice* d = painter.device()) fonte_ = s_ * report::kMmPerInch / d->logicalDpiY();
}

QRectF PincelPainter::px(const QRectF& mm) const
{
    return {o_.x() + mm.x() * s_, o_.y() + mm.y() * s_, mm.width() * s_, mm.height() * s_};
}

void PincelPainter::linha(double x1, double y1, double x2, double y2, double espessura)
{
    QPen pen(Qt::black, espessura * s_);
    // A flat cap ends the line at its coordinates; Qt's default square cap would lengthen it by
    // half its thickness at both ends.
    pen.setCapStyle(Qt::FlatCap);
    p_.setPen(pen);
    p_.drawLine(QPointF(o_.x() + x1 * s_, o_.y() + y1 * s_), QPointF(o_.x() + x2 * s_, o_.y() + y2 * s_));
}

void PincelPainter::texto(const QRectF& caixa, const QString& texto, double pontos, bool negrito, Qt::Alignment alinhamento,
                          bool quebra)
{
    report::ReportFont f;
    f.family = FamiliaBoleto();
    f.pointSize = pontos;
    f.bold = negrito;
    QFont qf = f.toFont();
    qf.setPointSizeF(pontos * fonte_);
    p_.setFont(qf);
    p_.setPen(Qt::black);
    p_.drawText(px(caixa), int(alinhamento) | (quebra ? Qt::TextWordWrap : 0), texto);
}

void PincelPainter::barra(const QRectF& caixa) { p_.fillRect(px(caixa), Qt::black); }

void PincelPainter::imagem(const QRectF& caixa, const QImage& imagem)
{
    if (!imagem.isNull()) p_.drawImage(px(caixa), imagem);
}

}  // namespace platform::boleto
