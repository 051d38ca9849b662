#include "codec_test_signals.h"

#include "kestor/codec/smp_encode.h"

#include <gtest/gtest.h>
#include <wx/string.h>

#include <limits>
#include <random>
#include <string>
#include <utility>

using namespace CodecTest;

namespace {
struct SDecoded {
    std::vector<std::int32_t> samples;
    SDecodedPositions found;
};

SDecoded Decode(SCoded& coded, const SCoderProfile& profile, int channels)
{
    SDecoded d;
    CBlockDecoder decoder(profile, channels);
    CSmpStreamBridgeDecode sink;
    coded.data.Seek(0);
    d.found = decoder.DecodeStroke(coded.data, coded.layout, coded.data.GetSize(), sink);
    d.samples.resize(sink.GetSize());
    if (!d.samples.empty())
        sink.Read(d.samples.data(), sink.GetSize(), 0);
    return d;
}

// Everything a decoder and the instrument rely on, for one coded stroke.
void CheckStroke(const SStroke& s, const SCoderProfile& profile, const std::string& what)
{
    SCOPED_TRACE(what);
    SCoded coded;
    ASSERT_NO_THROW(Encode(s, profile, coded));
    const SStrokePlan& plan = coded.plan;
    const std::int64_t loopLength = plan.segmentEnds[2] - plan.segmentEnds[1];
    const std::int64_t total = plan.segmentEnds[1] + (plan.loopRepeats + 1) * loopLength;

    const SDecoded d = Decode(coded, profile, s.channels);
    ASSERT_EQ(total, static_cast<std::int64_t>(d.samples.size()));
    for (std::int64_t i = 0; i < total; ++i)
        ASSERT_EQ(Expected(s, i, coded.layout.shift), d.samples[i]) << "sample " << i;
    EXPECT_EQ(plan.segmentEnds[0], d.found.secondStart);
    EXPECT_EQ(plan.segmentEnds[1], d.found.loopStart);
    EXPECT_EQ(total, d.found.end);

    const SRatio& threshold = profile.Threshold(s.channels);
    for (std::size_t i = 0; i < plan.blocks.size(); ++i) {
        const SBlockDescriptor& b = plan.blocks[i];
        EXPECT_LE(b.width, 14);
        EXPECT_FALSE(RatioBelow(b.count, CountWords(profile, b.width, b.count, s.channels), threshold)) << i;
        EXPECT_FALSE(IsEndOfStroke({b.independent, b.loopStart, b.width, b.order, b.count})) << i;
        EXPECT_LE(b.count, profile.maximumBlock);
    }
    for (int seg = 0; seg < 3; ++seg) {
        const int first = plan.firstBlock[seg];
        const bool empty =
            seg == 0 ? plan.segmentEnds[0] == 0 : plan.segmentEnds[seg] == plan.segmentEnds[seg - 1];
        if (!empty) {
            ASSERT_LT(first, static_cast<int>(plan.blocks.size()));
            EXPECT_TRUE(plan.blocks[first].independent) << seg;
            EXPECT_EQ(0, plan.blocks[first].order) << seg;
            EXPECT_EQ(seg == 2, plan.blocks[first].loopStart) << seg;
        }
    }
    if (loopLength > 0) {
        const std::int64_t loopWords =
            coded.layout.loopEnd - static_cast<std::int64_t>(coded.layout.loopStart);
        EXPECT_EQ(0, loopWords % profile.segmentGranule);
        EXPECT_GE(loopLength, profile.LeastSegment(s.channels));
    }
    EXPECT_EQ(coded.data.GetSize(), static_cast<std::uint32_t>(coded.stats.words * profile.bytesPerWord));
}

const SCoderProfile* const kEncoderProfiles[] = {&PROFILE_24, &PROFILE_32_KIND3, &PROFILE_32_KIND4};
} // namespace

TEST(StrokeEncoder, EverySignalRoundTripsUnderEveryProfile)
{
    for (ESignal sig : {ESignal::Sine, ESignal::Noise, ESignal::Silence, ESignal::Pluck, ESignal::Square}) {
        for (const SCoderProfile* profile : kEncoderProfiles) {
            for (int channels : {1, 2}) {
                for (bool loop : {false, true}) {
                    const SStroke s = MakeStroke(MakeSignal(sig, 9000, channels), channels, 1500, 6001, loop);
                    CheckStroke(s, *profile,
                                std::string(SignalName(sig)) + " profile " + std::to_string(profile->id) +
                                    "/" + std::to_string(profile->ratioMono.num) + " channels " +
                                    std::to_string(channels) + (loop ? " loop" : ""));
                }
            }
        }
    }
}

