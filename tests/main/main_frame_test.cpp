// The main frame over the project manager, with settings kept in memory.
#include "test_support.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/menu.h>

#include "kestor/ui/widgets.h"
#include "main_frame.h"
#include "pnl_save_extra.h"
#include "project/manager/project_manager.h"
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
