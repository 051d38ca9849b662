// The polyphase tables and the resampler stage: table values against the
// prototype, the output rate with and without short-loop tuning, sines
// resampled to the instrument rate with their SNR, and the frame cache rules.
#include <cmath>
#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

#include "audio/vector_equalizer.h"
#include "audio/polyphase.h"
#include "audio/vector_media.h"
#include "audio/vector_resample.h"
#include "audio_fixture.h"

using namespace VAudio;
using namespace AudioTest;
using Project::StrokeParam::kLoopEnabled;

namespace {

// The prototype computed here on its own: windowed sinc with a Kaiser window of beta 8.
double Prototype(double t, double fs)
{
    const double f = 2 * 18251.79 / fs;
    const double x = f * t;
    const double sinc = x == 0 ? 1 : std::sin(kPi * x) / (kPi * x);
    const double r = t / 15;
    return f * sinc * std::cyl_bessel_i(0.0, 8 * std::sqrt(std::max(0.0, 1 - r * r))) /
           std::cyl_bessel_i(0.0, 8.0);
}

// SNR in dB of the output against the ideal sine at the output frames' source positions.
double SineSnr(CAStroke& stroke, double sourceRate, double freq, double amp, int from, int count)
{
    const std::vector<float> out = ReadStereo(stroke, from, count);
    double signal = 0;
    double noise = 0;
    for (int i = 0; i < count; ++i)
        for (int c = 0; c < 2; ++c) {
            const double x = stroke.ToSourcePosition(from + i);
            const double ideal = amp * std::sin(2 * kPi * freq * x / sourceRate + c * 0.5);
            signal += ideal * ideal;
            noise += (out[2 * i + c] - ideal) * (out[2 * i + c] - ideal);
        }
    return 10 * std::log10(signal / noise);
}

} // namespace

TEST(Polyphase, TablesHoldThePrototypeInRowsOf32)
{
    for (double fs : {44100.0, 48000.0, 96000.0}) {
        const SPolyphaseTable& t = PolyphaseTableFor(fs);
        ASSERT_EQ(t.phases, 512);
        ASSERT_EQ(t.taps, 30);
        ASSERT_EQ(t.coefficients.size(), 512u * 32u);
        EXPECT_EQ(t.prototypeRate, fs);
        for (int j : {0, 1, 255, 256, 511}) {
            const float* row = t.Row(j);
            for (int m = 0; m <= 14; ++m)
                EXPECT_NEAR(row[14 - m], Prototype(m + j / 512.0, fs), 1e-6)
                    << fs << " row " << j << " m " << m;
            for (int k = 0; k <= 14; ++k)
                EXPECT_NEAR(row[15 + k], Prototype(k + 1 - j / 512.0, fs), 1e-6)
                    << fs << " row " << j << " k " << k;
            EXPECT_EQ(row[30], 0.0f);
            EXPECT_EQ(row[31], 0.0f);
            // A unit DC input comes out near 1 in every phase.
            double sum = 0;
            for (int k = 0; k < 30; ++k)
                sum += row[k];
            EXPECT_NEAR(sum, 1.0, 0.01);
        }
        EXPECT_FLOAT_EQ(t.Row(0)[14], static_cast<float>(2 * 18251.79 / fs));
    }
    EXPECT_EQ(&PolyphaseTableFor(48000.0), &PolyphaseTableFor(48000.7));
    EXPECT_EQ(&PolyphaseTableFor(22050.0), &PolyphaseTableFor(44100.0));
    EXPECT_NE(&PolyphaseTableFor(96000.0), &PolyphaseTableFor(44100.0));
}

class ResamplerTest : public CAudioTest {};

