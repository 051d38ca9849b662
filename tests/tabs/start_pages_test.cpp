// The start and second-start pages in the real view: each driven by the
// events its controls raise, checked on the project, after undo, in what
// the pages show and at the scripted sound card; and how the waveform pages
// (the loop page's too) look.
#include "tab_fixture.h"

#include "colour_contrast.h"

#include <cmath>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/slider.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>

#include "audio/audio_handler.h"
#include "audio/audio_stroke.h"
#include "audio/player_stroke.h"
#include "audio/stroke_fader.h"
#include "audio/stroke_handles.h"
#include "panel/graph/plot_curve.h"
#include "panel/graph/plot_events.h"
#include "panel/graph/pnl_wave_graph.h"
#include "panel/graph/pnl_wave_plot.h"
#include "project/manager/project_manager.h"
#include "project/manager/undo_history.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/sync_scope.h"
#include "tab/tab_start.h"
#include "tab/tab_start2nd.h"
#include "tab/wave_view_base.h"
#include "widgets/gui_style.h"

namespace StartPagesTest {
namespace {

using TabTest::Control;
namespace SP = Project::StrokeParam;
namespace ZP = Project::ZoneParam;

// A scroll of a slider to a position, as a drag of its thumb raises it.
void Scroll(wxSlider* slider, int position)
{
    slider->SetValue(position);
    wxScrollEvent scroll(wxEVT_SCROLL_THUMBTRACK, slider->GetId(), position);
    TabTest::Send(slider, scroll);
}

void PressOnGraph(wxWindow* page, int action, int sample)
{
    CGraphMouseEvent mouse(0);
    mouse.SetAction(action);
    mouse.SetSample(sample);
    TabTest::Send(page, mouse);
}

double PlayedRms(const std::vector<int16_t>& samples)
{
    double sum = 0;
    for (int16_t s : samples)
        sum += double(s) * s;
    return samples.empty() ? 0.0 : std::sqrt(sum / samples.size());
}

// A page over two samples of two seconds at 44100 Hz (keys 60 and 64), the
// first focused, with its positions set as the test says.
class WavePageTest : public TabTest::CTabTest {
protected:
    void AddSamples()
    {
        m_other = AddRecording("b.wav", 64, 16, 1, 44100, 2 * 44100);
        m_stroke = AddRecording("a.wav", 60, 16, 1, 44100, 2 * 44100);
        m_strokeId = m_stroke->GetGlobalId();
        m_otherId = m_other->GetGlobalId();
    }
    // The strokes of the current project (undo installs another copy).
    Project::CStroke* Focused() { return Project().GetStroke(m_strokeId); }
    Project::CStroke* Other() { return Project().GetStroke(m_otherId); }
    void Set(Project::CStroke* stroke, int id, double value)
    {
        Project::CSyncScope scope(&Project());
        Project().SetStrokeParamAs(stroke, id, Project::ParamValue(stroke->GetParam(id).GetType(), value), 0);
    }
    static double Get(const Project::CStroke* stroke, int id) { return stroke->GetParam(id).GetNumber(); }
    // Positions in the order their clamps need: the loop start, stop and start first.
    void Place(Project::CStroke* stroke, bool loop, double loopStart, double stop, double start)
    {
        Set(stroke, SP::kLoopEnabled, loop ? 1 : 0);
        Set(stroke, SP::kStop, stop);
        Set(stroke, SP::kLoopStart, loopStart);
        Set(stroke, SP::kStart, start);
        Pump();
    }
    void Undo()
    {
        CUndoHistory::Get()->Undo();
        Pump();
    }

