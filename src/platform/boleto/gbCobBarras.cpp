/*
 * Turns a string of digits into bars by having zint encode it and reading back the rectangles of
 * its vector image, scaled to whole modules. Intercalado2de5 builds on BarrasIntercalado2de5 and
 * adds the spaces between the bars. Bad input and zint errors leave as a DataError.
 */
#include "platform/boleto/gbCobBarras.h"

#include "platform/data/Errors.h"

#include <zint.h>

#include <cmath>
#include <memory>

namespace platform::boleto {

namespace {

struct LiberaSimbolo {
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};

// The symbology interleaves digits in pairs, so an odd count cannot be encoded as it stands.
bool soDigitosPares(const QString& d)
{
    if (d.isEmpty() || d.size() % 2 != 0) return false;
    for (const QChar c : d)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

}  // namespace

QVector<Barra> BarrasIntercalado2de5(const QString& digitos)
{
    if (!soDigitosPares(digitos))
        throw data::DataError(QStringLiteral("Código intercalado 2 de 5 inválido: \"%1\"").arg(digitos));
    // The deleter frees the symbol on the throwing paths too.
    std::unique_ptr<zint_symbol, LiberaSimbolo> s(ZBarcode_Create());
    if (!s) throw data::DataError(QStringLiteral("Código de barras: sem memória para o símbolo"));
    s->symbology = BARCODE_C25INTER;
    s->show_hrt = 0;
    s->output_options = BARCODE_NO_QUIET_ZONES;
    s->option_2 = 0;   // no check digit of the symbology: the 44 digits carry their own
    const QByteArray ascii = digitos.toLatin1();
    // zint's warnings lie below ZINT_ERROR and pass; from that value on the encoding failed.
    if (ZBarcode_Encode(s.get(), reinterpret_cast<const unsigned char*>(ascii.constData()), int(ascii.size())) >= ZINT_ERROR ||
        ZBarcode_Buffer_Vector(s.get(), 0) >= ZINT_ERROR || !s->vector)
        throw data::DataError(QStringLiteral("Código de barras: %1").arg(QString::fromLatin1(s->errtxt)));
    // zint's vector units are two per module.
    const double unidade = s->vector->width / std::max(1, s->width);
    QVector<Barra> barras;
    for (const zint_vector_rect* r = s->vector->rectangles; r; r = r->next)
        barras.push_back({int(std::lround(r->x / unidade)), int(std::lround(r->width / unidade))});
    return barras;
}

QVector<int> Intercalado2de5(const QString& digitos)
{
    QVector<int> run;
    int fim = 0;
    for (const Barra& b : BarrasIntercalado2de5(digitos)) {
        // Bars {0,1}, {2,1}, {4,3} become the run 1, 1, 1, 1, 3.
        if (b.inicio > fim) run << b.inicio - fim;
        run << b.largura;
        fim = b.inicio + b.largura;
    }
    return run;
}

}  // namespace platform::boleto