TEST_F(ResamplerTest, SinesResampledToTheInstrumentRateKeepTheirSnr)
{
    for (int rate : {44100, 48000}) {
        const double freq = 1000;
        Project::CStroke* stroke = MakeStroke("sine" + std::to_string(rate) + ".wav", rate, 2,
                                              Sine(rate, 2, rate, freq, 0.5), 100.0);
        CAStroke a(m_project.Get(), *stroke, "Test");
        EXPECT_DOUBLE_EQ(a.GetRate(), 35002.0);
        EXPECT_DOUBLE_EQ(a.GetResampleStage().GetRatio(), rate / 35002.0);
        EXPECT_EQ(&a.GetResampleStage().GetTable(), &PolyphaseTableFor(rate));
        // Frame 0 is the start point.
        EXPECT_DOUBLE_EQ(a.ToSourcePosition(0), 100.0);
        const double snr = SineSnr(a, rate, freq, 0.5, 1000, 20000);
        RecordProperty("snr_" + std::to_string(rate), std::to_string(snr));
        EXPECT_GT(snr, 65.0) << rate;
    }
}

TEST_F(ResamplerTest, RatioOneCopiesSourceFrames)
{
    Project::CStroke* stroke = MakeStroke("ramp.wav", 44100, 2, Ramp(5000, 2));
    CAStroke a(m_project.Get(), *stroke, "Test");
    SRenderSettings s;
    s.resampleMode = 1;
    a.SetRenderSettings(s);
    EXPECT_EQ(a.GetResampleStage().GetRatio(), 1.0);
    EXPECT_EQ(a.GetRate(), 44100.0);
    const std::vector<float> out = ReadStereo(a, 100, 50);
    for (int i = 0; i < 50; ++i) {
        EXPECT_FLOAT_EQ(out[2 * i], (100 + i) / 1000.0f);
        EXPECT_FLOAT_EQ(out[2 * i + 1], -(100 + i) / 1000.0f);
    }
    // 32 x the source rate.
    s.resampleMode = 2;
    a.SetRenderSettings(s);
    EXPECT_DOUBLE_EQ(a.GetRate(), 32 * 44100.0);
}

TEST_F(ResamplerTest, ShortLoopTuningMakesTheLoopWholeOutputFrames)
{
    Project::CStroke* stroke = MakeStroke("tune.wav", 44100, 1, Sine(20000, 1, 44100, 440));
    CProjectBuilder::Set(stroke, kLoopEnabled, 1);
    CProjectBuilder::Set(stroke, Project::StrokeParam::kShortLoopEnabled, 1);
    CProjectBuilder::Set(stroke, Project::StrokeParam::kLoopLengthShort, 1000);
    CProjectBuilder::Set(stroke, Project::StrokeParam::kLoopStart, 5000);
    CAStroke a(m_project.Get(), *stroke, "Test");
    EXPECT_NEAR(a.GetRate(), 794 * 44100.0 / 1000, 1e-6); // 35015.4 Hz
    EXPECT_EQ(a.ToOutputLength(1000), 794);
    SRenderSettings s;
    s.noLoopTuning = 1;
    a.SetRenderSettings(s);
    EXPECT_DOUBLE_EQ(a.GetRate(), 35002.0);
}

TEST_F(ResamplerTest, ShortLoopRoundingToNoFrameAndZeroRatesDivideByNothing)
{
    Project::CStroke* stroke = MakeStroke("tiny.wav", 44100, 1, Sine(2000, 1, 44100, 440));
    CProjectBuilder::Set(stroke, kLoopEnabled, 1);
    CProjectBuilder::Set(stroke, Project::StrokeParam::kShortLoopEnabled, 1);
    CProjectBuilder::Set(stroke, Project::StrokeParam::kLoopLengthShort, 0.4); // 0.32 output frames
    CProjectBuilder::Set(stroke, Project::StrokeParam::kLoopStart, 500);
    CAStroke a(m_project.Get(), *stroke, "Test");
    EXPECT_TRUE(std::isfinite(a.GetRate()));
    EXPECT_DOUBLE_EQ(a.GetRate(), 35002.0); // left untuned
    EXPECT_FALSE(a.IsLoopActive());         // a loop of no frames does not loop
    std::vector<float> out(4000);
    a.Begin(0, 0);
    EXPECT_EQ(a.Read(4000, out.data()), 0);
    for (float v : out)
        ASSERT_TRUE(std::isfinite(v));

    // A stroke whose media file cannot be read has no rate: nothing divides by it.
    const int missing = m_project.AddMedia(File("missing.wav"), 44100);
    Project::CStroke* lost = m_project.AddStroke(missing, 61, 0, 1000, 0, 1000);
    CAStroke b(m_project.Get(), *lost, "Test");
    EXPECT_FALSE(b.IsMediaValid());
    EXPECT_EQ(b.GetResampleStage().GetRatio(), 1.0);
    EXPECT_EQ(b.GetFramesPerCycle(), -1);
    EXPECT_EQ(b.GetLoopDecayFactor(), 1.0);
    int r = 0;
    const std::vector<float> zeros = ReadStereo(b, 0, 10, &r);
    EXPECT_EQ(r, -1);
}

