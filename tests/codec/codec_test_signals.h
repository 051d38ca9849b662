// Generated test signals and an encode/decode helper for the stroke coder tests.
#pragma once

#include "kestor/codec/bin_stream.h"
#include "kestor/codec/block_coder.h"
#include "kestor/codec/coder_profile.h"
#include "kestor/codec/instrument.h"
#include "kestor/codec/progress.h"
#include "kestor/codec/smp_reader.h"
#include "kestor/codec/smp_stream.h"
#include "kestor/codec/stroke_encoder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace CodecTest {

using namespace Kestor::Codec;

// Sine has another pitch in each channel and the two noises draw fresh values for each sample,
// while Silence, Pluck and Square give identical channels.
enum class ESignal { Sine, Noise, LoudNoise, Silence, Pluck, Square };

inline const char* SignalName(ESignal s)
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
    // Reached just for a value outside the enum. The switch has no default label, so a compiler
    // can warn when a new signal lacks its name.
    return "?";
}

// Interleaved 16-bit samples.
inline std::vector<std::int32_t> MakeSignal(ESignal kind, int frames, int channels, unsigned seed = 7)
{
    std::vector<std::int32_t> x(static_cast<std::size_t>(frames) * channels);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> uni(-1.0, 1.0);
    const double pi = 3.14159265358979323846;
    // Plucked string: Karplus-Strong with a short delay line.
    std::vector<double> line(79);
    for (double& v : line)
        v = uni(rng);
    std::size_t at = 0;
    for (int f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c) {
            double v = 0;
            switch (kind) {
            case ESignal::Sine:
                // Channel 0 sounds at 220 Hz and channel 1 at 330 Hz, taken at 35002 frames a
                // second, the same rate MakeStream puts into the audio info.
                v = 0.6 * std::sin(2 * pi * (220.0 + 110 * c) * f / 35002.0);
                break;
            case ESignal::Noise:
                // A 64th of full scale: after scaling, the samples stay within -511 to 511.
                v = uni(rng) / 64;
                break;
            case ESignal::LoudNoise:
                v = uni(rng);
                break;
            case ESignal::Silence:
                v = 0;
                break;
            case ESignal::Pluck: {
                if (c == 0) {
                    const std::size_t next = (at + 1) % line.size();
                    // Averaging two neighbours damps the high frequencies, and 2 x 0.4985 = 0.997
                    // takes a little level away on each pass, so the tone dies out as a plucked
                    // string does.
                    line[at] = 0.4985 * (line[at] + line[next]);
                    at = next;
                }
                v = 0.8 * line[at];
                break;
            }
            case ESignal::Square:
                v = ((f / 50) % 2) ? 1.0 : -1.0;
                break;
            }
            // Truncation goes toward zero and the scale is 32767, so full-scale signals reach
            // -32767 but not -32768.
            x[static_cast<std::size_t>(f) * channels + c] = static_cast<std::int32_t>(std::trunc(v * 32767));
        }
    }
    return x;
}

// Music-like interleaved samples of `bits` bits: three tones with vibrato and a
// slow swell in each channel, plus a little noise.
inline std::vector<std::int32_t> MakeMusic(std::int64_t frames, int channels, int bits, int rate,
                                           unsigned seed = 5)
{
    std::vector<std::int32_t> x(static_cast<std::size_t>(frames * channels));
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> noise(-64, 64);
    const double twoPi = 2 * 3.14159265358979323846;
    // The largest positive value: 32767 for 16 bits, 8388607 for 24.
    const double full = std::ldexp(1.0, bits - 1) - 1;
    // Keeps the noise at the same share of full scale: up to 64 at 16 bits, up to 64 x 256 = 16384
    // at 24.
    const double noiseScale = std::ldexp(1.0, bits - 16);
    const double tones[3] = {196.0, 293.66, 392.0};
    // Running phase of each tone in each channel. There is room for two channels, so channels must
    // be 1 or 2.
    double phase[2][3] = {};
    for (std::int64_t f = 0; f < frames; ++f) {
        const double t = static_cast<double>(f) / rate;
        const double swell = 0.55 + 0.25 * std::sin(twoPi * 0.13 * t);
        const double vibrato = 1.0 + 0.004 * std::sin(twoPi * 5.5 * t);
        for (int c = 0; c < channels; ++c) {
            double v = 0;
            for (int k = 0; k < 3; ++k) {
                // The phase is summed step by step because the vibrato changes the frequency from
                // frame to frame; a phase computed as frequency times t would jump. Channel 1 runs
                // 0.3 percent higher, so the channels drift apart.
                phase[c][k] += twoPi * tones[k] * (1.0 + 0.003 * c) * vibrato / rate;
                v += std::sin(phase[c][k]) / (k + 1.5);
            }
            // The weights 1/1.5, 1/2.5 and 1/3.5 add up to about 1.35 and the swell peaks at 0.8,
            // so the tones stay below 1.35 x 0.8 x 0.5 = 0.54 of full scale. The clamp below is a
            // guard for the sum with noise.
            v = v * swell * 0.5 * full + noise(rng) * noiseScale;
            x[static_cast<std::size_t>(f * channels + c)] =
                static_cast<std::int32_t>(std::clamp(std::trunc(v), -full, full));
        }
    }
    return x;
}

