// The wave graph: its layout, zoom modes and view arithmetic, axis labels,
// Y spans, markers placed for the pages, settings records and the axis
// controls driven by their own events.
#include "graph_fixture.h"

#include "audio/thumb_file_list.h"
#include "audio/thumbnails.h"
#include "project/media_file.h"
#include "test_support.h"

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/scrolbar.h>
#include <wx/slider.h>
#include <wx/tglbtn.h>
#include <wx/xrc/xmlres.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <thread>

using namespace GraphTest;

namespace {

struct SLabel {
    int frame;
    std::string text;
    int x;
    bool operator==(const SLabel&) const = default;
};

std::ostream& operator<<(std::ostream& out, const SLabel& l)
{
    return out << "{" << l.frame << ", \"" << l.text << "\", " << l.x << "}";
}

std::vector<SLabel> XLabels(const CPnlWavePlot& plot)
{
    std::vector<SLabel> out;
    for (const auto& label : plot.GetXLabels())
        out.push_back({label->GetFrame(), label->GetText().ToStdString(), label->GetX()});
    return out;
}

} // namespace

class GraphTest_ : public GraphTestBase {
protected:
    // A graph 999 px wide (channel 1000) over 60 s of a 44100 Hz sine.
    CPnlWaveGraph* MakeShownGraph(int frames = 44100 * 60)
    {
        CPnlWaveGraph* graph = MakeGraph(999, 300);
        m_source = MakeSine(frames, 2);
        graph->SetSource(m_source);
        return graph;
    }
    std::shared_ptr<CTestSource> m_source;
};
using WaveGraphTest = GraphTest_;

TEST_F(WaveGraphTest, BuildsItsPlotFromTheLayoutAndBindsTheAxisPanels)
{
    CPnlWaveGraph* graph = MakeGraph(999, 300);
    ASSERT_TRUE(graph->GetPlot());
    EXPECT_EQ(graph->GetPlot()->GetId(), 0);
    EXPECT_EQ(graph->GetPlot()->GetParent()->GetId(), XRCID("ID_WAVEGRAPH"));
    EXPECT_EQ(graph->GetPlot()->GetName(), "panel");
    EXPECT_TRUE(graph->GetXScrollBar());
    EXPECT_TRUE(graph->GetXSlider());
    EXPECT_FALSE(graph->GetXSlider()->IsShown());
    EXPECT_FALSE(m_xAxis->FindWindow(XRCID("ID_PROFILE_TEXT"))->IsShown());
    for (int i = 0; i < 14; ++i)
        EXPECT_TRUE(graph->GetXButton(i)) << i;
    EXPECT_EQ(graph->GetXButton(0)->GetLabel(), "All");
    EXPECT_EQ(graph->GetXButton(13)->GetLabel(), "1m");
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(graph->GetYButton(i)) << i;
    EXPECT_EQ(m_xAxis->FindWindow(XRCID("wxID_STATIC_X_TEXT"))->GetLabel(), "[s]");
    graph->SetPlotId(1);
    EXPECT_EQ(graph->GetPlot()->GetId(), 1);

    // Without its layout the graph still works, on a hidden plot of its own.
    const wxString file = wxFileName(VESK_GUI_DIR, "wave_graph.xrc").GetFullPath();
    ASSERT_TRUE(wxXmlResource::Get()->Unload(file));
    // A log target of our own: switching targets flushes the old one.
    struct CCapture : wxLog {
        wxString text;
        void DoLogTextAtLevel(wxLogLevel, const wxString& msg) override { text << msg << "\n"; }
    };
    auto* log = new CCapture;
    wxLog* old = wxLog::SetActiveTarget(log);
    auto* bare = new CPnlWaveGraph;
    bare->Create(m_parent, wxID_ANY);
    const wxString logged = log->text;
    wxLog::SetActiveTarget(old);
    delete log;
    EXPECT_TRUE(logged.Contains("Missing wxXmlResource::Get()->Load() in OnInit()?"));
    EXPECT_TRUE(logged.Contains("CPnlWaveGraph::CreateControls"));
    ASSERT_TRUE(wxXmlResource::Get()->Load(file));
    ASSERT_TRUE(bare->GetPlot());
    EXPECT_FALSE(bare->GetPlot()->IsShown());
    bare->SetSource(MakeSine(1000, 1));
    bare->SetVisibleRange(0, 500);
    int first = 0;
    int last = 0;
    bare->GetVisibleRange(first, last);
    EXPECT_EQ(std::pair(first, last), std::pair(0, 500));
}

