// The expert import page in the real main window, with real clicks and keys
// on the test's own display: Deassign All on an audio file that went (a
// drive not mounted, a folder renamed) takes the file away with its last
// sample in the same undo step, and the keys go on working after the button
// has disabled itself.
#include "frame_fixture.h"

#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/textctrl.h>

#include "audio_fixture.h"
#include "display_input.h"
#include "framework/progress.h"
#include "main/notebook.h"
#include "main_frame.h"
#include "panel/audio_file_list.h"
#include "project/file/project_file.h"
#include "project/manager/project_manager.h"
#include "project/manager/undo_history.h"
#include "project/project.h"
#include "tab/tab_import.h"
#include "widgets/gui_style.h"

namespace FrameTest {
namespace {

class ExpertImport : public CFrameTest {
protected:
    void SetUp() override
    {
        CFrameTest::SetUp();
        // As the application installs it: a command that is done gives the
        // keyboard back to the view.
        SetAppUpdateUIHandler([this] { Frame().FocusView(); });
        ASSERT_TRUE(ShowForInput());
    }
    void TearDown() override
    {
        SetAppUpdateUIHandler(nullptr);
        CFrameTest::TearDown();
    }
    CView& View() { return *Frame().GetView(); }
    CTabImport& Page() { return *dynamic_cast<CTabImport*>(View().GetPage(CTabBase::kPageImport)); }
    // Keys are pressed with the pointer on the progress strip's text, which
    // takes no clicks.
    bool Press(int key, int modifiers, const std::function<bool()>& arrived)
    {
        return PressKey(*Frame().GetProgressPanel()->GetTextCtrl(), wxPoint(2, 2), key, modifiers, arrived);
    }
    bool ClickCentre(wxWindow& window, const std::function<bool()>& arrived)
    {
        const wxSize size = window.GetClientSize();
        return ClickAt(window, wxPoint(size.x / 2, size.y / 2), arrived);
    }
    // The ids of the project's strokes that play the media file.
    std::vector<int> StrokesOf(int media)
    {
        std::vector<int> ids;
        Project().GetStrokesOfMedia(media, ids);
        return ids;
    }
};

// The project Kit.vsmpproj in the scratch folder, of the audio files named:
// "snare" is gone/snare.wav, which is not there, with two samples (on 60 and
// 62); "kick" is elsewhere/kick.wav, which is, with a sample on 64.
wxString WriteKit(const fs::path& folder, const std::vector<std::string>& names)
{
    const wxString file = wxString::FromUTF8((folder / "Kit.vsmpproj").string());
    Project::CProject p(file);
    p.SetInstrumentParam(Project::InstrumentParam::kName, Project::ParamValue(wxString("Kit")));
    for (const std::string& name : names) {
        const bool gone = name == "snare";
        const fs::path path = folder / (gone ? "gone" : "elsewhere") / (name + ".wav");
        if (!gone) {
            fs::create_directories(path.parent_path());
            VeskTest::WriteDecayingTone(wxString::FromUTF8(path.string()), 0.5, 440.0, 0.3);
        }
        const int media = AudioTest::CProjectBuilder::AddMediaTo(p, path.string(), 48000);
        if (gone) {
            AudioTest::CProjectBuilder::AddStrokeTo(p, media, 60, 0, 14400, 0, 14400);
            AudioTest::CProjectBuilder::AddStrokeTo(p, media, 62, 14400, 28800, 14400, 28800);
        } else {
            AudioTest::CProjectBuilder::AddStrokeTo(p, media, 64, 0, 14400, 0, 14400);
        }
    }
    EXPECT_EQ(Project::SaveProjectFile(p, file), Project::ProjectFileError::kSuccess);
    return file;
}

// A project opened with an audio file missing (Cancel at "Cannot find
// file"), the file chosen in "Audio Files" with a click and Deassign All
// clicked: its samples and the file go in one undo step, whether other files
// stay or not. Where no sample is left, the button disables itself and the
// view takes the keys: Ctrl+Z brings back the samples and the file together,
// Ctrl+Y takes them away again.
TEST_F(ExpertImport, DeassignAllTakesAMissingFileAlongInOneStepAndTheKeysGoOnWorking)
{
    const std::vector<std::vector<std::string>> projects = {{"snare"}, {"kick", "snare"}, {"snare", "kick"}};
    View().SetExpertMode(true);
    View().GetNotebook()->SelectPageById(CTabBase::kPageImport);
    Frame().Layout();
    CAudioFileList& files = *Page().GetFileList();
    wxButton& all = *Page().GetDeassignAllButton();
    for (const auto& names : projects) {
        const std::string what = names.size() == 1 ? "the missing file alone" : names[0] + " first";
        SCOPED_TRACE(what);
        m_ui.answers = {EAnswer::kNo}; // the last project's changes
        m_ui.files = {""};             // Cancel at "Cannot find file"
        ASSERT_TRUE(Frame().OpenFile(WriteKit(m_scratch.Path(), names)));
        ASSERT_EQ(Manager().GetMissingMedia().size(), 1u);
        const int media = Manager().GetMissingMedia()[0]->GetId();
        const int count = Project().GetMediaCount();
        const int zones = Project().GetZoneCount();
        ASSERT_EQ(StrokesOf(media).size(), 2u);
        ASSERT_TRUE(WaitFor([&] { return all.IsShownOnScreen() && files.GetItemCount() == count; }));
        VeskTest::PumpPendingEvents();

        wxRect row;
        ASSERT_TRUE(files.GetItemRect(files.FindRowOfMedia(media), row));
        ASSERT_TRUE(ClickAt(files, wxPoint(row.x + 20, row.y + row.height / 2),
                            [&] { return Project().GetFocusedMediaId() == media && all.IsEnabled(); }));
        CUndoHistory::Get()->Clear();
        CUndoHistory::Get()->Snapshot();
        ASSERT_TRUE(ClickCentre(all, [&] { return StrokesOf(media).empty(); }));
        VeskTest::PumpPendingEvents();
        EXPECT_EQ(Project().GetMedia(media), nullptr) << "the missing file goes with its last sample";
        EXPECT_TRUE(Manager().GetMissingMedia().empty());
        EXPECT_EQ(Project().GetMediaCount(), count - 1);
        EXPECT_EQ(Project().GetZoneCount(), zones - 2);
        EXPECT_TRUE(
            WaitFor([&] { return files.GetItemCount() == count - 1 && files.FindRowOfMedia(media) == -1; }));
        EXPECT_EQ(CUndoHistory::Get()->GetUndoCount(), 2) << "one step";
        EXPECT_EQ(all.IsEnabled(), Project().GetZoneCount() > 0);
        // The keyboard's focus is on a window that takes keys.
        EXPECT_TRUE(WaitFor([&] {
            wxWindow* focus = wxWindow::FindFocus();
            return focus && focus->IsEnabled() && focus->IsShownOnScreen() && View().IsDescendant(focus);
        })) << (wxWindow::FindFocus() ? wxWindow::FindFocus()->GetName() : wxString("no window has it"));

        EXPECT_TRUE(Press('z', wxMOD_CONTROL, [&] { return StrokesOf(media).size() == 2u; }));
        EXPECT_NE(Project().GetMedia(media), nullptr);
        EXPECT_TRUE(WaitFor([&] { return files.FindRowOfMedia(media) != -1; }));
        EXPECT_TRUE(Press('y', wxMOD_CONTROL, [&] { return StrokesOf(media).empty(); }));
        EXPECT_EQ(Project().GetMedia(media), nullptr);
        EXPECT_TRUE(WaitFor([&] { return files.FindRowOfMedia(media) == -1; }));
    }
}

} // namespace
} // namespace FrameTest
