/*
 * Checks the block format in both directions: header words, residuals packed at a fixed width,
 * prediction orders and the decoding of whole strokes. A block is a header followed by its packed
 * residuals, so a reader takes the header first and hands it to DecodeBlock. The analysis history
 * and the decoder both carry past samples from block to block, so blocks must be handled in stream
 * order with the same object. A stroke ends with a header that a silent block can resemble, which
 * is why the positions in the layout matter.
 */
#include "codec_test_signals.h"

#include "kestor/codec/bin_stream.h"
#include "kestor/codec/block_coder.h"
#include "kestor/codec/coder_profile.h"
#include "kestor/codec/instrument.h"
#include "kestor/codec/smp_decode.h"
#include "kestor/codec/smp_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace Kestor::Codec;

using CodecTest::StreamBytes;

TEST(BlockCoder, ValueWidths)
{
    // The width counts the sign bit of two's complement: w bits hold -2^(w-1) to 2^(w-1) - 1. So
    // 8191 takes 14 bits and 8192 takes 15, while -8192 still fits 14, and 0 and -1 need a single
    // bit.
    const std::pair<std::int32_t, int> cases[] = {
        {0, 1},  {-1, 1}, {1, 2},     {-2, 2},     {2, 3},     {3, 3},          {-3, 3},
        {-4, 3}, {4, 4},  {8191, 14}, {-8192, 14}, {8192, 15}, {INT32_MAX, 32}, {INT32_MIN, 32}};
    for (auto [v, w] : cases)
        EXPECT_EQ(w, ValueWidth(v)) << v;
}

TEST(BlockCoder, HeaderWordsAndEndOfStroke)
{
    const SBlockHeader h{true, true, 14, 7, 16383};
    EXPECT_EQ(h, SplitHeaderWord(MakeHeaderWord(h)));
    // From the top: the first flag in bit 23, width - 1 in bits 19 to 22, the second flag in bit
    // 18, the order in bits 14 to 17 and the count in the low 14 bits. Width 14 is therefore
    // stored as 13, and 16383 is the largest count that fits.
    EXPECT_EQ(0x00800000u | (13u << 19) | (1u << 18) | (7u << 14) | 16383u, MakeHeaderWord(h));

    CBinStreamMemory s32, s24;
    WriteBlockHeader(EndOfStrokeHeader(PROFILE_32_KIND4, 2), PROFILE_32_KIND4, s32);
    WriteBlockHeader(EndOfStrokeHeader(PROFILE_24, 2), PROFILE_24, s24);
    // The end header's count grows with the channels: 2 x 32 = 64 for the 32-bit profile, 2 x 24 =
    // 48 for the 24-bit one, whose header takes three bytes.
    EXPECT_EQ((std::vector<std::uint8_t>{0x00, 0x80, 0x00, 64}), StreamBytes(s32)); // top byte zero
    EXPECT_EQ((std::vector<std::uint8_t>{0x80, 0x00, 48}), StreamBytes(s24));
    s32.Seek(0);
    const SBlockHeader end = ReadBlockHeader(PROFILE_32_KIND4, s32);
    EXPECT_TRUE(IsEndOfStroke(end));
    EXPECT_EQ(64, end.count);
    EXPECT_EQ(32, EndOfStrokeHeader(PROFILE_32_KIND3, 1).count);
    // Silence written independently at width 1 would read as the end of the stroke.
    EXPECT_TRUE(IsEndOfStroke({true, false, 1, 0, 96}));
    // The count of 96 above is accepted, so the end is recognised by the first flag, width 1 and
    // order 0. Changing the width or clearing the flag undoes it.
    EXPECT_FALSE(IsEndOfStroke({true, false, 2, 0, 96}));
    EXPECT_FALSE(IsEndOfStroke({false, false, 1, 0, 96}));
}

