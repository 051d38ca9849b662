#include "kestor/codec/coder_profile.h"

#include <algorithm>
#include <cmath>

namespace Kestor::Codec {

const SCoderProfile PROFILE_DEFAULT{0,    32, 32, 64, 32, 16352, 1, 4, {1, 1}, {1, 1}, {false, false, false},
                                    false};
const SCoderProfile PROFILE_24{1, 24, 24, 32, 24, 16368, 127, 3, {8, 5}, {8, 5}, {false, false, true}, false};
const SCoderProfile PROFILE_32_KIND3{
    2, 32, 32, 48, 32, 16352, 32, 4, {32, 15}, {32, 15}, {false, false, true}, false};
const SCoderProfile PROFILE_32_KIND4{
    2, 32, 32, 48, 32, 16352, 32, 4, {39, 19}, {78, 37}, {false, false, true}, true};

double ShortLoopTunedRate(double sourceRate, double rate, double loopFrames)
{
    if (!(loopFrames > 0) || !(sourceRate > 0))
        return rate;
    const double x = loopFrames * rate / sourceRate;
    const double n = std::floor(x + 0.5);
    return n >= 1.0 && std::isfinite(x) ? rate / (x / n) : rate;
}

namespace {

// Source frames per coded frame, as the resampler converts; 1 without a rate.
double SourcePerCodedFrame(double sourceRate, double shortLoopFrames)
{
    const double d = ShortLoopTunedRate(sourceRate, CODED_RATE, shortLoopFrames);
    return sourceRate > 0 && d > 0 && std::isfinite(sourceRate / d) ? sourceRate / d : 1.0;
}

} // namespace

double CodedFrame(double sourceFrames, double sourceRate, double shortLoopFrames)
{
    return std::round(sourceFrames / SourcePerCodedFrame(sourceRate, shortLoopFrames));
}

bool TakesSecondStart(double codedFrames)
{
    if (std::isnan(codedFrames))
        return false;
    // Far past every least segment, or before the start.
    const auto frames = static_cast<std::int64_t>(std::clamp(codedFrames, -1.0, 2147483647.0));
    for (const SCoderProfile* profile : {&PROFILE_DEFAULT, &PROFILE_24, &PROFILE_32_KIND3, &PROFILE_32_KIND4})
        if (!profile->TakesSecondStart(frames, 1))
            return false;
    return true;
}

double LeastSecondStart(double sourceRate, double shortLoopFrames)
{
    // Coded frames grow with source frames: from the place the least
    // segment of the profiles gives, found by the rule itself (the place
    // worked out may be a frame off either way).
    std::int32_t least = 0;
    for (const SCoderProfile* profile : {&PROFILE_DEFAULT, &PROFILE_24, &PROFILE_32_KIND3, &PROFILE_32_KIND4})
        least = std::max(least, profile->LeastSegment(1));
    const double ratio = SourcePerCodedFrame(sourceRate, shortLoopFrames);
    auto taken = [&](double frames) { return TakesSecondStart(CodedFrame(frames, sourceRate, shortLoopFrames)); };
    double frames = std::max(1.0, std::ceil((least - 0.5) * ratio));
    for (int step = 0; step < 4 && frames > 1 && taken(frames - 1); ++step)
        --frames;
    for (int step = 0; step < 4 && !taken(frames); ++step)
        ++frames;
    return frames;
}

} // namespace Kestor::Codec
