// The LOOP label of the waveform and TUNE's value dragged with the display's
// pointer in the real frame, with the real encode page writing the
// libraries, while other things happen with the button held: a save's
// library run that ends, the keys of the jobs, of the undo history and of
// the focus, a dialog that takes the mouse, Escape; and drags brought back
// to their press.
// A drag let go off the waveform takes back its own change and nothing
// else; the job and history keys and commands do nothing while the drag is
// held; and what lies on the disk is what a save of the project's state
// writes. Also edits made while a save's library run goes on (a click, a
// typed name, a dropped file, an undo): the run's end records its library
// only on the state it was made from; the roads that end the program or
// replace the project, which wait for the run; and the other jobs and
// commands meanwhile, which start nothing.
#include "frame_drag_fixture.h"

#include <wx/button.h>
#include <wx/uiaction.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "file_history.h"
#include "framework/progress.h"
#include "keyboard/pnl_keyboard.h"
#include "keyboard_clicks.h"
#include "kestor/coderun/encode_run.h"
#include "kestor/filestream/container_streams.h"
#include "panel/graph/plot_marker.h"
#include "panel/graph/pnl_wave_graph.h"
#include "panel/graph/pnl_wave_plot.h"
#include "panel/pnl_config_dialog.h"
#include "project/file/project_file.h"
#include "project/manager/project_manager.h"
#include "project/manager/undo_history.h"
#include "project/stroke.h"
#include "project/zone.h"
#include "widgets/spin_ctrl_custom.h"
#include "widgets/text_ctrl.h"

