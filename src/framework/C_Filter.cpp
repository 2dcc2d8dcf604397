/*
 * Assembles the frame of a parameter dialog and leaves its input controls to heirs.
 * buildFilterToolBar creates the panel and then the bar inside it, handing both back through its
 * reference parameters. The constructor puts the two buttons on that bar, so the call has to come
 * first.
 */
#include "framework/C_Filter.h"

#include "framework/C_Form.h"

#include "platform/ui/AlignLayout.h"

namespace framework {

namespace ui = platform::ui;

void buildFilterToolBar(ui::Form& form, ui::Panel*& Panel_ToolBar, ui::ToolBar*& ToolBar1)
{
    form.KeyPreview = true;
    form.SetClientSize(420, 240);

    Panel_ToolBar = new ui::Panel(&form, QStringLiteral("Panel_ToolBar"));
    Panel_ToolBar->SetBevelOuter(ui::BevelKind::None);
    ui::setAlign(Panel_ToolBar, ui::Align::Top, 46);
    ToolBar1 = new ui::ToolBar(Panel_ToolBar, QStringLiteral("ToolBar1"));
    ui::setAlign(ToolBar1, ui::Align::Client);
}

TFilter::TFilter(QObject* owner, const QString& name) : Form(owner, name)
{
    SetCaption(QStringLiteral("Filter"));
    SetBorderStyle(ui::BorderStyle::Single);
    Position = ui::FormPosition::ScreenCenter;
    buildFilterToolBar(*this, Panel_ToolBar, ToolBar1);
    // The lambda calls a virtual method, so an heir's override runs without binding the button
    // again.
    B_OK = ToolBar1->AddButton(QStringLiteral("B_OK"), QStringLiteral("&OK"), QString(),
                               [this](QObject* s) { B_OKClick(s); });
    B_Cancela = ToolBar1->AddButton(QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"), QString(),
                                    [this](QObject* s) { B_CancelaClick(s); });
    OnKeyPress = [this](QObject* s, QChar& k) { FormKeyPress(s, k); };
}

void TFilter::B_OKClick(QObject*) { Close(); }

void TFilter::B_CancelaClick(QObject*) { Close(); }

// Enter stays with a memo here, whereas TFilter5 passes the mode that moves on.
void TFilter::FormKeyPress(QObject*, QChar& Key) { EnterMovesOn(*this, Key, EnterInMemo::TypesInMemo); }

}  // namespace framework
