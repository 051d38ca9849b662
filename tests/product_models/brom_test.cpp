// Brom models.
#include "model_fakes.h"

#include "kestor/product/categories.h"
#include "kestor/product/checks.h"
#include "kestor/product/models_brom.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Kestor::Product;
using Kestor::FileStream::CTag;
using ModelsTest::Caps;

// Checks the Brom product models through their public interface, from the choice of a variant down
// to partitions, location conversion and key ranges. The tests build models from capability
// records made by Caps and compare what they report with literal values; partitions are first
// turned into text lines, so a changed extension or version range shows up as a string difference.
// Cases that lie one version step apart pin the exact point where behaviour switches. Content
// version and hardware value are stored in the model and steer later calls, so they must be set
// before the check that depends on them. The last test covers ownership: a hook given to a
// partition list lives no longer than its model.
TEST(Brom, FirstFamilyVariants)
{
    // Result 1 is for a product id this creator does not handle, here 33, and 2 is for an OS below
    // the lowest supported one: product 3 passes at 312 and fails at 311. A third Caps argument of
    // 1 lifts that limit, so OS 1 then gets the newest variant instead of being refused.
    struct SCase {
        SCaps caps;
        uint32_t result;
        // Null marks a row that expects no model; the remaining fields of such a row are not read.
        const char* name;
        // OS_VERSION_NONE as the maximum belongs to the newest variant, which has no upper bound.
        // The older variants end just below the next one's start, for example 499 before 500.
        uint32_t minOs, recommendedOs, maxOs;
        // Fields are separated by bars and end with the accepted extensions, each with an optional
        // version range after a colon. In "vbp,vklt:400-499" only vklt is limited by version.
        const char* pianoSpecs; // the piano partition's line
        // Not fixed by the variant alone: product 8 at OS 510 and at 509 expects the same name,
        // versions and specs, and differs only in this flag.
        bool pianoCurrent;
    } cases[] = {
        {Caps(3, 500), 0, "Vesk Brom", 500, 508, OS_VERSION_NONE, "Piano|0|piano|vbp,vklt:400-599", false},
        {Caps(3, 1, 1), 0, "Vesk Brom", 500, 508, OS_VERSION_NONE, "Piano|0|piano|vbp,vklt:400-599", false},
        {Caps(3, 0xEFFFFFFF), 0, "Vesk Brom", 500, 508, OS_VERSION_NONE, "Piano|0|piano|vbp,vklt:400-599",
         false},
        {Caps(3, 499), 0, "Vesk Brom", 400, 420, 499, "Piano|0|piano|vbp,vklt:400-499", false},
        {Caps(3, 411), 0, "Vesk Brom", 400, 420, 499, "Piano|0|piano|vbp,vklt:400-499", true},
        {Caps(3, 399), 0, "Vesk Brom", 312, 312, 399, "Piano|0|piano|vbp", true},
        {Caps(3, 311), 2, nullptr, 0, 0, 0, nullptr, false},
        {Caps(8, 550), 0, "Vesk Brom EX", 550, 608, OS_VERSION_NONE, "Piano|0|piano|vbp,vklt:400-599", false},
        {Caps(8, 549), 0, "Vesk Brom EX", 400, 516, 549, "Piano|0|piano|vbp,vklt:400-499", false},
        {Caps(8, 510), 0, "Vesk Brom EX", 400, 516, 549, "Piano|0|piano|vbp,vklt:400-499", false},
        {Caps(8, 509), 0, "Vesk Brom EX", 400, 516, 549, "Piano|0|piano|vbp,vklt:400-499", true},
        {Caps(8, 399), 2, nullptr, 0, 0, 0, nullptr, false},
        {Caps(33, 300), 1, nullptr, 0, 0, 0, nullptr, false},
    };
    for (const SCase& c : cases) {
        // Adds the product id and OS to a failure inside the loop, which would otherwise not tell
        // which row broke.
        SCOPED_TRACE(testing::Message() << c.caps.productId << " OS " << c.caps.osVersion);
        std::unique_ptr<CProductBase> model;
        ASSERT_EQ(CreateBromVariant(c.caps, model), c.result);
        if (!c.name) {
            // A refusal must leave the pointer empty as well as return a nonzero result.
            EXPECT_EQ(model, nullptr);
            continue;
        }
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->GetName(), c.name);
        EXPECT_EQ(model->GetMinOsVersion(), c.minOs);
        EXPECT_EQ(model->GetRecommendedOsVersion(), c.recommendedOs);
        EXPECT_EQ(model->GetMaxOsVersion(), c.maxOs);
        EXPECT_EQ(model->GetBackupExtension(), L"vbb");
        EXPECT_EQ(model->GetBackupDescription(), L"Vesk Brom Backup");
        // Only the piano line depends on the variant; the other three partitions are the same for
        // the whole first family.
        EXPECT_EQ(ModelsTest::DescribePartitions(*model),
                  (std::vector<std::string>{"Native (FFS)|13|file|*", c.pianoSpecs, "Program|2|program|vbpg",
                                            "Synth|4|synth program|vbs"}));
        EXPECT_EQ(model->FindPartition(L"Piano").m_current, c.pianoCurrent);
        // Display order differs from bank numbering: bank 3 is shown first, and display position 5
        // holds bank 2.
        EXPECT_EQ(model->FindPartition(L"Piano").GetDisplayIndexOfBank(3), 0);
        EXPECT_EQ(model->FindPartition(L"Piano").GetBankByDisplayIndex(5), 2);
    }

    // The range reported for a product id spans its variants: the minimum comes from the oldest
    // one, 312 for product 3, and the recommended version from the newest, 508.
    uint32_t min = 0, recommended = 0;
    ASSERT_TRUE(GetBromSupportedOsVersions(3, min, recommended));
    EXPECT_EQ(min, 312u);
    EXPECT_EQ(recommended, 508u);
    ASSERT_TRUE(GetBromSupportedOsVersions(8, min, recommended));
    EXPECT_EQ(min, 400u);
    EXPECT_EQ(recommended, 608u);
    EXPECT_FALSE(GetBromSupportedOsVersions(33, min, recommended));
}