namespace FrameTest {
namespace {

namespace SP = Project::StrokeParam;
using Project::InstrumentParam::kCrc;

// The drags brought back to their press or held while the focus keys come,
// and the drags of a value: suites of their own, run beside the others.
class FrameHeldDrag : public FrameDrag {};
class FrameValueDrag : public FrameDrag {};

} // namespace

// A save's library run that ends while the LOOP label is dragged, and the
// drag let go below the window: the drag takes back its own change, the
// loop; the run's end stays. The project is saved with the library the run
// made (its checksum and size), the file holds the state the save began
// from and names that library, and a save now writes both again byte for
// byte.
TEST_F(FrameDrag, ALibraryRunThatEndsDuringADragCalledOffIsKept)
{
    ASSERT_NO_FATAL_FAILURE(SavedLoopedProject());
    ASSERT_TRUE(TunePlus());
    ASSERT_TRUE(WaitFor([&] { return Status() == "Unsaved Changes"; })) << Status();
    const double loop = LoopStart();
    const int steps = CUndoHistory::Get()->GetUndoCount();
    // Ctrl+S: the project file is written and the run makes the library;
    // its end waits.
    m_holdEnds = true;
    const int runs = m_runs;
    ASSERT_TRUE(Press('s', [&] { return m_runs == runs + 1; }));
    ASSERT_TRUE(WaitFor([&] { return m_heldEnd.arrived; }));
    m_holdEnds = false;
    ASSERT_EQ(m_heldEnd.result, 0);

    ASSERT_TRUE(GrabLoopLabel());
    // The run ends with the button held.
    m_page->OnEncodeDone(m_heldEnd.result);
    ASSERT_TRUE(RunEnded());
    const uint32_t made = Kestor::FileStream::ReadFileCrc(wxString::FromUTF8(Library().string()));
    ASSERT_NE(made, Project::InstrumentParam::kNoLibraryCrc);
    ASSERT_TRUE(LetGoAt(BelowTheWindow()));

    EXPECT_TRUE(WaitFor([&] { return LoopStart() == loop && Status() == "Saved"; })) << Describe();
    EXPECT_FALSE(Project().IsModified());
    EXPECT_EQ(Crc(), made);
    EXPECT_EQ(Project().GetSystemParam(Project::SystemParam::kVsmpSize).AsUInt(), fs::file_size(Library()));
    EXPECT_EQ(CUndoHistory::Get()->GetUndoCount(), steps);
    EXPECT_TRUE(FilesAgree(loop));
    EXPECT_EQ(DifferFromAFreshSave(), "");
    EXPECT_EQ(Crc(), made);
}

// The same run's end, the drag let go on the waveform: the project holds
// the drag's change, which the library the run made does not hold, so it
// records no library and shows no size, its changes unsaved; the files on
// the disk hold the state the save began from. Ctrl+Z takes the drag back
// to that state, saved, with the run's library and its size; Ctrl+Y brings
// the drag again, without them; and Ctrl+S then writes the project and a
// library of the state shown, which a save of it writes again byte for
// byte.
TEST_F(FrameDrag, ALibraryRunThatEndsDuringADragLetGoOnTheWaveformIsNotTheDraggedStates)
{
    ASSERT_NO_FATAL_FAILURE(SavedLoopedProject());
    ASSERT_TRUE(TunePlus());
    ASSERT_TRUE(WaitFor([&] { return Status() == "Unsaved Changes"; })) << Status();
    const double loop = LoopStart();
    const int steps = CUndoHistory::Get()->GetUndoCount();
    m_holdEnds = true;
    const int runs = m_runs;
    ASSERT_TRUE(Press('s', [&] { return m_runs == runs + 1; }));
    ASSERT_TRUE(WaitFor([&] { return m_heldEnd.arrived; }));
    m_holdEnds = false;
    ASSERT_EQ(m_heldEnd.result, 0);

    ASSERT_TRUE(GrabLoopLabel());
    m_page->OnEncodeDone(m_heldEnd.result);
    ASSERT_TRUE(RunEnded());
    const uint32_t made = Kestor::FileStream::ReadFileCrc(wxString::FromUTF8(Library().string()));
    ASSERT_NE(made, Project::InstrumentParam::kNoLibraryCrc);
    const uint32_t madeSize = static_cast<uint32_t>(fs::file_size(Library()));
    const double dragged = LoopStart();
    ASSERT_TRUE(LetGoAt(OnTheWaveform()));

    EXPECT_TRUE(WaitFor([&] {
        return Status() == "Unsaved Changes" && Crc() == Project::InstrumentParam::kNoLibraryCrc && ShowsNoSize();
    })) << Describe() << ", crc " << Crc() << ", \"" << SizeLabel() << "\"";
    EXPECT_EQ(LoopStart(), dragged);
    EXPECT_TRUE(Project().IsModified());
    EXPECT_EQ(CUndoHistory::Get()->GetUndoCount(), steps + 1);
    EXPECT_TRUE(FilesAgree(loop));

    EXPECT_TRUE(Press('z', [&] { return LoopStart() == loop && Status() == "Saved"; })) << Describe();
    EXPECT_EQ(Crc(), made);
    EXPECT_TRUE(WaitFor([&] { return ShowsSize(madeSize); })) << SizeLabel();
    EXPECT_TRUE(Press('y', [&] { return LoopStart() == dragged && Status() == "Unsaved Changes"; }))
        << Describe();
    EXPECT_TRUE(WaitFor([&] { return Crc() == Project::InstrumentParam::kNoLibraryCrc && ShowsNoSize(); }))
        << "crc " << Crc() << ", \"" << SizeLabel() << "\"";

    ASSERT_TRUE(SaveWithKeys()) << Describe();
    EXPECT_TRUE(FilesAgree(dragged));
    EXPECT_EQ(Crc(), Kestor::FileStream::ReadFileCrc(wxString::FromUTF8(Library().string())));
    EXPECT_TRUE(ShowsSize(static_cast<uint32_t>(fs::file_size(Library())))) << SizeLabel();
    EXPECT_EQ(DifferFromAFreshSave(), "");
}

// With the LOOP label held on the waveform, Ctrl+S, Ctrl+G, Ctrl+T (no
// instrument) and Ctrl+Z do nothing: no run starts, no box comes, the
// history stays. Let go on the waveform the drag is one step, which Ctrl+Z
// takes back to the saved state and Ctrl+Y brings again; let go below the
// window it is called off, the project saved. Either way the project file
// names the library on the disk and holds the saved loop, and a save of the
// saved state writes both again byte for byte.
TEST_F(FrameDrag, JobAndHistoryKeysDoNothingWhileADragIsHeld)
{
    ASSERT_NO_FATAL_FAILURE(SavedLoopedProject());
    // A step below the saved state, for Ctrl+Z to take back.
    ASSERT_TRUE(TunePlus());
    ASSERT_TRUE(SaveWithKeys()) << Describe();
    const double loop = LoopStart();
    const double tune = Sample().GetParam(SP::kDetune).GetNumber();
    const struct {
        const char* name;
        int key;
    } keys[] = {{"Ctrl+S", 's'}, {"Ctrl+G", 'g'}, {"Ctrl+T", 't'}, {"Ctrl+Z", 'z'}};
    for (const auto& key : keys) {
        for (const bool onTheWaveform : {true, false}) {
            SCOPED_TRACE(std::string(key.name) + (onTheWaveform ? ", let go on the waveform" : ", let go below"));
            const int runs = m_runs;
            const size_t boxes = m_host.messages.size() + m_ui.messages.size() + m_host.questions.size();
            const int steps = CUndoHistory::Get()->GetUndoCount();
            ASSERT_TRUE(GrabLoopLabel());
            const double dragged = LoopStart();
            ASSERT_TRUE(KeyWhereThePointerIs(key.key, wxMOD_CONTROL));
            EXPECT_TRUE(Plot().IsDragging());
            ASSERT_TRUE(LetGoAt(onTheWaveform ? OnTheWaveform() : BelowTheWindow()));
            EXPECT_EQ(m_runs, runs);
            EXPECT_EQ(m_host.messages.size() + m_ui.messages.size() + m_host.questions.size(), boxes);
            EXPECT_EQ(Sample().GetParam(SP::kDetune).GetNumber(), tune);
            if (onTheWaveform) {
                EXPECT_TRUE(WaitFor([&] { return LoopStart() == dragged && Status() == "Unsaved Changes"; }))
                    << Describe();
                EXPECT_EQ(CUndoHistory::Get()->GetUndoCount(), steps + 1);
                EXPECT_TRUE(FilesAgree(loop));
                EXPECT_TRUE(Press('z', [&] { return LoopStart() == loop && Status() == "Saved"; })) << Describe();
                EXPECT_EQ(DifferFromAFreshSave(), "");
                EXPECT_TRUE(Press('y', [&] { return LoopStart() == dragged && Status() == "Unsaved Changes"; }))
                    << Describe();
                EXPECT_TRUE(Press('z', [&] { return LoopStart() == loop && Status() == "Saved"; })) << Describe();
            } else {
                EXPECT_TRUE(WaitFor([&] { return LoopStart() == loop && Status() == "Saved"; })) << Describe();
                EXPECT_EQ(CUndoHistory::Get()->GetUndoCount(), steps);
                EXPECT_FALSE(Project().IsModified());
                EXPECT_TRUE(FilesAgree(loop));
                EXPECT_EQ(DifferFromAFreshSave(), "");
            }
            EXPECT_EQ(Sample().GetParam(SP::kDetune).GetNumber(), tune);
        }
    }
    // The step below the saved state is still there.
    EXPECT_TRUE(Press('z', [&] { return Sample().GetParam(SP::kDetune).GetNumber() == tune - 1; })) << Describe();
}

// Every command of a job or of the history, as its menu item or its button
// sends it, while the LOOP label is held: Save, Save As (Shift+Ctrl+S),
// Consolidate, the generate commands of both menus, Undo, Redo, and the
// generate and the save and transfer buttons. None does anything: no run
// starts, no box, question or file chooser comes, the history keeps its
// steps both ways; the drag, let go below the window, leaves the project
// saved as it was.
TEST_F(FrameDrag, EveryJobAndHistoryCommandDoesNothingWhileADragIsHeld)
{
    ASSERT_NO_FATAL_FAILURE(SavedLoopedProject());
    // A step to redo: TUNE + taken back.
    const double tune = Sample().GetParam(SP::kDetune).GetNumber();
    ASSERT_TRUE(TunePlus());
    ASSERT_TRUE(Press('z', [&] { return Sample().GetParam(SP::kDetune).GetNumber() == tune && Status() == "Saved"; }))
        << Describe();
    ASSERT_EQ(CUndoHistory::Get()->GetRedoCount(), 1);
    const double loop = LoopStart();
    std::vector<SCommand> commands = JobCommands();
    commands.push_back({"Undo", [this] { return Send(CMainFrame::ID_UNDO); }});
    commands.push_back({"Redo", [this] { return Send(CMainFrame::ID_REDO); }});
    for (const auto& command : commands) {
        SCOPED_TRACE(command.name);
        const int runs = m_runs;
        const size_t boxes = m_host.messages.size() + m_ui.messages.size() + m_host.questions.size() +
                             m_ui.questions.size() + m_ui.dialogs.size();
        const size_t jobs = m_ui.enableCalls.size();
        const int undo = CUndoHistory::Get()->GetUndoCount();
        ASSERT_TRUE(GrabLoopLabel());
        const double dragged = LoopStart();
        ASSERT_TRUE(command.send());
        VeskTest::PumpPendingEvents();
        EXPECT_TRUE(Plot().IsDragging());
        EXPECT_EQ(LoopStart(), dragged);
        ASSERT_TRUE(LetGoAt(BelowTheWindow()));
        EXPECT_TRUE(WaitFor([&] { return LoopStart() == loop && Status() == "Saved"; })) << Describe();
        EXPECT_EQ(m_runs, runs);
        EXPECT_EQ(m_encode->GetRunState(), CTabEncode::kIdle);
        EXPECT_EQ(m_host.messages.size() + m_ui.messages.size() + m_host.questions.size() + m_ui.questions.size() +
                      m_ui.dialogs.size(),
                  boxes);
        EXPECT_EQ(m_ui.enableCalls.size(), jobs);
        EXPECT_EQ(CUndoHistory::Get()->GetUndoCount(), undo);
        EXPECT_EQ(CUndoHistory::Get()->GetRedoCount(), 1);
        EXPECT_EQ(Sample().GetParam(SP::kDetune).GetNumber(), tune);
        EXPECT_FALSE(Project().IsModified());
        EXPECT_TRUE(FilesAgree(loop));
    }
}

// "Configuration..." opened with Ctrl+, while the LOOP label is held, and
// the drag let go below the window once the dialog has closed: the
// waveform shows what it showed (the toolkit ends the zoom gestures of the
// window when the dialog takes the mouse, though none had begun), and the
// drag is called off, the project saved as it was.
TEST_F(FrameDrag, ADialogOpenedDuringADragKeepsTheView)
{
    ASSERT_NO_FATAL_FAILURE(SavedLoopedProject());
    const double loop = LoopStart();
    int first = 0;
    int last = 0;
    Plot().GetVisibleRange(first, last);
    bool shown = false;
    m_host.onModal = [&](wxDialog& dialog) {
        dialog.CallAfter([&] {
            shown = WaitFor([&] { return dialog.IsShownOnScreen(); });
            dialog.EndModal(wxID_CANCEL);
        });
        return dialog.ShowModal();
    };
    ASSERT_TRUE(GrabLoopLabel());
    wxUIActionSimulator().Char(',', wxMOD_CONTROL);
    EXPECT_TRUE(WaitFor([&] { return shown; }));
    m_host.onModal = nullptr;
    // Let go below the window; the dialog took the plot's grab, so the plot
    // sees that the button is up when the pointer comes back over it.
    SlideTo(OnTheWaveform(), BelowTheWindow());
    wxUIActionSimulator().MouseUp();
    SlideTo(BelowTheWindow(), OnTheWaveform());
    ASSERT_TRUE(WaitFor([&] { return !Plot().IsDragging(); }));
    EXPECT_TRUE(WaitFor([&] { return LoopStart() == loop && Status() == "Saved"; })) << Describe();
    int nowFirst = 0;
    int nowLast = 0;
    Plot().GetVisibleRange(nowFirst, nowLast);
    EXPECT_EQ(nowFirst, first);
    EXPECT_EQ(nowLast, last);
}

// The LOOP label dragged 80 pixels with SNAP TO PHASE on and back to where
// it was pressed, a saved project: the drag changed nothing, however it
// ends. Let go below the window (called off) or on the waveform where it
// was pressed, the project is saved as it was, with its library and size,
// no step made, the files on the disk the same bytes.
TEST_F(FrameHeldDrag, ADragBroughtBackToItsPressLeavesTheProjectSaved)
{
    ASSERT_NO_FATAL_FAILURE(SavedLoopedProject());
    if (!Project().GetSystemParam(Project::SystemParam::kLoopQuant).AsBool())
        ASSERT_TRUE(ClickButton("ID_CHECKBOX_LOOP_QUANTIZE", [&] {
            return Project().GetSystemParam(Project::SystemParam::kLoopQuant).AsBool();
        }));
    // A loop on a whole cycle, where SNAP TO PHASE puts it: a drag, saved.
    ASSERT_TRUE(GrabLoopLabel());
    ASSERT_TRUE(LetGoAt(OnTheWaveform()));
    ASSERT_TRUE(SaveWithKeys()) << Describe();
    const double loop = LoopStart();
    const uint32_t crc = Crc();
    const uint32_t size = static_cast<uint32_t>(fs::file_size(Library()));
    ASSERT_TRUE(ShowsSize(size)) << SizeLabel();
    const std::string project = ReadBytes(ProjectFile());
    const std::string library = ReadBytes(Library());
    for (const bool onTheWaveform : {false, true}) {
        SCOPED_TRACE(onTheWaveform ? "let go where it was pressed" : "let go below the window");
        const int steps = CUndoHistory::Get()->GetUndoCount();
        wxPoint label;
        ASSERT_EQ(PressLoopLabel(Plot(), label), "");
        const wxPoint press = Plot().ClientToScreen(label);
        const wxPoint away = press + wxPoint(label.x < Plot().GetClientSize().x / 2 ? 80 : -80, 0);
        SlideTo(press, away);
        ASSERT_TRUE(WaitFor([&] { return LoopStart() != loop && Project().IsModified(); })) << Describe();
        SlideTo(away, press);
        ASSERT_TRUE(WaitFor([&] { return LoopStart() == loop; })) << Describe();
        m_heldAt = press;
        ASSERT_TRUE(LetGoAt(onTheWaveform ? OnTheWaveform() : BelowTheWindow()));
        EXPECT_TRUE(WaitFor([&] { return Status() == "Saved"; })) << Describe();
        EXPECT_FALSE(Project().IsModified());
        EXPECT_EQ(LoopStart(), loop);
        EXPECT_EQ(Crc(), crc);
        EXPECT_TRUE(WaitFor([&] { return ShowsSize(size); })) << SizeLabel();
        EXPECT_EQ(CUndoHistory::Get()->GetUndoCount(), steps);
        EXPECT_EQ(ReadBytes(ProjectFile()), project);
        EXPECT_EQ(ReadBytes(Library()), library);
    }
}

// Ctrl+Left or Ctrl+Right, which moves the focus to the other sample's zone,
// pressed while the LOOP label of one of two samples is held: it does
// nothing, the rest of the drag moves the loop of the sample it was pressed
// on, and the call-off (let go below the window) takes back all it changed,
// the project saved as it was. Let go on the waveform, it is one step that
// changed only that sample.
TEST_F(FrameHeldDrag, FocusKeysDoNothingWhileADragIsHeld)
{
    ASSERT_NO_FATAL_FAILURE(SavedLoopedProject());
    ASSERT_NO_FATAL_FAILURE(SecondSample());
    ASSERT_TRUE(SaveWithKeys()) << Describe();
    std::vector<double> loops;
    for (const auto& zone : Project().GetZones())
        loops.push_back(zone->GetStrokeAt(0)->GetParam(SP::kLoopStart).GetNumber());
    auto loopOf = [&](int zone) {
        return Project().GetZones()[zone]->GetStrokeAt(0)->GetParam(SP::kLoopStart).GetNumber();
    };
    const std::string project = ReadBytes(ProjectFile());
    // The one of Ctrl+Left and Ctrl+Right that moves the focus to the other
    // sample, tried with no drag held (the other brings it back).
    const int focused = Project().GetFocusedStrokeId();
    int key = WXK_LEFT;
    ASSERT_TRUE(KeyWhereThePointerIs(WXK_LEFT, wxMOD_CONTROL));
    if (Project().GetFocusedStrokeId() == focused)
        key = WXK_RIGHT;
    else
        ASSERT_TRUE(Press(WXK_RIGHT, [&] { return Project().GetFocusedStrokeId() == focused; }));
    ASSERT_TRUE(Press(key, [&] { return Project().GetFocusedStrokeId() != focused; }));
    ASSERT_TRUE(Press(key == WXK_LEFT ? WXK_RIGHT : WXK_LEFT,
                      [&] { return Project().GetFocusedStrokeId() == focused; }));
    for (const bool onTheWaveform : {false, true}) {
        SCOPED_TRACE(onTheWaveform ? "let go on the waveform" : "let go below the window");
        const int steps = CUndoHistory::Get()->GetUndoCount();
        ASSERT_TRUE(GrabLoopLabel());
        ASSERT_TRUE(KeyWhereThePointerIs(key, wxMOD_CONTROL));
        EXPECT_EQ(Project().GetFocusedStrokeId(), focused);
        EXPECT_TRUE(Plot().IsDragging());
        const double before = Project().GetStroke(focused)->GetParam(SP::kLoopStart).GetNumber();
        const wxPoint further = m_heldAt + wxPoint(m_heldAt.x > Plot().GetScreenRect().GetLeft() + 100 ? -20 : 20, 0);
        SlideTo(m_heldAt, further);
        m_heldAt = further;
        EXPECT_TRUE(WaitFor([&] { return Project().GetStroke(focused)->GetParam(SP::kLoopStart).GetNumber() != before; }))
            << Describe();
        ASSERT_TRUE(LetGoAt(onTheWaveform ? OnTheWaveform() : BelowTheWindow()));
        EXPECT_EQ(Project().GetFocusedStrokeId(), focused);
        int changed = 0;
        for (int zone = 0; zone < 2; ++zone)
            changed += loopOf(zone) != loops[zone] ? 1 : 0;
        if (onTheWaveform) {
            EXPECT_EQ(changed, 1);
            EXPECT_EQ(CUndoHistory::Get()->GetUndoCount(), steps + 1);
            EXPECT_TRUE(Press('z', [&] { return Status() == "Saved"; })) << Describe();
            for (int zone = 0; zone < 2; ++zone)
                EXPECT_EQ(loopOf(zone), loops[zone]) << zone;
        } else {
            EXPECT_EQ(changed, 0);
            EXPECT_TRUE(WaitFor([&] { return Status() == "Saved"; })) << Describe();
            EXPECT_EQ(CUndoHistory::Get()->GetUndoCount(), steps);
        }
        EXPECT_FALSE(Project().IsModified());
        EXPECT_EQ(ReadBytes(ProjectFile()), project);
    }
}

// TUNE's value dragged on a saved project is one gesture, as the marker
// drags are: Ctrl+S, Ctrl+G and Ctrl+Z pressed while it is held do nothing
// (no run, no step), Escape calls it off back to the press (saved, the same
// bytes), a drag brought back to its press changes nothing, and one let go
// away from it is one step that Ctrl+Z takes back to the saved state.
TEST_F(FrameValueDrag, ATuneValueDragIsOneGesture)
{
    ASSERT_NO_FATAL_FAILURE(SavedLoopedProject());
    const double tune = Detune();
    const std::string project = ReadBytes(ProjectFile());
    const std::string library = ReadBytes(Library());
    const uint32_t size = static_cast<uint32_t>(fs::file_size(Library()));
    auto savedAsItWas = [&] {
        EXPECT_TRUE(WaitFor([&] { return Detune() == tune && Status() == "Saved"; })) << Describe();
        EXPECT_FALSE(Project().IsModified());
        EXPECT_EQ(Tune().GetValue(), tune);
        EXPECT_TRUE(WaitFor([&] { return ShowsSize(size); })) << SizeLabel();
        EXPECT_EQ(ReadBytes(ProjectFile()), project);
        EXPECT_EQ(ReadBytes(Library()), library);
    };
    const int steps = CUndoHistory::Get()->GetUndoCount();
    const int runs = m_runs;

    // The job and history keys, then Escape.
    ASSERT_TRUE(GrabTuneValue(30));
    for (const int key : {'s', 'g', 'z'})
        ASSERT_TRUE(KeyWhereThePointerIs(key, wxMOD_CONTROL));
    EXPECT_EQ(m_runs, runs);
    EXPECT_TRUE(Tune().IsDragging());
    EXPECT_NE(Detune(), tune);
    ASSERT_TRUE(KeyWhereThePointerIs(WXK_ESCAPE, wxMOD_NONE));
    EXPECT_FALSE(Tune().IsDragging());
    savedAsItWas();
    EXPECT_EQ(CUndoHistory::Get()->GetUndoCount(), steps);
    wxUIActionSimulator().MouseUp();
    EXPECT_TRUE(WaitFor([&] { return !Tune().GetValueSegment()->IsPressed(); }));
    savedAsItWas();
    EXPECT_EQ(m_runs, runs);

    // Brought back to the press and let go: nothing changed.
    ASSERT_TRUE(GrabTuneValue(30));
    SlideTo(m_heldAt, m_valuePress);
    ASSERT_TRUE(WaitFor([&] { return Detune() == tune; })) << Describe();
    wxUIActionSimulator().MouseUp();
    EXPECT_TRUE(WaitFor([&] { return !Tune().IsDragging(); }));
    savedAsItWas();
    EXPECT_EQ(CUndoHistory::Get()->GetUndoCount(), steps);

    // Let go away from the press: one step, which Ctrl+Z takes back.
    ASSERT_TRUE(GrabTuneValue(30));
    const double dragged = Detune();
    wxUIActionSimulator().MouseUp();
    EXPECT_TRUE(WaitFor([&] { return !Tune().IsDragging() && Status() == "Unsaved Changes"; })) << Describe();
    EXPECT_EQ(Detune(), dragged);
    EXPECT_EQ(CUndoHistory::Get()->GetUndoCount(), steps + 1);
    EXPECT_TRUE(FilesAgree(LoopStart()));
    EXPECT_TRUE(Press('z', [&] { return Detune() == tune; })) << Describe();
    savedAsItWas();
    EXPECT_EQ(m_runs, runs);
}

// A save's library run that ends while TUNE's value is dragged: the file
// and the library hold the state the save began from, the drag's value is
// no part of them. Called off (Escape), the project is saved with the run's
// library; let go, the value is an unsaved change, no library recorded.
TEST_F(FrameValueDrag, ALibraryRunThatEndsDuringAValueDragHoldsNoneOfIt)
{
    ASSERT_NO_FATAL_FAILURE(SavedLoopedProject());
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "called off" : "let go");
        ASSERT_TRUE(TunePlus());
        ASSERT_TRUE(WaitFor([&] { return Status() == "Unsaved Changes"; })) << Status();
        const double tune = Detune();
        m_holdEnds = true;
        const int runs = m_runs;
        ASSERT_TRUE(Press('s', [&] { return m_runs == runs + 1; }));
        ASSERT_TRUE(WaitFor([&] { return m_heldEnd.arrived; }));
        m_holdEnds = false;
        m_heldEnd.arrived = false;
        ASSERT_TRUE(GrabTuneValue(30));
        const double dragged = Detune();
        m_page->OnEncodeDone(m_heldEnd.result);
        ASSERT_TRUE(RunEnded());
        const uint32_t made = Kestor::FileStream::ReadFileCrc(wxString::FromUTF8(Library().string()));
        Project::ProjectFileError error;
        const std::unique_ptr<Project::CProject> file =
            Project::LoadProjectFile(wxString::FromUTF8(ProjectFile().string()), error);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->GetZones().front()->GetStrokeAt(0)->GetParam(SP::kDetune).GetNumber(), tune);
        EXPECT_EQ(file->GetInstrumentParam(kCrc).AsUInt(), made);
        if (escape)
            ASSERT_TRUE(KeyWhereThePointerIs(WXK_ESCAPE, wxMOD_NONE));
        wxUIActionSimulator().MouseUp();
        ASSERT_TRUE(WaitFor([&] { return !Tune().IsDragging() && !Tune().GetValueSegment()->IsPressed(); }));
        if (escape) {
            EXPECT_TRUE(WaitFor([&] { return Detune() == tune && Status() == "Saved"; })) << Describe();
            EXPECT_EQ(Crc(), made);
            EXPECT_EQ(DifferFromAFreshSave(), "");
        } else {
            EXPECT_TRUE(WaitFor([&] { return Detune() == dragged && Status() == "Unsaved Changes"; })) << Describe();
            EXPECT_EQ(Crc(), Project::InstrumentParam::kNoLibraryCrc);
            ASSERT_TRUE(SaveWithKeys()) << Describe();
            EXPECT_EQ(DifferFromAFreshSave(), "");
        }
    }
}

} // namespace FrameTest

