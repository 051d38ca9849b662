#include "test_mounts.h"

#include "test_support.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/statfs.h>
#include <sys/types.h>
#include <unistd.h>

namespace VeskTest {

namespace {

namespace fs = std::filesystem;

constexpr long kFuseMagic = 0x65735546;
constexpr long kTmpfsMagic = 0x01021994;

std::string Quote(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// A command that cannot hang: it is stopped after that many seconds.
bool Run(const std::string& command, int seconds, std::string* out = nullptr)
{
    int status = -1;
    const std::string text =
        RunCommand("timeout -k 5 " + std::to_string(seconds) + " " + command + " 2>&1", &status);
    if (out)
        *out = text;
    return status == 0;
}

bool Has(const std::string& tool)
{
    return Run("sh -c " + Quote("command -v " + tool + " >/dev/null"), 10);
}

// What the file holds; empty when it cannot be opened, and what was read so
// far when a read fails (the /proc files of a process that ends meanwhile
// fail with ESRCH, which a stream buffer throws).
std::string ReadText(const fs::path& path)
{
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(got));
    ::close(fd);
    return text;
}

// Unmounted; whatever keeps it busy, it goes (lazily).
void UnmountFolder(const fs::path& folder)
{
    if (!Run("umount " + Quote(folder.string()), 30))
        Run("umount -l " + Quote(folder.string()), 30);
}

// A mount point as the system's table of mounts writes it: space, tab,
// line feed and backslash as octal escapes.
std::string MountTableText(const std::string& path)
{
    std::string out;
    for (char c : path) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\\') {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\%03o", static_cast<unsigned char>(c));
            out += escape;
        } else {
            out += c;
        }
    }
    return out;
}

// Whether a file system is mounted at the folder, from the system's table
// of mounts (the folder itself is not looked at: a file system's process
// that hangs would stop the look).
bool IsMountPoint(const fs::path& folder)
{
    std::error_code error;
    const fs::path parent = fs::canonical(folder.parent_path(), error);
    const std::string wanted = MountTableText((error ? folder : parent / folder.filename()).string());
    std::ifstream table("/proc/self/mountinfo");
    std::string line;
    while (std::getline(table, line)) {
        // Fields: id, parent id, device, root, mount point, ...
        std::istringstream fields(line);
        std::string id, parentId, device, root, point;
        if (fields >> id >> parentId >> device >> root >> point && point == wanted)
            return true;
    }
    return false;
}

// The processes running that program with that argument, as /proc shows
// them (a process that has ended shows no arguments).
std::vector<pid_t> ProcessesWith(const std::string& program, const std::string& argument)
{
    std::vector<pid_t> found;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string line = ReadText(entry.path() / "cmdline");
        std::vector<std::string> args;
        for (std::size_t at = 0; at < line.size();) {
            const std::size_t end = std::min(line.find('\0', at), line.size());
            args.push_back(line.substr(at, end - at));
            at = end + 1;
        }
        if (!args.empty() && fs::path(args[0]).filename() == program &&
            std::find(args.begin() + 1, args.end(), argument) != args.end())
            found.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return found;
}

// Waits until the state holds; false when it still does not after 20 s.
bool WaitUntil(const std::function<bool()>& done)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= limit)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace

CMountedFolder::CMountedFolder(const fs::path& folder) : m_folder(folder)
{
    std::error_code error;
    fs::create_directories(m_folder, error);
}

CMountedFolder::~CMountedFolder()
{
    Unmount();
}

void CMountedFolder::Unmount()
{
    if (m_mounted)
        UnmountFolder(m_folder);
    m_mounted = false;
}

bool CMountedFolder::EndProcess()
{
    const std::vector<pid_t> running =
        m_program.empty() ? std::vector<pid_t>() : ProcessesWith(m_program, m_argument);
    if (running.empty()) {
        m_whyNot = "no process serves " + m_folder.string();
        return false;
    }
    for (pid_t pid : running)
        ::kill(pid, SIGKILL);
    if (!WaitUntil([&] { return ProcessesWith(m_program, m_argument).empty(); })) {
        m_whyNot = "the process of " + m_folder.string() + " does not end";
        return false;
    }
    return true;
}

