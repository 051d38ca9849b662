// The stroke player through the scripted stream, sample for sample.
#include <cmath>

#include "player_fixture.h"

using namespace PlayerTest;
using namespace AudioTest;
using namespace VAudio;
namespace SP = Project::StrokeParam;

namespace {

using Calls = std::vector<std::string>;

class PlayerTestF : public CPlayerTest {};

} // namespace

TEST_F(PlayerTestF, ConstructionStartsTheStreamAndOutputsSilenceUntilStarted)
{
    Focused("a.wav", Sine(44100, 2, 44100, 440, 0.8));
    MakePlayer();
    EXPECT_EQ(m_player->GetOutputRate(), kRate);
    EXPECT_EQ(m_player->GetOutputChannels(), 2);
    EXPECT_EQ(m_player->GetOutputSampleSize(), 2);
    EXPECT_EQ(m_player->GetFullScale(), 16384.0f);
    EXPECT_EQ(m_stream->IsStopped(), 0);
    // The backend fills its buffers with garbage: the player overwrites it.
    EXPECT_EQ(Pump(2), std::vector<int16_t>(2 * 256 * 2, 0));
    EXPECT_FALSE(m_player->IsPlaying());
    EXPECT_TRUE(m_client.calls.empty());
}

TEST_F(PlayerTestF, PlaysTheFocusedStrokeScaledTo16BitOutput)
{
    Focused("a.wav", Sine(44100, 2, 44100, 440, 0.8));
    MakePlayer();
    auto reference = Reference();
    m_player->Start(0, 0, -1, 0);
    EXPECT_EQ(m_client.calls, (Calls{"starting", "started"}));
    EXPECT_TRUE(m_player->IsPlaying());
    ASSERT_NE(m_player->GetSpare(), nullptr);
    EXPECT_TRUE(m_player->GetFader().IsPlaying());
    EXPECT_EQ(MeterTimer().milliseconds, CPlayerBase::kMeterFirstMilliseconds);

    const std::vector<int16_t> out = Pump(20);
    const std::vector<float> expected = RenderBlocks(*reference, 20);
    EXPECT_EQ(out, Scaled(expected, 16384.0f));
    // Not silence: the element really played.
    EXPECT_GT(*std::max_element(out.begin(), out.end()), 10000);

    // A host block larger than the 4096-frame buffers, straight through the
    // callback: rendered in pieces, the same samples.
    std::vector<int16_t> big(2 * 10000, 0x5A5A);
    m_player->Render(m_stream.get(), nullptr, big.data(), 10000);
    std::vector<float> bigExpected(2 * 10000);
    reference->Render(bigExpected.data(), 10000);
    EXPECT_EQ(big, Scaled(bigExpected, 16384.0f));
}

TEST_F(PlayerTestF, StopFadesOutOver480FramesThenHandsShakeAndEmpties)
{
    Focused("a.wav", Sine(44100, 2, 44100, 440, 0.8));
    MakePlayer();
    auto reference = Reference();
    m_player->Start(0, 0, -1, 0);
    const std::vector<int16_t> before = Pump(4);
    EXPECT_EQ(before, Scaled(RenderBlocks(*reference, 4), 16384.0f));

    // Stop waits 5 ms at a time: each wait pumps 240 frames, so the fade
    // runs through two buffers; then the handshake.
    m_player->Stop();
    EXPECT_EQ(m_client.calls, (Calls{"starting", "started", "stopped"}));
    EXPECT_FALSE(m_player->IsPlaying());
    EXPECT_FALSE(m_player->IsStopFadeActive());
    EXPECT_EQ(m_player->GetSpare(), nullptr);
    EXPECT_FALSE(m_player->GetFader().IsPlaying());
    EXPECT_FALSE(MeterTimer().IsRunning());
    EXPECT_FALSE(EndTimer().IsRunning());

    const std::vector<int16_t> all = m_backend.Output16();
    const size_t first = before.size();
    ASSERT_GE(all.size(), first + 2 * 480);
    std::vector<float> faded(2 * 480);
    reference->Render(faded.data(), 480);
    for (int k = 1; k <= kFadeFrames; ++k) {
        const float ratio = static_cast<float>(k) / static_cast<float>(kFadeFrames);
        const float scale = static_cast<float>(16384.0f * std::pow(1.0 - static_cast<double>(ratio), 3.0));
        for (int c = 0; c < 2; ++c)
            ASSERT_EQ(all[first + 2 * (k - 1) + c], Scaled(faded[2 * (k - 1) + c], scale))
                << "fade frame " << k;
    }
    // The first faded frame is (1 - 1/480)^3 of the level, the 480th silent;
    // everything after the fade is silent.
    EXPECT_EQ(all[first + 2 * 479], 0);
    for (size_t i = first + 2 * 480; i < all.size(); ++i)
        ASSERT_EQ(all[i], 0) << "after the fade, sample " << i;
    EXPECT_EQ(Pump(2), std::vector<int16_t>(2 * 256 * 2, 0));
    EXPECT_EQ(m_player->GetFullScale(), 0.0f); // keeps its faded value until the next start
}

