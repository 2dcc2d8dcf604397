#pragma once
// Buttons and the toolbar they sit on.

#include "platform/ui/Control.h"

#include <QFrame>
#include <QPushButton>
#include <QToolButton>

class QHBoxLayout;

namespace platform::ui {

// A button that takes no focus, so the focused data control keeps its text until the handler
// asks for it. Flat on a toolbar, raised elsewhere.
class SpeedButton : public QToolButton {
    Q_OBJECT
public:
    explicit SpeedButton(QWidget* parent = nullptr, const QString& name = {}, const QString& caption = {},
                         const QString& hint = {});
    QString Caption() const { return text(); }
    void SetCaption(const QString& c) { setText(c); }
    QString Hint() const { return toolTip(); }
    void SetHint(const QString& h) { setToolTip(h); }
    Notify OnClick;
    // Runs the click handler, as a click would; exceptions reach the caller.
    void Click();
};

// A push button; its ModalResult, when set, becomes the form's on a click.
class Button : public QPushButton, public ControlEvents {
    Q_OBJECT
public:
    explicit Button(QWidget* parent = nullptr, const QString& name = {}, const QString& caption = {});
    QString Caption() const { return text(); }
    void SetCaption(const QString& c) { setText(c); }
    int ModalResult = 0;
    Notify OnClick;
    void Click();
};

// A divider between toolbar buttons; a named component of its own.
class Divider : public QFrame {
    Q_OBJECT
public:
    explicit Divider(QWidget* parent = nullptr, const QString& name = {});
};

class ToolBar : public QFrame {
    Q_OBJECT
public:
    explicit ToolBar(QWidget* parent = nullptr, const QString& name = {});
    // Adds a control after the ones already there.
    void Add(QWidget* w);
    SpeedButton* AddButton(const QString& name, const QString& caption, const QString& hint = {},
                           Notify onClick = {});
    Divider* AddDivider(const QString& name = {});
    // Button size and whether captions show under the images.
    void SetButtonSize(int width, int height);
    void SetShowCaptions(bool show);

private:
    QHBoxLayout* row_;
    int buttonWidth_ = 0, buttonHeight_ = 0;
    bool showCaptions_ = true;
};

}  // namespace platform::ui
