#pragma once
// The occurrence dialog of a title. Only its shell exists here, as the title detail creates
// it: occurrences and their effects on the title come with the dialog.

#include "framework/C_DetailGrid2.h"

namespace payables {

class TF_Titulo_Pagar_Detalhe_Ocorrencia : public framework::TF_DetailGrid2 {
public:
    explicit TF_Titulo_Pagar_Detalhe_Ocorrencia(QObject* owner = nullptr)
        : TF_DetailGrid2(owner, QStringLiteral("F_Titulo_Pagar_Detalhe_Ocorrencia"))
    {
        SetCaption(QString::fromUtf8("Detalhes Ocorrências"));
    }
};

extern TF_Titulo_Pagar_Detalhe_Ocorrencia* F_Titulo_Pagar_Detalhe_Ocorrencia;

}  // namespace payables
