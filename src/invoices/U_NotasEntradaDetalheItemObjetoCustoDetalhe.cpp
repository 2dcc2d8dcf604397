#include "invoices/U_NotasEntradaDetalheItemObjetoCustoDetalhe.h"

namespace invoices {

TF_NotasEntradaDetalheItemObjetoCustoDetalhe* F_NotasEntradaDetalheItemObjetoCustoDetalhe = nullptr;

TF_NotasEntradaDetalheItemObjetoCustoDetalhe::TF_NotasEntradaDetalheItemObjetoCustoDetalhe(QObject* owner)
    : TF_DetailGrid2(owner, QStringLiteral("F_NotasEntradaDetalheItemObjetoCustoDetalhe"))
{
    SetCaption(QStringLiteral("Detalhes da Distribuição Financeira"));
    B_Novo->setVisible(false);
}

TF_NotasEntradaDetalheItemObjetoCustoDetalhe::~TF_NotasEntradaDetalheItemObjetoCustoDetalhe()
{
    if (F_NotasEntradaDetalheItemObjetoCustoDetalhe == this) F_NotasEntradaDetalheItemObjetoCustoDetalhe = nullptr;
}

}  // namespace invoices
