// The main frame as the program builds it: its layout with the view and the
// progress strip, the objects it owns, the menu bar, the command table (every
// command id reaches its handler) and the guards of the command handlers.
#include "frame_fixture.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/gauge.h>
#include <wx/menu.h>
#include <wx/stattext.h>

#include "audio/stroke_cache.h"
#include "audio/thumb_file_list.h"
#include "file_history.h"
#include "framework/progress.h"
#include "kestor/product/limits.h"
#include "kestor/ui/widgets.h"
#include "main_frame.h"
#include "panel/pnl_save_extra.h"
#include "project/manager/project_manager.h"
#include "project/manager/sample_warnings.h"
#include "project/project.h"
#include "project_ui.h"
#include "screenshot_tour.h"
#include "widgets/monitor_events.h"

namespace FrameTest {

using MainFrame = CFrameTest;

TEST_F(MainFrame, BuildsFromItsLayoutAndOwnsTheWindowsObjects)
{
    CProgressPnl* panel = Frame().GetProgressPanel();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(Frame().GetView());
    EXPECT_EQ(Frame().FindWindow(XRCID("ID_VIEW_BASE")), Frame().GetView());
    EXPECT_EQ(Frame().FindWindow(XRCID("ID_PROGRESS_BASE")), panel);
    EXPECT_EQ(Progress::CProgress::Get()->GetPanel(), panel);
    EXPECT_EQ(panel->GetConnectionCtrl()->GetLabel(), "Connected: ----");
    EXPECT_FALSE(panel->GetCancelButton()->IsEnabled());
    EXPECT_EQ(StatusText(), "Vesk Sample Editor, at your service.");
    EXPECT_EQ(m_ui.title, "Instrument - Vesk Sample Editor");
    EXPECT_FALSE(Frame().GetIcons().IsEmpty());
    EXPECT_EQ(CProjectManager::Get(), &Manager());
    EXPECT_TRUE(CUndoHistory::Get() && CZoneClipboard::Get() && CSampleWarnings::Get());
    EXPECT_TRUE(Kestor::Product::CLimits::Get() && CFileHistory::Get());
    EXPECT_TRUE(VAudio::CStrokeCache::GetInstance() && VAudio::CThumbFileList::GetInstance());
    EXPECT_FALSE(Frame().GetView()->IsExpertMode());
    // The simple page shows the program's status: the strip is hidden.
    EXPECT_FALSE(panel->IsShown());

    // The simple page's buttons give the commands: the layout's menu bar is
    // kept off the window, and the menu operations (which act on the
    // window's bar) find nothing.
    EXPECT_EQ(Frame().GetMenuBar(), nullptr);
    wxMenuBar* bar = Frame().GetLayoutMenuBar();
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->FindItem(XRCID("ID_MENUITEM_SETTINGS")));
    EXPECT_FALSE(Frame().EnableMenuItem("Edit", "&Undo\tCTRL+Z", true));
    EXPECT_FALSE(Frame().CheckMenuItem("Nope", "&Undo\tCTRL+Z", true));
    Frame().OnUndoStateChanged();
    Frame().ClipboardChanged();

    // The project manager's progress reaches the gauge.
    Progress::CProgress::Get()->SetPercent(42);
    EXPECT_EQ(panel->GetGauge()->GetValue(), 42);

    DestroyFrame();
    EXPECT_EQ(CProjectManager::Get(), nullptr);
    EXPECT_EQ(CUndoHistory::Get(), nullptr);
    EXPECT_EQ(CZoneClipboard::Get(), nullptr);
    EXPECT_EQ(CSampleWarnings::Get(), nullptr);
    EXPECT_EQ(CFileHistory::Get(), nullptr);
    EXPECT_EQ(Kestor::Product::CLimits::Get(), nullptr);
    EXPECT_EQ(VAudio::CStrokeCache::GetInstance(), nullptr);
    EXPECT_EQ(VAudio::CThumbFileList::GetInstance(), nullptr);
    // The sink stays, but no longer shows on the panel that went.
    EXPECT_EQ(Progress::CProgress::Get()->GetPanel(), nullptr);
}

