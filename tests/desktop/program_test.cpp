// The program itself under the test display: it starts and shows its main
// frame, a second start is refused without touching the settings, and a
// request to end closes it cleanly with its settings written. The program runs
// in a scratch home; a screenshot of the display goes to the test's output
// folder for review.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/fileconf.h>
#include <wx/image.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include "test_support.h"
#include "x11_capture.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// How long the program may take to come up on a loaded machine: polled in
// short steps, so a quick start is not slowed down.
constexpr int kPollSteps = 1200;
constexpr auto kPollStep = std::chrono::milliseconds(100);

class CProgram {
public:
    CProgram(const fs::path& home)
    {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string entry(*e);
            if (entry.rfind("HOME=", 0) != 0 && entry.rfind("XDG_", 0) != 0 &&
                entry.rfind("LSAN_OPTIONS=", 0) != 0)
                env.push_back(entry);
        }
        env.push_back("HOME=" + home.string());
        env.push_back("XDG_CONFIG_HOME=" + (home / ".config").string());
        // Allocations the desktop libraries keep for the life of the process.
        const fs::path suppressions = home / "lsan.supp";
        std::ofstream(suppressions)
            << "leak:libgtk-3\nleak:libgdk-3\nleak:libglib-2.0\nleak:libgobject-2.0\n"
               "leak:libgio-2.0\nleak:libfontconfig\nleak:libpango\nleak:libcairo\n"
               "leak:libdbus\nleak:libatk\nleak:libatspi\nleak:libX11\nleak:libharfbuzz\n"
               "leak:libgdk_pixbuf\n";
        env.push_back("LSAN_OPTIONS=suppressions=" + suppressions.string());
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string program = VESK_PROGRAM;
        char* argv[] = {program.data(), nullptr};
        m_started = posix_spawn(&m_pid, program.c_str(), nullptr, nullptr, argv, envp.data()) == 0;
    }
    ~CProgram()
    {
        if (m_started && !m_exited) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }

    bool Started() const { return m_started; }
    bool Running()
    {
        if (m_exited)
            return false;
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_exited = true;
            m_status = status;
        }
        return !m_exited;
    }
    void Terminate() { kill(m_pid, SIGTERM); }
    // The exit code, or -1 when it did not end in time or ended by a signal.
    int WaitForExit()
    {
        for (int i = 0; i < kPollSteps && Running(); ++i)
            std::this_thread::sleep_for(kPollStep);
        if (!m_exited || !WIFEXITED(m_status))
            return -1;
        return WEXITSTATUS(m_status);
    }

private:
    pid_t m_pid = 0;
    bool m_started = false;
    bool m_exited = false;
    int m_status = 0;
};

// Other programs on the display open and close windows while the list is
// read: a window gone in between is an error to skip, not one that ends the
// test process (the toolkit's own handler would).
int IgnoreXError(Display*, XErrorEvent*)
{
    return 0;
}

// A viewable top-level window with this title on the display; its place
// on the screen goes to rect when asked for.
bool HasWindowTitled(const wxString& title, bool exact, wxRect* rect = nullptr)
{
    Display* display = static_cast<Display*>(wxGetDisplay());
    if (!display)
        return false;
    XSync(display, False);
    const XErrorHandler toolkitHandler = XSetErrorHandler(IgnoreXError);
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned count = 0;
    bool found = false;
    if (!XQueryTree(display, root, &root, &parent, &children, &count))
        count = 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        char* name = nullptr;
        if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable &&
            XFetchName(display, children[i], &name) && name) {
            const wxString text = wxString::FromUTF8(name);
            found = exact ? text == title : text.EndsWith(title);
            if (found && rect)
                *rect = wxRect(attributes.x, attributes.y, attributes.width, attributes.height);
        }
        if (name)
            XFree(name);
    }
    if (children)
        XFree(children);
    XSync(display, False); // errors of the requests above arrive while ignored
    XSetErrorHandler(toolkitHandler);
    return found;
}

bool WaitForWindow(CProgram& program, const wxString& title, bool exact)
{
    for (int i = 0; i < kPollSteps && program.Running(); ++i) {
        if (HasWindowTitled(title, exact))
            return true;
        std::this_thread::sleep_for(kPollStep);
    }
    return false;
}

void SaveScreenshot(const fs::path& path)
{
    fs::create_directories(path.parent_path());
    Display* display = static_cast<Display*>(wxGetDisplay());
    const int screen = display ? DefaultScreen(display) : 0;
    const wxRect all = display ? wxRect(0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)) : wxRect();
    ScreenCapture::SaveDisplayPart(display, all, wxString::FromUTF8(path.string()));
}

// The main frame's place on the screen once it shows; empty when it did not.
wxRect WaitForMainFrame(CProgram& program)
{
    wxRect frame;
    if (!WaitForWindow(program, "Instrument - Vesk Sample Editor", true) ||
        !HasWindowTitled("Instrument - Vesk Sample Editor", true, &frame))
        return wxRect();
    return frame;
}

