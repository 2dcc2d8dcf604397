// NOT BUILT YET: the members of the tax tabs, the batch tab and the cost distribution that the
// item form's opening, closing and value routines call. Each one below does nothing and checks
// nothing until its own tab is built; none of them may be counted as done. Two of them keep the
// old value an exit compares with, nothing more.

#include "invoices/U_NotasEntradaDetalheItem.h"

namespace invoices {

// Not built: the automatic grid insertion.
void TF_NotasEntradaDetalheItem::Verifica_Insercao_Automatica() {}
// Only the old value of the tax step of the discount and goods-value exits.
void TF_NotasEntradaDetalheItem::DBEdit12Enter(QObject*) { desconto_Old = num("PERCENTUAL_DESCONTO_ITEM"); }
void TF_NotasEntradaDetalheItem::DBEdit14Enter(QObject*) { valor_total_Old = num("VALOR_MERCADORIA"); }
// Not built: the highlighted ICMS, the exemption, the DIFAL tab and the monophasic fuel tab.
void TF_NotasEntradaDetalheItem::DBEdit51Exit(QObject*) {}
void TF_NotasEntradaDetalheItem::chkliberadifaliqClick(QObject*) {}
void TF_NotasEntradaDetalheItem::HabilitaIcmsDestacado(int) {}
void TF_NotasEntradaDetalheItem::HabilitaDesoneracao(platform::ui::DBEdit*, platform::ui::DBEdit*, double) {}
void TF_NotasEntradaDetalheItem::HabilitaAbaDifal() {}
void TF_NotasEntradaDetalheItem::AtualizaIcmsDestacado() {}
void TF_NotasEntradaDetalheItem::ConfiguraTributacaoMonofasica(bool) {}

}  // namespace invoices