TEST_F(MainFrame, EveryCommandReachesItsHandler)
{
    const char* const menuCommands[] = {
        "ID_MENUITEM_NEW_PROJECT",          "ID_MENUITEM_OPEN_PROJECT",          "ID_MENUITEM_DND_OPEN",
        "ID_MENUITEM_SAVE_PROJECT",         "ID_MENUITEM_SAVEAS_PROJECT",        "ID_CLOSE_PROJECT",
        "ID_MENUITEM_CONSOLIDATE_PROJECT",  "ID_MENUITEM_IMPORT_SMART",          "ID_MENUITEM_IMPORT_MULTI",
        "ID_MENUITEM_IMPORT_SINGLE",        "ID_MENUITEM_IMPORT_FOLDER",         "ID_MENUITEM_IMPORT_SELECTION",
        "ID_OPEN_MANAGER",                  "ID_PROJECT_ENCODE_AND_TRANSFER",    "ID_MENUITEM_ENCODE_AND_TRANSFER",
        "ID_MENUITEM_AUDIO_SETTINGS",       "ID_MENUITEM_ENCODE_ONLY",           "ID_SELECT_ALL",
        "ID_MENUITEM_REMOVE",               "ID_MENUITEM_UNDO",                  "ID_MENUITEM_REDO",
        "ID_MENUITEM_TRANS_SEM_UP",         "ID_MENUITEM_TRANS_SEM_DOWN",        "ID_MENUITEM_TRANS_OCT_UP",
        "ID_MENUITEM_TRANS_OCT_DOWN",       "ID_MENUITEM_STROKE_GAIN_NORMALIZE", "ID_MENUITEM_STROKE_GAIN_RESET",
        "ID_MENUITEM_LOOP_ENABLE_ALL",      "ID_MENUITEM_LOOP_DISABLE_ALL",      "ID_MENUITEM_LOOP_COPY_ALL",
        "ID_MENUITEM_COPY_ZONE",            "ID_MENUITEM_PASTE_ZONE",            "ID_MENUITEM_ZOOM_IN",
        "ID_MENUITEM_ZOOM_OUT",             "ID_MENUITEM_DO_CLEAN",              "ID_MENUITEM_DO_FORMAT",
        "ID_MENUITEM_DO_UPLOAD",            "ID_MENUITEM_DO_DOWNLOAD",           "ID_MENUITEM_DO_SHOWFREE",
        "ID_MENUITEM_DO_LOAD",              "ID_MENUITEM_DO_DELETE",             "ID_MENUITEM_DO_REFRESH",
        "ID_MENUITEM_ADVANCED",             "ID_MENUITEM_RECORD",
    };
    for (const char* name : menuCommands)
        EXPECT_TRUE(Send(name)) << name;
    // The arrow commands of the push buttons, the recent projects, the about box.
    for (int id = CMainFrame::ID_KEY_UP; id <= CMainFrame::ID_KEY_SHIFT_RIGHT; ++id)
        EXPECT_TRUE(Send(id)) << id;
    for (int id = wxID_FILE1; id < wxID_FILE1 + 10; ++id)
        EXPECT_TRUE(Send(id)) << id;
    EXPECT_TRUE(Send(wxID_ABOUT));
    ASSERT_FALSE(m_boxes.empty());
    EXPECT_TRUE(m_boxes.back().StartsWith("About Vesk Sample Editor: Vesk Sample Editor v4.30 build "))
        << m_boxes.back();
    // The buttons of the progress strip and the simple page.
    for (const char* name : {"ID_BUTTON_PLAY_AUDIO", "ID_BUTTON_PLAY_AUDIO_NO_LOOP", "ID_BUTTON_STOP_AUDIO",
                             "ID_BUTTON_GLOBALPROGRESS_ENCODE", "ID_BUTTON_SAMPLE_TRANSFER"}) {
        wxCommandEvent click(wxEVT_BUTTON, XRCID(name));
        EXPECT_TRUE(Frame().GetEventHandler()->ProcessEvent(click)) << name;
    }
    // The simple page's monitor and record requests.
    for (int id = 0; id < 3; ++id) {
        wxCommandEvent monitor(EVT_MONITOR_REQUEST, id);
        EXPECT_TRUE(Frame().GetEventHandler()->ProcessEvent(monitor));
    }
    wxCommandEvent record(EVT_RECORD_REQUEST, 2);
    EXPECT_TRUE(Frame().GetEventHandler()->ProcessEvent(record));
    // A command of nobody's reaches no handler here.
    EXPECT_FALSE(Send(wxID_HIGHEST + 4321));
    // Exit is a close the user can veto; nothing to save, so the frame goes.
    EXPECT_TRUE(Send("ID_MENUITEM_EXIT"));
    EXPECT_TRUE(wxPendingDelete.Member(&Frame()));
    VeskTest::PumpPendingEvents();
    wxTheApp->ProcessIdle();
    m_frame = nullptr;
}