TEST(Brom, FirstFamilyConverters)
{
    CBrom brom(Caps(3, 500));
    CBromPreV400 old(Caps(3, 399));
    // Before OS 400 the piano partition takes vbp alone, so vklt gives the nonzero code 4.
    EXPECT_EQ(old.FindPartition(L"Piano").CheckExtension(L"vklt"), 4u);
    EXPECT_EQ(old.FindPartition(L"Piano").CheckExtension(L"vbp"), 0u);
    // Indexed by the old bank number. Bank 1 goes to 5, bank 4 to 2 and bank 7 also to 2, while
    // numbers from 9 up fall back to bank 0.
    const int32_t expected[] = {0, 5, 0, 1, 2, 3, 4, 2, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int32_t old_bank = 0; old_bank <= 17; ++old_bank) {
        // Starting from -9, a value no conversion here expects, makes an output that was left
        // unwritten fail the comparison.
        int32_t bank = -9, location = -9;
        ASSERT_EQ(brom.ConvertLocation(CTag("vbp"), 2, 0, old_bank, 3, bank, location), 0);
        EXPECT_EQ(bank, expected[old_bank]);
        EXPECT_EQ(location, 3);
    }
    int32_t bank = -9, location = -9;
    // Return value 0 means converted and 1 means refused. The extension must suit the model, so
    // vklt works for the newest variant but not for the one before OS 400, and vbp with a second
    // argument of 0 is refused although 1 and 2 are accepted.
    EXPECT_EQ(brom.ConvertLocation(CTag("vklt"), 1, 0, 1, 3, bank, location), 0);
    EXPECT_EQ(old.ConvertLocation(CTag("vklt"), 1, 0, 1, 3, bank, location), 1);
    EXPECT_EQ(old.ConvertLocation(CTag("vbp"), 1, 0, 1, 3, bank, location), 0);
    EXPECT_EQ(brom.ConvertLocation(CTag("vbp"), 0, 0, 1, 3, bank, location), 1);
    EXPECT_EQ(brom.ConvertLocation(CTag("vbpg"), 1, 0, 1, 3, bank, location), 1);
}

