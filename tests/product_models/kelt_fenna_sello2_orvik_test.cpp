// Kelt, Fenna (Quor A1), Sello 2 and Orvik models.
#include "model_fakes.h"

#include "kestor/product/categories.h"
#include "kestor/product/checks.h"
#include "kestor/product/models_fenna.h"
#include "kestor/product/models_kelt.h"
#include "kestor/product/models_orvik.h"
#include "kestor/product/models_sello.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Kestor::Product;
using Kestor::FileStream::CTag;
using ModelsTest::Caps;

// Each row builds one model for a fixed OS version and build, then compares its identity, OS
// limits, backup naming, key range and full partition list. The OS versions matter because some
// partition specs depend on them: the Kelt 3 row uses 123, where Piano accepts two version ranges,
// and 122 would give only one.
TEST(KeltFennaSello2, ModelTable)
{
    struct SRow {
        // A factory rather than a finished object lets rows of different classes share one table,
        // and each model is built only when its row runs.
        std::function<std::unique_ptr<CProductBase>()> make;
        const char* name;
        uint32_t minOs, recommendedOs;
        const char* backupExtension;
        const char* backupDescription;
        // Zero means the constructor sets no key range. Kelt 2, 4 and 5 get theirs later through
        // SetHardwareValue, while Quor A1 and Sello 2 have theirs from the start.
        uint32_t lowKey, highKey;
        // One string per partition: name, number, kind and accepted file specs.
        // "Piano|0|piano|vklt:500-599" takes tag vklt with versions 500 to 599. The entries are in
        // name order, and a new one has to be put at its sorted place.
        std::vector<std::string> partitions;
    } rows[] = {
        {[] { return std::make_unique<CKelt>(Caps(32, 148)); },
         "Vesk Kelt",
         100,
         148,
         "vkb",
         "Vesk Kelt Backup",
         0,
         0,
         {"Live|8|file|vkli", "Pedal (Native)|13|file|*", "Piano|0|piano|vklt:500-599",
          "Piano (Native)|13|file|*", "Program|2|program|vkpg", "System|9|file|vksy"}},
        {[] { return std::make_unique<CKelt2>(Caps(34, 117, 222)); },
         "Vesk Kelt 2",
         100,
         120,
         "vk2b",
         "Vesk Kelt 2 Backup",
         0,
         0,
         {"Live|8|file|vk2l", "Piano|0|piano|vklt:500-599", "Piano (Native)|13|file|*",
          "Piano Pedal|10|file|vpdl", "Piano Pedal (Native)|13|file|*", "Program|2|program|vk2p",
          "Samp Lib|1|sample|vsmp:0-299", "Samp Lib (Native)|13|file|*", "Settings|9|file|vk2s"}},
        {[] { return std::make_unique<CKelt3>(Caps(40, 123)); },
         "Vesk Kelt 3",
         100,
         122,
         "vk3b",
         "Vesk Kelt 3 Backup",
         0,
         0,
         {"Live|8|file|vk3l", "Piano|0|piano|vklt:500-599,vklt:600-699", "Piano (Native)|13|file|*",
          "Piano Pedal|10|file|vpdl", "Piano Pedal (Native)|13|file|*", "Program|2|program|vk3p",
          "Samp Lib|1|sample|vsmp:0-299", "Samp Lib (Native)|13|file|*", "Settings|9|file|vk3s"}},
        {[] { return std::make_unique<CKelt4>(Caps(42, 103)); },
         "Vesk Kelt 4",
         250,
         250,
         "vk4b",
         "Vesk Kelt 4 Backup",
         0,
         0,
         {"E2P FFS|13|file|*", "Live|8|file|vk4l", "Pedal (Native)|13|file|*",
          "Piano|0|piano|vklt:500-599,vklt:600-699", "Piano (Native)|13|file|*", "Piano Pedal|10|file|vpdl",
          "Program|2|program|vk4p", "Samp Lib|1|sample|vsmp3:300-399", "Samp Lib (Native)|13|file|*",
          "Settings|9|file|vk4t"}},
        {[] { return std::make_unique<CKelt5>(Caps(45, 100)); },
         "Vesk Kelt 5",
         100,
         100,
         "vk5b",
         "Vesk Kelt 5 Backup",
         0,
         0,
         {"E2P FFS|13|file|*", "Live|8|file|vk5l", "Pedal (Native)|13|file|*",
          "Piano|0|piano|vklt:500-599,vklt:600-699", "Piano (Native)|13|file|*", "Piano Pedal|10|file|vpdl",
          "Program|2|program|vk5p", "Samp Lib|1|sample|vsmp4:400-499", "Samp Lib (Native)|13|file|*",
          "Settings|9|file|vk5t"}},
        {[] { return std::make_unique<CFenna>(Caps(37, 134)); },
         "Vesk Quor A1",
         100,
         134,
         "vqab",
         "Vesk Quor A1 Backup",
         36,
         84,
         {"Performance|3|performance|vqap", "Program|2|program|vqas", "Settings|9|file|vqat"}},
        {[] { return std::make_unique<CSello2>(Caps(44, 85, 0)); },
         "Vesk Sello 2",
         80,
         100,
         "vs2b",
         "Vesk Sello 2 Backup",
         36,
         96,
         {"E2P FFS|13|file|*", "Live|8|file|vs2l", "Program|3|program|vs2p",
          "Samp Lib|1|sample|vsmp3:300-399", "Samp Lib (Native)|13|file|*", "Settings|9|file|vs2s"}},
        {[] { return std::make_unique<CSello2>(Caps(44, 84, 374)); },
         "Vesk Sello 2",
         80,
         100,
         "vs2b",
         "Vesk Sello 2 Backup",
         36,
         96,
         {"E2P FFS|13|file|*", "Live|8|file|vs2l", "Program|3|program|vs2p",
          "Samp Lib|1|sample|vsmp3:300-399", "Samp Lib (Native)|13|file|*", "Settings|9|file|vs2s",
          "Transient|13|file|vsmp3"}},
        {[] { return std::make_unique<COrvik2>(Caps(9, 100)); },
         "Vesk Orvik2",
         100,
         132,
         "vob",
         "Vesk Orvik2 Backup",
         0,
         0,
         {"Live|8|file|voli", "Pipe|12|file|vpip", "Pipe (Native)|13|file|", "Program|2|program|vopg",
          "System|9|file|vosy"}},
        {[] { return std::make_unique<COrvik2D>(Caps(12, 100)); },
         "Vesk Orvik2D",
         100,
         112,
         "vo2b",
         "Vesk Orvik2D Backup",
         0,
         0,
         {"Live|8|file|vo2l", "Pipe|12|file|vpip", "Pipe (Native)|13|file|", "Program|2|program|vo2p",
          "System|9|file|vo2s"}},
    };
    for (const SRow& row : rows) {
        const auto model = row.make();
        // Adds the model name to a failure message. Both Sello 2 rows carry the same name; the one
        // that expects a Transient partition is the 84/374 row.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(model->GetName(), row.name);
        EXPECT_EQ(model->GetMinOsVersion(), row.minOs);
        EXPECT_EQ(model->GetRecommendedOsVersion(), row.recommendedOs);
        // None of these models has an upper OS limit, so the expectation is a constant and not a
        // column of the table.
        EXPECT_EQ(model->GetMaxOsVersion(), OS_VERSION_NONE);
        EXPECT_EQ(model->GetBackupExtension(), row.backupExtension);
        EXPECT_EQ(model->GetBackupDescription(), row.backupDescription);
        EXPECT_EQ(model->GetLowestKey(), row.lowKey);
        EXPECT_EQ(model->GetHighestKey(), row.highKey);
        // Whole vectors are compared, so a missing, extra or reordered partition fails as well as
        // a changed one.
        EXPECT_EQ(ModelsTest::DescribePartitions(*model), row.partitions);
    }
}

