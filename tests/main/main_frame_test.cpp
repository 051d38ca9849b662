// The main frame over the project manager, with settings kept in memory.
#include "test_support.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/filehistory.h>
#include <wx/memconf.h>
#include <wx/menu.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "kestor/ui/widgets.h"
#include "main_frame.h"
#include "pnl_save_extra.h"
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

// The program's own settings on a scratch home and an in-memory configuration,
// so that nothing of the user's is read or written.
class CScratchHome {
public:
    explicit CScratchHome(const std::filesystem::path& home)
    {
        if (const char* old = std::getenv("HOME"))
            m_home = old;
        setenv("HOME", home.c_str(), 1);
        m_config = wxConfigBase::Set(new wxMemoryConfig);
    }
    ~CScratchHome()
    {
        delete wxConfigBase::Set(m_config);
        setenv("HOME", m_home.c_str(), 1);
    }

private:
    std::string m_home;
    wxConfigBase* m_config = nullptr;
};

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
    CScratchHome home(scratch.Path());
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
    EXPECT_FALSE(panel->GetConsolidate());
    auto* ticked = new CPnlSaveExtra(frame, true); // deleted with the frame
    EXPECT_TRUE(ticked->GetCreateProjectFolder());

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
