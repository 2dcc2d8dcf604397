// NOT BUILT YET: the members of the tax tabs, the average cost, the batch tab and the cost
// distribution that the item form's opening, closing and value routines call. Each one
// below does nothing and checks nothing until its own tab is built; none of them may be
// counted as done. Two of them keep the old value an exit compares with, nothing more.

#include "invoices/U_NotasEntradaDetalheItem.h"

namespace invoices {

// Not built: the average unit cost and the credit boxes.
void TF_NotasEntradaDetalheItem::Valor_Unitario(QObject*) {}
// Not built: the tax situation logic; the item's situations are neither checked nor applied here.
void TF_NotasEntradaDetalheItem::verifica_situacao(const QString&, const QString&, const QString&, bool, bool, bool,
                                                   bool, bool, bool, bool, bool, bool, bool, bool)
{
}
// Not built: the item's cost distribution check.
void TF_NotasEntradaDetalheItem::Verifica_Rateio() {}
// Not built: the automatic grid insertion.
void TF_NotasEntradaDetalheItem::Verifica_Insercao_Automatica() {}
// Not built: entering the batch tab.
void TF_NotasEntradaDetalheItem::PageControl1Change(QObject*) {}
// Not built: the entry-unit look-up.
void TF_NotasEntradaDetalheItem::DBLookupComboBox2Exit(QObject*) {}
// Only the old value of the tax step of the discount and goods-value exits.
void TF_NotasEntradaDetalheItem::DBEdit12Enter(QObject*) { desconto_Old = num("PERCENTUAL_DESCONTO_ITEM"); }
void TF_NotasEntradaDetalheItem::DBEdit14Enter(QObject*) { valor_total_Old = num("VALOR_MERCADORIA"); }
// Not built: the box-quantity exit, the three situation exits, the liberation boxes, the
// material panels' order, the highlighted ICMS, the exemption, the DIFAL tab and the
// monophasic fuel tab.
void TF_NotasEntradaDetalheItem::DBEdit19Exit(QObject*) {}
void TF_NotasEntradaDetalheItem::DBEdit23Exit(QObject*) {}
void TF_NotasEntradaDetalheItem::DBEdit38Exit(QObject*) {}
void TF_NotasEntradaDetalheItem::DBEdit51Exit(QObject*) {}
void TF_NotasEntradaDetalheItem::chkLiberadoICMSClick(QObject*) {}
void TF_NotasEntradaDetalheItem::chkliberadifaliqClick(QObject*) {}
void TF_NotasEntradaDetalheItem::PosicionaPaineisMaterial() {}
void TF_NotasEntradaDetalheItem::HabilitaIcmsDestacado(int) {}
void TF_NotasEntradaDetalheItem::HabilitaDesoneracao(platform::ui::DBEdit*, platform::ui::DBEdit*, double) {}
void TF_NotasEntradaDetalheItem::HabilitaAbaDifal() {}
void TF_NotasEntradaDetalheItem::AtualizaIcmsDestacado() {}
void TF_NotasEntradaDetalheItem::ConfiguraTributacaoMonofasica(bool) {}

}  // namespace invoices