TEST(StrokeEncoder, SegmentEdgeCases)
{
    struct SCase {
        const char* what;
        int second;
        int loopFrame;
        bool loop;
    };
    const SCase cases[] = {
        {"second start 0", 0, 3000, true},        {"second start at the end without loop", 5000, 0, false},
        {"loop shorter than m", 700, 4990, true}, {"one-frame loop", 700, 4999, true},
        {"empty loop", 700, 5000, true},          {"second start at loop start", 2000, 2000, true},
        {"loop from the very start", 0, 0, true},
    };
    for (const SCase& c : cases) {
        for (const SCoderProfile* profile : kEncoderProfiles) {
            for (int channels : {1, 2}) {
                const SStroke s = MakeStroke(MakeSignal(ESignal::Pluck, 5000, channels), channels, c.second,
                                             c.loopFrame, c.loop);
                CheckStroke(s, *profile, std::string(c.what) + " channels " + std::to_string(channels));
            }
        }
    }
    // A short loop is repeated up to the least segment length.
    SCoded coded;
    Encode(MakeStroke(MakeSignal(ESignal::Sine, 5000, 1), 1, 700, 4990, true), PROFILE_32_KIND4, coded);
    EXPECT_GE(coded.plan.segmentEnds[2] - coded.plan.segmentEnds[1], 64);
    EXPECT_EQ(0, (coded.plan.segmentEnds[2] - coded.plan.segmentEnds[1]) % 10);
}

TEST(StrokeEncoder, SilenceAtASegmentStartIsNotTakenForTheEnd)
{
    for (const SCoderProfile* profile : kEncoderProfiles) {
        for (int channels : {1, 2}) {
            // Starts with silence.
            std::vector<std::int32_t> x = MakeSignal(ESignal::Sine, 6000, channels);
            std::fill(x.begin(), x.begin() + 1000 * channels, 0);
            // The loop starts in silence.
            std::fill(x.begin() + 4000 * channels, x.begin() + 4500 * channels, 0);
            const SStroke s = MakeStroke(x, channels, 0, 3995, true);
            CheckStroke(s, *profile, "silent starts");
            SCoded coded;
            Encode(s, *profile, coded);
            EXPECT_EQ(2, coded.plan.blocks[0].width);
            EXPECT_EQ(2, coded.plan.blocks[coded.plan.firstBlock[2]].width);
        }
    }
}

TEST(StrokeEncoder, ResolutionIsLoweredUntilTheRatioIsMet)
{
    // Samples of 16 bits whose declared peak needs only 14: nothing is shifted at 14 bits,
    // the residuals need 16 bits and miss the ratio; 13 bits shift by 1, 12 bits by 2.
    for (const SCoderProfile* profile : kEncoderProfiles) {
        SStroke s = MakeStroke(MakeSignal(ESignal::LoudNoise, 4000, 2), 2, 0, 0, false);
        s.declaredPeak = 8191;
        SCoded coded;
        Encode(s, *profile, coded);
        EXPECT_EQ(12, coded.targetBits);
        EXPECT_EQ(-2, coded.layout.shift);
        CheckStroke(s, *profile, "lowered");
    }
}

