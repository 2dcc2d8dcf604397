#pragma once
// The payment-date prompt the list creates with itself, and the payment receipts it holds:
// the queries over the titles of the receipt (NORVA.CLAUSULA_IN key 0) and the six
// layouts, laid out in code over the report platform.

#include "framework/C_Filter.h"

#include "platform/data/Query.h"
#include "platform/extenso/Extenso.h"
#include "platform/report/Report.h"
#include "platform/ui/Controls.h"

#include <memory>

namespace payables {

class TF_Titulo_Pagar_DataPagamento : public framework::TFilter {
    Q_OBJECT
public:
    explicit TF_Titulo_Pagar_DataPagamento(QObject* owner = nullptr);

    platform::ui::Label* Label2 = nullptr;
    platform::ui::DateEdit* data_pagamento = nullptr;
    platform::extenso::TExtenso Extenso1;
    // "N" from creation; the receipts' queries take it as their parameter lista_valor_liquidado.
    QString v_lista_valor_liquidado;
    double v_valor_titulo = 0;

    platform::data::Query& Q_Empresa_Report = Own<platform::data::Query>("Q_Empresa_Report");
    platform::data::Query& Q_Firma = Own<platform::data::Query>("Q_Firma");
    platform::data::Query& Q_Recibo = Own<platform::data::Query>("Q_Recibo");
    platform::data::Query& Q_Pagamento = Own<platform::data::Query>("Q_Pagamento");
    platform::data::Query& Q_HistoricoPagamento = Own<platform::data::Query>("Q_HistoricoPagamento");
    platform::data::Query& Q_FormaPagamento = Own<platform::data::Query>("Q_FormaPagamento");
    platform::data::Query& Q_Recibo_layoutA = Own<platform::data::Query>("Q_Recibo_layoutA");

    void FormCreate(QObject* Sender);
    // An empty date is refused and keeps the focus on the date.
    void B_OKClick(QObject* Sender) override;
    void Q_ReciboBeforeOpen();
    void Q_FormaPagamentoBeforeOpen();
    // The prompt's date when it is a plausible one (1970 to ten years ahead), else null.
    platform::data::Value DataDoRecibo() const;

    // The report of a layout ("LAYOUT_B" to "LAYOUT_F"; anything else is layout A), built
    // over the queries as they are open.
    platform::report::Report& MontaRecibo(const QString& Layout);
    // For layouts C and D: the amount and the payment phrase of the current payee.
    QString FrasePagamento();
    QStringList DescricoesPagamento();
    // The receipt last laid out; null before the first.
    platform::report::Report* UltimoRecibo() const { return recibo_.get(); }

private:
    std::unique_ptr<platform::report::Report> recibo_;
    void reabrePagamentos(double Fornecedor);
};

}  // namespace payables
