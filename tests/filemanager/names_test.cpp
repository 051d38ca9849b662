// File names and local-file helpers: names filtered to the plain characters,
// "#" suffixes stripped, unique names in the instrument's 16-character form,
// free paths for received files, the warning about names outside 7-bit ASCII
// with the user's answer, the descriptions of mixed file types, a file's
// stored bank and slot rewritten, and the instrument's name rules.
#include "fm_fixture.h"

#include "kestor/filemanager/file_names.h"
#include "kestor/filemanager/partition.h"
#include "kestor/product/product_factory.h"
#include "kestor/product/product_registry.h"

#include <wx/defs.h>

namespace FmTest {
namespace {

// The script answers message boxes for as long as the fixture lives, so a test that expects a
// question sets its answers before the call that asks.
class Names : public ::testing::Test {
protected:
    // The product registry is shared by the whole process. A test that installs a model must not
    // leave it behind for the tests that run after it.
    ~Names() override { Kestor::Product::CProductRegistry::Get().Reset(); }
    VeskTest::CScratchDir dir;
    CPromptScript prompt;
};

// Filtering puts one dash in place of one character, also for the dot, the slash and the "#".
// Stripping cuts from the last "#" up to the extension, so "A#1#2" keeps its first suffix and
// "Strings#2.vklt" becomes "Strings.vklt".
TEST(NameRules, PlainCharactersAndSuffixes)
{
    struct SCase {
        const wchar_t* in;
        const wchar_t* filtered;
        const wchar_t* stripped;
    };
    const SCase cases[] = {
        {L"Bass (2)", L"Bass -2-", L"Bass (2)"},
        {L"Caf\u00e9 Organ", L"Caf- Organ", L"Caf\u00e9 Organ"},
        {L"Strings#2", L"Strings-2", L"Strings"},
        {L"Strings#2.vklt", L"Strings-2-vklt", L"Strings.vklt"},
        {L"A#1#2", L"A-1-2", L"A#1"},
        {L"#3", L"-3", L""},
        {L"folder/Pad#1.vsmp", L"folder-Pad-1-vsmp", L"folder/Pad.vsmp"},
        {L"Plain-Name 7", L"Plain-Name 7", L"Plain-Name 7"},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(Util::FilterNameCharacters(c.in), wxString(c.filtered)) << Str(c.in);
        // A replacement is one for one, so filtering can never push a name over a length limit it
        // kept before.
        EXPECT_EQ(Util::FilterNameCharacters(c.in).length(), wxString(c.in).length());
        EXPECT_EQ(Util::StripNameSuffix(c.in), wxString(c.stripped)) << Str(c.in);
        EXPECT_EQ(Util::HasNameSuffix(c.in), wxString(c.in).Find('#') != wxNOT_FOUND);
    }
}

TEST_F(Names, UniqueNamesInTheInstrumentsForm)
{
    // These names are taken on disk. They cover a plain name, a numbered one with a "#" copy, one
    // of exactly 16 characters, and one ending in a space.
    for (const char* name : {"Strings.vsmp", "Strings 7#1.vsmp", "ABCDEFGHIJKLMNOP.vsmp", "Pad .vsmp", "Pad 1.vsmp",
                             "Full.vsmp"})
        WriteBytes(dir / name, Bytes{1});
    CLocalFileCollection files;
    files.AddFolder(Wx(dir.Path()));
    // These paths are only listed, not written: the check goes by the names in the collection.
    // With "Full" from the folder and "Full 2" to "Full 999" from here, no number is left for
    // "Full".
    for (int n = 2; n <= 999; ++n)
        files.AddFile(Wx(dir / ("Full " + std::to_string(n) + ".vsmp")));
    Util::CNameCheck check(files);
    struct SCase {
        const char* name;
        const char* unique;
    };
    // A taken name gets a space and a number, counted from 2, or onwards from the number it
    // already ends in: "Strings 7" gives "Strings 8". The result must still fit 16 characters, so
    // "ABCDEFGHIJKLMNOP" loses its last two letters to make room for " 2".
    const SCase cases[] = {
        {"Violin", "Violin"},                                 // free: kept
        {"A name longer than sixteen", "A name longer th"}, // free: cut to 16
        {"Strings", "Strings 2"},
        {"Strings 7", "Strings 8"}, // the "#1" copy holds "Strings 7"
        {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMN 2"},
        {"Pad ", "Pad 2"}, // a name ending in a space counts from 1: "Pad 1" is taken
    };
    for (const SCase& c : cases) {
        wxString out;
        ASSERT_TRUE(check.GetUniqueName(c.name, out)) << c.name;
        EXPECT_EQ(Str(out), c.unique) << c.name;
        EXPECT_LE(out.length(), 16u);
    }
    wxString out;
    EXPECT_FALSE(check.GetUniqueName("Full", out)); // every number up to 999 is taken
}

TEST_F(Names, ReceivedFilesGetTheFirstFreeNumberedPath)
{
    WriteBytes(dir / "x.vklt", Bytes{1});
    // A free path comes back unchanged; the number is added only when the path is taken.
    EXPECT_EQ(Str(Util::MakeUniquePath(Wx(dir / "y.vklt"))), (dir / "y.vklt").string());
    EXPECT_EQ(Str(Util::MakeUniquePath(Wx(dir / "x.vklt"))), (dir / "x#1.vklt").string());
    // With both "x" and "x#1" on disk, the same question has to move on to "x#2".
    WriteBytes(dir / "x#1.vklt", Bytes{1});
    EXPECT_EQ(Str(Util::MakeUniquePath(Wx(dir / "x.vklt"))), (dir / "x#2.vklt").string());
    // What follows the "#" here is no number, so it is replaced and counting starts at 1.
    WriteBytes(dir / "a#b", Bytes{1});
    EXPECT_EQ(Str(Util::MakeUniquePath(Wx(dir / "a#b"))), (dir / "a#1").string());
    // An existing number is counted on as a number and may grow by a digit: 9 becomes 10, and the
    // extension stays behind it.
    WriteBytes(dir / "n#9.vsmp", Bytes{1});
    EXPECT_EQ(Str(Util::MakeUniquePath(Wx(dir / "n#9.vsmp"))), (dir / "n#10.vsmp").string());
}

TEST_F(Names, NamesOutsideSevenBitAsciiAreWarnedAbout)
{
    CLocalFileCollection plain;
    plain.AddFile(Wx(dir / "Organ.vb4p"));
    EXPECT_TRUE(Util::CheckNameCharacters(plain));
    EXPECT_TRUE(prompt.asked.empty());

    // This file is never written: the check looks at the path's text alone.
    const wxString cafe = Wx(dir.Path()) + L"/Caf\u00e9.vb4p";
    CLocalFileCollection one = plain;
    one.AddFile(cafe);
    // One answer for each of the next two calls: OK lets the files go on, Cancel stops them. The
    // script is then empty for the third call further down.
    prompt.answers = {wxID_OK, wxID_CANCEL};
    EXPECT_TRUE(Util::CheckNameCharacters(one));
    EXPECT_FALSE(Util::CheckNameCharacters(one));
    ASSERT_EQ(prompt.asked.size(), 2u);
    EXPECT_EQ(prompt.styles[0], wxOK | wxCANCEL | wxICON_EXCLAMATION);
    const std::string& text = prompt.asked[0];
    EXPECT_EQ(text.rfind("[File Name Warning] The file you are trying to download has a file name containing", 0),
              0u);
    EXPECT_NE(text.find("Vesk Sound Manager, such as Bundles."), std::string::npos);
    // The list of affected files closes the message. It holds only the accented path, although the
    // collection also has "Organ.vb4p".
    const std::string tail = Str("\n\nAffected file:\n\n" + cafe + "\n");
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);

    // Two affected names now, which switches the message to its plural wording.
    CLocalFileCollection two = one;
    two.AddFile(Wx(dir.Path()) + L"/\u00c9t\u00e9.vb4p");
    EXPECT_FALSE(Util::CheckNameCharacters(two)); // no answer left: closed, as Cancel
    EXPECT_EQ(prompt.asked[2].rfind("[File Name Warning] The files you are trying to download have file names", 0),
              0u);
    EXPECT_NE(prompt.asked[2].find("\n\nAffected files:\n\n"), std::string::npos);
}

TEST_F(Names, MixedFileTypesAreDescribedOnceEach)
{
    // The descriptions come from the current product, so a model has to be installed before the
    // list is built.
    Kestor::Product::CProductRegistry::Get().ReplaceCurrentProduct(Kestor::Product::CreateProduct(46), 46);
    CLocalFileCollection files;
    for (const char* name : {"a.vsmp4", "b.vb4p", "c.vsmp4", "d.vb4p", "e.xyz"})
        files.AddFile(Wx(dir / name));
    EXPECT_FALSE(files.IsSingleType());
    const std::string list = Str(Util::GetExtensionList(files));
    auto* product = Kestor::Product::GetCurrentProduct();
    // The types stand in the order they first appear, once each: five files give three entries. An
    // extension the model does not know gets a text of its own instead of being dropped.
    EXPECT_EQ(list, Str(product->GetFileTypeByExtension("vsmp4")) + ", " +
                        Str(product->GetFileTypeByExtension("vb4p")) + ", Unsupported File Extension: xyz");
    CLocalFileCollection single;
    single.AddFile(Wx(dir / "a.vsmp4"));
    EXPECT_TRUE(single.IsSingleType());
    single.AddFile(Wx(dir / "b.vsmp4"));
    EXPECT_TRUE(single.IsSingleType());
    single.AddFile(Wx(dir / "c.VSMP4")); // extensions compare exactly
    EXPECT_FALSE(single.IsSingleType());
}

TEST_F(Names, AFilesBankAndSlotAreRewrittenOnlyWhenTheyDiffer)
{
    const auto path = WriteInstrumentFile(dir.Path(), "Grand.vklt", "vklt", 5000, 7, 510, 2, 5);
    const Bytes before = ReadBytes(path);
    CLocalFilePtr file = CLocalFile::Create(Wx(path));
    // The file already carries bank 2 and slot 5, so the call succeeds and leaves every byte as it
    // was.
    EXPECT_EQ(Util::CreateTempCopy(file, 2, 5, 1), 0u);
    EXPECT_EQ(ReadBytes(path), before);
    // A different place rewrites the header in the file at its own path; the fresh handle below
    // reads it back from disk.
    EXPECT_EQ(Util::CreateTempCopy(file, 3, 9, 1), 0u);
    CLocalFilePtr again = CLocalFile::Create(Wx(path));
    std::int32_t result = -1;
    const auto* meta = again->GetMetaData(&result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(meta->GetLocation(), 9);
    EXPECT_EQ(file->GetMetaData()->GetLocation(), 9); // the old handle reads the new header
    // Passing false reads the file whole, which is what compares the content with the checksum in
    // the header.
    again->GetStream(&result, false);
    EXPECT_EQ(result, 0); // its checksum holds
    // Nothing is left beside it, and a damaged file is never given a new header.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
    Bytes broken = ReadBytes(path);
    // Flipping bits in the last byte damages the content and leaves the header readable. The call
    // then answers 3, the checksum error, and must leave the file byte for byte as it found it.
    broken.back() ^= 0x55;
    WriteBytes(path, broken);
    EXPECT_EQ(Util::CreateTempCopy(CLocalFile::Create(Wx(path)), 1, 1, 0), 3u);
    EXPECT_EQ(ReadBytes(path), broken);
}

// Builds partition 3 with one bank of size 8 and one file, "Taken", in slot 1. The unique argument
// is the reverse of the flag it sets, which says that names may repeat. A longest of 0 sets no
// limit for the partition, leaving only the protocol's.
CPartition MakePartition(bool plain, bool unique, std::uint32_t longest)
{
    SPartitionInfo info;
    info.index = 3;
    info.name = "Program";
    info.longestName = longest;
    info.flags[CPartition::FLAG_PLAIN_NAMES] = plain ? 1 : 0;
    info.flags[CPartition::FLAG_NAMES_MAY_REPEAT] = unique ? 0 : 1;
    info.bankCount = 1;
    info.banks[0].SetSize(8);
    CPartition p;
    p.SetInfo(info);
    CFile taken(SFileLocation(3, 0, 1));
    taken.meta.SetName("Taken");
    p.AddFile(taken);
    return p;
}

TEST(NameRules, TheInstrumentsRulesForANewName)
{
    struct SCase {
        const wchar_t* name;
        bool plain;
        bool unique;
        std::uint32_t longest;
        std::uint32_t result;
    };
    // Result 5 is a name the instrument cannot take, 6 one that another file has. With a longest
    // of 16, the 17-character name fails and the 16-character one just passes.
    const SCase cases[] = {
        {L"Fine", false, true, 16, 0},
        {L"", false, true, 16, 5},
        {L"Seventeen chars!!", false, true, 16, 5},
        {L"Sixteen chars!!!", false, true, 16, 0},
        {L"Tab\there", false, true, 0, 5},
        {L"Note \u266a", false, true, 0, 5}, // no 8-bit form
        {L"Caf\u00e9", false, true, 0, 0},   // Latin-1 is fine...
        {L"Caf\u00e9", true, true, 0, 5},    // ...but not where names are plain
        {L"Bass (2)", true, true, 0, 5},
        {L"Bass -2-", true, true, 0, 0},
        {L"Taken", false, true, 0, 6},
        {L"Taken", false, false, 0, 0}, // names may repeat
    };
    for (const SCase& c : cases) {
        const CPartition p = MakePartition(c.plain, c.unique, c.longest);
        // Slot 4 is empty, so "Taken" is here the name of a different file and counts as a clash.
        const Util::SNameCheck check = Util::CheckFileName(p, c.name, SFileLocation(3, 0, 4));
        EXPECT_EQ(check.result, c.result) << Str(c.name);
        EXPECT_EQ(check.text.empty(), c.result == 0) << Str(c.name);
    }
    // A file may keep its own name; 128 characters never fit the protocol.
    const CPartition p = MakePartition(false, true, 0);
    // Slot 1 is where "Taken" itself lies, so the name is not held against it.
    EXPECT_EQ(Util::CheckFileName(p, "Taken", SFileLocation(3, 0, 1)).result, 0u);
    EXPECT_EQ(Util::CheckFileName(p, wxString('x', 128), SFileLocation(3, 0, 4)).result, 5u);
    EXPECT_EQ(Util::CheckFileName(p, wxString('x', 127), SFileLocation(3, 0, 4)).result, 0u);
}

} // namespace
} // namespace FmTest
