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
    // A second start so many samples (of all channels) after the stroke's
    // start leaves the first segment empty or at least the least segment
    // long. (One at the start of an empty loop, where the stroke ends, is
    // taken wherever it lies.)
    bool TakesSecondStart(std::int64_t samples, int channels) const
    {
        return samples == 0 || samples >= LeastSegment(channels);
    }
};

extern const SCoderProfile PROFILE_DEFAULT;
extern const SCoderProfile PROFILE_24;
extern const SCoderProfile PROFILE_32_KIND3;
extern const SCoderProfile PROFILE_32_KIND4;

// Every stroke is coded at the instrument's rate: a source of another rate
// is resampled to it.
inline constexpr double CODED_RATE = 35002.0;

// The rate a source of sourceRate frames a second is read at, in place of
// rate, so that its short loop of loopFrames source frames lasts a whole
// number n of frames: rate x n / x, x the loop's length in frames at rate
// and n that rounded. A loop that rounds to no frame, no loop (0) or a
// source rate not above 0 leaves the rate as it is.
double ShortLoopTunedRate(double sourceRate, double rate, double loopFrames);

// The coded frame of a position so many source frames after the stroke's
// start, for a source of that rate (not above 0: frames as they are) whose
// short loop of shortLoopFrames (0: none) is played as the coder plays it:
// the nearest frame, as the stroke is rendered for the coder.
double CodedFrame(double sourceFrames, double sourceRate, double shortLoopFrames);

// Whether every profile takes a second start that many coded frames (a
// whole number) after the stroke's start (SCoderProfile::TakesSecondStart):
// at the start, or at least 72 frames after it (the 24-bit profile's least
// segment; 64 in the 32-bit profiles). Not a number: false.
bool TakesSecondStart(double codedFrames);

// The least whole number of source frames after the stroke's start, above
// none, at which every profile takes a second start (TakesSecondStart of
// its CodedFrame), for a source of that rate and short loop as CodedFrame
// takes them.
double LeastSecondStart(double sourceRate, double shortLoopFrames);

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
