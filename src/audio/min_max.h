// The minima and maxima of interleaved samples, folded into running values
// exactly as a loop taking the frames one after another does:
//     mins[ch] = std::min(mins[ch], v);  maxs[ch] = std::max(maxs[ch], v);
// Bit for bit: a NaN never enters, and where the extreme is a zero, its sign
// is that of the first zero met (which is what the loop keeps). Four samples
// are compared at a time, so a whole file's thumbnail is a quick scan.
#pragma once

#include <cstdint>

namespace VAudio {

// Frames [0, frames) of samples laid out `stride` floats per frame; the
// first `channels` floats of each frame are the channels folded (channels
// at most stride, stride 1 or 2 taken four samples at a time, others one by one).
void FoldMinMax(const float* samples, int64_t frames, int stride, int channels, float* mins, float* maxs);

} // namespace VAudio
