// The page's waveform under the mouse and the keys, with events on its real
// plot: right clicks inside and outside the focused sample, clicks and double
// clicks on sample regions, Shift and Ctrl clicks, the wheel and its
// vertical zoom, vertical drags, stereo channels split when zoomed in closely, and the
// magnifier key; and the span of the view when the focus moves to another file.
#include "simple_fixture.h"

#include <algorithm>
#include <cmath>

#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "audio_fixture.h"
#include "main_frame.h"
#include "panel/graph/plot_curve.h"
#include "panel/graph/plot_host.h"
#include "panel/graph/plot_text.h"
#include "panel/graph/pnl_wave_graph.h"
#include "panel/graph/pnl_wave_plot.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/sync_scope.h"
#include "project/zone.h"
#include "tab/tab_simple_graph.h"
#include "widgets/gui_style.h"

namespace SimpleTest {

namespace {

namespace SP = Project::StrokeParam;

class SimpleGraphMouse : public CSimpleTest {
protected:
    // A point in the waveform's curves at a sample.
    wxPoint At(double sample) { return {Plot().SampleToX(static_cast<int>(sample)), Plot().GetChannelRect(0).y + 40}; }
    void Click(const wxPoint& at, uint32_t keys = 0)
    {
        PlotMouse(wxEVT_LEFT_DOWN, at, keys);
        PlotMouse(wxEVT_LEFT_UP, at, keys);
        Pump();
    }
    void DoubleClick(const wxPoint& at)
    {
        Click(at);
        PlotMouse(wxEVT_LEFT_DCLICK, at);
        PlotMouse(wxEVT_LEFT_UP, at);
        Pump();
    }
    void RightClick(const wxPoint& at)
    {
        PlotMouse(wxEVT_RIGHT_DOWN, at);
        PlotMouse(wxEVT_RIGHT_UP, at);
        Pump();
    }
    void SetStroke(int id, int param, double value)
    {
        Project::CProject& p = Project();
        {
            Project::CSyncScope scope(&p);
            p.SetStrokeParamAs(Stroke(id), param, Project::ParamValue(Project::ParamType::kDouble, value), 0);
        }
        Pump();
    }
    bool Enabled(int id) { return StrokeValue(id, SP::kIsEnabled) != 0; }
    // Two samples of one file in the zone of C4: A from 0 to 40000 (enabled,
    // focused) and B from 50000 to 88200 (not enabled). The whole file in view.
    void TwoOfOneFile()
    {
        Project::CStroke* first = AddSample("c4.wav", 60, 88200, 261.63);
        m_a = first->GetGlobalId();
        SetStroke(m_a, SP::kStop, 40000);
        m_b = AddStrokeOf(first->GetParam(SP::kFileID).AsInt(), 60, 50000, 88200)->GetGlobalId();
        {
            Project::CProject& p = Project();
            Project::CSyncScope scope(&p);
            p.SetStrokeParamAs(Stroke(m_b), SP::kIsEnabled, Project::ParamValue::Bool(false), 0);
            p.FocusStroke(m_a, false);
        }
        Pump();
        CSimpleTest::Click("ID_TOGGLEBUTTON_ALL_X");
        ASSERT_EQ(Project().GetZoneOfStroke(m_a), Project().GetZoneOfStroke(m_b));
        ASSERT_TRUE(Enabled(m_a));
        ASSERT_FALSE(Enabled(m_b));
    }
    std::string LastMenuHead() { return m_menus.empty() || m_menus.back().empty() ? "" : m_menus.back()[0]; }

