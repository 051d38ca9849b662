// Request time-outs of the protocol clients: every request that expects an
// answer arms a one-shot time-out (60000 ms), which the answer stops. Tests
// fire a time-out by hand with Notify().
#pragma once

#include <wx/timer.h>

namespace Kestor::Port {

inline constexpr int REQUEST_TIMEOUT_MS = 60000;

class CTimeoutHandler : public wxTimer {
public:
    CTimeoutHandler() = default;
    ~CTimeoutHandler() override { wxTimer::Stop(); }

    // (Re)starts the one-shot time-out from zero; whether the toolkit started it.
    bool StartTimeout(int milliseconds) { return wxTimer::Start(milliseconds, wxTIMER_ONE_SHOT); }
    void StopTimeout()
    {
        if (IsRunning())
            wxTimer::Stop();
    }

    void Notify() override { OnTimeout(); }
    virtual void OnTimeout() = 0;
};

// With a second one-shot timer, for clients that also pace their work.
class CTimeoutHandlerEx : public CTimeoutHandler {
public:
    CTimeoutHandlerEx() : m_second(this)
    {
        Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnTimer(); });
    }
    ~CTimeoutHandlerEx() override { m_second.Stop(); }

    // Starts the second timer only when it is not running.
    bool StartSecondTimer(int milliseconds)
    {
        return !m_second.IsRunning() && m_second.Start(milliseconds, wxTIMER_ONE_SHOT);
    }
    void StopSecondTimer()
    {
        if (m_second.IsRunning())
            m_second.Stop();
    }
    bool IsSecondTimerRunning() const { return m_second.IsRunning(); }

    virtual void OnTimer() = 0;

private:
    wxTimer m_second;
};

} // namespace Kestor::Port
