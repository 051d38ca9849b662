// The loop page in the real view, driven by the events of its controls and
// of the mouse on its graphs: every value the page shows comes from the
// focused sample, every control makes one undoable change of the project,
// loops never get shorter than the instrument plays, the short loop follows
// whole cycles and zero crossings, the loop decay spreads over the keys, and
// a loop changed while the sample plays is heard at once at the sound card.
#include "loop_fixture.h"

#include <algorithm>
#include <cmath>

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/tooltip.h>

#include "../protocolmanagerui/picture.h"
#include "audio/audio_handler.h"
#include "audio/player_stroke.h"
#include "audio/stroke_fader.h"
#include "main/notebook.h"
#include "panel/graph/plot_curve.h"
#include "panel/graph/plot_marker.h"
#include "panel/graph/pnl_wave_graph.h"
#include "panel/graph/pnl_wave_plot.h"

namespace TabTest {
namespace {

namespace IP = Project::InstrumentParam;
namespace ZP = Project::ZoneParam;

constexpr int kFrames = 2 * kInstrumentRate; // two seconds

class LoopCommands : public CLoopTest {
protected:
    // Two seconds of a 441 Hz tone at 35002 Hz on middle C, focused.
    Project::CStroke* Sample(int key = 60)
    {
        Project::CStroke* s = AddStroke("tone" + std::to_string(key) + ".wav", kInstrumentRate, 1,
                                        Tone(kFrames, kInstrumentRate, 441.0), key);
        m_id = s->GetGlobalId();
        return s;
    }
    // The focused sample, found again (undo puts in another project object).
    Project::CStroke* S() { return Project().GetStroke(m_id); }
    double Value(int id) { return Get(S(), id); }
    bool Enabled(const char* id) { return Ctl<wxWindow>(id)->IsEnabled(); }
    wxString Text(const char* id) { return Ctl<wxTextCtrl>(id)->GetValue(); }
    int SliderAt(const char* id) { return Ctl<wxSlider>(id)->GetValue(); }
    bool Selected(const char* id) { return Ctl<wxRadioButton>(id)->GetValue(); }
    static wxString Time(double frames) { return CWaveViewBase::FormatTime(frames / kInstrumentRate); }
    CPnlWavePlot& Plot(int graph) { return *m_page->GetGraph(graph)->GetPlot(); }
    // The picture of the whole window, when pictures are asked for.
    void Picture(const std::string& name)
    {
        if (!wxGetEnv("VESK_SCREENSHOTS", nullptr))
            return;
        // The view over the progress panel, as the main window holds them.
        if (!m_frame->GetSizer()) {
            auto* sizer = new wxBoxSizer(wxVERTICAL);
            sizer->Add(&View(), 1, wxGROW);
            sizer->Add(m_panel, 0, wxGROW);
            m_frame->SetSizer(sizer);
        }
        // The notebook in the simple page's place, as the expert mode shows it.
        if (wxWindow* simple = View().GetPage(CTabBase::kPageSimple))
            simple->Hide();
        if (wxWindow* notebook = View().GetNotebook()) {
            notebook->Show();
            notebook->GetParent()->Show();
            notebook->GetParent()->Layout();
        }
        wxToolTip::Enable(false);
        m_frame->Show();
        m_frame->Layout();
        View().Layout();
        m_frame->Refresh();
        for (int i = 0; i < 20; ++i) {
            wxTheApp->Yield(true);
            wxMilliSleep(20);
        }
        PmTest::SaveWindowPicture(*m_frame, name);
    }

