/*
 * Pins the texts shown for categories, versions, sizes, pianos and samples, so that a changed
 * table or rule shows as a changed string. A category and subcategory travel as one packed key,
 * which the partition classes split again before looking up the names. The name formatters cut a
 * file name at underscores and version suffixes, with rules that differ between the partition
 * versions. Out-of-range input gives an empty or "Error" text instead of a failure.
 */
#include "kestor/product/categories.h"
#include "kestor/product/partitions.h"

#include <gtest/gtest.h>

using namespace Kestor::Product;
using Kestor::FileStream::CTag;

TEST(Categories, NamesAndCounts)
{
    const wchar_t* longNames[] = {L"Undefined", L"Bass",           L"Drums", L"Accordion/Harm",
                                  L"Effects",   L"Guitar/Plucked", L"Organ", L"Percussion",
                                  L"Piano",     L"Strings",        L"Synth", L"Choir",
                                  L"Brass",     L"Orchestral",     L"Misc",  L"User",
                                  L"Mellotron", L"Rhythmic",       L"Wind"};
    const wchar_t* shortNames[] = {L"Undef",     L"Bass",  L"Drums",  L"Accord/Harm", L"FX",
                                   L"Gtr/Pluck", L"Organ", L"Perc",   L"Piano",       L"Strings",
                                   L"Syn",       L"Choir", L"Brass",  L"Orchest",     L"Misc",
                                   L"User",      L"Mello", L"Rhythm", L"Wind"};
    // The count takes in subcategory 0, so the valid numbers run from 0 to count - 1: category 10
    // has 8, which makes 7 "Lead" and 8 "Error".
    const uint32_t counts[] = {1, 4, 4, 4, 1, 4, 4, 3, 4, 4, 8, 3, 3, 1, 1, 1, 1, 1, 3};
    for (uint32_t c = 0; c < 19; ++c) {
        EXPECT_EQ(longNames[c], CategoryName(c, false));
        EXPECT_EQ(shortNames[c], CategoryName(c, true));
        EXPECT_EQ(counts[c], SubcategoryCount(c));
    }
    // One past the last category gives an empty name and a count of 0, while SubcategoryName
    // answers the same category with "Error".
    EXPECT_EQ(L"", CategoryName(19, false));
    EXPECT_EQ(0u, SubcategoryCount(19));

    EXPECT_EQ(L"Lead", SubcategoryName(10, 7));
    EXPECT_EQ(L"Error", SubcategoryName(10, 8));
    EXPECT_EQ(L"Error", SubcategoryName(19, 0));
    // Only the low byte of the subcategory counts: 257 is 256 + 1, so it reads as 1, "Solo".
    EXPECT_EQ(L"Solo", SubcategoryName(9, 257));
    EXPECT_EQ(L"Ensem", SubcategoryName(9, 2, true));
    EXPECT_EQ(L"", SubcategoryName(8, 1, true));
    EXPECT_EQ(L"Tuned", SubcategoryName(7, 1, true));
    EXPECT_EQ(L"Tonewheel", SubcategoryName(6, 3));
    EXPECT_EQ(L"Rhy", SubcategoryName(10, 5, true));
}

TEST(Categories, KeysAndTheFixedList)
{
    EXPECT_EQ(9u * 65536u + 2u, MakeCategoryKey({9, 2}));
    // The category goes into the upper 16 bits and the subcategory's low byte into the lowest 8;
    // 258 is cut to 2 and cannot spill into the category.
    EXPECT_EQ(9u * 65536u + 2u, MakeCategoryKey(9, 258));
    EXPECT_EQ(SCategoryPair(9, 2), SplitCategoryKey(9u * 65536u + 2u));
    // Bits 8 to 15 are ignored on the way back, so keys that differ only there split into the same
    // pair.
    EXPECT_EQ(SCategoryPair(9, 2), SplitCategoryKey(9u * 65536u + 0xAB00u + 2u));

    // The order is part of the contract: a position in this list stands for a pair, so moving an
    // entry changes what a position means.
    const uint32_t expected[26][2] = {{9, 2}, {9, 1},  {12, 2}, {12, 1}, {18, 2}, {18, 1}, {13, 0},
                                      {1, 0}, {5, 0},  {7, 1},  {8, 0},  {6, 0},  {3, 0},  {11, 0},
                                      {9, 3}, {16, 0}, {10, 4}, {10, 1}, {10, 7}, {10, 3}, {17, 0},
                                      {2, 0}, {4, 0},  {14, 0}, {15, 0}, {0, 0}};
    int n = 0;
    for (SCategoryIndex i = SCategoryIndex::Begin(); i != SCategoryIndex::End(); ++i, ++n) {
        ASSERT_TRUE(i.IsValid());
        EXPECT_EQ(SCategoryPair(expected[n][0], static_cast<uint8_t>(expected[n][1])), i.GetEntry()) << n;
    }
    EXPECT_EQ(26, n);
    // Stepping back from the end lands on position 25, the last of the 26 entries. The end itself
    // and -1 are invalid, and GetEntry at -1 gives a default pair.
    SCategoryIndex last = SCategoryIndex::End();
    EXPECT_EQ(SCategoryPair(0, 0), (--last).GetEntry());
    EXPECT_EQ(25, last.position);
    EXPECT_FALSE(SCategoryIndex::End().IsValid());
    EXPECT_EQ(SCategoryPair(), SCategoryIndex(-1).GetEntry());
}

