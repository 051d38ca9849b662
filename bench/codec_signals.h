// Generated strokes for the codec benchmarks: the unit tests' signals (sine,
// low-level noise, silence, plucked decay, full-scale square), a helper that
// codes a stroke and one that decodes it again.
#pragma once

#include "codec_test_signals.h"

#include "kestor/codec/bin_stream.h"
#include "kestor/codec/block_coder.h"
#include "kestor/codec/coder_profile.h"
#include "kestor/codec/instrument.h"
#include "kestor/codec/progress.h"
#include "kestor/codec/smp_reader.h"
#include "kestor/codec/smp_stream.h"
#include "kestor/codec/stroke_encoder.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace CodecBench {

using namespace Kestor::Codec;

inline constexpr int RATE = 35002;
inline constexpr int SIGNAL_COUNT = 5;
inline constexpr CodecTest::ESignal SIGNALS[SIGNAL_COUNT] = {
    CodecTest::ESignal::Sine, CodecTest::ESignal::Noise, CodecTest::ESignal::Silence,
    CodecTest::ESignal::Pluck, CodecTest::ESignal::Square};
inline const char* const SIGNAL_NAMES[SIGNAL_COUNT] = {"sine", "noise", "silence", "pluck", "square"};
inline const SCoderProfile* const PROFILES[3] = {&PROFILE_24, &PROFILE_32_KIND3, &PROFILE_32_KIND4};
inline const char* const PROFILE_NAMES[3] = {"24-bit", "32-bit/k3", "32-bit/k4"};

// Interleaved 16-bit samples of signal number `kind` (an index into SIGNALS).
inline std::vector<std::int32_t> MakeSignal(int kind, int frames, int channels)
{
    return CodecTest::MakeSignal(SIGNALS[kind], frames, channels);
}

// A stroke of the given samples whose loop spans its second half.
inline std::unique_ptr<CSmpStreamMemory> MakeStream(const std::vector<std::int32_t>& x, int channels)
{
    const int frames = static_cast<int>(x.size()) / channels;
    return CodecTest::MakeStream(CodecTest::MakeStroke(x, channels, 0, frames / 2, true));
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