TEST_F(ResamplerTest, NearestSampleSwitchResetsTheCache)
{
    Project::CStroke* stroke = MakeStroke("near.wav", 48000, 2, Ramp(10000, 2));
    CAStroke a(m_project.Get(), *stroke, "Test");
    ReadStereo(a, 0, 1000);
    // The resampler passes its frames on once they are read; the stroke keeps
    // them after the equaliser, which the switch empties with it.
    EXPECT_EQ(a.GetResampleStage().GetPrimary().GetEnd(), a.GetResampleStage().GetPrimary().GetFirst());
    EXPECT_GE(a.GetEqualizerStage().GetPrimary().GetEnd(), 1000);
    SRenderSettings s;
    s.nearestSample = 1;
    a.SetRenderSettings(s);
    EXPECT_EQ(a.GetResampleStage().GetPrimary().GetEnd(), a.GetResampleStage().GetPrimary().GetFirst());
    EXPECT_EQ(a.GetEqualizerStage().GetPrimary().GetEnd(), a.GetEqualizerStage().GetPrimary().GetFirst());
    // Past the 1-ms start ramp every frame is its nearest source frame.
    const std::vector<float> out = ReadStereo(a, 100, 100);
    for (int i = 0; i < 100; ++i) {
        const double x = std::floor((100 + i) * 48000.0 / 35002.0 + 0.5);
        EXPECT_FLOAT_EQ(out[2 * i], static_cast<float>(static_cast<int>(x) % 1000) / 1000.0f) << i;
    }
    s.nearestSample = 0;
    a.SetRenderSettings(s);
    EXPECT_EQ(a.GetResampleStage().GetPrimary().GetEnd(), a.GetResampleStage().GetPrimary().GetFirst());
}

TEST_F(ResamplerTest, EveryFrameIsTheTableRowTimesThirtySourceFrames)
{
    const int rate = 48000;
    const std::vector<float> src = Sine(20000, 2, rate, 3000, 0.7);
    Project::CStroke* stroke = MakeStroke("taps.wav", rate, 2, src, 250.5);
    // The stages on their own: in a stroke the resampler passes its frames on
    // as soon as they are read.
    CVectorMedia media(wxString::FromUTF8(File("taps.wav")), "Test");
    CVectorResample r(&media, "Test");
    r.ReadParams(m_project.Get(), Project::CSyncDescriptor(Project::ESync::kAll), stroke->GetGlobalId());
    const int range[2] = {0, 1000};
    r.Fill(range);
    const SPolyphaseTable& t = PolyphaseTableFor(rate);
    for (int i = 0; i < 1000; i += 7) {
        const double x = 250.5 + i * (rate / 35002.0);
        const int phase = static_cast<int>((x - std::floor(x)) * 512);
        const int first = static_cast<int>(std::floor(x)) - 14;
        float sums[2] = {0.0f, 0.0f};
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < 30; ++k)
                sums[c] += static_cast<float>(double(t.Row(phase)[k]) * double(src[2 * (first + k) + c]));
        EXPECT_EQ(r.PrimaryFrame(i)[0], sums[0]) << i;
        EXPECT_EQ(r.PrimaryFrame(i)[1], sums[1]) << i;
    }
}

