/*
 * Drives a progress bar with hand-delivered timer ticks and reads back its numbers and pixels,
 * then checks that controls can be made by class name and from layouts. A new percentage sets the
 * target and the step, and ticks move the current value towards it. At 100 the same timer goes on
 * to time the hold and the fade, so the tests tell these phases apart by its interval. Rendering
 * takes part in the fade, so the order of ticks and RenderBuffer calls matters.
 */
#include "layout_fixture.h"
#include "widget_fixture.h"

#include "widgets/button.h"
#include "widgets/progress.h"
#include "widgets/spin_ctrl.h"
#include "widgets/spin_ctrl_custom.h"
#include "widgets/spin_ctrl_db.h"
#include "widgets/spin_ctrl_ex.h"
#include "widgets/spin_ctrl_note.h"

#include <cstdlib>

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/scrolbar.h>
#include <wx/textctrl.h>

using Widget::CProgress;

// Gives each test a fresh bar that has not yet been given a percentage.
class ProgressTest : public WidgetTest {
protected:
    void SetUp() override
    {
        // Runs first because the bar is created on m_frame, which comes from the base fixture.
        WidgetTest::SetUp();
        m_bar = new CProgress;
        // The pixel checks below rely on this size: x 115 is the middle of the 230 pixels, and y 3
        // lies within the 6 rows.
        m_bar->Create(m_frame, wxID_ANY, wxPoint(0, 0), wxSize(230, 6));
    }
    // One tick of the animation timer, as the event loop would deliver it.
    std::vector<int> TickUntilIdle()
    {
        std::vector<int> shown;
        // Stops at the target, when the timer stops, or when its interval is no longer the
        // animation's. The last keeps the loop from ticking through the hold after 100. The
        // returned list holds the value after each tick, so a step taken inside SetPercent isn't
        // in it.
        while (m_bar->GetTimer().IsRunning() && m_bar->GetTimer().GetInterval() == CProgress::kTickMs &&
               m_bar->GetCurrent() != m_bar->GetTarget()) {
            Tick(m_bar, m_bar->GetTimer());
            shown.push_back(m_bar->GetCurrent());
        }
        return shown;
    }
    // Not deleted here: as a child window it is destroyed along with its parent frame.
    CProgress* m_bar = nullptr;
};

TEST_F(ProgressTest, MovesAFifthOfTheWayPerTick)
{
    EXPECT_TRUE(m_bar->IsDone()); // invisible before the first percentage
    // 10 is the end of the fade, so a fresh bar starts in the same state as one that has faded
    // out.
    EXPECT_EQ(10, m_bar->GetFadeCount());
    m_bar->SetPercent(50);
    EXPECT_EQ(10, m_bar->GetCurrent()); // one step at once
    EXPECT_EQ(100, m_bar->GetTimer().GetInterval());
    // The step is a fifth of the distance, 50 / 5 = 10. SetPercent has already taken the first
    // one, so four ticks remain, and the tick that reaches the target stops the timer.
    EXPECT_EQ((std::vector<int>{20, 30, 40, 50}), TickUntilIdle());
    EXPECT_FALSE(m_bar->GetTimer().IsRunning());

    m_bar->SetPercent(50); // already the target: nothing
    EXPECT_FALSE(m_bar->GetTimer().IsRunning());

    m_bar->SetPercent(52); // small moves take steps of 1
    // The distance is 2, and a fifth of it is 0 in whole numbers; the step is held at 1 or the bar
    // would never arrive.
    EXPECT_EQ(1, m_bar->GetStep());
    TickUntilIdle();
    m_bar->SetPercent(80);
    TickUntilIdle();
    m_bar->SetPercent(30); // backwards: restart from 0 with a step of 6
    EXPECT_EQ(6, m_bar->GetStep());
    // 30 / 5 = 6, and the restart takes its first step at once, so the bar is already at 6 and not
    // at 0.
    EXPECT_EQ(6, m_bar->GetCurrent());
}

TEST_F(ProgressTest, TwoCallsWithoutTickEachTakeTheirStep)
{
    m_bar->SetPercent(10);
    EXPECT_EQ(2, m_bar->GetCurrent());
    m_bar->SetPercent(40);
    // Measured from where the bar stands, not from the old target: (40 - 2) / 5 = 7.6, cut to 7.
    // No tick has come since the first call, so this step too is taken at once, 2 + 7 = 9.
    EXPECT_EQ(7, m_bar->GetStep());
    EXPECT_EQ(9, m_bar->GetCurrent());
    Tick(m_bar, m_bar->GetTimer());
    EXPECT_EQ(16, m_bar->GetCurrent());
    m_bar->SetPercent(60); // a tick moved the bar: no immediate step
    EXPECT_EQ(16, m_bar->GetCurrent());
    // (60 - 16) / 5 = 8.8, cut to 8. The new step is set although the bar waits for the next tick
    // to use it.
    EXPECT_EQ(8, m_bar->GetStep());
}

