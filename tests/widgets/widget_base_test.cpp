/*
 * Sends synthetic mouse and timer events to a probe widget and checks the press, hover, repeat and
 * flash behaviour it gets from CWidgetBase, then its painting and setters. A press captures the
 * mouse, and the release sends wxEVT_BUTTON, which travels up to the frame and is recorded there.
 * With auto-repeat on, timer ticks send more of them while the press lasts; hiding the widget,
 * losing the capture or missing the release ends the press without one. The tests count events
 * without pumping a queue, so the button event has to be delivered before the handler returns.
 */
#include "widget_fixture.h"

#include "widgets/button.h"

#include <wx/sizer.h>

namespace {

// Makes the protected hooks of CWidgetBase observable: the overrides log or count their calls and
// do not call the base, and allowClick is the answer that ClickAction gives.
class CProbeWidget : public CWidgetBase {
public:
    using CWidgetBase::CWidgetBase;
    std::vector<std::pair<wxPoint, wxPoint>> drags;
    int leftUps = 0;
    int enters = 0;
    int leaves = 0;
    bool allowClick = true;

protected:
    void OnDrag(const wxPoint& press, const wxPoint& now) override { drags.push_back({press, now}); }
    void OnLeftUp() override { ++leftUps; }
    void OnEnter() override { ++enters; }
    void OnLeave() override { ++leaves; }
    bool ClickAction() override { return allowClick; }
};

} // namespace

class WidgetBaseTest : public WidgetTest {
protected:
    void SetUp() override
    {
        // m_frame must exist before the next lines, as it is the widget's parent and the place
        // where events are recorded.
        WidgetTest::SetUp();
        m_widget = new CProbeWidget(m_frame, 4711, wxPoint(10, 10), wxSize(60, 30));
        Record(wxEVT_BUTTON);
    }
    CProbeWidget* m_widget = nullptr;
};

TEST_F(WidgetBaseTest, ClickSendsOneButtonEventWithTheWindowIdOnRelease)
{
    int updates = 0;
    SetAppUpdateUIHandler([&] { ++updates; });
    Mouse(m_widget, wxEVT_LEFT_DOWN);
    EXPECT_TRUE(m_widget->IsPressed());
    EXPECT_EQ(CWidgetBase::STATE_PRESSED, m_widget->GetState());
    // The capture is what lets the widget hear of a release outside its own area, so it has to
    // last from press to release.
    EXPECT_EQ(m_widget, wxWindow::GetCapture());
    EXPECT_EQ(0, Count(wxEVT_BUTTON));
    Mouse(m_widget, wxEVT_LEFT_UP);
    ASSERT_EQ(1u, m_events.size());
    EXPECT_EQ(4711, m_events[0].id);
    EXPECT_FALSE(m_widget->IsPressed());
    EXPECT_EQ(nullptr, wxWindow::GetCapture());
    // One completed click runs the application's update handler once.
    EXPECT_EQ(1, updates);
    EXPECT_EQ(1, m_widget->leftUps);

    // A release without a press sends nothing.
    Mouse(m_widget, wxEVT_LEFT_UP);
    EXPECT_EQ(1, Count(wxEVT_BUTTON));
    EXPECT_EQ(1, m_widget->leftUps);

    // A double-click gives two presses and two releases: two events.
    Mouse(m_widget, wxEVT_LEFT_DOWN);
    Mouse(m_widget, wxEVT_LEFT_UP);
    Mouse(m_widget, wxEVT_LEFT_DCLICK);
    Mouse(m_widget, wxEVT_LEFT_UP);
    EXPECT_EQ(3, Count(wxEVT_BUTTON));

    // ClickAction can refuse the event.
    m_widget->allowClick = false;
    // The press and release are handled as before, but the count stays at 3.
    Click(m_widget);
    EXPECT_EQ(3, Count(wxEVT_BUTTON));
}

