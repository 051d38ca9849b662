// Backup and bundle checks that look into, or convert, an unpacked archive on disk.
#include "fake_file_calls.h"
#include "model_fakes.h"
#include "test_mounts.h"
#include "test_support.h"

#include "kestor/product/models_brom.h"
#include "kestor/product/models_kelt.h"
#include "kestor/product/models_marlo.h"
#include "kestor/product/models_quor.h"
#include "kestor/product/models_sello.h"
#include "kestor/product/models_tolle.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>

#include <sys/stat.h>

using namespace Kestor::Product;
using ModelsTest::Caps;
using ModelsTest::ListFiles;
using ModelsTest::Touch;
namespace fs = std::filesystem;

namespace {

// The path's bytes are taken as UTF-8, so folder names with umlauts reach the models unchanged.
wxString Wx(const fs::path& path)
{
    return wxString::FromUTF8(path.string());
}

// Reads the whole file. One that cannot be opened gives an empty string, so a comparison with
// expected content fails instead of throwing.
std::string Content(const fs::path& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using Files = std::vector<std::string>;

} // namespace

TEST(ArchiveConversion, SelloRenamesFoldersAndSampleFiles)
{
    VeskTest::CScratchDir dir;
    const fs::path archive = dir / "archive";
    Touch(archive / "Samples" / "a.vsi", "a");
    Touch(archive / "Samples" / "Bank 2" / "b.vsi", "b");
    // The upper-case extension and the .vsi file among the programs below are there to be left
    // alone: the match is by exact case and limited to the samples folder.
    Touch(archive / "Samples" / "c.VSI", "c");
    Touch(archive / "Samples" / "d.vsp", "d");
    Touch(archive / "Programs" / "p.vsp", "p");
    Touch(archive / "Programs" / "q.vsi", "q");

    CSello sello(Caps(5, 214, 700));
    EXPECT_EQ(sello.CheckBackupContentVersion(1, Wx(archive), 0), 0u);
    EXPECT_TRUE(fs::exists(archive / "Samples")); // a bundle is left alone
    EXPECT_EQ(sello.CheckBackupContentVersion(0, Wx(archive), 0), 0u);
    // The list holds files only, by path relative to the archive and in byte order, so "Bank 2"
    // sorts before "a.vsmp".
    EXPECT_EQ(ListFiles(archive), (Files{"Program/p.vsp", "Program/q.vsi", "Samp Lib/Bank 2/b.vsmp",
                                         "Samp Lib/a.vsmp", "Samp Lib/c.VSI", "Samp Lib/d.vsp"}));
    EXPECT_EQ(Content(archive / "Samp Lib" / "a.vsmp"), "a");
    EXPECT_EQ(sello.GetCheckMessage(), L"Success");
    // A second run finds nothing left to convert.
    EXPECT_EQ(sello.CheckBackupContentVersion(0, Wx(archive), 0), 0u);
}

// With the folder already under its new name, only the file step has work. The clash over x stops
// neither the run nor the renaming of y, but the result is 2 and the message names the file that
// was held back.
TEST(ArchiveConversion, SelloNeverRenamesOverAnExistingFile)
{
    VeskTest::CScratchDir dir;
    const fs::path archive = dir / "archive";
    Touch(archive / "Samp Lib" / "x.vsi", "old");
    Touch(archive / "Samp Lib" / "x.vsmp", "new");
    Touch(archive / "Samp Lib" / "y.vsi", "y");

    CSello sello(Caps(5, 214, 700));
    EXPECT_EQ(sello.CheckBackupContentVersion(0, Wx(archive), 0), 2u);
    EXPECT_EQ(ListFiles(archive), (Files{"Samp Lib/x.vsi", "Samp Lib/x.vsmp", "Samp Lib/y.vsmp"}));
    EXPECT_EQ(Content(archive / "Samp Lib" / "x.vsi"), "old");
    EXPECT_EQ(Content(archive / "Samp Lib" / "x.vsmp"), "new");
    EXPECT_NE(sello.GetCheckMessage(), L"Success");
    EXPECT_NE(sello.GetCheckMessage().Find(L"x.vsi"), wxNOT_FOUND);
}

// A folder held back keeps its files' old names too: a.vsi is not renamed inside "Samples". The
// programs' folder is still converted, so a result of 2 can leave an archive partly converted.
TEST(ArchiveConversion, SelloNeverMergesIntoAnExistingFolder)
{
    VeskTest::CScratchDir dir;
    const fs::path archive = dir / "archive";
    Touch(archive / "Samples" / "a.vsi", "a");
    fs::create_directories(archive / "Samp Lib"); // empty: a plain rename would replace it
    Touch(archive / "Programs" / "p.vsp", "p");

    CSello sello(Caps(5, 214, 700));
    EXPECT_EQ(sello.CheckBackupContentVersion(0, Wx(archive), 0), 2u);
    EXPECT_EQ(ListFiles(archive), (Files{"Program/p.vsp", "Samples/a.vsi"}));
    // The empty folder does not appear in a list of files, so it is looked for by itself.
    EXPECT_TRUE(fs::is_directory(archive / "Samp Lib"));
    EXPECT_NE(sello.GetCheckMessage().Find(L"\"Samples\" to \"Samp Lib\""), wxNOT_FOUND);
}

// The archive's folder and a sample both have names outside ASCII, so a lossy conversion between
// path and wxString on the way in or out would miss the folder or garble the new name.
TEST(ArchiveConversion, SelloWorksBelowANonAsciiFolder)
{
    VeskTest::CScratchDir dir;
    const fs::path archive = dir / fs::path(u8"Übung – Sicherung");
    Touch(archive / "Samples" / fs::path(u8"Flöte.vsi"), "f");

    CSello sello(Caps(5, 214, 700));
    EXPECT_EQ(sello.CheckBackupContentVersion(0, wxString::FromUTF8(archive.string()), 0), 0u)
        << sello.GetCheckMessage();
    // The cast gives the u8 literal the plain char type that Files holds, also where the language
    // makes such literals char8_t.
    EXPECT_EQ(ListFiles(archive), (Files{reinterpret_cast<const char*>(u8"Samp Lib/Flöte.vsmp")}));
}

// Each "Bank n" below "Set List" becomes "Set List n" with its number kept: Bank 3 turns into Set
// List 3 although there is no Bank 2.
TEST(ArchiveConversion, MarloFiveMovesSetListBanks)
{
    VeskTest::CScratchDir dir;
    const fs::path archive = dir / "archive";
    Touch(archive / "Set List" / "Bank 1" / "s1.vm5t");
    Touch(archive / "Set List" / "Bank 3" / "s3.vm5t");
    Touch(archive / "Program" / "p.vm5p");

    CMarlo5 marlo5(Caps(39, 140));
    EXPECT_EQ(marlo5.CheckBackupContentVersion(1, Wx(archive), 0), 0u);
    EXPECT_TRUE(fs::exists(archive / "Set List" / "Bank 1"));
    // Content version 7 does not matter here; the conversion goes by the folders it finds. An
    // archive folder that does not exist, as further down, has nothing to convert and gives 0.
    EXPECT_EQ(marlo5.CheckBackupContentVersion(0, Wx(archive), 7), 0u);
    EXPECT_EQ(ListFiles(archive),
              (Files{"Program/p.vm5p", "Set List/Set List 1/s1.vm5t", "Set List/Set List 3/s3.vm5t"}));
    EXPECT_EQ(marlo5.CheckBackupContentVersion(0, Wx(dir / "empty"), 0), 0u);

    // A bank whose new name is taken stays where it is; the others still move.
    Touch(archive / "Set List" / "Bank 3" / "t3.vm5t");
    // Set List 3 is there from the first run, so the new Bank 3 is blocked while Bank 4 is free to
    // move. This shows that the loop goes on after a clash.
    Touch(archive / "Set List" / "Bank 4" / "s4.vm5t");
    EXPECT_EQ(marlo5.CheckBackupContentVersion(0, Wx(archive), 0), 2u);
    EXPECT_EQ(ListFiles(archive),
              (Files{"Program/p.vm5p", "Set List/Bank 3/t3.vm5t", "Set List/Set List 1/s1.vm5t",
                     "Set List/Set List 3/s3.vm5t", "Set List/Set List 4/s4.vm5t"}));
    EXPECT_NE(marlo5.GetCheckMessage(), L"Success");
    EXPECT_NE(marlo5.GetCheckMessage().Find(L"Set List/Bank 3"), wxNOT_FOUND);
}

// These checks only look at which folders an archive has and refuse a layout that does not suit
// the instrument; they convert nothing. Result 1 stands for such a refusal, where the conversions
// in this file use 2 for a failure midway.
TEST(ArchiveConversion, LayoutChecksOfQuorTolleKeltAndSello2)
{
    VeskTest::CScratchDir dir;
    const fs::path quorArchive = dir / "quor";
    // A second performance bank is what the version 7 model takes as the sign of a newer archive.
    // The version 8 model accepts the same folder, even with another content version.
    fs::create_directories(quorArchive / "Performance" / "Bank B");
    CQuor4_FTv7 v7(Caps(36, 110, 1, 7));
    CQuor4_FTv8 v8(Caps(36, 130, 1, 8));
    EXPECT_EQ(v7.CheckBackupContentVersion(0, Wx(quorArchive), 0), 1u);
    EXPECT_TRUE(v7.GetCheckMessage().StartsWith(
        L"The backup archive you have selected was created with a more recent Vesk Quor 4 OS version"));
    EXPECT_EQ(v7.CheckBackupContentVersion(1, Wx(quorArchive), 0), 0u);
    EXPECT_EQ(v8.CheckBackupContentVersion(0, Wx(quorArchive), 5), 0u);
    // With no folder to look into there is no sign of a newer layout, so the check passes.
    EXPECT_EQ(v7.CheckBackupContentVersion(0, Wx(dir / "none"), 0), 0u);

    const fs::path oldSamples = dir / "old";
    // The folder "Samples" inside "Samp Lib" marks the old bank layout. Empty folders are enough,
    // since the check looks at names and not at files.
    fs::create_directories(oldSamples / "Samp Lib" / "Samples");
    CTolle2 tolle2(Caps(56, 100));
    CKelt5 kelt5(Caps(45, 100));
    // Both models are called through the base pointer, so one loop covers their overrides. The
    // refusal comes last because the message is read right after it.
    for (CProductBase* model : std::initializer_list<CProductBase*>{&tolle2, &kelt5}) {
        EXPECT_EQ(model->CheckBackupContentVersion(1, Wx(oldSamples), 0), 0u);
        EXPECT_EQ(model->CheckBackupContentVersion(0, Wx(dir / "none"), 0), 0u);
        EXPECT_EQ(model->CheckBackupContentVersion(0, Wx(oldSamples), 0), 1u);
        EXPECT_EQ(model->GetCheckMessage(),
                  L"The backup archive you have selected does not match the Samp Lib bank "
                  L"configuration of the connected instrument.\n\nMay the force be with you.");
    }
    // The base check of the Tolle and the Brom 4 refuses other content versions.
    CBrom4 brom4(Caps(46, 100));
    EXPECT_EQ(brom4.CheckBackupContentVersion(0, Wx(oldSamples), 0), 0u);
    EXPECT_EQ(brom4.CheckBackupContentVersion(0, Wx(oldSamples), 1), 1u);
    EXPECT_NE(brom4.GetCheckMessage().Find(L"(archive is v1, instrument is v0)"), wxNOT_FOUND);
    // A bundle with the all-ones version is let through, as in the base class.
    EXPECT_EQ(brom4.CheckBackupContentVersion(1, Wx(oldSamples), 0xFFFFFFFF), 0u);
    // The tree has folders but no files, so an empty list shows that none of the checks above left
    // a file behind.
    EXPECT_EQ(ListFiles(oldSamples), Files{});
    CTolle tolle(Caps(43, 150));
    EXPECT_EQ(tolle.CheckBackupContentVersion(0, Wx(oldSamples), 1), 1u);
    EXPECT_EQ(tolle.CheckBackupContentVersion(0, Wx(oldSamples), 0), 0u);

    const fs::path config1 = dir / "config1";
    // One bank folder's name tells the two sample configurations apart: "Brass_Wind Ens" suits the
    // first model below, "Brass Ensemble" the second.
    fs::create_directories(config1 / "Samp Lib" / "Brass_Wind Ens");
    const fs::path config2 = dir / "config2";
    fs::create_directories(config2 / "Samp Lib" / "Brass Ensemble");
    CSello2 sello1(Caps(44, 84, 400));
    CSello2 sello2(Caps(44, 85, 0));
    CSello2 sello0(Caps(44, 84, 100));
    EXPECT_EQ(sello1.CheckBackupContentVersion(0, Wx(config1), 0), 0u);
    EXPECT_EQ(sello2.CheckBackupContentVersion(0, Wx(config2), 0), 0u);
    // This model accepts an archive with neither of the two folders, so its configuration asks for
    // no particular bank.
    EXPECT_EQ(sello0.CheckBackupContentVersion(0, Wx(oldSamples), 0), 0u);
    EXPECT_EQ(sello2.CheckBackupContentVersion(1, Wx(config1), 0), 0u);
    EXPECT_EQ(sello2.CheckBackupContentVersion(0, Wx(config1), 0), 1u);
    EXPECT_TRUE(sello2.GetCheckMessage().EndsWith(L"instrument.\n\nA converter is coming..."));
    // A missing archive is refused here, unlike in the Quor, Tolle 2 and Kelt 5 checks: this model
    // wants to find its bank folder, and the others object to finding a wrong one.
    EXPECT_EQ(sello2.CheckBackupContentVersion(0, Wx(dir / "none"), 0), 1u);
}

// A backup of content version 0 goes to an instrument of version 1: pianos of type 3 in EPiano2
// are given a free location in bank 2, and other types keep their place. The fake tools store
// bank, location and type as text, so the result can be read back.
TEST(ArchiveConversion, BromTwoMovesWurlitzerPianos)
{
    ModelsTest::CTextFileTools tools;
    VeskTest::CScratchDir dir;
    const fs::path archive = dir / "archive";
    const fs::path ePiano1 = archive / "Piano" / "EPiano1";
    const fs::path ePiano2 = archive / "Piano" / "EPiano2";
    fs::create_directories(ePiano1);
    fs::create_directories(ePiano2);
    // Locations 0 and 1 are taken, so the lowest free one is 2. The file at 20 and the one with no
    // location at all do not shift that.
    ModelsTest::CTextFileTools::Write(ePiano1 / "e0.vklt", 2, 0);
    ModelsTest::CTextFileTools::Write(ePiano1 / "e1.vklt", 2, 1);
    ModelsTest::CTextFileTools::Write(ePiano1 / "e20.vklt", 2, 20);
    ModelsTest::CTextFileTools::Write(ePiano1 / "none.vklt", -1, -1);
    ModelsTest::CTextFileTools::Write(ePiano2 / "wurli.vklt", 3, 4, 3);
    ModelsTest::CTextFileTools::Write(ePiano2 / "other.vklt", 3, 5, 1);

    CBrom2 brom2(Caps(33, 300, 900, 7));
    brom2.SetContentVersion(1);
    // A bundle passes whatever its version and an equal version needs no work, so neither call
    // touches the files before the real conversion below.
    EXPECT_EQ(brom2.CheckBackupContentVersion(1, Wx(archive), 5), 0u);
    EXPECT_EQ(brom2.CheckBackupContentVersion(0, Wx(archive), 1), 0u);
    ASSERT_EQ(brom2.CheckBackupContentVersion(0, Wx(archive), 0), 0u) << brom2.GetCheckMessage();
    int32_t bank = 0, location = 0, type = 0;
    // The file is still found in EPiano2: only the bank and location stored in it change, not the
    // folder it lies in.
    ASSERT_TRUE(ModelsTest::CTextFileTools::Read(ePiano2 / "wurli.vklt", bank, location, type));
    EXPECT_EQ(bank, 2);
    EXPECT_EQ(location, 2);
    ASSERT_TRUE(ModelsTest::CTextFileTools::Read(ePiano2 / "other.vklt", bank, location, type));
    EXPECT_EQ(bank, 3);
    EXPECT_EQ(location, 5);

    // The other direction has no conversion: an archive of version 1 for an instrument of version
    // 0 is refused with 1, and nothing is attempted.
    brom2.SetContentVersion(0);
    EXPECT_EQ(brom2.CheckBackupContentVersion(0, Wx(archive), 1), 1u);
    EXPECT_TRUE(brom2.GetCheckMessage().StartsWith(
        L"The backup archive you have selected was created with a more recent Vesk Brom 2 OS version"));
}

TEST(ArchiveConversion, BromTwoPianoBankFailures)
{
    ModelsTest::CTextFileTools tools;
    VeskTest::CScratchDir dir;
    const fs::path archive = dir / "archive";
    const fs::path ePiano1 = archive / "Piano" / "EPiano1";
    const fs::path ePiano2 = archive / "Piano" / "EPiano2";
    fs::create_directories(ePiano1);
    fs::create_directories(ePiano2);
    // Locations 0 to 14 are all taken, which fills the bank as far as the search goes, so the
    // piano of type 3 has nowhere to go.
    for (int32_t l = 0; l < 15; ++l)
        ModelsTest::CTextFileTools::Write(ePiano1 / ("e" + std::to_string(l) + ".vklt"), 2, l);
    ModelsTest::CTextFileTools::Write(ePiano2 / "wurli.vklt", 3, 4, 3);

    CBrom2 brom2(Caps(33, 300, 900, 7));
    brom2.SetContentVersion(1);
    EXPECT_EQ(brom2.CheckBackupContentVersion(0, Wx(archive), 0), 2u);
    EXPECT_EQ(brom2.GetCheckMessage(),
              L"An error ocurred while converting backup archive: Unable to reassign "
              L"Wurlitzer location, unable to get free location.");

    // Freeing location 3 takes away the first failure, so that the second can show: a piano whose
    // type reads as -1 stops the conversion, since nobody can tell whether it has to move.
    fs::remove(ePiano1 / "e3.vklt");
    ModelsTest::CTextFileTools::Write(ePiano2 / "plain.vklt", 3, 4, -1);
    EXPECT_EQ(brom2.CheckBackupContentVersion(0, Wx(archive), 0), 2u);
    EXPECT_EQ(brom2.GetCheckMessage(),
              L"An error ocurred while converting backup archive: Unable to get main type for file.");
}

// No fake tools are alive in this test, so the piano's type cannot be read. The check has to end
// with 2 and a message, and leave the file where it was.
TEST(ArchiveConversion, BromTwoWithoutFileToolsFailsWithAMessage)
{
    VeskTest::CScratchDir dir;
    const fs::path archive = dir / "archive";
    Touch(archive / "Piano" / "EPiano2" / "wurli.vklt");
    CBrom2 brom2(Caps(33, 300, 900, 7));
    brom2.SetContentVersion(1);
    EXPECT_EQ(brom2.CheckBackupContentVersion(0, Wx(archive), 0), 2u);
    EXPECT_NE(brom2.GetCheckMessage(), L"Success");
    EXPECT_EQ(ListFiles(archive), (Files{"Piano/EPiano2/wurli.vklt"}));
}

// Version 4 has 50 programs in a bank and version 5 has 25. Bank 1, location 30 is number 1 * 50 +
// 30 = 80, which becomes bank 80 / 25 = 3 and location 80 % 25 = 5. The file moves to the folder
// "Bank D" to match, while number 0 stays in "Bank A".
TEST(ArchiveConversion, BromThreeRebanksProgramsFourToFive)
{
    ModelsTest::CTextFileTools tools;
    VeskTest::CScratchDir dir;
    const fs::path archive = dir / "archive";
    fs::create_directories(archive / "Program" / "Bank B");
    fs::create_directories(archive / "Program" / "Bank A");
    ModelsTest::CTextFileTools::Write(archive / "Program" / "Bank B" / "p30.vb3f", 1, 30);
    ModelsTest::CTextFileTools::Write(archive / "Program" / "Bank A" / "p0.vb3f", 0, 0);

    CBrom3 brom3(Caps(38, 254, 2000));
    brom3.SetContentVersion(5);
    ASSERT_EQ(brom3.CheckBackupContentVersion(0, Wx(archive), 4), 0u) << brom3.GetCheckMessage();
    EXPECT_EQ(ListFiles(archive), (Files{"Program/Bank A/p0.vb3f", "Program/Bank D/p30.vb3f"}));
    int32_t bank = 0, location = 0, type = 0;
    ASSERT_TRUE(
        ModelsTest::CTextFileTools::Read(archive / "Program" / "Bank D" / "p30.vb3f", bank, location, type));
    EXPECT_EQ(bank, 3);
    EXPECT_EQ(location, 5);
}

// The reverse direction packs two banks of 25 into one of 50: bank 1, location 0 becomes 25 and
// bank 1, location 24 becomes 49, both in bank 0.
TEST(ArchiveConversion, BromThreeRebanksProgramsFiveToFourAndFails)
{
    ModelsTest::CTextFileTools tools;
    VeskTest::CScratchDir dir;
    const fs::path archive = dir / "archive";
    // The programs lie directly in "Program" without bank folders. They still end up in "Bank A",
    // so the new folder follows from the number stored in the file and not from the old path.
    fs::create_directories(archive / "Program");
    ModelsTest::CTextFileTools::Write(archive / "Program" / "a.vb3f", 0, 24);
    ModelsTest::CTextFileTools::Write(archive / "Program" / "b.vb3f", 1, 0);
    ModelsTest::CTextFileTools::Write(archive / "Program" / "c.vb3f", 1, 24);

    CBrom3 brom3(Caps(38, 254, 2000));
    brom3.SetContentVersion(4);
    ASSERT_EQ(brom3.CheckBackupContentVersion(0, Wx(archive), 5), 0u) << brom3.GetCheckMessage();
    EXPECT_EQ(ListFiles(archive),
              (Files{"Program/Bank A/a.vb3f", "Program/Bank A/b.vb3f", "Program/Bank A/c.vb3f"}));
    int32_t bank = 0, location = 0, type = 0;
    ASSERT_TRUE(
        ModelsTest::CTextFileTools::Read(archive / "Program" / "Bank A" / "c.vb3f", bank, location, type));
    EXPECT_EQ(bank, 0);
    EXPECT_EQ(location, 49);

    // Bank 8, location 25 of version 4 would be bank 17 of version 5.
    const fs::path tooFar = dir / "far";
    fs::create_directories(tooFar / "Program");
    // Worked out: 8 * 50 + 25 = 425, and 425 / 25 = 17, which is refused as out of range.
    ModelsTest::CTextFileTools::Write(tooFar / "Program" / "z.vb3f", 8, 25);
    brom3.SetContentVersion(5);
    EXPECT_EQ(brom3.CheckBackupContentVersion(0, Wx(tooFar), 4), 2u);
    EXPECT_TRUE(brom3.GetCheckMessage().StartsWith(
        L"Backup_ConvertProgramBanks: Failed to translate file meta data for "));
    // A failure is not rolled back: "Program" was renamed to the working folder "Program_X" first,
    // and the file is still there. Whoever calls the check has to treat the archive as changed
    // after a 2.
    EXPECT_EQ(ListFiles(tooFar), (Files{"Program_X/z.vb3f"}));

    // A bank number that would wrap around in 32 bits is refused as well.
    const fs::path huge = dir / "huge";
    fs::create_directories(huge / "Program");
    // 85899346 * 50 is 4294967300, which is 4 more than 2 to the power of 32. Cut to 32 bits it
    // would look like program 4 of the first bank, so the range has to be checked before or
    // without such a cut.
    ModelsTest::CTextFileTools::Write(huge / "Program" / "h.vb3f", 85899346, 0);
    EXPECT_EQ(brom3.CheckBackupContentVersion(0, Wx(huge), 4), 2u);
    EXPECT_TRUE(brom3.GetCheckMessage().StartsWith(L"Backup_ConvertProgramBanks: Failed to translate"));

    // A folder in the way of the working folder is never replaced.
    const fs::path blocked = dir / "blocked";
    // The comma expression creates the folder before Write is called with the path inside it.
    ModelsTest::CTextFileTools::Write(
        (fs::create_directories(blocked / "Program"), blocked / "Program" / "p.vb3f"), 0, 1);
    Touch(blocked / "Program_X" / "keep.txt");
    EXPECT_EQ(brom3.CheckBackupContentVersion(0, Wx(blocked), 4), 2u);
    EXPECT_TRUE(
        brom3.GetCheckMessage().StartsWith(L"Backup_ConvertProgramBanks: Failed to rename directory: "));
    // Renaming "Program" to the working folder is the first step, so when that fails the programs
    // are untouched.
    EXPECT_EQ(ListFiles(blocked), (Files{"Program/p.vb3f", "Program_X/keep.txt"}));
}

// Only version numbers are compared here. The folder is empty and the fake tools just record their
// calls, so no result depends on files.
TEST(ArchiveConversion, BromThreeContentVersionChecks)
{
    ModelsTest::CTextFileTools tools;
    VeskTest::CScratchDir dir;
    const wxString folder = Wx(dir.Path());
    CBrom3 brom3(Caps(38, 254, 2000));

    brom3.SetContentVersion(3);
    // For bundles, versions 4 and 5 suit each other in both directions. The all-ones version
    // counts as version 3, as the messages below show, and suits an instrument of version 3 only
    // among those tried.
    EXPECT_EQ(brom3.CheckBackupContentVersion(1, folder, 0xFFFFFFFF), 0u);
    brom3.SetContentVersion(4);
    EXPECT_EQ(brom3.CheckBackupContentVersion(1, folder, 5), 0u);
    EXPECT_EQ(brom3.CheckBackupContentVersion(1, folder, 0xFFFFFFFF), 1u);
    EXPECT_NE(brom3.GetCheckMessage().Find(L"(bundle is v3, instrument is v4)."), wxNOT_FOUND);
    brom3.SetContentVersion(5);
    EXPECT_EQ(brom3.CheckBackupContentVersion(1, folder, 4), 0u);
    EXPECT_EQ(brom3.CheckBackupContentVersion(1, folder, 0xFFFFFFFF), 1u);
    EXPECT_NE(brom3.GetCheckMessage().Find(L"(bundle is v3, instrument is v5)."), wxNOT_FOUND);
    // Kind 2 is refused for the same pair, but with a message that does not use the bundle
    // wording.
    EXPECT_EQ(brom3.CheckBackupContentVersion(2, folder, 0xFFFFFFFF), 1u);
    EXPECT_EQ(brom3.GetCheckMessage().Find(L"(bundle is"), wxNOT_FOUND);

    // Version-3 backups for version 4: the names of three folders are made unique.
    brom3.SetContentVersion(4);
    EXPECT_EQ(brom3.CheckBackupContentVersion(0, folder, 3), 0u);
    EXPECT_EQ(tools.uniqueCalls, (std::vector<std::string>{"Program", "Synth", "Song"}));
    // All three folders are still tried after the first one fails, so the count is 3 again. The
    // list is cleared beforehand, or the calls of the run above would be counted too.
    tools.uniqueResult = false;
    tools.uniqueCalls.clear();
    EXPECT_EQ(brom3.CheckBackupContentVersion(0, folder, 3), 2u);
    EXPECT_EQ(tools.uniqueCalls.size(), 3u);
    EXPECT_NE(brom3.GetCheckMessage(), L"Success");

    // Any other pair is refused with the archive and instrument versions.
    brom3.SetContentVersion(5);
    // Two steps at once are not offered: 3 to 4 and 4 to 5 each have a conversion, 3 to 5 has
    // none. Equal versions pass without one.
    EXPECT_EQ(brom3.CheckBackupContentVersion(0, folder, 3), 1u);
    EXPECT_NE(brom3.GetCheckMessage().Find(L"(archive is v3, instrument is v5)"), wxNOT_FOUND);
    EXPECT_EQ(brom3.CheckBackupContentVersion(0, folder, 5), 0u);
}

// The moves of a conversion are told once: a second check tells its own
// only, and a take after it nothing.
TEST(ArchiveConversion, EachMoveIsToldOnce)
{
    VeskTest::CScratchDir dir;
    Touch(dir / "first" / "Samples" / "a.vsi", "a");
    Touch(dir / "second" / "Programs" / "p.vsp", "p");
    // Turns moves into "from -> to" lines, so a mismatch prints readable paths.
    auto told = [](std::vector<SArchiveRename> moves) {
        Files lines;
        for (const SArchiveRename& move : moves)
            lines.push_back(move.from.utf8_string() + " -> " + move.to.utf8_string());
        return lines;
    };

    CSello sello(Caps(5, 214, 700));
    ASSERT_EQ(sello.CheckBackupContentVersion(0, Wx(dir / "first"), 0), 0u) << sello.GetCheckMessage();
    // A renamed folder is told file by file, with paths relative to the archive. The same sample
    // appears twice, and the second move starts from the name the first one gave it, so the moves
    // only make sense when applied in order.
    EXPECT_EQ(told(sello.TakeArchiveRenames()),
              (Files{"Samples/a.vsi -> Samp Lib/a.vsi", "Samp Lib/a.vsi -> Samp Lib/a.vsmp"}));
    // The second archive goes through the same model on purpose: the moves of the first would show
    // here if they had been kept after being taken.
    ASSERT_EQ(sello.CheckBackupContentVersion(0, Wx(dir / "second"), 0), 0u) << sello.GetCheckMessage();
    EXPECT_EQ(told(sello.TakeArchiveRenames()), (Files{"Programs/p.vsp -> Program/p.vsp"}));
    EXPECT_EQ(told(sello.TakeArchiveRenames()), Files{});
}

// A conversion that fails as the disk of the archive's folder fails names
// what failed with the system's reason and tells the disk's error, once; one
// that fails on the archive itself tells none. The Brom 3 moves programs of
// content version 4 to the banks of version 5 (30 = bank B, 30 of 50 per
// bank, goes to bank D, 5 of 25).
TEST(ArchiveConversion, AFailureOfTheArchivesDiskIsToldApartFromOneOfTheArchive)
{
    ModelsTest::CTextFileTools tools;
    VeskTest::CScratchDir dir;
    // The reason is taken from the system instead of being written out, since its wording depends
    // on the platform's library.
    const std::string gone = std::strerror(ENOENT);
    const struct {
        const char* what;
        std::function<void(const fs::path& archive)> make; // the archive made so
        // The text <archive> stands in for a folder whose name is not known until the loop makes
        // it.
        std::string message;                               // the check's, below the archive's folder
        int diskError;
    } cases[] = {
        {"the archive's folder removed as the program's header is read",
         [&](const fs::path& archive) {
             // The hook fires inside the check, after "Program" has become "Program_X"; that is
             // why the expected message names the working folder.
             tools.onGetLocation = [archive](const std::string&) { fs::remove_all(archive); };
         },
         "Backup_ConvertProgramBanks: Failed to get file meta data for <archive>/Program_X/Bank "
         "B/p30.vb3f: " +
             gone,
         ENOENT},
        {"the program removed as it is rewritten in its new bank",
         [&](const fs::path&) { tools.onSetLocation = [](const std::string& path) { fs::remove(path); }; },
         "Backup_ConvertProgramBanks: Unable to update meta data for file <archive>/Program/Bank "
         "D/p30.vb3f: " +
             gone,
         ENOENT},
        {"the archive's folder gone before the conversion",
         [](const fs::path& archive) { fs::remove_all(archive); },
         "Backup_ConvertProgramBanks: Failed to rename directory: " + gone, ENOENT},
        {"an archive without programs", [](const fs::path& archive) { fs::remove_all(archive / "Program"); },
         "Backup_ConvertProgramBanks: Failed to rename directory: " + gone, 0},
        {"a folder in the way of the programs' working folder",
         [](const fs::path& archive) { Touch(archive / "Program_X" / "keep.txt"); },
         "Backup_ConvertProgramBanks: Failed to rename directory: " + std::string(std::strerror(EEXIST)), 0},
        {"a program of a bank beyond the instrument's",
         [](const fs::path& archive) {
             // Overwrites the program the loop has just written: 8 * 50 + 25 = 425 would be bank
             // 17 of 25 each. The disk is fine, so no disk error is expected.
             ModelsTest::CTextFileTools::Write(archive / "Program" / "Bank B" / "p30.vb3f", 8, 25);
         },
         "Backup_ConvertProgramBanks: Failed to translate file meta data for <archive>/Program_X/Bank "
         "B/p30.vb3f",
         0},
    };
    CBrom3 brom3(Caps(38, 254, 2000));
    brom3.SetContentVersion(5);
    int made = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a folder of its own, because a failed conversion leaves renamed folders
        // behind that would disturb the next one.
        const fs::path archive = dir / ("archive " + std::to_string(++made));
        fs::create_directories(archive / "Program" / "Bank B");
        ModelsTest::CTextFileTools::Write(archive / "Program" / "Bank B" / "p30.vb3f", 1, 30);
        // Runs after the sound archive is complete, so a case only has to describe what goes wrong
        // with it.
        c.make(archive);
        EXPECT_EQ(brom3.CheckBackupContentVersion(0, Wx(archive), 4), 2u);
        // The hooks belong to one case. Left in place, they would remove files in the cases that
        // follow.
        tools.onGetLocation = nullptr;
        tools.onSetLocation = nullptr;
        std::string expected = c.message;
        // The 9 is the length of <archive>. Messages that name no file do not contain it and stay
        // as they are.
        if (const std::size_t at = expected.find("<archive>"); at != std::string::npos)
            expected.replace(at, 9, archive.string());
        EXPECT_EQ(brom3.GetCheckMessage().utf8_string(), expected);
        // The text alone does not tell the cases apart: a missing archive folder and a missing
        // "Program" give the same message, but only the first reports ENOENT. The second is a
        // fault of the archive and reports 0.
        EXPECT_EQ(brom3.TakeCheckDiskError(), c.diskError);
        EXPECT_EQ(brom3.TakeCheckDiskError(), 0) << "told once";
    }
}