// Probes both sides of the points where OS version and build change what a model offers, so an
// off-by-one in a threshold shows up here.
TEST(KeltFennaSello2, VersionThresholdsAndVariants)
{
    // Takes a const reference so that a temporary model can be passed; it lives until the end of
    // the full expression, which is long enough to read the limit of the first file spec.
    auto maxSampleVersion = [](const CProductBase& model) {
        return model.GetPartitionMap().at(L"Samp Lib")->m_fileSpecs[0].GetMaxVersion();
    };
    // The limit rises from 199 to 299 at 117/222. Build 300 on OS 116 does not reach it, so the
    // build counts only once the OS version is high enough.
    EXPECT_EQ(maxSampleVersion(CKelt2(Caps(34, 116, 300))), 199);
    EXPECT_EQ(maxSampleVersion(CKelt2(Caps(34, 117, 221))), 199);
    EXPECT_EQ(maxSampleVersion(CKelt2(Caps(34, 117, 222))), 299);
    // One version below the OS used in the model table, both models drop to a single Piano spec:
    // Kelt 3 gains the second at 123, Kelt 4 at 103.
    EXPECT_EQ(CKelt3(Caps(40, 122)).FindPartition(L"Piano").m_fileSpecs.GetCount(), 1u);
    EXPECT_EQ(CKelt4(Caps(42, 102)).FindPartition(L"Piano").m_fileSpecs.GetCount(), 1u);

    std::unique_ptr<CProductBase> model;
    // A refused version returns 2 and leaves the pointer null. This has to run first, because the
    // later calls fill the same pointer.
    EXPECT_EQ(CreateKelt2(Caps(34, 99, 500), model), 2u);
    EXPECT_EQ(model, nullptr);
    // The pair 1/1 is accepted although 1 lies below the minimum OS of 100, so creation is not a
    // plain comparison with that minimum.
    EXPECT_EQ(CreateKelt2(Caps(34, 1, 1), model), 0u);
    EXPECT_NE(model, nullptr);
    // ASSERT stops the test on failure, since the next line dereferences the model.
    ASSERT_EQ(CreateKelt2(Caps(34, 0xEFFFFFFF, 0xEFFFFFFF), model), 0u);
    EXPECT_EQ(maxSampleVersion(*model), 299);

    // On OS 84 the build selects the bank configuration: up to 374 gives 0, 375 to 443 gives 1,
    // and 444 onwards gives 2. OS 85 gives 2 even with build 0.
    struct SConfig {
        uint32_t os, build, config;
    } configs[] = {{84, 374, 0}, {84, 375, 1}, {84, 443, 1}, {84, 444, 2}, {85, 0, 2}, {0xEFFFFFFF, 0, 2}};
    for (const SConfig& c : configs) {
        CSello2 sello2(Caps(44, c.os, c.build));
        EXPECT_EQ(sello2.GetSampLibBankConfig(), c.config) << c.os << "/" << c.build;
        // The Transient partition and location-based samples exclude each other: configuration 0
        // has the first, 1 and 2 have the second. For 84/443 the configuration is 1, so Transient
        // is absent and Samp Lib is location based.
        EXPECT_EQ(sello2.HasPartition(L"Transient"), c.config == 0);
        EXPECT_EQ(sello2.FindPartition(L"Samp Lib").m_locationBased, c.config != 0);
    }
    // Build 100 on OS 84 falls in configuration 0, the only one with a Transient partition to
    // inspect. That partition carries neither checks nor categories, unlike Samp Lib beside it.
    CSello2 config0(Caps(44, 84, 100));
    EXPECT_EQ(config0.FindPartition(L"Transient").m_checks.GetCount(), 0u);
    EXPECT_FALSE(config0.FindPartition(L"Transient").m_hasCategories);
    EXPECT_TRUE(config0.FindPartition(L"Samp Lib").m_hasCategories);

    // Kelt 4 becomes compatible at 215/283; one less in either the OS version or the build is
    // refused.
    EXPECT_FALSE(CKelt4(Caps(42, 214, 283)).IsSampleEditorCompatible());
    EXPECT_FALSE(CKelt4(Caps(42, 215, 282)).IsSampleEditorCompatible());
    EXPECT_TRUE(CKelt4(Caps(42, 215, 283)).IsSampleEditorCompatible());
    // Not every model decides this by version: Kelt is refused even at OS 200, while Kelt 2 is
    // accepted at OS 0.
    EXPECT_FALSE(CKelt(Caps(32, 200)).IsSampleEditorCompatible());
    EXPECT_TRUE(CKelt2(Caps(32, 0)).IsSampleEditorCompatible());
    EXPECT_FALSE(CFenna(Caps(37, 200)).IsSampleEditorCompatible());
    // Kelt 3 and Quor A1 accept content versions 0 and 1, Kelt 4 accepts 0 alone. Version 2 is
    // tried to show where the range ends.
    for (uint32_t v = 0; v < 3; ++v) {
        EXPECT_EQ(CKelt3(Caps(40, 100)).IsContentVersionSupported(v), v < 2);
        EXPECT_EQ(CFenna(Caps(37, 100)).IsContentVersionSupported(v), v < 2);
        EXPECT_EQ(CKelt4(Caps(42, 100)).IsContentVersionSupported(v), v == 0);
    }
}

