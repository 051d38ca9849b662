// The bank download dialog, shown when a folder of program files is dropped
// on the program partition of a simulated Brom 4, worked with events.
#include "ui_fixture.h"

#include "kestor/features/bank.h"
#include "kestor/featuresui/dlg_bank_download.h"
#include "kestor/filemanager/local_file.h"

#include <gtest/gtest.h>


#include <filesystem>

namespace FeatureUiTest {
namespace {

using Kestor::FileManager::Feature::CDlgBankDownload;
using Kestor::FileManager::SDownloadTarget;
using PmTest::Str;

// Order matters in these tests: Begin connects the instrument, OnDialog queues the work, and only
// then does Drop start the download in which the dialog opens and takes the front step. With no
// step queued the script answers wxID_CANCEL, so a forgotten OnDialog looks like a cancelled
// download.
class BankDialog : public CFeatureUiTest {
protected:
    // The number is files per partition and they fill bank A first: Begin(4) leaves "Program 1" to
    // "Program 4" in slots 0:0 to 0:3, and Begin(16) leaves bank A without a free slot.
    void Begin(std::uint32_t used)
    {
        VeskSim::SPopulateSpec content;
        content.filesPerPartition = used;
        instrument = Start(46, content);
        program = PartitionIndex("Program");
    }
    // The files are numbered from first, so MakeFolder("two", 2, 7) holds "New 7" and "New 8",
    // which cannot be mistaken for the programs of an earlier folder.
    std::filesystem::path MakeFolder(const std::string& name, int count, int first = 1)
    {
        const std::filesystem::path folder = scratch / name;
        std::filesystem::create_directories(folder);
        for (int i = first; i < first + count; ++i) {
            const wxString path = MakeLocalFile("New " + std::to_string(i), "vb4p", 500 + i, -1, -1, "vb4p");
            // MakeLocalFile decides where the file is written, so it is moved, not copied, and the
            // folder ends up with just the counted files.
            std::filesystem::rename(Str(path), folder / ("New " + std::to_string(i) + ".vb4p"));
        }
        return folder;
    }
    // The slot of -1 names a bank but no location in it. The returned code is 0 for a cancelled or
    // refused download too, so a test has to compare Programs() to learn whether something was
    // written.
    std::uint32_t Drop(const std::filesystem::path& folder, std::int32_t bank = 0)
    {
        CLocalFileCollection files;
        files.AddFolder(wxString(folder.string()));
        const std::uint32_t code = manager->StartDownload(SDownloadTarget(SFileLocation(program, bank, -1)), files,
                                                          Kestor::FileManager::ICommand::REPLACE_ASK);
        Settle();
        return code;
    }
    // The step that works the bank download dialog.
    void OnDialog(std::function<int(CDlgBankDownload&)> work)
    {
        // The work is copied into the step because the step runs after OnDialog has returned. What
        // the work itself captures by reference must live until the download call.
        script.steps.push_back([work](wxDialog& dialog) {
            auto* bank = dynamic_cast<CDlgBankDownload*>(&dialog);
            // ASSERT_NE cannot be used in a lambda that returns a value, so a wrong dialog is
            // reported here and then cancelled, which lets the test run on to its end.
            EXPECT_NE(nullptr, bank) << Str(dialog.GetTitle());
            return bank ? work(*bank) : wxID_CANCEL;
        });
    }
    std::vector<std::string> Programs() { return FlashFiles(instrument, program); }

