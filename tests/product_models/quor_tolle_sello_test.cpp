// Quor 4, Tolle, Tolle 2 and Sello models.
#include "model_fakes.h"

#include "kestor/product/categories.h"
#include "kestor/product/checks.h"
#include "kestor/product/models_quor.h"
#include "kestor/product/models_sello.h"
#include "kestor/product/models_tolle.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Kestor::Product;
using Kestor::FileStream::CTag;
using ModelsTest::Caps;

namespace {

const CTag kPiano("vklt");
const CTag kSample("vsmp");

// One row of expected values. It holds a factory rather than a model, so the model is built inside
// the loop, and partitions uses the text form of DescribePartitions.
struct SModelRow {
    std::function<std::unique_ptr<CProductBase>()> make;
    const char* name;
    uint32_t minOs, recommendedOs, maxOs;
    const char* backupExtension;
    const char* backupDescription;
    uint32_t lowKey, highKey;
    std::vector<std::string> partitions;
};

template <class T> std::function<std::unique_ptr<CProductBase>()> Make(SCaps caps)
{
    // The caps are captured by value because the factory runs after this call has returned. The
    // unique_ptr to T converts to one to the base class on return.
    return [caps] { return std::make_unique<T>(caps); };
}

} // namespace

TEST(QuorTolleSello, ModelTable)
{
    const std::vector<std::string> tolle = {
        "E2P FFS|13|file|*",           "Live|8|file|vtl",
        "Pedal (Native)|13|file|*",    "Piano|0|piano|vklt:500-599,vklt:600-699",
        "Piano (Native)|13|file|*",    "Piano Pedal|10|file|vpdl",
        "Program|2|program|vtp",       "Samp Lib|1|sample|vsmp3:300-399",
        "Samp Lib (Native)|13|file|*", "Settings|9|file|vts"};
    // Tolle 2 starts as a copy and replaces entries by position: 1 is Live, 6 Program, 7 Samp Lib
    // and 9 Settings. Adding or removing a line in the list above shifts these indexes, so both
    // must change together.
    std::vector<std::string> tolle2 = tolle;
    tolle2[1] = "Live|8|file|vt2l";
    tolle2[6] = "Program|2|program|vt2p";
    tolle2[7] = "Samp Lib|1|sample|vsmp4:400-499";
    tolle2[9] = "Settings|9|file|vt2t";
    const std::vector<std::string> quor = {"Performance|3|performance|vq4p", "Program|2|program|vq4s",
                                           "Settings|9|file|vq4t"};
    // The two Quor rows meet without a gap: FTv7 ends at OS 112 and FTv8 begins at 113. The two
    // Sello rows differ in caps and in the Samp Lib window alone: OS 203 with build 626 gives
    // 0-299, while OS 202 gives 0-199 even with the higher build 999.
    const SModelRow rows[] = {
        {Make<CQuor4_FTv7>(Caps(36, 110, 1, 7)), "Vesk Quor 4", 100, 112, 112, "vq4b", "Vesk Quor 4 Backup",
         36, 84, quor},
        {Make<CQuor4_FTv8>(Caps(36, 130, 1, 8)), "Vesk Quor 4", 113, 130, OS_VERSION_NONE, "vq4b",
         "Vesk Quor 4 Backup", 36, 84, quor},
        {Make<CTolle>(Caps(43, 150)), "Vesk Tolle", 150, 150, OS_VERSION_NONE, "vtb", "Vesk Tolle Backup", 0,
         0, tolle},
        {Make<CTolle2>(Caps(56, 100)), "Vesk Tolle 2", 100, 100, OS_VERSION_NONE, "vt2b",
         "Vesk Tolle 2 Backup", 0, 0, tolle2},
        {Make<CSello>(Caps(5, 203, 626)),
         "Vesk Sello",
         200,
         214,
         OS_VERSION_NONE,
         "vsb",
         "Vesk Sello Backup",
         36,
         84,
         {"Program|2|program|vsp", "RAMFS|13|file|vsr", "SWave|13|wave|vss",
          "Samp Lib|1|sample|vsmp:0-299,vsi", "System|9|file|vssy"}},
        {Make<CSello>(Caps(5, 202, 999)),
         "Vesk Sello",
         200,
         214,
         OS_VERSION_NONE,
         "vsb",
         "Vesk Sello Backup",
         36,
         84,
         {"Program|2|program|vsp", "RAMFS|13|file|vsr", "SWave|13|wave|vss",
          "Samp Lib|1|sample|vsmp:0-199,vsi", "System|9|file|vssy"}},
    };
    for (const SModelRow& row : rows) {
        const auto model = row.make();
        SCOPED_TRACE(row.name);
        EXPECT_EQ(model->GetName(), row.name);
        EXPECT_EQ(model->GetMinOsVersion(), row.minOs);
        EXPECT_EQ(model->GetRecommendedOsVersion(), row.recommendedOs);
        EXPECT_EQ(model->GetMaxOsVersion(), row.maxOs);
        EXPECT_EQ(model->GetBackupExtension(), row.backupExtension);
        EXPECT_EQ(model->GetBackupDescription(), row.backupDescription);
        EXPECT_EQ(model->GetLowestKey(), row.lowKey);
        EXPECT_EQ(model->GetHighestKey(), row.highKey);
        EXPECT_EQ(ModelsTest::DescribePartitions(*model), row.partitions);
    }
}

