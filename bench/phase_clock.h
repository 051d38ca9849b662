// Where a multi-threaded run spends its time, in figures that hold on a busy
// machine: per phase the wall-clock seconds, the CPU seconds of the calling
// (GUI) thread, the CPU seconds of every other thread of the process, and
// the seconds spent waiting in fsync and sync_file_range (the disk). CPU
// seconds count only while a thread runs, so other programs' load inflates
// the wall-clock figures but hardly these.
//
// Include it in exactly one source file of an executable: it puts its own
// fsync and sync_file_range in front of the C library's to time them.
#pragma once

#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace PhaseClock {

inline double Read(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Nanoseconds waited in the disk calls since the start of the process.
inline std::atomic<std::int64_t> g_fsyncNs{0};
inline std::atomic<std::int64_t> g_writeBackNs{0};

struct SStamp {
    double wall = 0, thread = 0, process = 0, fsync = 0, writeBack = 0;

    static SStamp Now()
    {
        SStamp s;
        s.wall = Read(CLOCK_MONOTONIC);
        s.thread = Read(CLOCK_THREAD_CPUTIME_ID);
        s.process = Read(CLOCK_PROCESS_CPUTIME_ID);
        s.fsync = 1e-9 * static_cast<double>(g_fsyncNs.load());
        s.writeBack = 1e-9 * static_cast<double>(g_writeBackNs.load());
        return s;
    }
};

// One phase: from one stamp to the next.
struct SPhase {
    double wall = 0;
    double gui = 0;       // CPU of the thread that took the stamps
    double others = 0;    // CPU of every other thread
    double fsync = 0;     // waited in fsync (any thread)
    double writeBack = 0; // waited in sync_file_range (any thread)

    static SPhase Between(const SStamp& a, const SStamp& b)
    {
        SPhase p;
        p.wall = b.wall - a.wall;
        p.gui = b.thread - a.thread;
        p.others = (b.process - a.process) - p.gui;
        p.fsync = b.fsync - a.fsync;
        p.writeBack = b.writeBack - a.writeBack;
        return p;
    }
    SPhase& operator+=(const SPhase& o)
    {
        wall += o.wall;
        gui += o.gui;
        others += o.others;
        fsync += o.fsync;
        writeBack += o.writeBack;
        return *this;
    }
};

// The thread counts of a run, from an environment variable such as "1,8"
// (sorted, each once), or 1, 2, 4 and 8 without it.
inline std::vector<int> ThreadCounts(const char* variable)
{
    std::vector<int> counts;
    if (const char* list = std::getenv(variable)) {
        std::stringstream in(list);
        std::string item;
        while (std::getline(in, item, ','))
            if (std::atoi(item.c_str()) > 0)
                counts.push_back(std::atoi(item.c_str()));
        std::sort(counts.begin(), counts.end());
        counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
    }
    return counts.empty() ? std::vector<int>{1, 2, 4, 8} : counts;
}

template <class F> F Next(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

} // namespace PhaseClock

extern "C" int fsync(int fd)
{
    static const auto real = PhaseClock::Next<int (*)(int)>("fsync");
    const double start = PhaseClock::Read(CLOCK_MONOTONIC);
    const int r = real(fd);
    PhaseClock::g_fsyncNs += static_cast<std::int64_t>(1e9 * (PhaseClock::Read(CLOCK_MONOTONIC) - start));
    return r;
}

extern "C" int sync_file_range(int fd, off64_t offset, off64_t count, unsigned int flags)
{
    static const auto real = PhaseClock::Next<int (*)(int, off64_t, off64_t, unsigned int)>("sync_file_range");
    const double start = PhaseClock::Read(CLOCK_MONOTONIC);
    const int r = real(fd, offset, count, flags);
    PhaseClock::g_writeBackNs += static_cast<std::int64_t>(1e9 * (PhaseClock::Read(CLOCK_MONOTONIC) - start));
    return r;
}
