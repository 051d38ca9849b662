// Disks whose reads fail, played through the file-system calls
// (Kestor::FileSystem::IFileCalls): as a file system through FUSE whose
// daemon ended after some chunks, which fails every later read of a
// read-back with "Transport endpoint is not connected"; as a stick whose
// contact fails one read of a file and comes back.
#pragma once

#include "fake_file_calls.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace VeskTest {

// A disk whose reads a test plays: a file it opens is a stream whose reads
// go through ReadPlayed, which gives the file's bytes or fails as the disk
// plays it. Such a stream has no descriptor of its own; its status is its
// file's.
class CPlayedDisk : public CFakeFileCalls {
public:
    int Stat(std::FILE* stream, struct stat* status) override
    {
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            if (const auto opened = m_opened.find(stream); opened != m_opened.end())
                return ::fstat(opened->second->fd, status);
        }
        return CFakeFileCalls::Stat(stream, status);
    }

protected:
    // The path of the file a stream of this disk reads; empty for another stream.
    std::string PlayedPath(std::FILE* stream)
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        const auto opened = m_opened.find(stream);
        return opened == m_opened.end() ? std::string() : opened->second->path;
    }
    // A file the disk opened: its descriptor, where the next read begins,
    // the bytes given so far (from wherever), and what the disk that opened
    // it plays.
    struct SPlayed {
        CPlayedDisk* disk;
        int fd;
        std::string path;
        std::uint64_t at = 0;
        std::uint64_t given = 0;
        std::uint64_t from = 0; // the byte the disk's failure comes at
        int error = 0;          // the error it fails with
    };

    // The file at the path opened for reading as a stream of this disk, to
    // fail as `played` says; null, with errno set, when it cannot be.
    std::FILE* OpenPlayed(const char* path, const SPlayed& played)
    {
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return nullptr;
        auto* file = new SPlayed(played);
        file->disk = this;
        file->fd = fd;
        file->path = path;
        // Known before the stream can be closed.
        const std::lock_guard<std::mutex> lock(m_lock);
        std::FILE* stream = ::fopencookie(file, "rb", {&Read, nullptr, &Seek, &Close});
        if (!stream) {
            const int error = errno;
            ::close(fd);
            delete file;
            errno = error;
            return nullptr;
        }
        m_opened[stream] = file;
        return stream;
    }
    // A read of up to size bytes of the file: the count given, or -1 with
    // errno set as the disk fails.
    virtual ssize_t ReadPlayed(SPlayed& file, char* buffer, std::size_t size) = 0;
    // Up to size bytes of the file where its read is, as the system gives them.
    static ssize_t ReadBytes(SPlayed& file, char* buffer, std::size_t size)
    {
        const ssize_t n = ::read(file.fd, buffer, size);
        if (n > 0) {
            file.at += static_cast<std::uint64_t>(n);
            file.given += static_cast<std::uint64_t>(n);
        }
        return n;
    }
    // A read of the file failing with its error.
    static ssize_t Fail(const SPlayed& file)
    {
        errno = file.error;
        return -1;
    }

private:
    static ssize_t Read(void* cookie, char* buffer, std::size_t size)
    {
        auto* file = static_cast<SPlayed*>(cookie);
        return file->disk->ReadPlayed(*file, buffer, size);
    }
    static int Seek(void* cookie, off64_t* offset, int whence)
    {
        auto* file = static_cast<SPlayed*>(cookie);
        const off_t at = ::lseek(file->fd, static_cast<off_t>(*offset), whence);
        if (at < 0)
            return -1;
        file->at = static_cast<std::uint64_t>(at);
        *offset = at;
        return 0;
    }
    static int Close(void* cookie)
    {
        auto* file = static_cast<SPlayed*>(cookie);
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

    std::mutex m_lock;
    // The streams this disk opened and not closed yet, and their files.
    std::map<std::FILE*, SPlayed*> m_opened;
};

// While the object lives, a read-back of a file in the folder (or below it)
// reads the first half of the file's bytes (counted as they are read, from
// wherever), and every read after that fails with the error. Files
// elsewhere read back as they are.
class CReadsFailMidway : public CPlayedDisk {
public:
    CReadsFailMidway(const std::string& folder, int error) : m_folder(FolderPath(folder)), m_error(error) {}

    std::FILE* OpenReadBack(const char* path) override
    {
        if (!IsBelow(path, m_folder))
            return CFakeFileCalls::OpenReadBack(path);
        struct stat st {};
        if (::stat(path, &st) != 0)
            return nullptr;
        SPlayed played{};
        played.from = static_cast<std::uint64_t>(st.st_size) / 2;
        played.error = m_error;
        return OpenPlayed(path, played);
    }

