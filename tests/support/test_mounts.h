// Folders on other file systems for the tests, where the machine allows
// them: an exFAT image mounted through FUSE (the file system of USB sticks,
// which does not tell letter case apart and gives one file other inode
// numbers), a FAT32 image through fusefat, an NTFS image mounted through
// FUSE so that it ignores case (its listings show every name in lower case,
// as case-blind shares show names in a case of their own), a small disk
// that fills up, and a folder nobody may write, root included. Each says
// why not when it cannot be made (the test skips with that reason) and is
// unmounted when it goes, also after a failed test; no command waits for
// long, and an unmount that finds the file system busy detaches it lazily.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace VeskTest {

// A file system mounted at a folder (made when missing) for a test: why
// not when it could not be; unmounted when it goes.
class CMountedFolder {
public:
    virtual ~CMountedFolder();
    CMountedFolder(const CMountedFolder&) = delete;
    CMountedFolder& operator=(const CMountedFolder&) = delete;

    bool IsMounted() const { return m_mounted; }
    // Unmounts it now, as a stick pulled (lazily where something keeps it
    // busy): what lay below the folder is gone.
    void Pull() { Unmount(); }
    // Ends the process of its FUSE file system now, as a driver whose stick
    // went: every later use of the folder fails ("Transport endpoint is not
    // connected") until it is unmounted. False, with WhyNot, when no such
    // process runs (a file system of no process of its own).
    bool EndProcess();
    // Why it could not be mounted.
    const std::string& WhyNot() const { return m_whyNot; }
    const std::filesystem::path& Path() const { return m_folder; }

protected:
    explicit CMountedFolder(const std::filesystem::path& folder);
    // Whether a FUSE file system can be mounted here with these tools (of
    // those packages); else why not.
    bool CanMountFuse(const std::vector<std::string>& tools, const std::string& packages);
    // An image of that size beside the folder, made by the command (the
    // image's path follows it); its path, empty with why not.
    std::string MakeImage(const std::string& size, const std::string& command, const std::string& what);
    // Runs the mount command and checks that the folder has a file system of
    // that type (its statfs magic) now; else why not, and nothing mounted.
    bool Mount(const std::string& command, long type, const std::string& what);
    void Unmount();

    std::filesystem::path m_folder;
    bool m_mounted = false;
    std::string m_whyNot;
    // The program of the FUSE process that serves the folder and an
    // argument it was started with (its image or device), as /proc shows
    // them; empty for a file system of no process of its own.
    std::string m_program;
    std::string m_argument;
};

// An exFAT image mounted through FUSE; the image lies beside the folder.
class CExfatStick : public CMountedFolder {
public:
    explicit CExfatStick(const std::filesystem::path& folder);
    ~CExfatStick() override;

private:
    std::string m_loop;
};

// A FAT32 image mounted read-write through FUSE by fusefat (a USB stick as
// an old FUSE driver of it serves one); the image lies beside the folder.
class CFatStick : public CMountedFolder {
public:
    explicit CFatStick(const std::filesystem::path& folder);
    // Unmounts and mounts the image again, with nothing of the last mount
    // cached; false (with WhyNot) when that fails.
    bool Remount();

private:
    bool MountImage();

    std::string m_image;
};

// An NTFS image mounted through lowntfs-3g with "ignore_case": names are
// found in any case, and listed in lower case.
class CNtfsFolder : public CMountedFolder {
public:
    explicit CNtfsFolder(const std::filesystem::path& folder);
};

// The file systems of USB sticks and of a share, each where the machine can
// mount it: FAT32 through fusefat (which keeps no bytes written a second
// time in a file's last cluster), exFAT and NTFS through FUSE, in the
// folders "fat", "exfat" and "ntfs" under a folder.
class CEveryStick {
public:
    struct SMount {
        const char* what;
        const CMountedFolder& folder;
        // Mounts it again with nothing of the last mount cached (the FAT32
        // image; the others read from the disk as it is); false with WhyNot.
        std::function<bool()> remount;
        // Whether it may drop bytes written a second time without an error
        // (fusefat); the others keep every byte written.
        bool dropsRewrites;
    };

    explicit CEveryStick(const std::filesystem::path& under);
    // The mounted ones, in that order.
    std::vector<SMount> Mounted();
    // Why the others are not mounted (" FAT32: why." each); empty when all are.
    std::string WhyNotMounted() const;

private:
    CFatStick m_fat;
    CExfatStick m_exfat;
    CNtfsFolder m_ntfs;
};

// A tmpfs of that size (and at most that many files and folders, 0: the
// system's default): a disk that is full soon.
class CSmallDisk : public CMountedFolder {
public:
    CSmallDisk(const std::filesystem::path& folder, const std::string& size, int files = 0);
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
