#pragma once
// The attachment dialog of a title. Only its shell exists here, as the title detail creates
// it: storing and opening attachments come with the dialog.

#include "framework/C_DetailGrid2.h"

namespace payables {

class TF_Titulo_Pagar_Detalhe_Anexos : public framework::TF_DetailGrid2 {
public:
    explicit TF_Titulo_Pagar_Detalhe_Anexos(QObject* owner = nullptr)
        : TF_DetailGrid2(owner, QStringLiteral("F_Titulo_Pagar_Detalhe_Anexos"))
    {
        SetCaption(QString::fromUtf8("Título Pagar Detalhe Anexos"));
    }
};

extern TF_Titulo_Pagar_Detalhe_Anexos* F_Titulo_Pagar_Detalhe_Anexos;

}  // namespace payables
