// NOT BUILT YET: the cost distribution check that the item form's closing calls; it does
// nothing and checks nothing until its own tab is built and may not be counted as done. The two
// others keep the old value an exit compares with, nothing more.

#include "invoices/U_NotasEntradaDetalheItem.h"

namespace invoices {

// Not built: the item's cost distribution check.
void TF_NotasEntradaDetalheItem::Verifica_Rateio() {}
// Only the old value of the tax step of the discount and goods-value exits.
void TF_NotasEntradaDetalheItem::DBEdit12Enter(QObject*) { desconto_Old = num("PERCENTUAL_DESCONTO_ITEM"); }
void TF_NotasEntradaDetalheItem::DBEdit14Enter(QObject*) { valor_total_Old = num("VALOR_MERCADORIA"); }

}  // namespace invoices
