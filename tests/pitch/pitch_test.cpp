// Pitch estimation: a table of tones from A0 to C8 at 44100 and 48000 Hz,
// silence and noise, file regions with early ends and short sounds, stroke
// estimates through the pitch cache, and the cache's matching rules.
#include <algorithm>
#include <cstring>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "../audio/audio_fixture.h"
#include "audio/audio_file.h"
#include "audio/pitch_estimate.h"
#include "kestor/audiofile/audio_file_reader.h"
#include "tones.h"

using namespace VAudio;
using namespace PitchTones;
namespace SP = Project::StrokeParam;

namespace {

struct SToneCase {
    EWave wave;
    double rate;
    int key;
};

std::vector<SToneCase> ToneTable()
{
    std::vector<SToneCase> cases;
    for (double rate : {44100.0, 48000.0})
        for (EWave wave : {EWave::kSine, EWave::kSaw, EWave::kPluck, EWave::kMissingFundamental}) {
            // Above D#6 a tone without its fundamental keeps fewer than two
            // harmonics below 5000 Hz, the top of the analysed band.
            const int top = wave == EWave::kMissingFundamental ? 87 : 108;
            for (int key = 21; key < top; key += 4)
                cases.push_back({wave, rate, key});
            cases.push_back({wave, rate, top});
        }
    return cases;
}

} // namespace

class PitchToneTest : public ::testing::TestWithParam<SToneCase> {};

// Every tone lands within a few cents of its true pitch (one lag step of the
// autocorrelation, or one spectral bin where that is finer), never an octave
// off, with a clarity the importer accepts.
TEST_P(PitchToneTest, EstimatesTheFundamental)
{
    const SToneCase c = GetParam();
    const double truth = KeyFrequency(c.key);
    const int n = PitchWindowLength(c.rate);
    ASSERT_EQ(n, 16384);
    const std::vector<float> tone = Tone(c.wave, truth, c.rate, n);
    const CEstimatePitch r = EstimatePitchOfSamples(c.rate, tone.data(), n);
    EXPECT_NEAR(Cents(r.GetFrequency(), truth), 0.0, 10.0) << r.GetFrequency() << " Hz";
    EXPECT_GE(r.GetClarity(), 0.85f);
    EXPECT_LE(r.GetClarity(), 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Tones, PitchToneTest, ::testing::ValuesIn(ToneTable()),
                         [](const ::testing::TestParamInfo<SToneCase>& info) {
                             return std::string(WaveName(info.param.wave)).substr(0, 4) + "_" +
                                    std::to_string(static_cast<int>(info.param.rate)) + "_key" +
                                    std::to_string(info.param.key);
                         });

TEST(PitchEstimate, WindowLengths)
{
    const std::pair<double, int> table[] = {{35002, 8192},  {44100, 16384}, {48000, 16384},
                                            {96000, 32768}, {0, 0},         {-5, 0}};
    for (const auto& [rate, n] : table)
        EXPECT_EQ(PitchWindowLength(rate), n) << rate;
}

// Silence has no candidate and no lag; noise has no clear period.
TEST(PitchEstimate, SilenceAndNoiseGiveNoPitch)
{
    const int n = 16384;
    const std::vector<float> silence(n, 0.0f);
    const CEstimatePitch s = EstimatePitchOfSamples(44100, silence.data(), n);
    EXPECT_EQ(s.GetFrequency(), 0.0);
    EXPECT_EQ(s.GetClarity(), 0.0f);
    EXPECT_FALSE(s.IsValid());

    std::mt19937 gen(7);
    std::uniform_real_distribution<float> dist(-0.5f, 0.5f);
    for (int round = 0; round < 3; ++round) {
        std::vector<float> noise(n);
        for (float& v : noise)
            v = dist(gen);
        const CEstimatePitch r = EstimatePitchOfSamples(44100, noise.data(), n);
        EXPECT_LT(r.GetClarity(), 0.85f) << r.GetFrequency();
    }
}

// The refinement without a spectral estimate, or with too few samples, is a
// failed measurement: frequency 0, clarity 0, no division.
TEST(PitchEstimate, RefinementWithoutEstimateFails)
{
    const std::vector<float> tone = Tone(EWave::kSine, 440, 44100, 4096);
    for (double f0 : {0.0, -3.0})
        EXPECT_FALSE(refinePitchByAutocorrelation(44100, f0, tone.data(), 4096, 44100.0 / 4096).IsValid());
    EXPECT_FALSE(refinePitchByAutocorrelation(44100, 440, tone.data(), 2, 44100.0 / 2).IsValid());
    // An estimate within one bin of 0 Hz still searches only the stored lags.
    const CEstimatePitch low = refinePitchByAutocorrelation(44100, 5.0, tone.data(), 4096, 44100.0 / 4096);
    EXPECT_GE(low.GetClarity(), 0.0f);
}

namespace {

// The refinement as plain loops: r(0) and every lag's sum in order, in
// single precision; the first lag of the largest sum above -r(0) wins.
CEstimatePitch PlainRefinement(double rate, double f0, const float* x, int n, double w)
{
    if (!(f0 > 0) || n < 4)
        return {};
    const int m = static_cast<int>(std::min<double>(n / 2, std::trunc(5.0 * rate / f0)));
    if (m < 2)
        return {};
    const int shortest = static_cast<int>(rate / std::max(f0 + w, 1.3 * f0));
    const double lowest = std::min(f0 - w, 0.8 * f0);
    const int longest =
        static_cast<int>(std::min<double>(lowest > 0 ? std::trunc(rate / lowest) : m - 1, m - 1));
    float r0 = 0.0f;
    for (int j = 0; j < m; ++j)
        r0 += x[j] * x[j];
    int best = 0;
    float bestR = -r0;
    for (int lag = std::max(shortest, 1); lag <= longest; ++lag) {
        float r = 0.0f;
        for (int j = 0; j < m; ++j)
            r += x[j + lag] * x[j];
        if (r > bestR) {
            bestR = r;
            best = lag;
        }
    }
    if (best == 0 || !(r0 > 0))
        return {};
    double frequency = rate / best;
    const float clarity = std::clamp(bestR / r0 > 0 ? bestR / r0 : 0.0f, 0.0f, 1.0f);
    if (f0 - w > 0 && static_cast<int64_t>(rate / (f0 - w)) == static_cast<int64_t>(rate / (f0 + w)))
        frequency = f0;
    return {frequency, clarity};
}

template <class T> std::uint64_t Bits(T v)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof v);
    return bits;
}

} // namespace

