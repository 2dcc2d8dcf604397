/*
 * Every change of interval, enabled state or handler goes through update, which stops the Qt timer
 * and restarts it only when all three allow ticking; each setter thus begins a full new interval.
 */
#include "platform/ui/Timer.h"

namespace platform::ui {

Timer::Timer(QObject* parent, const QString& name) : QObject(parent)
{
    setObjectName(name);
    connect(&timer_, &QTimer::timeout, this, [this] { run([this] { Tick(); }); });
}

void Timer::SetInterval(int ms)
{
    interval_ = ms;
    update();
}

void Timer::SetEnabled(bool e)
{
    enabled_ = e;
    update();
}

void Timer::SetOnTimer(Notify handler)
{
    onTimer_ = std::move(handler);
    update();
}

void Timer::Tick() { fire(onTimer_, this); }

void Timer::update()
{
    timer_.stop();
    if (enabled_ && interval_ > 0 && onTimer_)
        timer_.start(interval_);
}

}  // namespace platform::ui
