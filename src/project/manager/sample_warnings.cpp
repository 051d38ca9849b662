// Import warnings of strokes.
#include "project/manager/sample_warnings.h"

#include "project/manager/project_manager.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/sync_descriptor.h"
#include "project/sync_scope.h"
#include "project/zone.h"

namespace {
// Clears and queries the import warnings of strokes, which are kept in the project as a stroke
// parameter where zero means no warning. The object holds no project: its calls ask the project
// manager for the current one, and without one they change nothing or answer false. Project syncs
// also clear the focused zone's warnings when the zone moves or its note limits change.
CSampleWarnings* g_warnings = nullptr;

Project::CProject* CurrentProject()
{
    CProjectManager* manager = CProjectManager::Get();
    return manager ? manager->GetProject() : nullptr;
}
} // namespace

CSampleWarnings::CSampleWarnings()
{
    g_warnings = this;
}

CSampleWarnings::~CSampleWarnings()
{
    // If a newer instance has registered since, its pointer must stay.
    if (g_warnings == this)
        g_warnings = nullptr;
}

CSampleWarnings* CSampleWarnings::Get()
{
    return g_warnings;
}

void CSampleWarnings::Destroy()
{
    // The instance must have been created with new. With none registered, the delete does nothing.
    delete g_warnings;
    g_warnings = nullptr;
}

void CSampleWarnings::ClearStrokesOf(Project::CProject& project, Project::CZone& zone)
{
    Project::CSyncScope scope(&project);
    for (const auto& stroke : zone.GetStrokes())
        project.SetStrokeParamAs(stroke.get(), Project::StrokeParam::kStrokeWarnInfo,
                                 Project::ParamValue::Int32(0), 0);
}

void CSampleWarnings::ClearAll()
{
    if (Project::CProject* project = CurrentProject()) {
        // ClearStrokesOf opens its own scope for each zone, so those scopes nest inside this one.
        Project::CSyncScope scope(project);
        for (auto z = project->ZonesBegin(); z != project->ZonesEnd(); ++z)
            ClearStrokesOf(*project, **z);
    }
}

void CSampleWarnings::ClearZone(int rootKey)
{
    Project::CProject* project = CurrentProject();
    Project::CZone* zone = project ? project->GetZoneByRootKey(rootKey) : nullptr;
    if (zone)
        ClearStrokesOf(*project, *zone);
}

void CSampleWarnings::ClearStroke(int strokeId)
{
    Project::CProject* project = CurrentProject();
    Project::CStroke* stroke = project ? project->GetStroke(strokeId) : nullptr;
    if (stroke) {
        Project::CSyncScope scope(project);
        project->SetStrokeParamAs(stroke, Project::StrokeParam::kStrokeWarnInfo,
                                  Project::ParamValue::Int32(0), 0);
    }
}

bool CSampleWarnings::ZoneHasWarning(int rootKey) const
{
    Project::CProject* project = CurrentProject();
    const Project::CZone* zone = project ? project->GetZoneByRootKey(rootKey) : nullptr;
    if (!zone)
        return false;
    // The first stroke with a non-zero value decides; a zone without strokes has no warning.
    for (const auto& stroke : zone->GetStrokes())
        if (stroke->GetParam(Project::StrokeParam::kStrokeWarnInfo).AsInt() != 0)
            return true;
    return false;
}

bool CSampleWarnings::StrokeHasWarning(int strokeId) const
{
    Project::CProject* project = CurrentProject();
    const Project::CStroke* stroke = project ? project->GetStroke(strokeId) : nullptr;
    return stroke && stroke->GetParam(Project::StrokeParam::kStrokeWarnInfo).AsInt() != 0;
}

void CSampleWarnings::OnProjectSync(Project::CProject* project, const Project::CSyncDescriptor& descriptor)
{
    using namespace Project;
    // The descriptor is const, so the filter is set on a copy.
    CSyncDescriptor copy(descriptor);
    if (!project->HasFocus())
        return;
    CZone* zone = project->GetZone(project->GetFocusedZoneId());
    if (!zone)
        return;
    // The filter must be set before the queries below, which are meant for the focused zone alone.
    copy.SetFilter(kZone, zone->GetId());
    // A newly added zone keeps its warnings, even if the same sync also reports a move or new note
    // limits.
    if (copy.WasAdded(kZone))
        return;
    if (copy.WasMoved(kZone) || copy.IsZoneParamChanged(ZoneParam::kBtmNote) ||
        copy.IsZoneParamChanged(ZoneParam::kTopNote))
        ClearStrokesOf(*project, *zone);
}
