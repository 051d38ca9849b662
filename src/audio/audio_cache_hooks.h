// What the project manager asks of the audio caches, answered by the stroke
// cache, the thumbnail list, the pitch cache and the media buffer pool. The
// shell hands one to the project manager; each call does nothing for a
// cache that does not exist.
#pragma once

#include "project/manager/shell_hooks.h"

namespace VAudio {

class CAudioCacheHooks : public IAudioCaches {
public:
    void ClearAll() override;
    void RemovePitch(int strokeId) override;
    void PrepareStroke(Project::CProject& project, const Project::CStroke& stroke) override;
    void PrepareThumb(const Project::CMediaFile& media) override;
};

} // namespace VAudio