TEST_F(ProgressTest, FullBarHoldsThenFadesIntoTheBackground)
{
    m_bar->SetPercent(100);
    EXPECT_EQ(0, m_bar->GetCurrent()); // 100 takes no immediate step
    EXPECT_EQ((std::vector<int>{20, 40, 60, 80, 100}), TickUntilIdle());
    // Done already holds here, while the full bar is still on show, so it doesn't mean that the
    // bar has disappeared.
    EXPECT_TRUE(m_bar->IsDone());
    EXPECT_EQ(3000, m_bar->GetTimer().GetInterval());
    EXPECT_TRUE(m_bar->GetTimer().IsRunning());

    // While holding, the bar shows in full colour.
    EXPECT_COLOUR(164, 175, 183, Pixel(m_bar->RenderBuffer(), 115, 3));
    EXPECT_EQ(0, m_bar->GetFadeCount());

    // Each repaint after the hold takes one fade step, 100 ms apart.
    Tick(m_bar, m_bar->GetTimer()); // the hold is over
    // Each pass renders once and ticks once, so pass n meets fade step n. An extra RenderBuffer
    // call in here would put the fade ahead of the expected colour.
    for (int step = 0; step < 10; ++step) {
        const wxColour colour = Pixel(m_bar->RenderBuffer(), 115, 3);
        // The last argument is the weight of the first colour: pass 0 shows colour 55 alone, pass
        // 9 nine tenths of colour 2 and one tenth of colour 55.
        EXPECT_EQ(BlendColours(CGuiStyle::GetColour(2), CGuiStyle::GetColour(55), step / 10.0).GetRGB(),
                  colour.GetRGB())
            << step;
        EXPECT_TRUE(m_bar->GetTimer().IsRunning());
        EXPECT_EQ(100, m_bar->GetTimer().GetInterval());
        Tick(m_bar, m_bar->GetTimer());
    }
    EXPECT_COLOUR(241, 241, 241, Pixel(m_bar->RenderBuffer(), 115, 3)); // faded out
    EXPECT_FALSE(m_bar->GetTimer().IsRunning());

    // A new percentage shows the bar again.
    m_bar->SetPercent(50);
    EXPECT_FALSE(m_bar->IsDone());
    EXPECT_COLOUR(164, 175, 183, Pixel(m_bar->RenderBuffer(), 5, 3));
    // Even at its target the bar covers only half of the 230 pixels, 115, so x 200 shows the track
    // however far the bar has moved.
    EXPECT_COLOUR(94, 102, 107, Pixel(m_bar->RenderBuffer(), 200, 3)); // track beyond the bar
}

// A bar cleared while it moves, or while it rests empty, draws nothing at
// once and runs no timer; the next percentage shows it again, from the left.
TEST_F(ProgressTest, AClearedBarDrawsNothingUntilTheNextPercentage)
{
    m_bar->SetBackgroundColour(wxColour(42, 49, 54));
    // Every pixel the background's (the edges of the filled window are
    // smoothed by a few levels); the track and the bar differ by far more.
    const auto drawsNothing = [&] {
        // The track's colour (94, 102, 107) is more than 50 levels from this background in each
        // channel, so a tolerance of 8 lets the smoothed edges pass but not the track.
        const wxImage image = m_bar->RenderBuffer().ConvertToImage();
        for (int x = 0; x < image.GetWidth(); ++x)
            for (int y = 0; y < image.GetHeight(); ++y)
                if (std::abs(image.GetRed(x, y) - 42) > 8 || std::abs(image.GetGreen(x, y) - 49) > 8 ||
                    std::abs(image.GetBlue(x, y) - 54) > 8)
                    return false;
        return true;
    };
    // 60 leaves the bar moving when it is cleared, 0 leaves it resting empty.
    for (const int percent : {60, 0}) {
        SCOPED_TRACE(percent);
        // A cleared bar already has the target 0, so SetPercent(0) alone would change nothing and
        // leave it invisible. Going to 5 first makes the 0 a real change. For 60 the second call
        // repeats the target and does nothing.
        m_bar->SetPercent(percent == 0 ? 5 : percent);
        m_bar->SetPercent(percent);
        // Shows that something was drawn before Clear; otherwise the check after it would prove
        // nothing.
        ASSERT_FALSE(drawsNothing());
        m_bar->Clear();
        EXPECT_FALSE(m_bar->GetTimer().IsRunning());
        EXPECT_TRUE(drawsNothing());
        EXPECT_EQ(0, m_bar->GetTarget());
    }
    m_bar->SetPercent(50);
    // The clear put the bar back to 0, so the first step is 50 / 5 = 10 again, taken at once.
    EXPECT_EQ(10, m_bar->GetCurrent());
    EXPECT_FALSE(drawsNothing());
}

