#pragma once
// "Formulário de Confirmação": before a note is printed on a numbered form the user types its
// number; the action goes on only when it is the expected one.

#include "framework/C_Filter5.h"

#include "platform/ui/Controls.h"

namespace edoc_control {

class TF_eDocValidaNumeroNota : public framework::TFilter5 {
    Q_OBJECT
public:
    explicit TF_eDocValidaNumeroNota(QObject* owner = nullptr);

    void SpeedButton2Click(QObject* Sender) override;

    double v_numero_nota = 0;
    platform::ui::Edit* Edit1 = nullptr;
};

}  // namespace edoc_control
