#include "kestor/base/safe_file_writer.h"

#include "fake_file_calls.h"
#include "read_back_faults.h"
#include "test_mounts.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <unistd.h>

using Kestor::FileSystem::CSafeFileWriter;
namespace fs = std::filesystem;

namespace {
std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteAll(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Every entry of the folder: a writer must leave no temporary file behind.
std::size_t EntryCount(const fs::path& folder)
{
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}
// The hidden entries of the folder: the writers' temporary files.
std::set<std::string> Temporaries(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string()[0] == '.')
            names.insert(entry.path().filename().string());
    return names;
}

// Another process that runs until Stop: it does what it is given, tells
// that it has done it, and waits to be killed (as an update killed while
// its archive is written, or another copy of the program at work).
class CChild {
public:
    template <class Work> explicit CChild(Work work)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            const char done = work() ? '1' : '0';
            if (::write(ready[1], &done, 1) != 1)
                ::_exit(1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char done = '0';
        m_ready = m_pid > 0 && ::read(ready[0], &done, 1) == 1 && done == '1';
        ::close(ready[0]);
    }
    ~CChild() { Stop(); }
    CChild(const CChild&) = delete;
    CChild& operator=(const CChild&) = delete;

    bool IsReady() const { return m_ready; }
    pid_t Pid() const { return m_pid; }
    // Kills the process and waits until it is gone.
    void Stop()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    bool m_ready = false;
};

// The pid of a process that ran and is gone.
pid_t GonePid()
{
    CChild ended([] { return true; });
    const pid_t pid = ended.Pid();
    return ended.IsReady() ? pid : -1;
}

// A writer that another process leaves open, half written.
bool WriteHalf(const fs::path& target, const std::string& bytes)
{
    static CSafeFileWriter writer; // lives while the process does
    return writer.Open(target.string()) == CSafeFileWriter::EOpen::Ok && writer.Write(bytes);
}

// The ids this machine may mark its temporary files with: the machine's, and
// this boot's.
std::vector<std::string> MachineIds()
{
    std::vector<std::string> ids;
    for (const char* file :
         {"/etc/machine-id", "/var/lib/dbus/machine-id", "/proc/sys/kernel/random/boot_id"}) {
        std::string id;
        std::getline(std::ifstream(file), id);
        if (!id.empty())
            ids.push_back(id);
    }
    return ids;
}

// The 32-bit FNV-1a hash of the text in eight hex digits.
std::string Fnv1aHex(const std::string& text)
{
    std::uint32_t hash = 2166136261u;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    char out[9];
    std::snprintf(out, sizeof out, "%08x", hash);
    return out;
}

// The mark of this machine in the names of its writers' temporary files;
// empty when it has none.
std::string OwnTag(const VeskTest::CScratchDir& dir)
{
    std::string own;
    {
        CSafeFileWriter writer;
        if (writer.Open((dir / "Probe.txt").string()) != CSafeFileWriter::EOpen::Ok)
            return std::string();
        own = *Temporaries(dir.Path()).begin();
    }
    const std::string self = std::to_string(::getpid());
    const std::size_t at = own.find(".tmp" + self + ".");
    if (at == std::string::npos)
        return std::string();
    return own.substr(at + 5 + self.size(), own.find('_', at) - at - 5 - self.size());
}

const char* const kNoTag = "this machine has no id to mark its temporary files with";

// A writer of this machine whose process has ended: the mark and the pid its
// temporary files are named with. The mark is empty when the machine has
// none; the pid is empty when no process could be run to end.
struct SGoneWriter {
    std::string tag;
    std::string pid;
};

SGoneWriter GoneWriter(const VeskTest::CScratchDir& dir)
{
    SGoneWriter writer{OwnTag(dir), std::string()};
    if (!writer.tag.empty()) {
        const pid_t ended = GonePid();
        if (ended > 0)
            writer.pid = std::to_string(ended);
    }
    return writer;
}

// The sweep's clock an hour ahead while the object lives: the files a test
// has just made are then as old as those that ended processes left long ago.
class CClockAnHourAhead : public VeskTest::CFakeFileCalls {
public:
    std::chrono::system_clock::time_point Now() override { return CFakeFileCalls::Now() + std::chrono::hours(1); }
};

// The text in upper case.
std::string Upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// Writes a file of its own into the folder and commits it.
void WriteAnother(const fs::path& target)
{
    CSafeFileWriter writer;
    ASSERT_EQ(CSafeFileWriter::EOpen::Ok, writer.Open(target.string()));
    ASSERT_TRUE(writer.Write("content"));
    ASSERT_TRUE(writer.Commit());
}
}  // namespace

TEST(SafeFileWriter, CommitReplacesTheTargetAndLeavesNothingElse)
{
    VeskTest::CScratchDir dir;
    const fs::path target = dir / "song.vsmpproj";
    WriteAll(target, "old content");
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    CSafeFileWriter writer;
    ASSERT_EQ(CSafeFileWriter::EOpen::Ok, writer.Open(target.string()));
    EXPECT_TRUE(writer.Write("new "));
    EXPECT_TRUE(writer.Write(std::string("content")));
    EXPECT_EQ("old content", ReadAll(target));  // untouched until the commit
    ASSERT_TRUE(writer.Commit());
    EXPECT_EQ("new content", ReadAll(target));
    EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read,
              fs::status(target).permissions() & fs::perms::all);
    EXPECT_EQ(1u, EntryCount(dir.Path()));
}

// A file of a library's size is let go on a thread of its own after the
// rename: the commit ends the same way, and a reader of the old file still
// reads it to its end.
TEST(SafeFileWriter, ALargeReplacedFileGoesAsASmallOneDoes)
{
    VeskTest::CScratchDir dir;
    const fs::path target = dir / "Grand.vsmp4";
    const std::size_t size = 17u << 20;
    WriteAll(target, std::string(size, 'o'));
    std::ifstream reader(target, std::ios::binary);

    CSafeFileWriter writer;
    ASSERT_EQ(CSafeFileWriter::EOpen::Ok, writer.Open(target.string()));
    EXPECT_TRUE(writer.Write("new content"));
    ASSERT_TRUE(writer.Commit());
    EXPECT_EQ("new content", ReadAll(target));
    EXPECT_EQ(1u, EntryCount(dir.Path()));
    reader.seekg(static_cast<std::streamoff>(size - 1));
    EXPECT_EQ('o', reader.get());
}

TEST(SafeFileWriter, DiscardOrDestructionKeepsTheOldFile)
{
    VeskTest::CScratchDir dir;
    const fs::path target = dir / "keep.txt";
    WriteAll(target, "precious");
    {
        CSafeFileWriter writer;
        ASSERT_EQ(CSafeFileWriter::EOpen::Ok, writer.Open(target.string()));
        writer.Write("half a fi");
    }  // destroyed without a commit
    CSafeFileWriter writer;
    ASSERT_EQ(CSafeFileWriter::EOpen::Ok, writer.Open(target.string()));
    writer.Write("other");
    writer.Discard();
    EXPECT_FALSE(writer.Commit());
    EXPECT_EQ("precious", ReadAll(target));
    EXPECT_EQ(1u, EntryCount(dir.Path()));
}