// The file transfer version picks the variant, not the OS version: 7 gives FTv7 even with OS
// 0xEFFFFFFF, and 8 gives FTv8 even with OS 100, which lies below that variant's own minimum of
// 113. FTv7 accepts content version 0 but not 1, FTv8 accepts 1 but not 2.
TEST(QuorTolleSello, QuorVariantsAndContentVersions)
{
    std::unique_ptr<CProductBase> model;
    EXPECT_EQ(CreateQuor4Variant(Caps(36, 0xEFFFFFFF, 0, 7), model), 0u);
    EXPECT_NE(dynamic_cast<CQuor4_FTv7*>(model.get()), nullptr);
    EXPECT_TRUE(model->IsContentVersionSupported(0));
    EXPECT_FALSE(model->IsContentVersionSupported(1));
    EXPECT_EQ(CreateQuor4Variant(Caps(36, 100, 0, 8), model), 0u);
    EXPECT_NE(dynamic_cast<CQuor4_FTv8*>(model.get()), nullptr);
    EXPECT_TRUE(model->IsContentVersionSupported(1));
    EXPECT_FALSE(model->IsContentVersionSupported(2));
    EXPECT_FALSE(model->IsSampleEditorCompatible());

    // Both start at 7, a value no product reports here, so the refused product 35 can be seen to
    // leave min alone. For product 36 the answer spans both variants: the minimum 100 is that of
    // FTv7, the recommended 130 that of FTv8.
    uint32_t min = 7, recommended = 7;
    EXPECT_FALSE(GetQuor4SupportedOsVersions(35, min, recommended));
    EXPECT_EQ(min, 7u);
    ASSERT_TRUE(GetQuor4SupportedOsVersions(36, min, recommended));
    EXPECT_EQ(min, 100u);
    EXPECT_EQ(recommended, 130u);
}

