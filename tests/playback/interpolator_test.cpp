// The windowed-sinc interpolator of the playback elements: its kernel, its
// output against the interpolation sum written out directly, and the reads it
// makes of its source (each frame once, in order, never more than the work
// buffer holds, however large the block or the ratio).
#include <cmath>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "audio/audio_data.h"
#include "audio/playback_element.h"

using namespace VAudio;

namespace {

using Signal = std::function<float(int frame, int channel)>;

// A source that produces signal(frame) and records every read.
class CSignalSource : public CAData {
public:
    CSignalSource(Signal signal, int values) : m_signal(std::move(signal)), m_values(values) {}

    int Begin(int, int frame) override
    {
        m_position = frame;
        return m_values == 2 ? kSelectBoth : kSelectFirst;
    }
    int Read(int count, float* out) override
    {
        reads.push_back({m_position, count});
        for (int i = 0; i < count; ++i)
            for (int c = 0; c < m_values; ++c)
                out[i * m_values + c] = m_position + i < endFrame ? m_signal(m_position + i, c) : 0.0f;
        m_position += count;
        return m_position > endFrame ? kReadPlayEnded : kReadOk;
    }
    int Advance(double, float*, float*) override { return kReadOk; }
    int GetBeginFrame() const override { return 0; }
    int GetEndFrame() const override { return endFrame; }
    double GetRate() const override { return 35002.0; }
    int GetChannels() const override { return m_values; }
    int GetFramesPerCycle() const override { return 0; }
    float GetPeak() override { return 1.0f; }
    float GetPeakOfRange(const int[2]) override { return 1.0f; }
    int ToFrame(double p) const override { return static_cast<int>(p); }
    double ToSourcePosition(int f) const override { return f; }

    struct SRead {
        int from;
        int count;
    };
    std::vector<SRead> reads;
    int endFrame = 1 << 30;

private:
    Signal m_signal;
    int m_values;
    int m_position = 0;
};

float Wave(int k, int c)
{
    return static_cast<float>(0.6 * std::sin(0.037 * k + c) + 0.3 * std::cos(0.0071 * k * (c + 1)));
}

// The interpolation sum at position p over x (silent before frame 0), in the
// order the interpolator adds.
std::pair<float, float> Expected(double p, const Signal& x)
{
    const float* h = CSincInterpolator::Kernel();
    const int i = static_cast<int>(p);
    const int g = static_cast<int>((p - i) * 512);
    auto at = [&](int k, int c) { return k < 0 ? 0.0f : x(k, c); };
    float l = 0.0f, r = 0.0f;
    for (int m = 0; m < 15; ++m) {
        l += h[512 - g + 512 * m] * at(i + 1 + m, 0);
        r += h[512 - g + 512 * m] * at(i + 1 + m, 1);
    }
    for (int m = 0; m < 15; ++m) {
        l += h[g + 512 * m] * at(i - m, 0);
        r += h[g + 512 * m] * at(i - m, 1);
    }
    return {l, r};
}

double KaiserSincRef(double d)
{
    auto i0 = [](double x) {
        double s = 1, t = 1;
        for (int k = 1; k < 100; ++k) {
            t *= x * x / 4 / (double(k) * k);
            s += t;
        }
        return s;
    };
    const double fc = 0.827748;
    const double x = fc * d;
    const double sinc = x == 0 ? 1.0 : std::sin(M_PI * x) / (M_PI * x);
    return fc * sinc * i0(8 * std::sqrt(std::max(0.0, 1 - (d / 15) * (d / 15)))) / i0(8);
}

} // namespace