TEST_F(PlayerTestF, StopWhenNotPlayingAndStartWhilePlaying)
{
    Focused("a.wav", Sine(44100, 2, 44100, 440, 0.8));
    MakePlayer();
    m_player->Stop();
    EXPECT_TRUE(m_client.calls.empty());

    m_player->Start(0, 0, -1, 0);
    Pump(2);
    m_player->Start(0, 0, -1, 0);
    EXPECT_EQ(m_client.calls, (Calls{"starting", "started", "stopped", "starting", "started"}));
    EXPECT_EQ(m_player->GetFullScale(), 16384.0f);
    // Playing again from the start.
    auto reference = Reference();
    EXPECT_EQ(Pump(3), Scaled(RenderBlocks(*reference, 3), 16384.0f));

    // Without a complete focus nothing starts, after the stop.
    m_project.Get().ClearFocus();
    m_client.calls.clear();
    m_player->Start(0, 0, -1, 0);
    EXPECT_EQ(m_client.calls, (Calls{"stopped"}));
    EXPECT_FALSE(m_player->IsPlaying());
}

TEST_F(PlayerTestF, AStrokeWithoutLoopPlaysToItsEndAndStopsItselfWithoutFade)
{
    // 0.1 s of sound: about 4800 output frames.
    Focused("short.wav", Sine(4410, 2, 44100, 440, 0.8));
    MakePlayer();
    auto reference = Reference();
    m_player->Start(0, 0, -1, 0);
    std::vector<float> expected;
    int buffers = 0;
    bool ended = false;
    // Until the reference reports the end: those buffers are all output.
    while (!ended && buffers < 100) {
        std::vector<float> block(2 * 256);
        ended = reference->Render(block.data(), 256) == kReadPlayEnded;
        expected.insert(expected.end(), block.begin(), block.end());
        ++buffers;
    }
    ASSERT_TRUE(ended);
    EXPECT_EQ(Pump(buffers), Scaled(expected, 16384.0f));
    EXPECT_TRUE(m_player->IsEndReached());
    EXPECT_TRUE(m_player->IsPlaying());
    // Later buffers are silent; the GUI thread then stops without a fade.
    EXPECT_EQ(Pump(3), std::vector<int16_t>(3 * 256 * 2, 0));
    const size_t pumped = m_backend.Output16().size();
    ASSERT_TRUE(EndTimer().Fire());
    EXPECT_EQ(m_backend.Output16().size(), pumped); // no fade waits
    EXPECT_EQ(m_client.calls, (Calls{"starting", "started", "stopped"}));
    EXPECT_FALSE(m_player->IsPlaying());
    EXPECT_FALSE(m_player->IsEndReached());
    EXPECT_FALSE(m_player->GetFader().IsPlaying());
}

TEST_F(PlayerTestF, SamplesAreClampedAndTheVolumeActsAtOnce)
{
    // A float file with peaks of 1.5.
    Focused("loud.wav", Sine(44100, 2, 44100, 200, 1.5));
    MakePlayer();
    auto reference = Reference();
    m_player->Start(0, 0, -1, 0);
    const std::vector<int16_t> loud = Pump(8);
    EXPECT_EQ(loud, Scaled(RenderBlocks(*reference, 8), 16384.0f));
    EXPECT_EQ(*std::max_element(loud.begin(), loud.end()), 16384);
    EXPECT_EQ(*std::min_element(loud.begin(), loud.end()), -16384);

    // The volume system parameter: no cross-fade, the next buffer is scaled.
    m_project.Get().SetSystemParam(Project::SystemParam::kVolume, Project::ParamValue::Float(0.5f));
    Project::CSyncDescriptor volume;
    volume.AddRecord(Project::CChangeRecord::SystemParam(Project::SystemParam::kVolume));
    m_player->ProjectChanged(m_project.Get(), volume, 1, nullptr);
    EXPECT_EQ(m_player->GetFullScale(), 8192.0f);
    EXPECT_FALSE(m_player->GetFader().IsCrossFading());
    EXPECT_EQ(Pump(4), Scaled(RenderBlocks(*reference, 4), 8192.0f));
}