TEST(BlockCoder, TwelveBitResidualsFillThreeAndFourWords)
{
    std::vector<std::int32_t> r(9);
    for (int i = 0; i < 9; ++i)
        r[i] = (i % 2) ? -1 - i : 0x100 + i;
    CBinStreamMemory eight, nine;
    // 8 x 12 = 96 bits fill three 32-bit words exactly; the ninth residual makes 108 bits and
    // opens a fourth word.
    EXPECT_EQ(3, PackResiduals(eight, PROFILE_32_KIND3, 12, r.data(), 8, 1));
    EXPECT_EQ(4, PackResiduals(nine, PROFILE_32_KIND3, 12, r.data(), 9, 1));
    EXPECT_EQ(12u, eight.GetSize());
    EXPECT_EQ(16u, nine.GetSize());
    // 0x100, 0xFFE (-2), 0x102, 0xFFC ... packed MSB first
    const auto b = StreamBytes(nine);
    EXPECT_EQ(0x10, b[0]);
    EXPECT_EQ(0x0F, b[1]);
    EXPECT_EQ(0xFE, b[2]);
    EXPECT_EQ(0x10, b[3]);
    // the ninth residual (0x108) fills the top 12 bits of the last word, then zeros
    EXPECT_EQ((std::vector<std::uint8_t>{0x10, 0x80, 0x00, 0x00}),
              std::vector<std::uint8_t>(b.end() - 4, b.end()));
    EXPECT_EQ(3, CountWords(PROFILE_32_KIND3, 12, 8, 1));
    EXPECT_EQ(4, CountWords(PROFILE_32_KIND3, 12, 9, 1));
}

TEST(BlockCoder, ChannelWordsKeepEachWordToOneChannel)
{
    const std::int32_t r[] = {0x1111, 0x2222, 0x3333, 0x4444}; // L0 R0 L1 R1
    CBinStreamMemory s;
    EXPECT_EQ(2, PackResiduals(s, PROFILE_32_KIND4, 16, r, 4, 2));
    // At 16 bits a word holds two values. This profile gives one word to L0 L1 and the next to R0
    // R1; the profile below keeps the interleaved order L0 R0 L1 R1.
    EXPECT_EQ((std::vector<std::uint8_t>{0x11, 0x11, 0x33, 0x33, 0x22, 0x22, 0x44, 0x44}), StreamBytes(s));
    CBinStreamMemory k3;
    PackResiduals(k3, PROFILE_32_KIND3, 16, r, 4, 2);
    EXPECT_EQ((std::vector<std::uint8_t>{0x11, 0x11, 0x22, 0x22, 0x33, 0x33, 0x44, 0x44}), StreamBytes(k3));
    // An independent block with remainder samples: 40 frames at width 5 take 7 words per channel.
    EXPECT_EQ(14, CountWords(PROFILE_32_KIND4, 5, 80, 2));
    // Packed across both channels the block is 80 x 5 = 400 bits, 12.5 words rounded up to 13. The
    // form above rounds 200 bits up to 7 words once for each channel, hence 14.
    EXPECT_EQ(13, CountWords(PROFILE_32_KIND3, 5, 80, 2));
}

