// The markers of the focused sample dragged with the mouse on the page's
// real waveform: where each may go, snapping of the loop to whole cycles,
// one undo step per drag, a drag let go off the waveform (or one that loses
// the mouse) called off, the click after a drag, the sound at the card
// following a drag while the sample plays, and the level envelope back once
// an edited sample is rendered.
#include "simple_fixture.h"
#include "page_input.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "audio/audio_handler.h"
#include "audio/stroke_cache.h"
#include "audio_fixture.h"
#include "panel/graph/plot_curve.h"
#include "panel/graph/plot_events.h"
#include "panel/graph/plot_marker.h"
#include "panel/graph/pnl_wave_graph.h"
#include "panel/graph/pnl_wave_plot.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/sync_scope.h"
#include "tab/tab_simple_graph.h"
#include "widgets/check_combo_slider.h"
#include "widgets/spin_ctrl_custom.h"

namespace SimpleTest {

namespace {

namespace SP = Project::StrokeParam;
namespace SysP = Project::SystemParam;

// Every value of a stroke that a marker drag may change.
const int kLoopParams[] = {SP::kBegin,          SP::kEnd,           SP::kStart,           SP::kStartSecondary,
                           SP::kLoopEnabled,    SP::kLoopStart,     SP::kShortLoopEnabled, SP::kLoopLengthShort,
                           SP::kLoopXFadeShort, SP::kLoopLengthLong, SP::kStop,           SP::kLoopXFadeLengthLong};

// How a drag ends.
enum EEnd { kOnGraph, kLeftOfGraph, kBelowGraph, kMouseLost };

const char* EndName(EEnd end)
{
    switch (end) {
    case kOnGraph: return "let go on the graph";
    case kLeftOfGraph: return "let go left of the graph";
    case kBelowGraph: return "let go below the graph";
    default: return "mouse lost";
    }
}

class SimpleDrags : public CSimpleTest {
protected:
    void SetUp() override
    {
        CSimpleTest::SetUp();
        // What the plot tells the page, as it tells it.
        Plot().Bind(EVT_GRAPH_MARKER, [this](CGraphMarkerEvent& event) {
            m_events.push_back(event);
            event.Skip();
        });
    }

