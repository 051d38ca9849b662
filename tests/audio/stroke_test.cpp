// Stroke handles: reads through the whole chain (media, resampler,
// equaliser, fade) with and without loop, at the instrument rate and the
// source rate; channel selection, play ends, loop decay, peaks, and which
// parameter changes make the stroke render again.
#include <cmath>

#include <gtest/gtest.h>

#include "audio/vector_equalizer.h"
#include "audio/vector_fade.h"
#include "audio/vector_resample.h"
#include "audio_fixture.h"

using namespace VAudio;
using namespace AudioTest;
namespace SP = Project::StrokeParam;
namespace ZP = Project::ZoneParam;
namespace IP = Project::InstrumentParam;

namespace {

// The tests build small WAV files and a project through the fixture, open a stroke as a CAStroke
// and check what it reads and reports. An edit takes two steps: CProjectBuilder writes the value
// into the project, then ApplyProjectChanges tells the handle, and its result says whether the
// edit concerned the rendered chain. Render settings reach the handle through SetRenderSettings
// instead. SListener records the positions and the active flag a playing handle sends, and Rms
// measures a level for comparing two handles.
struct SListener : IRealTimeNotify {
    void OnPlayPosition(int sourceFrame) override { positions.push_back(sourceFrame); }
    void SetActive(int a) override { active = a; }
    std::vector<int> positions;
    int active = 1;
};

// Root mean square of the left channel of frames [from, from + count).
double Rms(CAStroke& a, int from, int count)
{
    const std::vector<float> v = ReadStereo(a, from, count);
    double sum = 0;
    // Samples are interleaved left, right, so 2 * i is the left sample of frame i. The count must
    // be above zero, as the mean divides by it.
    for (int i = 0; i < count; ++i)
        sum += double(v[2 * i]) * v[2 * i];
    return std::sqrt(sum / count);
}

} // namespace

class StrokeTest : public CAudioTest {
protected:
    // A looped stroke: source frames [0, 20000), start 1000, loop 4000 + 1000.
    Project::CStroke* LoopedStroke(int rate, int channels = 2)
    {
        // The rate is part of the file name, so strokes of different rates get files of their own.
        Project::CStroke* s = MakeStroke("loop" + std::to_string(rate) + ".wav", rate, channels,
                                         Sine(20000, channels, rate, 441), 1000);
        CProjectBuilder::Set(s, SP::kLoopEnabled, 1);
        CProjectBuilder::Set(s, SP::kLoopStart, 4000);
        CProjectBuilder::Set(s, SP::kLoopLengthLong, 1000);
        CProjectBuilder::Set(s, SP::kLoopXFadeLengthLong, 0);
        // The stop equals the loop end, 4000 + 1000, though the media runs on to frame 20000.
        CProjectBuilder::Set(s, SP::kStop, 5000);
        return s;
    }
};

TEST_F(StrokeTest, ChannelSelection)
{
    Project::CStroke* mono = MakeStroke("mono.wav", 44100, 1, Ramp(5000, 1));
    CAStroke a(m_project.Get(), *mono, "Test");
    EXPECT_EQ(a.GetChannels(), 1);
    // The 9s mark untouched samples: a value that is still 9 after a Read was not written.
    std::vector<float> out(10, 9.0f);
    EXPECT_EQ(a.Begin(5, 0), kSelectNone);
    // An invalid selector is no error: Begin turns 5 into kSelectNone, and Read then succeeds
    // without writing.
    EXPECT_EQ(a.Read(5, out.data()), 0);
    EXPECT_EQ(out[0], 9.0f); // nothing written
    EXPECT_EQ(a.Begin(1, 0), kSelectSecond);
    // Begin accepts the second channel even on a mono file; the missing channel only shows here,
    // as -1.
    EXPECT_EQ(a.Read(5, out.data()), -1);
    EXPECT_EQ(out[0], 9.0f);
    EXPECT_EQ(a.GetPosition(), 5); // the position moves in any case
    EXPECT_EQ(a.Begin(0, 100), kSelectFirst);
    EXPECT_EQ(a.Read(5, out.data()), 0);
    EXPECT_NE(out[0], 9.0f);
    EXPECT_EQ(out[5], 9.0f); // one value per frame
    EXPECT_EQ(a.Begin(-1, 0), kSelectBoth);
}

