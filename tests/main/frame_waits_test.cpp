// The commands that wait while the window is busy, in the real frame with
// the real encode page: a close of the window, New, OPEN, a recent project
// and a project file dropped on the window, given while a save's library
// run goes on, while an import runs alone or while a project opens. Each
// waits for the job and comes again once the job's end has run its course;
// a close of the window that waits stays the one whatever comes after it;
// a close of the window whose library run failed goes no further, whether
// the run failed at once inside the close or after the close waited; and a
// command that waits for a run sees that run's failure only. The commands
// that start a job (save, generate, transfer) do nothing while the window
// is busy.
#include "frame_drag_fixture.h"

#include <wx/weakref.h>

#include <functional>
#include <string>
#include <vector>

#include "file_history.h"
#include "framework/app_state_event.h"
#include "framework/progress.h"
#include "project/manager/project_manager.h"

namespace FrameTest {
namespace {

class FrameWaits : public FrameDrag {
protected:
    void SetUp() override
    {
        FrameDrag::SetUp();
        m_other = WriteProject("Other");
        // A project file dropped on the view goes to the window, as the
        // program's application hands it on.
        m_host.onOpenFile = [this](const wxString& path) { Frame().OpenFile(path); };
        m_window = &Frame();
    }
    void TearDown() override
    {
        m_host.onOpenFile = nullptr;
        m_ui.onProgress = nullptr;
        // A test that ended the program leaves a window for the fixture's end.
        if (Gone())
            StartAgain();
        FrameDrag::TearDown();
    }

    // The window was closed: it waits to be deleted, or is deleted already
    // (the display's input runs the toolkit's idle time).
    bool Gone() const { return !m_window || wxPendingDelete.Member(m_window.get()); }
    // The program ended: it starts again, its window shown for the keys.
    void StartAgain()
    {
        ASSERT_TRUE(Gone());
        ForgetClosedFrame();
        MakeFrame();
        m_window = &Frame();
        m_simple = SimplePage();
        m_encode = dynamic_cast<CTabEncode*>(Frame().GetView()->GetPage(CTabBase::kPageEncode));
        ASSERT_NE(m_encode, nullptr);
        InstallRunFactory();
        ASSERT_TRUE(ShowForKeys());
    }
    // The saved looped project (B/Strings.vsmpproj), opened again after the
    // program started again.
    void OpenTheSavedProject()
    {
        ASSERT_TRUE(Frame().OpenFile(wxString::FromUTF8(ProjectFile().string())));
        ASSERT_EQ(Project().GetStrokeCount(), 1);
        ASSERT_FALSE(Project().IsModified());
    }

    // TUNE + ("Unsaved Changes") and Ctrl+S, its run's end held.
    void SaveWithTheRunsEndHeld()
    {
        ASSERT_TRUE(TunePlus());
        ASSERT_TRUE(WaitFor([&] { return Status() == "Unsaved Changes"; })) << Status();
        ASSERT_NO_FATAL_FAILURE(
            HoldTheRunOf([&](const std::function<bool()>& started) { return Press('s', started); }));
    }

    // The key starts a library run, and `act` is done once as the run
    // shows its first progress (it builds its library from the state it
    // took, and the window takes events from then on); whether it was done.
    bool AtTheRunsFirstYield(int key, const std::function<void()>& act)
    {
        const int runs = m_runs;
        return ActAtTheRunsFirstYield(
            [&](const std::function<bool()>& acted) {
                Press(key, [&] { return acted() || Gone() || m_runs > runs; });
            },
            act);
    }

