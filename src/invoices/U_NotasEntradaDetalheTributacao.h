#pragma once
// One tax line of the invoice's "Impostos" tab.
// A record-edit form over a query of the invoice detail, created once by the detail and
// opened with AlteraRegistro on that query; its own fields and checks come with its tab.

#include "framework/C_DetailGrid5.h"

namespace invoices {

class TF_NotasEntradaDetalheTributacao : public framework::TF_DetailGrid5 {
    Q_OBJECT
public:
    explicit TF_NotasEntradaDetalheTributacao(QObject* owner = nullptr);
    ~TF_NotasEntradaDetalheTributacao() override;
};

extern TF_NotasEntradaDetalheTributacao* F_NotasEntradaDetalheTributacao;

}  // namespace invoices
