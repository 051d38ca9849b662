// Hand-written files of older format versions, one before each conversion
// the reader makes, read into the expected model.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "file_test_support.h"
#include "project/file/project_file.h"
#include "project/file/project_file_context.h"
#include "project/instrument.h"
#include "project/media_file.h"
#include "project/param_tables.h"
#include "project_fixtures.h"
#include "test_support.h"

using namespace Project;
using namespace ProjectFileTest;
namespace fs = std::filesystem;

namespace {

// Builds a file line by line; the indentation is decorative (the reader
// ignores it), every line is given explicitly.
class CText {
public:
    // Writes the name and the opening brace at the present depth, then goes two columns deeper for
    // what follows. The returned reference lets a whole block be chained in one statement. An Open
    // needs its own Close later, because nothing here checks the balance.
    CText& Open(const std::string& name)
    {
        Put(name + " {");
        m_indent += 2;
        return *this;
    }
    CText& Close()
    {
        // The depth drops before the brace is written, so the brace lines up with the line that
        // opened the block. A Close without an earlier Open would take m_indent below zero, and
        // the cast in Put would turn that into a huge length.
        m_indent -= 2;
        Put("}");
        return *this;
    }
    // Puts one blank on both sides of the equals sign. An empty value therefore still leaves the
    // blank after the sign, as in "m_buffer = ", which the reader insists on.
    CText& Line(const std::string& key, const std::string& value)
    {
        Put(key + " = " + value);
        return *this;
    }
    // Takes the integer arguments, a plain 0 included, and hands their decimal text to the string
    // overload. Fractions are passed as strings so that the test decides the exact digits in the
    // file.
    CText& Line(const std::string& key, long long value) { return Line(key, std::to_string(value)); }
    const std::string& Text() const { return m_text; }

private:
    void Put(const std::string& s) { m_text += std::string(static_cast<size_t>(m_indent), ' ') + s + "\n"; }
    std::string m_text;
    int m_indent = 0;
};

// Writes the start that these old files share: the version, the creator, the document block and,
// if media is not 0, one media block. The outermost block is left open, so the caller has to end
// its text with one more Close. The counts are written as given, and the caller must add as many
// zones as it announced. One media block with id 1 is written whatever the count, so media should
// be 0 or 1.
void Header(CText& t, int version, int zones, int media, bool legacyIds)
{
    t.Open("KOVAEditorProject").Line("m_fileFormatVersion", version);
    t.Line("m_createdByProdName", "Old Editor").Line("m_createdByProdVer", "v1.00_b1");
    t.Open("document")
        .Line("m_zones.size", zones)
        .Line("m_instruments.size", 1)
        .Line("m_audioFiles.size", media);
    // Both maxima are set well above the ids the tests use (media 1, strokes 3 and 12). A counter
    // that comes out as 9 or 99 would show that the reader took these lines over instead of
    // counting.
    if (legacyIds)
        t.Line("m_maxAudioFileID", 9).Line("m_maxGlobalStrokeID", 99);
    // The dates go up by one from block to block, beginning with 1000 here, so that an expected
    // date tells which block it came from.
    t.Line("m_maxStrength", 500).Line("m_minStrength", 5).Line("m_modifyDate", 1000).Close();
    if (media == 0)
        return;
    // The path is relative and written with a backslash. Version12 expects it to come back as a
    // full path below the folder that holds the project file.
    t.Open("audio_file").Line("m_id", 1).Line("m_fullName", "Media\\kick.wav").Line("m_sampleRate", 44100);
    t.Line("m_modifyDate", 1001).Close();
}

// Adds a single note block for key 60, so the map block around it must announce "m_notes.size" as
// 1. It belongs after the map's media blocks and before its zones, as the callers place it.
void Notes(CText& t)
{
    t.Open("note_info")
        .Line("m_no", 60)
        .Line("m_gain", "0.5")
        .Line("m_detune", 3)
        .Line("m_modifyDate", 1009)
        .Close();
}

class ProjectFileLegacy : public ::testing::Test {
protected:
    // Writes the text to old.vsmpproj, loads it through the same entry point as a real file and
    // compares the code. A mismatch is recorded without ending the test, since a function that
    // returns a value cannot use ASSERT. The result is null when the load fails, so callers check
    // it before use. The file stays on disk, and RefusedVersions reads it a second time.
    std::unique_ptr<CProject> Read(const std::string& text,
                                   ProjectFileError expected = ProjectFileError::kSuccess)
    {
        const fs::path path = dir / "old.vsmpproj";
        WriteFileBytes(path, text);
        ProjectFileError error = ProjectFileError::kSuccess;
        auto project = LoadProjectFile(Wx(path), error);
        EXPECT_EQ(error, expected);
        return project;
    }