namespace {

// Every opening of the file at the path removes it first: a file gone as it
// is read.
class CGoneAsOpened : public VeskTest::CFakeFileCalls {
public:
    explicit CGoneAsOpened(std::string path) : m_path(std::move(path)) {}
    // The file is removed before the call is passed on, so the real opening fails and sets the
    // system's own error. Paths are compared as exact strings, and others open as usual.
    std::FILE* OpenStream(const char* path, const char* mode) override
    {
        if (m_path == path)
            fs::remove(path);
        return CFakeFileCalls::OpenStream(path, mode);
    }

private:
    std::string m_path;
};

// The check's message and disk error, the disk error told once.
void ExpectFailure(CProductBase& model, const std::string& message, int diskError)
{
    // The second take has to give 0: an error that stayed behind could be blamed on a later check.
    EXPECT_EQ(model.GetCheckMessage().utf8_string(), message);
    EXPECT_EQ(model.TakeCheckDiskError(), diskError);
    EXPECT_EQ(model.TakeCheckDiskError(), 0) << "told once";
}

} // namespace

// A conversion's rename that meets a name the archive holds already fails on
// the archive, not on its disk; a file of the archive that is gone as the
// conversion reads it went with the disk, named with the system's reason.
TEST(ArchiveConversion, ANameMetIsTheArchivesAndAFileGoneIsTheDisks)
{
    VeskTest::CScratchDir dir;
    {
        // The message carries the reason EEXIST, but the disk error is 0, so callers must not
        // infer a disk failure from a system reason in the text.
        SCOPED_TRACE("a sample's new name taken");
        const fs::path archive = dir / "taken";
        Touch(archive / "Samp Lib" / "x.vsi", "old");
        Touch(archive / "Samp Lib" / "x.vsmp", "new");
        CSello sello(Caps(5, 214, 700));
        EXPECT_EQ(sello.CheckBackupContentVersion(0, Wx(archive), 0), 2u);
        ExpectFailure(sello,
                      "An error ocurred while converting backup archive: Unable to rename \"x.vsi\" to "
                      "\"x.vsmp\": " +
                          std::string(std::strerror(EEXIST)) + ".",
                      0);
        EXPECT_EQ(ListFiles(archive), (Files{"Samp Lib/x.vsi", "Samp Lib/x.vsmp"}));
    }
    {
        SCOPED_TRACE("a piano's file gone as its type is read");
        const fs::path archive = dir / "gone";
        const fs::path piano = archive / "Piano" / "EPiano2" / "wurli.vklt";
        Touch(piano, "a piano");
        // Made after the piano's file and not handed to anything: it takes effect by being alive,
        // until the end of this block.
        const CGoneAsOpened gone(piano.string());
        CBrom2 brom2(Caps(33, 300, 900, 7));
        brom2.SetContentVersion(1);
        EXPECT_EQ(brom2.CheckBackupContentVersion(0, Wx(archive), 0), 2u);
        ExpectFailure(brom2,
                      "An error ocurred while converting backup archive: Unable to get main type for file " +
                          piano.string() + ": " + std::strerror(ENOENT) + ".",
                      ENOENT);
    }
}

