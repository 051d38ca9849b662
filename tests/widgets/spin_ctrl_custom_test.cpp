#include "widget_fixture.h"

#include "kestor/ui/widgets.h"
#include "widgets/spin_ctrl_custom.h"

#include <wx/menu.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>

class CustomSpinTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        m_frame->Bind(EVT_SPINCTRL_CUSTOM, [this](CSpinCtrlCustomEvent& event) {
            m_raised.push_back({event.GetValue(), event.GetAction(), event.GetId()});
        });
        m_ctrl = new CSpinCtrlCustom(m_frame, 800, wxPoint(0, 0), wxSize(120, 30));
        // The context menus are noted instead of shown.
        Kestor::Widget::SetPopupMenuHook([this](wxWindow& window, wxMenu& menu) {
            EXPECT_EQ(&window, m_ctrl);
            std::vector<std::pair<int, wxString>> items;
            for (const wxMenuItem* item : menu.GetMenuItems())
                items.emplace_back(item->GetId(), item->GetItemLabelText());
            m_menus.push_back(items);
        });
    }
    void TearDown() override
    {
        Kestor::Widget::SetPopupMenuHook(nullptr);
        WidgetTest::TearDown();
    }

    void Motion(wxPoint pos)
    {
        wxMouseEvent event(wxEVT_MOTION);
        event.SetPosition(pos);
        event.m_leftDown = true;
        event.SetEventObject(m_ctrl->GetValueSegment());
        m_ctrl->GetValueSegment()->GetEventHandler()->ProcessEvent(event);
    }

    struct SRaised {
        double value;
        int action;
        int id;
    };
    std::vector<SRaised> m_raised;
    std::vector<std::vector<std::pair<int, wxString>>> m_menus;
    CSpinCtrlCustom* m_ctrl = nullptr;
};

TEST_F(CustomSpinTest, ValueTextFollowsTheKind)
{
    struct Case {
        int kind;
        double value;
        const char* text;
    } const cases[] = {
        {0, 999, "999 ms"},  {0, 1000, "1000 ms"}, {0, 1001, "1.0 s"},    {0, 25000, "25.0 s"},
        {0, 99.6, "100 ms"}, {1, 2.5, "3 s"},      {2, -3.25, "-3.2 dB"}, {3, -12.5, "-13 cent"},
        {4, 60, "C4"},       {4, 60.6, "C#4"},     {5, 7, "7 semi"},      {6, 25, "25 %"},
        {7, 42.4, "42"},     {9, 42.5, "43"},
    };
    for (const auto& c : cases) {
        m_ctrl->Configure(c.kind, -100000, 100000, 1, false, 0);
        m_ctrl->SetValue(c.value);
        EXPECT_EQ(c.text, m_ctrl->GetText()) << "kind " << c.kind << " value " << c.value;
        EXPECT_EQ(c.text, m_ctrl->GetValueSegment()->GetLabel());
    }
    m_ctrl->Configure(7, 0, 100, 1, false, 0);
    m_ctrl->SetValue(12);
    m_ctrl->SetUndefined();
    EXPECT_EQ("-----", m_ctrl->GetValueSegment()->GetLabel());
    EXPECT_DOUBLE_EQ(12, m_ctrl->GetValue());
    m_ctrl->Configure(3, -50, 50, 1, false, 1);
    EXPECT_EQ("12 cent *", m_ctrl->GetText());
    m_ctrl->SetValue(200); // clamped, never refused
    EXPECT_FALSE(m_ctrl->IsUndefined());
    EXPECT_EQ("50 cent", m_ctrl->GetText());
    m_ctrl->SetValue(-200);
    EXPECT_DOUBLE_EQ(-50, m_ctrl->GetValue());
    EXPECT_TRUE(m_raised.empty());
}