    // The reads that failed, and the bytes the first file to fail gave
    // before it did.
    int Failed() const { return m_failed; }
    std::uint64_t ReadBeforeTheFailure() const { return m_readBefore; }

private:
    ssize_t ReadPlayed(SPlayed& file, char* buffer, std::size_t size) override
    {
        if (file.given >= file.from) {
            if (m_failed++ == 0)
                m_readBefore = file.given;
            return Fail(file);
        }
        return ReadBytes(file, buffer,
                         static_cast<std::size_t>(std::min<std::uint64_t>(size, file.from - file.given)));
    }

    const std::string m_folder;
    const int m_error;
    std::atomic<int> m_failed{0};
    std::atomic<std::uint64_t> m_readBefore{0};
};

// A disk that fails once, as a stick whose contact fails and comes back,
// or acts once (a stick pulled): while the object lives, once armed for a
// file, or for the files below a folder, from the nth time such a file is
// opened to be read (as a stream, or as a read-back, as armed) on, the
// fault strikes once: the action runs before the opening goes on; the
// opening fails; or the file opens, and the first status asked of it, or
// its first read at or past a position, fails. Before it, such a file's
// reads give its bytes up to that position; every other call passes.
class CFailsOnce : public CPlayedDisk {
public:
    enum class EAt { Nothing, Opening, Status, Read };
    struct SFault {
        EAt at = EAt::Read;
        int error = EIO;
        std::uint64_t from = 0; // for a read: the position (0: its first read)
        int opening = 1;        // the nth opening from now on (1: the next)
        bool readBack = false;  // of read-backs, else of streams that read
        // Runs at that opening, with the file's path, before it goes on.
        std::function<void(const std::string&)> action;
    };

    void Arm(const std::string& path, SFault fault)
    {
        const std::lock_guard<std::mutex> lock(m_armLock);
        m_path = FolderPath(path);
        m_fault = std::move(fault);
        m_struck.clear();
    }
    // The file the fault struck; empty while it struck none.
    std::string Struck() const
    {
        const std::lock_guard<std::mutex> lock(m_armLock);
        return m_struck;
    }

    std::FILE* OpenStream(const char* path, const char* mode) override
    {
        return Opening(
            path, false, [&] { return CFakeFileCalls::OpenStream(path, mode); }, std::string(mode) == "rb");
    }
    std::FILE* OpenReadBack(const char* path) override
    {
        return Opening(
            path, true, [&] { return CFakeFileCalls::OpenReadBack(path); }, true);
    }
    int Stat(std::FILE* stream, struct stat* status) override
    {
        {
            const std::lock_guard<std::mutex> lock(m_armLock);
            if (const std::string played = PlayedPath(stream);
                !m_path.empty() && m_fault.at == EAt::Status && !played.empty()) {
                StrikeLocked(played);
                errno = m_fault.error;
                return -1;
            }
        }
        return CPlayedDisk::Stat(stream, status);
    }

private:
    template <class FOpen> std::FILE* Opening(const char* path, bool readBack, FOpen open, bool reads)
    {
        std::function<void(const std::string&)> action;
        SPlayed played{};
        EAt at = EAt::Nothing;
        {
            const std::lock_guard<std::mutex> lock(m_armLock);
            if (m_path.empty() || !reads || readBack != m_fault.readBack ||
                (path != m_path && !IsBelow(path, m_path)))
                return open();
            if (m_fault.opening > 1) {
                --m_fault.opening;
                return open();
            }
            m_fault.opening = 0;
            action = std::exchange(m_fault.action, nullptr);
            at = m_fault.at;
            played.from = at == EAt::Read ? m_fault.from : UINT64_MAX;
            played.error = m_fault.error;
            if (at == EAt::Nothing || at == EAt::Opening)
                StrikeLocked(path);
        }
        if (action)
            action(path);
        if (at == EAt::Opening) {
            errno = played.error;
            return nullptr;
        }
        return at == EAt::Nothing ? open() : OpenPlayed(path, played);
    }
    ssize_t ReadPlayed(SPlayed& file, char* buffer, std::size_t size) override
    {
        {
            const std::lock_guard<std::mutex> lock(m_armLock);
            if (!m_path.empty() && m_fault.at == EAt::Read) {
                if (file.at >= file.from) {
                    StrikeLocked(file.path);
                    return Fail(file);
                }
                size = static_cast<std::size_t>(std::min<std::uint64_t>(size, file.from - file.at));
            }
        }
        return ReadBytes(file, buffer, size);
    }
    // The fault struck the file: nothing more fails.
    void StrikeLocked(const std::string& path)
    {
        m_path.clear();
        m_struck = path;
    }

    mutable std::mutex m_armLock;
    std::string m_path; // armed for it while not empty
    SFault m_fault;
    std::string m_struck;
};

} // namespace VeskTest
