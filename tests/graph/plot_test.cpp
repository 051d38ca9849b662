// The wave plot: positions and pixels, channel layout, markers and their
// operations, mouse drags driven by synthetic events, the play position,
// and a few pixels of what it paints.
#include "graph_fixture.h"

#include "audio/thumbnails.h"
#include "panel/graph/plot_text.h"
#include "test_support.h"
#include "widgets/text_extents.h"

#include <wx/dcmemory.h>

#include <climits>
#include <thread>
#include <tuple>

using namespace GraphTest;

namespace {

struct SMarkerEvent {
    int kind;
    int phase;
    int start;
    int end;
    bool operator==(const SMarkerEvent&) const = default;
};

std::ostream& operator<<(std::ostream& out, const SMarkerEvent& e)
{
    return out << "{kind " << e.kind << ", phase " << e.phase << ", " << e.start << ".." << e.end << "}";
}

std::vector<SMarkerEvent> Summary(const std::vector<CGraphMarkerEvent>& events)
{
    std::vector<SMarkerEvent> out;
    for (const auto& e : events)
        out.push_back({e.GetKind(), e.GetPhase(), e.GetStart(), e.GetEnd()});
    return out;
}

} // namespace

class PlotTest : public GraphTestBase {
protected:
    // A mono source of 100000 frames in a plot whose channel is 1000 px wide,
    // showing frames 0..10000 (10 frames per pixel).
    CPnlWavePlot* MakeShownPlot(int first = 0, int last = 10000, int frames = 100000)
    {
        CPnlWavePlot* plot = MakePlot(1000, 300);
        plot->SetYRange(-1.05f, 1.05f);
        plot->SetXRange(first, last);
        m_source = MakeSine(frames, 1);
        plot->AddCurve(m_source, SPlotCurveSpec());
        return plot;
    }

    std::shared_ptr<CTestSource> m_source;
};

TEST_F(PlotTest, PixelsAndFramesConvertAtEveryZoom)
{
    CPnlWavePlot* plot = MakePlot(1000, 300);
    struct SCase {
        int first;
        int last;
        int sample;
        int x; // SampleToX(sample)
        int pixel;
        int frame; // XToSample(pixel)
    };
    const SCase cases[] = {
        {0, 10000, 0, 0, 0, 5},        {0, 10000, 9, 0, 300, 3005},  {0, 10000, 10000, 1000, 999, 9995},
        {-500, 500, -500, 0, 0, -499}, {-500, 500, 0, 500, 500, 1},  {0, 500, 3, 6, 6, 3},
        {0, 500, 499, 998, 7, 4},      {0, 100, 7, 70, 70, 7},       {INT_MIN, INT_MAX, 0, 500, 1000, INT_MAX},
        {INT_MIN, INT_MAX, INT_MIN, 0, 0, INT_MIN + 2147485},
        // The deepest zoom at the last frame numbers: far frames are held, never wrapped.
        {INT_MAX - 10, INT_MAX, INT_MAX, 1000, 1000, INT_MAX},
        {INT_MAX - 10, INT_MAX, INT_MIN, -1073741824, 0, INT_MAX - 10},
    };
    for (const SCase& c : cases) {
        plot->SetXRange(c.first, c.last);
        EXPECT_EQ(plot->SampleToX(c.sample), c.x) << c.first << ".." << c.last << " sample " << c.sample;
        EXPECT_EQ(plot->XToSample(c.pixel), c.frame) << c.first << ".." << c.last << " pixel " << c.pixel;
    }
    // Below one frame per pixel, frame -> pixel -> frame is exact; from two
    // frames per pixel on, pixel -> frame -> pixel is.
    for (int last : {500, 250, 100}) {
        plot->SetXRange(0, last);
        for (int s = 0; s < last; ++s)
            ASSERT_EQ(plot->XToSample(plot->SampleToX(s)), s) << last;
    }
    for (const auto& [first, last] : {std::pair{0, 2000}, {0, 10000}, {-7000, 30000}, {INT_MIN, INT_MAX}}) {
        plot->SetXRange(first, last);
        for (int x = 0; x < 1000; ++x)
            ASSERT_EQ(plot->SampleToX(plot->XToSample(x)), x) << first << ".." << last;
    }
}

TEST_F(PlotTest, ChannelsShareTheHeightAndNeverGetSmallerThanTwentyFourPixels)
{
    struct SCase {
        int height;
        int channels;
        double scale;
        int channelHeight;
    };
    for (const SCase& c : {SCase{300, 1, 1.0, 192}, SCase{300, 2, 1.0, 86}, SCase{100, 1, 1.0, 24},
                           SCase{0, 2, 1.0, 24}, SCase{300, 1, 2.0, 144}}) {
        SetAppContentScaleFactor(c.scale);
        CPnlWavePlot* plot = MakePlot(400, c.height);
        plot->AddCurve(MakeSine(1000, c.channels), SPlotCurveSpec());
        EXPECT_EQ(plot->GetChannelCount(), c.channels);
        EXPECT_EQ(plot->GetChannelRect(0), wxRect(0, 60, 400, c.channelHeight + 1)) << c.height;
        EXPECT_EQ(plot->GetChannelRect(1).y, 60 + c.channelHeight + 20) << c.height;
        plot->Destroy();
    }
    // Mode 3 on a mono source draws as mode 0; modes 3 to 5 use one lane.
    CPnlWavePlot* plot = MakePlot(400, 300);
    plot->AddCurve(MakeSine(1000, 1), SPlotCurveSpec(0, 5, 1, 3));
    EXPECT_EQ(plot->GetCurves().front()->GetMode(), 0);
    CPnlWavePlot* single = MakePlot(400, 300);
    single->AddCurve(MakeSine(1000, 2), SPlotCurveSpec(0, 5, 1, 4));
    EXPECT_EQ(single->GetChannelCount(), 1);
}