namespace {
// A write of a test: the bytes at the position (HERE: where the last step
// ended), or, with no bytes, a read of that many there (a writer that checks
// what it wrote).
constexpr std::uint64_t HERE = UINT64_MAX;
struct SStep {
    std::uint64_t at;
    std::string bytes;
    std::size_t read = 0;
};
// Ways a file is written, and what it holds then (worked out by hand); bytes
// written over bytes written before (`again`) are what a disk that keeps no
// rewritten bytes loses.
struct SWriting {
    const char* what;
    std::vector<SStep> steps;
    std::string holds;
    bool again;
};
const std::vector<SWriting>& Writings()
{
    static const std::vector<SWriting> writings = {
        {"in order", {{HERE, "Header, "}, {HERE, "then the body"}}, "Header, then the body", false},
        {"a header filled in last",
         {{0, "______, then the body"}, {0, "Header"}},
         "Header, then the body",
         true},
        {"sizes written back before the end",
         {{0, "Block 0000 of bytes"}, {6, "0019"}},
         "Block 0019 of bytes",
         true},
        {"a gap left and filled", {{10, "tail"}, {0, "head"}}, std::string("head\0\0\0\0\0\0tail", 14), true},
        {"bytes written three times", {{0, "aaaa"}, {1, "bb"}, {2, "c"}}, "abca", true},
        {"two spans joined by a third",
         {{0, "0123456789"}, {2, "xx"}, {6, "yy"}, {3, "zzzz"}},
         "01xzzzzy89",
         true},
        {"a read, then a write after it", {{0, "abcdef"}, {0, "", 2}, {HERE, "XY"}}, "abXYef", true},
    };
    return writings;
}
// The hook at each read-back while the object lives, with the path of the
// file read back (the synced temporary file), before it is opened.
class CReadBackHook : public VeskTest::CFakeFileCalls {
public:
    using Hook = void (*)(const wxString& path);
    explicit CReadBackHook(Hook hook) : m_hook(hook) {}
    std::FILE* OpenReadBack(const char* path) override
    {
        m_hook(wxString(path, wxConvFile));
        return CFakeFileCalls::OpenReadBack(path);
    }

private:
    const Hook m_hook;
};
// Writes the steps into an open writer.
void Write(CSafeFileWriter& writer, const std::vector<SStep>& steps)
{
    for (const SStep& step : steps) {
        if (step.at != HERE)
            ASSERT_TRUE(writer.Seek(step.at));
        if (step.read > 0) {
            std::string read(step.read, '\0');
            ASSERT_EQ(step.read, writer.Read(read.data(), read.size()));
        } else {
            ASSERT_TRUE(writer.Write(step.bytes));
        }
    }
}
} // namespace

// Whoever writes it, a file with bytes written over bytes it had already
// (a header or sizes filled in after the data) reads back from the disk
// before it takes the target's place: on a disk that keeps no bytes written
// a second time and says nothing (as CRewritesDropped plays it) the commit
// fails, saying that the disk did not keep what was written, and leaves the
// older file and no temporary file; a file written in order is committed
// there. Where the disk keeps them, every file is committed as written.
TEST(SafeFileWriter, AFileWithBytesWrittenAgainTakesTheTargetsPlaceOnlyWhenItReadsBackAsWritten)
{
    VeskTest::CScratchDir dir;
    const fs::path target = dir / "Strings.vsmp3";
    static int s_readBacks = 0;
    const CReadBackHook counting([](const wxString&) { ++s_readBacks; });
    std::vector<SWriting> writings = Writings();
    writings.push_back({"appended after a seek to the end", {{0, "abc"}, {3, "def"}}, "abcdef", false});
    for (const bool dropped : {true, false}) {
        for (const SWriting& writing : writings) {
            SCOPED_TRACE(std::string(writing.what) +
                         (dropped ? " on a disk that drops bytes written again" : ""));
            WriteAll(target, "older");
            std::optional<VeskTest::CRewritesDropped> dropping;
            if (dropped)
                dropping.emplace(dir.Path().string());
            CSafeFileWriter writer;
            ASSERT_EQ(CSafeFileWriter::EOpen::Ok, writer.Open(target.string()));
            Write(writer, writing.steps);
            s_readBacks = 0;
            const bool committed = writer.Commit();
            dropping.reset();
            EXPECT_EQ(writing.again ? 1 : 0, s_readBacks) << "a file written in order is not read back";
            const bool lost = dropped && writing.again;
            EXPECT_EQ(!lost, committed);
            EXPECT_EQ(lost ? CSafeFileWriter::NOT_KEPT : 0, writer.GetError());
            EXPECT_EQ(lost ? std::string("older") : writing.holds, ReadAll(target));
            EXPECT_EQ(1u, EntryCount(dir.Path()));
        }
    }
    EXPECT_EQ("the disk did not keep what was written",
              Kestor::FileSystem::WriteErrorText(CSafeFileWriter::NOT_KEPT));
    EXPECT_EQ("No space left on device", Kestor::FileSystem::WriteErrorText(ENOSPC));
}

// A caller's read back sees the synced file as the disk holds it: the file
// takes the target's place only when it answers that it holds what was
// written; other bytes fail the commit with NOT_KEPT, a file it cannot open
// or read with the system's reason, never as a disk that did not keep it.
TEST(SafeFileWriter, ACallersReadBackTellsWhetherTheFileDiffersOrCannotBeRead)
{
    VeskTest::CScratchDir dir;
    const fs::path target = dir / "Backup.vbackup";
    const struct {
        int answer;
        const char* reason;
    } answers[] = {{0, ""},
                   {CSafeFileWriter::NOT_KEPT, "the disk did not keep what was written"},
                   {ENOTCONN, "Transport endpoint is not connected"},
                   {ENOENT, "No such file or directory"}};
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer.answer);
        WriteAll(target, "older");
        std::string seen;
        CSafeFileWriter writer;
        ASSERT_EQ(CSafeFileWriter::EOpen::Ok, writer.Open(target.string()));
        ASSERT_TRUE(writer.Write("the archive"));
        EXPECT_EQ(answer.answer == 0, writer.Commit([&](const wxString& path) {
            seen = ReadAll(fs::path(path.ToStdString()));
            return answer.answer;
        }));
        EXPECT_EQ("the archive", seen);
        EXPECT_EQ(answer.answer, writer.GetError());
        if (answer.answer != 0)
            EXPECT_EQ(answer.reason, Kestor::FileSystem::WriteErrorText(writer.GetError()));
        EXPECT_EQ(answer.answer == 0 ? "the archive" : "older", ReadAll(target));
        EXPECT_EQ(1u, EntryCount(dir.Path()));
    }
}

// The folder removed while a file with bytes written again is about to be
// read back (a stick pulled): the commit fails with the system's reason.
TEST(SafeFileWriter, AFolderRemovedBeforeTheReadBackGivesTheSystemsReason)
{
    VeskTest::CScratchDir scratch;
    const fs::path folder = scratch / "stick";
    fs::create_directory(folder);
    const CReadBackHook removing(
        [](const wxString& path) { fs::remove_all(fs::path(path.ToStdString()).parent_path()); });
    CSafeFileWriter writer;
    ASSERT_EQ(CSafeFileWriter::EOpen::Ok, writer.Open((folder / "Strings.vsmp3").string()));
    Write(writer, Writings()[1].steps);
    EXPECT_FALSE(writer.Commit());
    EXPECT_EQ(ENOENT, writer.GetError());
    EXPECT_FALSE(fs::exists(folder));
}

namespace {
// Whether the folder's listing shows a name as it was made (NTFS through
// FUSE with "ignore_case" shows every name in lower case).
bool ListsNamesAsMade(const fs::path& folder)
{
    const fs::path probe = folder / "Listing Probe";
    WriteAll(probe, "");
    bool found = false;
    for (const auto& entry : fs::directory_iterator(folder))
        found = found || entry.path().filename() == "Listing Probe";
    fs::remove(probe);
    return found;
}

// A folder on each file system a test can have here: the scratch folder's
// own, a tmpfs, and where the machine can mount them FAT32 (fusefat) and
// exFAT as on USB sticks and NTFS as on a case-blind share.
class CFolderOnEveryFileSystem {
public:
    struct SFolder {
        std::string what;
        fs::path path;
        bool listsNamesAsMade;
        // Whether it may drop bytes written a second time without an error
        // (fusefat, as CEveryStick says).
        bool dropsRewrites;
        // Mounts it again with nothing of the last mount cached, where it is
        // mounted (CEveryStick); false when that fails.
        std::function<bool()> remount;
    };

    explicit CFolderOnEveryFileSystem(const VeskTest::CScratchDir& scratch)
        : m_tmpfs(scratch / "tmpfs", "4m"), m_sticks(scratch.Path())
    {
        const fs::path own = scratch / "own";
        fs::create_directory(own);
        const auto same = [] { return true; };
        m_folders.push_back({"the scratch folder's file system", own, true, false, same});
        if (m_tmpfs.IsMounted())
            m_folders.push_back({"tmpfs", m_tmpfs.Path(), true, false, same});
        for (const auto& mount : m_sticks.Mounted())
            m_folders.push_back({mount.what, mount.folder.Path(), ListsNamesAsMade(mount.folder.Path()),
                                 mount.dropsRewrites, mount.remount});
    }
    const std::vector<SFolder>& Folders() const { return m_folders; }
    // Those that could not be mounted, and why; empty when all were.
    std::string WhyNotMounted() const
    {
        return (m_tmpfs.IsMounted() ? std::string() : " tmpfs: " + m_tmpfs.WhyNot() + ".") +
               m_sticks.WhyNotMounted();
    }
    ~CFolderOnEveryFileSystem()
    {
        if (!WhyNotMounted().empty())
            std::cout << "[   NOTE   ] not mounted:" << WhyNotMounted() << std::endl;
    }

private:
    VeskTest::CSmallDisk m_tmpfs;
    VeskTest::CEveryStick m_sticks;
    std::vector<SFolder> m_folders;
};
} // namespace

