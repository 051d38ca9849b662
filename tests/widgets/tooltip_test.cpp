// The tooltip help: its texts per control and recording state, the hover
// step over real windows with a scripted pointer (composite controls, the
// level meter, the keyboard and the graph as help sources), the rich tip's
// placement, closing and time-out, and the page's timers through the shared
// timer seam.
#include "widget_fixture.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/image.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <filesystem>
#include <wx/xrc/xmlres.h>

#include "kestor/base/manual_timer.h"
#include "widgets/tooltip.h"

namespace {

using Tooltip::CRichTip;
using Tooltip::CTooltip;
using Tooltip::ETipKind;

int Xrc(const char* name)
{
    return wxXmlResource::GetXRCID(name);
}

class CFakeSource : public Tooltip::IHelpText {
public:
    int32_t GetHelpId(const wxPoint&, wxPoint& offset) override
    {
        offset = this->offset;
        return id;
    }
    int32_t id = Tooltip::kNoHelp;
    wxPoint offset{0, 0};
};

class CFakePopup : public IToolTipPopup {
public:
    void Notify() override { ++notified; }
    int notified = 0;
};

class TooltipTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        m_frame->SetSize(800, 400);
        m_record = new wxButton(m_frame, Xrc("ID_BUTTON_RECORD"), "Record", wxPoint(10, 10), wxSize(80, 30));
        m_play = new wxButton(m_frame, Xrc("ID_BUTTON_PLAYSIMPLE"), "Play", wxPoint(100, 10), wxSize(80, 30));
        // A composite control and one of its parts.
        m_spin = new wxWindow(m_frame, Xrc("ID_SPIN_SAMPLE_GAIN"), wxPoint(10, 60), wxSize(120, 24));
        m_spinPart = new wxWindow(m_spin, Tooltip::kFirstPartId, wxPoint(0, 0), wxSize(20, 24));
        m_meterBox = new wxWindow(m_frame, wxID_ANY, wxPoint(10, 100), wxSize(40, 200));
        m_meter = new wxWindow(m_meterBox, Xrc("ID_VUMETER_V"), wxPoint(5, 5), wxSize(20, 150));
        m_keyboard = new wxWindow(m_frame, Xrc("ID_CPNLKEYBOARD"), wxPoint(200, 100), wxSize(500, 80));
        m_graph = new wxWindow(m_frame, 0, wxPoint(200, 200), wxSize(500, 150));
        m_tooltip = std::make_unique<CTooltip>([this] { return m_pointer; });
        m_tooltip->SetHelpSources(&m_keyboardHelp, &m_graphHelp, [this] { return m_recordState; });
    }
    void TearDown() override
    {
        m_tooltip.reset();
        wxTheApp->ProcessIdle();
        WidgetTest::TearDown();
    }
    // The pointer over a window, at a point of it.
    void Over(wxWindow* window, wxPoint at = wxPoint(3, 3))
    {
        m_pointer.window = window;
        m_pointer.screen = window ? window->ClientToScreen(at) : wxPoint(0, 0);
    }
    bool Step()
    {
        wxPoint out;
        const bool changed = m_tooltip->UpdateHover(out);
        EXPECT_EQ(out, m_pointer.screen);
        return changed;
    }

    Tooltip::SPointerState m_pointer;
    int m_recordState = 0;
    CFakeSource m_keyboardHelp, m_graphHelp;
    std::unique_ptr<CTooltip> m_tooltip;
    wxWindow *m_record = nullptr, *m_play = nullptr, *m_spin = nullptr, *m_spinPart = nullptr;
    wxWindow *m_meterBox = nullptr, *m_meter = nullptr, *m_keyboard = nullptr, *m_graph = nullptr;
};

