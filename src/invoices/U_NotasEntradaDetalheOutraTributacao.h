#pragma once
// One line of the invoice's other taxes and retentions.
// A record-edit form over a query of the invoice detail, created once by the detail and
// opened with AlteraRegistro on that query; its own fields and checks come with its tab.

#include "framework/C_DetailGrid2.h"

namespace invoices {

class TF_NotasEntradaDetalheOutraTributacao : public framework::TF_DetailGrid2 {
    Q_OBJECT
public:
    explicit TF_NotasEntradaDetalheOutraTributacao(QObject* owner = nullptr);
    ~TF_NotasEntradaDetalheOutraTributacao() override;
};

extern TF_NotasEntradaDetalheOutraTributacao* F_NotasEntradaDetalheOutraTributacao;

}  // namespace invoices