// A file with bytes written over bytes it had whose length on the disk is
// not what was written (its tail lost, or bytes past its end), while the
// bytes written again read back as they were written: the commit fails,
// saying that the disk did not keep what was written, and the older file
// stays, with no temporary file beside it. The length as written commits
// (where the disk kept the bytes written again). On every file system here.
TEST(SafeFileWriter, AFileWhoseLengthOnTheDiskIsNotAsWrittenIsNotCommitted)
{
    VeskTest::CScratchDir scratch;
    const CFolderOnEveryFileSystem systems(scratch);
    // "Block 0019 of bytes": 19 bytes, "0019" (at 6 to 10) written again.
    const SWriting& writing = Writings()[2];
    ASSERT_EQ("Block 0019 of bytes", writing.holds);
    // Bytes cut off its end (a negative count) or added past it; why the
    // disk did not let them be.
    static int s_change = 0;
    static int s_refused = 0;
    const CReadBackHook resizing([](const wxString& path) {
        s_refused = 0;
        if (s_change < 0 && ::truncate(path.fn_str(), 19 + s_change) != 0)
            s_refused = errno;
        if (s_change > 0) {
            const std::string past(static_cast<std::size_t>(s_change), 'x');
            const int fd = ::open(path.fn_str(), O_WRONLY | O_CLOEXEC);
            if (fd < 0 || ::pwrite(fd, past.data(), past.size(), 19) != static_cast<ssize_t>(past.size()) ||
                ::fsync(fd) != 0)
                s_refused = errno;
            if (fd >= 0)
                ::close(fd);
        }
    });
    const struct {
        const char* what;
        int change;
        bool kept;
    } cases[] = {{"its tail lost", -7, false}, {"bytes past its end", 6, false}, {"as written", 0, true}};
    for (const auto& folder : systems.Folders()) {
        const fs::path target = folder.path / "Strings.vsmp3";
        for (const auto& c : cases) {
            SCOPED_TRACE(folder.what + ", " + c.what);
            WriteAll(target, "older");
            s_change = c.change;
            CSafeFileWriter writer;
            ASSERT_EQ(CSafeFileWriter::EOpen::Ok, writer.Open(target.string()));
            Write(writer, writing.steps);
            const bool committed = writer.Commit();
            if (s_refused != 0) {
                std::cout << "[   NOTE   ] " << folder.what
                          << " lets no file be changed so: " << std::strerror(s_refused) << std::endl;
                continue;
            }
            if (c.kept && !committed && folder.dropsRewrites) {
                EXPECT_EQ(CSafeFileWriter::NOT_KEPT, writer.GetError()) << "a commit that failed otherwise";
                continue;
            }
            EXPECT_EQ(c.kept, committed);
            EXPECT_EQ(c.kept ? 0 : CSafeFileWriter::NOT_KEPT, writer.GetError());
            EXPECT_EQ(c.kept ? writing.holds : std::string("older"), ReadAll(target));
            EXPECT_EQ(std::set<std::string>{}, Temporaries(folder.path));
        }
    }
}

// A file with bytes written over bytes it had, whose read-back (which reads
// those bytes from the disk) fails: the status of the file read back cannot
// be read, or its read fails (a stick whose contact fails). The commit
// fails with the system's reason, never as a disk that did not keep what
// was written, and the older file stays with no temporary file beside it.
// On every file system here.
TEST(SafeFileWriter, ARewrittenFileWhoseReadBackFailsIsToldWithTheSystemsReason)
{
    using EAt = VeskTest::CFailsOnce::EAt;
    VeskTest::CScratchDir scratch;
    const CFolderOnEveryFileSystem systems(scratch);
    const SWriting& writing = Writings()[1];
    ASSERT_TRUE(writing.again);
    VeskTest::CFailsOnce fault;
    for (const auto& folder : systems.Folders()) {
        const fs::path target = folder.path / "Strings.vsmp3";
        for (const EAt at : {EAt::Status, EAt::Read}) {
            SCOPED_TRACE(folder.what + (at == EAt::Status ? ", its status" : ", its read"));
            WriteAll(target, "older");
            VeskTest::CFailsOnce::SFault failing;
            failing.at = at;
            failing.error = ENOTCONN;
            failing.readBack = true;
            fault.Arm(folder.path.string(), failing);
            CSafeFileWriter writer;
            ASSERT_EQ(CSafeFileWriter::EOpen::Ok, writer.Open(target.string()));
            Write(writer, writing.steps);
            EXPECT_FALSE(writer.Commit());
            EXPECT_FALSE(fault.Struck().empty()) << "nothing was read back";
            EXPECT_EQ(ENOTCONN, writer.GetError());
            EXPECT_EQ("older", ReadAll(target));
            EXPECT_EQ(std::set<std::string>{}, Temporaries(folder.path));
        }
    }
}

namespace {
// While the object lives: as a writer makes its file (under the name it
// makes it under, ".NAME.NewPID.TAG_N"), the names it would work under next
// (".NAME.tmpPID.TAG_M", M from N + 1 on, as it counts its names) are made
// first by someone else; and, where `cannotRefuse`, the file system cannot
// refuse to replace a file as it renames one (a share whose server does
// not, FUSE file systems whose daemons do not where the kernel does not see
// the name taken).
class CWorkingNamesTaken : public VeskTest::CFakeFileCalls {
public:
    explicit CWorkingNamesTaken(bool cannotRefuse) : m_cannotRefuse(cannotRefuse) {}

    int Open(const char* path, int flags, mode_t mode) override
    {
        const fs::path made(path);
        const std::string name = made.filename().string();
        const bool making = (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL);
        if (const std::size_t mark = name.find(".New"), counter = name.rfind('_');
            making && taken.empty() && mark != std::string::npos && counter != std::string::npos) {
            const std::uint64_t n = std::stoull(name.substr(counter + 1));
            for (std::uint64_t m = n + 1; m <= n + 3; ++m) {
                const fs::path other = made.parent_path() /
                                       (name.substr(0, mark) + ".tmp" +
                                        name.substr(mark + 4, counter - mark - 4) + "_" + std::to_string(m));
                WriteAll(other, "another's");
                taken.push_back(other);
            }
        }
        return CFakeFileCalls::Open(path, flags, mode);
    }
    int RenameNoReplace(const char* from, const char* to) override
    {
        if (!m_cannotRefuse)
            return CFakeFileCalls::RenameNoReplace(from, to);
        errno = EINVAL;
        return -1;
    }

    std::vector<fs::path> taken;

private:
    const bool m_cannotRefuse;
};
} // namespace

// The names a writer would work under next are there already (made by
// someone else as it makes its file): it works under another name and
// commits, and never replaces those files, on every file system here, also
// where the file system cannot refuse to replace a file as it renames one
// (where the writer takes a name by making a file of it first).
TEST(SafeFileWriter, AWorkingNameThatIsThereAlreadyIsNeverReplaced)
{
    VeskTest::CScratchDir scratch;
    const CFolderOnEveryFileSystem systems(scratch);
    for (const auto& folder : systems.Folders()) {
        for (const bool cannotRefuse : {false, true}) {
            SCOPED_TRACE(folder.what + (cannotRefuse ? ", which cannot refuse to replace a file" : ""));
            const fs::path target = folder.path / "Song.vsmpproj";
            WriteAll(target, "older");
            CWorkingNamesTaken names(cannotRefuse);
            CSafeFileWriter writer;
            ASSERT_EQ(CSafeFileWriter::EOpen::Ok, writer.Open(target.string()))
                << std::strerror(writer.GetError());
            ASSERT_TRUE(writer.Write("newer"));
            ASSERT_TRUE(writer.Commit()) << std::strerror(writer.GetError());
            EXPECT_EQ("newer", ReadAll(target));
            ASSERT_EQ(3u, names.taken.size());
            for (const fs::path& other : names.taken) {
                EXPECT_EQ("another's", ReadAll(other)) << other;
                fs::remove(other);
            }
            EXPECT_EQ(std::set<std::string>{}, Temporaries(folder.path));
        }
    }
}

