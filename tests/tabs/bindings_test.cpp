// The bindings of the loop, start, second-start and sample-preset pages: each
// page is made by the notebook from its class name, and an event raised by
// a control of its layout reaches the handler the page's table names for
// that control, seen in what it does to the project. The rows are tables of
// control id, event and expected effect.
#include "tab_fixture.h"

#include <functional>

#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/scrolbar.h>
#include <wx/slider.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>

#include "audio/audio_stroke.h"
#include "audio/stroke_handles.h"
#include "panel/graph/plot_events.h"
#include "panel/graph/pnl_wave_graph.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/sync_scope.h"
#include "tab/tab_loop.h"
#include "tab/tab_samp_preset.h"
#include "tab/tab_start.h"
#include "tab/tab_start2nd.h"

namespace TabTest {
namespace {

namespace SP = Project::StrokeParam;
namespace PP = Project::PresetParam;
namespace IP = Project::InstrumentParam;
namespace ZP = Project::ZoneParam;

// The event a control raises, sent to the control (command events rise to the page).
void Raise(wxWindow* page, const char* id, wxEventType type, int value = 1)
{
    // Layout names are turned into window ids here. A missing control ends only this helper, since
    // a failed ASSERT returns from the function it stands in; the caller goes on and its own check
    // then runs against an unchanged project.
    wxWindow* control = page->FindWindow(wxXmlResource::GetXRCID(id));
    ASSERT_NE(control, nullptr) << id << " is not in the page's layout";
    // Spin events are sent without a position, so value has no effect for them and the rows pass
    // 0.
    if (type == wxEVT_SPIN_UP || type == wxEVT_SPIN_DOWN) {
        wxSpinEvent spin(type, control->GetId());
        Send(control, spin);
    } else if (type == wxEVT_SCROLL_THUMBTRACK || type == wxEVT_SCROLL_CHANGED) {
        // Setting the position in code raises no event, so the control is moved first and the
        // event sent after it. A handler then finds the same value whether it reads the control or
        // the event.
        if (auto* slider = dynamic_cast<wxSlider*>(control))
            slider->SetValue(value);
        if (auto* bar = dynamic_cast<wxScrollBar*>(control))
            bar->SetThumbPosition(value);
        wxScrollEvent scroll(type, control->GetId(), value);
        Send(control, scroll);
    } else {
        // A radio button is switched on whatever value says, which also clears the others of its
        // group. SetValue raises no event of its own, so the command below is what reaches the
        // page.
        if (auto* radio = dynamic_cast<wxRadioButton*>(control))
            radio->SetValue(true);
        // A check box takes its new state before the event, as it would after a real click: 0
        // clears it and any other value ticks it.
        if (auto* box = dynamic_cast<wxCheckBox*>(control))
            box->SetValue(value != 0);
        wxCommandEvent command(type, control->GetId());
        // The value also travels in the event, for handlers that ask the event and not the control
        // for the state.
        command.SetInt(value);
        Send(control, command);
    }
}

// Hands the page a graph mouse event directly, with the frame already given. No pixel position is
// involved, so the result does not depend on the size or zoom of the graph.
void GraphMouse(wxWindow* page, int action, int sample)
{
    CGraphMouseEvent mouse(0);
    mouse.SetAction(action);
    mouse.SetSample(sample);
    Send(page, mouse);
}

// Fixture with two recordings in the project: m_stroke, which the tests edit, and m_other, which
// shows whether an edit reaches further strokes. The tests describe their work as SRow tables and
// let RunRows play them; graph presses and wheel steps follow after the table.
class Bindings : public CTabTest {
protected:
    // A wheel step forward narrows the visible range to 1/1.1 about the
    // pointer's sample, a step backward widens it again.
    static void ExpectWheelZooms(wxWindow* page, CPnlWaveGraph* graph)
    {
        // The page's graph pointer is passed in unchecked by the tests, so it is tested here
        // before its first use.
        ASSERT_NE(graph, nullptr);
        // The numbers are chosen to divide evenly: 2000 to 13000 spans 11000 frames, and 11000 /
        // 1.1 is 10000. The pointer at 7500 is the exact middle, with 5500 frames on either side.
        graph->SetVisibleRange(2000, 13000);
        int first = 0, last = 0;
        graph->GetVisibleRange(first, last);
        // The expected widths below hold only if the graph took the range as asked, so a range it
        // has adjusted stops the check here.
        ASSERT_EQ(11000, last - first);
        GraphMouse(page, CGraphMouseEvent::WHEEL_FORWARD, 7500);
        graph->GetVisibleRange(first, last);
        // Two frames of tolerance leave room for rounding at both ends of the range.
        EXPECT_NEAR(10000, last - first, 2) << "a wheel step forward zooms in";
        GraphMouse(page, CGraphMouseEvent::WHEEL_BACKWARD, 7500);
        graph->GetVisibleRange(first, last);
        EXPECT_NEAR(11000, last - first, 2) << "a wheel step backward zooms out";
    }