    // The loop of the stroke from the position to its stop, on or off, and
    // its second start half way to the loop start, as the page's loop edits
    // leave it. The whole file in view.
    void Loop(int strokeId, double loopStart, bool on)
    {
        SetLoop(strokeId, loopStart, on);
        {
            Project::CProject& p = Project();
            Project::CSyncScope scope(&p);
            const double second = (StrokeValue(strokeId, SP::kStart) + loopStart) / 2;
            p.SetStrokeParamAs(Stroke(strokeId), SP::kStartSecondary,
                               Project::ParamValue(Project::ParamType::kDouble, second), 0);
        }
        Pump();
        Click("ID_TOGGLEBUTTON_ALL_X");
    }
    std::map<int, double> LoopValues(int strokeId)
    {
        std::map<int, double> values;
        for (int id : kLoopParams)
            values[id] = StrokeValue(strokeId, id);
        return values;
    }
    void Snap(bool on)
    {
        if (Project().GetSystemParam(SysP::kLoopQuant).AsBool() != on)
            Click("ID_CHECKBOX_LOOP_QUANTIZE");
        ASSERT_EQ(Project().GetSystemParam(SysP::kLoopQuant).AsBool(), on);
    }
    // The pixel of a sample on the plot.
    int X(double sample) { return Plot().SampleToX(static_cast<int>(sample)); }
    // Drags a part of the graph's marker of a kind by some pixels in a few
    // motion steps (sent as the toolkit sends a burst of them, before the
    // queued changes are handled) and ends the drag as told.
    // The queued changes are handled after every `pumpEvery` steps (0: after
    // the drag), as the toolkit handles them between the motions it delivers.
    void DragBy(int kind, int part, int pixels, EEnd end = kOnGraph, uint32_t keys = 0, int steps = 4,
                int pumpEvery = 1)
    {
        const wxPoint from = Grip(kind, part);
        ASSERT_NE(from.x, -1) << "no grip on marker " << kind << " part " << part;
        m_events.clear();
        PlotMouse(wxEVT_LEFT_DOWN, from, keys);
        wxPoint at = from;
        for (int i = 1; i <= steps; ++i) {
            at = from + wxPoint(pixels * i / steps, 0);
            PlotMouse(wxEVT_MOTION, at, keys, true);
            if (pumpEvery > 0 && i % pumpEvery == 0)
                Pump();
        }
        const wxSize client = Plot().GetClientSize();
        if (end == kLeftOfGraph)
            at = wxPoint(-30, at.y);
        else if (end == kBelowGraph)
            at = wxPoint(at.x, client.y + 30);
        if (end == kMouseLost) {
            wxMouseCaptureLostEvent lost(Plot().GetId());
            Plot().GetEventHandler()->ProcessEvent(lost);
        } else {
            if (at != from + wxPoint(pixels, 0))
                PlotMouse(wxEVT_MOTION, at, keys, true);
            PlotMouse(wxEVT_LEFT_UP, at, keys);
        }
        Pump();

    }
    // Drags a part towards a sample, as far as the mouse stays on the graph
    // (the part's limits may hold it back), and lets it go there.
    void DragTo(int kind, int part, double sample, uint32_t keys = 0)
    {
        const Plot::CMarker* marker = Plot().FindMarker(kind);
        ASSERT_NE(marker, nullptr) << kind;
        const int to = std::clamp(X(sample), 2, Plot().GetClientSize().x - 3);
        DragBy(kind, part, to - marker->GetPart(part).GetPixel(), kOnGraph, keys);
    }
    // The positions the plot reported when the last drag was let go.
    std::pair<int, int> Released() const
    {
        for (auto e = m_events.rbegin(); e != m_events.rend(); ++e)
            if (e->GetPhase() == CGraphMarkerEvent::RELEASE)
                return {e->GetStart(), e->GetEnd()};
        return {-1, -1};
    }
    // The renderer's stroke job is not done yet.
    bool Rendering(int strokeId)
    {
        const VAudio::SRenderJob* job = VAudio::CStrokeCache::GetInstance()->GetRenderer().FindJob(strokeId);
        return job && job->IsUnfinished();
    }
    // The background renderer's timer ticks until every stroke is rendered.
    void RenderAll()
    {
        const VAudio::CStrokeRenderer& renderer = VAudio::CStrokeCache::GetInstance()->GetRenderer();
        for (int tick = 0; tick < 1000 && renderer.IsTimerRunning(); ++tick)
            m_timers.FireRunning(VAudio::CStrokeRenderer::kTickMilliseconds);
        ASSERT_FALSE(renderer.GetCurrentJob().IsUnfinished());
        Pump();
    }
    // The waveform's level-envelope layer, or null.
    const SPlotCurveSpec* Envelope()
    {
        for (const auto& curve : Plot().GetCurves())
            if (curve->GetSpec().key == TabSimple::CGraphHandler::kEnvelopeLayer)
                return &curve->GetSpec();
        return nullptr;
    }
    std::pair<int, int> MarkerRange(int kind)
    {
        int first = -1;
        int second = -1;
        Page().GetGraph(0)->GetPlot()->GetMarkerRange(kind, first, second);
        return {first, second};
    }

