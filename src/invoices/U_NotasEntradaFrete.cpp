#include "invoices/U_NotasEntradaFrete.h"

namespace invoices {

TF_NotasEntradaFrete* F_NotasEntradaFrete = nullptr;

TF_NotasEntradaFrete::TF_NotasEntradaFrete(QObject* owner) : TF_DetailGrid2(owner, QStringLiteral("F_NotasEntradaFrete"))
{
    SetCaption(QStringLiteral("Rateio de Frete"));
    B_Novo->setVisible(false);
}

TF_NotasEntradaFrete::~TF_NotasEntradaFrete()
{
    if (F_NotasEntradaFrete == this) F_NotasEntradaFrete = nullptr;
}

}  // namespace invoices