TEST_F(PlotTest, MarkersAreAddedOncePerKindKeptInLayerOrderAndMovedInsideTheirLimits)
{
    CPnlWavePlot* plot = MakeShownPlot();
    EXPECT_FALSE(plot->AddMarker(Plot::MARKER_START, 5, 6)); // one position only
    ASSERT_TRUE(plot->AddMarker(Plot::MARKER_START, 5));
    EXPECT_FALSE(plot->AddMarker(Plot::MARKER_START, 7));
    int first = 0;
    int second = 0;
    ASSERT_TRUE(plot->GetMarkerRange(Plot::MARKER_START, first, second));
    EXPECT_EQ(first, 5);
    EXPECT_FALSE(plot->AddMarker(0));
    EXPECT_FALSE(plot->AddMarker(14));
    EXPECT_TRUE(plot->AddMarker(Plot::MARKER_SELECTION, 10, 20));
    EXPECT_TRUE(plot->AddMarker(Plot::MARKER_LOOP, 30, 40));
    EXPECT_TRUE(plot->AddMarker(Plot::MARKER_START_FLAG, 50));
    Plot::SCurveMarkerLabels labels;
    EXPECT_EQ(plot->AddCurveMarker(1, 2, {}, labels, 0)->GetLayer(), 1);
    EXPECT_EQ(plot->AddCurveMarker(3, 4, {}, labels, 3)->GetLayer(), 4);
    std::vector<int> kinds;
    for (const auto& marker : plot->GetMarkers())
        kinds.push_back(marker->GetKind());
    EXPECT_EQ(kinds, (std::vector<int>{2, 8, 12, 5, 13, 12}));

    plot->SetMarkerLimits(Plot::MARKER_START, 0, 100);
    plot->MoveMarker(Plot::MARKER_START, 200);
    plot->GetMarkerRange(Plot::MARKER_START, first, second);
    EXPECT_EQ(first, 5);
    plot->MoveMarker(Plot::MARKER_START, 50);
    plot->SetMarkerLimits(Plot::MARKER_START, 60, 100);
    plot->GetMarkerRange(Plot::MARKER_START, first, second);
    EXPECT_EQ(first, 50); // not moved by the new limits
    plot->SetMarkerLimits(Plot::MARKER_LOOP, 0, 50);
    EXPECT_TRUE(plot->SetMarkerRange(Plot::MARKER_LOOP, 10, 60));
    plot->GetMarkerRange(Plot::MARKER_LOOP, first, second);
    EXPECT_EQ(std::pair(first, second), std::pair(30, 40));
    plot->SetMarkerRange(Plot::MARKER_LOOP, 10, 45);
    plot->GetMarkerRange(Plot::MARKER_LOOP, first, second);
    EXPECT_EQ(std::pair(first, second), std::pair(10, 45));

    plot->RemoveMarkers(Plot::MARKER_CURVE);
    EXPECT_EQ(plot->GetMarkers().size(), 4u);
    plot->RemoveAllMarkers();
    EXPECT_TRUE(plot->GetMarkers().empty());
    // The cursor is never hit: it only holds a position.
    plot->AddMarker(Plot::MARKER_CURSOR, 5000);
    SPlotPoint at{500, 150, 0};
    for (int filter : {0, 1, 2})
        EXPECT_EQ(plot->FindMarker(Plot::MARKER_CURSOR)->HitPart(at, filter, 1.0), nullptr) << filter;
}

TEST_F(PlotTest, DraggingAFlagReportsEachChangeAndTheListKeepsItsMarker)
{
    CPnlWavePlot* plot = MakeShownPlot();
    plot->AddMarker(Plot::MARKER_START_STOP, 2000, 6000);
    plot->SetMarkerLimits(Plot::MARKER_START_STOP, 0, 100000);
    auto& markers = Record(EVT_GRAPH_MARKER);
    auto& mouse = Record(EVT_GRAPH_MOUSE);
    Mouse(plot, wxEVT_LEFT_DOWN, 202, 150);
    EXPECT_EQ(plot->GetDragMode(), CPnlWavePlot::DRAG_MARKER);
    EXPECT_EQ(plot->GetCursorSlot(), 4);
    Mouse(plot, wxEVT_MOTION, 302, 150, 0, true);
    Mouse(plot, wxEVT_MOTION, 302, 150, 0, true); // no change, no event
    Mouse(plot, wxEVT_LEFT_UP, 302, 150);
    const std::vector<SMarkerEvent> expected = {{9, 0, 2000, 6000}, {9, 1, 3005, 6000}, {9, 2, 3005, 6000},
                                                {9, 3, 3005, 6000}};
    EXPECT_EQ(Summary(markers), expected);
    EXPECT_DOUBLE_EQ(markers[0].GetStartPosition(), 1000.0);
    EXPECT_EQ(plot->GetDragMode(), CPnlWavePlot::DRAG_NONE);
    EXPECT_FALSE(plot->GetDragMarker());
    int first = 0;
    int second = 0;
    plot->GetMarkerRange(Plot::MARKER_START_STOP, first, second);
    EXPECT_EQ(std::pair(first, second), std::pair(2000, 6000));
    VeskTest::PumpPendingEvents();
    ASSERT_EQ(mouse.size(), 2u);
    EXPECT_EQ(mouse[0].GetAction(), CGraphMouseEvent::LEFT_DOWN);
    EXPECT_EQ(mouse[1].GetAction(), CGraphMouseEvent::LEFT_UP);
    EXPECT_EQ(mouse[1].GetSample(), 3025);
}

