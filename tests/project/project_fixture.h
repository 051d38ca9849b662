// Builds small projects for the tests: zones with strokes placed straight
// into the lists, as the file reader and the edits do.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "project/modifiable.h"
#include "project/param_tables.h"
#include "project/project.h"

namespace ProjectTest {

// Modification dates come from a clock the test sets (milliseconds since
// 1970) while the guard lives, from the system clock again after it.
struct SClockGuard {
    explicit SClockGuard(int64_t ms)
    {
        Set(ms);
        Project::CModifiable::SetClock(&Now);
    }
    ~SClockGuard() { Project::CModifiable::SetClock(nullptr); }
    SClockGuard(const SClockGuard&) = delete;
    SClockGuard& operator=(const SClockGuard&) = delete;
    static void Set(int64_t ms) { s_millis = ms; }
    static int64_t Now() { return s_millis; }
    inline static int64_t s_millis = 0;
};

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
        s->StoreParam(StrokeParam::kFileID, ParamValue::Int32(mediaId));
        s->StoreParam(StrokeParam::kIsEnabled, ParamValue::Bool(i == 0));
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

// Compares every lookup by id with a scan of the lists (the first object with
// the id, in list order), for every id the project holds and the ids given;
// the empty text when all agree, else one line per disagreement.
inline std::string LookupsDisagreeWithLists(const Project::CProject& p, std::set<int> ids = {})
{
    using namespace Project;
    for (const auto& z : p.GetZones()) {
        ids.insert(z->GetId());
        for (const auto& s : z->GetStrokes())
            ids.insert(s->GetGlobalId());
    }
    for (const auto& m : p.GetMediaFiles())
        ids.insert(m->GetId());
    ids.insert(-1);
    std::ostringstream out;
    for (int id : ids) {
        CZone* zone = nullptr;
        CZone* zoneOfStroke = nullptr;
        CStroke* stroke = nullptr;
        CMediaFile* media = nullptr;
        for (const auto& z : p.GetZones()) {
            if (!zone && z->GetId() == id)
                zone = z.get();
            for (const auto& s : z->GetStrokes())
                if (!stroke && s->GetGlobalId() == id) {
                    stroke = s.get();
                    zoneOfStroke = z.get();
                }
        }
        for (const auto& m : p.GetMediaFiles())
            if (!media && m->GetId() == id)
                media = m.get();
        if (p.GetZone(id) != zone)
            out << "zone " << id << "\n";
        if (p.GetStroke(id) != stroke)
            out << "stroke " << id << "\n";
        if (p.GetZoneOfStroke(id) != zoneOfStroke)
            out << "zone of stroke " << id << "\n";
        if (p.GetMedia(id) != media)
            out << "media " << id << "\n";
    }
    return out.str();
}

} // namespace ProjectTest