TEST_F(TooltipTest, TheTablesHoldTheTextsOfEveryControlAndState)
{
    EXPECT_EQ(m_tooltip->GetTableSize(0), 86u);
    EXPECT_EQ(m_tooltip->GetTableSize(1), 2u);
    EXPECT_EQ(m_tooltip->GetTableSize(2), 2u);
    const struct {
        int id;
        const char* text;
    } kTexts[] = {
        {16001, "Start Marker\n- Move Audio Start Position. (Mouse Drag)"},
        {16003,
         "Stop Marker\n- Move Audio Stop Position (Mouse Drag)\n- Move and Override Snap to Phase (Alt + "
         "Mouse Drag)"},
        {16017, "Keyboard\n- Import Audio File (Drag And Drop)"},
        {16021, "Import Warning\nCollision Detected"},
        {16022, "Import Warning\nPitch Detection Failed"},
        // The texts of the help, with a line of their own for another shortcut.
        {Xrc("ID_TOOL_BUTTON_NEW"), "New Project (Ctrl + N)\nCreate a New Project\n\n- New Project (Ctrl + W)"},
        {Xrc("ID_TOOL_BUTTON_HELP"), "Tooltip\nToggle Tooltips On/Off"},
        {Xrc("ID_BUTTON_TRANSPOSE_DEC"),
         "Transpose Down (Shift + DOWN)\nTranspose the Instrument Down by One Semitone\n"},
        {Xrc("ID_BUTTON_SAMPLE_TRANSFER"),
         "Save and Transfer (Ctrl+T) \nSave and Transfer Instrument to Vesk\n\n- Generate without Transfer (Ctrl + G)"},
        {Xrc("ID_SPIN_SAMPLE_GAIN"),
         "Level\nAdjust Playback Level for Sample\n\n- Inc/Dec Value (Mouse Drag)"},
        {Xrc("ID_VUMETER_V"), "Input Level Monitor\n- Monitor Input\n- Adjust Record Start Threshold\n"},
    };
    for (const auto& t : kTexts)
        EXPECT_EQ(m_tooltip->GetHelpText(t.id).utf8_string(), t.text) << t.id;
    EXPECT_TRUE(
        m_tooltip->GetHelpText(16007).StartsWith("Waveform Editor\n- Horizontal Zoom (Mouse Wheel)\n"));
    EXPECT_TRUE(m_tooltip->GetHelpText(16015).EndsWith("- Change Sample Focus (Left Arrow / Right Arrow)"));
    // The copies, and the ids without help.
    for (const auto& [copy, of] : {std::pair{16002, 16001},
                                   {16004, 16003},
                                   {16006, 16005},
                                   {16008, 16009},
                                   {16012, 16011},
                                   {16014, 16013},
                                   {16016, 16015},
                                   {16019, 16018},
                                   {16020, 16018},
                                   {16024, 16021},
                                   {16025, 16022}})
        EXPECT_EQ(m_tooltip->GetHelpText(copy), m_tooltip->GetHelpText(of)) << copy;
    EXPECT_EQ(m_tooltip->GetHelpText(Xrc("ID_BUTTON_LOOP_TUNE_PLUS")),
              m_tooltip->GetHelpText(Xrc("ID_BUTTON_LOOP_TUNE_MINUS")));
    for (int none : {15999, 16000, 16010, 12345})
        EXPECT_EQ(m_tooltip->GetHelpText(none), "") << none;

    // The record and play buttons by the recording state.
    const struct {
        int state;
        const char* play;
        const char* record;
    } kStates[] = {
        {0, "Play (Space)\nPlay Audio File from Start Marker",
         "Record (Ctrl + R)\nRecord Audio and Import to Project"},
        {1, "Abort Record (ESC)\nAbort Record Operation", "Start Recording (Space)\nForce Start Recording"},
        {2, "Stop Recording (Space)\nStop Recording and Import Audio to Project\n",
         "Stop Recording (Space)\nStop Recording and Import Audio to Project\n"},
    };
    for (const auto& s : kStates) {
        m_recordState = s.state;
        EXPECT_EQ(m_tooltip->GetHelpText(Xrc("ID_BUTTON_PLAYSIMPLE")).utf8_string(), s.play) << s.state;
        EXPECT_EQ(m_tooltip->GetHelpText(Xrc("ID_BUTTON_RECORD")).utf8_string(), s.record) << s.state;
        // Other controls keep their one text.
        EXPECT_EQ(m_tooltip->GetHelpText(Xrc("ID_TOOL_BUTTON_HELP")), "Tooltip\nToggle Tooltips On/Off");
    }
}

