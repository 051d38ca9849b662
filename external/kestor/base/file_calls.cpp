/*
 * Routes file-system calls through one replaceable object. FileCalls looks up the installed
 * pointer on each call and falls back to a shared system object, whose methods pass straight to
 * the C library.
 */
#include "kestor/base/file_calls.h"

#include <atomic>
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <signal.h>

namespace Kestor::FileSystem {
namespace {

CSystemFileCalls& SystemCalls()
{
    // Never destroyed: a writer may run while the program's statics go.
    static auto* calls = new CSystemFileCalls;
    return *calls;
}

// Those installed; null: the system's.
std::atomic<IFileCalls*> s_calls{nullptr};

} // namespace

int CSystemFileCalls::Open(const char* path, int flags, mode_t mode)
{
    return ::open(path, flags, mode);
}

std::FILE* CSystemFileCalls::OpenStream(const char* path, const char* mode)
{
    return std::fopen(path, mode);
}

std::FILE* CSystemFileCalls::OpenReadBack(const char* path)
{
    // Goes through the virtual OpenStream, so a derived class that overrides only that one catches
    // read-backs too.
    return OpenStream(path, "rb");
}

int CSystemFileCalls::RenameNoReplace(const char* from, const char* to)
{
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

int CSystemFileCalls::Stat(std::FILE* stream, struct stat* status)
{
    return ::fstat(::fileno(stream), status);
}

std::size_t CSystemFileCalls::Write(std::FILE* stream, const void* data, std::size_t size)
{
    // An element size of 1 makes the result a count of bytes.
    return std::fwrite(data, 1, size, stream);
}

bool CSystemFileCalls::ProcessRuns(pid_t pid)
{
    // Signal 0 sends nothing and only tests the id; failing with EPERM still means that the
    // process exists.
    return ::kill(pid, 0) == 0 || errno != ESRCH;
}

std::chrono::system_clock::time_point CSystemFileCalls::Now()
{
    return std::chrono::system_clock::now();
}

IFileCalls& FileCalls()
{
    IFileCalls* const calls = s_calls.load();
    return calls ? *calls : SystemCalls();
}

void SetFileCalls(IFileCalls* calls)
{
    s_calls.store(calls);
}

} // namespace Kestor::FileSystem