TEST(StrokeEncoder, ErrorCodes)
{
    auto code = [](const SStroke& s, const SCoderProfile& profile, CProgress* progress = nullptr) {
        SCoded coded;
        try {
            Encode(s, profile, coded, progress);
        } catch (CSmpEncode::EException e) {
            return static_cast<int>(e);
        }
        return -1;
    };
    const auto loud = MakeSignal(ESignal::LoudNoise, 3000, 2);
    // Even 12 bits leave 14-bit residuals: bandwidth too low.
    std::vector<std::int32_t> wide = loud;
    for (auto& v : wide)
        v *= 256;
    SStroke deep = MakeStroke(wide, 2, 0, 0, false);
    deep.bits = 24;
    deep.declaredPeak = 8191;
    EXPECT_EQ(CSmpEncode::BANDWIDTH, code(deep, PROFILE_32_KIND4));
    // A 12-bit source cannot be lowered: the coder gives up instead of planning forever.
    SStroke twelve = MakeStroke(loud, 2, 0, 0, false);
    twelve.bits = 12;
    twelve.declaredPeak = 100;
    EXPECT_EQ(CSmpEncode::BANDWIDTH, code(twelve, PROFILE_32_KIND3));

    const auto sine = MakeSignal(ESignal::Sine, 3000, 2);
    EXPECT_EQ(CSmpEncode::INVALID_LOOP, code(MakeStroke(sine, 2, 10, 2000, true), PROFILE_32_KIND4));
    EXPECT_EQ(CSmpEncode::INVALID_LOOP, code(MakeStroke(sine, 2, 2500, 2000, true), PROFILE_32_KIND4));
    EXPECT_EQ(CSmpEncode::INVALID_LOOP, code(MakeStroke(sine, 2, 1000, 4000, true), PROFILE_32_KIND4));
    SStroke odd = MakeStroke(sine, 2, 1000, 2000, true);
    odd.loopStart += 1; // not a whole frame
    EXPECT_EQ(CSmpEncode::INVALID_LOOP, code(odd, PROFILE_32_KIND4));
    SStroke channels = MakeStroke(sine, 2, 1000, 2000, true);
    channels.channels = 3;
    EXPECT_EQ(CSmpEncode::INVALID_LOOP, code(channels, PROFILE_32_KIND4));

    CProgress stop;
    stop.RequestStop();
    EXPECT_EQ(CSmpEncode::CANCELLED, code(MakeStroke(sine, 2, 1000, 2000, true), PROFILE_32_KIND4, &stop));
    EXPECT_EQ(-1, code(MakeStroke(sine, 2, 1000, 2000, true), PROFILE_32_KIND4));
}

