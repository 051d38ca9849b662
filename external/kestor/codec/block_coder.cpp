#include "kestor/codec/block_coder.h"

#include "kestor/codec/bin_stream.h"
#include "kestor/codec/coder_profile.h"
#include "kestor/codec/instrument.h"
#include "kestor/codec/smp_decode.h"
#include "kestor/codec/smp_stream.h"

#include "kestor/codec/byte_order.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <utility>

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

namespace {
// Bytes of one residual word: 4 when words are wider than 24 bits, 3 above 16, else 2.
int WordBytes(int wordBits)
{
    return wordBits > 24 ? 4 : wordBits > 16 ? 3 : 2;
}

// Differences of orders 0..4 of interleaved samples, continuing each channel's
// history (32-bit wrap-around, as the decoder's predictions wrap). spread[k]
// collects the largest "one's complement magnitude" of order k: the width of v
// is the bit width of (v < 0 ? ~v : v) plus one, so or-ing those values gives
// the largest width at once. ORDER selects what is stored: -1 every order into
// out[0..4], 0..4 only that order into out[0] (spread[0] its magnitude), and -2
// nothing (spreads of every order).
template <int CHANNELS, int ORDER>
void Differences(const std::int32_t* samples, int count, SAnalysisHistory& history, std::int32_t* const* out,
                 std::uint32_t* spread)
{
    std::uint32_t last[CHANNELS][4];
    for (int c = 0; c < CHANNELS; ++c)
        for (int k = 0; k < 4; ++k)
            last[c][k] = history.last[c][k];
    std::uint32_t s[MAX_ENCODER_ORDER + 1] = {};
    const auto step = [&](int j, int c) {
        std::uint32_t* l = last[c];
        const auto d0 = static_cast<std::uint32_t>(samples[j]);
        const std::uint32_t d1 = d0 - l[0];
        const std::uint32_t d2 = d1 - l[1];
        const std::uint32_t d3 = d2 - l[2];
        const std::uint32_t d4 = d3 - l[3];
        l[0] = d0;
        l[1] = d1;
        l[2] = d2;
        l[3] = d3;
        const std::uint32_t d[5] = {d0, d1, d2, d3, d4};
        const auto magnitude = [](std::uint32_t v) {
            return v ^ static_cast<std::uint32_t>(static_cast<std::int32_t>(v) >> 31);
        };
        if constexpr (ORDER >= 0) {
            out[0][j] = static_cast<std::int32_t>(d[ORDER]);
            s[0] |= magnitude(d[ORDER]);
        } else {
            for (int k = 0; k <= MAX_ENCODER_ORDER; ++k) {
                if constexpr (ORDER == -1)
                    out[k][j] = static_cast<std::int32_t>(d[k]);
                s[k] |= magnitude(d[k]);
            }
        }
    };
    const int frames = count / CHANNELS;
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < CHANNELS; ++c)
            step(f * CHANNELS + c, c);
    // Each call counts channels from its first sample: an odd two-channel count ends on the first.
    if (CHANNELS == 2 && count % 2)
        step(count - 1, 0);
    for (int c = 0; c < CHANNELS; ++c)
        for (int k = 0; k < 4; ++k)
            history.last[c][k] = last[c][k];
    for (int k = 0; k <= MAX_ENCODER_ORDER; ++k)
        spread[k] = s[k];
}