    // Ctrl+I with the recordings chosen, and `act` done once as the import
    // reports its first progress on them (it runs alone, and the window
    // takes events at its progress); whether it was done. The import has
    // ended when this returns.
    bool DuringTheImportOf(const std::vector<wxString>& recordings, const std::function<void()>& act)
    {
        bool done = false;
        const auto onState = [&](CEventAppState& event) {
            event.Skip();
            const wxString& text = Progress::CProgress::Get()->GetText();
            if (!done && event.HasPercent() && (text == "Adding..." || text == "Assigning...")) {
                done = true;
                act();
            }
        };
        m_chooser.files.push_back(recordings);
        const wxWeakRef<CTabSimple> page(m_simple);
        m_simple->Bind(EVT_APP_STATE, onState);
        const int samples = Project().GetStrokeCount();
        Press('i', [&] { return done || Gone() || Project().GetStrokeCount() > samples; });
        if (page)
            page->Unbind(EVT_APP_STATE, onState);
        return done;
    }

    // Each arrival of a command at the frame: whether the window was busy,
    // whether a job still held the progress strip's turns (its end not yet
    // over), and the first project of the recent list then.
    struct SArrival {
        bool busy;
        bool yielding;
        wxString firstRecent;
    };
    void NoteArrivals(int id)
    {
        m_arrivals.clear();
        m_noted = id;
        Frame().Bind(wxEVT_MENU, &FrameWaits::OnNotedCommand, this, id);
    }
    void StopNoting() { Frame().Unbind(wxEVT_MENU, &FrameWaits::OnNotedCommand, this, m_noted); }
    void OnNotedCommand(wxCommandEvent& event)
    {
        event.Skip();
        CProgressPnl* strip = Progress::CProgress::Get()->GetPanel();
        CFileHistory* recent = CFileHistory::Get();
        m_arrivals.push_back({!Frame().IsUIEnabled(), strip && strip->GetYield(),
                              recent && recent->GetCount() > 0 ? recent->GetHistoryFile(0) : wxString()});
    }
    // The command came again once the window was free and the job's end was
    // over.
    ::testing::AssertionResult CameAgainAfterTheJob() const
    {
        if (m_arrivals.empty())
            return ::testing::AssertionFailure() << "the command never came again";
        const SArrival& last = m_arrivals.back();
        if (last.busy || last.yielding)
            return ::testing::AssertionFailure()
                   << "the command came again while "
                   << (last.busy ? "the window was busy" : "the job still yielded");
        return ::testing::AssertionSuccess();
    }

    // OPEN with the other project chosen.
    void OpenTheOther()
    {
        m_ui.files = {m_other};
        Send(CMainFrame::ID_OPEN);
    }
    // A command that waits while the window is busy: how it is given, the
    // command it comes again as, and where it leads once it goes on.
    enum EOutcome { kProgramEnds, kNewProject, kOtherProject };
    struct SWaitingCommand {
        const char* name;
        int id;
        std::function<void()> give;
        EOutcome outcome;
    };
    SWaitingCommand CloseButton()
    {
        return {"the window's close button", CMainFrame::ID_CLOSE, [this] { EXPECT_FALSE(Frame().Close()); },
                kProgramEnds};
    }
    SWaitingCommand NewCommand()
    {
        return {"the New command", CMainFrame::ID_NEW, [this] { Send(CMainFrame::ID_NEW); }, kNewProject};
    }
    SWaitingCommand OpenCommand()
    {
        return {"OPEN", CMainFrame::ID_OPEN, [this] { OpenTheOther(); }, kOtherProject};
    }
    // The command went on to its end: the program ended, a new project was
    // made, or the other project was opened.
    bool WentOn(const SWaitingCommand& command)
    {
        switch (command.outcome) {
        case kProgramEnds:
            return WaitFor([&] { return Gone(); });
        case kNewProject:
            return WaitFor([&] { return Project().GetStrokeCount() == 0 && !Manager().HasProjectFile(); });
        case kOtherProject:
            return WaitFor([&] { return Manager().GetProjectPath() == m_other; });
        }
        return false;
    }
    // The saved project open again for the next command: the program
    // started again after the command ended it, or the command no longer
    // noted.
    void BackToTheSavedProject(const SWaitingCommand& command)
    {
        if (command.outcome == kProgramEnds)
            ASSERT_NO_FATAL_FAILURE(StartAgain());
        else
            StopNoting();
        ASSERT_NO_FATAL_FAILURE(OpenTheSavedProject());
    }

