// The project flows of the main frame as sequences of commands, with the
// project manager's files checked on disk: new, save, save as, close, open
// from a path (command line, dropped file), recent projects, the deferred
// close after a generate in simple mode, and the mended faults (a failed
// save keeps the project, a close with changes always asks, a path that is
// missing or no project gets a clear message, the recent list holds no
// missing file and no file twice).
#include "frame_fixture.h"

#include <wx/app.h>
#include <wx/stattext.h>
#include <wx/config.h>
#include <wx/gauge.h>
#include <wx/menu.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <fstream>

#include "audio_fixture.h"
#include "demo_recordings.h"
#include "file_history.h"
#include "framework/app_state_event.h"
#include "framework/progress.h"
#include "framework/status.h"
#include "main_frame.h"
#include "project/file/project_file.h"
#include "project/manager/project_manager.h"
#include "project/media_file.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project_ui.h"
#include "tab/tab_simple.h"
#include "widgets/button.h"
#include "widgets/progress.h"

namespace FrameTest {

using Flows = CFrameTest;

namespace {
wxString NameOf(Project::CProject& project)
{
    return project.GetInstrumentParam(Project::InstrumentParam::kName).GetText();
}
bool Exists(const wxString& path)
{
    return fs::exists(std::string(path.utf8_str()));
}
// Whether the frame's File menu (kept off the window while the simple page
// is there) offers "Consolidate Project" as it opens.
bool ConsolidateOffered(CMainFrame& frame)
{
    wxMenuBar* bar = frame.GetLayoutMenuBar();
    wxMenu* file = bar->GetMenu(static_cast<size_t>(bar->FindMenu("File")));
    wxMenuEvent opened(wxEVT_MENU_OPEN, 0, file);
    frame.GetEventHandler()->ProcessEvent(opened);
    return bar->IsEnabled(CMainFrame::ID_CONSOLIDATE);
}
// The project Kit.vsmpproj in the folder, with a sample of each of two audio
// files: elsewhere/kick.wav, which is there, and gone/snare.wav, which is
// not. The path of the missing one.
wxString WriteKitWithAMissingFile(const fs::path& folder)
{
    fs::create_directories(folder / "elsewhere");
    const wxString kick = wxString::FromUTF8((folder / "elsewhere" / "kick.wav").string());
    const wxString snare = wxString::FromUTF8((folder / "gone" / "snare.wav").string());
    VeskTest::WriteDecayingTone(kick, 0.5, 440.0, 0.3);
    const wxString file = wxString::FromUTF8((folder / "Kit.vsmpproj").string());
    Project::CProject p(file);
    p.SetInstrumentParam(Project::InstrumentParam::kName, Project::ParamValue(wxString("Kit")));
    int key = 60;
    for (const wxString& media : {kick, snare})
        AudioTest::CProjectBuilder::AddStrokeTo(
            p, AudioTest::CProjectBuilder::AddMediaTo(p, media.ToStdString(), 48000), key++, 0, 14400, 0,
            14400);
    EXPECT_EQ(Project::SaveProjectFile(p, file), Project::ProjectFileError::kSuccess);
    return snare;
}
} // namespace

TEST_F(Flows, NewAsksOnlyAboutChangesAndACancelKeepsTheProject)
{
    Send(CMainFrame::ID_NEW);
    EXPECT_TRUE(m_ui.questions.empty());
    EXPECT_EQ(StatusText(), "New project created successfully.");

    Change("Bells");
    m_ui.answers = {EAnswer::kCancel};
    Send(CMainFrame::ID_NEW);
    EXPECT_EQ(m_ui.questions.size(), 1u);
    EXPECT_EQ(StatusText(), "Project close cancelled.");
    EXPECT_EQ(NameOf(Project()), "Bells");

    // Ctrl+W starts a new project too; No throws the changes away.
    m_ui.answers = {EAnswer::kNo};
    Send(CMainFrame::ID_CLOSE);
    EXPECT_EQ(m_ui.questions.size(), 2u);
    EXPECT_EQ(StatusText(), "Project closed.");
    EXPECT_NE(NameOf(Project()), "Bells");
}

TEST_F(Flows, SaveAsWritesTheFileAndSaveWritesItAgain)
{
    Frame().GetView()->SetExpertMode(true);
    Change("Organ");
    const wxString path = Path("Organ.vsmpproj");
    m_ui.files = {path};
    Send(CMainFrame::ID_SAVE_AS);
    EXPECT_EQ(StatusText(), "Project saved successfully.");
    ASSERT_TRUE(Exists(path));
    EXPECT_EQ(Manager().GetProjectPath(), path);
    EXPECT_EQ(CFileHistory::Get()->GetHistoryFile(0), path);
    EXPECT_FALSE(Project().IsModified());
    EXPECT_EQ(m_ui.title, "Organ - Vesk Sample Editor");

    // Save: no dialog; the project file is named after the instrument.
    Change("Organ 2");
    Send(CMainFrame::ID_SAVE);
    EXPECT_EQ(m_ui.dialogs.size(), 1u);
    EXPECT_TRUE(Exists(Path("Organ 2.vsmpproj")));
    EXPECT_EQ(StatusText(), "Project saved successfully.");

    // A dismissed dialog: cancelled, nothing written.
    m_ui.files = {""};
    Send(CMainFrame::ID_SAVE_AS);
    EXPECT_EQ(StatusText(), "Project save cancelled.");
}

TEST_F(Flows, AFailedSaveKeepsTheOpenProjectAndSaysWhy)
{
    Frame().GetView()->SetExpertMode(true);
    Change("Strings");
    const wxString unreachable = Path("no such folder/Strings.vsmpproj");
    m_ui.files = {unreachable};
    Send(CMainFrame::ID_SAVE_AS);
    EXPECT_EQ(StatusText(), "Project save failed.");
    ASSERT_EQ(m_ui.messages.size(), 1u);
    EXPECT_TRUE(m_ui.messages[0].StartsWith("Save project: Unable to save project: ")) << m_ui.messages[0];
    EXPECT_TRUE(Project().IsModified());

    // A close whose save fails keeps the project and its changes.
    m_ui.answers = {EAnswer::kYes};
    m_ui.files = {unreachable};
    Send(CMainFrame::ID_NEW);
    EXPECT_EQ(StatusText(), "Project close failed.");
    EXPECT_EQ(NameOf(Project()), "Strings");
    EXPECT_TRUE(Project().IsModified());

    // Closing the window then stays open too.
    m_ui.answers = {EAnswer::kYes};
    m_ui.files = {unreachable};
    EXPECT_FALSE(Frame().Close(false));
    EXPECT_FALSE(wxPendingDelete.Member(&Frame()));
    EXPECT_EQ(NameOf(Project()), "Strings");
}

TEST_F(Flows, ClosingTheWindowWithChangesAlwaysAsks)
{
    Frame().GetView()->SetExpertMode(true);
    Change("Pad");
    m_ui.answers = {EAnswer::kCancel};
    EXPECT_FALSE(Frame().Close(false));
    EXPECT_EQ(m_ui.questions.size(), 1u);
    EXPECT_FALSE(wxPendingDelete.Member(&Frame()));
    EXPECT_EQ(StatusText(), "Project close cancelled.");

    // Yes: saved, then the program ends; the recent list is written by that close.
    const wxString path = Path("Pad.vsmpproj");
    m_ui.answers = {EAnswer::kYes};
    m_ui.files = {path};
    Frame().Close(false);
    EXPECT_EQ(m_ui.questions.size(), 2u);
    EXPECT_TRUE(Exists(path));
    EXPECT_TRUE(wxPendingDelete.Member(&Frame()));
    EXPECT_EQ(wxConfigBase::Get()->Read("/FileHistory/file1", ""), path);
    ForgetClosedFrame();
}

TEST_F(Flows, PathsThatAreNoProjectGetAClearMessageAndCostNothing)
{
    Change("Keep me");
    enum EMake { kNothing, kFile, kFolder };
    struct SCase {
        std::string file;
        EMake make;
        wxString box; // its start; PATH stands for the path given
    } const cases[] = {
        {"missing.vsmpproj", kNothing, "Cannot Open File: The file \""},
        {"notes.txt", kFile, "Cannot Open File: \"notes.txt\" is not a project file."},
        {"Song.VSMP3", kFile, "Cannot Open File: \"Song.VSMP3\" is not a project file."},
        {"lonely.vsmp4", kFile, "Cannot Open File: Vesk Sample Editor does not support opening sample files"},
        {"Dir.vsmpproj", kFolder,
         "Cannot Open File: \"PATH\" is a folder, not a project file; nothing was opened.\n\nVesk Sample Editor "
         "opens project files with the extension \"vsmpproj\" or \"vsiproj\"."},
    };
    for (const SCase& c : cases) {
        if (c.make == kFile)
            std::ofstream(m_scratch / c.file) << "x";
        else if (c.make == kFolder)
            fs::create_directory(m_scratch / c.file);
        m_boxes.clear();
        EXPECT_FALSE(Frame().OpenFile(Path(c.file))) << c.file;
        ASSERT_EQ(m_boxes.size(), 1u) << c.file;
        wxString box = c.box;
        box.Replace("PATH", Path(c.file));
        EXPECT_TRUE(m_boxes[0].StartsWith(box)) << m_boxes[0];
        // Nothing was closed or asked.
        EXPECT_TRUE(m_ui.questions.empty()) << c.file;
        EXPECT_EQ(NameOf(Project()), "Keep me");
    }
}

TEST_F(Flows, ALibraryOpensItsProjectWhenTheUserSaysSo)
{
    const wxString project = WriteProject("song");
    std::ofstream(m_scratch / "song.vsmp3") << "library";
    m_boxAnswers = {wxID_NO};
    EXPECT_FALSE(Frame().OpenFile(Path("song.vsmp3")));
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0], "Open Matching Project File: The sample you dropped has a matching project file\n "
                          "\"song.vsmpproj\".\n\nWould you like to open it?");
    EXPECT_NE(Manager().GetProjectPath(), project);

    m_boxAnswers = {wxID_YES};
    EXPECT_TRUE(Frame().OpenFile(Path("song.vsmp3")));
    EXPECT_EQ(Manager().GetProjectPath(), project);
    EXPECT_EQ(StatusText(), "Project opened successfully.");
    EXPECT_EQ(CFileHistory::Get()->GetHistoryFile(0), project);
}