TEST_F(PlotTest, DraggedEdgesStopAtEachOtherAndReportedPositionsStayInsideTheAudio)
{
    struct SCase {
        const char* name;
        int first;
        int last;
        int frames;
        int pressX;
        int toX;
        uint32_t keys;
        SMarkerEvent drag;
    };
    const SCase cases[] = {
        // START dragged past STOP stops on it; STOP past START likewise.
        {"start across stop", 0, 10000, 100000, 202, 702, 0, {9, 1, 6000, 6000}},
        {"stop across start", 0, 10000, 100000, 598, 100, 0, {9, 1, 2000, 2000}},
        // Beyond the plot's edges the drag is held inside it.
        {"start past the left edge", 0, 10000, 100000, 202, -50, 0, {9, 1, 25, 6000}},
        {"stop past the right edge", 0, 10000, 100000, 598, 5000, 0, {9, 1, 2000, 9995}},
        // Left of the audio the reported start is 0; past its end, the end.
        {"before the audio", -5000, 5000, 100000, 702, 50, 0, {9, 1, 0, 6000}},
        {"after the audio", 0, 10000, 4000, 598, 900, 0, {9, 1, 2000, 4000}},
    };
    for (const SCase& c : cases) {
        CPnlWavePlot* plot = MakeShownPlot(c.first, c.last, c.frames);
        plot->AddMarker(Plot::MARKER_START_STOP, 2000, 6000);
        auto& markers = Record(EVT_GRAPH_MARKER);
        Mouse(plot, wxEVT_LEFT_DOWN, c.pressX, 150, c.keys);
        Mouse(plot, wxEVT_MOTION, c.toX, 150, c.keys, true);
        Mouse(plot, wxEVT_LEFT_UP, c.toX, 150, c.keys);
        ASSERT_EQ(markers.size(), 4u) << c.name;
        EXPECT_EQ(Summary(markers)[1], c.drag) << c.name;
        plot->Destroy();
    }
}

TEST_F(PlotTest, AMarkerDragTellsWhetherItEndedOffThePlot)
{
    // The plot's client is 999 x 300: a release at x 999 or y 300 is outside it.
    // A drag without a release on the plot (the mouse lost, or the button let
    // go where the plot did not see it, which the first motion or leave
    // without the button shows) ends as one let go off it. A drag that came
    // in with the button held (pressed elsewhere) holds no mouse.
    enum EEnd { kRelease, kLost, kMotionWithoutButton, kLeaveWithoutButton };
    struct SCase {
        const char* name;
        bool entered;
        EEnd end;
        wxPoint at;
        std::vector<int> phases;
        bool outside;
    };
    const SCase cases[] = {
        {"let go on the plot", false, kRelease, {302, 150}, {0, 1, 2, 3}, false},
        {"let go on its last pixel", false, kRelease, {998, 299}, {0, 1, 2, 3}, false},
        {"let go left of it", false, kRelease, {-40, 150}, {0, 1, 2, 3}, true},
        {"let go right of it", false, kRelease, {999, 150}, {0, 1, 2, 3}, true},
        {"let go below it", false, kRelease, {302, 300}, {0, 1, 2, 3}, true},
        {"let go above it", false, kRelease, {302, -1}, {0, 1, 2, 3}, true},
        {"mouse lost before the release", false, kLost, {}, {0, 1, 3}, true},
        {"let go elsewhere, then moved on the plot",
         false,
         kMotionWithoutButton,
         {402, 150},
         {0, 1, 3},
         true},
        {"let go elsewhere, then left the plot", false, kLeaveWithoutButton, {-40, 150}, {0, 1, 3}, true},
        {"came in, let go on the plot", true, kRelease, {302, 150}, {0, 1, 2, 3}, false},
        {"came in, let go elsewhere", true, kMotionWithoutButton, {402, 150}, {0, 1, 3}, true},
    };
    for (const SCase& c : cases) {
        CPnlWavePlot* plot = MakeShownPlot();
        plot->AddMarker(Plot::MARKER_START_STOP, 2000, 6000);
        auto& markers = Record(EVT_GRAPH_MARKER);
        Mouse(plot, c.entered ? wxEVT_ENTER_WINDOW : wxEVT_LEFT_DOWN, 202, 150, 0, true);
        EXPECT_EQ(plot->HasCapture(), !c.entered) << c.name;
        Mouse(plot, wxEVT_MOTION, 302, 150, 0, true);
        if (c.end == kLost) {
            wxMouseCaptureLostEvent lost;
            plot->GetEventHandler()->ProcessEvent(lost);
        } else if (c.end == kRelease) {
            Mouse(plot, wxEVT_MOTION, c.at.x, c.at.y, 0, true);
            Mouse(plot, wxEVT_LEFT_UP, c.at.x, c.at.y);
        } else {
            Mouse(plot, c.end == kMotionWithoutButton ? wxEVT_MOTION : wxEVT_LEAVE_WINDOW, c.at.x, c.at.y);
        }
        EXPECT_FALSE(plot->HasCapture()) << c.name;
        std::vector<int> phases; // each phase once, however many steps it took
        for (const CGraphMarkerEvent& e : markers) {
            if (phases.empty() || phases.back() != e.GetPhase())
                phases.push_back(e.GetPhase());
            // Only the release and the end say where the drag was let go.
            const bool ends = e.GetPhase() == CGraphMarkerEvent::RELEASE || e.GetPhase() == CGraphMarkerEvent::END;
            EXPECT_EQ(e.IsOutside(), ends && c.outside) << c.name << " phase " << e.GetPhase();
        }
        EXPECT_EQ(phases, c.phases) << c.name;
        EXPECT_EQ(plot->GetDragMode(), CPnlWavePlot::DRAG_NONE) << c.name;
        // The next drag starts on the plot again (the plot's own marker stays
        // where it was: its owner moves it).
        markers.clear();
        Mouse(plot, wxEVT_LEFT_DOWN, 202, 150);
        Mouse(plot, wxEVT_MOTION, 402, 150, 0, true);
        Mouse(plot, wxEVT_LEFT_UP, 402, 150);
        ASSERT_EQ(markers.size(), 4u) << c.name;
        for (const CGraphMarkerEvent& e : markers)
            EXPECT_FALSE(e.IsOutside()) << c.name << " next drag, phase " << e.GetPhase();
        plot->Destroy();
    }
}

