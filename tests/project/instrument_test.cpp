/*
 * Checks an instrument's defaults, key gains, note lookup and modification tracking. Anchor gains
 * set through SetParam feed a table with one gain per key, and GetKeyGain multiplies that entry by
 * the gain of the key's note and holds the product within two limits. The instrument also answers
 * for its parts: changing a note or the preset marks it modified, and clearing the flag clears
 * theirs. Tests build their own instruments and share just the two limits below.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "project/instrument.h"
#include "project/param_tables.h"

using namespace Project;

namespace {

// About 2.818 and 0.355, reciprocals of each other, so the limits lie equally far above and below
// a gain of 1.
const double kMaxGain = std::pow(10.0, 0.45);
const double kMinGain = std::pow(10.0, -0.45);

} // namespace

TEST(Instrument, NewInstrumentDefaults)
{
    CInstrument inst;
    EXPECT_EQ(inst.GetParam(InstrumentParam::kName).GetText(), "Instrument");
    EXPECT_EQ(inst.GetParam(InstrumentParam::kCrc).AsUInt(), 4294967295u);
    EXPECT_EQ(inst.GetParam(InstrumentParam::kCrcProj).AsUInt(), 4294967295u);
    EXPECT_EQ(inst.GetParam(InstrumentParam::kCategoryCategory).AsInt(), 15);
    EXPECT_EQ(inst.GetParam(InstrumentParam::kCategoryOrigin).GetText(), "Origin");
    EXPECT_EQ(inst.GetParam(InstrumentParam::kCategoryProduction).GetText(), "Production");
    // One note per key from 17 to 108: 108 - 17 + 1 = 92.
    ASSERT_EQ(inst.GetNotes().size(), 92u);
    EXPECT_EQ(inst.GetNotes().front()->GetNo(), 17);
    EXPECT_EQ(inst.GetNotes().back()->GetNo(), 108);
    for (int k = 0; k < 128; ++k)
        EXPECT_EQ(inst.GetKeyMacroGain(k), 1.0) << k;
    EXPECT_FALSE(inst.IsModified());
    EXPECT_FALSE(inst.SetParam(InstrumentParam::kCrc, ParamValue::UInt32(4294967295u)));
}

TEST(Instrument, KeyGainWorkedExamples)
{
    struct SCase {
        int anchor;
        double value;
        std::vector<std::pair<int, double>> keys;
    };
    // Anchor i sits at key 24 + 12 * i, and the gain between two anchors is interpolated
    // geometrically. With anchor 1 at 2.0 and its neighbours at 1.0, key 30 lies halfway between
    // 24 and 36 and gets sqrt(1.0 * 2.0), about 1.414. Keys 17 to 23 take the value of anchor 0,
    // as the third case shows, and keys below 17 or above 108 stay at 1.0.
    const SCase cases[] = {
        {1,
         2.0,
         {{17, 1.0},
          {24, 1.0},
          {30, std::sqrt(2.0)},
          {36, 2.0},
          {42, std::sqrt(2.0)},
          {48, 1.0},
          {108, 1.0},
          {0, 1.0},
          {16, 1.0},
          {127, 1.0}}},
        {7, 4.0, {{96, 1.0}, {102, 2.0}, {108, 4.0}, {109, 1.0}, {127, 1.0}}},
        {0, 0.5, {{17, 0.5}, {23, 0.5}, {24, 0.5}, {30, std::sqrt(0.5)}, {36, 1.0}, {16, 1.0}}},
    };
    for (const SCase& c : cases) {
        CInstrument inst;
        // The anchor parameters have consecutive ids, so the index can be added to the first.
        EXPECT_TRUE(
            inst.SetParam(InstrumentParam::kMacroSpinCtrlVal0 + c.anchor, ParamValue::Double(c.value)));
        for (auto [key, gain] : c.keys)
            EXPECT_NEAR(inst.GetKeyMacroGain(key), gain, 1e-9) << "anchor " << c.anchor << " key " << key;
    }
}

TEST(Instrument, KeyGainIsHeldWithinTheLimits)
{
    CInstrument inst;
    inst.SetParam(InstrumentParam::kMacroSpinCtrlVal3, ParamValue::Double(2.0)); // key 60
    inst.GetNote(60)->SetParam(NoteParam::kGain, ParamValue::Double(2.0));
    // 2.0 from the table times 2.0 from the note is 4.0, above the upper limit.
    EXPECT_NEAR(inst.GetKeyGain(60), kMaxGain, 1e-12);
    inst.GetNote(60)->SetParam(NoteParam::kGain, ParamValue::Double(-1.0));
    // The product is -2.0, so a negative note gain ends at the lower limit.
    EXPECT_NEAR(inst.GetKeyGain(60), kMinGain, 1e-12);
    inst.GetNote(60)->SetParam(NoteParam::kGain, ParamValue::Double(0.75));
    EXPECT_NEAR(inst.GetKeyGain(60), 1.5, 1e-12);
    // A key without a note, and keys outside the table, still give a number.
    EXPECT_NEAR(inst.GetKeyGain(5), 1.0, 1e-12);
    EXPECT_NEAR(inst.GetKeyGain(-3), 1.0, 1e-12);
    EXPECT_NEAR(inst.GetKeyGain(500), 1.0, 1e-12);
}

TEST(Instrument, AnchorsOfZeroOrLessKeepTheTableFinite)
{
    for (double bad : {0.0, -2.0}) {
        CInstrument inst;
        // The value is accepted as a parameter; the table is what has to cope with it, since a
        // geometric step from zero or a negative number would not give usable gains.
        EXPECT_TRUE(inst.SetParam(InstrumentParam::kMacroSpinCtrlVal2, ParamValue::Double(bad)));
        for (int k = 0; k < 128; ++k) {
            EXPECT_TRUE(std::isfinite(inst.GetKeyMacroGain(k))) << k;
            EXPECT_GT(inst.GetKeyMacroGain(k), 0.0) << k;
            EXPECT_TRUE(std::isfinite(inst.GetKeyGain(k))) << k;
        }
        // Key 48 is the place of anchor 2, where the lower limit stands in for the bad value.
        EXPECT_NEAR(inst.GetKeyMacroGain(48), kMinGain, 1e-12);
    }
}

TEST(Instrument, NotesLookupAndEmptyList)
{
    CInstrument inst;
    // Number 126 returns the first note in the list, whatever its key: 17 here, 70 after the list
    // is refilled below, and null while it is empty. Other numbers must match a note.
    EXPECT_EQ(inst.GetNote(126)->GetNo(), 17);
    EXPECT_EQ(inst.GetNote(5), nullptr);
    EXPECT_EQ(inst.GetNote(60)->GetNo(), 60);
    inst.ClearNotes();
    EXPECT_EQ(inst.GetNote(126), nullptr);
    EXPECT_EQ(inst.GetNote(60), nullptr);
    // Without a note the note's share counts as 1.0.
    EXPECT_NEAR(inst.GetKeyGain(60), 1.0, 1e-12);
    inst.AddNote(std::make_unique<CNote>(70));
    EXPECT_EQ(inst.GetNote(126)->GetNo(), 70);

    // A note built without a number refuses values, still reads its defaults and stays unmodified.
    CNote empty;
    EXPECT_EQ(empty.GetNo(), -1);
    EXPECT_EQ(empty.SetParam(NoteParam::kGain, ParamValue::Double(2)), ParamSetResult::kInvalid);
    EXPECT_EQ(empty.GetParam(NoteParam::kGain).GetNumber(), 1.0);
    EXPECT_FALSE(empty.IsModified());
    CNote n(60);
    EXPECT_EQ(n.SetParam(NoteParam::kDetune, ParamValue::Int32(-7)), ParamSetResult::kSet);
    EXPECT_TRUE(n.IsModified());
    EXPECT_EQ(n.ResetParam(NoteParam::kDetune), ParamSetResult::kSet);
    EXPECT_EQ(n.GetParam(NoteParam::kDetune).AsInt(), 0);
}

TEST(Instrument, ModificationCoversItsParts)
{
    CInstrument inst;
    // An equal anchor is no change and recomputes nothing.
    EXPECT_FALSE(inst.SetParam(InstrumentParam::kMacroSpinCtrlVal3, ParamValue::Double(1.0)));
    EXPECT_FALSE(inst.IsModified());
    inst.GetPreset().SetParam(PresetParam::kRelease, ParamValue::Int32(104));
    EXPECT_TRUE(inst.IsModified());
    // The flag has to be cleared in the parts as well, or the preset would make the instrument
    // count as modified again.
    inst.SetModified(false);
    EXPECT_FALSE(inst.GetPreset().IsModified());
    inst.GetNote(40)->SetParam(NoteParam::kGain, ParamValue::Double(0.5));
    EXPECT_TRUE(inst.IsModified());
    EXPECT_EQ(inst.GetModifyDate(), inst.GetNote(40)->GetModifyDate());

    inst.GetProgram().Allocate(3)[0] = 42;
    inst.GetStyle().SetValue(CEmbeddedStyle::kSustain, 9);
    inst.SetParam(InstrumentParam::kMacroSpinCtrlVal7, ParamValue::Double(4.0));
    CInstrument copy(inst);
    // The source is modified at this point, but the copy and its notes start with clear flags.
    EXPECT_FALSE(copy.IsModified());
    EXPECT_FALSE(copy.GetNote(40)->IsModified());
    EXPECT_EQ(copy.GetNote(40)->GetParam(NoteParam::kGain).GetNumber(), 0.5);
    EXPECT_EQ(copy.GetPreset().GetParam(PresetParam::kRelease).AsInt(), 104);
    EXPECT_EQ(copy.GetProgram().GetBuffer()[0], 42);
    EXPECT_EQ(copy.GetStyle().GetValue(CEmbeddedStyle::kSustain), 9);
    EXPECT_EQ(copy.GetKeyMacroGain(108), 4.0);
    std::vector<int> ids;
    copy.Diff(inst, ids);
    // Modification flags do not count as differences.
    EXPECT_TRUE(ids.empty());
    // Resetting an anchor also recomputes the table: key 108, the place of anchor 7, falls from
    // 4.0 to 1.0.
    EXPECT_TRUE(inst.ResetParam(InstrumentParam::kMacroSpinCtrlVal7));
    EXPECT_EQ(inst.GetKeyMacroGain(108), 1.0);
}