    // The commands that start a job, sent as their menus and buttons send
    // them: each does nothing (no run starts, no dialog, question or box
    // comes, the project file and the media stay as they were).
    void EachJobCommandDoesNothing()
    {
        const std::string saved = ReadBytes(ProjectFile());
        for (const SCommand& command : JobCommands()) {
            SCOPED_TRACE(command.name);
            const int runs = m_runs;
            const int state = m_encode->GetRunState();
            const size_t told = m_ui.dialogs.size() + m_ui.questions.size() + m_ui.messages.size() +
                                m_host.questions.size() + m_host.messages.size();
            EXPECT_TRUE(command.send());
            VeskTest::PumpPendingEvents();
            EXPECT_EQ(m_runs, runs);
            EXPECT_EQ(m_encode->GetRunState(), state);
            EXPECT_EQ(m_ui.dialogs.size() + m_ui.questions.size() + m_ui.messages.size() +
                          m_host.questions.size() + m_host.messages.size(),
                      told);
            EXPECT_TRUE(ReadBytes(ProjectFile()) == saved) << "the project file was written";
            EXPECT_FALSE(fs::exists(m_scratch / "B" / "Media"));
        }
    }

    wxString m_other;
    wxWeakRef<CMainFrame> m_window;
    std::vector<SArrival> m_arrivals;
    int m_noted = wxID_NONE;
};

// A close of the window whose library run fails: a suite of its own.
class FrameWaitsFailedRun : public FrameWaits {};

} // namespace

// The window's close button while a save's run goes on (its end held), or
// with an edit not saved, answered Save, whose save starts the run: the close
// waits. A later command that ends or replaces the project, given while the
// run goes on (as it builds its library, for the close's own run), does not
// take its place: once the run has ended the program ends, with nothing
// opened, no file chooser and no new project.
TEST_F(FrameWaits, AWindowCloseThatWaitsStaysTheOneWhateverComesAfterIt)
{
    const struct {
        const char* name;
        std::function<void()> later;
    } laters[] = {
        {"OPEN", [&] { OpenTheOther(); }},
        {"a recent project",
         [&] {
             CFileHistory::Get()->AddFileToHistory(m_other);
             Send(wxID_FILE1);
         }},
        {"a project file dropped on the window",
         [&] {
             wxArrayString files;
             files.Add(m_other);
             Frame().GetView()->DropFiles(files);
         }},
        {"the New command", [&] { Send(CMainFrame::ID_NEW); }},
    };
    // The later command given while the close waits, with what was asked
    // and chosen until then.
    size_t dialogs = 0;
    size_t asked = 0;
    const auto giveLater = [&](const std::function<void()>& later) {
        dialogs = m_ui.dialogs.size();
        asked = m_ui.questions.size() + m_host.questions.size();
        later();
        VeskTest::PumpPendingEvents();
        ASSERT_FALSE(Gone()) << "the window went while the run goes on";
    };
    const struct {
        const char* name;
        std::function<void(const std::function<void()>&)> take;
    } roads[] = {
        {"the close waits for a save's run",
         [&](const std::function<void()>& later) {
             ASSERT_NO_FATAL_FAILURE(SaveWithTheRunsEndHeld());
             EXPECT_FALSE(Frame().Close());
             ASSERT_TRUE(Frame().IsCloseAfterDeferredGenerate());
             ASSERT_NO_FATAL_FAILURE(giveLater(later));
             ASSERT_NO_FATAL_FAILURE(EndTheHeldRun());
         }},
        {"the close saves an edit, and waits for its run",
         [&](const std::function<void()>& later) {
             ASSERT_TRUE(TunePlus());
             ASSERT_TRUE(WaitFor([&] { return Status() == "Unsaved Changes"; })) << Status();
             m_ui.answers = {EAnswer::kYes};
             ASSERT_TRUE(
                 ActAtTheRunsFirstYield([&](const std::function<bool()>&) { EXPECT_FALSE(Frame().Close()); },
                                        [&] { giveLater(later); }));
             EXPECT_TRUE(m_ui.answers.empty());
         }},
    };
    ASSERT_NO_FATAL_FAILURE(SavedLoopedProject());
    const wxString project = wxString::FromUTF8(ProjectFile().string());
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        for (const auto& later : laters) {
            SCOPED_TRACE(later.name);
            // The project as the window is closed, the last time.
            wxString path;
            int samples = -1;
            Frame().Bind(wxEVT_CLOSE_WINDOW, [&](wxCloseEvent& event) {
                event.Skip();
                path = Manager().GetProjectPath();
                samples = Project().GetStrokeCount();
            });
            ASSERT_NO_FATAL_FAILURE(road.take(later.later));
            EXPECT_TRUE(WaitFor([&] { return Gone(); })) << "the close did not come after the run";
            EXPECT_EQ(m_ui.dialogs.size(), dialogs) << "a file chooser came: " << m_ui.dialogs.back();
            EXPECT_EQ(m_ui.questions.size() + m_host.questions.size(), asked);
            EXPECT_EQ(path.utf8_string(), project.utf8_string());
            EXPECT_EQ(samples, 1) << "the project was replaced";
            ASSERT_NO_FATAL_FAILURE(StartAgain());
            ASSERT_NO_FATAL_FAILURE(OpenTheSavedProject());
        }
    }
}