// Steps snap to the step of the value; with steps to the next multiple
// (next), a value between two multiples goes to the one next to it in the
// step's direction, one on a multiple by a step, and the range still holds
// (percent in steps of 5, the milliseconds' steps by the value, 0.5 dB).
TEST_F(CustomSpinTest, StepsSnapToTheStepOfTheValue)
{
    struct Case {
        int kind;
        double step;
        double from;
        bool up;
        double to;
        bool next = false;
    } const cases[] = {
        {0, 1, 90, true, 95},      {0, 1, 450, true, 475},     {0, 1, 980, true, 1050},
        {0, 1, 9900, true, 10000}, {0, 1, 10000, true, 10500}, {0, 1, 103, true, 125},
        {0, 1, 103, false, 75},    {0, 1, 0, false, 0},        {0, 1, 39990, true, 40000},
        {2, 0.5, 1.3, true, 2.0},  {3, 1, 50, true, 50},       {7, 0, 12, true, 12},
        {6, 5, 7, false, 5, true},  {6, 5, 7, true, 10, true},   {6, 5, 8, true, 10, true},
        {6, 5, 12, false, 10, true}, {6, 5, 10, false, 5, true}, {6, 5, 10, true, 15, true},
        {6, 5, 2, false, 0, true},  {6, 5, 0, false, 0, true},   {6, 5, 97, true, 100, true},
        {6, 5, 100, true, 100, true}, {0, 1, 103, false, 100, true}, {0, 1, 103, true, 125, true},
        {0, 1, 980, true, 1000, true}, {2, 0.5, 1.3, false, 1.0, true}, {2, 0.5, 0.3 + 0.6, true, 1.0, true},
    };
    for (const auto& c : cases) {
        m_ctrl->Configure(c.kind, 0, c.kind == 6 ? 100 : 40000, c.step, false, 0);
        if (c.kind == 3)
            m_ctrl->Configure(c.kind, -50, 50, c.step, false, 0);
        m_ctrl->SetStepToNextMultiple(c.next);
        m_ctrl->SetValue(c.from);
        c.up ? m_ctrl->StepUp() : m_ctrl->StepDown();
        EXPECT_DOUBLE_EQ(c.to, m_ctrl->GetValue())
            << "kind " << c.kind << " from " << c.from << (c.up ? " up" : " down") << (c.next ? ", next" : "");
    }
}

TEST_F(CustomSpinTest, SegmentsAndWheelRaiseOneEventPerAction)
{
    m_ctrl->Configure(0, 0, 40000, 5, false, 0);
    m_ctrl->SetValue(100);
    Click(m_ctrl->GetPlusSegment());
    Click(m_ctrl->GetMinusSegment());
    Click(m_ctrl->GetMinusSegment());
    ASSERT_EQ(3u, m_raised.size());
    EXPECT_DOUBLE_EQ(125, m_raised[0].value);
    EXPECT_DOUBLE_EQ(100, m_raised[1].value);
    EXPECT_DOUBLE_EQ(75, m_raised[2].value); // at 100 the step is 25
    EXPECT_EQ(0, m_raised[2].action);
    EXPECT_EQ(800, m_raised[2].id);
    // The owner answers with SetValue: the control leaves its label alone.
    EXPECT_EQ("100 ms", m_ctrl->GetValueSegment()->GetLabel());

    // A click on the value segment means nothing to the owner.
    int buttons = 0;
    m_frame->Bind(wxEVT_BUTTON, [&](wxCommandEvent&) { ++buttons; });
    Click(m_ctrl->GetValueSegment(), wxPoint(30, 10));
    EXPECT_EQ(0, buttons);

    m_raised.clear();
    wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
    wheel.m_wheelDelta = 120;
    wheel.m_wheelRotation = 240;
    m_ctrl->GetValueSegment()->GetEventHandler()->ProcessEvent(wheel);
    ASSERT_EQ(1u, m_raised.size());
    EXPECT_DOUBLE_EQ(85, m_ctrl->GetValue()); // two steps of 5
    wheel.m_wheelRotation = -100;             // less than one notch: nothing, not accumulated
    m_ctrl->GetPlusSegment()->GetEventHandler()->ProcessEvent(wheel);
    m_ctrl->GetPlusSegment()->GetEventHandler()->ProcessEvent(wheel);
    EXPECT_EQ(1u, m_raised.size());
    EXPECT_TRUE(m_ctrl->Enable(false));
    wheel.m_wheelRotation = -120;
    m_ctrl->GetEventHandler()->ProcessEvent(wheel);
    EXPECT_EQ(1u, m_raised.size());
    EXPECT_FALSE(m_ctrl->GetPlusSegment()->IsEnabled());
    EXPECT_FALSE(m_ctrl->Enable(false));

    // StepSegment flashes the segment, steps and raises.
    m_ctrl->Enable(true);
    m_ctrl->StepSegment(1);
    EXPECT_TRUE(m_ctrl->GetPlusSegment()->GetFlashTimer().IsRunning());
    EXPECT_EQ(2u, m_raised.size());
    EXPECT_DOUBLE_EQ(90, m_ctrl->GetValue());
}

