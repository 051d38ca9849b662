/*
 * Finds zones, strokes and media files by id through hash maps that are built on demand.
 * NoteIdChange raises a process-wide count; each lookup goes through Find, where Update compares
 * that count with the one the maps were built at and rebuilds them when it differs. The maps hold
 * plain pointers into the caller's lists and own nothing.
 */
#include "project/id_maps.h"

#include <atomic>

#include "project/media_file.h"
#include "project/stroke.h"
#include "project/zone.h"

namespace Project {

namespace {

// One count serves all projects, so a change in one makes the maps of the others rebuild at their
// next lookup too. Relaxed order is enough because the count publishes no other data.
std::atomic<uint64_t> g_idChanges{0};

uint64_t IdChangeCount()
{
    return g_idChanges.load(std::memory_order_relaxed);
}

} // namespace

void NoteIdChange()
{
    g_idChanges.fetch_add(1, std::memory_order_relaxed);
}

void CIdMaps::Update(const ZoneList& zones, const MediaList& media)
{
    if (!m_built || m_builtAt != IdChangeCount())
        Rebuild(zones, media);
}

void CIdMaps::Rebuild(const ZoneList& zones, const MediaList& media)
{
    // The count is taken before the lists are read, so a change counted during the build would
    // lead to another one.
    m_builtAt = IdChangeCount();
    m_built = true;
    m_zones.clear();
    m_strokes.clear();
    m_media.clear();
    size_t strokeCount = 0;
    for (const auto& z : zones)
        strokeCount += z->GetStrokes().size();
    m_zones.reserve(zones.size());
    m_strokes.reserve(strokeCount);
    m_media.reserve(media.size());
    // emplace keeps the first of namesakes.
    for (const auto& z : zones) {
        m_zones.emplace(z->GetId(), z.get());
        for (const auto& s : z->GetStrokes())
            m_strokes.emplace(s->GetGlobalId(), SStroke{s.get(), z.get()});
    }
    for (const auto& m : media)
        m_media.emplace(m->GetId(), m.get());
}

// Each lookup checks the id of what it found: an id changed in a way that was
// not counted (a media file's id written into its stored values) makes the
// maps rebuild once.
template <class Map, class IdOf>
typename Map::mapped_type* CIdMaps::Find(const ZoneList& zones, const MediaList& media, Map& map, int id,
                                         IdOf idOf)
{
    for (int pass = 0; pass < 2; ++pass) {
        Update(zones, media);
        const auto found = map.find(id);
        if (found == map.end())
            return nullptr;
        // This check reads through the stored pointer, so taking an object out of a list must be
        // counted before the next lookup. If a media file's id went from 4 to 9 uncounted, looking
        // for 4 finds an object that says 9, and the second pass searches fresh maps.
        if (idOf(found->second) == id)
            return &found->second;
        m_built = false;
    }
    return nullptr;
}

CZone* CIdMaps::FindZone(const ZoneList& zones, const MediaList& media, int id)
{
    CZone** found = Find(zones, media, m_zones, id, [](const CZone* z) { return z->GetId(); });
    return found ? *found : nullptr;
}

CStroke* CIdMaps::FindStroke(const ZoneList& zones, const MediaList& media, int id)
{
    const SStroke* found =
        Find(zones, media, m_strokes, id, [](const SStroke& s) { return s.stroke->GetGlobalId(); });
    return found ? found->stroke : nullptr;
}

// The stroke's entry also records the zone whose list held it, so no zone has to be searched.
CZone* CIdMaps::FindZoneOfStroke(const ZoneList& zones, const MediaList& media, int id)
{
    const SStroke* found =
        Find(zones, media, m_strokes, id, [](const SStroke& s) { return s.stroke->GetGlobalId(); });
    return found ? found->zone : nullptr;
}

CMediaFile* CIdMaps::FindMedia(const ZoneList& zones, const MediaList& media, int id)
{
    CMediaFile** found = Find(zones, media, m_media, id, [](const CMediaFile* m) { return m->GetId(); });
    return found ? *found : nullptr;
}

} // namespace Project