TEST_F(WaveGraphTest, XLabelsPickTheirSpacingAndFormatFromTheVisibleWidth)
{
    CPnlWaveGraph* graph = MakeShownGraph();
    struct SCase {
        int first;
        int last;
        std::vector<std::string> texts;
        double spacing;
    };
    const SCase cases[] = {
        {0, 441000, {"1 s", "2 s", "3 s", "4 s", "5 s", "6 s", "7 s", "8 s", "9 s"}, 44100},
        {0, 13230, {"50 ms", "100 ms", "150 ms", "200 ms", "250 ms"}, 2205},
        {0, 80, {"0.2 ms", "0.4 ms", "0.6 ms", "0.8 ms", "1.0 ms", "1.2 ms", "1.4 ms", "1.6 ms", "1.8 ms"}, 8.82},
        {0, 40, {"5 smp", "10 smp", "15 smp", "20 smp", "25 smp", "30 smp", "35 smp"}, 5},
        // Exactly five spacings of 1 s do not take that spacing.
        {0, 220500, {"0.5 s", "1.0 s", "1.5 s", "2.0 s", "2.5 s", "3.0 s", "3.5 s", "4.0 s", "4.5 s"}, 22050},
        {-88200, 176400, {"-2 s", "-1 s", "0 s", "1 s", "2 s", "3 s"}, 44100},
        {0, 44100 * 1200, {"2 min", "4 min", "6 min", "8 min", "10 min", "12 min", "14 min", "16 min", "18 min"},
         44100 * 120},
        {0, 44100 * 3600,
         {"5 min", "10 min", "15 min", "20 min", "25 min", "30 min", "35 min", "40 min", "45 min", "50 min", "55 min"},
         44100 * 300},
    };
    for (const SCase& c : cases) {
        graph->SetVisibleRange(c.first, c.last);
        std::vector<std::string> texts;
        for (const auto& label : graph->GetPlot()->GetXLabels())
            texts.push_back(label->GetText().ToStdString());
        EXPECT_EQ(texts, c.texts) << c.first << ".." << c.last;
        EXPECT_NEAR(graph->GetTickSpacing(), c.spacing, 1e-9) << c.last;
    }
    // Positions are the frames' pixels.
    graph->SetVisibleRange(0, 441000);
    const std::vector<SLabel> labels = XLabels(*graph->GetPlot());
    EXPECT_EQ(labels.front(), (SLabel{44100, "1 s", 100}));
    EXPECT_EQ(labels.back(), (SLabel{396900, "9 s", 900}));
}

TEST_F(WaveGraphTest, ZoomModesAnchorsAndNegativeStartsGiveTheVisibleRange)
{
    CPnlWaveGraph* graph = MakeShownGraph();
    int first = 0;
    int last = 0;
    struct SMode {
        int mode;
        int width;
    };
    for (const SMode& m : {SMode{1, 44100 * 60}, {2, 2205000}, {7, 44100}, {13, 441}, {14, 44}, {99, 10}})
        EXPECT_EQ(graph->GetModeWidth(m.mode), m.width) << m.mode;

    // Anchor (100, 0.5), width 1000: [0, 1000] without negative starts, [-400, 600] with them.
    for (const auto& [negative, expectFirst, expectLast] : {std::tuple{false, 0, 1000}, {true, -400, 600}}) {
        graph->SetNegativeStartAllowed(negative);
        graph->SetCustomView(SPlotAnchor{100, 0.5}, 1000);
        graph->GetVisibleRange(first, last);
        EXPECT_EQ(std::pair(first, last), std::pair(expectFirst, expectLast)) << negative;
        EXPECT_EQ(graph->GetXZoomMode(), 0);
    }
    // A too short range grows to ten frames around it.
    graph->SetVisibleRange(500, 497);
    graph->GetVisibleRange(first, last);
    EXPECT_EQ(std::pair(first, last), std::pair(493, 504));
    EXPECT_EQ(graph->GetAnchor(), (SPlotAnchor{493, 0.0}));
    // The All mode shows the whole source from its start.
    graph->SetXZoomMode(1);
    graph->GetVisibleRange(first, last);
    EXPECT_EQ(std::pair(first, last), std::pair(0, 44100 * 60));
    // An anchor's relative place outside 0..1 is brought back into the view.
    graph->SetNegativeStartAllowed(false);
    graph->SetXZoomMode(4);
    graph->SetViewAnchor(SPlotAnchor{1000, 1.5});
    EXPECT_NEAR(graph->GetAnchor().relative, 1000.0 / 441000, 1e-12);
    // A relative place that is not a number is never equal to another.
    EXPECT_FALSE((SPlotAnchor{0, std::nan("")} == SPlotAnchor{0, std::nan("")}));
}

