/*
 * Makes disks with special behaviour for the tests: exFAT and FAT32 images mounted through FUSE,
 * and a folder that refuses writes. Each constructor first finds out whether the machine can do
 * it, and leaves a reason in m_whyNot instead of failing, so that tests can skip. Shell commands
 * go through Run with a time limit and with paths quoted by Quote. Destructors undo the steps in
 * reverse, and the flags m_mounted and m_loop tell them how far the constructor got.
 */
#include "test_mounts.h"

#include "raw_zip.h"

#include <initializer_list>

#include <fcntl.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace FeatureTest {

namespace {

namespace fs = std::filesystem;

// The f_type that Linux statfs reports for a FUSE file system.
constexpr long kFuseMagic = 0x65735546;

// A single quote cannot be escaped inside single quotes, so each one closes the string, adds an
// escaped quote and opens it again: it's becomes 'it'\''s'.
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
    // After the limit the command is asked to end, and five seconds later it is killed. A timeout
    // gives a status other than 0, so it counts as failure like any other.
    const std::string text =
        RunCommand("timeout -k 5 " + std::to_string(seconds) + " " + command + " 2>&1", &status);
    if (out)
        *out = text;
    return status == 0;
}

bool Has(const std::string& tool)
{
    // "command" is built into the shell and timeout can start programs only, hence the sh around
    // it.
    return Run("sh -c " + Quote("command -v " + tool + " >/dev/null"), 10);
}

bool IsFuse(const fs::path& folder)
{
    struct statfs status {};
    return ::statfs(folder.c_str(), &status) == 0 && status.f_type == kFuseMagic;
}

// Why a FUSE file system cannot be mounted here with these tools; empty
// when it can.
std::string WhyNoFuse(std::initializer_list<const char*> tools, const std::string& packages)
{
    // The checks go from the cheapest to those that start a process for each tool, and the first
    // obstacle is the reason given.
    if (::geteuid() != 0)
        return "mounting a FUSE file system needs root";
    if (::access("/dev/fuse", R_OK | W_OK) != 0)
        return "there is no /dev/fuse";
    for (const char* tool : tools)
        if (!Has(tool))
            return std::string(tool) + " is not installed (packages " + packages + ")";
    return std::string();
}

// Unmounts the folder, lazily when something keeps it busy: it goes.
void Unmount(const fs::path& folder)
{
    if (!Run("umount " + Quote(folder.string()), 30))
        Run("umount -l " + Quote(folder.string()), 30);
}

} // namespace

CExfatStick::CExfatStick(const fs::path& folder) : m_folder(folder)
{
    m_whyNot = WhyNoFuse({"mkfs.exfat", "mount.exfat-fuse", "losetup", "umount"}, "exfatprogs, exfat-fuse");
    if (!m_whyNot.empty())
        return;
    std::error_code error;
    fs::create_directories(m_folder, error);
    const fs::path image = m_folder.string() + ".img";
    std::string out;
    if (!Run("truncate -s 16M " + Quote(image.string()), 10, &out) ||
        !Run("mkfs.exfat " + Quote(image.string()), 60, &out)) {
        m_whyNot = "no exFAT image could be made: " + out;
        return;
    }
    // The file system's tool mounts block devices only, as root.
    if (!Run("losetup --find --show " + Quote(image.string()), 20, &out)) {
        m_whyNot = "no loop device for the image: " + out;
        return;
    }
    // losetup prints the device and a newline; the name alone is kept. From here on the destructor
    // has a loop device to detach.
    m_loop = out.substr(0, out.find('\n'));
    // The file system's process stays: it must not hold the pipe that is
    // read to its end.
    const fs::path log = m_folder.string() + ".log";
    // The log takes the output first, so the 2>&1 that Run adds at the end points at the log too
    // and not at the pipe.
    const bool mounted = Run("mount.exfat-fuse " + Quote(m_loop) + " " + Quote(m_folder.string()) + " >" +
                                 Quote(log.string()) + " 2>&1 </dev/null",
                             30);
    // A good exit status is not enough: the folder itself must show a FUSE file system, or tests
    // would write to the disk below it.
    if (!mounted || !IsFuse(m_folder)) {
        m_whyNot = "the exFAT image could not be mounted through FUSE: " + ReadRawFile(log);
        Run("umount " + Quote(m_folder.string()), 20);
        Run("losetup -d " + Quote(m_loop), 20);
        // Cleared after detaching, so the destructor does not detach a device that may by then
        // belong to someone else.
        m_loop.clear();
        return;
    }
    m_mounted = true;
}

