// The bank download through the protocol manager: a folder of program files,
// and the unpacked contents of a zip archive, dropped on the program
// partition of a simulated Brom 4 whose banks are free, partly full or full.
// The dialog is played by its own model (the choices the user makes set on
// it); what lands where is checked in the simulator's flash.
#include "features2_fixture.h"
#include "raw_zip.h"

#include "kestor/features/bank_file_list.h"
#include "kestor/filemanager/partition.h"
#include "kestor/zip/archive.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace Feature2Test {
namespace {

using Kestor::FileManager::CLocalFile;
using Kestor::FileManager::SDownloadTarget;
using PmTest::Str;

class BankTest : public CFeature2Test {
protected:
    // Bank A holds `used` programs of its 16 slots; bank B is empty.
    void ConnectWith(std::uint32_t used)
    {
        VeskSim::SPopulateSpec content;
        content.filesPerPartition = used;
        instrument = ConnectFilled(46, content);
        manager->RefreshAll();
        Settle();
        program = PartitionIndex("Program");
    }
    // A folder of program files ("New 1" ...), each recording the bank given
    // (-1: none).
    std::filesystem::path MakeFolder(const std::string& name, int count, std::int32_t bank = -1, int first = 1)
    {
        const std::filesystem::path folder = scratch / name;
        std::filesystem::create_directories(folder);
        for (int i = first; i < first + count; ++i) {
            const wxString path = MakeLocalFile("New " + std::to_string(i), "vb4p", 500 + i, bank, -1, "vb4p");
            std::filesystem::rename(Str(path), folder / ("New " + std::to_string(i) + ".vb4p"));
        }
        return folder;
    }
    CLocalFileCollection FromFolder(const std::filesystem::path& folder)
    {
        CLocalFileCollection files;
        files.AddFolder(wxString(folder.string()));
        return files;
    }
    std::uint32_t Drop(const CLocalFileCollection& files, std::int32_t bank = -1)
    {
        const std::uint32_t code = manager->StartDownload(SDownloadTarget(SFileLocation(program, bank, -1)), files,
                                                          Kestor::FileManager::ICommand::REPLACE_ASK);
        Settle();
        return code;
    }
    std::vector<std::string> Programs() { return FlashFiles(instrument, program); }

