// Coder profiles: the per-generation constants of the block coder.
#pragma once

#include <cstdint>

namespace Kestor::Codec {

// An exact ratio threshold num/den; ratios are compared by cross-multiplication.
struct SRatio {
    std::int64_t num;
    std::int64_t den;
};

struct SCoderProfile {
    std::int32_t id;
    std::int32_t wordBits;       // width of a residual word
    std::int32_t blockUnit;      // samples per channel in one unit block
    std::int32_t unitLimit;      // block unit plus the most remainder samples a unit may absorb
    std::int32_t headerBits;     // width of the block header word
    std::int32_t maximumBlock;   // largest sample count of one block, all channels
    std::int32_t segmentGranule; // coded segment lengths are brought to a multiple of this (words)
    std::int32_t bytesPerWord;
    SRatio ratioMono;
    SRatio ratioStereo;
    bool granuleForSegment[3];
    bool channelWords; // each residual word holds samples of one channel only

    const SRatio& Threshold(int channels) const { return channels >= 2 ? ratioStereo : ratioMono; }
    // Least segment length m (samples of all channels) a non-empty segment must reach.
    std::int32_t LeastSegment(int channels) const
    {
        return blockUnit / (unitLimit - blockUnit) * blockUnit * channels;
    }
};

extern const SCoderProfile PROFILE_DEFAULT;
extern const SCoderProfile PROFILE_24;
extern const SCoderProfile PROFILE_32_KIND3;
extern const SCoderProfile PROFILE_32_KIND4;

// True when count / (words + 1) lies strictly below the threshold (the block misses its ratio).
inline bool RatioBelow(std::int64_t count, std::int64_t words, const SRatio& t)
{
    return count * t.den < t.num * (words + 1);
}

// True when count / (words + 1) lies strictly above the threshold.
inline bool RatioAbove(std::int64_t count, std::int64_t words, const SRatio& t)
{
    return count * t.den > t.num * (words + 1);
}

} // namespace Kestor::Codec
