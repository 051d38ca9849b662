// Filter elements: coefficients of the cookbook formulas, responses against
// the analytic response, the time-varying band, the start-DC remover, the
// stereo matrix and the rule that negative frames pass untouched.
#include <numbers>
#include <cmath>
#include <complex>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "audio/filter_elements.h"

using namespace VAudio;

namespace {


// |H(e^jw)| of a biquad's float coefficients.
double Magnitude(const CBiquadBase& f, double freq)
{
    // The response is the transfer function taken on the unit circle, with z1 as a delay of one
    // frame and z2 of two. The denominator starts with a plain 1.0 since the coefficients are
    // already divided by A0.
    const std::complex<double> z1 = std::polar(1.0, -2 * std::numbers::pi * freq / f.GetRate());
    const std::complex<double> z2 = z1 * z1;
    const std::complex<double> num = double(f.B0()) + double(f.B1()) * z1 + double(f.B2()) * z2;
    const std::complex<double> den = 1.0 + double(f.A1()) * z1 + double(f.A2()) * z2;
    return std::abs(num / den);
}

// Amplitude of the steady-state output for a sine through the element.
double MeasuredGain(CElement& e, double rate, double freq)
{
    const int n = static_cast<int>(rate); // one second: the transient has died out
    double peakIn = 0.0;
    double sumOut = 0.0;
    double sumIn = 0.0;
    for (int i = 0; i < n; ++i) {
        const float s = static_cast<float>(0.25 * std::sin(2 * std::numbers::pi * freq * i / rate));
        float pair[2] = {s, s};
        e.Process(i, pair);
        // Only the second half counts, which keeps the settling of the filter out of both sums.
        // The square root of the energy ratio is the amplitude ratio, here of the left channel
        // only.
        if (i >= n / 2) {
            sumOut += double(pair[0]) * pair[0];
            sumIn += double(s) * s;
        }
        peakIn = std::max(peakIn, std::abs(double(s)));
    }
    return std::sqrt(sumOut / sumIn);
}

} // namespace

TEST(FilterElements, PeakingCoefficientsFollowTheCookbookFormulas)
{
    struct SCase {
        double rate, freq, gain, q;
    };
    for (const SCase& c :
         {SCase{35002, 1000, 6, 0.7}, SCase{44100, 250, -12, 2}, SCase{48000, 8000, 3, 0.5}}) {
        const CBand band(c.rate, c.freq, c.gain, c.q);
        const double w0 = 2 * std::numbers::pi * c.freq / c.rate;
        // The square root of the linear gain, hence 40 and not 20: at the centre frequency the
        // response is a * a. For 6 dB, a is about 1.413 and a * a about 1.995.
        const double a = std::pow(10.0, c.gain / 40);
        const double alpha = std::sin(w0) / (2 * c.q);
        // The formula's a0, by which the other coefficients are divided; that leaves A0 at 1.
        const double n = 1 + alpha / a;
        EXPECT_FLOAT_EQ(band.A0(), 1.0f);
        EXPECT_NEAR(band.B0(), (1 + alpha * a) / n, 1e-6);
        EXPECT_NEAR(band.B1(), -2 * std::cos(w0) / n, 1e-6);
        EXPECT_EQ(band.B1(), band.A1());
        EXPECT_NEAR(band.B2(), (1 - alpha * a) / n, 1e-6);
        EXPECT_NEAR(band.A2(), (1 - alpha / a) / n, 1e-6);
    }
}

TEST(FilterElements, CutCoefficientsFollowTheCookbookFormulasWithQHalf)
{
    const double rate = 35002;
    const double w0 = 2 * std::numbers::pi * 120 / rate;
    // This is sin(w0) / (2 * Q) with Q = 1/2, so the divisor is 1 and drops out.
    const double alpha = std::sin(w0);
    const double n = 1 + alpha;
    const CLowCut cut(rate, 120);
    EXPECT_NEAR(cut.B0(), (1 + std::cos(w0)) / (2 * n), 1e-6);
    EXPECT_EQ(cut.B0(), cut.B2());
    EXPECT_NEAR(cut.B1(), -(1 + std::cos(w0)) / n, 1e-6);
    EXPECT_NEAR(cut.A1(), -2 * std::cos(w0) / n, 1e-6);
    EXPECT_NEAR(cut.A2(), (1 - alpha) / n, 1e-6);
    const double w1 = 2 * std::numbers::pi * 5000 / rate;
    const double n1 = 1 + std::sin(w1);
    const CLowpass lp(rate, 5000);
    EXPECT_NEAR(lp.B0(), (1 - std::cos(w1)) / (2 * n1), 1e-6);
    EXPECT_NEAR(lp.B1(), (1 - std::cos(w1)) / n1, 1e-6);
    EXPECT_NEAR(lp.A2(), (1 - std::sin(w1)) / n1, 1e-6);
}