namespace FrameTest {
namespace {

using Project::InstrumentParam::kName;

// The product whose "Samp Lib" takes fourth-generation libraries.
constexpr int kLibraryProduct = 56;

// Edits made while a save's library run goes on: a click on a control, a
// name typed, a file dropped, an undo from the menu. The run's end records
// its library only on the state it was made from: the project file gets
// that state with the library's checksum, the project shows the edit with
// no library and "Unsaved Changes", and an undo back to the run's state
// finds it saved with its library and size.
class FrameRunEdit : public FrameDrag {
protected:
    double Tune() { return Sample().GetParam(SP::kDetune).GetNumber(); }
    wxString Name() { return Project().GetInstrumentParam(kName).GetText(); }
    // The edit made while the saved project's run goes on; the keys that
    // take the history back to the run's state and forth to the edit, and
    // the steps the edit makes.
    void EditWhileTheRunGoesOn(const std::function<bool()>& edit, int back, int forth, int steps);

    // The saved looped project, TUNE + ("Unsaved Changes"), and Ctrl+S: the
    // project file is written and the run makes the library; its end waits
    // for EndTheRun.
    void SaveWithTheRunsEndHeld()
    {
        ASSERT_NO_FATAL_FAILURE(SavedLoopedProject());
        ASSERT_TRUE(TunePlus());
        ASSERT_TRUE(WaitFor([&] { return Status() == "Unsaved Changes"; })) << Status();
        ASSERT_NO_FATAL_FAILURE(HoldTheRunOf([&](const std::function<bool()>& started) {
            return Press('s', started);
        }));
    }
    // The run the start begins, its end held; the state it was made from.
    void HoldTheRunOf(const std::function<bool(const std::function<bool()>&)>& start)
    {
        m_runTune = Tune();
        m_runName = Name();
        m_runSamples = Project().GetStrokeCount();
        m_runSteps = CUndoHistory::Get()->GetUndoCount();
        m_holdEnds = true;
        const int runs = m_runs;
        ASSERT_TRUE(start([&] { return m_runs == runs + 1; }));
        ASSERT_TRUE(WaitFor([&] { return m_heldEnd.arrived; }));
        m_holdEnds = false;
        ASSERT_EQ(m_heldEnd.result, 0);
    }
    // HoldTheRunOf, with `act` done once as the run shows its first
    // progress, building its library from the state it took (the window
    // takes events from then on); whether it was done.
    bool HoldTheRunOf(const std::function<bool(const std::function<bool()>&)>& start,
                      const std::function<void()>& act)
    {
        return ActAtTheRunsFirstYield([&](const std::function<bool()>&) { HoldTheRunOf(start); }, act);
    }
    // Ctrl+S's command queued (the run then yields to the window as it
    // builds its library, the test's own loop being no yield).
    bool QueueSave(const std::function<bool()>& started)
    {
        wxQueueEvent(&Frame(), new wxCommandEvent(wxEVT_MENU, CMainFrame::ID_SAVE));
        return VeskTest::PumpUntil(started);
    }
    // The held run ends (its transfer, if any, begins): the library it made.
    void EndTheRun()
    {
        m_heldEnd.arrived = false;
        m_page->OnEncodeDone(m_heldEnd.result);
        ASSERT_TRUE(VeskTest::PumpUntil([&] {
            return m_encode->GetRunState() == CTabEncode::kIdle || m_encode->GetRunState() == CTabEncode::kTransferring;
        }));
        m_made = Kestor::FileStream::ReadFileCrc(wxString::FromUTF8(FrameDrag::Library().string()));
        ASSERT_NE(m_made, Project::InstrumentParam::kNoLibraryCrc);
        m_madeSize = static_cast<uint32_t>(fs::file_size(FrameDrag::Library()));
    }
    // The project file on the disk holds the state the run was made from
    // and names the library on the disk.
    ::testing::AssertionResult FileHoldsTheRunsState()
    {
        std::unique_ptr<Project::CProject> file;
        if (::testing::AssertionResult named = FileNamesTheLibrary(file); !named)
            return named;
        if (file->GetInstrumentParam(kCrc).AsUInt() != m_made)
            return ::testing::AssertionFailure() << "the library on the disk is not the one the run made, " << m_made;
        const double tune = file->GetZones().front()->GetStrokeAt(0)->GetParam(SP::kDetune).GetNumber();
        const wxString name = file->GetInstrumentParam(kName).GetText();
        if (tune != m_runTune || name != m_runName || file->GetStrokeCount() != m_runSamples)
            return ::testing::AssertionFailure() << "the file holds TUNE " << tune << ", \"" << name << "\", "
                                                 << file->GetStrokeCount() << " samples; the run was made from TUNE "
                                                 << m_runTune << ", \"" << m_runName << "\", " << m_runSamples;
        return ::testing::AssertionSuccess();
    }
    // The project shows the edit, changed, with no library recorded and no
    // size shown.
    ::testing::AssertionResult ShowsTheEditUnsaved()
    {
        if (!WaitFor([&] {
                return Status() == "Unsaved Changes" && Crc() == Project::InstrumentParam::kNoLibraryCrc &&
                       ShowsNoSize() && Project().IsModified();
            }))
            return ::testing::AssertionFailure()
                   << Describe() << ", crc " << Crc() << " (the run made " << m_made << "), \"" << SizeLabel() << "\"";
        return ::testing::AssertionSuccess();
    }
    // The project holds the run's state again: saved, with its library and
    // the library's size.
    ::testing::AssertionResult ShowsTheRunsStateSaved()
    {
        if (!WaitFor([&] {
                return Tune() == m_runTune && Name() == m_runName && Project().GetStrokeCount() == m_runSamples &&
                       Status() == "Saved" && Crc() == m_made && ShowsSize(m_madeSize) && !Project().IsModified();
            }))
            return ::testing::AssertionFailure() << Describe() << ", crc " << Crc() << " (the run made " << m_made
                                                 << "), \"" << SizeLabel() << "\"";
        return ::testing::AssertionSuccess();
    }

