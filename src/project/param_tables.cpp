/*
 * Describes the parameters of eight kinds of object as constant tables, from audio file to stroke.
 * A row ties the number by which code asks for a parameter to a text key, a typed range, a default
 * and the span of file versions it belongs to. Each function builds its table on the first call
 * and returns a reference to that same table from then on. Objects such as CMediaFile and CNote
 * make their parameter sets from these tables, so a default changed here changes what a fresh
 * object holds. The functions do not depend on each other and can be called in any order.
 */
#include "project/param_tables.h"

#include <cfloat>
#include <cstdint>

namespace Project {

namespace {

// Rows for unbounded doubles run from -kDoubleMax to kDoubleMax. DBL_MIN would not do as the lower
// end: it is the smallest positive normal double, not the most negative one.
constexpr double kDoubleMax = DBL_MAX;
// Held as a double because Num takes its number as one. A double has 53 bits of precision, so
// -2147483648 is kept exactly.
constexpr double kInt32Min = INT32_MIN;
// Some rows spell out the same bound as the literal 2147483647, such as vsmpSize in the system
// table and m_decay in the preset table. A change here would not reach those.
constexpr double kInt32Max = INT32_MAX;

// Makes one numeric cell of a row. The number travels as a double whatever the type is, which
// loses nothing for the integer types used here: even 4294967295, the top of kUInt32, is exact.
// Booleans are written as 0 and 1. The minimum, maximum and default of a row name the same type, a
// rule to keep when a row is added.
ParamValue Num(ParamType type, double number)
{
    return ParamValue(type, number);
}
// Makes one text cell. Called without an argument it fills the minimum and maximum columns of a
// text row, where there is no numeric range to state; only the default column passes a text of its
// own.
ParamValue Text(const wchar_t* text = L"")
{
    return ParamValue(text);
}

} // namespace

// CMediaFile depends on the defaults of this table. The rate must start at -1, because
// GetSampleRate compares with exactly that number to decide whether to read the file, and
// SetFullName writes it back to mark the rate as unknown. The path starts as the word "default",
// which is not empty, so for a fresh record it is the test for an existing file, not the test for
// an empty path, that normally keeps UpdateSampleRate from opening anything.
const ParamTable& AudioFileParamTable()
{
    // id, key, minimum, maximum, default, first and last file version
    static const ParamTable table("audio_file",
                                  {
                                      {0, "m_id", Num(ParamType::kInt32, kInt32Min),
                                       Num(ParamType::kInt32, kInt32Max), Num(ParamType::kInt32, -1), 10, 54},
                                      {1, "m_fullName", Text(), Text(), Text(L"default"), 10, 54},
                                      {2, "m_sampleRate", Num(ParamType::kInt32, kInt32Min),
                                       Num(ParamType::kInt32, kInt32Max), Num(ParamType::kInt32, -1), 10, 54},
                                      {3, "m_isEnabled", Num(ParamType::kBool, 0), Num(ParamType::kBool, 1),
                                       Num(ParamType::kBool, 1), 10, 54},
                                  });
    // The local static is initialised once, even when several threads make the first call
    // together, and the reference stays good until the program's statics are destroyed. Being
    // built on demand, the table can also be used while other statics are still being initialised.
    // The same holds for the other tables. In this one m_isEnabled starts at 1, whereas the rows
    // with the same key in the zone and stroke tables start at 0.
    return table;
}

// The rows do not stand in the order of their ids: they run 1, 2, 0, 3, 4. A row therefore has to
// be found by its id and not by its place in the list, and moving a row is a different thing from
// renumbering it. The same goes for the note, instrument, zone and stroke tables.
const ParamTable& FocusParamTable()
{
    // id, key, minimum, maximum, default, first and last file version
    static const ParamTable table("focus",
                                  {
                                      {1, "m_zoneID", Num(ParamType::kInt32, kInt32Min),
                                       Num(ParamType::kInt32, kInt32Max), Num(ParamType::kInt32, -1), 10, 54},
                                      {2, "m_strokeID", Num(ParamType::kInt32, kInt32Min),
                                       Num(ParamType::kInt32, kInt32Max), Num(ParamType::kInt32, -1), 10, 54},
                                      {0, "m_noteID", Num(ParamType::kInt32, kInt32Min),
                                       Num(ParamType::kInt32, kInt32Max), Num(ParamType::kInt32, -1), 10, 54},
                                      {3, "m_mediaID", Num(ParamType::kInt32, kInt32Min),
                                       Num(ParamType::kInt32, kInt32Max), Num(ParamType::kInt32, -1), 10, 54},
                                      {4, "m_selection", Num(ParamType::kInt32, kInt32Min),
                                       Num(ParamType::kInt32, kInt32Max), Num(ParamType::kInt32, -1), 10, 54},
                                  });
    // All five rows are 32-bit integers with the full range and a default of -1. The -1 thus lies
    // inside the stated range, so it can be set like any other number, for instance to put a row
    // back to its default. Ids 0 to 4 are taken; the next free one is 5.
    return table;
}

// The defaults are the neutral values: a gain factor of 1 multiplies by one and a detune of 0
// shifts nothing. CNote::ResetParam reads them from here, so they serve both a fresh note and a
// reset one. The gain may be any finite double, negative ones included, while the detune is an
// integer and cannot hold a fraction.
const ParamTable& NoteParamTable()
{
    // id, key, minimum, maximum, default, first and last file version
    static const ParamTable table(
        "note", {
                    {1, "m_gain", Num(ParamType::kDouble, -kDoubleMax), Num(ParamType::kDouble, kDoubleMax),
                     Num(ParamType::kDouble, 1), 10, 54},
                    {0, "m_detune", Num(ParamType::kInt32, kInt32Min), Num(ParamType::kInt32, kInt32Max),
                     Num(ParamType::kInt32, 0), 10, 54},
                });
    // Both constructors of CNote use this table, the one for an empty note as well. Reading a
    // parameter of an empty note therefore gives 1 or 0 from the rows above, although
    // CNote::SetParam refuses to write one while the key number is -1.
    return table;
}

// The ranges of instLoNote and instHiNote do not meet: the first ends at 63 and the second begins
// at 64. Any two values within their ranges are therefore in order, with the low one below the
// high one, and neither has to be compared with the other. The defaults are 36 and 96. Widening
// one range, say the low one to 70, would end this, as 70 and 64 would then both be allowed. The
// keys of this table carry no "m_" prefix.
const ParamTable& SystemParamTable()
{
    // id, key, minimum, maximum, default, first and last file version
    static const ParamTable table(
        "system", {
                      {0, "volume", Num(ParamType::kFloat, 0), Num(ParamType::kFloat, 1),
                       Num(ParamType::kFloat, 0.75), 10, 54},
                      {1, "playerOpen", Num(ParamType::kBool, 0), Num(ParamType::kBool, 1),
                       Num(ParamType::kBool, 1), 10, 54},
                      {2, "autoFocus", Num(ParamType::kBool, 0), Num(ParamType::kBool, 1),
                       Num(ParamType::kBool, 1), 10, 54},
                      {3, "download", Num(ParamType::kBool, 0), Num(ParamType::kBool, 1),
                       Num(ParamType::kBool, 1), 10, 54},
                      {4, "vsmpSize", Num(ParamType::kUInt32, 0), Num(ParamType::kUInt32, 2147483647),
                       Num(ParamType::kUInt32, 0), 10, 54},
                      {5, "loopTrim", Num(ParamType::kBool, 0), Num(ParamType::kBool, 1),
                       Num(ParamType::kBool, 0), 10, 54},
                      {6, "tabFocus", Num(ParamType::kInt32, 0), Num(ParamType::kInt32, 10),
                       Num(ParamType::kInt32, 0), 10, 54},
                      {7, "instLoNote", Num(ParamType::kInt32, 0), Num(ParamType::kInt32, 63),
                       Num(ParamType::kInt32, 36), 10, 54},
                      {8, "instHiNote", Num(ParamType::kInt32, 64), Num(ParamType::kInt32, 127),
                       Num(ParamType::kInt32, 96), 10, 54},
                      {9, "loopQuant", Num(ParamType::kBool, 0), Num(ParamType::kBool, 1),
                       Num(ParamType::kBool, 1), 10, 54},
                      {10, "loopOut", Num(ParamType::kBool, 0), Num(ParamType::kBool, 1),
                       Num(ParamType::kBool, 1), 10, 54},
                      {11, "playKbd", Num(ParamType::kBool, 0), Num(ParamType::kBool, 1),
                       Num(ParamType::kBool, 1), 10, 54},
                  });
    // The volume is the one kFloat row; its default of 0.75 is three quarters and so exact in a
    // float as well as in the double it is written as. The size in vsmpSize is unsigned but ends
    // at 2147483647, so a value within the range also fits a signed 32-bit integer. Of the
    // switches, loopTrim alone starts at 0; the other six start at 1.
    return table;
}

// The eight m_macroSpinCtrlVal rows have consecutive ids, 26 plus the index in the key: index 0 is
// 26, index 5 is 31 and index 7 is 33. The brackets are part of the key's text and not an array
// access. Ids 0 to 36 are each used once, but the list begins with 25 and 24 and has 36 between 12
// and 14, so the place of a row says nothing about its id. A new row would take 37.
const ParamTable& InstrumentParamTable()
{
    // id, key, minimum, maximum, default, first and last file version
    static const ParamTable table(
        "instrument", {
                          {25, "m_gain", Num(ParamType::kDouble, -kDoubleMax),
                           Num(ParamType::kDouble, kDoubleMax), Num(ParamType::kDouble, 1), 10, 54},
                          {24, "m_detune", Num(ParamType::kInt32, kInt32Min),
                           Num(ParamType::kInt32, kInt32Max), Num(ParamType::kInt32, 0), 10, 54},
                          {26, "m_macroSpinCtrlVal[0]", Num(ParamType::kDouble, -kDoubleMax),
                           Num(ParamType::kDouble, kDoubleMax), Num(ParamType::kDouble, 1), 10, 54},
                          {27, "m_macroSpinCtrlVal[1]", Num(ParamType::kDouble, -kDoubleMax),
                           Num(ParamType::kDouble, kDoubleMax), Num(ParamType::kDouble, 1), 10, 54},
                          {28, "m_macroSpinCtrlVal[2]", Num(ParamType::kDouble, -kDoubleMax),
                           Num(ParamType::kDouble, kDoubleMax), Num(ParamType::kDouble, 1), 10, 54},
                          {29, "m_macroSpinCtrlVal[3]", Num(ParamType::kDouble, -kDoubleMax),
                           Num(ParamType::kDouble, kDoubleMax), Num(ParamType::kDouble, 1), 10, 54},
                          {30, "m_macroSpinCtrlVal[4]", Num(ParamType::kDouble, -kDoubleMax),
                           Num(ParamType::kDouble, kDoubleMax), Num(ParamType::kDouble, 1), 10, 54},
                          {31, "m_macroSpinCtrlVal[5]", Num(ParamType::kDouble, -kDoubleMax),
                           Num(ParamType::kDouble, kDoubleMax), Num(ParamType::kDouble, 1), 10, 54},
                          {32, "m_macroSpinCtrlVal[6]", Num(ParamType::kDouble, -kDoubleMax),
                           Num(ParamType::kDouble, kDoubleMax), Num(ParamType::kDouble, 1), 10, 54},
                          {33, "m_macroSpinCtrlVal[7]", Num(ParamType::kDouble, -kDoubleMax),
                           Num(ParamType::kDouble, kDoubleMax), Num(ParamType::kDouble, 1), 10, 54},
                          {34, "m_normalize", Num(ParamType::kBool, 0), Num(ParamType::kBool, 1),
                           Num(ParamType::kBool, 0), 10, 54},
                          {35, "m_emphasisMode", Num(ParamType::kInt32, 0), Num(ParamType::kInt32, 2),
                           Num(ParamType::kInt32, 0), 49, 54},
                          {0, "m_name", Text(), Text(), Text(L"Instrument"), 10, 54},
                          {1, "m_crc", Num(ParamType::kUInt32, 0), Num(ParamType::kUInt32, 4294967295),
                           Num(ParamType::kUInt32, 4294967295), 50, 54},
                          {2, "m_crcProj", Num(ParamType::kUInt32, 0), Num(ParamType::kUInt32, 4294967295),
                           Num(ParamType::kUInt32, 4294967295), 50, 54},
                          {3, "m_revision", Num(ParamType::kInt32, kInt32Min),
                           Num(ParamType::kInt32, kInt32Max), Num(ParamType::kInt32, 0), 10, 54},
                          {4, "m_loopDecayEnabled", Num(ParamType::kBool, 0), Num(ParamType::kBool, 1),
                           Num(ParamType::kBool, 0), 10, 54},
                          {5, "m_loopDecayHi", Num(ParamType::kDouble, -kDoubleMax),
                           Num(ParamType::kDouble, kDoubleMax), Num(ParamType::kDouble, 20), 10, 54},
                          {6, "m_loopDecayLo", Num(ParamType::kDouble, -kDoubleMax),
                           Num(ParamType::kDouble, kDoubleMax), Num(ParamType::kDouble, 20), 10, 54},
                          {7, "m_categoryCategory", Num(ParamType::kInt32, 0), Num(ParamType::kInt32, 18),
                           Num(ParamType::kInt32, 15), 29, 54},
                          {8, "m_categorySubCategory", Num(ParamType::kUInt8, 0), Num(ParamType::kUInt8, 255),
                           Num(ParamType::kUInt8, 0), 29, 54},
                          {9, "m_categoryTimbre", Num(ParamType::kUInt8, 0), Num(ParamType::kUInt8, 255),
                           Num(ParamType::kUInt8, 0), 29, 54},
                          {10, "m_categoryEnvelope", Num(ParamType::kUInt8, 0), Num(ParamType::kUInt8, 255),
                           Num(ParamType::kUInt8, 0), 29, 54},
                          {11, "m_categoryMotion", Num(ParamType::kInt32, 0), Num(ParamType::kInt32, 4),
                           Num(ParamType::kInt32, 1), 29, 54},
                          {13, "m_categoryProduction", Text(), Text(), Text(L"Production"), 29, 54},
                          {12, "m_categoryOrigin", Text(), Text(), Text(L"Origin"), 29, 54},
                          {36, "m_categoryDynamicsEnable", Num(ParamType::kBool, 0), Num(ParamType::kBool, 1),
                           Num(ParamType::kBool, 0), 51, 54},
                          {14, "m_eqLowCutFreq", Num(ParamType::kDouble, 0), Num(ParamType::kDouble, 1000),
                           Num(ParamType::kDouble, 50), 32, 54},
                          {15, "m_eqLowCutEnable", Num(ParamType::kBool, 0), Num(ParamType::kBool, 1),
                           Num(ParamType::kBool, 0), 32, 54},
                          {16, "m_eqMidGain_0", Num(ParamType::kDouble, -24), Num(ParamType::kDouble, 24),
                           Num(ParamType::kDouble, 0), 32, 54},
                          {17, "m_eqMidGain_1", Num(ParamType::kDouble, -24), Num(ParamType::kDouble, 24),
                           Num(ParamType::kDouble, 0), 32, 54},
                          {18, "m_eqMidFreq_0", Num(ParamType::kDouble, 0), Num(ParamType::kDouble, 15000),
                           Num(ParamType::kDouble, 1000), 32, 54},
                          {19, "m_eqMidFreq_1", Num(ParamType::kDouble, 0), Num(ParamType::kDouble, 15000),
                           Num(ParamType::kDouble, 4000), 32, 54},
                          {20, "m_eqMidQ_0", Num(ParamType::kDouble, 0), Num(ParamType::kDouble, 10),
                           Num(ParamType::kDouble, 0.5), 32, 54},
                          {21, "m_eqMidQ_1", Num(ParamType::kDouble, 0), Num(ParamType::kDouble, 10),
                           Num(ParamType::kDouble, 0.5), 32, 54},
                          {22, "m_eqMidEnable_0", Num(ParamType::kBool, 0), Num(ParamType::kBool, 1),
                           Num(ParamType::kBool, 0), 32, 54},
                          {23, "m_eqMidEnable_1", Num(ParamType::kBool, 0), Num(ParamType::kBool, 1),
                           Num(ParamType::kBool, 0), 32, 54},
                      });
    // The rows came into the file format in steps, and the first version of each decides which
    // files it belongs to. A file of version 31 lies within the span of the category rows that
    // begin at 29, but before the equaliser rows at 32, m_emphasisMode at 49, the two checksum
    // rows at 50 and m_categoryDynamicsEnable at 51. Both checksum rows default to 4294967295,
    // which is also their maximum, all 32 bits set. In the middle bands the id is a base plus the
    // band: gain 16, frequency 18, Q 20 and enable 22, so the Q of band 1 is 21.
    return table;
}

// Here the rows do stand in the order of their ids, 0 to 13. Their first versions rise along with
// the ids: 0 to 8 begin at version 10, 9 to 11 at 33, 12 at 36 and 13 at 50. A file of version 35
// thus lies within the span of ids 0 to 11 and outside that of m_fltKBT and m_voiceMode. A
// parameter added later fits this pattern as id 14, with the file version that brings it in.
const ParamTable& PresetParamTable()
{
    // id, key, minimum, maximum, default, first and last file version
    static const ParamTable table(
        "preset", {
                      {0, "m_decay", Num(ParamType::kInt32, 0), Num(ParamType::kInt32, 2147483647),
                       Num(ParamType::kInt32, 5), 10, 54},
                      {1, "m_release", Num(ParamType::kInt32, 0), Num(ParamType::kInt32, 127),
                       Num(ParamType::kInt32, 30), 10, 54},
                      {2, "m_monoMode", Num(ParamType::kUInt32, 0), Num(ParamType::kUInt32, 2147483647),
                       Num(ParamType::kUInt32, 0), 10, 54},
                      {3, "m_dynamics", Num(ParamType::kUInt32, 0), Num(ParamType::kUInt32, 1),
                       Num(ParamType::kUInt32, 0), 10, 54},
                      {4, "m_velAmpl", Num(ParamType::kInt32, 0), Num(ParamType::kInt32, 2147483647),
                       Num(ParamType::kInt32, 0), 10, 54},
                      {5, "m_velTimbre", Num(ParamType::kInt32, 0), Num(ParamType::kInt32, 2147483647),
                       Num(ParamType::kInt32, 0), 10, 54},
                      {6, "m_octaveShift", Num(ParamType::kInt32, -2), Num(ParamType::kInt32, 2),
                       Num(ParamType::kInt32, 0), 10, 54},
                      {7, "m_atkVelocityAmount", Num(ParamType::kInt32, 0),
                       Num(ParamType::kInt32, 2147483647), Num(ParamType::kInt32, 0), 10, 54},
                      {8, "m_vm3SlowAttackMode", Num(ParamType::kUInt32, 0),
                       Num(ParamType::kUInt32, 2147483647), Num(ParamType::kUInt32, 0), 10, 54},
                      {9, "m_fltSlope", Num(ParamType::kInt32, 0), Num(ParamType::kInt32, 2147483647),
                       Num(ParamType::kInt32, 0), 33, 54},
                      {10, "m_phaseVar", Num(ParamType::kInt32, 0), Num(ParamType::kInt32, 2147483647),
                       Num(ParamType::kInt32, 0), 33, 54},
                      {11, "m_rndStart", Num(ParamType::kInt32, 0), Num(ParamType::kInt32, 2147483647),
                       Num(ParamType::kInt32, 0), 33, 54},
                      {12, "m_fltKBT", Num(ParamType::kInt32, 0), Num(ParamType::kInt32, 2147483647),
                       Num(ParamType::kInt32, 2), 36, 54},
                      {13, "m_voiceMode", Num(ParamType::kInt32, 0), Num(ParamType::kInt32, 2),
                       Num(ParamType::kInt32, 0), 50, 54},
                  });
    // The octave shift is the only row with a negative minimum, -2 to 2, and so has to stay a
    // signed type. m_dynamics takes just 0 and 1 but is typed kUInt32 and not kBool, so code that
    // makes a value for it needs the unsigned type. Three defaults differ from 0: m_decay with 5,
    // m_release with 30 and m_fltKBT with 2.
    return table;
}

// The root key runs from 0 to 128, which is 129 values and one more than the 0 to 127 of the
// instHiNote maximum in the system table; its default is 64. The bottom and top notes have the
// full 32-bit range, and nothing in a row relates one parameter to another, so the table does not
// state that the bottom lies below the top. Of these three only m_topNote begins at version 10;
// the other two begin at 50. The row of the bottom note, id 3, stands before that of the top note,
// id 2.
const ParamTable& ZoneParamTable()
{
    // id, key, minimum, maximum, default, first and last file version
    static const ParamTable table(
        "zone", {
                    {0, "m_rootKey", Num(ParamType::kInt32, 0), Num(ParamType::kInt32, 128),
                     Num(ParamType::kInt32, 64), 50, 54},
                    {1, "m_isEnabled", Num(ParamType::kBool, 0), Num(ParamType::kBool, 1),
                     Num(ParamType::kBool, 0), 10, 54},
                    {3, "m_btmNote", Num(ParamType::kInt32, kInt32Min), Num(ParamType::kInt32, kInt32Max),
                     Num(ParamType::kInt32, 0), 50, 54},
                    {2, "m_topNote", Num(ParamType::kInt32, kInt32Min), Num(ParamType::kInt32, kInt32Max),
                     Num(ParamType::kInt32, 0), 10, 54},
                    {4, "m_zoneMode", Num(ParamType::kInt32, 0), Num(ParamType::kInt32, 2),
                     Num(ParamType::kInt32, 0), 30, 54},
                    {5, "m_zonePlayback", Num(ParamType::kInt32, 0), Num(ParamType::kInt32, 1),
                     Num(ParamType::kInt32, 0), 49, 54},
                    {6, "m_isOneShot", Num(ParamType::kBool, 0), Num(ParamType::kBool, 1),
                     Num(ParamType::kBool, 0), 49, 54},
                    {7, "m_ImagingEnable", Num(ParamType::kBool, 0), Num(ParamType::kBool, 1),
                     Num(ParamType::kBool, 0), 32, 54},
                    {8, "m_ImagingL", Num(ParamType::kDouble, 0), Num(ParamType::kDouble, 100),
                     Num(ParamType::kDouble, 1), 32, 54},
                    {9, "m_ImagingR2L", Num(ParamType::kDouble, 0), Num(ParamType::kDouble, 100),
                     Num(ParamType::kDouble, 0), 32, 54},
                    {10, "m_ImagingL2R", Num(ParamType::kDouble, 0), Num(ParamType::kDouble, 100),
                     Num(ParamType::kDouble, 0), 32, 54},
                    {11, "m_ImagingR", Num(ParamType::kDouble, 0), Num(ParamType::kDouble, 100),
                     Num(ParamType::kDouble, 1), 32, 54},
                    {12, "m_eqLowCutFreq", Num(ParamType::kDouble, 0), Num(ParamType::kDouble, 1000),
                     Num(ParamType::kDouble, 50), 32, 54},
                    {13, "m_eqLowCutEnable", Num(ParamType::kBool, 0), Num(ParamType::kBool, 1),
                     Num(ParamType::kBool, 0), 32, 54},
                    {14, "m_eqMidGain_0", Num(ParamType::kDouble, -24), Num(ParamType::kDouble, 24),
                     Num(ParamType::kDouble, 0), 32, 54},
                    {15, "m_eqMidGain_1", Num(ParamType::kDouble, -24), Num(ParamType::kDouble, 24),
                     Num(ParamType::kDouble, 0), 32, 54},
                    {16, "m_eqMidFreq_0", Num(ParamType::kDouble, 0), Num(ParamType::kDouble, 15000),
                     Num(ParamType::kDouble, 1000), 32, 54},
                    {17, "m_eqMidFreq_1", Num(ParamType::kDouble, 0), Num(ParamType::kDouble, 15000),
                     Num(ParamType::kDouble, 4000), 32, 54},
                    {18, "m_eqMidQ_0", Num(ParamType::kDouble, 0), Num(ParamType::kDouble, 10),
                     Num(ParamType::kDouble, 0.5), 32, 54},
                    {19, "m_eqMidQ_1", Num(ParamType::kDouble, 0), Num(ParamType::kDouble, 10),
                     Num(ParamType::kDouble, 0.5), 32, 54},
                    {20, "m_eqMidEnable_0", Num(ParamType::kBool, 0), Num(ParamType::kBool, 1),
                     Num(ParamType::kBool, 0), 32, 54},
                    {21, "m_eqMidEnable_1", Num(ParamType::kBool, 0), Num(ParamType::kBool, 1),
                     Num(ParamType::kBool, 0), 32, 54},
                    {22, "m_eqHiCutFreq", Num(ParamType::kDouble, 2000), Num(ParamType::kDouble, 20000),
                     Num(ParamType::kDouble, 10000), 34, 54},
                    {23, "m_eqHiCutEnable", Num(ParamType::kBool, 0), Num(ParamType::kBool, 1),
                     Num(ParamType::kBool, 0), 34, 54},
                    {24, "m_eqMidGain_2", Num(ParamType::kDouble, -24), Num(ParamType::kDouble, 24),
                     Num(ParamType::kDouble, 0), 37, 54},
                    {25, "m_eqMidFreq_2", Num(ParamType::kDouble, 0), Num(ParamType::kDouble, 15000),
                     Num(ParamType::kDouble, 6000), 37, 54},
                    {26, "m_eqMidQ_2", Num(ParamType::kDouble, 0), Num(ParamType::kDouble, 10),
                     Num(ParamType::kDouble, 0.5), 37, 54},
                    {27, "m_eqMidEnable_2", Num(ParamType::kBool, 0), Num(ParamType::kBool, 1),
                     Num(ParamType::kBool, 0), 37, 54},
                    {28, "m_eqMidDynGainEn_0", Num(ParamType::kBool, 0), Num(ParamType::kBool, 1),
                     Num(ParamType::kBool, 0), 37, 54},
                    {29, "m_eqMidDynGainEn_1", Num(ParamType::kBool, 0), Num(ParamType::kBool, 1),
                     Num(ParamType::kBool, 0), 37, 54},
                    {30, "m_eqMidDynGainEn_2", Num(ParamType::kBool, 0), Num(ParamType::kBool, 1),
                     Num(ParamType::kBool, 0), 37, 54},
                    {31, "m_eqMidVarGainEn_0", Num(ParamType::kBool, 0), Num(ParamType::kBool, 1),
                     Num(ParamType::kBool, 0), 37, 54},
                    {32, "m_eqMidVarGainEn_1", Num(ParamType::kBool, 0), Num(ParamType::kBool, 1),
                     Num(ParamType::kBool, 0), 37, 54},
                    {33, "m_eqMidVarGainEn_2", Num(ParamType::kBool, 0), Num(ParamType::kBool, 1),
                     Num(ParamType::kBool, 0), 37, 54},
                    {34, "m_eqMidVarGainAtcTime_0", Num(ParamType::kDouble, 0), Num(ParamType::kDouble, 1000),
                     Num(ParamType::kDouble, 0), 37, 54},
                    {35, "m_eqMidVarGainAtcTime_1", Num(ParamType::kDouble, 0), Num(ParamType::kDouble, 1000),
                     Num(ParamType::kDouble, 0), 37, 54},
                    {36, "m_eqMidVarGainAtcTime_2", Num(ParamType::kDouble, 0), Num(ParamType::kDouble, 1000),
                     Num(ParamType::kDouble, 0), 37, 54},
                    {37, "m_eqMidVarGainDcyTime_0", Num(ParamType::kDouble, 0), Num(ParamType::kDouble, 1000),
                     Num(ParamType::kDouble, 0), 37, 54},
                    {38, "m_eqMidVarGainDcyTime_1", Num(ParamType::kDouble, 0), Num(ParamType::kDouble, 1000),
                     Num(ParamType::kDouble, 0), 37, 54},
                    {39, "m_eqMidVarGainDcyTime_2", Num(ParamType::kDouble, 0), Num(ParamType::kDouble, 1000),
                     Num(ParamType::kDouble, 0), 37, 54},
                    {40, "m_eqDynLPEnable", Num(ParamType::kBool, 0), Num(ParamType::kBool, 1),
                     Num(ParamType::kBool, 0), 37, 54},
                    {41, "m_eqDynLPHoldOff", Num(ParamType::kDouble, 0), Num(ParamType::kDouble, 1000),
                     Num(ParamType::kDouble, 0.2), 37, 54},
                    {42, "m_eqDynLPInitialFreqHi", Num(ParamType::kDouble, 0), Num(ParamType::kDouble, 20000),
                     Num(ParamType::kDouble, 17000), 37, 54},
                    {43, "m_eqDynLPInitialFreqLo", Num(ParamType::kDouble, 0), Num(ParamType::kDouble, 20000),
                     Num(ParamType::kDouble, 10000), 37, 54},
                    {44, "m_eqDynLPFinalFreqHi", Num(ParamType::kDouble, 0), Num(ParamType::kDouble, 20000),
                     Num(ParamType::kDouble, 5000), 37, 54},
                    {45, "m_eqDynLPFinalFreqLo", Num(ParamType::kDouble, 0), Num(ParamType::kDouble, 20000),
                     Num(ParamType::kDouble, 3000), 37, 54},
                    {46, "m_eqDynLPReleaseFreqHi", Num(ParamType::kDouble, 0), Num(ParamType::kDouble, 20000),
                     Num(ParamType::kDouble, 8000), 37, 54},
                    {47, "m_eqDynLPReleaseFreqLo", Num(ParamType::kDouble, 0), Num(ParamType::kDouble, 20000),
                     Num(ParamType::kDouble, 3000), 37, 54},
                    {48, "m_eqDynLPFinalFreq2Hi", Num(ParamType::kDouble, 0), Num(ParamType::kDouble, 20000),
                     Num(ParamType::kDouble, 3000), 37, 54},
                    {49, "m_eqDynLPFinalFreq2Lo", Num(ParamType::kDouble, 0), Num(ParamType::kDouble, 20000),
                     Num(ParamType::kDouble, 2000), 37, 54},
                    {50, "m_eqTrackingMultFactor", Num(ParamType::kDouble, 0), Num(ParamType::kDouble, 5),
                     Num(ParamType::kDouble, 1), 37, 54},
                    {51, "m_eqTrackingGain1", Num(ParamType::kDouble, 0), Num(ParamType::kDouble, 1000),
                     Num(ParamType::kDouble, 0), 37, 54},
                    {52, "m_eqTrackingGain2", Num(ParamType::kDouble, 0), Num(ParamType::kDouble, 1000),
                     Num(ParamType::kDouble, 0), 37, 54},
                    {53, "m_eqTrackingGain3", Num(ParamType::kDouble, 0), Num(ParamType::kDouble, 1000),
                     Num(ParamType::kDouble, 0), 37, 54},
                    {54, "m_eqTrackingGain4", Num(ParamType::kDouble, 0), Num(ParamType::kDouble, 1000),
                     Num(ParamType::kDouble, 0), 37, 54},
                    {55, "m_eqTrackingGain5", Num(ParamType::kDouble, 0), Num(ParamType::kDouble, 1000),
                     Num(ParamType::kDouble, 0), 37, 54},
                    {56, "m_eqTrackingGain6", Num(ParamType::kDouble, 0), Num(ParamType::kDouble, 1000),
                     Num(ParamType::kDouble, 0), 37, 54},
                    {57, "m_eqTrackingGain7", Num(ParamType::kDouble, 0), Num(ParamType::kDouble, 1000),
                     Num(ParamType::kDouble, 0), 37, 54},
                    {58, "m_eqTrackingGain8", Num(ParamType::kDouble, 0), Num(ParamType::kDouble, 1000),
                     Num(ParamType::kDouble, 0), 37, 54},
                    {59, "m_eqTrackingGain9", Num(ParamType::kDouble, 0), Num(ParamType::kDouble, 1000),
                     Num(ParamType::kDouble, 0), 37, 54},
                    {60, "m_eqTrackingGain10", Num(ParamType::kDouble, 0), Num(ParamType::kDouble, 1000),
                     Num(ParamType::kDouble, 0), 37, 54},
                    {61, "m_eqTrackingEnable", Num(ParamType::kBool, 0), Num(ParamType::kBool, 1),
                     Num(ParamType::kBool, 0), 37, 54},
                    {62, "m_eqTrackingBand1Enable", Num(ParamType::kBool, 0), Num(ParamType::kBool, 1),
                     Num(ParamType::kBool, 0), 37, 54},
                    {63, "m_eqTrackingBand2Enable", Num(ParamType::kBool, 0), Num(ParamType::kBool, 1),
                     Num(ParamType::kBool, 0), 37, 54},
                    {64, "m_eqTrackingBand3Enable", Num(ParamType::kBool, 0), Num(ParamType::kBool, 1),
                     Num(ParamType::kBool, 0), 37, 54},
                    {65, "m_eqTrackingBand4Enable", Num(ParamType::kBool, 0), Num(ParamType::kBool, 1),
                     Num(ParamType::kBool, 0), 37, 54},
                    {66, "m_eqTrackingBand5Enable", Num(ParamType::kBool, 0), Num(ParamType::kBool, 1),
                     Num(ParamType::kBool, 0), 37, 54},
                    {67, "m_eqTrackingBand6Enable", Num(ParamType::kBool, 0), Num(ParamType::kBool, 1),
                     Num(ParamType::kBool, 0), 37, 54},
                    {68, "m_eqTrackingBand7Enable", Num(ParamType::kBool, 0), Num(ParamType::kBool, 1),
                     Num(ParamType::kBool, 0), 37, 54},
                    {69, "m_eqTrackingBand8Enable", Num(ParamType::kBool, 0), Num(ParamType::kBool, 1),
                     Num(ParamType::kBool, 0), 37, 54},
                    {70, "m_eqTrackingBand9Enable", Num(ParamType::kBool, 0), Num(ParamType::kBool, 1),
                     Num(ParamType::kBool, 0), 37, 54},
                    {71, "m_eqTrackingBand10Enable", Num(ParamType::kBool, 0), Num(ParamType::kBool, 1),
                     Num(ParamType::kBool, 0), 37, 54},
                    {72, "m_isImportWarn", Num(ParamType::kBool, 0), Num(ParamType::kBool, 1),
                     Num(ParamType::kBool, 0), 50, 54},
                    {73, "m_zoneWarnInfo", Num(ParamType::kInt32, 0), Num(ParamType::kInt32, 2),
                     Num(ParamType::kInt32, 0), 53, 54},
                });
    // The third middle band does not continue the ids of the first two. Gains of bands 0 and 1 are
    // 14 and 15, but band 2 has 24; counting on to 16 would reach m_eqMidFreq_0. From id 28 the
    // three bands do run together. The tracking rows count from 1: gain N has id 50 + N, so gain
    // 10 is 60, and the enable of band N has 61 + N, so band 10 is 71. Keys shared with the
    // instrument table have other ids there: m_eqLowCutFreq is 12 here and 14 in that table, so
    // ids of the two must not be mixed.
    return table;
}

// The file id links a stroke to a media file. It defaults to 0, while the id of a fresh audio file
// record is -1, so the two do not match by default. The begin, end, start, secondary start and
// stop positions are unbounded doubles that all default to 0, and a row cannot state their order
// among each other; that has to be kept where strokes are edited. The loop start and the loop
// lengths, in contrast, have a minimum of 0. The long loop length starts at 4100, the short one at
// 0.
const ParamTable& StrokeParamTable()
{
    // id, key, minimum, maximum, default, first and last file version
    static const ParamTable table(
        "stroke", {
                      {19, "m_fileID", Num(ParamType::kInt32, kInt32Min), Num(ParamType::kInt32, kInt32Max),
                       Num(ParamType::kInt32, 0), 10, 54},
                      {17, "m_strokeType", Num(ParamType::kInt32, 0), Num(ParamType::kInt32, 2),
                       Num(ParamType::kInt32, 0), 10, 54},
                      {18, "m_strength", Num(ParamType::kInt32, kInt32Min), Num(ParamType::kInt32, kInt32Max),
                       Num(ParamType::kInt32, 0), 22, 54},
                      {29, "m_pitch", Num(ParamType::kDouble, -kDoubleMax),
                       Num(ParamType::kDouble, kDoubleMax), Num(ParamType::kDouble, -1), 22, 49},
                      {30, "m_shortLoopUsesPitch", Num(ParamType::kInt32, 0), Num(ParamType::kInt32, 2),
                       Num(ParamType::kInt32, 1), 10, 54},
                      {20, "m_begin", Num(ParamType::kDouble, -kDoubleMax),
                       Num(ParamType::kDouble, kDoubleMax), Num(ParamType::kDouble, 0), 10, 54},
                      {21, "m_end", Num(ParamType::kDouble, -kDoubleMax), Num(ParamType::kDouble, kDoubleMax),
                       Num(ParamType::kDouble, 0), 10, 54},
                      {22, "m_start", Num(ParamType::kDouble, -kDoubleMax),
                       Num(ParamType::kDouble, kDoubleMax), Num(ParamType::kDouble, 0), 10, 54},
                      {23, "m_startSecondary", Num(ParamType::kDouble, -kDoubleMax),
                       Num(ParamType::kDouble, kDoubleMax), Num(ParamType::kDouble, 0), 19, 54},
                      {24, "m_stop", Num(ParamType::kDouble, -kDoubleMax),
                       Num(ParamType::kDouble, kDoubleMax), Num(ParamType::kDouble, 0), 10, 54},
                      {25, "m_loopEnabled", Num(ParamType::kBool, 0), Num(ParamType::kBool, 1),
                       Num(ParamType::kBool, 0), 10, 54},
                      {26, "m_shortLoopEnabled", Num(ParamType::kBool, 0), Num(ParamType::kBool, 1),
                       Num(ParamType::kBool, 0), 13, 54},
                      {4, "m_loopLengthShort", Num(ParamType::kDouble, 0),
                       Num(ParamType::kDouble, kDoubleMax), Num(ParamType::kDouble, 0), 13, 54},
                      {6, "m_loopXFadeShort", Num(ParamType::kInt32, 0), Num(ParamType::kInt32, 2147483647),
                       Num(ParamType::kInt32, 10), 13, 54},
                      {28, "m_loopLengthAdjustShort", Num(ParamType::kDouble, -200),
                       Num(ParamType::kDouble, 200), Num(ParamType::kDouble, 0), 13, 49},
                      {5, "m_loopCyclesShort", Num(ParamType::kInt32, kInt32Min),
                       Num(ParamType::kInt32, kInt32Max), Num(ParamType::kInt32, 1), 13, 49},
                      {2, "m_loopStart", Num(ParamType::kDouble, 0), Num(ParamType::kDouble, kDoubleMax),
                       Num(ParamType::kDouble, 0), 10, 54},
                      {3, "m_loopLengthLong", Num(ParamType::kDouble, 0), Num(ParamType::kDouble, kDoubleMax),
                       Num(ParamType::kDouble, 4100), 13, 54},
                      {8, "m_loopDecayEnabled", Num(ParamType::kBool, 0), Num(ParamType::kBool, 1),
                       Num(ParamType::kBool, 0), 10, 54},
                      {7, "m_loopDecay", Num(ParamType::kDouble, -kDoubleMax),
                       Num(ParamType::kDouble, kDoubleMax), Num(ParamType::kDouble, 0), 10, 54},
                      {16, "m_loopDetune", Num(ParamType::kInt32, kInt32Min),
                       Num(ParamType::kInt32, kInt32Max), Num(ParamType::kInt32, 0), 10, 54},
                      {0, "m_loopXFadeLengthLong", Num(ParamType::kDouble, 0),
                       Num(ParamType::kDouble, kDoubleMax), Num(ParamType::kDouble, 0), 17, 54},
                      {27, "m_loopCycle", Num(ParamType::kInt32, kInt32Min),
                       Num(ParamType::kInt32, kInt32Max), Num(ParamType::kInt32, 0), 10, 49},
                      {1, "m_loopXFModeLong", Num(ParamType::kInt32, 0), Num(ParamType::kInt32, 2),
                       Num(ParamType::kInt32, 0), 16, 54},
                      {9, "m_release", Num(ParamType::kDouble, -kDoubleMax),
                       Num(ParamType::kDouble, kDoubleMax), Num(ParamType::kDouble, 0), 10, 54},
                      {10, "m_fadeInEnable", Num(ParamType::kBool, 0), Num(ParamType::kBool, 1),
                       Num(ParamType::kBool, 0), 35, 54},
                      {11, "m_fadeInLength", Num(ParamType::kDouble, 0), Num(ParamType::kDouble, 96000),
                       Num(ParamType::kDouble, 9600), 18, 54},
                      {12, "m_fadeOutLength", Num(ParamType::kDouble, 0), Num(ParamType::kDouble, 96000),
                       Num(ParamType::kDouble, 9600), 18, 54},
                      {13, "m_fadeOutRef", Num(ParamType::kInt32, 0), Num(ParamType::kInt32, 1),
                       Num(ParamType::kInt32, 0), 49, 54},
                      {14, "m_fadeOutMode", Num(ParamType::kInt32, 0), Num(ParamType::kInt32, 1),
                       Num(ParamType::kInt32, 0), 49, 54},
                      {15, "m_fadeOutEnable", Num(ParamType::kBool, 0), Num(ParamType::kBool, 1),
                       Num(ParamType::kBool, 0), 50, 54},
                      {31, "m_isEnabled", Num(ParamType::kBool, 0), Num(ParamType::kBool, 1),
                       Num(ParamType::kBool, 0), 10, 54},
                      {32, "m_gain", Num(ParamType::kDouble, -kDoubleMax),
                       Num(ParamType::kDouble, kDoubleMax), Num(ParamType::kDouble, 1), 10, 54},
                      {33, "m_detune", Num(ParamType::kInt32, kInt32Min), Num(ParamType::kInt32, kInt32Max),
                       Num(ParamType::kInt32, 0), 10, 54},
                      {34, "m_relStrength", Num(ParamType::kUInt16, 0), Num(ParamType::kUInt16, 65535),
                       Num(ParamType::kUInt16, 0), 10, 54},
                      {35, "m_relStrengthEdited", Num(ParamType::kBool, 0), Num(ParamType::kBool, 1),
                       Num(ParamType::kBool, 0), 10, 54},
                      {36, "m_relStrengthTop", Num(ParamType::kUInt16, 0), Num(ParamType::kUInt16, 65535),
                       Num(ParamType::kUInt16, 0), 10, 54},
                      {37, "m_relStrengthTopEdited", Num(ParamType::kBool, 0), Num(ParamType::kBool, 1),
                       Num(ParamType::kBool, 0), 10, 54},
                      {38, "m_velocityMin", Num(ParamType::kUInt32, 0), Num(ParamType::kUInt32, 127),
                       Num(ParamType::kUInt32, 0), 49, 54},
                      {39, "m_velocityMax", Num(ParamType::kUInt32, 0), Num(ParamType::kUInt32, 127),
                       Num(ParamType::kUInt32, 127), 49, 54},
                      {40, "m_attackLen", Num(ParamType::kDouble, 0), Num(ParamType::kDouble, kDoubleMax),
                       Num(ParamType::kDouble, 0), 49, 54},
                      {41, "m_strokeWarnInfo", Num(ParamType::kInt32, 0), Num(ParamType::kInt32, 2),
                       Num(ParamType::kInt32, 0), 54, 54},
                  });
    // Four rows end at file version 49: m_pitch, m_loopLengthAdjustShort, m_loopCyclesShort and
    // m_loopCycle. They still need their ids and defaults for files up to that version, so they
    // cannot be dropped or their ids given to others. m_strokeWarnInfo belongs to version 54
    // alone. The fade lengths begin at 18, but m_fadeInEnable at 35 and m_fadeOutEnable at 50, so
    // a file of version 20 has the lengths in its span without either switch. The velocity
    // defaults of 0 and 127 cover the whole range, so a fresh stroke is not narrowed by them.
    return table;
}

} // namespace Project
