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
#include <cstdint>
#include <memory>
#include <vector>

namespace CodecTest {

using namespace Kestor::Codec;

enum class ESignal { Sine, Noise, LoudNoise, Silence, Pluck, Square };

const char* SignalName(ESignal s);

// Interleaved 16-bit samples.
std::vector<std::int32_t> MakeSignal(ESignal kind, int frames, int channels, unsigned seed = 7);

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

SStroke MakeStroke(std::vector<std::int32_t> samples, int channels, int secondFrame, int loopFrame,
                   bool loop);

// A sample stream of the stroke, with its positions and peak.
std::unique_ptr<CSmpStreamMemory> MakeStream(const SStroke& s);

struct SCoded {
    CBinStreamMemory data;
    SStrokeLayout layout;
    SStrokePlan plan;
    SStrokeCodingStats stats;
    int targetBits = 0;
};

// Encodes the stroke with the profile.
void Encode(const SStroke& s, const SCoderProfile& profile, SCoded& out, CProgress* progress = nullptr);

// The sample the coder reads at position i: the loop continues past the play end.
inline std::int32_t Expected(const SStroke& s, std::int64_t i, int shift)
{
    if (s.playEnd > s.loopStart && s.loopStart >= 0 && i > s.loopStart)
        i = s.loopStart + (i - s.loopStart) % (s.playEnd - s.loopStart);
    const std::int32_t v = i < static_cast<std::int64_t>(s.samples.size()) ? s.samples[i] : 0;
    return shift < 0 ? v >> -shift : v;
}

// The bytes written to a memory stream.
std::vector<std::uint8_t> StreamBytes(CBinStreamMemory& s);

// A light sink for decoders: a vector of samples.
class CVectorSink : public CSmpStream {
public:
    std::uint32_t GetPosition() const override { return static_cast<std::uint32_t>(m_cursor); }
    void SetPosition(std::uint32_t p) override { m_cursor = p; }
    std::int32_t* At(std::uint32_t i) override
    {
        if (i >= m_samples.size())
            m_samples.resize(std::size_t(i) + 1);
        return &m_samples[i];
    }
    void Push(std::int32_t v) override { *At(static_cast<std::uint32_t>(m_cursor++)) = v; }
    std::uint32_t GetSize() const override { return static_cast<std::uint32_t>(m_samples.size()); }
    std::uint32_t Append(const std::int32_t* source, std::uint32_t count) override
    {
        Write(static_cast<std::uint32_t>(m_cursor), source, count);
        m_cursor += count;
        return static_cast<std::uint32_t>(m_cursor);
    }
    void Write(std::uint32_t position, const std::int32_t* source, std::uint32_t count) override
    {
        if (position + std::size_t(count) > m_samples.size())
            m_samples.resize(position + std::size_t(count));
        std::copy(source, source + count, m_samples.begin() + position);
    }
    std::uint32_t Read(std::int32_t* d, std::uint32_t count, std::uint32_t position) const override
    {
        if (position >= m_samples.size())
            return 0;
        const std::uint32_t n = std::min<std::uint32_t>(count, GetSize() - position);
        std::copy(m_samples.begin() + position, m_samples.begin() + position + n, d);
        return n;
    }
    std::uint32_t ReadNext(std::int32_t* d, std::uint32_t count) override
    {
        const std::uint32_t n = Read(d, count, static_cast<std::uint32_t>(m_cursor));
        m_cursor += n;
        return n;
    }
    const std::vector<std::int32_t>& Samples() const { return m_samples; }

private:
    std::vector<std::int32_t> m_samples;
    std::size_t m_cursor = 0;
};

} // namespace CodecTest
