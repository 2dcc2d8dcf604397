#pragma once
// Popup menus and their items. An item's shortcut works while the focus is in the form or
// control the menu belongs to (see setPopupMenu and Form::SetPopupMenu); it clicks the item
// when the item is enabled, whether or not it is visible.

#include "platform/ui/Guard.h"

#include <QAction>
#include <QKeyCombination>
#include <QMenu>

namespace platform::ui {

// "Ins", "Alt+Enter", "Ctrl+Enter", "Ctrl+Del", "Ctrl+F", "Esc", "F9", "Alt+F4"...; Enter is
// the main Enter key (the keypad one matches it too). An empty combination when unreadable.
QKeyCombination shortCut(const QString& text);
QString shortCutToText(QKeyCombination key);
// The key of an event, with keypad Enter as Enter and the keypad modifier dropped.
QKeyCombination normalizedKey(int key, Qt::KeyboardModifiers modifiers);

class MenuItem : public QAction {
    Q_OBJECT
public:
    explicit MenuItem(QObject* parent, const QString& name = {}, const QString& caption = {});

    QString Caption() const { return text(); }
    void SetCaption(const QString& c) { setText(c); }
    QKeyCombination ShortCut() const { return shortCut_; }
    void SetShortCut(QKeyCombination key);
    void SetShortCut(const QString& text) { SetShortCut(shortCut(text)); }
    // Qt disables a hidden action; a hidden item keeps its own enabled state here, so that
    // its shortcut still works.
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool e)
    {
        enabled_ = e;
        setEnabled(e);
    }
    bool Visible() const { return isVisible(); }
    void SetVisible(bool v) { setVisible(v); }

    Notify OnClick;
    // Runs the click handler; exceptions reach the caller.
    void Click();

private:
    QKeyCombination shortCut_;
    bool enabled_ = true;
};

class PopupMenu : public QMenu {
    Q_OBJECT
public:
    explicit PopupMenu(QWidget* parent, const QString& name = {});

    MenuItem* Add(const QString& name, const QString& caption, const QString& shortcut = {},
                  Notify onClick = {});
    // A separator line that is also a named item (N1), as the designer makes them.
    MenuItem* AddSeparator(const QString& name = {});
    QList<MenuItem*> Items() const;
    MenuItem* FindItem(const QString& name) const;

    // The enabled item with this shortcut, or null.
    MenuItem* FindShortCut(QKeyCombination key) const;
    // Clicks the item of that shortcut; false when no enabled item has it.
    bool IsShortCut(QKeyCombination key);
};

}  // namespace platform::ui