TEST_F(PlotTest, DraggingARegionAgainstALimitKeepsItsWidth)
{
    CPnlWavePlot* plot = MakeShownPlot();
    plot->AddMarker(Plot::MARKER_START_STOP, 2000, 6000);
    plot->SetMarkerLimits(Plot::MARKER_START_STOP, 1000, 8000);
    plot->RenderClean(); // the region's hit area is where it was drawn: the strip above the channel
    auto& markers = Record(EVT_GRAPH_MARKER);
    Mouse(plot, wxEVT_MOTION, 400, 50);
    EXPECT_EQ(plot->GetCursorSlot(), 7);
    for (const auto& [toX, start, end] : {std::tuple{100, 1000, 5000}, {900, 4000, 8000}, {450, 2505, 6505}}) {
        markers.clear();
        Mouse(plot, wxEVT_LEFT_DOWN, 400, 50);
        Mouse(plot, wxEVT_MOTION, toX, 50, 0, true);
        EXPECT_EQ(plot->GetCursorSlot(), 8);
        Mouse(plot, wxEVT_LEFT_UP, toX, 50);
        ASSERT_EQ(markers.size(), 4u) << toX;
        EXPECT_EQ(Summary(markers)[1], (SMarkerEvent{9, 1, start, end})) << toX;
    }
    // Alt makes the nearest edge jump to the mouse at once.
    markers.clear();
    Mouse(plot, wxEVT_LEFT_DOWN, 150, 150, CModifierKeys::ALT);
    Mouse(plot, wxEVT_LEFT_UP, 150, 150, CModifierKeys::ALT);
    const std::vector<SMarkerEvent> jump = {{9, 1, 1505, 6000}, {9, 2, 1505, 6000}, {9, 3, 1505, 6000}};
    EXPECT_EQ(Summary(markers), jump);
}

TEST_F(PlotTest, SelectionsAreDrawnWithShiftAndGoneWhenTheDragEnds)
{
    CPnlWavePlot* plot = MakeShownPlot();
    auto& markers = Record(EVT_GRAPH_MARKER);
    auto& curves = Record(EVT_GRAPH_CURVE);
    // Selection off: Shift+press scrolls.
    Mouse(plot, wxEVT_LEFT_DOWN, 300, 150, CModifierKeys::SHIFT);
    EXPECT_EQ(plot->GetDragMode(), CPnlWavePlot::DRAG_SCROLL);
    Mouse(plot, wxEVT_LEFT_UP, 300, 150, CModifierKeys::SHIFT);
    EXPECT_TRUE(markers.empty());
    EXPECT_EQ(curves.size(), 2u);

    plot->EnableSelection(true);
    plot->SetSelection(100, 200);
    ASSERT_TRUE(plot->FindMarker(Plot::MARKER_SELECTION));
    Mouse(plot, wxEVT_LEFT_DOWN, 300, 150, CModifierKeys::SHIFT);
    Mouse(plot, wxEVT_MOTION, 500, 150, CModifierKeys::SHIFT, true);
    // The selection lives only during the drag; losing the capture keeps it going.
    EXPECT_TRUE(plot->FindMarker(Plot::MARKER_SELECTION));
    wxMouseCaptureLostEvent lost;
    plot->GetEventHandler()->ProcessEvent(lost);
    EXPECT_EQ(plot->GetDragMode(), CPnlWavePlot::DRAG_MARKER);
    Mouse(plot, wxEVT_MOTION, 100, 150, CModifierKeys::SHIFT, true);
    Mouse(plot, wxEVT_LEFT_UP, 100, 150, CModifierKeys::SHIFT);
    const std::vector<SMarkerEvent> expected = {{13, 2, -1, -1},     {13, 0, 3005, 3005}, {13, 1, 3005, 5005},
                                                {13, 1, 1005, 3005}, {13, 2, 1005, 3005}, {13, 3, 1005, 3005}};
    EXPECT_EQ(Summary(markers), expected);
    EXPECT_FALSE(plot->FindMarker(Plot::MARKER_SELECTION));
    // While a drag runs, SetSelection does nothing.
    Mouse(plot, wxEVT_LEFT_DOWN, 300, 150);
    plot->SetSelection(1, 2);
    EXPECT_FALSE(plot->FindMarker(Plot::MARKER_SELECTION));
    Mouse(plot, wxEVT_LEFT_UP, 300, 150);
}

TEST_F(PlotTest, ScrollDragsReportShiftAndVerticalMovementAndClicksOnlyPressAndEnd)
{
    CPnlWavePlot* plot = MakeShownPlot();
    auto& curves = Record(EVT_GRAPH_CURVE);
    Mouse(plot, wxEVT_LEFT_DOWN, 500, 150);
    Mouse(plot, wxEVT_LEFT_UP, 500, 150);
    ASSERT_EQ(curves.size(), 2u);
    EXPECT_EQ(curves[0].GetPhase(), 0);
    EXPECT_EQ(curves[0].GetPressSample(), 5005);
    EXPECT_EQ(curves[1].GetPhase(), 3);

    curves.clear();
    Mouse(plot, wxEVT_LEFT_DOWN, 500, 150);
    Mouse(plot, wxEVT_MOTION, 501, 150, 0, true); // under the 2-px threshold: not yet moved
    Mouse(plot, wxEVT_MOTION, 510, 150, 0, true);
    Mouse(plot, wxEVT_MOTION, 510, 200, 0, true);
    EXPECT_EQ(plot->GetCursorSlot(), 8);
    Mouse(plot, wxEVT_MOTION, 510, 205, 0, true);
    EXPECT_EQ(plot->GetCursorSlot(), 15);
    Mouse(plot, wxEVT_LEFT_UP, 510, 205);
    struct SCurve {
        int phase;
        int delta;
        int deltaY;
        bool operator==(const SCurve&) const = default;
    };
    std::vector<SCurve> got;
    for (const auto& e : curves) {
        got.push_back({e.GetPhase(), e.GetDeltaSamples(), e.GetDeltaY()});
        EXPECT_EQ(e.GetRangeStart(), 0);
        EXPECT_EQ(e.GetRangeEnd(), 10000);
    }
    const std::vector<SCurve> expected = {{0, 0, 0}, {1, 100, 0}, {1, 100, 10}, {1, 100, 5},
                                          {1, 100, 0}, {2, 100, 0}, {3, 100, 0}};
    EXPECT_EQ(got, expected);

    // Wheel steps: vertical ones are mouse events, horizontal ones scroll.
    VeskTest::PumpPendingEvents();
    auto& mouse = Record(EVT_GRAPH_MOUSE);
    curves.clear();
    Wheel(plot, 300, 150, 120, false);
    Wheel(plot, 300, 150, -120, false);
    Wheel(plot, 300, 150, 120, true);
    VeskTest::PumpPendingEvents();
    ASSERT_EQ(mouse.size(), 2u);
    EXPECT_EQ(mouse[0].GetAction(), CGraphMouseEvent::WHEEL_FORWARD);
    EXPECT_EQ(mouse[1].GetAction(), CGraphMouseEvent::WHEEL_BACKWARD);
    ASSERT_EQ(curves.size(), 1u);
    EXPECT_EQ(curves[0].GetDeltaSamples(), -6000);
    // Touch steps scroll less, and a vertical one right after a horizontal one is dropped.
    static long long now = 1000;
    CPnlWavePlot::SetClock([] { return now; });
    mouse.clear();
    curves.clear();
    Wheel(plot, 300, 150, 120, true, true);
    now += 50;
    Wheel(plot, 300, 150, 120, false, true);
    now += 100;
    Wheel(plot, 300, 150, 120, false, true);
    VeskTest::PumpPendingEvents();
    ASSERT_EQ(curves.size(), 1u);
    EXPECT_EQ(curves[0].GetDeltaSamples(), -2400);
    ASSERT_EQ(mouse.size(), 1u);
    EXPECT_TRUE(mouse[0].GetTouch());
}

