// The one way the program writes a file over an existing one: the data goes to
// a temporary file beside the target, which Commit flushes, syncs to disk and
// renames over the target before syncing the folder. Until Commit succeeds the
// target is untouched; a writer destroyed or discarded without a commit
// removes its temporary file. A large file that a commit replaces is freed
// on a thread of its own, so the commit does not wait for that.
//
// A process that ends before either (killed, crashed, the power gone) leaves
// its temporary file, a hidden ".NAME.tmpPID.MACHINE_N", or, killed between
// making it and naming it so, ".NAME.NewPID.MACHINE_N"; the first writer of
// a later process into that folder removes it (each process sweeps a folder
// once). The writer locks its file once it has made it and holds the lock
// until the file has been renamed over the target or removed; the system
// drops it when the process ends. A temporary file goes only when its name
// is exactly one a writer forms, with this machine's tag (its id and host
// name), it is a regular file of one link (an empty one under the name a
// writer makes it under: a writer renames it before it writes into it), the
// process it names does not run, nobody holds its lock and it has not
// changed for minutes (copies of one machine writing to a share whose locks
// hold only on the machine that takes them see neither each other's
// processes nor locks). A folder whose listing shows names otherwise than
// they were made (in one case) is not swept. Where locks or the machine's id
// are not to be had, nothing is known and such a file stays; so does a file
// of an earlier boot where the boot's id stands in for the machine's.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include <sys/types.h>

#include <wx/string.h>

namespace Kestor::FileSystem {

class CSafeFileWriter {
public:
    enum class EOpen {
        Ok,
        NotWritable,  // the target exists and may not be written by this user
        CannotCreate, // no temporary file can be made in the target's folder
    };

    CSafeFileWriter() = default;
    CSafeFileWriter(const CSafeFileWriter&) = delete;
    CSafeFileWriter& operator=(const CSafeFileWriter&) = delete;
    ~CSafeFileWriter() { Discard(); }

    // Starts writing a new content for `target`. A symbolic link is followed,
    // so the file it names is replaced, not the link, and a link to a file
    // that does not exist yet makes that file; a link loop cannot be written.
    // The new file keeps the permissions of the one it replaces.
    EOpen Open(const wxString& target);
    bool IsOpen() const { return m_output != nullptr; }

    // False once any write has failed; later writes are ignored.
    bool Write(const void* data, std::size_t size);
    bool Write(const std::string& bytes) { return Write(bytes.data(), bytes.size()); }
    bool HasFailed() const { return m_failed; }
    // The system's error number of the step that failed (of Open, a write or
    // Commit); 0 when none failed or none said why.
    int GetError() const { return m_error; }

    // Random access to the new content before the commit (a container whose
    // header is written last, a checksum over what was written): the position
    // for the next write or read, reading back, and the length so far. A
    // failed seek counts as a failed write.
    bool Seek(std::uint64_t position);
    std::int64_t Tell() const;
    std::int64_t GetLength() const;
    // Bytes read at the position; 0 at the end or after a failure.
    std::size_t Read(void* data, std::size_t size);

    // Starts putting what was written so far on the disk without waiting for
    // it, so that Commit's sync finds less left to do (a long file written in
    // parts while other work goes on). Changes nothing the reader sees.
    void StartWriteBack();
    // The error of a commit whose file did not read back as it was written:
    // the disk did not keep it (some file systems through FUSE drop bytes
    // written a second time, without an error). No error number of the system.
    static constexpr int NOT_KEPT = -1;
    // Reads the file at the path (the synced temporary file) back from the
    // disk: 0 when it holds what was written, NOT_KEPT when it reads and
    // holds anything else, else the system's error number of the step that
    // could not open or read it (a stick pulled, its folder removed).
    using ReadBack = std::function<int(const wxString& path)>;

    // Flushes, syncs and renames over the target; false (target untouched,
    // temporary file removed) when any write or step failed. A file with
    // bytes written over bytes it had already (sizes or a header filled in
    // after the data) reads back from the disk first, whoever writes it: its
    // length and those bytes as they were written last. With a read back,
    // the file must read back as written too. A read-back that finds other
    // bytes fails with NOT_KEPT, one that cannot open or read the file with
    // the system's error number.
    bool Commit(const ReadBack& readBack = {});
    // Drops what was written; the target stays as it was.
    void Discard();

private:
    // Marks the content as failed, keeping the error of the first failure.
    void Fail();
    // Keeps the bytes of a write at the position that go over bytes written
    // before, as they are now.
    void KeepRewritten(std::uint64_t at, const char* bytes, std::size_t size);
    // Reads the file at the path from the disk: its length and the bytes
    // written again, as ReadBack answers.
    int ReadBackRewritten(const std::string& path) const;

    std::FILE* m_output = nullptr;
    std::string m_tempPath;
    std::string m_targetPath;
    bool m_failed = false;
    int m_error = 0;
    bool m_writing = true; // the last transfer was a write (a switch needs a seek in between)
    std::uint64_t m_position = 0; // of the next write or read
    std::uint64_t m_length = 0;   // of what was written so far
    // The bytes written over bytes written before, as they are now, by their
    // offsets; ranges that neither overlap nor touch.
    std::map<std::uint64_t, std::string> m_rewritten;
};

// Copies the bytes of `source` to `target`. With `overwrite` an existing
// target is replaced through CSafeFileWriter (its permissions are kept and a
// link is followed); without, the target is made new (read/write for all the
// umask allows) and an existing file or link of that name is never touched.
// On failure nothing is left that the call made, and the target is as before;
// error (when given) then holds why, as CSafeFileWriter::GetError gives it
// (a system error number, or NOT_KEPT), for WriteErrorText.
bool CopyFileSafely(const wxString& source, const wxString& target, bool overwrite, int* error = nullptr);

// Why a write failed, for the user: the system's text of the error number,
// and for NOT_KEPT that the disk did not keep what was written.
wxString WriteErrorText(int error);

// Opens the file at the path (the synced temporary file a caller's read-back
// is given) for reading, as a read-back reads it (FileCalls().OpenReadBack):
// null, with errno set, when it cannot be opened.
std::FILE* OpenReadBack(const wxString& path);

// For tests: the next writer into any folder sweeps it again, as the first
// one in a new process does. (The file-system calls the writer makes, and
// with them the processes it sees run and the time, are FileCalls().)
void ForgetSweptFolders();

} // namespace Kestor::FileSystem
