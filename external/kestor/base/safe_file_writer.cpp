#include "kestor/base/safe_file_writer.h"

#include "kestor/base/file_calls.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <tuple>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/log.h>

namespace Kestor::FileSystem {
namespace {

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return std::string();
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The text of a symbolic link; false when it cannot be read.
bool ReadLink(const std::string& path, std::string* text)
{
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (length < 0)
            return false;
        if (static_cast<std::size_t>(length) < buffer.size()) {
            text->assign(buffer.data(), static_cast<std::size_t>(length));
            return true;
        }
        if (buffer.size() >= (1u << 20))
            return false;
        buffer.resize(buffer.size() * 2);
    }
}

// Follows a link whose final target does not exist yet, one link at a time,
// to the path where that target is to be made; a relative link is taken from
// the folder the link sits in. False for a link loop or a link that cannot
// be read.
bool FollowDanglingLink(std::string* path)
{
    for (int hops = 0; hops < 40; ++hops) {
        struct stat link {};
        if (::lstat(path->c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
            return true;
        std::string to;
        if (!ReadLink(*path, &to) || to.empty())
            return false;
        if (to.front() != '/') {
            const std::string folder = FolderOf(*path);
            if (!folder.empty())
                to = (folder == "/" ? folder : folder + "/") + to;
        }
        *path = std::move(to);
    }
    return false;
}

// Eight hex digits that tell this machine from another one that writes into
// the same folder (a share, a stick moved between computers): a hash of the
// machine's id, or of this boot's where it has none, and of the host name
// (copies of one system image, virtual machines or containers, share their
// machine's id; their host names tell them apart on shares whose locks hold
// only on the machine that takes them). Empty when no id can be read;
// temporary files are then named without it and never swept. A tag made of
// the boot's id changes with each boot: what a power loss left there stays.
const std::string& MachineTag()
{
    static const std::string tag = [] {
        for (const char* file :
             {"/etc/machine-id", "/var/lib/dbus/machine-id", "/proc/sys/kernel/random/boot_id"}) {
            std::string id;
            std::getline(std::ifstream(file), id);
            if (id.size() < 16)
                continue;
            char host[256] = {};
            if (::gethostname(host, sizeof host - 1) == 0)
                id += std::string("\n") + host;
            std::uint32_t hash = 2166136261u;
            for (const char c : id) {
                hash ^= static_cast<unsigned char>(c);
                hash *= 16777619u;
            }
            static const char digits[] = "0123456789abcdef";
            std::string out(8, '0');
            for (int i = 7; i >= 0; --i, hash >>= 4)
                out[static_cast<std::size_t>(i)] = digits[hash & 15];
            return out;
        }
        return std::string();
    }();
    return tag;
}

// The names of a writer's temporary file, formed here and nowhere else: the
// name it is made under, ".TARGET.NewPID.TAG_N", and the one it works under
// once it is locked, ".TARGET.tmpPID.TAG_N" (without a tag, "...PID_N").
// PID and N are decimal numbers from 1 on. Empty for anything else. The name
// it is made under mixes upper and lower case, so that a listing that shows
// names in one case is told.
enum class EName { Made, Working };
constexpr char MADE_MARK[] = ".New";
constexpr char WORKING_MARK[] = ".tmp";
static_assert(sizeof MADE_MARK == sizeof WORKING_MARK);

std::string TemporaryName(const std::string& target, pid_t pid, const std::string& tag, std::uint64_t counter,
                          EName which)
{
    if (target.empty() || pid <= 0 || counter == 0)
        return std::string();
    return "." + target + (which == EName::Made ? MADE_MARK : WORKING_MARK) + std::to_string(pid) +
           (tag.empty() ? "" : "." + tag) + "_" + std::to_string(counter);
}

// The process that made a temporary file of this machine, from the file's
// name (either one), and which of the two names it is: 0 unless the name
// is, byte for byte, one a writer of that process forms with this tag (a
// pid or a counter with leading zeros, a counter of 0 or an empty target
// never are).
pid_t WriterOf(const std::string& name, const std::string& tag, EName* which)
{
    const std::size_t underscore = name.find_last_of('_');
    const std::string marked = tag.empty() ? std::string() : "." + tag;
    if (underscore == std::string::npos || underscore < marked.size())
        return 0;
    const std::size_t pidEnd = underscore - marked.size();
    std::size_t pidStart = pidEnd;
    while (pidStart > 0 && name[pidStart - 1] >= '0' && name[pidStart - 1] <= '9')
        --pidStart;
    const std::size_t markLength = sizeof WORKING_MARK - 1;
    const std::size_t counterLength = name.size() - underscore - 1;
    if (pidStart < markLength + 1 || pidEnd - pidStart < 1 || pidEnd - pidStart > 9 || counterLength < 1 ||
        counterLength > 19)
        return 0;
    const pid_t pid = static_cast<pid_t>(std::stol(name.substr(pidStart, pidEnd - pidStart)));
    const std::size_t targetEnd = pidStart - markLength;
    std::uint64_t counter = 0;
    for (std::size_t i = underscore + 1; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9')
            return 0;
        counter = counter * 10 + static_cast<std::uint64_t>(name[i] - '0');
    }
    *which = name.compare(targetEnd, markLength, MADE_MARK) == 0 ? EName::Made : EName::Working;
    return TemporaryName(name.substr(1, targetEnd - 1), pid, tag, counter, *which) == name ? pid : 0;
}

// The number of a process's next temporary file (from 1 on).
std::uint64_t NextCounter()
{
    static std::atomic<std::uint64_t> s_counter{0};
    return ++s_counter;
}

// A left file changed this recently may be a live writer's whose lock and
// process this machine does not see (another machine on a share): it stays.
constexpr std::chrono::minutes RECENT{10};

// When the file's content or entry last changed, the later of the two.
std::chrono::system_clock::time_point ChangedAt(const struct stat& st)
{
    const timespec& changed =
        std::tie(st.st_mtim.tv_sec, st.st_mtim.tv_nsec) > std::tie(st.st_ctim.tv_sec, st.st_ctim.tv_nsec)
            ? st.st_mtim
            : st.st_ctim;
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(changed.tv_sec) + std::chrono::nanoseconds(changed.tv_nsec)));
}

// The folders swept by this process: each is swept once, by the first writer
// into it (writers run on several threads). Never destroyed: a writer may
// run while the program's statics go.
struct SSweptFolders {
    std::mutex lock;
    std::set<std::string> folders;
};
SSweptFolders& SweptFolders()
{
    static auto* swept = new SSweptFolders;
    return *swept;
}

// A temporary file that a writer of this machine left in a folder: its
// name as listed, the process it names and which of a writer's names it is.
struct SLeftFile {
    std::string name;
    pid_t writer;
    EName which;
};

// The sweep of the temporary files that writers of this machine left in the
// folder when their process ended before a commit or a discard (killed,
// crashed, the power gone where the tag outlives a boot: see MachineTag), in
// two steps: ListDeadTemporaries, while the calling writer's file has the
// name it was made under there (`own`), and RemoveDeadTemporaries, once it
// has its working name (fusefat loses what is written into a file that is
// renamed after a removal in its folder). A file stays unless all of this
// holds: its name is exactly one a writer forms, with this machine's tag, as
// the listing shows it (a listing that does not show `own` as it was made
// shows names in a case of its own, and nothing in it is taken for a
// writer's); the process it names is not this one and does not run, neither
// when the folder is listed nor once the file is locked (a pid another
// process has taken since keeps the file until that one ends); nobody holds
// the lock that every writer takes on its temporary file once it has made it
// and keeps until it is renamed or removed, which the system drops when the
// process ends, wherever its pid lives (another container, another pid
// namespace); it is a regular file with one link (another name of it is no
// writer's), and an empty one under the name a writer makes it under (a
// writer renames its file before it writes into it: one that holds anything
// is no writer's); and it has not changed in the last minutes (a writer on
// another machine whose lock stays there). Where the file system has no
// locks, nothing is known: the file stays. Each folder is swept once in a
// process's life, by its first writer there: what is left there then is of
// processes that ended before. The files listed, to be removed.
std::vector<SLeftFile> ListDeadTemporaries(const std::string& folder, const std::string& own)
{
    const std::string& tag = MachineTag();
    if (tag.empty())
        return {};
    {
        SSweptFolders& swept = SweptFolders();
        const std::lock_guard<std::mutex> lock(swept.lock);
        if (!swept.folders.insert(folder).second)
            return {};
    }
    DIR* listing = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!listing)
        return {};
    const pid_t self = ::getpid();
    bool ownListed = false;
    std::vector<SLeftFile> gone;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        ownListed = ownListed || name == own;
        EName which = EName::Working;
        const pid_t writer = WriterOf(name, tag, &which);
        if (writer <= 0 || writer == self || FileCalls().ProcessRuns(writer))
            continue;
        gone.push_back({name, writer, which});
    }
    ::closedir(listing);
    if (!ownListed)
        return {};
    return gone;
}