TEST(BlockCoder, AnalysisOfSilenceAndRamps)
{
    SAnalysisHistory history;
    SBlockAnalysis a;
    const std::vector<std::int32_t> silence(64, 0);
    AnalyseBlock(silence.data(), 64, 1, history, a);
    AnalyseBlock(silence.data(), 64, 1, history, a);
    EXPECT_EQ(0, a.bestOrder);
    EXPECT_EQ(1, a.bestWidth);

    std::vector<std::int32_t> ramp(128);
    for (int i = 0; i < 128; ++i)
        ramp[i] = 100 + 37 * i;
    SAnalysisHistory h2;
    AnalyseBlock(ramp.data(), 64, 1, h2, a);
    // The second block continues the ramp across the seam, using the history the first one left in
    // h2. The results checked are those of this second call.
    AnalyseBlock(ramp.data() + 64, 64, 1, h2, a);
    // First differences are 37 and second differences are 0, so order 2 is the lowest that reaches
    // width 1. Order 3 reaches it too, as checked below, and the lower order wins the tie.
    EXPECT_EQ(2, a.bestOrder);
    EXPECT_EQ(1, a.bestWidth);
    EXPECT_EQ(1, a.widths[3]);
    EXPECT_EQ(ValueWidth(37), a.widths[1]);

    // Stereo keeps one history per channel: a left ramp and a constant right.
    std::vector<std::int32_t> st(128);
    for (int i = 0; i < 64; ++i) {
        st[2 * i] = 5 * i;
        st[2 * i + 1] = -300;
    }
    SAnalysisHistory h3;
    AnalyseBlock(st.data(), 64, 2, h3, a);
    AnalyseBlock(st.data() + 64, 64, 2, h3, a);
    // The constant right channel is already zero at order 1, but the left one still steps by 5
    // there. One order serves both channels, so 2 is chosen. Differences taken across channels
    // would be large instead.
    EXPECT_EQ(1, a.bestWidth);
    EXPECT_EQ(2, a.bestOrder);
}

namespace {
// Packs the residuals of random blocks (orders 0..4, every width) and decodes them again.
void CheckBlocksRoundTrip(const SCoderProfile& profile, int channels, const std::vector<int>& counts)
{
    std::mt19937 rng(1234);
    SAnalysisHistory history;
    SBlockAnalysis a;
    CBinStreamMemory stream;
    std::vector<SBlockHeader> headers;
    std::vector<std::int32_t> all;
    for (int count : counts) {
        for (int order = 0; order <= 4; ++order) {
            // With 1 to 11 bits the samples stay within -1024 to 1023. Fourth differences weigh
            // past samples by 1, 4, 6, 4 and 1, a growth of at most 16 times or four bits, so the
            // widths stay under the limit of 16 asserted below.
            const int bits = 1 + static_cast<int>(rng() % 11);
            std::vector<std::int32_t> x(count);
            for (auto& v : x)
                v = static_cast<std::int32_t>(rng() % (1u << bits)) - (1 << (bits - 1));
            AnalyseBlock(x.data(), count, channels, history, a);
            const int width = a.widths[order];
            ASSERT_LE(width, 16);
            // The first flag is set for order 0, where the residuals are the samples themselves
            // and no earlier block is needed.
            SBlockHeader h{order == 0, false, width, order, count};
            WriteBlockHeader(h, profile, stream);
            const int words =
                PackResiduals(stream, profile, width, a.residuals[order].data(), count, channels);
            // CountWords must foresee, without packing, just what PackResiduals writes.
            EXPECT_EQ(CountWords(profile, width, count, channels), words);
            headers.push_back(h);
            all.insert(all.end(), x.begin(), x.end());
        }
    }
    stream.Seek(0);
    CBlockDecoder decoder(profile, channels);
    std::vector<std::int32_t> out(16384);
    std::size_t at = 0;
    for (const SBlockHeader& h : headers) {
        // Reading the header leaves the cursor on the residuals, so DecodeBlock has to follow
        // directly. One decoder runs over the whole list because orders 1 to 4 predict from
        // samples of the blocks before.
        ASSERT_EQ(h, ReadBlockHeader(profile, stream));
        decoder.DecodeBlock(stream, h, out.data());
        for (int i = 0; i < h.count; ++i)
            ASSERT_EQ(all[at + i], out[i]) << "order " << h.order << " width " << h.width << " sample " << i;
        at += h.count;
    }
}
} // namespace