TEST(SincKernel, HasTheTellingValuesAndUnityGainAtEveryPhase)
{
    const float* h = CSincInterpolator::Kernel();
    EXPECT_NEAR(h[0], 0.827748, 1e-6);
    // The window-and-sinc formula gives 0.161261 and -0.131460 at distances 1
    // and 2; the figures usually quoted (0.161347, -0.131508) are a little
    // off. The formula is what plays.
    EXPECT_NEAR(h[512], 0.161347, 1e-4);
    EXPECT_NEAR(h[1024], -0.131508, 1e-4);
    EXPECT_NEAR(h[512], KaiserSincRef(1.0), 1e-7);
    EXPECT_NEAR(h[1024], KaiserSincRef(2.0), 1e-7);
    // The window's value at the half-width is I0(0) / I0(8), not zero: the
    // last entry follows the formula and is negligible.
    EXPECT_NEAR(h[7680], KaiserSincRef(15.0), 1e-9);
    EXPECT_LT(std::fabs(h[7680]), 1e-4);
    for (int i : {1, 100, 511, 2048, 3333, 7000})
        EXPECT_NEAR(h[i], KaiserSincRef(i / 512.0), 1e-7) << i;
    for (int g = 0; g < 512; ++g) {
        double sum = 0;
        for (int m = 0; m < 15; ++m)
            sum += double(h[512 - g + 512 * m]) + h[g + 512 * m];
        ASSERT_NEAR(sum, 1.0, 1e-4) << "phase " << g;
    }
}

TEST(SincInterpolator, RatioOneAtPhaseZeroFiltersRatherThanCopies)
{
    // An impulse at frame 20: output frame k is h(|k - 20|), not the impulse itself.
    Signal impulse = [](int k, int) { return k == 20 ? 1.0f : 0.0f; };
    CSignalSource source(impulse, 2);
    CSincInterpolator interp(source, 2);
    std::vector<float> out(2 * 40);
    interp.Render(out.data(), 40, 1.0);
    const float* h = CSincInterpolator::Kernel();
    // 15 taps on each side: distance 15 is reached on the right-hand side only.
    for (int k = 0; k < 40; ++k) {
        const int d = std::abs(k - 20);
        EXPECT_FLOAT_EQ(out[2 * k], d < 15 || k == 5 ? h[512 * d] : 0.0f) << k;
    }
    EXPECT_FLOAT_EQ(out[40], 0.827748f);
}

struct SBlockCase {
    double ratio;
    std::vector<int> blocks;
};

// Exactly representable ratios keep every position exact, so the output can
// be compared with the sum itself, frame for frame.
TEST(SincInterpolator, MatchesTheInterpolationSumForAnyRatioAndBlockSize)
{
    const std::vector<SBlockCase> cases = {
        {1.0, {1, 2, 15, 16, 31, 4096, 777}},
        {0.75, {4096, 4096, 100}},
        {1.5, {3000, 5000, 64}}, // 3000 x 1.5 + 31 > 4096: split into passes
        {2.5, {20000}},          // a host-sized block
        {40.0, {4096, 1, 129}},  // 4096 x 40 source frames for one block
        {63.5, {1000}},
        {200.0, {50}}, // beyond the largest ratio: played at 64
    };
    for (const SBlockCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "ratio " << c.ratio);
        CSignalSource source(Wave, 2);
        CSincInterpolator interp(source, 2);
        double p = 0.0;
        for (int n : c.blocks) {
            std::vector<float> out(2 * static_cast<size_t>(n) + 2, 99.0f);
            EXPECT_EQ(interp.Render(out.data(), n, c.ratio), kReadOk);
            const double ratio = std::min(c.ratio, CSincInterpolator::kMaxRatio);
            for (int j = 0; j < n; ++j) {
                const auto [l, r] = Expected(p + j * ratio, Wave);
                ASSERT_NEAR(out[2 * j], l, 2e-6) << "frame " << j;
                ASSERT_NEAR(out[2 * j + 1], r, 2e-6) << "frame " << j;
            }
            EXPECT_EQ(out[2 * n], 99.0f) << "wrote past the block";
            p += n * ratio;
            EXPECT_DOUBLE_EQ(interp.GetPosition(), p);
        }
        // Each frame read once, in order, in reads that fit the work buffer.
        int next = 0;
        for (const auto& r : source.reads) {
            EXPECT_EQ(r.from, next);
            EXPECT_GT(r.count, 0);
            EXPECT_LE(r.count, CSincInterpolator::kBufferFrames - 15);
            next = r.from + r.count;
        }
        EXPECT_GE(next, static_cast<int>(p) + 15);
    }
}

