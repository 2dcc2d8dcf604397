#pragma once
// The payment-date prompt the list creates with itself: it asks for the date whose payments
// a receipt prints. The receipts it will hold come with the receipt printing.

#include "framework/C_Filter.h"

#include "platform/ui/Controls.h"

namespace payables {

class TF_Titulo_Pagar_DataPagamento : public framework::TFilter {
    Q_OBJECT
public:
    explicit TF_Titulo_Pagar_DataPagamento(QObject* owner = nullptr);

    platform::ui::Label* Label2 = nullptr;
    platform::ui::DateEdit* data_pagamento = nullptr;
    // "N" from creation; the receipts' queries take it as their parameter lista_valor_liquidado.
    QString v_lista_valor_liquidado;
    double v_valor_titulo = 0;

    void FormCreate(QObject* Sender);
    // An empty date is refused and keeps the focus on the date.
    void B_OKClick(QObject* Sender) override;
};

}  // namespace payables