// Differences taken straight from the samples (k-th differences of a channel are
// binomial sums of its last k + 1 samples, all in 32-bit wrap-around), so that
// each sample's work is independent and the loop vectorises. The first four
// frames run through the history; ORDER is 0..4 (that order stored) or -2.
template <int CHANNELS, int ORDER>
void DirectDifferences(const std::int32_t* samples, int count, SAnalysisHistory& history,
                       std::int32_t* const* out, std::uint32_t* spread)
{
    constexpr int HEAD = 4 * CHANNELS;
    if (count % CHANNELS != 0 || count < HEAD + CHANNELS) {
        Differences<CHANNELS, ORDER>(samples, count, history, out, spread);
        return;
    }
    std::uint32_t head[MAX_ENCODER_ORDER + 1];
    Differences<CHANNELS, ORDER>(samples, HEAD, history, out, head);
    const auto* x = reinterpret_cast<const std::uint32_t*>(samples);
    std::uint32_t s0 = 0, s1 = 0, s2 = 0, s3 = 0, s4 = 0;
    std::uint32_t* r = ORDER >= 0 ? reinterpret_cast<std::uint32_t*>(out[0]) : nullptr;
    const auto magnitude = [](std::uint32_t v) {
        return v ^ static_cast<std::uint32_t>(static_cast<std::int32_t>(v) >> 31);
    };
    for (int j = HEAD; j < count; ++j) {
        const std::uint32_t x0 = x[j], x1 = x[j - CHANNELS], x2 = x[j - 2 * CHANNELS],
                            x3 = x[j - 3 * CHANNELS], x4 = x[j - 4 * CHANNELS];
        const std::uint32_t a1 = x0 - x1, b1 = x1 - x2, c1 = x2 - x3, e1 = x3 - x4;
        const std::uint32_t a2 = a1 - b1, b2 = b1 - c1, c2 = c1 - e1;
        const std::uint32_t a3 = a2 - b2, b3 = b2 - c2;
        const std::uint32_t a4 = a3 - b3;
        if constexpr (ORDER >= 0) {
            const std::uint32_t d = ORDER == 0   ? x0
                                    : ORDER == 1 ? a1
                                    : ORDER == 2 ? a2
                                    : ORDER == 3 ? a3
                                                 : a4;
            r[j] = d;
            s0 |= magnitude(d);
        } else {
            s0 |= magnitude(x0);
            s1 |= magnitude(a1);
            s2 |= magnitude(a2);
            s3 |= magnitude(a3);
            s4 |= magnitude(a4);
        }
    }
    spread[0] = head[0] | s0;
    spread[1] = head[1] | s1;
    spread[2] = head[2] | s2;
    spread[3] = head[3] | s3;
    spread[4] = head[4] | s4;
    // The history after the last frame: its sample and its 1st..3rd differences.
    for (int c = 0; c < CHANNELS; ++c) {
        const std::uint32_t x0 = x[count - CHANNELS + c], x1 = x[count - 2 * CHANNELS + c],
                            x2 = x[count - 3 * CHANNELS + c], x3 = x[count - 4 * CHANNELS + c];
        const std::uint32_t a1 = x0 - x1, b1 = x1 - x2, c1 = x2 - x3;
        const std::uint32_t a2 = a1 - b1, b2 = b1 - c1;
        history.last[c][0] = x0;
        history.last[c][1] = a1;
        history.last[c][2] = a2;
        history.last[c][3] = a2 - b2;
    }
}

template <int ORDER>
void DifferencesFor(int channels, const std::int32_t* samples, int count, SAnalysisHistory& history,
                    std::int32_t* const* out, std::uint32_t* spread)
{
    if constexpr (ORDER == -1) {
        if (channels > 1)
            Differences<2, ORDER>(samples, count, history, out, spread);
        else
            Differences<1, ORDER>(samples, count, history, out, spread);
    } else {
        if (channels > 1)
            DirectDifferences<2, ORDER>(samples, count, history, out, spread);
        else
            DirectDifferences<1, ORDER>(samples, count, history, out, spread);
    }
}

void ChooseOrder(const std::uint32_t* spread, SBlockWidths& out)
{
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
} // namespace

void AnalyseBlock(const std::int32_t* samples, int count, int channels, SAnalysisHistory& history,
                  SBlockAnalysis& out)
{
    out.count = count;
    std::int32_t* r[MAX_ENCODER_ORDER + 1];
    for (int k = 0; k <= MAX_ENCODER_ORDER; ++k) {
        if (out.residuals[k].size() < static_cast<std::size_t>(count))
            out.residuals[k].resize(count);
        r[k] = out.residuals[k].data();
    }
    std::uint32_t spread[MAX_ENCODER_ORDER + 1];
    DifferencesFor<-1>(channels, samples, count, history, r, spread);
    SBlockWidths widths;
    ChooseOrder(spread, widths);
    std::copy(widths.widths, widths.widths + MAX_ENCODER_ORDER + 1, out.widths);
    out.bestWidth = widths.bestWidth;
    out.bestOrder = widths.bestOrder;
}

void AnalyseWidths(const std::int32_t* samples, int count, int channels, SAnalysisHistory& history,
                   SBlockWidths& out)
{
    std::uint32_t spread[MAX_ENCODER_ORDER + 1];
    DifferencesFor<-2>(channels, samples, count, history, nullptr, spread);
    ChooseOrder(spread, out);
}

