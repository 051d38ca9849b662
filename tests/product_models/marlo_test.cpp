// Marlo models.
#include "model_fakes.h"

#include "kestor/product/checks.h"
#include "kestor/product/models_marlo.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Kestor::Product;
using Kestor::FileStream::CTag;
using ModelsTest::Caps;

// Checks partition lists and naming for the Marlo models. The Marlo 3 variants share one base
// list, with only the entries that depend on the OS version replaced.
TEST(Marlo, ModelTable)
{
    // Entries 4 (Piano) and 6 (Samp Lib) are replaced by index below, so inserting or reordering
    // lines here means changing those indexes too.
    const std::vector<std::string> marlo3 = {"Live|8|file|vmli",
                                             "Native (Piano)|13|file|*",
                                             "Native (Samp Lib)|13|file|*",
                                             "Organ Presets|11|preset|vmop",
                                             "Piano|0|piano|vbp",
                                             "Program|2|program|vmpg",
                                             "Samp Lib|1|sample|vsmp:0-299",
                                             "System|9|file|vmsy"};
    // 311/364 is the first version whose sample limit is 299, which is why entry 6 of the base
    // list can stay as it is.
    CMarlo3 m3(Caps(7, 311, 364));
    auto expected = marlo3;
    expected[4] = "Piano|0|piano|vklt:400-599";
    EXPECT_EQ(ModelsTest::DescribePartitions(m3), expected);
    // The text is formed from the version range: 400 to 599 covers major versions 4 and 5.
    EXPECT_EQ(m3.FindPartition(L"Piano").m_fileSpecs[0].GetDescription(), L"4.x or 5.x");

    CMarlo3_PreVKLTv5 old(Caps(7, 206, 100));
    // The working copy still holds the previous Piano entry, so both version-dependent entries are
    // set again before the next comparison.
    expected[4] = "Piano|0|piano|vklt:400-499";
    expected[6] = "Samp Lib|1|sample|vsmp:0-199";
    EXPECT_EQ(ModelsTest::DescribePartitions(old), expected);
    EXPECT_EQ(old.GetMinOsVersion(), 100u);
    EXPECT_EQ(old.GetRecommendedOsVersion(), 206u);
    // This variant ends at 206, which is also its recommended version; the other models in these
    // tests that report a limit at all use OS_VERSION_NONE.
    EXPECT_EQ(old.GetMaxOsVersion(), 206u);
    EXPECT_TRUE(old.FindPartition(L"Piano").m_current);
    EXPECT_FALSE(old.FindPartition(L"Live").m_inBackup);
    EXPECT_FALSE(old.FindPartition(L"System").m_inBackup);
    EXPECT_TRUE(old.FindPartition(L"Organ Presets").m_locationBased);
    EXPECT_EQ(old.GetBackupExtension(), L"vmb");

    CMarlo3HP hp(Caps(11, 313, 132));
    // The HP model has its own name but shares the backup description of the plain Marlo 3.
    EXPECT_EQ(hp.GetName(), L"Vesk Marlo 3 HP");
    EXPECT_EQ(hp.GetBackupDescription(), L"Vesk Marlo 3 Backup");
    // The HP model has its own threshold for samples up to version 299: 313/132, with 131 still at
    // 199.
    EXPECT_EQ(hp.FindPartition(L"Samp Lib").m_fileSpecs[0].GetMaxVersion(), 299);
    EXPECT_EQ(CMarlo3HP(Caps(11, 313, 131)).FindPartition(L"Samp Lib").m_fileSpecs[0].GetMaxVersion(), 199);
    EXPECT_EQ(CMarlo3(Caps(7, 311, 363)).FindPartition(L"Samp Lib").m_fileSpecs[0].GetMaxVersion(), 199);
    // A high build does not make up for a lower OS version: 310/999 stays at 199.
    EXPECT_EQ(CMarlo3(Caps(7, 310, 999)).FindPartition(L"Samp Lib").m_fileSpecs[0].GetMaxVersion(), 199);

    // The last Caps argument selects the Marlo 4 variant and with it the backup naming: 1 gives
    // the 4D texts, while 2 gives the extension vm4b and 3 the 4SW/HP description.
    CMarlo4 m4(Caps(35, 119, 204, 0, 1));
    EXPECT_EQ(ModelsTest::DescribePartitions(m4),
              (std::vector<std::string>{"Live|8|file|vm4l", "Piano|0|piano|vklt:500-599",
                                        "Piano (Native)|13|file|*", "Program|2|program|vm4p",
                                        "Samp Lib|1|sample|vsmp:0-299", "Samp Lib (Native)|13|file|*",
                                        "Settings|9|file|vm4s"}));
    EXPECT_EQ(m4.GetBackupExtension(), L"vm4db");
    EXPECT_EQ(m4.GetBackupDescription(), L"Vesk Marlo 4D Backup");
    EXPECT_EQ(CMarlo4(Caps(35, 119, 204, 0, 2)).GetBackupExtension(), L"vm4b");
    EXPECT_EQ(CMarlo4(Caps(35, 119, 204, 0, 3)).GetBackupDescription(), L"Vesk Marlo 4SW/HP Backup");
    // Marlo 4 programs have a single slot that serves pianos and samples alike, where Kelt 2 has
    // one for each.
    EXPECT_EQ(ModelsTest::SlotTexts(m4.FindPartition(L"Program")),
              (std::vector<std::string>{"Piano/Samp Lib"}));
    EXPECT_EQ(m4.FindPartition(L"Program").GetBundleExtension(), L"vm4pb");

    CMarlo6 m6(Caps(41, 250, 700));
    EXPECT_EQ(ModelsTest::DescribePartitions(m6),
              (std::vector<std::string>{"E2P FFS|13|file|*", "Live|8|file|vm6l", "Pedal (Native)|13|file|*",
                                        "Piano|0|piano|vklt:500-599,vklt:600-699", "Piano (Native)|13|file|*",
                                        "Piano Pedal|10|file|vpdl", "Program|2|program|vm6p",
                                        "Samp Lib|1|sample|vsmp3:300-399", "Samp Lib (Native)|13|file|*",
                                        "Settings|9|file|vm6t"}));
    EXPECT_EQ(m6.FindPartition(L"Piano Pedal").m_checks[0].GetResultCode(), 4);
    EXPECT_EQ(m6.FindPartition(L"Program").GetCategoryName(23), L"EPiano1");
}

