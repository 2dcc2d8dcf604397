#include "framework/C_Filter5.h"

#include "framework/C_Filter.h"
#include "framework/C_Form.h"

#include "platform/ui/AlignLayout.h"
#include "platform/ui/Application.h"

#include <utility>

namespace framework {

namespace ui = platform::ui;

TFilter5::TFilter5(QObject* owner, const QString& name) : Form(owner, name)
{
    SetCaption(QStringLiteral("Filter5"));
    buildFilterToolBar(*this, Panel_ToolBar, ToolBar1);
    SpeedButton2 = ToolBar1->AddButton(QStringLiteral("SpeedButton2"), QStringLiteral("&OK"), QString(),
                                       [this](QObject* s) { SpeedButton2Click(s); });
    SpeedButton1 = ToolBar1->AddButton(QStringLiteral("SpeedButton1"), QStringLiteral("&Cancela"), QString(),
                                       [this](QObject* s) { SpeedButton1Click(s); });
    OnKeyPress = [this](QObject* s, QChar& k) { FormKeyPress(s, k); };
}

void TFilter5::SpeedButton2Click(QObject*)
{
    SetActiveControl(nullptr);
    SetModalResult(ui::mrOk);
}

void TFilter5::SpeedButton1Click(QObject*)
{
    SetActiveControl(nullptr);
    SetModalResult(ui::mrCancel);
}

void TFilter5::FormKeyPress(QObject*, QChar& Key)
{
    if (Key != QLatin1Char('\r') || !ActiveControl())
        return;
    // What the control left behind raises on its way out (its exit check) is not reported.
    // The focus moves through the window system, which hands such errors to the
    // application's handler rather than to this caller: that handler is quiet meanwhile.
    ui::Application& app = ui::application();
    struct Quiet {
        ui::Application& app;
        std::function<void(const std::exception&)> saved;
        ~Quiet() { app.OnException = std::move(saved); }
    } quiet{app, std::exchange(app.OnException, [](const std::exception&) {})};
    try {
        EnterMovesOn(*this, Key, EnterInMemo::MovesOn);
    } catch (const std::exception&) {
        Key = QChar();
    }
}

}  // namespace framework