TEST(BlockCoder, BlocksDecodeToTheirSamplesUnderEveryProfile)
{
    // Counts are samples of all channels, so the stereo ones are even. The mono list adds 7, 1 and
    // 999, whose residuals can end inside a word.
    const std::vector<int> stereoCounts = {64, 80, 96, 2, 1024};
    const std::vector<int> monoCounts = {32, 40, 7, 1, 999};
    for (const SCoderProfile* p : {&PROFILE_24, &PROFILE_32_KIND3, &PROFILE_32_KIND4, &PROFILE_DEFAULT}) {
        CheckBlocksRoundTrip(*p, 1, monoCounts);
        CheckBlocksRoundTrip(*p, 2, stereoCounts);
    }
}

TEST(BlockCoder, HigherOrdersDecodeWithTheirPredictors)
{
    // A cubic polynomial is predicted exactly from order 4 on; orders 5..7 leave zero residuals too.
    for (int order = 4; order <= 7; ++order) {
        // Each order gets a fresh decoder, so the past it predicts from is what the first block of
        // this stream supplies.
        CBlockDecoder decoder(PROFILE_32_KIND3, 1);
        CBinStreamMemory s;
        std::vector<std::int32_t> x(64);
        for (int i = 0; i < 64; ++i)
            x[i] = i * i * i - 20 * i * i + 3;
        // First block: the samples themselves at order 0 (16 bits suffice for the first 8).
        WriteBlockHeader({true, false, 16, 0, 8}, PROFILE_32_KIND3, s);
        PackResiduals(s, PROFILE_32_KIND3, 16, x.data(), 8, 1);
        std::vector<std::int32_t> zeros(56, 0);
        // With zero residuals the other 56 samples come from the predictor alone, so a wrong
        // coefficient shows as a departure from x. The 8 + 56 samples fill out, which is why the
        // second decode writes at offset 8.
        WriteBlockHeader({false, false, 1, order, 56}, PROFILE_32_KIND3, s);
        PackResiduals(s, PROFILE_32_KIND3, 1, zeros.data(), 56, 1);
        s.Seek(0);
        std::vector<std::int32_t> out(64);
        decoder.DecodeBlock(s, ReadBlockHeader(PROFILE_32_KIND3, s), out.data());
        decoder.DecodeBlock(s, ReadBlockHeader(PROFILE_32_KIND3, s), out.data() + 8);
        EXPECT_EQ(x, out) << order;
    }
}

TEST(BlockCoder, OrdersWithoutPredictorRowAreRejected)
{
    for (int order = 8; order <= 15; ++order) {
        CBinStreamMemory s;
        WriteBlockHeader({false, false, 4, order, 32}, PROFILE_32_KIND3, s);
        // 32 residuals of 4 bits need 128 bits and 256 follow, so the exception below can't come
        // from running out of data.
        for (int i = 0; i < 8; ++i)
            s.WriteU32(0xFFFFFFFF);
        s.Seek(0);
        const SBlockHeader h = ReadBlockHeader(PROFILE_32_KIND3, s);
        // The order field holds values up to 15, so the header reads back intact; the refusal
        // comes from DecodeBlock.
        EXPECT_EQ(order, h.order);
        CBlockDecoder decoder(PROFILE_32_KIND3, 1);
        std::vector<std::int32_t> out(16384);
        EXPECT_THROW(decoder.DecodeBlock(s, h, out.data()), CSmpDecode::EException) << order;
    }
}

