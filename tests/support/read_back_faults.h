// A disk whose reads fail midway, for the read-backs of what the safe writer
// writes (the read-back's calls, Kestor::FileSystem::IFileCalls): as a file
// system through FUSE whose daemon ended after some chunks, which fails
// every later read with "Transport endpoint is not connected".
#pragma once

#include "fake_file_calls.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace VeskTest {

// While the object lives, a read-back of a file in the folder (or below it)
// reads the first half of the file's bytes (counted as they are read, from
// wherever), and every read after that fails with the error. Files
// elsewhere read back as they are.
class CReadsFailMidway : public CFakeFileCalls {
public:
    CReadsFailMidway(const std::string& folder, int error) : m_folder(FolderPath(folder))
    {
        s_error = error;
        s_failed = 0;
        s_readBefore = 0;
    }

    std::FILE* OpenReadBack(const char* path) override
    {
        if (!IsBelow(path, m_folder))
            return CFakeFileCalls::OpenReadBack(path);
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
        auto* file = new SFile{this, fd, 0, static_cast<std::uint64_t>(st.st_size) / 2};
        // Known before the stream can be closed.
        const std::lock_guard<std::mutex> lock(m_lock);
        std::FILE* stream = ::fopencookie(file, "rb", {&Read, nullptr, &Seek, &Close});
        if (!stream) {
            ::close(fd);
            delete file;
            return nullptr;
        }
        m_opened[stream] = file;
        return stream;
    }
    // A stream of this disk has no descriptor of its own: its file's.
    int Stat(std::FILE* stream, struct stat* status) override
    {
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            if (const auto opened = m_opened.find(stream); opened != m_opened.end())
                return ::fstat(opened->second->fd, status);
        }
        return CFakeFileCalls::Stat(stream, status);
    }

    // The reads that failed, and the bytes the first file to fail gave
    // before it did.
    int Failed() const { return s_failed; }
    std::uint64_t ReadBeforeTheFailure() const { return s_readBefore; }

private:
    struct SFile {
        CReadsFailMidway* disk;
        int fd;
        std::uint64_t read;  // bytes given so far
        std::uint64_t limit; // bytes given before the reads fail
    };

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
        {
            const std::lock_guard<std::mutex> lock(file->disk->m_lock);
            auto& opened = file->disk->m_opened;
            const auto entry = std::find_if(opened.begin(), opened.end(),
                                            [&](const auto& known) { return known.second == file; });
            if (entry != opened.end())
                opened.erase(entry);
        }
        const int result = ::close(file->fd);
        delete file;
        return result;
    }

    const std::string m_folder;
    std::mutex m_lock;
    // The streams this disk opened and not closed yet, and their files.
    std::map<std::FILE*, SFile*> m_opened;
    static inline int s_error = 0;
    static inline std::atomic<int> s_failed{0};
    static inline std::atomic<std::uint64_t> s_readBefore{0};
};

} // namespace VeskTest
