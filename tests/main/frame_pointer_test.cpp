// The mouse of the test's own display over the drawn keyboard and the
// waveform of the main window, over a project of three samples. A press made
// on a panel is held for it by the display until its release, wherever the
// pointer goes (the program takes no hold of its own, which would outlast a
// release it has not handled yet), and the gesture does what it did (a
// rubber band over the keys selects the zone it crosses, a zone dragged by
// its root key is copied when Alt comes down during the drag, a drag on the
// waveform pans it, let go outside the window too). A press made
// elsewhere takes no mouse: when it comes in with the button held, the band
// runs without it and ends with its release over the keyboard; when its
// release went to the window manager's grab (a press on the desktop or on the
// window's frame), the panel gets the events the toolkit then delivers (an
// enter that still says the button is held, then motions without it) and
// holds nothing, draws no band, selects nothing, and the window quits with
// Ctrl+Q without the toolkit's assertion (which fails the test).
#include "frame_fixture.h"

#include <wx/app.h>
#include <wx/uiaction.h>

#include "display_input.h"
#include "held_keys.h"
#include "keyboard/pnl_keyboard.h"
#include "keyboard_clicks.h"
#include "main_frame.h"
#include "panel/graph/pnl_wave_graph.h"
#include "panel/graph/pnl_wave_plot.h"
#include "project/manager/undo_history.h"
#include "project/project.h"
#include "tab/tab_simple.h"
#include "widgets/spin_ctrl_custom.h"
#include "widgets/widget_base.h"

namespace FrameTest {
namespace {

class FramePointer : public CFrameTest {
protected:
    void SetUp() override
    {
        CFrameTest::SetUp();
        AddTones({48, 55, 60});
        Project().RefreshAll();
        Settle();
        VeskTest::PumpPendingEvents();
        ASSERT_TRUE(ShowForKeys());
        m_page = SimplePage();
        CUndoHistory::Get()->Clear();
        CUndoHistory::Get()->Snapshot();
        // The pointer rests on the status text, away from both panels.
        PointAt(Status(), wxPoint(2, 2));
    }

    wxWindow* Control(const char* id) const { return m_page->wxWindow::FindWindow(XRCID(id)); }
    wxWindow& Status() const { return *Control("ID_TEXT_STATUS"); }
    CPnlKeyboard& Keyboard() const { return *dynamic_cast<CPnlKeyboard*>(Control("ID_CPNLKEYBOARD")); }
    CPnlWavePlot& Plot() const { return *m_page->GetGraph(0)->GetPlot(); }

    // A point low on the white key, and one at the key's middle in the zone
    // band: a band between them crosses the zone labels and key centres.
    wxPoint KeyPoint(int key) const { return VeskTest::WhiteKeyPoint(Keyboard().GetGeometry(), key); }
    wxPoint BandPoint(int key) const
    {
        const Kbd::SKeyMetrics& m = Keyboard().GetGeometry().GetMetrics();
        return wxPoint(Keyboard().GetGeometry().GetKeyCentre(key), m.headerHeight + m.zoneBandHeight / 2);
    }
    wxPoint WaveMiddle() const
    {
        const wxRect channel = Plot().GetChannelRect(0);
        return wxPoint(channel.x + channel.width / 2, channel.y + channel.height / 2);
    }

    // The zones selected now, of the three.
    std::vector<int> Selected()
    {
        std::vector<int> keys;
        for (int key : {48, 55, 60})
            if (Project().IsKeySelected(key))
                keys.push_back(key);
        return keys;
    }
    bool BandShown() const { return Keyboard().GetGeometry().IsRubberBandShown(); }

    // The left button of the display's mouse, down or up where the pointer is.
    static void Button(bool down)
    {
        wxUIActionSimulator mouse;
        down ? mouse.MouseDown() : mouse.MouseUp();
    }
    // The pointer moved over the window from one point to another in steps,
    // as a hand moves it.
    static void Slide(wxWindow& window, const wxPoint& from, const wxPoint& to)
    {
        for (int i = 1; i <= 4; ++i)
            PointAt(window, from + (to - from) * i / 4);
    }

    // A mouse event as the toolkit hands it to the panel.
    static void Deliver(wxWindow& panel, wxEventType type, const wxPoint& at, bool leftHeld)
    {
        wxMouseEvent event(type);
        event.SetPosition(at);
        event.SetEventObject(&panel);
        event.SetId(panel.GetId());
        event.m_leftDown = leftHeld;
        panel.GetEventHandler()->ProcessEvent(event);
        VeskTest::PumpPendingEvents();
    }

    // Ctrl+Q: the window closes (the question about the changes answered
    // with No) and goes.
    void Quit()
    {
        CMainFrame* frame = m_frame;
        bool gone = false;
        frame->Bind(wxEVT_DESTROY, [&](wxWindowDestroyEvent& event) {
            gone = gone || event.GetEventObject() == frame;
            event.Skip();
        });
        ASSERT_TRUE(PressKey(Status(), wxPoint(2, 2), 'q', wxMOD_CONTROL,
                             [&] { return gone || wxPendingDelete.Member(frame); }));
        VeskTest::PumpPendingEvents();
        wxTheApp->ProcessIdle();
        m_frame = nullptr;
        m_host.frame = nullptr;
    }