namespace {
// Every way of writing a file, each over an older file in a folder of its
// own, onto a file system mounted for the test: each file written is
// committed and holds what was written (after a fresh mount where there is
// one); only where the disk may drop bytes written a second time may a file
// with such bytes fail instead, its commit saying that the disk did not
// keep what was written, and the older file staying. Large files too: bytes
// written again in a file's first cluster and in its last one.
void WriteEveryWayOnto(const VeskTest::CEveryStick::SMount& mount)
{
    const VeskTest::CMountedFolder& folder = mount.folder;
    std::vector<SWriting> writings = Writings();
    const std::string body(20000, 'b');
    writings.push_back({"a large file with its header and sizes filled in last",
                        {{0, "________" + body + "0000 end"}, {8 + body.size(), "1234"}, {0, "Header: "}},
                        "Header: " + body + "1234 end",
                        true});
    const auto folderOf = [&](std::size_t i) { return folder.Path() / ("Case " + std::to_string(i)); };
    std::vector<bool> committed;
    for (std::size_t i = 0; i < writings.size(); ++i) {
        SCOPED_TRACE(writings[i].what);
        fs::create_directory(folderOf(i));
        WriteAll(folderOf(i) / "File", "older");
        CSafeFileWriter writer;
        ASSERT_EQ(CSafeFileWriter::EOpen::Ok, writer.Open((folderOf(i) / "File").string()));
        Write(writer, writings[i].steps);
        committed.push_back(writer.Commit());
        if (!committed.back()) {
            EXPECT_TRUE(writings[i].again && mount.dropsRewrites) << "not committed";
            EXPECT_EQ(CSafeFileWriter::NOT_KEPT, writer.GetError());
        }
    }
    ASSERT_TRUE(mount.remount());
    for (std::size_t i = 0; i < writings.size(); ++i) {
        SCOPED_TRACE(writings[i].what);
        EXPECT_EQ(committed[i] ? writings[i].holds : std::string("older"), ReadAll(folderOf(i) / "File"));
        EXPECT_EQ(1u, EntryCount(folderOf(i)));
    }
}
} // namespace

// On a USB stick's file systems and on a share, each where the machine can
// mount it: FAT32 through fusefat (which keeps no bytes written a second
// time in a file's last cluster), exFAT and NTFS through FUSE.
TEST(SafeFileWriter, OnSticksAndSharesAFileIsCommittedOnlyAsWritten)
{
    VeskTest::CScratchDir scratch;
    VeskTest::CEveryStick sticks{scratch.Path()};
    const std::vector<VeskTest::CEveryStick::SMount> mounts = sticks.Mounted();
    if (mounts.empty())
        GTEST_SKIP() << "nothing could be mounted:" << sticks.WhyNotMounted();
    for (const auto& mount : mounts) {
        SCOPED_TRACE(mount.what);
        WriteEveryWayOnto(mount);
    }
    if (!sticks.WhyNotMounted().empty())
        std::cout << "[   NOTE   ] not mounted:" << sticks.WhyNotMounted() << std::endl;
}

TEST(SafeFileWriter, NewFileAndLinkedTarget)
{
    VeskTest::CScratchDir dir;
    const fs::path fresh = dir / "fresh.txt";
    CSafeFileWriter writer;
    ASSERT_EQ(CSafeFileWriter::EOpen::Ok, writer.Open(fresh.string()));
    ASSERT_TRUE(writer.Commit());  // an empty file is a valid content
    EXPECT_TRUE(fs::exists(fresh));
    EXPECT_EQ("", ReadAll(fresh));

    // A link is kept, and the file it names gets the new content.
    const fs::path real = dir / "real.txt";
    const fs::path link = dir / "link.txt";
    WriteAll(real, "before");
    fs::create_symlink(real, link);
    ASSERT_EQ(CSafeFileWriter::EOpen::Ok, writer.Open(link.string()));
    writer.Write("after");
    ASSERT_TRUE(writer.Commit());
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ("after", ReadAll(real));
}

TEST(SafeFileWriter, MissingFolderCannotBeWritten)
{
    VeskTest::CScratchDir dir;
    CSafeFileWriter writer;
    EXPECT_EQ(CSafeFileWriter::EOpen::CannotCreate, writer.Open((dir / "no/such/folder.txt").string()));
    EXPECT_EQ(CSafeFileWriter::EOpen::CannotCreate, writer.Open(""));
    EXPECT_FALSE(writer.Write("x"));
    EXPECT_FALSE(writer.Commit());
}

// A link whose file does not exist yet is kept: the file is made where the
// link points, a relative link being taken from the link's own folder.
TEST(SafeFileWriter, DanglingLinkGetsItsFileAndStays)
{
    VeskTest::CScratchDir dir;
    fs::create_directory(dir / "sub");
    struct SCase {
        const char* link;     // inside the scratch folder
        std::string pointsTo; // the link's text; absolute when it starts with the scratch folder
        const char* made;     // the file that must appear, inside the scratch folder
    };
    const SCase cases[] = {
        {"relative.txt", "made_relative.txt", "made_relative.txt"},
        {"sub/up.txt", "../made_up.txt", "made_up.txt"},
        {"absolute.txt", (dir / "sub/made_absolute.txt").string(), "sub/made_absolute.txt"},
        // A chain: the first link names a second one, which dangles.
        {"chain.txt", "sub/second.txt", "sub/made_chain.txt"},
    };
    fs::create_symlink("made_chain.txt", dir / "sub/second.txt");
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.link);
        const fs::path link = dir / c.link;
        fs::create_symlink(c.pointsTo, link);
        CSafeFileWriter writer;
        ASSERT_EQ(CSafeFileWriter::EOpen::Ok, writer.Open(link.string()));
        writer.Write(c.link);
        ASSERT_TRUE(writer.Commit());
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(c.pointsTo, fs::read_symlink(link).string());
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / c.made)));
        EXPECT_EQ(c.link, ReadAll(link));
    }
    EXPECT_TRUE(fs::is_symlink(dir / "sub/second.txt"));

    // Links that lead nowhere writable are refused and left as they are.
    fs::create_symlink("loop_b.txt", dir / "loop_a.txt");
    fs::create_symlink("loop_a.txt", dir / "loop_b.txt");
    fs::create_symlink("no_such_folder/x.txt", dir / "nowhere.txt");
    for (const char* name : {"loop_a.txt", "nowhere.txt"}) {
        SCOPED_TRACE(name);
        CSafeFileWriter writer;
        EXPECT_EQ(CSafeFileWriter::EOpen::CannotCreate, writer.Open((dir / name).string()));
        EXPECT_TRUE(fs::is_symlink(dir / name));
    }
}

