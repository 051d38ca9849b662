// Builds small projects for the tests: zones with strokes placed straight
// into the lists, as the file reader and the edits do.
#pragma once

#include <memory>

#include "project/param_tables.h"
#include "project/project.h"

namespace ProjectTest {

// A zone on rootKey covering bottom .. top, enabled, with strokes of the media file.
inline Project::CZone* AddZone(Project::CProject& p, int rootKey, int strokes, int mediaId = 1,
                               int bottom = -1, int top = -1)
{
    using namespace Project;
    auto zone = std::make_unique<CZone>(rootKey);
    zone->SetId(p.NewZoneId());
    zone->SetParam(ZoneParam::kIsEnabled, ParamValue::Bool(true));
    zone->SetParam(ZoneParam::kBtmNote, ParamValue::Int32(bottom < 0 ? rootKey : bottom));
    zone->SetParam(ZoneParam::kTopNote, ParamValue::Int32(top < 0 ? rootKey : top));
    for (int i = 0; i < strokes; ++i) {
        auto s = std::make_unique<CStroke>(p.NewStrokeId());
        s->SetParam(StrokeParam::kFileID, ParamValue::Int32(mediaId));
        s->SetParam(StrokeParam::kIsEnabled, ParamValue::Bool(i == 0));
        zone->AdoptStroke(std::move(s));
    }
    return p.AdoptZone(std::move(zone));
}

inline Project::CMediaFile* AddMedia(Project::CProject& p, const wchar_t* path)
{
    auto m = std::make_unique<Project::CMediaFile>(path, 44100);
    m->SetId(p.NewMediaId());
    return p.AdoptMedia(std::move(m));
}

// A floating-point parameter value.
inline Project::ParamValue D(double v)
{
    return Project::ParamValue::Double(v);
}

} // namespace ProjectTest
