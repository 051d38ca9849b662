#include "kestor/codec/block_coder.h"

#include "kestor/codec/bin_stream.h"
#include "kestor/codec/coder_profile.h"
#include "kestor/codec/instrument.h"
#include "kestor/codec/smp_decode.h"
#include "kestor/codec/smp_encode.h"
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
// Residuals of `W` bits form one MSB-first bit string, cut into 32-bit words
// that lie `stride` bytes apart: 4 for words that follow each other, 8 for
// one channel's words in the channel-words layout of two channels, whose words
// alternate. (A string of 24-bit words is the same bit string, so it is read
// and written as 32-bit words too.) Thirty-two values fill exactly W words,
// so whole groups of 32 are packed and unpacked with every shift known at
// compile time; the values of a last, partial group go one at a time.
template <int W> struct SBitGroups {
    static constexpr std::uint32_t MASK = W == 32 ? 0xFFFFFFFFu : (1u << W) - 1;

    template <int I> static void Put(std::uint32_t (&w)[W + 1], std::uint32_t v)
    {
        constexpr int p = I * W, k = p >> 5, off = p & 31;
        if constexpr (off + W <= 32) {
            w[k] |= v << (32 - off - W);
        } else {
            w[k] |= v >> (off + W - 32);
            w[k + 1] |= v << (64 - off - W);
        }
    }

    template <int I> static std::int32_t Get(const std::uint32_t (&w)[W + 1])
    {
        constexpr int p = I * W, k = p >> 5, off = p & 31;
        std::uint32_t v;
        if constexpr (off == 0)
            v = w[k];
        else if constexpr (off + W <= 32)
            v = w[k] << off;
        else
            v = (w[k] << off) | (w[k + 1] >> (32 - off));
        return static_cast<std::int32_t>(v) >> (32 - W);
    }

    template <int... I>
    static void PackGroup(const std::int32_t* values, int step, std::uint8_t* to, int stride,
                          std::integer_sequence<int, I...>)
    {
        std::uint32_t w[W + 1] = {};
        (Put<I>(w, static_cast<std::uint32_t>(values[I * step]) & MASK), ...);
        for (int k = 0; k < W; ++k)
            StoreBE32(to + k * stride, w[k]);
    }

    template <int... I>
    static void UnpackGroup(const std::uint8_t* from, int stride, std::int32_t* values, int step,
                            std::integer_sequence<int, I...>)
    {
        std::uint32_t w[W + 1];
        for (int k = 0; k < W; ++k)
            w[k] = LoadBE32(from + k * stride);
        w[W] = 0;
        ((values[I * step] = Get<I>(w)), ...);
    }

    // Packs count values (taken step apart) into the words from `to`; answers
    // the bytes the last word written ends at (words of the partial group included).
    static std::size_t Pack(const std::int32_t* values, int count, int step, std::uint8_t* to, int stride)
    {
        const int groups = count / 32;
        for (int g = 0; g < groups; ++g)
            PackGroup(values + g * 32 * step, step, to + g * W * stride, stride,
                      std::make_integer_sequence<int, 32>{});
        const int rest = count - groups * 32;
        if (rest == 0)
            return static_cast<std::size_t>(groups) * W * stride;
        std::uint32_t w[W + 1] = {};
        for (int i = 0; i < rest; ++i) {
            const std::uint32_t v = static_cast<std::uint32_t>(values[(groups * 32 + i) * step]) & MASK;
            const int p = i * W, k = p >> 5, off = p & 31;
            if (off + W <= 32) {
                w[k] |= v << (32 - off - W);
            } else {
                w[k] |= v >> (off + W - 32);
                w[k + 1] |= v << (64 - off - W);
            }
        }
        const int words = (rest * W + 31) / 32;
        std::uint8_t* at = to + groups * W * stride;
        for (int k = 0; k < words; ++k)
            StoreBE32(at + k * stride, w[k]);
        return static_cast<std::size_t>(groups * W + words) * stride;
    }

    // Unpacks count values (stored step apart); the words must be followed by
    // 4 readable bytes (the last word of a string of 24-bit words is read whole).
    static void Unpack(const std::uint8_t* from, int stride, int count, std::int32_t* values, int step)
    {
        const int groups = count / 32;
        for (int g = 0; g < groups; ++g)
            UnpackGroup(from + g * W * stride, stride, values + g * 32 * step, step,
                        std::make_integer_sequence<int, 32>{});
        const std::uint8_t* at = from + groups * W * stride;
        for (int i = groups * 32; i < count; ++i) {
            const int p = (i - groups * 32) * W, k = p >> 5, off = p & 31;
            std::uint32_t v = LoadBE32(at + k * stride) << off;
            if (off + W > 32)
                v |= LoadBE32(at + (k + 1) * stride) >> (32 - off);
            values[i * step] = static_cast<std::int32_t>(v) >> (32 - W);
        }
    }
};

using PackFunction = std::size_t (*)(const std::int32_t*, int, int, std::uint8_t*, int);
using UnpackFunction = void (*)(const std::uint8_t*, int, int, std::int32_t*, int);

template <int... W> constexpr std::array<PackFunction, sizeof...(W)> PackTable(std::integer_sequence<int, W...>)
{
    return {&SBitGroups<W + 1>::Pack...};
}
template <int... W>
constexpr std::array<UnpackFunction, sizeof...(W)> UnpackTable(std::integer_sequence<int, W...>)
{
    return {&SBitGroups<W + 1>::Unpack...};
}
// Widths 1..16, at index width - 1.
constexpr auto PACK = PackTable(std::make_integer_sequence<int, 16>{});
constexpr auto UNPACK = UnpackTable(std::make_integer_sequence<int, 16>{});