TEST_F(WidgetBaseTest, DisabledWidgetSendsNothingButReleaseClearsPressed)
{
    // Mouse hands events straight to the handler, so the toolkit does not filter them for a
    // disabled window and the widget has to refuse them itself. The disabled state also takes
    // precedence over the pressed one.
    m_widget->Disable();
    EXPECT_EQ(CWidgetBase::STATE_DISABLED, m_widget->GetState());
    Mouse(m_widget, wxEVT_LEFT_DOWN);
    EXPECT_EQ(CWidgetBase::STATE_DISABLED, m_widget->GetState());
    Mouse(m_widget, wxEVT_LEFT_UP);
    EXPECT_FALSE(m_widget->IsPressed());
    EXPECT_EQ(0, Count(wxEVT_BUTTON));
}

TEST_F(WidgetBaseTest, DragKeepsTheFirstPressPointAndReleaseOutsideStillClicks)
{
    Mouse(m_widget, wxEVT_LEFT_DOWN, wxPoint(5, 5));
    Mouse(m_widget, wxEVT_MOTION, wxPoint(5, 5)); // no move: no drag
    Mouse(m_widget, wxEVT_MOTION, wxPoint(20, 8));
    // The widget is 60 x 30, so this point and the next lie outside it. The button is still held,
    // so the leave counts as a drag step and does not end the press.
    Mouse(m_widget, wxEVT_LEAVE_WINDOW, wxPoint(80, 8));
    Mouse(m_widget, wxEVT_MOTION, wxPoint(90, 40));
    Mouse(m_widget, wxEVT_LEFT_UP, wxPoint(90, 40));
    EXPECT_EQ(1, Count(wxEVT_BUTTON));
    ASSERT_EQ(3u, m_widget->drags.size()); // two motions and the leave, not the release
    for (const auto& drag : m_widget->drags)
        EXPECT_EQ(wxPoint(5, 5), drag.first);
    EXPECT_EQ(wxPoint(90, 40), m_widget->drags.back().second);
}

// A press whose release went where the widget did not see it (a motion or a
// leave comes with no button held) ends there without a click, and lets the
// mouse go.
TEST_F(WidgetBaseTest, APressLetGoElsewhereEndsWithoutAClick)
{
    for (const wxEventType end : {wxEVT_MOTION, wxEVT_LEAVE_WINDOW}) {
        Mouse(m_widget, wxEVT_LEFT_DOWN);
        EXPECT_EQ(m_widget, wxWindow::GetCapture());
        Mouse(m_widget, wxEVT_MOTION, wxPoint(20, 8)); // held: a drag
        EXPECT_TRUE(m_widget->IsPressed());
        // Mouse copies this flag into m_leftDown, so the next event reports no button held. That
        // is how the widget can tell that it missed the release.
        LeftHeld() = false; // let go elsewhere
        Mouse(m_widget, end, wxPoint(30, 8));
        EXPECT_FALSE(m_widget->IsPressed());
        EXPECT_EQ(nullptr, wxWindow::GetCapture());
        EXPECT_EQ(0, Count(wxEVT_BUTTON));
        // The one drag is the held motion; the event that ends the press adds none, even when it
        // is a motion to a new point. The log is cleared so that the second pass starts from zero.
        EXPECT_EQ(1u, m_widget->drags.size());
        m_widget->drags.clear();
    }
}

TEST_F(WidgetBaseTest, HoverFollowsEnterAndLeaveUnlessCaptured)
{
    Mouse(m_widget, wxEVT_ENTER_WINDOW);
    EXPECT_EQ(CWidgetBase::STATE_HOVER, m_widget->GetState());
    Mouse(m_widget, wxEVT_LEAVE_WINDOW);
    EXPECT_EQ(CWidgetBase::STATE_NORMAL, m_widget->GetState());
    Mouse(m_widget, wxEVT_LEFT_DOWN);
    Mouse(m_widget, wxEVT_ENTER_WINDOW); // captured: stays pressed
    EXPECT_EQ(CWidgetBase::STATE_PRESSED, m_widget->GetState());
    Mouse(m_widget, wxEVT_LEFT_UP);
    // OnEnter runs for the captured enter too, although the visible state did not change.
    EXPECT_EQ(2, m_widget->enters);
    EXPECT_EQ(1, m_widget->leaves);
}