    int m_id = -1;
};

// --- What the page shows -------------------------------------------------------------------

TEST_F(LoopCommands, SyncShowsEveryValueAndEnablesTheGroupsOfTheLoopType)
{
    Project::CStroke* s = Sample();
    Set(s, LP::kLoopStart, 10000);
    Set(s, LP::kLoopLengthLong, 5000);
    Set(s, LP::kLoopXFadeLengthLong, 1000);
    Set(s, LP::kStop, 60000);
    Set(s, LP::kFadeOutLength, 3500);
    Set(s, LP::kFadeOutEnable, 1);
    Set(s, LP::kLoopXFModeLong, 2);
    Set(s, LP::kShortLoopUsesPitch, 0);
    Set(s, LP::kLoopEnabled, 1);
    ShowLoop();

    const struct {
        const char* id;
        wxString text;
    } texts[] = {{"ID_TEXT_STROKE_LOOP_START", "285.70ms"},  {"ID_TEXT_STROKE_LOOP_START_SAMPLES", "10000"},
                 {"ID_TEXT_STROKE_LOOP_LENGTH", "142.85ms"}, {"ID_TEXT_STROKE_LOOP_LENGTH_SAMPLES", "5000"},
                 {"ID_TEXTCTRL_XFADE", Time(1000)},          {"ID_TEXTCTRL_STOP", "1.71419s"},
                 {"ID_TEXTCTRL_STOP_FADEOUT", Time(3500)},   {"ID_TEXTCTRL_LOOPDCY_HI", "20.0s"},
                 {"ID_TEXTCTRL_LOOPDCY_LO", "20.0s"},        {"ID_TEXTCTRL_SHORTLOOP_XFADE", "10%"}};
    for (const auto& t : texts)
        EXPECT_EQ(t.text, Text(t.id)) << t.id;
    // Sliders: positions out of 1000 of the end (fade-out: of 96000; cross-fade:
    // of the loop), the decay ones whole steps of k from 0.05 s.
    const struct {
        const char* id;
        int position;
    } sliders[] = {{"ID_STROKE_LOOP_START_SCROLL", 143}, {"ID_STROKE_LOOP_LENGTH_SCROLL", 71},
                   {"ID_SCROLLBAR_XFADE", 200},          {"ID_SCROLLBAR_STOP", 857},
                   {"ID_SCROLLBAR_STOP_FADEOUT", 36},    {"ID_SLIDER_LOOPDCY_HI", 44}};
    for (const auto& c : sliders)
        EXPECT_EQ(c.position, SliderAt(c.id)) << c.id;
    EXPECT_TRUE(Selected("ID_RADIOBUTTON_XFMODE_CURVE2"));
    EXPECT_TRUE(Ctl<wxCheckBox>("ID_CHECKBOX_FADE_OUT_ENABLE")->GetValue());
    EXPECT_EQ("Root Key (262 Hz)", Ctl<wxRadioButton>("LOOP_ALG_ROOT_KEY_wxRB")->GetLabel());
    EXPECT_TRUE(
        Ctl<wxRadioButton>("LOOP_ALG_PITCH_ESTIMATE_wxRB")->GetLabel().StartsWith("Pitch Estimate (44"));
    EXPECT_EQ(25, m_page->GetVariationControl()->GetValue());
    EXPECT_EQ("tone60.wav", m_page->GetCurrentFileCaption()->GetLabel().AfterLast('/'));
    // The short loop's measurements are written and stay hidden.
    for (const char* id :
         {"ID_PANEL_SHORTLOOP_INFO", "ID_STATIC_SHORT_LENGTH_PERIOD", "ID_STATIC_SHORT_LENGTH_CENT"})
        EXPECT_FALSE(Ctl<wxWindow>(id)->IsShown()) << id;
    EXPECT_TRUE(Ctl<wxStaticText>("ID_STATIC_SHORT_LENGTH_ADJUST")->GetLabel().StartsWith("SYSTEM VL:"));
    Picture("page_sample_loop_stop_long");

    // Each loop type enables its own groups and draws its own graph.
    struct SType {
        const char* radio;
        int basis;
        bool start, longLoop, shortLoop, adjust, noLoop;
        size_t curves;
        int marker;
    };
    const SType types[] = {
        {"ID_RADIOBUTTON_LOOPTYPE_LONG", 0, true, true, false, false, false, 2, Plot::MARKER_LOOP},
        {"ID_RADIOBUTTON_LOOPTYPE_SHORT", 0, true, false, true, true, false, 1, Plot::MARKER_LOOP},
        {"ID_RADIOBUTTON_LOOPTYPE_SHORT", 2, true, false, true, false, false, 1, Plot::MARKER_LOOP},
        {"ID_RADIOBUTTON_LOOPTYPE_OFF", 2, false, false, false, false, true, 2, Plot::MARKER_STOP},
    };
    for (const SType& t : types) {
        SCOPED_TRACE(std::string(t.radio) + " basis " + std::to_string(t.basis));
        Set(S(), LP::kShortLoopUsesPitch, t.basis);
        Choose(t.radio);
        EXPECT_TRUE(Selected(t.radio));
        EXPECT_EQ(t.start, Enabled("ID_TEXT_STROKE_LOOP_START"));
        EXPECT_EQ(t.start, Enabled("ID_SPINBUTTON_LOOP_START_TRANSPORT"));
        EXPECT_EQ(t.longLoop, Enabled("ID_TEXT_STROKE_LOOP_LENGTH"));
        EXPECT_EQ(t.longLoop, Enabled("ID_RADIOBUTTON_XFMODE_LINEAR"));
        EXPECT_EQ(t.shortLoop, Enabled("ID_SPINBUTTON_SHORTLOOP_CYCLES"));
        EXPECT_EQ(t.shortLoop, Enabled("LOOP_ALG_MANUAL_wxRB"));
        EXPECT_EQ(t.adjust, Enabled("LOOP_SHORT_RESET_wxButton"));
        EXPECT_EQ(t.adjust, Enabled("LOOP_SHORT_COARSE_wxSpinButton"));
        EXPECT_EQ(t.noLoop, Enabled("ID_TEXTCTRL_STOP"));
        EXPECT_EQ(t.noLoop, Enabled("ID_SCROLLBAR_STOP_FADEOUT"));
        EXPECT_EQ(!t.noLoop, Enabled("ID_CHECKBOX_LOOPDCY_ENABLE"));
        EXPECT_FALSE(Enabled("ID_SLIDER_LOOPDCY_HI")); // the instrument's loop decay is off
        ASSERT_EQ(t.curves, Plot(0).GetCurves().size());
        EXPECT_EQ(m_page->GetShownStroke(), Plot(0).GetCurves()[0]->GetSource());
        EXPECT_NE(nullptr, Plot(0).FindMarker(t.marker));
        if (t.curves == 2) {
            // The second layer: the sample as it sounds.
            const auto* layer =
                dynamic_cast<const VAudio::CAStroke*>(Plot(0).GetCurves()[1]->GetSource().get());
            ASSERT_NE(layer, nullptr);
            EXPECT_EQ(2, Plot(0).GetCurves()[1]->GetKey());
            EXPECT_EQ(t.noLoop ? 1 : 0, layer->GetRenderSettings().noStopFade);
            EXPECT_EQ(t.noLoop ? 1 : 0, layer->GetRenderSettings().noLoop);
        }
    }
    // The sample is drawn again only when it sounds otherwise: a long loop's
    // length leaves it as drawn (only the layer is new), a stop does not.
    Choose("ID_RADIOBUTTON_LOOPTYPE_LONG");
    const CPlotCurve* drawn = Plot(0).GetCurves()[0].get();
    Type("ID_TEXT_STROKE_LOOP_LENGTH_SAMPLES", "6000");
    EXPECT_EQ(drawn, Plot(0).GetCurves()[0].get());
    EXPECT_EQ(6000, Preview()->GetLoopLengthFrames());
    Choose("ID_RADIOBUTTON_LOOPTYPE_OFF");
    drawn = Plot(0).GetCurves()[0].get();
    Type("ID_TEXTCTRL_STOP", "1s");
    EXPECT_NE(drawn, Plot(0).GetCurves()[0].get());
    EXPECT_EQ(kInstrumentRate, m_page->GetShownStroke()->GetStopFrame());

    // A short loop not yet set is fitted on the next sync when it follows a
    // pitch, silently; set by hand it stays empty.
    for (int basis : {0, 2}) {
        Set(S(), LP::kLoopEnabled, 1);
        Set(S(), LP::kShortLoopUsesPitch, basis);
        Set(S(), LP::kLoopLengthShort, 0);
        Pump();
        if (basis == 0)
            EXPECT_EQ(0, Value(LP::kLoopLengthShort));
        else // one cycle of middle C: the 441 Hz tone has none near it to measure
            EXPECT_NEAR(kInstrumentRate / 261.6256, Value(LP::kLoopLengthShort), 0.01);
    }
    EXPECT_TRUE(m_ui.messages.empty());

    // Without a focus every control rests and the pitches are unknown.
    Project().ClearFocus();
    Pump();
    for (const char* id : {"ID_RADIOBUTTON_LOOPTYPE_LONG", "ID_TEXT_STROKE_LOOP_START", "ID_TEXTCTRL_XFADE",
                           "ID_TEXTCTRL_STOP", "ID_SPINBUTTON_SHORTLOOP_CYCLES", "LOOP_SHORT_RESET_wxButton",
                           "ID_CHECKBOX_LOOPDCY_ENABLE", "ID_BUTTON_APPLY_ALL"})
        EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_EQ("Root Key (n/a)", Ctl<wxRadioButton>("LOOP_ALG_ROOT_KEY_wxRB")->GetLabel());
    EXPECT_EQ("Pitch Estimate (n/a)", Ctl<wxRadioButton>("LOOP_ALG_PITCH_ESTIMATE_wxRB")->GetLabel());
    EXPECT_EQ("No Audio File Opened", m_page->GetCurrentFileCaption()->GetLabel());
    EXPECT_TRUE(Plot(0).GetCurves().empty());
}

TEST_F(LoopCommands, ViewTrimShowsTheSeamOfTheLoop)
{
    Project::CStroke* s = Sample(69); // A4: 440 Hz, three cycles are 238.6 frames
    Set(s, LP::kLoopStart, 10000);
    Set(s, LP::kLoopLengthLong, 5000);
    Set(s, LP::kLoopXFadeLengthLong, 400);
    Set(s, LP::kLoopEnabled, 1);
    // The application state outlives the project: start without the seam.
    Project().SetSystemParam(Project::SystemParam::kLoopTrim, Project::ParamValue::Bool(false));
    ShowLoop();
    CPnlWaveGraph* trim = m_page->GetGraph(1);
    EXPECT_FALSE(trim->IsShown());
    Check("ID_CHECKBOX_VIEW_TRIM", true);
    EXPECT_TRUE(Project().GetSystemParam(Project::SystemParam::kLoopTrim).AsBool());
    EXPECT_TRUE(trim->IsShown());
    // The audio up to the loop's end, and the audio from its start laid one
    // loop later (drawn first, under it).
    ASSERT_EQ(2u, Plot(1).GetCurves().size());
    const auto& after = *Plot(1).GetCurves()[0];
    EXPECT_EQ(-5000, after.GetSpec().offset);
    EXPECT_EQ(4, after.GetSpec().colour);
    const auto* upToEnd = dynamic_cast<const VAudio::CAStroke*>(Plot(1).GetCurves()[1]->GetSource().get());
    ASSERT_NE(upToEnd, nullptr);
    EXPECT_EQ(2, upToEnd->GetRenderSettings().loopXFadeRender);
    // Centred on the middle of the cross-fade, three cycles wide, level 2.
    EXPECT_EQ(0, trim->GetXZoomMode());
    int first = 0, last = 0;
    trim->GetVisibleRange(first, last);
    EXPECT_NEAR(15000 - 200, (first + last) / 2.0, 2);
    EXPECT_NEAR(3 * kInstrumentRate / 440.0, last - first, 2);
    EXPECT_EQ(2, trim->GetYZoomMode());
    Picture("page_sample_loop_stop_trim");

    // A short loop: the seam one and a half loops wide, the second take one loop on.
    Set(S(), LP::kShortLoopUsesPitch, 0);
    Set(S(), LP::kLoopLengthShort, 400);
    Set(S(), LP::kLoopXFadeShort, 25);
    Choose("ID_RADIOBUTTON_LOOPTYPE_SHORT");
    ASSERT_EQ(2u, Plot(1).GetCurves().size());
    EXPECT_EQ(400, Plot(1).GetCurves()[0]->GetSpec().offset);
    trim->GetVisibleRange(first, last);
    EXPECT_NEAR(1.5 * 500, last - first, 2);
    Picture("page_sample_loop_stop_short");
    // No loop: nothing to join. Unticked: the seam goes.
    Choose("ID_RADIOBUTTON_LOOPTYPE_OFF");
    EXPECT_TRUE(Plot(1).GetCurves().empty());
    Check("ID_CHECKBOX_VIEW_TRIM", false);
    EXPECT_FALSE(trim->IsShown());
}

// Each graph keeps the curves a change leaves as they sound and computes only
// the new ones: after every kind of change each curve, of either graph, is
// what a stroke rendered afresh from the project draws, point for point.
TEST_F(LoopCommands, EveryCurveIsTheSampleRenderedAfreshAfterEachChange)
{
    Project::CStroke* s = AddStroke("noise.wav", kInstrumentRate, 1, SmoothNoise(kFrames, 7), 60);
    m_id = s->GetGlobalId();
    Set(s, LP::kLoopStart, 20000);
    Set(s, LP::kLoopLengthLong, 30000);
    Set(s, LP::kLoopXFadeLengthLong, 3000);
    Set(s, LP::kLoopEnabled, 1);
    Project().SetSystemParam(Project::SystemParam::kLoopTrim, Project::ParamValue::Bool(true));
    ShowLoop();
    // Graphs as wide as on a screen: one column stands for many frames.
    m_page->SetSize(1000, 700);
    m_page->Layout();
    Pump();
    auto expectFresh = [this](const std::string& after) {
        SCOPED_TRACE("after " + after);
        for (int graph = 0; graph < 2; ++graph) {
            const CPnlWavePlot& plot = Plot(graph);
            int first = 0, last = 0;
            plot.GetVisibleRange(first, last);
            for (const auto& curve : plot.GetCurves()) {
                SCOPED_TRACE("graph " + std::to_string(graph) + " curve " + std::to_string(curve->GetKey()));
                const auto* drawn = dynamic_cast<const VAudio::CAStroke*>(curve->GetSource().get());
                ASSERT_NE(drawn, nullptr);
                auto fresh = std::make_shared<VAudio::CAStroke>(Project(), *S(), "fresh");
                fresh->SetRenderSettings(drawn->GetRenderSettings());
                CPlotCurve expected(curve->GetSpec(), fresh, curve->GetLaneCount());
                expected.SetSize(curve->GetWidth(), curve->GetLaneHeight());
                expected.SetRange(first, last, plot.GetYMin(), plot.GetYMax());
                expected.ComputePoints();
                ASSERT_GT(curve->GetWidth(), 50);
                ASSERT_GT(curve->GetCount(), 0);
                ASSERT_EQ(expected.GetFrameFirst(), curve->GetFrameFirst());
                ASSERT_EQ(expected.GetFrameLast(), curve->GetFrameLast());
                ASSERT_EQ(expected.GetCount(), curve->GetCount());
                const int mode = curve->GetMode();
                const bool envelope = mode == 1 || mode == 2;
                std::vector<int> points;
                for (int i = 0; i < (envelope ? curve->GetCount() / 2 : curve->GetCount()); ++i) {
                    points.push_back(i);
                    if (envelope)
                        points.push_back(curve->GetWidth() + i);
                }
                int differ = 0;
                for (int lane = 0; lane < curve->GetLaneCount(); ++lane)
                    for (int i : points)
                        differ += expected.GetPoint(lane, i) != curve->GetPoint(lane, i);
                EXPECT_EQ(0, differ);
            }
        }
    };
    expectFresh("showing the page");
    ASSERT_EQ(2u, Plot(0).GetCurves().size());
    ASSERT_EQ(2u, Plot(1).GetCurves().size());
    const int span = Ctl<wxSlider>("ID_STROKE_LOOP_LENGTH_SCROLL")->GetMax();
    Slide("ID_STROKE_LOOP_LENGTH_SCROLL", span / 3);
    expectFresh("the loop length slid");
    Slide("ID_STROKE_LOOP_LENGTH_SCROLL", span / 4);
    expectFresh("the loop length slid back");
    Type("ID_TEXT_STROKE_LOOP_START_SAMPLES", "15000");
    expectFresh("the loop start typed");
    Type("ID_TEXTCTRL_XFADE", "0.01s");
    expectFresh("the cross-fade typed");
    Choose("ID_RADIOBUTTON_XFMODE_CURVE1");
    expectFresh("the cross-fade curve chosen");
    Set(S(), LP::kFadeInLength, 5000);
    Set(S(), LP::kFadeInEnable, 1);
    expectFresh("a fade-in");
    Choose("ID_RADIOBUTTON_LOOPTYPE_OFF");
    expectFresh("the loop off");
    Type("ID_TEXTCTRL_STOP", "1s");
    expectFresh("the stop typed");
    Choose("ID_RADIOBUTTON_LOOPTYPE_LONG");
    expectFresh("the long loop again");
    Undo();
    expectFresh("an undo");
}

// --- Editing ------------------------------------------------------------------------------

TEST_F(LoopCommands, EveryLongLoopControlMakesOneChangeThatUndoes)
{
    Project::CStroke* s = Sample();
    Set(s, LP::kLoopStart, 10000);
    Set(s, LP::kLoopLengthLong, 5000);
    Set(s, LP::kLoopEnabled, 1);
    ShowLoop();
    struct SRow {
        const char* what;
        std::function<void()> act;
        int id;
        double expected;
    };
    const std::vector<SRow> rows = {
        {"typed start", [&] { Type("ID_TEXT_STROKE_LOOP_START", "500ms"); }, LP::kLoopStart, 17501},
        {"typed start frames", [&] { Type("ID_TEXT_STROKE_LOOP_START_SAMPLES", "12000"); }, LP::kLoopStart,
         12000},
        {"start slider", [&] { Slide("ID_STROKE_LOOP_START_SCROLL", 250); }, LP::kLoopStart, 17501},
        {"start transport", [&] { Step("ID_SPINBUTTON_LOOP_START_TRANSPORT", true); }, LP::kLoopStart, 18501},
        {"start fine", [&] { Step("ID_SPINBUTTON_LOOP_START", false); }, LP::kLoopStart, 18500},
        {"typed length", [&] { Type("ID_TEXT_STROKE_LOOP_LENGTH", "100 ms"); }, LP::kLoopLengthLong, 3500},
        {"typed length frames", [&] { Type("ID_TEXT_STROKE_LOOP_LENGTH_SAMPLES", "4000"); },
         LP::kLoopLengthLong, 4000},
        {"length slider", [&] { Slide("ID_STROKE_LOOP_LENGTH_SCROLL", 100); }, LP::kLoopLengthLong, 7000},
        {"length transport down", [&] { Step("ID_SPINBUTTON_LOOP_LENGTH_TRANSPORT", false); },
         LP::kLoopLengthLong, 6000},
        {"length transport up", [&] { Step("ID_SPINBUTTON_LOOP_LENGTH_TRANSPORT", true); },
         LP::kLoopLengthLong, 7000},
        {"coarse up shortens", [&] { Step("ID_SPINBUTTON_LOOP_LENGTH_TEN", true); }, LP::kLoopLengthLong,
         6990},
        {"coarse down lengthens", [&] { Step("ID_SPINBUTTON_LOOP_LENGTH_TEN", false); }, LP::kLoopLengthLong,
         7000},
        {"fine up shortens", [&] { Step("ID_SPINBUTTON_LOOP_LENGTH_ONE", true); }, LP::kLoopLengthLong, 6999},
        {"fine down lengthens", [&] { Step("ID_SPINBUTTON_LOOP_LENGTH_ONE", false); }, LP::kLoopLengthLong,
         7000},
        {"typed cross-fade", [&] { Type("ID_TEXTCTRL_XFADE", "0.01"); }, LP::kLoopXFadeLengthLong, 350},
        {"cross-fade slider", [&] { Slide("ID_SCROLLBAR_XFADE", 500); }, LP::kLoopXFadeLengthLong, 3500},
        {"cross-fade spin", [&] { Step("ID_SPINBUTTON_LOOP_XFADE", true); }, LP::kLoopXFadeLengthLong, 3900},
        {"cross-fade transport", [&] { Step("ID_SPINBUTTON_LOOP_LONG_XFADE_TRANSPORT", false); },
         LP::kLoopXFadeLengthLong, 3500},
        {"curve", [&] { Choose("ID_RADIOBUTTON_XFMODE_CURVE1"); }, LP::kLoopXFModeLong, 1},
        // Refused: a length past the end, a time that is no number.
        {"length past the end", [&] { Type("ID_TEXT_STROKE_LOOP_LENGTH", "2.1s"); }, LP::kLoopLengthLong,
         7000},
        {"no number", [&] { Type("ID_TEXT_STROKE_LOOP_START", "soon"); }, LP::kLoopStart, 18500},
    };
    struct SState {
        double start, length, xfade, mode;
    };
    auto state = [&] {
        return SState{Value(LP::kLoopStart), Value(LP::kLoopLengthLong), Value(LP::kLoopXFadeLengthLong),
                      Value(LP::kLoopXFModeLong)};
    };
    auto same = [](const SState& a, const SState& b) {
        return a.start == b.start && a.length == b.length && a.xfade == b.xfade && a.mode == b.mode;
    };
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.what);
        const SState before = state();
        int syncs = 0;
        {
            CSyncCounter counter(Project());
            row.act();
            syncs = counter.syncs;
        }
        EXPECT_DOUBLE_EQ(row.expected, Value(row.id));
        const SState after = state();
        if (same(before, after)) {
            EXPECT_EQ(0, syncs) << "a refused value changes nothing";
            continue;
        }
        // One change: one sync, and one step of undo takes it back whole.
        EXPECT_EQ(1, syncs);
        Undo();
        EXPECT_TRUE(same(before, state()));
        CUndoHistory::Get()->Redo();
        Pump();
        EXPECT_TRUE(same(after, state()));
    }
}