CExfatStick::~CExfatStick()
{
    // The file system goes before its loop device, which it keeps in use while mounted.
    if (m_mounted)
        Unmount(m_folder);
    if (!m_loop.empty())
        Run("losetup -d " + Quote(m_loop), 20);
}

CFatStick::CFatStick(const fs::path& folder) : m_folder(folder), m_image(folder.string() + ".img")
{
    m_whyNot = WhyNoFuse({"mkfs.vfat", "fusefat", "umount"}, "dosfstools, fusefat");
    if (!m_whyNot.empty())
        return;
    std::error_code error;
    fs::create_directories(m_folder, error);
    std::string out;
    // FAT32 needs some 33 MB at the least.
    if (!Run("truncate -s 64M " + Quote(m_image.string()), 10, &out) ||
        !Run("mkfs.vfat -F 32 " + Quote(m_image.string()), 60, &out)) {
        m_whyNot = "no FAT32 image could be made: " + out;
        return;
    }
    Mount();
}

CFatStick::~CFatStick()
{
    Unmount();
}

bool CFatStick::Mount()
{
    // "rw+" mounts it writable; the driver's process stays and must not
    // hold the pipe that is read to its end.
    const fs::path log = m_folder.string() + ".log";
    // Used by the constructor and by Remount, with the same image each time, so files written
    // before a remount are there after it.
    const bool mounted = Run("fusefat -o rw+ " + Quote(m_image.string()) + " " + Quote(m_folder.string()) + " >" +
                                 Quote(log.string()) + " 2>&1 </dev/null",
                             30);
    if (!mounted || !IsFuse(m_folder)) {
        m_whyNot = "the FAT32 image could not be mounted through fusefat: " + ReadRawFile(log);
        Run("umount " + Quote(m_folder.string()), 20);
        return false;
    }
    m_mounted = true;
    return true;
}

void CFatStick::Unmount()
{
    // The full name is needed because the member function hides the helper of the same name.
    // Clearing the flag makes a second call harmless, such as the destructor's after a test has
    // unmounted.
    if (m_mounted)
        ::FeatureTest::Unmount(m_folder);
    m_mounted = false;
}

bool CFatStick::Remount()
{
    Unmount();
    return Mount();
}

CReadOnlyFolder::CReadOnlyFolder(const fs::path& folder) : m_folder(folder)
{
    std::error_code error;
    fs::create_directories(m_folder, error);
    // Permission bits stop an ordinary user but not root, so root gets a read-only bind mount of
    // the folder on itself.
    if (::geteuid() != 0) {
        fs::permissions(m_folder, fs::perms::owner_read | fs::perms::owner_exec, error);
    } else {
        std::string out;
        const std::string path = Quote(m_folder.string());
        m_mounted = Run("mount --bind " + path + " " + path, 20, &out);
        // Two steps, because the read-only flag is applied by remounting an existing bind mount.
        // If this one fails, m_mounted is already true and the destructor still unmounts.
        if (!m_mounted || !Run("mount -o remount,ro,bind " + path, 20, &out)) {
            m_whyNot = "a read-only bind mount cannot be made: " + out;
            return;
        }
    }
    // Asks the system whether writing is refused, which covers both ways above with one check.
    m_readOnly = ::access(m_folder.c_str(), W_OK) != 0;
    if (!m_readOnly)
        m_whyNot = "the folder stays writable";
}

CReadOnlyFolder::~CReadOnlyFolder()
{
    std::error_code error;
    if (m_mounted && !Run("umount " + Quote(m_folder.string()), 20))
        Run("umount -l " + Quote(m_folder.string()), 20);
    // Write permission comes back so that the folder can be cleaned up afterwards.
    if (::geteuid() != 0)
        fs::permissions(m_folder, fs::perms::owner_all, error);
}

} // namespace FeatureTest