TEST(FilterElements, BiquadResponseMatchesTheAnalyticResponse)
{
    const double rate = 35002;
    std::vector<std::unique_ptr<CBiquadBase>> filters;
    filters.push_back(std::make_unique<CBand>(rate, 1000, 12, 1.0));
    filters.push_back(std::make_unique<CLowCut>(rate, 500));
    filters.push_back(std::make_unique<CLowpass>(rate, 3000));
    for (auto& f : filters)
        for (double freq : {100.0, 500.0, 1000.0, 3000.0, 8000.0}) {
            // The frames start at 0 again for each frequency, so the state left by the tone before
            // must not run into this one.
            f->ResetState();
            const double expected = Magnitude(*f, freq);
            EXPECT_NEAR(MeasuredGain(*f, rate, freq), expected, 0.01 * expected + 1e-4) << freq << " Hz";
        }
    // Known points: the peak of the band, and -6 dB at the cut-off of a cut.
    EXPECT_NEAR(20 * std::log10(Magnitude(*filters[0], 1000)), 12.0, 0.01);
    // With Q = 1/2 the gain of either cut at its cut-off is Q itself: 20 * log10(0.5) = -6.02 dB.
    EXPECT_NEAR(20 * std::log10(Magnitude(*filters[1], 500)), -6.02, 0.05);
    EXPECT_NEAR(20 * std::log10(Magnitude(*filters[2], 3000)), -6.02, 0.05);
}

// At 0 dB the factor a is 1, so alpha * a equals alpha / a and the numerator matches the
// denominator: the response is 1 at every frequency. The samples get a tolerance, as the recursion
// may round.
TEST(FilterElements, PeakingBandOfZeroGainPassesTheSignal)
{
    CBand band(44100, 1000, 0, 0.7);
    EXPECT_EQ(band.B0(), 1.0f);
    EXPECT_EQ(band.B1(), band.A1());
    EXPECT_EQ(band.B2(), band.A2());
    for (int i = 0; i < 100; ++i) {
        const float s = static_cast<float>(std::sin(i * 0.3));
        float pair[2] = {s, -s};
        band.Process(i, pair);
        EXPECT_NEAR(pair[0], s, 1e-5);
        EXPECT_NEAR(pair[1], -s, 1e-5);
    }
}

TEST(FilterElements, TimeVaryingBandRampsItsGainUpAndDown)
{
    const double rate = 1000;
    // Attack and decay of 0 s put the decay end at frame 0, so no frame is filtered in spite of
    // the 12 dB. The loop starts at -2 to take in both sides of frame 0.
    CBandTimeVaryingGain none(rate, 100, 12, 1, 0, 0);
    for (int i = -2; i < 50; ++i) {
        float pair[2] = {0.5f, -0.25f};
        none.Process(i, pair);
        EXPECT_EQ(pair[0], 0.5f);
        EXPECT_EQ(pair[1], -0.25f);
    }

    // The times are seconds, and the decay counts from the attack end: 0.1 * 1000 = 100 and 100 +
    // 0.2 * 1000 = 300.
    CBandTimeVaryingGain band(rate, 100, 12, 1, 0.1, 0.2); // attack end 100, decay end 300
    EXPECT_EQ(band.GetAttackEnd(), 100);
    EXPECT_EQ(band.GetDecayEnd(), 300);
    const CBand full(rate, 100, 12, 1);
    for (int i = 0; i < 300; ++i) {
        float pair[2] = {0.1f, 0.1f};
        band.Process(i, pair);
        // The coefficients move with the ramp, so they have to be read right after frame 100 is
        // processed; a frame later the decay has begun.
        if (i == 100) {
            // The attack end has the full gain.
            EXPECT_EQ(band.B0(), full.B0());
            EXPECT_EQ(band.A2(), full.A2());
        }
    }
    // From the decay end on the band passes frames unchanged.
    for (int i = 300; i < 310; ++i) {
        float pair[2] = {0.7f, -0.7f};
        band.Process(i, pair);
        EXPECT_EQ(pair[0], 0.7f);
        EXPECT_EQ(pair[1], -0.7f);
    }
}

