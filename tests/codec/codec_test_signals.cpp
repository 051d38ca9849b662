/*
 * Builds test signals and runs them through the stroke encoder. MakeSignal gives interleaved
 * samples, MakeStroke adds the positions, MakeStream loads both into a sample stream with its
 * audio info, and Encode reads that stream and fills an SCoded with the bytes, layout, plan and
 * statistics. The caller's seed drives the random generator, so a signal repeats from run to run.
 */
#include "codec_test_signals.h"

#include <cmath>
#include <random>

namespace CodecTest {

const char* SignalName(ESignal s)
{
    switch (s) {
    case ESignal::Sine:
        return "sine";
    case ESignal::Noise:
        return "noise";
    case ESignal::LoudNoise:
        return "loud noise";
    case ESignal::Silence:
        return "silence";
    case ESignal::Pluck:
        return "pluck";
    case ESignal::Square:
        return "square";
    }
    return "?";
}

std::vector<std::int32_t> MakeSignal(ESignal kind, int frames, int channels, unsigned seed)
{
    std::vector<std::int32_t> x(static_cast<std::size_t>(frames) * channels);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> uni(-1.0, 1.0);
    const double pi = 3.14159265358979323846;
    // Plucked string: Karplus-Strong with a short delay line.
    std::vector<double> line(79);
    // The line is filled for each kind of signal, which uses up the first 79 draws. Moving this
    // into the pluck case would change the samples of both noises.
    for (double& v : line)
        v = uni(rng);
    std::size_t at = 0;
    for (int f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c) {
            double v = 0;
            switch (kind) {
            case ESignal::Sine:
                v = 0.6 * std::sin(2 * pi * (220.0 + 110 * c) * f / 35002.0);
                break;
            case ESignal::Noise:
                v = uni(rng) / 64;
                break;
            case ESignal::LoudNoise:
                v = uni(rng);
                break;
            case ESignal::Silence:
                v = 0;
                break;
            case ESignal::Pluck: {
                // The delay line moves on once for each frame, so a stereo pluck has the same
                // sample in both channels.
                if (c == 0) {
                    const std::size_t next = (at + 1) % line.size();
                    line[at] = 0.4985 * (line[at] + line[next]);
                    at = next;
                }
                v = 0.8 * line[at];
                break;
            }
            case ESignal::Square:
                // The sign flips each 50 frames and starts at -1, a period of 100 frames.
                v = ((f / 50) % 2) ? 1.0 : -1.0;
                break;
            }
            x[static_cast<std::size_t>(f) * channels + c] = static_cast<std::int32_t>(std::trunc(v * 32767));
        }
    }
    return x;
}

SStroke MakeStroke(std::vector<std::int32_t> samples, int channels, int secondFrame, int loopFrame, bool loop)
{
    SStroke s;
    s.samples = std::move(samples);
    s.channels = channels;
    // Frame positions become positions in interleaved samples: frame 100 of a stereo stroke is
    // sample 200.
    s.secondStart = secondFrame * channels;
    s.loopStart = loopFrame * channels;
    s.playEnd = static_cast<std::int32_t>(s.samples.size());
    s.loop = loop;
    return s;
}

std::unique_ptr<CSmpStreamMemory> MakeStream(const SStroke& s)
{
    auto stream = std::make_unique<CSmpStreamMemory>();
    if (!s.samples.empty())
        stream->Append(s.samples.data(), static_cast<std::uint32_t>(s.samples.size()));
    stream->SetPosition(0);
    SStrokeAudio info;
    info.m_rate = 35002;
    info.m_channels = s.channels;
    info.m_bits = s.bits;
    info.m_secondStart = s.secondStart;
    info.m_loopStart = s.loopStart;
    info.m_playEnd = s.playEnd;
    std::int32_t peak = 0;
    for (std::int32_t v : s.samples) {
        // The peak keeps its sign. Between equal magnitudes the positive one wins, so -5 followed
        // by 5 gives 5.
        if (std::abs(static_cast<std::int64_t>(v)) > std::abs(static_cast<std::int64_t>(peak)) ||
            (v == -peak && v > 0))
            peak = v;
    }
    if (s.declaredPeak != 0)
        peak = s.declaredPeak;
    info.m_peak = info.m_emphasisPeak = peak;
    stream->SetInfo(info);
    return stream;
}

void Encode(const SStroke& s, const SCoderProfile& profile, SCoded& out, CProgress* progress)
{
    auto stream = MakeStream(s);
    SCoderSettings settings{14, 2};
    CSmpReader reader(*stream, 16384, settings);
    SStrokeInfo info;
    info.m_id = 1;
    info.m_loopEnabled = s.loop;
    SEncoderOptions options;
    options.startResolution = 14;
    // Used when the caller passes no progress. It is declared ahead of the encoder so that it
    // outlives it.
    CProgress own;
    CStrokeEncoder encoder(profile, options, progress ? *progress : own);
    encoder.Encode(reader, info, out.data, out.layout);
    // The encoder and the reader end with this function, so their results are copied out here,
    // after encoding.
    out.plan = encoder.GetPlan();
    out.stats = encoder.GetStats();
    out.targetBits = reader.GetTargetBits();
}

std::vector<std::uint8_t> StreamBytes(CBinStreamMemory& s)
{
    const std::uint32_t n = s.GetSize();
    const std::uint8_t* d = s.GetData();
    return {d, d + n};
}

} // namespace CodecTest
