#pragma once
// The single window of the first generation: the toolbar frame with an exit button, Esc
// to close (through the popup menu's item), Enter to move on, and the name of the form
// shown last recorded in the global library.
//
// Heirs bind their own handlers and call the inherited ones explicitly.

#include "framework/C_Global_Form.h"

#include "platform/ui/Menus.h"

namespace framework {

// What Enter does in a memo of a form that moves on with Enter.
enum class EnterInMemo { MovesOn, TypesInMemo };

// Enter, seen by a form with key preview: in a data grid it goes to the next column, from
// the last back to the first, and stays in the grid; in a memo it moves on or types a new
// line, as asked; on any other control it moves to the next control. The key is swallowed
// whenever it moved something. Returns whether the key was Enter.
bool EnterMovesOn(platform::ui::Form& form, QChar& Key, EnterInMemo memo);

// The popup menu of a single window: Sair1 (Esc) clicks the exit button.
struct SingleFormParts {
    platform::ui::SpeedButton* B_Sair = nullptr;
    platform::ui::PopupMenu* PopupMenu3 = nullptr;
    platform::ui::MenuItem* Sair1 = nullptr;
};
SingleFormParts buildSingleForm(platform::ui::Form& form, platform::ui::ToolBar& toolBar, const QString& hint,
                                const QString& menuCaption);

class TF_Single_Form : public TF_Global_Form {
    Q_OBJECT
public:
    explicit TF_Single_Form(QObject* owner = nullptr, const QString& name = QStringLiteral("F_Single_Form"));

    platform::ui::SpeedButton* B_Sair = nullptr;
    platform::ui::PopupMenu* PopupMenu3 = nullptr;
    platform::ui::MenuItem* Sair1 = nullptr;

    virtual void FormCreate(QObject* Sender);
    virtual void FormShow(QObject* Sender);
    virtual void FormDestroy(QObject* Sender);
    virtual void Sair1Click(QObject* Sender);
    virtual void FormKeyPress(QObject* Sender, QChar& Key);
};

}  // namespace framework