TEST_F(LoopCommands, LoopsNeverGetShorterThanTheInstrumentPlays)
{
    Project::CStroke* s = Sample();
    Set(s, LP::kLoopStart, 10000);
    Set(s, LP::kLoopLengthLong, 25);
    Set(s, LP::kLoopEnabled, 1);
    ShowLoop();
    // Every way to shorten a long loop stops at two frames.
    const struct {
        const char* what;
        std::function<void()> act;
    } shorten[] = {
        {"coarse up", [&] { Step("ID_SPINBUTTON_LOOP_LENGTH_TEN", true, 4); }},
        {"fine up", [&] { Step("ID_SPINBUTTON_LOOP_LENGTH_ONE", true, 3); }},
        {"typed 0", [&] { Type("ID_TEXT_STROKE_LOOP_LENGTH", "0"); }},
        {"typed 1 frame", [&] { Type("ID_TEXT_STROKE_LOOP_LENGTH_SAMPLES", "1"); }},
        {"slider at 0", [&] { Slide("ID_STROKE_LOOP_LENGTH_SCROLL", 0); }},
        {"right press next to the start", [&] { Mouse(0, CGraphMouseEvent::RIGHT_DOWN, 10001); }},
        {"start slider at the end", [&] { Slide("ID_STROKE_LOOP_START_SCROLL", 1000); }},
        {"start typed past the end", [&] { Type("ID_TEXT_STROKE_LOOP_START", "10s"); }},
        {"start transport past the end", [&] { Step("ID_SPINBUTTON_LOOP_START_TRANSPORT", true, 2); }},
    };
    for (const auto& c : shorten) {
        SCOPED_TRACE(c.what);
        c.act();
        EXPECT_GE(Value(LP::kLoopLengthLong), 2);
        EXPECT_LE(Value(LP::kLoopStart), kFrames - 2);
        EXPECT_GE(Preview()->GetLoopLengthFrames(), 2);
    }
    // The length transport never goes below nothing: from 500 frames down is refused.
    Type("ID_TEXT_STROKE_LOOP_START", "0.5");
    Type("ID_TEXT_STROKE_LOOP_LENGTH_SAMPLES", "500");
    Step("ID_SPINBUTTON_LOOP_LENGTH_TRANSPORT", false);
    EXPECT_EQ(500, Value(LP::kLoopLengthLong));

    // A short loop keeps at least one sample at 35002 Hz and one whole cycle.
    Set(S(), LP::kShortLoopUsesPitch, 0);
    Set(S(), LP::kLoopLengthShort, 0.5005);
    Choose("ID_RADIOBUTTON_LOOPTYPE_SHORT");
    Step("LOOP_SHORT_COARSE_wxSpinButton", false);
    EXPECT_DOUBLE_EQ(0.5005, Value(LP::kLoopLengthShort));
    Set(S(), LP::kLoopLengthShort, 80);
    Step("ID_SPINBUTTON_SHORTLOOP_CYCLES", false, 2);
    EXPECT_DOUBLE_EQ(80, Value(LP::kLoopLengthShort));
    // The short loop's start stays one loop before the end.
    Slide("ID_STROKE_LOOP_START_SCROLL", 1000);
    EXPECT_LE(Value(LP::kLoopStart) + Value(LP::kLoopLengthShort), kFrames);
}