// Covers partition properties that the one-line descriptions in the model table leave out: slots,
// bundles, categories, checks, nouns, backup flags and location texts.
TEST(KeltFennaSello2, PartitionDetails)
{
    CKelt2 kelt2(Caps(34, 117, 222));
    // Slot order is part of the expectation, as the texts are compared as a vector.
    EXPECT_EQ(ModelsTest::SlotTexts(kelt2.FindPartition(L"Program")),
              (std::vector<std::string>{"Piano", "Samp Lib"}));
    // The bundle extension here is the file extension plus "b": vk2p becomes vk2pb.
    EXPECT_EQ(kelt2.FindPartition(L"Program").GetBundleExtension(), L"vk2pb");
    EXPECT_FALSE(kelt2.FindPartition(L"Program").m_hasCategories);
    EXPECT_EQ(kelt2.FindPartition(L"Piano Pedal").m_checks.GetCount(), 2u);

    CKelt3 kelt3(Caps(40, 122));
    // The names are not purely alphabetical: "User" and "None" come at the end, and the comparison
    // depends on that order.
    EXPECT_EQ(
        ModelsTest::CategoryNames(kelt3.FindPartition(L"Program")),
        (std::vector<std::string>{"Clav/Hps", "EPiano1", "EPiano2", "Grand", "Upright", "User", "None"}));
    // A partition can hold a list of category names and still report that it has no categories, so
    // code must not infer one from the other.
    EXPECT_FALSE(kelt3.FindPartition(L"Program").HasCategories());
    EXPECT_TRUE(kelt3.FindPartition(L"Samp Lib").m_hasCategories);

    CKelt4 kelt4(Caps(42, 250));
    CKelt5 kelt5(Caps(45, 100));
    // Kelt 4 and Kelt 5 describe Piano Pedal with identical text, so their checks are looked at
    // separately here.
    EXPECT_EQ(kelt4.FindPartition(L"Piano Pedal").m_checks[0].GetResultCode(), 4);
    EXPECT_EQ(kelt5.FindPartition(L"Piano Pedal").m_checks.GetCount(), 3u);
    EXPECT_EQ(ModelsTest::SlotTexts(kelt5.FindPartition(L"Program")),
              (std::vector<std::string>{"Piano A", "Samp Lib A", "Piano B", "Samp Lib B"}));
    // Categories are looked up by number, and the numbers are not positions in a short list: 24 is
    // a valid one on Kelt 4.
    EXPECT_EQ(kelt5.FindPartition(L"Program").GetCategoryName(3), L"Percussion Tuned");
    EXPECT_EQ(kelt4.FindPartition(L"Program").GetCategoryName(24), L"EPiano2");

    // Locations count from 0 in banks of five. Location 12 is 12 / 5 = 2 with remainder 2: Kelt 2
    // prints "03:3", Kelt 4 "33" and Sello 2 "3:3", each adding one to both parts. Kelt 3 adds one
    // to the remainder only and prints "23".
    struct SLocation {
        uint32_t location;
        const wchar_t *vk2, *vk3, *vk4, *vs2;
    } locations[] = {{0, L"01:1", L"01", L"11", L"1:1"},  {4, L"01:5", L"05", L"15", L"1:5"},
                     {5, L"02:1", L"11", L"21", L"2:1"},  {9, L"02:5", L"15", L"25", L"2:5"},
                     {10, L"03:1", L"21", L"31", L"3:1"}, {12, L"03:3", L"23", L"33", L"3:3"}};
    CSello2 sello2(Caps(44, 100));
    for (const SLocation& l : locations) {
        EXPECT_EQ(kelt2.FindPartition(L"Program").FormatLocation(l.location), l.vk2);
        EXPECT_EQ(kelt3.FindPartition(L"Program").FormatLocation(l.location), l.vk3);
        EXPECT_EQ(kelt4.FindPartition(L"Program").FormatLocation(l.location), l.vk4);
        // Kelt 5 shares the Kelt 4 column, so a change to that format has to hold for both.
        EXPECT_EQ(kelt5.FindPartition(L"Program").FormatLocation(l.location), l.vk4);
        EXPECT_EQ(sello2.FindPartition(L"Program").FormatLocation(l.location), l.vs2);
    }
    EXPECT_EQ(ModelsTest::SlotTexts(sello2.FindPartition(L"Program")),
              (std::vector<std::string>{"Samp Lib A", "Samp Lib B", "Samp Lib C", "Samp Lib D"}));
    // The two nouns name the two ends of a link: Program points to a sample, and Samp Lib is used
    // by a program.
    EXPECT_EQ(sello2.FindPartition(L"Program").GetNounB(), L"sample");
    EXPECT_EQ(sello2.FindPartition(L"Samp Lib").GetNounA(), L"program");
    EXPECT_EQ(sello2.FindPartition(L"Program").GetCategoryList().size(), 19u);

    CFenna fenna(Caps(37, 100));
    // The bundle suffix differs between partitions: here the whole word "bundle" follows vqap,
    // whereas the Kelt 2 programs add a single "b".
    EXPECT_EQ(fenna.FindPartition(L"Performance").GetBundleExtension(), L"vqapbundle");
    EXPECT_EQ(fenna.FindPartition(L"Program").GetCategoryList().size(), 16u);
    // Addresses are compared, so this proves that Quor A1 uses the one shared default converter
    // and not merely an equal one.
    EXPECT_EQ(&fenna.GetConverter(), &Kestor::FileStream::IConvert::GetDefault());

    COrvik2 orvik(Caps(9, 100));
    COrvik2D orvikD(Caps(12, 100));
    // Both models describe this partition with an empty spec list, yet Orvik2 takes any file and
    // Orvik2D does not. With no spec to match, even vpip is turned down with result 4.
    EXPECT_TRUE(orvik.FindPartition(L"Pipe (Native)").m_acceptsAnyFile);
    EXPECT_FALSE(orvikD.FindPartition(L"Pipe (Native)").m_acceptsAnyFile);
    EXPECT_EQ(orvikD.FindPartition(L"Pipe (Native)").CheckExtension(L"vpip"), 4u);
    // Pipe belongs to the backup on Orvik2 but not on Orvik2D, another difference the partition
    // descriptions do not show.
    EXPECT_TRUE(orvik.FindPartition(L"Pipe").m_inBackup);
    EXPECT_FALSE(orvikD.FindPartition(L"Pipe").m_inBackup);
    EXPECT_FALSE(orvik.FindPartition(L"Live").m_inBackup);
    // As with Kelt 3, category names can be looked up although the partition reports no
    // categories.
    EXPECT_FALSE(orvik.FindPartition(L"Program").HasCategories());
    EXPECT_EQ(orvik.FindPartition(L"Program").GetCategoryName(26), L"Pipe");
    EXPECT_EQ(orvik.FindPartition(L"Pipe").m_checks.GetCount(), 2u);
}