TEST_F(ProgressTest, FreshBarIsInvisibleAndBlendRounds)
{
    m_bar->SetBackgroundColour(wxColour(42, 49, 54));
    const wxImage image = m_bar->RenderBuffer().ConvertToImage();
    for (int x = 0; x < 230; x += 7)
        EXPECT_EQ(42, image.GetRed(x, 3)) << x;
    // Half of 255 is 127.5, which has to become 128; cutting off the fraction would give 127.
    EXPECT_COLOUR(128, 128, 128, BlendColours(wxColour(255, 255, 255), wxColour(0, 0, 0), 0.5));
    // A weight of 1.0 returns the first colour unchanged.
    EXPECT_COLOUR(10, 20, 30, BlendColours(wxColour(10, 20, 30), wxColour(0, 0, 0), 1.0));
}

TEST_F(WidgetTest, ChildrenByClassNameAreRealHiddenWindows)
{
    auto* parent = new wxWindow(m_frame, wxID_ANY);
    const size_t before = parent->GetChildren().size();
    // Pairs a requested name with the class expected back. A name that stands for no window class,
    // such as wxFont, gets a plain wxWindow and not null, so the asker can go on with the result.
    struct Case {
        const char* name;
        const char* className; // of the result
    } const cases[] = {
        {"wxButton", "wxButton"},
        {"wxScrollBar", "wxScrollBar"},
        {"wxTextCtrl", "wxTextCtrl"},
        {"wxStaticText", "wxStaticText"},
        {"wxCheckBox", "wxCheckBox"},
        {"wxChoice", "wxChoice"},
        {"wxComboBox", "wxComboBox"},
        {"wxSlider", "wxSlider"},
        {"wxGauge", "wxGauge"},
        {"wxPanel", "wxPanel"},
        {"CButton", "CButton"},
        {"CSpinCtrlCustom", "CSpinCtrlCustom"},
        {"CSpinCtrlNote", "CSpinCtrlNote"},
        {"CProgress", "CProgress"},
        {"T", "wxWindow"},
        {"wxFont", "wxWindow"},
        {"", "wxWindow"},
    };
    for (const auto& c : cases) {
        wxWindow* child = CreateChildByClassName(parent, c.name);
        ASSERT_NE(nullptr, child) << c.name;
        EXPECT_STREQ(wxString(c.className).wc_str(), child->GetClassInfo()->GetClassName()) << c.name;
        EXPECT_FALSE(child->IsShown()) << c.name;
        // A native handle shows that the window was really created, not just constructed.
        EXPECT_NE(nullptr, child->GetHandle()) << c.name;
        EXPECT_EQ(parent, child->GetParent()) << c.name;
    }
    // One new child per request, the fallbacks included. This is counted before the two further
    // children below are added.
    EXPECT_EQ(before + std::size(cases), parent->GetChildren().size());
    // The placeholder absorbs what the asker does with it.
    auto* button = wxDynamicCast(CreateChildByClassName(parent, "wxButton"), wxButton);
    ASSERT_NE(nullptr, button);
    button->SetLabel("Unused");
    EXPECT_EQ("Unused", button->GetLabel());
    auto* scroll = wxDynamicCast(CreateChildByClassName(parent, "wxScrollBar"), wxScrollBar);
    ASSERT_NE(nullptr, scroll);
    // The arguments are position, thumb size, range and page size; the position 5 is read back
    // below.
    scroll->SetScrollbar(5, 10, 100, 10);
    EXPECT_EQ(5, scroll->GetThumbPosition());
}

