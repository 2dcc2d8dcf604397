#pragma once
// The payment-modality form of a title. Only its shell exists here, as the title detail
// creates it: banks, bar codes, tax payments and PIX come with the modality form.

#include "framework/C_DetailGrid2.h"

namespace payables {

class TF_Titulo_Pagar_Detalhe_Modalidade : public framework::TF_DetailGrid2 {
public:
    explicit TF_Titulo_Pagar_Detalhe_Modalidade(QObject* owner = nullptr)
        : TF_DetailGrid2(owner, QStringLiteral("F_Titulo_Pagar_Detalhe_Modalidade"))
    {
        SetCaption(QStringLiteral("Modalidade de Pagamento"));
    }
};

extern TF_Titulo_Pagar_Detalhe_Modalidade* F_Titulo_Pagar_Detalhe_Modalidade;

}  // namespace payables