TEST_F(Flows, RecentProjectsReopenAndForgetFilesThatWent)
{
    const wxString first = WriteProject("First");
    const wxString second = WriteProject("Second");
    ASSERT_TRUE(Frame().OpenFile(first));
    ASSERT_TRUE(Frame().OpenFile(second));
    CFileHistory* history = CFileHistory::Get();
    ASSERT_EQ(history->GetCount(), 2u);
    EXPECT_EQ(history->GetHistoryFile(0), second);
    // The second entry is the first project.
    Send(wxID_FILE1 + 1);
    EXPECT_EQ(Manager().GetProjectPath(), first);
    EXPECT_EQ(history->GetHistoryFile(0), first);
    EXPECT_EQ(history->GetCount(), 2u); // no file twice

    // A file that went: opening it fails and the entry goes.
    fs::remove(std::string(second.utf8_str()));
    Send(wxID_FILE1 + 1);
    EXPECT_EQ(StatusText(), "Project open failed.");
    EXPECT_EQ(history->GetCount(), 1u);
    EXPECT_EQ(history->GetHistoryFile(0), first);
    // An entry beyond the list does nothing.
    Send(wxID_FILE1 + 5);
    EXPECT_EQ(history->GetCount(), 1u);
}

TEST_F(Flows, ClosingInSimpleModeGeneratesFirstAndEndsWhenTheRunDoes)
{
    AddEncodePage();
    Change("Anything");
    const wxString path = Path("Song.vsmpproj");
    m_ui.answers = {EAnswer::kYes};
    m_ui.files = {path};
    EXPECT_FALSE(Frame().Close(false));
    // Saved, named after its file, the library run started; the close waits.
    EXPECT_TRUE(Exists(path));
    EXPECT_EQ(NameOf(Project()), "Song");
    EXPECT_EQ(RunsStarted(), 1);
    EXPECT_TRUE(Frame().IsCloseAfterDeferredGenerate());
    EXPECT_EQ(Frame().GetView()->GetPendingCommand(), CMainFrame::ID_CLOSE);
    EXPECT_FALSE(wxPendingDelete.Member(&Frame()));

    // The run ends: the program closes without a second question.
    EndRun(0);
    EXPECT_EQ(m_ui.questions.size(), 1u);
    EXPECT_TRUE(wxPendingDelete.Member(&Frame()));
    EXPECT_EQ(wxConfigBase::Get()->Read("/FileHistory/file1", ""), path);
    ForgetClosedFrame();
}

