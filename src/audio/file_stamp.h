// What tells one state of a file from another, as the file system tells it:
// which file it is (device and inode), its size and the time of its last
// change. What is known of a file (its points, its format) is kept with the
// stamp it had, and holds while the file's stamp is the same.
#pragma once

#include <cstdint>
#include <string>

namespace VAudio {

struct SFileStamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = -1;
    int64_t changedSeconds = 0;
    int64_t changedNanoseconds = 0;
    bool regular = false; // a file, not a folder or a device
    bool operator==(const SFileStamp&) const = default;
    // The path in the file system's encoding (Kestor::FileSystem::ToNative);
    // false when the file cannot be asked (it does not exist, for one).
    static bool Read(const std::string& path, SFileStamp& stamp);
};

} // namespace VAudio
