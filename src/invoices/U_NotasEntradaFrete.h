#pragma once
// The invoices whose freight a freight invoice carries.
// A record-edit form over a query of the invoice detail, created once by the detail and
// opened with AlteraRegistro on that query; its own fields and checks come with its tab.

#include "framework/C_DetailGrid2.h"

namespace invoices {

class TF_NotasEntradaFrete : public framework::TF_DetailGrid2 {
    Q_OBJECT
public:
    explicit TF_NotasEntradaFrete(QObject* owner = nullptr);
    ~TF_NotasEntradaFrete() override;
};

extern TF_NotasEntradaFrete* F_NotasEntradaFrete;

}  // namespace invoices