    Project::CStroke* m_stroke = nullptr;
    Project::CStroke* m_other = nullptr;
    int m_strokeId = -1;
    int m_otherId = -1;
};

class StartPage : public WavePageTest {
protected:
    void SetUp() override
    {
        WavePageTest::SetUp();
        AddSamples();
        ShowPage(CTabBase::kPageStart);
        m_page = Page<CTabStart>(CTabBase::kPageStart);
        ASSERT_NE(m_page, nullptr);
    }
    CTabStart* m_page = nullptr;
};

TEST_F(StartPage, TheStartMovesByClickSliderAndSpinAndNeverPastTheLoop)
{
    constexpr double kDistance = Project::CStroke::kSecondaryStartDistance;
    Place(m_stroke, true, 30000, 80000, 1000);
    Place(m_other, true, 20000, 80000, 1000);
    Project().AddToSelection(1, m_otherId);
    Pump();
    struct SRow {
        const char* what;
        std::function<void()> act;
        double start;      // the focused sample's
        double otherStart; // the other selected sample's
    };
    // Each selected sample gets the focused one's start plus the move, as far
    // as its own loop lets it: the second-start distance before the loop start.
    const double focusedLatest = 30000 - kDistance, otherLatest = 20000 - kDistance;
    const std::vector<SRow> rows = {
        {"a click 500 frames on", [&] { PressOnGraph(m_page, CGraphMouseEvent::LEFT_DOWN, 500); }, 1500, 1500},
        {"the transport button", [&] { TabTest::Spin(m_page->GetStartSpin(), true); }, 2000, 2000},
        {"the slider at the recording's end", [&] { Scroll(m_page->GetStartSlider(), 1000); }, focusedLatest,
         otherLatest},
        {"a click past the loop", [&] { PressOnGraph(m_page, CGraphMouseEvent::LEFT_DOWN, 9000); }, focusedLatest,
         otherLatest},
        {"back by the transport button", [&] { TabTest::Spin(m_page->GetStartSpin(), false); }, focusedLatest - 500,
         otherLatest},
        {"a click before the start", [&] { PressOnGraph(m_page, CGraphMouseEvent::LEFT_DOWN, -9408); }, 20000,
         otherLatest},
        {"the slider half way, past the loop", [&] { Scroll(m_page->GetStartSlider(), 500); }, focusedLatest,
         otherLatest},
        {"a click before the recording", [&] { PressOnGraph(m_page, CGraphMouseEvent::LEFT_DOWN, -90000); }, 0, 0},
    };
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.what);
        row.act();
        Pump();
        EXPECT_DOUBLE_EQ(row.start, Get(Focused(), SP::kStart));
        EXPECT_DOUBLE_EQ(row.otherStart, Get(Other(), SP::kStart));
        for (const Project::CStroke* stroke : {Focused(), Other()}) {
            // The loop stays where it was; the second start keeps its distance before it.
            EXPECT_DOUBLE_EQ(stroke == Focused() ? 30000 : 20000, Get(stroke, SP::kLoopStart));
            EXPECT_GE(Get(stroke, SP::kStartSecondary), Get(stroke, SP::kStart) + kDistance);
            EXPECT_LE(Get(stroke, SP::kStartSecondary), Get(stroke, SP::kLoopStart));
        }
    }
    // Without the loop the stop is the limit; the stop stays.
    Project().ResetSelectionToFocus();
    Place(Focused(), false, 30000, 50000, 1000);
    Scroll(m_page->GetStartSlider(), 1000);
    Pump();
    EXPECT_DOUBLE_EQ(50000 - kDistance, Get(Focused(), SP::kStart));
    EXPECT_DOUBLE_EQ(50000, Get(Focused(), SP::kStop));
    EXPECT_LE(Get(Focused(), SP::kStartSecondary), Get(Focused(), SP::kStop));
    // Each move is one step back.
    Undo();
    EXPECT_DOUBLE_EQ(1000, Get(Focused(), SP::kStart));
}

// The START page over a take of a higher rate: its slider at the end brings
// the start to the second start's distance before the loop start (loop on)
// or the stop (loop off), a distance that keeps the time of 92 frames at
// 44.1 kHz at every rate (so many frames, rounded up); the second start
// lies there.
class StartPageRates : public WavePageTest {};

