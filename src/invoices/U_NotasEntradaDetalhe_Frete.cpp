// The "Rateio de Frete" tab of the invoice detail: the invoices whose freight the freight
// invoice carries, one link re-pointed at a time through its dialog, and the freight-modality
// list of the transport panel by the company's NF-e layout version.

#include "invoices/U_NotasEntradaDetalhe.h"

#include "invoices/U_NotasEntradaFrete.h"

#include "platform/data/Errors.h"
#include "platform/ui/AlignLayout.h"

namespace invoices {

namespace data = platform::data;
namespace ui = platform::ui;

void TF_NotasEntradaDetalhe::LigaFrete()
{
    ui::setAlign(DBGrid6, ui::Align::None);
    ui::setBounds(DBGrid6, 4, 4, 680, 390);
    DBGrid6->AddColumn(QStringLiteral("ESPECIE"), QStringLiteral("Esp."), 40);
    DBGrid6->AddColumn(QStringLiteral("NOTA_ENTRADA"), QStringLiteral("Nota Entrada"), 90);
    DBGrid6->AddColumn(QStringLiteral("SERIE"), QStringLiteral("Sér."), 40);
    DBGrid6->AddColumn(QStringLiteral("CODIGO_FORNECEDOR"), QStringLiteral("Fornecedor"), 80);
    DBGrid6->AddColumn(QStringLiteral("RAZAO_SOCIAL"), QStringLiteral("Razão Social"), 300);
    DBGrid6->AddColumn(QStringLiteral("VALOR_TOTAL"), QStringLiteral("Valor"), 100);
    DBGrid6->ColumnsChanged();
    b_modifica_frete = new ui::SpeedButton(TabSheet5, QStringLiteral("b_modifica_frete"), QStringLiteral("Modifica"),
                                           QStringLiteral("Modifica registro "));
    ui::setBounds(b_modifica_frete, 690, 4, 80, 26);
    b_modifica_frete->OnClick = ui::method(this, &TF_NotasEntradaDetalhe::b_modifica_freteClick);
    // The grid menu's change entry has no action of its own; its add and delete are hidden.
    for (QAction* a : PopupMenu6->actions())
        if (auto* m = qobject_cast<ui::MenuItem*>(a)) m->SetCaption(QStringLiteral("Modifica"));
    Q_Frete_Nota.AfterOpen = [this](data::DataSet& ds) { Q_Frete_NotaAfterOpen(ds); };
    Q_ModalidadeFrete.BeforeOpen = [this](data::DataSet& ds) { Q_ModalidadeFreteBeforeOpen(ds); };
}

void TF_NotasEntradaDetalhe::Q_Frete_NotaAfterOpen(data::DataSet& ds)
{
    if (data::Field* f = ds.FindField(QStringLiteral("VALOR_TOTAL"))) f->DisplayFormat = QStringLiteral("###,###,##0.00");
    b_modifica_frete->setEnabled(!ds.IsEmpty());
}

void TF_NotasEntradaDetalhe::b_modifica_freteClick(QObject*)
{
    TF_NotasEntradaFrete* dlg = F_NotasEntradaFrete;
    if (!dlg) throw data::DataError(QStringLiteral("F_NotasEntradaFrete: not created"));
    if (!Q_Frete_Nota.Active() || Q_Frete_Nota.IsEmpty()) return;
    dlg->Vincula(*this);
    dlg->AlteraRegistro(Q_Frete_Nota);
    ReabreNota(Q_Frete_Nota, QStringLiteral("sequencial_nota_entrada"));
}

void TF_NotasEntradaDetalhe::Q_ModalidadeFreteBeforeOpen(data::DataSet&)
{
    Q_ModalidadeFrete.ParamByName(QStringLiteral("VERSAO_XML_NFE"))
        .SetAsString(Q_Parametros.Active() && !Q_Parametros.IsEmpty()
                         ? Q_Parametros.FieldByName(QStringLiteral("VERSAO_XML_NFE")).AsString()
                         : QString());
}

}  // namespace invoices