    // Gives every test the same starting point. The expected values in the tables are worked out
    // from these positions, above all the loop start of 9000, so a change here means new numbers
    // in the rows.
    void SetUp() override
    {
        CTabTest::SetUp();
        m_other = AddRecording("b.wav", 64, 16, 1, 44100, 20000);
        m_stroke = AddRecording("a.wav", 60, 16, 1, 44100, 20000);
        // Positions are clamped against each other: the loop start first.
        Set(SP::kStop, 18000);
        // The long loop runs from 9000 to 13000, which leaves it clear of the stop at 18000 and of
        // the start at 1000.
        Set(SP::kLoopStart, 9000);
        Set(SP::kStart, 1000);
        Set(SP::kLoopLengthLong, 4000);
        Set(SP::kStartSecondary, 2000);
    }
    // Writes one parameter of a stroke, m_stroke when none is given. The value is built with the
    // type the parameter already has, so the same call serves switches, whole numbers and
    // positions: Set(SP::kLoopEnabled, 1) turns a switch on.
    void Set(int id, double value, Project::CStroke* stroke = nullptr)
    {
        stroke = stroke ? stroke : m_stroke;
        // The scope has to be open while the parameter is written; it closes when the function
        // returns.
        Project::CSyncScope scope(&Project());
        Project().SetStrokeParamAs(stroke, id, Project::ParamValue(stroke->GetParam(id).GetType(), value), 0);
    }
    // Reads a parameter as a number, from m_stroke unless another stroke is given. Switches are
    // read with AsBool in the rows instead.
    double Get(int id, const Project::CStroke* stroke = nullptr) const
    {
        return (stroke ? stroke : m_stroke)->GetParam(id).GetNumber();
    }
    // One row: before (may set values), the event, the expected effect.
    struct SRow {
        const char* id;
        wxEventType type;
        // Slider position, check box state or command value, depending on the event type; see
        // Raise.
        int value;
        // May be left null, in which case the row starts from whatever the row before it left
        // behind.
        std::function<void()> before;
        // Must be set in each row: it is called without a test, and calling an empty std::function
        // throws.
        std::function<void()> check;
    };
    // Plays the rows in order on one project without resetting anything between them. Many
    // expected values build on the row before, as when the start goes from 10000 to 10500 and back
    // to 10000, so rows cannot be reordered or removed on their own.
    void RunRows(wxWindow* page, const std::vector<SRow>& rows)
    {
        for (const SRow& row : rows) {
            // Names the control in the failure message, since the checks of all rows report from
            // lambdas that look much alike.
            SCOPED_TRACE(row.id);
            if (row.before)
                row.before();
            // Lets the page take in what the row's preparation changed before the event arrives;
            // otherwise the handler could work from controls that still show the old values.
            Pump();
            Raise(page, row.id, row.type, row.value);
            // Work the handler has put off until the event loop runs must be done before the
            // effect is checked.
            Pump();
            row.check();
        }
    }

