/*
 * Brings the strokes of zones back to at most one enabled. The two fixers, for all zones or for
 * one id, share FixZone and write through the project's SetStrokeParam while a CSyncScope is open.
 * A null project is left alone.
 */
#include "project/zone_stroke_fixers.h"

#include "project/param_tables.h"
#include "project/project.h"
#include "project/sync_scope.h"

namespace {

void FixZone(Project::CProject& project, Project::CZone& zone, int value)
{
    using namespace Project;
    int enabled = 0;
    for (const auto& s : zone.GetStrokes())
        if (s->GetParam(StrokeParam::kIsEnabled).AsInt() != 0)
            ++enabled;
    // Counting first means a zone with exactly one enabled stroke gets no write. With flags 0, 1,
    // 1 the second stroke stays on and the third goes off.
    if (enabled >= 2) {
        bool first = true;
        for (const auto& s : zone.GetStrokes()) {
            if (s->GetParam(StrokeParam::kIsEnabled).AsInt() == 0)
                continue;
            if (first)
                first = false;
            else
                project.SetStrokeParam(s.get(), StrokeParam::kIsEnabled, ParamValue::Bool(false));
        }
    } else if (enabled == 0 && value == 1 && zone.GetStrokeCount() > 0) {
        // Only value 1 wakes a zone with nothing enabled; the count check keeps GetStrokeAt(0) off
        // an empty zone.
        project.SetStrokeParam(zone.GetStrokeAt(0), StrokeParam::kIsEnabled, ParamValue::Bool(true));
    }
}

} // namespace

CValidateZones::CValidateZones(Project::CProject* project)
{
    if (!project)
        return;
    Project::CSyncScope scope(project);
    for (auto it = project->ZonesBegin(); it != project->ZonesEnd(); ++it) {
    }
}

CFixAllZoneStrokes::CFixAllZoneStrokes(Project::CProject* project, int value)
{
    if (!project)
        return;
    Project::CSyncScope scope(project);
    for (const auto& zone : project->GetZones())
        FixZone(*project, *zone, value);
}

CFixZoneStrokes::CFixZoneStrokes(Project::CProject* project, int zoneId, int value)
{
    if (!project)
        return;
    Project::CSyncScope scope(project);
    // An id without a zone changes nothing.
    if (Project::CZone* zone = project->GetZone(zoneId))
        FixZone(*project, *zone, value);
}

CSelectZoneStroke::CSelectZoneStroke(Project::CProject* project, int zoneId, int strokeId)
{
    if (project)
        project->SelectZoneStroke(zoneId, strokeId);
}
