/*
 * Takes a top-level window from creation through showing, modal runs and closing to destruction,
 * raising its events in a fixed order. Showing and hiding pass through setVisible, which decides
 * when OnShow and OnHide run. A modal run starts in beginModal, is ended by checkModal or
 * abandonModal, and is wrapped up in finishModal. Component lookups walk the Qt object tree, where
 * non-visual objects stand behind holder children. Focus changes arrive in noteFocus, which
 * commits and leaves the old control before entering the new one.
 */
#include "platform/ui/Form.h"

#include "platform/ui/Application.h"
#include "platform/ui/Color.h"
#include "platform/ui/Languages.h"
#include "platform/ui/Menus.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QScreen>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QAbstractItemView>

#include <stdexcept>

namespace platform::ui {

namespace detail {

ComponentHolder::ComponentHolder(QObject* parent, const QString& name, void* object, std::type_index type,
                                 std::function<void*(std::type_index)> cast, std::function<void()> destroy)
    : QObject(parent), object_(object), type_(type), cast_(std::move(cast)), destroy_(std::move(destroy))
{
    setObjectName(name);
}

ComponentHolder::~ComponentHolder() { destroyObject(); }

// destroy_ is emptied before it is called, so a nested call finds nothing to destroy a second
// time. Afterwards the holder can still be found by name, but its cast yields null. A registered
// object has an empty destroy_ and is not deleted here.
void ComponentHolder::destroyObject()
{
    if (destroy_) {
        auto d = std::move(destroy_);
        destroy_ = nullptr;
        d();
    }
    object_ = nullptr;
    cast_ = [](std::type_index) -> void* { return nullptr; };
}

}  // namespace detail

QFont formFont()
{
    // The screens are laid out in pixels for a narrow 11 px face; a wider one cuts their
    // captions and values.
    QFont f(QStringLiteral("DejaVu Sans Condensed"));
    f.setPixelSize(11);
    return f;
}

Form* parentForm(const QWidget* w)
{
    // The walk starts at w itself, so a form passed in is its own answer; for nested forms the
    // nearest one wins.
    for (const QWidget* p = w; p; p = p->parentWidget())
        if (auto* f = qobject_cast<Form*>(const_cast<QWidget*>(p)))
            return f;
    return nullptr;
}

void focusControl(QWidget* w)
{
    if (!w)
        return;
    // Outermost page first, so that a page inside a page is shown on a shown page.
    std::vector<QWidget*> chain;
    // The window itself stays out of the chain. For an edit on page B inside page A the chain is
    // edit, B, A and whatever lies between, so the reverse walk switches A before B.
    for (QWidget* p = w; p && !p->isWindow(); p = p->parentWidget())
        chain.push_back(p);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        QWidget* page = *it;
        QWidget* stack = page->parentWidget();
        if (!qobject_cast<QStackedWidget*>(stack))
            continue;
        // A QTabWidget keeps its pages in an inner QStackedWidget, so the tab widget is the page's
        // grandparent. A stacked widget without a tab widget around it is left on its current
        // page.
        if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()))
            if (tabs->indexOf(page) >= 0 && tabs->currentWidget() != page)
                tabs->setCurrentWidget(page);
    }
    w->setFocus(Qt::OtherFocusReason);
}

// An owner that is not a widget gives a null Qt parent, so the Application has to adopt its forms
// explicitly.
Form::Form(QObject* owner, const QString& name)
    : QWidget(qobject_cast<QWidget*>(owner), Qt::Window), owner_(owner)
{
    setObjectName(name);
    setColor(this, clBtnFace);
    setFont(formFont());
    Application& app = application();
    app.addForm(this);
    if (owner == &app)
        app.adopt(this);
}

Form::~Form()
{
    // Forms owned by this one go first, whole, so that their OnDestroy sees a live form.
    for (Form* child : findChildren<Form*>(QString(), Qt::FindDirectChildrenOnly))
        child->Free();
    // Controls before the components they are bound to.
    const QObjectList kids = children();
    // The loop runs over a copy because each delete takes the child out of the form's own list.
    for (QObject* c : kids)
        if (c->isWidgetType())
            delete c;
    // Owned components, newest first.
    const auto holders = findChildren<detail::ComponentHolder*>(QString(), Qt::FindDirectChildrenOnly);
    for (auto it = holders.rbegin(); it != holders.rend(); ++it)
        delete *it;
    if (Application::exists())
        application().removeForm(this);
}