TEST_F(TooltipTest, TheHoverStepFindsTheHelpOfWhatIsUnderThePointer)
{
    CFakePopup popup;
    m_tooltip->AddListener(&popup);
    Over(m_record);
    EXPECT_TRUE(Step());
    EXPECT_EQ(m_tooltip->GetTitle(), "Record (Ctrl + R)");
    EXPECT_EQ(m_tooltip->GetBody(), "Record Audio and Import to Project");
    EXPECT_EQ(m_tooltip->GetControlRect(), wxRect(m_record->GetScreenPosition(), m_record->GetSize()));
    EXPECT_EQ(popup.notified, 1) << "the tip of the old help closes";
    // The same place again, or elsewhere on the same control: no change, no notification.
    EXPECT_FALSE(Step());
    Over(m_record, wxPoint(20, 10));
    EXPECT_FALSE(Step());
    EXPECT_EQ(popup.notified, 1);

    // While the recorder waits, the same button tells what it does then.
    m_recordState = 1;
    Over(m_play);
    EXPECT_TRUE(Step());
    EXPECT_EQ(m_tooltip->GetTitle(), "Abort Record (ESC)");
    Over(m_record);
    EXPECT_TRUE(Step());
    EXPECT_EQ(m_tooltip->GetTitle(), "Start Recording (Space)");
    m_recordState = 2;
    Over(m_play);
    EXPECT_TRUE(Step());
    Over(m_record, wxPoint(4, 4));
    EXPECT_TRUE(Step());
    EXPECT_EQ(m_tooltip->GetTitle(), "Stop Recording (Space)");
    m_recordState = 0;

    // A part of a spin control gives the spin control's help, anchored at it.
    Over(m_spinPart);
    EXPECT_TRUE(Step());
    EXPECT_EQ(m_tooltip->GetCurrentHelpId(), Xrc("ID_SPIN_SAMPLE_GAIN"));
    EXPECT_EQ(m_tooltip->GetTitle(), "Level");
    EXPECT_EQ(m_tooltip->GetAnchor(), m_spin->GetScreenPosition());
    // The level meter: anchored at the pointer, its box is the meter's parent.
    Over(m_meter, wxPoint(5, 60));
    EXPECT_TRUE(Step());
    EXPECT_EQ(m_tooltip->GetAnchor(), m_pointer.screen);
    EXPECT_EQ(m_tooltip->GetControlRect(), wxRect(m_meterBox->GetScreenPosition(), m_meterBox->GetSize()));
    // The keyboard and the graph say which part is there; the offset moves the anchor.
    m_keyboardHelp.id = Tooltip::kRootKey;
    m_keyboardHelp.offset = wxPoint(30, 4);
    Over(m_keyboard, wxPoint(50, 20));
    EXPECT_TRUE(Step());
    EXPECT_EQ(m_tooltip->GetTitle(), "Root Key");
    EXPECT_EQ(m_tooltip->GetAnchor(), m_keyboard->GetScreenPosition() + wxPoint(30, 4));
    EXPECT_FALSE(m_tooltip->IsWarning());
    m_graphHelp.id = Tooltip::kWaveform;
    Over(m_graph, wxPoint(100, 50));
    EXPECT_TRUE(Step());
    EXPECT_EQ(m_tooltip->GetTitle(), "Waveform Editor");
    // An import warning on the keyboard's sample buttons.
    m_keyboardHelp.id = 16024;
    m_keyboardHelp.offset = wxPoint(0, 0);
    Over(m_keyboard, wxPoint(60, 20));
    EXPECT_TRUE(Step());
    EXPECT_TRUE(m_tooltip->IsWarning());
    EXPECT_EQ(m_tooltip->GetTipKind(), 1);
    EXPECT_EQ(m_tooltip->GetTitle(), "Import Warning");
    // Nothing known under the pointer: no text at all.
    m_keyboardHelp.id = Tooltip::kNoHelp;
    Over(m_keyboard, wxPoint(70, 20));
    EXPECT_TRUE(Step());
    EXPECT_EQ(m_tooltip->GetTitle(), "");
    EXPECT_EQ(m_tooltip->GetBody(), "");

    // Ctrl freezes the help; the primary button closes tips and stops the step.
    const int before = popup.notified;
    m_pointer.ctrlDown = true;
    Over(m_record, wxPoint(6, 6));
    m_pointer.ctrlDown = true;
    EXPECT_FALSE(Step());
    m_pointer.ctrlDown = false;
    m_pointer.leftDown = true;
    Over(m_play, wxPoint(7, 7));
    m_pointer.leftDown = true;
    EXPECT_FALSE(Step());
    EXPECT_EQ(popup.notified, before + 1);
    m_pointer.leftDown = false;
    // No window of ours under the pointer: nothing.
    Over(nullptr);
    EXPECT_FALSE(Step());

    // A popup taken out makes the next step look again without movement.
    Over(m_play);
    EXPECT_TRUE(Step());
    m_pointer.window = m_record; // what is under the pointer changed, the pointer did not move
    EXPECT_FALSE(Step());
    m_tooltip->RemoveListener(&popup);
    EXPECT_TRUE(Step());
    EXPECT_EQ(m_tooltip->GetTitle(), "Record (Ctrl + R)");
    m_tooltip->RemoveListener(&popup); // not there: nothing
}

