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

// The exit button and popup menu of a single window: Sair1 (Esc) clicks the exit button.
struct SingleFormParts {
    platform::ui::SpeedButton* B_Sair = nullptr;
    platform::ui::PopupMenu* PopupMenu3 = nullptr;
    platform::ui::MenuItem* Sair1 = nullptr;
};
SingleFormParts buildSingleForm(platform::ui::Form& form, platform::ui::ToolBar& toolBar, const QString& hint,
                                const QString& menuCaption);

// Builds the parts of a single window of either generation (both hold them as a base) and
// binds its handlers, which both generations name alike.
template <class SingleForm>
void bindSingleForm(SingleForm& form, const QString& hint, const QString& menuCaption)
{
    static_cast<SingleFormParts&>(form) = buildSingleForm(form, *form.ToolBar1, hint, menuCaption);

    form.OnCreate = [&form](QObject* s) { form.FormCreate(s); };
    form.OnShow = [&form](QObject* s) { form.FormShow(s); };
    form.OnDestroy = [&form](QObject* s) { form.FormDestroy(s); };
    form.OnKeyPress = [&form](QObject* s, QChar& k) { form.FormKeyPress(s, k); };
    form.B_Sair->OnClick = [&form](QObject* s) { form.B_SairClick(s); };
    form.Sair1->OnClick = [&form](QObject* s) { form.Sair1Click(s); };
}

class TF_Single_Form : public TF_Global_Form, public SingleFormParts {
    Q_OBJECT
public:
    explicit TF_Single_Form(QObject* owner = nullptr, const QString& name = QStringLiteral("F_Single_Form"));

    virtual void FormCreate(QObject* Sender);
    virtual void FormShow(QObject* Sender);
    virtual void FormDestroy(QObject* Sender);
    virtual void Sair1Click(QObject* Sender);
    virtual void FormKeyPress(QObject* Sender, QChar& Key);
};

}  // namespace framework