// A second start is taken at the stroke's start or where the first segment
// reaches the profile's least segment (32 frames in the default profile,
// 72 in the 24-bit one, 64 in the 32-bit ones), mono and stereo; every
// profile takes it from 72 frames on. Where the stroke is coded from, a
// source of another rate is resampled to 35002 Hz (a short loop tuned to a
// whole number of frames) and the second start rounded to the nearest frame.
TEST(StrokeEncoder, ASecondStartIsTakenAtTheStartOrPastTheLeastSegment)
{
    const int frames[] = {0, 31, 32, 63, 64, 71, 72};
    const struct {
        const SCoderProfile* profile;
        bool taken[7];
    } rows[] = {
        {&PROFILE_DEFAULT, {true, false, true, true, true, true, true}},
        {&PROFILE_24, {true, false, false, false, false, false, true}},
        {&PROFILE_32_KIND3, {true, false, false, false, true, true, true}},
        {&PROFILE_32_KIND4, {true, false, false, false, true, true, true}},
    };
    for (const auto& row : rows) {
        for (int channels : {1, 2}) {
            for (size_t i = 0; i < std::size(frames); ++i) {
                SCOPED_TRACE(testing::Message()
                             << "profile " << row.profile->id << " (" << row.profile->wordBits << " bits), "
                             << channels << " channels, " << frames[i] << " frames");
                EXPECT_EQ(row.profile->TakesSecondStart(frames[i] * channels, channels), row.taken[i]);
                // The profiles that the encoder codes with: it refuses what the profile does not take.
                if (row.profile == &PROFILE_DEFAULT)
                    continue;
                SCoded coded;
                int refused = -1;
                try {
                    Encode(MakeStroke(MakeSignal(ESignal::Sine, 3000, channels), channels, frames[i], 2000,
                                      true),
                           *row.profile, coded);
                } catch (CSmpEncode::EException e) {
                    refused = static_cast<int>(e);
                }
                EXPECT_EQ(refused, row.taken[i] ? -1 : static_cast<int>(CSmpEncode::INVALID_LOOP));
            }
        }
    }
    // Every profile: at the start, or 72 frames after it at the least.
    for (const auto& [codedFrames, taken] : std::vector<std::pair<double, bool>>{{0, true},
                                                                                 {1, false},
                                                                                 {63, false},
                                                                                 {64, false},
                                                                                 {71, false},
                                                                                 {72, true},
                                                                                 {1e12, true},
                                                                                 {-1, false}})
        EXPECT_EQ(TakesSecondStart(codedFrames), taken) << codedFrames;
    EXPECT_FALSE(TakesSecondStart(std::numeric_limits<double>::quiet_NaN()));

    // Frames at 35002 Hz, worked by hand: x source frames at a rate r are
    // x x 35002 / r coder frames, rounded; with a short loop of S frames
    // tuned to n = S x 35002 / r rounded, x x n / S.
    const struct {
        double frames, rate, shortLoop, coded;
    } coded[] = {
        {99, 48000, 0, 72},   // 72.19
        {98, 48000, 0, 71},   // 71.46
        {197, 96000, 0, 72},  // 71.83
        {196, 96000, 0, 71},  // 71.46
        {91, 44100, 0, 72},   // 72.23
        {90, 44100, 0, 71},   // 71.43
        {92, 44100, 0, 73},   // 73.02
        {91, 44100, 100, 72}, // n = 79 (79.37): 71.89
        {90, 44100, 100, 71}, // 71.1
        {92, 44100, 3, 61},   // n = 2 (2.38): 61.33
        {101, 48000, 0, 74},  // 73.65
        {71.6, 0, 0, 72},     // no rate: the frames as they are
        {0, 48000, 0, 0},
    };
    for (const auto& c : coded)
        EXPECT_EQ(CodedFrame(c.frames, c.rate, c.shortLoop), c.coded)
            << c.frames << " frames at " << c.rate << " Hz, a short loop of " << c.shortLoop;
    // The least whole number of source frames that codes 72 frames or more:
    // N with N / (source frames a coded frame) at least 71.5.
    const struct {
        double rate, shortLoop, least;
    } least[] = {
        {44100, 0, 91},    // 71.5 x 44100 / 35002 = 90.08
        {48000, 0, 99},    // 98.05
        {96000, 0, 197},   // 196.10
        {192000, 0, 393},  // 392.21
        {44100, 100, 91},  // n = 79: 71.5 x 100 / 79 = 90.51
        {48000, 100, 98},  // n = 73 (72.92): 97.95
        {44100, 3, 108},   // n = 2 (2.38): 107.25
        {96000, 6.8, 244}, // n = 2 (2.48): 243.1
        {0, 0, 72},        // no rate: the frames as they are, 71.5
    };
    for (const auto& l : least)
        EXPECT_EQ(LeastSecondStart(l.rate, l.shortLoop), l.least)
            << l.rate << " Hz, a short loop of " << l.shortLoop;

    // 100 frames at 44.1 kHz are 79.37 at 35002 Hz: read at 35002 x 79 / 79.37 Hz.
    EXPECT_NEAR(ShortLoopTunedRate(44100, 35002, 100), 34839, 1e-6);
    // Half a frame or less at 35002 Hz, none, or no rate: untuned.
    EXPECT_EQ(ShortLoopTunedRate(44100, 35002, 0.6), 35002);
    EXPECT_EQ(ShortLoopTunedRate(44100, 35002, 0), 35002);
    EXPECT_EQ(ShortLoopTunedRate(0, 35002, 100), 35002);
}

TEST(StrokeEncoder, EmptyStrokeHasOnlyTheEndHeader)
{
    SCoded coded;
    Encode(MakeStroke({}, 2, 0, 0, true), PROFILE_32_KIND4, coded);
    EXPECT_EQ(4u, coded.data.GetSize());
    EXPECT_EQ(0, coded.layout.loopEnd);
    coded.data.Seek(0);
    EXPECT_TRUE(IsEndOfStroke(ReadBlockHeader(PROFILE_32_KIND4, coded.data)));
}

TEST(StrokeEncoder, RatioThresholdsAreExactFractions)
{
    // 32 mono samples at width 14 take 14 words: 32 / 15 meets the kind-3 threshold exactly.
    const std::int64_t words = CountWords(PROFILE_32_KIND3, 14, 32, 1);
    EXPECT_EQ(14, words);
    EXPECT_FALSE(RatioBelow(32, words, PROFILE_32_KIND3.ratioMono));
    EXPECT_FALSE(RatioAbove(32, words, PROFILE_32_KIND3.ratioMono));
    EXPECT_TRUE(RatioBelow(32, 15, PROFILE_32_KIND3.ratioMono));
    EXPECT_FALSE(RatioBelow(24, CountWords(PROFILE_24, 14, 24, 1), PROFILE_24.ratioMono)); // 24/15 = 8/5
    EXPECT_TRUE(RatioBelow(24, CountWords(PROFILE_24, 15, 24, 1), PROFILE_24.ratioMono));
    EXPECT_FALSE(RatioBelow(78, 36, PROFILE_32_KIND4.ratioStereo));
    EXPECT_TRUE(RatioBelow(77, 36, PROFILE_32_KIND4.ratioStereo));
    EXPECT_FALSE(RatioBelow(39, 18, PROFILE_32_KIND4.ratioMono));
}

