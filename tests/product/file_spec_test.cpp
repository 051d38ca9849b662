/*
 * Checks the chain that decides whether a file or partition is acceptable. Type tags identify a
 * kind of file, file specs join a tag to an extension and a version window, and spec lists answer
 * with 0 or a code for what failed: 1 extension, 2 tag, 3 version. The second half runs partition
 * checks over fake files, alone and in a list. Checks keep state: message and result code are read
 * after Check or Run, so the order of calls matters.
 */
#include "fakes.h"

#include "kestor/product/checks.h"
#include "kestor/product/file_spec.h"
#include "kestor/product/instrument_files.h"

#include <gtest/gtest.h>

using namespace Kestor::Product;
using Kestor::FileStream::CTag;
using ProductTest::SFakeFile;
using ProductTest::SFakePartition;

TEST(TypeTag, MadeFromTextAndCompared)
{
    EXPECT_EQ(L"vbp", CTag("vbp").ToString());
    // Text beyond four characters is cut off, so vsmp4 and vsmp3 both become vsmp and compare
    // equal. A shorter tag is not a prefix match: vbp differs from vbpx.
    EXPECT_EQ(L"vsmp", CTag(wxString(L"vsmp4")).ToString());
    EXPECT_EQ(CTag("vsmp"), CTag(wxString(L"vsmp3")));
    EXPECT_NE(CTag("vbp"), CTag("vbpx"));
    // A default tag is the wildcard, whereas a tag made from empty text is empty; the two are not
    // interchangeable.
    EXPECT_TRUE(CTag().IsWildcard());
    EXPECT_EQ(L"*", CTag().ToString());
    EXPECT_EQ(L"", CTag("").ToString());
    EXPECT_TRUE(CTag("").IsEmpty());
    EXPECT_TRUE(CTag(wxString(L"\u0101bc")).IsEmpty()); // not an 8-bit text
    EXPECT_EQ(L"\u00e9t\u00e9", CTag(wxString(L"\u00e9t\u00e9")).ToString());
}

TEST(TypeTag, SharedTags)
{
    EXPECT_EQ(CTag("vklt"), GetPianoTypeTag());
    EXPECT_EQ(CTag("vsmp"), GetSampLibTypeTag());
    EXPECT_EQ(L"vbp", GetVbpTypeTag().ToString());
    EXPECT_EQ(CTag("vpip"), GetPipeTypeTag());
    EXPECT_EQ(CTag("vpdl"), GetPedalTypeTag());
}

TEST(TypeTag, PackedAsThirtyTwoBits)
{
    // The first character sits in the highest byte: C, B, I, N are 0x43, 0x42, 0x49, 0x4E. Shorter
    // tags are filled with zero bytes at the low end, so AB packs to 0x41420000.
    EXPECT_EQ(0x4342494Eu, CTag("CBIN").ToInt());
    EXPECT_EQ(0x4342494Eu, CTag::TextToInt(L"CBINARY"));
    EXPECT_EQ(L"CBIN", CTag::IntToText(0x4342494Eu));
    // A zero in the top byte ends the text before it starts, so the letters after it are ignored.
    EXPECT_TRUE(CTag::FromInt(0x00414243u).IsEmpty());
    const CTag ab = CTag::FromInt(0x41420000u);
    EXPECT_EQ(CTag("AB"), ab);
    EXPECT_EQ(0x41420000u, ab.ToInt());
    EXPECT_EQ(0x76627000u, CTag("vbp").ToInt());
    EXPECT_EQ(0u, CTag::Empty().ToInt());
}

