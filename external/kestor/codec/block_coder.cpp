#include "kestor/codec/block_coder.h"

#include "kestor/codec/bin_stream.h"
#include "kestor/codec/coder_profile.h"
#include "kestor/codec/instrument.h"
#include "kestor/codec/smp_decode.h"
#include "kestor/codec/smp_stream.h"

#include <algorithm>
#include <bit>

namespace Kestor::Codec {

const std::int32_t PREDICTOR_ROWS[MAX_ORDER + 1][7] = {
    {0, 0, 0, 0, 0, 0, 0},       {1, 0, 0, 0, 0, 0, 0},        {2, -1, 0, 0, 0, 0, 0},
    {3, -3, 1, 0, 0, 0, 0},      {4, -6, 4, -1, 0, 0, 0},      {5, -10, 10, -5, 1, 0, 0},
    {6, -15, 20, -15, 6, -1, 0}, {7, -21, 35, -35, 21, -7, 1},
};

int ValueWidth(std::int32_t value)
{
    const auto v = static_cast<std::uint32_t>(value);
    return std::bit_width(value < 0 ? ~v : v) + 1;
}

std::uint32_t MakeHeaderWord(const SBlockHeader& h)
{
    return (h.independent ? 1u << 23 : 0u) | (static_cast<std::uint32_t>(h.width - 1) & 0xF) << 19 |
           (h.loopStart ? 1u << 18 : 0u) | (static_cast<std::uint32_t>(h.order) & 0xF) << 14 |
           (static_cast<std::uint32_t>(h.count) & 0x3FFF);
}

SBlockHeader SplitHeaderWord(std::uint32_t word)
{
    SBlockHeader h;
    h.independent = (word >> 23) & 1;
    h.width = static_cast<int>((word >> 19) & 0xF) + 1;
    h.loopStart = (word >> 18) & 1;
    h.order = static_cast<int>((word >> 14) & 0xF);
    h.count = static_cast<int>(word & 0x3FFF);
    return h;
}

SBlockHeader EndOfStrokeHeader(const SCoderProfile& profile, int channels)
{
    SBlockHeader h;
    h.independent = true;
    h.width = 1;
    h.order = 0;
    h.count = channels * profile.blockUnit;
    return h;
}

void WriteBlockHeader(const SBlockHeader& header, const SCoderProfile& profile, CBinStream& stream)
{
    const std::uint32_t word = MakeHeaderWord(header);
    if (profile.headerBits == 32)
        stream.WriteU32(word);
    else
        stream.WriteU24(word);
}

SBlockHeader ReadBlockHeader(const SCoderProfile& profile, CBinStream& stream)
{
    return SplitHeaderWord(profile.headerBits == 32 ? stream.ReadU32() : stream.ReadU24());
}

bool UsesChannelWords(const SCoderProfile& profile, int count, int channels)
{
    return profile.channelWords && channels > 1 && count % channels == 0;
}

std::int64_t CountWords(const SCoderProfile& profile, int width, int count, int channels)
{
    const std::int64_t W = profile.wordBits;
    if (UsesChannelWords(profile, count, channels)) {
        const std::int64_t perChannel = count / channels;
        return (perChannel * width + W - 1) / W * channels;
    }
    return (std::int64_t(count) * width + W - 1) / W;
}

void AnalyseBlock(const std::int32_t* samples, int count, int channels, SAnalysisHistory& history,
                  SBlockAnalysis& out)
{
    out.count = count;
    for (int k = 0; k <= MAX_ENCODER_ORDER; ++k) {
        if (out.residuals[k].size() < static_cast<std::size_t>(count))
            out.residuals[k].resize(count);
    }
    // Largest magnitude in the "one's complement" sense per order: the width of v is
    // the bit width of (v < 0 ? ~v : v) plus one, so or-ing those values gives the
    // largest width at once.
    std::uint32_t spread[MAX_ENCODER_ORDER + 1] = {};
    std::int32_t* r[MAX_ENCODER_ORDER + 1];
    for (int k = 0; k <= MAX_ENCODER_ORDER; ++k)
        r[k] = out.residuals[k].data();
    // Differences wrap in 32 bits, as the decoder's predictions do.
    for (int j = 0; j < count; ++j) {
        std::uint32_t* last = history.last[channels > 1 ? j % channels : 0];
        const auto d0 = static_cast<std::uint32_t>(samples[j]);
        const std::uint32_t d1 = d0 - last[0];
        const std::uint32_t d2 = d1 - last[1];
        const std::uint32_t d3 = d2 - last[2];
        const std::uint32_t d4 = d3 - last[3];
        last[0] = d0;
        last[1] = d1;
        last[2] = d2;
        last[3] = d3;
        const std::uint32_t d[5] = {d0, d1, d2, d3, d4};
        for (int k = 0; k <= MAX_ENCODER_ORDER; ++k) {
            r[k][j] = static_cast<std::int32_t>(d[k]);
            spread[k] |= d[k] ^ static_cast<std::uint32_t>(static_cast<std::int32_t>(d[k]) >> 31);
        }
    }
    out.bestWidth = 24;
    out.bestOrder = 0;
    for (int k = 0; k <= MAX_ENCODER_ORDER; ++k) {
        out.widths[k] = std::bit_width(spread[k]) + 1;
        if (out.widths[k] < out.bestWidth) {
            out.bestWidth = out.widths[k];
            out.bestOrder = k;
        }
    }
}

namespace {
void EmitWord(CBinStream& stream, int wordBits, std::uint32_t word)
{
    if (wordBits > 24)
        stream.WriteU32(word);
    else if (wordBits > 16)
        stream.WriteU24(word);
    else
        stream.WriteU16(word);
}

struct SAccumulator {
    std::uint64_t bits = 0;
    int held = 0;
};
} // namespace

int PackResiduals(CBinStream& stream, const SCoderProfile& profile, int width, const std::int32_t* residuals,
                  int count, int channels)
{
    const int W = profile.wordBits;
    const std::uint64_t mask = (std::uint64_t(1) << width) - 1;
    const bool byChannel = UsesChannelWords(profile, count, channels);
    const int lanes = byChannel ? channels : 1;
    SAccumulator acc[2];
    int taken[2] = {};
    const int perChannel = byChannel ? count / channels : count;
    int c = 0;
    int words = 0;
    for (int i = 0; i < count; ++i) {
        int index = i;
        if (byChannel) {
            if (taken[c] >= perChannel)
                c = (c + 1) % channels;
            index = taken[c] * channels + c;
            ++taken[c];
        }
        SAccumulator& a = acc[byChannel ? c : 0];
        a.bits = (a.bits << width) | (static_cast<std::uint32_t>(residuals[index]) & mask);
        a.held += width;
        if (a.held >= W) {
            a.held -= W;
            EmitWord(stream, W, static_cast<std::uint32_t>(a.bits >> a.held));
            a.bits &= (std::uint64_t(1) << a.held) - 1;
            ++words;
            if (byChannel)
                c = (c + 1) % channels;
        }
    }
    for (int l = 0; l < lanes; ++l) {
        if (acc[l].held > 0) {
            EmitWord(stream, W, static_cast<std::uint32_t>(acc[l].bits << (W - acc[l].held)));
            ++words;
        }
    }
    return words;
}

// ---------------------------------------------------------------------------

CBlockDecoder::CBlockDecoder(const SCoderProfile& profile, int channels)
    : m_profile(profile), m_channels(channels), m_residuals(MAX_BLOCK_COUNT + 1)
{
    if (channels < 1 || channels > 2)
        throw CSmpDecode::DECODE_ERROR;
}

namespace {
// Takes residuals of the given width from words, most significant bits first.
void Unpack(const std::uint32_t* words, int wordStep, int wordBits, int width, int count, std::int32_t* out,
            int outStep)
{
    std::uint64_t buffer = 0;
    int held = 0;
    const int shift = 64 - width;
    for (int i = 0; i < count; ++i) {
        if (held < width) {
            buffer |= std::uint64_t(*words) << (64 - wordBits - held);
            words += wordStep;
            held += wordBits;
        }
        out[i * outStep] = static_cast<std::int32_t>(static_cast<std::int64_t>(buffer) >> shift);
        buffer <<= width;
        held -= width;
    }
}
} // namespace

void CBlockDecoder::DecodeBlock(CBinStream& stream, const SBlockHeader& header, std::int32_t* samples)
{
    if (header.order < 0 || header.order > MAX_ORDER || header.width < 1 || header.width > 16 ||
        header.count < 0 || header.count > MAX_BLOCK_COUNT)
        throw CSmpDecode::DECODE_ERROR;
    const int n = header.count;
    const int W = m_profile.wordBits;
    const std::int64_t wordCount = CountWords(m_profile, header.width, n, m_channels);
    m_words.resize(static_cast<std::size_t>(wordCount) + 1);
    for (std::int64_t i = 0; i < wordCount; ++i)
        m_words[i] = W > 24 ? stream.ReadU32() : W > 16 ? stream.ReadU24() : stream.ReadU16();
    m_words[wordCount] = 0;

    std::int32_t* residuals = m_residuals.data();
    if (UsesChannelWords(m_profile, n, m_channels)) {
        // Words alternate between the channels; each channel's words carry its own residuals.
        for (int c = 0; c < m_channels; ++c)
            Unpack(m_words.data() + c, m_channels, W, header.width, n / m_channels, residuals + c,
                   m_channels);
    } else {
        Unpack(m_words.data(), 1, W, header.width, n, residuals, 1);
    }

    const std::int32_t* row = PREDICTOR_ROWS[header.order];
    const int order = header.order;
    for (int j = 0; j < n; ++j) {
        const int c = m_channels > 1 ? j % m_channels : 0;
        std::int32_t* ring = m_ring[c];
        int& index = m_index[c];
        std::uint32_t prediction = 0;
        for (int i = 1; i <= order; ++i)
            prediction +=
                static_cast<std::uint32_t>(row[i - 1]) * static_cast<std::uint32_t>(ring[(index - i) & 31]);
        const auto sample = static_cast<std::int32_t>(prediction + static_cast<std::uint32_t>(residuals[j]));
        ring[index] = sample;
        index = (index + 1) & 31;
        samples[j] = sample;
    }
}

SDecodedPositions CBlockDecoder::DecodeStroke(CBinStream& stream, const SStrokeLayout& layout,
                                              std::uint32_t limit, CSmpStream& sink)
{
    SDecodedPositions found;
    const std::uint64_t word = static_cast<std::uint32_t>(m_profile.bytesPerWord);
    const std::uint64_t secondStart = word * static_cast<std::uint32_t>(layout.secondStart);
    const std::uint64_t loopStart = word * layout.loopStart;
    const std::uint64_t loopEnd = word * static_cast<std::uint32_t>(layout.loopEnd);
    const std::uint32_t headerBytes = m_profile.headerBits == 32 ? 4 : 3;
    std::vector<std::int32_t> block(MAX_BLOCK_COUNT + 1);
    // The layout tells where the end-of-stroke header stands when it lies inside the data.
    const bool endKnown = loopEnd + headerBytes <= limit;
    std::int32_t n = 0;
    for (;;) {
        const std::uint32_t position = stream.GetPosition();
        // Both starts are recorded where they coincide (an empty middle segment).
        if (position == secondStart)
            found.secondStart = n;
        if (position == loopStart)
            found.loopStart = n;
        if (position == loopEnd)
            found.end = n;
        if (std::uint64_t(position) + headerBytes > limit)
            throw CSmpDecode::DECODE_ERROR; // no end-of-stroke header before the limit
        const SBlockHeader header = ReadBlockHeader(m_profile, stream);
        // An independent block of digital silence at width 1 has the end header's
        // fields: where the layout places the end further on, it is such a block.
        if (IsEndOfStroke(header) && !(endKnown && position < loopEnd))
            break;
        DecodeBlock(stream, header, block.data());
        sink.Append(block.data(), static_cast<std::uint32_t>(header.count));
        n += header.count;
    }
    found.samples = n;
    return found;
}

} // namespace Kestor::Codec