TEST_F(MainFrame, RecordingStopsProjectCommandsButNotGenerateOrPlay)
{
    Frame().SetRecording(true);
    Progress::CProgress::Get()->SetText("before");
    Change();
    for (const char* name : {"ID_MENUITEM_SAVE_PROJECT", "ID_MENUITEM_NEW_PROJECT", "ID_CLOSE_PROJECT"})
        Send(name);
    EXPECT_EQ(StatusText(), "before");
    EXPECT_TRUE(m_ui.questions.empty());
    EXPECT_TRUE(m_ui.dialogs.empty());
    // Generating runs while recording: the view reports that it has no encode page.
    Send("ID_MENUITEM_ENCODE_ONLY");
    EXPECT_NE(StatusText(), "before");
    Frame().SetRecording(false);
    // Busy while a job holds the state, and until the last one lets go.
    CBusyState::CHold job = Frame().GetManager().Busy().Hold();
    EXPECT_FALSE(Frame().IsUIEnabled());
    {
        CBusyState::CHold another = Frame().GetManager().Busy().Hold();
        EXPECT_FALSE(Frame().IsUIEnabled());
    }
    EXPECT_FALSE(Frame().IsUIEnabled());
    job.Release();
    EXPECT_TRUE(Frame().IsUIEnabled());
}

TEST_F(MainFrame, SaveDialogPanelHasItsOneChoice)
{
    auto* panel = static_cast<CPnlSaveExtra*>(CPnlSaveExtra::Create(&Frame()));
    EXPECT_FALSE(panel->GetCreateProjectFolder());
    EXPECT_EQ(panel->GetCheckBox()->GetLabel(), "Create Project Folder");
    EXPECT_EQ(panel->GetChildren().size(), 1u); // the one choice
    auto* ticked = new CPnlSaveExtra(&Frame(), true);
    EXPECT_TRUE(ticked->GetCreateProjectFolder());
    EXPECT_TRUE(ticked->GetCheckBox()->GetValue());
    // The flag follows the box's check-box events: ticked and unticked again is false.
    for (bool tick : {true, false}) {
        panel->GetCheckBox()->SetValue(tick);
        wxCommandEvent toggled(wxEVT_CHECKBOX, panel->GetCheckBox()->GetId());
        toggled.SetEventObject(panel->GetCheckBox());
        toggled.SetInt(tick ? 1 : 0);
        panel->GetCheckBox()->GetEventHandler()->ProcessEvent(toggled);
        EXPECT_EQ(panel->GetCreateProjectFolder(), tick);
    }

    const CFileDialogFilter filter = CProjectUI::FilterFromWildcard(
        "Vesk Sample Project file (*.vsmpproj;*.vsiproj)|*.vsmpproj;*.vsiproj");
    EXPECT_EQ(filter.GetDescription(), "Vesk Sample Project file");
    ASSERT_EQ(filter.GetExtensions().size(), 2u);
    EXPECT_EQ(filter.GetExtensions()[1], "vsiproj");
    EXPECT_EQ(filter.GetWildcard(), "Vesk Sample Project file (*.vsmpproj;*.vsiproj)|*.vsmpproj;*.vsiproj");
}

TEST(ScreenshotTour, PagesAreNamedAfterTheirTabs)
{
    const struct {
        const char* page;
        const char* file;
    } cases[] = {
        {"Audio File/Assign", "page_audio_file_assign"}, {"Sample Loop/Stop", "page_sample_loop_stop"},
        {"Sample Second Start", "page_sample_second_start"}, {"Samp Preset", "page_samp_preset"},
        {"Encode", "page_encode"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CScreenshotTour::PageFileName(c.page), c.file);
}

} // namespace FrameTest
