// Figures of the comparison drivers: every race runs ours and the reference
// in turns (the order flipping from run to run, so that neither side always
// inherits the other's warm caches or the machine's load of the moment) and
// reports the median of the runs with their spread.
#pragma once

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <time.h>

namespace BenchStats {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Seconds one call of f takes.
template <class F> double Time(F&& f)
{
    const auto start = Clock::now();
    f();
    return Seconds(start);
}

// CPU seconds the calling thread has used: other programs' load on a busy
// machine hardly changes what one call costs by this clock.
inline double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// CPU seconds of the calling thread one call of f takes.
template <class F> double CpuTime(F&& f)
{
    const double start = ThreadSeconds();
    f();
    return ThreadSeconds() - start;
}

inline double Median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

inline double Lowest(const std::vector<double>& v)
{
    return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

inline double Highest(const std::vector<double>& v)
{
    return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end());
}

// The runs' values one by one: ours[i] / reference[i] or the like.
inline std::vector<double> Ratios(const std::vector<double>& numerators,
                                  const std::vector<double>& denominators)
{
    std::vector<double> out;
    for (std::size_t i = 0; i < numerators.size() && i < denominators.size(); ++i)
        out.push_back(denominators[i] > 0 ? numerators[i] / denominators[i] : 0.0);
    return out;
}

// "1.63x (1.52-1.71)": the median and the spread of the runs' ratios.
inline std::string RatioText(const std::vector<double>& ratios)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.2fx (%.2f-%.2f)", Median(ratios), Lowest(ratios), Highest(ratios));
    return text;
}

// Runs the contenders of one round in turns: round r starts with contender
// r mod n, so each goes first equally often.
template <class... F> void Alternate(int round, F&&... contenders)
{
    std::vector<std::function<void()>> list{std::function<void()>(contenders)...};
    const std::size_t n = list.size();
    for (std::size_t i = 0; i < n; ++i)
        list[(static_cast<std::size_t>(round) + i) % n]();
}

} // namespace BenchStats
