#pragma once
// The toolbar frame of the first generation: a white toolbar panel across the top with its
// bevel, an upper strip and an empty toolbar for the heirs' buttons.

#include "platform/ui/Buttons.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"

namespace framework {

// The toolbar panel both generations put across the top of their forms.
struct ToolBarFrame {
    platform::ui::Panel* Panel_ToolBar = nullptr;
    platform::ui::Bevel* Bevel_Panel = nullptr;
    platform::ui::Panel* Panel_TopToolBar = nullptr;
    platform::ui::ToolBar* ToolBar1 = nullptr;
};
ToolBarFrame buildToolBarFrame(platform::ui::Form& form);

class TF_Global_Form : public platform::ui::Form {
    Q_OBJECT
public:
    explicit TF_Global_Form(QObject* owner = nullptr, const QString& name = QStringLiteral("F_Global_Form"));

    platform::ui::Panel* Panel_ToolBar = nullptr;
    platform::ui::Bevel* Bevel_Panel = nullptr;
    platform::ui::Panel* Panel_TopToolBar = nullptr;
    platform::ui::ToolBar* ToolBar1 = nullptr;

    // Closes the form; heirs bind it to their exit button.
    virtual void B_SairClick(QObject* Sender);
};

}  // namespace framework
