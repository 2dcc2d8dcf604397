/*
 * Reuses the first generation's toolbar frame, then turns the font white and puts a narrow strip
 * into the toolbar.
 */
#include "framework/C_Global_Form5.h"

#include "platform/ui/Color.h"

namespace framework {

namespace ui = platform::ui;

TF_Global_Form5::TF_Global_Form5(QObject* owner, const QString& name) : Form(owner, name)
{
    const ToolBarFrame f = buildToolBarFrame(*this);
    Panel_ToolBar = f.Panel_ToolBar;
    Bevel_Panel = f.Bevel_Panel;
    Panel_TopToolBar = f.Panel_TopToolBar;
    ToolBar1 = f.ToolBar1;
    ui::setFontColor(this, ui::clWhite);
    // Added during base construction, so it enters the toolbar before the exit button and other
    // buttons of the heirs.
    Panel_Separator_1 = new ui::Panel(ToolBar1, QStringLiteral("Panel_Separator_1"));
    Panel_Separator_1->SetBevelOuter(ui::BevelKind::None);
    Panel_Separator_1->setFixedWidth(4);
    ToolBar1->Add(Panel_Separator_1);
}

void TF_Global_Form5::B_SairClick(QObject*) { Close(); }

}  // namespace framework
