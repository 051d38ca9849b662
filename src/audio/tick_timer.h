// A one-shot timer on the GUI thread behind an interface, so that the
// background renderer and the players can be driven tick by tick: the
// program uses the toolkit's timer, tests and benchmarks a manual one that
// fires only when told to.
#pragma once

#include <functional>
#include <memory>

namespace VAudio {

class ITimer {
public:
    using Handler = std::function<void()>;

    virtual ~ITimer() = default;
    // What an expiry calls (on the GUI thread).
    virtual void SetHandler(Handler handler) = 0;
    // (Re)starts the timer to expire once after the interval.
    virtual void StartOnce(int milliseconds) = 0;
    virtual void Stop() = 0;
    virtual bool IsRunning() const = 0;
};

// The toolkit's timer (needs a running event loop to expire).
std::unique_ptr<ITimer> MakeToolkitTimer();

// Where the engine's objects get their timers: the toolkit's unless a
// factory is installed (tests install one of manual timers).
using TimerFactory = std::function<std::unique_ptr<ITimer>()>;
void SetTimerFactory(TimerFactory factory);
std::unique_ptr<ITimer> MakeTimer();

// A timer that expires only when Fire is called.
class CManualTimer : public ITimer {
public:
    void SetHandler(Handler handler) override { m_handler = std::move(handler); }
    void StartOnce(int milliseconds) override
    {
        m_running = true;
        m_interval = milliseconds;
        ++m_starts;
    }
    void Stop() override { m_running = false; }
    bool IsRunning() const override { return m_running; }

    // Expires a running timer: it stops, then the handler runs. False when
    // the timer was not running (nothing is called).
    bool Fire()
    {
        if (!m_running)
            return false;
        m_running = false;
        if (m_handler)
            m_handler();
        return true;
    }
    // The interval of the last start, and the number of starts so far.
    int GetInterval() const { return m_interval; }
    int GetStartCount() const { return m_starts; }

private:
    Handler m_handler;
    bool m_running = false;
    int m_interval = 0;
    int m_starts = 0;
};

} // namespace VAudio
