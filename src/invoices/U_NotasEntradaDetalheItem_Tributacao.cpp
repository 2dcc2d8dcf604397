// Two members of the item form that keep the old value an exit compares with, nothing more.

#include "invoices/U_NotasEntradaDetalheItem.h"

namespace invoices {

// Only the old value of the tax step of the discount and goods-value exits.
void TF_NotasEntradaDetalheItem::DBEdit12Enter(QObject*) { desconto_Old = num("PERCENTUAL_DESCONTO_ITEM"); }
void TF_NotasEntradaDetalheItem::DBEdit14Enter(QObject*) { valor_total_Old = num("VALOR_MERCADORIA"); }

}  // namespace invoices