TEST_F(WaveGraphTest, ZoomingStaysWithinFourTimesTheSourceAndKeepsTheAnchorsPlace)
{
    CPnlWaveGraph* graph = MakeShownGraph(10000);
    int lo = 0;
    int hi = 0;
    struct SCase {
        int first;
        int last;
        int anchor;
        double factor;
        int lo;
        int hi;
    };
    const SCase cases[] = {
        {0, 1000, 500, 0.5, 250, 750},        // zoom in about the middle
        {0, 1000, 0, 2.0, 0, 2000},           // zoom out about the left edge
        {0, 1000, 250, 2.0, -250, 1750},      // the longer side first
        {0, 40000, 20000, 2.0, 0, 40000},     // already four times the length: unchanged
        {0, 30000, 15000, 2.0, -5000, 35000}, // cut to exactly four times
        {0, 30000, 7500, 2.0, -2500, 37500},  // ... keeping the anchor's relative place
        {0, 1000, -100, 0.5, 0, 500},         // an anchor outside the range is held in it
        {500, 500, 500, 0.5, 500, 500},       // no width: nothing to zoom
    };
    for (const SCase& c : cases) {
        graph->ComputeZoomRange(c.first, c.last, c.anchor, c.factor, lo, hi);
        EXPECT_EQ(std::pair(lo, hi), std::pair(c.lo, c.hi)) << c.first << ".." << c.last << " @" << c.anchor;
    }
    // Zoom operations end in the visible range.
    graph->SetVisibleRange(0, 1000);
    graph->ZoomByAt(2.0, 500);
    graph->GetVisibleRange(lo, hi);
    EXPECT_EQ(std::pair(lo, hi), std::pair(250, 750));
    graph->ZoomToAt(2.0, 500);
    graph->GetVisibleRange(lo, hi);
    EXPECT_EQ(std::pair(lo, hi), std::pair(0, 1000));
    graph->ZoomBy(1e9); // the deepest zoom is ten frames
    graph->GetVisibleRange(lo, hi);
    EXPECT_EQ(hi - lo, 11);
    for (int i = 0; i < 100; ++i)
        graph->ZoomTo(10.0);
    graph->GetVisibleRange(lo, hi);
    EXPECT_NEAR(hi - lo, 40000, 1);
    graph->PanZoom(1000, 2000, 1500, 1000, 0.5);
    graph->GetVisibleRange(lo, hi);
    EXPECT_EQ(std::pair(lo, hi), std::pair(250, 750));
}

TEST_F(WaveGraphTest, RecordingViewsStartAtZeroAndIgnoreShortRanges)
{
    CPnlWaveGraph* graph = MakeShownGraph();
    graph->SetVisibleRange(0, 1000);
    graph->SetRecordState(CPnlWavePlot::RECORD_RECORDING, -1);
    int lo = 0;
    int hi = 0;
    graph->SetVisibleRange(0, 44100 * 20);
    graph->GetVisibleRange(lo, hi);
    EXPECT_EQ(std::pair(lo, hi), std::pair(0, 1000));
    graph->SetVisibleRange(100, 100 + 44100 * 30);
    graph->GetVisibleRange(lo, hi);
    EXPECT_EQ(std::pair(lo, hi), std::pair(0, static_cast<int>(44100 * 30 * 1.3f)));
    EXPECT_EQ(graph->GetRecordState(), CPnlWavePlot::RECORD_RECORDING);
}

TEST_F(WaveGraphTest, YSpansLabelsAndTheMagnificationBadge)
{
    CPnlWaveGraph* graph = MakeShownGraph();
    struct SCase {
        int mode;
        float max;
    };
    for (const SCase& c : {SCase{6, 0.05f}, {5, 0.105f}, {4, 0.525f}, {3, 1.05f}, {1, 0.84f}, {99, 1.05f}}) {
        graph->SetYZoomMode(c.mode);
        EXPECT_FLOAT_EQ(graph->GetYMax(), c.max) << c.mode;
        EXPECT_FLOAT_EQ(graph->GetPlot()->GetYMin(), -c.max) << c.mode;
    }
    graph->SetSource(MakeConstant(0, 1000, 1, 0.0f));
    graph->SetYZoomMode(1, true);
    EXPECT_FLOAT_EQ(graph->GetYMax(), 0.00105f);

    // Labels at steps when shown, else one empty label at 0 (the zero line).
    graph->SetYLabelsShown(true);
    graph->SetYZoomMode(3, true);
    std::vector<std::string> texts;
    for (const auto& label : graph->GetPlot()->GetYLabels())
        texts.push_back(label->GetText().ToStdString());
    EXPECT_EQ(texts, (std::vector<std::string>{"-1.0", "-0.8", "-0.6", "-0.4", "-0.2", "0.0", "0.2", "0.4",
                                               "0.6", "0.8", "1.0"}));
    graph->SetYLabelsShown(false);
    graph->SetYZoomMode(4, true);
    ASSERT_EQ(graph->GetPlot()->GetYLabels().size(), 1u);
    EXPECT_EQ(graph->GetPlot()->GetYLabels()[0]->GetText(), "");
    EXPECT_EQ(graph->GetPlot()->GetYLabels()[0]->GetY(),
              graph->GetPlot()->GetChannelRect(0).y + graph->GetPlot()->GetChannelRect(0).height / 2);
    // Whatever the magnification, the labels stay few.
    graph->SetYLabelsShown(true);
    graph->SetYScale(1e9);
    EXPECT_LE(graph->GetPlot()->GetYLabels().size(), 400u);
    graph->SetYScale(0.0);
    graph->SetYScale(-1.0);
    EXPECT_EQ(graph->GetYMagnification(), 1e9);

    // The badge: none at 1.0, "2.0x" at 0.5.
    graph->GetPlot()->SetBackgroundColour(wxColour(42, 49, 54));
    graph->SetYScale(1.0);
    const wxRect box(10, 70, 60, 20);
    EXPECT_EQ(CountColour(graph->GetPlot()->RenderClean(), box, wxColour(31, 36, 39)), 0);
    graph->SetYScale(0.5);
    EXPECT_GT(CountColour(graph->GetPlot()->RenderClean(), box, wxColour(31, 36, 39)), 200);
}