// Changing window flags hides a visible window in Qt, so the style belongs before showing. The
// fixed size for the non-sizeable styles is applied later, in placeOnScreen.
void Form::SetBorderStyle(BorderStyle s)
{
    border_ = s;
    Qt::WindowFlags f = windowFlags() & ~(Qt::Dialog | Qt::FramelessWindowHint | Qt::MSWindowsFixedSizeDialogHint);
    f |= Qt::Window;
    switch (s) {
    case BorderStyle::Sizeable: break;
    case BorderStyle::Single: f |= Qt::MSWindowsFixedSizeDialogHint; break;
    case BorderStyle::Dialog: f |= Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint; break;
    case BorderStyle::None: f |= Qt::FramelessWindowHint; break;
    }
    setWindowFlags(f);
}

void Form::SetClientSize(int width, int height) { resize(width, height); }

void Form::AfterConstruction()
{
    if (created_)
        return;
    // Set before OnCreate runs, so a handler that shows the form does not start OnCreate again
    // through setVisible.
    created_ = true;
    applyLanguages();
    run([&] { fire(OnCreate, this); });
}

void Form::applyLanguages()
{
    for (LangComponent* l : ComponentsOf<LangComponent>())
        l->Apply();
}

// The size is fixed on each change from hidden to shown, but the position is chosen once, so a
// form the user moved reappears where it was left.
void Form::placeOnScreen()
{
    if (border_ != BorderStyle::Sizeable)
        setFixedSize(size());
    if (placed_)
        return;
    placed_ = true;
    QRect area;
    if (Position == FormPosition::OwnerFormCenter && parentWidget())
        area = parentWidget()->window()->frameGeometry();
    else if (Position != FormPosition::Designed)
        if (QScreen* s = QGuiApplication::primaryScreen())
            area = s->availableGeometry();
    // In an area of 1920 by 1040 at 0,0 the centre is 959,519, so a 400 by 300 form moves to
    // 759,369. With Designed the area stays invalid and the form is not moved.
    if (area.isValid())
        move(area.center() - QPoint(width() / 2, height() / 2));
}

void Form::setVisible(bool visible)
{
    // A call that does not change the state goes straight to Qt and raises no event, so repeated
    // Show calls run OnShow once.
    if (visible == !isHidden()) {
        QWidget::setVisible(visible);
        return;
    }
    if (visible) {
        if (!created_)
            AfterConstruction();
        applyLanguages();
        // OnShow runs while the window is still hidden and before placement, so a size set by the
        // handler counts when the form is fixed and centred.
        run([&] { fire(OnShow, this); });
        placeOnScreen();
        QWidget::setVisible(true);
    } else {
        QWidget::setVisible(false);
        if (Application::exists() && application().ActiveForm() == this)
            application().setActiveForm(nullptr);
        run([&] { fire(OnHide, this); });
    }
}

void Form::Show()
{
    setVisible(true);
    raise();
    activateWindow();
    // Called directly so that OnActivate does not wait for the window system. The later
    // ActivationChange finds this form already active and does nothing.
    activate();
}

void Form::activate()
{
    Application& app = application();
    Form* prev = app.ActiveForm();
    if (prev == this || isHidden())
        return;
    // The new active form is recorded before the handlers run, so a nested activate() for this
    // form returns at once. The previous form's OnDeactivate comes before this one's OnActivate.
    app.setActiveForm(this);
    if (prev)
        run([&] { fire(prev->OnDeactivate, prev); });
    run([&] { fire(OnActivate, this); });
}

void Form::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        activate();
}

int Form::ShowModal() { return dialogs().ShowModal(*this); }

void Form::beginModal()
{
    if (!isHidden() || modal_)
        throw std::logic_error("Cannot make a visible window modal");
    if (!created_)
        AfterConstruction();
    // Reset after OnCreate, so a result set there is dropped. One set in OnShow counts, because
    // modal_ is already true by then and the check gets queued.
    modalResult_ = mrNone;
    freeAfterModal_ = false;
    modal_ = true;
    // Must be read before Show(), which makes this form the active one; finishModal uses it to
    // give activation back.
    previousActive_ = application().ActiveForm();
    setWindowModality(Qt::ApplicationModal);
    Show();
}

// The check is queued, so the handler that sets the result finishes first. Several calls before it
// runs share one check, which sees the last value; setting mrNone again keeps the run going.
void Form::SetModalResult(int r)
{
    modalResult_ = r;
    if (modal_ && r != mrNone && !checkQueued_) {
        checkQueued_ = true;
        QMetaObject::invokeMethod(this, [this] {
            checkQueued_ = false;
            checkModal();
        }, Qt::QueuedConnection);
    }
}

