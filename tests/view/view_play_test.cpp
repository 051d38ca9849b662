// The view between the project and the sound card: it is built from its
// layout, owns the audio handler, relays every change of the project, and a
// stroke setting changed while the stroke plays reaches the card's output at
// once, cross-faded, without a click.
#include "view_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "notebook.h"

#include "audio/audio_handler.h"
#include "audio/audio_stroke.h"
#include "audio/playback_element.h"
#include "audio/player_stroke.h"
#include "audio/stroke_cache.h"
#include "audio/stroke_fader.h"
#include "audio/stroke_handles.h"
#include "audio_fixture.h"
#include "framework/progress.h"
#include "project/manager/project_manager.h"
#include "project/manager/undo_history.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/sync_scope.h"
#include "widgets/text_ctrl.h"

namespace ViewTest {
namespace {

using AudioTest::Sine;
namespace SP = Project::StrokeParam;

class CQuietListener : public VAudio::IRealTimeNotify {
public:
    void OnPlayPosition(int) override {}
    void SetActive(int) override {}
};

class ViewPlay : public CViewTest {
protected:
    // An element for the focused stroke as the player builds one.
    std::unique_ptr<VAudio::CAudioElement> Reference()
    {
        Project::CProject& p = Project();
        auto copy = VAudio::CloneCachedStroke(p, *p.GetFocusedStroke(), "Reference");
        auto element = std::make_unique<VAudio::CAudioElement>(copy, &m_listener, kRate);
        element->SetDetune(VAudio::CPlayerStroke::GetPlayDetune(p));
        element->SetGain(VAudio::CPlayerStroke::GetPlayGain(p));
        element->Configure(0, 0, -1, 0);
        return element;
    }
    static std::vector<float> Render(VAudio::CStrokeFader& fader, int buffers, int frames = 256)
    {
        std::vector<float> out(static_cast<size_t>(buffers) * frames * 2);
        for (int i = 0; i < buffers; ++i)
            fader.Render(frames, out.data() + static_cast<size_t>(i) * frames * 2);
        return out;
    }
    static std::vector<int16_t> Scaled(const std::vector<float>& s, float fullScale)
    {
        std::vector<int16_t> out(s.size());
        for (size_t i = 0; i < s.size(); ++i)
            out[i] = static_cast<int16_t>(static_cast<int>(std::clamp(s[i], -1.0f, 1.0f) * fullScale));
        return out;
    }
    // The largest step between neighbouring frames of one channel.
    static int LargestStep(const std::vector<int16_t>& s)
    {
        int largest = 0;
        for (size_t i = 2; i < s.size(); ++i)
            largest = std::max(largest, std::abs(s[i] - s[i - 2]));
        return largest;
    }
    // Sets a stroke value as a page would: in one change, then the sync.
    void Change(Project::CStroke* stroke, int id, double value)
    {
        {
            Project::CSyncScope scope(&Project());
            Project().SetStrokeParamAs(stroke, id, AudioTest::Value(stroke->GetParamDescriptor(id), value),
                                       0);
        }
        Pump();
    }

