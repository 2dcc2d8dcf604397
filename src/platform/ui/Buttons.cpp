/*
 * Builds the buttons, dividers and toolbar of the screens on top of Qt's widgets. A user's click
 * arrives as Qt's clicked signal and goes through guarded to Click, which code may also call
 * directly, and from there to OnClick. The toolbar remembers its button size and caption setting,
 * applying them to the buttons it has and to those AddButton creates later.
 */
#include "platform/ui/Buttons.h"

#include "platform/ui/Form.h"

#include <QHBoxLayout>

namespace platform::ui {

SpeedButton::SpeedButton(QWidget* parent, const QString& name, const QString& caption, const QString& hint)
    : QToolButton(parent)
{
    setObjectName(name);
    setText(caption);
    setToolTip(hint);
    setFocusPolicy(Qt::NoFocus);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    connect(this, &QToolButton::clicked, this, guarded([this] { Click(); }));
}

void SpeedButton::Click() { fire(OnClick, this); }

Button::Button(QWidget* parent, const QString& name, const QString& caption) : QPushButton(caption, parent)
{
    setObjectName(name);
    // In a dialog Qt makes push buttons auto-default, so Enter could press one merely because it
    // has the focus.
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, guarded([this] { Click(); }));
}

void Button::Click()
{
    // The result is set before the handler runs, so OnClick can still put another one on the form.
    if (ModalResult != 0)
        if (Form* f = parentForm(this))
            f->SetModalResult(ModalResult);
    fire(OnClick, this);
}

Divider::Divider(QWidget* parent, const QString& name) : QFrame(parent)
{
    setObjectName(name);
    setFrameStyle(QFrame::VLine | QFrame::Sunken);
    setFixedWidth(8);
}

ToolBar::ToolBar(QWidget* parent, const QString& name) : QFrame(parent), row_(new QHBoxLayout(this))
{
    setObjectName(name);
    row_->setContentsMargins(2, 2, 2, 2);
    row_->setSpacing(0);
    // This stretch stays the last item and keeps the controls packed to the left.
    row_->addStretch(1);
}

void ToolBar::Add(QWidget* w)
{
    // Inserts just before the stretch: with two buttons the count is 3 and the new control goes to
    // index 2.
    row_->insertWidget(row_->count() - 1, w);
}

SpeedButton* ToolBar::AddButton(const QString& name, const QString& caption, const QString& hint, Notify onClick)
{
    auto* b = new SpeedButton(this, name, caption, hint);
    // Flat on the toolbar; elsewhere a speed button is drawn raised, as a button.
    b->setAutoRaise(true);
    b->OnClick = std::move(onClick);
    b->setToolButtonStyle(showCaptions_ ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
    // A width of 0 means no size was set, and the button keeps its natural one.
    if (buttonWidth_ > 0)
        b->setMinimumSize(buttonWidth_, buttonHeight_);
    Add(b);
    return b;
}

Divider* ToolBar::AddDivider(const QString& name)
{
    auto* d = new Divider(this, name);
    Add(d);
    return d;
}

void ToolBar::SetButtonSize(int width, int height)
{
    buttonWidth_ = width;
    buttonHeight_ = height;
    // Only direct children are touched; speed buttons inside a panel on the bar keep their size.
    for (auto* b : findChildren<SpeedButton*>(QString(), Qt::FindDirectChildrenOnly))
        b->setMinimumSize(width, height);
}

void ToolBar::SetShowCaptions(bool show)
{
    showCaptions_ = show;
    for (auto* b : findChildren<SpeedButton*>(QString(), Qt::FindDirectChildrenOnly))
        b->setToolButtonStyle(show ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
}

}  // namespace platform::ui
