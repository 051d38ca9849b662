// How far the audio behind a curve has arrived: a thumbnail fills its points
// after it is made, and a plot that drew a source before all of it was there
// looks again until it is.
#pragma once

#include <cstdint>

#include <wx/string.h>

namespace VAudio {
class CAData;
}

namespace Plot {

struct SSourceState {
    // Nothing more will arrive (all there, or the audio cannot be read).
    bool complete = true;
    // Changes whenever more of the audio has arrived.
    uint64_t signature = 0;
};

SSourceState ReadSourceState(VAudio::CAData& source);
// Why the media file behind the source cannot be read, naming the file and
// the reason; empty for a source that can be read or is no media file.
wxString UnreadableText(VAudio::CAData& source);

} // namespace Plot
