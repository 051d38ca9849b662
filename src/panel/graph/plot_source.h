// How far the audio behind a curve has arrived: thumbnails fill their points
// and media buffers load their frames over time, and a plot that drew a
// source before all of it was there looks again until it is.
#pragma once

#include <cstdint>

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

} // namespace Plot