TEST(FileSpec, VersionWindows)
{
    struct Case {
        int32_t min, max;
        bool sampLib;
        uint32_t version;
        bool accepted;
    };
    // Both bounds are inclusive and -1 leaves that side open. 0xFFFFFFFF counts as a very large
    // version: it fails 0..199 but passes 100 with no upper bound. The sample-library spec lets
    // that one value through 0..199, while 200 is still refused.
    const Case cases[] = {
        {-1, -1, false, 0xFFFFFFFF, true},  {-1, -1, false, 0, true},           {400, 499, false, 400, true},
        {400, 499, false, 499, true},       {400, 499, false, 399, false},      {400, 499, false, 500, false},
        {0, 199, false, 0xFFFFFFFF, false}, {0, 199, true, 0xFFFFFFFF, true},   {0, 199, true, 200, false},
        {-1, 199, false, 0, true},          {100, -1, false, 0xFFFFFFFF, true},
    };
    for (const auto& c : cases) {
        const CFileSpec plain(L"x", CTag("x"), c.min, c.max, L"");
        const CFileSpecSampLib lib(L"x", CTag("x"), c.min, c.max, L"");
        // The cast gives both branches the same type, so the reference binds to the original
        // object. A copy here would slice lib and lose its own version rule.
        const CFileSpec& spec = c.sampLib ? static_cast<const CFileSpec&>(lib) : plain;
        EXPECT_EQ(c.accepted, spec.IsVersionSupported(c.version))
            << c.min << ".." << c.max << " " << c.version;
        // Clone hands over ownership and must keep the derived type; otherwise the sample-library
        // case with 0xFFFFFFFF would fail on the clone.
        std::unique_ptr<CFileSpec> clone(spec.Clone());
        EXPECT_EQ(c.accepted, clone->IsVersionSupported(c.version));
    }
}

TEST(FileSpecList, ExtensionAndTagAdmission)
{
    // An empty list refuses even the wildcards, since there is no entry for them to match.
    CFileSpecList empty;
    EXPECT_EQ(1u, empty.CheckExtension(L"*"));
    EXPECT_EQ(2u, empty.CheckTypeTag(CTag()));
    EXPECT_EQ(2u, empty.CheckVersion(CTag(), 0));
    EXPECT_EQ(L"", empty.GetExtensionForTag(CTag("vsmp"), 0));

    CFileSpecList list;
    list.Add(CFileSpec(L"vsmp", CTag("vsmp")));
    EXPECT_EQ(0u, list.CheckExtension(L"*"));
    EXPECT_EQ(0u, list.CheckExtension(L"vsmp"));
    // Extensions are compared with regard to case.
    EXPECT_EQ(1u, list.CheckExtension(L"VSMP"));
    EXPECT_EQ(0u, list.CheckTypeTag(CTag()));
    EXPECT_EQ(2u, list.CheckTypeTag(CTag("vklt")));

    // The wildcard works from the asking side only. A spec that itself holds * does not admit
    // vsmp, though asking for * still succeeds.
    CFileSpecList wildcard;
    wildcard.Add(CFileSpec(L"*", CTag()));
    EXPECT_EQ(1u, wildcard.CheckExtension(L"vsmp"));
    EXPECT_EQ(0u, wildcard.CheckExtension(L"*"));
    EXPECT_EQ(2u, wildcard.CheckTypeTag(CTag("vsmp")));
}

