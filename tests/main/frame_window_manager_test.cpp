// The main window's place and size from start to start under a real window
// manager (openbox, on the test's own display): a session in which the
// window was resized from outside, as a drag of its edge does, then starts
// while the window manager is slow (it is stopped and let go again and again
// while the window comes up, as on a busy machine), each asking the window
// for its relayout as the pages do. Every start shows the window at the size
// the user left, and saves that size and the place where the window's frame
// is. And a press that the window manager took (on the desktop, on the
// window's frame) let go over the drawn keyboard or the waveform leaves
// neither of them the mouse.
#include "frame_fixture.h"

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <wx/app.h>
#include <wx/config.h>
#include <wx/uiaction.h>

#include "app.h"
#include "app_settings.h"
#include "kestor/ui/application.h"
#include "keyboard_clicks.h"
#include "main_frame.h"
#include "panel/graph/pnl_wave_graph.h"
#include "project/project.h"
#include "tab/tab_simple.h"
#include "widgets/gui_style.h"
// After the project: the keyboard's headers need it whole.
#include "display_input.h"
#include "frame_start_support.h"

// Last: the Xlib headers define macros (Status, None, Bool).
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace FrameTest {

namespace {

// The openbox program on the path; empty: none.
std::filesystem::path FindOpenbox()
{
    int status = -1;
    std::string path = VeskTest::RunCommand("command -v openbox", &status);
    while (!path.empty() && std::isspace(static_cast<unsigned char>(path.back())))
        path.pop_back();
    return status == 0 ? std::filesystem::path(path) : std::filesystem::path();
}

// Openbox on the test's display, with a home of its own; stopped and let go
// again and again on request, as a window manager on a busy machine answers
// late.
class COpenbox {
public:
    explicit COpenbox(const std::filesystem::path& home) : m_display(static_cast<Display*>(wxGetDisplay()))
    {
        const std::filesystem::path program = FindOpenbox();
        if (program.empty() || !m_display)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            setenv("HOME", home.c_str(), 1);
            setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
            setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
            execl(program.c_str(), "openbox", static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~COpenbox()
    {
        m_slow = false;
        if (m_slowness.joinable())
            m_slowness.join();
        if (m_pid > 0) {
            kill(m_pid, SIGCONT);
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    COpenbox(const COpenbox&) = delete;
    COpenbox& operator=(const COpenbox&) = delete;

    // Openbox runs and manages the display's windows.
    bool Manages()
    {
        if (m_pid <= 0)
            return false;
        const Atom check = XInternAtom(m_display, "_NET_SUPPORTING_WM_CHECK", False);
        return WaitFor([&] {
            Atom type = 0;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            const bool found = XGetWindowProperty(m_display, DefaultRootWindow(m_display), check, 0, 1, False,
                                                  XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
                               count == 1;
            if (data)
                XFree(data);
            return found;
        });
    }
    // Stops and lets go openbox, a tenth of a second each time, for about
    // the seconds given (on a thread of its own, while the test goes on).
    void BeSlow(int seconds)
    {
        EndSlowness();
        m_slow = true;
        m_done = false;
        m_slowness = std::thread([this, seconds] {
            for (int i = 0; i < seconds * 10 && m_slow; ++i) {
                kill(m_pid, SIGSTOP);
                std::this_thread::sleep_for(std::chrono::milliseconds(90));
                kill(m_pid, SIGCONT);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            kill(m_pid, SIGCONT);
            m_done = true;
        });
    }
    // Waits for the slowness to end, letting the toolkit work meanwhile.
    void EndSlowness()
    {
        if (!m_slowness.joinable())
            return;
        while (!m_done) {
            wxYield();
            wxMilliSleep(5);
        }
        m_slowness.join();
    }
    // The outer corner of the window's frame on the screen: where the client
    // window lies less the frame's left and top edges.
    wxPoint FrameOrigin(Window client) const
    {
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(m_display, client, DefaultRootWindow(m_display), 0, 0, &x, &y, &child);
        const long* extents = nullptr;
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        long left = 0, top = 0;
        if (XGetWindowProperty(m_display, client, XInternAtom(m_display, "_NET_FRAME_EXTENTS", False), 0, 4, False,
                               XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
            count == 4) {
            extents = reinterpret_cast<const long*>(data);
            left = extents[0];
            top = extents[2];
        }
        if (data)
            XFree(data);
        return wxPoint(x - static_cast<int>(left), y - static_cast<int>(top));
    }

private:
    Display* m_display;
    pid_t m_pid = -1;
    std::atomic<bool> m_slow{false};
    std::atomic<bool> m_done{true};
    std::thread m_slowness;
};

class FrameUnderWindowManager : public CFrameTest {
protected:
    void SetUp() override
    {
        m_guard.Restore();
        if (FindOpenbox().empty())
            GTEST_SKIP() << "openbox is not installed: the window's geometry under a real window manager is not "
                            "checked (apt-get install openbox)";
        m_openbox = std::make_unique<COpenbox>(m_scratch.Path());
        ASSERT_TRUE(m_openbox->Manages()) << "openbox did not start on the test's display";
        // The application's geometry settings as the program's start sets them.
        m_app.OnInit();
        m_app.SetMinSize(CApp::ScaledFrameSize(1.0));
        m_app.SetDefaultSize(CApp::ScaledFrameSize(1.0));
        // The pages ask for a relayout when their controls change size; the
        // program's runs after a short while, here as soon as the toolkit is
        // idle again.
        SetAppRequestRelayoutHandler([this] {
            if (m_frame)
                m_frame->CallAfter([this] {
                    if (m_frame)
                        m_frame->Relayout();
                });
        });
        CFrameTest::SetUp();
    }
    void TearDown() override
    {
        SetAppRequestRelayoutHandler(nullptr);
        CFrameTest::TearDown();
        m_openbox.reset();
    }
    void PrepareFrame(CMainFrame& frame) override
    {
        frame.SetMinSize(m_app.GetMinSize());
        frame.SetMaxSize(m_app.GetMaxSize());
    }
    // The window shown and framed by the window manager.
    bool Framed()
    {
        return WaitFor([&] {
            return Frame().IsShownOnScreen() && Frame().m_netFrameExtentsTimerId == 0 &&
                   Frame().GetSize() != Frame().GetClientSize();
        });
    }
    // The exit command, which saves the geometry; the window goes.
    void Exit()
    {
        ASSERT_TRUE(Send("ID_MENUITEM_EXIT"));
        ASSERT_TRUE(wxPendingDelete.Member(&Frame()));
        // The toolkit remembers the frame for the windows this process makes
        // next; a new start of the program knows none. (It remembers the
        // frame of a window that is not maximised: another such window of
        // the same kind forgets it.)
        wxFrame unmaximised(nullptr, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                            Frame().GetWindowStyleFlag());
        unmaximised.GTKUpdateDecorSize(wxTopLevelWindowGTK::DecorSize());
        VeskTest::PumpPendingEvents();
        wxTheApp->ProcessIdle();
        m_frame = nullptr;
        m_host.frame = nullptr;
    }
    static wxPoint SavedPosition()
    {
        return wxPoint(static_cast<int>(wxConfigBase::Get()->ReadLong("/Window/PosX", -1)),
                       static_cast<int>(wxConfigBase::Get()->ReadLong("/Window/PosY", -1)));
    }
    static wxSize SavedSize()
    {
        return wxSize(static_cast<int>(wxConfigBase::Get()->ReadLong("/Window/SizeX", -1)),
                      static_cast<int>(wxConfigBase::Get()->ReadLong("/Window/SizeY", -1)));
    }

    std::unique_ptr<COpenbox> m_openbox;
    CAppInstanceGuard m_guard;
    Kestor::CApplication m_app{"Vesk Sample Editor", 430, 1580, 0};
};

TEST_F(FrameUnderWindowManager, TheWindowKeepsTheSizeAndPlaceAUserLeftFromStartToStart)
{
    // The first session: the window framed, then made larger and moved from
    // outside.
    ASSERT_TRUE(Framed());
    const wxSize frame = Frame().GetSize() - Frame().GetClientSize();
    const wxSize inside(1098, 735);
    const wxSize whole = inside + frame;
    // The window manager is asked for the client's new size, as for a drag
    // of the frame's edge.
    // A resize of the toolkit's own still on its way may land after ours, so
    // ours is asked again until the window has the size.
    auto* display = static_cast<Display*>(wxGetDisplay());
    const auto hasTheSize = [&] { return Frame().GetClientSize() == inside && Frame().GetSize() == whole; };
    const auto resize = [&] {
        bool resized = false;
        for (int attempt = 0; attempt < 10 && !resized; ++attempt) {
            XResizeWindow(display, XWindowOf(Frame()), static_cast<unsigned>(inside.x),
                          static_cast<unsigned>(inside.y));
            XFlush(display);
            resized = WaitFor(hasTheSize);
        }
        return resized;
    };
    ASSERT_TRUE(resize()) << Frame().GetClientSize().x << " x " << Frame().GetClientSize().y;
    // And moved, as a drag of its title bar does.
    XMoveWindow(display, XWindowOf(Frame()), 100, 60);
    XFlush(display);
    ASSERT_TRUE(WaitFor([&] { return m_openbox->FrameOrigin(XWindowOf(Frame())) == wxPoint(100, 60); }))
        << m_openbox->FrameOrigin(XWindowOf(Frame())).x << ","
        << m_openbox->FrameOrigin(XWindowOf(Frame())).y;
    VeskTest::PumpPendingEvents();
    // On a slow machine the toolkit's own first size may land even later,
    // over the user's: the user's is asked again, as a user would drag the
    // edge again, so that the session ends at the size the user left.
    if (!hasTheSize())
        ASSERT_TRUE(resize()) << Frame().GetClientSize().x << " x " << Frame().GetClientSize().y;
    const wxPoint place = m_openbox->FrameOrigin(XWindowOf(Frame()));
    Exit();
    EXPECT_EQ(SavedSize(), whole);
    EXPECT_EQ(SavedPosition(), place) << "saved " << SavedPosition().x << "," << SavedPosition().y << ", frame at "
                                      << place.x << "," << place.y;

    for (int start = 2; start <= 4; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        m_openbox->BeSlow(3);
        MakeFrame();
        EXPECT_TRUE(Framed());
        m_openbox->EndSlowness();
        // The window settles at the size it had; where it comes up is the
        // window manager's choice (openbox places a new window itself).
        EXPECT_TRUE(WaitFor([&] { return Frame().GetClientSize() == inside && Frame().GetSize() == whole; }))
            << "inside " << Frame().GetClientSize().x << " x " << Frame().GetClientSize().y;
        const wxPoint at = m_openbox->FrameOrigin(XWindowOf(Frame()));
        Exit();
        EXPECT_EQ(SavedSize(), whole) << "saved " << SavedSize().x << " x " << SavedSize().y;
        EXPECT_EQ(SavedPosition(), at) << "saved " << SavedPosition().x << "," << SavedPosition().y
                                       << ", the frame at " << at.x << "," << at.y;
    }
}

// A session in which the window, at the size it opens with or at a size and
// place of its own, was maximised (a double click on its title bar) and quit
// so: the next start shows it maximised, and a double click on its title bar
// gives it back the size it had before.
TEST_F(FrameUnderWindowManager, AWindowQuitMaximisedComesBackMaximisedAndGoesBackToItsSize)
{
    auto* display = static_cast<Display*>(wxGetDisplay());
    wxUIActionSimulator mouse;
    // The middle of the title bar, which openbox takes.
    const auto doubleClickTitleBar = [&] {
        const wxPoint origin = m_openbox->FrameOrigin(XWindowOf(Frame()));
        const int titleBar = Frame().ClientToScreen(wxPoint(0, 0)).y - origin.y;
        const wxPoint at = origin + wxPoint(Frame().GetSize().x / 2, titleBar / 2);
        mouse.MouseMove(at);
        if (!WaitFor([&] { return wxGetMousePosition() == at; }))
            ADD_FAILURE() << "the pointer did not reach the title bar at " << at.x << "," << at.y;
        mouse.MouseDblClick();
    };
    const auto state = [&] {
        return (Frame().IsMaximized() ? "maximised at " : "not maximised, at ") +
               std::to_string(Frame().GetSize().x) + " x " + std::to_string(Frame().GetSize().y);
    };
    const struct {
        const char* session;
        wxSize inside; // wxDefaultSize: as it opens
    } sessions[] = {{"the size it opens with", wxDefaultSize}, {"a size and place of its own", wxSize(1098, 735)}};
    for (const auto& session : sessions) {
        SCOPED_TRACE(session.session);
        if (!m_frame)
            MakeFrame();
        ASSERT_TRUE(Framed());
        ASSERT_TRUE(WaitFor([&] { return Frame().GetSize() == m_app.GetDefaultSize(); })) << state();
        if (session.inside != wxDefaultSize) {
            const wxSize whole = session.inside + Frame().GetSize() - Frame().GetClientSize();
            bool resized = false;
            for (int attempt = 0; attempt < 10 && !resized; ++attempt) {
                XResizeWindow(display, XWindowOf(Frame()), static_cast<unsigned>(session.inside.x),
                              static_cast<unsigned>(session.inside.y));
                XFlush(display);
                resized = WaitFor([&] { return Frame().GetSize() == whole; });
            }
            ASSERT_TRUE(resized) << state();
            XMoveWindow(display, XWindowOf(Frame()), 100, 60);
            XFlush(display);
            ASSERT_TRUE(WaitFor([&] { return m_openbox->FrameOrigin(XWindowOf(Frame())) == wxPoint(100, 60); }));
            VeskTest::PumpPendingEvents();
        }
        const wxSize whole = Frame().GetSize();
        const wxPoint place = m_openbox->FrameOrigin(XWindowOf(Frame()));
        doubleClickTitleBar();
        ASSERT_TRUE(WaitFor([&] { return Frame().IsMaximized() && Frame().GetSize().x > whole.x; })) << state();
        const wxSize maximised = Frame().GetSize();
        Exit();
        EXPECT_TRUE(wxConfigBase::Get()->ReadBool("/Window/IsMaximized", false));
        EXPECT_EQ(SavedSize(), whole) << "saved " << SavedSize().x << " x " << SavedSize().y;
        EXPECT_EQ(SavedPosition(), place) << "saved " << SavedPosition().x << "," << SavedPosition().y;

        MakeFrame();
        EXPECT_TRUE(Framed());
        EXPECT_TRUE(WaitFor([&] { return Frame().IsMaximized() && Frame().GetSize() == maximised; })) << state();
        doubleClickTitleBar();
        EXPECT_TRUE(WaitFor([&] { return !Frame().IsMaximized() && Frame().GetSize() == whole; })) << state();
        Exit();
        EXPECT_FALSE(wxConfigBase::Get()->ReadBool("/Window/IsMaximized", true));
        EXPECT_EQ(SavedSize(), whole) << "saved " << SavedSize().x << " x " << SavedSize().y;
    }
}

// A window that shows its menu bar (a layout without the simple page keeps
// it on the window, above the client area): the place that the exit saves
// is still that of the window's frame, not lower by the bar.
TEST_F(FrameUnderWindowManager, TheWindowWithItsMenuBarTellsThePlaceOfItsFrame)
{
    ASSERT_TRUE(Framed());
    wxMenuBar* bar = Frame().GetLayoutMenuBar();
    ASSERT_TRUE(bar);
    const int clientTop = Frame().ClientToScreen(wxPoint(0, 0)).y;
    Frame().SetMenuBar(bar);
    // The frame owns the bar while it shows it: it goes back off the window
    // however the test ends.
    struct SOff {
        CMainFrame& frame;
        ~SOff() { frame.SetMenuBar(nullptr); }
    } off{Frame()};
    ASSERT_TRUE(WaitFor([&] { return Frame().ClientToScreen(wxPoint(0, 0)).y > clientTop; }))
        << "the menu bar never showed above the client area";
    auto* display = static_cast<Display*>(wxGetDisplay());
    XMoveWindow(display, XWindowOf(Frame()), 120, 70);
    XFlush(display);
    ASSERT_TRUE(WaitFor([&] { return m_openbox->FrameOrigin(XWindowOf(Frame())) == wxPoint(120, 70); }));
    EXPECT_TRUE(WaitFor([&] { return Frame().GetFramePosition() == wxPoint(120, 70); }))
        << Frame().GetFramePosition().x << "," << Frame().GetFramePosition().y;
}

// The place of the last motion the window was handed, in its coordinates;
// (-1, -1) before any.
struct SLastMotion : wxEventFilter {
    explicit SLastMotion(wxWindow& window) : window(window) { wxEvtHandler::AddFilter(this); }
    ~SLastMotion() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& event) override
    {
        if (event.GetEventType() == wxEVT_MOTION && event.GetEventObject() == &window)
            at = static_cast<wxMouseEvent&>(event).GetPosition();
        return Event_Skip;
    }
    wxWindow& window;
    wxPoint at{-1, -1};
};

// A press on the desktop, or on the corner of the window's frame (a resize
// that the window's smallest size stops), let go over the drawn keyboard or
// the waveform: the window manager's grab takes the release, and the panel
// gets an enter that still says the button is held, then motions without it.
// No panel holds the mouse, no band follows the pointer, nothing changes, and
// the exit closes the window (a window destroyed while it holds the mouse
// fails the test on the toolkit's assertion).
TEST_F(FrameUnderWindowManager, APressLetGoOverThePanelsLeavesThemNoMouse)
{
    ASSERT_TRUE(Framed());
    m_settings->SetToolTipEnable(false);
    AddTones({48, 55, 60});
    Project().RefreshAll();
    Settle();
    VeskTest::PumpPendingEvents();
    CTabSimple* page = SimplePage();
    auto& keyboard = *dynamic_cast<CPnlKeyboard*>(page->wxWindow::FindWindow(XRCID("ID_CPNLKEYBOARD")));
    CPnlWavePlot& plot = *page->GetGraph(0)->GetPlot();
    // The window at the size it opens with, its panels laid out.
    ASSERT_TRUE(WaitFor([&] {
        return Frame().GetSize() == m_app.GetDefaultSize() && keyboard.IsShownOnScreen() &&
               keyboard.GetSize().x > 500 && !plot.IsEmpty();
    })) << Frame().GetSize().x
        << " x " << Frame().GetSize().y;
    const auto keyPoint = [&](int key) { return VeskTest::WhiteKeyPoint(keyboard.GetGeometry(), key); };
    const wxRect channel = plot.GetChannelRect(0);
    const wxPoint waveMiddle(channel.x + channel.width / 2, channel.y + channel.height / 2);

    const wxRect frame(m_openbox->FrameOrigin(XWindowOf(Frame())), Frame().GetSize());
    // The desktop right of the window, level with a point of a panel.
    const auto beside = [&](wxWindow& panel, const wxPoint& at) {
        return wxPoint(frame.GetRight() + 40, panel.ClientToScreen(at).y);
    };
    const wxPoint corner = frame.GetBottomRight() - wxPoint(2, 2);
    struct SRoad {
        const char* name;
        wxPoint press;
        wxWindow* panel;
        wxPoint over;
    };
    const SRoad roads[] = {
        {"desktop to keyboard", beside(keyboard, keyPoint(53)), &keyboard, keyPoint(53)},
        {"desktop to waveform", beside(plot, waveMiddle), &plot, waveMiddle},
        {"frame's corner to keyboard", corner, &keyboard, keyPoint(53)},
        {"frame's corner to waveform", corner, &plot, waveMiddle},
        {"frame's corner to keyboard again", corner, &keyboard, keyPoint(53)},
    };
    for (const SRoad& road : roads)
        ASSERT_TRUE(wxRect(wxGetDisplaySize()).Contains(road.press)) << road.name << ": off the screen";
    const auto selected = [&] {
        std::vector<int> keys;
        for (int key : {48, 55, 60})
            if (Project().IsKeySelected(key))
                keys.push_back(key);
        return keys;
    };
    const std::vector<int> before = selected();
    wxUIActionSimulator mouse;
    for (const SRoad& road : roads) {
        SCOPED_TRACE(road.name);
        mouse.MouseMove(road.press);
        ASSERT_TRUE(WaitFor([&] { return wxGetMousePosition() == road.press; }));
        mouse.MouseDown();
        const wxPoint over = road.panel->ClientToScreen(road.over);
        for (int i = 1; i <= 6; ++i) {
            const wxPoint step = road.press + (over - road.press) * i / 6;
            mouse.MouseMove(step);
            WaitFor([&] { return wxGetMousePosition() == step; });
        }
        mouse.MouseUp();
        // On across the panel with no button, until the panel has seen it.
        SLastMotion seen(*road.panel);
        const wxPoint on = road.over + wxPoint(120, -20);
        PointAt(*road.panel, road.over + wxPoint(60, -10));
        PointAt(*road.panel, on);
        EXPECT_TRUE(WaitFor([&] { return seen.at == on; })) << "the panel saw no motion";
        EXPECT_EQ(wxWindow::GetCapture(), nullptr) << "the mouse held after the release";
        EXPECT_FALSE(keyboard.IsDragging());
        EXPECT_FALSE(keyboard.GetGeometry().IsRubberBandShown()) << "a band follows the pointer";
        EXPECT_FALSE(plot.IsDragging());
        EXPECT_EQ(selected(), before);
    }
    Exit();
}

} // namespace

} // namespace FrameTest