// Removes the files ListDeadTemporaries listed in the folder that are still
// what a writer left when each is locked.
void RemoveDeadTemporaries(const std::string& folder, const std::vector<SLeftFile>& left)
{
    for (const SLeftFile& file : left) {
        const std::string path = (folder.empty() ? std::string() : folder + "/") + file.name;
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        // Held while the name goes, so that nobody else takes it meanwhile.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
            st.st_nlink == 1 && (file.which == EName::Working || st.st_size == 0) &&
            FileCalls().Now() - ChangedAt(st) >= RECENT && !FileCalls().ProcessRuns(file.writer))
            ::unlink(path.c_str());
        ::close(fd);
    }
}

// Locks the file a writer has just made (fd). The lock is held until the
// file is renamed over the target or removed: the system drops it when the
// process ends, however it ends, and the file is then known as left behind.
// A file system without locks refuses it; the file is then never swept.
// False when a sweep of another process took the file before the lock
// (that process sees no writer of this pid run: another pid namespace): it
// has no name any more.
bool LockMade(int fd)
{
    // A sweep that holds it decides and lets go at once.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        ::flock(fd, LOCK_EX);
    struct stat st {};
    return ::fstat(fd, &st) != 0 || st.st_nlink > 0;
}

// Gives the locked file made at `made` a working name in the folder (its
// path with the closing slash, `at`), never one that is there already: its
// path; empty, with errno set, when none can be had. Where the file system
// cannot rename without replacing, an empty file is made under the name
// first and the rename replaces it.
std::string TakeWorkingName(const std::string& made, const std::string& at, const std::string& target,
                            const std::string& tag)
{
    bool reserve = false;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string working =
            at + TemporaryName(target, ::getpid(), tag, NextCounter(), EName::Working);
        if (!reserve) {
            if (FileCalls().RenameNoReplace(made.c_str(), working.c_str()) == 0)
                return working;
            if (errno == EEXIST)
                continue;
            if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
                return std::string();
            reserve = true;
        }
        const int reserved = FileCalls().Open(working.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (reserved < 0) {
            if (errno == EEXIST)
                continue;
            return std::string();
        }
        ::close(reserved);
        if (::rename(made.c_str(), working.c_str()) == 0)
            return working;
        const int error = errno;
        ::unlink(working.c_str());
        errno = error;
        return std::string();
    }
    errno = EEXIST;
    return std::string();
}