TEST(BlockCoder, StrokeDecodingStopsAtTheEndHeaderOrFailsWithoutOne)
{
    CBinStreamMemory s;
    std::vector<std::int32_t> x(64, 3);
    WriteBlockHeader({true, false, 3, 0, 64}, PROFILE_24, s);
    PackResiduals(s, PROFILE_24, 3, x.data(), 64, 2);
    WriteBlockHeader(EndOfStrokeHeader(PROFILE_24, 2), PROFILE_24, s);
    const std::uint32_t size = s.GetSize();
    {
        CBlockDecoder decoder(PROFILE_24, 2);
        CSmpStreamBridgeDecode sink;
        SStrokeLayout layout;
        layout.loopEnd = 9; // 3 x 64 / 24 = 8 words + header
        s.Seek(0);
        const SDecodedPositions found = decoder.DecodeStroke(s, layout, size, sink);
        // Samples count both channels, so this is 32 frames. The second start and the loop start
        // are left at word 0 of the layout and come back as sample 0.
        EXPECT_EQ(64, found.samples);
        EXPECT_EQ(0, found.secondStart);
        EXPECT_EQ(0, found.loopStart);
        EXPECT_EQ(64, found.end);
        EXPECT_EQ(64u, sink.GetSize());
        EXPECT_EQ(3, *sink.At(63));
    }
    {
        CBlockDecoder decoder(PROFILE_24, 2);
        CSmpStreamBridgeDecode sink;
        s.Seek(0);
        // The size passed in stops one three-byte word short, which cuts off the end header. The
        // decoder then finds no end inside its bounds and must throw.
        EXPECT_THROW(decoder.DecodeStroke(s, SStrokeLayout{}, size - 3, sink), CSmpDecode::EException);
    }
    EXPECT_THROW(CBlockDecoder(PROFILE_24, 3), CSmpDecode::EException);
}

TEST(BlockCoder, SilentIndependentBlocksBeforeTheEndAreDecoded)
{
    // Another encoder may start a segment in digital silence with an independent
    // width-1 order-0 block: it has the end header's fields, but the layout puts the
    // end further on.
    for (const SCoderProfile* profile : {&PROFILE_24, &PROFILE_32_KIND3, &PROFILE_32_KIND4}) {
        for (int channels : {1, 2}) {
            SCOPED_TRACE(std::to_string(profile->id) + "/" + std::to_string(channels));
            const int unit = channels * profile->blockUnit;
            const std::uint32_t word = profile->bytesPerWord;
            std::vector<std::int32_t> tone(unit), zeros(unit, 0), steps(unit, 1);
            for (int i = 0; i < unit; ++i)
                tone[i] = (i % 7) - 3;
            CBinStreamMemory s;
            for (std::uint32_t i = 0; i < word; ++i)
                s.WriteU8(0xA5); // the stroke starts at a word offset of its own
            // Stream positions are in bytes and layout positions in words, so start is divided by
            // word further down. The filler makes it nonzero, so offsets counted from the stroke
            // instead of the stream would show up.
            const std::uint32_t start = s.GetPosition();
            auto block = [&](const SBlockHeader& h, const std::vector<std::int32_t>& residuals) {
                const std::uint32_t at = s.GetPosition() / word;
                WriteBlockHeader(h, *profile, s);
                PackResiduals(s, *profile, h.width, residuals.data(), h.count, channels);
                return at;
            };
            block({true, false, 3, 0, unit}, tone);
            const std::uint32_t second = block({true, false, 1, 0, unit}, zeros);
            // At order 1 a residual is the step from the previous sample of the same channel.
            // After the silent block each channel therefore rises 1, 2, 3 and so on.
            block({false, false, 2, 1, unit}, steps);
            // The second flag goes on the block where the loop starts. Its first flag is set too,
            // so the rising values before it don't carry over into the silence.
            const std::uint32_t loop = block({true, true, 1, 0, unit}, zeros);
            // With its first flag clear this silent block doesn't have the form of an end header,
            // unlike the second block.
            block({false, false, 1, 0, unit}, zeros);
            const std::uint32_t end = s.GetPosition() / word;
            WriteBlockHeader(EndOfStrokeHeader(*profile, channels), *profile, s);
            const std::uint32_t size = s.GetSize();

            SStrokeLayout layout;
            layout.start = static_cast<std::int32_t>(start / word);
            layout.secondStart = static_cast<std::int32_t>(second);
            layout.loopStart = loop;
            layout.loopEnd = static_cast<std::int32_t>(end);
            std::vector<std::int32_t> expected(tone);
            for (int i = 0; i < unit; ++i)
                expected.push_back(0);
            for (int i = 0; i < unit; ++i)
                expected.push_back((i / channels) + 1); // order 1 over steps of 1 per channel
            expected.insert(expected.end(), 2 * unit, 0);
            {
                CBlockDecoder decoder(*profile, channels);
                CodecTest::CVectorSink sink;
                s.Seek(start);
                const SDecodedPositions found = decoder.DecodeStroke(s, layout, size, sink);
                // Five blocks of one unit each: the second start follows block one, the loop
                // starts at block four, and the end follows block five. Word offsets given in the
                // layout come back as sample positions.
                EXPECT_EQ(5 * unit, found.samples);
                EXPECT_EQ(unit, found.secondStart);
                EXPECT_EQ(3 * unit, found.loopStart);
                EXPECT_EQ(5 * unit, found.end);
                EXPECT_EQ(expected, sink.Samples());
            }
            {
                // Where the layout tells nothing inside the data, the first such header ends the stroke.
                layout.loopEnd = static_cast<std::int32_t>(size / word + 1);
                CBlockDecoder decoder(*profile, channels);
                CodecTest::CVectorSink sink;
                s.Seek(start);
                // Just the tone block comes out. The silent block after it has the end header's
                // fields, and with the end placed beyond the data nothing tells the two apart.
                EXPECT_EQ(unit, decoder.DecodeStroke(s, layout, size, sink).samples);
            }
        }
    }
}

