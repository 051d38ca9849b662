/*
 * Tests the parameter tables and the ParamSet and ParamValue types that work with them. The table
 * tests walk the descriptors by slot and check ids, keys, types, ranges and version windows. The
 * set tests build a ParamSet from a table, which starts at the table's defaults, pass tagged
 * values to Set, and compare the returned result and the stored value. The remaining tests cover
 * numeric conversion, text ownership, equality, version windows and the list of differing ids that
 * Diff produces.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <set>

#include "project/param_tables.h"

using namespace Project;

namespace {

// Holds the function that returns a table rather than the table itself, so the table is fetched
// when a test calls it and not while the static array is being set up.
struct STableCase {
    const ParamTable& (*table)();
    const char* name;
    uint32_t count;
};

// The counts add up to the 190 expected at the end of the integrity test. Adding a parameter means
// changing its table's count here and that total.
const STableCase kTables[] = {
    {AudioFileParamTable, "audio_file", 4},   {FocusParamTable, "focus", 5},
    {InstrumentParamTable, "instrument", 37}, {NoteParamTable, "note", 2},
    {PresetParamTable, "preset", 14},         {StrokeParamTable, "stroke", 42},
    {SystemParamTable, "system", 12},         {ZoneParamTable, "zone", 74},
};

// The types whose default and limits must be whole numbers. Float and double are left out, as are
// text and kNone.
bool IsIntegerType(ParamType t)
{
    return t == ParamType::kBool || t == ParamType::kUInt8 || t == ParamType::kUInt16 ||
           t == ParamType::kInt32 || t == ParamType::kUInt32 || t == ParamType::kInteger;
}

} // namespace

TEST(ParamTables, IntegrityOfEveryTable)
{
    uint32_t total = 0;
    for (const STableCase& c : kTables) {
        SCOPED_TRACE(c.name);
        const ParamTable& table = c.table();
        EXPECT_STREQ(table.GetName(), c.name);
        // This must be an ASSERT: the loop below runs to the table's count, and the id checks
        // after it dereference the ends of a set that an empty table would leave empty.
        ASSERT_EQ(table.GetCount(), c.count);
        total += table.GetCount();
        std::set<int> ids;
        std::set<std::string> keys;
        for (uint32_t slot = 0; slot < table.GetCount(); ++slot) {
            // A slot is a position in the table and need not equal the parameter's id. In the
            // focus table, for example, slot 2 holds id 0.
            const ParamDescriptor& d = table.GetDescriptors()[slot];
            SCOPED_TRACE(d.key);
            // insert reports false in second when the value is already in the set, which exposes a
            // duplicate.
            EXPECT_TRUE(ids.insert(d.id).second) << "duplicate id";
            EXPECT_TRUE(keys.insert(d.key).second) << "duplicate key";
            EXPECT_GE(d.id, 0);
            EXPECT_LT(d.id, static_cast<int>(c.count));
            // The default value's tag serves as the parameter's type, and both limits have to
            // carry the same tag.
            const ParamType type = d.defaultValue.GetType();
            EXPECT_NE(type, ParamType::kNone);
            EXPECT_LE(d.firstVersion, d.lastVersion);
            EXPECT_GE(d.firstVersion, 10);
            EXPECT_LE(d.lastVersion, 54);
            // Text has no numeric range, so only the tags of its limits are checked and the number
            // checks are skipped.
            if (type == ParamType::kString) {
                EXPECT_EQ(d.minimum.GetType(), ParamType::kString);
                EXPECT_EQ(d.maximum.GetType(), ParamType::kString);
                continue;
            }
            EXPECT_EQ(d.minimum.GetType(), type);
            EXPECT_EQ(d.maximum.GetType(), type);
            EXPECT_LE(d.minimum.GetNumber(), d.defaultValue.GetNumber());
            EXPECT_LE(d.defaultValue.GetNumber(), d.maximum.GetNumber());
            // Infinite limits are refused. Doubles that are meant to be open-ended use -DBL_MAX
            // and DBL_MAX, which are finite and pass.
            EXPECT_TRUE(std::isfinite(d.minimum.GetNumber()) && std::isfinite(d.maximum.GetNumber()));
            // GetNumber is compared as a double, so a fraction in an integer row would show up
            // here: 2.5 truncates to 2 and the two differ.
            if (IsIntegerType(type)) {
                EXPECT_EQ(std::trunc(d.defaultValue.GetNumber()), d.defaultValue.GetNumber());
                EXPECT_EQ(std::trunc(d.minimum.GetNumber()), d.minimum.GetNumber());
                EXPECT_EQ(std::trunc(d.maximum.GetNumber()), d.maximum.GetNumber());
            }
            if (type == ParamType::kBool) {
                EXPECT_EQ(d.minimum.GetNumber(), 0);
                EXPECT_EQ(d.maximum.GetNumber(), 1);
            }
            if (type == ParamType::kUInt8 || type == ParamType::kUInt16 || type == ParamType::kUInt32) {
                EXPECT_GE(d.minimum.GetNumber(), 0);
            }
            if (type == ParamType::kUInt8) {
                EXPECT_LE(d.maximum.GetNumber(), 255);
            }
            if (type == ParamType::kUInt16) {
                EXPECT_LE(d.maximum.GetNumber(), 65535);
            }
            if (type == ParamType::kInt32) {
                EXPECT_GE(d.minimum.GetNumber(), INT32_MIN);
                EXPECT_LE(d.maximum.GetNumber(), INT32_MAX);
            }
            // A double holds every 32-bit integer exactly, so this comparison and the Int32 one
            // lose nothing to rounding.
            if (type == ParamType::kUInt32) {
                EXPECT_LE(d.maximum.GetNumber(), 4294967295.0);
            }
        }
        // Dense: exactly 0 .. count - 1.
        EXPECT_EQ(*ids.begin(), 0);
        // The set is ordered, so its two ends are the lowest and highest id. Together with the
        // duplicate check, this shows that no id between them is missing.
        EXPECT_EQ(*ids.rbegin(), static_cast<int>(c.count) - 1);
    }
    EXPECT_EQ(total, 190u);
}

// A few rows checked field by field, one per table and the irregular ones.
TEST(ParamTables, SelectedRowsAsDescribed)
{
    // Slot and id are separate columns because some rows differ, such as m_btmNote at slot 2 with
    // id 3 and m_topNote at slot 3 with id 2.
    struct SRow {
        const ParamTable& (*table)();
        uint32_t slot;
        int id;
        const char* key;
        ParamType type;
        double def, min, max;
        int first, last;
    };
    const SRow rows[] = {
        {AudioFileParamTable, 2, 2, "m_sampleRate", ParamType::kInt32, -1, INT32_MIN, INT32_MAX, 10, 54},
        {FocusParamTable, 2, 0, "m_noteID", ParamType::kInt32, -1, INT32_MIN, INT32_MAX, 10, 54},
        {NoteParamTable, 0, 1, "m_gain", ParamType::kDouble, 1, -DBL_MAX, DBL_MAX, 10, 54},
        {SystemParamTable, 0, 0, "volume", ParamType::kFloat, 0.75, 0, 1, 10, 54},
        {SystemParamTable, 4, 4, "vsmpSize", ParamType::kUInt32, 0, 0, 2147483647, 10, 54},
        {SystemParamTable, 8, 8, "instHiNote", ParamType::kInt32, 96, 64, 127, 10, 54},
        {InstrumentParamTable, 0, 25, "m_gain", ParamType::kDouble, 1, -DBL_MAX, DBL_MAX, 10, 54},
        {InstrumentParamTable, 13, 1, "m_crc", ParamType::kUInt32, 4294967295.0, 0, 4294967295.0, 50, 54},
        {InstrumentParamTable, 20, 8, "m_categorySubCategory", ParamType::kUInt8, 0, 0, 255, 29, 54},
        {InstrumentParamTable, 26, 36, "m_categoryDynamicsEnable", ParamType::kBool, 0, 0, 1, 51, 54},
        {InstrumentParamTable, 36, 23, "m_eqMidEnable_1", ParamType::kBool, 0, 0, 1, 32, 54},
        {PresetParamTable, 12, 12, "m_fltKBT", ParamType::kInt32, 2, 0, 2147483647, 36, 54},
        {PresetParamTable, 6, 6, "m_octaveShift", ParamType::kInt32, 0, -2, 2, 10, 54},
        {ZoneParamTable, 2, 3, "m_btmNote", ParamType::kInt32, 0, INT32_MIN, INT32_MAX, 50, 54},
        {ZoneParamTable, 3, 2, "m_topNote", ParamType::kInt32, 0, INT32_MIN, INT32_MAX, 10, 54},
        {ZoneParamTable, 22, 22, "m_eqHiCutFreq", ParamType::kDouble, 10000, 2000, 20000, 34, 54},
        {ZoneParamTable, 41, 41, "m_eqDynLPHoldOff", ParamType::kDouble, 0.2, 0, 1000, 37, 54},
        {ZoneParamTable, 73, 73, "m_zoneWarnInfo", ParamType::kInt32, 0, 0, 2, 53, 54},
        {StrokeParamTable, 0, 19, "m_fileID", ParamType::kInt32, 0, INT32_MIN, INT32_MAX, 10, 54},
        {StrokeParamTable, 3, 29, "m_pitch", ParamType::kDouble, -1, -DBL_MAX, DBL_MAX, 22, 49},
        {StrokeParamTable, 17, 3, "m_loopLengthLong", ParamType::kDouble, 4100, 0, DBL_MAX, 13, 54},
        {StrokeParamTable, 21, 0, "m_loopXFadeLengthLong", ParamType::kDouble, 0, 0, DBL_MAX, 17, 54},
        {StrokeParamTable, 34, 34, "m_relStrength", ParamType::kUInt16, 0, 0, 65535, 10, 54},
        {StrokeParamTable, 39, 39, "m_velocityMax", ParamType::kUInt32, 127, 0, 127, 49, 54},
        {StrokeParamTable, 41, 41, "m_strokeWarnInfo", ParamType::kInt32, 0, 0, 2, 54, 54},
    };
    for (const SRow& r : rows) {
        SCOPED_TRACE(r.key);
        const ParamDescriptor& d = r.table().GetDescriptors()[r.slot];
        EXPECT_EQ(d.id, r.id);
        EXPECT_STREQ(d.key, r.key);
        EXPECT_EQ(d.defaultValue.GetType(), r.type);
        // The comparison is exact. The float default 0.75 has an exact binary form, so widening it
        // to double does not change it.
        EXPECT_EQ(d.defaultValue.GetNumber(), r.def);
        EXPECT_EQ(d.minimum.GetNumber(), r.min);
        EXPECT_EQ(d.maximum.GetNumber(), r.max);
        EXPECT_EQ(d.firstVersion, r.first);
        EXPECT_EQ(d.lastVersion, r.last);
    }
    // Text defaults do not fit the numeric columns of SRow, so they are checked apart, again by
    // slot and not by id.
    EXPECT_EQ(InstrumentParamTable().GetDescriptors()[12].defaultValue.GetText(), "Instrument");
    EXPECT_EQ(InstrumentParamTable().GetDescriptors()[24].defaultValue.GetText(), "Production");
    EXPECT_EQ(InstrumentParamTable().GetDescriptors()[25].defaultValue.GetText(), "Origin");
    EXPECT_EQ(AudioFileParamTable().GetDescriptors()[1].defaultValue.GetText(), "default");
}

TEST(ParamSet, NewSetAnswersDefaultsAndUnknownIds)
{
    ParamSet set(StrokeParamTable());
    EXPECT_STREQ(set.GetName(), "stroke");
    // The stroke table has 42 parameters, so the valid ids are 0 to 41. Until something is set,
    // each one answers with its default.
    for (int id = 0; id < 42; ++id) // NOLINT
        EXPECT_EQ(set.Value(id).GetNumber(), set.Descriptor(id).defaultValue.GetNumber()) << id;
    for (int id : {42, -1, 1000}) {
        EXPECT_EQ(set.Value(id).GetType(), ParamType::kNone);
        EXPECT_EQ(set.Value(id).GetNumber(), 0);
        EXPECT_STREQ(set.Descriptor(id).key, "no_name");
        EXPECT_EQ(set.Descriptor(id).firstVersion, 10);
        EXPECT_EQ(set.Descriptor(id).lastVersion, 54);
        EXPECT_EQ(set.Set(id, ParamValue::Int32(0)), ParamSetResult::kInvalid);
        EXPECT_FALSE(set.ExistsInVersion(id, 54));
    }
}

TEST(ParamSet, SetChecksTagAndRangeAndNeverClamps)
{
    struct SCase {
        const ParamTable& (*table)();
        int id;
        ParamValue value;
        ParamSetResult expected;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Values are accepted or refused as given, never moved to the nearest limit. Root key 128 is
    // set and 129 refused, and a Double of 100 is refused for its tag although the number is in
    // range. NaN and infinity fail even where the limits are the widest finite doubles.
    // UInt16(65536) must not wrap to 0, which would match the default and report kUnchanged. The
    // low note stops at 63 and the high note starts at 64, so the two cannot cross.
    const SCase cases[] = {
        {ZoneParamTable, ZoneParam::kRootKey, ParamValue::Int32(128), ParamSetResult::kSet},
        {ZoneParamTable, ZoneParam::kRootKey, ParamValue::Int32(129), ParamSetResult::kInvalid},
        {ZoneParamTable, ZoneParam::kRootKey, ParamValue::Int32(-1), ParamSetResult::kInvalid},
        {ZoneParamTable, ZoneParam::kRootKey, ParamValue::Double(100), ParamSetResult::kInvalid},
        {ZoneParamTable, ZoneParam::kRootKey, ParamValue::Int32(64), ParamSetResult::kUnchanged},
        {ZoneParamTable, ZoneParam::kEqHiCutFreq, ParamValue::Double(1999), ParamSetResult::kInvalid},
        {ZoneParamTable, ZoneParam::kEqHiCutFreq, ParamValue::Double(20001), ParamSetResult::kInvalid},
        {ZoneParamTable, ZoneParam::kZoneMode, ParamValue::Int32(2), ParamSetResult::kSet},
        {ZoneParamTable, ZoneParam::kZoneMode, ParamValue::Int32(3), ParamSetResult::kInvalid},
        {ZoneParamTable, ZoneParam::kImagingL, ParamValue::Double(100), ParamSetResult::kSet},
        {ZoneParamTable, ZoneParam::kImagingL, ParamValue::Double(100.5), ParamSetResult::kInvalid},
        {StrokeParamTable, StrokeParam::kGain, ParamValue::Double(nan), ParamSetResult::kInvalid},
        {StrokeParamTable, StrokeParam::kGain, ParamValue::Double(inf), ParamSetResult::kInvalid},
        {StrokeParamTable, StrokeParam::kGain, ParamValue::Double(DBL_MAX), ParamSetResult::kSet},
        {StrokeParamTable, StrokeParam::kDetune, ParamValue(ParamType::kInt32, 2.5), ParamSetResult::kSet},
        {StrokeParamTable, StrokeParam::kLoopStart, ParamValue::Double(-1), ParamSetResult::kInvalid},
        {StrokeParamTable, StrokeParam::kAttackLen, ParamValue::Double(-0.5), ParamSetResult::kInvalid},
        {StrokeParamTable, StrokeParam::kBegin, ParamValue::Double(-1e300), ParamSetResult::kSet},
        {StrokeParamTable, StrokeParam::kFadeInLength, ParamValue::Double(96000), ParamSetResult::kSet},
        {StrokeParamTable, StrokeParam::kFadeInLength, ParamValue::Double(96000.5), ParamSetResult::kInvalid},
        {StrokeParamTable, StrokeParam::kVelocityMin, ParamValue::Int32(5), ParamSetResult::kInvalid},
        {StrokeParamTable, StrokeParam::kVelocityMin, ParamValue::UInt32(127), ParamSetResult::kSet},
        {StrokeParamTable, StrokeParam::kVelocityMin, ParamValue::UInt32(128), ParamSetResult::kInvalid},
        {StrokeParamTable, StrokeParam::kRelStrength, ParamValue::UInt16(65535), ParamSetResult::kSet},
        {StrokeParamTable, StrokeParam::kRelStrength, ParamValue::UInt16(65536), ParamSetResult::kInvalid},
        {AudioFileParamTable, AudioFileParam::kIsEnabled, ParamValue::Int32(0), ParamSetResult::kInvalid},
        {AudioFileParamTable, AudioFileParam::kIsEnabled, ParamValue::Bool(false), ParamSetResult::kSet},
        {SystemParamTable, SystemParam::kInstLoNote, ParamValue::Int32(64), ParamSetResult::kInvalid},
        {SystemParamTable, SystemParam::kInstLoNote, ParamValue::Int32(63), ParamSetResult::kSet},
        {SystemParamTable, SystemParam::kInstHiNote, ParamValue::Int32(63), ParamSetResult::kInvalid},
        {SystemParamTable, SystemParam::kInstHiNote, ParamValue::Int32(64), ParamSetResult::kSet},
        {SystemParamTable, SystemParam::kVolume, ParamValue::Float(1.5f), ParamSetResult::kInvalid},
        {SystemParamTable, SystemParam::kVolume, ParamValue::Double(0.5), ParamSetResult::kInvalid},
        {SystemParamTable, SystemParam::kVolume, ParamValue::Float(0.5f), ParamSetResult::kSet},
        {SystemParamTable, SystemParam::kTabFocus, ParamValue::Int32(11), ParamSetResult::kInvalid},
        {NoteParamTable, NoteParam::kGain, ParamValue::Double(-3), ParamSetResult::kSet},
        {NoteParamTable, NoteParam::kGain, ParamValue::Double(nan), ParamSetResult::kInvalid},
        {InstrumentParamTable, InstrumentParam::kCategoryMotion, ParamValue::Int32(5),
         ParamSetResult::kInvalid},
        {InstrumentParamTable, InstrumentParam::kCategoryCategory, ParamValue::Int32(19),
         ParamSetResult::kInvalid},
        {InstrumentParamTable, InstrumentParam::kEqMidQ0, ParamValue::Double(10.5), ParamSetResult::kInvalid},
        {InstrumentParamTable, InstrumentParam::kEqMidGain1, ParamValue::Double(-24.5),
         ParamSetResult::kInvalid},
        {InstrumentParamTable, InstrumentParam::kEqMidGain1, ParamValue::Double(24), ParamSetResult::kSet},
        {InstrumentParamTable, InstrumentParam::kCategorySubCategory, ParamValue::Int32(3),
         ParamSetResult::kInvalid},
        {InstrumentParamTable, InstrumentParam::kCrc, ParamValue::UInt32(4294967295u),
         ParamSetResult::kUnchanged},
        {PresetParamTable, PresetParam::kVoiceMode, ParamValue::Int32(3), ParamSetResult::kInvalid},
        {PresetParamTable, PresetParam::kOctaveShift, ParamValue::Int32(-3), ParamSetResult::kInvalid},
        {PresetParamTable, PresetParam::kDecay, ParamValue::Int32(7), ParamSetResult::kSet},
    };
    for (const SCase& c : cases) {
        // Each case starts from a new set, so kUnchanged means that the value equals the table's
        // default, as root key 64 does.
        ParamSet set(c.table());
        SCOPED_TRACE(set.Descriptor(c.id).key);
        // Kept as a copy so that a refused or unchanged value can be shown to have left the stored
        // one alone.
        const ParamValue before = set.Value(c.id);
        EXPECT_EQ(set.Set(c.id, c.value), c.expected);
        if (c.expected == ParamSetResult::kSet) {
            // Equality ignores the tag, so this alone would not notice a changed type. The tag is
            // checked separately below.
            EXPECT_TRUE(set.Value(c.id) == c.value);
        } else {
            EXPECT_TRUE(set.Value(c.id) == before);
        }
        // The stored tag is always the parameter's own.
        EXPECT_EQ(set.Value(c.id).GetType(), set.Descriptor(c.id).defaultValue.GetType());
    }
}

TEST(ParamSet, RootKeySequenceAndIntegerTruncation)
{
    ParamSet zone(ZoneParamTable());
    EXPECT_EQ(zone.Set(ZoneParam::kRootKey, ParamValue::Int32(128)), ParamSetResult::kSet);
    EXPECT_EQ(zone.Set(ZoneParam::kRootKey, ParamValue::Int32(128)), ParamSetResult::kUnchanged);
    EXPECT_EQ(zone.Set(ZoneParam::kRootKey, ParamValue::Int32(129)), ParamSetResult::kInvalid);
    // The refused 129 leaves the last accepted value, 128, in place.
    EXPECT_EQ(zone.Value(ZoneParam::kRootKey).AsInt(), 128);

    ParamSet stroke(StrokeParamTable());
    // Set checks the tag and the range but not for a fraction, so 2.5 is stored under an Int32
    // tag. AsInt then cuts toward zero, giving 2 here and -2 for -2.5, where rounding down would
    // give -3.
    ASSERT_EQ(stroke.Set(StrokeParam::kDetune, ParamValue(ParamType::kInt32, 2.5)), ParamSetResult::kSet);
    EXPECT_EQ(stroke.Value(StrokeParam::kDetune).AsInt(), 2);
    ASSERT_EQ(stroke.Set(StrokeParam::kDetune, ParamValue(ParamType::kInt32, -2.5)), ParamSetResult::kSet);
    EXPECT_EQ(stroke.Value(StrokeParam::kDetune).AsInt(), -2);
    // Readers saturate instead of overflowing.
    EXPECT_EQ(ParamValue::Double(1e300).AsInt(), INT32_MAX);
    EXPECT_EQ(ParamValue::Double(-1e300).AsInt(), INT32_MIN);
    // NaN has no nearest limit to saturate to, so it reads as 0.
    EXPECT_EQ(ParamValue::Double(std::nan("")).AsInt(), 0);
    // This is above INT32_MAX, so it survives only through the unsigned reader.
    EXPECT_EQ(ParamValue::UInt32(4294967295u).AsUInt(), 4294967295u);
}

TEST(ParamSet, TextsCompareCaseSensitivelyAndAreOwned)
{
    ParamSet inst(InstrumentParamTable());
    // The default is "Instrument" with a capital, so the lower-case text counts as a change.
    // Setting it again does not.
    EXPECT_EQ(inst.Set(InstrumentParam::kName, ParamValue(L"instrument")), ParamSetResult::kSet);
    EXPECT_EQ(inst.Set(InstrumentParam::kName, ParamValue(L"instrument")), ParamSetResult::kUnchanged);
    EXPECT_EQ(inst.Value(InstrumentParam::kName).GetText(), "instrument");
    EXPECT_EQ(inst.Set(InstrumentParam::kName, ParamValue::Int32(1)), ParamSetResult::kInvalid);

    // The two sets must share nothing after the copy. The name is changed in the copy and the gain
    // in the source, and each time the other set keeps its own value.
    ParamSet copy(inst);
    EXPECT_EQ(copy.Set(InstrumentParam::kName, ParamValue(L"Other")), ParamSetResult::kSet);
    EXPECT_EQ(inst.Value(InstrumentParam::kName).GetText(), "instrument");
    inst.Set(InstrumentParam::kGain, ParamValue::Double(2));
    EXPECT_EQ(copy.Value(InstrumentParam::kGain).GetNumber(), 1);

    // Equality: tags are not compared, NaN is never equal, 0 equals -0.
    EXPECT_TRUE(ParamValue::Bool(true) == ParamValue::Int32(1));
    EXPECT_TRUE(ParamValue::Double(0.0) == ParamValue::Double(-0.0));
    EXPECT_FALSE(ParamValue::Double(std::nan("")) == ParamValue::Double(std::nan("")));
    ParamValue a(L"x");
    ParamValue& self = a;
    // Assigning a value to itself must keep its text, which would be lost if the old text were
    // released before being copied.
    a = self;
    EXPECT_EQ(a.GetText(), "x");
    ParamValue b = ParamValue::Int32(3);
    // The target changes from number to text and then back. The tag follows the source, and no old
    // text is left behind once it holds a number again.
    b = a;
    EXPECT_EQ(b.GetType(), ParamType::kString);
    b = ParamValue::Int32(4);
    EXPECT_EQ(b.GetText(), "");
}

TEST(ParamSet, ExistsInVersionFollowsTheWindow)
{
    ParamSet stroke(StrokeParamTable());
    // The window for m_pitch runs from 22 to 49 with both ends included, so 21 and 50 are the
    // nearest versions outside it.
    EXPECT_FALSE(stroke.ExistsInVersion(StrokeParam::kPitch, 21));
    EXPECT_TRUE(stroke.ExistsInVersion(StrokeParam::kPitch, 22));
    EXPECT_TRUE(stroke.ExistsInVersion(StrokeParam::kPitch, 49));
    EXPECT_FALSE(stroke.ExistsInVersion(StrokeParam::kPitch, 50));
    EXPECT_FALSE(stroke.ExistsInVersion(StrokeParam::kPitch, 54));
    // The list holds pointers to the table functions. Every parameter of these four tables has to
    // exist in each version from 12 to 54, so narrowing a window in one of them fails here.
    for (const ParamTable& (*t)() :
         {AudioFileParamTable, FocusParamTable, NoteParamTable, SystemParamTable}) {
        ParamSet set(t());
        for (int id = 0; id < static_cast<int>(set.GetCount()); ++id)
            for (int v = 12; v <= 54; ++v) {
                EXPECT_TRUE(set.ExistsInVersion(id, v));
            }
    }
}

TEST(ParamSet, DiffAppendsDifferingIdsInOrder)
{
    ParamSet a(ZoneParamTable());
    ParamSet b(a);
    // Id 7 is set before id 3, yet 3 is listed first, so the order does not follow the order of
    // the edits.
    b.Set(7, ParamValue::Bool(true));
    b.Set(3, ParamValue::Int32(5));
    // The 99 already in the list must survive, because Diff appends. Callers that want only the
    // new differences have to pass an empty list.
    std::vector<int> ids = {99};
    a.Diff(b, ids);
    EXPECT_EQ(ids, (std::vector<int>{99, 3, 7}));

    ParamSet i1(InstrumentParamTable()), i2(InstrumentParamTable());
    // Text that differs only in case counts as a difference, in line with how Set compares it.
    i2.Set(InstrumentParam::kName, ParamValue(L"INSTRUMENT"));
    std::vector<int> d;
    i1.Diff(i2, d);
    EXPECT_EQ(d, std::vector<int>{InstrumentParam::kName});
}
