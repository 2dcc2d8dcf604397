#pragma once
// The instalment dialog of a title, with the members the title detail sets before showing
// it. Only its shell exists here: generating the instalments comes with the dialog itself.

#include "platform/ui/Controls.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/Form.h"

namespace payables {

class TF_GerarParcelasContasPagar : public platform::ui::Form {
public:
    explicit TF_GerarParcelasContasPagar(QObject* owner = nullptr)
        : Form(owner, QStringLiteral("F_GerarParcelasContasPagar"))
    {
        SetCaption(QStringLiteral("Gerar Parcelas Contas Pagar"));
        Edit1 = new platform::ui::Edit(this, QStringLiteral("Edit1"));
        Label5 = new platform::ui::Label(this, QStringLiteral("Label5"));
        Label6 = new platform::ui::Label(this, QStringLiteral("Label6"));
        Label7 = new platform::ui::Label(this, QStringLiteral("Label7"));
        Label8 = new platform::ui::Label(this, QStringLiteral("Label8"));
        cxDateEdit1 = new platform::ui::DateEdit(this, QStringLiteral("cxDateEdit1"));
        DBText1 = new platform::ui::DBText(this, QStringLiteral("DBText1"));
        VelmarRadioGroup1 = new platform::ui::RadioGroup(this, QStringLiteral("VelmarRadioGroup1"));
    }

    platform::ui::Edit* Edit1;              // number of instalments
    platform::ui::Label* Label5;
    platform::ui::Label* Label6;
    platform::ui::Label* Label7;            // the title's value
    platform::ui::Label* Label8;
    platform::ui::DateEdit* cxDateEdit1;    // first due date
    platform::ui::DBText* DBText1;
    platform::ui::RadioGroup* VelmarRadioGroup1;
    // The key of the first instalment generated; 0 when none.
    double v_new_sequencial = 0;
};

extern TF_GerarParcelasContasPagar* F_GerarParcelasContasPagar;

}  // namespace payables