// With the toolkit's own pointer the hover step finds the help of the
// window under it once the pointer moved there, and nothing changes while
// it rests (the window is looked for only after a move).
TEST_F(TooltipTest, TheToolkitsPointerFindsTheHelpOfTheWindowUnderIt)
{
    m_tooltip.reset();
    CTooltip live;
    const auto pointAt = [](wxWindow* window) {
        const wxPoint target = window->ClientToScreen(wxPoint(5, 5));
        wxUIActionSimulator().MouseMove(target);
        for (int i = 0; i < 1000 && wxGetMousePosition() != target; ++i) {
            wxYield();
            wxMilliSleep(5);
        }
        return wxGetMousePosition() == target;
    };
    const auto step = [&live] {
        wxPoint out;
        return live.UpdateHover(out);
    };
    ASSERT_TRUE(pointAt(m_record));
    EXPECT_TRUE(step());
    EXPECT_EQ(live.GetTitle(), "Record (Ctrl + R)");
    EXPECT_EQ(live.GetControlRect(), wxRect(m_record->GetScreenPosition(), m_record->GetSize()));
    EXPECT_FALSE(step());
    ASSERT_TRUE(pointAt(m_play));
    EXPECT_TRUE(step());
    EXPECT_EQ(live.GetCurrentHelpId(), Xrc("ID_BUTTON_PLAYSIMPLE"));
    EXPECT_FALSE(step());
}

TEST_F(TooltipTest, TheRichTipSitsBesideItsControlAndClosesWhenTold)
{
    // Placement: above the toolbar's edge the tip goes below its control.
    struct SCase {
        wxPoint point;
        int threshold;
        ETipKind kind;
        wxPoint moved;
    };
    for (const SCase c : {SCase{{100, 20}, 50, ETipKind::kTopLeft, {100, 20 + 30 + 5}},
                          SCase{{700, 20}, 50, ETipKind::kTopRight, {700, 55}},
                          SCase{{100, 200}, 50, ETipKind::kBottomLeft, {100, 195}},
                          SCase{{700, 200}, 50, ETipKind::kBottomRight, {700, 195}}}) {
        wxPoint point = c.point;
        EXPECT_EQ(CTooltip::PlaceTip(point, c.threshold, 30, 800, 1.0), c.kind);
        EXPECT_EQ(point, c.moved);
    }
    wxPoint scaled(10, 10);
    CTooltip::PlaceTip(scaled, 50, 30, 800, 2.0);
    EXPECT_EQ(scaled, wxPoint(10, 50)) << "the gap grows with the display";

    Kestor::CManualTimers timers;
    Over(m_record);
    ASSERT_TRUE(Step());
    m_tooltip->ShowRichTip(20000, m_frame, 60, timers.Factory());
    ASSERT_EQ(CRichTip::GetOpenTips().size(), 1u);
    CRichTip* tip = CRichTip::GetOpenTips().front();
    EXPECT_EQ(tip->GetTitle(), "Record (Ctrl + R)");
    EXPECT_EQ(tip->GetMessage(), "\nRecord Audio and Import to Project");
    EXPECT_EQ(tip->GetKind(), ETipKind::kTopLeft);
    EXPECT_TRUE(tip->IsShown());
    EXPECT_EQ(m_tooltip->GetListenerCount(), 1u);
    // The tail points at the pointer's x, just below the control.
    const wxRect box = tip->GetScreenRect();
    EXPECT_GE(box.GetTop(), m_record->GetScreenRect().GetBottom());
    EXPECT_LT(box.GetLeft(), m_pointer.screen.x);
    ASSERT_EQ(timers.timers.size(), 1u);
    EXPECT_EQ(timers.timers[0]->milliseconds, 20000);

    // The help moves on: the tip closes.
    Over(m_play);
    ASSERT_TRUE(Step());
    EXPECT_TRUE(tip->IsClosing());
    EXPECT_EQ(m_tooltip->GetListenerCount(), 0u);
    wxTheApp->ProcessIdle();
    EXPECT_TRUE(CRichTip::GetOpenTips().empty());

    // A second tip closes by its time-out; one without a body never opens.
    m_tooltip->ShowRichTip(20000, m_frame, 0, timers.Factory());
    ASSERT_EQ(CRichTip::GetOpenTips().size(), 1u);
    EXPECT_EQ(CRichTip::GetOpenTips().front()->GetKind(), ETipKind::kBottomLeft);
    ASSERT_TRUE(timers.timers.back()->Fire());
    wxTheApp->ProcessIdle();
    EXPECT_TRUE(CRichTip::GetOpenTips().empty());
    m_keyboardHelp.id = Tooltip::kNoHelp;
    Over(m_keyboard);
    ASSERT_TRUE(Step());
    m_tooltip->ShowRichTip(20000, m_frame, 0, timers.Factory());
    EXPECT_TRUE(CRichTip::GetOpenTips().empty());
    m_tooltip->ShowRichTip(20000, nullptr, 0, timers.Factory());
    EXPECT_TRUE(CRichTip::GetOpenTips().empty());
}