TEST_F(LoopCommands, TheShortLoopFollowsWholeCyclesAndZeroCrossings)
{
    Project::CStroke* s = Sample(69); // 440 Hz nominal, 441 Hz heard: cycles of 79.37 frames
    const double cycle = kInstrumentRate / 441.0;
    Set(s, LP::kLoopStart, 10000);
    Set(s, LP::kShortLoopUsesPitch, 0);
    Set(s, LP::kLoopEnabled, 1);
    Set(s, LP::kShortLoopEnabled, 1);
    ShowLoop();
    // Root key: fitted to one measured cycle at once, with the message only on failure.
    Choose("LOOP_ALG_ROOT_KEY_wxRB");
    EXPECT_EQ(2, Value(LP::kShortLoopUsesPitch));
    EXPECT_NEAR(cycle, Value(LP::kLoopLengthShort), 0.05);
    EXPECT_EQ("1", Text("ID_TEXTCTRL_SHORTLOOP_CYCLES"));
    EXPECT_TRUE(m_ui.messages.empty());
    Step("ID_SPINBUTTON_SHORTLOOP_CYCLES", true, 2);
    EXPECT_NEAR(3 * cycle, Value(LP::kLoopLengthShort), 0.15);
    EXPECT_EQ("3", Text("ID_TEXTCTRL_SHORTLOOP_CYCLES"));
    Step("ID_SPINBUTTON_SHORTLOOP_CYCLES", false, 4);
    EXPECT_NEAR(cycle, Value(LP::kLoopLengthShort), 0.05) << "never below one cycle";

    // Zero crossings: typed, slid and stepped starts land on one, the
    // transport moves by crossings, not by 1000 frames.
    auto atCrossing = [](double frame) {
        const double phase = 2 * M_PI * 441.0 * frame / kInstrumentRate + 0.3;
        return std::abs(0.5 * std::sin(phase)) <= 0.5 * 2 * M_PI * 441.0 / kInstrumentRate;
    };
    Type("ID_TEXT_STROKE_LOOP_START", "300ms");
    EXPECT_NEAR(10501, Value(LP::kLoopStart), cycle / 2);
    EXPECT_TRUE(atCrossing(Value(LP::kLoopStart))) << Value(LP::kLoopStart);
    Slide("ID_STROKE_LOOP_START_SCROLL", 400);
    EXPECT_NEAR(28001, Value(LP::kLoopStart), cycle / 2);
    EXPECT_TRUE(atCrossing(Value(LP::kLoopStart)));
    for (const char* id : {"ID_SPINBUTTON_LOOP_START_TRANSPORT", "ID_SPINBUTTON_LOOP_START"})
        for (bool up : {true, false}) {
            SCOPED_TRACE(std::string(id) + (up ? " up" : " down"));
            const double before = Value(LP::kLoopStart);
            Step(id, up);
            const double moved = Value(LP::kLoopStart) - before;
            EXPECT_GT(up ? moved : -moved, 1);
            EXPECT_LT(std::abs(moved), cycle);
            EXPECT_TRUE(atCrossing(Value(LP::kLoopStart)));
        }

    // Set by hand: tuned in cents, back to one nominal cycle by Reset.
    Choose("LOOP_ALG_MANUAL_wxRB");
    EXPECT_TRUE(Enabled("LOOP_SHORT_RESET_wxButton"));
    const double manual = Value(LP::kLoopLengthShort);
    Step("LOOP_SHORT_COARSE_wxSpinButton", true);
    EXPECT_NEAR(manual * std::pow(2.0, 2.0 / 1200), Value(LP::kLoopLengthShort), 1e-9);
    Step("LOOP_SHORT_FINE_wxSpinButton", false);
    EXPECT_NEAR(manual * std::pow(2.0, 1.9 / 1200), Value(LP::kLoopLengthShort), 1e-9);
    PressOn("LOOP_SHORT_RESET_wxButton");
    EXPECT_NEAR(kInstrumentRate / 440.0, Value(LP::kLoopLengthShort), 1e-6);
    Set(S(), LP::kLoopLengthShort, 20);
    EXPECT_EQ("< 1", Text("ID_TEXTCTRL_SHORTLOOP_CYCLES"));

    // The cross-fade: options and the hidden scroll bar (its position counts down).
    Choose("ID_RADIOBUTTON_SHORT_XFADE_25");
    EXPECT_EQ(25, Value(LP::kLoopXFadeShort));
    Slide("ID_SCROLLBAR_SHORTLOOP_XFADE", 90);
    EXPECT_EQ(10, Value(LP::kLoopXFadeShort));
    EXPECT_TRUE(Selected("ID_RADIOBUTTON_SHORT_XFADE_10"));

    // "No Loop" keeps the short loop's switch: "Short Loop" brings it back.
    Choose("ID_RADIOBUTTON_LOOPTYPE_OFF");
    EXPECT_EQ(1, Value(LP::kShortLoopEnabled));
    Choose("ID_RADIOBUTTON_LOOPTYPE_SHORT");
    EXPECT_EQ(1, Value(LP::kLoopEnabled));

    // A loop that cannot fit before the end: told, and the nominal length.
    Set(S(), LP::kLoopStart, kFrames - 30);
    Choose("LOOP_ALG_PITCH_ESTIMATE_wxRB");
    ASSERT_EQ(1u, m_ui.messages.size());
    EXPECT_EQ("Message: Could not determine cycle time!\nReverted to nominal loop length...",
              m_ui.messages[0]);
}

