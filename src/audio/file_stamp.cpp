/*
 * Reads an open file's identity, size and times into a stamp and judges whether those times are
 * old enough to rely on. Take queries the descriptor, then passes both times through SettledBy
 * against one reading of the clock. The test switches are process-wide atomics, so a setting holds
 * for later readings until it is stored again.
 */
#include "audio/file_stamp.h"

#include <atomic>

#include <sys/stat.h>

namespace VAudio {

namespace {

std::atomic<SStampReading::Clock> g_clock{nullptr};
std::atomic<bool> g_fatTimes{false};

// Whether the time (seconds, nanoseconds since the epoch) lies at least the
// file system's time resolution before now.
bool SettledBy(int64_t seconds, int64_t nanoseconds, std::chrono::system_clock::time_point now)
{
    const auto sinceEpoch = now.time_since_epoch();
    const auto nowSeconds = std::chrono::duration_cast<std::chrono::seconds>(sinceEpoch);
    const int64_t nowNanoseconds =
        std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch - nowSeconds).count();
    // The nanoseconds of now are kept, so the limit lies exactly two seconds back: with now at
    // 100.3 s, a time of 98.3 s is settled and 98.4 s is not. A time in the future is not settled
    // either.
    const int64_t latest = nowSeconds.count() - SStampReading::kTimeResolution.count();
    return seconds < latest || (seconds == latest && nanoseconds <= nowNanoseconds);
}

} // namespace

SStampReading SStampReading::Take(int descriptor)
{
    SStampReading reading;
    struct stat st {};
    if (descriptor < 0 || ::fstat(descriptor, &st) != 0)
        return reading;
    // Replaced before anything is copied, so the stamp and the settled test see the same time.
    if (g_fatTimes.load())
        st.st_ctim = st.st_mtim;
    const Clock clock = g_clock.load();
    const auto now = clock ? clock() : std::chrono::system_clock::now();
    SFileStamp& stamp = reading.stamp;
    stamp.device = static_cast<uint64_t>(st.st_dev);
    stamp.inode = static_cast<uint64_t>(st.st_ino);
    stamp.size = static_cast<int64_t>(st.st_size);
    stamp.modifiedSeconds = static_cast<int64_t>(st.st_mtim.tv_sec);
    stamp.modifiedNanoseconds = static_cast<int64_t>(st.st_mtim.tv_nsec);
    stamp.statusChangedSeconds = static_cast<int64_t>(st.st_ctim.tv_sec);
    stamp.statusChangedNanoseconds = static_cast<int64_t>(st.st_ctim.tv_nsec);
    stamp.regular = S_ISREG(st.st_mode);
    reading.settled = SettledBy(stamp.modifiedSeconds, stamp.modifiedNanoseconds, now) &&
                      SettledBy(stamp.statusChangedSeconds, stamp.statusChangedNanoseconds, now);
    return reading;
}

void SStampReading::SetClockForTests(Clock now)
{
    g_clock.store(now);
}

void SStampReading::SetFatTimesForTests(bool fat)
{
    g_fatTimes.store(fat);
}

} // namespace VAudio
