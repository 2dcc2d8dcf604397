/*
 * Turns shortcut texts into key combinations and back, and builds popup menus whose items can be
 * clicked by key as well as by mouse. An item keeps its own copy of the combination and of its
 * enabled state, separate from what QAction holds, and the key search relies on those copies. A
 * key press goes through PopupMenu::IsShortCut to FindShortCut and then to MenuItem::Click, while
 * a menu choice reaches Click through the triggered signal. Keys passed to the search should come
 * from normalizedKey, since the comparison is exact.
 */
#include "platform/ui/Menus.h"

#include <QKeySequence>

namespace platform::ui {

namespace {

// Where a key has two names, the order in kKeys matters: parsing accepts both, but shortCutToText
// takes the first match, so "Insert" is written back as "Ins" and "Return" as "Enter".
struct KeyName {
    const char* name;
    Qt::Key key;
};

// The form library's key names that Qt spells otherwise.
constexpr KeyName kKeys[] = {
    {"Ins", Qt::Key_Insert},    {"Insert", Qt::Key_Insert}, {"Del", Qt::Key_Delete},
    {"Delete", Qt::Key_Delete}, {"Esc", Qt::Key_Escape},    {"Escape", Qt::Key_Escape},
    {"Enter", Qt::Key_Return},  {"Return", Qt::Key_Return}, {"BkSp", Qt::Key_Backspace},
    {"Backspace", Qt::Key_Backspace}, {"Tab", Qt::Key_Tab}, {"Space", Qt::Key_Space},
    {"PgUp", Qt::Key_PageUp},   {"PgDn", Qt::Key_PageDown}, {"Home", Qt::Key_Home},
    {"End", Qt::Key_End},       {"Left", Qt::Key_Left},     {"Right", Qt::Key_Right},
    {"Up", Qt::Key_Up},         {"Down", Qt::Key_Down},
};

}  // namespace

QKeyCombination normalizedKey(int key, Qt::KeyboardModifiers modifiers)
{
    if (key == Qt::Key_Enter)
        key = Qt::Key_Return;
    modifiers &= ~Qt::KeypadModifier;
    return QKeyCombination(modifiers, Qt::Key(key));
}

// Everything before the last "+" part must be a modifier, and one unknown word makes the whole
// text unreadable. "Ctrl+Del" gives ControlModifier from the first part and Key_Delete from the
// table; case and spaces around the parts do not matter.
QKeyCombination shortCut(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('+'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return QKeyCombination(Qt::NoModifier, Qt::Key(0));
    Qt::KeyboardModifiers mods;
    for (int i = 0; i + 1 < parts.size(); ++i) {
        const QString m = parts[i].trimmed();
        if (m.compare(QLatin1String("Ctrl"), Qt::CaseInsensitive) == 0)
            mods |= Qt::ControlModifier;
        else if (m.compare(QLatin1String("Alt"), Qt::CaseInsensitive) == 0)
            mods |= Qt::AltModifier;
        else if (m.compare(QLatin1String("Shift"), Qt::CaseInsensitive) == 0)
            mods |= Qt::ShiftModifier;
        else
            return QKeyCombination(Qt::NoModifier, Qt::Key(0));
    }
    const QString k = parts.back().trimmed();
    for (const auto& n : kKeys)
        if (k.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0)
            return QKeyCombination(mods, n.key);
    // Names that are not in the table, such as "F9" or a letter, are left to Qt. Anything that
    // does not give exactly one key stroke is refused.
    const QKeySequence seq = QKeySequence::fromString(k, QKeySequence::PortableText);
    if (seq.count() != 1)
        return QKeyCombination(Qt::NoModifier, Qt::Key(0));
    return normalizedKey(int(seq[0].key()), mods | seq[0].keyboardModifiers());
}

QString shortCutToText(QKeyCombination key)
{
    if (key.key() == Qt::Key(0))
        return {};
    QString out;
    if (key.keyboardModifiers() & Qt::ControlModifier)
        out += QLatin1String("Ctrl+");
    if (key.keyboardModifiers() & Qt::AltModifier)
        out += QLatin1String("Alt+");
    if (key.keyboardModifiers() & Qt::ShiftModifier)
        out += QLatin1String("Shift+");
    for (const auto& n : kKeys)
        if (n.key == key.key())
            return out + QLatin1String(n.name);
    return out + QKeySequence(key.key()).toString(QKeySequence::PortableText);
}

MenuItem::MenuItem(QObject* parent, const QString& name, const QString& caption)
    : QAction(caption, parent), shortCut_(Qt::NoModifier, Qt::Key(0))
{
    setObjectName(name);
    // Shortcuts are dispatched by the form; the menu only shows them. A widget-context
    // shortcut on the menu works only while the menu is open.
    setShortcutContext(Qt::WidgetShortcut);
    // Hiding the action makes Qt disable it, and that change must not reach enabled_, or the
    // hidden item's shortcut would stop working. A change made with plain setEnabled on a visible
    // item is still copied.
    connect(this, &QAction::enabledChanged, this, [this](bool e) {
        if (isVisible())
            enabled_ = e;
    });
    connect(this, &QAction::triggered, this, guarded([this] { Click(); }));
}

// shortCut_ is what FindShortCut compares; the QAction shortcut serves to show the key in the
// menu.
void MenuItem::SetShortCut(QKeyCombination key)
{
    shortCut_ = key;
    setShortcut(key.key() == Qt::Key(0) ? QKeySequence() : QKeySequence(key));
}

void MenuItem::Click()
{
    // Tests enabled_ rather than isEnabled(), which is false for a hidden item.
    if (enabled_)
        fire(OnClick, this);
}

PopupMenu::PopupMenu(QWidget* parent, const QString& name) : QMenu(parent)
{
    setObjectName(name);
}

MenuItem* PopupMenu::Add(const QString& name, const QString& caption, const QString& shortcut, Notify onClick)
{
    auto* item = new MenuItem(this, name, caption);
    if (!shortcut.isEmpty())
        item->SetShortCut(shortcut);
    item->OnClick = std::move(onClick);
    addAction(item);
    return item;
}

MenuItem* PopupMenu::AddSeparator(const QString& name)
{
    // A separator is a MenuItem too, so Items and FindItem return it; FindShortCut has to skip it.
    auto* item = new MenuItem(this, name);
    item->setSeparator(true);
    addAction(item);
    return item;
}

QList<MenuItem*> PopupMenu::Items() const
{
    QList<MenuItem*> out;
    // Plain QActions added to the menu by other means are left out.
    for (QAction* a : actions())
        if (auto* m = qobject_cast<MenuItem*>(a))
            out.push_back(m);
    return out;
}

MenuItem* PopupMenu::FindItem(const QString& name) const
{
    for (MenuItem* m : Items())
        if (m->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return m;
    return nullptr;
}

MenuItem* PopupMenu::FindShortCut(QKeyCombination key) const
{
    // Items without a shortcut hold key 0 as well, so an empty combination would otherwise match
    // the first of them.
    if (key.key() == Qt::Key(0))
        return nullptr;
    // When several enabled items share a shortcut, the first in menu order wins.
    for (MenuItem* m : Items())
        if (m->Enabled() && !m->isSeparator() && m->ShortCut() == key)
            return m;
    return nullptr;
}

bool PopupMenu::IsShortCut(QKeyCombination key)
{
    MenuItem* m = FindShortCut(key);
    if (!m)
        return false;
    // An exception from the handler leaves here before true is returned, so the caller must not
    // count on the result in that case.
    m->Click();
    return true;
}

}  // namespace platform::ui