TEST(Brom, Brom2PartitionsByProtocolAndOs)
{
    // The fourth Caps argument is the protocol. At 6 the list has nine partitions and no Piano
    // Pedal; the protocol 7 model below has ten, Piano Pedal among them.
    CBrom2 ft6(Caps(33, 172, 768, 6));
    EXPECT_EQ(ModelsTest::DescribePartitions(ft6),
              (std::vector<std::string>{
                  "Live|8|file|vb2l", "Pedal (Native)|13|file|*", "Piano|0|piano|vklt:500-599",
                  "Piano (Native)|13|file|*", "Program|2|program|vb2p", "Samp Lib|1|sample|vsmp:0-199",
                  "Samp Lib (Native)|13|file|*", "Settings|9|file|vb2y", "Synth|4|synth program|vb2s"}));
    EXPECT_TRUE(ft6.FindPartition(L"Samp Lib").m_hasCategories);
    EXPECT_EQ(ft6.FindPartition(L"Program").m_checks.GetCount(), 1u);
    // Kind 0 for both program partitions at protocol 6, in contrast to the bundle slots and bundle
    // extension checked for protocol 7.
    EXPECT_EQ(ft6.FindPartition(L"Program").GetBundleKind(), 0);
    EXPECT_EQ(ft6.FindPartition(L"Synth").GetBundleKind(), 0);
    EXPECT_TRUE(ft6.FindPartition(L"Program").HasCategories());
    EXPECT_FALSE(ft6.FindPartition(L"Synth").HasCategories());
    EXPECT_EQ(ft6.FindPartition(L"Synth").GetCategoryList().size(), 21u);

    CBrom2 ft7(Caps(33, 229, 771, 7, 4));
    EXPECT_EQ(ft7.GetPartitionMap().size(), 10u);
    EXPECT_EQ(ft7.FindPartition(L"Piano").m_fileSpecs.GetCount(), 2u);
    EXPECT_EQ(ft7.FindPartition(L"Samp Lib").m_fileSpecs[0].GetMaxVersion(), 299);
    EXPECT_EQ(ft7.FindPartition(L"Piano Pedal").m_checks[0].GetResultCode(), 4);
    // Under protocol 7 both partitions carry a second check with code 3, where the protocol 6
    // Program partition had just one. Only the start of the message is compared, so the text after
    // it is free to vary.
    for (const wchar_t* name : {L"Program", L"Synth"}) {
        const CCheckList& checks = ft7.FindPartition(name).m_checks;
        ASSERT_EQ(checks.GetCount(), 2u);
        EXPECT_EQ(checks[1].GetResultCode(), 3);
        EXPECT_TRUE(checks[1].GetMessage().StartsWith(L"Tip: You have programs older than version 6 in"));
    }
    EXPECT_EQ(ModelsTest::SlotTexts(ft7.FindPartition(L"Program")),
              (std::vector<std::string>{"Piano A", "Samp Lib A", "Piano B", "Samp Lib B"}));
    EXPECT_EQ(ft7.FindPartition(L"Synth").GetBundleExtension(), L"vb2synthpb");
    EXPECT_EQ(ModelsTest::SlotTexts(ft7.FindPartition(L"Synth")), (std::vector<std::string>{"Samp Lib"}));
    EXPECT_EQ(ft7.FindPartition(L"Samp Lib").GetNounA(), L"program/synth program");
    EXPECT_EQ(ft7.GetBackupExtension(), L"vb2exb");
    EXPECT_EQ(ft7.GetBackupDescription(), L"Vesk Brom 2 EX Backup");
    // The fifth Caps argument decides between the two editions: 4 gives the EX backup extension
    // and description, 3 the plain extension.
    EXPECT_EQ(CBrom2(Caps(33, 229, 771, 7, 3)).GetBackupExtension(), L"vb2b");

    // Categories from 1.72/768, the newer sample class from 1.73/771.
    EXPECT_FALSE(CBrom2(Caps(33, 172, 767)).FindPartition(L"Samp Lib").m_hasCategories);
    EXPECT_EQ(CBrom2(Caps(33, 173, 770)).FindPartition(L"Samp Lib").m_fileSpecs[0].GetMaxVersion(), 199);
    EXPECT_EQ(CBrom2(Caps(33, 228, 771)).FindPartition(L"Piano").m_fileSpecs.GetCount(), 1u);

    // Piano locations are shown as one character counted from one: 0 to 8 give the digits 1 to 9,
    // then letters start at 9 with A, so 34 is Z.
    EXPECT_EQ(ft7.FindPartition(L"Piano").FormatLocation(0), L"1");
    EXPECT_EQ(ft7.FindPartition(L"Piano").FormatLocation(8), L"9");
    EXPECT_EQ(ft7.FindPartition(L"Piano").FormatLocation(9), L"A");
    EXPECT_EQ(ft7.FindPartition(L"Piano").FormatLocation(10), L"B");
    EXPECT_EQ(ft7.FindPartition(L"Piano").FormatLocation(34), L"Z");
    // The character run goes on past Z: 70 lies 61 places after A, which is the tilde, code 126.
    // Far larger locations become a plain decimal number, still counted from one, so 4294967280
    // reads 4294967281.
    EXPECT_EQ(ft6.FindPartition(L"Piano").FormatLocation(70), L"~");
    EXPECT_EQ(ft6.FindPartition(L"Piano").FormatLocation(0xFFFFFFF0u), L"4294967281");
    // Program locations are grouped by five: 12 is two full groups plus 2, shown one-based as
    // group 03, place 3.
    EXPECT_EQ(ft7.FindPartition(L"Program").FormatLocation(12), L"03:3");
}