// A stroke to be coded, as plain data a test can adjust before passing it on. MakeStroke leaves
// bits and declaredPeak at their defaults. The loop flag reaches the coder through Encode, since
// MakeStream passes on just the positions.
struct SStroke {
    std::vector<std::int32_t> samples;
    int channels = 1;
    int bits = 16;
    std::int32_t secondStart = 0; // samples of all channels
    std::int32_t loopStart = 0;
    std::int32_t playEnd = 0;
    bool loop = false;
    std::int32_t declaredPeak = 0; // 0: the measured peak
};

inline SStroke MakeStroke(std::vector<std::int32_t> samples, int channels, int secondFrame, int loopFrame,
                          bool loop)
{
    SStroke s;
    s.samples = std::move(samples);
    s.channels = channels;
    s.secondStart = secondFrame * channels;
    s.loopStart = loopFrame * channels;
    // The play end is the whole length, so a loop runs from loopStart to the last sample.
    s.playEnd = static_cast<std::int32_t>(s.samples.size());
    s.loop = loop;
    return s;
}

inline std::unique_ptr<CSmpStreamMemory> MakeStream(const SStroke& s)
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
        if (std::abs(static_cast<std::int64_t>(v)) > std::abs(static_cast<std::int64_t>(peak)) ||
            (v == -peak && v > 0))
            peak = v;
    }
    // A nonzero declared peak replaces the measured one, so a test can give the coder a peak its
    // samples don't have.
    if (s.declaredPeak != 0)
        peak = s.declaredPeak;
    info.m_peak = info.m_emphasisPeak = peak;
    stream->SetInfo(info);
    return stream;
}

// The result of Encode for one stroke. The encoder writes data and layout itself; plan, stats and
// targetBits are copied in after it has finished.
struct SCoded {
    CBinStreamMemory data;
    SStrokeLayout layout;
    SStrokePlan plan;
    SStrokeCodingStats stats;
    int targetBits = 0;
};

// Runs stream, reader and encoder over one stroke. The reader sits between the samples and the
// encoder and also supplies the target bits, which are asked for once encoding is done. A null
// progress selects a local one.
inline void Encode(const SStroke& s, const SCoderProfile& profile, SCoded& out, CProgress* progress = nullptr)
{
    auto stream = MakeStream(s);
    SCoderSettings settings{14, 2};
    CSmpReader reader(*stream, 16384, settings);
    SStrokeInfo info;
    info.m_id = 1;
    info.m_loopEnabled = s.loop;
    SEncoderOptions options;
    options.startResolution = 14;
    CProgress own;
    CStrokeEncoder encoder(profile, options, progress ? *progress : own);
    encoder.Encode(reader, info, out.data, out.layout);
    out.plan = encoder.GetPlan();
    out.stats = encoder.GetStats();
    out.targetBits = reader.GetTargetBits();
}

// The sample the coder reads at position i: the loop continues past the play end.
inline std::int32_t Expected(const SStroke& s, std::int64_t i, int shift)
{
    // Folds positions past the play end back into the loop: with loopStart 100 and playEnd 150,
    // position 150 gives 100, and 275 gives 100 + 175 % 50 = 125. Requiring playEnd > loopStart
    // also keeps the divisor from being zero.
    if (s.playEnd > s.loopStart && s.loopStart >= 0 && i > s.loopStart)
        i = s.loopStart + (i - s.loopStart) % (s.playEnd - s.loopStart);
    // A position beyond the samples that wasn't folded into a loop reads as zero.
    const std::int32_t v = i < static_cast<std::int64_t>(s.samples.size()) ? s.samples[i] : 0;
    // Just a negative shift has an effect: -2 drops the two low bits, rounding down, so -5 becomes
    // -2.
    return shift < 0 ? v >> -shift : v;
}