TEST_F(WidgetTest, EveryControlIsCreatedFromALayoutThroughItsHandler)
{
    // Composite controls go through the CPnlCustomBase handler and single widgets through the
    // CWidgetBase one. ID_CUSTOM gets an explicit size because its segments are measured at the
    // end of the test.
    LoadLayout("controls", R"(
<object class="wxPanel" name="ID_CONTROLS_PAGE">
  <object class="wxBoxSizer">
    <orient>wxVERTICAL</orient>
    <object class="sizeritem"><object class="CPnlCustomBase" name="ID_SPIN" subclass="CSpinCtrl"/></object>
    <object class="sizeritem"><object class="CPnlCustomBase" name="ID_CENT" subclass="CSpinCtrlCent"/></object>
    <object class="sizeritem"><object class="CPnlCustomBase" name="ID_DOUBLE" subclass="CSpinCtrlDouble"/></object>
    <object class="sizeritem"><object class="CPnlCustomBase" name="ID_PERCENT" subclass="CSpinCtrlPercent"/></object>
    <object class="sizeritem"><object class="CPnlCustomBase" name="ID_TIME" subclass="CSpinCtrlTimeMs"/></object>
    <object class="sizeritem"><object class="CPnlCustomBase" name="ID_DB2" subclass="CSpinCtrldB2"/></object>
    <object class="sizeritem"><object class="CPnlCustomBase" name="ID_DB" subclass="CSpinCtrldB"/></object>
    <object class="sizeritem"><object class="CPnlCustomBase" name="ID_FREQ" subclass="CSpinCtrlFreq"/></object>
    <object class="sizeritem"><object class="CPnlCustomBase" name="ID_NOTE" subclass="CSpinCtrlNote"/></object>
    <object class="sizeritem"><object class="CPnlCustomBase" name="ID_CUSTOM" subclass="CSpinCtrlCustom">
      <size>120,30</size><style>wxNO_BORDER|wxWANTS_CHARS</style></object></object>
    <object class="sizeritem"><object class="CPnlCustomBase" name="ID_PROGRESS" subclass="CProgress">
      <size>230,6</size></object></object>
    <object class="sizeritem"><object class="CWidgetBase" name="ID_PLUS" subclass="CButtonPlus"/></object>
    <object class="sizeritem"><object class="CWidgetBase" name="ID_MINUS" subclass="CButtonMinus"/></object>
    <object class="sizeritem"><object class="CWidgetBase" name="ID_SEGMENT" subclass="CButtonSegment2"/></object>
    <object class="sizeritem"><object class="CWidgetBase" name="ID_TEXT" subclass="CText"/></object>
  </object>
</object>)");
    wxPanel* page = wxXmlResource::Get()->LoadPanel(m_frame, "ID_CONTROLS_PAGE");
    ASSERT_NE(nullptr, page);
    // Layout name and expected class; the rows must match the objects in the layout above.
    const char* const names[][2] = {
        {"ID_SPIN", "CSpinCtrl"},
        {"ID_CENT", "CSpinCtrlCent"},
        {"ID_DOUBLE", "CSpinCtrlDouble"},
        {"ID_PERCENT", "CSpinCtrlPercent"},
        {"ID_TIME", "CSpinCtrlTimeMs"},
        {"ID_DB2", "CSpinCtrldB2"},
        {"ID_DB", "CSpinCtrldB"},
        {"ID_FREQ", "CSpinCtrlFreq"},
        {"ID_NOTE", "CSpinCtrlNote"},
        {"ID_CUSTOM", "CSpinCtrlCustom"},
        {"ID_PROGRESS", "CProgress"},
        {"ID_PLUS", "CButtonPlus"},
        {"ID_MINUS", "CButtonMinus"},
        {"ID_SEGMENT", "CButtonSegment2"},
        {"ID_TEXT", "CText"},
    };
    for (const auto& [name, className] : names) {
        wxWindow* window = page->FindWindow(XRCID(name));
        ASSERT_NE(nullptr, window) << name;
        EXPECT_STREQ(wxString(className).wc_str(), window->GetClassInfo()->GetClassName()) << name;
        EXPECT_NE(nullptr, window->GetHandle()) << name;
        EXPECT_EQ(XRCID(name), window->GetId()) << name;
    }
    auto* cent = XRCCTRL(*page, "ID_CENT", CSpinCtrlCent);
    ASSERT_NE(nullptr, cent);
    // A fresh control already shows its value with the unit, before a value has been set.
    EXPECT_EQ("0 cent", cent->GetTextCtrl()->GetValue());
    EXPECT_GT(cent->GetSize().x, 16);

    // The page binds a control's notification by its layout id.
    int changes = 0;
    // Only changes carrying the layout's id are counted, so the 1 below means a single
    // notification for the typed value, with the right id.
    page->Bind(EVT_SPINCTRL_CHANGED, [&](wxCommandEvent& e) { changes += e.GetId() == XRCID("ID_CENT"); });
    TypeAndEnter(cent->GetTextCtrl(), "12");
    EXPECT_EQ(1, changes);

    auto* custom = XRCCTRL(*page, "ID_CUSTOM", CSpinCtrlCustom);
    ASSERT_NE(nullptr, custom);
    // The width is shared out 1 : 3 : 1. Of 120, minus gets 24 and the value 72, each over the
    // full height of 30.
    EXPECT_EQ(wxSize(24, 30), custom->GetMinusSegment()->GetSize());
    EXPECT_EQ(wxSize(72, 30), custom->GetValueSegment()->GetSize());
    // The segments have to be laid out anew: a fifth of 110 is 22 and three fifths are 66.
    custom->SetControlSize(wxSize(110, 25));
    EXPECT_EQ(wxSize(22, 25), custom->GetPlusSegment()->GetSize());
    EXPECT_EQ(wxSize(66, 25), custom->GetValueSegment()->GetSize());
}