// Returns true when no modal run is left and false while one goes on. A refusal, by OnCloseQuery,
// by the None action or by an exception, clears the result and counts in closeRefusals_, so the
// next result starts a fresh attempt.
bool Form::checkModal()
{
    if (!modal_ || modalResult_ == mrNone)
        return !modal_;
    CloseAction action = CloseAction::None;
    try {
        if (CloseQuery()) {
            action = CloseAction::Hide;
            if (OnClose)
                OnClose(this, action);
        }
    } catch (...) {
        modalResult_ = mrNone;
        ++closeRefusals_;
        // Rethrows the current exception inside run, so it takes the same route as one thrown by
        // an event handler.
        run([] { throw; });
        return false;
    }
    if (action == CloseAction::None) {
        modalResult_ = mrNone;
        ++closeRefusals_;
        return false;
    }
    freeAfterModal_ = action == CloseAction::Free;
    abandonModal();
    return true;
}

void Form::abandonModal()
{
    if (!modal_)
        return;
    // Cleared before hiding, so an OnHide handler sees the run as over and a nested call returns
    // at once. modalFinished comes last, when the form is already hidden.
    modal_ = false;
    setVisible(false);
    setWindowModality(Qt::NonModal);
    emit modalFinished();
}

int Form::finishModal()
{
    // Does nothing if the run has already ended; otherwise it ends it here, and the result may
    // then still be mrNone.
    abandonModal();
    const int r = modalResult_;
    if (previousActive_ && !previousActive_->isHidden()) {
        previousActive_->raise();
        previousActive_->activateWindow();
        previousActive_->activate();
    }
    previousActive_ = nullptr;
    // Release is queued, so the form outlives this call and the caller can still read its fields
    // before messages are processed again.
    if (freeAfterModal_)
        Release();
    return r;
}

bool Form::CloseQuery()
{
    bool can = true;
    if (OnCloseQuery)
        OnCloseQuery(this, can);
    return can;
}

void Form::Close()
{
    if (modal_) {
        // A modal form closes through its result, so OnCloseQuery and OnClose run later in
        // checkModal and not here as well.
        SetModalResult(mrCancel);
        return;
    }
    if (!CloseQuery())
        return;
    CloseAction action = CloseAction::Hide;
    if (OnClose)
        OnClose(this, action);
    switch (action) {
    case CloseAction::None: break;
    case CloseAction::Hide: Hide(); break;
    case CloseAction::Minimize: showMinimized(); break;
    case CloseAction::Free:
        Hide();
        Release();
        break;
    }
}

void Form::closeEvent(QCloseEvent* e)
{
    // The form decides itself whether and how it closes.
    e->ignore();
    run([this] { Close(); });
}

void Form::Release()
{
    if (releasing_)
        return;
    releasing_ = true;
    // The form is the context object of the queued call, so Qt drops the call if the form is
    // deleted first.
    QMetaObject::invokeMethod(this, [this] { Free(); }, Qt::QueuedConnection);
}

void Form::fireDestroy()
{
    if (destroyed_)
        return;
    destroyed_ = true;
    run([&] { fire(OnDestroy, this); });
}

// OnDestroy has to run before delete: once ~Form is reached, the members of a derived form are
// already gone.
void Form::Free()
{
    fireDestroy();
    delete this;
}

// ---- components ----

void Form::collect(const QObject* parent, std::vector<QObject*>& out) const
{
    // Parents come before their children: a panel P holding an edit E, followed by a timer T,
    // gives P, E, T. An unnamed object, or one with Qt's internal qt_ prefix, is left out but its
    // children are still searched.
    for (QObject* c : parent->children()) {
        const QString n = c->objectName();
        const bool named = !n.isEmpty() && !n.startsWith(QLatin1String("qt_"));
        if (named)
            out.push_back(c);
        if (qobject_cast<Form*>(c) || qobject_cast<detail::ComponentHolder*>(c))
            continue;   // a form's components are its own
        collect(c, out);
    }
}

std::vector<QObject*> Form::Components() const
{
    std::vector<QObject*> out;
    collect(this, out);
    return out;
}