TEST_F(StartPageRates, TheLatestStartKeepsTheSecondStartsTimeBeforeTheLoopAtEveryRate)
{
    const struct {
        int rate;
        double distance;
    } rows[] = {{44100, 92}, {96000, 201}, {192000, 401}};
    int key = 60;
    for (const auto& row : rows) {
        m_stroke = AddRecording("take" + std::to_string(row.rate) + ".wav", key++, 16, 1, row.rate, row.rate);
        m_strokeId = m_stroke->GetGlobalId();
        ShowPage(CTabBase::kPageStart);
        CTabStart* page = Page<CTabStart>(CTabBase::kPageStart);
        ASSERT_NE(page, nullptr);
        for (bool loop : {true, false}) {
            SCOPED_TRACE(testing::Message() << row.rate << " Hz, loop " << (loop ? "on" : "off"));
            const double loopStart = row.rate / 2;
            const double stop = row.rate * 0.75;
            Place(Focused(), loop, loopStart, stop, 1000);
            Scroll(page->GetStartSlider(), 1000);
            Pump();
            const double limit = loop ? loopStart : stop;
            EXPECT_DOUBLE_EQ(limit - row.distance, Get(Focused(), SP::kStart));
            EXPECT_DOUBLE_EQ(limit, Get(Focused(), SP::kStartSecondary));
        }
    }
}

TEST_F(StartPage, TheControlsShowTheStartAndTheFadeInAndFollowTheSwitch)
{
    Place(m_stroke, true, 30000, 80000, 22050);
    Set(m_stroke, SP::kFadeInLength, 11025);
    Set(m_stroke, SP::kFadeInEnable, 1);
    Pump();
    // Half a second into two seconds: a quarter of the slider.
    EXPECT_EQ(250, m_page->GetStartSlider()->GetValue());
    EXPECT_EQ("500.00ms", m_page->GetStartText()->GetValue());
    // A quarter of a second of fade-in: a quarter of the slider's second.
    EXPECT_EQ(250, m_page->GetFadeInSlider()->GetValue());
    EXPECT_EQ("250.00ms", m_page->GetFadeInText()->GetValue());
    EXPECT_TRUE(m_page->GetFadeInBox()->GetValue());
    // The graph: the audio before the start on the left of 0, 0 at 30 % of
    // the view, a tenth of a second wide; the start marker at 0.
    CPnlWaveGraph* graph = m_page->GetGraph(0);
    EXPECT_EQ(m_page->GetPreviewStroke(), graph->GetSource());
    EXPECT_TRUE(graph->IsNegativeStartAllowed());
    EXPECT_EQ(10, graph->GetXZoomMode());
    EXPECT_DOUBLE_EQ(0.3, graph->GetAnchor().relative);
    EXPECT_EQ(44100.0, m_page->GetPreviewStroke()->GetRate()) << "the sample's own rate";
    EXPECT_EQ(-22050, m_page->GetPreviewStroke()->GetBeginFrame());

    // The fade-in slider at its end: one second; the buttons pass it.
    Scroll(m_page->GetFadeInSlider(), 1000);
    Pump();
    EXPECT_DOUBLE_EQ(44100, Get(Focused(), SP::kFadeInLength));
    EXPECT_EQ("1.00000s", m_page->GetFadeInText()->GetValue());
    TabTest::Spin(m_page->GetFadeInSpin(), true);
    Pump();
    EXPECT_DOUBLE_EQ(44200, Get(Focused(), SP::kFadeInLength));

    // The switch off disables the fade-in's controls; a sync that reports
    // only the start enables them again.
    TabTest::Click(m_page->GetFadeInBox(), false);
    Pump();
    EXPECT_FALSE(Get(Focused(), SP::kFadeInEnable));
    EXPECT_FALSE(m_page->GetFadeInSlider()->IsEnabled());
    EXPECT_FALSE(m_page->GetFadeInText()->IsEnabled());
    TabTest::Spin(m_page->GetStartSpin(), true);
    Pump();
    EXPECT_TRUE(m_page->GetFadeInSlider()->IsEnabled());

    // Nothing focused (a new project): every control off, the graph empty.
    Manager().NewProject(1);
    Pump();
    EXPECT_FALSE(m_page->GetStartSlider()->IsEnabled());
    EXPECT_FALSE(m_page->GetFadeInBox()->IsEnabled());
    EXPECT_EQ(nullptr, m_page->GetGraph(0)->GetSource());
    EXPECT_EQ(CWaveViewBase::kNoAudioFile, m_page->GetCurrentFileCaption()->GetLabel());
}

