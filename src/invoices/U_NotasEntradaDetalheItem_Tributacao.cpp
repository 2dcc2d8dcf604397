// NOT BUILT YET: the members of the batch tab and the cost distribution that the item form's
// opening and closing call. Each one below does nothing and checks nothing until its own tab is
// built; none of them may be counted as done. Two of them keep the old value an exit compares
// with, nothing more.

#include "invoices/U_NotasEntradaDetalheItem.h"

namespace invoices {

// Not built: the item's cost distribution check.
void TF_NotasEntradaDetalheItem::Verifica_Rateio() {}
// Not built: entering the batch tab.
void TF_NotasEntradaDetalheItem::PageControl1Change(QObject*) {}
// Only the old value of the tax step of the discount and goods-value exits.
void TF_NotasEntradaDetalheItem::DBEdit12Enter(QObject*) { desconto_Old = num("PERCENTUAL_DESCONTO_ITEM"); }
void TF_NotasEntradaDetalheItem::DBEdit14Enter(QObject*) { valor_total_Old = num("VALOR_MERCADORIA"); }

}  // namespace invoices
