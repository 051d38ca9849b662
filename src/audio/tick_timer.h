// Where the engine's objects (the background renderer, the players) get their
// GUI-thread timers, so that tests and benchmarks drive them tick by tick with
// manual timers: the toolkit's unless a factory is installed.
#pragma once

#include "kestor/base/timer.h"

#include <functional>
#include <memory>

namespace VAudio {

using Kestor::ITimer;
using Kestor::TimerFactory;

void SetTimerFactory(TimerFactory factory);
// A timer that calls expired on the GUI thread.
std::unique_ptr<ITimer> MakeTimer(std::function<void()> expired);

} // namespace VAudio