TEST(Categories, TextBuilders)
{
    // The flag chooses the order, category first when true. Subcategory 0 of Piano adds nothing,
    // but an out-of-range one still adds "Error".
    EXPECT_EQ(L"Strings Solo", CategorySubcategoryText(9, 1, true));
    EXPECT_EQ(L"Solo Strings", CategorySubcategoryText(9, 1, false));
    EXPECT_EQ(L"Piano", CategorySubcategoryText(8, 0, true));
    EXPECT_EQ(L"Bass Error", CategorySubcategoryText(1, 9, true));
    // The display form uses the short names and joins them without a space; Piano's subcategory 1
    // has an empty short name, so only "Piano" is left.
    EXPECT_EQ(L"StringsSolo", CategoryDisplayText(9, 1, true));
    EXPECT_EQ(L"Piano", CategoryDisplayText(8, 1, true));
    EXPECT_EQ(L"ClaSyn", CategoryDisplayText(10, 4, false));
}

TEST(PartitionTexts, CommonForms)
{
    SPartition partition(PT_PROGRAM, L"Program", L"program");
    struct Version {
        uint32_t version;
        const wchar_t* text;
    };
    // Below 100 the number is printed as it is; from 100 on it is split into hundreds and rest,
    // and a trailing zero of the rest is dropped: 310 gives 3.1, 305 gives 3.05, 300 gives 3.0.
    const Version versions[] = {{0xFFFFFFFF, L""}, {7, L"7"},     {99, L"99"},    {100, L"1.0"},
                                {310, L"3.1"},     {300, L"3.0"}, {305, L"3.05"}, {1234, L"12.34"}};
    for (const auto& v : versions)
        EXPECT_EQ(v.text, partition.FormatVersion(v.version)) << v.version;
    struct Size {
        uint32_t size;
        const wchar_t* text;
    };
    // The unit changes at 4096 and at 1000000, not at powers of 1024 throughout. KB are rounded:
    // 999999 / 1024 is 976.6, shown as 977.
    const Size sizes[] = {
        {0, L"0 B"}, {4095, L"4095 B"}, {4096, L"4 KB"}, {999999, L"977 KB"}, {1000000, L"1.0 MB"}};
    for (const auto& s : sizes)
        EXPECT_EQ(s.text, partition.FormatSize(s.size)) << s.size;
    EXPECT_EQ(L"1", partition.FormatLocation(0));
    EXPECT_EQ(L"Undefined", partition.FormatCategory(3));
    EXPECT_EQ(L"A_b 1.2", partition.FormatName(L"A_b 1.2"));
    EXPECT_EQ(L"", partition.FormatInfo(L"A_b_c"));
}

TEST(PartitionTexts, PianoAndSampleLibraryForms)
{
    SPartitionPianoV5 piano;
    // The suffix is cut but the space before it stays. It takes digits on both sides of the dot,
    // so "Upright6", ".12" and "5.x" are left whole.
    EXPECT_EQ(L"Bright Upright ", piano.FormatName(L"Bright Upright 6.1"));
    EXPECT_EQ(L"Upright6", piano.FormatName(L"Upright6"));
    EXPECT_EQ(L"Concert ", StripVersionSuffix(L"Concert 5.12"));
    EXPECT_EQ(L".12", StripVersionSuffix(L".12"));
    EXPECT_EQ(L"Concert 5.x", StripVersionSuffix(L"Concert 5.x"));

    // Form 0 joins the first two underscore fields with a space and drops the third; form 1 keeps
    // the first field only, and without an underscore removes the version together with its space.
    EXPECT_EQ(L"Str Violin", FormatSampleName(L"Str_Violin_Bowed v3", 0));
    EXPECT_EQ(L"Str Violin", FormatSampleName(L"Str_Violin", 0));
    EXPECT_EQ(L"Str", FormatSampleName(L"Str_Violin 3.01", 1));
    EXPECT_EQ(L"Violin", FormatSampleName(L"Violin 3.01", 1));
    EXPECT_EQ(L"Violin 3.x1", FormatSampleName(L"Violin 3.x1", 1));
    EXPECT_EQ(L" ", FormatSampleName(L"_", 0));
    // The info is the third field up to its version, with the space kept; the V3 form takes the
    // second field instead.
    EXPECT_EQ(L"Bowed ", FormatSampleInfo(L"Str_Violin_Bowed v3"));
    EXPECT_EQ(L"", FormatSampleInfo(L"Str_Violin"));
    EXPECT_EQ(L"Bowed ", FormatSampleInfoV3(L"Str_Bowed 3.01"));
    EXPECT_EQ(L"", FormatSampleInfoV3(L"Bowed"));

    SPartitionSampLibV1 v1;
    SPartitionSampLibV4 v4;
    EXPECT_EQ(L"Str Violin", v1.FormatName(L"Str_Violin_Bowed v3"));
    EXPECT_EQ(L"Bowed ", v1.FormatInfo(L"Str_Violin_Bowed v3"));
    EXPECT_EQ(L"Str Violin", v4.FormatName(L"Str_Violin_Bowed v3"));
    // Here the last field counts as info, so a two-field name keeps only "Str", where version 1 of
    // the library would show both.
    EXPECT_EQ(L"Str", v4.FormatName(L"Str_Violin"));
    EXPECT_EQ(L"Bowed v3", v4.FormatInfo(L"Str_Violin_Bowed v3"));

    EXPECT_EQ(L"Acoustic Piano", v4.FormatCategory(MakeCategoryKey({8, 1})));
    EXPECT_EQ(L"Ensemble Strings", v4.FormatCategory(MakeCategoryKey({9, 2})));
    EXPECT_EQ(L"Effects", v4.FormatCategory(MakeCategoryKey({4, 0})));
    EXPECT_EQ(L"Piano", v1.FormatCategory(MakeCategoryKey({8, 0})));
    // The all-ones key means no category and gives an empty text, not "Error".
    EXPECT_EQ(L"", v4.FormatCategory(0xFFFFFFFF));
}
