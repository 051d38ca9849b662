// Folders on other file systems for the tests, where the machine allows
// them: an exFAT image mounted through FUSE (the file system of USB sticks,
// which does not tell letter case apart and gives one file other inode
// numbers), and a folder nobody may write, root included. Each says why not
// when it cannot be made (the test skips with that reason) and is unmounted
// when it goes, also after a failed test; no command waits for long.
#pragma once

#include <filesystem>
#include <string>

namespace VeskTest {

class CExfatStick {
public:
    // Mounted at folder (made when missing); the image lies beside it.
    explicit CExfatStick(const std::filesystem::path& folder);
    ~CExfatStick();
    CExfatStick(const CExfatStick&) = delete;
    CExfatStick& operator=(const CExfatStick&) = delete;

    bool IsMounted() const { return m_mounted; }
    // Why the stick could not be mounted.
    const std::string& WhyNot() const { return m_whyNot; }
    const std::filesystem::path& Path() const { return m_folder; }

private:
    std::filesystem::path m_folder;
    std::string m_loop;
    bool m_mounted = false;
    std::string m_whyNot;
};

// A folder whose files cannot be made or changed: for a user, without write
// permission; for root, whom permissions do not stop, a read-only bind mount
// of it onto itself.
class CReadOnlyFolder {
public:
    explicit CReadOnlyFolder(const std::filesystem::path& folder);
    ~CReadOnlyFolder();
    CReadOnlyFolder(const CReadOnlyFolder&) = delete;
    CReadOnlyFolder& operator=(const CReadOnlyFolder&) = delete;

    bool IsReadOnly() const { return m_readOnly; }
    const std::string& WhyNot() const { return m_whyNot; }
    const std::filesystem::path& Path() const { return m_folder; }

private:
    std::filesystem::path m_folder;
    bool m_mounted = false;
    bool m_readOnly = false;
    std::string m_whyNot;
};

} // namespace VeskTest
