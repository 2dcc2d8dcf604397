#pragma once
// Copies a bar-code type with all its field positions to another bank, as a new type that
// is not that bank's default; the copy is one transaction.

#include "framework/C_Filter.h"

#include "platform/data/Query.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Controls.h"

namespace payables {

class TF_Copia_Config_Boleto : public framework::TFilter {
    Q_OBJECT
public:
    explicit TF_Copia_Config_Boleto(QObject* owner = nullptr);

    double codigoBancoOrigem = 0;
    double idTipoCodBarOrigem = 0;

    platform::data::Query& Q_ExecCopia = Own<platform::data::Query>("Q_ExecCopia");
    platform::ui::Label* L_BancoOrigem = nullptr;
    platform::ui::Label* L_TipoCodBarOrigem = nullptr;
    platform::ui::Edit* edtBanco = nullptr;
    platform::ui::SpeedButton* b_banco = nullptr;
    platform::ui::Label* Label36 = nullptr;

    void b_bancoClick(QObject* Sender);
    void edtBancoExit(QObject* Sender);
    void edtBancoKeyDown(QObject* Sender, int& Key);
    void B_OKClick(QObject* Sender) override;
};

extern TF_Copia_Config_Boleto* F_Copia_Config_Boleto;

}  // namespace payables