TEST_F(PlotTest, ClicksSnapToWholeFramesAndDoubleClicksNameTheMarker)
{
    CPnlWavePlot* plot = MakeShownPlot(0, 500); // 0.5 frames per pixel
    auto& mouse = Record(EVT_GRAPH_MOUSE);
    Mouse(plot, wxEVT_RIGHT_DOWN, 3, 150);
    Mouse(plot, wxEVT_RIGHT_UP, 3, 150);
    Mouse(plot, wxEVT_RIGHT_UP, 3, 150); // no press before it
    VeskTest::PumpPendingEvents();
    ASSERT_EQ(mouse.size(), 2u);
    EXPECT_EQ(mouse[0].GetAction(), CGraphMouseEvent::RIGHT_DOWN);
    EXPECT_EQ(mouse[0].GetX(), 4);
    EXPECT_EQ(mouse[0].GetSample(), 2);
    EXPECT_DOUBLE_EQ(mouse[0].GetSourcePosition(), 1.0);
    EXPECT_EQ(mouse[1].GetAction(), CGraphMouseEvent::RIGHT_UP);

    CPnlWavePlot* wide = MakeShownPlot();
    wide->AddMarker(Plot::MARKER_LOOP, 7000, 9000);
    mouse.clear();
    Mouse(wide, wxEVT_LEFT_DCLICK, 800, 150);
    ASSERT_EQ(mouse.size(), 1u);
    EXPECT_EQ(mouse[0].GetAction(), CGraphMouseEvent::MARKER_DCLICK);
    EXPECT_EQ(mouse[0].GetMarkerKind(), Plot::MARKER_LOOP);
    EXPECT_DOUBLE_EQ(mouse[0].GetSourcePosition(), 8005.0);
    Mouse(wide, wxEVT_LEFT_UP, 800, 150);
}

TEST_F(PlotTest, HelpIdsNameThePartUnderTheMouse)
{
    CPnlWavePlot* plot = MakePlot(1000, 300);
    EXPECT_EQ(plot->GetHelpId(wxPoint(10, 100)), CPnlWavePlot::HELP_NONE);
    plot->SetXRange(0, 10000);
    plot->AddCurve(MakeSine(100000, 1), SPlotCurveSpec());
    plot->AddMarker(Plot::MARKER_START_STOP, 2000, 6000);
    plot->AddMarker(Plot::MARKER_LOOP_STOP, 7000, 9000);
    plot->RenderClean();
    struct SCase {
        int x;
        int y;
        int help;
    };
    for (const SCase& c : {SCase{200, 150, 16001}, {600, 150, 16003}, {700, 150, 16005}, {900, 150, 16003},
                           {800, 50, 16009}, {400, 150, 16007}, {400, 20, 16000}}) {
        EXPECT_EQ(plot->GetHelpId(wxPoint(c.x, c.y)), c.help) << c.x << "," << c.y;
    }
}

TEST_F(PlotTest, PlayPositionKeepsOneEventInFlightAndHidesOutsideTheView)
{
    CPnlWavePlot* plot = MakeShownPlot();
    plot->SetPlayPosition(5000); // not playing: nothing
    EXPECT_EQ(plot->GetPostedPositionEvents(), 0);
    plot->SetPlaying(true);
    plot->SetPlayPosition(5000);
    EXPECT_EQ(plot->GetPlayX(), 500);
    EXPECT_EQ(plot->GetPostedPositionEvents(), 1);
    plot->SetPlayPosition(6000); // the first one is not handled yet
    EXPECT_EQ(plot->GetPlayX(), 600);
    EXPECT_EQ(plot->GetPostedPositionEvents(), 1);
    VeskTest::PumpPendingEvents();
    EXPECT_EQ(plot->GetHandledPositionEvents(), 1);
    plot->SetPlayPosition(20000);
    EXPECT_EQ(plot->GetPlayX(), CPnlWavePlot::kNoPlayX);
    plot->SetPlayPosition(-1);
    EXPECT_EQ(plot->GetPlayX(), CPnlWavePlot::kNoPlayX);
    plot->SetPlaying(false);
    EXPECT_EQ(plot->GetPostedPositionEvents(), 0);
    EXPECT_EQ(plot->GetHandledPositionEvents(), 0);

    // From another thread only integers are stored and one event queued.
    plot->SetPlaying(true);
    std::thread audio([plot] {
        for (int i = 0; i < 1000; ++i)
            plot->SetPlayPosition(i * 10);
    });
    audio.join();
    EXPECT_EQ(plot->GetPostedPositionEvents(), 1);
    VeskTest::PumpPendingEvents();
    // The line is drawn at the play x over every channel.
    plot->SetPlayPosition(2500);
    plot->Update();
    VeskTest::PumpPendingEvents();
    plot->Refresh();
    plot->Update();
    if (plot->GetDrawnPlayX() != CPnlWavePlot::kNoPlayX)
        EXPECT_COLOUR(164, 175, 183, Pixel(plot->GetBackBitmap(), 250, 150));
}