TEST_F(Flows, ChangesMadeWhileTheLibraryIsGeneratedAreAskedAbout)
{
    AddEncodePage();
    Change("Anything");
    m_ui.answers = {EAnswer::kYes};
    m_ui.files = {Path("Song.vsmpproj")};
    Send(CMainFrame::ID_NEW);
    EXPECT_EQ(RunsStarted(), 1);
    // A change during the run, which the end of the run does not save (the
    // user went over to expert mode): the renewed command asks again.
    Frame().GetView()->SetExpertMode(true);
    Change("Changed meanwhile");
    m_ui.answers = {EAnswer::kCancel};
    EndRun(0);
    EXPECT_EQ(m_ui.questions.size(), 2u);
    EXPECT_EQ(NameOf(Project()), "Changed meanwhile");
    EXPECT_FALSE(Frame().GetView()->HasPendingCommand());

    // In expert mode a close needs no run.
    m_ui.answers = {EAnswer::kNo};
    Send(CMainFrame::ID_CLOSE);
    EXPECT_EQ(RunsStarted(), 1);
    EXPECT_EQ(StatusText(), "Project closed.");
}

TEST_F(Flows, EveryOneOfTenStoredRecentProjectsOpens)
{
    DestroyFrame();
    // Ten recent projects, the most recent first, as the program stored them.
    std::vector<wxString> paths;
    for (int i = 1; i <= 10; ++i) {
        paths.push_back(WriteProject("P" + std::to_string(i)));
        wxConfigBase::Get()->Write(wxString::Format("/FileHistory/file%d", i), paths.back());
    }
    m_frame = new CMainFrame("Vesk Sample Editor", m_projectSettings.get(), &m_ui);
    m_frame->InitAfterCreate();
    ASSERT_EQ(CFileHistory::Get()->GetCount(), 10u);
    Send(wxID_FILE1 + 9);
    EXPECT_EQ(Manager().GetProjectPath(), paths[9]);
    // The opened project went to the top; the first one is now the second.
    Send(wxID_FILE1 + 1);
    EXPECT_EQ(Manager().GetProjectPath(), paths[0]);
    // An eleventh project drops the oldest entry; the ids still start at 5051.
    ASSERT_TRUE(Frame().OpenFile(WriteProject("P11")));
    EXPECT_EQ(CFileHistory::Get()->GetCount(), 10u);
    EXPECT_EQ(CFileHistory::Get()->GetBaseId(), 5051);
}