    std::vector<CGraphMarkerEvent> m_events;
};

} // namespace

TEST_F(SimpleDrags, ADragThatEndsOffTheGraphLeavesTheSampleAsItWas)
{
    // A4 focused, playing up to 40000 with its loop from 22050, E4 selected
    // with it: a finished drag would hand A4's loop to E4 too. (Snapping,
    // which looks for the pitch at every step, is left out here.)
    Snap(false);
    const int id = AddSample("a4.wav", 69, 44100, 440.0)->GetGlobalId();
    const int other = AddSample("e4.wav", 64, 44100, 330.0)->GetGlobalId();
    {
        Project::CProject& p = Project();
        Project::CSyncScope scope(&p);
        p.FocusStroke(id, false);
        p.AddToSelection(1, other);
        p.SetStrokeParamAs(Stroke(id), SP::kStop, Project::ParamValue(Project::ParamType::kDouble, 40000), 0);
    }
    Pump();
    struct SMarker {
        const char* name;
        bool loop;
        int kind;
        int part;
        int pixels;
    };
    const SMarker markers[] = {
        {"START", true, Plot::MARKER_START_FLAG, 0, 60},
        {"LOOP", true, Plot::MARKER_LOOP_STOP, 0, -80},
        {"loop region", true, Plot::MARKER_LOOP_STOP, 1, -120},
        {"STOP of the loop", true, Plot::MARKER_LOOP_STOP, 2, -60},
        {"START without a loop", false, Plot::MARKER_START_STOP, 0, 90},
        {"region without a loop", false, Plot::MARKER_START_STOP, 1, 70},
        {"STOP without a loop", false, Plot::MARKER_START_STOP, 2, -90},
    };
    for (const SMarker& m : markers) {
        Loop(id, 22050, m.loop);
        for (EEnd end : {kLeftOfGraph, kBelowGraph, kMouseLost}) {
            SCOPED_TRACE(std::string(m.name) + ", " + EndName(end));
            const std::map<int, double> before = LoopValues(id);
            const std::map<int, double> otherBefore = LoopValues(other);
            const std::pair<int, int> shown = MarkerRange(m.kind);
            const int steps = UndoSteps();
            DragBy(m.kind, m.part, m.pixels, end);
            EXPECT_FALSE(Page().GetGraphHandler()->IsDragging());
            EXPECT_EQ(LoopValues(id), before);
            EXPECT_EQ(LoopValues(other), otherBefore);
            EXPECT_EQ(UndoSteps(), steps);
            // The marker is back where the sample has it.
            EXPECT_EQ(MarkerRange(m.kind), shown);
        }
        // The same drag let go on the graph changes the sample, in one undo step.
        SCOPED_TRACE(m.name);
        const std::map<int, double> before = LoopValues(id);
        const int steps = UndoSteps();
        DragBy(m.kind, m.part, m.pixels, kOnGraph);
        EXPECT_NE(LoopValues(id), before);
        EXPECT_EQ(UndoSteps(), steps + 1);
        Undo();
        EXPECT_EQ(LoopValues(id), before);
    }
}

TEST_F(SimpleDrags, MarkersStopAtTheirLimitsAndEachDragIsOneUndoStep)
{
    Snap(false);
    const int id = AddSample("a4.wav", 69, 88200, 440.0)->GetGlobalId();
    const double frames = 88200;
    struct SCase {
        const char* name;
        bool loop;
        int kind;
        int part;
        double to;        // where the part is dragged
        int param;        // the value it sets
        double expected;  // NaN: the position the plot reported
    };
    const double reported = std::nan("");
    // With the start at 10000 and the loop from 40000 to the stop at 70000.
    const SCase cases[] = {
        {"START short of the loop", true, Plot::MARKER_START_FLAG, 0, 20000, SP::kStart, reported},
        {"START into the loop", true, Plot::MARKER_START_FLAG, 0, 60000, SP::kStart, 40000 - 92},
        {"LOOP short of the start", true, Plot::MARKER_LOOP_STOP, 0, 30000, SP::kLoopStart, reported},
        {"LOOP before the start", true, Plot::MARKER_LOOP_STOP, 0, 0, SP::kLoopStart, 10000 + 92},
        {"STOP past the file", true, Plot::MARKER_LOOP_STOP, 2, 200000, SP::kStop, frames},
        {"loop region before the start", true, Plot::MARKER_LOOP_STOP, 1, -50000, SP::kLoopStart, 10000 + 92},
        {"START without a loop before the file", false, Plot::MARKER_START_STOP, 0, -20000, SP::kStart, 0},
        {"STOP without a loop past the file", false, Plot::MARKER_START_STOP, 2, 200000, SP::kStop, frames},
        {"region without a loop past the file", false, Plot::MARKER_START_STOP, 1, 200000, SP::kStop, frames},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        {
            Project::CProject& p = Project();
            Project::CSyncScope scope(&p);
            p.SetStrokeParamAs(Stroke(id), SP::kStart, Project::ParamValue(Project::ParamType::kDouble, 10000), 0);
            p.SetStrokeParamAs(Stroke(id), SP::kStop, Project::ParamValue(Project::ParamType::kDouble, 70000), 0);
        }
        Loop(id, 40000, c.loop);
        const double length = StrokeValue(id, SP::kStop) - StrokeValue(id, SP::kStart);
        const double loopLength = StrokeValue(id, SP::kLoopLengthLong);
        const std::map<int, double> before = LoopValues(id);
        const int steps = UndoSteps();
        DragTo(c.kind, c.part, c.to);
        const double expected = std::isnan(c.expected) ? Released().first : c.expected;
        EXPECT_EQ(StrokeValue(id, c.param), expected);
        if (c.part == 1) {
            // A region keeps its width.
            if (c.loop)
                EXPECT_EQ(StrokeValue(id, SP::kLoopLengthLong), loopLength);
            else
                EXPECT_EQ(StrokeValue(id, SP::kStop) - StrokeValue(id, SP::kStart), length);
        }
        EXPECT_EQ(UndoSteps(), steps + 1);
        // The graph shows the new values, with the limits that follow from them.
        if (c.loop) {
            EXPECT_EQ(MarkerRange(Plot::MARKER_START_FLAG).first, StrokeValue(id, SP::kStart));
            EXPECT_EQ(MarkerRange(Plot::MARKER_LOOP_STOP).first, StrokeValue(id, SP::kLoopStart));
            const Plot::CMarker* start = Plot().FindMarker(Plot::MARKER_START_FLAG);
            const Plot::CMarker* loop = Plot().FindMarker(Plot::MARKER_LOOP_STOP);
            ASSERT_TRUE(start && loop);
            EXPECT_EQ(start->GetUpperLimit(), StrokeValue(id, SP::kLoopStart) - 92);
            EXPECT_EQ(loop->GetLowerLimit(), StrokeValue(id, SP::kStart) + 92);
        } else {
            EXPECT_EQ(MarkerRange(Plot::MARKER_START_STOP),
                      std::make_pair(static_cast<int>(StrokeValue(id, SP::kStart)),
                                     static_cast<int>(StrokeValue(id, SP::kStop))));
        }
        Undo();
        EXPECT_EQ(LoopValues(id), before);
    }
}

TEST_F(SimpleDrags, TheLoopSnapsToWholeCyclesUnlessSnappingIsOffOrAltIsHeld)
{
    // 440 Hz at 44100 Hz, on A4: a cycle is 100.23 frames by the estimate and by the key.
    const int id = AddSample("a4.wav", 69, 88200, 440.0)->GetGlobalId();
    const double cycle = 44100.0 / 440.0;
    struct SCase {
        const char* name;
        bool snap;
        uint32_t keys;
        bool whole;
    };
    const SCase cases[] = {
        {"snapping on", true, 0, true},
        {"snapping off", false, 0, false},
        {"snapping on, Alt held", true, CModifierKeys::ALT, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        Snap(c.snap);
        // A loop of 300.7 cycles, its start dragged about 4000 frames earlier.
        const double stop = 60000;
        {
            Project::CProject& p = Project();
            Project::CSyncScope scope(&p);
            p.SetStrokeParamAs(Stroke(id), SP::kStop, Project::ParamValue(Project::ParamType::kDouble, stop), 0);
        }
        Loop(id, stop - 300.7 * cycle, true);
        const int steps = UndoSteps();
        DragTo(Plot::MARKER_LOOP_STOP, 0, stop - 340.3 * cycle, c.keys);
        const double length = StrokeValue(id, SP::kLoopLengthLong);
        const double cycles = length / cycle;
        // The stop stays; the loop ends there.
        EXPECT_EQ(StrokeValue(id, SP::kStop), stop);
        EXPECT_DOUBLE_EQ(StrokeValue(id, SP::kLoopStart) + length, stop);
        if (c.whole) {
            EXPECT_NEAR(cycles, std::round(cycles), 0.01) << length;
            EXPECT_GT(std::round(cycles), 320);
        } else {
            // Where the plot let it go, whatever the cycles.
            EXPECT_EQ(StrokeValue(id, SP::kLoopStart), Released().first);
        }
        EXPECT_EQ(UndoSteps(), steps + 1);
        Undo();
    }
}

TEST_F(SimpleDrags, EveryDragIsOneUndoStepHoweverItsStepsAreHandled)
{
    Snap(false);
    const int id = AddSample("a4.wav", 69, 88200, 440.0)->GetGlobalId();
    Loop(id, 60000, true);
    // In one burst, handled after every step, after every second step.
    for (int pumpEvery : {0, 1, 2}) {
        SCOPED_TRACE(pumpEvery);
        const std::map<int, double> before = LoopValues(id);
        const int steps = UndoSteps();
        DragBy(Plot::MARKER_LOOP_STOP, 1, -150, kOnGraph, 0, 6, pumpEvery);
        EXPECT_NE(LoopValues(id), before);
        EXPECT_EQ(UndoSteps(), steps + 1);
        // A drag let go off the graph, its steps handled as they come, adds none.
        const std::map<int, double> dragged = LoopValues(id);
        DragBy(Plot::MARKER_LOOP_STOP, 1, 100, kBelowGraph, 0, 6, pumpEvery);
        EXPECT_EQ(LoopValues(id), dragged);
        EXPECT_EQ(UndoSteps(), steps + 1);
        // One undo takes the whole drag back.
        Undo();
        EXPECT_EQ(LoopValues(id), before);
    }
    // The next change of the sample is a step of its own again.
    const int steps = UndoSteps();
    Click("ID_TOGGLEBUTTON_LOOP");
    Menu(CTabSimple::kGraphSetStart);
    EXPECT_EQ(UndoSteps(), steps);
    Page().GraphHandler_ShowContextMenu(1000);
    Menu(CTabSimple::kGraphSetStart);
    EXPECT_EQ(UndoSteps(), steps + 1);
}

TEST_F(SimpleDrags, AClickRightAfterADragKeepsTheFocusAndTheNextOneSelects)
{
    Snap(false);
    // Two samples cut from one file: A4 from 0 to 40000, E4 from 50000 to 88200.
    Project::CStroke* first = AddSample("a4.wav", 69, 88200, 440.0);
    const int a = first->GetGlobalId();
    const int media = first->GetParam(SP::kFileID).AsInt();
    {
        Project::CProject& p = Project();
        Project::CSyncScope scope(&p);
        p.SetStrokeParamAs(first, SP::kStop, Project::ParamValue(Project::ParamType::kDouble, 40000), 0);
    }
    const int e = AddStrokeOf(media, 64, 50000, 88200)->GetGlobalId();
    Project().FocusStroke(a, false);
    Pump();
    Loop(a, 20000, false);
    ASSERT_EQ(Page().GetGraphHandler()->GetRegions().size(), 2u);
    // A4's stop dragged into E4's region and let go there: the release is
    // part of the drag, not a click on E4.
    DragTo(Plot::MARKER_START_STOP, 2, 70000);
    Pump();
    EXPECT_EQ(Project().GetFocusedStrokeId(), a);
    EXPECT_GT(StrokeValue(a, SP::kStop), 60000);
    // The next click on E4 (beyond A4's new stop) focuses it.
    const wxPoint at(X(85000), Plot().GetChannelRect(0).y + 40);
    PlotMouse(wxEVT_LEFT_DOWN, at);
    PlotMouse(wxEVT_LEFT_UP, at);
    Pump();
    EXPECT_EQ(Project().GetFocusedStrokeId(), e);
    EXPECT_FALSE(Project().HasMultipleSelected(1));
}

TEST_F(SimpleDrags, FadeMarkersFollowTheDraggedLoopAndStopAndCannotBeGrabbed)
{
    Snap(false);
    const int id = AddSample("a4.wav", 69, 88200, 440.0)->GetGlobalId();
    Loop(id, 40000, true);
    Spin("ID_SPIN_LOOP_XFADE", 25);
    auto xfades = [&] {
        const double loopStart = StrokeValue(id, SP::kLoopStart);
        const double end = loopStart + StrokeValue(id, SP::kLoopLengthLong);
        const int x = static_cast<int>(StrokeValue(id, SP::kLoopXFadeLengthLong));
        EXPECT_GT(x, 0);
        // A cross-fade of x frames mixes in the frames from loopStart - x + 1 on.
        EXPECT_LE(x, loopStart - StrokeValue(id, SP::kStart) + 1);
        EXPECT_EQ(MarkerRange(Plot::MARKER_LOOP_START_XFADE),
                  std::make_pair(static_cast<int>(loopStart) - x, static_cast<int>(loopStart)));
        EXPECT_EQ(MarkerRange(Plot::MARKER_LOOP_END_XFADE),
                  std::make_pair(static_cast<int>(end) - x, static_cast<int>(end)));
        return x;
    };
    // The loop region moved: a quarter of the loop cross-fades at both of its ends.
    DragBy(Plot::MARKER_LOOP_STOP, 1, -200);
    EXPECT_NEAR(xfades(), 0.25 * StrokeValue(id, SP::kLoopLengthLong), 1);
    // The start dragged up to the loop: the cross-fade reaches back to the
    // start and no further, 93 frames (the first plays as it is).
    DragTo(Plot::MARKER_START_FLAG, 0, 88200);
    EXPECT_EQ(StrokeValue(id, SP::kStart), StrokeValue(id, SP::kLoopStart) - 92);
    EXPECT_EQ(xfades(), 93);
    for (int kind : {Plot::MARKER_LOOP_START_XFADE, Plot::MARKER_LOOP_END_XFADE})
        for (int part : {0, 1, 2})
            EXPECT_EQ(Grip(kind, part).x, -1) << kind << " part " << part;

    // Without a loop, the fade-out line ends at the stop wherever the stop goes.
    Loop(id, 40000, false);
    {
        Project::CProject& p = Project();
        Project::CSyncScope scope(&p);
        p.SetStrokeParamAs(Stroke(id), SP::kFadeOutEnable, Project::ParamValue::Bool(true), 0);
        p.SetStrokeParamAs(Stroke(id), SP::kFadeOutLength, Project::ParamValue(Project::ParamType::kDouble, 5000), 0);
    }
    Pump();
    DragTo(Plot::MARKER_START_STOP, 2, 60000);
    const int stop = static_cast<int>(StrokeValue(id, SP::kStop));
    EXPECT_NEAR(stop, 60000, 100);
    EXPECT_EQ(MarkerRange(Plot::MARKER_FADE_OUT), std::make_pair(stop - 5000, stop));
    for (int part : {0, 1, 2})
        EXPECT_EQ(Grip(Plot::MARKER_FADE_OUT, part).x, -1) << "part " << part;
}

// X-FADE's + and - step from the value shown. Where the loop holds the
// cross-fade short (it never reaches before the start), + changes nothing
// (no value, no undo step), and a loop moved later shows no value that was
// never shown. Worked by hand: a short loop of 1000 frames begins 138 frames
// after the start (a short loop's second start keeps 138 frames at
// 44.1 kHz), which holds any cross-fade to 139 frames (a cross-fade of X
// frames mixes in the frames from the loop start - X + 1 on), 13 % (13.9).
TEST_F(SimpleDrags, CrossFadePlusAndMinusAtTheLimitMoveFromTheValueShown)
{
    Snap(false);
    const int id = AddSample("a4.wav", 69, 88200, 440.0)->GetGlobalId();
    {
        Project::CProject& p = Project();
        Project::CSyncScope scope(&p);
        p.SetStrokeParamAs(Stroke(id), SP::kStop, Project::ParamValue(Project::ParamType::kDouble, 40000), 0);
    }
    Loop(id, 39000, true);
    CSpinCtrlCustom* spin = Control<CSpinCtrlCustom>("ID_SPIN_LOOP_XFADE");
    ASSERT_NE(spin, nullptr);
    auto press = [&](bool plus) {
        SendClick(plus ? *spin->GetPlusSegment() : *spin->GetMinusSegment());
        Pump();
    };
    // What the musician sees, what the sample holds (percent, frames) and
    // the undo steps, after each step.
    auto expect = [&](const std::string& text, int percent, double frames, int steps, const std::string& after) {
        SCOPED_TRACE(after);
        EXPECT_EQ(spin->GetValueSegment()->GetLabel().ToStdString(), text) << "shown";
        EXPECT_EQ(spin->GetValue(), percent) << "the value stepped from next";
        EXPECT_EQ(StrokeValue(id, SP::kShortLoopEnabled), 1);
        EXPECT_EQ(StrokeValue(id, SP::kLoopXFadeShort), percent);
        EXPECT_NEAR(StrokeValue(id, SP::kLoopXFadeLengthLong), frames, 1e-6);
        EXPECT_EQ(UndoSteps(), steps);
    };
    Spin("ID_SPIN_LOOP_XFADE", 20);
    ASSERT_EQ(StrokeValue(id, SP::kLoopLengthShort), 1000);
    ASSERT_EQ(spin->GetValueSegment()->GetLabel(), "20 %");
    DragTo(Plot::MARKER_START_FLAG, 0, 40000);
    ASSERT_EQ(StrokeValue(id, SP::kStart), 39000 - 138);
    const int steps = UndoSteps();
    expect("13 %", 13, 139, steps, "the start dragged up to the loop");
    for (int i = 1; i <= 4; ++i)
        expect((press(true), "13 %"), 13, 139, steps, "+ " + std::to_string(i));
    press(false);
    expect("10 %", 10, 100, steps + 1, "-");
    Undo();
    expect("13 %", 13, 139, steps, "undo");
    press(false);
    expect("10 %", 10, 100, steps + 1, "- again");

    // The loop's end dragged later: about 2550 frames long, 10 % would be
    // about 255 frames; held to the 139, 5 % (for any length above 2316.7
    // and up to 2780 frames).
    DragTo(Plot::MARKER_LOOP_STOP, 2, 41550);
    const double length = StrokeValue(id, SP::kLoopLengthShort);
    ASSERT_GT(length, 2316.7);
    ASSERT_LE(length, 2780);
    expect("5 %", 5, 139, steps + 2, "the loop made longer");
    for (int i = 1; i <= 3; ++i)
        expect((press(true), "5 %"), 5, 139, steps + 2, "+ " + std::to_string(i) + " on the longer loop");
    // The start dragged far from the loop: room for any cross-fade, and the
    // value shown last is the one kept.
    DragTo(Plot::MARKER_START_FLAG, 0, 22050);
    ASSERT_LT(StrokeValue(id, SP::kStart), 30000);
    expect("5 %", 5, 0.05 * length, steps + 3, "the start dragged away");
}

// X-FADE's - and + from a value between two steps (7 %) go to the step next
// to it, 5 % and 10 %, never past it; where the loop holds the cross-fade at
// that value, + changes nothing. Worked by hand: a short loop of 650 frames
// with 7 % (45.5 frames) that came with the project and room before it goes
// to 32.5 and 65 frames; a long loop of 10000 frames with 730 frames (7.3 %,
// shown as 7 %) to 500 and 1000; a short loop of 1850 frames whose start was
// dragged up to it (138 frames before the loop, as a short loop keeps it at
// 44.1 kHz) holds any cross-fade to 139 frames, 7 % (7.51): - gives 92.5
// frames, 10 % (185 frames) does not fit.
TEST_F(SimpleDrags, CrossFadeMinusAndPlusFromAValueBetweenStepsGoToTheStepNextToIt)
{
    Snap(false);
    CSpinCtrlCustom* spin = Control<CSpinCtrlCustom>("ID_SPIN_LOOP_XFADE");
    ASSERT_NE(spin, nullptr);
    // The loop's own cross-fade, as a project written elsewhere keeps it.
    auto keep = [&](int id, int param, double value) {
        Project::CProject& p = Project();
        Project::CSyncScope scope(&p);
        p.SetStrokeParamAs(Stroke(id), param, Project::ParamValue(Project::ParamType::kDouble, value), 0);
    };
    const struct {
        const char* loop;
        int key;
        double loopStart;
        std::function<void(int id)> crossFade;
        // After -, after +: shown, and the cross-fade in frames.
        const char* minusShown;
        double minusFrames;
        const char* plusShown;
        double plusFrames;
    } cases[] = {
        {"a short loop of 650 frames with room", 69, 39350,
         [&](int id) {
             keep(id, SP::kLoopXFadeShort, 7);
             keep(id, SP::kLoopXFadeLengthLong, 45.5);
         },
         "5 %", 32.5, "10 %", 65},
        {"a long loop of 10000 frames with room", 71, 30000,
         [&](int id) { keep(id, SP::kLoopXFadeLengthLong, 730); }, "5 %", 500, "10 %", 1000},
        {"a short loop of 1850 frames held to 139 frames by its start", 72, 38150,
         [&](int id) {
             Spin("ID_SPIN_LOOP_XFADE", 20);
             DragTo(Plot::MARKER_START_FLAG, 0, 40000);
             ASSERT_EQ(StrokeValue(id, SP::kStart), 38150 - 138);
         },
         "5 %", 92.5, "7 %", 139},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.loop);
        const int id = AddSample("tone" + std::to_string(c.key) + ".wav", c.key, 88200, 440.0)->GetGlobalId();
        keep(id, SP::kStop, 40000);
        Loop(id, c.loopStart, true);
        c.crossFade(id);
        Pump();
        const double held = StrokeValue(id, SP::kLoopXFadeLengthLong);
        ASSERT_EQ(spin->GetValueSegment()->GetLabel().ToStdString(), "7 %");
        const int steps = UndoSteps();
        SendClick(*spin->GetMinusSegment());
        Pump();
        EXPECT_EQ(spin->GetValueSegment()->GetLabel().ToStdString(), c.minusShown) << "-";
        EXPECT_NEAR(StrokeValue(id, SP::kLoopXFadeLengthLong), c.minusFrames, 1e-6) << "-";
        EXPECT_EQ(UndoSteps(), steps + 1) << "-";
        Undo();
        EXPECT_EQ(spin->GetValueSegment()->GetLabel().ToStdString(), "7 %") << "undo";
        EXPECT_NEAR(StrokeValue(id, SP::kLoopXFadeLengthLong), held, 1e-6) << "undo";
        SendClick(*spin->GetPlusSegment());
        Pump();
        EXPECT_EQ(spin->GetValueSegment()->GetLabel().ToStdString(), c.plusShown) << "+";
        EXPECT_NEAR(StrokeValue(id, SP::kLoopXFadeLengthLong), c.plusFrames, 1e-6) << "+";
        EXPECT_EQ(UndoSteps(), c.plusFrames == held ? steps : steps + 1) << "+";
    }
}

TEST_F(SimpleDrags, TheSoundAtTheCardFollowsTheLoopDraggedWhileTheSamplePlays)
{
    Snap(false);
    // 440 Hz for the first half second, 880 Hz for the second.
    std::vector<float> samples = AudioTest::Sine(22050, 1, 44100, 440.0);
    const std::vector<float> upper = AudioTest::Sine(22050, 1, 44100, 880.0);
    samples.insert(samples.end(), upper.begin(), upper.end());
    const int id = AddSampleOf("low_high.wav", 69, samples)->GetGlobalId();
    // Played up to 22050 with its loop from 11025: the low tone loops.
    {
        Project::CProject& p = Project();
        Project::CSyncScope scope(&p);
        p.SetStrokeParamAs(Stroke(id), SP::kStop, Project::ParamValue(Project::ParamType::kDouble, 22050), 0);
    }
    Loop(id, 11025, true);
    VAudio::CAudioHandler* audio = View().GetAudioHandler();
    ASSERT_NE(audio, nullptr);
    ASSERT_TRUE(audio->IsDeviceOpen());
    // Zero crossings of the left channel in the next tenth of a second at the card.
    auto crossings = [&] {
        const size_t from = m_backend.Output16().size();
        for (int i = 0; i < 19; ++i)
            EXPECT_TRUE(m_backend.Pump(256));
        const std::vector<int16_t> out = m_backend.Output16();
        int n = 0;
        for (size_t i = from + 2; i < out.size(); i += 2)
            n += (out[i - 2] < 0) != (out[i] < 0);
        return n;
    };
    // The page's play button, carried out by the main frame.
    m_carriedOut.insert(wxXmlResource::GetXRCID("ID_BUTTON_PLAY_AUDIO"));
    Click("ID_BUTTON_PLAYSIMPLE");
    ASSERT_TRUE(audio->IsPlaying());
    // Past the loop's start and round it once: the low tone, 88 crossings a tenth.
    for (int i = 0; i < 8; ++i)
        crossings();
    const int low = crossings();
    EXPECT_NEAR(low, 88, 8);

    // The loop region dragged over the high tone while it plays.
    DragTo(Plot::MARKER_LOOP_STOP, 1, 38000);
    EXPECT_GT(StrokeValue(id, SP::kLoopStart), 22050);
    crossings(); // the change cross-fades in
    const int high = crossings();
    EXPECT_NEAR(high, 176, 10);
    View().Stop();
}

} // namespace SimpleTest