TEST_F(StrokeTest, ReadingPastTheEndAndPlayEnds)
{
    Project::CStroke* s = MakeStroke("end.wav", 35002, 2, Sine(3000, 2, 35002, 300));
    CProjectBuilder::Set(s, SP::kStop, 2000);
    CAStroke a(m_project.Get(), *s, "Test");
    EXPECT_EQ(a.GetEndFrame(), 3000);
    // The play end lies 127 frames past the stop of 2000, while the end frame stays at the media's
    // 3000 frames. The file has the instrument rate, so source and output frames agree.
    EXPECT_EQ(a.GetPlayEndFrame(), 2127);
    int r = 5;
    // The result starts at 5, so a 0 afterwards must come from the read. Frames 2990 to 2999 are
    // the last ten with audio, which is 20 interleaved samples; the rest must be zeros.
    const std::vector<float> tail = ReadStereo(a, 2990, 100, &r);
    EXPECT_EQ(r, 0);
    for (size_t i = 20; i < tail.size(); ++i)
        ASSERT_EQ(tail[i], 0.0f);

    SListener listener;
    std::vector<float> out(2 * 1000, 3.0f);
    a.BeginPlay(-1, 1500, &listener, -1);
    // This piece covers frames 1500 to 2499 and crosses the play end at 2127, yet it still returns
    // 0. Only the next piece, which starts at 2500, reports the end with -7, clears the active
    // flag and is filled with silence.
    EXPECT_EQ(a.Read(1000, out.data()), 0);
    ASSERT_EQ(listener.positions.size(), 1u);
    EXPECT_EQ(listener.positions[0], 1500);
    EXPECT_EQ(a.Read(1000, out.data()), -7); // the piece starts past the stop frame
    EXPECT_EQ(listener.active, 0);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1999], 0.0f);
    // An end limit ends a play too.
    SListener limited;
    a.BeginPlay(-1, 0, &limited, 100);
    // 101 frames from 0 move the position to 101, past the limit of 100, so the following read
    // ends the play long before the stop.
    EXPECT_EQ(a.Read(101, out.data()), 0);
    EXPECT_EQ(a.Read(10, out.data()), -7);
    EXPECT_EQ(limited.active, 0);
}

TEST_F(StrokeTest, LoopReadThreeTimesRepeatsAtSourceAndInstrumentRate)
{
    // Mode 1 renders at the source rate and mode 0 at the instrument rate of 35002 Hz.
    for (int mode : {1, 0}) {
        Project::CStroke* s = LoopedStroke(44100);
        CAStroke a(m_project.Get(), *s, "Test");
        SRenderSettings settings;
        settings.resampleMode = mode;
        a.SetRenderSettings(settings);
        ASSERT_TRUE(a.IsLoopActive());
        const int start = a.GetLoopStartFrame();
        const int length = a.GetLoopLengthFrames();
        EXPECT_EQ(start, a.ToFrame(4000));
        EXPECT_EQ(length, a.ToOutputLength(1000));
        // At 35002 Hz the loop of 1000 source frames would last 1000 x 35002 / 44100 = 793.7
        // frames. The handle uses a whole number of frames, so the repetitions can be compared
        // sample by sample.
        const std::vector<float> v = ReadStereo(a, start, 3 * length);
        for (int rep = 1; rep < 3; ++rep)
            for (int i = 0; i < 2 * length; ++i)
                ASSERT_EQ(v[2 * length * rep + i], v[i]) << "mode " << mode << " repetition " << rep;
        // The first repetition is the rendered loop itself.
        const std::vector<float> once = ReadStereo(a, start, length);
        EXPECT_TRUE(std::equal(once.begin(), once.end(), v.begin()));
        // Listener positions wrap into the loop.
        SListener listener;
        std::vector<float> out(2 * 10);
        // Two loop lengths and 5 frames past the loop start is the same place as 5 frames past it,
        // and that is the source position the listener must get.
        a.BeginPlay(-1, start + 2 * length + 5, &listener, -1);
        a.Read(10, out.data());
        EXPECT_EQ(listener.positions.at(0), static_cast<int>(a.ToSourcePosition(start + 5)));
        // The next round makes a file of the same name, so both the project and the loaded media
        // start over.
        m_project = CProjectBuilder();
        ClearMediaBuffers();
    }
}