    SFixedIdentity identity;
    VeskTest::CScratchDir dir;
};

// GetNumber gives a double for counts, flags and positions alike, so one helper serves stroke
// parameters of different types.
double Num(const CStroke& s, int id)
{
    return s.GetParam(id).GetNumber();
}

} // namespace

// Version 12: zones keyed by root key, no program, preset, loop-decay,
// category or equaliser lines, the map gain raised by 6 dB, and the stroke
// parameters of that time (m_loopCycle among them).
TEST_F(ProjectFileLegacy, Version12)
{
    CText t;
    Header(t, 12, 1, 1, true);
    t.Open("common_zone").Line("m_no", 60).Line("m_strokes.size", 1).Line("m_modifyDate", 1002);
    // This 77 differs on purpose from the 72 in the map zone below. The top note expected later is
    // 72, which shows that the value here has no effect.
    t.Line("m_mapTopNote", 77);
    t.Open("common_stroke").Line("m_globalID", 3);
    t.Line("m_fileID", 1).Line("m_strokeType", 1).Line("m_shortLoopUsesPitch", 0).Line("m_begin", "5.000000");
    t.Line("m_end", "90000.000000").Line("m_start", "100.5").Line("m_stop", "80000.000000");
    t.Line("m_loopEnabled", 1).Line("m_loopStart", "70000.000000").Line("m_loopDecayEnabled", 1);
    t.Line("m_loopDecay", "2.500000").Line("m_loopDetune", -4).Line("m_loopCycle", 6);
    // These stroke lines stand in the order the reader expects. It does not look keys up by name,
    // so moving one of them would make the load fail with kParseError.
    t.Line("m_release", "0.300000").Line("m_modifyDate", 1003).Close();
    t.Close();
    t.Open("instrument").Line("m_id", 0).Line("m_type", 0).Line("m_name", "Old Piano").Line("m_revision", 4);
    t.Line("m_zones.size", 1).Line("m_maps.size", 1).Line("m_modifyDate", 1004);
    t.Open("instrument_zone").Line("m_no", 60).Line("m_strokes.size", 1).Line("m_modifyDate", 1005);
    t.Open("instrument_stroke").Line("m_globalID", 3).Line("m_modifyDate", 1006).Close().Close();
    t.Open("map_info").Line("m_id", 0).Line("m_name", "Map").Line("m_gain", "1.000000").Line("m_detune", 2);
    t.Line("m_files.size", 1).Line("m_notes.size", 1).Line("m_zones.size", 1).Line("m_modifyDate", 1007);
    // The media file is switched off here and not in its own block, which has no such line. The
    // check on kIsEnabled below proves that the map block's flag reaches the media object.
    t.Open("map_audiofile").Line("m_id", 1).Line("m_isEnabled", 0).Line("m_modifyDate", 1008).Close();
    Notes(t);
    t.Open("map_zone").Line("m_no", 60).Line("m_isEnabled", 1).Line("m_topNote", 72);
    t.Line("m_strokes.size", 1).Line("m_modifyDate", 1010);
    t.Open("map_stroke").Line("m_globalID", 3).Line("m_isEnabled", 1).Line("m_gain", "0.750000");
    // With the edited flags at 1 the relative strengths count as set by hand and survive the load.
    // With 0 they would be worked out anew, as the malformed-file tests show with 999 becoming 1.
    t.Line("m_detune", -2).Line("m_relStrength", 100).Line("m_relStrengthEdited", 1);
    t.Line("m_relStrengthTop", 200).Line("m_relStrengthTopEdited", 1).Line("m_modifyDate", 1011).Close();
    // Closes the map zone, the map, the instrument and finally the outer block that Header left
    // open.
    t.Close().Close().Close().Close();

    auto project = Read(t.Text());
    ASSERT_TRUE(project);
    EXPECT_EQ(project->GetCreatorProductName(), wxString(L"Old Editor"));
    EXPECT_EQ(project->GetMaxStrength(), 500);
    // The layout run after loading changes the zone and stamps it with a new date, yet a freshly
    // loaded project must still read as unmodified.
    EXPECT_FALSE(project->IsModified());

    const CMediaFile* media = project->GetMedia(1);
    ASSERT_TRUE(media);
    EXPECT_EQ(media->GetFullName(), Wx(dir / "Media" / "kick.wav"));
    EXPECT_FALSE(media->GetParam(AudioFileParam::kIsEnabled).AsBool());
    EXPECT_EQ(media->GetModifyDate(), 1008); // the later of its two dates

    ASSERT_EQ(project->GetZoneCount(), 1);
    const CZone& zone = *project->GetZones()[0];
    // The id is built from the root key: 128 + 60 = 188.
    EXPECT_EQ(zone.GetId(), 188);
    EXPECT_EQ(zone.GetRootKey(), 60);
    EXPECT_EQ(zone.GetParam(ZoneParam::kTopNote).AsInt(), 72);
    // No bottom-note line before version 50: the zone layout run after
    // loading gives the zone its key range, which stamps it (and its strokes)
    // with the time of loading.
    EXPECT_EQ(zone.GetParam(ZoneParam::kBtmNote).AsInt(), 17);
    EXPECT_TRUE(zone.GetParam(ZoneParam::kIsEnabled).AsBool());
    EXPECT_EQ(zone.CModifiable::GetModifyDate(), kFixedDate);
    ASSERT_EQ(zone.GetStrokeCount(), 1);
    const CStroke& s = *zone.GetStrokeAt(0);
    EXPECT_EQ(s.GetGlobalId(), 3);
    EXPECT_EQ(Num(s, StrokeParam::kStrokeType), 1);
    EXPECT_EQ(Num(s, StrokeParam::kStart), 100.5);
    EXPECT_EQ(Num(s, StrokeParam::kLoopCycle), 6);
    EXPECT_EQ(Num(s, StrokeParam::kStartSecondary), 0); // no line before version 19
    // The text has no line for the fade-in length or the highest velocity. The numbers 9600 and
    // 127 are what a stroke holds when an old file leaves them out.
    EXPECT_EQ(Num(s, StrokeParam::kFadeInLength), 9600);
    EXPECT_EQ(Num(s, StrokeParam::kVelocityMax), 127);
    EXPECT_EQ(Num(s, StrokeParam::kGain), 0.75);
    EXPECT_EQ(Num(s, StrokeParam::kRelStrength), 100); // edited by hand: kept
    EXPECT_EQ(s.CModifiable::GetModifyDate(), kFixedDate);

    const CInstrument& inst = *project->GetInstrument();
    EXPECT_EQ(inst.GetParam(InstrumentParam::kName).GetText(), wxString(L"Old Piano"));
    // No checksum line exists in this version, and the value left in its place is the largest
    // unsigned 32-bit number.
    EXPECT_EQ(inst.GetParam(InstrumentParam::kCrcProj).AsUInt(), 4294967295u);
    // The file says 1.0, and raising it by 6 dB multiplies it by 10^(6/20), about 1.995. The
    // comparison allows a tiny error because the factor is not an exact decimal.
    EXPECT_NEAR(inst.GetParam(InstrumentParam::kGain).GetNumber(), std::pow(10.0, 6.0 / 20.0), 1e-9);
    EXPECT_EQ(inst.GetParam(InstrumentParam::kDetune).AsInt(), 2);
    EXPECT_EQ(inst.GetParam(InstrumentParam::kCategoryCategory).AsInt(), 15);
    EXPECT_EQ(inst.GetProgram().GetCount(), 0u);
    ASSERT_EQ(inst.GetNotes().size(), 1u);
    EXPECT_EQ(inst.GetNotes()[0]->GetNo(), 60);
    EXPECT_EQ(inst.GetNotes()[0]->GetParam(NoteParam::kDetune).AsInt(), 3);

    // The counters follow from the ids found: 188 from the zone, 3 from the stroke and 1 from the
    // media file. The 99 and 9 in the document block are not used.
    EXPECT_EQ(project->GetZoneIdCounter(), 188);
    EXPECT_EQ(project->GetStrokeIdCounter(), 3);
    EXPECT_EQ(project->GetMediaIdCounter(), 1);

    // Saved again, the file is of the current version.
    const std::string text = SavedText(*project, dir / "new.vsmpproj");
    EXPECT_NE(text.find("m_fileFormatVersion = 54\n"), std::string::npos);
    EXPECT_NE(text.find("m_zoneId = 188\n"), std::string::npos);
    EXPECT_EQ(text.find("m_loopCycle"), std::string::npos);
    // The search covers two lines, a key followed directly by a stroke count, so that it hits a
    // zone block keyed the old way and not some other block that has an m_no line.
    EXPECT_EQ(text.find("m_no = 60\n    m_strokes"), std::string::npos);
}

