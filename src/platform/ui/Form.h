#pragma once
// A form: a top-level window with a name, an owner, its components, and the life cycle and
// keyboard behaviour the screens are written for.
//
// Life cycle, in this order: OnCreate (CreateForm, after the constructors), OnShow, OnActivate,
// OnCloseQuery (may refuse), OnClose (chooses hide, free or nothing), OnHide, OnDestroy
// (Free, Release, or the owner going away). Events raised from Qt run through the handler
// funnel; Close() called by code lets OnCloseQuery and OnClose exceptions reach its caller.
//
// Components: every named object inside the form (widgets, menu items, timers, language
// components) in creation order, plus non-visual objects such as queries and data sources
// registered by name. A form destroys its controls before the components it owns, so data
// controls leave their data sources while those still exist.
//
// Keys: with KeyPreview the form sees OnKeyDown and OnKeyPress before the focused control
// and may swallow the key; menu shortcuts come first of all.

#include "platform/ui/Control.h"
#include "platform/ui/Dialogs.h"
#include "platform/data/DataSet.h"

#include <QPointer>
#include <QFont>
#include <QWidget>

#include <functional>
#include <memory>
#include <type_traits>
#include <typeindex>
#include <vector>

namespace platform::ui {

class PopupMenu;

enum class CloseAction { None, Hide, Free, Minimize };
enum class FormPosition { Designed, ScreenCenter, OwnerFormCenter };
enum class BorderStyle { Sizeable, Single, Dialog, None };

using CloseQueryEvent = std::function<void(QObject* sender, bool& canClose)>;
using CloseEvent = std::function<void(QObject* sender, CloseAction& action)>;

namespace detail {
// Holds a non-visual component among the form's children, so that it takes its place in
// the creation order and is found by name.
class ComponentHolder : public QObject {
    Q_OBJECT
public:
    ComponentHolder(QObject* parent, const QString& name, void* object, std::type_index type,
                    std::function<void*(std::type_index)> cast, std::function<void()> destroy);
    ~ComponentHolder() override;
    void* cast(std::type_index t) const { return cast_(t); }
    std::type_index type() const { return type_; }
    void destroyObject();

private:
    void* object_;
    std::type_index type_;
    std::function<void*(std::type_index)> cast_;
    std::function<void()> destroy_;
};
}  // namespace detail

// The font every form shows its controls in.
QFont formFont();

class Form : public QWidget, public ControlEvents {
    Q_OBJECT
public:
    // owner: another form or widget (the form is freed with it), the Application (freed at
    // shutdown), or null.
    explicit Form(QObject* owner = nullptr, const QString& name = {});
    ~Form() override;

    QString Name() const { return objectName(); }
    void SetName(const QString& n) { setObjectName(n); }
    QString Caption() const { return windowTitle(); }
    void SetCaption(const QString& c) { setWindowTitle(c); }
    QObject* Owner() const { return owner_; }

    bool KeyPreview = false;
    FormPosition Position = FormPosition::Designed;
    void SetBorderStyle(BorderStyle s);
    BorderStyle GetBorderStyle() const { return border_; }
    void SetClientSize(int width, int height);

    // Events
    Notify OnCreate, OnShow, OnActivate, OnDeactivate, OnHide, OnDestroy;
    CloseQueryEvent OnCloseQuery;
    CloseEvent OnClose;
    // (OnKeyDown and OnKeyPress come from ControlEvents; they need KeyPreview.)

    // Runs OnCreate once; CreateForm calls it after the constructors.
    void AfterConstruction();
    bool Created() const { return created_; }

    // Showing and closing
    void Show();
    void Hide() { setVisible(false); }
    bool Visible() const { return !isHidden(); }
    int ShowModal();
    void Close();
    bool CloseQuery();
    // Frees the form once the current handlers are done (at the next message processing).
    void Release();
    // Runs OnDestroy and deletes the form now.
    void Free();
    int ModalResult() const { return modalResult_; }
    void SetModalResult(int r);

    // Components
    std::vector<QObject*> Components() const;
    int ComponentCount() const { return int(Components().size()); }
    QObject* FindComponent(const QString& name) const;
    template <class T> T* FindComponentAs(const QString& name) const;
    // Every component of a type, in creation order.
    template <class T> std::vector<T*> ComponentsOf() const;
    // Creates a non-visual component owned by the form, named (its Name member too).
    template <class T, class... A> T& Own(const QString& name, A&&... args);
    // Registers a non-visual component owned elsewhere.
    template <class T> T& Register(const QString& name, T& object);

