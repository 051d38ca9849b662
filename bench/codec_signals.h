// Generated strokes for the codec benchmarks: the same kinds of signal the unit
// tests code (sine, low-level noise, silence, plucked decay, full-scale square),
// and one helper that codes a stroke and one that decodes it again.
#pragma once

#include "kestor/codec/bin_stream.h"
#include "kestor/codec/block_coder.h"
#include "kestor/codec/coder_profile.h"
#include "kestor/codec/instrument.h"
#include "kestor/codec/progress.h"
#include "kestor/codec/smp_reader.h"
#include "kestor/codec/smp_stream.h"
#include "kestor/codec/stroke_encoder.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

namespace CodecBench {

using namespace Kestor::Codec;

inline constexpr int RATE = 35002;
inline constexpr int SIGNAL_COUNT = 5;
inline const char* const SIGNAL_NAMES[SIGNAL_COUNT] = {"sine", "noise", "silence", "pluck", "square"};
inline const SCoderProfile* const PROFILES[3] = {&PROFILE_24, &PROFILE_32_KIND3, &PROFILE_32_KIND4};
inline const char* const PROFILE_NAMES[3] = {"24-bit", "32-bit/k3", "32-bit/k4"};

// Interleaved 16-bit samples.
inline std::vector<std::int32_t> MakeSignal(int kind, int frames, int channels)
{
    std::vector<std::int32_t> x(static_cast<std::size_t>(frames) * channels);
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> uni(-1.0, 1.0);
    const double pi = 3.14159265358979323846;
    std::vector<double> line(79);
    for (double& v : line)
        v = uni(rng);
    std::size_t at = 0;
    for (int f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c) {
            double v = 0;
            switch (kind) {
            case 0:
                v = 0.6 * std::sin(2 * pi * (220.0 + 110 * c) * f / RATE);
                break;
            case 1:
                v = uni(rng) / 64;
                break;
            case 2:
                v = 0;
                break;
            case 3:
                if (c == 0) {
                    const std::size_t next = (at + 1) % line.size();
                    line[at] = 0.4985 * (line[at] + line[next]);
                    at = next;
                }
                v = 0.8 * line[at];
                break;
            case 4:
                v = ((f / 50) % 2) ? 1.0 : -1.0;
                break;
            }
            x[static_cast<std::size_t>(f) * channels + c] = static_cast<std::int32_t>(std::trunc(v * 32767));
        }
    }
    return x;
}

inline std::unique_ptr<CSmpStreamMemory> MakeStream(const std::vector<std::int32_t>& x, int channels)
{
    auto s = std::make_unique<CSmpStreamMemory>();
    s->Append(x.data(), static_cast<std::uint32_t>(x.size()));
    s->SetPosition(0);
    SStrokeAudio info;
    info.m_rate = RATE;
    info.m_channels = channels;
    info.m_bits = 16;
    info.m_secondStart = 0;
    info.m_loopStart = static_cast<std::int32_t>(x.size() / 2 / channels * channels);
    info.m_playEnd = static_cast<std::int32_t>(x.size());
    std::int32_t peak = 0;
    for (std::int32_t v : x)
        if (std::abs(v) > std::abs(peak))
            peak = v;
    info.m_peak = info.m_emphasisPeak = peak;
    s->SetInfo(info);
    return s;
}

struct SCodedStroke {
    CBinStreamMemory data;
    SStrokeLayout layout;
    std::int64_t samples = 0;
};

// Codes a stroke with a loop over its second half; throws CSmpEncode::EException.
inline void EncodeStroke(CSmpStream& stream, const SCoderProfile& profile, SCodedStroke& out)
{
    CSmpReader reader(stream, 16384, SCoderSettings{14, 2});
    SStrokeInfo info;
    info.m_id = 1;
    info.m_loopEnabled = true;
    SEncoderOptions options;
    options.startResolution = 14;
    CProgress progress;
    CStrokeEncoder encoder(profile, options, progress);
    encoder.Encode(reader, info, out.data, out.layout);
    out.samples = encoder.GetStats().samples;
}

inline std::uint32_t DecodeStroke(SCodedStroke& coded, const SCoderProfile& profile, int channels,
                                  CSmpStream& sink)
{
    CBlockDecoder decoder(profile, channels);
    Util::CBinStreamRef view(coded.data);
    return static_cast<std::uint32_t>(decoder.DecodeStroke(view, coded.layout, view.GetSize(), sink).samples);
}

} // namespace CodecBench
