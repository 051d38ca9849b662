// Timers that expire only when a test or benchmark fires them, for code that
// takes a TimerFactory.
#pragma once

#include "kestor/base/timer.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace Kestor {

class CManualTimer : public ITimer {
public:
    // registry: a list the timer is in and takes itself out of when destroyed.
    explicit CManualTimer(std::function<void()> expired, std::vector<CManualTimer*>* registry = nullptr)
        : expired(std::move(expired)), m_registry(registry)
    {
    }
    ~CManualTimer() override
    {
        if (m_registry)
            m_registry->erase(std::remove(m_registry->begin(), m_registry->end(), this), m_registry->end());
    }
    CManualTimer(const CManualTimer&) = delete;
    CManualTimer& operator=(const CManualTimer&) = delete;

    bool Start(int ms, bool once) override
    {
        running = true;
        milliseconds = ms;
        oneShot = once;
        ++starts;
        return true;
    }
    void Stop() override { running = false; }
    bool IsRunning() const override { return running; }

    // Expires a running timer as the toolkit would: a one-shot timer stops
    // first, then the callback runs. False when the timer was not running
    // (nothing is called).
    bool Fire()
    {
        if (!running)
            return false;
        Expire();
        return true;
    }
    // Runs the callback as an expiry does, whether or not the timer runs (a
    // one-shot timer stops first): for a test that makes the event happen.
    void Expire()
    {
        if (oneShot)
            running = false;
        if (expired)
            expired();
    }

    std::function<void()> expired;
    bool running = false;
    bool oneShot = true;
    int milliseconds = 0; // the interval of the last start
    int starts = 0;

private:
    std::vector<CManualTimer*>* m_registry;
};

// A factory of manual timers that lists the timers it made and that still live.
class CManualTimers {
public:
    TimerFactory Factory()
    {
        return [this](std::function<void()> expired) -> std::unique_ptr<ITimer> {
            auto timer = std::make_unique<CManualTimer>(std::move(expired), &timers);
            timers.push_back(timer.get());
            return timer;
        };
    }

    // Fires every running timer started with that interval but the one
    // excepted (over a copy of the list: a timer fired may make or delete
    // others); true when any of them fired.
    bool FireRunning(int milliseconds, const CManualTimer* except = nullptr)
    {
        bool fired = false;
        for (CManualTimer* t : std::vector<CManualTimer*>(timers))
            if (t->running && t->milliseconds == milliseconds && t != except)
                fired = t->Fire() || fired;
        return fired;
    }

    std::vector<CManualTimer*> timers; // in creation order
};

} // namespace Kestor