TEST(CopyFileSafely, NewTargetsAreMadeWithTheUsualPermissionsAndNeverReplaceAnything)
{
    VeskTest::CScratchDir dir;
    const fs::path source = dir / "kick.wav";
    WriteAll(source, std::string(200000, 'k')); // more than one buffer
    const mode_t old = ::umask(022);
    const bool copied =
        Kestor::FileSystem::CopyFileSafely(source.string(), (dir / "copy.wav").string(), false);
    ::umask(old);
    ASSERT_TRUE(copied);
    EXPECT_EQ(ReadAll(source), ReadAll(dir / "copy.wav"));
    EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read,
              fs::status(dir / "copy.wav").permissions() & fs::perms::all);

    // An existing file, a link to one and a dangling link all stay as they are.
    WriteAll(dir / "other.wav", "other");
    fs::create_symlink(dir / "other.wav", dir / "link.wav");
    fs::create_symlink(dir / "nowhere.wav", dir / "dangling.wav");
    for (const char* name : {"other.wav", "link.wav", "dangling.wav"}) {
        int error = 0;
        EXPECT_FALSE(Kestor::FileSystem::CopyFileSafely(source.string(), (dir / name).string(), false, &error))
            << name;
        EXPECT_EQ(EEXIST, error) << name;
    }
    EXPECT_EQ("other", ReadAll(dir / "other.wav"));
    EXPECT_TRUE(fs::is_symlink(dir / "link.wav"));
    EXPECT_FALSE(fs::exists(dir / "nowhere.wav"));

    // A missing source or folder leaves nothing behind, and says why.
    int error = 0;
    EXPECT_FALSE(
        Kestor::FileSystem::CopyFileSafely((dir / "none.wav").string(), (dir / "n.wav").string(), false, &error));
    EXPECT_EQ(ENOENT, error);
    EXPECT_FALSE(fs::exists(dir / "n.wav"));
    error = 0;
    EXPECT_FALSE(Kestor::FileSystem::CopyFileSafely(source.string(), (dir / "no" / "such" / "n.wav").string(),
                                                    false, &error));
    EXPECT_EQ(ENOENT, error);
    EXPECT_EQ(5u, EntryCount(dir.Path()));

    // A disk that fills up: its reason, and the part written goes.
    const VeskTest::CSmallDisk disk(dir / "small", "64k");
    if (!disk.IsMounted())
        GTEST_SKIP() << disk.WhyNot();
    error = 0;
    EXPECT_FALSE(
        Kestor::FileSystem::CopyFileSafely(source.string(), (disk.Path() / "kick.wav").string(), false, &error));
    EXPECT_EQ(ENOSPC, error);
    EXPECT_TRUE(fs::is_empty(disk.Path()));
    // The same through the safe writer over a file there.
    WriteAll(disk.Path() / "old.wav", "old");
    error = 0;
    EXPECT_FALSE(
        Kestor::FileSystem::CopyFileSafely(source.string(), (disk.Path() / "old.wav").string(), true, &error));
    EXPECT_EQ(ENOSPC, error);
    EXPECT_EQ("old", ReadAll(disk.Path() / "old.wav"));
}

TEST(CopyFileSafely, OverwriteKeepsPermissionsAndWritesThroughLinks)
{
    VeskTest::CScratchDir dir;
    const fs::path source = dir / "new.wav";
    WriteAll(source, "new bytes");
    const fs::path target = dir / "old.wav";
    WriteAll(target, "old");
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink(target, dir / "link.wav");

    ASSERT_TRUE(Kestor::FileSystem::CopyFileSafely(source.string(), (dir / "link.wav").string(), true));
    EXPECT_TRUE(fs::is_symlink(dir / "link.wav"));
    EXPECT_EQ("new bytes", ReadAll(target));
    EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read,
              fs::status(target).permissions() & fs::perms::all);

    // A failed copy leaves the target as it was and no temporary file.
    EXPECT_FALSE(Kestor::FileSystem::CopyFileSafely((dir / "none.wav").string(), target.string(), true));
    EXPECT_EQ("new bytes", ReadAll(target));
    EXPECT_EQ(3u, EntryCount(dir.Path()));
}

// An update killed while its archive is written leaves its temporary file
// (1.2 MB here) beside the archive; the first write of another process into
// that folder, of any file, removes it. The temporary file of a writer still
// at work stays: of another copy of the program, and of another writer
// (thread) of this one. A process sweeps a folder once: what is left there
// later goes with the next process.
TEST(SafeFileWriter, TheTemporaryOfAKilledWriterGoesWithTheFirstWriteOfAProcessIntoTheFolder)
{
    VeskTest::CScratchDir dir;
    const CClockAnHourAhead later; // the killed writer's file is old
    WriteAll(dir / "Old.vb4b", "old archive");
    CChild killed([&] { return WriteHalf(dir / "Old.vb4b", std::string(1200000, 'z')); });
    CChild running([&] { return WriteHalf(dir / "Other.vb4b", "another copy at work"); });
    ASSERT_TRUE(killed.IsReady());
    ASSERT_TRUE(running.IsReady());
    const pid_t killedPid = killed.Pid();
    killed.Stop();
    ASSERT_EQ(2u, Temporaries(dir.Path()).size());

    CSafeFileWriter open;
    ASSERT_EQ(CSafeFileWriter::EOpen::Ok, open.Open((dir / "Bank.vb4p").string()));
    ASSERT_TRUE(open.Write("bank"));
    WriteAnother(dir / "Backup 2.vb4b");
    const std::set<std::string> left = Temporaries(dir.Path());
    ASSERT_EQ(2u, left.size());
    for (const std::string& name : left) {
        EXPECT_EQ(std::string::npos, name.find(".tmp" + std::to_string(killedPid))) << name;
        EXPECT_TRUE(name.rfind(".Other.vb4b.tmp" + std::to_string(running.Pid()), 0) == 0 ||
                    name.rfind(".Bank.vb4p.tmp" + std::to_string(::getpid()), 0) == 0)
            << name;
    }
    EXPECT_EQ("old archive", ReadAll(dir / "Old.vb4b"));
    ASSERT_TRUE(open.Commit());
    EXPECT_EQ("bank", ReadAll(dir / "Bank.vb4p"));

    // Once the other copy is gone, its file goes with the first write into
    // the folder of the next process.
    running.Stop();
    WriteAnother(dir / "Backup 3.vb4b");
    EXPECT_EQ(1u, Temporaries(dir.Path()).size()) << "this process swept the folder once";
    Kestor::FileSystem::ForgetSweptFolders(); // as in the next process
    WriteAnother(dir / "Backup 3.vb4b");
    EXPECT_EQ(std::set<std::string>{}, Temporaries(dir.Path()));
    EXPECT_EQ(4u, EntryCount(dir.Path()));
}

// Only what is certainly a writer's leftover goes: a file named as this
// machine's writers name theirs (the name it works under, or the one it is
// made under, which a writer killed before it renamed it leaves empty), of a
// process that is gone, whose lock nobody holds. A pid that another process
// has taken since, a lock still held (by a writer whose pid this process
// cannot see), another machine's name (a copy of this machine's system image
// under another host name among them), a name without the machine's mark, a
// folder and a file that is not hidden all stay.
TEST(SafeFileWriter, OnlyTemporariesOfGoneProcessesOfThisMachineAreRemoved)
{
    for (const std::string mark : {".tmp", ".New"}) {
        SCOPED_TRACE(mark);
        VeskTest::CScratchDir dir;
        const auto [tag, gone] = GoneWriter(dir);
        if (tag.empty())
            GTEST_SKIP() << kNoTag;
        ASSERT_EQ(8u, tag.size()) << tag;
        ASSERT_FALSE(gone.empty());
        auto name = [&](const std::string& pid, const std::string& machine) {
            return ".Song.wav" + mark + pid + (machine.empty() ? "" : "." + machine) + "_3";
        };
        const std::string removed = name(gone, tag);
        const std::string locked = ".Locked.wav" + mark + gone + "." + tag + "_1";
        std::set<std::string> kept = {name("1", tag), name(gone, tag == "0badf00d" ? "0badf00e" : "0badf00d"),
                                      name(gone, ""), ".Folder" + mark + gone + "." + tag + "_2", locked};
        // Copies of one system image (virtual machines, containers) share the
        // machine's id, and their host names tell them apart: a mark made of
        // this machine's id alone is another machine's.
        for (const std::string& id : MachineIds())
            kept.insert(name(gone, Fnv1aHex(id)));
        for (const std::string& file : kept)
            if (file.rfind(".Folder", 0) != 0)
                WriteAll(dir / file, mark == ".New" ? "" : "partial");
        fs::create_directory(dir / (".Folder" + mark + gone + "." + tag + "_2"));
        WriteAll(dir / removed, mark == ".New" ? "" : "partial");
        WriteAll(dir / ("Song.wav" + mark + gone + "." + tag + "_4"), "the user's own");
        CChild holder([&] {
            const int fd = ::open((dir / locked).c_str(), O_RDONLY | O_CLOEXEC);
            return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        });
        ASSERT_TRUE(holder.IsReady());

        const CClockAnHourAhead later;            // the files are old
        Kestor::FileSystem::ForgetSweptFolders(); // the probe's writer swept the folder
        WriteAnother(dir / "Song.wav");
        EXPECT_EQ(kept, Temporaries(dir.Path()));
        EXPECT_TRUE(fs::exists(dir / ("Song.wav" + mark + gone + "." + tag + "_4")));
        EXPECT_EQ("content", ReadAll(dir / "Song.wav"));

        holder.Stop(); // its lock goes with it
        Kestor::FileSystem::ForgetSweptFolders();
        WriteAnother(dir / "Song.wav");
        std::set<std::string> without = kept;
        without.erase(locked);
        EXPECT_EQ(without, Temporaries(dir.Path()));
    }
}