// Case is ignored and the first match in component order wins. The list is rebuilt for each
// lookup.
QObject* Form::FindComponent(const QString& name) const
{
    if (name.isEmpty())
        return nullptr;
    for (QObject* o : Components())
        if (o->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return o;
    return nullptr;
}

void* Form::findTyped(const QString& name, std::type_index t) const
{
    // A widget or other plain QObject with this name gives null, as does a holder whose object is
    // not of the type asked for. The pointer may be cast back to exactly that type.
    if (auto* h = qobject_cast<detail::ComponentHolder*>(FindComponent(name)))
        return h->cast(t);
    return nullptr;
}

void Form::addHolder(const QString& name, void* object, std::type_index type,
                     std::function<void*(std::type_index)> cast, std::function<void()> destroy)
{
    // The form owns the holder through the Qt parent link, and deleting the holder runs destroy if
    // there is one.
    new detail::ComponentHolder(this, name, object, type, std::move(cast), std::move(destroy));
}

// ---- focus ----

QWidget* Form::ActiveControl() const
{
    QWidget* f = focusWidget();
    return f == this ? nullptr : f;
}

void Form::SetActiveControl(QWidget* w)
{
    if (!w) {
        if (QWidget* f = focusWidget())
            f->clearFocus();
        noteFocus(nullptr);
        return;
    }
    focusControl(w);
    // Qt reports no focus change while the window is inactive, so the exit and enter steps are
    // started here. If they have already run, noteFocus sees the same control and returns.
    noteFocus(w);
}

// Follows Qt's circular focus chain and gives null when it comes back to the start without finding
// another control. Visibility is judged relative to the form, so this also works while the form
// itself is hidden.
QWidget* Form::FindNextControl(QWidget* cur, bool forward) const
{
    QWidget* start = cur ? cur : const_cast<Form*>(this);
    QWidget* w = start;
    for (int guard = 0; guard < 100000; ++guard) {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == start)
            return nullptr;
        if (w == this || w->window() != this)
            continue;
        // A widget with a focus proxy hands the focus on, so it is no stop of its own.
        if (!(w->focusPolicy() & Qt::TabFocus) || w->focusProxy())
            continue;
        if (!w->isEnabled() || !w->isVisibleTo(const_cast<Form*>(this)))
            continue;
        if (qobject_cast<QTabBar*>(w) || qobject_cast<QScrollBar*>(w))
            continue;
        if (auto* view = qobject_cast<QAbstractItemView*>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr))
            if (w->parentWidget() == view->viewport())
                continue;   // an open cell editor
        return w;
    }
    return nullptr;
}

void Form::SelectNext(QWidget* cur, bool forward)
{
    if (!cur)
        cur = ActiveControl();
    if (QWidget* next = FindNextControl(cur, forward))
        SetActiveControl(next);
}

void Form::SetPopupMenu(PopupMenu* m) { setPopupMenu(this, m); }
PopupMenu* Form::GetPopupMenu() const { return popupMenu(this); }

void Form::noteFocus(QWidget* now)
{
    if (now == this)
        now = nullptr;
    if (now == activeControl_)
        return;
    static thread_local int exiting = 0;
    QPointer<QWidget> old = activeControl_;
    // Updated before the exit steps, so a focus change they cause is compared with the new
    // control.
    activeControl_ = now;
    if (exiting > 0)
        return;   // a focus move from inside an exit handler: the handler decides
    if (old) {
        ++exiting;
        try {
            controlExit(old);
        } catch (...) {
            --exiting;
            throw;
        }
        --exiting;
    }
    // An exit handler may have moved the focus elsewhere; the enter events are then skipped for a
    // control that is no longer active. They are also skipped when the exit throws.
    if (now && activeControl_ == now)
        if (ControlEvents* ce = controlEvents(now); ce && ce != static_cast<ControlEvents*>(this)) {
            ce->controlEntered();
            fire(ce->OnEnter, dynamic_cast<QObject*>(ce));
        }
}

// The edit is committed before OnExit, so the handler sees the value already written. An exception
// from OnExit passes through without moving the focus back.
void Form::controlExit(QWidget* old)
{
    ControlEvents* ce = controlEvents(old);
    if (!ce || ce == static_cast<ControlEvents*>(this))
        return;
    auto* control = dynamic_cast<QWidget*>(ce);
    try {
        ce->commitEdit();
    } catch (...) {
        // The field refused the text: the focus stays in the control.
        activeControl_ = control;
        // activeControl_ already names this control again, so the focus notice caused here finds
        // no change and runs no second exit.
        focusControl(control);
        if (auto* e = qobject_cast<QLineEdit*>(control))
            e->selectAll();
        throw;
    }
    ce->controlExited();
    fire(ce->OnExit, control);
}

}  // namespace platform::ui
