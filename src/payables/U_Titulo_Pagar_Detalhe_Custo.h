#pragma once
// The cost-allocation dialog of a title's distribution rows. Only its shell exists here, as
// the title detail creates it: its rows, checks and save come with the distribution.

#include "framework/C_DetailGrid2.h"

namespace payables {

class TF_Titulo_Pagar_Detalhe_Custo : public framework::TF_DetailGrid2 {
public:
    explicit TF_Titulo_Pagar_Detalhe_Custo(QObject* owner = nullptr)
        : TF_DetailGrid2(owner, QStringLiteral("F_Titulo_Pagar_Detalhe_Custo"))
    {
        SetCaption(QString::fromUtf8("Distribuição Financeira"));
    }
};

extern TF_Titulo_Pagar_Detalhe_Custo* F_Titulo_Pagar_Detalhe_Custo;

}  // namespace payables
