#include "payables/U_Titulo_Pagar_DataPagamento.h"

#include "platform/data/Errors.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/Dialogs.h"

namespace payables {

namespace ui = platform::ui;

TF_Titulo_Pagar_DataPagamento::TF_Titulo_Pagar_DataPagamento(QObject* owner)
    : TFilter(owner, QStringLiteral("F_Titulo_Pagar_DataPagamento"))
{
    SetCaption(QStringLiteral("Informe a data"));
    SetClientSize(260, 110);
    Label2 = new ui::Label(this, QStringLiteral("Label2"), QStringLiteral("Data Pagamento"));
    ui::setBounds(Label2, 16, 58, 110, 16);
    data_pagamento = new ui::DateEdit(this, QStringLiteral("data_pagamento"));
    ui::setBounds(data_pagamento, 130, 54, 110, 24);
    Label2->SetFocusControl(data_pagamento);
    OnCreate = ui::method(this, &TF_Titulo_Pagar_DataPagamento::FormCreate);
}

void TF_Titulo_Pagar_DataPagamento::FormCreate(QObject*) { v_lista_valor_liquidado = QStringLiteral("N"); }

void TF_Titulo_Pagar_DataPagamento::B_OKClick(QObject* Sender)
{
    if (!data_pagamento->Date().isValid()) {
        ui::MessageDlg(QString::fromUtf8("Informe uma data válida !"), ui::MsgDlgType::Error, ui::mbOK);
        SetActiveControl(data_pagamento);
        throw platform::data::Abort();
    }
    SetModalResult(ui::mrOk);
    TFilter::B_OKClick(Sender);
}

}  // namespace payables