// The process a left file names is gone when the folder is listed, and its
// pid is taken by a new process before the file is locked: that process's
// writer may have made the file of that very name anew and not locked it
// yet. The file stays until that process is gone too.
TEST(SafeFileWriter, AFileWhosePidIsTakenWhileTheFolderIsSweptStays)
{
    VeskTest::CScratchDir dir;
    const std::string tag = OwnTag(dir);
    if (tag.empty())
        GTEST_SKIP() << kNoTag;
    static pid_t s_taken = 0;
    static int s_asked = 0;
    s_taken = GonePid();
    ASSERT_GT(s_taken, 0);
    s_asked = 0;
    const std::string left = ".Song.wav.tmp" + std::to_string(s_taken) + "." + tag + "_1";
    WriteAll(dir / left, "partial");
    const CClockAnHourAhead later; // the file is old
    // Gone at the first question, running from the second on.
    struct STaken : VeskTest::CFakeFileCalls {
        bool ProcessRuns(pid_t pid) override { return pid == s_taken ? ++s_asked > 1 : CFakeFileCalls::ProcessRuns(pid); }
    };
    std::optional<STaken> taken(std::in_place);
    Kestor::FileSystem::ForgetSweptFolders(); // the probe's writer swept the folder
    WriteAnother(dir / "Song.wav");
    taken.reset();
    EXPECT_EQ(2, s_asked) << "asked when listed and again once locked";
    EXPECT_EQ(std::set<std::string>{left}, Temporaries(dir.Path()));

    // The process that took the pid is gone too.
    Kestor::FileSystem::ForgetSweptFolders();
    WriteAnother(dir / "Song.wav");
    EXPECT_EQ(std::set<std::string>{}, Temporaries(dir.Path()));
}

// Writers on several threads start in a folder at once: the folder is swept
// once, what a killed writer left goes, and every writer commits its file.
TEST(SafeFileWriter, WritersStartingOnThreadsAtOnceSweepTheFolderAndCommitTheirFiles)
{
    VeskTest::CScratchDir dir;
    const CClockAnHourAhead later; // the killed writer's file is old
    CChild killed([&] { return WriteHalf(dir / "Old.vb4b", "half an archive"); });
    ASSERT_TRUE(killed.IsReady());
    killed.Stop();
    ASSERT_EQ(1u, Temporaries(dir.Path()).size());
    std::vector<std::thread> writers;
    std::atomic<int> committed{0};
    for (int i = 0; i < 4; ++i)
        writers.emplace_back([&, i] {
            CSafeFileWriter writer;
            if (writer.Open((dir / ("File " + std::to_string(i))).string()) == CSafeFileWriter::EOpen::Ok &&
                writer.Write(std::to_string(i)) && writer.Commit())
                ++committed;
        });
    for (std::thread& writer : writers)
        writer.join();
    EXPECT_EQ(4, committed.load());
    EXPECT_EQ(std::set<std::string>{}, Temporaries(dir.Path()));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(std::to_string(i), ReadAll(dir / ("File " + std::to_string(i))));
}

// Only a name exactly as a writer forms it (the one it works under or the
// one it makes its file under), of a regular file with one link, is taken
// for what a writer left: a pid or a counter written otherwise (leading
// zeros, a counter of 0), an empty name of the target, the name in other
// letters, a second name of a user's file (a hard link) and a link to one
// are the user's, and they stay with the files they name.
TEST(SafeFileWriter, OnlyNamesExactlyAsAWriterFormsThemOfFilesOfOneLinkAreRemoved)
{
    VeskTest::CScratchDir dir;
    const auto [tag, gone] = GoneWriter(dir);
    if (tag.empty())
        GTEST_SKIP() << kNoTag;
    ASSERT_FALSE(gone.empty());
    const std::string upperTag = Upper(tag);
    enum class EKind { File, HardLink, SymbolicLink };
    struct SCase {
        std::string name;
        EKind kind;
        bool removed;
    };
    const SCase cases[] = {
        {".Song.wav.tmp" + gone + "." + tag + "_3", EKind::File, true},
        {".My_Song 2.wav.tmp" + gone + "." + tag + "_12", EKind::File, true},
        {".Song.wav.tmp0" + gone + "." + tag + "_3", EKind::File, false},
        {".Song.wav.tmp00" + gone + "." + tag + "_3", EKind::File, false},
        {".Song.wav.tmp" + gone + "." + tag + "_0", EKind::File, false},
        {".Song.wav.tmp" + gone + "." + tag + "_007", EKind::File, false},
        {"..tmp" + gone + "." + tag + "_3", EKind::File, false},
        {".SONG.WAV.TMP" + gone + "." + upperTag + "_3", EKind::File, false},
        {".Song.wav.New" + gone + "." + tag + "_3", EKind::File, true},
        {".Song.wav.New0" + gone + "." + tag + "_3", EKind::File, false},
        {".Song.wav.New" + gone + "." + tag + "_0", EKind::File, false},
        {".Song.wav.new" + gone + "." + tag + "_3", EKind::File, false},
        {"..New" + gone + "." + tag + "_3", EKind::File, false},
        {".Linked.wav.tmp" + gone + "." + tag + "_1", EKind::HardLink, false},
        {".Pointer.wav.tmp" + gone + "." + tag + "_1", EKind::SymbolicLink, false},
    };
    WriteAll(dir / "Linked.wav", "the user's own");
    WriteAll(dir / "Pointed.wav", "the user's own too");
    for (const SCase& c : cases) {
        // What a writer leaves under the name it makes its file under is empty.
        if (c.kind == EKind::File)
            WriteAll(dir / c.name, c.name.find(".New") != std::string::npos ? "" : "partial");
        else if (c.kind == EKind::HardLink)
            fs::create_hard_link(dir / "Linked.wav", dir / c.name);
        else
            fs::create_symlink("Pointed.wav", dir / c.name);
    }

    const CClockAnHourAhead later;            // the files are old
    Kestor::FileSystem::ForgetSweptFolders(); // the probe's writer swept the folder
    WriteAnother(dir / "Song.wav");
    for (const SCase& c : cases)
        EXPECT_EQ(!c.removed, fs::exists(fs::symlink_status(dir / c.name))) << c.name;
    EXPECT_EQ("the user's own", ReadAll(dir / "Linked.wav"));
    EXPECT_EQ("the user's own", ReadAll(dir / cases[13].name));
    EXPECT_EQ("the user's own too", ReadAll(dir / "Pointed.wav"));
    EXPECT_EQ("content", ReadAll(dir / "Song.wav"));
}

namespace {
// A writer killed in the folder, and a name that is a writer's in other
// letters (the user's own file); then a write of another process into the
// folder. What the killed writer left goes only where the folder lists names
// as they were made; the user's file always stays, and the write commits.
void SweepAFolderThatFindsNamesInAnyCase(const VeskTest::CMountedFolder& folder, bool listedAsMade)
{
    if (!folder.IsMounted())
        GTEST_SKIP() << folder.WhyNot();
    const fs::path& path = folder.Path();
    const std::string tag = OwnTag(VeskTest::CScratchDir{}); // read where names keep their case
    if (tag.empty())
        GTEST_SKIP() << kNoTag;
    CChild killed([&] { return WriteHalf(path / "Old.vb4b", "half an archive"); });
    ASSERT_TRUE(killed.IsReady());
    killed.Stop();
    const std::set<std::string> left = Temporaries(path);
    ASSERT_EQ(1u, left.size());
    const std::string upperTag = Upper(tag);
    const pid_t ended = GonePid();
    ASSERT_GT(ended, 0);
    const std::string users = ".SONG.WAV.TMP" + std::to_string(ended) + "." + upperTag + "_3";
    WriteAll(path / users, "the user's own");

    const CClockAnHourAhead later; // the files are old
    Kestor::FileSystem::ForgetSweptFolders();
    WriteAnother(path / "Song.wav");
    EXPECT_EQ("content", ReadAll(path / "Song.wav"));
    EXPECT_EQ("the user's own", ReadAll(path / users));
    EXPECT_EQ(!listedAsMade, fs::exists(path / *left.begin())) << *left.begin();
}
} // namespace