// Checks the versions at which partitions change, with values directly on both sides of each step.
TEST(Marlo, VersionThresholds)
{
    // The second Piano spec arrives at OS 145 on Marlo 5 and at 121 on Marlo 6.
    EXPECT_EQ(CMarlo5(Caps(39, 144)).FindPartition(L"Piano").m_fileSpecs.GetCount(), 1u);
    EXPECT_EQ(CMarlo5(Caps(39, 145)).FindPartition(L"Piano").m_fileSpecs.GetCount(), 2u);
    EXPECT_EQ(CMarlo6(Caps(41, 120)).FindPartition(L"Piano").m_fileSpecs.GetCount(), 1u);
    EXPECT_EQ(CMarlo6(Caps(41, 121)).FindPartition(L"Piano").m_fileSpecs.GetCount(), 2u);
    // Sample categories need 101/379; build 378 is too low, and build 999 does not help on OS 100.
    EXPECT_TRUE(CMarlo5(Caps(39, 101, 379)).FindPartition(L"Samp Lib").m_hasCategories);
    EXPECT_FALSE(CMarlo5(Caps(39, 101, 378)).FindPartition(L"Samp Lib").m_hasCategories);
    EXPECT_FALSE(CMarlo5(Caps(39, 100, 999)).FindPartition(L"Samp Lib").m_hasCategories);

    // The fourth Caps argument decides whether Set List is shown: 8 keeps it hidden, 9 reveals it.
    // The model is a named variable because the reference taken next points into it.
    CMarlo5 ft8(Caps(39, 140, 400, 8));
    // A hidden partition can still be found by name, so callers have to look at m_hidden
    // themselves. It has no bundle kind and no slots.
    SPartition& hidden = ft8.FindPartition(L"Set List");
    EXPECT_TRUE(hidden.m_hidden);
    EXPECT_EQ(hidden.GetBundleKind(), 0);
    EXPECT_EQ(hidden.GetNaming().slotCount, 0u);
    CMarlo5 ft9(Caps(39, 140, 400, 9));
    SPartition& setList = ft9.FindPartition(L"Set List");
    EXPECT_FALSE(setList.m_hidden);
    EXPECT_EQ(setList.GetBundleDescription(), L"Song Bundle");
    EXPECT_EQ(setList.GetBundleExtension(), L"vm5tbundle");
    // A song holds four programs, which is why Program names "song" as its user below.
    EXPECT_EQ(ModelsTest::SlotTexts(setList),
              (std::vector<std::string>{"Program A", "Program B", "Program C", "Program D"}));
    EXPECT_EQ(setList.GetNaming().slotWord, L"Program");
    EXPECT_EQ(ft9.FindPartition(L"Program").GetNounA(), L"song");
    // The category list has ten entries even though HasCategories is false, so the two have to be
    // asked separately.
    EXPECT_FALSE(ft9.FindPartition(L"Program").HasCategories());
    EXPECT_EQ(ft9.FindPartition(L"Program").GetCategoryList().size(), 10u);

    // Both parts of 215/607 are needed; one less in either is refused. Marlo 3 has no such limit
    // and passes at 0/0.
    EXPECT_FALSE(CMarlo6(Caps(41, 214, 607)).IsSampleEditorCompatible());
    EXPECT_FALSE(CMarlo6(Caps(41, 215, 606)).IsSampleEditorCompatible());
    EXPECT_TRUE(CMarlo6(Caps(41, 215, 607)).IsSampleEditorCompatible());
    EXPECT_TRUE(CMarlo3(Caps(7, 0, 0)).IsSampleEditorCompatible());
}