    double m_runTune = 0;
    wxString m_runName;
    int m_runSamples = 0;
    int m_runSteps = 0;
    uint32_t m_made = Project::InstrumentParam::kNoLibraryCrc;
    uint32_t m_madeSize = 0;
};

} // namespace

// Each edit made while the run goes on, and the run's end: the edit stays,
// its steps in the history, unsaved, with no library; the project file
// holds the state the run was made from, with its library's checksum. The
// history's way back to the run's state (Ctrl+Z; after an undo, Ctrl+Y)
// finds it saved, with the library and its size, and a save of it writes
// the project file and the library again byte for byte. Back at the edit,
// Ctrl+S saves it with a library of its own.
void FrameRunEdit::EditWhileTheRunGoesOn(const std::function<bool()>& edit, int back, int forth, int steps)
{
    ASSERT_NO_FATAL_FAILURE(SaveWithTheRunsEndHeld());
    ASSERT_TRUE(edit()) << Describe();
    // The line stays the run's until the run ends.
    VeskTest::PumpPendingEvents();
    EXPECT_EQ(Status(), "Saving...") << Status();
    const double editTune = Tune();
    const wxString editName = Name();
    const int editSamples = Project().GetStrokeCount();
    ASSERT_NO_FATAL_FAILURE(EndTheRun());

    EXPECT_TRUE(ShowsTheEditUnsaved());
    EXPECT_EQ(Tune(), editTune);
    EXPECT_EQ(Name(), editName);
    EXPECT_EQ(CUndoHistory::Get()->GetUndoCount(), m_runSteps + steps);
    EXPECT_TRUE(FileHoldsTheRunsState());

    EXPECT_TRUE(Press(back, [&] { return Tune() == m_runTune && Name() == m_runName; })) << Describe();
    EXPECT_TRUE(ShowsTheRunsStateSaved());
    EXPECT_EQ(DifferFromAFreshSave(), "");
    EXPECT_TRUE(ShowsTheRunsStateSaved());
    EXPECT_TRUE(Press(forth, [&] {
        return Tune() == editTune && Name() == editName && Project().GetStrokeCount() == editSamples;
    })) << Describe();
    EXPECT_TRUE(ShowsTheEditUnsaved());

    // Ctrl+S saves the edit, under the name it shows, with its library.
    ASSERT_TRUE(SaveWithKeys()) << Describe();
    EXPECT_EQ(Crc(), Kestor::FileStream::ReadFileCrc(m_encode->GetOutputPath()));
    EXPECT_NE(Crc(), m_made);
    EXPECT_TRUE(ShowsSize(static_cast<uint32_t>(fs::file_size(FrameDrag::Library())))) << SizeLabel();
}

TEST_F(FrameRunEdit, AClickOnTunePlusWhileTheRunGoesOnStaysUnsaved)
{
    EditWhileTheRunGoesOn([&] { return TunePlus(); }, 'z', 'y', 1);
}

// The keys wait while the run goes on, Return too: the name typed, the
// musician clicks elsewhere, and the history keys that follow are the
// window's, not the field's.
static bool LeaveTheField(wxWindow& field)
{
    if (auto* frame = dynamic_cast<CMainFrame*>(wxGetTopLevelParent(&field)))
        frame->FocusView();
    return VeskTest::PumpUntil([&] { return wxWindow::FindFocus() != &field; });
}

TEST_F(FrameRunEdit, ANameTypedWhileTheRunGoesOnStaysUnsaved)
{
    SKeyReleases keyUps;
    EditWhileTheRunGoesOn(
        [&] {
            auto* field = dynamic_cast<CTextCtrl*>(Control("ID_TEXT_CTRL_CUSTOM"));
            const wxSize size = field->GetClientSize();
            return ClickAt(*field, wxPoint(size.x - 8, size.y / 2), [&] { return wxWindow::FindFocus() == field; }) &&
                   PressAndRelease(*field, keyUps, 'a', wxMOD_CONTROL) && TypeText(*field, keyUps, "Violins") &&
                   PressAndRelease(*field, keyUps, WXK_RETURN) && WaitFor([&] { return Name() == "Violins"; }) &&
                   LeaveTheField(*field);
        },
        'z', 'y', 1);
}

TEST_F(FrameRunEdit, AFileDroppedWhileTheRunGoesOnStaysUnsaved)
{
    fs::create_directories(m_scratch / "C");
    VeskTest::WriteDecayingTone(In("C", "Strings C5.wav"), 0.8, 523.25, 0.5);
    EditWhileTheRunGoesOn(
        [&] {
            wxArrayString files;
            files.Add(In("C", "Strings C5.wav"));
            Frame().GetView()->DropFiles(files);
            return WaitFor([&] { return Project().GetStrokeCount() == 2; });
        },
        'z', 'y', 1);
}

TEST_F(FrameRunEdit, AnUndoFromTheMenuWhileTheRunGoesOnStaysUnsaved)
{
    EditWhileTheRunGoesOn(
        [&] { return Send(CMainFrame::ID_UNDO) && WaitFor([&] { return Tune() == m_runTune - 1; }); }, 'y', 'z', -1);
}

// Undo from the menu as the run shows its first progress (the window takes
// events from then on, while the run builds its input), which puts another
// project in the current one's place: the run goes on with the state it
// took as it started, and its end is that of an undo made while it ran.
TEST_F(FrameRunEdit, AnUndoAsTheRunBeginsTakesNothingFromUnderIt)
{
    ASSERT_NO_FATAL_FAILURE(SavedLoopedProject());
    ASSERT_TRUE(TunePlus());
    ASSERT_TRUE(WaitFor([&] { return Status() == "Unsaved Changes"; })) << Status();
    const bool undone = HoldTheRunOf([&](const std::function<bool()>& started) { return Press('s', started); },
                                     [&] { Send(CMainFrame::ID_UNDO); });
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(undone);
    EXPECT_EQ(Tune(), m_runTune - 1);
    ASSERT_NO_FATAL_FAILURE(EndTheRun());
    EXPECT_TRUE(ShowsTheEditUnsaved());
    EXPECT_EQ(Tune(), m_runTune - 1);
    EXPECT_TRUE(FileHoldsTheRunsState());
    EXPECT_TRUE(Press('y', [&] { return Tune() == m_runTune; })) << Describe();
    EXPECT_TRUE(ShowsTheRunsStateSaved());
    EXPECT_EQ(DifferFromAFreshSave(), "");
}

// The save and transfer button with an instrument, and TUNE + while the
// run goes on: the instrument receives the library the run made, which the
// project file names and holds the state of; the project shows the edit,
// unsaved and not synchronized. Ctrl+Z back to the state the instrument
// holds: "Vesk Synchronized".
TEST_F(FrameRunEdit, WhatTheProjectSaysWasSentIsWhatWasSent)
{
    ASSERT_NO_FATAL_FAILURE(SavedLoopedProject());
    VeskSim::SInstrumentSpec spec;
    spec.productId = kLibraryProduct;
    const VeskSim::SInstrument instrument = Plug(spec, [](VeskSim::SInstrument& plugged) {
        for (VeskSim::SSimPartition& p : plugged.flash->Partitions())
            if (p.name == "Samp Lib")
                p.flags[12] = 1; // it reports the checksums of its files
    });
    ASSERT_TRUE(m_simple->IsInstrumentReady());
    ASSERT_TRUE(TunePlus());
    ASSERT_TRUE(WaitFor([&] { return Status() == "Unsaved Changes"; })) << Status();
    wxWindow* button = Control("ID_BUTTON_SAMPLE_TRANSFER");
    ASSERT_NO_FATAL_FAILURE(HoldTheRunOf([&](const std::function<bool()>& started) {
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
        return WaitFor(started);
    }));
    ASSERT_TRUE(TunePlus());
    const double editTune = Tune();
    ASSERT_NO_FATAL_FAILURE(EndTheRun());
    // The transfer runs to its end.
    ASSERT_TRUE(VeskTest::PumpUntil([&] {
        Settle();
        return m_encode->GetRunState() == CTabEncode::kIdle && m_encode->GetTransfer().GetState() == 0;
    }));
    Settle();

    // The checksum the instrument computes of what it received, and of the
    // library on the disk.
    std::optional<uint32_t> sent;
    m_bus.WithDevice(instrument.path, [&](VeskSim::CSimDevice&) {
        for (VeskSim::SSimPartition& p : instrument.flash->Partitions())
            if (p.name == "Samp Lib")
                for (const auto& [key, f] : p.files)
                    if (f.name == "Strings" && f.complete)
                        sent = VeskSim::FileChecksum(f.data);
    });
    ASSERT_TRUE(sent.has_value()) << "the instrument received no library";
    const std::string onDisk = ReadBytes(FrameDrag::Library());
    EXPECT_EQ(*sent, VeskSim::FileChecksum(VeskSim::Bytes(onDisk.begin(), onDisk.end())));
    EXPECT_EQ(*sent, m_made);
    EXPECT_TRUE(FileHoldsTheRunsState());
    EXPECT_EQ(Tune(), editTune);
    EXPECT_TRUE(ShowsTheEditUnsaved());

    EXPECT_TRUE(Press('z', [&] { return Tune() == m_runTune; })) << Describe();
    EXPECT_TRUE(WaitFor([&] { return Status() == "Vesk Synchronized" && Crc() == m_made; }))
        << Describe() << ", crc " << Crc() << " (the run made " << m_made << ")";
    EXPECT_FALSE(Project().IsModified());
}

} // namespace FrameTest

