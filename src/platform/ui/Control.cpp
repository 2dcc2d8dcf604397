/*
 * Gives screens one way to reach the caption, hint, bounds, focus state and popup menu of a
 * control, whatever its class. The caption functions try the library's own classes, then Qt's,
 * then a "text" property; setTextProperty builds on them to set texts by property name. Popup
 * menus hang on their widget as a dynamic property, which the right-click handler and the
 * application's key routing look up through popupMenu.
 */
#include "platform/ui/Control.h"

#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"
#include "platform/ui/Menus.h"
#include "platform/ui/PageControl.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVariant>

namespace platform::ui {

// ControlEvents is a separate base beside the widget class, hence the dynamic_cast. The window
// itself is tested before the climb stops, so a dialog never picks up handlers from the window
// that owns it.
ControlEvents* controlEvents(QWidget* w)
{
    for (QWidget* p = w; p; p = p->parentWidget()) {
        if (auto* ce = dynamic_cast<ControlEvents*>(p))
            return ce;
        if (p->isWindow())
            break;
    }
    return nullptr;
}

// A doubled ampersand stands for a literal one and a single one is dropped, also at the end:
// "&Save && Close" becomes "Save & Close".
QString stripAccel(const QString& caption)
{
    QString out;
    out.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&')) {
            if (i + 1 < caption.size() && caption[i + 1] == QLatin1Char('&'))
                out += QLatin1Char('&'), ++i;
            continue;
        }
        out += caption[i];
    }
    return out;
}

void setCaption(QObject* o, const QString& c)
{
    if (!o)
        return;
    // The order matters: the library's classes come before Qt's general ones so that their own
    // SetCaption runs. Keep caption() in step when adding a class here.
    if (auto* f = qobject_cast<Form*>(o))
        f->SetCaption(c);
    else if (auto* l = qobject_cast<Label*>(o))
        l->SetCaption(c);
    else if (auto* p = qobject_cast<Panel*>(o))
        p->SetCaption(c);
    else if (auto* t = qobject_cast<TabSheet*>(o))
        t->SetCaption(c);
    else if (auto* b = qobject_cast<QAbstractButton*>(o))
        b->setText(c);
    else if (auto* a = qobject_cast<QAction*>(o))
        a->setText(c);
    else if (auto* g = qobject_cast<QGroupBox*>(o))
        g->setTitle(c);
    else if (auto* q = qobject_cast<QLabel*>(o))
        q->setText(c);
    else if (o->isWidgetType() && static_cast<QWidget*>(o)->isWindow())
        static_cast<QWidget*>(o)->setWindowTitle(c);
    else
        o->setProperty("text", c);
}

QString caption(const QObject* o)
{
    if (!o)
        return {};
    if (auto* f = qobject_cast<const Form*>(o))
        return f->Caption();
    if (auto* l = qobject_cast<const Label*>(o))
        return l->Caption();
    if (auto* p = qobject_cast<const Panel*>(o))
        return p->Caption();
    if (auto* t = qobject_cast<const TabSheet*>(o))
        return t->Caption();
    if (auto* b = qobject_cast<const QAbstractButton*>(o))
        return b->text();
    if (auto* a = qobject_cast<const QAction*>(o))
        return a->text();
    if (auto* g = qobject_cast<const QGroupBox*>(o))
        return g->title();
    if (auto* q = qobject_cast<const QLabel*>(o))
        return q->text();
    // The counterpart of setCaption's last branch: an object that declares no "text" property
    // holds it as a dynamic one, so the value still reads back.
    return o->property("text").toString();
}

void setHint(QObject* o, const QString& h)
{
    if (auto* w = qobject_cast<QWidget*>(o))
        w->setToolTip(h);
    else if (auto* a = qobject_cast<QAction*>(o))
        a->setToolTip(h);
}

QString hint(const QObject* o)
{
    if (auto* w = qobject_cast<const QWidget*>(o))
        return w->toolTip();
    if (auto* a = qobject_cast<const QAction*>(o))
        return a->toolTip();
    return {};
}

// Caption, Hint and Text match in any case; other names must match a declared property exactly.
// False means the object is null, has no such property or refused the value.
bool setTextProperty(QObject* o, const QString& property, const QString& value)
{
    if (!o)
        return false;
    if (property.compare(QLatin1String("Caption"), Qt::CaseInsensitive) == 0) {
        setCaption(o, value);
        return true;
    }
    if (property.compare(QLatin1String("Hint"), Qt::CaseInsensitive) == 0) {
        setHint(o, value);
        return true;
    }
    if (property.compare(QLatin1String("Text"), Qt::CaseInsensitive) == 0) {
        if (auto* e = qobject_cast<QLineEdit*>(o)) {
            e->setText(value);
            return true;
        }
        setCaption(o, value);
        return true;
    }
    const QByteArray name = property.toLatin1();
    // Checked first because setProperty would otherwise add an unknown name to the object as a
    // dynamic property.
    if (o->metaObject()->indexOfProperty(name.constData()) < 0)
        return false;
    return o->setProperty(name.constData(), value);
}

bool canFocus(const QWidget* w)
{
    if (!w || !w->isEnabled() || w->focusPolicy() == Qt::NoFocus)
        return false;
    // The first test asks whether the control would show once its window does, so one on a hidden
    // page fails; the second requires that the window is not hidden.
    return w->isVisibleTo(w->window()) && !w->window()->isHidden();
}

void setBounds(QWidget* w, int left, int top, int width, int height)
{
    // A label may adjust the rectangle it is given, so its geometry goes through autoSized first.
    if (auto* l = qobject_cast<Label*>(w))
        l->setGeometry(l->autoSized(QRect(left, top, width, height)));
    else if (w)
        w->setGeometry(left, top, width, height);
}

void setPopupMenu(QWidget* w, PopupMenu* menu)
{
    if (!w)
        return;
    // The widget holds the menu weakly: it does not own it, and a deleted menu reads back as null.
    w->setProperty("ui_popupMenu", QVariant::fromValue(QPointer<QObject>(menu)));
    if (!menu) {
        w->setContextMenuPolicy(Qt::DefaultContextMenu);
        return;
    }
    w->setContextMenuPolicy(Qt::CustomContextMenu);
    // Connected once per widget, or a second call would open the menu twice. The slot looks the
    // menu up on each request, so replacing it needs no new connection.
    if (!w->property("ui_popupConnected").toBool()) {
        w->setProperty("ui_popupConnected", true);
        QObject::connect(w, &QWidget::customContextMenuRequested, w, [w](const QPoint& pos) {
            if (PopupMenu* m = popupMenu(w))
                m->popup(w->mapToGlobal(pos));
        });
    }
}

PopupMenu* popupMenu(const QWidget* w)
{
    if (!w)
        return nullptr;
    const QVariant v = w->property("ui_popupMenu");
    if (!v.isValid())
        return nullptr;
    return qobject_cast<PopupMenu*>(v.value<QPointer<QObject>>().data());
}

}  // namespace platform::ui