TEST_F(WaveGraphTest, MarkersForThePages)
{
    CPnlWaveGraph* graph = MakeShownGraph();
    graph->SetVisibleRange(0, 10000);
    CPnlWavePlot* plot = graph->GetPlot();
    int first = 0;
    int second = 0;
    graph->SetLoopMarkers(5000, 3000, 500);
    ASSERT_TRUE(plot->GetMarkerRange(Plot::MARKER_LOOP, first, second));
    EXPECT_EQ(std::pair(first, second), std::pair(5000, 7500));
    plot->GetMarkerRange(Plot::MARKER_LOOP_START_XFADE, first, second);
    EXPECT_EQ(std::pair(first, second), std::pair(4500, 5000));
    plot->GetMarkerRange(Plot::MARKER_LOOP_END_XFADE, first, second);
    EXPECT_EQ(std::pair(first, second), std::pair(7500, 8000));
    graph->SetStartMarker(100);
    graph->SetStartMarker(200);
    plot->GetMarkerRange(Plot::MARKER_START, first, second);
    EXPECT_EQ(first, 200);
    graph->SetSecondStartMarker(300);
    plot->GetMarkerRange(Plot::MARKER_SECOND_START, first, second);
    EXPECT_EQ(first, 300);
    graph->SetMarkerRange(Plot::MARKER_START_STOP, 1000, 9000, 0, 20000);
    EXPECT_EQ(plot->FindMarker(Plot::MARKER_START_STOP)->GetUpperLimit(), 20000);
    Plot::SCurveMarkerLabels labels;
    labels.id = 7;
    labels.textA = "C4";
    labels.textB = "Sample 1";
    graph->SetCurveMarker(100, 900, {}, labels, 0);
    graph->MoveMarkers(7, 400);
    ASSERT_TRUE(plot->GetMarkerRange(Plot::MARKER_CURVE, first, second));
    EXPECT_EQ(std::pair(first, second), std::pair(400, 900));
    graph->SetSelection(10, 20);
    graph->SetSelection(30, 40); // a new selection replaces the old
    plot->GetMarkerRange(Plot::MARKER_SELECTION, first, second);
    EXPECT_EQ(std::pair(first, second), std::pair(30, 40));
    graph->ClearSelection();
    EXPECT_FALSE(plot->FindMarker(Plot::MARKER_SELECTION));

    // The cursor outside the view keeps the old marker but is not visible.
    graph->SetCursor(5000);
    EXPECT_TRUE(graph->IsCursorVisible());
    graph->SetCursor(50000);
    EXPECT_FALSE(graph->IsCursorVisible());
    plot->GetMarkerRange(Plot::MARKER_CURSOR, first, second);
    EXPECT_EQ(first, 5000);
    // Resetting the cursor returns to the page's home view.
    graph->SetViewAnchor(SPlotAnchor{0, 0.3});
    graph->SetXZoomMode(10);
    graph->SetVisibleRange(20000, 30000);
    graph->ResetCursor();
    EXPECT_EQ(graph->GetAnchor(), (SPlotAnchor{0, 0.3}));
    EXPECT_FALSE(graph->IsCursorSet());
    graph->RemoveMarker(Plot::MARKER_CURSOR);
    graph->RemoveAllMarkers();
    EXPECT_TRUE(plot->GetMarkers().empty());
}