TEST(SincInterpolator, EveryPassFitsTheWorkBufferAtAnyPositionAndRatio)
{
    for (double ratio : {0.0, 1e-3, 0.729208, 1.0, 1.999, 7.77, 63.99, 64.0})
        for (double position : {0.0, 0.5, 14.99, 15.0, 1e6 + 0.999}) {
            const int n = CSincInterpolator::FramesPerPass(position, ratio);
            ASSERT_GE(n, 1);
            EXPECT_GE(n, ratio > 0 ? std::min(4096, int(4064 / ratio)) - 1 : 4096);
            const double span = std::ceil(position + n * ratio) - std::floor(position) + 31;
            EXPECT_LE(span, 4096) << ratio << " " << position;
        }
}

TEST(SincInterpolator, IrregularRatioReadsInOrderAndStaysClose)
{
    CSignalSource source(Wave, 2);
    CSincInterpolator interp(source, 2);
    const double ratio = 35002.0 / 48000.0 * 1.0594630943592953;
    double p = 0.0;
    for (int block : {256, 4096, 10000, 1, 3}) {
        std::vector<float> out(2 * static_cast<size_t>(block));
        interp.Render(out.data(), block, ratio);
        for (int j = 0; j < block; j += 97) {
            const auto [l, r] = Expected(p + j * ratio, Wave);
            EXPECT_NEAR(out[2 * j], l, 1e-3);
            EXPECT_NEAR(out[2 * j + 1], r, 1e-3);
        }
        p = interp.GetPosition();
    }
    int next = 0;
    for (const auto& r : source.reads) {
        ASSERT_EQ(r.from, next);
        ASSERT_LE(r.count, CSincInterpolator::kBufferFrames);
        next += r.count;
    }
}

TEST(SincInterpolator, MonoSourcePlaysOnBothChannels)
{
    Signal mono = [](int k, int) { return Wave(k, 0); };
    CSignalSource source(mono, 1);
    CSincInterpolator interp(source, 1);
    std::vector<float> out(2 * 5000);
    interp.Render(out.data(), 5000, 1.25);
    for (int j = 0; j < 5000; ++j) {
        const auto [l, r] = Expected(j * 1.25, mono);
        ASSERT_NEAR(out[2 * j], l, 2e-6);
        ASSERT_EQ(out[2 * j], out[2 * j + 1]);
    }
}

TEST(SincInterpolator, NewPositionStartsWithoutHistoryAtItsFirstFrame)
{
    // Placed at 100.25: the source must deliver index 85 next, and the
    // output is the sum around 100.25 with no history needed.
    CSignalSource source(Wave, 2);
    CSincInterpolator interp(source, 2);
    interp.SetPosition(100.25);
    EXPECT_FALSE(interp.HasHistory());
    EXPECT_EQ(interp.NextReadIndex(), 85);
    source.Begin(-1, 85);
    std::vector<float> out(2 * 300);
    interp.Render(out.data(), 300, 1.0);
    for (int j = 0; j < 300; ++j) {
        const auto [l, r] = Expected(100.25 + j, Wave);
        ASSERT_NEAR(out[2 * j], l, 2e-6);
        ASSERT_NEAR(out[2 * j + 1], r, 2e-6);
    }
    ASSERT_FALSE(source.reads.empty());
    EXPECT_EQ(source.reads.front().from, 85);
    // Near the start the frames before index 0 are silence, not read.
    CSignalSource early(Wave, 2);
    CSincInterpolator start(early, 2);
    start.SetPosition(4.0);
    EXPECT_EQ(start.NextReadIndex(), 0);
    start.Render(out.data(), 10, 1.0);
    EXPECT_EQ(early.reads.front().from, 0);
    EXPECT_NEAR(out[0], Expected(4.0, Wave).first, 2e-6);
}

TEST(SincInterpolator, ReportsTheEndOfTheSourceFromAnyPass)
{
    CSignalSource source(Wave, 2);
    source.endFrame = 3000;
    CSincInterpolator interp(source, 2);
    std::vector<float> out(2 * 10000);
    // The end falls in the first of several passes: still reported.
    EXPECT_EQ(interp.Render(out.data(), 10000, 2.0), kReadPlayEnded);
}
