// What tells one state of a file from another, as the file system tells it:
// which file it is (device and inode), its size, the time of its last
// modification and the time of its last status change. What is kept of a
// file on its stamp (the points of its waveform) holds while the file's
// stamp is the same.
//
// A stamp misses a change that leaves all of these as they were. The
// modification time can be set back by any user tool (cp -p, rsync -t,
// touch -r). On most file systems the status-change time cannot: every
// write, rename or change of the times sets it to the present. FAT and
// exFAT (USB sticks, memory cards) store none: the kernel reports the
// modification time for it (older kernels the time of creation), so there a
// rewrite of the same size whose modification time is put back keeps its
// stamp. Only what merely shows is kept on a stamp; what playback and
// rendering rely on (a file's format) is read from the file again.
//
// Both times count only as finely as the file system keeps them (two
// seconds on FAT), so a file changed twice within one tick keeps its stamp:
// a stamp taken within that time of the file's last change is not settled,
// and nothing learnt of the file then is kept.
//
// A stamp is taken from an open file: opening a file on a network file
// system asks the server for its attributes again, where a look-up by name
// may answer from the client's cache.
#pragma once

#include <chrono>
#include <cstdint>

namespace VAudio {

// One state of one file; two stamps are the same when all of it is.
struct SFileStamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = -1;
    int64_t modifiedSeconds = 0;
    int64_t modifiedNanoseconds = 0;
    int64_t statusChangedSeconds = 0;
    int64_t statusChangedNanoseconds = 0;
    bool regular = false; // a file, not a folder or a device

    bool operator==(const SFileStamp& other) const = default;
};

// A file's stamp as it was read once, and what that reading tells of it.
struct SStampReading {
    // The coarsest time a file system keeps (FAT's two seconds).
    static constexpr std::chrono::seconds kTimeResolution{2};

    SFileStamp stamp; // as the default when the file could not be asked
    // Taken at least kTimeResolution after the file's last change (by the
    // clock): a later change of the file shows in its stamp.
    bool settled = false;

    // The stamp of an open file (a descriptor); not settled when the file
    // cannot be asked.
    static SStampReading Take(int descriptor);

    // The clock that settles readings; nullptr: the system's. For tests.
    using Clock = std::chrono::system_clock::time_point (*)();
    static void SetClockForTests(Clock now);
    // For tests: the status-change time read as FAT gives it (the
    // modification time), whatever the file system keeps.
    static void SetFatTimesForTests(bool fat);
};

} // namespace VAudio
