/*
 * Holds the module's one application object, the key filter it puts on the QApplication and the
 * stack of wait cursors. A key press reaches the router before its widget and passes on only if no
 * menu item or handler consumes it. Forms are tracked in two lists: a plain list of those
 * registered, and the adopted ones, which the destructor frees. HandleException is the last stop
 * for a failure and lets nothing out.
 */
#include "platform/ui/Application.h"

#include "platform/data/Errors.h"
#include "platform/ui/Control.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Form.h"
#include "platform/ui/Languages.h"
#include "platform/ui/Menus.h"

#include <QApplication>
#include <QKeyEvent>

#include <algorithm>

namespace platform::ui {

// Routes keys the way the screens expect: menu shortcuts of the focused control and its
// containers first, then the form's preview of the key, then the control's own handlers,
// then the widget. One filter on the application sees every key; it acts on the first
// delivery only (to the focused widget), not on the copies Qt propagates to parents.
class KeyRouter : public QObject {
public:
    bool eventFilter(QObject* obj, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress || resending_ || !obj->isWidgetType())
            return false;
        auto* w = static_cast<QWidget*>(obj);
        auto* form = qobject_cast<Form*>(w->window());
        if (!form)
            return false;
        // Only the delivery to the focus widget counts. A form without one is the target itself,
        // so its menu and preview still get the key.
        QWidget* focus = form->focusWidget();
        if (focus ? w != focus : w != form)
            return false;
        return route(form, w, static_cast<QKeyEvent*>(e));
    }

private:
    bool route(Form* form, QWidget* w, QKeyEvent* e)
    {
        const QKeyCombination combo = normalizedKey(e->key(), e->modifiers());
        // The nearest menu wins: a shortcut in the control's own menu hides the same one in a
        // container or the form. The form is the last stop.
        for (QWidget* p = w; p; p = p->parentWidget()) {
            if (PopupMenu* m = popupMenu(p))
                if (MenuItem* item = m->FindShortCut(combo)) {
                    run([&] { item->Click(); });
                    return true;
                }
            if (p == form)
                break;
        }

        // The nearest enclosing control with handlers answers for a plain inner widget. If the
        // climb ends at the form it is dropped, since the form's handlers run only through
        // KeyPreview.
        ControlEvents* ce = controlEvents(w);
        if (ce == form)
            ce = nullptr;
        QObject* control = ce ? dynamic_cast<QObject*>(ce) : nullptr;

        // A handler consumes the key by setting it to 0. Another value reaches the control's
        // handler, but the widget still gets the original event.
        int key = e->key();
        if (form->KeyPreview && form->OnKeyDown)
            if (!run([&] { form->OnKeyDown(form, key, e->modifiers()); }) || key == 0)
                return true;
        if (ce && ce->OnKeyDown)
            if (!run([&] { ce->OnKeyDown(control, key, e->modifiers()); }) || key == 0)
                return true;

        // Keys without text, such as arrows, skip the press handlers and go straight to the
        // widget.
        const QString text = e->text();
        if (text.isEmpty())
            return false;
        QChar ch = text.at(0);
        const QChar typed = ch;
        if (form->KeyPreview && form->OnKeyPress)
            if (!run([&] { form->OnKeyPress(form, ch); }) || ch.isNull())
                return true;
        if (ce && ce->OnKeyPress)
            if (!run([&] { ce->OnKeyPress(control, ch); }) || ch.isNull())
                return true;
        if (ch != typed) {
            // A handler typed another character in place of this one.
            const int k = ch.isLetterOrNumber() && ch.unicode() < 128 ? ch.toUpper().unicode() : int(Qt::Key_unknown);
            // Qt's codes for ASCII letters and digits equal the uppercase character, so 'b' gives
            // 0x42; a '.' replacing ',' goes as Key_unknown and counts through its text.
            QKeyEvent replacement(QEvent::KeyPress, k, e->modifiers(), QString(ch));
            resending_ = true;
            QCoreApplication::sendEvent(w, &replacement);
            resending_ = false;
            return true;
        }
        return false;
    }

    // True while a replacement key is being delivered, so that the filter lets it through and the
    // handlers do not run on it again.
    bool resending_ = false;
};

namespace {
Application* g_instance = nullptr;
// Cursors of the live WaitCursor objects, newest last. Qt's own override stack cannot serve here,
// because several of these values share one Qt shape.
std::vector<Cursor> g_cursors;
}  // namespace

Application& Application::instance()
{
    if (!g_instance)
        g_instance = new Application;
    return *g_instance;
}

bool Application::exists() { return g_instance != nullptr; }