// A USB stick (exFAT through FUSE) finds names in any case and lists them as
// they were made: what a killed writer left goes there, a name in other
// letters stays.
TEST(SafeFileWriter, OnAStickThatListsNamesAsMadeOnlyTheWritersLeftFileGoes)
{
    VeskTest::CScratchDir scratch;
    const VeskTest::CExfatStick stick{scratch / "stick"};
    SweepAFolderThatFindsNamesInAnyCase(stick, true);
}

// A folder that lists names in a case of its own (NTFS through FUSE with
// "ignore_case" lists them in lower case, as case-blind shares do): no name
// listed there can be told from the same name in other letters, so nothing
// goes, the user's file that is a writer's name in upper case above all.
TEST(SafeFileWriter, OnAFolderThatListsNamesInACaseOfItsOwnNothingGoes)
{
    VeskTest::CScratchDir scratch;
    const VeskTest::CNtfsFolder share{scratch / "share"};
    SweepAFolderThatFindsNamesInAnyCase(share, false);
}

// A file that changed in the last minutes may be the temporary file of a
// writer at work on another machine that shares the folder (a copy of this
// one, with its tag, on a share whose locks stay on each machine, its pids
// not seen here): it stays; once it has not changed for ten minutes it goes.
// Under either of a writer's names.
TEST(SafeFileWriter, ALeftFileThatChangedInTheLastMinutesStays)
{
    for (const char* mark : {".tmp", ".New"}) {
        SCOPED_TRACE(mark);
        VeskTest::CScratchDir dir;
        const SGoneWriter writer = GoneWriter(dir);
        if (writer.tag.empty())
            GTEST_SKIP() << kNoTag;
        ASSERT_FALSE(writer.pid.empty());
        const std::string left = ".Song.wav" + std::string(mark) + writer.pid + "." + writer.tag + "_1";
        WriteAll(dir / left, "");
        static std::chrono::system_clock::time_point s_now;
        struct SClock : VeskTest::CFakeFileCalls {
            std::chrono::system_clock::time_point Now() override { return s_now; }
        } clock;

        s_now = std::chrono::system_clock::now() + std::chrono::minutes(9);
        Kestor::FileSystem::ForgetSweptFolders();
        WriteAnother(dir / "Song.wav");
        EXPECT_EQ(std::set<std::string>{left}, Temporaries(dir.Path()));

        s_now = std::chrono::system_clock::now() + std::chrono::minutes(11);
        Kestor::FileSystem::ForgetSweptFolders();
        WriteAnother(dir / "Song.wav");
        EXPECT_EQ(std::set<std::string>{}, Temporaries(dir.Path()));
    }
}

// Files named exactly as this machine's writers name theirs, of a process
// that is gone, and old (the sweep's clock an hour ahead, their times an
// hour back): under the name a writer makes its file under, only an empty
// file is a writer's (a writer renames its file before it writes into it)
// and goes; one that holds anything is the user's own and stays. Under the
// name a writer works under, a file goes with what it holds. On every file
// system here; where the listing shows names otherwise than they were made,
// nothing goes.
TEST(SafeFileWriter, ALeftFileUnderTheNameAWriterMakesItUnderGoesOnlyWhenEmpty)
{
    VeskTest::CScratchDir scratch;
    const auto [tag, gone] = GoneWriter(scratch);
    if (tag.empty())
        GTEST_SKIP() << kNoTag;
    ASSERT_FALSE(gone.empty());
    const struct {
        std::string name;
        std::string content;
        bool removed;
    } cases[] = {
        {".Song.wav.New" + gone + "." + tag + "_1", "", true},
        {".Take.wav.New" + gone + "." + tag + "_2", "the user's own", false},
        {".Mix.wav.tmp" + gone + "." + tag + "_3", "partial", true},
    };
    const CFolderOnEveryFileSystem systems(scratch);
    const CClockAnHourAhead later;
    for (const auto& folder : systems.Folders()) {
        SCOPED_TRACE(folder.what);
        for (const auto& c : cases) {
            WriteAll(folder.path / c.name, c.content);
            fs::last_write_time(folder.path / c.name,
                                fs::file_time_type::clock::now() - std::chrono::hours(1));
        }
        Kestor::FileSystem::ForgetSweptFolders();
        WriteAnother(folder.path / "Song.wav");
        for (const auto& c : cases)
            EXPECT_EQ(!(c.removed && folder.listsNamesAsMade), fs::exists(folder.path / c.name)) << c.name;
        EXPECT_EQ("the user's own", ReadAll(folder.path / cases[1].name));
        EXPECT_EQ("content", ReadAll(folder.path / "Song.wav"));
    }
}

// A writer killed while it wrote leaves its temporary file; the first write
// of another process into the folder removes it and commits its own file
// as written, which holds what was written after a fresh mount too (FAT32
// through fusefat loses what is written into a file renamed after a removal
// in its folder). On every file system here; where the listing shows names
// otherwise than they were made, the left file stays.
TEST(SafeFileWriter, AWriteThatSweepsTheFolderCommitsWhatItWrote)
{
    VeskTest::CScratchDir scratch;
    CFolderOnEveryFileSystem systems(scratch);
    const CClockAnHourAhead later; // the killed writer's file is old
    for (const auto& folder : systems.Folders()) {
        SCOPED_TRACE(folder.what);
        CChild killed([&] { return WriteHalf(folder.path / "Old.vb4b", "half an archive"); });
        ASSERT_TRUE(killed.IsReady());
        killed.Stop();
        const std::set<std::string> left = Temporaries(folder.path);
        ASSERT_EQ(1u, left.size());
        Kestor::FileSystem::ForgetSweptFolders();
        WriteAnother(folder.path / "Song.wav");
        EXPECT_EQ(folder.listsNamesAsMade ? std::set<std::string>{} : left, Temporaries(folder.path));
        ASSERT_TRUE(folder.remount());
        EXPECT_EQ("content", ReadAll(folder.path / "Song.wav"));
    }
}

namespace {
// What a writer in a pid namespace of its own reports.
struct SSandboxed {
    enum EState : int { Saved, NoNamespace, NoPid } state = NoNamespace;
    int error = 0;      // why there is no namespace or pid
    pid_t pid = 0;      // the writer's pid there
    int failed = 0;     // saves that failed
    int firstError = 0; // the system's reason for the first of them
};

// Saves `target` `saves` times, sweeping the folder before each save.
void SaveAgainAndAgain(const fs::path& target, int saves, SSandboxed* report)
{
    for (int i = 0; i < saves; ++i) {
        Kestor::FileSystem::ForgetSweptFolders();
        CSafeFileWriter writer;
        if (writer.Open(target.string()) != CSafeFileWriter::EOpen::Ok || !writer.Write(std::to_string(i)) ||
            !writer.Commit()) {
            if (report->failed++ == 0)
                report->firstError = writer.GetError();
        }
    }
}

// In a child: a pid namespace of its own whose first process makes the
// writer with the pid `pid` there, which saves `target` again and again and
// reports to `out`.
[[noreturn]] void RunSandboxedWriter(int out, pid_t pid, const fs::path& target, int saves)
{
    SSandboxed report;
    auto send = [&] {
        if (::write(out, &report, sizeof report) != static_cast<ssize_t>(sizeof report))
            ::_exit(1);
        ::_exit(0);
    };
    if (::unshare(CLONE_NEWPID) != 0) {
        report.error = errno;
        send();
    }
    const pid_t first = ::fork();
    if (first < 0) {
        report.error = errno;
        send();
    }
    if (first > 0) {
        ::waitpid(first, nullptr, 0);
        ::_exit(0);
    }
    // The namespace's first process: its next process gets the pid.
    report.state = SSandboxed::NoPid;
    const int last = ::open("/proc/sys/kernel/ns_last_pid", O_WRONLY | O_CLOEXEC);
    const std::string before = std::to_string(pid - 1);
    if (last < 0 || ::write(last, before.data(), before.size()) != static_cast<ssize_t>(before.size())) {
        report.error = errno;
        send();
    }
    ::close(last);
    const pid_t writer = ::fork();
    if (writer == 0) {
        report.pid = ::getpid();
        if (report.pid == pid) {
            report.state = SSandboxed::Saved;
            SaveAgainAndAgain(target, saves, &report);
        }
        send();
    }
    ::waitpid(writer, nullptr, 0);
    ::_exit(0);
}
} // namespace