// Renames the disk of the archive's folder refuses (a folder nobody may
// write): the conversion names what it could not rename with the system's
// reason and tells the disk's error. The Sello's programs' folder is refused
// first; a sample's name met afterwards keeps the folder's failure, the one
// of the disk. The Brom 3 makes the names of a version-3 archive unique for
// version 4: "Strings" of bank B, after that of bank A, becomes "Strings 2".
TEST(ArchiveConversion, ARenameTheDiskRefusesIsTheDisks)
{
    // The two archives are complete before the folder is made read-only; afterwards nothing could
    // be created in it.
    VeskTest::CScratchDir dir;
    Touch(dir / "sello" / "Programs" / "p.vsp", "p");
    Touch(dir / "sello" / "Samp Lib" / "x.vsi", "old");
    Touch(dir / "sello" / "Samp Lib" / "x.vsmp", "new");
    Touch(dir / "brom" / "Program" / "Bank A" / "Strings.vb3f", "a");
    Touch(dir / "brom" / "Program" / "Bank B" / "Strings.vb3f", "b");
    const VeskTest::CReadOnlyFolder readOnly(dir.Path());
    // Some users and file systems do not honour the permission, and then the renames would
    // succeed. The test is skipped in that case, with the reason.
    if (!readOnly.IsReadOnly())
        GTEST_SKIP() << readOnly.WhyNot();
    // A folder creation that is bound to fail finds out which error this system gives for a
    // refused write, so that no particular code is assumed. errno is saved at once, before another
    // call can change it.
    errno = 0;
    ASSERT_NE(::mkdir((dir / "probe").c_str(), 0777), 0);
    const int refused = errno;
    const std::string reason = std::strerror(refused);

    CSello sello(Caps(5, 214, 700));
    EXPECT_EQ(sello.CheckBackupContentVersion(0, Wx(dir / "sello"), 0), 2u);
    ExpectFailure(sello,
                  "An error ocurred while converting backup archive: Unable to rename folder \"Programs\" to "
                  "\"Program\": " +
                      reason + ".",
                  refused);

    // The refusal also holds in the bank folders further down. The message gives both what the
    // conversion was doing and the one rename that failed, with the number 2 chosen because
    // "Strings" is already used in bank A.
    CBrom3 brom3(Caps(38, 254, 2000));
    brom3.SetContentVersion(4);
    EXPECT_EQ(brom3.CheckBackupContentVersion(0, Wx(dir / "brom"), 3), 2u);
    ExpectFailure(
        brom3,
        "An error ocurred while converting backup archive: Unable to make the names of the files in "
        "\"Program\" unique: Unable to rename \"Program/Bank B/Strings.vb3f\" to \"Program/Bank "
        "B/Strings 2.vb3f\": " +
            reason + ".",
        refused);
    // Both files keep their names, since the only rename needed was the one refused.
    EXPECT_EQ(ListFiles(dir / "brom"), (Files{"Program/Bank A/Strings.vb3f", "Program/Bank B/Strings.vb3f"}));
}