// Checks which model, if any, the factory functions choose for given capabilities, and the OS
// versions they report as supported.
TEST(Marlo, VariantsAndSupportedVersions)
{
    // OS 249 yields the variant whose limit is 206, and 250 yields the one without a limit. Result
    // 2 refuses the version, as with 99/5, and 1 refuses the Caps value 11. The pair 1/1 is
    // accepted, but 1/2 is not.
    struct SCase {
        SCaps caps;
        uint32_t result;
        uint32_t maxOs; // 0: no model
    } cases[] = {
        {Caps(7, 250), 0, OS_VERSION_NONE},        {Caps(7, 249), 0, 206}, {Caps(7, 99, 5), 2, 0},
        {Caps(7, 1, 1), 0, OS_VERSION_NONE},       {Caps(7, 1, 2), 2, 0},  {Caps(11, 300), 1, 0},
        {Caps(7, 0xEFFFFFFF), 0, OS_VERSION_NONE},
    };
    for (const SCase& c : cases) {
        // Declared inside the loop, so a refused case cannot pass with the model of the case
        // before it.
        std::unique_ptr<CProductBase> model;
        EXPECT_EQ(CreateMarlo3Variant(c.caps, model), c.result) << c.caps.osVersion;
        // A null model is turned into 0 to match the table, which checks both the refusal and the
        // chosen variant in one comparison.
        EXPECT_EQ(model ? model->GetMaxOsVersion() : 0u, c.maxOs) << c.caps.osVersion;
    }
    uint32_t min = 0, recommended = 0;
    // The function answers for 7 but not for 11, although a Marlo 3 HP class exists for that
    // value.
    EXPECT_FALSE(GetMarlo3SupportedOsVersions(11, min, recommended));
    ASSERT_TRUE(GetMarlo3SupportedOsVersions(7, min, recommended));
    EXPECT_EQ(min, 100u);
    EXPECT_EQ(recommended, 314u);

    std::unique_ptr<CProductBase> model;
    // 0 and 4 lie just outside the known hardware values 1 to 3. Both are refused without touching
    // the pointer.
    for (uint32_t hardware : {0u, 4u})
        EXPECT_EQ(CreateMarlo4(Caps(35, 120, 1, 0, hardware), model), 1u);
    EXPECT_EQ(model, nullptr);
    EXPECT_EQ(CreateMarlo4(Caps(35, 120, 1, 0, 2), model), 0u);
    // The cast checks the concrete class, which the return code alone does not show.
    EXPECT_NE(dynamic_cast<CMarlo4*>(model.get()), nullptr);
}

// Runs SetHardwareValue with values 0 to 4 on each model. The accepted sets differ: Marlo 3 HP
// knows only 3, whereas Marlo 5 and 6 start at 0.
TEST(Marlo, KeysByHardwareValue)
{
    // Result, lowest, highest for values 0 to 4; a value the model does not know keeps the keys 0.
    struct SRow {
        // The Marlo 4 row passes hardware 1 in its Caps, yet its keys stay 0 when value 0 is
        // refused; the range comes from SetHardwareValue, not from the constructor.
        std::function<std::unique_ptr<CProductBase>()> make;
        uint32_t expected[5][3];
    } rows[] = {
        {[] { return std::make_unique<CMarlo3>(Caps(7, 300)); },
         {{5, 0, 0}, {0, 36, 96}, {0, 29, 101}, {5, 0, 0}, {5, 0, 0}}},
        {[] { return std::make_unique<CMarlo3HP>(Caps(11, 300)); },
         {{5, 0, 0}, {5, 0, 0}, {5, 0, 0}, {0, 29, 101}, {5, 0, 0}}},
        {[] { return std::make_unique<CMarlo4>(Caps(35, 300, 1, 0, 1)); },
         {{5, 0, 0}, {0, 36, 96}, {0, 29, 101}, {0, 29, 101}, {5, 0, 0}}},
        {[] { return std::make_unique<CMarlo5>(Caps(39, 300)); },
         {{0, 36, 96}, {0, 29, 101}, {0, 29, 101}, {5, 0, 0}, {5, 0, 0}}},
        {[] { return std::make_unique<CMarlo6>(Caps(41, 300)); },
         {{0, 28, 100}, {0, 28, 100}, {0, 36, 96}, {5, 0, 0}, {5, 0, 0}}},
    };
    for (const SRow& row : rows) {
        for (uint32_t value = 0; value < 5; ++value) {
            // Built anew for each value, since an accepted value would leave its keys behind for
            // the next refused one.
            const auto model = row.make();
            EXPECT_EQ(model->SetHardwareValue(value), row.expected[value][0]) << model->GetName() << value;
            EXPECT_EQ(model->GetLowestKey(), row.expected[value][1]) << model->GetName() << value;
            EXPECT_EQ(model->GetHighestKey(), row.expected[value][2]) << model->GetName() << value;
        }
    }
}

