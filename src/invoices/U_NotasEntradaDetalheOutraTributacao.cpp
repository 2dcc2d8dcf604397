#include "invoices/U_NotasEntradaDetalheOutraTributacao.h"

namespace invoices {

TF_NotasEntradaDetalheOutraTributacao* F_NotasEntradaDetalheOutraTributacao = nullptr;

TF_NotasEntradaDetalheOutraTributacao::TF_NotasEntradaDetalheOutraTributacao(QObject* owner) : TF_DetailGrid2(owner, QStringLiteral("F_NotasEntradaDetalheOutraTributacao"))
{
    SetCaption(QStringLiteral("Outros Impostos"));
    B_Novo->setVisible(false);
}

TF_NotasEntradaDetalheOutraTributacao::~TF_NotasEntradaDetalheOutraTributacao()
{
    if (F_NotasEntradaDetalheOutraTributacao == this) F_NotasEntradaDetalheOutraTributacao = nullptr;
}

}  // namespace invoices