// A second recording imported alone (Ctrl+I), and a command given as the
// import reports its progress: the window is busy, and the command waits;
// the window and the project stay. Once the import has ended (its sample
// in the project, its progress strip's turns given back) the command comes
// again and goes on, asking about the import's change (answered No): the
// program ends, a new project is made, the other project is opened.
TEST_F(FrameWaits, ACommandGivenWhileAnImportRunsAloneWaitsForItsEnd)
{
    const SWaitingCommand commands[] = {CloseButton(), NewCommand(), OpenCommand()};
    ASSERT_NO_FATAL_FAILURE(SavedLoopedProject());
    const wxString project = wxString::FromUTF8(ProjectFile().string());
    for (const auto& command : commands) {
        SCOPED_TRACE(command.name);
        const size_t asked = m_ui.questions.size();
        NoteArrivals(command.id);
        bool waited = false;
        const bool given = DuringTheImportOf({In("B", "Strings C5.wav")}, [&] {
            command.give();
            waited = !Gone() && !Frame().IsUIEnabled() && Manager().GetProjectPath() == project &&
                     m_ui.questions.size() == asked;
        });
        ASSERT_TRUE(given);
        EXPECT_TRUE(waited) << "the command went on while the import runs";
        EXPECT_TRUE(WentOn(command));
        EXPECT_TRUE(CameAgainAfterTheJob());
        EXPECT_EQ(m_ui.questions.size(), asked + 1) << "the import's change was not asked about";
        ASSERT_NO_FATAL_FAILURE(BackToTheSavedProject(command));
    }
}