TEST_F(LoopCommands, StopAndFadeOut)
{
    Project::CStroke* other = Sample(64);
    Project::CStroke* s = Sample(60);
    Project().AddToSelection(1, other->GetGlobalId());
    ShowLoop();
    Type("ID_TEXTCTRL_STOP", "1s");
    EXPECT_EQ(kInstrumentRate, Value(LP::kStop));
    Slide("ID_SCROLLBAR_STOP", 250);
    EXPECT_EQ(17501, Value(LP::kStop));
    // The transport gives every selected sample the focused one's stop plus the step.
    Step("ID_SPINBUTTON_STOP_TRANSPORT", true);
    EXPECT_EQ(18501, Value(LP::kStop));
    EXPECT_EQ(18501, Get(other, LP::kStop));

    // The fade-out: below one second typed, up to 96000 by its slider.
    Check("ID_CHECKBOX_FADE_OUT_ENABLE", true);
    EXPECT_EQ(1, Value(LP::kFadeOutEnable));
    EXPECT_EQ(1, Get(other, LP::kFadeOutEnable));
    EXPECT_TRUE(Enabled("ID_TEXTCTRL_STOP_FADEOUT"));
    Type("ID_TEXTCTRL_STOP_FADEOUT", "500ms");
    EXPECT_EQ(17501, Value(LP::kFadeOutLength));
    for (const char* refused : {"1.5s", "1s", "-5ms"}) {
        Type("ID_TEXTCTRL_STOP_FADEOUT", refused);
        EXPECT_EQ(17501, Value(LP::kFadeOutLength)) << refused;
    }
    Slide("ID_SCROLLBAR_STOP_FADEOUT", 1000);
    EXPECT_EQ(96000, Value(LP::kFadeOutLength));
    EXPECT_EQ(1000, SliderAt("ID_SCROLLBAR_STOP_FADEOUT"));
    Step("ID_SPINBUTTON_FADEOUT_TRANSPORT", true);
    EXPECT_EQ(96000, Value(LP::kFadeOutLength)) << "the parameter's upper bound";
    Step("ID_SPINBUTTON_FADEOUT_TRANSPORT", false);
    EXPECT_EQ(95900, Value(LP::kFadeOutLength));
    EXPECT_EQ(95900, Get(other, LP::kFadeOutLength));
    Check("ID_CHECKBOX_FADE_OUT_ENABLE", false);
    EXPECT_FALSE(Enabled("ID_TEXTCTRL_STOP_FADEOUT"));
    EXPECT_FALSE(Enabled("ID_SCROLLBAR_STOP_FADEOUT"));
    // A press on the graph sets the stop without a loop.
    Mouse(0, CGraphMouseEvent::LEFT_DOWN, 30000);
    EXPECT_EQ(30000, Value(LP::kStop));
    (void)s;

    // The fade-out slider shows the length it sets, whatever the sample's rate.
    Project::CStroke* other44 = AddStroke("f.wav", 44100, 1, Tone(44100, 44100, 441.0), 67);
    m_id = other44->GetGlobalId();
    Slide("ID_SCROLLBAR_STOP_FADEOUT", 500);
    EXPECT_EQ(48000, Value(LP::kFadeOutLength));
    EXPECT_EQ(500, SliderAt("ID_SCROLLBAR_STOP_FADEOUT"));
}

