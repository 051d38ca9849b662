// The recent projects of the open button's menu as the toolkit shows it:
// the pointer moved onto an entry on the display shows its full path in a
// tip, and the tip goes with the menu. A picture of the menu with its tip
// goes to the test's output folder.
#include "frame_fixture.h"

#include <filesystem>

#include <wx/app.h>
#include <wx/menu.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include "file_history.h"
#include "main_frame.h"
#include "project/file/project_file.h"
#include "project/project.h"
#include "tab/tab_simple.h"
#include "widgets/tooltip.h"
// Last: the Xlib headers define macros that clash with names of the program.
#include "x11_capture.h"

namespace FrameTest {

namespace {

std::vector<wxString> OpenTips()
{
    std::vector<wxString> shown;
    for (const Tooltip::CRichTip* tip : Tooltip::CRichTip::GetOpenTips())
        if (!tip->IsClosing() && tip->IsShown())
            shown.push_back(tip->GetMessage());
    return shown;
}

} // namespace

using RecentMenu = CFrameTest;

TEST_F(RecentMenu, ThePointerOnAnEntryShowsItsPathUntilTheMenuCloses)
{
    CTabSimple::SetRecentProjectsSource([]() -> const wxMenu* {
        CFileHistory* history = CFileHistory::Get();
        return history ? history->GetMenu() : nullptr;
    });
    const wxString path = Path("Bells.vsmpproj");
    Project::CProject project(path);
    ASSERT_EQ(Project::SaveProjectFile(project, path), Project::ProjectFileError::kSuccess);
    m_ui.files = {path};
    Send(CMainFrame::ID_OPEN);
    ASSERT_EQ(CFileHistory::Get()->GetCount(), 1u);

    Frame().SetSize(wxSize(1280, 900));
    Frame().Raise();
    auto* page = dynamic_cast<CTabSimple*>(Frame().GetView()->GetPage(CTabBase::kPageSimple));
    ASSERT_NE(page, nullptr);
    wxWindow* arrow = page->FindWindow(wxXmlResource::GetXRCID("ID_BITMAP_BUTTON_OPEN_DROPDOWN"));
    ASSERT_NE(arrow, nullptr);
    for (int i = 0; i < 20; ++i) {
        wxYield();
        wxMilliSleep(10);
    }

    // While the menu is open (the click below returns when it closes): the
    // pointer onto its first entry until the tip shows, then Escape.
    wxUIActionSimulator user;
    std::vector<wxString> seen;
    int ticks = 0;
    bool escaped = false;
    bool pictured = false;
    wxTimer driver;
    driver.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        ++ticks;
        if (escaped) {
            // Escape went elsewhere: a click beside the menu closes it.
            if (ticks % 40 == 0) {
                user.MouseMove(wxPoint(2, 2));
                user.MouseClick();
            }
            return;
        }
        if (seen.empty() && ticks < 150) {
            // The menu opens below the arrow's toolbar, at the arrow's left.
            const wxPoint corner = arrow->GetScreenRect().GetBottomLeft();
            user.MouseMove(corner + wxPoint(40, 16 + (ticks % 20)));
            seen = OpenTips();
            return;
        }
        if (!seen.empty() && !pictured) {
            // The menu and the tip above it (drawn since the last tick), for review.
            pictured = true;
            const wxPoint corner = arrow->GetScreenRect().GetBottomLeft();
            std::filesystem::create_directories(VESK_TEST_OUTPUT_DIR);
            ScreenCapture::SaveDisplayPart(static_cast<Display*>(wxGetDisplay()),
                                           wxRect(corner - wxPoint(40, 120), wxSize(560, 260)),
                                           wxString(VESK_TEST_OUTPUT_DIR) + "/recent_projects_menu.png");
            return;
        }
        escaped = true;
        user.Char(WXK_ESCAPE);
    });
    driver.Start(50);
    wxCommandEvent click(wxEVT_BUTTON, arrow->GetId());
    click.SetEventObject(arrow);
    arrow->GetEventHandler()->ProcessEvent(click);
    driver.Stop();

    EXPECT_EQ(seen, std::vector<wxString>{"\n" + path});
    EXPECT_TRUE(OpenTips().empty()) << "the tip stayed after the menu";
    CTabSimple::SetRecentProjectsSource(nullptr);
}

} // namespace FrameTest