TEST_F(CustomSpinTest, ResetAndExtraEntriesComeFromDoubleClickAndMenu)
{
    Mouse(m_ctrl->GetValueSegment(), wxEVT_LEFT_DCLICK);
    Mouse(m_ctrl->GetValueSegment(), wxEVT_LEFT_UP);
    ASSERT_EQ(1u, m_raised.size());
    EXPECT_EQ(CSpinCtrlCustomEvent::ACTION_RESET, m_raised[0].action);

    m_ctrl->SetMenuItem(1, "Clear Warning", true);
    m_ctrl->SetMenuItem(2, "Ignored", true);
    Mouse(m_ctrl->GetValueSegment(), wxEVT_RIGHT_DOWN);
    ASSERT_EQ(1u, m_menus.size());
    ASSERT_EQ(2u, m_menus[0].size());
    EXPECT_EQ(1, m_menus[0][0].first);
    EXPECT_EQ("Reset", m_menus[0][0].second);
    EXPECT_EQ(3, m_menus[0][1].first);
    EXPECT_EQ("Clear Warning", m_menus[0][1].second);
    wxCommandEvent choose(wxEVT_MENU, 3);
    m_ctrl->GetEventHandler()->ProcessEvent(choose);
    EXPECT_EQ(CSpinCtrlCustomEvent::ACTION_EXTRA2, m_raised.back().action);
    wxCommandEvent reset(wxEVT_MENU, 1);
    m_ctrl->GetEventHandler()->ProcessEvent(reset);
    EXPECT_EQ(CSpinCtrlCustomEvent::ACTION_RESET, m_raised.back().action);

    // Without reset and extra entries: no menu, and double-click raises nothing.
    m_ctrl->Configure(7, 0, 100, 1, true, 0);
    m_ctrl->SetMenuItem(1, "Clear Warning", false);
    m_raised.clear();
    Mouse(m_ctrl->GetValueSegment(), wxEVT_LEFT_DCLICK);
    Mouse(m_ctrl->GetValueSegment(), wxEVT_LEFT_UP);
    Mouse(m_ctrl->GetValueSegment(), wxEVT_RIGHT_DOWN);
    EXPECT_TRUE(m_raised.empty());
    EXPECT_EQ(1u, m_menus.size());
    m_ctrl->SetMenuItem(0, "Use All", true);
    ASSERT_EQ(1u, m_ctrl->GetMenuEntries().size());
    EXPECT_EQ(2, m_ctrl->GetMenuEntries()[0].first);
}