TEST_F(Flows, ConsolidateIsOfferedForAProjectFileWithMediaElsewhere)
{
    Frame().GetView()->SetExpertMode(true);
    ASSERT_TRUE(Frame().GetLayoutMenuBar());
    EXPECT_FALSE(ConsolidateOffered(Frame())); // no project file

    fs::create_directories(m_scratch / "elsewhere");
    std::ofstream(m_scratch / "elsewhere" / "kick.wav", std::ios::binary) << "kick";
    Project().AddMediaFile(Project::CMediaFile(Path("elsewhere/kick.wav"), 44100));
    Change("Kit");
    ASSERT_EQ(Manager().SaveAsInstrumentName(), 0);
    EXPECT_TRUE(ConsolidateOffered(Frame()));

    Send(CMainFrame::ID_CONSOLIDATE);
    EXPECT_TRUE(Manager().IsConsolidated());
    EXPECT_TRUE(fs::exists(m_scratch / "Media" / "kick.wav"));
    EXPECT_FALSE(ConsolidateOffered(Frame()));
}

// A project opened with one of its audio files missing (Cancel at "Cannot
// find file"), then consolidated: the file that is there is copied, the
// save says which one is missing and where to find it, and the command stays
// offered until the project is whole.
TEST_F(Flows, AConsolidationWithAMissingFileSaysSoAndStaysOffered)
{
    Frame().GetView()->SetExpertMode(true);
    ASSERT_TRUE(Frame().GetLayoutMenuBar());
    const wxString snare = WriteKitWithAMissingFile(m_scratch.Path());
    m_ui.files = {""}; // Cancel at "Cannot find file"
    ASSERT_TRUE(Frame().OpenFile(Path("Kit.vsmpproj")));
    ASSERT_EQ(m_ui.dialogs.size(), 1u);
    EXPECT_TRUE(ConsolidateOffered(Frame()));

    Send(CMainFrame::ID_CONSOLIDATE);
    const wxString media = Path("Media");
    ASSERT_EQ(m_ui.messages.size(), 1u);
    EXPECT_EQ(m_ui.messages[0],
              "Media not copied: The media file " + snare +
                  " is missing, so it was not copied into the folder " + media +
                  ".\n\nThe project still refers to it where it was: locate it (\"Locate "
                  "Missing File...\" in the sample's menu), then consolidate the project again.");
    EXPECT_TRUE(fs::exists(m_scratch / "Media" / "kick.wav"));
    EXPECT_FALSE(Manager().IsConsolidated());
    EXPECT_TRUE(ConsolidateOffered(Frame()));

    // Located from the sample's menu, then consolidated: whole, nothing to say.
    fs::create_directories(m_scratch / "found");
    VeskTest::WriteDecayingTone(Path("found/snare.wav"), 0.5, 220.0, 0.3);
    m_ui.files = {Path("found/snare.wav")};
    ASSERT_TRUE(Manager().LocateMedia(Project().GetMediaFiles()[1]->GetId()));
    Send(CMainFrame::ID_CONSOLIDATE);
    EXPECT_EQ(m_ui.messages.size(), 1u);
    EXPECT_TRUE(Manager().IsConsolidated());
    EXPECT_TRUE(fs::exists(m_scratch / "Media" / "snare.wav"));
    EXPECT_FALSE(ConsolidateOffered(Frame()));
}

