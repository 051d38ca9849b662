/*
 * Forwards each request to the cache concerned. The stroke cache and thumbnail list are looked up
 * anew on every call, so no pointer to them is kept between calls.
 */
#include "audio/audio_cache_hooks.h"

#include "audio/audio_file.h"
#include "audio/pitch_estimate.h"
#include "audio/stroke_cache.h"
#include "audio/thumb_file_list.h"

namespace VAudio {

void CAudioCacheHooks::ClearAll()
{
    ClearAudioCaches();
}

void CAudioCacheHooks::RemovePitch(int strokeId)
{
    CPitchCache::Get().Remove(strokeId);
}

void CAudioCacheHooks::PrepareStroke(Project::CProject& project, const Project::CStroke& stroke)
{
    // The returned stroke is ignored; the call is made for its effect on the cache.
    if (CStrokeCache* cache = CStrokeCache::GetInstance())
        cache->GetStroke(project, stroke);
}

void CAudioCacheHooks::PrepareThumb(const Project::CMediaFile& media)
{
    if (CThumbFileList* list = CThumbFileList::GetInstance())
        list->GetThumb(media);
}

} // namespace VAudio