namespace FrameTest {
namespace {

// A saved project changed (TUNE +) and Ctrl+S, while something would end
// the program or put another project in the project's place: the close
// button, a close that cannot be refused, the session's end, the Exit and
// New commands (their keys, like every key, do nothing while the window is
// busy), OPEN, a recent project, a project file dropped on the window. Each is taken as the library is built from the run's copy (the
// run's first yield to the window) or once it is encoded (its end held).
// Each waits for the run: the window and the project stay until it has
// ended, its library is written and recorded, and then the road goes on
// (asking about an edit made meanwhile). The project file holds the state
// the run was made from and names its library; the program started again
// on the project shows it saved, and Ctrl+S asks no "File mismatch" and
// writes both files again byte for byte.
class FrameRunClose : public FrameRunEdit {
protected:
    enum EMoment { kBuilding, kEncoded };
    enum EOutcome { kProgramEnds, kNewProject, kOtherProject };
    struct SRoad {
        const char* name;
        EMoment moment;
        bool edit; // TUNE + while the run goes on, before the road
        std::function<void()> take;
        EOutcome outcome;
    };

    void SetUp() override
    {
        FrameRunEdit::SetUp();
        m_other = WriteProject("Other");
        // A project file dropped on the view goes to the window, as the
        // program's application hands it on.
        m_host.onOpenFile = [this](const wxString& path) { Frame().OpenFile(path); };
    }
    void TearDown() override
    {
        m_host.onOpenFile = nullptr;
        FrameRunEdit::TearDown();
    }

