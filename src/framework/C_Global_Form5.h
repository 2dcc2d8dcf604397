#pragma once
// The toolbar frame of the second generation: the first generation's toolbar panel with a
// white font and a separator strip inside the toolbar.

#include "framework/C_Global_Form.h"

namespace framework {

class TF_Global_Form5 : public platform::ui::Form {
    Q_OBJECT
public:
    explicit TF_Global_Form5(QObject* owner = nullptr, const QString& name = QStringLiteral("F_Global_Form5"));

    platform::ui::Panel* Panel_ToolBar = nullptr;
    platform::ui::Bevel* Bevel_Panel = nullptr;
    platform::ui::Panel* Panel_TopToolBar = nullptr;
    platform::ui::ToolBar* ToolBar1 = nullptr;
    platform::ui::Panel* Panel_Separator_1 = nullptr;

    // Closes the form; heirs bind it to their exit button.
    virtual void B_SairClick(QObject* Sender);
};

}  // namespace framework