namespace {

// Pseudo-random samples in -0.9..0.9 (a fixed sequence): every bit of every
// tap's product reaches the sums.
std::vector<float> Noise(int frames, int channels, uint32_t seed)
{
    std::vector<float> s(static_cast<size_t>(frames) * channels);
    uint32_t x = seed;
    for (float& v : s) {
        x = x * 1664525u + 1013904223u;
        v = 0.9f * (static_cast<float>(x >> 8) / 8388608.0f - 1.0f);
    }
    return s;
}

// FNV-1a over the bits of the floats.
void Mix(uint64_t& hash, const float* values, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        uint32_t bits;
        std::memcpy(&bits, &values[i], sizeof bits);
        for (int b = 0; b < 4; ++b)
            hash = (hash ^ ((bits >> (8 * b)) & 0xFF)) * 0x100000001B3ull;
    }
}

} // namespace

// The resampler's output is pinned to the bit on signals at every table's
// rate (and one that uses the 44100-Hz table at another rate), to the
// instrument rate, to 32 x the source rate and to a tuned short loop's
// rate, asked for in pieces of odd lengths that continue the held frames,
// and once from before the start point.
TEST_F(ResamplerTest, OutputIsPinnedToTheBit)
{
    struct SCase {
        const char* name;
        int rate;
        int channels;
        double start;
        int resampleMode;
        double shortLoop; // source frames; 0: no short loop
    };
    const SCase cases[] = {
        {"a", 48000, 2, 250.5, 0, 0},   {"b", 44100, 1, 17.25, 0, 0}, {"c", 96000, 2, 3.0, 0, 0},
        {"d", 22050, 2, 0.0, 0, 0},     {"e", 48000, 2, 1.75, 2, 0},  {"f", 44100, 2, 100.0, 0, 1001.3},
        {"g", 48000, 1, 999.125, 0, 0},
    };
    uint64_t hash = 0xCBF29CE484222325ull;
    for (const SCase& c : cases) {
        std::vector<float> src = Noise(30000, c.channels, static_cast<uint32_t>(c.rate + c.channels));
        const std::vector<float> sine = Sine(30000, c.channels, c.rate, 3000, 0.05);
        for (size_t i = 0; i < src.size(); ++i)
            src[i] = 0.5f * src[i] + sine[i];
        const std::string file = std::string("pin_") + c.name + ".wav";
        Project::CStroke* stroke = MakeStroke(file, c.rate, c.channels, src, c.start);
        if (c.shortLoop > 0) {
            CProjectBuilder::Set(stroke, kLoopEnabled, 1);
            CProjectBuilder::Set(stroke, Project::StrokeParam::kShortLoopEnabled, 1);
            CProjectBuilder::Set(stroke, Project::StrokeParam::kLoopLengthShort, c.shortLoop);
            CProjectBuilder::Set(stroke, Project::StrokeParam::kLoopStart, 5000);
        }
        CVectorMedia media(wxString::FromUTF8(File(file)), "Test");
        CVectorResample r(&media, "Test");
        r.ReadParams(m_project.Get(), Project::CSyncDescriptor(Project::ESync::kAll), stroke->GetGlobalId());
        SRenderSettings settings;
        settings.resampleMode = c.resampleMode;
        r.ApplyRenderSettings(settings);
        ASSERT_NE(r.GetRatio(), 1.0) << c.name;
        for (const auto& [s, e] : {std::pair{0, 4999}, {0, 5003}, {0, 7777}, {0, 7781}, {-40, 2001}}) {
            const int range[2] = {s, e};
            r.Fill(range);
            ASSERT_LE(r.GetPrimary().GetFirst(), s);
            ASSERT_GE(r.GetPrimary().GetEnd(), e);
            Mix(hash, r.PrimaryFrame(s), 2 * static_cast<size_t>(e - s));
        }
    }
    EXPECT_EQ(hash, 0x4bc3ef032e8d7080ull) << std::hex << hash;
}