int ResidualsOfOrder(const std::int32_t* samples, int count, int channels, int order,
                     SAnalysisHistory& history, std::int32_t* residuals)
{
    std::uint32_t spread[MAX_ENCODER_ORDER + 1];
    std::int32_t* const out[1] = {residuals};
    switch (order) {
    case 0:
        DifferencesFor<0>(channels, samples, count, history, out, spread);
        break;
    case 1:
        DifferencesFor<1>(channels, samples, count, history, out, spread);
        break;
    case 2:
        DifferencesFor<2>(channels, samples, count, history, out, spread);
        break;
    case 3:
        DifferencesFor<3>(channels, samples, count, history, out, spread);
        break;
    default:
        DifferencesFor<4>(channels, samples, count, history, out, spread);
        break;
    }
    return std::bit_width(spread[0]) + 1;
}

namespace {
// Packs the low width bits of count residuals (taken at step apart) as one MSB-first
// bit string into bytes, zero-filled to byteCount; the bytes need 8 spare at the end.
void PackBits(const std::int32_t* residuals, int count, int step, int width, std::uint8_t* bytes,
              std::size_t byteCount)
{
    const std::uint64_t mask = (std::uint64_t(1) << width) - 1;
    std::uint64_t bits = 0; // pending bits at the bottom
    int held = 0;
    std::uint8_t* to = bytes;
    for (int i = 0; i < count; ++i) {
        bits = (bits << width) | (static_cast<std::uint32_t>(residuals[i * step]) & mask);
        held += width;
        if (held >= 32) {
            held -= 32;
            StoreBE32(to, static_cast<std::uint32_t>(bits >> held));
            to += 4;
        }
    }
    // The rest, high bits first, then zeros up to the word boundary.
    std::uint8_t* end = bytes + byteCount;
    if (held > 0)
        StoreBE32(to, static_cast<std::uint32_t>(bits << (32 - held)));
    const std::size_t written =
        static_cast<std::size_t>(to - bytes) + static_cast<std::size_t>((held + 7) / 8);
    if (written < byteCount)
        std::memset(bytes + written, 0, byteCount - written);
    (void)end;
}

} // namespace

int PackResiduals(CBinStream& stream, const SCoderProfile& profile, int width, const std::int32_t* residuals,
                  int count, int channels)
{
    const int W = profile.wordBits;
    const int wordBytes = WordBytes(W);
    const bool byChannel = UsesChannelWords(profile, count, channels);
    const auto words = static_cast<std::size_t>(CountWords(profile, width, count, channels));
    const std::size_t byteCount = words * static_cast<std::size_t>(wordBytes);
    thread_local std::vector<std::uint8_t> bytes, lane;
    if (bytes.size() < byteCount + 8)
        bytes.resize(byteCount + 8);
    if (!byChannel) {
        PackBits(residuals, count, 1, width, bytes.data(), byteCount);
    } else {
        // Each channel's residuals make their own words; the channels' words alternate.
        const std::size_t perChannel = words / static_cast<std::size_t>(channels);
        if (lane.size() < perChannel * wordBytes + 8)
            lane.resize(perChannel * wordBytes + 8);
        for (int c = 0; c < channels; ++c) {
            PackBits(residuals + c, count / channels, channels, width, lane.data(), perChannel * wordBytes);
            CopyWords(bytes.data() + c * wordBytes, channels, lane.data(), 1, perChannel, wordBytes);
        }
    }
    stream.WriteBytes(bytes.data(), static_cast<std::uint32_t>(byteCount));
    return static_cast<int>(words);
}

// ---------------------------------------------------------------------------

CBlockDecoder::CBlockDecoder(const SCoderProfile& profile, int channels)
    : m_profile(profile), m_channels(channels), m_residuals(MAX_BLOCK_COUNT + 1)
{
    if (channels < 1 || channels > 2)
        throw CSmpDecode::DECODE_ERROR;
}