    // The saved project, as the roads find it and leave it.
    void SavedProject()
    {
        ASSERT_NO_FATAL_FAILURE(SavedLoopedProject());
        m_project = ProjectFile();
        m_library = FrameDrag::Library();
    }
    bool Gone() { return wxPendingDelete.Member(&Frame()); }

    // The program ended: it starts again, its window shown for the keys.
    void StartAgain()
    {
        ASSERT_TRUE(Gone());
        ForgetClosedFrame();
        MakeFrame();
        m_simple = SimplePage();
        m_encode = dynamic_cast<CTabEncode*>(Frame().GetView()->GetPage(CTabBase::kPageEncode));
        ASSERT_NE(m_encode, nullptr);
        InstallRunFactory();
        ASSERT_TRUE(ShowForKeys());
    }

    // TUNE +, Ctrl+S (its command queued, so that the run's own yields let
    // the window take events) with the run's end held, and the road taken
    // at its moment; the road has waited.
    void SaveAndTake(const SRoad& road)
    {
        ASSERT_TRUE(TunePlus());
        ASSERT_TRUE(WaitFor([&] { return Status() == "Unsaved Changes"; })) << Status();
        const bool taken = HoldTheRunOf([&](const std::function<bool()>& started) { return QueueSave(started); },
                                         [&] {
                                             if (road.moment == kBuilding)
                                                 road.take();
                                         });
        ASSERT_FALSE(HasFatalFailure());
        if (road.moment == kBuilding)
            ASSERT_TRUE(taken);
        if (road.edit)
            ASSERT_TRUE(TunePlus());
        if (road.moment == kEncoded)
            road.take();
        VeskTest::PumpPendingEvents();
        EXPECT_FALSE(Gone()) << "the window went while the run goes on";
        EXPECT_EQ(Manager().GetProjectPath(), wxString::FromUTF8(m_project.string()));
        EXPECT_EQ(m_encode->GetRunState(), CTabEncode::kGenerating);
    }