    Project::CStroke* m_stroke = nullptr;
    Project::CStroke* m_other = nullptr;
};

TEST_F(Bindings, ThePagesAreMadeByClassNameWithTheirIdsNamesAndLayouts)
{
    // One control per page is enough to tell that the page was filled from its own layout and not
    // left empty.
    const struct {
        int id;
        const char* name;
        const char* control;
    } pages[] = {{CTabBase::kPageLoop, "Sample Loop/Stop", "ID_RADIOBUTTON_LOOPTYPE_LONG"},
                 {CTabBase::kPageStart, "Sample Start", "ID_SCROLLBAR_START"},
                 {CTabBase::kPageStart2nd, "Sample Second Start", "ID_BUTTON_START2ND_AT_LOOP_ALL"},
                 {CTabBase::kPageSampPreset, "Samp Preset", "ID_RADIOBUTTON_REL_15S"}};
    for (const auto& p : pages) {
        SCOPED_TRACE(p.name);
        // The cast gives null both for a page that was not made and for one that is not a
        // CTabBase, so the assertion below covers both cases.
        auto* page = dynamic_cast<CTabBase*>(View().GetPage(p.id));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(p.name, page->GetPageName());
        EXPECT_NE(page->FindWindow(wxXmlResource::GetXRCID(p.control)), nullptr);
    }
    // The wave pages show the focused stroke in their graph.
    ShowPage(CTabBase::kPageStart);
    auto* start = Page<CTabStart>(CTabBase::kPageStart);
    ASSERT_NE(start->GetGraph(), nullptr);
    // The graph must draw the very stroke the page holds as its preview, or edits made through the
    // page would not be seen in the picture.
    EXPECT_EQ(start->GetGraph()->GetSource(), start->GetPreviewStroke());
}

TEST_F(Bindings, SamplePresetPage)
{
    ShowPage(CTabBase::kPageSampPreset);
    wxWindow* page = View().GetPage(CTabBase::kPageSampPreset);
    // The order must match CTabSampPreset::kReleaseValues, because the loop below uses one index
    // for both.
    const char* const release[] = {"ID_RADIOBUTTON_REL_25MS", "ID_RADIOBUTTON_REL_50MS", "ID_RADIOBUTTON_REL_100MS",
                                   "ID_RADIOBUTTON_REL_250MS", "ID_RADIOBUTTON_REL_500MS", "ID_RADIOBUTTON_REL_1S",
                                   "ID_RADIOBUTTON_REL_2S", "ID_RADIOBUTTON_REL_5S", "ID_RADIOBUTTON_REL_10S",
                                   "ID_RADIOBUTTON_REL_15S"};
    auto preset = [this](int id) { return Project().GetPreset().GetParam(id).AsInt(); };
    std::vector<SRow> rows;
    // The index is captured by value because the checks run later, in RunRows, when the loop
    // variable is gone. The remaining captures are references to locals that outlive the run.
    for (size_t i = 0; i < std::size(release); ++i)
        rows.push_back({release[i], wxEVT_RADIOBUTTON, 1, nullptr, [&, i] {
                            EXPECT_EQ(CTabSampPreset::kReleaseValues[i], preset(PP::kRelease));
                            // A release button writes the release only.
                            EXPECT_EQ(5, preset(PP::kDecay));
                        }});
    rows.push_back({"ID_RADIOBUTTON_DCY_45S", wxEVT_RADIOBUTTON, 1, nullptr, [&] {
                        // From here on the decay is 6 instead of 5, so the release rows, which
                        // expect 5, have to come before this one.
                        EXPECT_EQ(6, preset(PP::kDecay));
                        EXPECT_EQ(2, preset(PP::kFltKBT)); // every group written as the page shows it
                    }});
    rows.push_back({"ID_RB_VM_MONO", wxEVT_RADIOBUTTON, 1, nullptr, [&] {
                        // Choosing a voice mode must leave the decay at the 6 set by the previous
                        // row.
                        EXPECT_EQ(2, preset(PP::kVoiceMode));
                        EXPECT_EQ(6, preset(PP::kDecay));
                    }});
    // Upper end of the range: from 127 a step up stays at 127. The next row then steps down from
    // that same value to 126.
    rows.push_back({"ID_SB_REL", wxEVT_SPIN_UP, 0, [&] { Project().SetPresetParam(PP::kRelease, Project::ParamValue::Int32(127)); },
                    [&] { EXPECT_EQ(127, preset(PP::kRelease)); }});
    rows.push_back({"ID_SB_REL", wxEVT_SPIN_DOWN, 0, nullptr, [&] { EXPECT_EQ(126, preset(PP::kRelease)); }});
    // Lower end of the range: a step down from 0 stays at 0 and does not wrap or go negative.
    rows.push_back({"ID_SB_REL", wxEVT_SPIN_DOWN, 0, [&] { Project().SetPresetParam(PP::kRelease, Project::ParamValue::Int32(0)); },
                    [&] { EXPECT_EQ(0, preset(PP::kRelease)); }});
    RunRows(page, rows);
}

TEST_F(Bindings, StartPage)
{
    ShowPage(CTabBase::kPageStart);
    auto* page = Page<CTabStart>(CTabBase::kPageStart);
    // With both strokes selected, the fade-in rows can show that an edit goes to the whole
    // selection and not just to m_stroke.
    Project().AddToSelection(1, m_other->GetGlobalId());
    Pump();
    // The start slider spans 0 to 1000: position 500 is half way from begin
    // (0) to end (20000); the fade-in slider spans one second (44100 frames).
    const std::vector<SRow> rows = {
        {"ID_SCROLLBAR_START", wxEVT_SCROLL_THUMBTRACK, 500, nullptr, [&] { EXPECT_DOUBLE_EQ(10000, Get(SP::kStart)); }},
        {"ID_SPINBUTTON_START_TRANSPORT", wxEVT_SPIN_UP, 0, nullptr, [&] { EXPECT_DOUBLE_EQ(10500, Get(SP::kStart)); }},
        {"ID_SPINBUTTON_START_TRANSPORT", wxEVT_SPIN_DOWN, 0, nullptr,
         [&] { EXPECT_DOUBLE_EQ(10000, Get(SP::kStart)); }},
        {"ID_SLIDER_FADEIN", wxEVT_SCROLL_CHANGED, 100, nullptr, [&] {
             // Position 100 is a tenth of the slider's way, so a tenth of 44100 frames: 4410.
             EXPECT_DOUBLE_EQ(4410, Get(SP::kFadeInLength));
             EXPECT_DOUBLE_EQ(4410, Get(SP::kFadeInLength, m_other)); // the selected strokes
         }},
        {"ID_SPINBUTTON_FADEIN_TRANSPORT", wxEVT_SPIN_UP, 0, nullptr,
         [&] { EXPECT_DOUBLE_EQ(4510, Get(SP::kFadeInLength)); }},
        {"ID_SPINBUTTON_FADEIN_TRANSPORT", wxEVT_SPIN_DOWN, 0, nullptr,
         [&] { EXPECT_DOUBLE_EQ(4410, Get(SP::kFadeInLength)); }},
        {"ID_CHECKBOX_FADEIN_ENABLE", wxEVT_CHECKBOX, 1, nullptr, [&] {
             EXPECT_TRUE(m_stroke->GetParam(SP::kFadeInEnable).AsBool());
             EXPECT_TRUE(m_other->GetParam(SP::kFadeInEnable).AsBool());
         }},
        {"ID_BUTTON_APPLY_FADEIN_ON_ALL", wxEVT_BUTTON, 0,
         [&] {
             // The selection is cut back to one stroke first. Otherwise m_other could receive the
             // value as a selected stroke, and the row would not prove that the button reaches all
             // strokes.
             Project().ResetSelectionToFocus();
             // Two different lengths make the copy visible and show its direction: m_other has to
             // end at 777, not m_stroke at 123.
             Set(SP::kFadeInLength, 123, m_other);
             Set(SP::kFadeInLength, 777);
         },
         [&] {
             EXPECT_DOUBLE_EQ(777, Get(SP::kFadeInLength, m_other));
             EXPECT_TRUE(m_log.HasText("Apply all completed."));
         }},
    };
    RunRows(page, rows);
    // The graph: a left press moves the start by the pressed frame.
    const double before = Get(SP::kStart);
    // The pressed frame is added to the current start and is not taken as a position in the
    // recording: a start of 10000 and a press at 300 give 10300.
    GraphMouse(page, CGraphMouseEvent::LEFT_DOWN, 300);
    Pump();
    EXPECT_DOUBLE_EQ(before + 300, Get(SP::kStart));
    ExpectWheelZooms(page, page->GetGraph());
}

TEST_F(Bindings, SecondStartPage)
{
    ShowPage(CTabBase::kPageStart2nd);
    auto* page = Page<CTabStart2nd>(CTabBase::kPageStart2nd);
    // The loop is off unless switched on, and the rows for the transport button rely on the loop
    // start as their upper limit.
    Set(SP::kLoopEnabled, 1);
    // Every new second start goes to the quiet point nearest the asked
    // place: a zero crossing of these tones, within half a cycle of it
    // (key 60: 169 frames a cycle at 44100 Hz; key 64: 134).
    constexpr double kHalfCycle = 85;
    // Shared by the lambdas below through their reference captures: one row stores a position here
    // and a later check compares against it.
    double before = 0;
    const std::vector<SRow> rows = {
        // The quick-set buttons: shares of the loop start (9000), not of the stretch from the start.
        {"ID_BUTTON_START2ND_AT_25", wxEVT_BUTTON, 0, nullptr,
         [&] { EXPECT_NEAR(0.25 * 9000, Get(SP::kStartSecondary), kHalfCycle); }},
        {"ID_BUTTON_START2ND_AT_50", wxEVT_BUTTON, 0, nullptr,
         [&] { EXPECT_NEAR(0.5 * 9000, Get(SP::kStartSecondary), kHalfCycle); }},
        {"ID_BUTTON_START2ND_AT_LOOP", wxEVT_BUTTON, 0, nullptr,
         [&] { EXPECT_NEAR(0.95 * 9000, Get(SP::kStartSecondary), kHalfCycle); }},
        // With the loop on the steps stay between the start and the loop.
        {"ID_SPINBUTTON_SKIPATTACK_TRANSPORT", wxEVT_SPIN_UP, 0, nullptr,
         [&] {
             // The previous button left the position near 8550, so a full step of 1000 would give
             // about 9550, past the loop start. It has to stop at the last quiet point not beyond
             // 9000.
             EXPECT_LE(Get(SP::kStartSecondary), 9000);
             EXPECT_NEAR(9000, Get(SP::kStartSecondary), kHalfCycle);
             before = Get(SP::kStartSecondary);
         }},
        {"ID_SPINBUTTON_SKIPATTACK_TRANSPORT", wxEVT_SPIN_DOWN, 0, nullptr,
         [&] { EXPECT_NEAR(before - 1000, Get(SP::kStartSecondary), kHalfCycle); }},
        {"ID_BUTTON_APPLY_ALL_START_SECONDARY", wxEVT_BUTTON, 0, nullptr, [&] {
             // The two recordings have different tones and so different quiet points. The applied
             // position can therefore agree only within the tolerance, not exactly.
             EXPECT_NEAR(Get(SP::kStartSecondary), Get(SP::kStartSecondary, m_other), kHalfCycle);
             EXPECT_TRUE(m_log.HasText("Alternate starts applied."));
         }},
        // "All At Loop" asks first: No changes nothing.
        {"ID_BUTTON_START2ND_AT_LOOP_ALL", wxEVT_BUTTON, 0,
         [&] {
             // Sets the reply the user interface gives to the page's question, which must be in
             // place before the button event is sent.
             m_ui.answer = EAnswer::kNo;
             before = Get(SP::kStartSecondary, m_other);
         },
         [&] {
             // Compared exactly, without the half-cycle tolerance, because a refused question must
             // not move the position at all.
             EXPECT_DOUBLE_EQ(before, Get(SP::kStartSecondary, m_other));
             // Guards the call of back() below, which is undefined on an empty list.
             ASSERT_FALSE(m_ui.questions.empty());
             EXPECT_EQ("Set Second Start At Loop", m_ui.questions.back());
         }},
        {"ID_BUTTON_START2ND_AT_LOOP_ALL", wxEVT_BUTTON, 0, [&] { m_ui.answer = EAnswer::kYes; },
         [&] {
             // Each stroke is measured against its own loop start. That of m_other is read from
             // the stroke because SetUp gives it no fixed value; for m_stroke the target is 0.95 *
             // 9000 = 8550.
             EXPECT_NEAR(0.95 * Get(SP::kLoopStart, m_other), Get(SP::kStartSecondary, m_other), kHalfCycle);
             EXPECT_NEAR(0.95 * 9000, Get(SP::kStartSecondary), kHalfCycle);
         }},
    };
    RunRows(page, rows);
    // A left press puts the second start at the quiet point near the pressed frame.
    GraphMouse(page, CGraphMouseEvent::LEFT_DOWN, 500);
    Pump();
    // The pressed frame counts in the audio the graph shows, while the parameter counts in the
    // recording, so the handle converts 500 before the two are compared.
    const auto handle = VAudio::GetCachedStrokeRef(Project(), *m_stroke);
    EXPECT_NEAR(handle->ToSourcePosition(500), Get(SP::kStartSecondary), kHalfCycle);
    ExpectWheelZooms(page, page->GetGraph());
}

TEST_F(Bindings, LoopPage)
{
    ShowPage(CTabBase::kPageLoop);
    auto* page = Page<CTabLoop>(CTabBase::kPageLoop);
    auto on = [this](int id) { return m_stroke->GetParam(id).AsBool(); };
    const std::vector<SRow> rows = {
        {"ID_RADIOBUTTON_LOOPTYPE_LONG", wxEVT_RADIOBUTTON, 1, nullptr, [&] {
             // The loop type is held in two switches: long is enabled without the short flag,
             // short is enabled with it, and off clears the enabling switch.
             EXPECT_TRUE(on(SP::kLoopEnabled));
             EXPECT_FALSE(on(SP::kShortLoopEnabled));
         }},
        {"ID_RADIOBUTTON_LOOPTYPE_SHORT", wxEVT_RADIOBUTTON, 1, nullptr, [&] {
             EXPECT_TRUE(on(SP::kLoopEnabled));
             EXPECT_TRUE(on(SP::kShortLoopEnabled));
         }},
        {"ID_RADIOBUTTON_LOOPTYPE_OFF", wxEVT_RADIOBUTTON, 1, nullptr, [&] { EXPECT_FALSE(on(SP::kLoopEnabled)); }},
        {"ID_RADIOBUTTON_XFMODE_CURVE2", wxEVT_RADIOBUTTON, 1, nullptr,
         [&] { EXPECT_EQ(2, m_stroke->GetParam(SP::kLoopXFModeLong).AsInt()); }},
        {"ID_RADIOBUTTON_XFMODE_CURVE1", wxEVT_RADIOBUTTON, 1, nullptr,
         [&] { EXPECT_EQ(1, m_stroke->GetParam(SP::kLoopXFModeLong).AsInt()); }},
        {"ID_RADIOBUTTON_XFMODE_LINEAR", wxEVT_RADIOBUTTON, 1, nullptr,
         [&] { EXPECT_EQ(0, m_stroke->GetParam(SP::kLoopXFModeLong).AsInt()); }},
        {"ID_RADIOBUTTON_SHORT_XFADE_10", wxEVT_RADIOBUTTON, 1, nullptr,
         [&] { EXPECT_EQ(10, m_stroke->GetParam(SP::kLoopXFadeShort).AsInt()); }},
        {"ID_RADIOBUTTON_SHORT_XFADE_OFF", wxEVT_RADIOBUTTON, 1, nullptr,
         [&] { EXPECT_EQ(0, m_stroke->GetParam(SP::kLoopXFadeShort).AsInt()); }},
        {"ID_RADIOBUTTON_SHORT_XFADE_25", wxEVT_RADIOBUTTON, 1, nullptr,
         [&] { EXPECT_EQ(25, m_stroke->GetParam(SP::kLoopXFadeShort).AsInt()); }},
        {"LOOP_ALG_ROOT_KEY_wxRB", wxEVT_RADIOBUTTON, 1, nullptr,
         [&] { EXPECT_EQ(2, m_stroke->GetParam(SP::kShortLoopUsesPitch).AsInt()); }},
        {"LOOP_ALG_MANUAL_wxRB", wxEVT_RADIOBUTTON, 1, nullptr,
         [&] { EXPECT_EQ(0, m_stroke->GetParam(SP::kShortLoopUsesPitch).AsInt()); }},
        {"LOOP_ALG_PITCH_ESTIMATE_wxRB", wxEVT_RADIOBUTTON, 1, nullptr,
         [&] { EXPECT_EQ(1, m_stroke->GetParam(SP::kShortLoopUsesPitch).AsInt()); }},
        {"ID_SPINBUTTON_LOOP_XFADE", wxEVT_SPIN_UP, 0, [&] { Set(SP::kLoopXFadeLengthLong, 1000); },
         [&] { EXPECT_DOUBLE_EQ(1400, Get(SP::kLoopXFadeLengthLong)); }},
        {"ID_SPINBUTTON_LOOP_LONG_XFADE_TRANSPORT", wxEVT_SPIN_DOWN, 0, nullptr,
         [&] { EXPECT_DOUBLE_EQ(1000, Get(SP::kLoopXFadeLengthLong)); }},
        {"ID_SPINBUTTON_STOP_TRANSPORT", wxEVT_SPIN_DOWN, 0, nullptr, [&] { EXPECT_DOUBLE_EQ(17000, Get(SP::kStop)); }},
        {"ID_SPINBUTTON_FADEOUT_TRANSPORT", wxEVT_SPIN_UP, 0, [&] { Set(SP::kFadeOutLength, 500); },
         [&] { EXPECT_DOUBLE_EQ(600, Get(SP::kFadeOutLength)); }},
        {"ID_CHECKBOX_FADE_OUT_ENABLE", wxEVT_CHECKBOX, 1, nullptr, [&] { EXPECT_TRUE(on(SP::kFadeOutEnable)); }},
        {"ID_CHECKBOX_VIEW_TRIM", wxEVT_CHECKBOX, 1, nullptr, [&] {
             // Trimming the view is a setting of the system and not of the stroke, so it is read
             // from the project.
             EXPECT_TRUE(Project().GetSystemParam(Project::SystemParam::kLoopTrim).AsBool());
         }},
        {"ID_CHECKBOX_LOOPDCY_ENABLE", wxEVT_CHECKBOX, 1, nullptr, [&] {
             // The decay switch is written to the instrument and to the strokes as well. m_other
             // was not added to the selection in this test, yet it must follow.
             EXPECT_TRUE(Project().GetInstrumentParam(IP::kLoopDecayEnabled).AsBool());
             EXPECT_TRUE(on(SP::kLoopDecayEnabled));
             EXPECT_TRUE(m_other->GetParam(SP::kLoopDecayEnabled).AsBool());
         }},
        {"ID_CHECKBOX_LOOPDCY_ENABLE", wxEVT_CHECKBOX, 0, nullptr, [&] {
             EXPECT_FALSE(Project().GetInstrumentParam(IP::kLoopDecayEnabled).AsBool());
             EXPECT_FALSE(on(SP::kLoopDecayEnabled));
         }},
    };
    RunRows(page, rows);

    // Lengths of the long loop, in frames of the audio: the "TEN" and "ONE"
    // buttons shorten the loop upwards, the transport button lengthens it.
    const auto length = [&] {
        // The handle is fetched anew on each call, so the length belongs to the stroke as it is
        // after the latest edit.
        return VAudio::GetCachedStrokeRef(Project(), *m_stroke)->GetLoopLengthFrames();
    };
    // The rows above went through the off setting, so the long loop is chosen again before its
    // length is measured.
    Raise(page, "ID_RADIOBUTTON_LOOPTYPE_LONG", wxEVT_RADIOBUTTON);
    Pump();
    struct SStep {
        const char* id;
        wxEventType type;
        int change;
    };
    // The steps come in pairs that cancel out, so the loop is back near its first length after
    // each pair and no step runs into a limit set by the ones before.
    for (const SStep step : {SStep{"ID_SPINBUTTON_LOOP_LENGTH_TEN", wxEVT_SPIN_UP, -10},
                             SStep{"ID_SPINBUTTON_LOOP_LENGTH_TEN", wxEVT_SPIN_DOWN, +10},
                             SStep{"ID_SPINBUTTON_LOOP_LENGTH_ONE", wxEVT_SPIN_UP, -1},
                             SStep{"ID_SPINBUTTON_LOOP_LENGTH_ONE", wxEVT_SPIN_DOWN, +1},
                             SStep{"ID_SPINBUTTON_LOOP_LENGTH_TRANSPORT", wxEVT_SPIN_UP, +1000},
                             SStep{"ID_SPINBUTTON_LOOP_LENGTH_TRANSPORT", wxEVT_SPIN_DOWN, -1000}}) {
        SCOPED_TRACE(step.id);
        // Each step is measured from the length just before it, so a rounding of one frame does
        // not add up over the six steps.
        const int before = length();
        Raise(page, step.id, step.type);
        Pump();
        EXPECT_NEAR(before + step.change, length(), 1);
    }
    // A typed stop time, and a right press that ends the long loop there.
    auto* stop = Control<wxTextCtrl>(page, "ID_TEXTCTRL_STOP");
    ASSERT_NE(stop, nullptr);
    // The field takes a time with its unit. At 44100 frames a second, 100 ms is 0.1 * 44100 = 4410
    // frames.
    Enter(stop, "100ms");
    Pump();
    const auto handle = VAudio::GetCachedStrokeRef(Project(), *m_stroke);
    EXPECT_NEAR(std::round(0.1 * handle->GetRate()), handle->GetStopFrame(), 1);
    // Read only after the new stop has been taken in, since positions are clamped against each
    // other and the loop start may have moved with it.
    const int loopStart = handle->GetLoopStartFrame();
    GraphMouse(page, CGraphMouseEvent::RIGHT_DOWN, loopStart + 2000);
    Pump();
    // A new handle is needed here, because the one above was taken before the press. The loop
    // starts at loopStart and ends at the pressed frame, which makes it 2000 frames long.
    EXPECT_NEAR(2000, VAudio::GetCachedStrokeRef(Project(), *m_stroke)->GetLoopLengthFrames(), 1);
    ExpectWheelZooms(page, page->GetGraph());
}

} // namespace
} // namespace TabTest