// In simple mode a consolidation is followed by a generate. With an audio
// file missing, the save's box says which one and how to locate it; the
// generate that follows shows no second box about it, and the status line
// says that the library was not made. A generate asked for later tells
// again in a box of its own.
TEST_F(Flows, InSimpleModeAConsolidationWithAMissingFileSaysSoInOneBox)
{
    ASSERT_FALSE(Frame().GetView()->IsExpertMode());
    auto* page = SimplePage();
    ASSERT_NE(page, nullptr);
    auto statusLine = [&] {
        auto* text = dynamic_cast<wxStaticText*>(page->FindWindow(wxXmlResource::GetXRCID("ID_TEXT_STATUS")));
        return text ? text->GetLabel() : wxString("(none)");
    };
    const wxString snare = WriteKitWithAMissingFile(m_scratch.Path());
    m_ui.files = {""}; // Cancel at "Cannot find file"
    ASSERT_TRUE(Frame().OpenFile(Path("Kit.vsmpproj")));

    Send(CMainFrame::ID_CONSOLIDATE);
    VeskTest::PumpPendingEvents();
    ASSERT_EQ(m_ui.messages.size(), 1u);
    EXPECT_TRUE(m_ui.messages[0].StartsWith("Media not copied: The media file " + snare + " is missing"))
        << m_ui.messages[0];
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(statusLine(), "Generate failed: 1 audio file is missing");
    EXPECT_FALSE(fs::exists(m_scratch / "Kit.vsmp3"));
    EXPECT_TRUE(fs::exists(m_scratch / "Media" / "kick.wav"));

    // The transfer button, later: no save before it, so the generate says
    // which file is missing itself.
    auto* transfer =
        dynamic_cast<CButton*>(page->FindWindow(wxXmlResource::GetXRCID("ID_BUTTON_SAMPLE_TRANSFER")));
    ASSERT_TRUE(transfer && transfer->IsEnabled());
    transfer->SendClick();
    VeskTest::PumpPendingEvents();
    ASSERT_EQ(m_ui.messages.size(), 2u);
    EXPECT_TRUE(
        m_ui.messages[1].StartsWith("Generate Failed: Unable to generate: this audio file is missing:"))
        << m_ui.messages[1];
    EXPECT_NE(m_ui.messages[1].Find("snare.wav"), wxNOT_FOUND);
    EXPECT_EQ(statusLine(), "Generate failed: 1 audio file is missing");
}

