#pragma once
// One row of the invoice's financial cost distribution.
// A record-edit form over a query of the invoice detail, created once by the detail and
// opened with AlteraRegistro on that query; its own fields and checks come with its tab.

#include "framework/C_DetailGrid2.h"

namespace invoices {

class TF_NotasEntradaDetalheCusto : public framework::TF_DetailGrid2 {
    Q_OBJECT
public:
    explicit TF_NotasEntradaDetalheCusto(QObject* owner = nullptr);
    ~TF_NotasEntradaDetalheCusto() override;
};

extern TF_NotasEntradaDetalheCusto* F_NotasEntradaDetalheCusto;

}  // namespace invoices
