// Lookups by id of a project's zones, strokes and media files through hash
// maps. The maps are rebuilt from the project's lists on the first lookup
// after any change that can alter what a lookup finds: objects added to or
// taken from a list, a list put in another order, or an id set. Those changes
// are counted process-wide (NoteIdChange), so a change made through a zone,
// a stroke or a media file directly is seen as well as one made through the
// project. Among objects that share an id the first in list order is found,
// as a scan of the lists would. GUI thread only, like the project.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace Project {

class CMediaFile;
class CStroke;
class CZone;

// Counts a change that can alter what a lookup by id finds, in any project.
void NoteIdChange();

class CIdMaps {
public:
    using ZoneList = std::vector<std::unique_ptr<CZone>>;
    using MediaList = std::vector<std::unique_ptr<CMediaFile>>;

    // The objects with the id, or null; the lists are those of the project
    // the maps belong to.
    CZone* FindZone(const ZoneList& zones, const MediaList& media, int id);
    CStroke* FindStroke(const ZoneList& zones, const MediaList& media, int id);
    CZone* FindZoneOfStroke(const ZoneList& zones, const MediaList& media, int id);
    CMediaFile* FindMedia(const ZoneList& zones, const MediaList& media, int id);

private:
    struct SStroke {
        CStroke* stroke;
        CZone* zone;
    };

    void Update(const ZoneList& zones, const MediaList& media);
    void Rebuild(const ZoneList& zones, const MediaList& media);
    template <class Map, class IdOf>
    typename Map::mapped_type* Find(const ZoneList& zones, const MediaList& media, Map& map, int id,
                                    IdOf idOf);

    // The change count the maps were built at; none yet when unset.
    uint64_t m_builtAt = 0;
    bool m_built = false;
    std::unordered_map<int, CZone*> m_zones;
    std::unordered_map<int, SStroke> m_strokes;
    std::unordered_map<int, CMediaFile*> m_media;
};

} // namespace Project
