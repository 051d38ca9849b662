/*
 * Boils down how far a source's audio has arrived to values that a plot can compare between two
 * looks: thumbnail progress and media file status are folded into one signature, and the text of a
 * file that cannot be read is fetched separately.
 */
#include "panel/graph/plot_source.h"

#include "audio/audio_file.h"
#include "audio/media_buffer.h"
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
    // A source that is neither a thumbnail nor a media file keeps the defaults, complete with
    // signature 0, so nothing calls for another look.
    SSourceState state;
    if (auto* thumb = dynamic_cast<VAudio::CAThumbBase*>(&source)) {
        state.complete = thumb->IsBuilt();
        state.signature = Mix(state.signature, thumb->IsBuilt());
        state.signature = Mix(state.signature, thumb->GetPointCount());
        state.signature = Mix(state.signature, thumb->GetFirstComputedPoint());
    }
    // A media file reads its pages when asked: its state is only whether it
    // can be read at all.
    if (auto* file = dynamic_cast<VAudio::CAFile*>(&source))
        state.signature = Mix(state.signature, static_cast<uint64_t>(file->GetStatus()));
    return state;
}

wxString UnreadableText(VAudio::CAData& source)
{
    auto* file = dynamic_cast<VAudio::CAFile*>(&source);
    if (!file || !file->GetBuffer() || file->GetStatus() != VAudio::kMediaUnreadable)
        return wxString();
    return file->GetBuffer()->GetErrorText();
}

} // namespace Plot
