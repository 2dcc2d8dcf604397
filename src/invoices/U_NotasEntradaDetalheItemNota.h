#pragma once
// One descriptive item of a cattle invoice without species items.
// A record-edit form over a query of the invoice detail, created once by the detail and
// opened with AlteraRegistro on that query; its own fields and checks come with its tab.

#include "framework/C_DetailGrid5.h"

namespace invoices {

class TF_NotasEntradaDetalheItemNota : public framework::TF_DetailGrid5 {
    Q_OBJECT
public:
    explicit TF_NotasEntradaDetalheItemNota(QObject* owner = nullptr);
    ~TF_NotasEntradaDetalheItemNota() override;
};

extern TF_NotasEntradaDetalheItemNota* F_NotasEntradaDetalheItemNota;

}  // namespace invoices
