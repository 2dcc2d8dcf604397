// The DIFAL of an incoming item, as NORVA_MAT.PKG_ITEM_ENTRADA computes it:
//   CALCULA_BASE_DIF_ALIQUOTA(forma, valor_mercadoria, diferencial, aliquota_origem,
//                             aliquota_interna, libera_base, base_digitada)
//     a typed base when libera_base = 1; single base ('U', or no form): the goods value;
//     double base ('D'): the goods value without the origin's ICMS, grossed up by the
//     internal rate: (valor - valor * origem / 100) / (1 - interna / 100).
//   CALCULA_VALOR_DIF_ALIQUOTA(forma, valor_mercadoria, base, diferencial, aliquota_interna,
//                              aliquota_origem)
//     single base: base * diferencial / 100; double base: base * interna / 100 less the
//     origin's ICMS, never below 0.
// Nulls count as 0; results are rounded to 2 decimals, halves away from zero. The gross-up
// has no meaning for an internal rate of 100% or more (its divisor is 0 or negative), so
// the double base refuses it with ORA-20001 instead of yielding an infinite base.

#include "erp/Erp.h"
#include "platform/data/Errors.h"

#include <cmath>

namespace erp {
namespace {

double numero(const platform::data::RoutineCall& c, std::size_t i)
{
    return i < c.argCount() && !c.arg(i).isNull() ? c.arg(i).toDouble() : 0.0;
}

bool baseDupla(const platform::data::RoutineCall& c)
{
    return c.argCount() > 0 && c.arg(0).toString().trimmed().toUpper() == QLatin1String("D");
}

double arredonda2(double v)
{
    return std::round(v * 100.0) / 100.0;
}

void install(Connection& conn)
{
    conn.routines().add("NORVA_MAT.PKG_ITEM_ENTRADA.CALCULA_BASE_DIF_ALIQUOTA", [](platform::data::RoutineCall& c) {
        const double valor = numero(c, 1), origem = numero(c, 3), interna = numero(c, 4);
        if (numero(c, 5) == 1) {
            c.result = Value(arredonda2(numero(c, 6)));
            return;
        }
        if (!baseDupla(c)) {
            c.result = Value(arredonda2(valor));
            return;
        }
        if (interna >= 100)
            platform::data::DatabaseError::raise(
                20001, QStringLiteral("Alíquota interna de ICMS deve ser menor que 100% para o cálculo do DIFAL "
                                      "por base dupla."));
        c.result = Value(arredonda2((valor - valor * origem / 100) / (1 - interna / 100)));
    });
    conn.routines().add("NORVA_MAT.PKG_ITEM_ENTRADA.CALCULA_VALOR_DIF_ALIQUOTA", [](platform::data::RoutineCall& c) {
        const double valor = numero(c, 1), base = numero(c, 2), diferencial = numero(c, 3);
        const double interna = numero(c, 4), origem = numero(c, 5);
        if (!baseDupla(c)) {
            c.result = Value(arredonda2(base * diferencial / 100));
            return;
        }
        const double difal = base * interna / 100 - valor * origem / 100;
        c.result = Value(arredonda2(difal > 0 ? difal : 0.0));
    });
}

const PackageRegistrar reg("NORVA_MAT.PKG_ITEM_ENTRADA.DIFAL", &install);

}  // namespace
}  // namespace erp