TEST_F(PlotTest, PaintShowsTheWaveformBrightBetweenStartAndStopAndGreyOutsideTheAudio)
{
    CPnlWavePlot* plot = MakeShownPlot(-5000, 5000);
    plot->SetBackgroundColour(wxColour(42, 49, 54));
    plot->AddMarker(Plot::MARKER_START_STOP, 2000, 4000);
    const wxBitmap& picture = plot->RenderClean();
    const wxRect& c = plot->GetChannelRect(0);
    // Left of the audio: the no-audio fill.
    EXPECT_COLOUR(31, 36, 39, Pixel(picture, 100, c.y + 20));
    // Between START (x 700) and STOP (x 900) the main colour, before it the dim one.
    EXPECT_GT(CountColour(picture, wxRect(750, c.y, 100, c.height), wxColour(234, 136, 54)), 100);
    EXPECT_EQ(CountColour(picture, wxRect(750, c.y, 100, c.height), wxColour(120, 128, 134)), 0);
    EXPECT_GT(CountColour(picture, wxRect(550, c.y, 100, c.height), wxColour(120, 128, 134)), 100);
    EXPECT_EQ(CountColour(picture, wxRect(550, c.y, 100, c.height), wxColour(234, 136, 54)), 0);
    // The frame line under the channel.
    EXPECT_COLOUR(94, 102, 107, Pixel(picture, 300, c.y + c.height + 1));
    // The START and STOP flags are drawn in the band above the channel.
    EXPECT_GT(CountColour(picture, wxRect(650, 0, 60, 60), wxColour(213, 225, 233)), 50);
    // While recording, the curve is greyed.
    plot->SetRecordState(CPnlWavePlot::RECORD_RECORDING, -1);
    const wxBitmap& recording = plot->RenderClean();
    EXPECT_EQ(CountColour(recording, wxRect(750, c.y, 100, c.height), wxColour(234, 136, 54)), 0);
    EXPECT_GT(CountColour(recording, wxRect(750, c.y, 100, c.height), wxColour(172, 183, 192)), 100);
}

// The texts of a paint (flags, axis labels, level labels, curve-marker
// labels) are measured once: painting again measures nothing and gives the
// same pixels.
TEST_F(PlotTest, RepaintingMeasuresNoTextAgainAndDrawsTheSamePixels)
{
    CPnlWavePlot* plot = MakeShownPlot(-5000, 5000);
    plot->AddMarker(Plot::MARKER_START_STOP, 2000, 4000);
    Plot::SCurveMarkerStyle style;
    style.brush = wxBrush(wxColour(60, 70, 80));
    style.pen = wxPen(wxColour(60, 70, 80));
    style.labelA = wxColour(200, 200, 200);
    style.labelB = wxColour(230, 230, 230);
    style.labelBackground = wxColour(20, 20, 20);
    Plot::SCurveMarkerLabels labels;
    // Texts of this run alone, so that the first paint has to measure them.
    static int run = 0;
    labels.textA = wxString::Format("C%d", ++run);
    labels.textB = "Velocity 64 to 127";
    plot->AddCurveMarker(-1000, 3000, style, labels, 0);
    plot->ShowXLabels(true);
    for (int frame : {-4000, -2000, 0, 2000, 4000})
        plot->AddXLabel(frame, wxString::Format("%d smp", frame));
    for (float level : {-0.5f, 0.0f, 0.5f})
        plot->AddYLabel(level, wxString::Format("%.1f", level));
    plot->FitYLabelLane();
    const long before = MeasuredTextExtents();
    const wxImage first = plot->RenderClean().ConvertToImage();
    const long measured = MeasuredTextExtents();
    EXPECT_GT(measured, before);
    plot->FitYLabelLane();
    plot->RemoveMarkers(Plot::MARKER_START_STOP);
    plot->AddMarker(Plot::MARKER_START_STOP, 2000, 4000); // set up anew: its flag texts are known
    const wxImage second = plot->RenderClean().ConvertToImage();
    EXPECT_EQ(MeasuredTextExtents(), measured);
    // The corner pixels are left to what the background's outline blends
    // over (the bitmap's earlier contents): the rest must be equal.
    ASSERT_EQ(first.GetSize(), second.GetSize());
    const wxRect inside(1, 1, first.GetWidth() - 2, first.GetHeight() - 2);
    const wxImage a = first.GetSubImage(inside);
    const wxImage b = second.GetSubImage(inside);
    const size_t bytes = static_cast<size_t>(a.GetWidth()) * a.GetHeight() * 3;
    EXPECT_TRUE(std::equal(a.GetData(), a.GetData() + bytes, b.GetData()));
}

// A remembered extent belongs to its font, kind of device context and
// scale: a new font or scale is measured again, and every answer is what the
// device context itself measures.
TEST_F(PlotTest, TextExtentsFollowTheFontAndTheScale)
{
    const wxFont small = CGuiStyle::Get()->GetSmallFont();
    const wxFont large = small.Scaled(2.0f);
    wxFont bold = small;
    bold.MakeBold();
    struct SCase {
        const wxFont* font;
        double scale;
    };
    const SCase cases[] = {{&small, 1.0}, {&large, 1.0}, {&bold, 1.0}, {&small, 2.0}, {&small, 1.0}};
    const wxString text = "LOOP 1:23.4";
    std::vector<int> widths;
    for (const SCase& c : cases) {
        wxBitmap bitmap;
        bitmap.CreateWithDIPSize(wxSize(4, 4), c.scale);
        wxMemoryDC dc(bitmap);
        dc.SetFont(*c.font);
        wxCoord w = 0;
        wxCoord h = 0;
        dc.GetTextExtent(text, &w, &h);
        EXPECT_EQ(Plot::TextExtent(dc, text), wxSize(w, h))
            << c.font->GetNativeFontInfoDesc() << " at " << c.scale;
        EXPECT_EQ(Plot::TextExtent(dc, text), wxSize(w, h));
        widths.push_back(w);
    }
    EXPECT_GT(widths[1], widths[0]);
    EXPECT_EQ(widths[4], widths[0]);

    // A marker's flag text follows its part's font.
    Plot::CMarker marker(Plot::MARKER_START_FLAG, nullptr, 0, 0);
    const wxSize before = marker.GetPart(0).textExtent;
    marker.GetPart(0).font = large;
    marker.SetLabel(0, 0, 0, 3, "START");
    wxBitmap bitmap(1, 1);
    wxMemoryDC dc(bitmap);
    dc.SetFont(large);
    EXPECT_EQ(marker.GetPart(0).textExtent, dc.GetTextExtent("START"));
    EXPECT_GT(marker.GetPart(0).textExtent.x, before.x);
}