TEST(FilterElements, StartDcRemoverFadesItsCorrectionOver11000Frames)
{
    // On a constant input the output is c * i / 11000: 0 at frame 0, 0.2 at 5500, and c unchanged
    // from 11000 on. The right channel carries the opposite sign, so a correction shared by both
    // channels would show.
    CStartDCRemover r;
    const float c = 0.4f;
    std::vector<float> left(12000);
    for (int i = 0; i < 12000; ++i) {
        float pair[2] = {c, -c};
        r.Process(i, pair);
        left[i] = pair[0];
        EXPECT_FLOAT_EQ(pair[1], -pair[0]);
    }
    EXPECT_EQ(left[0], 0.0f);
    EXPECT_NEAR(left[5500], c * 0.5f, 1e-6);
    EXPECT_NEAR(left[10999], c * 10999.0f / 11000.0f, 1e-6);
    EXPECT_EQ(left[11000], c);
    EXPECT_EQ(left[11999], c);
}

TEST(FilterElements, StereoImagingAppliesItsMatrix)
{
    CStereoImaging identity(1, 0, 0, 1);
    float pair[2] = {0.3f, -0.6f};
    identity.Process(5, pair);
    EXPECT_EQ(pair[0], 0.3f);
    EXPECT_EQ(pair[1], -0.6f);
    CStereoImaging swap(0.5, 0.25, 2, -1);
    // The arguments run left from left, left from right, right from left, right from right. Both
    // sums need the incoming pair: right is 2 * 0.3 + 0.6 = 1.2, but would be about 0.6 if it read
    // a left value already overwritten with 0.15 - 0.15 = 0.
    swap.Process(0, pair);
    EXPECT_FLOAT_EQ(pair[0], 0.3f * 0.5f + -0.6f * 0.25f);
    EXPECT_FLOAT_EQ(pair[1], 0.3f * 2 + 0.6f);
}

TEST(FilterElements, NegativeFramesPassEveryElementUnchanged)
{
    // A new kind of element is held to the rule only once it is added here.
    std::vector<std::unique_ptr<CElement>> all;
    all.push_back(std::make_unique<CBand>(35002, 1000, 6, 1));
    all.push_back(std::make_unique<CBandTimeVaryingGain>(35002, 1000, 6, 1, 0.1, 0.1));
    all.push_back(std::make_unique<CLowCut>(35002, 200));
    all.push_back(std::make_unique<CDynamicLowCut>(35002, 200, 0.5));
    all.push_back(std::make_unique<CLowpass>(35002, 2000));
    all.push_back(std::make_unique<CDynamicLowPass>(35002, 0.1, 8000, 1, 2000, 500, 1));
    all.push_back(std::make_unique<CStartDCRemover>());
    all.push_back(std::make_unique<CStereoImaging>(0.5, 0.5, 0.5, 0.5));
    for (auto& e : all) {
        for (int i = -100; i < 0; ++i) {
            float pair[2] = {0.9f, -0.3f};
            e->Process(i, pair);
            ASSERT_EQ(pair[0], 0.9f);
            ASSERT_EQ(pair[1], -0.3f);
        }
        // Nothing of the negative frames reached the state: frame 0 of an
        // element and of its fresh clone agree.
        auto clone = e->Clone();
        float a[2] = {0.2f, 0.1f};
        float b[2] = {0.2f, 0.1f};
        e->Process(0, a);
        clone->Process(0, b);
        EXPECT_EQ(a[0], b[0]);
        EXPECT_EQ(a[1], b[1]);
    }
}

TEST(FilterElements, SweptFiltersReachTheirTargets)
{
    CDynamicLowCut cut(1000, 400, 0.5); // 500 glide frames from 5 Hz
    const CLowCut target(1000, 400);
    // The loop includes frame 500, the end of the glide (0.5 s * 1000 Hz). After it the
    // coefficients must equal those of a fixed cut at 400 Hz exactly, not just closely.
    for (int i = 0; i <= 500; ++i) {
        float pair[2] = {0.1f, 0.1f};
        cut.Process(i, pair);
    }
    EXPECT_EQ(cut.B0(), target.B0());
    EXPECT_EQ(cut.A1(), target.A1());

    // Hold-off 100 frames, then 0.75 s from 400 down to 100 Hz and 0.25 s on to 50 Hz.
    CDynamicLowPass lp(1000, 0.1, 400, 1.0, 100, 50, 1);
    // The hold-off of 0.1 s is 100 frames and the first leg of 0.75 s is 750, so frame 850 is the
    // one that reaches 100 Hz. The second leg adds 250 and ends at 1100.
    for (int i = 0; i <= 100 + 750; ++i) {
        float pair[2] = {0.1f, 0.1f};
        lp.Process(i, pair);
    }
    EXPECT_NEAR(lp.GetCurrentFrequency(), 100.0, 1e-6);
    for (int i = 851; i <= 1100; ++i) {
        float pair[2] = {0.1f, 0.1f};
        lp.Process(i, pair);
    }
    EXPECT_NEAR(lp.GetCurrentFrequency(), 50.0, 1e-6);
}
