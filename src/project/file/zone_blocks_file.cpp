// The zone and stroke blocks. Every zone is stored three times: its identity
// and strokes with their sample values ("common_zone"), the dates
// ("instrument_zone") and its own values with the strokes' mapping values
// ("map_zone"). The common blocks create the zones and strokes; the other two
// find them again by id.
#include <memory>

#include "project/file/block_support.h"
#include "project/file/param_lines.h"
#include "project/file/project_blocks.h"
#include "project/file/project_file.h"
#include "project/file/project_file_context.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/stroke.h"
#include "project/zone.h"

namespace Project {

namespace {

// Slots of the stroke table in the common and the map stroke blocks, and of
// the zone table in the map zone body. The last stroke slot and the last two
// zone slots (import warnings) are never stored.
constexpr uint32_t kStrokeCommonFirst = 0;
constexpr uint32_t kStrokeCommonLast = 30;
constexpr uint32_t kStrokeMapFirst = 31;
constexpr uint32_t kStrokeMapLast = 40;
constexpr uint32_t kZoneMapFirst = 0;
constexpr uint32_t kZoneMapLast = 71;

using SaveStrokeBody = ProjectFileError (*)(ProjectFileContext&, const CStroke&);

ProjectFileError SaveStrokeInstrument(ProjectFileContext& context, const CStroke& stroke)
{
    return WriteModifyDate(context, stroke);
}

ProjectFileError SaveStrokes(ProjectFileContext& context, const CZone& zone, const char* block,
                             SaveStrokeBody body)
{
    for (const auto& stroke : zone.GetStrokes()) {
        PF_TRY(context.OpenBlock(block));
        PF_TRY(context.WriteInt("m_globalID", stroke->GetGlobalId()));
        PF_TRY(body(context, *stroke));
        PF_TRY(context.CloseBlock());
    }
    return ProjectFileError::kSuccess;
}

// The stroke blocks of an instrument or map zone body: each names a stroke of
// the project by its global id.
ProjectFileError LoadFoundStrokes(ProjectFileContext& context, const SLoadIndex& index, int64_t count,
                                  const char* opening, bool map)
{
    for (int64_t i = 0; i < count; ++i) {
        PF_TRY(context.Expect(opening));
        int32_t globalId = 0;
        PF_TRY(context.ReadInt("m_globalID", globalId));
        const auto found = index.strokes.find(globalId);
        if (found == index.strokes.end())
            return ProjectFileError::kParseError;
        CStroke* stroke = found->second;
        PF_TRY(map ? LoadStrokeMap(context, *stroke) : ReadModifyDate(context, *stroke));
        PF_TRY(context.Expect("}"));
    }
    return ProjectFileError::kSuccess;
}

} // namespace

// ---------------------------------------------------------------- strokes

ProjectFileError SaveStrokeCommon(ProjectFileContext& context, const CStroke& stroke)
{
    PF_TRY(WriteParamSlots(context, stroke.GetParams(), kStrokeCommonFirst, kStrokeCommonLast));
    return WriteModifyDate(context, stroke);
}

ProjectFileError SaveStrokeMap(ProjectFileContext& context, const CStroke& stroke)
{
    PF_TRY(WriteParamSlots(context, stroke.GetParams(), kStrokeMapFirst, kStrokeMapLast));
    return WriteModifyDate(context, stroke);
}

ProjectFileError LoadStrokeCommon(ProjectFileContext& context, CStroke& stroke)
{
    PF_TRY(ReadParamSlots(context, stroke.GetStoredParams(), kStrokeCommonFirst, kStrokeCommonLast));
    return ReadModifyDate(context, stroke);
}

ProjectFileError LoadStrokeMap(ProjectFileContext& context, CStroke& stroke)
{
    PF_TRY(ReadParamSlots(context, stroke.GetStoredParams(), kStrokeMapFirst, kStrokeMapLast));
    return ReadModifyDate(context, stroke);
}

// ---------------------------------------------------------------- zones

ProjectFileError SaveZoneCommon(ProjectFileContext& context, const CZone& zone)
{
    PF_TRY(context.WriteUIntAsInt("m_strokes.size", static_cast<uint32_t>(zone.GetStrokeCount())));
    PF_TRY(WriteModifyDate(context, zone));
    PF_TRY(context.WriteInt("m_mapTopNote", 0));
    return SaveStrokes(context, zone, "common_stroke", &SaveStrokeCommon);
}

ProjectFileError SaveZoneInstrument(ProjectFileContext& context, const CZone& zone)
{
    PF_TRY(context.WriteUIntAsInt("m_strokes.size", static_cast<uint32_t>(zone.GetStrokeCount())));
    PF_TRY(WriteModifyDate(context, zone));
    return SaveStrokes(context, zone, "instrument_stroke", &SaveStrokeInstrument);
}

ProjectFileError SaveZoneMap(ProjectFileContext& context, const CZone& zone)
{
    PF_TRY(WriteParamSlots(context, zone.GetParams(), kZoneMapFirst, kZoneMapLast));
    PF_TRY(context.WriteInt("m_strokes.size", zone.GetStrokeCount()));
    PF_TRY(WriteModifyDate(context, zone));
    return SaveStrokes(context, zone, "map_stroke", &SaveStrokeMap);
}

ProjectFileError LoadZoneCommon(ProjectFileContext& context, CZone& zone)
{
    uint32_t count = 0;
    PF_TRY(context.ReadUInt("m_strokes.size", count));
    PF_TRY(ReadModifyDate(context, zone));
    int32_t mapTopNote = 0; // always 0 and of no use
    PF_TRY(context.ReadInt("m_mapTopNote", mapTopNote));
    for (uint32_t i = 0; i < count; ++i) {
        PF_TRY(context.Expect("common_stroke {"));
        int32_t globalId = 0;
        PF_TRY(context.ReadInt("m_globalID", globalId));
        if (globalId > kMaxStoredId)
            return ProjectFileError::kOutOfRange;
        CStroke* stroke = zone.AdoptStroke(std::make_unique<CStroke>(globalId));
        PF_TRY(LoadStrokeCommon(context, *stroke));
        PF_TRY(context.Expect("}"));
    }
    return ProjectFileError::kSuccess;
}

ProjectFileError LoadZoneInstrument(ProjectFileContext& context, CZone& zone, const SLoadIndex& index)
{
    uint32_t count = 0;
    PF_TRY(context.ReadUInt("m_strokes.size", count));
    PF_TRY(ReadModifyDate(context, zone));
    return LoadFoundStrokes(context, index, count, "instrument_stroke {", false);
}

ProjectFileError LoadZoneMap(ProjectFileContext& context, CZone& zone, const SLoadIndex& index)
{
    PF_TRY(ReadParamSlots(context, zone.GetStoredParams(), kZoneMapFirst, kZoneMapLast));
    int32_t count = 0;
    PF_TRY(context.ReadInt("m_strokes.size", count));
    PF_TRY(ReadModifyDate(context, zone));
    return LoadFoundStrokes(context, index, count, "map_stroke {", true);
}

} // namespace Project