// A project opened (as a file dropped on the window opens it), and a command
// given as the open reports its first progress: it waits, and comes again
// once the open's end is over (its progress strip's turns given back, the
// project opened and put on the recent list): a close of the window ends
// the program; New makes a new project.
TEST_F(FrameWaits, ACommandGivenWhileAProjectOpensWaitsForItsEnd)
{
    const SWaitingCommand commands[] = {CloseButton(), NewCommand()};
    ASSERT_NO_FATAL_FAILURE(SavedLoopedProject());
    for (const auto& command : commands) {
        SCOPED_TRACE(command.name);
        NoteArrivals(command.id);
        bool given = false;
        bool waited = false;
        m_ui.onProgress = [&](int) {
            if (given)
                return;
            given = true;
            command.give();
            waited = !Gone() && !Frame().IsUIEnabled();
        };
        const bool opened = Frame().OpenFile(m_other);
        m_ui.onProgress = nullptr;
        ASSERT_TRUE(given);
        EXPECT_TRUE(waited) << "the command went on while the project opens";
        EXPECT_TRUE(opened);
        EXPECT_TRUE(WentOn(command));
        if (command.outcome == kNewProject)
            EXPECT_EQ(StatusText().utf8_string(), "New project created successfully.");
        EXPECT_TRUE(CameAgainAfterTheJob());
        if (!m_arrivals.empty())
            EXPECT_EQ(m_arrivals.back().firstRecent.utf8_string(), m_other.utf8_string())
                << "the command came before the open was told";
        ASSERT_NO_FATAL_FAILURE(BackToTheSavedProject(command));
    }
}

// The commands that start a job do nothing while a save's run goes on (its
// end held) and while an import runs alone (given as it reports its
// progress): one job at a time. None of them comes after the job either.
TEST_F(FrameWaits, TheCommandsThatStartAJobDoNothingWhileTheWindowIsBusy)
{
    ASSERT_NO_FATAL_FAILURE(SavedLoopedProject());
    {
        SCOPED_TRACE("while a save's run goes on");
        ASSERT_NO_FATAL_FAILURE(SaveWithTheRunsEndHeld());
        EachJobCommandDoesNothing();
        const int runs = m_runs;
        ASSERT_NO_FATAL_FAILURE(EndTheHeldRun());
        EXPECT_TRUE(WaitFor([&] { return Status() == "Saved"; })) << Describe();
        VeskTest::PumpPendingEvents();
        EXPECT_EQ(m_runs, runs);
    }
    {
        SCOPED_TRACE("while an import runs alone");
        const std::string saved = ReadBytes(ProjectFile());
        const int runs = m_runs;
        ASSERT_TRUE(DuringTheImportOf({In("B", "Strings C5.wav")}, [&] {
            ASSERT_FALSE(Frame().IsUIEnabled());
            EachJobCommandDoesNothing();
        }));
        EXPECT_TRUE(WaitFor([&] { return Project().GetStrokeCount() == 2 && Frame().IsUIEnabled(); }));
        VeskTest::PumpPendingEvents();
        EXPECT_EQ(m_runs, runs);
        EXPECT_EQ(m_encode->GetRunState(), CTabEncode::kIdle);
        EXPECT_TRUE(ReadBytes(ProjectFile()) == saved) << "the project file was written";
    }
}

// New given while a save's run goes on, whose sample the coder refuses:
// New waits, and comes after the failed run (a new project). A sample
// imported into it and Ctrl+S, and the window's close button while that
// run goes on: the close waits for the new run, which succeeds, and the
// program ends; the earlier run's failure is no part of it.
TEST_F(FrameWaits, ACommandThatWaitsSeesTheFailureOfItsOwnRunOnly)
{
    ASSERT_NO_FATAL_FAILURE(ProjectTheCoderRefuses(In("L", "Long.vsmpproj")));
    ASSERT_TRUE(AtTheRunsFirstYield('s', [&] { Send(CMainFrame::ID_NEW); }));
    ASSERT_TRUE(RunEnded());
    ASSERT_TRUE(WaitFor([&] { return Project().GetStrokeCount() == 0 && !Manager().HasProjectFile(); }))
        << "New did not come after the failed run";
    EXPECT_TRUE(StatusText().StartsWith("New project")) << StatusText();

    ASSERT_TRUE(Import(In("B", "Strings B4.wav")));
    m_ui.files = {In("B", "Strings.vsmpproj")};
    const size_t boxes = m_ui.messages.size();
    fs::path library;
    ASSERT_TRUE(AtTheRunsFirstYield('s', [&] {
        library = Library();
        EXPECT_FALSE(Frame().Close());
    }));
    EXPECT_TRUE(WaitFor([&] { return Gone(); })) << "the close stayed after the run that succeeded";
    EXPECT_EQ(m_ui.messages.size(), boxes);
    EXPECT_TRUE(fs::exists(ProjectFile()));
    EXPECT_TRUE(fs::exists(library)) << library;
}

