/*
 * Pins down how keys are named and parsed, which keys are white or black, and the ranges and
 * labels of the limits object. The global limits instance and the application info are static
 * state shared by the whole test program, so the tests that change them clear or restore them
 * before they end.
 */
#include "kestor/product/limits.h"
#include "kestor/product/note_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace Kestor::Product;

TEST(NoteNames, NameKeys)
{
    struct Case {
        int key;
        const wchar_t* name;
    };
    // Octaves start at -1 and hold twelve keys: 61 is 5 * 12 + 1, so it reads C# in octave 5 - 1 =
    // 4. Negative keys give an empty name.
    const Case cases[] = {{60, L"C4"},  {61, L"C#4"}, {17, L"F0"},  {108, L"C8"}, {0, L"C-1"},
                          {11, L"B-1"}, {22, L"A#0"}, {127, L"G9"}, {-1, L""},    {-13, L""}};
    for (const auto& c : cases)
        EXPECT_EQ(wxString(c.name), NoteName(c.key)) << c.key;
}

TEST(NoteNames, ParseKeepsItsQuirks)
{
    struct Case {
        const wchar_t* text;
        int key;
    };
    // Only the last digit sets the octave, so A10 is 12 * (0 + 1) + 9 = 21, and the minus in C-1
    // is skipped, giving 24 instead of 0. A leading lower-case b counts both as the note and as a
    // flat: 48 + 11 - 1 = 58.
    const Case cases[] = {
        {L"F0", 17},
        {L"C8", 108},
        {L"C#4", 61},
        {L"Db4", 61},
        {L"Eb3", 51},
        {L"c4", 60},
        {L"B#3", 60},
        {L"Cb4", 59},
        {L"b3", 58},
        {L"B3", 59},
        {L"", -1},
        {L"X5", -1},
        {L"H3", -1},
        {L"C-1", 24},
        {L"A10", 21},
        {L"AC3", 48},
        {L"C#b4", 60},
        // No octave digit at the end: names no key.
        {L"C", -1},
        {L"F#", -1},
        {L"C4 ", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.key, ParseNoteName(c.text)) << c.text;
}

TEST(NoteNames, NamesParseBackFromC0ToB9)
{
    // Octave -1 is left out because parsing loses its sign. The range ends at B9, 10 * 12 + 11 =
    // 131, the last name with a one-digit octave.
    for (int key = 12; key <= 131; ++key)
        EXPECT_EQ(key, ParseNoteName(NoteName(key))) << key;
}

TEST(NoteNames, WhiteAndBlackNeighbours)
{
    EXPECT_EQ(65, NextWhiteKey(64));
    EXPECT_EQ(62, NextWhiteKey(60));
    EXPECT_EQ(66, NextBlackKey(64));
    EXPECT_EQ(61, NextBlackKey(59));
    EXPECT_EQ(1, IsWhiteKey(17));
    EXPECT_EQ(0, IsWhiteKey(22));
    int whites = 0;
    for (int key = 0; key < 12; ++key)
        whites += IsWhiteKey(key);
    EXPECT_EQ(7, whites);
}

TEST(Limits, GlobalObjectLifecycle)
{
    // Clears whatever an earlier test may have left; with no instance this does nothing.
    CLimits::Destroy();
    EXPECT_EQ(nullptr, CLimits::Get());
    CLimits::Create();
    ASSERT_NE(nullptr, CLimits::Get());
    EXPECT_EQ(CLimits::Get(), CLimits::Instance());
    CLimits::Destroy();
    EXPECT_EQ(nullptr, CLimits::Get());
    EXPECT_EQ(nullptr, CLimits::Instance());
    CLimits::Destroy();
    EXPECT_EQ(nullptr, CLimits::Get());
}

TEST(Limits, Values)
{
    const CLimits limits;
    EXPECT_EQ(17, limits.GetLowestKey());
    EXPECT_EQ(108, limits.GetHighestKey());
    EXPECT_EQ(24, limits.GetDefaultZoneSpan());
    EXPECT_EQ(16, limits.GetMaxStrokesPerZone());
    EXPECT_EQ(50, limits.GetMaxDetuneCents());
    EXPECT_EQ(-50, limits.GetMinDetuneCents());
    EXPECT_DOUBLE_EQ(0.5, limits.GetGainStepDb());
    EXPECT_DOUBLE_EQ(9.0, limits.GetMaxGainDb());
    EXPECT_DOUBLE_EQ(-9.0, limits.GetMinGainDb());
    // This is 10 to the power 9 / 20, and the minimum below is its reciprocal.
    EXPECT_DOUBLE_EQ(2.8183829312644537, limits.GetMaxGainLinear());
    EXPECT_DOUBLE_EQ(0.35481338923357547, limits.GetMinGainLinear());
    EXPECT_NEAR(1.0, limits.GetMaxGainLinear() * limits.GetMinGainLinear(), 1e-12);
    EXPECT_NEAR(9.0, 20.0 * std::log10(limits.GetMaxGainLinear()), 1e-12);
}

TEST(Limits, ApplicationNameAndVersionLabel)
{
    EXPECT_EQ(L"v4.30_b7", CLimits::FormatVersionLabel(430, 7));
    EXPECT_EQ(L"v0.05_b7", CLimits::FormatVersionLabel(5, 7));

    // The info is static, so it is put back at the end to keep other tests unaffected.
    const SApplicationInfo saved = CLimits::GetApplicationInfo();
    CLimits::SetApplicationInfo({L"Vesk Sample Editor", 430, 1580});
    const CLimits limits;
    wxString name, label;
    EXPECT_EQ(L"Vesk Sample Editor", limits.GetApplicationName(name));
    EXPECT_EQ(L"Vesk Sample Editor", name);
    EXPECT_EQ(L"v4.30_b1580", limits.GetVersionLabel(label));
    EXPECT_EQ(L"v4.30_b1580", limits.GetVersionText());
    CLimits::SetApplicationInfo(saved);
}

TEST(Limits, KeyPredicatesSort)
{
    std::vector<int> keys = {60, 17, 108, 48};
    std::sort(keys.begin(), keys.end(), KeyLess);
    EXPECT_EQ((std::vector<int>{17, 48, 60, 108}), keys);
    std::sort(keys.begin(), keys.end(), KeyGreater);
    EXPECT_EQ((std::vector<int>{108, 60, 48, 17}), keys);
}

TEST(Limits, RelativePathKeepsFolderAndName)
{
    // A file directly under the root keeps its slash; deeper paths shrink to the last folder and
    // the name.
    EXPECT_EQ(L"/take1.wav", MakeRelativePath(L"/take1.wav"));
    EXPECT_EQ(L"media/take1.wav", MakeRelativePath(L"/media/take1.wav"));
    EXPECT_EQ(L"media/take1.wav", MakeRelativePath(L"/work/songs/media/take1.wav"));
}