TEST_F(StartPage, ApplyOnAllGivesEveryOtherEnabledSampleTheFadeInInOneStep)
{
    Project::CStroke* third = AddRecording("c.wav", 67, 16, 1, 44100, 44100);
    Project::CStroke* fourth = AddRecording("d.wav", 70, 16, 1, 44100, 44100);
    const int thirdId = third->GetGlobalId(), fourthId = fourth->GetGlobalId();
    // The third sample is off, the fourth's zone is off.
    Set(third, SP::kIsEnabled, 0);
    {
        Project::CSyncScope scope(&Project());
        Project().SetZoneParam(Project().GetZoneOfStroke(fourthId), ZP::kIsEnabled, Project::ParamValue::Bool(false));
    }
    Project().FocusStroke(m_strokeId, false);
    Pump();
    Set(Focused(), SP::kFadeInEnable, 1);
    Set(Focused(), SP::kFadeInLength, 3000);
    Pump();
    TabTest::Press(m_page->GetApplyButton());
    Pump();
    EXPECT_DOUBLE_EQ(3000, Get(Other(), SP::kFadeInLength));
    EXPECT_TRUE(Other()->GetParam(SP::kFadeInEnable).AsBool());
    for (int id : {thirdId, fourthId})
        EXPECT_FALSE(Project().GetStroke(id)->GetParam(SP::kFadeInEnable).AsBool()) << id;
    EXPECT_TRUE(m_log.HasText("Applying Fade In to all samples..."));
    EXPECT_TRUE(m_log.HasText("Apply all completed."));
    // One step back undoes it all.
    Undo();
    EXPECT_FALSE(Other()->GetParam(SP::kFadeInEnable).AsBool());
    EXPECT_TRUE(Focused()->GetParam(SP::kFadeInEnable).AsBool());
}

TEST_F(StartPage, AFadeInSwitchedOnIsHeardAtOnceOnThePlayingSample)
{
    ASSERT_NE(Player(), nullptr);
    Set(m_stroke, SP::kFadeInLength, 44100); // one second, still off
    Pump();
    View().Play(false, 0);
    ASSERT_TRUE(View().GetAudioHandler()->IsPlaying());
    PumpAudio(20); // about 100 ms into the note
    const std::vector<int16_t> before = PumpAudio(10);
    TabTest::Click(m_page->GetFadeInBox(), true);
    Pump();
    for (int step = 0; step < 2; ++step) {
        PumpAudio(20);
        Player()->GetFader().OnFadeDone();
    }
    const std::vector<int16_t> after = PumpAudio(10);
    View().Stop();
    // A quarter of a second into a one-second fade-in: far below the level
    // the note had without it.
    EXPECT_LT(PlayedRms(after), 0.5 * PlayedRms(before));
    EXPECT_GT(PlayedRms(before), 100);
}