TEST(Brom, Brom2ContentVersionsAndPianoBanks)
{
    CBrom2 brom2(Caps(33, 300, 900, 7));
    // Until a content version is set, the model supports version 0 alone.
    EXPECT_TRUE(brom2.IsContentVersionSupported(0));
    EXPECT_FALSE(brom2.IsContentVersionSupported(1));
    // Indexed by the old bank. Entry 3 is not used by the loop, because that bank's target depends
    // on the content version and is read from GetBank3Target.
    const int32_t banks[] = {3, 0, 2, 2, 4, 0, 1, 5, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3};
    // Going from 1 back to 0 on the same model shows that the target of bank 3 follows the current
    // setting: 2 for content version 1 and 3 for version 0.
    for (uint32_t content : {1u, 0u}) {
        brom2.SetContentVersion(content);
        EXPECT_EQ(brom2.GetBank3Target(), content ? 2 : 3);
        for (int32_t old = 0; old <= 17; ++old) {
            int32_t bank = -9, location = -9;
            ASSERT_EQ(brom2.ConvertLocation(CTag("vklt"), 1, 0, old, 4, bank, location), 0);
            EXPECT_EQ(bank, old == 3 ? brom2.GetBank3Target() : banks[old]) << old;
            EXPECT_EQ(location, 4);
        }
    }
    // Version 1 still supports 0, but version 2 no longer does, so support is not simply
    // everything up to the current version.
    brom2.SetContentVersion(1);
    EXPECT_TRUE(brom2.IsContentVersionSupported(0));
    EXPECT_TRUE(brom2.IsContentVersionSupported(1));
    EXPECT_FALSE(brom2.IsContentVersionSupported(2));
    brom2.SetContentVersion(2);
    EXPECT_FALSE(brom2.IsContentVersionSupported(0));
}