TEST(BlockCoder, WidthsAndSingleOrdersAgreeWithTheFullAnalysis)
{
    // Runs of blocks of awkward counts, the history carried from block to block:
    // the width-only analysis and the one-order residuals give what AnalyseBlock gives.
    std::mt19937 rng(3);
    // The wide values span the whole int32 range, where differences of higher orders no longer fit
    // 32 bits. The analysis paths must still agree on them.
    std::uniform_int_distribution<std::int32_t> wide(INT32_MIN, INT32_MAX), narrow(-300, 300);
    for (int channels : {1, 2}) {
        for (bool full : {false, true}) {
            // Each path has a history of its own, and single has one for each order, because a
            // call moves its history on past the block. Sharing one would feed the same block in
            // more than once.
            SAnalysisHistory reference, widthsOnly, single[MAX_ENCODER_ORDER + 1];
            // The counts include an empty block, sizes around 8, and 16383, the most a header can
            // hold. The odd ones end inside a frame when there are two channels.
            for (int count : {0, 1, 3, 7, 8, 9, 10, 11, 64, 77, 130, 16383}) {
                SCOPED_TRACE(std::to_string(channels) + " channels, count " + std::to_string(count));
                std::vector<std::int32_t> x(count);
                for (auto& v : x)
                    v = full ? wide(rng) : narrow(rng);
                SBlockAnalysis a;
                AnalyseBlock(x.data(), count, channels, reference, a);
                SBlockWidths w;
                AnalyseWidths(x.data(), count, channels, widthsOnly, w);
                EXPECT_EQ(a.bestWidth, w.bestWidth);
                EXPECT_EQ(a.bestOrder, w.bestOrder);
                for (int k = 0; k <= MAX_ENCODER_ORDER; ++k) {
                    EXPECT_EQ(a.widths[k], w.widths[k]) << k;
                    std::vector<std::int32_t> r(count);
                    EXPECT_EQ(a.widths[k],
                              ResidualsOfOrder(x.data(), count, channels, k, single[k], r.data()));
                    EXPECT_TRUE(std::equal(r.begin(), r.end(), a.residuals[k].begin())) << k;
                    // The histories are compared after each block, so a difference shows at the
                    // block that caused it and not later as wrong residuals.
                    EXPECT_EQ(0, std::memcmp(&reference, &single[k], sizeof reference)) << k;
                }
                EXPECT_EQ(0, std::memcmp(&reference, &widthsOnly, sizeof reference));
            }
        }
    }
}