TEST(FileSpecList, VersionsOfASharedTag)
{
    CFileSpecList list;
    list.Add(CFileSpec(L"a", CTag("vsmp"), 0, 199, L"1.x"));
    list.Add(CFileSpec(L"b", CTag("vsmp"), 200, 299, L"2.x"));
    // Each entry with the tag is tried, not just the first: 250 misses 0..199 but fits 200..299.
    // Version 300 fits neither and gives 3, while an unknown tag gives 2.
    EXPECT_EQ(0u, list.CheckVersion(CTag("vsmp"), 250));
    EXPECT_EQ(0u, list.CheckVersion(CTag("vsmp"), 100));
    EXPECT_EQ(3u, list.CheckVersion(CTag("vsmp"), 300));
    EXPECT_EQ(2u, list.CheckVersion(CTag("vklt"), 100));
    EXPECT_EQ(0u, list.CheckVersion(CTag(), 250));

    EXPECT_EQ(L"b", list.GetExtensionForTag(CTag("vsmp"), 250));
    // When no window fits, or the tag is unknown, the extension of the first entry is returned, so
    // a result here does not prove that the file is supported.
    EXPECT_EQ(L"a", list.GetExtensionForTag(CTag("vsmp"), 400));
    EXPECT_EQ(L"a", list.GetExtensionForTag(CTag("vklt"), 250));

    EXPECT_EQ(L"a", list.FindSpecForTag(CTag("vsmp")).GetExtension());
    EXPECT_EQ(L"a", list.FindSpecForTag(CTag()).GetExtension());
    // Unlike the extension lookup, an unknown tag gets a placeholder spec marked xxxx rather than
    // the first entry.
    const CFileSpec& fallback = list.FindSpecForTag(CTag("zzzz"));
    EXPECT_EQ(L"xxxx", fallback.GetExtension());
    EXPECT_EQ(CTag("xxxx"), fallback.GetTypeTag());

    // Removal matches on extension and tag and ignores the window, as this spec is built without
    // 0..199. The second call fails because the remaining entry shares the tag but has extension
    // b.
    EXPECT_TRUE(list.Remove(CFileSpec(L"a", CTag("vsmp"))));
    EXPECT_FALSE(list.Remove(CFileSpec(L"a", CTag("vsmp"))));
    ASSERT_EQ(1u, list.GetCount());
    EXPECT_EQ(L"b", list[0].GetExtension());
}

TEST(FileSpecList, CopiesOwnTheirSpecs)
{
    CFileSpecList list;
    list.Add(CFileSpecSampLib(L"vsmp", CTag("vsmp"), 0, 199, L"1.x"));
    // Clearing the source afterwards shows that the copy holds its own specs, and the version test
    // that they were not sliced to the base class.
    CFileSpecList copy(list);
    list.Clear();
    ASSERT_EQ(1u, copy.GetCount());
    EXPECT_TRUE(copy[0].IsVersionSupported(0xFFFFFFFF)); // still the sample-library kind
}

namespace {

// Shared tail of the count messages. The address comes from the library call, so a change there
// does not break these comparisons.
wxString Advice()
{
    return L"\nPlease download apropriate content from " + GetMakerWebAddress() +
           L" and download it to your Vesk unit.";
}

} // namespace

TEST(Checks, FileCounts)
{
    CCheckFileCnt eight(L"program", 8);
    CCheckFileCntNonZero nonZero(L"piano");
    SFakePartition partition;
    EXPECT_FALSE(nonZero.Check(partition));
    EXPECT_EQ(L"Warning: This partition does not contain any pianos." + Advice(), nonZero.GetMessage());
    EXPECT_EQ(2, nonZero.GetResultCode());
    // The count must match exactly: 8 passes, 7 and 9 both fail.
    for (int n = 1; n <= 9; ++n) {
        partition.files.emplace_back("vq4p", 0);
        EXPECT_EQ(n == 8, eight.Check(partition)) << n;
    }
    EXPECT_TRUE(nonZero.Check(partition));
    EXPECT_EQ(L"Warning: This partition does not contain 8 programs." + Advice(), eight.GetMessage());
    EXPECT_EQ(1, eight.GetResultCode());
}