bool CMountedFolder::CanMountFuse(const std::vector<std::string>& tools, const std::string& packages)
{
    if (::geteuid() != 0)
        m_whyNot = "mounting a FUSE file system needs root";
    else if (::access("/dev/fuse", R_OK | W_OK) != 0)
        m_whyNot = "there is no /dev/fuse";
    for (const std::string& tool : tools)
        if (m_whyNot.empty() && !Has(tool))
            m_whyNot = tool + " is not installed (" + packages + ")";
    return m_whyNot.empty();
}

std::string CMountedFolder::MakeImage(const std::string& size, const std::string& command,
                                      const std::string& what)
{
    const std::string image = m_folder.string() + ".img";
    std::string out;
    if (!Run("truncate -s " + size + " " + Quote(image), 10, &out) ||
        !Run(command + " " + Quote(image), 60, &out)) {
        m_whyNot = "no " + what + " image could be made: " + out;
        return std::string();
    }
    return image;
}

bool CMountedFolder::Mount(const std::string& command, long type, const std::string& what)
{
    // A file system's process that stays must not hold the pipe that is
    // read to its end: its output goes to a log beside the folder.
    const fs::path log = m_folder.string() + ".log";
    const bool mounted =
        Run(command + " " + Quote(m_folder.string()) + " >" + Quote(log.string()) + " 2>&1 </dev/null", 30);
    struct statfs status {};
    m_mounted = mounted && ::statfs(m_folder.c_str(), &status) == 0 && status.f_type == type;
    if (!m_mounted) {
        m_whyNot = what + " could not be mounted: " + ReadText(log);
        // A command that failed or was stopped may have mounted it all the
        // same: nothing stays mounted there.
        if (IsMountPoint(m_folder))
            UnmountFolder(m_folder);
    }
    return m_mounted;
}

CExfatStick::CExfatStick(const fs::path& folder) : CMountedFolder(folder)
{
    if (!CanMountFuse({"mkfs.exfat", "mount.exfat-fuse", "losetup", "umount"},
                      "packages exfatprogs, exfat-fuse"))
        return;
    const std::string image = MakeImage("16M", "mkfs.exfat", "exFAT");
    if (image.empty())
        return;
    // The file system's tool mounts block devices only, as root.
    std::string out;
    if (!Run("losetup --find --show " + Quote(image), 20, &out)) {
        m_whyNot = "no loop device for the image: " + out;
        return;
    }
    m_loop = out.substr(0, out.find('\n'));
    m_program = "mount.exfat-fuse";
    m_argument = m_loop;
    if (!Mount("mount.exfat-fuse " + Quote(m_loop), kFuseMagic, "the exFAT image")) {
        Run("losetup -d " + Quote(m_loop), 20);
        m_loop.clear();
    }
}

CExfatStick::~CExfatStick()
{
    Unmount(); // before its loop device goes
    if (!m_loop.empty())
        Run("losetup -d " + Quote(m_loop), 20);
}

CFatStick::CFatStick(const fs::path& folder) : CMountedFolder(folder)
{
    if (!CanMountFuse({"mkfs.vfat", "fusefat", "umount"}, "packages dosfstools, fusefat"))
        return;
    // FAT32 needs some 33 MB at the least.
    m_image = MakeImage("64M", "mkfs.vfat -F 32", "FAT32");
    m_program = "fusefat";
    m_argument = m_image;
    if (!m_image.empty())
        MountImage();
}

bool CFatStick::MountImage()
{
    // "rw+" mounts it writable. "-s" serves one request at a time: fusefat
    // is not safe for requests served at once (a hidden file removed as its
    // last handle goes, while a file is made in the same folder, leaves the
    // new file empty), a fault of the driver that no writer can help.
    return Mount("fusefat -s -o rw+ " + Quote(m_image), kFuseMagic, "the FAT32 image");
}