TEST_F(CustomSpinTest, DragStepsFromTheStartValueAlongTheFirstAxis)
{
    m_ctrl->Configure(7, 0, 100, 1, false, 0);
    m_ctrl->SetValue(50);
    Mouse(m_ctrl->GetValueSegment(), wxEVT_LEFT_DOWN, wxPoint(30, 20));
    Motion(wxPoint(30, 8)); // 12 pixels up: two steps
    ASSERT_EQ(1u, m_raised.size());
    EXPECT_DOUBLE_EQ(52, m_ctrl->GetValue());
    Motion(wxPoint(60, 8)); // sideways: the axis is vertical now
    EXPECT_DOUBLE_EQ(52, m_ctrl->GetValue());
    Motion(wxPoint(30, 36)); // below the start: steps down from the start value
    EXPECT_DOUBLE_EQ(47, m_ctrl->GetValue());
    Motion(wxPoint(30, 20)); // back at the start
    EXPECT_DOUBLE_EQ(50, m_ctrl->GetValue());
    Mouse(m_ctrl->GetValueSegment(), wxEVT_LEFT_UP, wxPoint(30, 20));
    // Each step that changed the value raised one change; the move sideways
    // changed nothing and raised nothing.
    ASSERT_EQ(3u, m_raised.size());
    EXPECT_DOUBLE_EQ(52, m_raised[0].value);
    EXPECT_DOUBLE_EQ(47, m_raised[1].value);
    EXPECT_DOUBLE_EQ(50, m_raised[2].value);

    // A horizontal drag: right is up, left is down.
    m_raised.clear();
    Mouse(m_ctrl->GetValueSegment(), wxEVT_LEFT_DOWN, wxPoint(30, 20));
    Motion(wxPoint(14, 22));
    EXPECT_DOUBLE_EQ(47, m_ctrl->GetValue());
    Motion(wxPoint(14, 0)); // vertical movement no longer counts
    EXPECT_DOUBLE_EQ(47, m_ctrl->GetValue());
    Mouse(m_ctrl->GetValueSegment(), wxEVT_LEFT_UP, wxPoint(14, 0));
    EXPECT_EQ(1u, m_raised.size());
}

