#pragma once
// Asks for the text with which an invoice's divergences are written off. The caller reads
// Memo1 after OK.

#include "framework/C_Filter.h"

#include "platform/ui/Menus.h"

namespace invoices {

class TF_Consulta_Divergencia_Baixar : public framework::TFilter {
    Q_OBJECT
public:
    explicit TF_Consulta_Divergencia_Baixar(QObject* owner = nullptr);

    static constexpr int MaxLength = 250;

    platform::ui::Memo* Memo1 = nullptr;
    platform::ui::PopupMenu* PopupMenu1 = nullptr;
    platform::ui::MenuItem* Cancela1 = nullptr;

    void B_OKClick(QObject* Sender) override;
    void B_CancelaClick(QObject* Sender) override;

private:
    void limitaTexto();
    bool limiting_ = false;
};

}  // namespace invoices