// Every way to a project with a file, then a rename of the instrument and
// Ctrl+W: the question names the open file, which changed, and the file that
// Yes writes, the one named after the instrument, beside the old file, which
// keeps its content.
TEST_F(Flows, TheCloseQuestionNamesTheFileThatYesWritesOnEveryPath)
{
    AddEncodePage();
    auto finishRun = [&](int runs) {
        if (RunsStarted() > runs)
            EndRun(0);
    };
    auto writeProject = [&](const wxString& path, const wxString& name) {
        Project::CProject p(path);
        p.SetInstrumentParam(Project::InstrumentParam::kName, Project::ParamValue(name));
        ASSERT_EQ(Project::SaveProjectFile(p, path), Project::ProjectFileError::kSuccess);
    };
    // A command whose file dialog chooses the path; the library run that a
    // save starts in simple mode ends.
    auto saveThrough = [&](int command, const wxString& path) {
        m_ui.files = {path};
        const int runs = RunsStarted();
        Send(command);
        finishRun(runs);
    };
    auto addMedia = [&](const std::string& folder) {
        const wxString wav = Path(folder + "/elsewhere.wav");
        VeskTest::WriteDecayingTone(wav, 0.5, 440.0, 0.3);
        AudioTest::CProjectBuilder::AddMediaTo(Project(), wav.ToStdString(), 48000);
    };
    struct {
        const char* path;
        std::function<void(const std::string& folder, const wxString& road)> reach;
    } const rows[] = {
        {"new and save",
         [&](const std::string&, const wxString& road) {
             Send(CMainFrame::ID_NEW);
             saveThrough(CMainFrame::ID_SAVE, road);
         }},
        {"save as",
         [&](const std::string& folder, const wxString& road) {
             const wxString other = Path(folder + "/Other.vsmpproj");
             writeProject(other, "Other");
             ASSERT_TRUE(Frame().OpenFile(other));
             saveThrough(CMainFrame::ID_SAVE_AS, road);
         }},
        {"consolidate",
         [&](const std::string& folder, const wxString& road) {
             Send(CMainFrame::ID_NEW);
             addMedia(folder);
             saveThrough(CMainFrame::ID_CONSOLIDATE, road);
         }},
        {"open",
         [&](const std::string&, const wxString& road) {
             writeProject(road, "Road Piano");
             ASSERT_TRUE(Frame().OpenFile(road));
         }},
        {"recent list",
         [&](const std::string&, const wxString& road) {
             writeProject(road, "Road Piano");
             CFileHistory::Get()->AddFileToHistory(road);
             Send(wxID_FILE1);
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        const std::string folder = std::string("paths/") + row.path;
        fs::create_directories(m_scratch / folder);
        const wxString road = Path(folder + "/Road Piano.vsmpproj");
        const wxString mine = Path(folder + "/My Piano.vsmpproj");
        row.reach(folder, road);
        ASSERT_EQ(Manager().GetProjectPath(), road);
        ASSERT_EQ(NameOf(Project()), "Road Piano");
        ASSERT_FALSE(Project().IsModified());
        std::ifstream in(std::string(road.utf8_str()), std::ios::binary);
        const std::string roadBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

        Change("My Piano");
        m_ui.answers = {EAnswer::kYes};
        const size_t asked = m_ui.questionTexts.size();
        const int runs = RunsStarted();
        Send(CMainFrame::ID_NEW); // Ctrl+W
        ASSERT_EQ(m_ui.questionTexts.size(), asked + 1);
        EXPECT_EQ(m_ui.questionTexts.back(),
                  "The project " + road + " has changed.\n\nDo you want to save the changes as " + mine + "?")
            << m_ui.questionTexts.back();
        Project::ProjectFileError error;
        const auto written = Project::LoadProjectFile(mine, error);
        ASSERT_TRUE(written);
        EXPECT_EQ(NameOf(*written), "My Piano");
        std::ifstream again(std::string(road.utf8_str()), std::ios::binary);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()),
                  roadBytes);
        finishRun(runs);
        EXPECT_EQ(Manager().GetProjectPath(), "Instrument"); // closed
    }
}