// Flushes a folder's entry table to disk; once the rename has happened a
// failure here changes nothing for the caller, so none is reported.
void SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// A regular file large enough that freeing it takes a while (a few
// megabytes take a millisecond on disk, a library of a hundred megabytes
// ten milliseconds even in memory), opened for reading; -1 for anything else.
int OpenLargeFile(const std::string& path)
{
    constexpr off_t LARGE = 2 << 20;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < LARGE)
        return -1;
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
}

// Closes a handle on another thread (here when no thread can be made).
void CloseAside(int fd)
{
    try {
        std::thread([fd] { ::close(fd); }).detach();
    } catch (const std::system_error&) {
        ::close(fd);
    }
}

} // namespace

std::FILE* OpenReadBack(const wxString& path)
{
    const wxCharBuffer name = path.fn_str();
    if (name.length() == 0) {
        errno = ENOENT;
        return nullptr;
    }
    return FileCalls().OpenReadBack(name.data());
}

wxString WriteErrorText(int error)
{
    return error == CSafeFileWriter::NOT_KEPT ? wxString("the disk did not keep what was written")
                                              : wxSysErrorMsgStr(error);
}

void ForgetSweptFolders()
{
    SSweptFolders& swept = SweptFolders();
    const std::lock_guard<std::mutex> lock(swept.lock);
    swept.folders.clear();
}