    VeskSim::SInstrument instrument;
    std::int32_t program = -1;
};

// Adding into a partly full bank and into a free one; what the instrument
// already holds unchanged is left out.
TEST_F(BankTest, AddAFolderToPartlyFullAndFreeBanks)
{
    ConnectWith(4);
    const auto folder = MakeFolder("three", 3);
    ASSERT_EQ(0u, Drop(FromFolder(folder), 0)) << Errors();
    ASSERT_EQ(1u, dialogs.bankDialogs.size());
    EXPECT_EQ("program", Str(dialogs.bankDialogs[0].itemNoun));
    EXPECT_EQ(0, dialogs.bankDialogs[0].bank);
    EXPECT_EQ("3 programs", Str(dialogs.bankSource));
    EXPECT_EQ((std::vector<std::string>{"0:0 Program 1", "0:1 Program 2", "0:2 Program 3", "0:3 Program 4",
                                        "0:4 New 1", "0:5 New 2", "0:6 New 3"}),
              Programs())
        << Errors();

    // The same folder and two more into the free bank B: the three the
    // instrument holds are left out.
    MakeFolder("three", 2, -1, 4);
    dialogs.bankPosition = 1;
    ASSERT_EQ(0u, Drop(FromFolder(folder))) << Errors();
    EXPECT_EQ("5 programs (3 already downloaded)", Str(dialogs.bankSource));
    const auto after = Programs();
    EXPECT_EQ(9u, after.size()) << Errors();
    EXPECT_EQ("1:0 New 4", after[7]);
    EXPECT_EQ("1:1 New 5", after[8]);
}

// A full bank: adding is refused before anything is sent; replacing its whole
// contents empties it and puts the new files in.
TEST_F(BankTest, FullBankRefusesAddingAndTakesAReplacement)
{
    ConnectWith(16);
    const auto before = Programs();
    const auto folder = MakeFolder("three", 3);
    ClearTranscript(instrument.path);
    EXPECT_EQ(0u, Drop(FromFolder(folder), 0));
    EXPECT_EQ("Bank requires 3 additional free locations.", Str(dialogs.bankStatus));
    EXPECT_FALSE(dialogs.bankEnabled);
    EXPECT_EQ(before, Programs());

    dialogs.replaceChoice = 1;
    dialogs.answers = {wxID_YES};
    EXPECT_EQ(0u, Drop(FromFolder(folder), 0)) << Errors();
    ASSERT_FALSE(dialogs.boxes.empty());
    EXPECT_EQ("[Bank Download] This will replace all programs in the destination bank.\n\nDo you wish to continue?",
              dialogs.boxes.back());
    EXPECT_EQ((std::vector<std::string>{"0:0 New 1", "0:1 New 2", "0:2 New 3"}), Programs()) << Errors();
}

// The contents of a zip archive, unpacked into a folder: files that record
// banks 0 and 1 and lie in folders named after them go to their banks, the
// whole partition replaced (the partition's files keep to their banks, as
// the pages set for such partitions).
TEST_F(BankTest, UnpackedArchiveOfTwoBanksReplacesAllBanks)
{
    ConnectWith(4);
    manager->SetPartitionFlag(static_cast<std::uint32_t>(program), true);
    const std::filesystem::path source = scratch / "backup";
    MakeFolder("backup/Bank A", 2, 0, 1);
    MakeFolder("backup/Bank B", 2, 1, 3);
    const wxString archive = wxString((scratch / "banks.zip").string());
    wxArrayString paths;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(source))
        if (entry.is_regular_file())
            paths.Add(wxString(entry.path().string()));
    ASSERT_EQ(0, Kestor::Zip::CArchive(archive, nullptr).Create(paths, wxString(source.string())));
    const std::filesystem::path unpacked = scratch / "unpacked";
    ASSERT_EQ(0, Kestor::Zip::CArchive(archive, nullptr).Extract(wxString(unpacked.string())));
    CLocalFileCollection files = FromFolder(unpacked);
    files.SetExtracted(true);
    dialogs.answers = {wxID_YES};
    EXPECT_EQ(0u, Drop(files)) << Errors();
    EXPECT_EQ("This will replace all banks.", Str(dialogs.bankStatus));
    ASSERT_FALSE(dialogs.boxes.empty()) << Errors();
    EXPECT_EQ("[Bank Download] This will replace all programs in all banks.\n\nDo you wish to continue?",
              dialogs.boxes.back());
    EXPECT_EQ((std::vector<std::string>{"0:0 New 1", "0:1 New 2", "1:0 New 3", "1:1 New 4"}), Programs())
        << Errors();
}

// The same files lying in folders not named after their banks cannot replace
// the banks: choosing "Replace" still adds.
TEST_F(BankTest, FilesOfSeveralBanksOutsideTheirFoldersAreAdded)
{
    ConnectWith(4);
    manager->SetPartitionFlag(static_cast<std::uint32_t>(program), true);
    const auto folder = MakeFolder("mixed", 2, 0, 1);
    MakeFolder("mixed", 1, 1, 3);
    dialogs.replaceChoice = 1;
    EXPECT_EQ(0u, Drop(FromFolder(folder))) << Errors();
    EXPECT_TRUE(dialogs.boxes.empty()) << "no replace question: " << Errors();
    const auto after = Programs();
    EXPECT_EQ(7u, after.size()) << Errors();
    EXPECT_EQ("1:0 New 3", after.back());
}

// Whatever the dialog hands back, nothing the model cannot take unconverted
// is sent, and files that no longer fit are refused before anything is sent.
TEST_F(BankTest, TheFeatureChecksTheChoiceBeforeSending)
{
    ConnectWith(15);
    const auto before = Programs();
    const auto folder = MakeFolder("two", 2);
    dialogs.onBank = [&](const SBankDownloadDialog& dialog, SBankDownloadChoice& choice) {
        choice.bank = 0;
        choice.files = dialog.files;
        choice.replace = false;
        return wxID_OK;
    };
    EXPECT_EQ(0u, Drop(FromFolder(folder), 0));
    EXPECT_EQ("Bank download failed: Bank requires 1 additional free location.", LastStatus());
    ASSERT_FALSE(progress.errors.empty());
    EXPECT_EQ("[Bank Download Failed] The programs do not fit into the destination: Bank requires 1 additional "
              "free location.",
              progress.errors.back());
    EXPECT_EQ(before, Programs());
}

