// The members of the tax tabs, the average cost, the batches and the distribution that the
// item form's opening and value routines call. Each tab's own file gives them their rules;
// until then they leave the item as it is.

#include "invoices/U_NotasEntradaDetalheItem.h"

namespace invoices {

void TF_NotasEntradaDetalheItem::Verifica_Rateio() {}
void TF_NotasEntradaDetalheItem::Verifica_Insercao_Automatica() {}
void TF_NotasEntradaDetalheItem::PageControl1Change(QObject*) {}
void TF_NotasEntradaDetalheItem::DBEdit12Enter(QObject*) { desconto_Old = num("PERCENTUAL_DESCONTO_ITEM"); }
void TF_NotasEntradaDetalheItem::DBEdit14Enter(QObject*) { valor_total_Old = num("VALOR_MERCADORIA"); }
void TF_NotasEntradaDetalheItem::DBEdit51Exit(QObject*) {}
void TF_NotasEntradaDetalheItem::chkliberadifaliqClick(QObject*) {}
void TF_NotasEntradaDetalheItem::HabilitaIcmsDestacado(int) {}
void TF_NotasEntradaDetalheItem::HabilitaDesoneracao(platform::ui::DBEdit*, platform::ui::DBEdit*, double) {}
void TF_NotasEntradaDetalheItem::HabilitaAbaDifal() {}
void TF_NotasEntradaDetalheItem::AtualizaIcmsDestacado() {}
void TF_NotasEntradaDetalheItem::ConfiguraTributacaoMonofasica(bool) {}
double TF_NotasEntradaDetalheItem::RetornaSequencialProduto(double) { return 0; }

}  // namespace invoices
