// Timers of the USB layer and the port, behind a small interface so that tests
// fire them by hand; the default makes toolkit timers.
#pragma once

#include <functional>
#include <memory>

namespace Kestor::USB {

class ITimer {
public:
    virtual ~ITimer() = default;
    // (Re)starts the timer; a running one starts again from zero.
    virtual bool Start(int milliseconds, bool oneShot) = 0;
    virtual void Stop() = 0;
    virtual bool IsRunning() const = 0;
};

// Makes a timer that calls expired on the GUI thread.
using TimerFactory = std::function<std::unique_ptr<ITimer>(std::function<void()> expired)>;

// Toolkit timers (wxTimer).
TimerFactory MakeToolkitTimers();

} // namespace Kestor::USB
