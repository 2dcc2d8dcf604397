#include "invoices/U_NotasEntradaDetalheItemDevolucao.h"

namespace invoices {

TF_NotasEntradaDetalheItemDevolucao* F_NotasEntradaDetalheItemDevolucao = nullptr;

TF_NotasEntradaDetalheItemDevolucao::TF_NotasEntradaDetalheItemDevolucao(QObject* owner) : TF_DetailGrid5(owner, QStringLiteral("F_NotasEntradaDetalheItemDevolucao"))
{
    SetCaption(QStringLiteral("Item Devolução"));
    B_Novo->setVisible(false);
}

TF_NotasEntradaDetalheItemDevolucao::~TF_NotasEntradaDetalheItemDevolucao()
{
    if (F_NotasEntradaDetalheItemDevolucao == this) F_NotasEntradaDetalheItemDevolucao = nullptr;
}

}  // namespace invoices
