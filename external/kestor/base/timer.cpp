/*
 * Implements ITimer on top of wxTimer: each expiry arrives in Notify, which calls the function
 * handed to the factory.
 */
#include "kestor/base/timer.h"

#include <wx/timer.h>

namespace Kestor {
namespace {

class CToolkitTimer : public ITimer, private wxTimer {
public:
    explicit CToolkitTimer(std::function<void()> expired) : m_expired(std::move(expired)) {}
    // Stopped here because m_expired is destroyed before the wxTimer base.
    ~CToolkitTimer() override { wxTimer::Stop(); }

    // Qualified because this override also replaces wxTimer's own virtual Start; an unqualified
    // call would recurse.
    bool Start(int milliseconds, bool oneShot) override { return wxTimer::Start(milliseconds, oneShot); }
    void Stop() override { wxTimer::Stop(); }
    bool IsRunning() const override { return wxTimer::IsRunning(); }

private:
    void Notify() override
    {
        if (m_expired)
            m_expired();
    }

    std::function<void()> m_expired;
};

} // namespace

TimerFactory MakeToolkitTimers()
{
    return [](std::function<void()> expired) -> std::unique_ptr<ITimer> {
        return std::make_unique<CToolkitTimer>(std::move(expired));
    };
}

} // namespace Kestor
