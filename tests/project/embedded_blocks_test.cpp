/*
 * Checks three small data blocks: a preset of typed parameters, a program that owns a byte buffer
 * and a style made of integer values. The preset test follows one object through refused, accepted
 * and reset values before comparing it with a fresh one. The other two tests change a copy or its
 * source and look for the effect on the other side.
 */
#include <gtest/gtest.h>

#include "project/embedded_blocks.h"
#include "project/param_tables.h"

using namespace Project;

TEST(EmbeddedPreset, DefaultsSetAndDiff)
{
    CEmbeddedPreset p;
    EXPECT_EQ(p.GetParam(PresetParam::kDecay).AsInt(), 5);
    EXPECT_EQ(p.GetParam(PresetParam::kRelease).AsInt(), 30);
    EXPECT_EQ(p.GetParam(PresetParam::kFltKBT).AsInt(), 2);
    EXPECT_EQ(p.GetDefault(PresetParam::kFltKBT).AsInt(), 2);

    // Storing the value already held is reported as unchanged and leaves both the flag and the
    // date, still 0, alone.
    EXPECT_EQ(p.SetParam(PresetParam::kDecay, ParamValue::Int32(5)), ParamSetResult::kUnchanged);
    EXPECT_FALSE(p.IsModified());
    EXPECT_EQ(p.GetModifyDate(), 0);
    // A refused value must not mark the preset as modified either.
    EXPECT_EQ(p.SetParam(PresetParam::kOctaveShift, ParamValue::Int32(3)), ParamSetResult::kInvalid);
    EXPECT_FALSE(p.IsModified());
    EXPECT_EQ(p.SetParam(PresetParam::kDecay, ParamValue::Int32(6)), ParamSetResult::kSet); // "45 s"
    EXPECT_TRUE(p.IsModified());
    EXPECT_EQ(p.ResetParam(PresetParam::kDecay), ParamSetResult::kSet);
    EXPECT_EQ(p.GetParam(PresetParam::kDecay).AsInt(), 5);

    CEmbeddedPreset q;
    std::vector<int> ids;
    p.DiffParams(q, ids);
    // The comparison goes by value: p was set to 6 and reset to 5, so it equals the untouched q.
    EXPECT_TRUE(ids.empty());
    q.SetParam(PresetParam::kVoiceMode, ParamValue::Int32(2));
    p.DiffParams(q, ids);
    EXPECT_EQ(ids, std::vector<int>{13});
}

TEST(EmbeddedProgram, CopiesOwnTheirBytes)
{
    CEmbeddedProgram empty;
    CEmbeddedProgram emptyCopy(empty);
    EXPECT_EQ(emptyCopy.GetBuffer(), nullptr);
    EXPECT_EQ(emptyCopy.GetCount(), 0u);

    CEmbeddedProgram p;
    uint8_t* b = p.Allocate(5);
    for (int i = 0; i < 5; ++i)
        b[i] = static_cast<uint8_t>(i + 1);
    CEmbeddedProgram copy(p);
    ASSERT_NE(copy.GetBuffer(), nullptr);
    EXPECT_NE(copy.GetBuffer(), p.GetBuffer());
    EXPECT_EQ(copy.GetCount(), 5u);
    // Writing 99 through the copy must leave the source's first byte at 1, which fails if the two
    // share a buffer.
    copy.GetBuffer()[0] = 99;
    EXPECT_EQ(p.GetBuffer()[0], 1);
    EXPECT_EQ(copy.GetBuffer()[4], 5);
}

TEST(EmbeddedStyle, StartsAtZero)
{
    CEmbeddedStyle s;
    for (int i = 0; i < CEmbeddedStyle::kValueCount; ++i)
        EXPECT_EQ(s.GetValue(i), 0);
    s.SetValue(CEmbeddedStyle::kMonoModeArg, 7);
    CEmbeddedStyle copy(s);
    EXPECT_EQ(copy.GetValue(CEmbeddedStyle::kMonoModeArg), 7);
    EXPECT_STREQ(CEmbeddedStyle::kKeys[CEmbeddedStyle::kMonoModeArg], "monomodearg");
    EXPECT_EQ(s.GetValue(16), 0);
}
