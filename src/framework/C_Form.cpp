/*
 * Gives a toolbar window its exit button, its Esc and Enter handling, and a record in U_NORVA of
 * the form shown last. The constructor calls bindSingleForm, which builds the parts and hangs the
 * handlers on the form's events. Esc then fires Sair1, which clicks B_Sair, so both ways out share
 * one path. ToolBar1 must exist before that call, which the base constructor ensures.
 */
#include "framework/C_Form.h"

#include "framework/U_NORVA.h"

#include "platform/ui/Application.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DBGrid.h"

namespace framework {

namespace ui = platform::ui;

bool EnterMovesOn(ui::Form& form, QChar& Key, EnterInMemo memo)
{
    if (Key != QLatin1Char('\r'))
        return false;
    QWidget* active = form.ActiveControl();
    if (auto* grid = qobject_cast<ui::DBGrid*>(active)) {
        grid->SelectNextColumn();
        Key = QChar();
        return true;
    }
    // The key is left untouched so the memo still receives it and breaks the line; true only
    // reports that Enter was seen.
    if (qobject_cast<ui::Memo*>(active) && memo == EnterInMemo::TypesInMemo)
        return true;
    Key = QChar();
    form.SelectNext(active);
    return true;
}

SingleFormParts buildSingleForm(ui::Form& form, ui::ToolBar& toolBar, const QString& hint, const QString& menuCaption)
{
    // Replaces the Single border set by buildToolBarFrame.
    form.SetBorderStyle(ui::BorderStyle::Sizeable);
    form.setWindowFlags((form.windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                         | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
                        & ~Qt::WindowMaximizeButtonHint);
    form.KeyPreview = true;

    SingleFormParts p;
    p.B_Sair = toolBar.AddButton(QStringLiteral("B_Sair"), QStringLiteral("&Sair"), hint);
    p.PopupMenu3 = new ui::PopupMenu(&form, QStringLiteral("PopupMenu3"));
    p.Sair1 = p.PopupMenu3->Add(QStringLiteral("Sair1"), menuCaption, QStringLiteral("Esc"));
    form.SetPopupMenu(p.PopupMenu3);
    return p;
}

TF_Single_Form::TF_Single_Form(QObject* owner, const QString& name) : TF_Global_Form(owner, name)
{
    bindSingleForm(*this, QStringLiteral("Cerra la pantalla"), QStringLiteral("&Salir"));
}

void TF_Single_Form::FormCreate(QObject*)
{
    // Queued events are handled first, so code they run still finds FormCriado as it was.
    ui::application().ProcessMessages();
    U_NORVA::FormCriado = true;
}

void TF_Single_Form::FormShow(QObject*) { U_NORVA::FormAtivo = Name(); }

void TF_Single_Form::FormDestroy(QObject*) { U_NORVA::FormAtivo.clear(); }

void TF_Single_Form::Sair1Click(QObject*) { B_Sair->Click(); }

void TF_Single_Form::FormKeyPress(QObject*, QChar& Key) { EnterMovesOn(*this, Key, EnterInMemo::MovesOn); }

}  // namespace framework
