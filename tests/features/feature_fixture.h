// The librarian features against a simulated instrument through the
// protocol manager: a user interface that answers as the test says, an
// instrument filled with files of its model (several partitions and banks,
// programs that use sounds of other partitions), and the simulator's own
// record of what the instrument holds, byte for byte.
#pragma once

#include "pm_fixture.h"
#include "sim_content.h"
#include "test_mounts.h"

#include "kestor/features/backup.h"
#include "kestor/features/bundle.h"
#include "kestor/features/feature_ui.h"

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace FeatureTest {

using namespace Kestor::FileManager::Feature;

// A file of the simulated instrument left with its first half only, as a
// write cut off leaves it, listed with that status word.
inline void LeaveFirstHalf(VeskSim::SSimFile& file, std::int32_t status)
{
    file.data.resize(file.data.size() / 2);
    file.complete = false;
    file.status = status;
}

class CScriptUI : public IFeatureUI {
public:
    int ShowMessage(const wxString& message, const wxString& caption, long style) override;
    bool ChooseFile(const SFileChoice& choice, wxString& path) override;
    int ShowBackupContents(const wxString& archivePath, const wxString& folder) override;
    int ShowBundleDownload(const SBundleDownloadDialog& dialog, SBundleDownloadChoice& choice) override;
    void Yield() override;

    bool Has(const std::string& prefix) const;

    std::vector<std::string> boxes;   // "[caption] message"
    std::deque<int> answers;          // the next message boxes' answers; then the closed-box answer
    std::vector<std::string> choosers; // captions of the file dialogs
    wxString chosenPath;              // empty: the file dialog is cancelled
    int contentsAnswer = wxID_OK;
    std::vector<std::string> contentsTree; // what the contents dialog was shown
    int bundleAnswer = wxID_OK;
    SBundleDownloadChoice bundleChoice;
    SBundleDownloadDialog lastBundleDialog;
    std::function<void()> onQuestion; // runs inside every message box and dialog
    std::function<void()> onYield;    // runs where a job lets the toolkit draw during long work
};

// One file as the simulator holds it (what the file-transfer protocol
// carries: a version is no part of it, the instrument reads it from the bytes).
struct SFlashFile {
    std::string name;
    VeskSim::Bytes data;
    std::uint32_t type = 0;
    std::int32_t category = 0;
    std::int32_t date = 0;
    bool operator==(const SFlashFile&) const = default;
};
// Partition name -> "bank:slot" -> file.
using FlashSnapshot = std::map<std::string, std::map<std::string, SFlashFile>>;

class CFeatureTest : public PmTest::CManagerTest {
protected:
    CFeatureTest();

    // An instrument of that model filled by the simulator, connected, and the
    // features made (mask 2 | 4).
    VeskSim::SInstrument ConnectFilled(int productId, const VeskSim::SPopulateSpec& content = {});
    CBackup& BackupFeature();
    CBundle& BundleFeature();
    FlashSnapshot Snapshot(const VeskSim::SInstrument& instrument);
    // Every file of every partition removed (the partitions stay).
    void Wipe(const VeskSim::SInstrument& instrument);
    // The files the simulator holds not in order (a status word other than
    // 0, or not all of their bytes), one a line.
    std::string NotInOrder(const VeskSim::SInstrument& instrument);
    bool HasStatus(const std::string& text) const;
    std::string LastStatus() const;
    std::string ErrorsText() const;
    // The instrument plugged in again with the temporary folder, where the
    // features make their working folders when it connects, at folder.
    std::unique_ptr<VeskTest::CScopedEnv> WorkIn(const VeskSim::SInstrument& instrument,
                                                 const std::filesystem::path& folder);

    CScriptUI script;
};

// The file systems the jobs' working folders are tested on: the test's own
// folder (tmpfs or ext4) and, where the machine mounts them, a FAT32 stick
// through fusefat, an exFAT stick and an NTFS share that ignores letter case
// (test_mounts.h).
enum class EDisk { Local, Fat32, Exfat, Ntfs };
std::string DiskName(EDisk disk);

// A disk of that kind at folder for a test: a folder of the test's own, or
// a file system mounted there (unmounted when it goes); why not when it
// could not be mounted.
class CTestDisk {
public:
    CTestDisk(EDisk kind, const std::filesystem::path& folder);
    bool IsReady() const;
    std::string WhyNot() const;
    const std::filesystem::path& Path() const { return m_path; }
    // Whether it is a file system mounted for the test; Pull unmounts it
    // now, as a stick pulled, whatever keeps it busy; EndProcess ends the
    // process of its file system (false, with WhyNot, where none runs).
    bool IsMount() const { return m_mount != nullptr; }
    void Pull();
    bool EndProcess();

private:
    std::unique_ptr<VeskTest::CMountedFolder> m_mount;
    std::filesystem::path m_path;
};

// A fixture of the jobs with their working folders on each disk of EDisk
// (the test's parameter): skipped, with the reason, where the disk cannot
// be mounted; the instrument goes, and its working folders with it, before
// the disk does.
template <class TFeatureTest>
class COnEveryDisk : public TFeatureTest, public ::testing::WithParamInterface<EDisk> {
protected:
    void SetUp() override
    {
        if (!disk.IsReady())
            GTEST_SKIP() << disk.WhyNot();
    }
    void TearDown() override
    {
        if (this->manager && this->manager->IsConnected())
            this->Unplug();
    }
    CTestDisk disk{this->GetParam(), this->scratch / "disk"};
};

std::string Describe(const FlashSnapshot& snapshot);

} // namespace FeatureTest