    int m_a = -1;
    int m_b = -1;
};

} // namespace

TEST_F(SimpleGraphMouse, ARightClickInsideTheSampleOpensTheMenuOutsideItFocusesTheSampleThereFirst)
{
    TwoOfOneFile();
    // Inside A: the menu, at that position, for A.
    RightClick(At(20000));
    ASSERT_EQ(m_menus.size(), 1u);
    EXPECT_EQ(LastMenuHead(), "Set Marker Here>");
    EXPECT_NEAR(Page().GetMenuPosition(), 20000, 40);
    EXPECT_EQ(Project().GetFocusedStrokeId(), m_a);
    EXPECT_EQ(m_menus.back().back(), "Remove Sample");
    EXPECT_EQ(m_menus.back()[m_menus.back().size() - 2], "[x]Enable Sample");
    // Inside B: B is focused first, and which sample of the zone plays does not change.
    RightClick(At(70000));
    ASSERT_EQ(m_menus.size(), 2u);
    EXPECT_EQ(Project().GetFocusedStrokeId(), m_b);
    EXPECT_TRUE(Enabled(m_a));
    EXPECT_FALSE(Enabled(m_b));
    EXPECT_EQ(m_menus.back()[m_menus.back().size() - 2], "Enable Sample");
    // Between them: no sample there, the focus stays.
    RightClick(At(45000));
    EXPECT_EQ(m_menus.size(), 3u);
    EXPECT_EQ(Project().GetFocusedStrokeId(), m_b);
    EXPECT_TRUE(m_raised.empty());
}

TEST_F(SimpleGraphMouse, ADoubleClickOnARegionMakesItTheZonesSampleAClickOnlyFocusesIt)
{
    TwoOfOneFile();
    Click(At(70000));
    EXPECT_EQ(Project().GetFocusedStrokeId(), m_b);
    EXPECT_TRUE(Enabled(m_a));
    EXPECT_FALSE(Enabled(m_b));
    Click(At(20000));
    EXPECT_EQ(Project().GetFocusedStrokeId(), m_a);
    // The double click's first click focuses B, its second makes B the one that plays.
    DoubleClick(At(70000));
    EXPECT_EQ(Project().GetFocusedStrokeId(), m_b);
    EXPECT_TRUE(Enabled(m_b));
    EXPECT_FALSE(Enabled(m_a));
    Undo();
    EXPECT_FALSE(Enabled(m_b));
    EXPECT_TRUE(Enabled(m_a));
    const int steps = UndoSteps();
    DoubleClick(At(70000));
    EXPECT_EQ(Project().GetFocusedStrokeId(), m_b);
    EXPECT_TRUE(Enabled(m_b));
    EXPECT_FALSE(Enabled(m_a));
    EXPECT_EQ(UndoSteps(), steps + 1);
    // A double click where no region lies changes nothing.
    DoubleClick(At(45000));
    EXPECT_EQ(Project().GetFocusedStrokeId(), m_b);
    EXPECT_TRUE(Enabled(m_b));
}

TEST_F(SimpleGraphMouse, ShiftClickSelectsTheRegionsUpToThePositionCtrlClickTogglesOne)
{
    // Four samples of one file on four keys, and one of another file.
    Project::CStroke* first = AddSample("c4.wav", 60, 88200, 261.63);
    const int media = first->GetParam(SP::kFileID).AsInt();
    const int a = first->GetGlobalId();
    SetStroke(a, SP::kStop, 10000);
    SetStroke(a, SP::kStart, 1000);
    const int b = AddStrokeOf(media, 62, 20000, 30000)->GetGlobalId();
    const int c = AddStrokeOf(media, 64, 45000, 55000)->GetGlobalId();
    const int d = AddStrokeOf(media, 65, 60000, 80000)->GetGlobalId();
    AddSample("g4.wav", 67, 88200, 392.0);
    Project().FocusStroke(a, false);
    Pump();
    CSimpleTest::Click("ID_TOGGLEBUTTON_ALL_X");
    ASSERT_EQ(Page().GetGraphHandler()->GetRegions().size(), 4u);

    // From A at 1000 to 50000: A, B and C, whose regions reach into 1000..50000.
    Click(At(50000), CModifierKeys::SHIFT);
    std::vector<int> selected = Project().GetSelection(1);
    std::sort(selected.begin(), selected.end());
    std::vector<int> expected{a, b, c};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(selected, expected);
    EXPECT_EQ(Project().GetFocusedStrokeId(), a);
    // Ctrl adds D and focuses it; Ctrl on it again takes it out, the focus back on C... on the last one.
    Click(At(70000), CModifierKeys::CTRL);
    EXPECT_EQ(Project().GetSelection(1).size(), 4u);
    EXPECT_EQ(Project().GetFocusedStrokeId(), d);
    Click(At(70000), CModifierKeys::CTRL);
    EXPECT_EQ(Project().GetSelection(1).size(), 3u);
    EXPECT_TRUE(Project().IsSelected(1, a) && Project().IsSelected(1, b) && Project().IsSelected(1, c));
    EXPECT_NE(Project().GetFocusedStrokeId(), d);
    // A plain click on a selected sample focuses it and keeps the selection.
    Click(At(25000));
    EXPECT_EQ(Project().GetFocusedStrokeId(), b);
    EXPECT_EQ(Project().GetSelection(1).size(), 3u);
    // A plain click on no sample keeps the focus alone.
    Click(At(40000));
    EXPECT_EQ(Project().GetFocusedStrokeId(), b);
    EXPECT_EQ(Project().GetSelection(1), std::vector<int>{b});
}

TEST_F(SimpleGraphMouse, StereoChannelsAreDrawnApartFromTwelveSamplesPerPixelOn)
{
    AddSampleOf("stereo.wav", 60, AudioTest::Sine(88200, 2, 44100, 261.63), 2);
    CSimpleTest::Click("ID_TOGGLEBUTTON_ALL_X");
    const TabSimple::CGraphHandler& handler = *Page().GetGraphHandler();
    auto modes = [&] {
        std::vector<int> out;
        for (const auto& curve : Plot().GetCurves())
            out.push_back(curve->GetSpec().mode);
        std::sort(out.begin(), out.end());
        return out;
    };
    const wxPoint centre = At(44100);
    EXPECT_EQ(modes(), std::vector<int>{3});
    bool split = false;
    for (int step = 0; step < 12; ++step) {
        const double spp = Page().GetGraph(0)->GetSamplesPerPixel();
        SCOPED_TRACE(spp);
        EXPECT_EQ(handler.AreChannelsSplit(), spp <= 12);
        EXPECT_EQ(modes(), spp <= 12 ? (std::vector<int>{4, 5}) : std::vector<int>{3});
        split = split || spp <= 12;
        // The wheel zooms about the sample under the mouse.
        const int under = Plot().XToSample(centre.x);
        PlotWheel(centre, 120);
        EXPECT_NEAR(Plot().XToSample(centre.x), under, std::max(2.0, 2 * spp));
    }
    EXPECT_TRUE(split);
    while (Page().GetGraph(0)->GetSamplesPerPixel() <= 12)
        PlotWheel(centre, -120);
    EXPECT_FALSE(handler.AreChannelsSplit());
    EXPECT_EQ(modes(), std::vector<int>{3});
}

TEST_F(SimpleGraphMouse, TheVerticalZoomStaysInItsRangeOnTheWheelAndADragsExcessEndsWithIt)
{
    TwoOfOneFile();
    const TabSimple::CGraphHandler& handler = *Page().GetGraphHandler();
    const wxPoint at = At(20000);
    // Shift and the wheel: 1.25 points a step, never past 100 or below 0.
    PlotWheel(at, 120, CModifierKeys::SHIFT);
    EXPECT_DOUBLE_EQ(handler.GetYZoom(), 1.25);
    for (int i = 0; i < 2; ++i)
        PlotWheel(at, -120, CModifierKeys::SHIFT);
    EXPECT_EQ(handler.GetYZoom(), 0);
    EXPECT_EQ(handler.GetYScale(), 1.0);
    // From "x 100" (52 points) up.
    Page().GraphHandler_ShowContextMenu(20000);
    Menu(CTabSimple::kGraphVertical100);
    for (int i = 0; i < 40; ++i)
        PlotWheel(at, 120, CModifierKeys::SHIFT);
    EXPECT_EQ(handler.GetYZoom(), 100);
    EXPECT_DOUBLE_EQ(handler.GetYScale(), 1.0 / 512);
    Menu(CTabSimple::kGraphVerticalAll);
    const std::pair<int, int> view = Visible();
    EXPECT_EQ(Visible(), view) << "Shift and the wheel leave the time range";

    // A drag on the curves upwards past 40 pixels zooms in vertically, one
    // point for every 10 pixels; downwards it goes below 0 points while it
    // runs (the scale stays at 1) and is back at 0 when it is let go (the
    // plot reports the release of a drag as it reports a horizontal wheel step).
    const wxPoint from = At(20000);
    PlotMouse(wxEVT_LEFT_DOWN, from);
    PlotMouse(wxEVT_MOTION, from + wxPoint(0, -140), 0, true);
    EXPECT_TRUE(handler.IsPanning());
    EXPECT_DOUBLE_EQ(handler.GetYZoom(), 10);
    for (int dy = -120; dy <= 240; dy += 20)
        PlotMouse(wxEVT_MOTION, from + wxPoint(0, dy), 0, true);
    EXPECT_LT(handler.GetYZoom(), 0);
    EXPECT_EQ(handler.GetYScale(), 1.0);
    PlotMouse(wxEVT_LEFT_UP, from + wxPoint(0, 240));
    Pump();
    EXPECT_FALSE(handler.IsPanning());
    EXPECT_EQ(handler.GetYZoom(), 0);
    EXPECT_EQ(Project().GetFocusedStrokeId(), m_a);
    // A horizontal wheel step scrolls and leaves the vertical zoom.
    PlotWheel(at, 120, CModifierKeys::SHIFT);
    PlotWheel(at, 120, 0, true);
    EXPECT_DOUBLE_EQ(handler.GetYZoom(), 1.25);
    EXPECT_NE(Visible(), view);
    EXPECT_EQ(Visible().second - Visible().first, view.second - view.first);
}

// A click on a key focuses the sample of another file: a shorter file does
// not keep the longer one's time span (its whole view, or a view that
// reaches past its end, fits it), while a view of the start stays as it is.
TEST_F(SimpleGraphMouse, ASampleOfAShorterFileIsShownOnItsOwnSpan)
{
    auto clickKey = [&](int key) {
        View().HandleKeyboardEvent(0, 0, key, 17, 0, wxArrayString());
        Pump();
        ASSERT_EQ(Project().GetFocusedZone()->GetRootKey(), key);
    };
    auto whole = [](int frames) {
        return std::pair<int, int>{static_cast<int>(-0.05 * frames), static_cast<int>(1.05 * frames)};
    };
    AddSample("long.wav", 60, 66150); // 1.5 s
    AddSample("short.wav", 64, 44100); // 1.0 s
    clickKey(60);
    CSimpleTest::Click("ID_TOGGLEBUTTON_ALL_X");
    ASSERT_EQ(Visible(), whole(66150));
    clickKey(64);
    EXPECT_EQ(Visible(), whole(44100));
    // Back to the longer file: its stop comes into view.
    clickKey(60);
    EXPECT_EQ(Visible(), whole(66150));

    // Zoomed in about the longer sample's stop: the view keeps its width
    // and ends where the shorter file's whole view ends.
    TabSimple::CGraphHandler& handler = *Page().GetGraphHandler();
    handler.ZoomToRange(40000, 68000);
    Pump();
    clickKey(64);
    EXPECT_EQ(Visible(), (std::pair<int, int>{whole(44100).second - 28000, whole(44100).second}));

    // Zoomed in about the start: the shorter sample's start, alike.
    clickKey(60);
    handler.ZoomToRange(-1000, 9000);
    Pump();
    clickKey(64);
    EXPECT_EQ(Visible(), (std::pair<int, int>{-1000, 9000}));
}

TEST_F(SimpleGraphMouse, HoldingMShowsTwoHundredMillisecondsAboutThePointerAndLettingGoRestoresTheView)
{
    TwoOfOneFile();
    // The pointer over the waveform, at sample 30000.
    const wxPoint at = At(30000);
    const wxPoint screen = Plot().ClientToScreen(at);
    wxUIActionSimulator().MouseMove(screen);
    for (int i = 0; i < 100 && wxGetMousePosition() != screen; ++i) {
        wxYield();
        wxMilliSleep(5);
    }
    ASSERT_EQ(wxGetMousePosition(), screen);
    auto key = [&](wxEventType type) {
        wxKeyEvent event(type);
        event.m_keyCode = 'M';
        event.SetEventObject(&Plot());
        Plot().GetEventHandler()->ProcessEvent(event);
        Pump();
    };
    const TabSimple::CGraphHandler& handler = *Page().GetGraphHandler();
    const std::pair<int, int> whole = Visible();
    key(wxEVT_KEY_DOWN);
    EXPECT_TRUE(handler.IsMagnifying());
    EXPECT_TRUE(Plot().IsZoomCursor());
    const std::pair<int, int> magnified = Visible();
    EXPECT_NEAR(magnified.second - magnified.first, 8820, 60); // 200 ms at 44100 Hz
    EXPECT_LE(magnified.first, 30000);
    EXPECT_GE(magnified.second, 30000);
    // Held down, the key repeats: nothing more happens.
    key(wxEVT_KEY_DOWN);
    EXPECT_EQ(Visible(), magnified);
    key(wxEVT_KEY_UP);
    EXPECT_FALSE(handler.IsMagnifying());
    EXPECT_FALSE(Plot().IsZoomCursor());
    EXPECT_EQ(Visible(), whole);

    // A view narrower than 200 ms stays as it is.
    Page().GetGraph(0)->SetVisibleRange(29000, 33000);
    Pump();
    const std::pair<int, int> narrow = Visible();
    key(wxEVT_KEY_DOWN);
    EXPECT_FALSE(handler.IsMagnifying());
    EXPECT_EQ(Visible(), narrow);
    key(wxEVT_KEY_UP);
    EXPECT_EQ(Visible(), narrow);
}

// The time labels over the waveform of a short sample, its whole file in
// view: the last one stands near the window's right edge. Each label's text
// shows whole or not at all, never cut at the edge ("1000 m" for "1000 ms"),
// and every text that fits shows; at several window widths.
class SimpleGraphLabels : public CSimpleTest {};

TEST_F(SimpleGraphLabels, EveryTimeLabelShowsWholeOrNotAtAll)
{
    struct SLabel {
        int x;
        wxString text;
    };
    wxBitmap scratch(8, 8);
    wxMemoryDC measure(scratch);
    Plot::UseFont(measure, CGuiStyle::Get()->GetSmallFont());
    int key = 48;
    int beyondTheEdge = 0;
    for (const int width : {1024, 1100, 1280}) {
        ASSERT_TRUE(ResizeFromOutside(m_frame, wxSize(width, 800))) << width;
        Pump();
        // 0.5, 1, 1.2 and 2 seconds.
        for (const int frames : {22050, 44100, 52920, 88200}) {
            SCOPED_TRACE(testing::Message() << "window " << width << ", " << frames << " frames");
            AddSample("s" + std::to_string(key) + ".wav", key, frames);
            ++key;
            CSimpleTest::Click("ID_TOGGLEBUTTON_ALL_X");
            CPnlWavePlot& plot = Plot();
            const wxImage shown = plot.RenderClean().ConvertToImage();
            std::vector<SLabel> labels;
            for (const auto& label : plot.GetXLabels())
                labels.push_back({label->GetX(), label->GetText()});
            ASSERT_GE(labels.size(), 3u);
            // The same picture without the labels: what differs is theirs.
            plot.ClearXLabels();
            const wxImage bare = plot.RenderClean().ConvertToImage();
            ASSERT_EQ(shown.GetSize(), bare.GetSize());
            const double s = plot.GetScale();
            const wxRect lane = plot.GetChannelRect(plot.GetChannelCount() - 1);
            const int stripHeight = Plot::Scaled(20, s);
            const wxRect strip(lane.x - 1, lane.y - 1 - stripHeight, lane.width + 2, stripHeight);
            const wxRect window(shown.GetSize());
            auto isTick = [&](int x) {
                return std::any_of(labels.begin(), labels.end(), [x](const SLabel& l) { return l.x == x; });
            };
            for (const SLabel& label : labels) {
                const wxSize extent = Plot::TextExtent(measure, label.text);
                const wxRect text(label.x + Plot::Scaled(5, s), strip.y + Plot::Scaled(3, s), extent.x,
                                  extent.y);
                const bool whole = text.x >= window.x && text.GetRight() <= window.GetRight();
                beyondTheEdge += whole ? 0 : 1;
                const wxRect area = text.Intersect(strip).Intersect(window);
                int drawn = 0;
                for (int y = area.y; y <= area.GetBottom(); ++y)
                    for (int x = area.x; x <= area.GetRight(); ++x)
                        if (!isTick(x) && (shown.GetRed(x, y) != bare.GetRed(x, y) ||
                                           shown.GetGreen(x, y) != bare.GetGreen(x, y) ||
                                           shown.GetBlue(x, y) != bare.GetBlue(x, y)))
                            ++drawn;
                if (whole)
                    EXPECT_GT(drawn, 0) << "\"" << label.text << "\" at " << label.x << " is not shown";
                else
                    EXPECT_EQ(drawn, 0) << "\"" << label.text << "\" at " << label.x << " is cut at the edge";
            }
        }
    }
    // The cases reach the edge: some label had no room for its text.
    EXPECT_GT(beyondTheEdge, 0);
}

} // namespace SimpleTest
