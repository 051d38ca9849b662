#include "audio/min_max.h"

#include <algorithm>
#include <limits>

#include <immintrin.h>

namespace VAudio {

namespace {

void FoldOneByOne(const float* s, int64_t frames, int stride, int channels, float* mins, float* maxs)
{
    for (int64_t k = 0; k < frames; ++k)
        for (int ch = 0; ch < channels; ++ch) {
            const float v = s[k * stride + ch];
            mins[ch] = std::min(mins[ch], v);
            maxs[ch] = std::max(maxs[ch], v);
        }
}

// The value a frame-by-frame fold ends on when the run's extreme is `m`: a
// value other than zero has one bit pattern, a zero the sign of the first
// zero of the channel.
float FirstEqual(const float* s, int64_t count, int step, float m)
{
    if (m != 0.0f)
        return m;
    for (int64_t i = 0; i < count; i += step)
        if (s[i] == 0.0f)
            return s[i];
    return m;
}

} // namespace

void FoldMinMax(const float* s, int64_t frames, int stride, int channels, float* mins, float* maxs)
{
    if (frames <= 0 || channels <= 0)
        return;
    if ((stride != 1 && stride != 2) || channels > stride) {
        FoldOneByOne(s, frames, stride, channels, mins, maxs);
        return;
    }
    // Lane i holds channel i % stride. MINPS(a, b) answers a < b ? a : b,
    // the step of the loop above with the sample as a; so does MAXPS.
    const int64_t count = frames * stride;
    const __m128 inf = _mm_set1_ps(std::numeric_limits<float>::infinity());
    __m128 lo0 = inf, lo1 = inf;
    __m128 hi0 = _mm_sub_ps(_mm_setzero_ps(), inf), hi1 = hi0;
    int64_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m128 a = _mm_loadu_ps(s + i);
        const __m128 b = _mm_loadu_ps(s + i + 4);
        lo0 = _mm_min_ps(a, lo0);
        hi0 = _mm_max_ps(a, hi0);
        lo1 = _mm_min_ps(b, lo1);
        hi1 = _mm_max_ps(b, hi1);
    }
    float lanesLo[8], lanesHi[8];
    _mm_storeu_ps(lanesLo, lo0);
    _mm_storeu_ps(lanesLo + 4, lo1);
    _mm_storeu_ps(lanesHi, hi0);
    _mm_storeu_ps(lanesHi + 4, hi1);
    for (int ch = 0; ch < channels; ++ch) {
        // The run's extremes of the channel: its lanes, then the samples after the last eight.
        float lo = std::numeric_limits<float>::infinity();
        float hi = -lo;
        for (int lane = ch; lane < 8; lane += stride) {
            lo = std::min(lo, lanesLo[lane]);
            hi = std::max(hi, lanesHi[lane]);
        }
        for (int64_t k = i + ch; k < count; k += stride) {
            lo = std::min(lo, s[k]);
            hi = std::max(hi, s[k]);
        }
        // Only a sample beyond the running value moves it.
        if (lo < mins[ch])
            mins[ch] = FirstEqual(s + ch, count - ch, stride, lo);
        if (hi > maxs[ch])
            maxs[ch] = FirstEqual(s + ch, count - ch, stride, hi);
    }
}

} // namespace VAudio
