// A one-shot or repeating delayed call on the GUI thread: a toolkit timer
// that, when it expires, calls a stored function with a stored context. Used
// to leave a completion callback before the object that made it is deleted.
#pragma once

#include <wx/timer.h>

namespace Kestor::Delegate {

class CDelayed : private wxTimer {
public:
    using Function = void (*)(void* context);

    CDelayed(Function function, void* context) : m_function(function), m_context(context) {}
    ~CDelayed() override { wxTimer::Stop(); }
    CDelayed(const CDelayed&) = delete;
    CDelayed& operator=(const CDelayed&) = delete;

    // (Re)starts the timer; false when the toolkit cannot start it.
    bool Start(int milliseconds, bool oneShot = true) override
    {
        return wxTimer::Start(milliseconds, oneShot ? wxTIMER_ONE_SHOT : wxTIMER_CONTINUOUS);
    }
    void Stop() override { wxTimer::Stop(); }
    bool IsRunning() const { return wxTimer::IsRunning(); }

    // The expiry: calls the function; it may destroy this object.
    void Notify() override
    {
        if (m_function)
            m_function(m_context);
    }

private:
    Function m_function;
    void* m_context;
};

} // namespace Kestor::Delegate