namespace {
// Takes count residuals of the given width from an MSB-first bit string (words
// of one layout follow each other bit for bit); the bytes must be followed by at
// least 8 readable bytes.
void UnpackBits(const std::uint8_t* bytes, int width, int count, std::int32_t* out, int outStep)
{
    const int shift = 64 - width;
    std::uint64_t position = 0;
    for (int i = 0; i < count; ++i) {
        const std::uint64_t v = LoadBE64(bytes + (position >> 3)) << (position & 7);
        out[i * outStep] = static_cast<std::int32_t>(static_cast<std::int64_t>(v) >> shift);
        position += static_cast<unsigned>(width);
    }
}

// Reconstructs the samples of a block at a fixed order. history holds each
// channel's last samples, most recent first; predictions wrap in 32 bits.
template <int ORDER, int CHANNELS>
void Predict(const std::int32_t* residuals, int n, std::int32_t* samples,
             const std::int32_t (&history)[2][MAX_ORDER])
{
    if constexpr (ORDER == 0) {
        std::copy(residuals, residuals + n, samples);
    } else {
        const std::int32_t* row = PREDICTOR_ROWS[ORDER];
        std::uint32_t h[CHANNELS][ORDER];
        for (int c = 0; c < CHANNELS; ++c)
            for (int i = 0; i < ORDER; ++i)
                h[c][i] = static_cast<std::uint32_t>(history[c][i]);
        const auto next = [&](std::uint32_t(&hc)[ORDER], std::int32_t residual) {
            std::uint32_t prediction = 0;
            for (int i = 0; i < ORDER; ++i)
                prediction += static_cast<std::uint32_t>(row[i]) * hc[i];
            const std::uint32_t sample = prediction + static_cast<std::uint32_t>(residual);
            for (int i = ORDER - 1; i > 0; --i)
                hc[i] = hc[i - 1];
            hc[0] = sample;
            return static_cast<std::int32_t>(sample);
        };
        const int frames = n / CHANNELS;
        for (int f = 0; f < frames; ++f) {
            for (int c = 0; c < CHANNELS; ++c)
                samples[f * CHANNELS + c] = next(h[c], residuals[f * CHANNELS + c]);
        }
        // A two-channel block of an odd count ends on the first channel.
        if (CHANNELS == 2 && n % 2)
            samples[n - 1] = next(h[0], residuals[n - 1]);
    }
}

using PredictFunction = void (*)(const std::int32_t*, int, std::int32_t*,
                                 const std::int32_t (&)[2][MAX_ORDER]);

template <int CHANNELS, int... ORDERS>
constexpr std::array<PredictFunction, sizeof...(ORDERS)> PredictTable(std::integer_sequence<int, ORDERS...>)
{
    return {&Predict<ORDERS, CHANNELS>...};
}

constexpr std::array<PredictFunction, MAX_ORDER + 1> PREDICT[2] = {
    PredictTable<1>(std::make_integer_sequence<int, MAX_ORDER + 1>{}),
    PredictTable<2>(std::make_integer_sequence<int, MAX_ORDER + 1>{}),
};
} // namespace

void CBlockDecoder::DecodeBlock(CBinStream& stream, const SBlockHeader& header, std::int32_t* samples)
{
    if (header.order < 0 || header.order > MAX_ORDER || header.width < 1 || header.width > 16 ||
        header.count < 0 || header.count > MAX_BLOCK_COUNT)
        throw CSmpDecode::DECODE_ERROR;
    const int n = header.count;
    const int W = m_profile.wordBits;
    const int wordBytes = WordBytes(W);
    const auto wordCount = static_cast<std::size_t>(CountWords(m_profile, header.width, n, m_channels));
    const std::size_t byteCount = wordCount * wordBytes;
    // Room for the bit reader's look-ahead past the last word.
    if (m_bytes.size() < byteCount + 8)
        m_bytes.resize(byteCount + 8);
    stream.ReadBytes(m_bytes.data(), static_cast<std::uint32_t>(byteCount));
    std::memset(m_bytes.data() + byteCount, 0, 8);

    std::int32_t* residuals = m_residuals.data();
    if (UsesChannelWords(m_profile, n, m_channels)) {
        // Words alternate between the channels; each channel's words carry its own residuals.
        const std::size_t perChannel = wordCount / m_channels;
        if (m_channelBytes.size() < perChannel * wordBytes + 8)
            m_channelBytes.resize(perChannel * wordBytes + 8);
        for (int c = 0; c < m_channels; ++c) {
            std::uint8_t* to = m_channelBytes.data();
            CopyWords(to, 1, m_bytes.data() + c * wordBytes, m_channels, perChannel, wordBytes);
            std::memset(to + perChannel * wordBytes, 0, 8);
            UnpackBits(to, header.width, n / m_channels, residuals + c, m_channels);
        }
    } else {
        UnpackBits(m_bytes.data(), header.width, n, residuals, 1);
    }

    PREDICT[m_channels - 1][header.order](residuals, n, samples, m_history);

    // The history runs on: each channel's latest samples, most recent first.
    for (int c = 0; c < m_channels; ++c) {
        std::int32_t latest[MAX_ORDER];
        int taken = 0;
        // Samples of channel c in this block sit at c, c + channels, ... (below n).
        const int last = n > c ? c + (n - 1 - c) / m_channels * m_channels : -1;
        for (int j = last; j >= 0 && taken < MAX_ORDER; j -= m_channels)
            latest[taken++] = samples[j];
        for (int i = 0; taken < MAX_ORDER; ++i)
            latest[taken++] = m_history[c][i];
        std::copy(latest, latest + MAX_ORDER, m_history[c]);
    }
}