// 64-bit FNV-1a over bytes and integers: pins coded output in the tests.
class CHash {
public:
    // The state carries on from call to call, so feeding bytes in pieces gives the same value as
    // feeding them at once, and their order matters.
    void Bytes(const std::uint8_t* p, std::size_t n)
    {
        for (std::size_t i = 0; i < n; ++i)
            m_value = (m_value ^ p[i]) * 0x100000001B3ull;
    }
    void Int(std::int64_t v)
    {
        for (int i = 0; i < 8; ++i) {
            // Bytes are taken by shifting, lowest first, so the hash doesn't depend on the byte
            // order of the machine.
            const auto b = static_cast<std::uint8_t>(static_cast<std::uint64_t>(v) >> (8 * i));
            Bytes(&b, 1);
        }
    }
    void Ints(const std::vector<std::int32_t>& v)
    {
        // The length goes in first, so {1} followed by {2, 3} hashes differently from {1, 2}
        // followed by {3}.
        Int(static_cast<std::int64_t>(v.size()));
        for (std::int32_t x : v)
            Int(x);
    }
    void Stream(CBinStreamMemory& s)
    {
        const std::uint32_t n = s.GetSize();
        Int(n);
        Bytes(s.GetData(), n);
    }
    std::uint64_t Value() const { return m_value; }

private:
    std::uint64_t m_value = 0xCBF29CE484222325ull;
};

// The bytes written to a memory stream.
inline std::vector<std::uint8_t> StreamBytes(CBinStreamMemory& s)
{
    const std::uint32_t n = s.GetSize();
    const std::uint8_t* d = s.GetData();
    return {d, d + n};
}

// A light sink for decoders: a vector of samples.
class CVectorSink : public CSmpStream {
public:
    std::uint32_t GetPosition() const override { return static_cast<std::uint32_t>(m_cursor); }
    // The cursor may be set beyond the end; the vector grows when something is written there.
    void SetPosition(std::uint32_t p) override { m_cursor = p; }
    std::int32_t* At(std::uint32_t i) override
    {
        // Asking for a position past the end extends the vector with zeros up to it. Growth can
        // move the samples, so a returned pointer holds just until the next call that grows the
        // vector.
        if (i >= m_samples.size())
            m_samples.resize(std::size_t(i) + 1);
        return &m_samples[i];
    }
    void Push(std::int32_t v) override { *At(static_cast<std::uint32_t>(m_cursor++)) = v; }
    std::uint32_t GetSize() const override { return static_cast<std::uint32_t>(m_samples.size()); }
    std::uint32_t Append(const std::int32_t* source, std::uint32_t count) override
    {
        // Write leaves the cursor alone, so Append moves it itself. The value returned is the new
        // position, not the count.
        Write(static_cast<std::uint32_t>(m_cursor), source, count);
        m_cursor += count;
        return static_cast<std::uint32_t>(m_cursor);
    }
    void Write(std::uint32_t position, const std::int32_t* source, std::uint32_t count) override
    {
        // The sum is formed in size_t so that it can't wrap at 32 bits. Writing past the end
        // leaves zeros in the gap.
        if (position + std::size_t(count) > m_samples.size())
            m_samples.resize(position + std::size_t(count));
        std::copy(source, source + count, m_samples.begin() + position);
    }
    std::uint32_t Read(std::int32_t* d, std::uint32_t count, std::uint32_t position) const override
    {
        // Returning here keeps GetSize() - position below from wrapping round to a huge count.
        if (position >= m_samples.size())
            return 0;
        const std::uint32_t n = std::min<std::uint32_t>(count, GetSize() - position);
        std::copy(m_samples.begin() + position, m_samples.begin() + position + n, d);
        return n;
    }
    std::uint32_t ReadNext(std::int32_t* d, std::uint32_t count) override
    {
        // The cursor moves by what was really read, so it stays put at the end and further calls
        // give 0.
        const std::uint32_t n = Read(d, count, static_cast<std::uint32_t>(m_cursor));
        m_cursor += n;
        return n;
    }
    const std::vector<std::int32_t>& Samples() const { return m_samples; }

private:
    std::vector<std::int32_t> m_samples;
    // Shared by Push, Append and ReadNext: after writing, SetPosition(0) is needed before ReadNext
    // returns the samples from the start.
    std::size_t m_cursor = 0;
};

} // namespace CodecTest