TEST_F(LoopCommands, TheLoopDecaySpreadsFromC1ToC8)
{
    Project::CStroke* s = Sample(60);
    Set(s, LP::kLoopEnabled, 1);
    std::vector<int> ids;
    for (int key : {20, 24, 66, 108, 115})
        ids.push_back(AddStroke("k" + std::to_string(key) + ".wav", kInstrumentRate, 1,
                                Tone(4000, kInstrumentRate, 441.0), key)
                          ->GetGlobalId());
    Project().FocusStroke(s->GetGlobalId(), false);
    Pump();
    ShowLoop();
    Check("ID_CHECKBOX_LOOPDCY_ENABLE", true);
    EXPECT_TRUE(Project().GetInstrumentParam(IP::kLoopDecayEnabled).AsBool());
    EXPECT_TRUE(Enabled("ID_SLIDER_LOOPDCY_HI"));
    const double k = m_page->GetDecayStep();
    EXPECT_NEAR(1.1430409769881058, k, 1e-12);
    EXPECT_NEAR(0.8748592746298418, m_page->GetDecayStepInverse(), 1e-12);

    // Slider positions: whole steps of k from 0.05 s; each shows again where it was set.
    const struct {
        int position;
        double seconds;
    } marks[] = {{0, 0.05}, {25, 1.41421}, {50, 40.0}};
    for (const auto& m : marks) {
        Slide("ID_SLIDER_LOOPDCY_HI", m.position);
        EXPECT_NEAR(m.seconds, Project().GetLoopDecayHi(), 1e-5) << m.position;
    }
    for (int position = 0; position <= 50; ++position) {
        Slide("ID_SLIDER_LOOPDCY_LO", position);
        ASSERT_EQ(position, SliderAt("ID_SLIDER_LOOPDCY_LO")) << "shown again at " << position;
    }
    EXPECT_EQ("40.0s", Text("ID_TEXTCTRL_LOOPDCY_LO"));
    // A decay between steps shows on the step below it.
    EXPECT_EQ(24, m_page->PositionOfDecay(1.4));

    // The spin buttons step by k within 0.05 s and 40 s, and spread the decay each time.
    Step("ID_SPINBUTTON_LOOPDCY_HI", true);
    EXPECT_DOUBLE_EQ(40.0, Project().GetLoopDecayHi());
    Step("ID_SPINBUTTON_LOOPDCY_HI", false);
    EXPECT_NEAR(40.0 / k, Project().GetLoopDecayHi(), 1e-9);
    Slide("ID_SLIDER_LOOPDCY_LO", 0);
    Set(Project().GetStroke(ids[0]), LP::kLoopDecay, 123);
    Step("ID_SPINBUTTON_LOOPDCY_LO", false);
    EXPECT_DOUBLE_EQ(0.05, Project().GetLoopDecayLo());
    EXPECT_DOUBLE_EQ(0.05, Get(Project().GetStroke(ids[0]), LP::kLoopDecay)) << "spread again";
    EXPECT_EQ("50ms", Text("ID_TEXTCTRL_LOOPDCY_LO"));

    // From 0.1 s at C1 to 1 s at C8 by one ratio per key (Enter takes the values as they are).
    {
        Project::CSyncScope scope(&Project());
        Project().SetInstrumentParamScoped(IP::kLoopDecayHi, Project::ParamValue::Double(1.0));
        Project().SetInstrumentParamScoped(IP::kLoopDecayLo, Project::ParamValue::Double(0.1));
    }
    Pump();
    EXPECT_EQ("1.0s", Text("ID_TEXTCTRL_LOOPDCY_HI"));
    EXPECT_EQ("100ms", Text("ID_TEXTCTRL_LOOPDCY_LO"));
    Type("ID_TEXTCTRL_LOOPDCY_HI", "typed text is not read");
    const double expected[] = {0.1, 0.1, 0.1 * std::sqrt(10.0), 1.0, 1.0};
    for (size_t i = 0; i < ids.size(); ++i) {
        const Project::CStroke* stroke = Project().GetStroke(ids[i]);
        EXPECT_NEAR(expected[i], Get(stroke, LP::kLoopDecay), 1e-9) << i;
        EXPECT_EQ(1, Get(stroke, LP::kLoopDecayEnabled));
    }

    // A decay out of the page's range (as an old file may hold it) is taken
    // at the range's end, never spread as a number that is none.
    {
        Project::CSyncScope scope(&Project());
        Project().SetInstrumentParamScoped(IP::kLoopDecayLo, Project::ParamValue::Double(0.0));
    }
    Pump();
    Type("ID_TEXTCTRL_LOOPDCY_LO", "");
    EXPECT_DOUBLE_EQ(0.05, Get(Project().GetStroke(ids[0]), LP::kLoopDecay));
    for (int id : ids)
        EXPECT_TRUE(std::isfinite(Get(Project().GetStroke(id), LP::kLoopDecay)));

    // Switched off: every sample's decay off, in one step of undo.
    Check("ID_CHECKBOX_LOOPDCY_ENABLE", false);
    for (int id : ids)
        EXPECT_EQ(0, Get(Project().GetStroke(id), LP::kLoopDecayEnabled));
    EXPECT_FALSE(Enabled("ID_SLIDER_LOOPDCY_HI"));
    Undo();
    EXPECT_TRUE(Project().GetInstrumentParam(IP::kLoopDecayEnabled).AsBool());
    for (int id : ids)
        EXPECT_EQ(1, Get(Project().GetStroke(id), LP::kLoopDecayEnabled));
}

