#pragma once
// One field position of a bar-code type: which column of the payment instruction receives
// which characters of the bar code or of the typed line. It edits the type form's position
// query; saving is the record-edit form's own.

#include "framework/C_DetailGrid2.h"

#include "platform/ui/Buttons.h"
#include "platform/ui/DataControls.h"

namespace payables {

class TF_Config_Boleto : public framework::TF_DetailGrid2 {
    Q_OBJECT
public:
    explicit TF_Config_Boleto(QObject* owner = nullptr);

    platform::ui::DBEdit* DBEdit1 = nullptr;   // ORDEM
    platform::ui::DBEdit* DBEdit2 = nullptr;   // NOME_CAMPO
    platform::ui::SpeedButton* B_Campo = nullptr;
    platform::ui::DBEdit* DBEdit3 = nullptr;   // DESCRICAO
    platform::ui::DBEdit* DBEdit4 = nullptr;   // POSICAO
    platform::ui::DBEdit* DBEdit5 = nullptr;   // TAMANHO
    platform::ui::DBRadioGroup* DBRadioGroup1 = nullptr;   // TIPO

    void FormShow(QObject* Sender);
    void DBEdit2Exit(QObject* Sender);
    void DBEdit2KeyDown(QObject* Sender, int& Key);
    void B_CampoClick(QObject* Sender);
};

extern TF_Config_Boleto* F_Config_Boleto;

}  // namespace payables