// A sample library of a generation the model does not take, handed back
// unconverted: refused with a message, never sent as it is.
TEST_F(BankTest, FilesNeedingConversionAreNeverSentAsTheyAre)
{
    instrument = ConnectFilled(38);
    manager->RefreshAll();
    Settle();
    const std::int32_t samples = PartitionIndex("Samp Lib");
    const auto before = FlashFiles(instrument, samples);
    const std::filesystem::path folder = scratch / "old";
    std::filesystem::create_directories(folder);
    const wxString path = MakeLocalFile("Old sample", "vsmp", 4000, -1, -1, "vsmp");
    std::filesystem::rename(Str(path), folder / "Old sample.vsmp");
    dialogs.onBank = [&](const SBankDownloadDialog& dialog, SBankDownloadChoice& choice) {
        choice.bank = 0;
        choice.files = dialog.files;
        return wxID_OK;
    };
    EXPECT_FALSE(manager->GetFeatureHandler().BankDownload(FromFolder(folder), SFileLocation(samples, 0, -1)));
    Settle();
    EXPECT_EQ("Bank download failed: files need conversion", LastStatus());
    ASSERT_FALSE(progress.errors.empty());
    EXPECT_EQ("[Bank Download Failed] Vesk Brom 3 cannot use these files without converting them first:\n\n"
              "Old sample.vsmp\n\nPlease download them again and let them be converted.",
              progress.errors.back());
    EXPECT_EQ(before, FlashFiles(instrument, samples));
}

TEST_F(BankTest, FileListChecks)
{
    ConnectWith(4);
    manager->SetPartitionFlag(static_cast<std::uint32_t>(program), true);
    CFileList list(manager.get(), program, dialogs);
    CFileList::SBankCheck check;
    const auto bankFolder = MakeFolder("Bank B", 1, 1, 1);
    const auto unknown = MakeFolder("Unknown", 1, -1, 2);
    struct SCase {
        std::vector<std::filesystem::path> files;
        std::uint32_t code;
        std::int32_t commonBank;
        bool inBankFolders;
    };
    const auto file = [](const std::filesystem::path& folder, int n) {
        return folder / ("New " + std::to_string(n) + ".vb4p");
    };
    const std::vector<SCase> cases = {
        {{file(bankFolder, 1)}, CFileList::CHECK_ONE_BANK, 1, true},
        {{file(unknown, 2)}, CFileList::CHECK_ONE_BANK, -1, true},
        {{file(unknown, 2), file(bankFolder, 1)}, CFileList::CHECK_ONE_BANK, 1, true},
    };
    for (const SCase& c : cases) {
        CLocalFileCollection files;
        for (const auto& f : c.files)
            files.AddFile(wxString(f.string()));
        EXPECT_EQ(c.code, list.SetFiles(files, check));
        EXPECT_EQ(c.commonBank, check.commonBank);
        EXPECT_EQ(c.inBankFolders, check.inBankFolders);
    }
    // Two file types for a partition that takes one at a time: refused with
    // both descriptions, the instrument not asked.
    CLocalFileCollection mixed;
    mixed.AddFile(wxString(file(bankFolder, 1).string()));
    mixed.AddFile(MakeLocalFile("Other", "vb4y", 300, -1, -1, "vb4y"));
    EXPECT_EQ(CFileList::CHECK_REFUSED_TYPES, list.SetFiles(mixed, check));
    ASSERT_FALSE(dialogs.boxes.empty());
    EXPECT_EQ(0u, dialogs.boxes.back().find("[Download Error] The files you are trying to download are of different "
                                            "file types:\n Vesk Brom 4 Program, Vesk Brom 4 Synth Preset.\n\n"))
        << dialogs.boxes.back();
}

} // namespace
} // namespace Feature2Test