// SetHardwareValue returns 0 for a known value and 5 for an unknown one, and may set the key
// range. Kelt 3 accepts all four values without setting keys, and Sello 2 reports 36 to 96 for
// each.
TEST(KeltFennaSello2, KeysByHardwareValue)
{
    struct SRow {
        std::function<std::unique_ptr<CProductBase>()> make;
        // A refused value does not imply an empty range. Kelt 2 refuses 2 and reports 0 to 0,
        // while Kelt 5 refuses 2 and still reports 21 to 108.
        uint32_t expected[4][3]; // values 0 to 3: result, lowest, highest
    } rows[] = {
        {[] { return std::make_unique<CKelt2>(Caps(34, 120)); },
         {{0, 28, 100}, {0, 28, 100}, {5, 0, 0}, {0, 21, 108}}},
        {[] { return std::make_unique<CKelt3>(Caps(40, 120)); },
         {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
        {[] { return std::make_unique<CKelt4>(Caps(42, 250)); },
         {{0, 21, 108}, {5, 21, 108}, {5, 21, 108}, {5, 21, 108}}},
        {[] { return std::make_unique<CKelt5>(Caps(45, 100)); },
         {{0, 21, 108}, {0, 28, 100}, {5, 21, 108}, {5, 21, 108}}},
        {[] { return std::make_unique<CSello2>(Caps(44, 100)); },
         {{0, 36, 96}, {0, 36, 96}, {0, 36, 96}, {0, 36, 96}}},
    };
    for (const SRow& row : rows) {
        for (uint32_t value = 0; value < 4; ++value) {
            // A new model for each value keeps the keys set by one value from showing up as the
            // result of the next.
            const auto model = row.make();
            // Name and value are printed without a gap, so "Vesk Kelt 23" means Kelt 2 with value
            // 3.
            EXPECT_EQ(model->SetHardwareValue(value), row.expected[value][0]) << model->GetName() << value;
            EXPECT_EQ(model->GetLowestKey(), row.expected[value][1]) << model->GetName() << value;
            EXPECT_EQ(model->GetHighestKey(), row.expected[value][2]) << model->GetName() << value;
        }
    }
}

// Covers how old file locations map to new ones, and which files need conversion first.
// ConvertLocation returns 0 and fills bank and location on success, or 1 when it does not handle
// the request.
TEST(KeltFennaSello2, Converters)
{
    CKelt kelt(Caps(32, 100));
    CKelt2 kelt2(Caps(34, 100));
    CKelt3 kelt3(Caps(40, 100));
    CKelt4 kelt4(Caps(42, 250));
    CKelt5 kelt5(Caps(45, 100));
    // -1 and 16 lie outside the mapped banks and 8 and 14 probe the gap, so the table also pins
    // the fallback bank of each model.
    const int32_t oldBanks[] = {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 14, 15, 16};
    struct {
        // Points at the local models above, which outlive the table; nothing here is owned.
        CPianoBankModel* model;
        int32_t banks[13];
    } columns[] = {
        {&kelt, {3, 3, 3, 2, 2, 4, 0, 1, 5, 3, 3, 3, 3}},  {&kelt2, {3, 3, 0, 2, 3, 4, 0, 1, 5, 3, 3, 3, 3}},
        {&kelt3, {3, 3, 0, 2, 2, 4, 0, 1, 5, 3, 3, 3, 3}}, {&kelt4, {4, 4, 0, 2, 2, 3, 0, 1, 3, 4, 4, 5, 4}},
        {&kelt5, {5, 5, 0, 2, 2, 3, 0, 1, 3, 5, 4, 4, 5}},
    };
    for (const auto& column : columns) {
        for (std::size_t i = 0; i < std::size(oldBanks); ++i) {
            // -9 appears in no expected result, so a call that returns 0 without writing its
            // outputs is caught.
            int32_t bank = -9, location = -9;
            ASSERT_EQ(column.model->ConvertLocation(CTag("vklt"), 2, 0, oldBanks[i], 11, bank, location), 0);
            EXPECT_EQ(bank, column.banks[i]) << column.model->GetName() << " bank " << oldBanks[i];
            // Only the bank is remapped for these files; the location 11 passes through unchanged.
            EXPECT_EQ(location, 11);
        }
        int32_t bank = -9, location = -9;
        // With 0 as the second argument the same tag is refused, where 2 was accepted.
        EXPECT_EQ(column.model->ConvertLocation(CTag("vklt"), 0, 0, 1, 1, bank, location), 1);
    }

    int32_t bank = -9, location = -9;
    // Packs a category and its sub-category into the signed value that ConvertLocation takes.
    const auto key = [](uint32_t category, uint32_t sub) {
        return static_cast<int32_t>(MakeCategoryKey(category, sub));
    };
    // Kelt 4 does not map vsmp locations, so the same request that Kelt 5 handles below returns 1.
    EXPECT_EQ(kelt4.ConvertLocation(CTag("vsmp"), 1, key(10, 7), 20, 3, bank, location), 1);
    ASSERT_EQ(kelt5.ConvertLocation(CTag("vsmp"), 1, key(10, 7), 20, 3, bank, location), 0);
    EXPECT_EQ(bank, 20);
    EXPECT_EQ(location, 3);
    // Only the sub-category changes from 7 to 5, yet the old bank 20 is no longer kept: the sample
    // moves to bank 25 and its location is reset to -1.
    ASSERT_EQ(kelt5.ConvertLocation(CTag("vsmp"), 1, key(10, 5), 20, 3, bank, location), 0);
    EXPECT_EQ(bank, 25);
    EXPECT_EQ(location, -1);
    EXPECT_EQ(kelt5.ConvertLocation(CTag("vsmp"), 2, key(10, 7), 20, 3, bank, location), 1);

    // One model for each bank configuration, using the thresholds tested above: build 100 gives 0,
    // build 400 gives 1, and OS 85 gives 2.
    CSello2 config0(Caps(44, 84, 100));
    CSello2 config1(Caps(44, 84, 400));
    CSello2 config2(Caps(44, 85, 0));
    EXPECT_EQ(config0.ConvertLocation(CTag("vsmp"), 1, key(18, 1), 0, 0, bank, location), 1);
    // The bank for a category depends on the configuration: key (18, 2) goes to 23 in
    // configuration 1 but to 22 in configuration 2, where 23 belongs to (18, 1).
    ASSERT_EQ(config1.ConvertLocation(CTag("vsmp"), 1, key(18, 2), 0, 0, bank, location), 0);
    EXPECT_EQ(bank, 23);
    // Here the old bank 22 and location 5 are both kept, so an existing place is not always given
    // up.
    ASSERT_EQ(config1.ConvertLocation(CTag("vsmp"), 1, key(15, 0), 22, 5, bank, location), 0);
    EXPECT_EQ(bank, 22);
    EXPECT_EQ(location, 5);
    ASSERT_EQ(config2.ConvertLocation(CTag("vsmp"), 1, key(18, 1), 0, 0, bank, location), 0);
    EXPECT_EQ(bank, 23);
    ASSERT_EQ(config2.ConvertLocation(CTag("vsmp"), 1, key(18, 2), 0, 0, bank, location), 0);
    EXPECT_EQ(bank, 22);
    // Sello 2 has no Piano partition, and piano files are refused.
    EXPECT_EQ(config2.ConvertLocation(CTag("vklt"), 1, 0, 0, 0, bank, location), 1);

    EXPECT_TRUE(kelt4.NeedsConversion(ModelsTest::SLocalFile(L"vsmp")));
    EXPECT_FALSE(kelt4.NeedsConversion(ModelsTest::SLocalFile(L"vsmp3")));
    EXPECT_TRUE(config1.NeedsConversion(ModelsTest::SLocalFile(L"vsmp")));
    // Replaces the function that looks into a library file, so no real file is needed; the fake
    // reports format kind 3 for the path "v30" and 0 for other paths.
    SetLibraryPeek([](const wxString& path) {
        SLibraryPeek peek;
        peek.formatKind = path == L"v30" ? 3 : 0;
        return peek;
    });
    // The extension alone does not decide on Kelt 5: the same vsmp3 needs conversion when the peek
    // reports kind 3, and not when it reports 0.
    EXPECT_TRUE(kelt5.NeedsConversion(ModelsTest::SLocalFile(L"vsmp3", L"v30")));
    EXPECT_FALSE(kelt5.NeedsConversion(ModelsTest::SLocalFile(L"vsmp3", L"bad")));
    // The hook is shared state that outlives this test, so it is cleared before other tests run in
    // the same process.
    SetLibraryPeek(nullptr);
    EXPECT_TRUE(kelt5.HasUniqueFileNames());
    EXPECT_FALSE(kelt3.HasUniqueFileNames());
}