    // Each road in turn, from the saved project and back to it.
    void TakeEach(const std::vector<SRoad>& roads)
    {
        ASSERT_NO_FATAL_FAILURE(SavedProject());
        for (const SRoad& road : roads) {
            SCOPED_TRACE(road.name);
            const size_t asked = m_ui.questions.size();
            ASSERT_NO_FATAL_FAILURE(SaveAndTake(road));
            ASSERT_NO_FATAL_FAILURE(EndTheRun());
            // The road goes on once the run has ended, its library recorded.
            switch (road.outcome) {
            case kProgramEnds: EXPECT_TRUE(WaitFor([&] { return Gone(); })); break;
            case kNewProject:
                EXPECT_TRUE(WaitFor([&] { return Project().GetStrokeCount() == 0 && !Manager().HasProjectFile(); }));
                break;
            case kOtherProject: EXPECT_TRUE(WaitFor([&] { return Manager().GetProjectPath() == m_other; })); break;
            }
            EXPECT_TRUE(FileHoldsTheRunsState());
            // An edit made meanwhile is asked about (answered No).
            EXPECT_EQ(m_ui.questions.size(), asked + (road.edit ? 1 : 0));
            if (road.outcome == kProgramEnds)
                ASSERT_NO_FATAL_FAILURE(StartAgain());
            ASSERT_NO_FATAL_FAILURE(Reopen());
        }
    }

    // The project opened (as the program started on it opens it): the run's
    // state, unchanged, with its library and the library's size; Ctrl+S
    // asks nothing and writes both files again byte for byte.
    void Reopen()
    {
        ASSERT_TRUE(Frame().OpenFile(wxString::FromUTF8(m_project.string())));
        EXPECT_TRUE(WaitFor([&] {
            return Tune() == m_runTune && Crc() == m_made && ShowsSize(m_madeSize) && !Project().IsModified();
        })) << Describe() << ", crc " << Crc() << " (the run made " << m_made << "), \"" << SizeLabel() << "\"";
        const size_t asked = m_host.questions.size();
        const std::string project = ReadBytes(m_project);
        const std::string library = ReadBytes(m_library);
        ASSERT_TRUE(SaveWithKeys()) << Describe();
        EXPECT_EQ(m_host.questions.size(), asked) << m_host.questions.back();
        EXPECT_TRUE(ReadBytes(m_project) == project) << "the project file differs";
        EXPECT_TRUE(ReadBytes(m_library) == library) << "the library differs";
    }

    wxString m_other;
    fs::path m_project;
    fs::path m_library;
};

// The roads that replace the project: a suite of its own, run beside the
// others.
class FrameRunReplace : public FrameRunClose {};

} // namespace

TEST_F(FrameRunClose, EveryRoadThatEndsTheProgramWaitsForTheSavesRun)
{
    const auto endSession = [&] {
        wxCloseEvent query(wxEVT_QUERY_END_SESSION);
        query.SetCanVeto(true);
        Frame().EndSession(query);
        EXPECT_TRUE(query.GetVeto());
        wxCloseEvent end(wxEVT_END_SESSION);
        end.SetCanVeto(false);
        Frame().EndSession(end);
    };
    TakeEach({
        {"the close button as the library is built", kBuilding, false, [&] { EXPECT_FALSE(Frame().Close()); },
         kProgramEnds},
        {"the close button, an edit made", kEncoded, true, [&] { EXPECT_FALSE(Frame().Close()); }, kProgramEnds},
        {"a close that cannot be refused", kEncoded, false, [&] { Frame().Close(true); }, kProgramEnds},
        {"the session's end", kBuilding, false, endSession, kProgramEnds},
        {"the Exit command", kEncoded, false, [&] { Send(CMainFrame::ID_EXIT); }, kProgramEnds},
    });
}

TEST_F(FrameRunReplace, EveryRoadThatReplacesTheProjectWaitsForTheSavesRun)
{
    TakeEach({
        {"the New command", kBuilding, false, [&] { Send(CMainFrame::ID_NEW); }, kNewProject},
        {"OPEN",
         kEncoded,
         false,
         [&] {
             m_ui.files = {m_other};
             Send(CMainFrame::ID_OPEN);
         },
         kOtherProject},
        {"a recent project",
         kEncoded,
         false,
         [&] {
             CFileHistory::Get()->AddFileToHistory(m_other);
             Send(wxID_FILE1);
         },
         kOtherProject},
        {"a project file dropped on the window",
         kBuilding,
         false,
         [&] {
             wxArrayString files;
             files.Add(m_other);
             Frame().GetView()->DropFiles(files);
         },
         kOtherProject},
    });
}

} // namespace FrameTest