TEST_F(PlayerTestF, AGainChangeCrossFadesOver4800FramesToTheNewGain)
{
    Project::CStroke* s = Focused("a.wav", Sine(44100, 2, 44100, 440, 0.5));
    MakePlayer();
    // The reference: a fader of its own fed the same elements.
    CStrokeFader fader(kRate, 2);
    fader.HandOver(Reference());
    m_player->Start(0, 0, -1, 0);
    EXPECT_EQ(Pump(10), Scaled(RenderBlocks(fader, 10), 16384.0f));

    CProjectBuilder::Set(s, SP::kGain, 0.25);
    m_player->ProjectChanged(m_project.Get(), StrokeChange(s, {SP::kGain}), 1, nullptr);
    EXPECT_TRUE(m_player->GetFader().IsCrossFading());
    ASSERT_NE(m_player->GetSpare(), nullptr);
    auto next = Reference();
    next->Configure(0, 0, -1, 0);
    EXPECT_EQ(next->GetGain(), 0.25);
    fader.HandOver(std::move(next));
    // 4800 frames of cross-fade and some after: 19 buffers of 256 frames
    // complete it (the fade completes at the end of the block that reaches 1).
    const float scale = m_player->GetFullScale(); // the project's volume now
    const std::vector<int16_t> out = Pump(24);
    EXPECT_EQ(out, Scaled(RenderBlocks(fader, 24), scale));
    EXPECT_FALSE(m_player->GetFader().IsCrossFading());
    m_player->GetFader().OnFadeDone();
    EXPECT_EQ(m_player->GetFader().GetRetiredCount(), 0u);
    // A change that leaves the sound alone hands nothing over.
    m_player->ProjectChanged(m_project.Get(), StrokeChange(s, {SP::kStrokeWarnInfo}), 1, nullptr);
    EXPECT_FALSE(m_player->GetFader().IsCrossFading());
}

TEST_F(PlayerTestF, FocusingAnotherStrokeCrossFadesOnlyWithCarryOn)
{
    Project::CStroke* a = Focused("a.wav", Sine(44100, 2, 44100, 440, 0.5), 2, 60);
    Project::CStroke* b = MakeStroke("b.wav", 44100, 2, Sine(44100, 2, 44100, 660, 0.5), 0.0, 64);
    MakePlayer();
    m_player->Start(0, 0, -1, 0);
    Pump(4);
    const CAudioElement* spareOfA = m_player->GetSpare();

    Focus(b);
    Project::CSyncDescriptor focus;
    focus.AddRecord(Project::CChangeRecord::FocusParam(Project::FocusParam::kStrokeID));
    m_player->ProjectChanged(m_project.Get(), focus, 0, nullptr);
    EXPECT_FALSE(m_player->GetFader().IsCrossFading());
    ASSERT_NE(m_player->GetSpare(), nullptr);
    EXPECT_NE(m_player->GetSpare(), spareOfA);
    EXPECT_EQ(m_player->GetSpare()->GetStroke().GetStrokeId(), b->GetGlobalId());

    Focus(a);
    m_player->ProjectChanged(m_project.Get(), focus, 1, nullptr);
    EXPECT_TRUE(m_player->GetFader().IsCrossFading());
    EXPECT_EQ(m_player->GetFader().GetNext()->GetStroke().GetStrokeId(), a->GetGlobalId());
    ASSERT_NE(m_player->GetSpare(), nullptr);
    EXPECT_EQ(m_player->GetSpare()->GetStroke().GetStrokeId(), a->GetGlobalId());
}

TEST_F(PlayerTestF, RemovingTheFocusedStrokeStopsPlayback)
{
    Project::CStroke* s = Focused("a.wav", Sine(44100, 2, 44100, 440, 0.5));
    MakePlayer();
    m_player->Start(0, 0, -1, 0);
    Pump(2);
    const int id = s->GetGlobalId();
    m_project.Get().GetZoneOfStroke(id)->ReleaseStroke(id);
    Project::CSyncDescriptor removed;
    removed.AddRecord(Project::CChangeRecord(Project::kRemoved, Project::kStroke, id));
    m_player->ProjectChanged(m_project.Get(), removed, 1, nullptr);
    EXPECT_FALSE(m_player->IsPlaying());
    EXPECT_EQ(m_client.calls, (Calls{"starting", "started", "stopped"}));
    EXPECT_EQ(m_player->GetSpare(), nullptr);
    EXPECT_FALSE(m_player->GetFader().IsPlaying());
}

