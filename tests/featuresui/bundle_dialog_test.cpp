// The bundle download dialog, shown by the bundle feature for a bundle
// uploaded from a simulated Brom 4, and the backup contents dialog over an
// unpacked archive; both worked with events.
#include "ui_fixture.h"

#include "kestor/featuresui/dlg_backup_contents.h"
#include "kestor/featuresui/dlg_bundle_download.h"
#include "kestor/product/partition.h"
#include "kestor/product/product_base.h"
#include "kestor/product/product_registry.h"
#include "kestor/ui/art.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace FeatureUiTest {
namespace {

using Kestor::FileManager::Feature::CDlgBackupContents;
using Kestor::FileManager::Feature::CDlgBundleDownload;
using Kestor::FileManager::SDownloadTarget;
using PmTest::Str;

// Each test starts with a bundle of "Program 1" and the sounds it uses, made from the instrument
// itself. Unless a test changes the flash, all of the bundle's content is therefore already held.
class BundleDialog : public CFeatureUiTest {
protected:
    void SetUp() override
    {
        // Must come first, since it installs the script that answers the dialogs and creates the
        // frame.
        CFeatureUiTest::SetUp();
        instrument = Start(46);
        program = PartitionIndex("Program");
        const Kestor::Product::SPartition& model = Kestor::Product::GetCurrentProduct()->GetPartitionByName("Program");
        bundle = wxString((scratch / "Lead.").string()) + model.GetBundleExtension();
        // The upload asks where to save, and this is the answer, so it has to be in place before
        // UploadBundle.
        featureUi.chosenFile = bundle;
        ASSERT_EQ(0u, manager->UploadBundle(LocationList{SFileLocation(program, 0, 0)}, 0, "Lead"));
        Settle();
        // A fatal failure in SetUp keeps the test body from running without its bundle. The last
        // status is printed as the likely reason.
        ASSERT_TRUE(wxFileExists(bundle)) << LastStatus();
    }
    void OnDialog(std::function<int(CDlgBundleDownload&)> work)
    {
        script.steps.push_back([work](wxDialog& dialog) {
            auto* typed = dynamic_cast<CDlgBundleDownload*>(&dialog);
            EXPECT_NE(nullptr, typed) << Str(dialog.GetTitle());
            return typed ? work(*typed) : wxID_CANCEL;
        });
    }
    // Bank and slot are both -1, so the choice of bank is left to the dialog. The returned code is
    // dropped, and the tests read LastStatus or the flash instead.
    void DownloadBundle()
    {
        CLocalFileCollection files;
        files.AddFile(bundle);
        manager->StartDownload(SDownloadTarget(SFileLocation(program, -1, -1)), files,
                               Kestor::FileManager::ICommand::REPLACE_ASK);
        Settle();
    }