    VeskSim::SInstrument instrument;
    // Stays -1 until Begin has looked the partition up, so Drop and Programs need Begin first.
    std::int32_t program = -1;
};

// A folder of three programs into a partly full bank: the dialog says what
// comes, shows the files behind "Show Details >>", and "Download" sends them.
TEST_F(BankDialog, AddsAFolderToAPartlyFullBank)
{
    Begin(4);
    const auto folder = MakeFolder("three", 3);
    OnDialog([&](CDlgBankDownload& dialog) {
        EXPECT_EQ("Program Download", Str(dialog.GetTitle()));
        EXPECT_EQ("3 programs", Str(dialog.GetSourceText()));
        EXPECT_EQ("", Str(dialog.GetStatusText()));
        auto* bank = Find<wxComboBox>(&dialog);
        EXPECT_EQ(2u, bank->GetCount());
        EXPECT_EQ("Bank A (4 programs)", Str(bank->GetString(0)));
        EXPECT_EQ("Bank B (0 programs)", Str(bank->GetString(1)));
        EXPECT_EQ(0, bank->GetSelection());
        // The files came with the drop, so the button for choosing them is hidden.
        EXPECT_FALSE(dialog.FindWindow(CDlgBankDownload::ID_FILES)->IsShown());
        EXPECT_FALSE(dialog.AreDetailsShown());
        Click(&dialog, CDlgBankDownload::ID_DETAILS);
        EXPECT_TRUE(dialog.GetTree()->IsShown());
        EXPECT_EQ("Hide Details <<", Str(dialog.FindWindow(CDlgBankDownload::ID_DETAILS)->GetLabel()));
        EXPECT_EQ((std::vector<std::string>{"New 1", "New 2", "New 3"}), TreeLines(dialog.GetTree()));
        EXPECT_EQ("3 programs to download:", Str(dialog.GetDetailsLabel()));
        Click(&dialog, CDlgBankDownload::ID_DOWNLOAD);
        // No modal loop runs here. The click leaves its result in the dialog, and the step has to
        // pass it on as the answer of ShowModal.
        return dialog.GetReturnCode();
    });
    EXPECT_EQ(0u, Drop(folder));
    // An empty queue proves that the dialog was opened. Otherwise the step, with all its
    // expectations, would have been skipped without a failure.
    EXPECT_TRUE(script.steps.empty());
    EXPECT_EQ((std::vector<std::string>{"0:0 Program 1", "0:1 Program 2", "0:2 Program 3", "0:3 Program 4",
                                        "0:4 New 1", "0:5 New 2", "0:6 New 3"}),
              Programs());
}

// A full bank: the dialog refuses to add; choosing "Replace the entire
// contents of bank" and agreeing to the question empties it first.
TEST_F(BankDialog, FullBankTakesOnlyAReplacement)
{
    Begin(16);
    const auto folder = MakeFolder("three", 3);
    OnDialog([&](CDlgBankDownload& dialog) {
        // All 16 locations of bank A are taken, so each of the three files lacks one.
        EXPECT_EQ("Bank requires 3 additional free locations.", Str(dialog.GetStatusText()));
        EXPECT_FALSE(dialog.FindWindow(CDlgBankDownload::ID_DOWNLOAD)->IsEnabled());
        Choose(Find<wxRadioButton>(&dialog, "Replace the entire contents of bank"));
        EXPECT_EQ("", Str(dialog.GetStatusText()));
        EXPECT_TRUE(dialog.IsReplace());
        // This step was taken off the queue before it ran, so the answer is at the front when the
        // click below opens the question.
        script.Answer(wxID_YES);
        Click(&dialog, CDlgBankDownload::ID_DOWNLOAD);
        return dialog.GetReturnCode();
    });
    EXPECT_EQ(0u, Drop(folder));
    // Stops the test before the index 1 below could run past the end. Entry 0 is the bank dialog
    // and entry 1 the question.
    ASSERT_EQ(2u, script.titles.size());
    EXPECT_EQ("Bank Download", script.titles[1]);
    EXPECT_EQ("This will replace all programs in the destination bank.\n\nDo you wish to continue?",
              script.messages[1]);
    // The new programs start again at slot 0, and none of the 16 old ones is left.
    EXPECT_EQ((std::vector<std::string>{"0:0 New 1", "0:1 New 2", "0:2 New 3"}), Programs());

    // No to the question abandons the whole download.
    const auto before = Programs();
    OnDialog([&](CDlgBankDownload& dialog) {
        Choose(Find<wxRadioButton>(&dialog, "Replace the entire contents of bank"));
        script.Answer(wxID_NO);
        Click(&dialog, CDlgBankDownload::ID_DOWNLOAD);
        return dialog.GetReturnCode();
    });
    EXPECT_EQ(0u, Drop(MakeFolder("two", 2, 7)));
    EXPECT_EQ(before, Programs());
}

// Opened without files, the dialog offers "Files..." and "Folder..."; the
// chosen folder's files arrive, the ones the instrument holds are left out.
TEST_F(BankDialog, FolderChosenInTheDialog)
{
    Begin(4);
    const auto folder = MakeFolder("later", 2);
    // Program 1 as the instrument holds it.
    ASSERT_EQ(0u, manager->Upload(LocationList{SFileLocation(program, 0, 0)}, 0, wxString(folder.string())));
    // The upload has to be finished before the dialog reads the folder, or "Program 1" would be
    // missing from it.
    Settle();
    auto* feature = dynamic_cast<Kestor::FileManager::Feature::CBank*>(
        manager->GetFeatureHandler().GetFeature(Kestor::FileManager::Feature::FEATURE_BANK));
    ASSERT_NE(nullptr, feature);
    OnDialog([&](CDlgBankDownload& dialog) {
        EXPECT_EQ("Please browse for programs to download.", Str(dialog.GetSourceText()));
        EXPECT_TRUE(dialog.FindWindow(CDlgBankDownload::ID_FOLDER)->IsShown());
        EXPECT_FALSE(dialog.FindWindow(CDlgBankDownload::ID_DETAILS)->IsEnabled());
        EXPECT_FALSE(dialog.FindWindow(CDlgBankDownload::ID_DOWNLOAD)->IsEnabled());
        // Set before the click, because the click is handled at once and the folder chooser is
        // answered from this field.
        featureUi.chosenFolder = wxString(folder.string());
        Click(&dialog, CDlgBankDownload::ID_FOLDER);
        EXPECT_EQ((std::vector<std::string>{"Please select the bank folder"}), featureUi.folderMessages);
        // Two new files and the uploaded "Program 1" make three, of which the instrument holds
        // one.
        EXPECT_EQ("3 programs (1 already downloaded)", Str(dialog.GetSourceText()));
        EXPECT_FALSE(dialog.FindWindow(CDlgBankDownload::ID_FOLDER)->IsShown());
        Click(&dialog, CDlgBankDownload::ID_DETAILS);
        EXPECT_EQ((std::vector<std::string>{"New 1", "New 2", "Program 1 (already downloaded) [grey]"}),
                  TreeLines(dialog.GetTree()));
        Click(&dialog, CDlgBankDownload::ID_DOWNLOAD);
        return dialog.GetReturnCode();
    });
    // The feature is called directly with an empty collection, which is what makes the dialog ask
    // for files. It returns the choice made, and the files and bank are then read from the
    // feature.
    EXPECT_EQ(Kestor::FileManager::Feature::CBank::RESULT_ADD, feature->Download(CLocalFileCollection(), SFileLocation(program, 0, -1)));
    // Three files found less the one already held.
    EXPECT_EQ(2u, feature->GetFiles().GetCount());
    EXPECT_EQ(0, feature->GetBank());
}

// Escape, the close box and "Cancel" all leave the instrument alone.
TEST_F(BankDialog, CancelledThreeWays)
{
    Begin(4);
    const auto folder = MakeFolder("three", 3);
    const auto before = Programs();
    const std::vector<std::function<void(CDlgBankDownload&)>> ways = {
        [](CDlgBankDownload& d) { Click(&d, CDlgBankDownload::ID_CANCEL); },
        [](CDlgBankDownload& d) { Close(d); },
        [](CDlgBankDownload& d) {
            // wxWidgets turns the Escape key into a click on the button with this id, so clicking
            // that button stands for the key.
            EXPECT_EQ(CDlgBankDownload::ID_CANCEL, d.GetEscapeId());
            Click(&d, d.GetEscapeId());
        },
    };
    for (const auto& way : ways) {
        // A step is used up by one dialog, so each way queues its own.
        OnDialog([&](CDlgBankDownload& dialog) {
            way(dialog);
            return dialog.GetReturnCode();
        });
        EXPECT_EQ(0u, Drop(folder));
        EXPECT_EQ(before, Programs());
    }
}

} // namespace
} // namespace FeatureUiTest
