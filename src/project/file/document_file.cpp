// The outer block of a project file and the document, media, instrument, key
// map and note blocks, with the conversions of older file versions.
#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_set>

#include "kestor/product/limits.h"
#include "project/file/block_support.h"
#include "project/file/media_paths.h"
#include "project/file/param_lines.h"
#include "project/file/project_blocks.h"
#include "project/file/project_file.h"
#include "project/file/project_file_context.h"
#include "project/instrument.h"
#include "project/media_file.h"
#include "project/model_limits.h"
#include "project/note.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/stroke.h"
#include "project/zone.h"

namespace Project {

namespace {

// Versions at which the file's layout changed.
constexpr int32_t kMacroGainVersion = 13; // macro gain anchors in "map_info"
constexpr int32_t kProgramVersion = 14;   // "default_params"
constexpr int32_t kNormalizeVersion = 15; // "m_normalize"
// Both ends of a legacy range count: a version 22 file still has the "m_sWaveEnabled" line, while
// version 23 has "m_allocMode" in its place.
constexpr int32_t kSWaveFirst = 20;       // legacy "m_sWaveEnabled", 20 .. 22
constexpr int32_t kSWaveLast = 22;
constexpr int32_t kMapGainVersion = 21; // map gain stored with its final level
constexpr int32_t kAllocModeFirst = 23; // legacy "m_allocMode", 23 .. 29
constexpr int32_t kAllocModeLast = 29;
constexpr int32_t kStyleVersion = 24;     // "marlo_style" in place of "samplib_attrs"
constexpr int32_t kPresetVersion = 25;    // "samplib_attrs"
constexpr int32_t kLoopDecayVersion = 28; // instrument loop-decay lines
constexpr int32_t kCategoryVersion = 29;  // category lines
constexpr int32_t kEmphasisVersion = 49;  // "m_emphasisMode"
constexpr int32_t kZoneIdVersion = 50;    // zones by id; "m_crc"; no legacy id counters

// The first line of a project file, as SaveProject opens it. Both LoadProject and
// ReadProjectFileVersion expect it before they read the version, so it has to stay the same for
// all versions.
const char kHeader[] = "KOVAEditorProject {";

// Files before version 21 stored the map gain 6 dB lower: it is raised, to at most 9 dB.
double ConvertedMapGain(double gain)
{
    // The factor is turned into decibels, raised, capped and turned back. A gain of 1.0 is 0 dB,
    // becomes 6 dB and returns as about 1.995. A gain of 2.0 is about 6.02 dB, would become 12.02
    // dB, is held at 9 dB and returns as about 2.818.
    return std::pow(10.0, std::min(9.0, 20.0 * std::log10(gain) + 6.0) / 20.0);
}

// Zone identity: "m_zoneId" from version 50, else the zone's key number "m_no".
ProjectFileError ReadZoneKey(ProjectFileContext& context, int32_t& key)
{
    return context.ReadInt(context.GetVersion() >= kZoneIdVersion ? "m_zoneId" : "m_no", key);
}

// The zone an instrument or map zone block names; null when none has it.
CZone* FindZone(ProjectFileContext& context, CProject& project, const SLoadIndex& index, int32_t key)
{
    // Old blocks carry only the root key, so the project itself is searched. That works because
    // LoadProject has set the root key of each zone before the instrument block is read.
    if (context.GetVersion() < kZoneIdVersion)
        return project.GetZoneByRootKey(key);
    const auto found = index.zones.find(key);
    return found == index.zones.end() ? nullptr : found->second;
}

// Writes one block per zone in the project's order. The identity line comes first because the
// loader must find the zone before it can read the body into it. The body function is what differs
// between the common, instrument and map blocks.
ProjectFileError SaveZones(ProjectFileContext& context, const CProject& project, const char* block,
                           ProjectFileError (*body)(ProjectFileContext&, const CZone&))
{
    for (const auto& zone : project.GetZones()) {
        PF_TRY(context.OpenBlock(block));
        PF_TRY(context.WriteInt("m_zoneId", zone->GetId()));
        PF_TRY(body(context, *zone));
        PF_TRY(context.CloseBlock());
    }
    return ProjectFileError::kSuccess;
}

// Reads zone blocks that add to zones already created from their "common_zone" blocks; no zone is
// created here. The count comes from the size line of the enclosing block, and the opening text
// has to include the brace, as in "map_zone {". The map flag picks which body is read.
ProjectFileError LoadFoundZones(ProjectFileContext& context, CProject& project, const SLoadIndex& index,
                                int64_t count, const char* opening, bool map)
{
    for (int64_t i = 0; i < count; ++i) {
        PF_TRY(context.Expect(opening));
        int32_t key = 0;
        PF_TRY(ReadZoneKey(context, key));
        CZone* zone = FindZone(context, project, index, key);
        // A block that names a zone without a "common_zone" block has nothing to fill, so the
        // whole load stops.
        if (!zone)
            return ProjectFileError::kParseError;
        PF_TRY(map ? LoadZoneMap(context, *zone, index) : LoadZoneInstrument(context, *zone, index));
        PF_TRY(context.Expect("}"));
    }
    return ProjectFileError::kSuccess;
}

// The order of the ids in this and the next two arrays is the order of the lines in the file.
// Writer and reader share the arrays, so they stay in step, but reordering, adding or removing an
// id changes the format and makes existing files unreadable without a version check.
const int kCategoryIds[] = {InstrumentParam::kCategoryCategory, InstrumentParam::kCategorySubCategory,
                            InstrumentParam::kCategoryTimbre,   InstrumentParam::kCategoryEnvelope,
                            InstrumentParam::kCategoryMotion,   InstrumentParam::kCategoryProduction,
                            InstrumentParam::kCategoryOrigin,   InstrumentParam::kCategoryDynamicsEnable};

const int kEqIds[] = {InstrumentParam::kEqLowCutFreq, InstrumentParam::kEqLowCutEnable,
                      InstrumentParam::kEqMidGain0,   InstrumentParam::kEqMidGain1,
                      InstrumentParam::kEqMidFreq0,   InstrumentParam::kEqMidFreq1,
                      InstrumentParam::kEqMidQ0,      InstrumentParam::kEqMidQ1,
                      InstrumentParam::kEqMidEnable0, InstrumentParam::kEqMidEnable1};

const int kLoopDecayIds[] = {InstrumentParam::kLoopDecayEnabled, InstrumentParam::kLoopDecayHi,
                             InstrumentParam::kLoopDecayLo};

// The array is taken by reference so that its length N is deduced, and the loop covers the whole
// array. The first line that fails ends the writing with its error code.
template <size_t N>
ProjectFileError WriteIds(ProjectFileContext& context, const ParamSet& params, const int (&ids)[N])
{
    for (int id : ids)
        PF_TRY(WriteParamLine(context, params, id));
    return ProjectFileError::kSuccess;
}

template <size_t N>
ProjectFileError ReadIds(ProjectFileContext& context, ParamSet& params, const int (&ids)[N])
{
    for (int id : ids)
        PF_TRY(ReadParamLine(context, params, id));
    return ProjectFileError::kSuccess;
}

// Walks the set by slot rather than by id, so it needs no list of ids and also covers string
// parameters added later. Values of other types are passed over before their text is asked for.
bool SetHoldsLineBreak(const ParamSet& params)
{
    for (uint32_t slot = 0; slot < params.GetCount(); ++slot) {
        const ParamValue& value = params.ValueAtSlot(slot);
        if (value.GetType() == ParamType::kString && ProjectFileContext::HoldsLineBreak(value.GetText()))
            return true;
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------- media files

ProjectFileError SaveMediaFile(ProjectFileContext& context, const CMediaFile& media)
{
    const ParamSet& params = media.GetParams();
    PF_TRY(context.OpenBlock("audio_file"));
    PF_TRY(WriteParamLine(context, params, AudioFileParam::kId));
    // The path is converted against the context's folder instead of being written as a plain
    // parameter line. LoadMediaFile applies the opposite conversion with the folder of the file
    // being read.
    PF_TRY(context.WriteString("m_fullName", MediaPathToFile(media.GetFullName(), context.GetFolder())));
    PF_TRY(WriteParamLine(context, params, AudioFileParam::kSampleRate));
    PF_TRY(WriteModifyDate(context, media));
    return context.CloseBlock();
}

ProjectFileError LoadMediaFile(ProjectFileContext& context, CMediaFile& media)
{
    PF_TRY(context.Expect("audio_file {"));
    ParamSet& params = media.GetStoredParams();
    PF_TRY(ReadParamLine(context, params, AudioFileParam::kId));
    // The id is checked as soon as it is read, before the other lines. An id above the limit is
    // replaced by the default, so the object does not keep it, and the load fails.
    if (media.GetId() > kMaxStoredId) {
        params.Set(AudioFileParam::kId, params.Descriptor(AudioFileParam::kId).defaultValue);
        return ProjectFileError::kOutOfRange;
    }
    wxString stored;
    PF_TRY(context.ReadKeyValue("m_fullName", stored));
    // The stored text is not yet the full name, so it is read into a local string first and only
    // the converted path reaches the parameter.
    media.SetParam(AudioFileParam::kFullName, ParamValue(MediaPathFromFile(stored, context.GetFolder())));
    PF_TRY(ReadParamLine(context, params, AudioFileParam::kSampleRate));
    PF_TRY(ReadModifyDate(context, media));
    return context.Expect("}");
}

// The second block of a media file, inside "map_info". It repeats the id so that the loader can
// find the object made from the "audio_file" block, and adds the enabled state, which that first
// block does not hold.
ProjectFileError SaveMediaFileMap(ProjectFileContext& context, const CMediaFile& media)
{
    PF_TRY(context.OpenBlock("map_audiofile"));
    PF_TRY(WriteParamLine(context, media.GetParams(), AudioFileParam::kId));
    PF_TRY(WriteParamLine(context, media.GetParams(), AudioFileParam::kIsEnabled));
    PF_TRY(WriteModifyDate(context, media));
    return context.CloseBlock();
}

// Reads only the middle of the block. LoadInstrumentMap has already taken the opening line and the
// id, which it needs to choose the media object, and it takes the closing brace afterwards.
ProjectFileError LoadMediaFileMap(ProjectFileContext& context, CMediaFile& media)
{
    PF_TRY(ReadParamLine(context, media.GetStoredParams(), AudioFileParam::kIsEnabled));
    return ReadModifyDate(context, media);
}

// ---------------------------------------------------------------- notes

ProjectFileError SaveNote(ProjectFileContext& context, const CNote& note)
{
    PF_TRY(context.OpenBlock("note_info"));
    PF_TRY(context.WriteInt("m_no", note.GetNo()));
    PF_TRY(WriteParamLine(context, note.GetParams(), NoteParam::kGain));
    PF_TRY(WriteParamLine(context, note.GetParams(), NoteParam::kDetune));
    PF_TRY(WriteModifyDate(context, note));
    return context.CloseBlock();
}

ProjectFileError LoadNote(ProjectFileContext& context, CInstrument& instrument)
{
    PF_TRY(context.Expect("note_info {"));
    int32_t number = -1;
    PF_TRY(context.ReadInt("m_no", number));
    // The number has to be read first because the note is constructed with it. The instrument
    // takes ownership, and the returned pointer is used to fill in the rest of the note in place.
    CNote* note = instrument.AddNote(std::make_unique<CNote>(number));
    PF_TRY(ReadParamLine(context, note->GetStoredParams(), NoteParam::kGain));
    PF_TRY(ReadParamLine(context, note->GetStoredParams(), NoteParam::kDetune));
    PF_TRY(ReadModifyDate(context, *note));
    return context.Expect("}");
}

// ---------------------------------------------------------------- instrument

ProjectFileError SaveInstrument(ProjectFileContext& context, const CProject& project)
{
    // The order of the writes below is the format: LoadInstrument reads the same lines one after
    // another and cannot skip or search. A line added here needs a new version number and a
    // matching version check there.
    const CInstrument& instrument = *project.GetInstrument();
    const ParamSet& params = instrument.GetParams();
    PF_TRY(context.OpenBlock("instrument"));
    PF_TRY(context.WriteInt("m_id", 0));
    PF_TRY(context.WriteInt("m_type", 0));
    for (int id : {InstrumentParam::kName, InstrumentParam::kCrc, InstrumentParam::kCrcProj,
                   InstrumentParam::kRevision})
        PF_TRY(WriteParamLine(context, params, id));
    // The zone count is written ahead of the zone blocks, since the loader uses it to know how
    // many to expect. The map count is fixed at 1, matching the single SaveInstrumentMap call
    // below.
    PF_TRY(context.WriteInt("m_zones.size", project.GetZoneCount()));
    PF_TRY(context.WriteInt("m_maps.size", 1));
    PF_TRY(WriteModifyDate(context, instrument));
    PF_TRY(WriteIds(context, params, kLoopDecayIds));
    PF_TRY(WriteEmbeddedProgram(context, instrument.GetProgram()));
    PF_TRY(WriteEmbeddedPreset(context, instrument.GetPreset()));
    PF_TRY(WriteIds(context, params, kCategoryIds));
    PF_TRY(WriteIds(context, params, kEqIds));
    PF_TRY(SaveZones(context, project, "instrument_zone", &SaveZoneInstrument));
    PF_TRY(SaveInstrumentMap(context, project));
    return context.CloseBlock();
}

// Reads the lines in file order and uses the version to decide which ones are there. The version
// must already be set in the context, and the zones and media must already be in the index,
// because the zone and map blocks at the end look them up.
ProjectFileError LoadInstrument(ProjectFileContext& context, CProject& project, const SLoadIndex& index)
{
    CInstrument& instrument = *project.GetInstrument();
    ParamSet& params = instrument.GetStoredParams();
    const int32_t version = context.GetVersion();
    PF_TRY(context.Expect("instrument {"));
    // Takes values that have no place in the model. Their lines still have to be read, since the
    // next read expects the line that follows them.
    int32_t unused = 0;
    PF_TRY(context.ReadInt("m_id", unused));
    PF_TRY(context.ReadInt("m_type", unused));
    PF_TRY(ReadParamLine(context, params, InstrumentParam::kName));
    if (version >= kZoneIdVersion) {
        PF_TRY(ReadParamLine(context, params, InstrumentParam::kCrc));
        PF_TRY(ReadParamLine(context, params, InstrumentParam::kCrcProj));
    } else {
        // Older files kept no checksum of the generated library.
        instrument.SetParam(InstrumentParam::kCrcProj, ParamValue::UInt32(4294967295u));
    }
    PF_TRY(ReadParamLine(context, params, InstrumentParam::kRevision));
    int32_t zoneCount = 0;
    PF_TRY(context.ReadInt("m_zones.size", zoneCount));
    PF_TRY(context.ReadInt("m_maps.size", unused));
    PF_TRY(ReadModifyDate(context, instrument));
    // Read only to get past the line; the value is dropped. The same holds for "m_allocMode"
    // below.
    if (version >= kSWaveFirst && version <= kSWaveLast) {
        bool sWave = false;
        PF_TRY(context.ReadBool("m_sWaveEnabled", sWave));
    }
    if (version >= kAllocModeFirst && version <= kAllocModeLast)
        PF_TRY(context.ReadInt("m_allocMode", unused));
    // Older files have no such lines, so the three parameters are put to their defaults
    // explicitly.
    if (version < kLoopDecayVersion) {
        for (int id : kLoopDecayIds)
            instrument.ResetParam(id);
    } else {
        PF_TRY(ReadIds(context, params, kLoopDecayIds));
    }
    if (version >= kProgramVersion)
        PF_TRY(ReadEmbeddedProgram(context, instrument.GetProgram()));
    // An equality test, not a lower bound: only version 24 has the style block. Such a file holds
    // program and style but no preset, while a version 25 file holds program and preset but no
    // style.
    if (version == kStyleVersion)
        PF_TRY(ReadEmbeddedStyle(context, instrument.GetStyle()));
    if (version >= kPresetVersion)
        PF_TRY(ReadEmbeddedPreset(context, instrument.GetPreset()));
    if (version >= kCategoryVersion)
        PF_TRY(ReadIds(context, params, kCategoryIds));
    // Read without a version check, so these lines are expected in files of each accepted version.
    PF_TRY(ReadIds(context, params, kEqIds));
    // The zone blocks come before the map block, in the order SaveInstrument writes them. The
    // false selects the instrument body; the map body follows in LoadInstrumentMap, which reads a
    // zone count of its own.
    PF_TRY(LoadFoundZones(context, project, index, zoneCount, "instrument_zone {", false));
    PF_TRY(LoadInstrumentMap(context, project, index));
    return context.Expect("}");
}

// Writes the parts of the instrument that belong to its key map: gain, detune, macro values,
// notes, and the map side of media and zones. The three counts come before the lists they
// describe, and the lists follow in the order media, notes, zones.
ProjectFileError SaveInstrumentMap(ProjectFileContext& context, const CProject& project)
{
    const CInstrument& instrument = *project.GetInstrument();
    const ParamSet& params = instrument.GetParams();
    PF_TRY(context.OpenBlock("map_info"));
    PF_TRY(context.WriteInt("m_id", 0));
    PF_TRY(context.WriteString("m_name", L"Map"));
    PF_TRY(WriteParamLine(context, params, InstrumentParam::kGain));
    PF_TRY(WriteParamLine(context, params, InstrumentParam::kDetune));
    PF_TRY(context.WriteInt("m_files.size", static_cast<int32_t>(project.GetMediaFiles().size())));
    PF_TRY(context.WriteInt("m_notes.size", static_cast<int32_t>(instrument.GetNotes().size())));
    PF_TRY(context.WriteInt("m_zones.size", project.GetZoneCount()));
    PF_TRY(WriteModifyDate(context, instrument));
    // The loop relies on the eight macro ids being consecutive; an id placed between the first and
    // the last would be written to the file as well.
    for (int id = InstrumentParam::kMacroSpinCtrlVal0; id <= InstrumentParam::kMacroSpinCtrlVal7; ++id)
        PF_TRY(WriteParamLine(context, params, id));
    PF_TRY(WriteParamLine(context, params, InstrumentParam::kNormalize));
    PF_TRY(WriteParamLine(context, params, InstrumentParam::kEmphasisMode));
    for (const auto& media : project.GetMediaFiles())
        PF_TRY(SaveMediaFileMap(context, *media));
    for (const auto& note : instrument.GetNotes())
        PF_TRY(SaveNote(context, *note));
    PF_TRY(SaveZones(context, project, "map_zone", &SaveZoneMap));
    return context.CloseBlock();
}

// Counterpart of SaveInstrumentMap. It creates notes, but only looks up media and zones, so those
// must be complete in the index or the project before it runs.
ProjectFileError LoadInstrumentMap(ProjectFileContext& context, CProject& project, const SLoadIndex& index)
{
    CInstrument& instrument = *project.GetInstrument();
    ParamSet& params = instrument.GetStoredParams();
    const int32_t version = context.GetVersion();
    // The note list is rebuilt from the file.
    instrument.ClearNotes();
    PF_TRY(context.Expect("map_info {"));
    int32_t unused = 0;
    wxString name;
    PF_TRY(context.ReadInt("m_id", unused));
    PF_TRY(context.ReadKeyValue("m_name", name));
    PF_TRY(ReadParamLine(context, params, InstrumentParam::kGain));
    // The conversion needs the raw value from the file, so it comes after the read and runs once
    // per load. Files of version 21 and later hold the final level and keep it as read.
    if (version < kMapGainVersion) {
        const double gain = instrument.GetParam(InstrumentParam::kGain).GetNumber();
        instrument.SetParam(InstrumentParam::kGain, ParamValue::Double(ConvertedMapGain(gain)));
    }
    PF_TRY(ReadParamLine(context, params, InstrumentParam::kDetune));
    int32_t fileCount = 0;
    int32_t noteCount = 0;
    int32_t zoneCount = 0;
    PF_TRY(context.ReadInt("m_files.size", fileCount));
    PF_TRY(context.ReadInt("m_notes.size", noteCount));
    PF_TRY(context.ReadInt("m_zones.size", zoneCount));
    PF_TRY(ReadModifyDate(context, instrument));
    if (version >= kMacroGainVersion)
        for (int id = InstrumentParam::kMacroSpinCtrlVal0; id <= InstrumentParam::kMacroSpinCtrlVal7; ++id)
            PF_TRY(ReadParamLine(context, params, id));
    // Called for each version, outside the check above, and only after gain, detune and macro
    // values have been read, so that it works on what the file holds. In files before version 13
    // the macro values are still those the project started with.
    instrument.UpdateKeyGains();
    if (version >= kNormalizeVersion)
        PF_TRY(ReadParamLine(context, params, InstrumentParam::kNormalize));
    if (version >= kEmphasisVersion)
        PF_TRY(ReadParamLine(context, params, InstrumentParam::kEmphasisMode));
    for (int32_t i = 0; i < fileCount; ++i) {
        PF_TRY(context.Expect("map_audiofile {"));
        int32_t id = 0;
        PF_TRY(context.ReadInt("m_id", id));
        // An id without an "audio_file" block is an error in the file, not a reason to create a
        // media object here.
        const auto found = index.media.find(id);
        if (found == index.media.end())
            return ProjectFileError::kParseError;
        CMediaFile* media = found->second;
        PF_TRY(LoadMediaFileMap(context, *media));
        PF_TRY(context.Expect("}"));
    }
    for (int32_t i = 0; i < noteCount; ++i)
        PF_TRY(LoadNote(context, instrument));
    // The true selects the map body of each zone. The zones found are the same ones that
    // LoadInstrument has just filled with their instrument values.
    PF_TRY(LoadFoundZones(context, project, index, zoneCount, "map_zone {", true));
    return context.Expect("}");
}

// ---------------------------------------------------------------- document

ProjectFileError SaveProject(ProjectFileContext& context, const CProject& project)
{
    const Kestor::Product::CLimits& limits = ModelLimits();
    PF_TRY(context.OpenBlock("KOVAEditorProject"));
    // The current version is written whatever version the project was loaded from, so saving an
    // older project converts its file to the present layout.
    PF_TRY(context.WriteInt("m_fileFormatVersion", kProjectFileVersion));
    PF_TRY(context.WriteString("m_createdByProdName", limits.GetApplicationName()));
    PF_TRY(context.WriteString("m_createdByProdVer", limits.GetVersionText()));

    PF_TRY(context.OpenBlock("document"));
    PF_TRY(context.WriteInt("m_zones.size", project.GetZoneCount()));
    PF_TRY(context.WriteInt("m_instruments.size", 1));
    PF_TRY(context.WriteInt("m_audioFiles.size", static_cast<int32_t>(project.GetMediaFiles().size())));
    PF_TRY(context.WriteInt("m_maxStrength", project.GetMaxStrength()));
    PF_TRY(context.WriteInt("m_minStrength", project.GetMinStrength()));
    PF_TRY(WriteModifyDate(context, project));
    PF_TRY(context.CloseBlock());

    // Media and common zone blocks go before the instrument, because the instrument's blocks refer
    // to both by id and the loader resolves those ids while it reads.
    for (const auto& media : project.GetMediaFiles())
        PF_TRY(SaveMediaFile(context, *media));
    PF_TRY(SaveZones(context, project, "common_zone", &SaveZoneCommon));
    PF_TRY(SaveInstrument(context, project));
    return context.CloseBlock();
}

// Reads a whole document in one forward pass: header and version, counts, media, common zone data,
// then the instrument with its map. The index built on the way ties later blocks to the objects of
// earlier ones. On an error the project is left partly filled, so the caller has to discard it, as
// LoadProjectFile does.
ProjectFileError LoadProject(ProjectFileContext& context, CProject& project)
{
    PF_TRY(context.Expect(kHeader));
    int32_t version = 0;
    PF_TRY(context.ReadInt("m_fileFormatVersion", version));
    // The version is checked before anything else is interpreted, and handed to the context
    // because the helpers that read zone blocks ask the context for it rather than taking it as an
    // argument.
    PF_TRY(CheckProjectFileVersion(version));
    context.SetVersion(version);

    wxString creatorName;
    wxString creatorVersion;
    PF_TRY(context.ReadKeyValue("m_createdByProdName", creatorName));
    PF_TRY(context.ReadKeyValue("m_createdByProdVer", creatorVersion));
    project.SetCreatorProduct(creatorName, creatorVersion);

    PF_TRY(context.Expect("document {"));
    int32_t zoneCount = 0;
    int32_t mediaCount = 0;
    // Shared by lines whose value is dropped, such as the instrument count, and by the two
    // strength limits, which are passed on right after being read.
    int32_t value = 0;
    PF_TRY(context.ReadInt("m_zones.size", zoneCount));
    PF_TRY(context.ReadInt("m_instruments.size", value));
    PF_TRY(context.ReadInt("m_audioFiles.size", mediaCount));
    if (version < kZoneIdVersion) {
        // Recounted from the objects at the end.
        PF_TRY(context.ReadInt("m_maxAudioFileID", value));
        PF_TRY(context.ReadInt("m_maxGlobalStrokeID", value));
    }
    PF_TRY(context.ReadInt("m_maxStrength", value));
    project.SetMaxStrength(value);
    PF_TRY(context.ReadInt("m_minStrength", value));
    project.SetMinStrength(value);
    PF_TRY(ReadModifyDate(context, project));
    PF_TRY(context.Expect("}"));

    // Every id names one object: the blocks that find an object again by its
    // id would fill the first of two namesakes with the values of both.
    SLoadIndex index;
    for (int32_t i = 0; i < mediaCount; ++i) {
        // The project owns the object before its block is read, so the plain pointer kept in the
        // index stays valid for the rest of the load.
        CMediaFile* media = project.AdoptMedia(std::make_unique<CMediaFile>());
        PF_TRY(LoadMediaFile(context, *media));
        // emplace reports false when the id is already present, which refuses a second media file
        // with the same id.
        if (!index.media.emplace(media->GetId(), media).second)
            return ProjectFileError::kOutOfRange;
    }

    for (int32_t i = 0; i < zoneCount; ++i) {
        PF_TRY(context.Expect("common_zone {"));
        int32_t key = 0;
        PF_TRY(ReadZoneKey(context, key));
        // Older files keyed the zones by their root key: the id is the id base plus the key.
        const int64_t id = version >= kZoneIdVersion ? key : int64_t{CZone::GetIdBase()} + key;
        // The sum was formed in 64 bits, so a large key cannot wrap around before it is compared
        // with the limit. The narrowing cast is reached only once the id has passed that
        // comparison.
        if (id > kMaxStoredId || index.zones.count(static_cast<int32_t>(id)))
            return ProjectFileError::kOutOfRange;
        // The zone is held locally until its id and, in older files, its root key are accepted; a
        // refused one is never handed to the project.
        auto created = std::make_unique<CZone>();
        created->SetId(static_cast<int32_t>(id));
        // A key that no zone may be rooted on is refused like any value out of range.
        if (version < kZoneIdVersion &&
            created->SetParam(ZoneParam::kRootKey, ParamValue::Int32(key)) == ParamSetResult::kInvalid)
            return ProjectFileError::kOutOfRange;
        CZone* zone = project.AdoptZone(std::move(created));
        index.zones.emplace(zone->GetId(), zone);
        PF_TRY(LoadZoneCommon(context, *zone));
        // Stroke ids are unique across the project, not just within a zone. If two zones each held
        // a stroke with id 12, the second emplace would fail and the load would end with
        // kOutOfRange.
        for (const auto& stroke : zone->GetStrokes())
            if (!index.strokes.emplace(stroke->GetGlobalId(), stroke.get()).second)
                return ProjectFileError::kOutOfRange;
        // Set again after the common data has been read, so the key that names the zone in the
        // file wins over anything LoadZoneCommon left there. FindZone depends on this value for
        // the blocks still to come.
        if (version < kZoneIdVersion)
            zone->SetParam(ZoneParam::kRootKey, ParamValue::Int32(key));
        PF_TRY(context.Expect("}"));
    }

    PF_TRY(LoadInstrument(context, project, index));
    PF_TRY(context.Expect("}"));

    // The zones were adopted in file order, so they are sorted once all have been read. The index
    // is not used from here on.
    project.SortZones();
    project.RecomputeIdCounters();
    // Comes last, because setters called during the load may have marked the project modified, and
    // a project just read matches its file.
    project.SetModified(false);
    return ProjectFileError::kSuccess;
}

// ---------------------------------------------------------------- whole files

bool HoldsUnstorableText(const CProject& project)
{
    // Each value takes one line in the file, so a text with a line break would split in two and
    // the reader would fail on the second half.
    if (ProjectFileContext::HoldsLineBreak(project.GetCreatorProductName()) ||
        ProjectFileContext::HoldsLineBreak(project.GetCreatorProductVersion()))
        return true;
    if (SetHoldsLineBreak(project.GetInstrument()->GetParams()))
        return true;
    for (const auto& media : project.GetMediaFiles())
        if (SetHoldsLineBreak(media->GetParams()))
            return true;
    return false;
}

ProjectFileError SaveProjectFile(CProject& project, const wxString& path, int* writeError)
{
    if (writeError)
        *writeError = 0;
    const CEmbeddedProgram& program = project.GetInstrument()->GetProgram();
    // Without a buffer the size counts as 0, whatever the stored count says.
    const uint64_t programBytes = program.GetBuffer() ? program.GetCount() : 0;
    // Both checks run before the file is opened, so a refused project leaves an existing file at
    // that path untouched. In this case *writeError stays 0.
    if (HoldsUnstorableText(project) || programBytes > kMaxStoredProgramBytes)
        return ProjectFileError::kInvalidParameter;
    ProjectFileContext context(path);
    // Each step runs only if the one before succeeded, and Commit comes only after the whole
    // document was written. An incomplete document is therefore never committed.
    ProjectFileError code = context.OpenForWrite(true);
    if (code == ProjectFileError::kSuccess)
        code = SaveProject(context, project);
    if (code == ProjectFileError::kSuccess)
        code = context.Commit();
    if (code != ProjectFileError::kSuccess) {
        if (writeError)
            *writeError = context.GetWriteError();
        return code;
    }
    // Reached only after a successful commit; a failed save leaves the project marked as it was,
    // so the changes still count as unsaved.
    project.SetModified(false);
    return ProjectFileError::kSuccess;
}

// Returns a complete project or null, with the reason in error, which is set in both cases. The
// project is built separately from any the caller has open, and a partly read one is destroyed
// when the function returns null.
std::unique_ptr<CProject> LoadProjectFile(const wxString& path, ProjectFileError& error)
{
    ProjectFileContext context(path);
    error = context.OpenForRead();
    if (error != ProjectFileError::kSuccess)
        return nullptr;
    auto project = std::make_unique<CProject>(path);
    error = LoadProject(context, *project);
    if (error != ProjectFileError::kSuccess)
        return nullptr;
    return project;
}

// Reads just the first two lines. It does not check whether the version is supported, so it can
// also report one that LoadProject would refuse.
ProjectFileError ReadProjectFileVersion(const wxString& path, int32_t& version)
{
    version = -1;
    ProjectFileContext context(path);
    PF_TRY(context.OpenForRead());
    PF_TRY(context.Expect(kHeader));
    // Read into a local first, so that version keeps the value -1 when the line cannot be read.
    int32_t read = 0;
    PF_TRY(context.ReadInt("m_fileFormatVersion", read));
    version = read;
    return ProjectFileError::kSuccess;
}

} // namespace Project