// Version 20: the legacy "m_sWaveEnabled" line, the map gain of 2.0 raised to
// the 9 dB limit, macro gains, the program block and "m_normalize".
TEST_F(ProjectFileLegacy, Version20)
{
    CText t;
    Header(t, 20, 0, 1, true);
    t.Open("instrument").Line("m_id", 0).Line("m_type", 0).Line("m_name", "Twenty").Line("m_revision", 0);
    t.Line("m_zones.size", 0).Line("m_maps.size", 1).Line("m_modifyDate", 1004).Line("m_sWaveEnabled", 1);
    t.Open("default_params").Line("m_bufferSize", 3).Line("m_buffer", "0AFF00").Close();
    t.Open("map_info").Line("m_id", 0).Line("m_name", "Map").Line("m_gain", "2.000000").Line("m_detune", 0);
    // The map announces no media blocks although the document holds one media file. That is
    // allowed, and the last check of this test looks at what the file object then contains.
    t.Line("m_files.size", 0).Line("m_notes.size", 1).Line("m_zones.size", 0).Line("m_modifyDate", 1007);
    // Seven gains of 1.0 and a last one of 4.0 give a single slope between the last two points,
    // which the key gains below are measured on.
    for (int i = 0; i < 8; ++i)
        t.Line("m_macroSpinCtrlVal[" + std::to_string(i) + "]", i == 7 ? "4.000000" : "1.000000");
    t.Line("m_normalize", 1);
    Notes(t);
    t.Close().Close().Close();

    auto project = Read(t.Text());
    ASSERT_TRUE(project);
    const CInstrument& inst = *project->GetInstrument();
    // The stored 2.0 times 1.995 would be about 3.99. That is above the 9 dB limit of 10^(9/20),
    // about 2.818, so the limit is what remains.
    EXPECT_NEAR(inst.GetParam(InstrumentParam::kGain).GetNumber(), std::pow(10.0, 9.0 / 20.0), 1e-9);
    EXPECT_TRUE(inst.GetParam(InstrumentParam::kNormalize).AsBool());
    EXPECT_NEAR(inst.GetKeyMacroGain(108), 4.0, 1e-9);
    // Key 108 gets the last gain of 4.0 in full. Key 102 gets 2.0, the geometric mean of 1.0 and
    // 4.0, where a straight line would give 2.5 at the midpoint. The gains are thus blended by
    // ratio and not by difference.
    EXPECT_NEAR(inst.GetKeyMacroGain(102), 2.0, 1e-9);
    ASSERT_EQ(inst.GetProgram().GetCount(), 3u);
    EXPECT_EQ(inst.GetProgram().GetBuffer()[1], 0xFF);
    // The media file has no "map_audiofile" block: it keeps its defaults.
    EXPECT_TRUE(project->GetMedia(1)->GetParam(AudioFileParam::kIsEnabled).AsBool());
}

