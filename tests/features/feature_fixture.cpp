/*
 * Plays the user's part in backup and bundle jobs and looks straight into the simulated flash, so
 * a test can compare what a job reported with what the instrument holds. Each dialog call records
 * what it was shown, runs onQuestion, and then answers from values the test has set. The fixture
 * installs this script before the manager is made, and reads or changes flash contents inside
 * OnDevice callbacks. CTestDisk puts a plain folder and the mounted file systems behind one set of
 * calls.
 */
#include "feature_fixture.h"

#include "kestor/base/file_system.h"

#include <wx/dir.h>

namespace FeatureTest {

using PmTest::Str;

int CScriptUI::ShowMessage(const wxString& message, const wxString& caption, long style)
{
    // Recorded before the hook runs, so onQuestion can already find this box with Has, and may
    // still push the answer that is used below.
    boxes.push_back("[" + Str(caption) + "] " + Str(message));
    if (onQuestion)
        onQuestion();
    if (answers.empty())
        return ClosedAnswer(style);
    // Answers are used up in order, one a box. With {wxYES, wxNO} queued, the third box gets
    // ClosedAnswer for its style.
    const int answer = answers.front();
    answers.pop_front();
    return answer;
}

bool CScriptUI::ChooseFile(const SFileChoice& choice, wxString& path)
{
    choosers.push_back(Str(choice.caption));
    if (onQuestion)
        onQuestion();
    // Read after the hook, which may therefore choose the path. An empty chosenPath still
    // overwrites path, and the false result means cancelled.
    path = chosenPath;
    return !chosenPath.empty();
}

int CScriptUI::ShowBackupContents(const wxString&, const wxString& folder)
{
    contentsTree.clear();
    wxArrayString files;
    Kestor::FileSystem::TraverseFolder(folder, nullptr, &files);
    // The folder and one separator are cut off: for "/t/b", the file "/t/b/Bank A/x" becomes "Bank
    // A/x". The folder must come without a separator at its end, or the first letter of each name
    // is lost.
    for (const wxString& f : files)
        contentsTree.push_back(Str(f.Mid(folder.length() + 1)));
    // Sorted so that expectations do not depend on the order in which the disk lists its files.
    std::sort(contentsTree.begin(), contentsTree.end());
    if (onQuestion)
        onQuestion();
    return contentsAnswer;
}

int CScriptUI::ShowBundleDownload(const SBundleDownloadDialog& dialog, SBundleDownloadChoice& choice)
{
    // Copied before the hook, so onQuestion can look at the dialog and set bundleChoice to suit
    // it.
    lastBundleDialog = dialog;
    if (onQuestion)
        onQuestion();
    choice = bundleChoice;
    return bundleAnswer;
}

void CScriptUI::Yield()
{
    if (onYield)
        onYield();
}

bool CScriptUI::Has(const std::string& prefix) const
{
    for (const std::string& box : boxes)
        if (box.rfind(prefix, 0) == 0)
            return true;
    return false;
}

CFeatureTest::CFeatureTest()
{
    // The mask and the user interface are set before MakeManager, which takes no arguments and has
    // to find them in the fixture.
    featureMask = FEATURE_BACKUP | FEATURE_BUNDLE;
    featureUI = &script;
    MakeManager();
}

VeskSim::SInstrument CFeatureTest::ConnectFilled(int productId, const VeskSim::SPopulateSpec& content)
{
    VeskSim::SInstrumentSpec spec;
    spec.productId = productId;
    const VeskSim::SInstrument instrument = Connect(spec, [&](VeskSim::SInstrument& i, VeskSim::CSimDevice&) {
        VeskSim::Populate(*i.flash, productId, content);
    });
    // Every partition read, as the librarian's views have them.
    EXPECT_EQ(0u, manager->RefreshAll());
    Settle();
    return instrument;
}

CBackup& CFeatureTest::BackupFeature()
{
    auto* feature = dynamic_cast<CBackup*>(manager->GetFeatureHandler().GetFeature(FEATURE_BACKUP));
    EXPECT_NE(feature, nullptr);
    return *feature;
}

CBundle& CFeatureTest::BundleFeature()
{
    auto* feature = dynamic_cast<CBundle*>(manager->GetFeatureHandler().GetFeature(FEATURE_BUNDLE));
    EXPECT_NE(feature, nullptr);
    return *feature;
}

FlashSnapshot CFeatureTest::Snapshot(const VeskSim::SInstrument& instrument)
{
    FlashSnapshot snapshot;
    OnDevice(instrument.path, [&](VeskSim::CSimDevice&) {
        // Keys are text, so slots sort as text: "0:10" comes before "0:2". A partition without
        // files gets no entry, and wiped flash therefore gives an empty snapshot.
        for (const VeskSim::SSimPartition& p : instrument.flash->Partitions())
            for (const auto& [at, f] : p.files)
                snapshot[p.name][std::to_string(at.first) + ":" + std::to_string(at.second)] =
                    SFlashFile{f.name, f.data, f.type, f.category, f.date};
    });
    return snapshot;
}

void CFeatureTest::Wipe(const VeskSim::SInstrument& instrument)
{
    OnDevice(instrument.path, [&](VeskSim::CSimDevice&) {
        for (VeskSim::SSimPartition& p : instrument.flash->Partitions()) {
            p.files.clear();
            // The count of deleted blocks goes to zero with the files, so the partition does not
            // look like one with space still to be reclaimed.
            p.deletedBlocks = 0;
        }
    });
}

std::string CFeatureTest::NotInOrder(const VeskSim::SInstrument& instrument)
{
    std::string text;
    OnDevice(instrument.path, [&](VeskSim::CSimDevice&) {
        for (const VeskSim::SSimPartition& p : instrument.flash->Partitions())
            for (const auto& [at, f] : p.files)
                if (f.status != 0 || !f.complete)
                    text += p.name + " " + f.name + ": status " + std::to_string(f.status) + ", " +
                            std::to_string(f.data.size()) + " of " + std::to_string(f.size) + " bytes\n";
    });
    return text;
}

bool CFeatureTest::HasStatus(const std::string& text) const
{
    return callback.Has("status 0 " + text);
}

std::string CFeatureTest::LastStatus() const
{
    // Searched from the newest line back. The prefix "status 0 " is nine characters long, so
    // substr(9) leaves the bare text; without such a line the result is empty.
    for (auto it = callback.lines.rbegin(); it != callback.lines.rend(); ++it)
        if (it->rfind("status 0 ", 0) == 0)
            return it->substr(9);
    return std::string();
}

std::string CFeatureTest::ErrorsText() const
{
    std::string text;
    for (const std::string& e : progress.errors)
        text += e + "\n";
    for (const std::string& b : script.boxes)
        text += b + "\n";
    return text;
}

std::unique_ptr<VeskTest::CScopedEnv> CFeatureTest::WorkIn(const VeskSim::SInstrument& instrument,
                                                           const std::filesystem::path& folder)
{
    // TMPDIR has to change between unplugging and plugging in, because the working folders are
    // made when the instrument connects. The caller owns the returned object and with it the
    // lifetime of the setting.
    Unplug(instrument.path);
    auto temporary = std::make_unique<VeskTest::CScopedEnv>("TMPDIR", folder.c_str());
    sim.Plug(instrument.path);
    Settle();
    EXPECT_TRUE(manager->IsConnected());
    // What the reconnection itself reported is dropped, so later checks see the job's own messages
    // only. Queued answers and hooks stay as they are.
    script.boxes.clear();
    progress.errors.clear();
    callback.lines.clear();
    return temporary;
}

std::string DiskName(EDisk disk)
{
    switch (disk) {
    case EDisk::Local:
        return "Local";
    case EDisk::Fat32:
        return "Fat32";
    case EDisk::Exfat:
        return "Exfat";
    case EDisk::Ntfs:
        return "Ntfs";
    }
    return "Unknown";
}

CTestDisk::CTestDisk(EDisk kind, const std::filesystem::path& folder) : m_path(folder)
{
    switch (kind) {
    // A local disk leaves m_mount null. IsReady is then true, while IsMount and EndProcess are
    // false and Pull does nothing.
    case EDisk::Local:
        std::filesystem::create_directories(folder);
        break;
    case EDisk::Fat32:
        m_mount = std::make_unique<VeskTest::CFatStick>(folder);
        break;
    case EDisk::Exfat:
        m_mount = std::make_unique<VeskTest::CExfatStick>(folder);
        break;
    case EDisk::Ntfs:
        m_mount = std::make_unique<VeskTest::CNtfsFolder>(folder);
        break;
    }
}

bool CTestDisk::IsReady() const
{
    return !m_mount || m_mount->IsMounted();
}

std::string CTestDisk::WhyNot() const
{
    return m_mount ? m_mount->WhyNot() : std::string();
}

void CTestDisk::Pull()
{
    if (m_mount)
        m_mount->Pull();
}

bool CTestDisk::EndProcess()
{
    return m_mount && m_mount->EndProcess();
}

std::string Describe(const FlashSnapshot& snapshot)
{
    std::string text;
    for (const auto& [partition, files] : snapshot)
        for (const auto& [at, f] : files)
            text += partition + " " + at + " " + f.name + " (" + std::to_string(f.data.size()) + " bytes)\n";
    return text;
}

} // namespace FeatureTest
