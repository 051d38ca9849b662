#include "panel/graph/plot_source.h"

#include "audio/audio_file.h"
#include "audio/thumbnails.h"

namespace Plot {

namespace {

uint64_t Mix(uint64_t hash, uint64_t value)
{
    hash ^= value + 0x9e3779b97f4a7c15ull + (hash << 6) + (hash >> 2);
    return hash;
}

} // namespace

SSourceState ReadSourceState(VAudio::CAData& source)
{
    SSourceState state;
    if (auto* thumb = dynamic_cast<VAudio::CAThumbBase*>(&source)) {
        state.complete = thumb->IsBuilt();
        state.signature = Mix(state.signature, thumb->IsBuilt());
        state.signature = Mix(state.signature, thumb->GetPointCount());
        state.signature = Mix(state.signature, thumb->GetFirstComputedPoint());
    }
    if (auto* file = dynamic_cast<VAudio::CAFile*>(&source)) {
        const VAudio::CMediaBuffer* buffer = file->GetBuffer();
        const int status = file->GetStatus();
        state.signature = Mix(state.signature, static_cast<uint64_t>(status));
        if (buffer) {
            state.signature = Mix(state.signature, static_cast<uint32_t>(buffer->GetLoadedFirst()));
            state.signature = Mix(state.signature, static_cast<uint32_t>(buffer->GetLoadedEnd()));
        }
        // A file that cannot be read stays as it is; a readable one is
        // complete once every frame is loaded.
        const bool loaded = status != VAudio::kMediaUsable ||
                            (buffer && buffer->GetLoadedFirst() <= 0 && buffer->GetLoadedEnd() >= file->GetEndFrame());
        state.complete = state.complete && loaded;
    }
    return state;
}

} // namespace Plot
