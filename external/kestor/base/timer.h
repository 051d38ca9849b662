// A timer on the GUI thread behind a small interface, so that tests and
// benchmarks fire timers by hand (CManualTimer) where the program uses the
// toolkit's.
#pragma once

#include <functional>
#include <memory>

namespace Kestor {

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

// Toolkit timers (wxTimer; they need a running event loop to expire).
TimerFactory MakeToolkitTimers();

} // namespace Kestor
