#pragma once
// What every control of the screens has besides its Qt widget: enter and exit handlers,
// key handlers, and (for data controls) a way to write pending typed text. The form calls
// these when the focus moves between its controls; see Form.
//
// Property helpers below work on any widget, so plain Qt widgets serve where the screens
// need nothing more.

#include "platform/ui/Guard.h"

#include <QChar>
#include <QString>

#include <functional>

class QWidget;
class QObject;

namespace platform::ui {

class PopupMenu;

// key: a Qt::Key; set it to 0 to swallow the key.
using KeyDownEvent = std::function<void(QObject* sender, int& key, Qt::KeyboardModifiers shift)>;
// key: the typed character ('\r' for Enter, '\x1b' for Esc); set it to QChar() to swallow
// it, or to another character to type that one instead.
using KeyPressEvent = std::function<void(QObject* sender, QChar& key)>;

class ControlEvents {
public:
    virtual ~ControlEvents() = default;
    Notify OnEnter;
    Notify OnExit;
    KeyDownEvent OnKeyDown;
    KeyPressEvent OnKeyPress;

    // Writes text typed but not yet stored into the control's field; raises when the field
    // refuses it. Controls without a field do nothing.
    virtual void commitEdit() {}
    // The form made the control its active one, or moved away from it (after commitEdit).
    virtual void controlEntered() {}
    virtual void controlExited() {}
};

// The events of w or of the nearest control around it (an editor inside a combo box).
ControlEvents* controlEvents(QWidget* w);

// Caption and hint of anything the screens caption: forms, labels, buttons, check boxes,
// group boxes, tab sheets, panels, menu items. Captions keep the '&' of the accelerator.
void setCaption(QObject* o, const QString& caption);
QString caption(const QObject* o);
void setHint(QObject* o, const QString& hint);
QString hint(const QObject* o);
// Sets a text property by the name the screens use ("Caption", "Hint", "Text"), or a
// Qt property of that name.
bool setTextProperty(QObject* o, const QString& property, const QString& value);

// A caption with its accelerator marks removed ("&Sair" -> "Sair", "&&" -> "&").
QString stripAccel(const QString& caption);

// The control can take the focus now: enabled and shown, up to its window.
bool canFocus(const QWidget* w);

// Position and size as the designer gives them.
void setBounds(QWidget* w, int left, int top, int width, int height);

// The popup menu of a control: shown on right click, and its shortcuts work while the
// focus is in the control or inside it.
void setPopupMenu(QWidget* w, PopupMenu* menu);
PopupMenu* popupMenu(const QWidget* w);

}  // namespace platform::ui
