// What tells one state of a file from another, as the file system tells it:
// which file it is (device and inode), its size, the time of its last
// modification and the time of its last status change. What is known of a
// file (its points, its format) is kept with the stamp it had, and holds
// while the file's stamp is the same.
//
// The modification time can be set back by any user tool (cp -p, rsync -t,
// touch -r); the status-change time cannot: every write, rename or change of
// the times sets it to the present. Both count only as finely as the file
// system keeps them (two seconds on FAT), so a file changed twice within one
// tick keeps its stamp: a stamp taken within that time of the file's last
// change is not settled, and nothing learnt of the file then is kept.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace VAudio {

struct SFileStamp {
    // The coarsest time a file system keeps (FAT's two seconds).
    static constexpr std::chrono::seconds kTimeResolution{2};

    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = -1;
    int64_t modifiedSeconds = 0;
    int64_t modifiedNanoseconds = 0;
    int64_t statusChangedSeconds = 0;
    int64_t statusChangedNanoseconds = 0;
    bool regular = false; // a file, not a folder or a device
    // Taken at least kTimeResolution after the file's last change (by the
    // clock): a later change of the file shows in its stamp. Not compared.
    bool settled = false;

    // The same state of the same file.
    bool operator==(const SFileStamp& other) const;
    // The path in the file system's encoding (Kestor::FileSystem::ToNative);
    // false when the file cannot be asked (it does not exist, for one).
    static bool Read(const std::string& path, SFileStamp& stamp);

    // The clock that settles stamps; nullptr: the system's. For tests.
    using Clock = std::chrono::system_clock::time_point (*)();
    static void SetClockForTests(Clock now);
};

} // namespace VAudio
