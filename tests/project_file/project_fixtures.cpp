/*
 * Builds the projects that the tests save and load, and reads and writes files as raw bytes.
 * Helpers add media, zones and strokes and draw their ids from the counters of the project, so the
 * order of the calls decides the ids. The builders combine these helpers, add media before the
 * strokes that refer to it, and sort the zones last. SFixedIdentity sets a clock and application
 * info for the whole process, so it should exist before a project is built whose text is compared.
 */
#include "project_fixtures.h"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "file_test_support.h"
#include "kestor/product/limits.h"
#include "project/file/project_file.h"
#include "project/instrument.h"
#include "project/media_file.h"
#include "project/param_tables.h"

using namespace Project;
namespace fs = std::filesystem;

namespace ProjectFileTest {

namespace {

// The 123 is a remainder below 1000: whole-number division by 1000 drops it and gives kFixedDate
// again.
int64_t FixedClock()
{
    return kFixedDate * 1000 + 123;
}

// Fails on kInvalid alone, so a loop may store a value whatever the stroke held before. SetZone
// below is stricter and accepts nothing but kSet.
void SetStroke(CStroke& stroke, int id, const ParamValue& value)
{
    EXPECT_NE(stroke.StoreParam(id, value), ParamSetResult::kInvalid) << "stroke param " << id;
}

void SetZone(CZone& zone, int id, const ParamValue& value)
{
    EXPECT_EQ(zone.SetParam(id, value), ParamSetResult::kSet) << "zone param " << id;
}

void SetInstrument(CInstrument& instrument, int id, const ParamValue& value)
{
    EXPECT_TRUE(instrument.SetParam(id, value)) << "instrument param " << id;
}

// Hands the object to the project, which owns it from then on. The pointer returned is for setting
// more parameters and reading the id, not for deleting.
CMediaFile* AddMedia(CProject& project, const wxString& path, int rate)
{
    CMediaFile* media = project.AdoptMedia(std::make_unique<CMediaFile>(path, rate));
    media->SetId(project.NewMediaId());
    return media;
}

// Takes the root key and the lowest and highest key of the zone, for example 60, 55 and 66. The
// project owns the zone, and callers hang strokes on the returned pointer.
CZone* AddZone(CProject& project, int rootKey, int bottom, int top)
{
    CZone* zone = project.AdoptZone(std::make_unique<CZone>(rootKey));
    zone->SetId(project.NewZoneId());
    zone->SetParam(ZoneParam::kBtmNote, ParamValue::Int32(bottom));
    zone->SetParam(ZoneParam::kTopNote, ParamValue::Int32(top));
    zone->SetParam(ZoneParam::kIsEnabled, ParamValue::Bool(true));
    return zone;
}

// The stroke names its media by id, so the media must have been added first. The secondary start
// follows the start by 100: a start of 1000.5 gives 1100.5.
CStroke* AddStroke(CProject& project, CZone& zone, int mediaId, double start, int strength)
{
    CStroke* stroke = zone.AdoptStroke(std::make_unique<CStroke>(project.NewStrokeId()));
    stroke->StoreParam(StrokeParam::kFileID, ParamValue::Int32(mediaId));
    stroke->StoreParam(StrokeParam::kEnd, ParamValue::Double(96000));
    stroke->StoreParam(StrokeParam::kStart, ParamValue::Double(start));
    stroke->StoreParam(StrokeParam::kStartSecondary, ParamValue::Double(start + 100));
    // The loop start and the stop are the same for all strokes made here. They lie between the
    // start and the end at 96000 for the starts RichProject passes, the highest of which is
    // 3001.5.
    stroke->StoreParam(StrokeParam::kLoopStart, ParamValue::Double(50000.25));
    stroke->StoreParam(StrokeParam::kStop, ParamValue::Double(60000));
    stroke->StoreParam(StrokeParam::kStrength, ParamValue::Int32(strength));
    return stroke;
}

} // namespace

SFixedIdentity::SFixedIdentity()
{
    // Static, so it affects every CModifiable and not just the objects of one project.
    CModifiable::SetClock(&FixedClock);
    Kestor::Product::SApplicationInfo info;
    info.name = L"Vesk Sample Editor";
    info.version = 430;
    info.build = 7;
    Kestor::Product::CLimits::SetApplicationInfo(info);
}

// Takes the clock out again for whatever runs next. Two of these objects should not overlap, as
// the first to go would remove the clock the other still needs.
SFixedIdentity::~SFixedIdentity()
{
    CModifiable::SetClock(nullptr);
}

std::unique_ptr<CProject> NewProject(const fs::path& path)
{
    return std::make_unique<CProject>(Wx(path));
}

// Changes values of many types all over the model, so that a key lost or mixed up in a round trip
// shows. The tests repeat ids, names, bytes and strengths from here, so a change here usually
// needs one there too.
std::unique_ptr<CProject> RichProject(const fs::path& path)
{
    auto project = NewProject(path);
    const fs::path folder = path.parent_path();
    CMediaFile* kick = AddMedia(*project, Wx(folder / "Media" / "kick.wav"), 44100);
    CMediaFile* snare = AddMedia(*project, Wx(folder / "Media" / "snare = tight \u00e9.wav"), 48000);
    CMediaFile* outside = AddMedia(*project, Wx(folder.parent_path() / "shared" / "pad.aif"), 96000);
    snare->SetParam(AudioFileParam::kIsEnabled, ParamValue::Bool(false));

    CInstrument& inst = *project->GetInstrument();
    SetInstrument(inst, InstrumentParam::kName, ParamValue(wxString(L"Grand \u00c9 Piano")));
    // 0x89ABCDEF is 2309737967, above the largest signed 32-bit number, so it comes back right
    // only if it is written and read as unsigned.
    SetInstrument(inst, InstrumentParam::kCrc, ParamValue::UInt32(0x89ABCDEFu));
    SetInstrument(inst, InstrumentParam::kCrcProj, ParamValue::UInt32(12345u));
    SetInstrument(inst, InstrumentParam::kRevision, ParamValue::Int32(7));
    SetInstrument(inst, InstrumentParam::kLoopDecayEnabled, ParamValue::Bool(true));
    SetInstrument(inst, InstrumentParam::kLoopDecayHi, ParamValue::Double(12.5));
    SetInstrument(inst, InstrumentParam::kCategoryCategory, ParamValue::Int32(3));
    SetInstrument(inst, InstrumentParam::kCategorySubCategory, ParamValue::UInt8(4));
    SetInstrument(inst, InstrumentParam::kCategoryOrigin, ParamValue(wxString(L"Studio")));
    SetInstrument(inst, InstrumentParam::kCategoryProduction, ParamValue(wxString(L"")));
    SetInstrument(inst, InstrumentParam::kCategoryDynamicsEnable, ParamValue::Bool(true));
    // Written with six decimals. 80.125 is exact both in those and in a double, so nothing is lost
    // on the way.
    SetInstrument(inst, InstrumentParam::kEqLowCutFreq, ParamValue::Double(80.125));
    SetInstrument(inst, InstrumentParam::kEqMidEnable1, ParamValue::Bool(true));
    SetInstrument(inst, InstrumentParam::kGain, ParamValue::Double(1.5));
    SetInstrument(inst, InstrumentParam::kDetune, ParamValue::Int32(-3));
    SetInstrument(inst, InstrumentParam::kMacroSpinCtrlVal1, ParamValue::Double(2.0));
    SetInstrument(inst, InstrumentParam::kNormalize, ParamValue::Bool(true));
    SetInstrument(inst, InstrumentParam::kEmphasisMode, ParamValue::Int32(1));
    // A new project already has notes for keys 17 to 108, so 60 and 61 can be fetched and changed
    // without adding them.
    inst.GetNote(60)->SetParam(NoteParam::kGain, ParamValue::Double(0.5));
    inst.GetNote(61)->SetParam(NoteParam::kDetune, ParamValue::Int32(12));
    CEmbeddedPreset& preset = inst.GetPreset();
    EXPECT_EQ(preset.SetParam(PresetParam::kOctaveShift, ParamValue::Int32(-1)), ParamSetResult::kSet);
    EXPECT_EQ(preset.SetParam(PresetParam::kVoiceMode, ParamValue::Int32(1)), ParamSetResult::kSet);
    EXPECT_EQ(preset.SetParam(PresetParam::kMonoMode, ParamValue::UInt32(1)), ParamSetResult::kSet);
    const uint8_t bytes[] = {0x0A, 0xFF, 0x00, 0x7C};
    // Allocate returns the buffer inside the program, to be filled by the caller with exactly the
    // count it asked for.
    std::copy(bytes, bytes + 4, inst.GetProgram().Allocate(4));

    // Added from high to low. The ranges 17 to 54, 55 to 66 and 67 to 80 meet without a gap or an
    // overlap.
    CZone* high = AddZone(*project, 72, 67, 80);
    CZone* mid = AddZone(*project, 60, 55, 66);
    CZone* low = AddZone(*project, 48, 17, 54);
    SetZone(*high, ZoneParam::kZoneMode, ParamValue::Int32(1));
    SetZone(*high, ZoneParam::kEqHiCutFreq, ParamValue::Double(8000.5));
    SetZone(*high, ZoneParam::kEqTrackingBand10Enable, ParamValue::Bool(true));
    SetZone(*mid, ZoneParam::kIsOneShot, ParamValue::Bool(true));
    SetZone(*mid, ZoneParam::kImagingL2R, ParamValue::Double(0.25));

    AddStroke(*project, *high, kick->GetId(), 10, 100);
    // The first two strokes use the kick and the last two the pad outside the folder. Starts run
    // 0, 1000.5, 2001, 3001.5 and strengths 0, 200, 400, 600, while the fade-out is on for the
    // second and fourth.
    for (int i = 0; i < 4; ++i) {
        CStroke* s = AddStroke(*project, *mid, i < 2 ? kick->GetId() : outside->GetId(), 1000.5 * i, 200 * i);
        SetStroke(*s, StrokeParam::kGain, ParamValue::Double(0.75 + i));
        SetStroke(*s, StrokeParam::kDetune, ParamValue::Int32(-10 + i));
        SetStroke(*s, StrokeParam::kVelocityMin, ParamValue::UInt32(10u * i + 1));
        SetStroke(*s, StrokeParam::kLoopEnabled, ParamValue::Bool(true));
        SetStroke(*s, StrokeParam::kFadeOutEnable, ParamValue::Bool(i % 2 == 1));
    }
    CStroke* edited = mid->GetStrokeAt(3);
    SetStroke(*edited, StrokeParam::kRelStrengthEdited, ParamValue::Bool(true));
    SetStroke(*edited, StrokeParam::kRelStrength, ParamValue::UInt16(5000));
    SetStroke(*mid->GetStrokeAt(0), StrokeParam::kIsEnabled, ParamValue::Bool(true));
    CStroke* lowStroke = AddStroke(*project, *low, snare->GetId(), 0, 50);
    SetStroke(*lowStroke, StrokeParam::kStrokeType, ParamValue::Int32(2));
    SetStroke(*lowStroke, StrokeParam::kAttackLen, ParamValue::Double(0.125));
    AddStroke(*project, *low, outside->GetId(), 0, 70);

    // The strengths passed to AddStroke above run from 0 to 600, and these limits match them. The
    // round trip test expects the same two numbers after loading.
    project->SetMaxStrength(600);
    project->SetMinStrength(0);
    project->SortZones();
    return project;
}

// The text of this project is compared with a golden file kept beside the tests, so a change here
// means a change to that file as well.
std::unique_ptr<CProject> SmallProject(const fs::path& path)
{
    auto project = NewProject(path);
    CMediaFile* kick = AddMedia(*project, Wx(path.parent_path() / "Media" / "kick.wav"), 48000);
    CInstrument& inst = *project->GetInstrument();
    // Removes the 92 notes of a new project, so the golden file holds just the two added below.
    inst.ClearNotes();
    inst.AddNote(std::make_unique<CNote>(60))->SetParam(NoteParam::kGain, ParamValue::Double(0.5));
    inst.AddNote(std::make_unique<CNote>(61));
    CZone* zone = AddZone(*project, 60, 17, 84);
    CStroke* stroke = AddStroke(*project, *zone, kick->GetId(), 10, 0);
    SetStroke(*stroke, StrokeParam::kIsEnabled, ParamValue::Bool(true));
    project->SortZones();
    return project;
}

// Gives each zone a single key, counting down from 108. With 92 zones the last one is at key 17,
// the lowest note of a new project.
std::unique_ptr<CProject> LargeProject(const fs::path& path, int zones, int strokes)
{
    auto project = NewProject(path);
    CMediaFile* media = nullptr;
    for (int z = 0; z < zones; ++z) {
        CZone* zone = AddZone(*project, 108 - z, 108 - z, 108 - z);
        for (int s = 0; s < strokes; ++s) {
            // Four strokes in a row share one file: strokes 0 to 3 of zone 0 use take0_0.wav and
            // stroke 4 opens take0_4.wav. Stroke 0 always adds a file, so media is never null
            // below and no zone continues the file of the one before.
            if (s % 4 == 0) {
                const fs::path file = path.parent_path() / "Media" /
                                      ("take" + std::to_string(z) + "_" + std::to_string(s) + ".wav");
                media = AddMedia(*project, Wx(file), 48000);
            }
            CStroke* stroke = AddStroke(*project, *zone, media->GetId(), 10.0 * s, 100 * s);
            // Dividing by 16.0 keeps the fraction, and sixteenths are exact in a double: stroke 8
            // gets 1.5.
            stroke->StoreParam(StrokeParam::kGain, ParamValue::Double(1.0 + s / 16.0));
        }
    }
    project->SortZones();
    return project;
}

// Binary mode keeps line ends as they are, which the byte comparisons need. A file that cannot be
// opened gives an empty string and no error.
std::string ReadFileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces a file that is already there. The folder has to exist, and the bytes are flushed when
// the stream closes at the end of the function.
void WriteFileBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Takes the project by plain reference because saving changes it: its modified flag is cleared. A
// failed save is reported but does not stop the test, and the file is read in either case.
std::string SavedText(CProject& project, const fs::path& path)
{
    EXPECT_EQ(SaveProjectFile(project, Wx(path)), ProjectFileError::kSuccess);
    return ReadFileBytes(path);
}

} // namespace ProjectFileTest
