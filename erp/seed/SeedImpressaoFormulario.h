#pragma once
// Demo data of the notes printed on pre-printed forms: company 5, which issues no NF-e, with a
// graphic layout and a text (matrix printer) layout, an order category for each and one
// without a layout, and its notes: two in typing on the two layouts, one already printed, and
// one in typing whose category has no layout.

#include "erp/Erp.h"

namespace erp {

constexpr int kFormularioEmpresa = 5;
constexpr int kLayoutFormularioGrafico = 1, kLayoutFormularioTexto = 2;
// The categories: the graphic layout's, the text layout's, and one without a layout.
constexpr int kCategoriaFormularioGrafico = 9961, kCategoriaFormularioTexto = 9962, kCategoriaSemLayout = 9963;
// The notes, numbered 501, 502, 500 and 503.
constexpr int kNotaFormularioGrafico = 995961, kNotaFormularioTexto = 995962, kNotaFormularioImpressa = 995963,
              kNotaFormularioSemLayout = 995964;

void seedImpressaoFormulario(Connection& conn);

}  // namespace erp