// A drag on the value is a gesture its owner can hold: the press, the end
// and the call-off each raise one drag event, the steps between them are
// changes marked as a drag's. Escape, the mouse lost and a motion that
// shows the button let go unseen call it off back to the press's value;
// the release after a call-off ends nothing, and motions after it step
// nothing.
TEST_F(CustomSpinTest, ADragIsAGestureThatEndsOrIsCalledOff)
{
    std::vector<std::pair<int, double>> phases;
    std::vector<bool> steps;
    m_frame->Bind(EVT_SPINCTRL_CUSTOM_DRAG,
                  [&](CSpinCtrlCustomEvent& event) { phases.emplace_back(event.GetAction(), event.GetValue()); });
    // The owner answers each change by showing its value.
    m_frame->Bind(EVT_SPINCTRL_CUSTOM, [&](CSpinCtrlCustomEvent& event) {
        steps.push_back(event.IsDragStep());
        m_ctrl->SetValue(event.GetValue());
        event.Skip();
    });
    m_ctrl->Configure(7, 0, 100, 1, false, 0);
    wxWindow* value = m_ctrl->GetValueSegment();
    using E = CSpinCtrlCustomEvent;
    auto escape = [&] {
        wxKeyEvent key(wxEVT_CHAR_HOOK);
        key.m_keyCode = WXK_ESCAPE;
        m_frame->GetEventHandler()->ProcessEvent(key);
    };
    auto lost = [&] {
        wxMouseCaptureLostEvent event(value->GetId());
        event.SetEventObject(value);
        value->GetEventHandler()->ProcessEvent(event);
    };
    auto letGoUnseen = [&] {
        wxMouseEvent event(wxEVT_MOTION);
        event.SetPosition(wxPoint(30, 0));
        event.SetEventObject(value);
        value->GetEventHandler()->ProcessEvent(event);
    };
    const struct {
        const char* name;
        std::function<void()> end;
        int phase;
        double value;
    } cases[] = {
        {"let go", [&] { Mouse(value, wxEVT_LEFT_UP, wxPoint(30, 8)); }, E::DRAG_END, 52},
        {"Escape", escape, E::DRAG_CALL_OFF, 50},
        {"mouse lost", lost, E::DRAG_CALL_OFF, 50},
        {"let go unseen", letGoUnseen, E::DRAG_CALL_OFF, 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_ctrl->SetValue(50);
        phases.clear();
        steps.clear();
        Mouse(value, wxEVT_LEFT_DOWN, wxPoint(30, 20));
        EXPECT_TRUE(m_ctrl->IsDragging());
        Motion(wxPoint(30, 8)); // two steps up
        c.end();
        EXPECT_FALSE(m_ctrl->IsDragging());
        EXPECT_DOUBLE_EQ(c.value, m_ctrl->GetValue());
        EXPECT_EQ(wxString(c.value == 50 ? "50" : "52"), m_ctrl->GetValueSegment()->GetLabel());
        Motion(wxPoint(30, 0));
        Mouse(value, wxEVT_LEFT_UP, wxPoint(30, 0));
        EXPECT_DOUBLE_EQ(c.value, m_ctrl->GetValue());
        const std::vector<std::pair<int, double>> expected = {{E::DRAG_PRESS, 50}, {c.phase, c.value}};
        EXPECT_EQ(phases, expected);
        EXPECT_EQ(steps, std::vector<bool>{true});
    }
    // A click on the plus is no drag.
    phases.clear();
    steps.clear();
    Click(m_ctrl->GetPlusSegment(), wxPoint(5, 5));
    EXPECT_TRUE(phases.empty());
    EXPECT_EQ(steps, std::vector<bool>{false});
}

TEST_F(CustomSpinTest, SegmentsDrawTheirSignsAndTheValue)
{
    m_ctrl->SetBackgroundColour(wxColour(42, 49, 54));
    const wxBitmap& plus = m_ctrl->GetPlusSegment()->RenderBuffer();
    const wxSize size = m_ctrl->GetPlusSegment()->GetSize();
    ASSERT_EQ(wxSize(24, 30), size);
    const int W = size.x - 1;
    const int H = size.y - 1;
    EXPECT_COLOUR(164, 175, 183, Pixel(plus, W / 2 + 1, H / 3));    // vertical bar: colour 3
    EXPECT_COLOUR(164, 175, 183, Pixel(plus, W / 3, H / 2 + 1));    // horizontal bar
    EXPECT_COLOUR(94, 102, 107, Pixel(plus, W / 2 + 1, H / 8 + 1)); // face: colour 2
    const wxBitmap& minus = m_ctrl->GetMinusSegment()->RenderBuffer();
    EXPECT_COLOUR(164, 175, 183, Pixel(minus, W / 2 + 2, H / 2 + 1));
    EXPECT_COLOUR(94, 102, 107, Pixel(minus, W / 2 + 2, H / 4)); // no vertical bar
    EXPECT_COLOUR(42, 49, 54, Pixel(minus, 0, 0));               // background outside the face
    const wxBitmap& value = m_ctrl->GetValueSegment()->RenderBuffer();
    EXPECT_COLOUR(42, 49, 54, Pixel(value, 36, 15)); // transparent when idle
    Mouse(m_ctrl->GetValueSegment(), wxEVT_ENTER_WINDOW);
    EXPECT_COLOUR(164, 175, 183, Pixel(m_ctrl->GetValueSegment()->RenderBuffer(), 3, 15)); // hover fill
    Mouse(m_ctrl->GetValueSegment(), wxEVT_LEAVE_WINDOW);

    // A disabled value stays readable on the page's background, in the grey
    // of the disabled segments (the disabled text colour is that background).
    m_ctrl->Configure(CSpinCtrlCustom::KIND_MS, 0, 40000, 5, true, 0);
    m_ctrl->SetValue(218);
    for (bool enabled : {true, false}) {
        m_ctrl->Enable(enabled);
        const wxImage drawn = m_ctrl->GetValueSegment()->RenderBuffer().ConvertToImage();
        std::map<std::string, int> inks; // text colours inside the frame
        for (int y = 4; y < drawn.GetHeight() - 4; ++y)
            for (int x = 4; x < drawn.GetWidth() - 4; ++x) {
                const wxColour c(drawn.GetRed(x, y), drawn.GetGreen(x, y), drawn.GetBlue(x, y));
                if (c != wxColour(42, 49, 54))
                    ++inks[c.GetAsString(wxC2S_HTML_SYNTAX).ToStdString()];
            }
        ASSERT_FALSE(inks.empty()) << (enabled ? "enabled" : "disabled") << ": the value is not drawn";
        const auto most = std::max_element(inks.begin(), inks.end(),
                                           [](const auto& a, const auto& b) { return a.second < b.second; });
        EXPECT_EQ(most->first, enabled ? "#D5E1E9" : "#5E666B");
    }
}
