/*
 * Resolves a stroke to its handle through one provider function shared by the whole program, and
 * builds a new handle when that function is empty or returns null.
 */
#include "audio/stroke_handles.h"

#include "audio/audio_stroke.h"

namespace VAudio {

namespace {

// A local static is built on first use, so a provider can be installed even during another file's
// static initialisation.
CachedStrokeProvider& Provider()
{
    static CachedStrokeProvider provider;
    return provider;
}

} // namespace

void SetCachedStrokeProvider(CachedStrokeProvider provider)
{
    Provider() = std::move(provider);
}

std::shared_ptr<CAStroke> GetCachedStrokeRef(const Project::CProject& project, const Project::CStroke& stroke)
{
    if (Provider())
        if (std::shared_ptr<CAStroke> handle = Provider()(project, stroke))
            return handle;
    return std::make_shared<CAStroke>(project, stroke, "StrokeCache");
}

std::shared_ptr<CAStroke> CloneCachedStroke(const Project::CProject& project, const Project::CStroke& stroke,
                                            const char* tag)
{
    std::shared_ptr<CAStroke> copy = GetCachedStrokeRef(project, stroke)->Clone(tag);
    copy->DisableCaching();
    return copy;
}

} // namespace VAudio