TEST(Brom, Brom3And4Partitions)
{
    CBrom3 brom3(Caps(38, 161, 1073));
    // The lines are sorted by character code, so SWave comes before Samp Lib because a capital W
    // sorts below a small a.
    EXPECT_EQ(
        ModelsTest::DescribePartitions(brom3),
        (std::vector<std::string>{"E2P FFS|13|file|*", "Live|8|file|vb3l", "Pedal (Native)|13|file|*",
                                  "Piano|0|piano|vklt:500-599,vklt:600-699", "Piano (Native)|13|file|*",
                                  "Piano Pedal|10|file|vpdl", "Program|3|program|vb3f", "SWave|13|file|vsmp3",
                                  "Samp Lib|1|sample|vsmp3:300-399", "Samp Lib (Native)|13|file|*",
                                  "Settings|9|file|vb3t", "Song|7|song|vb3s", "Synth|4|synth preset|vb3y"}));
    const CCheckList& swave = brom3.FindPartition(L"SWave").m_checks;
    ASSERT_EQ(swave.GetCount(), 4u);
    EXPECT_EQ(swave[2].GetResultCode(), 1);
    // Matches a fragment of the message, so the wording around it can change without breaking the
    // test.
    EXPECT_NE(swave[2].GetMessage().Find(L"does not contain 8 SWave files"), wxNOT_FOUND);
    EXPECT_EQ(swave[3].GetResultCode(), 0);
    EXPECT_FALSE(brom3.FindPartition(L"SWave").HasCategories());
    // Two digits, group and place, both one-based with five places per group: location 6 is one
    // full group plus 1, giving 22. The next two models show that this needs both a new enough OS
    // and a new enough third Caps argument; when either is too low, the location is the plain
    // number 07.
    EXPECT_EQ(brom3.FindPartition(L"Program").FormatLocation(6), L"22");
    EXPECT_EQ(CBrom3(Caps(38, 136, 2000)).FindPartition(L"Program").FormatLocation(6), L"07");
    EXPECT_EQ(CBrom3(Caps(38, 200, 1072)).FindPartition(L"Program").FormatLocation(6), L"07");
    // OS 160 lacks the second vklt range that the OS 161 model lists above.
    EXPECT_EQ(CBrom3(Caps(38, 160)).FindPartition(L"Piano").m_fileSpecs.GetCount(), 1u);
    EXPECT_EQ(ModelsTest::SlotTexts(brom3.FindPartition(L"Song")),
              (std::vector<std::string>{"Program 1", "Program 2", "Program 3", "Program 4", "Program 5"}));
    EXPECT_EQ(brom3.FindPartition(L"Program").GetNounA(), L"song");
    EXPECT_EQ(brom3.FindPartition(L"Synth").GetBundleDescription(), L"Synth Bundle");
    // The synth categories keep the order of the sound-category list.
    const auto synthCategories = brom3.FindPartition(L"Synth").GetCategoryList();
    ASSERT_EQ(synthCategories.size(), 26u);
    EXPECT_EQ(synthCategories[0].id, MakeCategoryKey(9, 2));
    EXPECT_EQ(synthCategories[0].name, L"Ensemble Strings");
    EXPECT_EQ(synthCategories[25].name, L"Undefined");

    CBrom4 brom4(Caps(46, 100));
    EXPECT_EQ(ModelsTest::DescribePartitions(brom4),
              (std::vector<std::string>{
                  "E2P FFS|13|file|*", "Live|8|file|vb4l", "Organ Preset|5|organ preset|vb4o",
                  "Pedal (Native)|13|file|*", "Piano|0|piano|vklt:500-599,vklt:600-699",
                  "Piano (Native)|13|file|*", "Piano Pedal|10|file|vpdl", "Piano Preset|6|piano preset|vb4n",
                  "Program|3|program|vb4p", "Samp Lib|1|sample|vsmp4:400-499", "Samp Lib (Native)|13|file|*",
                  "Settings|9|file|vb4t,vb4g", "Synth Preset|4|synth preset|vb4y"}));
    SPartition& program = brom4.FindPartition(L"Program");
    EXPECT_EQ(ModelsTest::SlotTexts(program),
              (std::vector<std::string>{"Piano Piano A", "Samp Lib Synth A", "Piano Piano B",
                                        "Samp Lib Synth B", "Samp Lib Synth C"}));
    EXPECT_EQ(program.GetNaming().slotWord, L"");
    EXPECT_EQ(program.GetNounB(), L"piano/sample");
    // Brom 4 has eight places per group, so location 8 opens the second group as 21, where five
    // places would give 24.
    EXPECT_EQ(program.FormatLocation(8), L"21");
    EXPECT_EQ(ModelsTest::CategoryNames(program).back(), "<None>");
    EXPECT_EQ(program.GetCategoryName(52), L"Synth Brass");
    EXPECT_EQ(ModelsTest::SlotTexts(brom4.FindPartition(L"Synth Preset")),
              (std::vector<std::string>{"Samp Lib A", "Samp Lib B", "Samp Lib C"}));
    EXPECT_EQ(brom4.FindPartition(L"Synth Preset").GetNaming().slotWord, L"Layer");
    EXPECT_EQ(ModelsTest::CategoryNames(brom4.FindPartition(L"Piano Preset")),
              (std::vector<std::string>{"Clavinet", "Digital", "EPiano", "Grand", "Misc", "Upright"}));
    EXPECT_EQ(ModelsTest::SlotTexts(brom4.FindPartition(L"Piano Preset")),
              (std::vector<std::string>{"Piano A", "Piano B"}));
    EXPECT_EQ(ModelsTest::CategoryNames(brom4.FindPartition(L"Organ Preset")),
              (std::vector<std::string>{"B3", "Farf", "Pipe", "Vx", "None"}));
    // Settings accepts two different extensions, vb4t and vb4g, while the two piano entries are
    // version ranges of a single one.
    EXPECT_TRUE(brom4.FindPartition(L"Settings").m_mixedTypes);
    EXPECT_TRUE(brom4.FindPartition(L"Samp Lib").m_locationBased);
}

