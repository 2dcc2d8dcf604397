#pragma once
// A timer component: OnTimer every Interval milliseconds while Enabled.

#include "platform/ui/Guard.h"

#include <QObject>
#include <QTimer>

namespace platform::ui {

class Timer : public QObject {
    Q_OBJECT
public:
    explicit Timer(QObject* parent = nullptr, const QString& name = {});
    int Interval() const { return interval_; }
    void SetInterval(int ms);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool e);
    // Setting the handler starts the timer when it is enabled.
    void SetOnTimer(Notify handler);
    // Runs the handler once, as a tick would.
    void Tick();

private:
    void update();
    QTimer timer_;
    int interval_ = 1000;
    bool enabled_ = true;
    Notify onTimer_;
};

}  // namespace platform::ui
