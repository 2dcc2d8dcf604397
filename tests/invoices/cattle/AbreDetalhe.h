#pragma once
// The list's current invoice opened in its detail, as the list's double click does; `act`
// runs while the detail is shown.

#include "DetailFixture.h"

#include <functional>

namespace invoicetest {

inline bool abreDetalhe(DetailFixture& f, const std::function<void(invoices::TF_NotasEntradaDetalhe&)>& act)
{
    bool shown = false;
    f.dialogs.OnModal("F_NotasEntradaDetalhe", [&](platform::ui::Form&) {
        shown = true;
        f.detail->DBEdit_ChaveAcessoNFe->setEnabled(false);
        act(*f.detail);
    });
    f.detail->AlteraRegistro(f.nota());
    return shown;
}

}  // namespace invoicetest