TEST_F(WaveGraphTest, SettingsRecordsSetUpThePlotAndTheControls)
{
    CPnlWaveGraph* graph = MakeShownGraph();
    SWaveGraphSettings simple;
    simple.negativeStartAllowed = true;
    simple.hoverGuideLine = true;
    simple.selectionEnabled = true;
    simple.xZoomButtonsShown = false;
    simple.xLabelsShown = false;
    simple.yLabelsShown = false;
    simple.welcomeOverlay = true;
    simple.anchor = SPlotAnchor{0, 0.3};
    graph->ApplySettings(simple);
    CPnlWavePlot* plot = graph->GetPlot();
    EXPECT_TRUE(plot->IsHoverGuideLine());
    EXPECT_TRUE(plot->IsSelectionEnabled());
    EXPECT_TRUE(plot->IsWelcomeOverlay());
    EXPECT_FALSE(plot->IsPlainPressSelects());
    EXPECT_TRUE(graph->IsNegativeStartAllowed());
    EXPECT_EQ(graph->GetXZoomMode(), 1);
    EXPECT_EQ(graph->GetYZoomMode(), 1);
    EXPECT_EQ(graph->GetHomeAnchor(), (SPlotAnchor{0, 0.3}));
    EXPECT_FALSE(graph->AreXControlsEnabled());
    for (int i = 0; i < 14; ++i) {
        EXPECT_FALSE(graph->GetXButton(i)->IsShown()) << i;
        EXPECT_FALSE(graph->GetXButton(i)->IsEnabled()) << i;
    }
    EXPECT_FALSE(graph->GetXScrollBar()->IsEnabled());
    EXPECT_FALSE(plot->IsUpdating());

    SWaveGraphSettings start;
    start.negativeStartAllowed = true;
    start.scrollBarShown = false;
    start.allButtonEnabled = false;
    start.hoverGuideLine = true;
    start.xControlsEnabled = true;
    start.yControlsEnabled = true;
    start.xZoomMode = 10;
    start.anchor = SPlotAnchor{0, 0.3};
    graph->ApplySettings(start);
    int lo = 0;
    int hi = 0;
    graph->GetVisibleRange(lo, hi);
    EXPECT_EQ(std::pair(lo, hi), std::pair(-1323, 3087)); // 0.1 s with frame 0 at 30 %
    EXPECT_TRUE(graph->GetXButton(9)->GetValue());
    EXPECT_TRUE(graph->GetXButton(9)->IsShown());
    EXPECT_FALSE(graph->GetXButton(0)->IsEnabled()); // "All" disabled
    EXPECT_TRUE(graph->GetXButton(1)->IsEnabled());
    EXPECT_FALSE(graph->GetXScrollBar()->IsEnabled()); // no scroll bar on this page
    EXPECT_TRUE(graph->GetYButton(0)->GetValue());
}

// Settings already in force leave the panels' layout alone (a control moved
// by hand stays where it is); a change of the zoom buttons lays them out.
TEST_F(WaveGraphTest, SettingsAlreadyInForceLayNothingOutAgain)
{
    CPnlWaveGraph* graph = MakeShownGraph();
    SWaveGraphSettings settings;
    settings.xZoomButtonsShown = false;
    settings.xControlsEnabled = true;
    settings.xZoomMode = 10;
    graph->ApplySettings(settings);
    wxScrollBar* bar = graph->GetXScrollBar();
    const wxPoint laidOut = bar->GetPosition();
    const wxPoint moved = laidOut + wxPoint(7, 3);
    bar->Move(moved);
    wxWindow* content = graph->GetPlot()->GetParent();
    ASSERT_NE(content, graph);
    const wxPoint contentAt = content->GetPosition();
    content->Move(contentAt + wxPoint(5, 5));
    graph->ApplySettings(settings);
    EXPECT_EQ(bar->GetPosition(), moved);
    EXPECT_EQ(content->GetPosition(), contentAt + wxPoint(5, 5));
    EXPECT_TRUE(graph->GetXButton(9)->GetValue());
    EXPECT_FALSE(graph->GetXButton(9)->IsShown());

    // The view changes on the way (anchor, then mode): the controls show the last one.
    settings.xZoomButtonsShown = true;
    settings.anchor = SPlotAnchor{44100, 0.5};
    settings.xZoomMode = 9;
    graph->ApplySettings(settings);
    EXPECT_EQ(bar->GetPosition(), laidOut);
    EXPECT_EQ(content->GetPosition(), contentAt);
    for (int i = 0; i < 14; ++i) {
        EXPECT_TRUE(graph->GetXButton(i)->IsShown()) << i;
        EXPECT_EQ(graph->GetXButton(i)->GetValue(), i == 8) << i;
    }
    int lo = 0;
    int hi = 0;
    graph->GetVisibleRange(lo, hi);
    EXPECT_EQ(std::pair(lo, hi), std::pair(44100 - 4410, 44100 + 4410)); // 0.2 s around frame 44100
    EXPECT_EQ(bar->GetThumbPosition(), lo);
    EXPECT_EQ(bar->GetThumbSize(), hi - lo);
    EXPECT_EQ(graph->GetLastScrollPosition(), lo);
}

