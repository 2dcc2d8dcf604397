#include "invoices/U_NotasEntradaDetalheCusto.h"

namespace invoices {

TF_NotasEntradaDetalheCusto* F_NotasEntradaDetalheCusto = nullptr;

TF_NotasEntradaDetalheCusto::TF_NotasEntradaDetalheCusto(QObject* owner) : TF_DetailGrid2(owner, QStringLiteral("F_NotasEntradaDetalheCusto"))
{
    SetCaption(QStringLiteral("Detalhes Distribuição Financeira"));
    B_Novo->setVisible(false);
}

TF_NotasEntradaDetalheCusto::~TF_NotasEntradaDetalheCusto()
{
    if (F_NotasEntradaDetalheCusto == this) F_NotasEntradaDetalheCusto = nullptr;
}

}  // namespace invoices