// Checks the mapping of old piano banks and the text form of locations for the Marlo models.
TEST(Marlo, PianoBankMapsAndLocations)
{
    CMarlo3 m3(Caps(7, 300));
    CMarlo3HP hp(Caps(11, 300));
    CMarlo4 m4(Caps(35, 300, 1, 0, 1));
    CMarlo5 m5(Caps(39, 300));
    CMarlo6 m6(Caps(41, 300));
    // Old banks -1, 0 to 8, 14, 15, 16: the new bank per model.
    const int32_t oldBanks[] = {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 14, 15, 16};
    // Shared by Marlo 3, 3 HP and 4. Marlo 5 differs at old banks 3 and 7, giving 2 and 5 in place
    // of 3 and 4.
    const int32_t m34[] = {3, 3, 0, 2, 3, 4, 0, 1, 4, 3, 3, 3, 3};
    const int32_t m5Banks[] = {3, 3, 0, 2, 2, 4, 0, 1, 5, 3, 3, 3, 3};
    // Marlo 6 falls back to bank 4 instead of 3, and old bank 15 has a place of its own, bank 5.
    const int32_t m6Banks[] = {4, 4, 0, 2, 2, 3, 0, 1, 3, 4, 4, 5, 4};
    struct {
        CPianoBankModel* model;
        const int32_t* banks;
    } columns[] = {{&m3, m34}, {&hp, m34}, {&m4, m34}, {&m5, m5Banks}, {&m6, m6Banks}};
    for (const auto& column : columns) {
        for (std::size_t i = 0; i < std::size(oldBanks); ++i) {
            int32_t bank = -9, location = -9;
            // The second argument alternates between 1 and 2, so both accepted values are covered
            // in one pass. ASSERT stops before unwritten outputs are compared.
            ASSERT_EQ(column.model->ConvertLocation(CTag("vklt"), 1 + static_cast<int32_t>(i % 2), 0,
                                                    oldBanks[i], -1, bank, location),
                      0);
            EXPECT_EQ(bank, column.banks[i]) << column.model->GetName() << " bank " << oldBanks[i];
            // A location of -1 is passed on unchanged, as ordinary locations are.
            EXPECT_EQ(location, -1);
        }
        int32_t bank = -9, location = -9;
        // Two refusals: 0 as the second argument for a piano file, and a vsmp file, which these
        // models do not map.
        EXPECT_EQ(column.model->ConvertLocation(CTag("vklt"), 0, 0, 1, 1, bank, location), 1);
        EXPECT_EQ(column.model->ConvertLocation(CTag("vsmp"), 1, 0, 1, 1, bank, location), 1);
        // A refused call leaves the output as it was.
        EXPECT_EQ(bank, -9);
    }

    // Marlo 3 has two locations to a bank, the others four. Location 109 is 109 / 2 = 54 remainder
    // 1, so "55B"; 109 / 4 = 27 remainder 1, so "28:2" on Marlo 4 and "282" on Marlo 6.
    struct SLocation {
        uint32_t location;
        const wchar_t* m3;
        const wchar_t* m4;
        const wchar_t* m6;
        const wchar_t* m5Sample;
    } locations[] = {{0, L"1A", L"01:1", L"11", L"1"},      {1, L"1B", L"01:2", L"12", L"2"},
                     {3, L"2B", L"01:4", L"14", L"4"},      {4, L"3A", L"02:1", L"21", L"5"},
                     {5, L"3B", L"02:2", L"22", L"6"},      {7, L"4B", L"02:4", L"24", L"8"},
                     {9, L"5B", L"03:2", L"32", L"10"},     {98, L"50A", L"25:3", L"253", L"99"},
                     {99, L"50B", L"25:4", L"254", L"A0"},  {108, L"55A", L"28:1", L"281", L"A9"},
                     {109, L"55B", L"28:2", L"282", L"B0"}, {120, L"61A", L"31:1", L"311", L"C1"}};
    // Samples are numbered from 1, and from 100 on a letter stands for the leading digits: 99
    // becomes 100, shown as "A0", and 358 becomes 359, shown as "Z9". After Z the letters run out,
    // so 359 is printed as plain "360".
    EXPECT_EQ(m5.FindPartition(L"Samp Lib").FormatLocation(358), L"Z9");
    EXPECT_EQ(m5.FindPartition(L"Samp Lib").FormatLocation(359), L"360");
    for (const SLocation& l : locations) {
        EXPECT_EQ(m3.FindPartition(L"Program").FormatLocation(l.location), l.m3);
        // The HP model uses the Marlo 4 layout, not that of the Marlo 3 it shares its backup
        // naming with.
        EXPECT_EQ(hp.FindPartition(L"Program").FormatLocation(l.location), l.m4);
        EXPECT_EQ(m4.FindPartition(L"Program").FormatLocation(l.location), l.m4);
        EXPECT_EQ(m6.FindPartition(L"Program").FormatLocation(l.location), l.m6);
        EXPECT_EQ(m5.FindPartition(L"Samp Lib").FormatLocation(l.location), l.m5Sample);
    }
}