    VeskSim::SInstrument instrument;
    std::int32_t program = -1;
    wxString bundle;
};

// Everything the bundle holds is on the instrument: the tree says so in grey,
// the bundle's own bank is chosen and "Replace" preselected (its meta file
// names a source bank).
TEST_F(BundleDialog, EverythingAlreadyHeld)
{
    OnDialog([&](CDlgBundleDownload& dialog) {
        EXPECT_EQ("Program Bundle Download", Str(dialog.GetTitle()));
        EXPECT_EQ("This will download the programs in the Program Bundle to the destination bank, including all "
                  "used pianos/samples.",
                  Str(dialog.GetDescription()));
        auto* bank = Find<wxComboBox>(&dialog);
        EXPECT_EQ(2u, bank->GetCount());
        EXPECT_EQ("Bank A (4 programs)", Str(bank->GetString(0)));
        EXPECT_EQ("Bank B (0 programs)", Str(bank->GetString(1)));
        // "Program 1" was uploaded from bank 0, and that bank is offered again.
        EXPECT_EQ(0, dialog.GetSelectedBank());
        EXPECT_TRUE(dialog.IsReplaceSelected());
        EXPECT_FALSE(dialog.GetTree()->IsShown());
        Click(&dialog, CDlgBundleDownload::ID_DETAILS);
        EXPECT_TRUE(dialog.GetTree()->IsShown());
        EXPECT_EQ("Hide Details <<", Str(dialog.FindWindow(CDlgBundleDownload::ID_DETAILS)->GetLabel()));
        // The two leading spaces show that the piano and the sample hang below the program. The
        // mark " [grey]" is added by TreeLines from the text colour and is not part of the item's
        // text.
        EXPECT_EQ((std::vector<std::string>{"Program 1(already downloaded) [grey]",
                                            "  Piano 1 [0.1 MB](already downloaded) [grey]",
                                            "  Sample 1 [0.1 MB](already downloaded) [grey]"}),
                  TreeLines(dialog.GetTree()));
        EXPECT_EQ("All pianos/samples are already downloaded.\n\nAll programs are already downloaded.",
                  Str(dialog.GetCheck().summaryText));
        EXPECT_EQ("", Str(dialog.GetBankWarning()));
        // The same button hides the tree again.
        Click(&dialog, CDlgBundleDownload::ID_DETAILS);
        EXPECT_FALSE(dialog.GetTree()->IsShown());
        Click(&dialog, CDlgBundleDownload::ID_CANCEL);
        return dialog.GetReturnCode();
    });
    DownloadBundle();
    EXPECT_TRUE(script.steps.empty());
    EXPECT_EQ("Bundle download cancelled.", LastStatus());
}

// A full bank: adding needs one more location (said in the singular) and
// "Download" waits; another bank, or replacing, has room; the download then
// puts the program into the bank chosen.
TEST_F(BundleDialog, RoomChecksFollowTheChoice)
{
    OnDevice(instrument.path, [&](VeskSim::CSimDevice&) {
        auto& files = instrument.flash->Partitions().at(static_cast<std::size_t>(program)).files;
        // A copy, not a reference, so it outlives the changes to the map below and gives each
        // filler the content of a real program.
        VeskSim::SSimFile filler = files.at({0, 1});
        // "Program 1" has to go, or the bundle would bring nothing new and the full bank would not
        // matter. Fillers in slots 0 and 4 to 15 with the old programs in 1 to 3 make 16.
        files.erase({0, 0});
        for (int slot = 4; slot < 16; ++slot) {
            filler.name = "Filler " + std::to_string(slot);
            files[{0, slot}] = filler;
        }
        files[{0, 0}] = filler;
        // After the loop the copy still carries the name "Filler 15", so the one put in slot 0 is
        // renamed.
        files.at({0, 0}).name = "Filler 0";
    });
    // The flash was changed behind the manager's back, so its lists must be read again before the
    // dialog counts free locations.
    manager->RefreshAll();
    Settle();
    OnDialog([&](CDlgBundleDownload& dialog) {
        wxButton* download = Find<wxButton>(&dialog, "Download");
        // "Replace" is preselected for this bundle, and replacing needs no free location, so "Add"
        // must be chosen to see the warning.
        Choose(Find<wxRadioButton>(&dialog, "Add to bank"));
        EXPECT_EQ("Destination bank requires 1 additional free location.", Str(dialog.GetBankWarning()));
        EXPECT_FALSE(download->IsEnabled());
        // Only the last line of the summary is compared. If the text had a single line, rfind
        // would give npos, and npos + 1 wraps to 0, which takes the whole text.
        EXPECT_EQ("Program Bundle contains 1 program:", Str(dialog.GetCheck().summaryText).substr(
                                                            Str(dialog.GetCheck().summaryText).rfind('\n') + 1));
        // Index 1 is bank B, which is empty, so the one program fits.
        Pick(Find<wxComboBox>(&dialog), 1);
        EXPECT_EQ("", Str(dialog.GetBankWarning()));
        EXPECT_TRUE(download->IsEnabled());
        Click(download);
        return dialog.GetReturnCode();
    });
    DownloadBundle();
    EXPECT_EQ("Bundle downloaded successfully.", LastStatus());
    const auto files = FlashFiles(instrument, program);
    // Bank A's 16 programs are in the list as well, so the test looks for the one entry expected
    // in the first slot of bank B.
    EXPECT_NE(files.end(), std::find(files.begin(), files.end(), "1:0 Program 1"));
}

// The backup contents dialog over an unpacked archive: partition folders,
// their bank folders and files; an unknown partition with the warning sign;
// a bank folder named like its partition puts its files under the partition.
TEST(BackupContents, TreeOfTheUnpackedArchive)
{
    VeskTest::CScratchDir scratch;
    // No instrument is connected in this test, so the current product is set by hand. It is global
    // state, which is why the test resets the registry at its end.
    Kestor::Product::CProductRegistry::Get().ReplaceCurrentProduct(
        Kestor::Product::CProductRegistry::Get().CreateProduct(46), 46);
    Kestor::Product::CProductBase* model = Kestor::Product::GetCurrentProduct();
    const std::filesystem::path folder = scratch / "unpacked";
    // Beside the ordinary bank folder the paths hold a bank folder named like its partition, an
    // unknown partition, a file directly below a partition and one at the top. The last two do not
    // appear in the expected tree.
    for (const char* file : {"Program/Bank A/Lead.vb4p", "Program/Bank A/Pad.vb4p", "Program/Program/Bass.vb4p",
                             "Mystery/Bank A/Thing.bin", "Program/loose.vb4p", "meta.xml"}) {
        std::filesystem::create_directories((folder / file).parent_path());
        std::ofstream(folder / file) << "x";
    }
    CDlgBackupContents dialog(wxString((scratch / "Backup 2025-01-01.vb4b").string()), wxString(folder.string()));
    EXPECT_EQ("The contents of your instrument will be replaced by the contents of backup archive \"Backup "
              "2025-01-01\".\n\nDo you wish to continue?",
              Str(dialog.GetQuestion()));
    std::vector<std::string> lines = CFeatureUiTest::TreeLines(dialog.GetTree(), true);
    // Sorting makes the comparison independent of the order in which the folders are read. Spaces
    // sort before letters, so the deepest items come first.
    std::sort(lines.begin(), lines.end());
    const int program = model->GetPartitionByName("Program").GetIconIndex();
    const std::string p = " #" + std::to_string(program);
    // "Bass" is indented by one level only, because its folder "Program/Program" gets no item of
    // its own. Image 2 marks the unknown partition and everything below it.
    EXPECT_EQ((std::vector<std::string>{"    Lead" + p, "    Pad" + p, "    Thing #2", "  Bank A #2", "  Bank A #4",
                                        "  Bass" + p, "Mystery #2", "Program #4"}),
              lines);
    EXPECT_FALSE(dialog.GetTree()->IsShown());
    CFeatureUiTest::Click(&dialog, CDlgBackupContents::ID_DETAILS);
    EXPECT_TRUE(dialog.GetTree()->IsShown());
    EXPECT_TRUE(dialog.FindWindow(CDlgBackupContents::ID_EXPAND)->IsShown());
    CFeatureUiTest::Click(&dialog, CDlgBackupContents::ID_EXPAND);
    EXPECT_EQ("Collapse", Str(dialog.FindWindow(CDlgBackupContents::ID_EXPAND)->GetLabel()));
    wxTreeItemIdValue cookie;
    const wxTreeItemId first = dialog.GetTree()->GetFirstChild(dialog.GetTree()->GetRootItem(), cookie);
    EXPECT_TRUE(dialog.GetTree()->IsExpanded(first));
    CFeatureUiTest::Click(&dialog, CDlgBackupContents::ID_EXPAND);
    EXPECT_EQ("Expand", Str(dialog.FindWindow(CDlgBackupContents::ID_EXPAND)->GetLabel()));
    EXPECT_FALSE(dialog.GetTree()->IsExpanded(first));
    // Hiding and showing the details keeps the tree as it was.
    CFeatureUiTest::Click(&dialog, CDlgBackupContents::ID_DETAILS);
    // Two clicks hide and show the tree again. The label still says "Expand", as it did after the
    // collapse.
    CFeatureUiTest::Click(&dialog, CDlgBackupContents::ID_DETAILS);
    EXPECT_EQ("Expand", Str(dialog.FindWindow(CDlgBackupContents::ID_EXPAND)->GetLabel()));
    CFeatureUiTest::Click(&dialog, CDlgBackupContents::ID_RESTORE);
    EXPECT_EQ(wxID_OK, dialog.GetReturnCode());
    // Without this, product 46 would stay current for the tests that run later in the same
    // process.
    Kestor::Product::CProductRegistry::Get().Reset();
}

} // namespace
} // namespace FeatureUiTest
