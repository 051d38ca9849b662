/*
 * Serves each timer request from an installed factory, or from the toolkit when none is installed
 * or it returns null.
 */
#include "audio/tick_timer.h"

namespace VAudio {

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

std::unique_ptr<ITimer> MakeTimer(std::function<void()> expired)
{
    // Not moved here: the toolkit fallback below still needs the callback.
    if (Factory())
        if (std::unique_ptr<ITimer> timer = Factory()(expired))
            return timer;
    return Kestor::MakeToolkitTimers()(std::move(expired));
}

} // namespace VAudio
