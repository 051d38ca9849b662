/*
 * Feeds damaged strokes to the block decoder and checks that it either finishes or throws its own
 * decode error. One helper codes a short stereo stroke into plain bytes plus the layout needed to
 * read them, the other decodes such bytes and turns the outcome into a bool. The last test instead
 * builds blocks by hand to drive the prediction arithmetic past 32 bits.
 */
#include "codec_test_signals.h"

#include "kestor/codec/smp_decode.h"

#include <gtest/gtest.h>

using namespace CodecTest;

namespace {
// Decodes bytes as a stroke; true when it ended at an end-of-stroke header.
bool TryDecode(const std::vector<std::uint8_t>& bytes, const SCoderProfile& profile, int channels,
               const SStrokeLayout& layout, std::uint32_t* samples = nullptr)
{
    Util::CBinStreamRef stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    CVectorSink sink;
    CBlockDecoder decoder(profile, channels);
    try {
        const SDecodedPositions found = decoder.DecodeStroke(stream, layout, stream.GetSize(), sink);
        // The reported count must match what reached the sink, even for damaged input that happens
        // to decode.
        EXPECT_EQ(static_cast<std::uint32_t>(found.samples), sink.GetSize());
        if (samples)
            *samples = sink.GetSize();
        return true;
    } catch (CSmpDecode::EException e) {
        // Another error code fails the test here, and an exception of another type is not caught
        // at all.
        EXPECT_EQ(CSmpDecode::DECODE_ERROR, e);
        return false;
    }
}

std::vector<std::uint8_t> CodedBytes(const SCoderProfile& profile, int channels, SStrokeLayout& layout)
{
    SCoded coded;
    Encode(MakeStroke(MakeSignal(ESignal::Pluck, 400, channels), channels, 100, 200, true), profile, coded);
    layout = coded.layout;
    const std::uint8_t* data = coded.data.GetData();
    return {data, data + coded.data.GetSize()};
}
} // namespace

TEST(DecoderRobustness, TruncatedStrokesEndWithTheDecoderError)
{
    for (const SCoderProfile* profile : {&PROFILE_24, &PROFILE_32_KIND4}) {
        SStrokeLayout layout;
        const std::vector<std::uint8_t> bytes = CodedBytes(*profile, 2, layout);
        std::uint32_t samples = 0;
        // The whole stroke has to decode first, or the failures expected below would prove nothing
        // about truncation.
        ASSERT_TRUE(TryDecode(bytes, *profile, 2, layout, &samples));
        EXPECT_GT(samples, 0u);
        // The longest prefix lacks exactly one whole word; cuts of less than a word are not tried.
        // n = 0 is the empty stream.
        for (std::size_t n = 0; n + profile->bytesPerWord <= bytes.size(); ++n) {
            const std::vector<std::uint8_t> prefix(bytes.begin(), bytes.begin() + n);
            EXPECT_FALSE(TryDecode(prefix, *profile, 2, layout)) << n;
        }
    }
}

TEST(DecoderRobustness, FlippedBitsNeverFault)
{
    SStrokeLayout layout;
    const std::vector<std::uint8_t> bytes = CodedBytes(PROFILE_32_KIND4, 2, layout);
    for (std::size_t byte = 0; byte < bytes.size(); byte += 3) {
        for (int bit = 0; bit < 8; ++bit) {
            std::vector<std::uint8_t> bad = bytes;
            bad[byte] ^= static_cast<std::uint8_t>(1u << bit);
            // The result is ignored because a flipped bit may still leave a readable stroke; the
            // checks inside the helper are what count.
            TryDecode(bad, PROFILE_32_KIND4, 2, layout);
        }
    }
}

TEST(DecoderRobustness, PredictionsWrapInThirtyTwoBits)
{
    // An order-1 block climbs to about 2^28, then order 7 predicts with large
    // coefficients: the sums wrap instead of overflowing.
    CBinStreamMemory s;
    std::vector<std::int32_t> r(16383, 0x7FFF);
    WriteBlockHeader({false, false, 16, 1, 16383}, PROFILE_32_KIND3, s);
    PackResiduals(s, PROFILE_32_KIND3, 16, r.data(), 16383, 1);
    WriteBlockHeader({false, false, 16, 7, 64}, PROFILE_32_KIND3, s);
    PackResiduals(s, PROFILE_32_KIND3, 16, r.data(), 64, 1);
    s.Seek(0);
    // One decoder reads both blocks, so the second predicts from the large samples the first left
    // behind.
    CBlockDecoder decoder(PROFILE_32_KIND3, 1);
    std::vector<std::int32_t> out(16384);
    decoder.DecodeBlock(s, ReadBlockHeader(PROFILE_32_KIND3, s), out.data());
    // Order 1 sums the residuals: 16383 * 32767 = 536821761, which still fits in 32 bits.
    EXPECT_EQ(16383 * 0x7FFF, out[16382]);
    decoder.DecodeBlock(s, ReadBlockHeader(PROFILE_32_KIND3, s), out.data());

    // The analysis wraps the same way.
    const std::int32_t extremes[] = {INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN, 0, INT32_MAX};
    SAnalysisHistory history;
    SBlockAnalysis a;
    // Neighbouring differences leave the 32-bit range: INT32_MIN - INT32_MAX is -4294967295 and
    // wraps to 1.
    AnalyseBlock(extremes, 6, 1, history, a);
    EXPECT_EQ(32, a.widths[0]);
}