void Application::shutdown()
{
    // The pointer is cleared only after the delete, so forms freed meanwhile still find this
    // object through instance() and do not create another.
    delete g_instance;
    g_instance = nullptr;
}

Application::Application()
{
    if (!QCoreApplication::instance()) {
        // QApplication keeps references to argc and argv, so both must outlive this constructor.
        static int argc = 1;
        static char name[] = "norva";
        static char* argv[] = {name, nullptr};
        ownApp_ = std::make_unique<QApplication>(argc, argv);
    } else if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        throw std::logic_error("The host runs no widget application");
    }
    Title = QCoreApplication::applicationName();
    keys_ = std::make_unique<KeyRouter>();
    qApp->installEventFilter(keys_.get());
    connect(qApp, &QApplication::focusChanged, this, [](QWidget* old, QWidget* now) {
        run([&] {
            if (now) {
                if (Form* f = parentForm(now))
                    f->noteFocus(now);
            } else if (old) {
                // Focus cleared inside the active window; a window losing the activation
                // keeps its active control.
                Form* f = parentForm(old);
                if (f && f->isActiveWindow())
                    f->noteFocus(nullptr);
            }
        });
    });
}

Application::~Application()
{
    // Forms freed now may still fail in their destroy handlers; nobody is left to tell.
    shuttingDown_ = true;
    // Adopted forms go in reverse order of adoption; an entry is null when its form was freed
    // earlier.
    for (auto it = owned_.rbegin(); it != owned_.rend(); ++it)
        if (*it)
            (*it)->Free();
    owned_.clear();
    if (qApp)
        qApp->removeEventFilter(keys_.get());
    languages_.reset();
    ownApp_.reset();
}

// An Abort ends silently, and during shutdown a message only goes to the log. Otherwise
// OnException takes the exception, or the error box does. If OnException itself raises, that
// second error is shown; a failure while showing it is swallowed, as leaving a noexcept function
// would end the process.
void Application::HandleException(const std::exception& e) noexcept
{
    try {
        if (dynamic_cast<const data::Abort*>(&e))
            return;
        if (shuttingDown_) {
            qWarning("%s", e.what());
            return;
        }
        if (OnException) {
            OnException(e);
            return;
        }
        ShowException(e);
    } catch (const data::Abort&) {
    } catch (const std::exception& inner) {
        try {
            ShowException(inner);
        } catch (...) {
        }
    } catch (...) {
    }
}

void Application::ShowException(const std::exception& e)
{
    QString msg = QString::fromUtf8(e.what()).trimmed();
    // Text ending in a letter or digit gets a full stop; endings that sort at or below '.', such
    // as '!' or ')', stay as they are.
    if (!msg.isEmpty() && msg.back() > QLatin1Char('.'))
        msg += QLatin1Char('.');
    dialogs().MessageBox(msg, Title, MB_OK | MB_ICONERROR);
}

void Application::ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

int Application::MessageBox(const QString& text, const QString& caption, int flags)
{
    return dialogs().MessageBox(text, caption, flags);
}

Form* Application::FindForm(const QString& name) const
{
    for (Form* f : forms_)
        if (f->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return f;
    return nullptr;
}

LangDispatcher& Application::Languages()
{
    if (!languages_)
        languages_ = std::make_unique<LangDispatcher>();
    return *languages_;
}

QString Application::ExeName() const { return QCoreApplication::applicationFilePath(); }

void Application::addForm(Form* f) { forms_.push_back(f); }

void Application::removeForm(Form* f)
{
    // The list holds plain pointers, so a form must be taken out before it is destroyed, or
    // FindForm would read freed memory.
    forms_.erase(std::remove(forms_.begin(), forms_.end(), f), forms_.end());
    if (activeForm_ == f)
        activeForm_ = nullptr;
}

Form* Application::ActiveForm() const { return activeForm_; }
void Application::setActiveForm(Form* f) { activeForm_ = f; }

void Application::adopt(Form* f) { owned_.emplace_back(f); }

WaitCursor::WaitCursor(Cursor c)
{
    g_cursors.push_back(c);
    QApplication::setOverrideCursor(c == Cursor::Default || c == Cursor::Arrow ? Qt::ArrowCursor : Qt::WaitCursor);
}

// Both stacks drop their newest entry, so these objects must die in reverse order of creation, as
// nested scopes ensure.
WaitCursor::~WaitCursor()
{
    if (!g_cursors.empty())
        g_cursors.pop_back();
    QApplication::restoreOverrideCursor();
}

Cursor currentCursor() { return g_cursors.empty() ? Cursor::Default : g_cursors.back(); }

}  // namespace platform::ui