TEST(Brom, KeysByHardwareValue)
{
    // Result, lowest, highest for values 0 to 7.
    struct SRow {
        // Each row holds a maker rather than a model, so the loop can build a fresh object for
        // every value and no key range carries over from the previous one.
        std::function<std::unique_ptr<CProductBase>()> make;
        // Result 5 means the hardware value is not recognised. Brom 2 then reports 0 for both
        // keys, whereas Brom 3 and Brom 4 fall back to 21 to 108, so a usable range does not prove
        // that the value was accepted.
        uint32_t expected[8][3];
    } rows[] = {
        {[] { return std::make_unique<CBrom2>(Caps(33, 300)); },
         {{5, 0, 0},
          {0, 29, 101},
          {0, 27, 103},
          {0, 21, 108},
          {0, 29, 101},
          {0, 29, 101},
          {0, 21, 108},
          {5, 0, 0}}},
        {[] { return std::make_unique<CBrom3>(Caps(38, 300)); },
         {{0, 29, 101},
          {0, 29, 101},
          {0, 21, 108},
          {0, 29, 101},
          {0, 29, 101},
          {0, 21, 108},
          {5, 21, 108},
          {5, 21, 108}}},
        {[] { return std::make_unique<CBrom4>(Caps(46, 300)); },
         {{0, 29, 101},
          {0, 29, 101},
          {0, 21, 108},
          {5, 21, 108},
          {5, 21, 108},
          {5, 21, 108},
          {5, 21, 108},
          {5, 21, 108}}},
    };
    for (const SRow& row : rows) {
        for (uint32_t value = 0; value < 8; ++value) {
            const auto model = row.make();
            // Adding 0x30000 sets bits above the low sixteen. The expected rows are still those
            // for 0 to 7, so these upper bits must not affect the choice.
            EXPECT_EQ(model->SetHardwareValue(value + 0x30000), row.expected[value][0])
                << model->GetName() << value;
            EXPECT_EQ(model->GetLowestKey(), row.expected[value][1]) << model->GetName() << value;
            EXPECT_EQ(model->GetHighestKey(), row.expected[value][2]) << model->GetName() << value;
        }
    }
}