TEST(Checks, FileStatusMessageFollowsFirstBadFile)
{
    CCheckFileStatus check(L"sample");
    EXPECT_EQ(0, check.GetResultCode());
    // Before any Check the general wording is already in place. It says "broken sounds", where the
    // text after a failed Check uses the name given to the constructor.
    EXPECT_EQ(
        L"Warning: One or more samples seem to be broken.\nPlease delete the broken sounds and restart your "
        L"Vesk unit.",
        check.GetMessage());
    struct Case {
        uint32_t status;
        const wchar_t* message;
    };
    const Case cases[] = {
        {3, L"Warning: One or more samples are not supported.\nPlease replace those samples, or upgrade the "
            L"OS in "
            L"your Vesk unit."},
        {4, L"Warning: One or more samples are not supported.\nPlease replace those samples, or upgrade the "
            L"OS in "
            L"your Vesk unit."},
        {2,
         L"Warning: One or more samples are broken.\nPlease delete the broken samples and restart your Vesk "
         L"unit."},
        {7, L"Warning: One or more samples seem to be broken.\nPlease delete the broken samples and restart "
            L"your "
            L"Vesk unit."},
    };
    for (const auto& c : cases) {
        SFakePartition partition;
        // The third file has status 2 each time, so the expected text appears only if the search
        // stops at the second file. With status 3 in second place the message is "not supported",
        // not "broken".
        partition.files = {{"vsmp", 0}, {"vsmp", c.status}, {"vsmp", 2}};
        EXPECT_FALSE(check.Check(partition));
        EXPECT_EQ(c.message, check.GetMessage()) << c.status;
    }
    SFakePartition good;
    good.files = {{"vsmp", 0}, {"vsmp", 0}};
    EXPECT_TRUE(check.Check(good));
}

TEST(Checks, FileVersionAndOldPedalSounds)
{
    CCheckFileVersion version(300, L"too old");
    SFakePartition partition;
    // The limit itself passes, and so does 0xFFFFFFFF, being larger than 300; 299 is the first to
    // fail.
    partition.files = {{"vklt", 0, 300}, {"vklt", 0, 0xFFFFFFFF}};
    EXPECT_TRUE(version.Check(partition));
    partition.files.emplace_back("vklt", 0, 299);
    EXPECT_FALSE(version.Check(partition));
    EXPECT_EQ(L"too old", version.GetMessage());
    EXPECT_EQ(3, version.GetResultCode());

    CCheckOldPedalSounds pedal;
    SFakePartition pianos;
    pianos.files = {{"vklt", 0}, {"vsmp", 5}, {"vklt", 3}, {"vklt", 0}};
    // This check changes the partition instead of judging it. It returns true but sets vklt files
    // to status 3, which a later status check would report as not supported; the vsmp file keeps
    // its 5.
    EXPECT_TRUE(pedal.Check(pianos));
    EXPECT_EQ(3u, pianos.files[0].status);
    EXPECT_EQ(5u, pianos.files[1].status);
    EXPECT_EQ(3u, pianos.files[2].status);
    EXPECT_EQ(3u, pianos.files[3].status);
    EXPECT_EQ(4, pedal.GetResultCode());
    EXPECT_EQ(L"No error message will be printed for this check", pedal.GetMessage());
}

TEST(Checks, ListReportsFirstFailureAndKeepsIt)
{
    CCheckList list;
    EXPECT_EQ(L"", list.GetMessage());
    // Order decides which failure is reported. The one file has a good status, so the count check
    // fails first (1 instead of 2), and version 50 is never compared with 100.
    list.Add(CCheckFileStatus(L"piano"));
    list.Add(CCheckFileCnt(L"piano", 2));
    list.Add(CCheckFileVersion(100, L"never reached"));

    SFakePartition partition;
    partition.files = {{"vklt", 0, 50}};
    EXPECT_FALSE(list.Run(partition));
    EXPECT_EQ(1, list.GetResultCode());
    EXPECT_EQ(L"Warning: This partition does not contain 2 pianos." + Advice(), list.GetMessage());

    partition.files.emplace_back("vklt", 0, 200);
    partition.files[0].version = 100;
    EXPECT_TRUE(list.Run(partition));
    // A passing run does not clear the earlier code and message. Callers must go by the return
    // value of Run and read these two only after a failure.
    EXPECT_EQ(1, list.GetResultCode());
    EXPECT_EQ(L"Warning: This partition does not contain 2 pianos." + Advice(), list.GetMessage());

    CCheckList copy(list);
    EXPECT_EQ(3u, copy.GetCount());
}
