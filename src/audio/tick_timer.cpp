#include "audio/tick_timer.h"

#include <wx/timer.h>

namespace VAudio {

namespace {

class CToolkitTimer : public ITimer, private wxTimer {
public:
    ~CToolkitTimer() override { wxTimer::Stop(); }
    void SetHandler(Handler handler) override { m_handler = std::move(handler); }
    void StartOnce(int milliseconds) override { wxTimer::Start(milliseconds, wxTIMER_ONE_SHOT); }
    void Stop() override { wxTimer::Stop(); }
    bool IsRunning() const override { return wxTimer::IsRunning(); }

private:
    void Notify() override
    {
        if (m_handler)
            m_handler();
    }

    Handler m_handler;
};

} // namespace

std::unique_ptr<ITimer> MakeToolkitTimer()
{
    return std::make_unique<CToolkitTimer>();
}

namespace {

TimerFactory& Factory()
{
    static TimerFactory factory;
    return factory;
}

} // namespace

void SetTimerFactory(TimerFactory factory)
{
    Factory() = std::move(factory);
}

std::unique_ptr<ITimer> MakeTimer()
{
    if (Factory())
        if (std::unique_ptr<ITimer> timer = Factory()())
            return timer;
    return MakeToolkitTimer();
}

} // namespace VAudio
