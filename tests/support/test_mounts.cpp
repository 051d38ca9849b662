#include "test_mounts.h"

#include "test_support.h"

#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace VeskTest {

namespace {

namespace fs = std::filesystem;

constexpr long kFuseMagic = 0x65735546;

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

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool IsFuse(const fs::path& folder)
{
    struct statfs status {};
    return ::statfs(folder.c_str(), &status) == 0 && status.f_type == kFuseMagic;
}

} // namespace

CExfatStick::CExfatStick(const fs::path& folder) : m_folder(folder)
{
    if (::geteuid() != 0) {
        m_whyNot = "mounting a FUSE file system needs root";
        return;
    }
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        m_whyNot = "there is no /dev/fuse";
        return;
    }
    for (const char* tool : {"mkfs.exfat", "mount.exfat-fuse", "losetup", "umount"})
        if (!Has(tool)) {
            m_whyNot = std::string(tool) + " is not installed (packages exfatprogs, exfat-fuse)";
            return;
        }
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
    m_loop = out.substr(0, out.find('\n'));
    // The file system's process stays: it must not hold the pipe that is
    // read to its end.
    const fs::path log = m_folder.string() + ".log";
    const bool mounted = Run("mount.exfat-fuse " + Quote(m_loop) + " " + Quote(m_folder.string()) + " >" +
                                 Quote(log.string()) + " 2>&1 </dev/null",
                             30);
    if (!mounted || !IsFuse(m_folder)) {
        m_whyNot = "the exFAT image could not be mounted through FUSE: " + ReadText(log);
        Run("umount " + Quote(m_folder.string()), 20);
        Run("losetup -d " + Quote(m_loop), 20);
        m_loop.clear();
        return;
    }
    m_mounted = true;
}

CExfatStick::~CExfatStick()
{
    if (m_mounted && !Run("umount " + Quote(m_folder.string()), 30))
        Run("umount -l " + Quote(m_folder.string()), 30); // whatever keeps it busy, it goes
    if (!m_loop.empty())
        Run("losetup -d " + Quote(m_loop), 20);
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
        m_mounted = Run("mount --bind " + path + " " + path, 20, &out);
        if (!m_mounted || !Run("mount -o remount,ro,bind " + path, 20, &out)) {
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
    if (m_mounted && !Run("umount " + Quote(m_folder.string()), 20))
        Run("umount -l " + Quote(m_folder.string()), 20);
    if (::geteuid() != 0)
        fs::permissions(m_folder, fs::perms::owner_all, error);
}

} // namespace VeskTest