class SecondStart : public WavePageTest {
protected:
    void SetUp() override
    {
        WavePageTest::SetUp();
        AddSamples();
        ShowPage(CTabBase::kPageStart2nd);
        m_page = Page<CTabStart2nd>(CTabBase::kPageStart2nd);
        ASSERT_NE(m_page, nullptr);
    }
    // The played sample's audio (35002 Hz frames from the start).
    std::shared_ptr<VAudio::CAStroke> Played() { return VAudio::GetCachedStrokeRef(Project(), *Focused()); }
    // Whether the sample crosses zero at the frame (a quiet point of a mono tone).
    bool IsQuietAt(double sourcePosition)
    {
        auto played = Played()->Clone("quiet check");
        const int frame = played->ToFrame(sourcePosition);
        float x[5] = {};
        played->Begin(0, frame - 2);
        played->Read(5, x);
        played->End();
        for (int i = 0; i < 4; ++i)
            if (x[i] == 0 || (x[i] < 0) != (x[i + 1] < 0))
                return true;
        return false;
    }
    CTabStart2nd* m_page = nullptr;
};

TEST_F(SecondStart, EveryNewSecondStartIsAQuietPointInsideTheSampleAndBeforeItsLoop)
{
    constexpr double kHalfCycle = 85; // key 60 at 44100 Hz: 169 frames a cycle
    Place(m_stroke, true, 40000, 80000, 1000);
    const auto frameOf = [&](double position) { return Played()->ToFrame(position); };
    struct SRow {
        const char* what;
        std::function<void()> act;
        double near; // where it lands (within half a cycle)
    };
    const std::vector<SRow> rows = {
        {"a click", [&] { PressOnGraph(m_page, CGraphMouseEvent::LEFT_DOWN, frameOf(10000)); }, 10000},
        // The slider's span is the way from the start to the loop start.
        {"the slider half way: half the way to the loop start", [&] { Scroll(m_page->GetSlider(), 500); }, 20500},
        {"a transport step", [&] { TabTest::Spin(m_page->GetSpin(), true); }, 21500},
        {"the slider at its end: just before the loop", [&] { Scroll(m_page->GetSlider(), 1000); }, 40000},
        {"a step past the loop stops at it", [&] { TabTest::Spin(m_page->GetSpin(), true); }, 40000},
        {"\"At 25%\": of the loop start", [&] { m_page->SetSecondStartAtFraction(0.25); }, 10000},
    };
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.what);
        row.act();
        Pump();
        const double second = Get(Focused(), SP::kStartSecondary);
        EXPECT_NEAR(row.near, second, kHalfCycle);
        EXPECT_TRUE(IsQuietAt(second));
        EXPECT_LT(second, 40000);
        EXPECT_DOUBLE_EQ(40000, Get(Focused(), SP::kLoopStart));
    }
    // With the loop on, a click at or after the loop start changes nothing.
    const double before = Get(Focused(), SP::kStartSecondary);
    for (int at : {frameOf(40000), frameOf(60000)})
        PressOnGraph(m_page, CGraphMouseEvent::LEFT_DOWN, at);
    Pump();
    EXPECT_DOUBLE_EQ(before, Get(Focused(), SP::kStartSecondary));
    // Steps down stop at the start (then the quiet point after the start's distance).
    for (int i = 0; i < 12; ++i)
        TabTest::Spin(m_page->GetSpin(), false);
    Pump();
    EXPECT_GE(Get(Focused(), SP::kStartSecondary), 1000 + Project::CStroke::kSecondaryStartDistance);
    EXPECT_LT(Get(Focused(), SP::kStartSecondary), 1000 + 2 * kHalfCycle + 100);
}