TEST(QuorTolleSello, QuorPartitionsAndPerformanceConversion)
{
    CQuor4_FTv7 v7(Caps(36, 110, 1, 7));
    CQuor4_FTv8 v8(Caps(36, 130, 1, 8));
    SPartition& performance = v7.FindPartition(L"Performance");
    EXPECT_EQ(performance.GetBundleExtension(), L"vq4pbundle");
    EXPECT_EQ(performance.GetNaming().slotCount, 0u);
    EXPECT_EQ(v7.FindPartition(L"Program").GetBundleDescription(), L"Program Bundle");
    // QL, sorted by name with "None" last.
    const auto names = ModelsTest::CategoryNames(performance);
    ASSERT_EQ(names.size(), 17u);
    EXPECT_EQ(names.front(), "Arpeggio");
    EXPECT_EQ(names.back(), "None");
    // The model is its own converter. The cast is needed because the IConvert base may sit at
    // another address inside the object than the model itself.
    EXPECT_EQ(&v7.GetConverter(), static_cast<Kestor::FileStream::IConvert*>(&v7));

    // The expected numbers follow from 50 locations to a bank. FTv7 folds bank 1 into bank 0, so
    // bank 1, location 10 becomes 1 * 50 + 10 = 60. FTv8 splits instead, so bank 0, location 70
    // becomes bank 1, location 20. Result 0 means a place was given, even an unchanged one; result
    // 1 means the tag or the place is not converted.
    struct SCase {
        CQuor4Base* model;
        const char* tag;
        int32_t bank, location;
        int result;
        int32_t newBank, newLocation;
    } cases[] = {
        {&v7, "vq4p", 1, 10, 0, 0, 60},
        {&v8, "vq4p", 1, 10, 0, 1, 10},
        {&v8, "vq4p", 0, 70, 0, 1, 20},
        {&v7, "vq4p", 0, 70, 0, 0, 70},
        {&v8, "vq4s", 0, 70, 1, -9, -9},
        // No bank or location: nothing to convert.
        {&v7, "vq4p", 1, -1, 1, -9, -9},
        {&v8, "vq4p", -1, -1, 1, -9, -9},
        {&v8, "vq4p", 0, -1, 1, -9, -9},
    };
    for (const SCase& c : cases) {
        // No conversion yields -9, so the rows with result 1 also prove that the outputs were not
        // written.
        int32_t bank = -9, location = -9;
        EXPECT_EQ(c.model->ConvertLocation(CTag(c.tag), 0, 0, c.bank, c.location, bank, location), c.result);
        EXPECT_EQ(bank, c.newBank);
        EXPECT_EQ(location, c.newLocation);
    }
}

TEST(QuorTolleSello, TolleKeysPianoBanksAndSamples)
{
    // Result 5 marks a refused hardware value, yet the keys still become 21 to 108; in the model
    // table, where SetHardwareValue is not called, they read 0. Tolle 2 takes 1 as the range 28 to
    // 100, and 0x10001 gives the same, so the bit above the low half does not count.
    struct SKeys {
        uint32_t value;
        uint32_t result1, low1, high1; // Tolle
        uint32_t result2, low2, high2; // Tolle 2
    } keys[] = {{0, 0, 21, 108, 0, 21, 108},
                {1, 5, 21, 108, 0, 28, 100},
                {2, 5, 21, 108, 5, 21, 108},
                {0x10001, 5, 21, 108, 0, 28, 100}};
    // New models for each row, so a range set by one value can't pass for the result of the next.
    for (const SKeys& k : keys) {
        CTolle tolle(Caps(43, 150));
        CTolle2 tolle2(Caps(56, 100));
        EXPECT_EQ(tolle.SetHardwareValue(k.value), k.result1) << k.value;
        EXPECT_EQ(tolle.GetLowestKey(), k.low1);
        EXPECT_EQ(tolle.GetHighestKey(), k.high1);
        EXPECT_EQ(tolle2.SetHardwareValue(k.value), k.result2) << k.value;
        EXPECT_EQ(tolle2.GetLowestKey(), k.low2);
        EXPECT_EQ(tolle2.GetHighestKey(), k.high2);
    }

    CTolle tolle(Caps(43, 150));
    CTolle2 tolle2(Caps(56, 100));
    // Indexed by the old piano bank, 0 to 17: old bank 4 goes to 3, and old banks 2 and 3 both go
    // to 2. A negative bank has no entry and is expected in bank 5. The loop's end must match the
    // length of this table.
    const int32_t expected[] = {5, 0, 2, 2, 3, 0, 1, 3, 5, 5, 5, 5, 5, 5, 4, 4, 5, 5};
    for (int32_t old = -1; old <= 17; ++old) {
        int32_t bank = -9, location = -9;
        ASSERT_EQ(tolle.ConvertLocation(kPiano, 1, 0, old, 7, bank, location), 0);
        EXPECT_EQ(bank, old < 0 ? 5 : expected[old]) << old;
        EXPECT_EQ(location, 7);
        // The location passes through unchanged, and -1 is no exception. As the call before left 7
        // in location, the check also shows that -1 is really written.
        ASSERT_EQ(tolle2.ConvertLocation(kPiano, 2, 0, old, -1, bank, location), 0);
        EXPECT_EQ(bank, old < 0 ? 5 : expected[old]) << old;
        EXPECT_EQ(location, -1);
    }
    int32_t bank = -9, location = -9;
    EXPECT_EQ(tolle.ConvertLocation(kPiano, 0, 0, 3, 1, bank, location), 1);
    EXPECT_EQ(tolle.ConvertLocation(kSample, 1, 0, 3, 1, bank, location), 1);

    // Files from banks 16, 20 and 25 keep their bank and location. Those from banks 1 and 3 move
    // to a bank chosen by category and subcategory and lose their location: 10/7 sends bank 3 to
    // 20 with -1, and 9/0 sends bank 1 to 25 with -1.
    struct SSample {
        uint32_t category, subcategory;
        int32_t oldBank, oldLocation;
        int32_t newBank, newLocation;
    } samples[] = {{10, 7, 20, 4, 20, 4},
                   {10, 7, 3, 4, 20, -1},
                   {10, 5, 25, 2, 25, 2},
                   {9, 0, 1, 2, 25, -1},
                   {9, 2, 16, -1, 16, -1}};
    for (const SSample& s : samples) {
        const int32_t key = static_cast<int32_t>(MakeCategoryKey(s.category, s.subcategory));
        ASSERT_EQ(tolle2.ConvertLocation(kSample, 1, key, s.oldBank, s.oldLocation, bank, location), 0);
        EXPECT_EQ(bank, s.newBank);
        EXPECT_EQ(location, s.newLocation);
    }
    EXPECT_EQ(tolle2.ConvertLocation(kSample, 2, 0, 3, 1, bank, location), 1);
}