namespace SimpleTest {

// With LEVEL ENVELOPE and the loop on, an edit that renders the sample again
// (a marker drag, a command of the waveform's menu, a paste, a redo) takes
// the envelope off until the stroke cache has rendered the sample; then it
// comes back by itself, over the edited loop, without a zoom or a scroll.
// The renderer runs tick by tick on its timer.
TEST_F(SimpleDrags, TheLevelEnvelopeComesBackOnceTheEditedSampleIsRendered)
{
    Snap(false);
    m_carriedOut = {wxXmlResource::GetXRCID("ID_MENUITEM_COPY_ZONE"), wxXmlResource::GetXRCID("ID_MENUITEM_PASTE_ZONE")};
    // E4's loop, copied to paste onto C4.
    const int source = AddSample("e4.wav", 64, 88200, 330.0)->GetGlobalId();
    Loop(source, 30000, true);
    Click("ID_TOOL_BUTTON_COPY");
    const int id = AddSample("c4.wav", 60, 88200, 261.63)->GetGlobalId();
    Loop(id, 60000, true);
    RenderAll();
    // LEVEL ENVELOPE turned on over the rendered sample.
    if (Project().GetSystemParam(SysP::kLoopOut).AsBool())
        Click("ID_CHECKBOX_LOOP_OUTLINE");
    ASSERT_EQ(Envelope(), nullptr);
    Click("ID_CHECKBOX_LOOP_OUTLINE");
    ASSERT_TRUE(Project().GetSystemParam(SysP::kLoopOut).AsBool());
    ASSERT_NE(Envelope(), nullptr);
    EXPECT_EQ(Envelope()->mode, 2);

    struct SCase {
        const char* what;
        std::function<void()> edit;
        std::function<void()> before = [] {};
    };
    const SCase cases[] = {
        {"a drag of the loop marker", [&] { DragBy(Plot::MARKER_LOOP_STOP, 0, -60); }},
        {"the waveform menu's Loop Begin",
         [&] {
             const wxPoint at(X(50000), Plot().GetChannelRect(0).y + 40);
             PlotMouse(wxEVT_RIGHT_DOWN, at);
             PlotMouse(wxEVT_RIGHT_UP, at);
             Pump();
             Menu(CTabSimple::kGraphSetLoopBegin);
         }},
        {"a paste of E4's loop", [&] { Click("ID_TOOL_BUTTON_PASTE"); }},
        {"a redo of the paste", [&] { Click("ID_TOOL_BUTTON_REDO"); },
         [&] {
             Undo();
             RenderAll();
         }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        c.before();
        const double loopBefore = StrokeValue(id, SP::kLoopStart);
        c.edit();
        ASSERT_EQ(Project().GetFocusedStroke()->GetGlobalId(), id);
        ASSERT_NE(StrokeValue(id, SP::kLoopStart), loopBefore);
        // Not rendered yet: the envelope of the old loop is gone.
        EXPECT_TRUE(Rendering(id));
        RenderAll();
        const SPlotCurveSpec* envelope = Envelope();
        if (!envelope) {
            ADD_FAILURE() << "no level envelope";
            continue;
        }
        const double start = StrokeValue(id, SP::kStart);
        EXPECT_EQ(envelope->offset, -static_cast<int>(start));
        EXPECT_EQ(envelope->startLimit, static_cast<int>(StrokeValue(id, SP::kLoopStart) - start));
    }
}

} // namespace SimpleTest