// Version 24: the style block in place of the preset block, "m_allocMode",
// no loop-decay lines.
TEST_F(ProjectFileLegacy, Version24)
{
    CText t;
    Header(t, 24, 0, 0, true);
    t.Open("instrument").Line("m_id", 0).Line("m_type", 0).Line("m_name", "Style").Line("m_revision", 0);
    t.Line("m_zones.size", 0).Line("m_maps.size", 1).Line("m_modifyDate", 1004).Line("m_allocMode", 2);
    t.Open("default_params").Line("m_bufferSize", 0).Line("m_buffer", "").Close();
    t.Open("marlo_style");
    // The order of the names matters twice: the reader expects it, and the value written is 100
    // plus the index. So "fltcutoff" at index 9 becomes 109 and "ampvelamt" at index 13 becomes
    // 113, and a mix-up of two fields would show as a wrong number.
    const char* keys[] = {"attack1",  "attack2",   "decay1",   "decay2",     "sustain",   "release1",
                          "release2", "release3",  "release4", "fltcutoff",  "fltvelamt", "fltkbt",
                          "fltslope", "ampvelamt", "monomode", "monomodearg"};
    for (int i = 0; i < 16; ++i)
        t.Line(keys[i], 100 + i);
    t.Close();
    t.Open("map_info").Line("m_id", 0).Line("m_name", "Map").Line("m_gain", "1.000000").Line("m_detune", 0);
    t.Line("m_files.size", 0).Line("m_notes.size", 0).Line("m_zones.size", 0).Line("m_modifyDate", 1007);
    for (int i = 0; i < 8; ++i)
        t.Line("m_macroSpinCtrlVal[" + std::to_string(i) + "]", "1.000000");
    t.Line("m_normalize", 0);
    t.Close().Close().Close();

    auto project = Read(t.Text());
    ASSERT_TRUE(project);
    const CEmbeddedStyle& style = project->GetInstrument()->GetStyle();
    EXPECT_EQ(style.GetValue(CEmbeddedStyle::kAttack1), 100);
    EXPECT_EQ(style.GetValue(CEmbeddedStyle::kFltCutoff), 109);
    EXPECT_EQ(style.GetValue(CEmbeddedStyle::kAmpVelAmt), 113);
    EXPECT_EQ(style.GetValue(CEmbeddedStyle::kMonoModeArg), 115);
    // The text has no loop-decay line, so 20.0 is the value the instrument has without one.
    EXPECT_EQ(project->GetInstrument()->GetParam(InstrumentParam::kLoopDecayHi).GetNumber(), 20.0);
    EXPECT_TRUE(project->GetInstrument()->GetNotes().empty());
    const std::string text = SavedText(*project, dir / "new.vsmpproj");
    EXPECT_EQ(text.find("marlo_style"), std::string::npos); // never written

    // A version-25 file with a style block where the preset belongs fails.
    std::string wrong = t.Text();
    // The first "= 24" in the text is the version line, and the new text has the same length, so
    // nothing else changes. The version number alone decides which block the reader expects after
    // the program, and the style block then no longer fits.
    wrong.replace(wrong.find("= 24\n"), 5, "= 25\n");
    Read(wrong, ProjectFileError::kParseError);
}