// The two ways a block's bit strings lie among its words.
bool TwoChannelWords32(const SCoderProfile& profile, int count, int channels)
{
    return UsesChannelWords(profile, count, channels) && channels == 2 && WordBytes(profile.wordBits) == 4;
}
} // namespace

int PackResiduals(CBinStream& stream, const SCoderProfile& profile, int width, const std::int32_t* residuals,
                  int count, int channels)
{
    const int W = profile.wordBits;
    const int wordBytes = WordBytes(W);
    const auto words = static_cast<std::size_t>(CountWords(profile, width, count, channels));
    const std::size_t byteCount = words * static_cast<std::size_t>(wordBytes);
    if (width < 1 || width > 16)
        throw CSmpEncode::BANDWIDTH; // a block header holds widths 1..16 only
    thread_local std::vector<std::uint8_t> bytes;
    if (bytes.size() < byteCount + 8)
        bytes.resize(byteCount + 8);
    std::size_t written = 0;
    if (TwoChannelWords32(profile, count, channels)) {
        // Each channel's residuals make their own words; the channels' words alternate.
        const std::size_t a = PACK[width - 1](residuals, count / 2, 2, bytes.data(), 8);
        const std::size_t b = PACK[width - 1](residuals + 1, count / 2, 2, bytes.data() + 4, 8);
        written = std::max(a, b + 4);
    } else {
        written = PACK[width - 1](residuals, count, 1, bytes.data(), 4);
    }
    // Zeros up to the last word (a partial group's words are whole, the words
    // of the other channel may end earlier).
    if (written < byteCount)
        std::memset(bytes.data() + written, 0, byteCount - written);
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
// Reconstructs the samples of a block at a fixed order. history holds each
// channel's last samples, most recent first; predictions wrap in 32 bits.
// The fixed predictor of order k makes the residual the k-th difference of
// the samples, so a sample is the residual summed up k times: each channel
// keeps its differences of orders 0..k-1 at its latest sample, and each step
// costs k additions whose chain from sample to sample is one addition long
// (the same values as the predictor's products, in 32-bit wrap-around).
template <int ORDER, int CHANNELS>
void Predict(const std::int32_t* residuals, int n, std::int32_t* samples,
             const std::int32_t (&history)[2][MAX_ORDER])
{
    if constexpr (ORDER == 0) {
        std::copy(residuals, residuals + n, samples);
    } else {
        std::uint32_t d[CHANNELS][ORDER];
        for (int c = 0; c < CHANNELS; ++c) {
            // Differences of the history: order j at the latest sample is level[0] after j steps.
            std::uint32_t level[ORDER];
            for (int i = 0; i < ORDER; ++i)
                level[i] = static_cast<std::uint32_t>(history[c][i]);
            for (int j = 0; j < ORDER; ++j) {
                d[c][j] = level[0];
                for (int i = 0; i + 1 < ORDER - j; ++i)
                    level[i] -= level[i + 1];
            }
        }
        const auto next = [](std::uint32_t(&dc)[ORDER], std::int32_t residual) {
            std::uint32_t x = static_cast<std::uint32_t>(residual);
            for (int j = ORDER - 1; j >= 0; --j) {
                dc[j] += x;
                x = dc[j];
            }
            return static_cast<std::int32_t>(x);
        };
        const int frames = n / CHANNELS;
        for (int f = 0; f < frames; ++f) {
            for (int c = 0; c < CHANNELS; ++c)
                samples[f * CHANNELS + c] = next(d[c], residuals[f * CHANNELS + c]);
        }
        // A two-channel block of an odd count ends on the first channel.
        if (CHANNELS == 2 && n % 2)
            samples[n - 1] = next(d[0], residuals[n - 1]);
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
    // The bit readers look up to 8 bytes past the last word: where the stream
    // lends its bytes with that much after them they are read in place, else
    // copied with zeros after them.
    const std::uint8_t* bytes = stream.ViewBytes(static_cast<std::uint32_t>(byteCount), 8);
    if (!bytes) {
        if (m_bytes.size() < byteCount + 8)
            m_bytes.resize(byteCount + 8);
        stream.ReadBytes(m_bytes.data(), static_cast<std::uint32_t>(byteCount));
        std::memset(m_bytes.data() + byteCount, 0, 8);
        bytes = m_bytes.data();
    }

    std::int32_t* residuals = m_residuals.data();
    if (TwoChannelWords32(m_profile, n, m_channels)) {
        // Words alternate between the channels; each channel's words carry its own residuals.
        UNPACK[header.width - 1](bytes, 8, n / 2, residuals, 2);
        UNPACK[header.width - 1](bytes + 4, 8, n / 2, residuals + 1, 2);
    } else {
        UNPACK[header.width - 1](bytes, 4, n, residuals, 1);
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
        // The samples go straight into the sink where it lends its storage.
        const auto count = static_cast<std::uint32_t>(header.count);
        std::int32_t* samples = count > 0 ? sink.AppendSpan(count) : nullptr;
        DecodeBlock(stream, header, samples ? samples : block.data());
        TrackPeak(samples ? samples : block.data(), header.count, peak);
        if (!samples)
            sink.Append(block.data(), count);
        n += header.count;
    }
    found.samples = n;
    found.peak = peak;
    return found;
}

} // namespace Kestor::Codec
