/*
 * Checks how lines of the form "key = value" are read into parameter sets and how a modify date is
 * read into an object. Text is handed to a ProjectFileContext from memory, the file version is set
 * where it matters, and a reader is called on it. The result code, the values left in the set and
 * the line number together show what was read and where reading stopped.
 */
#include <gtest/gtest.h>

#include <string>

#include "file_test_support.h"
#include "project/file/param_lines.h"
#include "project/file/project_file_context.h"
#include "project/modifiable.h"
#include "project/param_tables.h"
#include "project/param_value.h"

using namespace Project;

namespace {

// Gives the text a value has in a line. Floats and doubles go through the context's own
// FormatDouble, and a type without a case here is written as an integer.
std::string Form(const ParamValue& v)
{
    switch (v.GetType()) {
    case ParamType::kFloat:
    case ParamType::kDouble:
        return ProjectFileContext::FormatDouble(v.GetNumber());
    case ParamType::kUInt32:
        return std::to_string(v.AsUInt());
    case ParamType::kString:
        return std::string(v.GetText().utf8_str());
    default:
        return std::to_string(v.AsInt());
    }
}

// The lines a reader at the version expects for the slots, with the defaults.
std::string DefaultLines(const ParamSet& set, uint32_t first, uint32_t last, int version, size_t* count)
{
    std::string text;
    *count = 0;
    // Both ends count, so slots 0 to 71 are 72 parameters.
    for (uint32_t slot = first; slot <= last; ++slot) {
        const ParamDescriptor& d = set.DescriptorAtSlot(slot);
        // The window includes its last version: a parameter with lastVersion 49 has a line at 49
        // and none at 50.
        if (d.firstVersion <= version && version <= d.lastVersion) {
            text += std::string(d.key) + " = " + Form(d.defaultValue) + "\n";
            ++*count;
        }
    }
    return text;
}

} // namespace

TEST(ProjectFileParamLines, VersionWindowsDecideTheLines)
{
    struct SCase {
        const ParamTable& (*table)();
        uint32_t first, last;
        int version;
        // The number of slots in the range whose window holds the version. Zone slots 0 to 71 give
        // 72 lines at version 50 but 70 at 49, so two of them start at 50.
        size_t lines;
    };
    // Map zone bodies and the stroke blocks at the versions that change them.
    const SCase cases[] = {
        {ZoneParamTable, 0, 71, 54, 72},    {ZoneParamTable, 0, 71, 50, 72},
        {ZoneParamTable, 0, 71, 49, 70},    {ZoneParamTable, 0, 71, 35, 20},
        {ZoneParamTable, 0, 71, 29, 2},     {ZoneParamTable, 0, 71, 12, 2},
        {StrokeParamTable, 0, 30, 54, 27},  {StrokeParamTable, 0, 30, 49, 30},
        {StrokeParamTable, 0, 30, 30, 27},  {StrokeParamTable, 0, 30, 12, 14},
        {StrokeParamTable, 31, 40, 54, 10}, {StrokeParamTable, 31, 40, 48, 7},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.table().GetName()) + " v" + std::to_string(c.version));
        ParamSet set(c.table());
        size_t count = 0;
        // The extra line is a marker. A reader that takes too few lines leaves a parameter line
        // where Expect looks for it, and one that wants too many meets the marker as a wrong key.
        const std::string text = DefaultLines(set, c.first, c.last, c.version, &count) + "end = 1\n";
        EXPECT_EQ(count, c.lines);
        ProjectFileContext in(L"x");
        in.OpenForReadFromMemory(text.data(), text.size());
        in.SetVersion(c.version);
        EXPECT_EQ(ReadParamSlots(in, set, c.first, c.last), ProjectFileError::kSuccess);
        EXPECT_EQ(in.Expect("end = 1"), ProjectFileError::kSuccess);
    }
}

TEST(ProjectFileParamLines, RefusedValueFallsBackToTheDefaultAndStops)
{
    ParamSet stroke(StrokeParamTable());
    // The parameter gets a value first, because the refused 2 must put the default in its place
    // and not leave the old value standing.
    ASSERT_EQ(stroke.Set(StrokeParam::kIsEnabled, ParamValue::Bool(true)), ParamSetResult::kSet);
    const std::string text = "m_isEnabled = 2\nm_gain = 0.5\n";
    ProjectFileContext in(L"x");
    in.OpenForReadFromMemory(text.data(), text.size());
    in.SetVersion(54);
    EXPECT_EQ(ReadParamSlots(in, stroke, 31, 40), ProjectFileError::kOutOfRange);
    EXPECT_EQ(stroke.Value(StrokeParam::kIsEnabled), stroke.Descriptor(StrokeParam::kIsEnabled).defaultValue);
    EXPECT_EQ(stroke.Value(StrokeParam::kGain).GetNumber(), 1.0); // nothing read after the failure
    // The refused line counts as read, while the m_gain line after it was not reached.
    EXPECT_EQ(in.GetLineNumber(), 1u);
}

TEST(ProjectFileParamLines, WrongKeyIsAParseErrorAndSkippedParamsStayUntouched)
{
    ParamSet preset(PresetParamTable());
    // The second key is one letter short of m_release, so a key that merely begins alike must not
    // match.
    const std::string text = "m_decay = 3\nm_releas = 1\n";
    ProjectFileContext in(L"x");
    in.OpenForReadFromMemory(text.data(), text.size());
    in.SetVersion(54);
    EXPECT_EQ(ReadParamLine(in, preset, PresetParam::kDecay), ProjectFileError::kSuccess);
    EXPECT_EQ(preset.Value(PresetParam::kDecay).GetNumber(), 3.0);
    EXPECT_EQ(ReadParamLine(in, preset, PresetParam::kRelease), ProjectFileError::kParseError);

    // Outside its window nothing is read and the value stays as it was.
    ParamSet zone(ZoneParamTable());
    zone.Set(ZoneParam::kRootKey, ParamValue::Int32(60));
    ProjectFileContext old(L"x");
    // There is no line to read at all, so success at version 49 shows that the reader did not ask
    // for one.
    old.OpenForReadFromMemory("", 0);
    old.SetVersion(49);
    EXPECT_EQ(ReadParamLine(old, zone, ZoneParam::kRootKey), ProjectFileError::kSuccess);
    EXPECT_EQ(zone.Value(ZoneParam::kRootKey).AsInt(), 60);
    EXPECT_EQ(old.GetLineNumber(), 0u);
}

TEST(ProjectFileParamLines, ModifyDateIsTheObjectsOwn)
{
    // Overrides the virtual getter with a date that is not the stored one, as an object may do
    // that reports more than its own date.
    struct SComposite : CModifiable {
        int64_t GetModifyDate() const override { return 999; }
    } object;
    object.SetModifyDate(1700000000);
    // Earlier than the date already set, so the reader has to replace the date and cannot just
    // keep the later of the two.
    std::string text = "m_modifyDate = 1600000000\n";
    ProjectFileContext in(L"x");
    in.OpenForReadFromMemory(text.data(), text.size());
    EXPECT_EQ(ReadModifyDate(in, object), ProjectFileError::kSuccess);
    // The qualified call goes past the override, which would return 999, to the stored date.
    EXPECT_EQ(object.CModifiable::GetModifyDate(), 1600000000);
    // Taking a date from a file is not an edit and must leave the object unmodified.
    EXPECT_FALSE(object.IsModified());
}