// A close of the window whose library run fails goes no further, on every
// road: the run failed at once inside the close (the close saved an edit,
// and a sample's audio file is gone), or after the close waited for it (a
// sample the coder refuses), or at once inside the close that waited (the
// run it waited for succeeded; an edit made meanwhile was saved as the
// close went on, and its run failed at once). The program stays, with the
// run's failure told, and nothing waits; a close after it ends the program.
TEST_F(FrameWaitsFailedRun, AWindowCloseWhoseRunFailsGoesNoFurtherOnEveryRoad)
{
    const wxString missing = "Generate failed: 1 audio file is missing";
    // A project of one recording in the folder, saved.
    const auto savedProjectIn = [&](const std::string& folder) {
        fs::create_directories(m_scratch / folder);
        VeskTest::WriteDecayingTone(In(folder, "Strings B4.wav"), 0.8, 493.88, 1.0);
        ASSERT_TRUE(New());
        ASSERT_TRUE(Import(In(folder, "Strings B4.wav")));
        m_ui.files = {In(folder, "Strings.vsmpproj")};
        ASSERT_TRUE(SaveWithKeys()) << Describe();
    };
    const struct {
        const char* name;
        std::function<void()> take;
        wxString failure;
    } roads[] = {
        {"the close saves an edit, and its run fails at once",
         [&] {
             ASSERT_NO_FATAL_FAILURE(savedProjectIn("F1"));
             ASSERT_TRUE(TunePlus());
             fs::remove(m_scratch / "F1" / "Strings B4.wav");
             m_ui.answers = {EAnswer::kYes};
             EXPECT_FALSE(Frame().Close());
         },
         missing},
        {"the close waits for the save's run, which the coder refuses",
         [&] {
             ASSERT_NO_FATAL_FAILURE(ProjectTheCoderRefuses(In("L", "Long.vsmpproj")));
             ASSERT_TRUE(AtTheRunsFirstYield('s', [&] { EXPECT_FALSE(Frame().Close()); }));
             ASSERT_TRUE(RunEnded());
         },
         "Generate failed: Encoding failed: Invalid loop settings: the sample on C5 in Long C5.wav"},
        {"the close waits for the save's run; an edit made meanwhile is saved as the close goes on, and "
         "its run fails at once",
         [&] {
             ASSERT_NO_FATAL_FAILURE(savedProjectIn("F3"));
             ASSERT_NO_FATAL_FAILURE(SaveWithTheRunsEndHeld());
             ASSERT_TRUE(TunePlus());
             fs::remove(m_scratch / "F3" / "Strings B4.wav");
             EXPECT_FALSE(Frame().Close());
             m_ui.answers = {EAnswer::kYes};
             ASSERT_NO_FATAL_FAILURE(EndTheHeldRun());
         },
         missing},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        ASSERT_NO_FATAL_FAILURE(road.take());
        // The close's turn after the run (and the command it sends again).
        VeskTest::PumpPendingEvents();
        VeskTest::PumpPendingEvents();
        ASSERT_FALSE(Gone()) << "the program ended after its run failed";
        EXPECT_TRUE(RunEnded());
        EXPECT_EQ(StatusText().utf8_string(), road.failure.utf8_string());
        EXPECT_TRUE(m_ui.answers.empty());
        EXPECT_FALSE(Frame().IsCloseAfterDeferredGenerate());
        EXPECT_FALSE(Frame().GetView()->HasPendingCommand());
        // Nothing of the failed close is left: the next close ends the
        // program (a question about changes answered No).
        Frame().Close();
        EXPECT_TRUE(Gone());
        ASSERT_NO_FATAL_FAILURE(StartAgain());
    }
}

} // namespace FrameTest