namespace {
class CRecordingProgress : public CProgress {
public:
    void SetPercent(int percent) override { percents.push_back(percent); }
    void SetText(const wxString& text) override { texts += text.ToStdString(); }
    std::vector<int> percents;
    std::string texts;
};
} // namespace

TEST(StrokeEncoder, ReportsProgressTextsAndStatistics)
{
    CRecordingProgress progress;
    SCoded coded;
    const SStroke s = MakeStroke(MakeSignal(ESignal::Sine, 4000, 2), 2, 500, 2000, true);
    Encode(s, PROFILE_32_KIND4, coded, &progress);
    ASSERT_FALSE(progress.percents.empty());
    EXPECT_EQ(0, progress.percents.front());
    EXPECT_EQ(100, progress.percents.back());
    EXPECT_NE(std::string::npos, progress.texts.find("[1] Segment 2 ======"));
    EXPECT_NE(std::string::npos, progress.texts.find("[1] Expand Analyze -> "));
    EXPECT_EQ(static_cast<std::int32_t>(coded.data.GetSize()), progress.GetOutputBytes());
    EXPECT_EQ(4000 * 2 * 2, progress.GetInputBytes());
    EXPECT_LT(progress.GetLowestRatio(), progress.GetHighestRatio());
    EXPECT_EQ(coded.layout.peak, s.samples.empty() ? 0 : (MakeStream(s)->GetInfo().m_peak >> 2));
}

namespace {
// Mono units of noise filling exactly `width` bits at order 0 (wider at every higher order).
void AppendUnits(std::vector<std::int32_t>& x, int units, int unit, int width, std::mt19937& rng)
{
    const std::int32_t low = -(1 << (width - 1));
    std::uniform_int_distribution<std::int32_t> pick(low, -low - 1);
    for (int u = 0; u < units; ++u) {
        for (int i = 0; i < unit; ++i)
            x.push_back(i == unit / 2 ? low : pick(rng));
    }
}
} // namespace

TEST(StrokeEncoder, ABlockIsSplitWhenHalfItsCountMeetsTheRatio)
{
    // The loop segment holds an independent unit and a loud three-unit block at
    // width 14, then quieter blocks that leave its coded length one word short of
    // the granule. Half the loud block lies above the ratio threshold, so it is
    // split into one unit (exactly on the threshold) and two.
    struct SCase {
        const SCoderProfile* profile;
        std::vector<std::pair<int, int>> filler;   // units, width
        std::vector<std::pair<int, int>> expected; // count, width of the loop's blocks
    };
    const SCase cases[] = {
        {&PROFILE_32_KIND3, {{1, 4}}, {{32, 14}, {32, 14}, {64, 14}, {32, 4}}},
        {&PROFILE_24, {{5, 10}, {4, 4}}, {{24, 14}, {24, 14}, {48, 14}, {120, 10}, {96, 4}}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.profile->id);
        const int unit = c.profile->blockUnit;
        std::mt19937 rng(11);
        std::vector<std::int32_t> loop;
        AppendUnits(loop, 4, unit, 14, rng);
        for (auto [units, width] : c.filler)
            AppendUnits(loop, units, unit, width, rng);
        // The loop segment reads from five samples after the loop start and wraps at the end.
        const int loopStart = 91;
        const int n = static_cast<int>(loop.size());
        std::vector<std::int32_t> x;
        AppendUnits(x, 4, unit, 14, rng);
        x.resize(loopStart + n);
        for (int i = 0; i < n; ++i)
            x[loopStart + (5 + i) % n] = loop[i];
        const SStroke s = MakeStroke(x, 1, 0, loopStart, true);
        CheckStroke(s, *c.profile, "split");
        SCoded coded;
        Encode(s, *c.profile, coded);
        EXPECT_EQ(0, coded.plan.loopRepeats);
        EXPECT_EQ(14, coded.targetBits);
        std::vector<std::pair<int, int>> blocks;
        for (std::size_t i = coded.plan.firstBlock[2]; i < coded.plan.blocks.size(); ++i)
            blocks.emplace_back(coded.plan.blocks[i].count, coded.plan.blocks[i].width);
        EXPECT_EQ(c.expected, blocks);
    }
}
