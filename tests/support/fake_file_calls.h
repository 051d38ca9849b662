// The file-system calls of a test (Kestor::FileSystem::IFileCalls): while
// the object lives it is installed, and hands every call on to the calls
// installed before it (the system's, or another test's); a test derives
// from it and plays a disk failing at the call it overrides.
#pragma once

#include "kestor/base/file_calls.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace VeskTest {

class CFakeFileCalls : public Kestor::FileSystem::IFileCalls {
public:
    CFakeFileCalls() : m_next(&Kestor::FileSystem::FileCalls()) { Kestor::FileSystem::SetFileCalls(this); }
    ~CFakeFileCalls() override { Kestor::FileSystem::SetFileCalls(m_next); }
    CFakeFileCalls(const CFakeFileCalls&) = delete;
    CFakeFileCalls& operator=(const CFakeFileCalls&) = delete;

    int Open(const char* path, int flags, mode_t mode) override { return m_next->Open(path, flags, mode); }
    std::FILE* OpenStream(const char* path, const char* mode) override { return m_next->OpenStream(path, mode); }
    std::FILE* OpenReadBack(const char* path) override { return m_next->OpenReadBack(path); }
    int RenameNoReplace(const char* from, const char* to) override
    {
        return m_next->RenameNoReplace(from, to);
    }
    int Stat(std::FILE* stream, struct stat* status) override { return m_next->Stat(stream, status); }
    std::size_t Write(std::FILE* stream, const void* data, std::size_t size) override
    {
        return m_next->Write(stream, data, size);
    }
    bool ProcessRuns(pid_t pid) override { return m_next->ProcessRuns(pid); }
    std::chrono::system_clock::time_point Now() override { return m_next->Now(); }

    // The folder without a closing slash.
    static std::string FolderPath(std::string folder)
    {
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        return folder;
    }
    // Whether the path lies in the folder (FolderPath) or below it.
    static bool IsBelow(const std::string& path, const std::string& folder)
    {
        return !folder.empty() && path.compare(0, folder.size() + 1, folder + "/") == 0;
    }
    // The path the file a stream reads or writes has now; empty when it has
    // none (removed) or the stream has no file.
    static std::string PathOf(std::FILE* stream)
    {
        const int fd = ::fileno(stream);
        if (fd < 0)
            return std::string();
        std::string path(4096, '\0');
        const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path.data(), path.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= path.size())
            return std::string();
        path.resize(static_cast<std::size_t>(n));
        return path;
    }

private:
    Kestor::FileSystem::IFileCalls* m_next;
};

// A disk that keeps no bytes written a second time over bytes of a file,
// and says nothing (fusefat in a file's last cluster): while the object
// lives, what a writer writes into a file of the folder (or below it) keeps
// only what lies past the file's end.
class CRewritesDropped : public CFakeFileCalls {
public:
    explicit CRewritesDropped(const std::string& folder) : m_folder(FolderPath(folder)) {}

    std::size_t Write(std::FILE* stream, const void* data, std::size_t size) override
    {
        if (size == 0 || !IsBelow(PathOf(stream), m_folder))
            return CFakeFileCalls::Write(stream, data, size);
        // What would go over bytes of the file is lost on the way.
        const off_t at = ::ftello(stream);
        struct stat status {};
        if (at < 0 || std::fflush(stream) != 0 || Stat(stream, &status) != 0)
            return 0;
        std::size_t over = 0;
        if (status.st_size > at) {
            over = static_cast<std::size_t>(
                std::min<std::uint64_t>(size, static_cast<std::uint64_t>(status.st_size - at)));
            if (::fseeko(stream, at + static_cast<off_t>(over), SEEK_SET) != 0)
                return 0;
        }
        const std::size_t rest = size - over;
        if (rest == 0)
            return size;
        return CFakeFileCalls::Write(stream, static_cast<const char*>(data) + over, rest) == rest ? size : over;
    }

private:
    const std::string m_folder;
};

} // namespace VeskTest