TEST_F(PlayerTestF, MeteringReportsPeaksOnTheMeterTimer)
{
    Focused("a.wav", Sine(44100, 2, 44100, 440, 0.5));
    MakePlayer();
    m_player->Start(0, 0, -1, 0);
    // Metering is off: the levels reported stay at -120 dB.
    Pump(8);
    ASSERT_TRUE(MeterTimer().Fire());
    EXPECT_EQ(m_client.levels, std::vector<float>(4, -120.0f));
    EXPECT_EQ(MeterTimer().milliseconds, CPlayerBase::kMeterMilliseconds);

    m_player->SetMetering(true); // runs: stops the timer
    EXPECT_FALSE(MeterTimer().IsRunning());
    m_player->SetMetering(true);
    EXPECT_TRUE(MeterTimer().IsRunning());
    Pump(8);
    EXPECT_EQ(m_player->GetMeteredFrames(), 8u * 256u);
    ASSERT_TRUE(MeterTimer().Fire());
    ASSERT_EQ(m_client.levels.size(), 4u);
    // A sine of 0.5 peaks near -6 dB of full scale on both sides.
    EXPECT_NEAR(m_client.levels[2], -6.0f, 0.3f);
    EXPECT_NEAR(m_client.levels[3], -6.0f, 0.3f);
    EXPECT_EQ(m_player->GetLevel(2), -120.0f);
    EXPECT_EQ(m_player->GetMeteredFrames(), 0u);
}

TEST_F(PlayerTestF, DestroyingAPlayingPlayerStopsAbortsAndLeavesTheStream)
{
    Focused("a.wav", Sine(44100, 2, 44100, 440, 0.5));
    MakePlayer();
    m_player->Start(0, 0, -1, 0);
    Pump(2);
    m_player.reset();
    EXPECT_EQ(m_client.calls, (Calls{"starting", "started", "stopped"}));
    EXPECT_NE(m_stream->IsStopped(), 0);
    // Another player then starts the stream again and owns it.
    MakePlayer();
    EXPECT_EQ(m_stream->IsStopped(), 0);
    EXPECT_EQ(Pump(1), std::vector<int16_t>(2 * 256, 0));
}

TEST_F(PlayerTestF, RunsOnTheToolkitsTimersWithoutAFactory)
{
    SetTimerFactory(nullptr);
    Focused("a.wav", Sine(44100, 2, 44100, 440, 0.5));
    MakePlayer();
    m_player->Start(0, 0, -1, 0);
    EXPECT_TRUE(m_player->GetMeterTimer().IsRunning());
    EXPECT_TRUE(m_player->GetEndTimer().IsRunning());
    Pump(2);
    m_player->Stop();
    EXPECT_FALSE(m_player->GetMeterTimer().IsRunning());
    EXPECT_FALSE(m_player->GetEndTimer().IsRunning());
    EXPECT_EQ(m_client.calls, (Calls{"starting", "started", "stopped"}));
}

// The played copy never loads media on the audio thread: the pages it plays
// are loaded ahead of it on the GUI thread (the end poll keeps them coming),
// so a stroke longer than what was loaded at the start plays on.
TEST_F(PlayerTestF, PagesAheadOfThePlayedPositionAreLoadedOnTheGuiThread)
{
    const double seconds = VAudio::CAStroke::kPlayAheadSeconds + 3;
    Focused("long.wav", Sine(static_cast<int>(44100 * seconds), 1, 44100, 440, 0.5), 1);
    MakePlayer();
    m_player->Start(0, 0, -1, 0);
    // Nothing has been rendered in the background: the copy reads the pages.
    auto rms = [](const std::vector<int16_t>& block) {
        double sum = 0;
        for (int16_t v : block)
            sum += static_cast<double>(v) * v;
        return block.empty() ? 0.0 : std::sqrt(sum / block.size());
    };
    const int perSecond = 48000 / 256;
    std::vector<int16_t> last;
    for (int second = 0; second < static_cast<int>(seconds) - 1; ++second) {
        for (int i = 0; i < perSecond; i += 4) {
            m_backend.ClearOutput();
            last = Pump(4); // about 21 ms
            ASSERT_TRUE(EndTimer().Fire());
        }
        EXPECT_GT(rms(last), 1000.0) << "second " << second;
    }
}