TEST_F(StrokeTest, LoopDecayAfterOneSecond)
{
    Project::CStroke* s = LoopedStroke(35002);
    CProjectBuilder::Set(s, SP::kLoopDecay, 1.0);
    CProjectBuilder::Set(s, SP::kLoopDecayEnabled, 1);
    m_project.SetInstrument(IP::kLoopDecayEnabled, 1);
    CAStroke a(m_project.Get(), *s, "Test");
    const int start = a.GetLoopStartFrame();
    const int oneSecond = 35002;
    // The undamped reference must be read before applyLoopDecay is set. One second is 35 passes of
    // the 1000-frame loop and 2 frames more.
    const std::vector<float> plain = ReadStereo(a, start + oneSecond, 1000);
    EXPECT_FALSE(a.IsLoopDecayApplied()); // only with applyLoopDecay
    SRenderSettings settings;
    settings.applyLoopDecay = 1;
    a.SetRenderSettings(settings);
    EXPECT_TRUE(a.IsLoopDecayApplied());
    // The factor is a gain per frame. With a decay time of 1.0 the level falls to 0.01 after 35002
    // frames, so the factor is about 0.999868.
    EXPECT_NEAR(std::pow(a.GetLoopDecayFactor(), oneSecond), 0.01, 1e-9);
    const std::vector<float> decayed = ReadStereo(a, start + oneSecond, 1000);
    for (int i = 0; i < 2000; i += 2) {
        // The exponent counts output frames from the loop start. i steps over left samples, so i /
        // 2 is the frame within the piece.
        const double g = std::pow(a.GetLoopDecayFactor(), oneSecond + i / 2);
        EXPECT_NEAR(decayed[i], plain[i] * g, 1e-6);
    }
    EXPECT_NEAR(decayed[0], plain[0] * 0.01, 1e-6);
    // A change of the stroke's decay flag alone counts as a change.
    CProjectBuilder::Set(s, SP::kLoopDecayEnabled, 0);
    EXPECT_TRUE(a.ApplyProjectChanges(m_project.Get(), StrokeChange(s, {SP::kLoopDecayEnabled})));
    EXPECT_FALSE(a.IsLoopDecayApplied());
    // A decay time of 0 has no factor to divide by: no decay.
    CProjectBuilder::Set(s, SP::kLoopDecayEnabled, 1);
    CProjectBuilder::Set(s, SP::kLoopDecay, 0.0);
    EXPECT_TRUE(
        a.ApplyProjectChanges(m_project.Get(), StrokeChange(s, {SP::kLoopDecay, SP::kLoopDecayEnabled})));
    EXPECT_EQ(a.GetLoopDecayFactor(), 1.0);
}

TEST_F(StrokeTest, PeaksAndMinMax)
{
    Project::CStroke* s = MakeStroke("peak.wav", 35002, 2, Sine(8000, 2, 35002, 350, 0.8));
    CAStroke a(m_project.Get(), *s, "Test");
    // At 350 Hz a period has about 100 samples, so the highest one misses the true crest by less
    // than 0.0005, within the tolerance.
    EXPECT_NEAR(a.GetPeak(), 0.8, 1e-3);
    const int empty[2] = {100, 100};
    // An empty range has no peak; 2.0, above full scale, marks that.
    EXPECT_EQ(a.GetPeakOfRange(empty), 2.0f);
    EXPECT_NEAR(a.GetSourcePeak(), 0.8, 1e-3);
    const int range[2] = {1000, 2000};
    float mins[2];
    float maxs[2];
    // Both channels must be selected, as the right channel's minimum is checked below.
    a.Begin(-1, 0);
    EXPECT_EQ(a.GetMinMax(range, mins, maxs), 0);
    EXPECT_NEAR(maxs[0], 0.8, 1e-3);
    EXPECT_NEAR(mins[1], -0.8, 1e-3);
    EXPECT_EQ(a.GetPosition(), 2000);
    a.Begin(-1, 0);
    a.Advance(100.75, mins, maxs);
    a.Advance(100.75, mins, maxs);
    // The fractions add up across calls: 2 x 100.75 = 201.5, which reports as 201. Dropping the
    // fraction at each call would give 200.
    EXPECT_EQ(a.GetPosition(), 201);
}

