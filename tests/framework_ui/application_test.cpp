/*
 * Exercises the application object without running its main loop: name and version text, start-up
 * and exit, and the check for a second running instance. Each test first takes a guard, as
 * constructing a CApplication changes the toolkit's current instance. Start-up and exit also work
 * on shared state, namely the global config, the image handlers and the exit hooks, so the order
 * of the calls matters. The instance check needs a second process and forks one.
 */
#include "kestor/base/app_exit.h"
#include "kestor/ui/application.h"

#include "test_support.h"

#include <gtest/gtest.h>
#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/image.h>
#include <wx/utils.h>

#include <sys/wait.h>
#include <unistd.h>

using Kestor::CApplication;

namespace {

// Constructing an application object must not take over the test program's
// own; this puts the toolkit's instance back.
class CAppGuard {
public:
    CAppGuard() : m_app(wxApp::GetInstance()) {}
    ~CAppGuard() { wxApp::SetInstance(m_app); }

private:
    wxAppConsole* m_app;
};

} // namespace

TEST(Application, IdentityAndVersionText)
{
    // Declared before the application objects so that it is destroyed after them and sets the
    // current instance last.
    CAppGuard guard;
    {
        CApplication app("Vesk Sample Editor", 430, 1580, 0);
        EXPECT_EQ(&app, CApplication::Get());
        EXPECT_EQ("Vesk Sample Editor v4.30 build 1580", app.GetVersionText());
        EXPECT_FALSE(app.HasBranch());
    }
    // With a comma, the number after the last one is the branch build and the rest the branch:
    // "a,b,12" gives "a,b" and 12, with build 0. Without a comma the leading digits are the build:
    // "15x" gives 15, "x" gives 0.
    struct Case {
        const char* text;
        const char* branch;
        int build;
        int branchBuild;
    } const cases[] = {
        {"beta,7", "beta", 0, 7}, {"a,b,12", "a,b", 0, 12}, {"1580", "", 1580, 0},
        {"15x", "", 15, 0},       {"x", "", 0, 0},          {"", "", 0, 0},
    };
    for (const auto& c : cases) {
        CApplication app("Vesk Sample Editor", 430, wxString(c.text));
        EXPECT_EQ(c.branch, app.GetBranch()) << c.text;
        EXPECT_EQ(c.build, app.GetBuild()) << c.text;
        EXPECT_EQ(c.branchBuild, app.GetBranchBuild()) << c.text;
    }
    CApplication beta("Vesk Sample Editor", 430, wxString("beta,7"));
    EXPECT_EQ("Vesk Sample Editor v4.30 build beta_7", beta.GetVersionText());
    CApplication plain;
    EXPECT_EQ("Application", plain.GetName());
    EXPECT_EQ(0, plain.GetVersion());
}

TEST(Application, StartUpSetsDefaultsAndExitRunsHooksAndWritesSettings)
{
    CAppGuard guard;
    VeskTest::CScratchDir scratch;
    const wxString file = wxString((scratch / "settings.ini").string());
    // Settings on a scratch file, never the user's own.
    wxConfigBase* previous = wxConfigBase::Set(
        new wxFileConfig("VeskTest", wxEmptyString, file, wxEmptyString, wxCONFIG_USE_LOCAL_FILE));

    // Nothing registers the hook explicitly: constructing the CAppExit base is enough for OnExit
    // of the application to reach it.
    struct CHook : Kestor::CAppExit {
        int* runs;
        explicit CHook(int* r) : runs(r) {}
        void OnExit() override { ++*runs; }
    };
    int runs = 0;
    CHook hook(&runs);

    CApplication app("Vesk Test", 430, 1580, 0);
    EXPECT_TRUE(app.OnInit());
    EXPECT_EQ(wxConfigBase::Get(false), app.GetConfig());
    EXPECT_EQ("Morvane", app.GetVendorName());
    EXPECT_EQ(wxSize(100, 50), app.GetMinSize());
    EXPECT_EQ(wxSize(800, 600), app.GetDefaultSize());
    EXPECT_EQ(wxSize(-1, -1), app.GetMaxSize());
    EXPECT_EQ(wxPoint(0, 0), app.GetDefaultPosition());
    EXPECT_TRUE(wxImage::FindHandler(wxBITMAP_TYPE_PNG));
    EXPECT_TRUE(wxImage::FindHandler(wxBITMAP_TYPE_GIF));

    EXPECT_FALSE(app.HasWindowGeometry());
    // 700x500 differs from the default of 800x600 and lies above the minimum of 100x50, so reading
    // it back shows the stored size was used.
    app.SaveWindowGeometry(wxPoint(10, 20), wxSize(700, 500), true);
    EXPECT_TRUE(app.HasWindowGeometry());
    wxPoint pos;
    wxSize size;
    bool maximized = false;
    app.LoadWindowGeometry(pos, size, &maximized);
    EXPECT_EQ(wxPoint(10, 20), pos);
    EXPECT_EQ(wxSize(700, 500), size);
    EXPECT_TRUE(maximized);

    app.OnExit();
    EXPECT_EQ(1, runs);
    // Get(false) is needed, as a plain Get() would create a new config when none is set.
    EXPECT_EQ(nullptr, wxConfigBase::Get(false));
    EXPECT_TRUE(wxFileExists(file)); // written when the store was deleted
    app.OnExit();
    EXPECT_EQ(1, runs);
    // Put back only after both OnExit calls, since OnExit deletes the current config and would
    // take this one with it.
    wxConfigBase::Set(previous);
}

TEST(Application, SecondInstanceOfSameUserIsRefused)
{
    CAppGuard guard;
    VeskTest::CScratchDir scratch;
    const wxString lockFolder = wxString(scratch.Path().string());
    CApplication first("Vesk Lock Test");
    first.SetInstanceLockFolder(lockFolder);
    // Asking also takes the lock when it is free, so from here on this process holds it.
    EXPECT_FALSE(first.IsAnotherInstanceRunning());

    // Another process of the same user asks the same question.
    const pid_t child = ::fork();
    // The child answers through its exit status: bit 1 for the same name refused, bit 2 for the
    // other name refused. It leaves through _exit, so neither the remaining tests nor exit
    // handlers copied from the parent run in it.
    if (child == 0) {
        CApplication second("Vesk Lock Test");
        second.SetInstanceLockFolder(lockFolder);
        const bool refused = second.IsAnotherInstanceRunning();
        CApplication other("Vesk Other Program");
        other.SetInstanceLockFolder(lockFolder);
        const bool otherRefused = other.IsAnotherInstanceRunning();
        ::_exit((refused ? 1 : 0) | (otherRefused ? 2 : 0));
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    // Exactly 1: the same name was refused and the other was not; 3 would mean that the lock
    // ignores the name.
    EXPECT_EQ(1, WEXITSTATUS(status));
    EXPECT_FALSE(first.IsAnotherInstanceRunning());
    first.OnExit(); // releases the lock
}