// Version 25 and 26: the preset block without its later lines; the
// attack-velocity line appears in 26.
TEST_F(ProjectFileLegacy, Versions25And26Preset)
{
    for (int version : {25, 26}) {
        SCOPED_TRACE(version);
        CText t;
        Header(t, version, 0, 0, true);
        t.Open("instrument").Line("m_id", 0).Line("m_type", 0).Line("m_name", "P").Line("m_revision", 0);
        t.Line("m_zones.size", 0).Line("m_maps.size", 1).Line("m_modifyDate", 1004).Line("m_allocMode", 0);
        // Six hex digits make three bytes, while the count says four.
        t.Open("default_params").Line("m_bufferSize", 4).Line("m_buffer", "0aff00").Close();
        t.Open("samplib_attrs").Line("m_decay", 7).Line("m_release", 8).Line("m_monoMode", 1);
        t.Line("m_dynamics", 1).Line("m_velAmpl", 2).Line("m_velTimbre", 3).Line("m_octaveShift", -2);
        // The line must be there from 26 on and absent before. In version 25 the parameter stays
        // 0, in version 26 it becomes 9.
        if (version >= 26)
            t.Line("m_atkVelocityAmount", 9);
        t.Close();
        t.Open("map_info")
            .Line("m_id", 0)
            .Line("m_name", "Map")
            .Line("m_gain", "1.000000")
            .Line("m_detune", 0);
        t.Line("m_files.size", 0).Line("m_notes.size", 0).Line("m_zones.size", 0).Line("m_modifyDate", 1007);
        for (int i = 0; i < 8; ++i)
            t.Line("m_macroSpinCtrlVal[" + std::to_string(i) + "]", "1.000000");
        t.Line("m_normalize", 0);
        t.Close().Close().Close();

        auto project = Read(t.Text());
        ASSERT_TRUE(project);
        const CEmbeddedPreset& preset = project->GetInstrument()->GetPreset();
        EXPECT_EQ(preset.GetParam(PresetParam::kDecay).AsInt(), 7);
        EXPECT_EQ(preset.GetParam(PresetParam::kOctaveShift).AsInt(), -2);
        EXPECT_EQ(preset.GetParam(PresetParam::kAtkVelocityAmount).AsInt(), version >= 26 ? 9 : 0);
        // Neither version has a line for this parameter, so 2 is its default.
        EXPECT_EQ(preset.GetParam(PresetParam::kFltKBT).AsInt(), 2);
        // Count and text disagree: an empty program, no error.
        EXPECT_EQ(project->GetInstrument()->GetProgram().GetCount(), 0u);
    }
}

