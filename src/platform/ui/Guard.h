#pragma once
// The one door from Qt into the module's code. Everything Qt calls on our behalf (a signal,
// an event override, a timer, a queued call) runs through run(): a silent Abort ends the
// action quietly, any other exception goes to the application's exception handler, and
// nothing ever propagates into Qt.
//
// Code that calls a handler directly (Click() from another handler, Show() running OnShow)
// lets exceptions reach its caller, as the screens expect: a validation that aborts a post
// must abort the action that posted.

#include <QObject>

#include <functional>
#include <type_traits>
#include <utility>

namespace platform::ui {

// True when the action completed; false when it raised (and the exception was handled).
bool run(const std::function<void()>& action) noexcept;

namespace detail {
// A function template of its own, so that only the branch taken is ever compiled (clang
// compiles a lambda's body inside a generic lambda when the enclosing template is).
template <class F, class... A>
void callGuarded(F& f, A&&... a)
{
    if constexpr (std::is_invocable_v<F&, A...>)
        run([&] { std::invoke(f, std::forward<A>(a)...); });
    else
        run([&] { std::invoke(f); });
}
}  // namespace detail

// Wraps a callable for connect(): the call runs through run() and returns nothing. A
// callable that takes none of the signal's arguments is called without them.
template <class F>
auto guarded(F&& f)
{
    // The return type and the constraint are spelled out: Qt probes the wrapper with fewer
    // arguments than the signal has, and a probe must fail quietly, not in the body.
    return [f = std::forward<F>(f)](auto&&... args) mutable -> void
               requires(std::is_invocable_v<F&, decltype(args)...> || std::is_invocable_v<F&>)
    { detail::callGuarded(f, std::forward<decltype(args)>(args)...); };
}

// A handler with the sender, the shape of the screens' click, enter and exit handlers.
using Notify = std::function<void(QObject* sender)>;

// Binds a member function as a Notify, with or without the sender argument:
//   B_Grava->OnClick = method(this, &TF_X::B_GravaClick);
template <class T, class R>
Notify method(T* self, R (T::*fn)())
{
    return [self, fn](QObject*) { (self->*fn)(); };
}
template <class T, class R>
Notify method(T* self, R (T::*fn)(QObject*))
{
    return [self, fn](QObject* sender) { (self->*fn)(sender); };
}

// Calls a handler when one is set.
inline void fire(const Notify& handler, QObject* sender)
{
    if (handler)
        handler(sender);
}

}  // namespace platform::ui