TEST(QuorTolleSello, TolleCompatibilityConversionAndPartitions)
{
    // OS 109 with build 231 is the lowest pair tried that passes; one less in either number fails.
    // The Tolle 2 and Sello models pass even with both at 0.
    EXPECT_FALSE(CTolle(Caps(43, 108, 231)).IsSampleEditorCompatible());
    EXPECT_FALSE(CTolle(Caps(43, 109, 230)).IsSampleEditorCompatible());
    EXPECT_TRUE(CTolle(Caps(43, 109, 231)).IsSampleEditorCompatible());
    EXPECT_TRUE(CTolle2(Caps(56, 0, 0)).IsSampleEditorCompatible());
    EXPECT_TRUE(CSello(Caps(5, 0, 0)).IsSampleEditorCompatible());

    CTolle tolle(Caps(43, 150));
    CTolle2 tolle2(Caps(56, 100));
    EXPECT_TRUE(tolle.HasUniqueFileNames());
    EXPECT_TRUE(tolle2.SupportsFileConversion());
    EXPECT_TRUE(tolle.NeedsConversion(ModelsTest::SLocalFile(L"vsmp")));
    EXPECT_FALSE(tolle.NeedsConversion(ModelsTest::SLocalFile(L"vsmp3")));

    // The peek answers from the path alone: "v30" is kind 3, "v11" kind 2 and anything else kind
    // 0. Tolle 2 converts a vsmp3 file only for kind 3 among these, and a vsmp4 file is left alone
    // even when its path would give 3.
    SetLibraryPeek([](const wxString& path) {
        SLibraryPeek peek;
        peek.formatKind = path == L"v30" ? 3 : path == L"v11" ? 2 : 0;
        return peek;
    });
    EXPECT_TRUE(tolle2.NeedsConversion(ModelsTest::SLocalFile(L"vsmp3", L"v30")));
    EXPECT_FALSE(tolle2.NeedsConversion(ModelsTest::SLocalFile(L"vsmp3", L"v11")));
    EXPECT_FALSE(tolle2.NeedsConversion(ModelsTest::SLocalFile(L"vsmp3", L"unreadable")));
    EXPECT_FALSE(tolle2.NeedsConversion(ModelsTest::SLocalFile(L"vsmp4", L"v30")));
    // The peek is set globally, so it is cleared here to keep the lambda out of later tests. A
    // failed EXPECT does not leave the test, so this line is still reached.
    SetLibraryPeek(nullptr);

    // Both digits count from 1, with 5 places to a group on Tolle and 6 on Tolle 2. Location 12 is
    // 12 / 5 + 1 = 3 and 12 % 5 + 1 = 3, so "33", but with 6 it is 3 and 1, so "31".
    struct SLocation {
        uint32_t location;
        const wchar_t* tolle;
        const wchar_t* tolle2;
    } locations[] = {{0, L"11", L"11"}, {4, L"15", L"15"},  {5, L"21", L"16"},
                     {6, L"22", L"21"}, {12, L"33", L"31"}, {13, L"34", L"32"}};
    for (const SLocation& l : locations) {
        EXPECT_EQ(tolle.FindPartition(L"Program").FormatLocation(l.location), l.tolle);
        EXPECT_EQ(tolle2.FindPartition(L"Program").FormatLocation(l.location), l.tolle2);
    }
    EXPECT_EQ(tolle.FindPartition(L"Samp Lib").FormatLocation(0), L"1");

    EXPECT_EQ(ModelsTest::SlotTexts(tolle.FindPartition(L"Program")),
              (std::vector<std::string>{"Piano", "Samp Lib"}));
    EXPECT_EQ(ModelsTest::SlotTexts(tolle2.FindPartition(L"Program")),
              (std::vector<std::string>{"Piano A", "Samp Lib A", "Piano B", "Samp Lib B"}));
    EXPECT_EQ(tolle2.FindPartition(L"Program").GetNounB(), L"piano/sample");
    EXPECT_EQ(tolle2.FindPartition(L"Piano").GetNounA(), L"program");
    EXPECT_TRUE(tolle2.FindPartition(L"Samp Lib").m_referenced);
    EXPECT_TRUE(tolle2.FindPartition(L"Samp Lib").m_locationBased);
    EXPECT_FALSE(tolle2.FindPartition(L"Samp Lib").HasCategories());
    EXPECT_TRUE(tolle2.FindPartition(L"Samp Lib").IsConvertibleExtension(L"vsmp3"));
    // The same category number has a different name on each model, so a category number can't be
    // turned into text without knowing the model.
    EXPECT_EQ(tolle2.FindPartition(L"Program").GetCategoryName(24), L"Electric Piano");
    EXPECT_EQ(tolle.FindPartition(L"Program").GetCategoryName(24), L"EPiano2");

    const CCheckList& pedalChecks = tolle.FindPartition(L"Piano Pedal").m_checks;
    // An ASSERT, because the lines below index the list and must not run on a shorter one. The
    // codes are tied to positions, so reordering the checks fails here too.
    ASSERT_EQ(pedalChecks.GetCount(), 3u);
    EXPECT_EQ(pedalChecks[0].GetResultCode(), 4);
    EXPECT_EQ(pedalChecks[1].GetResultCode(), 0);
    EXPECT_EQ(pedalChecks[2].GetResultCode(), 2);
}