TEST_F(WaveGraphTest, AxisControlsScrollAndZoomTheView)
{
    CPnlWaveGraph* graph = MakeShownGraph();
    graph->EnableXControls(true);
    graph->EnableYControls(true);
    wxScrollBar* bar = graph->GetXScrollBar();
    // In the All mode the scroll bar is off.
    graph->SetXZoomMode(1);
    EXPECT_FALSE(bar->IsEnabled());
    auto press = [&](wxToggleButton* button) {
        button->SetValue(!button->GetValue());
        wxCommandEvent event(wxEVT_TOGGLEBUTTON, button->GetId());
        event.SetEventObject(button);
        event.SetInt(button->GetValue());
        button->GetEventHandler()->ProcessEvent(event);
    };
    auto scroll = [&](wxEventType type, int position) {
        wxScrollEvent event(type, bar->GetId(), position, wxHORIZONTAL);
        event.SetEventObject(bar);
        bar->GetEventHandler()->ProcessEvent(event);
    };
    auto slide = [&](wxSlider* slider, int value) {
        slider->SetValue(value);
        wxCommandEvent event(wxEVT_SLIDER, slider->GetId());
        event.SetEventObject(slider);
        event.SetInt(value);
        slider->GetEventHandler()->ProcessEvent(event);
    };
    int lo = 0;
    int hi = 0;
    press(graph->GetXButton(3)); // "10": 10 s
    EXPECT_EQ(graph->GetXZoomMode(), 4);
    EXPECT_TRUE(bar->IsEnabled());
    EXPECT_TRUE(graph->GetXButton(3)->GetValue());
    EXPECT_FALSE(graph->GetXButton(0)->GetValue());
    EXPECT_EQ(bar->GetRange(), 441000 + 44100 * 60);
    EXPECT_EQ(bar->GetThumbSize(), 441000);
    scroll(wxEVT_SCROLL_THUMBTRACK, 1000);
    graph->GetVisibleRange(lo, hi);
    EXPECT_EQ(std::pair(lo, hi), std::pair(1000, 442000));
    // A line step moves by a hundredth of the view.
    scroll(wxEVT_SCROLL_LINEDOWN, 1001);
    graph->GetVisibleRange(lo, hi);
    EXPECT_EQ(lo, 1000 + 4410);
    scroll(wxEVT_SCROLL_LINEUP, bar->GetThumbPosition() - 100);
    graph->GetVisibleRange(lo, hi);
    EXPECT_EQ(lo, 0);
    scroll(wxEVT_SCROLL_LINEDOWN, bar->GetThumbPosition() + 100000);
    graph->GetVisibleRange(lo, hi);
    EXPECT_EQ(lo, 44100 * 60);
    // Pressing the current mode's button changes nothing and stays pressed.
    press(graph->GetXButton(3));
    EXPECT_EQ(graph->GetXZoomMode(), 4);
    EXPECT_TRUE(graph->GetXButton(3)->GetValue());
    // The zoom slider: v^3 + 20 frames, mode 0, every button released.
    for (const auto& [value, width] : {std::pair{0, 20}, {100, 1000020}, {10, 1020}}) {
        slide(graph->GetXSlider(), value);
        EXPECT_EQ(graph->GetXZoomMode(), 0);
        EXPECT_EQ(graph->GetWidth(), width) << value;
        for (int i = 0; i < 14; ++i)
            EXPECT_FALSE(graph->GetXButton(i)->GetValue()) << i;
    }
    EXPECT_EQ(graph->GetXSlider()->GetValue(), 10);
    press(graph->GetXButton(0)); // "All"
    graph->GetVisibleRange(lo, hi);
    EXPECT_EQ(std::pair(lo, hi), std::pair(0, 44100 * 60));

    // Y: buttons and slider.
    press(graph->GetYButton(4)); // "0.01"
    EXPECT_EQ(graph->GetYZoomMode(), 6);
    EXPECT_FLOAT_EQ(graph->GetYMax(), 0.05f);
    EXPECT_TRUE(graph->GetYButton(4)->GetValue());
    slide(graph->GetYSlider(), 100);
    EXPECT_EQ(graph->GetYZoomMode(), 0);
    EXPECT_FLOAT_EQ(graph->GetYMax(), 1.1f);
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(graph->GetYButton(i)->GetValue()) << i;
    graph->SetYZoomMode(2);
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(graph->GetYButton(i)->GetValue()) << i;
    EXPECT_EQ(graph->GetYSlider()->GetValue(),
              static_cast<int>(std::trunc((graph->GetYSpan(2) - 0.01) / 0.0219)));
    // Disabled controls with the page's content gone.
    graph->EnableXControls(false);
    graph->EnableYControls(false);
    EXPECT_FALSE(bar->IsEnabled());
    EXPECT_FALSE(graph->GetXButton(5)->IsEnabled());
    EXPECT_FALSE(graph->GetYSlider()->IsEnabled());
    graph->SetAllButtonEnabled(false);
    graph->EnableXControls(true);
    EXPECT_FALSE(graph->GetXButton(0)->IsEnabled());
    EXPECT_TRUE(graph->GetXButton(5)->IsEnabled());
}