TEST_F(LoopCommands, PressesOnTheWholeSampleMoveTheLoopAndTheSeamIsOnlyLookedAt)
{
    Project::CStroke* s = Sample(69);
    Set(s, LP::kLoopStart, 10000);
    Set(s, LP::kLoopLengthLong, 5000);
    Set(s, LP::kLoopEnabled, 1);
    ShowLoop();
    Mouse(0, CGraphMouseEvent::LEFT_DOWN, 20000);
    EXPECT_EQ(20000, Value(LP::kLoopStart));
    Mouse(0, CGraphMouseEvent::RIGHT_DOWN, 26000);
    EXPECT_EQ(6000, Value(LP::kLoopLengthLong));
    // Nothing for a right press before the start, a release, or the seam's graph.
    Mouse(0, CGraphMouseEvent::RIGHT_DOWN, 15000);
    Mouse(0, CGraphMouseEvent::LEFT_UP, 5000);
    Mouse(1, CGraphMouseEvent::LEFT_DOWN, 5000);
    Mouse(1, CGraphMouseEvent::RIGHT_DOWN, 30000);
    EXPECT_EQ(20000, Value(LP::kLoopStart));
    EXPECT_EQ(6000, Value(LP::kLoopLengthLong));
    // The wheel zooms about the frame under the pointer.
    CPnlWaveGraph* graph = m_page->GetGraph(0);
    graph->SetVisibleRange(2000, 13000);
    Mouse(0, CGraphMouseEvent::WHEEL_FORWARD, 7500);
    int first = 0, last = 0;
    graph->GetVisibleRange(first, last);
    EXPECT_NEAR(10000, last - first, 2);

    // With a short loop a press moves the start and fits the loop again; a
    // right press changes nothing.
    Set(S(), LP::kShortLoopUsesPitch, 1);
    Set(S(), LP::kLoopLengthShort, 250);
    Choose("ID_RADIOBUTTON_LOOPTYPE_SHORT");
    Mouse(0, CGraphMouseEvent::LEFT_DOWN, 30000);
    EXPECT_EQ(30000, Value(LP::kLoopStart));
    EXPECT_NEAR(3 * kInstrumentRate / 441.0, Value(LP::kLoopLengthShort), 0.15);
    Mouse(0, CGraphMouseEvent::RIGHT_DOWN, 40000);
    EXPECT_EQ(6000, Value(LP::kLoopLengthLong));
    EXPECT_TRUE(m_ui.messages.empty());
}