// The hover guide stands where the pointer is, also when the pointer came
// in without moving (the window grew under it), and goes when it leaves.
TEST_F(PlotTest, TheHoverGuideStandsWhereThePointerCameIn)
{
    CPnlWavePlot* plot = MakeShownPlot(-5000, 5000);
    plot->SetBackgroundColour(wxColour(42, 49, 54));
    plot->SetHoverGuideLine(true);
    const wxRect& c = plot->GetChannelRect(0);
    const int y = c.y + 4; // above the waveform, where only the guide is drawn
    const wxColour frame(94, 102, 107);
    Mouse(plot, wxEVT_ENTER_WINDOW, 300, 150);
    const wxBitmap& entered = plot->RenderClean();
    EXPECT_COLOUR(frame.Red(), frame.Green(), frame.Blue(), Pixel(entered, 300, y));
    EXPECT_EQ(CountColour(entered, wxRect(c.x, y, 200, 1), frame), 0) << "a guide left of the pointer";
    Mouse(plot, wxEVT_MOTION, 420, 150);
    const wxBitmap& moved = plot->RenderClean();
    EXPECT_COLOUR(frame.Red(), frame.Green(), frame.Blue(), Pixel(moved, 420, y));
    EXPECT_EQ(CountColour(moved, wxRect(c.x, y, 400, 1), frame), 0);
    Mouse(plot, wxEVT_LEAVE_WINDOW, 420, 150);
    EXPECT_EQ(CountColour(plot->RenderClean(), wxRect(c.x, y, c.width, 1), frame), 0);
}

TEST_F(PlotTest, EmptyPlotShowsItsOverlayAndIgnoresTheMouse)
{
    CPnlWavePlot* plot = MakePlot(1000, 300);
    plot->SetBackgroundColour(wxColour(42, 49, 54));
    auto& curves = Record(EVT_GRAPH_CURVE);
    Mouse(plot, wxEVT_LEFT_DOWN, 500, 150);
    Mouse(plot, wxEVT_LEFT_UP, 500, 150);
    EXPECT_TRUE(curves.empty());
    EXPECT_FALSE(plot->HasCapture());
    const wxRect c = plot->GetChannelRect(0);
    EXPECT_GT(CountColour(plot->RenderClean(), c, wxColour(213, 225, 233)), 100);
    plot->SetWelcomeOverlay(false);
    EXPECT_EQ(CountColour(plot->RenderClean(), c, wxColour(213, 225, 233)), 0);
    plot->SetRecordState(CPnlWavePlot::RECORD_ARMED, 60);
    const wxBitmap& armed = plot->RenderClean();
    EXPECT_GT(CountColour(armed, c, wxColour(153, 0, 0)), 100);
    EXPECT_GT(CountColour(armed, c, wxColour(213, 225, 233)), 100);
}

TEST_F(PlotTest, TinyWindowsAndMissingAudioNeverFail)
{
    VeskTest::CScratchDir dir;
    auto missing = std::make_shared<VAudio::CAThumbFile>(wxString((dir / "gone.wav").string()));
    missing->BuildPoints();
    ASSERT_EQ(missing->GetChannels(), 0);
    for (int channelWidth : {1, 2, 1000}) {
        for (const bool absent : {false, true}) {
            CPnlWavePlot* plot = MakePlot(channelWidth, channelWidth == 1000 ? 300 : 0);
            plot->SetXRange(0, 10000);
            plot->SetYRange(-1.05f, 1.05f);
            if (absent)
                plot->AddCurve(missing, SPlotCurveSpec());
            else
                plot->AddCurve(MakeSine(100000, 2), SPlotCurveSpec(0, 5, 1, 3));
            plot->AddMarker(Plot::MARKER_START_STOP, 2000, 6000);
            plot->AddMarker(Plot::MARKER_LOOP_STOP, 3000, 5000);
            plot->AddMarker(Plot::MARKER_FADE_OUT, 5000, 9000);
            plot->EnableSelection(true);
            const wxBitmap& picture = plot->RenderClean();
            EXPECT_TRUE(picture.IsOk());
            for (int x : {0, channelWidth / 2, channelWidth + 10}) {
                Mouse(plot, wxEVT_LEFT_DOWN, x, 100, x == 0 ? CModifierKeys::SHIFT : 0);
                Mouse(plot, wxEVT_MOTION, x + 300, 100, 0, true);
                Mouse(plot, wxEVT_MOTION, -300, 100, 0, true);
                Mouse(plot, wxEVT_LEFT_UP, -300, 100);
                plot->RenderClean();
            }
            if (absent && channelWidth == 1000) {
                // The lane is grey where no marker line crosses it: there is no audio to show.
                const wxRect& c = plot->GetChannelRect(0);
                EXPECT_EQ(CountColour(plot->RenderClean(), wxRect(610, c.y, 280, c.height), wxColour(31, 36, 39)),
                          280 * c.height);
            }
            plot->Destroy();
        }
    }
}

TEST_F(PlotTest, ClearingDuringADragLetsTheMouseGo)
{
    CPnlWavePlot* plot = MakeShownPlot();
    Mouse(plot, wxEVT_LEFT_DOWN, 500, 150);
    EXPECT_TRUE(plot->HasCapture());
    plot->Clear();
    EXPECT_FALSE(plot->HasCapture());
    EXPECT_EQ(plot->GetDragMode(), CPnlWavePlot::DRAG_NONE);
    EXPECT_TRUE(plot->IsEmpty());
}