CSafeFileWriter::EOpen CSafeFileWriter::Open(const wxString& target)
{
    Discard();
    m_failed = false;
    m_error = 0;
    m_position = m_length = 0;
    m_rewritten.clear();
    m_targetPath = std::string(target.fn_str());
    if (m_targetPath.empty() || m_targetPath.back() == '/')
        return EOpen::CannotCreate;
    struct stat link {};
    if (::lstat(m_targetPath.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        if (char* real = ::realpath(m_targetPath.c_str(), nullptr)) {
            m_targetPath = real;
            std::free(real);
        } else if (!FollowDanglingLink(&m_targetPath) || m_targetPath.empty() || m_targetPath.back() == '/') {
            // Replacing the link itself would lose it.
            m_error = ELOOP;
            return EOpen::CannotCreate;
        }
    }
    // A file the user may not write stays as it is, although the folder would
    // let the rename replace it.
    if (::access(m_targetPath.c_str(), F_OK) == 0 && ::access(m_targetPath.c_str(), W_OK) != 0) {
        m_error = errno;
        return EOpen::NotWritable;
    }

    const std::string folder = FolderOf(m_targetPath);
    const std::string at = folder.empty() ? std::string() : folder + "/";
    const std::string& tag = MachineTag();
    std::string made;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        made = at + TemporaryName(NameOf(m_targetPath), ::getpid(), tag, NextCounter(), EName::Made);
        fd = FileCalls().Open(made.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
        if (fd >= 0 && !LockMade(fd)) {
            ::close(fd);
            fd = -1;
            errno = EEXIST;
        }
    }
    if (fd < 0) {
        m_error = errno;
        return EOpen::CannotCreate;
    }
    const std::vector<SLeftFile> left = ListDeadTemporaries(folder, NameOf(made));
    m_tempPath = TakeWorkingName(made, at, NameOf(m_targetPath), tag);
    const int error = errno;
    RemoveDeadTemporaries(folder, left);
    if (m_tempPath.empty()) {
        m_error = error;
        ::unlink(made.c_str());
        ::close(fd);
        return EOpen::CannotCreate;
    }
    struct stat old {};
    if (::stat(m_targetPath.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(fd, old.st_mode & 07777);
    m_output = ::fdopen(fd, "w+b");
    m_writing = true;
    if (!m_output) {
        m_error = errno;
        ::unlink(m_tempPath.c_str());
        ::close(fd);
        m_tempPath.clear();
        return EOpen::CannotCreate;
    }
    return EOpen::Ok;
}

void CSafeFileWriter::Fail()
{
    if (!m_failed)
        m_error = errno;
    m_failed = true;
}

bool CSafeFileWriter::Write(const void* data, std::size_t size)
{
    if (!m_output || m_failed)
        return false;
    if (!m_writing) {
        m_writing = true;
        if (::fseeko(m_output, 0, SEEK_CUR) != 0)
            Fail();
    }
    const std::uint64_t position = m_position;
    if (!m_failed && size)
        KeepRewritten(position, static_cast<const char*>(data), size);
    if (!m_failed && size && FileCalls().Write(m_output, data, size) != size)
        Fail();
    if (!m_failed) {
        m_position = position + size;
        m_length = std::max(m_length, m_position);
    }
    return !m_failed;
}

void CSafeFileWriter::KeepRewritten(std::uint64_t at, const char* bytes, std::size_t size)
{
    if (at >= m_length)
        return;
    std::uint64_t start = at;
    std::uint64_t end = std::min<std::uint64_t>(at + size, m_length);
    std::string kept(bytes, static_cast<std::size_t>(end - at));
    // The ranges kept before that overlap or touch this one become one with
    // it; where they overlap, the new bytes stand.
    auto range = m_rewritten.upper_bound(at);
    if (range != m_rewritten.begin() && std::prev(range)->first + std::prev(range)->second.size() >= at)
        --range;
    while (range != m_rewritten.end() && range->first <= end) {
        const std::uint64_t from = range->first;
        const std::uint64_t to = from + range->second.size();
        if (from < start) {
            kept.insert(0, range->second, 0, static_cast<std::size_t>(start - from));
            start = from;
        }
        if (to > end) {
            kept.append(range->second, static_cast<std::size_t>(end - from),
                        static_cast<std::size_t>(to - end));
            end = to;
        }
        range = m_rewritten.erase(range);
    }
    m_rewritten.emplace(start, std::move(kept));
}

int CSafeFileWriter::ReadBackRewritten(const std::string& path) const
{
    std::FILE* file = FileCalls().OpenReadBack(path.c_str());
    if (!file)
        return errno;
    int result = 0;
    struct stat st {};
    if (FileCalls().Stat(file, &st) != 0)
        result = errno;
    else if (static_cast<std::uint64_t>(st.st_size) != m_length)
        result = NOT_KEPT;
    std::string read;
    for (auto range = m_rewritten.begin(); result == 0 && range != m_rewritten.end(); ++range) {
        const std::string& written = range->second;
        read.resize(written.size());
        if (::fseeko(file, static_cast<off_t>(range->first), SEEK_SET) != 0) {
            result = errno;
        } else if (std::fread(read.data(), 1, read.size(), file) != read.size()) {
            // A read that failed, or a file shorter than it was.
            result = std::ferror(file) ? (errno != 0 ? errno : EIO) : NOT_KEPT;
        } else if (read != written) {
            result = NOT_KEPT;
        }
    }
    std::fclose(file);
    return result;
}

bool CSafeFileWriter::Seek(std::uint64_t position)
{
    if (!m_output || m_failed)
        return false;
    if (position > static_cast<std::uint64_t>(INT64_MAX)) {
        errno = EOVERFLOW;
        Fail();
    } else if (::fseeko(m_output, static_cast<off_t>(position), SEEK_SET) != 0) {
        Fail();
    } else {
        m_position = position;
    }
    return !m_failed;
}

std::int64_t CSafeFileWriter::Tell() const
{
    return m_output ? static_cast<std::int64_t>(::ftello(m_output)) : -1;
}

std::int64_t CSafeFileWriter::GetLength() const
{
    if (!m_output || std::fflush(m_output) != 0)
        return -1;
    struct stat st {};
    if (::fstat(::fileno(m_output), &st) != 0)
        return -1;
    return static_cast<std::int64_t>(st.st_size);
}

std::size_t CSafeFileWriter::Read(void* data, std::size_t size)
{
    if (!m_output || m_failed || size == 0)
        return 0;
    if (m_writing) {
        m_writing = false;
        if (std::fflush(m_output) != 0) {
            Fail();
            return 0;
        }
    }
    const std::size_t n = std::fread(data, 1, size, m_output);
    m_position += n;
    if (n < size && std::ferror(m_output))
        Fail();
    std::clearerr(m_output);
    return n;
}

void CSafeFileWriter::StartWriteBack()
{
    if (!m_output || m_failed || std::fflush(m_output) != 0)
        return;
    // Only a hint: whatever it does not manage, Commit's fsync does.
    ::sync_file_range(::fileno(m_output), 0, 0, SYNC_FILE_RANGE_WRITE);
}

bool CSafeFileWriter::Commit(const ReadBack& readBack)
{
    if (!m_output)
        return false;
    bool ok = !m_failed;
    if (ok && (std::fflush(m_output) != 0 || std::ferror(m_output) || ::fsync(::fileno(m_output)) != 0)) {
        Fail();
        ok = false;
    }
    // The lock on the temporary file stays until the rename: a second handle
    // holds it while the stream closes (a close may still tell of a failed
    // write).
    const int held = ok ? ::fcntl(::fileno(m_output), F_DUPFD_CLOEXEC, 0) : -1;
    if (ok && held < 0) {
        Fail();
        ok = false;
    }
    if (!ok) {
        Discard();
        return false;
    }
    std::FILE* f = m_output;
    m_output = nullptr;
    // Some file systems through FUSE drop bytes written a second time without
    // an error (fusefat in a file's last cluster): a file with such bytes
    // reads back before it takes the target's place.
    const bool rewritten = !m_rewritten.empty();
    // What is read back comes from the disk, not from what this process
    // still holds of the file.
    if (readBack || rewritten)
        ::posix_fadvise(::fileno(f), 0, 0, POSIX_FADV_DONTNEED);
    if (std::fclose(f) != 0) {
        Fail();
        ok = false;
    }
    if (ok && (readBack || rewritten)) {
        int found = readBack ? readBack(wxString(m_tempPath.c_str(), wxConvFile)) : 0;
        if (found == 0 && rewritten)
            found = ReadBackRewritten(m_tempPath);
        if (found != 0) {
            m_failed = true;
            m_error = found;
            ok = false;
        }
    }
    m_rewritten.clear();
    // The file being replaced stays open across the rename, so that freeing
    // its pages and blocks happens when that handle closes, on a thread of
    // its own, instead of inside the rename the caller waits for.
    const int replaced = ok ? OpenLargeFile(m_targetPath) : -1;
    if (ok && std::rename(m_tempPath.c_str(), m_targetPath.c_str()) != 0) {
        Fail();
        ok = false;
    }
    if (!ok) {
        if (replaced >= 0)
            ::close(replaced);
        ::unlink(m_tempPath.c_str());
        ::close(held);
        m_tempPath.clear();
        return false;
    }
    ::close(held);
    m_tempPath.clear();
    SyncFolder(FolderOf(m_targetPath));
    if (replaced >= 0)
        CloseAside(replaced);
    return true;
}

void CSafeFileWriter::Discard()
{
    m_rewritten.clear();
    if (m_output) {
        // Removed while it is locked, so that the name is free only once
        // the file is gone.
        ::unlink(m_tempPath.c_str());
        std::fclose(m_output);
        m_output = nullptr;
    }
    m_tempPath.clear();
}

bool CopyFileSafely(const wxString& source, const wxString& target, bool overwrite, int* error)
{
    // The reason of the step that failed (EIO where the system gave none).
    int reason = 0;
    auto failed = [&]() {
        if (error)
            *error = reason != 0 ? reason : EIO;
        return false;
    };
    if (error)
        *error = 0;
    const std::string from(source.fn_str());
    std::FILE* in = std::fopen(from.c_str(), "rb");
    if (!in) {
        reason = errno;
        return failed();
    }
    std::vector<char> buffer(65536);
    bool ok = true;
    // Reads the next part of the source; 0 at its end or when a read failed.
    auto read = [&]() {
        const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), in);
        if (n == 0 && std::ferror(in)) {
            reason = errno;
            ok = false;
        }
        return n;
    };

    if (overwrite) {
        CSafeFileWriter writer;
        ok = writer.Open(target) == CSafeFileWriter::EOpen::Ok;
        while (ok) {
            const std::size_t n = read();
            if (n == 0)
                break;
            ok = writer.Write(buffer.data(), n);
        }
        std::fclose(in);
        if (ok && writer.Commit())
            return true;
        if (reason == 0)
            reason = writer.GetError();
        return failed();
    }

    // O_EXCL refuses any existing name, a link included: nothing is replaced.
    const std::string to(target.fn_str());
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out < 0) {
        reason = errno;
        std::fclose(in);
        return failed();
    }
    while (ok) {
        const std::size_t n = read();
        if (n == 0)
            break;
        std::size_t done = 0;
        while (ok && done < n) {
            const ssize_t w = ::write(out, buffer.data() + done, n - done);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                reason = w < 0 ? errno : 0;
                ok = false;
            } else {
                done += static_cast<std::size_t>(w);
            }
        }
    }
    std::fclose(in);
    if (ok && ::fsync(out) != 0) {
        reason = errno;
        ok = false;
    }
    if (::close(out) != 0 && ok) {
        reason = errno;
        ok = false;
    }
    if (!ok) {
        ::unlink(to.c_str()); // the file this call made, never another
        return failed();
    }
    SyncFolder(FolderOf(to));
    return true;
}

} // namespace Kestor::FileSystem