TEST_F(WidgetBaseTest, AutoRepeatTicksFollowTheScheduleAndReleaseAddsOneClick)
{
    Mouse(m_widget, wxEVT_LEFT_DOWN);
    EXPECT_FALSE(m_widget->GetRepeatTimer().IsRunning()); // off by default
    Mouse(m_widget, wxEVT_LEFT_UP);
    // Drops the plain click above so that the count below covers the repeating press alone.
    m_events.clear();

    m_widget->SetAutoRepeat(true);
    Mouse(m_widget, wxEVT_LEFT_DOWN);
    EXPECT_TRUE(m_widget->GetRepeatTimer().IsRunning());
    EXPECT_EQ(750, m_widget->GetRepeatTimer().GetInterval());
    // Held for 900 ms: ticks at 750 and 850, then the release.
    Tick(m_widget, m_widget->GetRepeatTimer());
    // The fixture's Tick stops the timer before delivering the event, so this interval is the one
    // the widget set while handling the tick.
    EXPECT_EQ(100, m_widget->GetRepeatTimer().GetInterval());
    Tick(m_widget, m_widget->GetRepeatTimer());
    Mouse(m_widget, wxEVT_LEFT_UP);
    // Two ticks and the release make three events: the release still clicks after repeats.
    EXPECT_EQ(3, Count(wxEVT_BUTTON));
    EXPECT_FALSE(m_widget->GetRepeatTimer().IsRunning());

    // The spacing shortens after 10, 30 and 50 ticks.
    Mouse(m_widget, wxEVT_LEFT_DOWN);
    std::vector<int> intervals;
    // intervals[n] holds the wait set after tick n + 1. Each stage halves the one before, rounded
    // down: 100, 50, 25, 12. The checks sit on both sides of each change.
    for (int tick = 1; tick <= 52; ++tick) {
        Tick(m_widget, m_widget->GetRepeatTimer());
        intervals.push_back(m_widget->GetRepeatTimer().GetInterval());
    }
    EXPECT_EQ(100, intervals[9]); // after tick 10
    EXPECT_EQ(50, intervals[10]); // after tick 11
    EXPECT_EQ(50, intervals[29]); // tick 30
    EXPECT_EQ(25, intervals[30]); // tick 31
    EXPECT_EQ(25, intervals[49]); // tick 50
    EXPECT_EQ(12, intervals[50]); // tick 51
    // The count starts afresh with each press; with the two ticks of the press before, it would be
    // 54.
    EXPECT_EQ(52, m_widget->GetRepeatCount());
}

TEST_F(WidgetBaseTest, HidingOrLosingCaptureEndsThePressWithoutEvent)
{
    m_widget->SetAutoRepeat(true);
    Mouse(m_widget, wxEVT_ENTER_WINDOW);
    Mouse(m_widget, wxEVT_LEFT_DOWN);
    // No leave event is sent here, so hiding has to clear the hover itself and call OnLeave,
    // besides stopping the timer and freeing the mouse.
    m_widget->Hide();
    EXPECT_FALSE(m_widget->IsPressed());
    EXPECT_FALSE(m_widget->IsHovered());
    EXPECT_FALSE(m_widget->GetRepeatTimer().IsRunning());
    EXPECT_EQ(1, m_widget->leaves);
    EXPECT_EQ(nullptr, wxWindow::GetCapture());
    Mouse(m_widget, wxEVT_LEFT_UP);
    EXPECT_EQ(0, Count(wxEVT_BUTTON));

    m_widget->Show();
    Mouse(m_widget, wxEVT_LEFT_DOWN);
    wxMouseCaptureLostEvent lost(m_widget->GetId());
    // The capture is given up first because it is already gone when a real capture-lost event
    // arrives. The handler must cope with that: wxWidgets asserts if ReleaseMouse is called by a
    // window without the capture.
    m_widget->ReleaseMouse();
    m_widget->GetEventHandler()->ProcessEvent(lost);
    EXPECT_FALSE(m_widget->IsPressed());
    EXPECT_FALSE(m_widget->GetRepeatTimer().IsRunning());
    Mouse(m_widget, wxEVT_LEFT_UP);
    EXPECT_EQ(0, Count(wxEVT_BUTTON));
}