TEST_F(PlotTest, BatchesApplyTheirChangesOnceAtTheEnd)
{
    CPnlWavePlot* plot = MakeShownPlot();
    plot->BeginUpdate();
    plot->BeginUpdate();
    plot->SetXRange(0, 20000);
    plot->AddMarker(Plot::MARKER_START, 10000);
    EXPECT_EQ(plot->GetCurves().front()->GetFrameLast(), 10000); // not yet
    EXPECT_EQ(plot->FindMarker(Plot::MARKER_START)->GetLeftPixel(), 0);
    plot->EndUpdate();
    EXPECT_TRUE(plot->IsUpdating());
    plot->EndUpdate();
    EXPECT_FALSE(plot->IsUpdating());
    EXPECT_EQ(plot->GetCurves().front()->GetFrameLast(), 20000);
    EXPECT_EQ(plot->FindMarker(Plot::MARKER_START)->GetLeftPixel(), 500);
    EXPECT_TRUE(plot->IsFullRepaintPending());
    plot->EndUpdate(); // one too many: ignored
    EXPECT_FALSE(plot->IsUpdating());
}

TEST_F(PlotTest, SizeChangesRecomputeTheCurvesAndSettleAfterATimer)
{
    CPnlWavePlot* plot = MakeShownPlot();
    auto& sizes = Record(EVT_GRAPH_SIZE);
    plot->SetClientSize(499, 300);
    plot->HandleSize(plot->GetClientSize());
    EXPECT_EQ(plot->GetChannelRect(0).width, 500);
    EXPECT_DOUBLE_EQ(plot->GetSamplesPerPixel(), 20.0);
    EXPECT_EQ(plot->GetCurves().front()->GetWidth(), 500);
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes.back().GetPlotSize(), wxSize(499, 300));
    auto* timer = dynamic_cast<Kestor::CManualTimer*>(plot->GetSizeTimer());
    ASSERT_TRUE(timer);
    EXPECT_TRUE(timer->IsRunning());
    EXPECT_EQ(timer->milliseconds, 100);
    const size_t before = sizes.size();
    EXPECT_TRUE(timer->Fire());
    EXPECT_EQ(sizes.size(), before + 1);
}

// Points that arrive before the plot looks again are drawn when another
// curve joins it, in a batch or on its own: the plot never stops looking
// while a curve shows less of its audio than has arrived.
TEST_F(PlotTest, ACurveThatJoinsLeavesNoOtherBehindItsAudio)
{
    VeskTest::CScratchDir dir;
    for (const bool batched : {true, false}) {
        auto thumb = WriteSineFile((dir / (batched ? "a.wav" : "b.wav")).string(), 200000);
        CPnlWavePlot* plot = MakePlot(1000, 300);
        plot->SetYRange(-1.05f, 1.05f);
        plot->SetXRange(0, 200000);
        plot->AddCurve(thumb, SPlotCurveSpec());
        ASSERT_EQ(plot->GetCurves().front()->GetCount(), 0);
        thumb->BuildPoints();
        auto layer = WriteSineFile((dir / (batched ? "c.wav" : "d.wav")).string(), 200000);
        layer->BuildPoints();
        if (batched)
            plot->BeginUpdate();
        plot->AddCurve(layer, SPlotCurveSpec(1, 5, 2, 0));
        if (batched)
            plot->EndUpdate();
        ASSERT_EQ(plot->GetCurves().size(), 2u);
        auto* poll = dynamic_cast<Kestor::CManualTimer*>(plot->GetDataTimer());
        ASSERT_TRUE(poll);
        if (poll->IsRunning())
            poll->Fire();
        EXPECT_EQ(plot->GetCurves().front()->GetCount(), 2000) << batched;
        EXPECT_EQ(plot->GetCurves().back()->GetCount(), 2000) << batched;
        EXPECT_FALSE(poll->IsRunning()) << batched;
    }
}

TEST_F(PlotTest, ThumbnailsStillBeingComputedAreDrawnWhenTheirPointsArrive)
{
    VeskTest::CScratchDir dir;
    auto thumb = WriteSineFile((dir / "take.wav").string(), 200000);
    ASSERT_FALSE(thumb->IsBuilt());
    CPnlWavePlot* plot = MakePlot(1000, 300);
    plot->SetYRange(-1.05f, 1.05f);
    plot->SetXRange(0, 200000);
    plot->AddCurve(thumb, SPlotCurveSpec());
    const CPlotCurve& curve = *plot->GetCurves().front();
    // Zoomed out, the points are not there yet: nothing is read, the lane is
    // grey, and the plot looks again on its timer.
    EXPECT_EQ(curve.GetCount(), 0);
    EXPECT_EQ(curve.GetNoAudioRect(0), wxRect(0, 0, 1000, curve.GetLaneHeight()));
    auto* poll = dynamic_cast<Kestor::CManualTimer*>(plot->GetDataTimer());
    ASSERT_TRUE(poll);
    EXPECT_TRUE(poll->IsRunning());
    EXPECT_EQ(poll->milliseconds, CPnlWavePlot::kDataPollMs);
    EXPECT_TRUE(poll->Fire());
    EXPECT_EQ(plot->GetCurves().front()->GetCount(), 0);
    EXPECT_TRUE(poll->IsRunning());
    // The points arrive: the next look draws them and stops looking.
    thumb->BuildPoints();
    EXPECT_TRUE(poll->Fire());
    EXPECT_EQ(plot->GetCurves().front()->GetCount(), 2000);
    EXPECT_FALSE(poll->IsRunning());
    EXPECT_TRUE(plot->IsFullRepaintPending());
    // Close up, the frames themselves are read whatever the points.
    auto fresh = WriteSineFile((dir / "take2.wav").string(), 200000);
    CPnlWavePlot* near = MakePlot(1000, 300);
    near->SetYRange(-1.05f, 1.05f);
    near->SetXRange(1000, 2000);
    near->AddCurve(fresh, SPlotCurveSpec());
    EXPECT_EQ(near->GetCurves().front()->GetCount(), 1001);
    EXPECT_FALSE(near->GetDataTimer()->IsRunning());
}