TEST_F(WaveGraphTest, EmptyOneFrameHugeAndMissingSourcesKeepAUsableView)
{
    CPnlWaveGraph* graph = MakeGraph(999, 300);
    int lo = 0;
    int hi = 0;
    // Zero frames and one frame: the All view is at least a frame wide.
    for (int frames : {0, 1}) {
        graph->SetSource(MakeConstant(0, frames, 1, 0.5f));
        graph->SetXZoomMode(1);
        graph->GetVisibleRange(lo, hi);
        EXPECT_EQ(std::pair(lo, hi), std::pair(0, 1)) << frames;
        graph->ZoomBy(2.0);
        graph->ZoomTo(2.0);
        graph->SetXZoomMode(14);
        graph->GetPlot()->RenderClean();
        EXPECT_EQ(graph->GetLength(), frames);
    }
    // Frames from INT_MIN to INT_MAX: the length is held at the largest int.
    auto huge = std::make_shared<CTestSource>(INT_MIN, INT_MAX, 2, 48000.0,
                                              [](int64_t f, int) { return (f & 1) ? 0.25f : -0.25f; });
    graph->SetSource(huge);
    EXPECT_EQ(graph->GetLength(), INT_MAX);
    graph->SetXZoomMode(1);
    graph->SetVisibleRange(INT_MAX - 5, INT_MAX);
    graph->GetVisibleRange(lo, hi);
    EXPECT_EQ(std::pair(lo, hi), std::pair(INT_MAX - 11, INT_MAX));
    graph->ZoomBy(1e9);
    graph->ZoomTo(1e9);
    graph->GetVisibleRange(lo, hi);
    EXPECT_LE(lo, hi);
    graph->SetCustomView(SPlotAnchor{INT_MAX, 0.0}, 2000);
    graph->GetVisibleRange(lo, hi);
    EXPECT_EQ(std::pair(lo, hi), std::pair(INT_MAX - 2000, INT_MAX));
    graph->GetPlot()->RenderClean();
    EXPECT_LT(graph->GetPlot()->GetXLabels().size(), 40u);

    // A media file that is missing: no rate, no channels, no frames.
    VeskTest::CScratchDir dir;
    auto missing = std::make_shared<VAudio::CAThumbFile>(wxString((dir / "gone.wav").string()));
    missing->BuildPoints();
    graph->SetSource(missing);
    EXPECT_EQ(graph->GetSampleRate(), 48000.0);
    graph->SetXZoomMode(4);
    graph->GetVisibleRange(lo, hi);
    EXPECT_EQ(hi - lo, 480000);
    graph->GetPlot()->RenderClean();
    graph->Clear();
    EXPECT_TRUE(graph->GetPlot()->IsEmpty());
    EXPECT_FALSE(graph->GetSource());
}

TEST_F(WaveGraphTest, PlayPositionsComeThroughTheSourcesConversion)
{
    CPnlWaveGraph* graph = MakeShownGraph();
    graph->SetVisibleRange(0, 10000);
    VAudio::IRealTimeNotify* notify = graph;
    notify->SetActive(1);
    EXPECT_EQ(notify->GetActive(), 1);
    EXPECT_TRUE(graph->GetPlot()->IsPlaying());
    notify->OnPlayPosition(2500); // the source's frame 5000
    EXPECT_EQ(graph->GetPlot()->GetPlayX(), 500);
    notify->SetActive(0);
    EXPECT_FALSE(graph->IsPlaying());
    graph->Clear();
    graph->SetPlaying(true);
    graph->SetPlayPosition(100); // no source: dropped
    EXPECT_EQ(graph->GetPlot()->GetPlayX(), CPnlWavePlot::kNoPlayX);
}

TEST_F(WaveGraphTest, HelpIdsAreAskedAtScreenPoints)
{
    CPnlWaveGraph* graph = MakeShownGraph();
    graph->SetVisibleRange(0, 10000);
    graph->SetMarkerRange(Plot::MARKER_START_STOP, 2000, 6000, 0, 100000);
    graph->GetPlot()->RenderClean();
    wxPoint offset(5, 5);
    const wxPoint start = graph->GetPlot()->ClientToScreen(wxPoint(200, 150));
    EXPECT_EQ(graph->GetHelpId(start, offset), CPnlWavePlot::HELP_START);
    EXPECT_EQ(offset, wxPoint(0, 0));
    const wxPoint wave = graph->GetPlot()->ClientToScreen(wxPoint(400, 150));
    EXPECT_EQ(graph->GetHelpId(wave, offset), CPnlWavePlot::HELP_WAVEFORM);
}