// Low notes test hundreds of lags over thousands of samples: whichever way
// the refinement finds its lag, it is the lag the plain sums pick, with the
// same clarity to the bit. Tones, noise, a square wave and a constant
// (where every lag ties and the first must win), a window holding a NaN or
// samples too large for a float sum, and one so quiet that the products
// fall below the normal range; spectral estimates on the note and off it.
TEST(PitchEstimate, RefinementPicksTheLagOfThePlainSums)
{
    for (double rate : {44100.0, 96000.0}) {
        const int n = PitchWindowLength(rate);
        std::vector<std::pair<std::string, std::vector<float>>> signals;
        for (EWave wave : {EWave::kSine, EWave::kSaw, EWave::kPluck, EWave::kMissingFundamental})
            for (double f : {27.5, 55.0, 98.0})
                signals.push_back(
                    {std::string(WaveName(wave)) + " " + std::to_string(f), Tone(wave, f, rate, n)});
        std::vector<float> noise(static_cast<size_t>(n));
        std::uint32_t seed = 12345;
        for (float& v : noise) {
            seed = seed * 1664525u + 1013904223u;
            v = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
        }
        signals.push_back({"noise", noise});
        std::vector<float> square(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            square[static_cast<size_t>(i)] = (i / 800) % 2 ? 0.5f : -0.5f;
        signals.push_back({"square", square});
        signals.push_back({"constant", std::vector<float>(static_cast<size_t>(n), 0.25f)});
        std::vector<float> withNan = Tone(EWave::kSaw, 30.0, rate, n);
        withNan[static_cast<size_t>(n / 3)] = std::numeric_limits<float>::quiet_NaN();
        signals.push_back({"nan", withNan});
        std::vector<float> huge = Tone(EWave::kSaw, 30.0, rate, n);
        huge[100] = 1e20f;
        signals.push_back({"huge", huge});
        std::vector<float> quiet = Tone(EWave::kPluck, 30.0, rate, n);
        for (float& v : quiet)
            v *= 1e-22f;
        signals.push_back({"quiet", quiet});
        const double w = rate / n;
        for (const auto& [name, x] : signals) {
            const double spectral = spectrumPeakPitch(rate, x.data(), n).first;
            for (double f0 : {spectral, 30.0, 0.93 * spectral, 3.0}) {
                const CEstimatePitch ours = refinePitchByAutocorrelation(rate, f0, x.data(), n, w);
                const CEstimatePitch plain = PlainRefinement(rate, f0, x.data(), n, w);
                EXPECT_EQ(Bits(ours.GetFrequency()), Bits(plain.GetFrequency()))
                    << name << " at " << rate << " Hz, f0 " << f0 << ": " << ours.GetFrequency()
                    << " Hz against " << plain.GetFrequency();
                EXPECT_EQ(Bits(ours.GetClarity()), Bits(plain.GetClarity()))
                    << name << " at " << rate << " Hz, f0 " << f0;
            }
        }
    }
}

// A single strong peak votes once per divisor: the loudest frequency wins.
TEST(PitchEstimate, SinglePeakFallsBackToTheLoudestFrequency)
{
    const int n = 16384;
    const std::vector<float> tone = Tone(EWave::kSine, 1000, 44100, n);
    const auto [f0, w] = spectrumPeakPitch(44100, tone.data(), n);
    EXPECT_DOUBLE_EQ(w, 44100.0 / n);
    EXPECT_NEAR(f0, 1000.0, w);
}

class PitchFileTest : public AudioTest::CAudioTest {
protected:
    std::string Write(const std::string& name, const std::vector<float>& samples, int rate = 44100)
    {
        const std::string path = File(name);
        AudioTest::WriteWav(path, rate, 1, samples);
        return path;
    }
};

// Silence, one second of tone, silence: the onset is found and the window
// taken a quarter second into the sound.
TEST_F(PitchFileTest, RegionOfAFile)
{
    std::vector<float> s(22050, 0.0f);
    const std::vector<float> tone = Tone(EWave::kSaw, 196.0, 44100, 44100);
    s.insert(s.end(), tone.begin(), tone.end());
    s.resize(s.size() + 22050, 0.0f);
    CAudioFileReader file(wxString::FromUTF8(Write("region.wav", s)));
    const CEstimatePitch whole(file, 0, 0, 0);
    EXPECT_NEAR(Cents(whole.GetFrequency(), 196.0), 0.0, 10.0);
    EXPECT_GT(whole.GetClarity(), 0.85f);
    // The same through a skip divisor: the second half holds half a second of tone.
    const CEstimatePitch skipped(file, 0, 0, 2);
    EXPECT_NEAR(Cents(skipped.GetFrequency(), 196.0), 0.0, 10.0);
}

// A sound shorter than the window is measured with half a window ending at
// its end; one shorter than that is no measurement.
TEST_F(PitchFileTest, ShortSounds)
{
    CAudioFileReader shortFile(wxString::FromUTF8(Write("short.wav", Tone(EWave::kSine, 330, 44100, 12000))));
    const CEstimatePitch half(shortFile, 0, 0, 0);
    EXPECT_NEAR(Cents(half.GetFrequency(), 330.0), 0.0, 10.0);

    CAudioFileReader tiny(wxString::FromUTF8(Write("tiny.wav", Tone(EWave::kSine, 330, 44100, 5000))));
    const CEstimatePitch none(tiny, 0, 0, 0);
    EXPECT_EQ(none.GetFrequency(), 0.0);
    EXPECT_EQ(none.GetClarity(), 0.0f);

    // Regions outside the file or turned around.
    EXPECT_FALSE(CEstimatePitch(shortFile, 5000, 100, 0).IsValid());
    EXPECT_FALSE(CEstimatePitch(shortFile, 0, 999999, 0).IsValid());
    EXPECT_FALSE(CEstimatePitch(shortFile, -10, 8000, 0).IsValid());
}

// A long file whose sound ends early (ten quiet blocks): the window ends at
// the sound's end instead of reaching into the silence.
TEST_F(PitchFileTest, SoundEndingEarly)
{
    std::vector<float> s = Tone(EWave::kSaw, 110.0, 44100, 20000);
    s.resize(s.size() + 88200, 0.0f);
    CAudioFileReader file(wxString::FromUTF8(Write("early.wav", s)));
    const CEstimatePitch r(file, 0, 0, 0);
    EXPECT_NEAR(Cents(r.GetFrequency(), 110.0), 0.0, 10.0);
    EXPECT_GT(r.GetClarity(), 0.85f);
}

class PitchStrokeTest : public AudioTest::CAudioTest {
protected:
    void SetUp() override
    {
        CAudioTest::SetUp();
        CPitchCache::Get().Clear();
    }
    void TearDown() override
    {
        CPitchCache::Get().Clear();
        CAudioTest::TearDown();
    }
};

// A confident estimate enters the cache: a new handle of the same stroke
// reuses it; removing the stroke's entries runs the estimator again.
TEST_F(PitchStrokeTest, CacheRunsTheEstimatorOnce)
{
    Project::CStroke* stroke = MakeStroke("a440.wav", 44100, 1, Tone(EWave::kSaw, 440.0, 44100, 3 * 44100));
    const int64_t before = GetStrokeEstimateRuns();
    CAStroke first(m_project.Get(), *stroke, "Test");
    const CEstimatePitch a = estimateStrokePitch(first);
    EXPECT_NEAR(Cents(a.GetFrequency(), 440.0), 0.0, 10.0);
    EXPECT_GT(a.GetClarity(), 0.85f);
    EXPECT_EQ(GetStrokeEstimateRuns(), before + 1);

    CAStroke second(m_project.Get(), *stroke, "Test");
    const CEstimatePitch b = GetEstimatedPitchOf(second);
    EXPECT_EQ(GetStrokeEstimateRuns(), before + 1);
    EXPECT_EQ(b.GetFrequency(), a.GetFrequency());
    EXPECT_EQ(b.GetClarity(), a.GetClarity());
    // The handle keeps its answer.
    EXPECT_EQ(second.GetEstimatedPitch(), a.GetFrequency());
    GetEstimatedPitchOf(second);
    EXPECT_EQ(GetStrokeEstimateRuns(), before + 1);

    CPitchCache::Get().Remove(stroke->GetGlobalId());
    estimateStrokePitch(second);
    EXPECT_EQ(GetStrokeEstimateRuns(), before + 2);
}

// Weak estimates are never cached: silence runs the estimator every time.
TEST_F(PitchStrokeTest, WeakEstimatesAreNotCached)
{
    Project::CStroke* stroke = MakeStroke("quiet.wav", 44100, 1, std::vector<float>(3 * 44100, 0.0f));
    CAStroke handle(m_project.Get(), *stroke, "Test");
    const int64_t before = GetStrokeEstimateRuns();
    EXPECT_FALSE(estimateStrokePitch(handle).IsValid());
    EXPECT_FALSE(estimateStrokePitch(handle).IsValid());
    EXPECT_EQ(GetStrokeEstimateRuns(), before + 2);
    EXPECT_EQ(CPitchCache::Get().GetStrokeCount(), 0u);
}

// A stroke at the instrument rate is analysed at its source rate.
TEST_F(PitchStrokeTest, StrokeRegionAtAnotherRate)
{
    Project::CStroke* stroke = MakeStroke("b.wav", 48000, 2, AudioTest::Sine(2 * 48000, 2, 48000, 247.0));
    CAStroke handle(m_project.Get(), *stroke, "Test");
    const CEstimatePitch r = estimatePitchOfStroke(handle, 35002, 0, 2 * 35002);
    EXPECT_NEAR(Cents(r.GetFrequency(), 247.0), 0.0, 10.0);
}

// Matching: at least half of the asked range and half of the entry's own.
TEST(PitchCache, OverlapRules)
{
    CPitchCache cache;
    cache.Store(5, 440, 0.9f, 1000, 2000);
    cache.Store(2, 220, 0.9f, 0, 100);
    cache.Store(9, 110, 0.9f, 0, 100);
    const struct {
        int id, start, end;
        bool found;
    } table[] = {
        {5, 1000, 2000, true}, {5, 1500, 2500, true},  {5, 1501, 2501, false}, {5, 500, 1500, true},
        {5, 0, 3000, false},   {5, 1200, 1300, false}, {4, 1000, 2000, false}, {2, 0, 100, true},
    };
    for (const auto& c : table)
        EXPECT_EQ(cache.Find(c.id, c.start, c.end) != nullptr, c.found)
            << c.id << " " << c.start << " " << c.end;
    // A matching entry is not added twice; a new range is.
    cache.Store(5, 441, 0.95f, 1100, 2100);
    EXPECT_EQ(cache.Find(5, 1100, 2100)->frequency, 440);
    cache.Store(5, 330, 0.95f, 5000, 6000);
    EXPECT_EQ(cache.Find(5, 5000, 6000)->frequency, 330);
    EXPECT_EQ(cache.GetStrokeCount(), 3u);
    cache.Remove(5);
    EXPECT_EQ(cache.Find(5, 1000, 2000), nullptr);
    EXPECT_NE(cache.Find(9, 0, 100), nullptr);
    cache.Clear();
    EXPECT_EQ(cache.GetStrokeCount(), 0u);
}

// Emptied with the other audio caches when a project is opened or closed.
TEST(PitchCache, ClearedWithTheAudioCaches)
{
    CPitchCache::Get().Store(3, 440, 0.9f, 0, 100);
    ASSERT_EQ(CPitchCache::Get().GetStrokeCount(), 1u);
    ClearAudioCaches();
    EXPECT_EQ(CPitchCache::Get().GetStrokeCount(), 0u);
}

namespace {
// The estimates of a table of tones (every wave, the given rates and keys),
// every bit of frequency and clarity hashed.
std::uint64_t EstimatesHash(std::initializer_list<double> rates, const std::vector<int>& keys)
{
    std::uint64_t hash = 0xCBF29CE484222325ull;
    const auto mix = [&hash](std::uint64_t v) {
        for (int i = 0; i < 8; ++i)
            hash = (hash ^ ((v >> (8 * i)) & 0xFF)) * 0x100000001B3ull;
    };
    for (double rate : rates)
        for (EWave wave : {EWave::kSine, EWave::kSaw, EWave::kPluck, EWave::kMissingFundamental})
            for (int key : keys) {
                const int n = PitchWindowLength(rate);
                const std::vector<float> tone = Tone(wave, KeyFrequency(key), rate, n);
                const CEstimatePitch r = EstimatePitchOfSamples(rate, tone.data(), n);
                std::uint64_t f = 0;
                std::uint32_t c = 0;
                const double frequency = r.GetFrequency();
                const float clarity = r.GetClarity();
                std::memcpy(&f, &frequency, sizeof f);
                std::memcpy(&c, &clarity, sizeof c);
                mix(f);
                mix(c);
            }
    return hash;
}

// Keys from first to last in steps.
std::vector<int> Keys(int first, int last, int step)
{
    std::vector<int> keys;
    for (int key = first; key <= last; key += step)
        keys.push_back(key);
    return keys;
}
} // namespace

// The estimates are pinned to the bit at the three window lengths (8192,
// 16384 and 32768 frames): keeping the transform between estimates must not
// change any of them.
TEST(PitchEstimate, EstimatesArePinned)
{
    const std::uint64_t hash = EstimatesHash({35002.0, 44100.0, 96000.0}, Keys(28, 100, 9));
    EXPECT_EQ(hash, 0xd2237c2c86fca743ull) << std::hex << hash;
}

// The lowest notes, whose refinement tests the most lags over the longest
// stretch, are pinned to the bit as well: A0 to C1 at every window length
// and at 48000 Hz, with the octave above them.
TEST(PitchEstimate, LowNoteEstimatesArePinned)
{
    const std::uint64_t hash = EstimatesHash({35002.0, 44100.0, 48000.0, 96000.0}, Keys(21, 36, 1));
    EXPECT_EQ(hash, 0xa0895c8beb432613ull) << std::hex << hash;
}
