#pragma once
// The Interleaved 2 of 5 symbol of a boleto's 44 digits, encoded by zint (wide elements three
// narrow modules, no check digit of the symbology, no quiet zones: the form leaves its own).

#include <QString>
#include <QVector>

namespace platform::boleto {

// One bar: where it starts and how wide it is, in narrow modules from the symbol's left.
struct Barra {
    int inicio = 0;
    int largura = 0;
};

// The bars of the symbol with its start and stop codes. An odd count or anything that is not
// a digit raises a DataError (a symbol padded on a guess would not be the title's).
QVector<Barra> BarrasIntercalado2de5(const QString& digitos);
// The same symbol as the run of bar and space widths, starting with a bar.
QVector<int> Intercalado2de5(const QString& digitos);

}  // namespace platform::boleto
