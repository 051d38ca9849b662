// A disk whose reads fail midway, for the read-backs of what the safe writer
// writes (Kestor::FileSystem::SetReadBackOpener): as a file system through
// FUSE whose daemon ended after some chunks, which fails every later read
// with "Transport endpoint is not connected".
#pragma once

#include "kestor/base/safe_file_writer.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace VeskTest {

// While the object lives, a read-back of a file in the folder (or below it)
// reads the first half of the file's bytes (counted as they are read, from
// wherever), and every read after that fails with the error. Files
// elsewhere read back as they are.
class CReadsFailMidway {
public:
    CReadsFailMidway(const std::string& folder, int error)
    {
        s_folder = folder;
        while (s_folder.size() > 1 && s_folder.back() == '/')
            s_folder.pop_back();
        s_error = error;
        s_failed = 0;
        s_readBefore = 0;
        Kestor::FileSystem::SetReadBackOpener(&Open);
    }
    ~CReadsFailMidway() { Kestor::FileSystem::SetReadBackOpener(nullptr); }
    CReadsFailMidway(const CReadsFailMidway&) = delete;
    CReadsFailMidway& operator=(const CReadsFailMidway&) = delete;

    // The reads that failed, and the bytes the first file to fail gave
    // before it did.
    int Failed() const { return s_failed; }
    std::uint64_t ReadBeforeTheFailure() const { return s_readBefore; }

private:
    struct SFile {
        int fd;
        std::uint64_t read;  // bytes given so far
        std::uint64_t limit; // bytes given before the reads fail
    };

    static std::FILE* Open(const char* path)
    {
        const std::string name = path;
        const bool failing = name.compare(0, s_folder.size() + 1, s_folder + "/") == 0;
        if (!failing)
            return std::fopen(path, "rb");
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return nullptr;
        struct stat st {};
        if (::fstat(fd, &st) != 0) {
            const int error = errno;
            ::close(fd);
            errno = error;
            return nullptr;
        }
        auto* file = new SFile{fd, 0, static_cast<std::uint64_t>(st.st_size) / 2};
        std::FILE* stream = ::fopencookie(file, "rb", {&Read, nullptr, &Seek, &Close});
        if (!stream) {
            ::close(fd);
            delete file;
        }
        return stream;
    }
    static ssize_t Read(void* cookie, char* buffer, std::size_t size)
    {
        auto* file = static_cast<SFile*>(cookie);
        if (file->read >= file->limit) {
            if (s_failed++ == 0)
                s_readBefore = file->read;
            errno = s_error;
            return -1;
        }
        const ssize_t n =
            ::read(file->fd, buffer, static_cast<std::size_t>(std::min<std::uint64_t>(size, file->limit - file->read)));
        if (n > 0)
            file->read += static_cast<std::uint64_t>(n);
        return n;
    }
    static int Seek(void* cookie, off64_t* offset, int whence)
    {
        const off_t at = ::lseek(static_cast<SFile*>(cookie)->fd, static_cast<off_t>(*offset), whence);
        if (at < 0)
            return -1;
        *offset = at;
        return 0;
    }
    static int Close(void* cookie)
    {
        auto* file = static_cast<SFile*>(cookie);
        const int result = ::close(file->fd);
        delete file;
        return result;
    }

    static inline std::string s_folder;
    static inline int s_error = 0;
    static inline std::atomic<int> s_failed{0};
    static inline std::atomic<std::uint64_t> s_readBefore{0};
};

} // namespace VeskTest
