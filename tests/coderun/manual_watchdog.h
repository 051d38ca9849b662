// A watchdog that the caller fires by hand, for any run of the worker pool,
// and the loop that drives a run to its end with it. No test framework: the
// integration tests and the benchmarks use it too.
#pragma once

#include "kestor/base/multi_thread_base.h"

#include <wx/app.h>

#include <chrono>
#include <functional>
#include <thread>

namespace CoderunTest {

template <typename TRun> class CManualWatchdog : public TRun {
public:
    using TRun::TRun;
    void ArmWatchdog(int ms) override
    {
        armed = true;
        armedMs = ms;
    }
    void DisarmWatchdog() override { armed = false; }
    bool IsWatchdogArmed() const override { return armed; }
    void Fire()
    {
        armed = false;
        this->Notify();
    }
    // Fires the watchdog when asked (a run whose workers have ended ends
    // with the queued events, no watchdog needed).
    void FireIfArmed(bool watchdogToo)
    {
        if (armed && watchdogToo)
            Fire();
    }
    bool armed = false;
    int armedMs = 0;
};

// Handles the application's queued events until done() holds, calling step
// between rounds; false after a generous bound (two minutes), which only a
// hung run reaches.
inline bool PumpEventsUntil(const std::function<bool()>& done, const std::function<void()>& step)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < limit) {
        for (int round = 0; round < 1000 && wxTheApp && wxTheApp->HasPendingEvents(); ++round)
            wxTheApp->ProcessPendingEvents();
        if (done())
            return true;
        if (step)
            step();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

} // namespace CoderunTest