TEST_F(Flows, OpeningAProjectShowsItsProgressOnTheStrip)
{
    const wxString path = WriteProject("Kit");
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
    EXPECT_TRUE(Frame().OpenFile(path));
    Progress::CProgress::Get()->SetListener(false, nullptr);
    EXPECT_EQ(Manager().GetProjectPath(), path);
    ASSERT_FALSE(listener.percents.empty());
    EXPECT_EQ(listener.percents.front(), 0);
    EXPECT_EQ(listener.percents.back(), 100);
    EXPECT_TRUE(std::is_sorted(listener.percents.begin(), listener.percents.end()));
    EXPECT_EQ(Frame().GetProgressPanel()->GetGauge()->GetValue(), 100);
    EXPECT_EQ(StatusText(), "Project opened successfully.");
    // While the project was read the window took no input, and now it does again.
    EXPECT_TRUE(Frame().IsEnabled());
}

// An open that never lets the toolkit run leaves the window as it is: the
// window was disabled and enabled again around every open, which drew every
// control of it again twice.
TEST_F(Flows, AnOpenThatNeverLetsTheToolkitRunLeavesTheWindowEnabled)
{
    const wxString path = WriteProject("Kit");
    ASSERT_TRUE(Frame().IsShown());
    // Whether the window was enabled at each report of the open.
    struct CListener : wxEvtHandler {
        wxWindow* frame = nullptr;
        std::vector<bool> enabled;
        bool ProcessEvent(wxEvent& event) override
        {
            if (dynamic_cast<CEventAppState*>(&event))
                enabled.push_back(frame->IsEnabled());
            return true;
        }
    } listener;
    listener.frame = &Frame();
    Progress::CProgress::Get()->SetListener(true, &listener);
    EXPECT_TRUE(Frame().OpenFile(path));
    Progress::CProgress::Get()->SetListener(false, nullptr);
    EXPECT_EQ(Manager().GetProjectPath(), path);
    EXPECT_GT(listener.enabled.size(), 2u);
    EXPECT_EQ(std::count(listener.enabled.begin(), listener.enabled.end(), false), 0);
}

// After every event the toolkit's idle pass visits each of the window's
// several hundred controls; none of them handles idle or update-UI events,
// so those go only to a window that asks for them.
TEST_F(Flows, TheIdlePassSendsItsEventsOnlyToWindowsThatAskForThem)
{
    int idle = 0;
    int update = 0;
    const auto onIdle = [&](wxIdleEvent& event) {
        ++idle;
        event.Skip();
    };
    const auto onUpdate = [&](wxUpdateUIEvent& event) {
        ++update;
        event.Skip();
    };
    Frame().Bind(wxEVT_IDLE, onIdle);
    Frame().Bind(wxEVT_UPDATE_UI, onUpdate);
    const long style = Frame().GetExtraStyle();
    wxTheApp->ProcessIdle();
    EXPECT_EQ(idle, 0);
    EXPECT_EQ(update, 0);
    Frame().SetExtraStyle(style | wxWS_EX_PROCESS_IDLE | wxWS_EX_PROCESS_UI_UPDATES);
    wxTheApp->ProcessIdle();
    EXPECT_GT(idle, 0);
    EXPECT_GT(update, 0);
    Frame().SetExtraStyle(style);
    Frame().Unbind(wxEVT_IDLE, onIdle);
    Frame().Unbind(wxEVT_UPDATE_UI, onUpdate);
}