// Two copies of the program save into one folder, one of them in a sandbox
// (a pid namespace of its own: the same machine id and host name, so the
// same tag, and its pid not seen here), each sweeping the folder before each
// of its saves with a clock an hour ahead, so that only the locks keep a
// file: no save of either loses its temporary file.
TEST(SafeFileWriter, WritersInTwoPidNamespacesNeverRemoveEachOthersTemporaries)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can make a pid namespace";
    VeskTest::CScratchDir dir;
    const pid_t hidden = GonePid(); // its pid in the sandbox: one no process has here
    ASSERT_GT(hidden, 1);
    const CClockAnHourAhead later;
    constexpr int SAVES = 1000;
    int pipe[2];
    ASSERT_EQ(0, ::pipe(pipe));
    const pid_t sandbox = ::fork();
    if (sandbox == 0) {
        ::close(pipe[0]);
        RunSandboxedWriter(pipe[1], hidden, dir / "Sandboxed.vsmpproj", SAVES);
    }
    ::close(pipe[1]);
    ASSERT_GT(sandbox, 0);
    // Saves here until the sandbox has reported.
    SSandboxed here;
    int savedHere = 0;
    pollfd done{pipe[0], POLLIN, 0};
    while (::poll(&done, 1, 0) == 0) {
        SaveAgainAndAgain(dir / "Here.vsmpproj", 1, &here);
        ++savedHere;
    }
    SSandboxed there;
    const bool reported = ::read(pipe[0], &there, sizeof there) == static_cast<ssize_t>(sizeof there);
    ::close(pipe[0]);
    ::waitpid(sandbox, nullptr, 0);
    ASSERT_TRUE(reported);
    if (there.state == SSandboxed::NoNamespace)
        GTEST_SKIP() << "no pid namespace can be made here: " << std::strerror(there.error);
    if (there.state == SSandboxed::NoPid)
        GTEST_SKIP() << "the sandbox's writer cannot be given a pid not seen here (" << hidden << "): "
                     << (there.error ? std::strerror(there.error) : "got " + std::to_string(there.pid));
    EXPECT_EQ(0, there.failed) << "of " << SAVES
                               << " saves in the sandbox: " << std::strerror(there.firstError);
    EXPECT_EQ(0, here.failed) << "of " << savedHere << " saves here: " << std::strerror(here.firstError);
    EXPECT_GT(savedHere, 0);
    EXPECT_EQ(std::to_string(SAVES - 1), ReadAll(dir / "Sandboxed.vsmpproj"));
    EXPECT_EQ(std::set<std::string>{}, Temporaries(dir.Path()));
}

namespace {
// Whether a process waits for an flock lock on the file of that device and
// inode number (/proc/locks lists such a waiter after "->").
bool SomeoneWaitsForTheLock(const struct stat& file)
{
    char id[64];
    std::snprintf(id, sizeof id, " %02x:%02x:%lu ", major(file.st_dev), minor(file.st_dev),
                  static_cast<unsigned long>(file.st_ino));
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);)
        if (line.find("-> FLOCK") != std::string::npos && line.find(id) != std::string::npos)
            return true;
    return false;
}

// What a sweep of another process (another pid namespace, which sees no
// writer of this pid run) does to the first file a writer makes, after its
// making and before its lock: it took the file (locked it, removed it and
// let the lock go), or it holds the file's lock when the writer asks for
// it, and removes the file once the writer waits for the lock.
enum class ESweepMeanwhile { TookIt, HoldsItsLock };
struct SSweepMeanwhile {
    ESweepMeanwhile what = ESweepMeanwhile::TookIt;
    int made = 0;          // the files the writer made
    std::string first;     // the first one's path
    int noLock = 0;        // why the sweep could not lock it (a file system without locks)
    bool waited = false;   // the writer waited for the lock
    std::thread releasing; // lets the lock go
};
SSweepMeanwhile* s_sweep = nullptr;

void SweepMeanwhile(const wxString& path)
{
    SSweepMeanwhile& sweep = *s_sweep;
    if (++sweep.made > 1)
        return;
    sweep.first = std::string(path.fn_str());
    if (sweep.what == ESweepMeanwhile::TookIt) {
        ::unlink(sweep.first.c_str());
        return;
    }
    const int fd = ::open(sweep.first.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat file {};
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &file) != 0) {
        sweep.noLock = errno;
        if (fd >= 0)
            ::close(fd);
        return;
    }
    sweep.releasing = std::thread([&sweep, fd, file] {
        // Until the writer waits for the lock, or has gone on without it (its
        // file renamed); a minute at most, so that a writer that does neither
        // fails the test instead of hanging it.
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!(sweep.waited = SomeoneWaitsForTheLock(file)) && ::access(sweep.first.c_str(), F_OK) == 0 &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (sweep.waited)
            ::unlink(sweep.first.c_str());
        ::close(fd);
    });
}

// The hook at each file a writer makes (under the name it makes it under,
// ".NAME.New...") while the object lives, with its path, once it is made.
class CMadeHook : public VeskTest::CFakeFileCalls {
public:
    using Hook = void (*)(const wxString& path);
    explicit CMadeHook(Hook hook) : m_hook(hook) {}
    int Open(const char* path, int flags, mode_t mode) override
    {
        const int fd = CFakeFileCalls::Open(path, flags, mode);
        const std::string name = fs::path(path).filename().string();
        if (fd >= 0 && (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL) && name.find(".New") != std::string::npos)
            m_hook(wxString(path, wxConvFile));
        return fd;
    }

private:
    const Hook m_hook;
};
} // namespace

// A sweep of another process takes the file a writer has just made before
// the writer locks it, or holds its lock when the writer asks for it and
// removes it meanwhile: the writer waits for the lock, finds that its file
// has no name any more, and makes another, which it holds locked until its
// commit. On every file system here whose listing shows names as they were
// made (elsewhere no sweep takes a file).
TEST(SafeFileWriter, AWriterWhoseNewFileASweepTakesMakesAnother)
{
    VeskTest::CScratchDir scratch;
    const CFolderOnEveryFileSystem systems(scratch);
    for (const auto& folder : systems.Folders()) {
        // No sweep takes a file where the listing shows names otherwise than
        // they were made.
        if (!folder.listsNamesAsMade)
            continue;
        for (const ESweepMeanwhile what : {ESweepMeanwhile::TookIt, ESweepMeanwhile::HoldsItsLock}) {
            SCOPED_TRACE(folder.what + (what == ESweepMeanwhile::TookIt ? ": the sweep took the file"
                                                                        : ": the sweep held its lock"));
            const fs::path target = folder.path / "Song.vsmpproj";
            WriteAll(target, "older");
            SSweepMeanwhile sweep;
            sweep.what = what;
            s_sweep = &sweep;
            CSafeFileWriter writer;
            CSafeFileWriter::EOpen opened;
            {
                const CMadeHook hook(SweepMeanwhile);
                opened = writer.Open(target.string());
            }
            if (sweep.releasing.joinable())
                sweep.releasing.join();
            s_sweep = nullptr;
            if (sweep.noLock != 0) {
                std::cout << "[   NOTE   ] " << folder.what
                          << " has no locks: " << std::strerror(sweep.noLock) << std::endl;
                continue;
            }
            ASSERT_EQ(CSafeFileWriter::EOpen::Ok, opened) << std::strerror(writer.GetError());
            EXPECT_EQ(2, sweep.made) << "the writer made another file";
            EXPECT_EQ(what == ESweepMeanwhile::HoldsItsLock, sweep.waited);
            EXPECT_FALSE(fs::exists(sweep.first));
            // The writer holds the lock on the file it works on.
            const std::set<std::string> working = Temporaries(folder.path);
            ASSERT_EQ(1u, working.size());
            const int fd = ::open((folder.path / *working.begin()).c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0) << std::strerror(errno);
            EXPECT_NE(0, ::flock(fd, LOCK_EX | LOCK_NB)) << "the writer holds no lock on its file";
            EXPECT_EQ(EWOULDBLOCK, errno);
            ::close(fd);
            ASSERT_TRUE(writer.Write("newer"));
            ASSERT_TRUE(writer.Commit());
            EXPECT_EQ("newer", ReadAll(target));
            EXPECT_EQ(std::set<std::string>{}, Temporaries(folder.path));
        }
    }
}