TEST_F(WidgetBaseTest, FlashShowsThePressedLookForAMomentWithoutEvent)
{
    // Hovering first shows that the end of a flash returns to the state that applies, not simply
    // to normal.
    Mouse(m_widget, wxEVT_ENTER_WINDOW);
    m_widget->Flash();
    EXPECT_EQ(CWidgetBase::STATE_PRESSED, m_widget->GetState());
    EXPECT_TRUE(m_widget->GetFlashTimer().IsRunning());
    EXPECT_EQ(250, m_widget->GetFlashTimer().GetInterval());
    Tick(m_widget, m_widget->GetFlashTimer());
    EXPECT_EQ(CWidgetBase::STATE_HOVER, m_widget->GetState());
    EXPECT_EQ(0, Count(wxEVT_BUTTON));
}

TEST_F(WidgetBaseTest, PaintsFrameAndBackgroundFromTheColourSets)
{
    const wxBitmap& buffer = m_widget->RenderBuffer();
    ASSERT_EQ(60, buffer.GetWidth());
    ASSERT_EQ(30, buffer.GetHeight());
    EXPECT_COLOUR(241, 241, 241, Pixel(buffer, 30, 15)); // inside: colour 0
    // Both samples are taken at mid-width, away from the rounded corners.
    EXPECT_COLOUR(164, 175, 183, Pixel(buffer, 30, 0));  // frame: colour 3 of the normal set

    // A set background colour is colour 0 of every state.
    m_widget->SetBackgroundColour(wxColour(10, 20, 30));
    Mouse(m_widget, wxEVT_ENTER_WINDOW);
    EXPECT_COLOUR(10, 20, 30, Pixel(m_widget->RenderBuffer(), 30, 15));
    EXPECT_COLOUR(94, 102, 107, Pixel(m_widget->RenderBuffer(), 30, 0)); // hover frame: colour 3 = role 56
    Mouse(m_widget, wxEVT_LEAVE_WINDOW);

    // A bitmap of zero size is not valid in wxWidgets, so the buffer keeps at least one pixel each
    // way.
    m_widget->SetSize(0, 0);
    const wxBitmap& tiny = m_widget->RenderBuffer();
    EXPECT_EQ(1, tiny.GetWidth());
    EXPECT_EQ(1, tiny.GetHeight());
}

TEST_F(WidgetBaseTest, FontColourAndCursorSettersReachTheWidget)
{
    EXPECT_EQ(CGuiStyle::Get()->GetFont(2), m_widget->GetWidgetFont());
    m_widget->SetFont(CGuiStyle::Get()->GetFont(4));
    EXPECT_EQ(CGuiStyle::Get()->GetFont(4), m_widget->GetWidgetFont());
    m_widget->SetColour(wxColour(1, 2, 3));
    // SetColour replaces entry 2 of set 0; set 1 keeps its own value.
    EXPECT_COLOUR(1, 2, 3, m_widget->GetColourSet(0)[2]);
    EXPECT_COLOUR(164, 175, 183, m_widget->GetColourSet(1)[2]);
    m_widget->SetCursorSlot(7);
    EXPECT_TRUE(m_widget->GetCursor().IsOk());
    EXPECT_DOUBLE_EQ(5.0, m_widget->GetCornerRadius());
}
