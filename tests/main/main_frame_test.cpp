// The main frame over the project manager, with settings kept in memory.
#include "main_test_support.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/filehistory.h>
#include <wx/memconf.h>
#include <wx/menu.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/gauge.h>
#include <wx/stattext.h>

#include <algorithm>

#include "framework/app_state_event.h"
#include "framework/progress.h"
#include "kestor/ui/widgets.h"
#include "main_frame.h"
#include "panel/pnl_save_extra.h"
#include "project/file/project_file.h"
#include "project/manager/project_manager.h"
#include "project/media_file.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project_ui.h"

namespace {

class CMemorySettings : public IProjectSettings {
public:
    wxString GetProjectFileDir() const override { return dir; }
    void SetProjectFileDir(const wxString& folder) override { dir = folder; }
    wxString GetWorkingDir() const override { return dir; }
    wxString GetDefaultProjectDir() const override { return dir; }
    wxString GetTempFolder() const override { return wxString(); }
    void AddFileToHistory(const wxString& path) override { history.push_back(path); }
    wxString dir;
    std::vector<wxString> history;
};

TEST(MainFrame, TitleAndMenusFollowTheProject)
{
    VeskTest::CScratchDir scratch;
    CMemorySettings settings;
    settings.dir = wxString::FromUTF8(scratch.Path().string());
    auto* frame = new CMainFrame("Vesk Sample Editor", &settings);
    EXPECT_EQ(frame->GetTitle(), "Instrument - Vesk Sample Editor");
    EXPECT_EQ(CProjectManager::Get(), &frame->GetManager());
    wxMenuBar* bar = frame->GetMenuBar();
    ASSERT_TRUE(bar);
    EXPECT_FALSE(bar->IsEnabled(CMainFrame::ID_UNDO));
    EXPECT_FALSE(bar->IsEnabled(CMainFrame::ID_REDO));
    EXPECT_FALSE(bar->IsEnabled(CMainFrame::ID_PASTE));

    // Saving under the instrument's name needs no dialog here.
    frame->GetManager().GetProject()->SetInstrumentParamScoped(Project::InstrumentParam::kName,
                                                               Project::ParamValue(wxString("Bells")));
    EXPECT_EQ(frame->GetManager().SaveAsInstrumentName(), 0);
    EXPECT_EQ(frame->GetTitle(), "Bells - Vesk Sample Editor");
    EXPECT_EQ(settings.history.size(), 1u);
    EXPECT_TRUE(frame->CloseProject()); // unchanged since the save: no question
    EXPECT_EQ(frame->GetTitle(), "Instrument - Vesk Sample Editor");

    EXPECT_TRUE(frame->Close(true));
    VeskTest::PumpPendingEvents();
    wxTheApp->ProcessIdle();
    EXPECT_EQ(CProjectManager::Get(), nullptr);
    EXPECT_EQ(CUndoHistory::Get(), nullptr);
}

void SendMenu(wxFrame* frame, int id)
{
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(frame);
    frame->GetEventHandler()->ProcessEvent(event);
}

void CloseFrame(wxFrame* frame)
{
    frame->Close(true);
    VeskTest::PumpPendingEvents();
    wxTheApp->ProcessIdle();
}

TEST(MainFrame, EveryRecentProjectOpens)
{
    VeskTest::CScratchDir scratch;
    MainTest::CScratchHome home(scratch.Path());
    // Ten recent projects, the most recent first, as the program stored them.
    std::vector<wxString> paths;
    for (int i = 1; i <= 10; ++i) {
        const std::string name = "P" + std::to_string(i);
        const wxString path = wxString::FromUTF8((scratch.Path() / (name + ".vsmpproj")).string());
        Project::CProject p(path);
        p.SetInstrumentParam(Project::InstrumentParam::kName, Project::ParamValue(wxString(name)));
        ASSERT_EQ(Project::SaveProjectFile(p, path), Project::ProjectFileError::kSuccess);
        wxConfigBase::Get()->Write(wxString::Format("/FileHistory/file%d", i), path);
        paths.push_back(path);
    }
    auto* frame = new CMainFrame("Vesk Sample Editor");
    SendMenu(frame, wxID_FILE1 + 9);
    EXPECT_EQ(frame->GetManager().GetProjectPath(), paths[9]);
    // The opened project went to the top; the first one is now the second.
    SendMenu(frame, wxID_FILE1 + 1);
    EXPECT_EQ(frame->GetManager().GetProjectPath(), paths[0]);
    CloseFrame(frame);
}

TEST(MainFrame, ConsolidateIsOfferedForAProjectFileWithMediaElsewhere)
{
    VeskTest::CScratchDir scratch;
    CMemorySettings settings;
    settings.dir = wxString::FromUTF8(scratch.Path().string());
    auto* frame = new CMainFrame("Vesk Sample Editor", &settings);
    wxMenuBar* bar = frame->GetMenuBar();
    ASSERT_TRUE(bar);
    frame->UpdateWindowUI();
    EXPECT_FALSE(bar->IsEnabled(CMainFrame::ID_CONSOLIDATE)); // no project file

    std::filesystem::create_directories(scratch.Path() / "elsewhere");
    std::ofstream(scratch.Path() / "elsewhere" / "kick.wav", std::ios::binary) << "kick";
    Project::CProject* project = frame->GetManager().GetProject();
    project->AddMediaFile(
        Project::CMediaFile(wxString::FromUTF8((scratch.Path() / "elsewhere" / "kick.wav").string()), 44100));
    project->SetInstrumentParamScoped(Project::InstrumentParam::kName, Project::ParamValue(wxString("Kit")));
    VeskTest::PumpPendingEvents();
    ASSERT_EQ(frame->GetManager().SaveAsInstrumentName(), 0);
    frame->UpdateWindowUI();
    EXPECT_TRUE(bar->IsEnabled(CMainFrame::ID_CONSOLIDATE));

    SendMenu(frame, CMainFrame::ID_CONSOLIDATE);
    EXPECT_TRUE(frame->GetManager().IsConsolidated());
    EXPECT_TRUE(std::filesystem::exists(scratch.Path() / "Media" / "kick.wav"));
    frame->UpdateWindowUI();
    EXPECT_FALSE(bar->IsEnabled(CMainFrame::ID_CONSOLIDATE));
    CloseFrame(frame);
}

TEST(MainFrame, SaveDialogPanelAndFilters)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "x");
    auto* panel = static_cast<CPnlSaveExtra*>(CPnlSaveExtra::Create(frame));
    EXPECT_FALSE(panel->GetCreateProjectFolder());
    EXPECT_EQ(panel->GetCheckBox()->GetLabel(), "Create Project Folder");
    EXPECT_EQ(panel->GetChildren().size(), 1u); // the one choice
    auto* ticked = new CPnlSaveExtra(frame, true); // deleted with the frame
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
    frame->Destroy();
    wxTheApp->ProcessIdle();
}

} // namespace