    // Focus
    QWidget* ActiveControl() const;
    // Focuses w, first showing the tab pages it sits on; null clears the focus, which makes
    // a data control write its text.
    void SetActiveControl(QWidget* w);
    // The next control in tab order from cur (the active control by default), wrapping;
    // controls on hidden tab pages are skipped.
    QWidget* FindNextControl(QWidget* cur, bool forward = true) const;
    void SelectNext(QWidget* cur = nullptr, bool forward = true);

    void SetPopupMenu(PopupMenu* m);
    PopupMenu* GetPopupMenu() const;

    // Used by the dialogs' ShowModal: a modal run begins (OnShow, OnActivate), ends when a
    // modal result is set and closing is allowed (modalFinished), and is finished by the
    // caller, which gets the result.
    void beginModal();
    bool inModal() const { return modal_; }
    // Ends a modal run whatever the form says (a scripted run nobody ended).
    void abandonModal();
    int finishModal();
    // Closes the modal run when a result is set; false when closing was refused.
    bool checkModal();
    int closeRefusals() const { return closeRefusals_; }

    // Used by the application's focus and key routing
    void noteFocus(QWidget* now);
    void activate();

signals:
    void modalFinished();

protected:
    void setVisible(bool visible) override;
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void fireDestroy();
    void placeOnScreen();
    void applyLanguages();
    void controlExit(QWidget* old);
    void* findTyped(const QString& name, std::type_index t) const;
    void collect(const QObject* parent, std::vector<QObject*>& out) const;
    void addHolder(const QString& name, void* object, std::type_index type,
                   std::function<void*(std::type_index)> cast, std::function<void()> destroy);
    template <class T> static std::function<void*(std::type_index)> caster(T* p);

    QPointer<QObject> owner_;
    BorderStyle border_ = BorderStyle::Sizeable;
    bool created_ = false;
    bool destroyed_ = false;
    bool modal_ = false;
    bool checkQueued_ = false;
    bool freeAfterModal_ = false;
    bool placed_ = false;
    bool releasing_ = false;
    int modalResult_ = mrNone;
    int closeRefusals_ = 0;
    QPointer<QWidget> activeControl_;
    QPointer<Form> previousActive_;
};

// Creates a form and runs its OnCreate, as the application's CreateForm does.
template <class T, class... A>
T* CreateForm(A&&... args)
{
    static_assert(std::is_base_of_v<Form, T>);
    auto* f = new T(std::forward<A>(args)...);
    f->AfterConstruction();
    return f;
}

// The form a widget sits on, or null.
Form* parentForm(const QWidget* w);
// Focuses a control, showing the tab pages it sits on first.
void focusControl(QWidget* w);

// ---- templates ----

template <class T>
std::function<void*(std::type_index)> Form::caster(T* p)
{
    return [p](std::type_index want) -> void* {
        if (want == std::type_index(typeid(T)))
            return p;
        // A query is also asked for as the dataset it is.
        if constexpr (std::is_base_of_v<data::DataSet, T>)
            if (want == std::type_index(typeid(data::DataSet)))
                return static_cast<data::DataSet*>(p);
        return nullptr;
    };
}

template <class T>
T* Form::FindComponentAs(const QString& name) const
{
    if constexpr (std::is_base_of_v<QObject, T>)
        return qobject_cast<T*>(FindComponent(name));
    else
        return static_cast<T*>(findTyped(name, std::type_index(typeid(T))));
}

template <class T>
std::vector<T*> Form::ComponentsOf() const
{
    std::vector<T*> out;
    for (QObject* o : Components()) {
        if constexpr (std::is_base_of_v<QObject, T>) {
            if (auto* t = qobject_cast<T*>(o))
                out.push_back(t);
        } else if (auto* h = qobject_cast<detail::ComponentHolder*>(o)) {
            if (void* p = h->cast(std::type_index(typeid(T))))
                out.push_back(static_cast<T*>(p));
        }
    }
    return out;
}

template <class T, class... A>
T& Form::Own(const QString& name, A&&... args)
{
    static_assert(!std::is_base_of_v<QObject, T>, "QObject components take the form as parent");
    auto* p = new T(std::forward<A>(args)...);
    if constexpr (requires { p->Name = name; })
        p->Name = name;
    addHolder(name, p, std::type_index(typeid(T)), caster(p), [p] { delete p; });
    return *p;
}

template <class T>
T& Form::Register(const QString& name, T& object)
{
    static_assert(!std::is_base_of_v<QObject, T>, "QObject components take the form as parent");
    if constexpr (requires { object.Name = name; })
        if (object.Name.isEmpty())
            object.Name = name;
    addHolder(name, &object, std::type_index(typeid(T)), caster(&object), {});
    return object;
}

}  // namespace platform::ui