bool CFatStick::Remount()
{
    Unmount();
    m_whyNot.clear();
    // The last mount's process writes back what it holds before it ends;
    // the image is mounted again only once it has ended and the folder is
    // no mount point any more.
    if (!WaitUntil([&] { return !IsMountPoint(m_folder) && ProcessesWith("fusefat", m_image).empty(); })) {
        m_whyNot = "the last fusefat mount of " + m_image + " has not ended";
        return false;
    }
    return MountImage();
}

CNtfsFolder::CNtfsFolder(const fs::path& folder) : CMountedFolder(folder)
{
    if (!CanMountFuse({"mkntfs", "lowntfs-3g", "umount"}, "package ntfs-3g"))
        return;
    const std::string image = MakeImage("32M", "mkntfs --force --quick --quiet", "NTFS");
    m_program = "lowntfs-3g";
    m_argument = image;
    if (!image.empty())
        Mount("lowntfs-3g -o ignore_case " + Quote(image), kFuseMagic, "the NTFS image");
}

CSmallDisk::CSmallDisk(const fs::path& folder, const std::string& size, int files) : CMountedFolder(folder)
{
    if (::geteuid() != 0) {
        m_whyNot = "mounting a tmpfs needs root";
        return;
    }
    Mount("mount -t tmpfs -o size=" + size +
              (files > 0 ? ",nr_inodes=" + std::to_string(files) : std::string()) + " tmpfs",
          kTmpfsMagic, "a tmpfs");
}

CReadOnlyFolder::CReadOnlyFolder(const fs::path& folder) : m_folder(folder)
{
    std::error_code error;
    fs::create_directories(m_folder, error);
    if (::geteuid() != 0) {
        fs::permissions(m_folder, fs::perms::owner_read | fs::perms::owner_exec, error);
    } else {
        std::string out;
        const std::string path = Quote(m_folder.string());
        const bool bound = Run("mount --bind " + path + " " + path, 20, &out);
        // A command that failed may have bound it all the same: it goes with the object.
        m_mounted = bound || IsMountPoint(m_folder);
        if (!bound || !Run("mount -o remount,ro,bind " + path, 20, &out)) {
            m_whyNot = "a read-only bind mount cannot be made: " + out;
            return;
        }
    }
    m_readOnly = ::access(m_folder.c_str(), W_OK) != 0;
    if (!m_readOnly)
        m_whyNot = "the folder stays writable";
}

CReadOnlyFolder::~CReadOnlyFolder()
{
    std::error_code error;
    if (m_mounted)
        UnmountFolder(m_folder);
    if (::geteuid() != 0)
        fs::permissions(m_folder, fs::perms::owner_all, error);
}

CEveryStick::CEveryStick(const fs::path& under)
    : m_fat(under / "fat"), m_exfat(under / "exfat"), m_ntfs(under / "ntfs")
{
}

std::vector<CEveryStick::SMount> CEveryStick::Mounted()
{
    std::vector<SMount> mounted;
    if (m_fat.IsMounted())
        mounted.push_back({"FAT32", m_fat, [this] { return m_fat.Remount(); }, true});
    if (m_exfat.IsMounted())
        mounted.push_back({"exFAT", m_exfat, [] { return true; }, false});
    if (m_ntfs.IsMounted())
        mounted.push_back({"NTFS", m_ntfs, [] { return true; }, false});
    return mounted;
}

std::string CEveryStick::WhyNotMounted() const
{
    std::string why;
    for (const auto& [what, folder] : {std::pair<const char*, const CMountedFolder*>{"FAT32", &m_fat},
                                       {"exFAT", &m_exfat},
                                       {"NTFS", &m_ntfs}})
        if (!folder->IsMounted())
            why += std::string(" ") + what + ": " + folder->WhyNot() + ".";
    return why;
}

} // namespace VeskTest