namespace {

// The frame as the program shows it: built from its layout, with the progress
// strip under the view, trimmed menus and the greeting.
TEST(MainFrame, LayoutMenusAndProgressStrip)
{
    VeskTest::CScratchDir scratch;
    MainTest::CScratchHome home(scratch.Path());
    auto* frame = new CMainFrame("Vesk Sample Editor");
    CProgressPnl* panel = frame->GetProgressPanel();
    ASSERT_TRUE(panel);
    Progress::CProgress* sink = Progress::CProgress::Get();
    ASSERT_TRUE(sink);
    EXPECT_EQ(sink->GetPanel(), panel);
    ASSERT_TRUE(panel->GetGauge() && panel->GetTextCtrl() && panel->GetCancelButton() &&
                panel->GetConnectionCtrl());
    EXPECT_EQ(panel->GetConnectionCtrl()->GetLabel(), "Connected: ----");
    EXPECT_FALSE(panel->GetCancelButton()->IsEnabled());
    // The strip sits under the view, in the layout's places.
    EXPECT_EQ(frame->FindWindow(XRCID("ID_PROGRESS_BASE")), panel);
    EXPECT_EQ(frame->FindWindow(XRCID("ID_VIEW_BASE")), frame->GetViewBase());
    EXPECT_EQ(panel->GetParent(), frame);
    EXPECT_EQ(frame->GetViewBase()->GetParent(), frame);

    frame->InitAfterCreate();
    EXPECT_EQ(panel->GetTextCtrl()->GetLabel(), "Vesk Sample Editor, at your service.");
    wxMenuBar* bar = frame->GetMenuBar();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->FindMenu("Manager"), wxNOT_FOUND);
    EXPECT_FALSE(bar->FindItem(XRCID("ID_MENUITEM_ADVANCED")));
    EXPECT_FALSE(bar->FindItem(XRCID("ID_MENUITEM_AUDIO_SETTINGS")));
    EXPECT_FALSE(bar->FindItem(XRCID("ID_MENUITEM_DND_OPEN")));
    EXPECT_TRUE(bar->FindItem(XRCID("ID_MENUITEM_SETTINGS")));
    EXPECT_NE(bar->FindMenuItem("File", "Recent Projects"), wxNOT_FOUND);

    // The project manager's progress reaches the gauge.
    frame->GetProjectUI().SetProgress(42);
    EXPECT_EQ(panel->GetGauge()->GetValue(), 42);
    CloseFrame(frame);
    // The sink stays, but no longer shows on the panel that went.
    EXPECT_EQ(sink->GetPanel(), nullptr);
    sink->SetText("after the frame");
}

TEST(MainFrame, OpeningAProjectReportsProgress)
{
    VeskTest::CScratchDir scratch;
    CMemorySettings settings;
    settings.dir = wxString::FromUTF8(scratch.Path().string());
    const wxString path = wxString::FromUTF8((scratch.Path() / "Kit.vsmpproj").string());
    {
        Project::CProject p(path);
        p.SetInstrumentParam(Project::InstrumentParam::kName, Project::ParamValue(wxString("Kit")));
        ASSERT_EQ(Project::SaveProjectFile(p, path), Project::ProjectFileError::kSuccess);
    }
    auto* frame = new CMainFrame("Vesk Sample Editor", &settings);
    // Percentages reach the sink's listener as state events too.
    struct CListener : wxEvtHandler {
        std::vector<int> percents;
        bool ProcessEvent(wxEvent& event) override
        {
            if (auto* state = dynamic_cast<CEventAppState*>(&event); state && state->HasPercent())
                percents.push_back(state->GetPercent());
            return true;
        }
    } listener;
    Progress::CProgress::Get()->SetListener(true, &listener);
    frame->OpenFile(path);
    Progress::CProgress::Get()->SetListener(false, nullptr);
    EXPECT_EQ(frame->GetManager().GetProjectPath(), path);
    ASSERT_FALSE(listener.percents.empty());
    EXPECT_EQ(listener.percents.front(), 0);
    EXPECT_TRUE(std::is_sorted(listener.percents.begin(), listener.percents.end()));
    EXPECT_EQ(frame->GetProgressPanel()->GetGauge()->GetValue(), listener.percents.back());
    CloseFrame(frame);
}

} // namespace
