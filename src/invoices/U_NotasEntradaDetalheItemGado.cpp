#include "invoices/U_NotasEntradaDetalheItemGado.h"

namespace invoices {

TF_NotasEntradaDetalheItemEspecie* F_NotasEntradaDetalheItemEspecie = nullptr;

TF_NotasEntradaDetalheItemEspecie::TF_NotasEntradaDetalheItemEspecie(QObject* owner) : TF_DetailGrid5(owner, QStringLiteral("F_NotasEntradaDetalheItemEspecie"))
{
    SetCaption(QStringLiteral("Item Espécie"));
    B_Novo->setVisible(false);
}

TF_NotasEntradaDetalheItemEspecie::~TF_NotasEntradaDetalheItemEspecie()
{
    if (F_NotasEntradaDetalheItemEspecie == this) F_NotasEntradaDetalheItemEspecie = nullptr;
}

}  // namespace invoices
