#include "invoices/U_NotasEntradaDetalheTributacao.h"

namespace invoices {

TF_NotasEntradaDetalheTributacao* F_NotasEntradaDetalheTributacao = nullptr;

TF_NotasEntradaDetalheTributacao::TF_NotasEntradaDetalheTributacao(QObject* owner) : TF_DetailGrid5(owner, QStringLiteral("F_NotasEntradaDetalheTributacao"))
{
    SetCaption(QStringLiteral("Tributação"));
    B_Novo->setVisible(false);
}

TF_NotasEntradaDetalheTributacao::~TF_NotasEntradaDetalheTributacao()
{
    if (F_NotasEntradaDetalheTributacao == this) F_NotasEntradaDetalheTributacao = nullptr;
}

}  // namespace invoices