namespace {
// The first sample of largest magnitude among n (prior keeps a tie).
void TrackPeak(const std::int32_t* samples, int n, std::int32_t& peak)
{
    std::uint32_t largest = 0;
    for (int j = 0; j < n; ++j) {
        const auto v = static_cast<std::uint32_t>(samples[j]);
        const std::uint32_t magnitude = static_cast<std::int32_t>(v) < 0 ? 0u - v : v;
        largest = std::max(largest, magnitude);
    }
    const std::uint64_t now =
        peak < 0 ? 0u - static_cast<std::uint64_t>(std::int64_t(peak)) : std::uint64_t(peak);
    if (largest <= now)
        return;
    for (int j = 0; j < n; ++j) {
        if (static_cast<std::uint64_t>(std::abs(std::int64_t(samples[j]))) == largest) {
            peak = samples[j];
            return;
        }
    }
}
} // namespace

SDecodedPositions CBlockDecoder::DecodeStroke(CBinStream& stream, const SStrokeLayout& layout,
                                              std::uint32_t limit, CSmpStream& sink)
{
    SDecodedPositions found;
    const std::uint64_t word = static_cast<std::uint32_t>(m_profile.bytesPerWord);
    const std::uint64_t secondStart = word * static_cast<std::uint32_t>(layout.secondStart);
    const std::uint64_t loopStart = word * layout.loopStart;
    const std::uint64_t loopEnd = word * static_cast<std::uint32_t>(layout.loopEnd);
    const std::uint32_t headerBytes = m_profile.headerBits == 32 ? 4 : 3;
    const int wordBytes = WordBytes(m_profile.wordBits);
    // The layout tells where the end-of-stroke header stands when it lies inside the data.
    const bool endKnown = loopEnd + headerBytes <= limit;
    const auto isEnd = [&](const SBlockHeader& header, std::uint32_t position) {
        // An independent block of digital silence at width 1 has the end header's
        // fields: where the layout places the end further on, it is such a block.
        return IsEndOfStroke(header) && !(endKnown && position < loopEnd);
    };

    // A first walk over the block headers sizes the sink once.
    const std::uint32_t first = stream.GetPosition();
    std::uint64_t total = 0;
    for (std::uint32_t position = first; std::uint64_t(position) + headerBytes <= limit;) {
        stream.Seek(position);
        const SBlockHeader header = ReadBlockHeader(m_profile, stream);
        if (isEnd(header, position))
            break;
        total += static_cast<std::uint32_t>(header.count);
        const std::uint64_t next =
            std::uint64_t(position) + headerBytes +
            static_cast<std::uint64_t>(CountWords(m_profile, header.width, header.count, m_channels)) *
                wordBytes;
        if (next > limit)
            break;
        position = static_cast<std::uint32_t>(next);
    }
    stream.Seek(first);
    if (total > 0 && std::uint64_t(sink.GetSize()) + total <= 0xFFFFFFFFull)
        sink.Reserve(static_cast<std::uint32_t>(sink.GetSize() + total));

    std::vector<std::int32_t> block(MAX_BLOCK_COUNT + 1);
    std::int32_t n = 0;
    std::int32_t peak = 0;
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
        if (isEnd(header, position))
            break;
        DecodeBlock(stream, header, block.data());
        TrackPeak(block.data(), header.count, peak);
        sink.Append(block.data(), static_cast<std::uint32_t>(header.count));
        n += header.count;
    }
    found.samples = n;
    found.peak = peak;
    return found;
}

} // namespace Kestor::Codec
