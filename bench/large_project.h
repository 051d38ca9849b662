// The large project of the project-file benchmarks: zones of strokes on keys
// from 108 down, a media file for every four strokes, a few values per stroke
// set away from their defaults. With `onKeyboard` the zones are enabled and
// their root keys go round the keyboard (108 down to 17, then again), as a
// file may hold them, so that loading lays them out.
#pragma once

#include <memory>

#include <wx/string.h>

#include "project/media_file.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/zone.h"

namespace BenchProject {

inline std::unique_ptr<Project::CProject> LargeProject(const wxString& path, int zones, int strokes,
                                                       bool onKeyboard = false)
{
    using namespace Project;
    auto project = std::make_unique<CProject>(path);
    CMediaFile* media = nullptr;
    for (int z = 0; z < zones; ++z) {
        const int key = onKeyboard ? 108 - z % 92 : 108 - z;
        CZone* zone = project->AdoptZone(std::make_unique<CZone>(key));
        zone->SetId(project->NewZoneId());
        if (onKeyboard) {
            zone->SetParam(ZoneParam::kIsEnabled, ParamValue::Bool(true));
            zone->SetParam(ZoneParam::kBtmNote, ParamValue::Int32(key));
            zone->SetParam(ZoneParam::kTopNote, ParamValue::Int32(key));
        }
        for (int s = 0; s < strokes; ++s) {
            if (s % 4 == 0) {
                media = project->AdoptMedia(
                    std::make_unique<CMediaFile>(wxString::Format("/tmp/Media/take%d_%d.wav", z, s), 48000));
                media->SetId(project->NewMediaId());
            }
            CStroke* stroke = zone->AdoptStroke(std::make_unique<CStroke>(project->NewStrokeId()));
            stroke->StoreParam(StrokeParam::kFileID, ParamValue::Int32(media->GetId()));
            stroke->StoreParam(StrokeParam::kEnd, ParamValue::Double(96000.5 + s));
            stroke->StoreParam(StrokeParam::kStart, ParamValue::Double(10.25 * s));
            stroke->StoreParam(StrokeParam::kStrength, ParamValue::Int32(100 * s));
            stroke->StoreParam(StrokeParam::kGain, ParamValue::Double(1.0 + s / 16.0));
        }
    }
    project->SortZones();
    return project;
}

} // namespace BenchProject