TEST(QuorTolleSello, SelloPartitions)
{
    CSello sello(Caps(5, 214, 700));
    SPartition& sampLib = sello.FindPartition(L"Samp Lib");
    // Result 0 means accepted: vsi is a second extension of this partition, listed without a
    // version window.
    EXPECT_EQ(sampLib.CheckExtension(L"vsi"), 0u);
    EXPECT_TRUE(sampLib.m_showDate);
    SPartition& program = sello.FindPartition(L"Program");
    EXPECT_TRUE(program.m_inBackup);
    EXPECT_FALSE(program.m_hidden);
    EXPECT_FALSE(program.m_showDate);
    EXPECT_TRUE(program.HasCategories());
    EXPECT_EQ(program.GetCategoryList().size(), 18u);
    EXPECT_EQ(program.GetBundleKind(), 0);
    EXPECT_FALSE(sello.FindPartition(L"RAMFS").m_inBackup);
    EXPECT_FALSE(sello.FindPartition(L"System").m_showVersion);
    EXPECT_TRUE(sello.FindPartition(L"System").m_inBackup);
    SPartition& swave = sello.FindPartition(L"SWave");
    EXPECT_TRUE(swave.m_hidden);
    EXPECT_FALSE(swave.m_inBackup);
    ASSERT_EQ(swave.m_checks.GetCount(), 2u);
    EXPECT_NE(swave.m_checks[1].GetMessage().Find(L"any waves."), wxNOT_FOUND);
    // Unlike the Quor variants, Sello has no converter of its own and hands out the shared default
    // one, hence the comparison by address.
    EXPECT_EQ(&sello.GetConverter(), &Kestor::FileStream::IConvert::GetDefault());
}