// An open lays the simple page's status line out once, as it ends: it was
// laid out (its text measured in up to three fonts, its icons shown or
// hidden, its captions measured) at the close of the project, at the open
// and at its end, while none of that was drawn. What it shows at the end is
// the status model's line as a fresh layout shows it, with the bar at its
// percentage, after an open, a failed open (its message shown after) and a
// cancelled one alike. An open that lets the toolkit run at its steps (and
// so draw) shows the line at its first step.
TEST_F(Flows, AnOpenLaysTheStatusLineOutOnceAsItEnds)
{
    auto* page = SimplePage();
    ASSERT_NE(page, nullptr);
    auto label = [&](const char* id) {
        auto* text = dynamic_cast<wxStaticText*>(page->FindWindow(wxXmlResource::GetXRCID(id)));
        return text ? text->GetLabel() : wxString("(none)");
    };
    auto* bar = dynamic_cast<Widget::CProgress*>(page->FindWindow(wxXmlResource::GetXRCID("ID_PROGRESS_SMOOTH")));
    ASSERT_NE(bar, nullptr);
    // What the status line shows: its texts, its icons, the bar.
    auto shown = [&] {
        std::vector<wxString> parts{label("ID_TEXT_STATUS"), label("ID_TEXT_AVAILABLE_SPACE"),
                                    label("ID_TEXT_CONNECTED"), wxString::Format("%d", bar->GetTarget())};
        for (const char* icon : {"ID_BITMAP_STATUS_OK", "ID_BITMAP_STATUS_INFO", "ID_BITMAP_STATUS_CHANGES",
                                 "ID_BITMAP_STATUS_WARN", "ID_BITMAP_CONNECTED", "ID_BITMAP_NOT_CONNECTED"}) {
            wxWindow* w = page->FindWindow(wxXmlResource::GetXRCID(icon));
            parts.push_back(wxString(icon) + (w && w->IsShown() ? " shown" : " hidden"));
        }
        return parts;
    };
    const wxString kit = WriteProject("Kit");
    const wxString broken = Path("Broken.vsmpproj");
    std::ofstream(std::string(broken.utf8_str())) << "no project in here";
    // Each open lets the toolkit run at its steps as the program's does.
    auto stepping = [&](const wxString& path) {
        m_ui.onProgress = [](int percent) { Progress::CProgress::Get()->SetPercent(percent); };
        const bool opened = Frame().OpenFile(path);
        m_ui.onProgress = nullptr;
        return opened;
    };
    const struct {
        const char* what;
        std::function<void()> open;
        const char* status;
        int layouts;
    } cases[] = {
        {"an open", [&] { EXPECT_TRUE(Frame().OpenFile(kit)); }, "Project opened successfully.", 1},
        {"the same again", [&] { EXPECT_TRUE(Frame().OpenFile(kit)); }, "Project opened successfully.", 1},
        {"a failed open", [&] { EXPECT_FALSE(Frame().OpenFile(broken)); }, "Project open failed.", 1},
        {"a cancelled open", [&] { Send("ID_MENUITEM_OPEN_PROJECT"); }, "Project open cancelled.", 0},
        {"an open that lets the toolkit run", [&] { EXPECT_TRUE(stepping(kit)); }, "Project opened successfully.", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Change();
        VeskTest::PumpPendingEvents();
        const size_t messages = m_ui.messages.size();
        const int before = page->GetStatusLineLayouts();
        c.open();
        VeskTest::PumpPendingEvents();
        EXPECT_EQ(StatusText(), c.status);
        EXPECT_EQ(m_ui.messages.size() - messages, c.status == wxString("Project open failed.") ? 1u : 0u);
        EXPECT_EQ(page->GetStatusLineLayouts() - before, c.layouts);
        EXPECT_EQ(label("ID_TEXT_STATUS"), page->GetAppState().GetStatusLine().text);
        EXPECT_EQ(bar->GetTarget(), page->GetAppState().GetStatusLine().percent);
        const std::vector<wxString> atEnd = shown();
        page->UpdateStatusLine(true);
        EXPECT_EQ(atEnd, shown());
    }
}

} // namespace FrameTest
