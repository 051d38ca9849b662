// The vector scan of minima and maxima against the frame-by-frame loop it
// stands for, bit for bit: signed zeros, NaNs, every length around the
// vector width, one and two channels, folded into fresh and running values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "audio/min_max.h"
#include "thumb_points.h"

namespace {

using AudioTest::Bits;
using VAudio::FoldMinMax;

// Folds each channel into the caller's running values, so zero frames leave them as they were.
// Samples of a frame past the given channel count are skipped.
void FoldFrameByFrame(const float* s, int64_t frames, int stride, int channels, float* mins, float* maxs)
{
    for (int64_t k = 0; k < frames; ++k)
        for (int ch = 0; ch < channels; ++ch) {
            // The running value must stay the first argument: std::min and std::max return the
            // first unless the comparison holds, so a tie or a NaN sample changes nothing. With
            // 0.0f running and a sample of -0.0f, +0 stays; swapped, -0 would replace it.
            mins[ch] = std::min(mins[ch], s[k * stride + ch]);
            maxs[ch] = std::max(maxs[ch], s[k * stride + ch]);
        }
}

TEST(FoldMinMax, EndsOnTheValuesOfTheFrameByFrameLoopToTheBit)
{
    struct SSignal {
        const char* name;
        // A plain function pointer, so the lambdas below can capture nothing.
        float (*at)(int i);
    };
    // The index counts samples of the interleaved buffer, not frames: at stride 2 "silence
    // starting with -0" gives channel 0 only -0 and channel 1 only +0.
    const SSignal signals[] = {
        {"signed zeros among positive values", [](int i) { return i % 7 == 3 ? -0.0f : i % 5 == 1 ? 0.0f : 0.25f; }},
        {"signed zeros among negative values", [](int i) { return i % 3 == 2 ? -0.0f : i % 4 == 1 ? 0.0f : -0.5f; }},
        {"silence starting with -0", [](int i) { return i % 2 == 0 ? -0.0f : 0.0f; }},
        {"silence starting with +0", [](int i) { return i % 3 == 0 ? 0.0f : -0.0f; }},
        {"NaNs among a sine", [](int i) { return i % 6 == 0 ? std::numeric_limits<float>::quiet_NaN() : std::sin(0.37f * static_cast<float>(i)); }},
        {"a ramp", [](int i) { return -1.0f + 0.01f * static_cast<float>(i); }},
        {"beyond the running values", [](int i) { return i % 2 ? 3.0f : -3.0f; }},
    };
    struct SStart {
        float lo, hi;
    };
    // The first pair is inverted, so a first sample of 0.25 replaces both ends; the zero pairs tie
    // with the signals' zeros, where only the sign shows which operand was kept.
    const SStart starts[] = {{2.0f, -2.0f}, {0.0f, 0.0f}, {-0.0f, -0.0f}, {0.1f, 0.2f}};
    for (const SSignal& signal : signals)
        for (int stride = 1; stride <= 3; ++stride)
            for (int channels = 1; channels <= std::min(stride, 2); ++channels)
                for (int frames = 0; frames <= 37; ++frames)
                    for (const SStart& start : starts) {
                        SCOPED_TRACE(testing::Message() << signal.name << ", stride " << stride << ", channels "
                                                        << channels << ", frames " << frames << ", start "
                                                        << start.lo << "/" << start.hi);
                        std::vector<float> s(static_cast<size_t>(frames * stride));
                        for (size_t i = 0; i < s.size(); ++i)
                            s[i] = signal.at(static_cast<int>(i));
                        float lo[2] = {start.lo, start.lo}, hi[2] = {start.hi, start.hi};
                        float refLo[2] = {start.lo, start.lo}, refHi[2] = {start.hi, start.hi};
                        FoldMinMax(s.data(), frames, stride, channels, lo, hi);
                        FoldFrameByFrame(s.data(), frames, stride, channels, refLo, refHi);
                        for (int ch = 0; ch < channels; ++ch) {
                            // Compared as bits because float equality takes -0 for +0. The first
                            // mismatch ends the test, leaving the trace of that one combination.
                            ASSERT_EQ(Bits(lo[ch]), Bits(refLo[ch])) << "minimum of channel " << ch;
                            ASSERT_EQ(Bits(hi[ch]), Bits(refHi[ch])) << "maximum of channel " << ch;
                        }
                    }
}

} // namespace