// --- At the sound card ---------------------------------------------------------------------

// The lag near the expected one at which the signal repeats best, to a
// fraction of a frame, and how alike it is there.
double RepeatLag(const std::vector<float>& x, double expected, double& likeness)
{
    const int lo = static_cast<int>(expected) - 40;
    const int hi = static_cast<int>(expected) + 40;
    const size_t n = x.size() - static_cast<size_t>(hi) - 1;
    std::vector<double> r;
    for (int lag = lo; lag <= hi; ++lag) {
        double xy = 0, xx = 0, yy = 0;
        for (size_t i = 0; i < n; ++i) {
            xy += double(x[i]) * x[i + lag];
            xx += double(x[i]) * x[i];
            yy += double(x[i + lag]) * x[i + lag];
        }
        r.push_back(xy / std::sqrt(xx * yy));
    }
    const size_t best = static_cast<size_t>(std::max_element(r.begin(), r.end()) - r.begin());
    likeness = r[best];
    double shift = 0;
    if (best > 0 && best + 1 < r.size()) {
        const double a = r[best - 1], b = r[best], c = r[best + 1];
        shift = 0.5 * (a - c) / (a - 2 * b + c);
    }
    return lo + static_cast<double>(best) + shift;
}

std::vector<float> LeftChannel(const std::vector<int16_t>& stereo)
{
    std::vector<float> left(stereo.size() / 2);
    for (size_t i = 0; i < left.size(); ++i)
        left[i] = stereo[2 * i];
    return left;
}

TEST_F(LoopCommands, ALoopChangedWhilePlayingIsHeardAtOnceAtTheSoundCard)
{
    Project::CStroke* s = AddStroke("noise.wav", kInstrumentRate, 1, SmoothNoise(kFrames), 60);
    m_id = s->GetGlobalId();
    Set(s, LP::kLoopStart, 20000);
    Set(s, LP::kLoopLengthLong, 7000);
    Set(s, LP::kLoopEnabled, 1);
    ShowLoop();
    ASSERT_NE(Player(), nullptr);
    View().Play(false, 0);
    ASSERT_TRUE(View().GetAudioHandler()->IsPlaying());
    const double toCard = ViewTest::kRate / kInstrumentRate;
    // Past the loop's start the card repeats the loop: 7000 frames at 35002 Hz.
    PumpAudio(120);
    // The upper graph follows the play position.
    Pump();
    EXPECT_EQ(static_cast<VAudio::IRealTimeNotify*>(m_page->GetGraph(0)), m_page->GetRealTimeNotify());
    EXPECT_TRUE(m_page->GetGraph(0)->IsPlaying());
    EXPECT_GT(Plot(0).GetPostedPositionEvents(), 0);
    double likeness = 0;
    EXPECT_NEAR(7000 * toCard, RepeatLag(LeftChannel(PumpAudio(120)), 7000 * toCard, likeness), 1.0);
    EXPECT_GT(likeness, 0.9);

    // A typed length while it plays: after the cross-fade the new loop repeats.
    Type("ID_TEXT_STROKE_LOOP_LENGTH", "300ms");
    EXPECT_EQ(10501, Value(LP::kLoopLengthLong));
    PumpAudio(20);
    Player()->GetFader().OnFadeDone();
    EXPECT_NEAR(10501 * toCard, RepeatLag(LeftChannel(PumpAudio(160)), 10501 * toCard, likeness), 1.0);
    EXPECT_GT(likeness, 0.9);

    // A coarse step shortens it by ten frames at once.
    Step("ID_SPINBUTTON_LOOP_LENGTH_TEN", true);
    PumpAudio(20);
    Player()->GetFader().OnFadeDone();
    EXPECT_NEAR(10491 * toCard, RepeatLag(LeftChannel(PumpAudio(160)), 10501 * toCard, likeness), 1.0);

    // No loop: the sample ends and the card falls silent.
    Choose("ID_RADIOBUTTON_LOOPTYPE_OFF");
    PumpAudio(20);
    Player()->GetFader().OnFadeDone();
    PumpAudio(300);
    const std::vector<int16_t> tail = PumpAudio(10);
    EXPECT_TRUE(std::all_of(tail.begin(), tail.end(), [](int16_t v) { return v == 0; }));
    View().Stop();
}

} // namespace
} // namespace TabTest
