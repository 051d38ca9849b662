#include "audio/file_stamp.h"

#include <sys/stat.h>

namespace VAudio {

bool SFileStamp::Read(const std::string& path, SFileStamp& stamp)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return false;
    stamp.device = static_cast<uint64_t>(st.st_dev);
    stamp.inode = static_cast<uint64_t>(st.st_ino);
    stamp.size = static_cast<int64_t>(st.st_size);
    stamp.changedSeconds = static_cast<int64_t>(st.st_mtim.tv_sec);
    stamp.changedNanoseconds = static_cast<int64_t>(st.st_mtim.tv_nsec);
    stamp.regular = S_ISREG(st.st_mode);
    return true;
}

} // namespace VAudio