TEST_F(StrokeTest, OnlyChangesThatConcernTheChainRenderAgain)
{
    Project::CStroke* s = MakeStroke("edit.wav", 44100, 2, Sine(20000, 2, 44100, 500));
    CProjectBuilder::Set(s, SP::kStop, 15000);
    CAStroke a(m_project.Get(), *s, "Test");
    ReadStereo(a, 0, 10000);
    // This count only grows, so a second read that leaves it unchanged was answered from frames
    // already rendered.
    const int64_t computed = a.GetResampleStage().GetComputedFrames();
    // The gain and the detune are applied by the instrument, not the chain.
    CProjectBuilder::Set(s, SP::kGain, 0.5);
    EXPECT_FALSE(a.ApplyProjectChanges(m_project.Get(), StrokeChange(s, {SP::kGain, SP::kDetune})));
    ReadStereo(a, 0, 10000);
    EXPECT_EQ(a.GetResampleStage().GetComputedFrames(), computed);
    // A moved start point renders everything again.
    CProjectBuilder::Set(s, SP::kStart, 200);
    EXPECT_TRUE(a.ApplyProjectChanges(m_project.Get(), StrokeChange(s, {SP::kStart})));
    // Output frame 0 is the stroke's start point, so moving the start shifts every frame's source
    // position.
    EXPECT_EQ(a.ToSourcePosition(0), 200.0);
    ReadStereo(a, 0, 10000);
    EXPECT_EQ(a.GetResampleStage().GetComputedFrames(), computed + 10000);
    // A zone's equaliser value rebuilds the chain of the strokes of that zone.
    Project::CZone* zone = m_project.Get().GetZoneOfStroke(s->GetGlobalId());
    CProjectBuilder::SetZone(zone, ZP::kEqMidEnable0, 1);
    EXPECT_TRUE(a.ApplyProjectChanges(m_project.Get(), ZoneChange(zone, {ZP::kEqMidEnable0})));
    EXPECT_TRUE(a.GetEqualizerStage().IsEqualizerActive());
    // A stroke that left the project keeps its state.
    Project::CProject other(wxString("other.vsmpproj"));
    EXPECT_FALSE(a.ApplyProjectChanges(other, Project::CSyncDescriptor(Project::ESync::kAll)));
}

TEST_F(StrokeTest, EqualizerFollowsTheStrokesOwnZoneNotTheFocus)
{
    const std::string path = File("eq.wav");
    // The low level of 0.1 leaves room for the boost: +12 dB brings it to about 0.4, still below
    // full scale.
    WriteWav(path, 35002, 2, Sine(35002, 2, 35002, 1000, 0.1));
    const int media = m_project.AddMedia(path, 35002);
    // Both strokes play the same media, but the root keys 60 and 72 put them in different zones,
    // so only the equaliser can make them differ.
    Project::CStroke* withEq = m_project.AddStroke(media, 60, 0, 35002, 0, 35002);
    Project::CStroke* plain = m_project.AddStroke(media, 72, 0, 35002, 0, 35002);
    Project::CZone* eqZone = m_project.Get().GetZoneByRootKey(60);
    CProjectBuilder::SetZone(eqZone, ZP::kEqMidEnable0, 1);
    CProjectBuilder::SetZone(eqZone, ZP::kEqMidFreq0, 1000);
    CProjectBuilder::SetZone(eqZone, ZP::kEqMidGain0, 12);
    CProjectBuilder::SetZone(eqZone, ZP::kEqMidQ0, 1);
    // The focus on the other zone, and then on nothing, changes nothing.
    for (int focusStroke : {plain->GetGlobalId(), -1}) {
        if (focusStroke >= 0)
            m_project.Get().FocusStroke(focusStroke, false);
        else
            m_project.Get().ClearFocus();
        CAStroke a(m_project.Get(), *withEq, "Test");
        CAStroke b(m_project.Get(), *plain, "Test");
        EXPECT_TRUE(a.GetEqualizerStage().IsEqualizerActive());
        EXPECT_EQ(a.GetEqualizerStage().GetChain()->GetCount(), 1u);
        EXPECT_FALSE(b.GetEqualizerStage().IsEqualizerActive());
        // +12 dB at 1 kHz: four times the level of the plain stroke.
        EXPECT_NEAR(Rms(a, 10000, 10000) / Rms(b, 10000, 10000), std::pow(10.0, 12 / 20.0), 0.02);
    }
}

