#pragma once
// The parameter dialog of the second generation: OK and Cancel first make the focused data
// control write what was typed into its field, then end the dialog with their result.

#include "platform/ui/Buttons.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"

namespace framework {

class TFilter5 : public platform::ui::Form {
    Q_OBJECT
public:
    explicit TFilter5(QObject* owner = nullptr, const QString& name = QStringLiteral("Filter5"));

    platform::ui::Panel* Panel_ToolBar = nullptr;
    platform::ui::ToolBar* ToolBar1 = nullptr;
    platform::ui::SpeedButton* SpeedButton2 = nullptr;   // "&OK"
    platform::ui::SpeedButton* SpeedButton1 = nullptr;   // "&Cancela"

    virtual void SpeedButton2Click(QObject* Sender);
    virtual void SpeedButton1Click(QObject* Sender);
    virtual void FormKeyPress(QObject* Sender, QChar& Key);
};

}  // namespace framework
