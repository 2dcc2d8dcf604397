/*
 * Builds the white toolbar panel across the top of a form and closes the form on request.
 * buildToolBarFrame sets the form's defaults and returns the parts, which the constructor copies
 * into its own fields. Heirs read ToolBar1 from there, so they can add buttons only once this
 * constructor has run.
 */
#include "framework/C_Global_Form.h"

#include "platform/ui/AlignLayout.h"
#include "platform/ui/Color.h"

namespace framework {

namespace ui = platform::ui;

ToolBarFrame buildToolBarFrame(ui::Form& form)
{
    form.SetCaption(QStringLiteral("<Inserir um Título>"));
    form.SetBorderStyle(ui::BorderStyle::Single);
    form.Position = ui::FormPosition::ScreenCenter;
    form.SetClientSize(640, 400);

    ToolBarFrame f;
    f.Panel_ToolBar = new ui::Panel(&form, QStringLiteral("Panel_ToolBar"));
    f.Panel_ToolBar->SetBevelOuter(ui::BevelKind::None);
    ui::setColor(f.Panel_ToolBar, ui::clWhite);
    // The heights share out the 46: 2 for the bevel at the bottom, 2 for the upper strip, and the
    // remaining 42 for the toolbar, which fills what is left.
    ui::setAlign(f.Panel_ToolBar, ui::Align::Top, 46);
    f.Bevel_Panel = new ui::Bevel(f.Panel_ToolBar, QStringLiteral("Bevel_Panel"));
    f.Bevel_Panel->SetShape(ui::BevelShape::BottomLine);
    ui::setAlign(f.Bevel_Panel, ui::Align::Bottom, 2);
    f.Panel_TopToolBar = new ui::Panel(f.Panel_ToolBar, QStringLiteral("Panel_TopToolBar"));
    f.Panel_TopToolBar->SetBevelOuter(ui::BevelKind::None);
    ui::setAlign(f.Panel_TopToolBar, ui::Align::Top, 2);
    f.ToolBar1 = new ui::ToolBar(f.Panel_ToolBar, QStringLiteral("ToolBar1"));
    ui::setAlign(f.ToolBar1, ui::Align::Client);
    return f;
}

TF_Global_Form::TF_Global_Form(QObject* owner, const QString& name) : Form(owner, name)
{
    const ToolBarFrame f = buildToolBarFrame(*this);
    Panel_ToolBar = f.Panel_ToolBar;
    Bevel_Panel = f.Bevel_Panel;
    Panel_TopToolBar = f.Panel_TopToolBar;
    ToolBar1 = f.ToolBar1;
}

void TF_Global_Form::B_SairClick(QObject*) { Close(); }

}  // namespace framework