    CTabSimple* m_page = nullptr;
};

// A press on the keyboard is the keyboard's until its release: the band it
// draws selects the zone it crosses, and a zone dragged by its root key is
// copied to the key it is let go on when Alt comes down during the drag (the
// window tells the keyboard of the key with a motion that carries the button
// as it is). A press on the waveform pans it, and its release outside the
// window ends the pan. The program holds the mouse for none of them.
TEST_F(FramePointer, APressOnAPanelIsItsUntilItsRelease)
{
    ASSERT_EQ(Selected(), std::vector<int>{60});
    PointAt(Keyboard(), KeyPoint(53));
    Button(true);
    ASSERT_TRUE(WaitFor([&] { return Keyboard().IsDragging(); }));
    EXPECT_EQ(wxWindow::GetCapture(), nullptr);
    Slide(Keyboard(), KeyPoint(53), BandPoint(57));
    ASSERT_TRUE(WaitFor([&] { return BandShown(); }));
    Button(false);
    EXPECT_TRUE(WaitFor([&] { return wxWindow::GetCapture() == nullptr && !Keyboard().IsDragging(); }));
    EXPECT_TRUE(WaitFor([&] { return Selected() == std::vector<int>{55}; }))
        << ::testing::PrintToString(Selected());
    EXPECT_FALSE(BandShown());
    ASSERT_EQ(Project().GetFocusedZone()->GetRootKey(), 55);

    PointAt(Keyboard(), KeyPoint(55));
    Button(true);
    ASSERT_TRUE(WaitFor([&] { return Keyboard().IsDragging(); }));
    Slide(Keyboard(), KeyPoint(55), KeyPoint(57));
    {
        VeskTest::CHeldKeys alt(CModifierKeys::ALT);
        EXPECT_TRUE(WaitFor([&] { return Keyboard().GetFeedback().previewOp == Kbd::kOpCopy; }));
        EXPECT_TRUE(Keyboard().IsDragging());
        Button(false);
        EXPECT_TRUE(WaitFor([&] { return Project().GetZoneByRootKey(57) != nullptr; }));
    }
    EXPECT_NE(Project().GetZoneByRootKey(55), nullptr);
    EXPECT_EQ(wxWindow::GetCapture(), nullptr);

    int start = 0, end = 0;
    Plot().GetVisibleRange(start, end);
    const wxPoint middle = WaveMiddle();
    PointAt(Plot(), middle);
    Button(true);
    ASSERT_TRUE(WaitFor([&] { return Plot().GetDragMode() == CPnlWavePlot::DRAG_SCROLL; }));
    // To the left, and on down out of the window, where the button is let go.
    const wxPoint left = middle - wxPoint(200, 0);
    const wxPoint below = Plot().ScreenToClient(
        wxPoint(Plot().ClientToScreen(left).x, Frame().GetScreenRect().GetBottom() + 40));
    Slide(Plot(), middle, left);
    Slide(Plot(), left, below);
    ASSERT_EQ(wxGetMousePosition(), Plot().ClientToScreen(below));
    EXPECT_TRUE(Plot().IsDragging());
    Button(false);
    EXPECT_TRUE(WaitFor([&] { return wxWindow::GetCapture() == nullptr && !Plot().IsDragging(); }));
    int pannedStart = 0, pannedEnd = 0;
    Plot().GetVisibleRange(pannedStart, pannedEnd);
    EXPECT_GT(pannedStart, start);
    Quit();
}

// A press on TUNE + that slides off the button and back before its release
// is one click (the press goes on while its button is held), and so is one
// let go off the button. The button's repeat, which steps once the press
// has been held past its delay, is no part of the gesture: it is held back
// (its timer's turns are taken before the button sees them), so the slide
// may take as long as a busy machine makes it take.
TEST_F(FramePointer, APressSlidOffAButtonIsOneClickWhereverItIsLetGo)
{
    auto* tune = dynamic_cast<CSpinCtrlCustom*>(Control("ID_SPIN_SIMPLE_DETUNE"));
    ASSERT_NE(tune, nullptr);
    CWidgetBase& plus = *tune->GetPlusSegment();
    const wxPoint centre(plus.GetClientSize().x / 2, plus.GetClientSize().y / 2);
    const wxPoint off(centre.x, -30);
    int enters = 0;
    const auto entered = [&](wxMouseEvent& event) {
        ++enters;
        event.Skip();
    };
    plus.Bind(wxEVT_ENTER_WINDOW, entered);
    const auto holdRepeat = [&](wxTimerEvent& event) {
        if (event.GetId() != plus.GetRepeatTimer().GetId())
            event.Skip();
    };
    plus.Bind(wxEVT_TIMER, holdRepeat);
    const auto detune = [&] {
        return Project().GetFocusedStroke()->GetParam(Project::StrokeParam::kDetune).GetNumber();
    };
    for (bool back : {true, false}) {
        SCOPED_TRACE(back ? "back on the button" : "off the button");
        const double before = detune();
        PointAt(plus, centre);
        Button(true);
        ASSERT_TRUE(WaitFor([&] { return plus.IsPressed(); }));
        Slide(plus, centre, off);
        ASSERT_TRUE(WaitFor([&] { return !plus.IsHovered(); }));
        if (back) {
            const int before = enters;
            Slide(plus, off, centre);
            ASSERT_TRUE(WaitFor([&] { return enters > before; }));
        }
        EXPECT_EQ(detune(), before) << "the press stepped before its release";
        Button(false);
        // The release handled: the press is over, and it made one step.
        ASSERT_TRUE(WaitFor([&] { return !plus.IsPressed(); })) << "the release did not end the press";
        EXPECT_EQ(detune(), before + 1);
        VeskTest::PumpPendingEvents();
        EXPECT_EQ(detune(), before + 1);
    }
    plus.Unbind(wxEVT_TIMER, holdRepeat);
    plus.Unbind(wxEVT_ENTER_WINDOW, entered);
}

// A press made outside the window that comes in over the keyboard with the
// button held draws a band there without taking the mouse; its release over
// the keyboard selects what the band crosses.
TEST_F(FramePointer, ABandThatCameInWithTheButtonHeldEndsWithItsRelease)
{
    // Below the window, under the key.
    const wxPoint outside(Keyboard().ClientToScreen(KeyPoint(53)).x,
                          Frame().GetScreenRect().GetBottom() + 40);
    wxUIActionSimulator().MouseMove(outside);
    ASSERT_TRUE(WaitFor([&] { return wxGetMousePosition() == outside; }));
    Button(true);
    Slide(Keyboard(), Keyboard().ScreenToClient(outside), KeyPoint(53));
    ASSERT_TRUE(WaitFor([&] { return Keyboard().IsDragging(); }));
    EXPECT_EQ(wxWindow::GetCapture(), nullptr);
    Slide(Keyboard(), KeyPoint(53), BandPoint(57));
    EXPECT_TRUE(WaitFor([&] { return BandShown(); }));
    Button(false);
    EXPECT_TRUE(WaitFor([&] { return !Keyboard().IsDragging(); }));
    EXPECT_TRUE(WaitFor([&] { return Selected() == std::vector<int>{55}; }));
    EXPECT_FALSE(BandShown());
    EXPECT_EQ(wxWindow::GetCapture(), nullptr);
    Quit();
}

// A press whose release the window manager's grab took (made on the desktop,
// or on the window's frame to resize it), let go over a panel: the panel gets
// an enter that still says the button is held, then motions without it. It
// takes no mouse, draws no band and changes nothing; the window quits.
TEST_F(FramePointer, APressLetGoElsewhereLeavesThePanelsNoMouse)
{
    struct SRoad {
        const char* name;
        bool keyboard;
    };
    for (const SRoad& road : {SRoad{"keyboard", true}, SRoad{"waveform", false}}) {
        SCOPED_TRACE(road.name);
        wxWindow& panel = road.keyboard ? static_cast<wxWindow&>(Keyboard()) : Plot();
        const wxPoint in = road.keyboard ? KeyPoint(53) : WaveMiddle();
        const wxPoint on = road.keyboard ? BandPoint(57) : WaveMiddle() + wxPoint(150, 0);
        const std::vector<int> selected = Selected();
        int start = 0, end = 0;
        Plot().GetVisibleRange(start, end);
        Deliver(panel, wxEVT_ENTER_WINDOW, in, true);
        EXPECT_EQ(wxWindow::GetCapture(), nullptr) << "the mouse taken on an enter";
        for (int i = 1; i <= 4; ++i)
            Deliver(panel, wxEVT_MOTION, in + (on - in) * i / 4, false);
        EXPECT_EQ(wxWindow::GetCapture(), nullptr) << "the mouse held after the release";
        EXPECT_FALSE(Keyboard().IsDragging());
        EXPECT_FALSE(BandShown()) << "a band follows the pointer";
        EXPECT_FALSE(Kbd::CEngine::Get()->IsPreviewing());
        EXPECT_FALSE(Plot().IsDragging());
        Deliver(panel, wxEVT_LEAVE_WINDOW, on, false);
        EXPECT_EQ(Selected(), selected);
        int nowStart = 0, nowEnd = 0;
        Plot().GetVisibleRange(nowStart, nowEnd);
        EXPECT_EQ(nowStart, start);
        EXPECT_FALSE(CUndoHistory::Get()->CanUndo());
    }
    // Ctrl+Q: a window that held the mouse would stop the quit on the
    // toolkit's assertion.
    Quit();
}

} // namespace
} // namespace FrameTest