TEST_F(WaveGraphTest, GesturesSpansAndEnsuringARangeIsShown)
{
    CPnlWaveGraph* graph = MakeShownGraph();
    int lo = 0;
    int hi = 0;
    graph->SetVisibleRange(0, 44100);
    // A pinch: the view shrinks by the gesture's factor (held within 0.01 .. 100).
    wxZoomGestureEvent start(graph->GetPlot()->GetId());
    start.SetGestureStart(true);
    start.SetZoomFactor(2.0);
    graph->GetPlot()->GetEventHandler()->ProcessEvent(start);
    graph->GetVisibleRange(lo, hi);
    EXPECT_NEAR(hi - lo, 22050, 1);
    wxZoomGestureEvent more(graph->GetPlot()->GetId());
    more.SetZoomFactor(0.0001);
    graph->GetPlot()->GetEventHandler()->ProcessEvent(more);
    graph->GetVisibleRange(lo, hi);
    EXPECT_NEAR(hi - lo, 100 * 44100, 1); // the factor is held at 0.01: a hundred times the start
    // A span in milliseconds about a point of the plot.
    graph->SetVisibleRange(0, 44100);
    graph->ZoomToSpanAt(graph->GetPlot()->ClientToScreen(wxPoint(500, 150)), 100.0);
    graph->GetVisibleRange(lo, hi);
    EXPECT_NEAR(hi - lo, 4410, 1);
    EXPECT_LE(lo, 22072);
    EXPECT_GE(hi, 22072);
    // Only a range outside the view moves it.
    graph->SetVisibleRange(0, 44100);
    graph->EnsureVisible(1000, 2000);
    graph->GetVisibleRange(lo, hi);
    EXPECT_EQ(std::pair(lo, hi), std::pair(0, 44100));
    graph->EnsureVisible(50000, 60000);
    graph->GetVisibleRange(lo, hi);
    EXPECT_EQ(std::pair(lo, hi), std::pair(50000, 60000));
    // The plot's size events reach the listener after the ranges are updated.
    struct CListener : IGraphResize {
        int calls = 0;
        void OnGraphResize() override { ++calls; }
    } listener;
    graph->SetResizeListener(&listener);
    graph->GetPlot()->SetClientSize(700, 300);
    graph->GetPlot()->HandleSize(wxSize(700, 300));
    EXPECT_GE(listener.calls, 1);
    EXPECT_EQ(graph->GetPlot()->GetChannelRect(0).width, 701);
    graph->SetResizeListener(nullptr);
}

TEST_F(WaveGraphTest, AThumbnailBuiltOnAWorkerIsGreyUntilItsPointsArriveAndThenDrawn)
{
    VeskTest::CScratchDir dir;
    const std::string path = (dir / "take.wav").string();
    WriteSineFile(path, 441000); // 10 s of a sine at 0.5
    Project::CMediaFile media(wxString::FromUTF8(path), 44100);
    media.SetId(1);
    VAudio::CThumbFileList list;
    // The build waits on its worker until the test lets it read.
    std::atomic<bool> open{false};
    list.SetPartHookForTests([&open](const Kestor::Thread::CThreadBase& job) {
        while (!open && !job.IsStopRequested())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    const auto thumb = list.GetThumb(media);
    CPnlWaveGraph* graph = MakeGraph(999, 300);
    graph->GetPlot()->SetBackgroundColour(wxColour(42, 49, 54));
    graph->SetYZoomMode(1); // scaled to the source's peak
    graph->SetSource(thumb);
    graph->SetXZoomMode(1);
    CPnlWavePlot* plot = graph->GetPlot();
    const wxRect lane = plot->GetChannelRect(0);
    const wxColour grey(31, 36, 39);

    // While the points are computed the lane is grey, the peak is not
    // looked for (full scale meanwhile) and the plot looks again on its timer.
    EXPECT_FALSE(thumb->IsBuilt());
    EXPECT_EQ(plot->GetCurves().front()->GetCount(), 0);
    EXPECT_DOUBLE_EQ(graph->GetYSpan(), 2.1);
    // The upper half of the first channel's lane, clear of its zero line.
    const wxRect inside(lane.x + 100, lane.y + 5, 700, lane.height / 2 - 10);
    EXPECT_EQ(CountColour(plot->RenderClean(), inside, grey), inside.width * inside.height);
    auto* poll = dynamic_cast<Kestor::CManualTimer*>(plot->GetDataTimer());
    ASSERT_TRUE(poll);
    EXPECT_TRUE(poll->IsRunning());
    EXPECT_TRUE(poll->Fire());
    EXPECT_EQ(plot->GetCurves().front()->GetCount(), 0);

    // The points arrive through the event queue; the next look draws the
    // waveform, the view scaled to its peak of 0.5: it fills the lane.
    open = true;
    ASSERT_TRUE(VeskTest::PumpUntil([&] { return thumb->IsBuilt(); }));
    EXPECT_TRUE(poll->Fire());
    EXPECT_GT(plot->GetCurves().front()->GetCount(), 0);
    EXPECT_FALSE(poll->IsRunning());
    EXPECT_NEAR(graph->GetYSpan(), 2.1 * 0.5, 1e-3);
    EXPECT_NEAR(plot->GetYMax(), 0.525, 1e-3);
    const wxBitmap& drawn = plot->RenderClean();
    EXPECT_EQ(CountColour(drawn, inside, grey), 0);
    EXPECT_EQ(CountColour(drawn, inside, wxColour(120, 128, 134)), inside.width * inside.height);
}