TEST_F(SecondStart, WithoutTheLoopAClickPastTheLoopStartTakesItAlongInOneStepAndAClickPastTheStopIsRefused)
{
    constexpr double kHalfCycle = 85;
    Place(m_stroke, false, 20000, 60000, 1000);
    const int playedStop = Played()->GetStopFrame();
    // The slider spans the way to the frame before the stop.
    Scroll(m_page->GetSlider(), 1000);
    Pump();
    EXPECT_NEAR(60000, Get(Focused(), SP::kStartSecondary), 2 * kHalfCycle);
    EXPECT_LE(Get(Focused(), SP::kStartSecondary), 60000);
    Undo();
    EXPECT_DOUBLE_EQ(20000, Get(Focused(), SP::kLoopStart));
    // A click past the loop start: the loop start moves there and the
    // second start goes to the quiet point near it, one step back undoes both.
    const double second = Get(Focused(), SP::kStartSecondary);
    PressOnGraph(m_page, CGraphMouseEvent::LEFT_DOWN, Played()->ToFrame(30000));
    Pump();
    EXPECT_NEAR(30000, Get(Focused(), SP::kStartSecondary), kHalfCycle);
    EXPECT_GE(Get(Focused(), SP::kLoopStart), Get(Focused(), SP::kStartSecondary));
    EXPECT_NEAR(30000, Get(Focused(), SP::kLoopStart), kHalfCycle);
    Undo();
    EXPECT_DOUBLE_EQ(20000, Get(Focused(), SP::kLoopStart));
    EXPECT_DOUBLE_EQ(second, Get(Focused(), SP::kStartSecondary));
    // After the stop there is nothing to play: refused.
    PressOnGraph(m_page, CGraphMouseEvent::LEFT_DOWN, playedStop + 10);
    Pump();
    EXPECT_DOUBLE_EQ(20000, Get(Focused(), SP::kLoopStart));
    EXPECT_DOUBLE_EQ(second, Get(Focused(), SP::kStartSecondary));
}

TEST_F(SecondStart, ThePageShowsTheSecondStartAndHidesItsQuickSetButtons)
{
    Place(m_stroke, true, 40000, 80000, 1000);
    m_page->SetSecondStartAtFrame(Played()->ToFrame(20000));
    Pump();
    const auto& preview = m_page->GetPreviewStroke();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(35002.0, preview->GetRate());
    const int second = preview->GetStartSecondaryFrame();
    EXPECT_EQ(m_page->GetSecondStart(), second);
    EXPECT_EQ(CWaveViewBase::FormatTime(second / 35002.0), m_page->GetText()->GetValue());
    EXPECT_EQ(static_cast<int>(1000.0 * second / preview->GetLoopStartFrame()), m_page->GetSlider()->GetValue());
    EXPECT_EQ(8, m_page->GetGraphSettings(0).xZoomMode);
    EXPECT_FALSE(m_page->GetGraph(0)->IsNegativeStartAllowed());
    // The quick-set buttons and "All At Loop" are hidden, "Apply" stays off.
    EXPECT_FALSE(m_page->GetQuickSetPanel()->IsShown());
    EXPECT_FALSE(m_page->GetAllAtLoopButton()->IsShown());
    EXPECT_FALSE(m_page->GetApplyButton()->IsEnabled());
    EXPECT_TRUE(m_page->GetSlider()->IsEnabled());
    // The graph scrolls to the second start when another sample is focused,
    // not after each edit.
    CPnlWaveGraph* graph = m_page->GetGraph(0);
    graph->SetVisibleRange(60000, 70000);
    m_page->SetSecondStartAtFrame(Played()->ToFrame(25000));
    Pump();
    int first = 0, last = 0;
    graph->GetVisibleRange(first, last);
    EXPECT_EQ(60000, first);
    Project().FocusStroke(m_otherId, false);
    Project().FocusStroke(m_strokeId, false);
    Pump();
    graph->GetVisibleRange(first, last);
    const int shown = m_page->GetPreviewStroke()->GetStartSecondaryFrame();
    EXPECT_LE(first, shown);
    EXPECT_GE(last, shown);
}

