// The main window's size from start to start under a window manager that
// puts its frame around the window only after the window shows (as a busy
// one does when it answers the toolkit's question for the frame too late).
// Each start makes the frame as the program does, with the application's
// geometry settings, and ends with the exit command, which saves them. The
// test plays the window manager on its own display: it announces itself on
// the root window and sets the frame's extents on the window.
#include "frame_fixture.h"


#include <wx/app.h>
#include <wx/config.h>

#include "app.h"
#include "kestor/ui/application.h"
#include "main_frame.h"
#include "project/project.h"
// After the project: the keyboard's headers need it whole.
#include "display_input.h"
#include "frame_start_support.h"

// Last: the Xlib headers define macros (Status, None, Bool).
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace FrameTest {

namespace {

// A window manager that says it tells windows the size of their frame, never
// answers in time, and puts its frame around a window when told.
class CLateWindowManager {
public:
    CLateWindowManager() : m_display(static_cast<Display*>(wxGetDisplay()))
    {
        if (!m_display)
            return;
        const Window root = DefaultRootWindow(m_display);
        m_check = XCreateSimpleWindow(m_display, root, -10, -10, 1, 1, 0, 0, 0);
        const Atom check = XInternAtom(m_display, "_NET_SUPPORTING_WM_CHECK", False);
        const Atom supported[] = {XInternAtom(m_display, "_NET_REQUEST_FRAME_EXTENTS", False),
                                  XInternAtom(m_display, "_NET_FRAME_EXTENTS", False)};
        XChangeProperty(m_display, m_check, check, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&m_check), 1);
        XChangeProperty(m_display, root, check, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&m_check), 1);
        XChangeProperty(m_display, root, XInternAtom(m_display, "_NET_SUPPORTED", False), XA_ATOM, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(supported), 2);
        XSync(m_display, False);
    }
    ~CLateWindowManager()
    {
        if (!m_display)
            return;
        const Window root = DefaultRootWindow(m_display);
        XDeleteProperty(m_display, root, XInternAtom(m_display, "_NET_SUPPORTED", False));
        XDeleteProperty(m_display, root, XInternAtom(m_display, "_NET_SUPPORTING_WM_CHECK", False));
        XDestroyWindow(m_display, m_check);
        XSync(m_display, False);
    }
    CLateWindowManager(const CLateWindowManager&) = delete;
    CLateWindowManager& operator=(const CLateWindowManager&) = delete;

    bool IsRunning() const { return m_display && m_check; }
    // The frame's left, right, top and bottom edges, in pixels.
    void Frame(Window window, long left, long right, long top, long bottom)
    {
        const long extents[] = {left, right, top, bottom};
        XChangeProperty(m_display, window, XInternAtom(m_display, "_NET_FRAME_EXTENTS", False), XA_CARDINAL,
                        32, PropModeReplace, reinterpret_cast<const unsigned char*>(extents), 4);
        XSync(m_display, False);
    }

private:
    Display* m_display;
    Window m_check = 0;
};

class FrameGeometry : public CFrameTest {
protected:
    void SetUp() override
    {
        m_guard.Restore();
        ASSERT_TRUE(m_windowManager.IsRunning());
        // The application's geometry settings as the program's start sets them.
        m_app.OnInit();
        m_app.SetMinSize(CApp::ScaledFrameSize(1.0));
        m_app.SetDefaultSize(CApp::ScaledFrameSize(1.0));
        CFrameTest::SetUp();
    }
    void PrepareFrame(CMainFrame& frame) override
    {
        frame.SetMinSize(m_app.GetMinSize());
        frame.SetMaxSize(m_app.GetMaxSize());
    }

    CLateWindowManager m_windowManager;
    CAppInstanceGuard m_guard;
    Kestor::CApplication m_app{"Vesk Sample Editor", 430, 1580, 0};
};

TEST_F(FrameGeometry, TheWindowKeepsItsSizeFromStartToStartWhenTheWindowManagerFramesItLate)
{
    // The whole window, frame included, and its inside with a frame of 1 + 1
    // pixels across and 20 + 5 down.
    const wxSize whole(1024, 720);
    const wxSize inside(1022, 695);
    for (int start = 1; start <= 3; ++start) {
        if (start > 1)
            MakeFrame();
        // The toolkit waits a while for the window manager's answer, then
        // shows the window without a frame; only then the frame comes.
        ASSERT_TRUE(WaitFor([&] { return Frame().IsShown() && Frame().m_netFrameExtentsTimerId == 0; }))
            << "start " << start;
        const Window window = XWindowOf(Frame());
        ASSERT_NE(window, 0u);
        m_windowManager.Frame(window, 1, 1, 20, 5);
        ASSERT_TRUE(WaitFor([&] { return Frame().GetSize() != Frame().GetClientSize(); }))
            << "start " << start << ": the frame did not arrive";
        EXPECT_TRUE(WaitFor([&] { return Frame().GetSize() == whole && Frame().GetClientSize() == inside; }))
            << "start " << start << ": the window is " << Frame().GetSize().x << " x " << Frame().GetSize().y
            << ", inside " << Frame().GetClientSize().x << " x " << Frame().GetClientSize().y;
        EXPECT_EQ(Frame().GetMinSize(), whole) << "start " << start;

        // The exit command saves the geometry; nothing to save, so the window goes.
        ASSERT_TRUE(Send("ID_MENUITEM_EXIT"));
        ASSERT_TRUE(wxPendingDelete.Member(&Frame()));
        EXPECT_EQ(wxConfigBase::Get()->ReadLong("/Window/SizeX", 0), whole.x) << "start " << start;
        EXPECT_EQ(wxConfigBase::Get()->ReadLong("/Window/SizeY", 0), whole.y) << "start " << start;
        // The toolkit remembers the frame for the windows this process makes
        // next; a new start of the program knows no frame.
        Frame().GTKUpdateDecorSize(wxTopLevelWindowGTK::DecorSize());
        VeskTest::PumpPendingEvents();
        wxTheApp->ProcessIdle();
        m_frame = nullptr;
        m_host.frame = nullptr;
    }
}

} // namespace

} // namespace FrameTest
