#pragma once
// The printed form of a boleto, laid out once in millimetres (190 mm wide, the payer's
// receipt above the compensation slip) and drawn through a pen: into a band of the report
// layer for its PDF, printer and preview, or straight on a QPainter.

#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

namespace platform::report {
class Band;
}

namespace platform::boleto {

class Pincel {
public:
    virtual ~Pincel() = default;
    virtual void linha(double x1, double y1, double x2, double y2, double espessura) = 0;
    virtual void texto(const QRectF& caixa, const QString& texto, double pontos, bool negrito, Qt::Alignment alinhamento,
                       bool quebra) = 0;
    virtual void barra(const QRectF& caixa) = 0;
    virtual void imagem(const QRectF& caixa, const QImage& imagem) = 0;
};

// Elements of a report band.
class PincelBanda : public Pincel {
public:
    explicit PincelBanda(platform::report::Band& banda) : banda_(banda) {}
    void linha(double x1, double y1, double x2, double y2, double espessura) override;
    void texto(const QRectF& caixa, const QString& texto, double pontos, bool negrito, Qt::Alignment alinhamento,
               bool quebra) override;
    void barra(const QRectF& caixa) override;
    void imagem(const QRectF& caixa, const QImage& imagem) override;

private:
    platform::report::Band& banda_;
};

// Straight on a painter: pxPorMm device pixels per millimetre, the form's top left at origem
// (device pixels).
class PincelPainter : public Pincel {
public:
    PincelPainter(QPainter& painter, double pxPorMm, QPointF origem);
    void linha(double x1, double y1, double x2, double y2, double espessura) override;
    void texto(const QRectF& caixa, const QString& texto, double pontos, bool negrito, Qt::Alignment alinhamento,
               bool quebra) override;
    void barra(const QRectF& caixa) override;
    void imagem(const QRectF& caixa, const QImage& imagem) override;

private:
    QRectF px(const QRectF& mm) const;
    QPainter& p_;
    double s_;
    QPointF o_;
    double fonte_ = 1;
};

// The type of the form's texts: DejaVu Sans cut to what a boleto prints and registered once per
// process, so that each PDF embeds a small, uninstructed face; DejaVu Sans itself when the
// faces cannot be registered (the same outlines, only slower to embed).
QString FamiliaBoleto();

// Height of the form, mm.
constexpr double kAlturaBoleto = 270;
constexpr double kLarguraBoleto = 190;

}  // namespace platform::boleto
