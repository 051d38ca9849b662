// The admission checks of downloads and moves, per model and partition,
// against the partitions a simulated instrument of that model reports.
#include "fm_fixture.h"

#include "kestor/product/product_registry.h"

namespace FmTest {
namespace {

// One row of the table: the file to write, the target it is offered to and the expected verdict. A
// result of 0 admits the file; in these rows 9 is the version rule, 11 the type rule and 18 the
// bank rule.
struct SAdmission {
    const char* name;
    int productId;
    const char* partition;
    const char* file; // name with extension
    // Written into the file itself, apart from the extension, so a row can let the two differ, as
    // the hidden-partition row does with vklt and zzzz.
    const char* tag;
    std::int32_t version;
    std::int32_t fileBank; // -1: none
    // -1 leaves the bank open, which a file that names its own bank accepts as well.
    std::int32_t targetBank;
    std::uint32_t result;
    const char* message; // the message begins with this
};

// Versions count in hundredths, so 510 reads as 5.10 in the messages. Each name becomes part of a
// test name and has to be unique.
const SAdmission kAdmissions[] = {
    {"SampleOfTheRightVersion", 46, "Samp Lib", "Strings.vsmp4", "vsmp", 410, -1, -1, 0, ""},
    {"SampleTooNewForTheOs", 46, "Samp Lib", "Strings.vsmp4", "vsmp", 510, -1, -1, 9,
     "The file \"Strings\" has version 5.10. The OS currently installed in your Vesk Brom 4 only supports "
     "samples "
     "of version 4.x.\n\nPlease use a version 4.x file from the Vesk Sample Library or check the Vesk "
     "Keyboards "
     "website for a version 5.x compatible OS update for your unit."},
    {"PianoTooNewForAnOlderModel", 32, "Piano", "Grand.vklt", "vklt", 600, 0, -1, 9,
     "The file \"Grand\" has version 6.00."},
    {"PianoInTheProgramPartition", 46, "Program", "Grand.vklt", "vklt", 510, 0, -1, 11,
     "File type for \"Grand.vklt\" (vklt) is not supported in this partition. Program partition supports "
     "files of "
     "type vb4p.\n\nThe file you are trying to download belongs in the Piano partition.\n\nPlease use a file "
     "of "
     "correct type, and try again."},
    {"AnyFileIntoAHiddenPartition", 46, "Settings", "Grand.vklt", "zzzz", 1, -1, -1, 0, ""},
    {"PianoOfAnotherBank", 46, "Piano", "Grand.vklt", "vklt", 510, 2, 3, 18,
     "The file \"Grand\" can only be downloaded to bank \"Bank C\".\n\nPlease try again with the correct "
     "target "
     "bank."},
    {"PianoOfItsOwnBank", 46, "Piano", "Grand.vklt", "vklt", 510, 2, 2, 0, ""},
    {"PianoToAnyBank", 46, "Piano", "Grand.vklt", "vklt", 510, 2, -1, 0, ""},
    {"ProgramOfAnotherBankWhereBanksAreFree", 46, "Program", "Song.vb4p", "vb4p", 100, 1, 0, 0, ""},
    {"TypeNoPartitionTakes", 46, "Program", "Odd.vq4p", "vq4p", 100, -1, -1, 11,
     "File type for \"Odd.vq4p\" (vq4p) is not supported by this instrument.\n\nPlease use a file of correct "
     "type, and try again."},
};

class Admission : public CFileManagerTest, public ::testing::WithParamInterface<SAdmission> {};

TEST_P(Admission, AsTheModelSays)
{
    const SAdmission& c = GetParam();
    VeskSim::SPopulateSpec content;
    // Banks 0 to 3 exist, so the row that aims a file of bank 2 at bank 3 fails on the bank rule
    // and not on a missing bank.
    content.banks = 4;
    content.filesPerPartition = 0;
    Plug(c.productId, content);
    ASSERT_EQ(fm->Reset(), 0u);
    Settle();
    // The index comes from what the plugged model reports, so it is looked up after the reset has
    // settled.
    const std::int32_t partition = Index(c.partition);
    ASSERT_GE(partition, 0) << c.partition;
    const auto path = WriteInstrumentFile(scratch / "local", c.file, c.tag, 500, 1, c.version, c.fileBank);
    CLocalFileCollection files;
    files.AddFile(Wx(path));
    wxString message;
    EXPECT_EQ(fm->GetDownloadCheck().CheckFiles(SFileLocation(partition, c.targetBank), files, message),
              c.result);
    // Only as much of the message is compared as the row gives; an empty expectation therefore
    // matches whatever text there is.
    EXPECT_EQ(Str(message).substr(0, std::string(c.message).size()), c.message);
    // Relaxed checks let every version through (the bank rule stays).
    Kestor::Product::SetRelaxedChecks(true);
    message.clear();
    const std::uint32_t relaxed =
        fm->GetDownloadCheck().CheckFiles(SFileLocation(partition, c.targetBank), files, message);
    // The switch lies outside the fixture, so it is turned back before the test ends; left on, it
    // could carry over to the tests that follow.
    Kestor::Product::SetRelaxedChecks(false);
    // Only result 9 turns into 0, so version 510 into Samp Lib now passes, while 11 and 18 come
    // back unchanged.
    EXPECT_EQ(relaxed, c.result == 9 ? 0u : c.result);
}

// GoogleTest accepts only letters, digits and underscores in these names.
INSTANTIATE_TEST_SUITE_P(Table, Admission, ::testing::ValuesIn(kAdmissions),
                         [](const auto& info) { return std::string(info.param.name); });

class Checks : public CFileManagerTest {
protected:
    void SetUp() override
    {
        VeskSim::SPopulateSpec content;
        content.banks = 3;
        Plug(46, content);
        Connect();
    }
    Util::CDownloadCheck& Check() { return fm->GetDownloadCheck(); }
};

TEST_F(Checks, UnreadableFilesAreRefusedWithTheirOpenError)
{
    const std::int32_t samples = Index("Samp Lib");
    const auto broken = WriteInstrumentFile(scratch / "local", "Broken.vsmp4", "vsmp", 3000, 1, 410);
    Bytes bytes = ReadBytes(broken);
    // One flipped bit behind the 44-byte header leaves the file recognisable and spoils only its
    // checksum.
    bytes[200] ^= 1;
    WriteBytes(broken, bytes);
    Bytes newer = ReadBytes(WriteInstrumentFile(scratch / "local", "Newer.vsmp4", "vsmp", 300, 1, 410));
    newer[4] = 7; // a container layout this program does not know
    WriteBytes(scratch / "local" / "Newer.vsmp4", newer);
    // A hundred letters carry no known header, so the stream type comes out as 0.
    WriteBytes(scratch / "local" / "Text.vsmp4", Bytes(100, 'x'));
    struct SCase {
        const char* file;
        std::uint32_t result;
        const char* message;
    };
    for (const SCase c :
         {SCase{"Broken.vsmp4", 8, "Unable to open file Broken.vsmp4: Checksum error (File seems broken)"},
          SCase{"Newer.vsmp4", 9, "Unable to open file Newer.vsmp4: Unsupported version"},
          SCase{"Text.vsmp4", 7, "Unknown file stream type: 0"},
          SCase{"Gone.vsmp4", 7, "Unable to open file Gone.vsmp4: "}}) {
        CLocalFileCollection files;
        files.AddFile(Wx(scratch / "local" / c.file));
        wxString message;
        // Checksums are verified when the file is read whole, not here; read it so.
        if (c.result == 8)
            files.GetAt(0)->GetStream(nullptr, false);
        EXPECT_EQ(Check().CheckFiles(SFileLocation(samples), files, message), c.result) << c.file;
        // A prefix match, since the text for the absent file goes on after the colon with a reason
        // that is not fixed here.
        EXPECT_EQ(Str(message).rfind(c.message, 0), 0u) << c.file << ": " << Str(message);
    }
}

TEST_F(Checks, ExtensionsNameThePartitionAFileBelongsIn)
{
    CLocalFileCollection files;
    // Neither path is written to disk: this check works on the names alone, and one wrong
    // extension refuses the whole set.
    files.AddFile("/x/Grand.vklt");
    files.AddFile("/x/Song.vb4p");
    wxString message;
    EXPECT_FALSE(Check().CheckFileTypes(Index("Program"), files, message));
    EXPECT_EQ(Str(message),
              "File extension for \"Grand\" (vklt) is not supported in this partition. Program "
              "partition supports files of type vb4p, vb4pbundle.\n\nThe file you are trying to download "
              "belongs in the Piano partition.\n\nPlease use a file of correct type, and try again.");
    message.clear();
    EXPECT_TRUE(Check().CheckFileTypes(Index("Piano"), CLocalFileCollection(), message));
    wxString name;
    EXPECT_TRUE(Check().FindPartitionForExtension("vsmp4", name));
    EXPECT_EQ(Str(name), "Samp Lib");
    EXPECT_FALSE(Check().FindPartitionForExtension("wav", name));
    EXPECT_EQ(Check().FindPartitionByName("Piano"), Index("Piano"));
    // An unknown name gives 0 and not -1, so 0 alone does not tell a miss from the first
    // partition.
    EXPECT_EQ(Check().FindPartitionByName("Nothing"), 0);
}

TEST_F(Checks, FilesOfABankBoundPartitionMoveOnlyWithinTheirBank)
{
    const std::int32_t piano = Index("Piano");
    const SFileLocation first(piano, 0, 0);
    wxString message;
    EXPECT_TRUE(Check().CheckMove({first}, {SFileLocation(piano, 0, 7)}, message));
    EXPECT_FALSE(Check().CheckMove({first}, {SFileLocation(piano, 1, 0)}, message));
    EXPECT_EQ(Str(message), "The file \"Piano 1\" is not allowed to be moved from bank \"Bank A\".");
    // Programs go anywhere; so does everything with relaxed checks.
    const std::int32_t program = Index("Program");
    EXPECT_TRUE(Check().CheckMove({SFileLocation(program, 0, 0)}, {SFileLocation(program, 2, 0)}, message));
    Kestor::Product::SetRelaxedChecks(true);
    // Here relaxed checks lift the bank rule as well, unlike in CheckFiles, where a piano aimed at
    // another bank is still refused.
    EXPECT_TRUE(Check().CheckMove({first}, {SFileLocation(piano, 1, 0)}, message));
    Kestor::Product::SetRelaxedChecks(false);
    EXPECT_TRUE(Check().CheckCopy());
}

TEST_F(Checks, TargetsAreNormalised)
{
    const std::int32_t piano = Index("Piano");
    const std::int32_t program = Index("Program");
    EXPECT_EQ(Check().NormalizeTarget(SFileLocation(program, -2, -1)), SFileLocation(program, -1, -1));
    EXPECT_EQ(Check().NormalizeTarget(SFileLocation(program, 3, -1)), SFileLocation(program, 3, -1));
    // In the bank-bound Piano partition a bank without a slot is dropped to any bank; with a slot,
    // as in the next line, both are kept. Program keeps bank 3 even without a slot.
    EXPECT_EQ(Check().NormalizeTarget(SFileLocation(piano, 3, -1)), SFileLocation(piano, -1, -1));
    EXPECT_EQ(Check().NormalizeTarget(SFileLocation(piano, 3, 7)), SFileLocation(piano, 3, 7));
}

TEST_F(Checks, BundlesAndStreamTypes)
{
    // A marker value, to see that the output is written on success only: the failed lookup of zip
    // leaves it at -5.
    std::int32_t partition = -5;
    EXPECT_TRUE(Check().FindBundlePartition("vb4pbundle", &partition));
    EXPECT_EQ(partition, Index("Program"));
    partition = -5;
    EXPECT_FALSE(Check().FindBundlePartition("zip", &partition));
    EXPECT_EQ(partition, -5);
    wxString message;
    EXPECT_TRUE(Check().CheckStreamType(2, message));
    EXPECT_FALSE(Check().CheckStreamType(0, message));
    EXPECT_EQ(Str(message), "Unknown file stream type: 0");
    EXPECT_EQ(Str(Check().GetPartitionName(Index("Piano"))), "Piano");
}

} // namespace
} // namespace FmTest
