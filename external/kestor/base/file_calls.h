// The calls into the file system that the safe writer makes, and those of
// the reads that check files on disk (a read-back of what a writer wrote, an
// instrument file opened as a stream): one object answers them all. The
// system's calls are the default. A test installs calls of its own that hand
// each call on to the system's and make the disk fail at the moment the
// test plays (a stick pulled as a file is read back, a FUSE daemon that ends
// after some chunks, a sweep of another process that takes a new file, a
// share that cannot refuse to replace a file as it renames one).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>

#include <sys/stat.h>
#include <sys/types.h>

namespace Kestor::FileSystem {

class IFileCalls {
public:
    virtual ~IFileCalls() = default;

    // open(2) of a file a writer makes (O_CREAT | O_EXCL): its descriptor,
    // or -1 with errno set.
    virtual int Open(const char* path, int flags, mode_t mode) = 0;
    // std::fopen of a file read or written as a stream: null with errno set
    // when it cannot be opened.
    virtual std::FILE* OpenStream(const char* path, const char* mode) = 0;
    // Opens the file a read-back reads (a synced temporary file) for
    // reading, as OpenStream(path, "rb").
    virtual std::FILE* OpenReadBack(const char* path) = 0;
    // renameat2(2) with RENAME_NOREPLACE of the file a writer made to the
    // name it works under: 0, or -1 with errno set (EEXIST where the name
    // is taken; EINVAL, ENOSYS or EOPNOTSUPP where the file system cannot
    // refuse to replace a file).
    virtual int RenameNoReplace(const char* from, const char* to) = 0;
    // fstat(2) of the file a stream opened by these calls reads or writes:
    // 0, or -1 with errno set.
    virtual int Stat(std::FILE* stream, struct stat* status) = 0;
    // std::fwrite of the bytes a writer writes at the stream's position: the
    // count written, less (with the stream's error set) when it failed.
    virtual std::size_t Write(std::FILE* stream, const void* data, std::size_t size) = 0;
    // Whether a process of that id runs (or may: one this process may not
    // signal runs too).
    virtual bool ProcessRuns(pid_t pid) = 0;
    // The time now, by which the sweep of left files tells their age.
    virtual std::chrono::system_clock::time_point Now() = 0;
};

// The system's calls; calls of a test derive from them and hand on what
// they do not play.
class CSystemFileCalls : public IFileCalls {
public:
    int Open(const char* path, int flags, mode_t mode) override;
    std::FILE* OpenStream(const char* path, const char* mode) override;
    std::FILE* OpenReadBack(const char* path) override;
    int RenameNoReplace(const char* from, const char* to) override;
    int Stat(std::FILE* stream, struct stat* status) override;
    std::size_t Write(std::FILE* stream, const void* data, std::size_t size) override;
    bool ProcessRuns(pid_t pid) override;
    std::chrono::system_clock::time_point Now() override;
};

// The calls in use: the system's unless others are installed.
IFileCalls& FileCalls();
// Installs calls for every thread (null: the system's again). They must
// live until others are installed, and no call may be under way meanwhile.
void SetFileCalls(IFileCalls* calls);

} // namespace Kestor::FileSystem
