#pragma once
// The parameter dialog of the first generation: an OK and a Cancel button that both close
// the dialog. Closing a modal dialog gives Cancel; an heir that wants OK sets the modal
// result in its own OK handler.

#include "platform/ui/Buttons.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"

namespace framework {

// What the parameter dialogs of both generations share: key preview, the size, and the tool
// bar across the top that takes their OK and Cancel buttons.
void buildFilterToolBar(platform::ui::Form& form, platform::ui::Panel*& Panel_ToolBar, platform::ui::ToolBar*& ToolBar1);

class TFilter : public platform::ui::Form {
    Q_OBJECT
public:
    explicit TFilter(QObject* owner = nullptr, const QString& name = QStringLiteral("Filter"));

    platform::ui::Panel* Panel_ToolBar = nullptr;
    platform::ui::ToolBar* ToolBar1 = nullptr;
    platform::ui::SpeedButton* B_OK = nullptr;
    platform::ui::SpeedButton* B_Cancela = nullptr;

    virtual void B_OKClick(QObject* Sender);
    virtual void B_CancelaClick(QObject* Sender);
    virtual void FormKeyPress(QObject* Sender, QChar& Key);
};

}  // namespace framework
