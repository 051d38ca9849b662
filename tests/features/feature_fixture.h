// The librarian features against a simulated instrument through the
// protocol manager: a user interface that answers as the test says, an
// instrument filled with files of its model (several partitions and banks,
// programs that use sounds of other partitions), and the simulator's own
// record of what the instrument holds, byte for byte.
#pragma once

#include "pm_fixture.h"
#include "sim_content.h"

#include "kestor/features/backup.h"
#include "kestor/features/bundle.h"
#include "kestor/features/feature_ui.h"

#include <deque>
#include <functional>
#include <map>
#include <string>

namespace FeatureTest {

using namespace Kestor::FileManager::Feature;

class CScriptUI : public IFeatureUI {
public:
    int ShowMessage(const wxString& message, const wxString& caption, long style) override;
    bool ChooseFile(const SFileChoice& choice, wxString& path) override;
    int ShowBackupContents(const wxString& archivePath, const wxString& folder) override;
    int ShowBundleDownload(const SBundleDownloadDialog& dialog, SBundleDownloadChoice& choice) override;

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
    bool HasStatus(const std::string& text) const;
    std::string LastStatus() const;
    std::string ErrorsText() const;

    CScriptUI script;
};

std::string Describe(const FlashSnapshot& snapshot);

} // namespace FeatureTest