TEST_F(StrokeTest, WholeChainWithEqualizerFadesAndDecay)
{
    for (int rate : {44100, 48000}) {
        for (int mode : {0, 1}) {
            Project::CStroke* s = LoopedStroke(rate);
            CProjectBuilder::Set(s, SP::kLoopXFadeLengthLong, 300);
            CProjectBuilder::Set(s, SP::kLoopXFModeLong, 1);
            CProjectBuilder::Set(s, SP::kFadeInEnable, 1);
            CProjectBuilder::Set(s, SP::kFadeInLength, 500);
            CProjectBuilder::Set(s, SP::kLoopDecay, 2.0);
            CProjectBuilder::Set(s, SP::kLoopDecayEnabled, 1);
            m_project.SetInstrument(IP::kLoopDecayEnabled, 1);
            Project::CZone* zone = m_project.Get().GetZoneOfStroke(s->GetGlobalId());
            CProjectBuilder::SetZone(zone, ZP::kEqLowCutEnable, 1);
            CProjectBuilder::SetZone(zone, ZP::kEqLowCutFreq, 80);
            CProjectBuilder::SetZone(zone, ZP::kImagingEnable, 1);
            CProjectBuilder::SetZone(zone, ZP::kImagingL, 1);
            // Right goes to right at half level and both cross paths are 0, so imaging only halves
            // the right channel.
            CProjectBuilder::SetZone(zone, ZP::kImagingR, 0.5);
            CProjectBuilder::SetZone(zone, ZP::kImagingR2L, 0);
            CProjectBuilder::SetZone(zone, ZP::kImagingL2R, 0);
            m_project.SetInstrument(IP::kEqMidEnable0, 1);
            m_project.SetInstrument(IP::kEqMidFreq0, 441);
            m_project.SetInstrument(IP::kEqMidGain0, -6);
            m_project.SetInstrument(IP::kEqMidQ0, 1);
            CAStroke a(m_project.Get(), *s, "StrokeCache");
            SRenderSettings settings;
            settings.resampleMode = mode;
            settings.applyLoopDecay = 1;
            settings.skipDcRemover = 0;
            a.SetRenderSettings(settings);
            EXPECT_DOUBLE_EQ(a.GetRate(), mode == 0 ? 35002.0 : rate);
            const CElementChain* chain = a.GetEqualizerStage().GetChain();
            ASSERT_NE(chain, nullptr);
            EXPECT_EQ(chain->GetCount(), 5u); // imaging, two low cuts, the instrument band, the DC remover
            EXPECT_EQ(chain->GetRate(), a.GetRate());
            // Without the DC remover, which would shift the level of the first 11000 frames.
            settings.skipDcRemover = 1;
            a.SetRenderSettings(settings);
            // The chain is fetched again, since the earlier pointer was obtained under the
            // previous settings.
            EXPECT_EQ(a.GetEqualizerStage().GetChain()->GetCount(), 4u);
            const int begin = a.GetBeginFrame();
            // begin lies before frame 0, so frame f is found at index 2 * (f - begin). The read
            // runs from there through three passes of the loop.
            const int total = a.GetLoopStartFrame() + 3 * a.GetLoopLengthFrames() - begin;
            const std::vector<float> whole = ReadStereo(a, begin, total);
            for (float v : whole)
                ASSERT_TRUE(std::isfinite(v));
            // Fade-in: silent before frame 0; the -6 dB band at the signal's
            // frequency and the imaging halve the right channel's level again.
            EXPECT_EQ(whole[2 * (-1 - begin)], 0.0f);
            // The window ends 1000 frames before the loop start, where the loop decay has not yet
            // begun.
            const int mid = a.GetLoopStartFrame() - 2000 - begin;
            double l = 0;
            double r = 0;
            for (int i = mid; i < mid + 1000; ++i) {
                l = std::max(l, std::abs(double(whole[2 * i])));
                r = std::max(r, std::abs(double(whole[2 * i + 1])));
            }
            // The sine's peak of 0.5 times the band's gain, 10^(-6/20) or about 0.5, gives 0.25 on
            // the left; imaging makes that 0.125 on the right. The 80 Hz low cut barely touches
            // 441 Hz.
            EXPECT_NEAR(l, 0.5 * 0.5, 0.03) << rate << " " << mode;
            EXPECT_NEAR(r, 0.5 * 0.5 * 0.5, 0.03) << rate << " " << mode;
            // Read again in pieces from a fresh handle: the same frames.
            CAStroke b(m_project.Get(), *s, "StrokeCache");
            // The settings must match the first handle's, or the two would render different
            // chains.
            b.SetRenderSettings(settings);
            b.Begin(-1, begin);
            std::vector<float> pieces(whole.size());
            for (int i = 0; i < total; i += 700)
                b.Read(std::min(700, total - i), pieces.data() + 2 * i);
            // The samples must be equal exactly, not nearly: filter, fade and loop results may not
            // depend on where a read is split.
            EXPECT_EQ(pieces, whole) << rate << " " << mode;
            m_project = CProjectBuilder();
            ClearMediaBuffers();
        }
    }
}