// Version 49: zones still keyed by root key, the legacy id lines, the stroke
// parameters dropped after 49 (read and kept in memory), the velocity range.
TEST_F(ProjectFileLegacy, Version49)
{
    CText t;
    Header(t, 49, 1, 1, true);
    t.Open("common_zone").Line("m_no", 60).Line("m_strokes.size", 1).Line("m_modifyDate", 1002);
    t.Line("m_mapTopNote", 0);
    t.Open("common_stroke").Line("m_globalID", 12);
    // A list of pairs keeps the lines in the order written here, which the reader depends on; a
    // sorted container would break the file. There is deliberately no "m_fadeOutEnable" line, and
    // its value is checked further down.
    const std::pair<const char*, const char*> stroke[] = {
        {"m_fileID", "1"},
        {"m_strokeType", "0"},
        {"m_strength", "300"},
        {"m_pitch", "6000.5"},
        {"m_shortLoopUsesPitch", "1"},
        {"m_begin", "0"},
        {"m_end", "50000"},
        {"m_start", "10"},
        {"m_startSecondary", "200"},
        {"m_stop", "40000"},
        {"m_loopEnabled", "1"},
        {"m_shortLoopEnabled", "0"},
        {"m_loopLengthShort", "0"},
        {"m_loopXFadeShort", "10"},
        {"m_loopLengthAdjustShort", "0.5"},
        {"m_loopCyclesShort", "3"},
        {"m_loopStart", "30000"},
        {"m_loopLengthLong", "4100"},
        {"m_loopDecayEnabled", "0"},
        {"m_loopDecay", "0"},
        {"m_loopDetune", "0"},
        {"m_loopXFadeLengthLong", "100"},
        {"m_loopCycle", "2"},
        {"m_loopXFModeLong", "1"},
        {"m_release", "0"},
        {"m_fadeInEnable", "1"},
        {"m_fadeInLength", "480"},
        {"m_fadeOutLength", "960"},
        {"m_fadeOutRef", "1"},
        {"m_fadeOutMode", "1"},
    };
    for (const auto& [key, value] : stroke)
        t.Line(key, value);
    t.Line("m_modifyDate", 1003).Close().Close();
    t.Open("instrument").Line("m_id", 0).Line("m_type", 0).Line("m_name", "Late").Line("m_revision", 1);
    t.Line("m_zones.size", 1).Line("m_maps.size", 1).Line("m_modifyDate", 1004);
    t.Line("m_loopDecayEnabled", 1).Line("m_loopDecayHi", "10.0").Line("m_loopDecayLo", "30.0");
    t.Open("default_params").Line("m_bufferSize", 0).Line("m_buffer", "").Close();
    t.Open("samplib_attrs");
    // The same value 1 serves for the whole block, since it is accepted for each of these
    // parameters. What counts here is that the lines are present and in order, not what they hold.
    for (const char* key :
         {"m_decay", "m_release", "m_monoMode", "m_dynamics", "m_velAmpl", "m_velTimbre", "m_octaveShift",
          "m_atkVelocityAmount", "m_vm3SlowAttackMode", "m_fltSlope", "m_phaseVar", "m_rndStart", "m_fltKBT"})
        t.Line(key, 1);
    t.Close();
    t.Line("m_categoryCategory", 4).Line("m_categorySubCategory", 1).Line("m_categoryTimbre", 2);
    t.Line("m_categoryEnvelope", 3).Line("m_categoryMotion", 0).Line("m_categoryProduction", "Live");
    t.Line("m_categoryOrigin", "Field");
    for (const char* key :
         {"m_eqLowCutFreq", "m_eqLowCutEnable", "m_eqMidGain_0", "m_eqMidGain_1", "m_eqMidFreq_0",
          "m_eqMidFreq_1", "m_eqMidQ_0", "m_eqMidQ_1", "m_eqMidEnable_0", "m_eqMidEnable_1"})
        t.Line(key, 1);
    t.Open("instrument_zone").Line("m_no", 60).Line("m_strokes.size", 1).Line("m_modifyDate", 1005);
    t.Open("instrument_stroke").Line("m_globalID", 12).Line("m_modifyDate", 1006).Close().Close();
    t.Open("map_info").Line("m_id", 0).Line("m_name", "Map").Line("m_gain", "1.500000").Line("m_detune", 0);
    t.Line("m_files.size", 1).Line("m_notes.size", 1).Line("m_zones.size", 1).Line("m_modifyDate", 1007);
    for (int i = 0; i < 8; ++i)
        t.Line("m_macroSpinCtrlVal[" + std::to_string(i) + "]", "1.000000");
    t.Line("m_normalize", 0).Line("m_emphasisMode", 2);
    t.Open("map_audiofile").Line("m_id", 1).Line("m_isEnabled", 1).Line("m_modifyDate", 1008).Close();
    Notes(t);
    t.Open("map_zone").Line("m_no", 60).Line("m_isEnabled", 1).Line("m_topNote", 70).Line("m_zoneMode", 1);
    t.Line("m_zonePlayback", 1).Line("m_isOneShot", 1);
    // The long run of zone lines is taken from the current parameter table instead of being typed
    // out. Slots 7 to 71 give 65 lines with their default values. The text of this old version
    // therefore hangs on the slot numbers: a parameter inserted before or within that range would
    // change the file that is written here.
    const ParamSet zoneParams(ZoneParamTable());
    for (uint32_t slot = 7; slot <= 71; ++slot) {
        const ParamDescriptor& d = zoneParams.DescriptorAtSlot(slot);
        // Doubles are written with the project's own number format and the other types as
        // integers. "m_ImagingL" gets 0.5 instead of its table value, so that one of the generated
        // lines can be checked after the load.
        const bool number = d.defaultValue.GetType() == ParamType::kDouble;
        t.Line(d.key, std::string(d.key) == "m_ImagingL" ? std::string("0.5")
                      : number ? ProjectFileContext::FormatDouble(d.defaultValue.GetNumber())
                               : std::to_string(d.defaultValue.AsInt()));
    }
    t.Line("m_strokes.size", 1).Line("m_modifyDate", 1010);
    t.Open("map_stroke")
        .Line("m_globalID", 12)
        .Line("m_isEnabled", 1)
        .Line("m_gain", "1.0")
        .Line("m_detune", 0);
    t.Line("m_relStrength", 1).Line("m_relStrengthEdited", 0).Line("m_relStrengthTop", 1);
    t.Line("m_relStrengthTopEdited", 0).Line("m_velocityMin", 20).Line("m_velocityMax", 100);
    t.Line("m_attackLen", "0.25").Line("m_modifyDate", 1011).Close();
    // The stroke block is already closed above; these four close the map zone, the map, the
    // instrument and the outer block.
    t.Close().Close().Close().Close();

    auto project = Read(t.Text());
    ASSERT_TRUE(project);
    const CZone& zone = *project->GetZones()[0];
    EXPECT_EQ(zone.GetId(), 188);
    EXPECT_EQ(zone.GetParam(ZoneParam::kZonePlayback).AsInt(), 1);
    EXPECT_EQ(zone.GetParam(ZoneParam::kImagingL).GetNumber(), 0.5);
    const CStroke& s = *zone.GetStrokeAt(0);
    EXPECT_EQ(Num(s, StrokeParam::kPitch), 6000.5);
    EXPECT_EQ(Num(s, StrokeParam::kLoopCyclesShort), 3);
    EXPECT_EQ(Num(s, StrokeParam::kFadeOutMode), 1);
    EXPECT_EQ(Num(s, StrokeParam::kFadeOutEnable), 0); // no line before version 50
    EXPECT_EQ(Num(s, StrokeParam::kVelocityMin), 20);
    EXPECT_EQ(Num(s, StrokeParam::kAttackLen), 0.25);
    const CInstrument& inst = *project->GetInstrument();
    EXPECT_EQ(inst.GetParam(InstrumentParam::kEmphasisMode).AsInt(), 2);
    EXPECT_EQ(inst.GetParam(InstrumentParam::kGain).GetNumber(), 1.5); // no conversion from 21 on
    EXPECT_EQ(inst.GetParam(InstrumentParam::kCategoryOrigin).GetText(), wxString(L"Field"));
    EXPECT_EQ(inst.GetParam(InstrumentParam::kLoopDecayLo).GetNumber(), 30.0);
    // The preset block above has no voice-mode line, so this is the default.
    EXPECT_EQ(inst.GetPreset().GetParam(PresetParam::kVoiceMode).AsInt(), 0);
    EXPECT_EQ(project->GetStrokeIdCounter(), 12); // recounted, not the legacy 99

    // The dropped parameters stay in memory but are not written again.
    const std::string text = SavedText(*project, dir / "new.vsmpproj");
    // The search minds upper and lower case, so a key such as "m_shortLoopUsesPitch" would not
    // match "m_pitch" by accident.
    EXPECT_EQ(text.find("m_pitch"), std::string::npos);
    EXPECT_EQ(text.find("m_loopCyclesShort"), std::string::npos);
    // The opposite case: a line the old file lacked is written with the default once the project
    // is saved in the current version.
    EXPECT_NE(text.find("m_fadeOutEnable = 0\n"), std::string::npos);
}