TEST(Brom, Brom3And4ConvertersAndCapabilities)
{
    CBrom3 brom3(Caps(38, 225, 1904));
    CBrom4 brom4(Caps(46, 100));
    // Both tables are indexed by the old bank. They agree up to 7 but have different fallback
    // banks, 4 for Brom 3 and 5 for Brom 4, and they treat old bank 15 differently: 5 in the
    // first, 4 in the second.
    const int32_t banks3[] = {4, 0, 2, 2, 3, 0, 1, 3, 4, 4, 4, 4, 4, 4, 4, 5, 5, 4};
    const int32_t banks4[] = {5, 0, 2, 2, 3, 0, 1, 3, 5, 5, 5, 5, 5, 5, 4, 4, 5, 5};
    for (int32_t old = 0; old <= 17; ++old) {
        int32_t bank = -9, location = -9;
        ASSERT_EQ(brom3.ConvertLocation(CTag("vklt"), 2, 0, old, 1, bank, location), 0);
        EXPECT_EQ(bank, banks3[old]);
        ASSERT_EQ(brom4.ConvertLocation(CTag("vklt"), 1, 0, old, 1, bank, location), 0);
        EXPECT_EQ(bank, banks4[old]);
    }
    int32_t bank = -9, location = -9;
    EXPECT_EQ(brom3.ConvertLocation(CTag("vsmp"), 1, 0, 7, 1, bank, location), 1);
    const int32_t guitar = static_cast<int32_t>(MakeCategoryKey(5, 1));
    // For Brom 4 samples the category picks the bank, and this key leads to bank 7. A file already
    // in bank 7 keeps location 9; one coming from bank 6 gets -1, because its old location does
    // not carry over to another bank.
    ASSERT_EQ(brom4.ConvertLocation(CTag("vsmp"), 1, guitar, 7, 9, bank, location), 0);
    EXPECT_EQ(bank, 7);
    EXPECT_EQ(location, 9);
    ASSERT_EQ(brom4.ConvertLocation(CTag("vsmp"), 1, guitar, 6, 9, bank, location), 0);
    EXPECT_EQ(bank, 7);
    EXPECT_EQ(location, -1);
    const int32_t strings5 = static_cast<int32_t>(MakeCategoryKey(9, 5));
    ASSERT_EQ(brom4.ConvertLocation(CTag("vsmp"), 1, strings5, 25, -1, bank, location), 0);
    EXPECT_EQ(bank, 25);
    EXPECT_EQ(location, -1);
    // The same sample with a second argument of 2 instead of 1 is refused.
    EXPECT_EQ(brom4.ConvertLocation(CTag("vsmp"), 2, guitar, 6, 9, bank, location), 1);

    // Brom 3 needs OS 225 and 1904 in the third argument together; the next two lines lower one of
    // them at a time, and either is enough to turn the answer to false.
    EXPECT_TRUE(brom3.IsSampleEditorCompatible());
    EXPECT_FALSE(CBrom3(Caps(38, 224, 1904)).IsSampleEditorCompatible());
    EXPECT_FALSE(CBrom3(Caps(38, 225, 1903)).IsSampleEditorCompatible());
    EXPECT_TRUE(CBrom2(Caps(33, 0, 0)).IsSampleEditorCompatible());
    EXPECT_FALSE(CBrom(Caps(3, 500)).IsSampleEditorCompatible());
    for (uint32_t v = 2; v <= 6; ++v)
        EXPECT_EQ(brom3.IsContentVersionSupported(v), v >= 3 && v <= 5) << v;
    brom3.SetContentVersion(5);
    // Accepting an archive is not a test for equal versions: at content version 5 the model takes
    // 4 but not 5, and at version 3 it refuses 4.
    EXPECT_TRUE(brom3.AcceptsArchiveContentVersion(4));
    EXPECT_FALSE(brom3.AcceptsArchiveContentVersion(5));
    // This flag follows the content version: 0 at version 5 and 1 at version 3.
    EXPECT_EQ(brom3.GetDependencySupport().setDependenciesAfterBundle, 0u);
    brom3.SetContentVersion(3);
    EXPECT_FALSE(brom3.AcceptsArchiveContentVersion(4));
    EXPECT_TRUE(brom3.GetDependencySupport().hasDependencies);
    EXPECT_EQ(brom3.GetDependencySupport().setDependenciesAfterBundle, 1u);

    EXPECT_TRUE(brom3.NeedsConversion(ModelsTest::SLocalFile(L"vsmp")));
    EXPECT_FALSE(brom3.NeedsConversion(ModelsTest::SLocalFile(L"vsmp3")));
    // Replaces the file inspection with a fixed answer per path: v8 gives kind 1, v40 gives 4 and
    // other paths give 2, so no real library files are needed.
    SetLibraryPeek([](const wxString& path) {
        SLibraryPeek peek;
        peek.formatKind = path == L"v8" ? 1 : path == L"v40" ? 4 : 2;
        return peek;
    });
    // Brom 4 weighs extension and inspected kind together. A vsmp file needs conversion with kind
    // 1 but not with kind 2, and kind 4 needs it as vsmp3 but not as vsmp4.
    EXPECT_TRUE(brom4.NeedsConversion(ModelsTest::SLocalFile(L"vsmp", L"v8")));
    EXPECT_TRUE(brom4.NeedsConversion(ModelsTest::SLocalFile(L"vsmp3", L"v40")));
    EXPECT_FALSE(brom4.NeedsConversion(ModelsTest::SLocalFile(L"vsmp", L"v11")));
    EXPECT_FALSE(brom4.NeedsConversion(ModelsTest::SLocalFile(L"vsmp4", L"v40")));
    // The replacement is not tied to a model, so it must be removed here or later tests would get
    // these fixed answers.
    SetLibraryPeek(nullptr);
}

