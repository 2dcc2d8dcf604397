#pragma once
// One customer-return item of the invoice.
// A record-edit form over a query of the invoice detail, created once by the detail and
// opened with AlteraRegistro on that query; its own fields and checks come with its tab.

#include "framework/C_DetailGrid5.h"

namespace invoices {

class TF_NotasEntradaDetalheItemDevolucao : public framework::TF_DetailGrid5 {
    Q_OBJECT
public:
    explicit TF_NotasEntradaDetalheItemDevolucao(QObject* owner = nullptr);
    ~TF_NotasEntradaDetalheItemDevolucao() override;
};

extern TF_NotasEntradaDetalheItemDevolucao* F_NotasEntradaDetalheItemDevolucao;

}  // namespace invoices