TEST_F(ProjectFileLegacy, RefusedVersions)
{
    // The cases sit around the versions that are read: 11 is just below 12, 48 just below 49, and
    // 55 just above the current 54. The numbers 38 to 48 tested here get a code of their own,
    // apart from the one for files that are too old or too new.
    const std::pair<int, ProjectFileError> cases[] = {
        {9, ProjectFileError::kUnsupportedVersion}, {11, ProjectFileError::kUnsupportedVersion},
        {38, ProjectFileError::kObsoleteBeta},      {40, ProjectFileError::kObsoleteBeta},
        {48, ProjectFileError::kObsoleteBeta},      {55, ProjectFileError::kUnsupportedVersion},
    };
    for (const auto& [version, code] : cases) {
        SCOPED_TRACE(version);
        CText t;
        Header(t, version, 0, 0, true);
        // The text ends without closing its outer block, so reading on to the end would give
        // kParseError. Getting the version code instead shows that the version is judged first.
        EXPECT_FALSE(Read(t.Text(), code));
        int32_t read = 0;
        // Asking for the version succeeds even when the project itself is refused, so a caller can
        // still tell the user which version the file has. The file is the one Read has just
        // written.
        EXPECT_EQ(ReadProjectFileVersion(Wx(dir / "old.vsmpproj"), read), ProjectFileError::kSuccess);
        EXPECT_EQ(read, version);
    }
    int32_t read = 0;
    // The blank before the brace is missing, which is enough to make the header unreadable.
    WriteFileBytes(dir / "bad.vsmpproj", "KOVAEditorProject{\n");
    EXPECT_EQ(ReadProjectFileVersion(Wx(dir / "bad.vsmpproj"), read), ProjectFileError::kParseError);
    // On failure the output is set to -1 and does not keep the 0 it had before the call.
    EXPECT_EQ(read, -1);
}
