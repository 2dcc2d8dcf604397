#pragma once
// One row of an item's cost distribution, edited over the item form's distribution query.
// Created once by the item form, which owns it.

#include "framework/C_DetailGrid2.h"

namespace invoices {

class TF_NotasEntradaDetalheItemObjetoCustoDetalhe : public framework::TF_DetailGrid2 {
    Q_OBJECT
public:
    explicit TF_NotasEntradaDetalheItemObjetoCustoDetalhe(QObject* owner = nullptr);
    ~TF_NotasEntradaDetalheItemObjetoCustoDetalhe() override;
};

extern TF_NotasEntradaDetalheItemObjetoCustoDetalhe* F_NotasEntradaDetalheItemObjetoCustoDetalhe;

}  // namespace invoices
