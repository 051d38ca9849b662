// The codec's view of the audio engine: project strokes rendered through
// their processing chain at the instrument rate with the equaliser on.
#pragma once

#include "kestor/coderun/project_input.h"

namespace VAudio {
struct SRenderSettings;
}

namespace Codec {

class CAudioStrokeRenderer : public IStrokeRenderer {
public:
    std::shared_ptr<IStrokeSource> GetStroke(const Project::CProject& project,
                                             const Project::CStroke& stroke) override;

    // What every stroke is rendered with: output at 35002 Hz, equaliser on,
    // no fades or loop overrides.
    static VAudio::SRenderSettings RenderSettings();
};

} // namespace Codec
