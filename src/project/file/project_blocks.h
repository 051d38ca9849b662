// Readers and writers of the single blocks of a project file. Each writes or
// reads its lines in the one fixed order, returns the first non-zero code at
// once and touches nothing after it. Readers store values without
// modification marks and without the position clamps of the editing setters.
// The version windows come from the context's file version.
#pragma once

#include "project/file/project_file_error.h"

#include <cstdint>
#include <unordered_map>

namespace Project {

class CMediaFile;
class CStroke;
class CZone;

// The objects a file reader has created, by id: the blocks that name an object
// again by its id find it here instead of searching the project's lists.
struct SLoadIndex {
    std::unordered_map<int32_t, CZone*> zones;
    std::unordered_map<int32_t, CStroke*> strokes;
    std::unordered_map<int32_t, CMediaFile*> media;
};

class CEmbeddedPreset;
class CEmbeddedProgram;
class CEmbeddedStyle;
class CInstrument;
class CMediaFile;
class CNote;
class CProject;
class CStroke;
class CZone;
class ProjectFileContext;

// "default_params": the program bytes as hexadecimal text. An inconsistent
// buffer reads as an empty program, which is no error.
ProjectFileError WriteEmbeddedProgram(ProjectFileContext& context, const CEmbeddedProgram& program);
ProjectFileError ReadEmbeddedProgram(ProjectFileContext& context, CEmbeddedProgram& program);
// "samplib_attrs": the preset parameters in id order.
ProjectFileError WriteEmbeddedPreset(ProjectFileContext& context, const CEmbeddedPreset& preset);
ProjectFileError ReadEmbeddedPreset(ProjectFileContext& context, CEmbeddedPreset& preset);
// "marlo_style" (files of version 24 only; never written).
ProjectFileError ReadEmbeddedStyle(ProjectFileContext& context, CEmbeddedStyle& style);

// Zone bodies (between the id line and the closing line of "common_zone",
// "instrument_zone" and "map_zone"), with their stroke blocks.
ProjectFileError SaveZoneCommon(ProjectFileContext& context, const CZone& zone);
ProjectFileError SaveZoneInstrument(ProjectFileContext& context, const CZone& zone);
ProjectFileError SaveZoneMap(ProjectFileContext& context, const CZone& zone);
// Creates the zone's strokes.
ProjectFileError LoadZoneCommon(ProjectFileContext& context, CZone& zone);
// Find every stroke by its global id among the strokes read; an id that names
// no stroke fails with kParseError.
ProjectFileError LoadZoneInstrument(ProjectFileContext& context, CZone& zone, const SLoadIndex& index);
ProjectFileError LoadZoneMap(ProjectFileContext& context, CZone& zone, const SLoadIndex& index);

// Stroke bodies (between "m_globalID" and the closing line).
ProjectFileError SaveStrokeCommon(ProjectFileContext& context, const CStroke& stroke);
ProjectFileError SaveStrokeMap(ProjectFileContext& context, const CStroke& stroke);
ProjectFileError LoadStrokeCommon(ProjectFileContext& context, CStroke& stroke);
ProjectFileError LoadStrokeMap(ProjectFileContext& context, CStroke& stroke);

// "audio_file" blocks, opening and closing lines included. The path is
// written relative to the folder of the project file and read back against it.
ProjectFileError SaveMediaFile(ProjectFileContext& context, const CMediaFile& media);
ProjectFileError LoadMediaFile(ProjectFileContext& context, CMediaFile& media);
// "map_audiofile": the whole block on writing; on reading the lines after
// "m_id" (the caller has found the media file by that id).
ProjectFileError SaveMediaFileMap(ProjectFileContext& context, const CMediaFile& media);
ProjectFileError LoadMediaFileMap(ProjectFileContext& context, CMediaFile& media);

// "note_info" blocks, opening and closing lines included. The reader appends
// the note to the instrument.
ProjectFileError SaveNote(ProjectFileContext& context, const CNote& note);
ProjectFileError LoadNote(ProjectFileContext& context, CInstrument& instrument);

// "instrument" and its "map_info" block, opening and closing lines included.
ProjectFileError SaveInstrument(ProjectFileContext& context, const CProject& project);
ProjectFileError LoadInstrument(ProjectFileContext& context, CProject& project, const SLoadIndex& index);
ProjectFileError SaveInstrumentMap(ProjectFileContext& context, const CProject& project);
ProjectFileError LoadInstrumentMap(ProjectFileContext& context, CProject& project, const SLoadIndex& index);

} // namespace Project