// Compares feature flags across three models, so a default changed in shared code shows up in the
// models that rely on it.
TEST(Marlo, CapabilitiesAndContentVersions)
{
    CMarlo3 m3(Caps(7, 300));
    CMarlo5 m5(Caps(39, 300));
    CMarlo6 m6(Caps(41, 300));
    EXPECT_TRUE(m3.IsContentVersionSupported(0));
    EXPECT_FALSE(m3.IsContentVersionSupported(1));
    EXPECT_TRUE(m5.IsContentVersionSupported(1));
    EXPECT_FALSE(m5.IsContentVersionSupported(2));
    // Marlo 6 accepts content version 1 alone; unlike Marlo 3 it refuses 0.
    EXPECT_FALSE(m6.IsContentVersionSupported(0));
    EXPECT_TRUE(m6.IsContentVersionSupported(1));
    EXPECT_FALSE(m6.IsContentVersionSupported(2));
    EXPECT_FALSE(m3.HasUniqueFileNames());
    EXPECT_TRUE(m5.HasUniqueFileNames());
    EXPECT_FALSE(m5.SupportsFileConversion());
    EXPECT_TRUE(m6.SupportsFileConversion());
    EXPECT_FALSE(m3.GetDependencySupport().hasDependencies);
    EXPECT_TRUE(m5.GetDependencySupport().hasDependencies);
    // Marlo 5 and 6 differ in whether dependencies are set after the bundle, which affects the
    // order of a transfer.
    EXPECT_EQ(m5.GetDependencySupport().setDependenciesAfterBundle, 1u);
    EXPECT_EQ(m6.GetDependencySupport().setDependenciesAfterBundle, 0u);
    // Marlo 6 converts the older vsmp files but takes vsmp3 and vsmp4 as they are. Marlo 5 accepts
    // vsmp directly, so it has nothing to convert.
    EXPECT_TRUE(m6.NeedsConversion(ModelsTest::SLocalFile(L"vsmp")));
    EXPECT_FALSE(m6.NeedsConversion(ModelsTest::SLocalFile(L"vsmp3")));
    EXPECT_FALSE(m6.NeedsConversion(ModelsTest::SLocalFile(L"vsmp4")));
    EXPECT_FALSE(m5.NeedsConversion(ModelsTest::SLocalFile(L"vsmp")));
    // Marlo 5 is its own converter. The cast selects its IConvert base, whose address is what
    // GetConverter returns.
    EXPECT_EQ(&m5.GetConverter(), static_cast<Kestor::FileStream::IConvert*>(&m5));
    // Marlo 6 refuses restores of another content version with the base message.
    m6.SetContentVersion(1);
    // The instrument was set to version 1 above, so an archive of version 0 is refused with 1.
    EXPECT_EQ(m6.CheckBackupContentVersion(0, L"/nonexistent", 0), 1u);
    // Read after the call that produces it. Only this part of the text is matched, so the wording
    // around it may change.
    EXPECT_NE(m6.GetCheckMessage().Find(L"archive is v0, instrument is v1"), wxNOT_FOUND);
}