TEST(Brom, PianoBankHookIsRegisteredAndDiesWithTheModel)
{
    ModelsTest::SPartitionList list;
    list.names = {L"Piano (Native)", L"Piano", L"Unknown", L"Samp Lib"};

    auto plain = std::make_unique<CBrom3>(Caps(38, 300, 2000, 7, 2));
    plain->SetHardwareValue(2);
    plain->OrderPartitions(list);
    EXPECT_TRUE(list.hooks.empty());
    // Positions follow the list passed to OrderPartitions. Comparing addresses proves that
    // position 1 is the model's own Piano partition and not a copy; a name the model does not know
    // yields a partition with an empty name.
    EXPECT_EQ(&plain->GetPartition(1), &plain->FindPartition(L"Piano"));
    EXPECT_EQ(plain->GetPartition(2).GetName(), L"");

    auto renaming = std::make_unique<CBrom3>(Caps(38, 300, 2000, 7, 4));
    renaming->SetHardwareValue(4);
    ASSERT_TRUE(renaming->RenamesPianoBanks());
    renaming->OrderPartitions(list);
    ASSERT_EQ(list.hooks.size(), 1u);
    // The hook is stored under the position of Piano in the list, which is 1 here.
    ASSERT_EQ(list.hooks.begin()->first, 1u);
    {
        // The inner scope matters: lock returns an owning pointer, and if it were still alive at
        // the reset below, the hook would survive and the expiry check would fail.
        const auto hook = list.hooks[1].lock();
        ASSERT_NE(hook, nullptr);
        ModelsTest::SBankNames info;
        hook->OnPartitionInfo(info);
        EXPECT_EQ(info.names[3], L"Clav");
        EXPECT_EQ(info.names[5], L"Misc");
        // Two entries in total, so banks other than 3 and 5 get no new name.
        EXPECT_EQ(info.names.size(), 2u);
    }
    // Changing the current product deletes the model: the partition's hook is gone with it.
    renaming.reset();
    EXPECT_TRUE(list.hooks[1].expired());
    EXPECT_EQ(list.hooks[1].lock(), nullptr);
}