namespace FrameTest {
namespace {

// Other jobs and commands while a save's library run goes on: the window
// stays busy until the last job has ended, and no job starts meanwhile.
// What the run's end records is the run's own, whatever was done meanwhile:
// a focus moved, a file dropped, an edit made as the library is built.
class FrameRunJobs : public FrameRunEdit {
protected:
    CPnlKeyboard& Keyboard() const { return *dynamic_cast<CPnlKeyboard*>(Control("ID_CPNLKEYBOARD")); }
    fs::path MediaFolder() const { return m_scratch / "B" / "Media"; }
};

} // namespace

// A take dropped from the program's own folder (where recordings lie)
// while the run goes on: its import ends, the window stays busy. Ctrl+S,
// and the commands of Save, Save As, Consolidate (SAVE's menu), generate
// and the save and transfer button do nothing: no run starts, no dialog
// comes, no audio file is copied, the project file stays. Once the run
// ends the keys work again; the project file holds the run's state, as it
// is (the take is copied at the project's own next save, not with it), and
// Ctrl+S saves the drop with a library of its own, asking nothing.
TEST_F(FrameRunJobs, AJobEndingDuringARunLeavesTheWindowBusyAndStartsNoOther)
{
    ASSERT_NO_FATAL_FAILURE(SavedLoopedProject());
    const fs::path take = m_scratch / "scratch" / "Take C5.wav";
    VeskTest::WriteDecayingTone(wxString::FromUTF8(take.string()), 0.8, 523.25, 0.5);
    ASSERT_TRUE(TunePlus());
    ASSERT_TRUE(WaitFor([&] { return Status() == "Unsaved Changes"; })) << Status();
    ASSERT_NO_FATAL_FAILURE(HoldTheRunOf([&](const std::function<bool()>& started) {
        return Press('s', started);
    }));
    ASSERT_FALSE(Frame().IsUIEnabled());
    wxArrayString files;
    files.Add(wxString::FromUTF8(take.string()));
    Frame().GetView()->DropFiles(files);
    ASSERT_TRUE(WaitFor([&] { return Project().GetStrokeCount() == 2; }));
    EXPECT_FALSE(Frame().IsUIEnabled()) << "the import's end freed the window while the run goes on";

    const std::string saved = ReadBytes(ProjectFile());
    const auto post = [&](wxEvtHandler& to, wxEventType type, int id) {
        return [&to, type, id] {
            wxCommandEvent command(type, id);
            to.ProcessEvent(command);
        };
    };
    const struct {
        const char* name;
        std::function<void()> send;
    } commands[] = {
        {"Ctrl+S", [&] { EXPECT_TRUE(KeyWhereThePointerIs('s', wxMOD_CONTROL)); }},
        {"Save", post(Frame(), wxEVT_MENU, CMainFrame::ID_SAVE)},
        {"Save As", post(*m_simple, wxEVT_MENU, CTabSimple::kMenuSaveAs)},
        {"Consolidate", post(*m_simple, wxEVT_MENU, CTabSimple::kMenuConsolidate)},
        {"generate", post(Frame(), wxEVT_MENU, XRCID("ID_MENUITEM_ENCODE_ONLY"))},
        {"the save and transfer button", post(*m_simple, wxEVT_BUTTON, XRCID("ID_BUTTON_SAMPLE_TRANSFER"))},
    };
    for (const auto& command : commands) {
        SCOPED_TRACE(command.name);
        const int runs = m_runs;
        const size_t dialogs = m_ui.dialogs.size() + m_ui.questions.size() + m_host.questions.size();
        command.send();
        VeskTest::PumpPendingEvents();
        EXPECT_EQ(m_runs, runs);
        EXPECT_EQ(m_encode->GetRunState(), CTabEncode::kGenerating);
        EXPECT_EQ(m_ui.dialogs.size() + m_ui.questions.size() + m_host.questions.size(), dialogs);
        EXPECT_FALSE(fs::exists(MediaFolder()));
        EXPECT_TRUE(ReadBytes(ProjectFile()) == saved) << "the project file was written";
    }

    ASSERT_NO_FATAL_FAILURE(EndTheRun());
    EXPECT_TRUE(WaitFor([&] { return Frame().IsUIEnabled(); }));
    EXPECT_TRUE(ShowsTheEditUnsaved());
    EXPECT_TRUE(FileHoldsTheRunsState());
    EXPECT_FALSE(fs::exists(MediaFolder())) << "the run's state was saved with the project's media copy";

    const size_t asked = m_host.questions.size();
    ASSERT_TRUE(PressToGenerate('s')) << Describe();
    EXPECT_EQ(m_host.questions.size(), asked) << m_host.questions.back();
    ASSERT_TRUE(WaitFor([&] { return Status() == "Saved"; })) << Describe();
    EXPECT_TRUE(fs::exists(MediaFolder() / "Take C5.wav"));
    EXPECT_EQ(Crc(), Kestor::FileStream::ReadFileCrc(m_encode->GetOutputPath()));
    EXPECT_NE(Crc(), m_made);
    std::unique_ptr<Project::CProject> file;
    EXPECT_TRUE(FileNamesTheLibrary(file));
    EXPECT_EQ(file->GetStrokeCount(), 2);
}

// Two samples saved, the first changed (TUNE +) and Ctrl+S: a take dropped
// as the library is being built (the run's first yield to the window, the
// build of both samples still to come) is imported, and its end leaves the
// run's part of the progress strip as it was: the window still runs while
// the library is built, and Cancel is live. A click on Cancel, posted once
// the import has ended, is taken while the library is being built: the
// run ends there, "Generate cancelled.", nothing encoded; the library on
// the disk and the project file the save wrote stay, and the edits stay
// unsaved.
TEST_F(FrameRunJobs, AnImportEndingAsTheLibraryIsBuiltLeavesTheRunItsYieldAndCancel)
{
    ASSERT_NO_FATAL_FAILURE(SavedLoopedProject());
    ASSERT_NO_FATAL_FAILURE(SecondSample());
    ASSERT_TRUE(SaveWithKeys()) << Describe();
    const std::string library = ReadBytes(Library());
    const fs::path take = m_scratch / "scratch" / "Take D5.wav";
    VeskTest::WriteDecayingTone(wxString::FromUTF8(take.string()), 0.8, 587.33, 0.5);
    ASSERT_TRUE(TunePlus());
    ASSERT_TRUE(WaitFor([&] { return Status() == "Unsaved Changes"; })) << Status();

    CProgressPnl& strip = *Progress::CProgress::Get()->GetPanel();
    wxButton& cancel = *strip.GetCancelButton();
    std::optional<int> takenIn; // the run's state as the click is taken
    const auto onClick = [&](wxCommandEvent& event) {
        event.Skip();
        takenIn = m_encode->GetRunState();
    };
    std::string saved; // the project file the save wrote before its run
    const auto drop = [&] {
        saved = ReadBytes(ProjectFile());
        wxArrayString files;
        files.Add(wxString::FromUTF8(take.string()));
        EXPECT_TRUE(Frame().GetView()->DropFiles(files));
        EXPECT_EQ(Project().GetStrokeCount(), 3);
        EXPECT_TRUE(strip.GetYield()) << "the import's end stopped the run's yielding";
        EXPECT_TRUE(cancel.IsEnabled()) << "the import's end took the run's Cancel";
        auto* click = new wxCommandEvent(wxEVT_BUTTON, cancel.GetId());
        click->SetEventObject(&cancel);
        wxQueueEvent(&cancel, click);
    };
    cancel.Bind(wxEVT_BUTTON, onClick);
    const int runs = m_runs;
    bool ended = false;
    const bool dropped = ActAtTheRunsFirstYield(
        [&](const std::function<bool()>&) {
            ended = Press('s', [&] { return takenIn && m_encode->GetRunState() == CTabEncode::kIdle; });
        },
        drop);
    cancel.Unbind(wxEVT_BUTTON, onClick);
    ASSERT_TRUE(dropped);
    ASSERT_TRUE(ended) << Describe();
    EXPECT_EQ(takenIn, CTabEncode::kBuffering) << "the click waited for the library's build to end";
    EXPECT_EQ(m_runs, runs) << "the library was encoded";
    EXPECT_TRUE(ReadBytes(Library()) == library) << "the library was written";
    EXPECT_FALSE(strip.GetYield());
    EXPECT_FALSE(cancel.IsEnabled());
    EXPECT_EQ(Status(), "Generate cancelled.");
    EXPECT_TRUE(ReadBytes(ProjectFile()) == saved) << "the run's end wrote the project file";
    EXPECT_EQ(Project().GetStrokeCount(), 3);
    EXPECT_TRUE(Project().IsModified());
}

// Two samples, the first changed (TUNE +) and saved with Ctrl+S: while the
// run goes on the musician clicks the other sample's key, which moves the
// focus and edits nothing. The run's end finds the project at its state:
// saved, with the library and its size.
TEST_F(FrameRunJobs, AFocusMovedWhileTheRunGoesOnIsNoEdit)
{
    ASSERT_NO_FATAL_FAILURE(SavedLoopedProject());
    ASSERT_NO_FATAL_FAILURE(SecondSample());
    ASSERT_TRUE(SaveWithKeys()) << Describe();
    const int first = Project().GetZones().front()->GetRootKey();
    const int second = Project().GetZones().back()->GetRootKey();
    ASSERT_NE(first, second);
    ASSERT_TRUE(ClickAt(Keyboard(), VeskTest::WhiteKeyPoint(Keyboard().GetGeometry(), first),
                        [&] { return Project().GetFocusedNoteId() == first; }));
    ASSERT_TRUE(TunePlus());
    ASSERT_TRUE(WaitFor([&] { return Status() == "Unsaved Changes"; })) << Status();
    ASSERT_NO_FATAL_FAILURE(HoldTheRunOf([&](const std::function<bool()>& started) {
        return Press('s', started);
    }));
    ASSERT_TRUE(ClickAt(Keyboard(), VeskTest::WhiteKeyPoint(Keyboard().GetGeometry(), second),
                        [&] { return Project().GetFocusedNoteId() == second; }));
    ASSERT_NO_FATAL_FAILURE(EndTheRun());
    EXPECT_TRUE(WaitFor([&] {
        return Status() == "Saved" && Crc() == m_made && ShowsSize(m_madeSize) && !Project().IsModified();
    })) << Describe() << ", crc " << Crc() << " (the run made " << m_made << "), \"" << SizeLabel() << "\"";
    EXPECT_EQ(Project().GetFocusedNoteId(), second);
    EXPECT_TRUE(FileHoldsTheRunsState());
}

// TUNE + clicked as the library is being built (the run's first yield to
// the window after it took its state; Ctrl+S's command queued, so that the
// run's own yields let the window take events): the library is that of
// the state the run took, which a save of that state (Ctrl+Z back to it)
// writes again byte for byte, project file and library.
TEST_F(FrameRunJobs, AnEditMadeAsTheLibraryIsBuiltIsNoPartOfIt)
{
    ASSERT_NO_FATAL_FAILURE(SavedLoopedProject());
    ASSERT_TRUE(TunePlus());
    ASSERT_TRUE(WaitFor([&] { return Status() == "Unsaved Changes"; })) << Status();
    const bool edited = HoldTheRunOf([&](const std::function<bool()>& started) { return QueueSave(started); },
                                     [&] { EXPECT_TRUE(TunePlus()); });
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(edited);
    ASSERT_EQ(Tune(), m_runTune + 1);
    ASSERT_NO_FATAL_FAILURE(EndTheRun());
    EXPECT_TRUE(ShowsTheEditUnsaved());
    EXPECT_TRUE(FileHoldsTheRunsState());
    EXPECT_TRUE(Press('z', [&] { return Tune() == m_runTune; })) << Describe();
    EXPECT_TRUE(ShowsTheRunsStateSaved());
    EXPECT_EQ(DifferFromAFreshSave(), "");
}

} // namespace FrameTest