TEST_F(SecondStart, TheViewPlaysFromTheSecondStartWhileThePageIsShown)
{
    // Half a second of silence, then a tone: played from its second start
    // inside the tone, the first buffers sound; from the start they are silent.
    std::vector<float> samples(44100 / 2, 0.0f);
    for (int i = 0; i < 44100; ++i)
        samples.push_back(0.5f * std::sin(2 * M_PI * 440.0 * i / 44100));
    Project::CStroke* stroke = AddStroke("gap.wav", 44100, 1, samples, 69);
    const int id = stroke->GetGlobalId();
    Project().FocusStroke(id, false);
    Pump();
    ASSERT_NE(Player(), nullptr);
    m_page->SetSecondStartAtFrame(Played()->ToFrame(44100 * 0.75));
    Pump();
    ASSERT_GT(m_page->GetSecondStart(), 0);
    View().Play(false, 0);
    const double fromSecond = PlayedRms(PumpAudio(4));
    View().Stop();
    ShowPage(CTabBase::kPageStart);
    View().Play(false, 0);
    const double fromStart = PlayedRms(PumpAudio(4));
    View().Stop();
    EXPECT_GT(fromSecond, 1000);
    EXPECT_LT(fromStart, 10);
}

TEST_F(SecondStart, AllAtLoopAsksFirstThenPutsEverySampleAtItsOwnQuietPointInOneStep)
{
    constexpr double kHalfCycle = 85;
    Place(m_stroke, true, 40000, 80000, 1000);
    Place(m_other, false, 30000, 80000, 1000);
    Set(m_other, SP::kIsEnabled, 0); // enabled or not, every sample
    const double before = Get(Other(), SP::kStartSecondary);
    m_ui.answer = EAnswer::kNo;
    m_page->OnAllAtLoop();
    Pump();
    ASSERT_FALSE(m_ui.questions.empty());
    EXPECT_EQ("Set Second Start At Loop", m_ui.questions.back());
    EXPECT_DOUBLE_EQ(before, Get(Other(), SP::kStartSecondary));
    m_ui.answer = EAnswer::kYes;
    m_page->OnAllAtLoop();
    Pump();
    EXPECT_NEAR(0.95 * 40000, Get(Focused(), SP::kStartSecondary), kHalfCycle);
    EXPECT_NEAR(0.95 * 30000, Get(Other(), SP::kStartSecondary), 70);
    EXPECT_TRUE(m_log.HasText("Alternate starts applied."));
    Undo();
    EXPECT_DOUBLE_EQ(before, Get(Other(), SP::kStartSecondary));
}

// The waveform pages (loop, start, second start): the graph stands in the
// program's dark colours beside the dark controls, and its level texts stand
// in a lane of their own left of the waveform, whole, not over it.
class WavePageLooks : public WavePageTest {};

TEST_F(WavePageLooks, TheGraphIsDarkAndItsLevelTextsStandInTheirOwnLane)
{
    AddSamples();
    for (const int pageId : {CTabBase::kPageLoop, CTabBase::kPageStart, CTabBase::kPageStart2nd}) {
        SCOPED_TRACE(pageId);
        ShowPage(pageId);
        auto* page = Page<CWaveViewBase>(pageId);
        ASSERT_NE(page, nullptr);
        CPnlWavePlot* plot = page->GetGraph(0)->GetPlot();
        ASSERT_NE(plot, nullptr);
        ASSERT_TRUE(ShowFrameUntilSized(plot));
        const wxImage picture = plot->RenderClean().ConvertToImage();
        const wxColour ground(picture.GetRed(1, 1), picture.GetGreen(1, 1), picture.GetBlue(1, 1));
        EXPECT_LE(VeskTest::RelativeLuminance(ground), VeskTest::RelativeLuminance(CGuiStyle::GetColour(4)))
            << ground.GetAsString(wxC2S_HTML_SYNTAX);
        const wxRect lane = plot->GetChannelRect(0);
        wxBitmap bitmap(8, 8);
        wxMemoryDC dc(bitmap);
        int texts = 0;
        for (const auto& label : plot->GetYLabels()) {
            const wxRect text = label->GetTextRect(dc, lane);
            if (label->GetLane() != 0 || text.IsEmpty())
                continue;
            ++texts;
            EXPECT_GE(text.x, 0) << label->GetText();
            EXPECT_LT(text.GetRight(), lane.x) << label->GetText();
        }
        EXPECT_GE(texts, 3);
    }
}

} // namespace
} // namespace StartPagesTest