// The OK button of the box that says there is no sound card (bottom right).
wxPoint AudioErrorBoxOk(const wxRect& box)
{
    return box.GetBottomRight() - wxPoint(54, 28);
}

// Presses the key with the pointer at the point until `done` holds (without
// a window manager the keys go to the window under the pointer; a press that
// went elsewhere is made again); whether it did.
bool PressUntil(CProgram& program, const wxPoint& at, int key, int modifiers, const std::function<bool()>& done)
{
    wxUIActionSimulator user;
    for (int i = 0; i < kPollSteps && program.Running(); ++i) {
        if (done())
            return true;
        if (i % 20 == 0) {
            user.MouseMove(at);
            user.Char(key, modifiers);
        }
        std::this_thread::sleep_for(kPollStep);
    }
    return done();
}

TEST(Program, StartsAloneShowsItsFrameAndEndsWritingItsSettings)
{
    VeskTest::CScratchDir scratch;
    const fs::path config = scratch / ".config" / "Vesk Sample Editor.conf";

    CProgram first(scratch.Path());
    ASSERT_TRUE(first.Started());
    ASSERT_TRUE(WaitForWindow(first, "Instrument - Vesk Sample Editor", true)) << "no main frame";
    SaveScreenshot(fs::path(VESK_TEST_OUTPUT_DIR) / "program_main_frame.png");

    // A second start says so and ends; it leaves the settings alone.
    CProgram second(scratch.Path());
    ASSERT_TRUE(second.Started());
    ASSERT_TRUE(WaitForWindow(second, "Vesk Sample Editor", true)) << "no single-instance message";
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // drawn, for the screenshot only
    SaveScreenshot(fs::path(VESK_TEST_OUTPUT_DIR) / "program_second_instance.png");
    second.Terminate();
    const int secondCode = second.WaitForExit();
    EXPECT_NE(secondCode, 0);
    EXPECT_NE(secondCode, -1) << "the second start did not end by itself";
    EXPECT_FALSE(fs::exists(config));
    EXPECT_TRUE(first.Running());

    first.Terminate();
    EXPECT_EQ(first.WaitForExit(), 0);
    ASSERT_TRUE(fs::exists(config));
    wxFileConfig written("Vesk Sample Editor", wxEmptyString, wxString::FromUTF8(config.string()),
                         wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
    EXPECT_TRUE(written.HasGroup("/Global"));
    // A home without a documents folder: the folders go into the home.
    EXPECT_EQ(written.Read("/Global/WorkingDir", ""), wxString::FromUTF8(scratch.Path().string()));
    EXPECT_EQ(written.Read("/Global/DefaultProjectDir", ""),
              wxString::FromUTF8((scratch / "VeskSampleEditor3Projects").string()));
    EXPECT_TRUE(written.HasEntry("/Global/CreateProjectFolder"));
    EXPECT_TRUE(written.HasGroup("/Window"));
    // The single-instance lock went with the program.
    EXPECT_FALSE(fs::exists(scratch / ("Vesk Sample Editor-" + std::string(wxGetUserId().utf8_str()))));
}

// A user at the program: a new project saved from the keyboard (the save
// dialog offers the instrument's name in the projects folder, which the first
// start made in ~/Documents: the home has one, and the desktop names no
// documents folder of its own), then Ctrl+Q.
// A picture of the save dialog goes to the test's output folder.
// What the program leaves behind: the project file and the settings with the
// recent projects, the window's place and "/Global".
TEST(Program, NewProjectSavedFromTheKeyboardAndQuit)
{
    VeskTest::CScratchDir scratch;
    fs::create_directories(scratch / "Documents");
    CProgram program(scratch.Path());
    ASSERT_TRUE(program.Started());
    const wxRect frame = WaitForMainFrame(program);
    ASSERT_FALSE(frame.IsEmpty()) << "no main frame";
    // Without a window manager the keys go to the window under the pointer.
    // Other test programs may share the display: a key that went elsewhere
    // is pressed again.
    wxUIActionSimulator user;
    const wxPoint middle = frame.GetPosition() + wxPoint(frame.width / 2, frame.height / 2);
    const fs::path project = scratch / "Documents" / "VeskSampleEditor3Projects" / "Instrument.vsmpproj";
    // No sound card here: the start-up's box, over the middle of the frame,
    // is closed (its OK button, bottom right). The sound card is looked for
    // in the background, so on a slow machine the box may come while the
    // save dialog is open; it takes no input then, and waits for the dialog.
    const auto closeAudioErrorBox = [&] {
        wxRect box;
        if (HasWindowTitled("Save As..", true) || !HasWindowTitled("Audio Device Error", true, &box))
            return false;
        user.MouseMove(AudioErrorBoxOk(box));
        user.MouseClick();
        return true;
    };
    bool saved = false;
    for (int i = 0; i < kPollSteps && program.Running() && !saved; ++i) {
        if (i % 10 == 0) {
            if (closeAudioErrorBox())
                continue;
            user.MouseMove(middle);
            if (HasWindowTitled("Instrument - Vesk Sample Editor", true) && !HasWindowTitled("Save As..", true))
                user.Char('s', wxMOD_CONTROL); // never saved: the save dialog
            else
                user.Char(WXK_RETURN); // the dialog's default: the offered name
        }
        if (i == 15)
            SaveScreenshot(fs::path(VESK_TEST_OUTPUT_DIR) / "program_save_dialog.png");
        std::this_thread::sleep_for(kPollStep);
        saved = fs::exists(project);
    }
    ASSERT_TRUE(saved) << "the project was not saved";
    for (int i = 0; i < kPollSteps && program.Running(); ++i) {
        if (i % 20 == 0) {
            if (closeAudioErrorBox())
                continue;
            user.MouseMove(middle);
            user.Char('q', wxMOD_CONTROL);
        }
        std::this_thread::sleep_for(kPollStep);
    }
    EXPECT_EQ(program.WaitForExit(), 0);

    std::ifstream file(project);
    std::string first;
    std::getline(file, first);
    EXPECT_EQ(first, "KOVAEditorProject {");
    const fs::path config = scratch / ".config" / "Vesk Sample Editor.conf";
    ASSERT_TRUE(fs::exists(config));
    wxFileConfig written("Vesk Sample Editor", wxEmptyString, wxString::FromUTF8(config.string()),
                         wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
    EXPECT_EQ(written.Read("/FileHistory/file1", ""), wxString::FromUTF8(project.string()));
    EXPECT_TRUE(written.HasEntry("/Window/SizeX"));
    EXPECT_EQ(written.Read("/Global/ProjectFileDir", ""), wxString::FromUTF8(project.parent_path().string()));
}

} // namespace

namespace {

// The configuration dialog at the keyboard, with a click inside it first (a
// click that does not reach a button must leave the keys with the dialog):
// Escape closes it, and so does Return. No sound card here: the start says
// so once, and closing the dialog without a change does not say it again.
TEST(Program, TheConfigurationDialogTakesEscapeAndReturnAfterAClickInIt)
{
    VeskTest::CScratchDir scratch;
    CProgram program(scratch.Path());
    ASSERT_TRUE(program.Started());
    const wxRect frame = WaitForMainFrame(program);
    ASSERT_FALSE(frame.IsEmpty()) << "no main frame";
    const wxPoint middle = frame.GetPosition() + wxPoint(frame.width / 2, frame.height / 2);
    wxUIActionSimulator user;
    // The start's box about the sound card, closed with its OK button.
    ASSERT_TRUE(WaitForWindow(program, "Audio Device Error", true));
    wxRect box;
    for (int i = 0; i < kPollSteps && HasWindowTitled("Audio Device Error", true, &box); ++i) {
        if (i % 20 == 0) {
            user.MouseMove(AudioErrorBoxOk(box));
            user.MouseClick();
        }
        std::this_thread::sleep_for(kPollStep);
    }
    ASSERT_FALSE(HasWindowTitled("Audio Device Error", true));

    for (const int key : {WXK_ESCAPE, WXK_RETURN}) {
        wxRect dialog;
        ASSERT_TRUE(PressUntil(program, middle, ',', wxMOD_CONTROL,
                               [&] { return HasWindowTitled("Configuration", true, &dialog); }))
            << "Ctrl+, opened no configuration dialog";
        EXPECT_FALSE(HasWindowTitled("Audio Device Error", true)) << "the sound card was tried again";
        // A click on the dialog's margin, where no control is.
        const wxPoint margin = dialog.GetPosition() + wxPoint(4, dialog.height / 2);
        user.MouseMove(margin);
        user.MouseClick();
        EXPECT_TRUE(PressUntil(program, margin, key, wxMOD_NONE, [&] { return !HasWindowTitled("Configuration", true); }))
            << (key == WXK_ESCAPE ? "Escape" : "Return") << " did not close the dialog";
    }
    // The dialog closed without a change: the box of the start stays away.
    ASSERT_TRUE(PressUntil(program, middle, ',', wxMOD_CONTROL, [&] { return HasWindowTitled("Configuration", true); }));
    EXPECT_FALSE(HasWindowTitled("Audio Device Error", true)) << "the sound card was tried again";
    EXPECT_TRUE(PressUntil(program, middle, WXK_ESCAPE, wxMOD_NONE, [&] { return !HasWindowTitled("Configuration", true); }));
    EXPECT_TRUE(PressUntil(program, middle, 'q', wxMOD_CONTROL, [&] { return !program.Running(); }));
    EXPECT_EQ(program.WaitForExit(), 0);
}

} // namespace
