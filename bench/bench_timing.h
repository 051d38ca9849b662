// Wall-clock timing of the comparison drivers: repeats a run until half a
// second has passed (at least twice) and returns the seconds per run.
#pragma once

#include <chrono>

namespace BenchTiming {

template <class F> double SecondsPerRun(F&& run, double atLeast = 0.3, int minRuns = 1)
{
    using Clock = std::chrono::steady_clock;
    int runs = 0;
    const auto start = Clock::now();
    double elapsed = 0;
    do {
        run();
        ++runs;
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    } while (elapsed < atLeast || runs < minRuns);
    return elapsed / runs;
}

} // namespace BenchTiming