TEST_F(TooltipTest, ThePagesTimersShowTheTipAfterThePointerRests)
{
    Kestor::CManualTimers timers;
    bool enabled = true;
    Tooltip::CHoverDriver driver(
        *m_tooltip, m_frame, 60, [&] { return enabled; }, timers.Factory());
    driver.SetMayShow([] { return true; });
    ASSERT_EQ(timers.timers.size(), 2u);
    Kestor::CManualTimer& hover = *timers.timers[0];
    Kestor::CManualTimer& show = *timers.timers[1];
    driver.Start();
    EXPECT_TRUE(hover.IsRunning());
    EXPECT_FALSE(hover.oneShot);
    EXPECT_EQ(hover.milliseconds, Tooltip::CHoverDriver::kHoverMs);

    Over(m_record);
    hover.Fire();
    EXPECT_TRUE(show.IsRunning());
    EXPECT_EQ(show.milliseconds, 250);
    const int starts = show.starts;
    Over(m_record, wxPoint(8, 8)); // moving while the wait runs starts it again
    hover.Fire();
    EXPECT_EQ(show.starts, starts + 1);
    hover.Fire(); // resting: the wait runs on
    EXPECT_EQ(show.starts, starts + 1);
    show.Fire();
    ASSERT_EQ(CRichTip::GetOpenTips().size(), 1u);
    EXPECT_EQ(CRichTip::GetOpenTips().front()->GetTitle(), "Record (Ctrl + R)");
    // The tips switched off: the open one closes and no other opens ...
    enabled = false;
    hover.Fire();
    wxTheApp->ProcessIdle();
    EXPECT_TRUE(CRichTip::GetOpenTips().empty());
    Over(m_play);
    hover.Fire();
    EXPECT_FALSE(show.IsRunning());
    // ... but a warning still shows.
    enabled = true;
    m_keyboardHelp.id = Tooltip::kCollision;
    Over(m_keyboard);
    hover.Fire();
    enabled = false;
    show.Fire();
    ASSERT_EQ(CRichTip::GetOpenTips().size(), 1u);
    EXPECT_TRUE(CRichTip::GetOpenTips().front()->IsWarning());
    // The page goes: hover stops, tips close.
    driver.Stop();
    EXPECT_FALSE(driver.IsRunning());
    wxTheApp->ProcessIdle();
    EXPECT_TRUE(CRichTip::GetOpenTips().empty());
}

} // namespace

namespace {

// The tips as they look on the screen, written beside the gallery's pictures
// for review: a plain tip below its button and a warning above the keyboard.
TEST_F(TooltipTest, RichTipsArePicturedForReview)
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    const std::filesystem::path folder = VESK_TEST_OUTPUT_DIR;
    std::filesystem::create_directories(folder);
    Kestor::CManualTimers timers;
    struct SShot {
        const char* name;
        wxWindow* over;
        int help;
        int threshold;
    };
    for (const SShot shot : {SShot{"rich_tip_warning_above", m_keyboard, Tooltip::kCollision, 0},
                             SShot{"rich_tip_below", m_spinPart, 0, 200}}) {
        m_keyboardHelp.id = shot.help;
        Over(shot.over, wxPoint(10, 10));
        ASSERT_TRUE(Step());
        m_tooltip->ShowRichTip(20000, m_frame, shot.threshold, timers.Factory());
        ASSERT_EQ(CRichTip::GetOpenTips().size(), 1u);
        CRichTip* tip = CRichTip::GetOpenTips().front();
        const wxImage picture = tip->RenderPicture(CGuiStyle::GetColour(4)).ConvertToImage();
        EXPECT_EQ(picture.GetWidth(), tip->GetSize().x);
        const std::filesystem::path file = folder / (std::string(shot.name) + ".png");
        EXPECT_TRUE(picture.SaveFile(file.string(), wxBITMAP_TYPE_PNG)) << file;
        tip->Close();
        wxTheApp->ProcessIdle();
    }
}

} // namespace
