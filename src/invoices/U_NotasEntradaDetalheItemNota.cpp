#include "invoices/U_NotasEntradaDetalheItemNota.h"

namespace invoices {

TF_NotasEntradaDetalheItemNota* F_NotasEntradaDetalheItemNota = nullptr;

TF_NotasEntradaDetalheItemNota::TF_NotasEntradaDetalheItemNota(QObject* owner) : TF_DetailGrid5(owner, QStringLiteral("F_NotasEntradaDetalheItemNota"))
{
    SetCaption(QStringLiteral("Item da Nota"));
    B_Novo->setVisible(false);
}

TF_NotasEntradaDetalheItemNota::~TF_NotasEntradaDetalheItemNota()
{
    if (F_NotasEntradaDetalheItemNota == this) F_NotasEntradaDetalheItemNota = nullptr;
}

}  // namespace invoices