    CQuietListener m_listener;
};

TEST_F(ViewPlay, IsBuiltFromItsLayoutAndOwnsTheOpenAudioHandler)
{
    // The notebook is the layout's; without page classes it keeps no page,
    // and after the start it is hidden (the simple page fills the view).
    ASSERT_NE(View().GetNotebook(), nullptr);
    EXPECT_TRUE(View().GetNotebook()->IsInitialised());
    EXPECT_FALSE(View().GetNotebook()->IsShown());
    ASSERT_NE(View().GetAudioHandler(), nullptr);
    EXPECT_TRUE(View().GetAudioHandler()->IsDeviceOpen());
    EXPECT_EQ(m_backend.OpenStreamCount(), 1);
    EXPECT_NE(Player(), nullptr);
    EXPECT_FALSE(View().IsExpertMode());
    // The view is the project manager's view: the open project reached it
    // and its pages (the simple page shows the instrument's name).
    auto* name = dynamic_cast<CTextCtrl*>(View().FindWindow(wxXmlResource::GetXRCID("ID_TEXT_CTRL_CUSTOM")));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->GetText(), Project().GetInstrumentParam(Project::InstrumentParam::kName).GetText());
    EXPECT_FALSE(name->GetText().empty());
}

TEST_F(ViewPlay, ASettingChangedWhilePlayingIsHeardAtOnceCrossFadedWithoutAClick)
{
    Project::CStroke* stroke = AddStroke("a.wav", 44100, 2, Sine(2 * 44100, 2, 44100, 440, 0.5));
    ASSERT_NE(Player(), nullptr);
    VAudio::CStrokeFader fader(kRate, 2);
    fader.HandOver(Reference());
    View().Play(false, 0);
    ASSERT_TRUE(View().GetAudioHandler()->IsPlaying());
    // Background rendering rests while the card plays.
    EXPECT_FALSE(VAudio::CStrokeCache::GetInstance()->GetRenderer().IsEnabled());
    const float scale = Player()->GetFullScale();
    EXPECT_EQ(PumpAudio(10), Scaled(Render(fader, 10), scale));

    // A render setting (a fade-out over the whole stroke) and a level change,
    // each through the project's sync as a page makes it.
    struct SStep {
        int id;
        double value;
    };
    for (const SStep step :
         {SStep{SP::kFadeInLength, 2 * 44100.0}, SStep{SP::kFadeInEnable, 1}, SStep{SP::kGain, 0.4}}) {
        SCOPED_TRACE(step.id);
        // What the card would have played without the change, from here on.
        auto unchanged = Reference();
        unchanged->AlignTo(*fader.GetPlaying());
        Change(stroke, step.id, step.value);
        fader.HandOver(Reference());
        const std::vector<int16_t> out = PumpAudio(24);
        ASSERT_EQ(out, Scaled(Render(fader, 24), scale));
        EXPECT_FALSE(Player()->GetFader().IsCrossFading());
        Player()->GetFader().OnFadeDone();
        fader.OnFadeDone();

        std::vector<float> before(out.size());
        unchanged->Render(before.data(), static_cast<int>(out.size() / 2));
        const std::vector<int16_t> old = Scaled(before, scale);
        // Where the output leaves what would have played (a cross-fade
        // between equal sounds may round one step apart).
        const auto firstChanged = std::mismatch(out.begin(), out.end(), old.begin(),
                                                [](int16_t a, int16_t b) { return std::abs(a - b) <= 1; })
                                      .first -
                                  out.begin();
        if (step.id == SP::kFadeInLength) {
            // A fade-in length alone changes nothing while the fade is off.
            EXPECT_EQ(firstChanged, static_cast<std::ptrdiff_t>(out.size()));
            continue;
        }
        // The new sound begins in the first buffer after the change: the
        // renderer's slice is never waited for.
        EXPECT_LT(firstChanged, 2 * 256);
        // No click: no step between neighbouring frames larger than the tone's own.
        EXPECT_LE(LargestStep(out), LargestStep(old) + 2);
    }
    View().Stop();
    EXPECT_FALSE(View().GetAudioHandler()->IsPlaying());
    EXPECT_TRUE(VAudio::CStrokeCache::GetInstance()->GetRenderer().IsEnabled());
}

TEST_F(ViewPlay, AnotherFocusedStrokeCrossFadesAndStopFadesOutBeforeSilence)
{
    Project::CStroke* a = AddStroke("a.wav", 44100, 2, Sine(2 * 44100, 2, 44100, 440, 0.5), 60);
    Project::CStroke* b = AddStroke("b.wav", 44100, 2, Sine(2 * 44100, 2, 44100, 660, 0.5), 64);
    Project().FocusStroke(a->GetGlobalId(), false);
    Pump();
    VAudio::CStrokeFader fader(kRate, 2);
    fader.HandOver(Reference());
    View().Play(false, 0);
    const float scale = Player()->GetFullScale();
    EXPECT_EQ(PumpAudio(6), Scaled(Render(fader, 6), scale));

    // The focus moves while the card plays: the new stroke comes in over a
    // cross-fade of 4800 frames (0.1 s), from the same place in time.
    Project().FocusStroke(b->GetGlobalId(), false);
    Pump();
    EXPECT_TRUE(Player()->GetFader().IsCrossFading());
    fader.HandOver(Reference());
    const std::vector<int16_t> out = PumpAudio(24);
    ASSERT_EQ(out, Scaled(Render(fader, 24), scale));
    EXPECT_FALSE(Player()->GetFader().IsCrossFading());
    EXPECT_LE(LargestStep(out), 16384 / 2);

    // Stop: 480 frames (10 ms) fade out with the cube of the remaining
    // level, then silence; the GUI thread waited only for the fade.
    auto playing = Reference();
    playing->AlignTo(*fader.GetPlaying());
    const size_t before = m_backend.Output16().size();
    View().Stop();
    EXPECT_FALSE(View().GetAudioHandler()->IsPlaying());
    const std::vector<int16_t> all = m_backend.Output16();
    ASSERT_GE(all.size(), before + 2 * 480);
    std::vector<float> tail(2 * 480);
    playing->Render(tail.data(), 480);
    for (int k = 1; k <= 480; ++k) {
        const float level = static_cast<float>(scale * std::pow(1.0 - k / 480.0, 3.0));
        for (int c = 0; c < 2; ++c)
            ASSERT_EQ(all[before + 2 * (k - 1) + c],
                      static_cast<int16_t>(
                          static_cast<int>(std::clamp(tail[2 * (k - 1) + c], -1.0f, 1.0f) * level)))
                << "fade frame " << k;
    }
    for (size_t i = before + 2 * 480; i < all.size(); ++i)
        ASSERT_EQ(all[i], 0) << "after the fade";
    EXPECT_EQ(PumpAudio(2), std::vector<int16_t>(2 * 256 * 2, 0));
}

} // namespace
} // namespace ViewTest
