// Timers that tests fire by hand, for the USB layer's injectable timers.
#pragma once

#include "kestor/usb/usb_timer.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace VeskSim {

// Hands out timers that run on no clock: Start and Stop only record what was asked, and a test
// triggers expiry by calling Fire. Factory registers each timer in the shared list and gives
// ownership to the caller, and the timer's destructor takes it off again.
class CManualTimers {
public:
    struct STimer : Kestor::USB::ITimer {
        STimer(CManualTimers& owner, std::function<void()> expired)
            : owner(owner), expired(std::move(expired))
        {
        }
        ~STimer() override
        {
            owner.timers.erase(std::remove(owner.timers.begin(), owner.timers.end(), this),
                               owner.timers.end());
        }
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

        // Expires as the toolkit would: a one-shot timer stops first.
        void Fire()
        {
            // Cleared before the callback, so that a Start made inside expired() leaves the timer
            // running.
            if (oneShot)
                running = false;
            expired();
        }

        CManualTimers& owner;
        std::function<void()> expired;
        bool running = false;
        bool oneShot = true;
        int milliseconds = 0;
        int starts = 0;
    };

    // The returned factory keeps a pointer to this object, and its timers a reference, so this
    // object has to outlive both.
    Kestor::USB::TimerFactory Factory()
    {
        return [this](std::function<void()> expired) -> std::unique_ptr<Kestor::USB::ITimer> {
            auto timer = std::make_unique<STimer>(*this, std::move(expired));
            timers.push_back(timer.get());
            return timer;
        };
    }

    std::vector<STimer*> timers; // in creation order
};

} // namespace VeskSim
