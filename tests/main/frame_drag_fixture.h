// The real frame with a saved project of a looped recording (and a second
// one beside it), the encode page's runs counted and their ends held when
// the test says, for the drags of the waveform's markers and of the spin
// controls' values: the display's pointer presses and slides, keys come
// with the button held, and what the project, the history, the status and
// the files on the disk then hold.
#pragma once

#include "simple_frame_fixture.h"

#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "framework/app_state_event.h"
#include "kestor/coderun/encode_run.h"
#include "kestor/filestream/container_streams.h"
#include "panel/graph/pnl_wave_graph.h"
#include "panel/graph/pnl_wave_plot.h"
#include "project/file/project_file.h"
#include "project/manager/undo_history.h"
#include "project/stroke.h"
#include "project/zone.h"
#include "widgets/spin_ctrl_custom.h"

namespace FrameTest {

inline std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class FrameDrag : public CSimplePageFrameTest {
protected:
    void SetUp() override
    {
        CSimplePageFrameTest::SetUp();
        fs::create_directories(m_scratch / "B");
        VeskTest::WriteDecayingTone(In("B", "Strings B4.wav"), 0.8, 493.88, 1.0);
        VeskTest::WriteDecayingTone(In("B", "Strings C5.wav"), 0.8, 523.25, 1.0);
        InstallRunFactory();
    }
    // Every run of the encode page is counted; a held one hands its end to
    // the page when the test says.
    void InstallRunFactory()
    {
        m_encode->SetRunFactory([this](const Kestor::Codec::SFormat& format, const wxString& path,
                                       Kestor::Codec::Util::IProgress* progress,
                                       Kestor::Codec::Util::INotifyEncode* notify) {
            ++m_runs;
            m_page = notify;
            return std::make_unique<Kestor::Codec::Util::CEncodeBundle>(format, path, progress,
                                                                         m_holdEnds ? &m_heldEnd : notify);
        });
    }
    void TearDown() override
    {
        m_encode->SetRunFactory(nullptr);
        CSimplePageFrameTest::TearDown();
    }

    // The end of a held run, kept until the test hands it on.
    struct SHeldEnd : Kestor::Codec::Util::INotifyEncode {
        void OnEncodeDone(int r) override
        {
            result = r;
            arrived = true;
        }
        int result = -1;
        bool arrived = false;
    };

    wxWindow* Control(const char* id) const { return m_simple->FindWindow(XRCID(id)); }
    wxString Status() const { return Control("ID_TEXT_STATUS")->GetLabel(); }
    CPnlWavePlot& Plot() const { return *m_simple->GetGraph(0)->GetPlot(); }
    Project::CStroke& Sample() { return *Project().GetZones().front()->GetStrokeAt(0); }
    double LoopStart() { return Sample().GetParam(Project::StrokeParam::kLoopStart).GetNumber(); }
    uint32_t Crc() { return Project().GetInstrumentParam(Project::InstrumentParam::kCrc).AsUInt(); }
    fs::path ProjectFile() const { return m_scratch / "B" / "Strings.vsmpproj"; }
    fs::path Library() const { return fs::path(m_encode->GetOutputPath().utf8_string()); }
    wxString Describe()
    {
        return wxString::Format("loop %g, \"%s\", %s, %d steps", LoopStart(), Status(),
                                Project().IsModified() ? "modified" : "not modified",
                                CUndoHistory::Get()->GetUndoCount());
    }
    bool ClickButton(const char* id, const std::function<bool()>& arrived)
    {
        wxWindow* button = Control(id);
        const wxSize size = button->GetClientSize();
        return ClickAt(*button, wxPoint(size.x / 2, size.y / 2), arrived);
    }

    // The commands that start a job, each sent as its menu item or its
    // button sends it: Save, Save As, Consolidate, the generate commands of
    // both menus, the progress strip's generate button and the save and
    // transfer button. A send says whether the command reached the window
    // (a button that is not there does not).
    struct SCommand {
        const char* name;
        std::function<bool()> send;
    };
    std::vector<SCommand> JobCommands()
    {
        const auto menu = [this](int id) { return [this, id] { return Send(id); }; };
        const auto button = [this](const char* id) {
            return [this, id] {
                wxWindow* pressed = Frame().FindWindow(XRCID(id));
                if (!pressed)
                    return false;
                wxCommandEvent click(wxEVT_BUTTON, pressed->GetId());
                click.SetEventObject(pressed);
                pressed->GetEventHandler()->ProcessEvent(click);
                return true;
            };
        };
        return {
            {"Save", menu(CMainFrame::ID_SAVE)},
            {"Save As", menu(CMainFrame::ID_SAVE_AS)},
            {"Consolidate", menu(CMainFrame::ID_CONSOLIDATE)},
            {"the project menu's generate and transfer", menu(XRCID("ID_PROJECT_ENCODE_AND_TRANSFER"))},
            {"generate and transfer", menu(XRCID("ID_MENUITEM_ENCODE_AND_TRANSFER"))},
            {"generate", menu(XRCID("ID_MENUITEM_ENCODE_ONLY"))},
            {"the progress strip's generate button", button("ID_BUTTON_GLOBALPROGRESS_ENCODE")},
            {"the save and transfer button", button("ID_BUTTON_SAMPLE_TRANSFER")},
        };
    }

    // The start (a key, a command) begins a library run whose end is held
    // until EndTheHeldRun: the run has encoded its library.
    void HoldTheRunOf(const std::function<bool(const std::function<bool()>&)>& start)
    {
        m_holdEnds = true;
        m_heldEnd.arrived = false;
        const int runs = m_runs;
        ASSERT_TRUE(start([&] { return m_runs == runs + 1; }));
        ASSERT_TRUE(VeskTest::PumpUntil([&] { return m_heldEnd.arrived; }));
        m_holdEnds = false;
        ASSERT_EQ(m_heldEnd.result, 0);
        ASSERT_FALSE(Frame().IsUIEnabled());
    }
    // The held run hands its end to the page.
    void EndTheHeldRun()
    {
        m_page->OnEncodeDone(m_heldEnd.result);
        ASSERT_TRUE(RunEnded());
    }

    // `go` done with `act` done once as the library run shows its first
    // progress (it builds its library from the state it took, and the window
    // takes events from then on); whether `act` was done. `go` is told
    // whether it was done so far.
    bool ActAtTheRunsFirstYield(const std::function<void(const std::function<bool()>& acted)>& go,
                                const std::function<void()>& act)
    {
        bool done = false;
        const auto onState = [&](CEventAppState& event) {
            event.Skip();
            if (!done && event.HasPercent() && m_encode->GetRunState() == CTabEncode::kBuffering) {
                done = true;
                act();
            }
        };
        // The page goes with the window where `go` ends the program.
        const wxWeakRef<CTabSimple> page(m_simple);
        m_simple->Bind(EVT_APP_STATE, onState);
        go([&] { return done; });
        if (page)
            page->Unbind(EVT_APP_STATE, onState);
        return done;
    }

    // Ctrl+N, the recording imported, its loop on, and Ctrl+S: saved as
    // B/Strings.vsmpproj with its library beside it.
    void SavedLoopedProject()
    {
        ASSERT_TRUE(New());
        ASSERT_TRUE(Import(In("B", "Strings B4.wav")));
        ASSERT_TRUE(ClickButton("ID_TOGGLEBUTTON_LOOP_ENABLE",
                                [&] { return Sample().GetParam(Project::StrokeParam::kLoopEnabled).AsBool(); }));
        m_ui.files = {In("B", "Strings.vsmpproj")};
        ASSERT_TRUE(PressToGenerate('s'));
        ASSERT_TRUE(WaitFor([&] { return Status() == "Saved"; })) << Status();
        ASSERT_TRUE(fs::exists(ProjectFile()));
        ASSERT_TRUE(fs::exists(Library()));
    }

    // The LOOP label pressed with the display's pointer and dragged along
    // the waveform, the button held: the loop follows.
    ::testing::AssertionResult GrabLoopLabel()
    {
        CPnlWavePlot& plot = Plot();
        const double before = LoopStart();
        wxPoint label;
        if (const std::string failed = PressLoopLabel(plot, label); !failed.empty())
            return ::testing::AssertionFailure() << failed;
        const int step = label.x < plot.GetClientSize().x / 2 ? 80 : -80;
        m_heldAt = plot.ClientToScreen(label + wxPoint(step, 0));
        SlideTo(plot.ClientToScreen(label), m_heldAt);
        if (!WaitFor([&] { return LoopStart() != before && Project().IsModified(); }))
            return ::testing::AssertionFailure() << "the loop did not follow the pointer: " << Describe();
        return ::testing::AssertionSuccess();
    }
    // Where a drag is let go: on the waveform where the pointer is, or below
    // the window, where the waveform does not take the release.
    wxPoint OnTheWaveform() const { return m_heldAt; }
    wxPoint BelowTheWindow() { return wxPoint(m_heldAt.x, Frame().GetScreenRect().GetBottom() + 40); }
    ::testing::AssertionResult LetGoAt(const wxPoint& screen)
    {
        if (screen != m_heldAt)
            SlideTo(m_heldAt, screen);
        wxUIActionSimulator().MouseUp();
        if (!WaitFor([&] { return !Plot().IsDragging(); }))
            return ::testing::AssertionFailure() << "the drag goes on after the release";
        return ::testing::AssertionSuccess();
    }
    // A key pressed and let go with the pointer where it is (the button
    // held), until its release has come through.
    bool KeyWhereThePointerIs(int key, int modifiers)
    {
        const int before = m_keyUps.count;
        wxUIActionSimulator().Char(key, modifiers);
        return WaitFor([&] { return m_keyUps.count > before; });
    }
    // Ctrl+S with its library run, from the status text.
    bool SaveWithKeys() { return PressToGenerate('s') && WaitFor([&] { return Status() == "Saved"; }); }

    // Ctrl+S written again now: the project file and the library on the disk
    // are those a save of the project's state writes (the first difference
    // named; empty when there is none).
    std::string DifferFromAFreshSave()
    {
        const std::string project = ReadBytes(ProjectFile());
        const std::string library = ReadBytes(Library());
        if (!SaveWithKeys())
            return "the save did not end: " + Describe().utf8_string();
        std::string differs;
        if (ReadBytes(ProjectFile()) != project)
            differs += "the project file differs; ";
        if (ReadBytes(Library()) != library)
            differs += "the library differs; ";
        return differs;
    }
    // The project file on the disk, loaded, names the library on the disk
    // by its checksum.
    ::testing::AssertionResult FileNamesTheLibrary(std::unique_ptr<Project::CProject>& file)
    {
        Project::ProjectFileError error;
        file = Project::LoadProjectFile(wxString::FromUTF8(ProjectFile().string()), error);
        if (!file)
            return ::testing::AssertionFailure() << "the project file does not load";
        const uint32_t named = file->GetInstrumentParam(Project::InstrumentParam::kCrc).AsUInt();
        const uint32_t made = Kestor::FileStream::ReadFileCrc(wxString::FromUTF8(Library().string()));
        if (named != made)
            return ::testing::AssertionFailure() << "the file names the library " << named << ", the disk holds " << made;
        return ::testing::AssertionSuccess();
    }
    // The project file on the disk names the library on the disk, and holds
    // the loop the project shows.
    ::testing::AssertionResult FilesAgree(double loopStart)
    {
        std::unique_ptr<Project::CProject> file;
        if (::testing::AssertionResult named = FileNamesTheLibrary(file); !named)
            return named;
        const double kept = file->GetZones().front()->GetStrokeAt(0)->GetParam(Project::StrokeParam::kLoopStart).GetNumber();
        if (kept != loopStart)
            return ::testing::AssertionFailure() << "the file's loop starts at " << kept << ", not " << loopStart;
        return ::testing::AssertionSuccess();
    }

    // The library's size under the name: the project's and the label's
    // (with or without the word, as the label has room).
    wxString SizeLabel() const { return Control("ID_TEXT_INSTR_SIZE")->GetLabel(); }
    bool ShowsNoSize()
    {
        return Project().GetSystemParam(Project::SystemParam::kVsmpSize).AsUInt() == 0 &&
               (SizeLabel() == "Size n/a" || SizeLabel() == "n/a");
    }
    bool ShowsSize(uint32_t bytes)
    {
        const wxString kb = bytes >= 1024 * 1000 ? wxString::Format("%.1f MB", bytes / 1024.0 / 1024.0)
                                                 : wxString::Format("%u KB", bytes / 1024);
        return Project().GetSystemParam(Project::SystemParam::kVsmpSize).AsUInt() == bytes &&
               (SizeLabel() == "Size " + kb || SizeLabel() == kb);
    }

    // A click on TUNE's +, its change delivered.
    bool TunePlus()
    {
        auto* spin = dynamic_cast<CSpinCtrlCustom*>(Control("ID_SPIN_SIMPLE_DETUNE"));
        wxWindow& plus = *spin->GetPlusSegment();
        const double before = Sample().GetParam(Project::StrokeParam::kDetune).GetNumber();
        const wxSize size = plus.GetClientSize();
        return ClickAt(plus, wxPoint(size.x / 2, size.y / 2),
                       [&] { return Sample().GetParam(Project::StrokeParam::kDetune).GetNumber() > before; });
    }

    // A spin control's value pressed and slid by the pixels (x to the right,
    // y down), the button held, until `followed` holds.
    CSpinCtrlCustom& Spin(const char* id) const { return *dynamic_cast<CSpinCtrlCustom*>(Control(id)); }
    ::testing::AssertionResult GrabValue(CSpinCtrlCustom& spin, const wxPoint& by,
                                         const std::function<bool()>& followed)
    {
        wxWindow& value = *spin.GetValueSegment();
        const wxPoint centre(value.GetClientSize().x / 2, value.GetClientSize().y / 2);
        PointAt(value, centre);
        wxUIActionSimulator().MouseDown();
        if (!WaitFor([&] { return spin.IsDragging(); }))
            return ::testing::AssertionFailure() << "the press on the value holds no drag";
        m_valuePress = value.ClientToScreen(centre);
        m_heldAt = m_valuePress + by;
        SlideTo(m_valuePress, m_heldAt);
        if (!WaitFor(followed))
            return ::testing::AssertionFailure() << "the value did not follow the pointer: " << Describe();
        return ::testing::AssertionSuccess();
    }
    // TUNE's value pressed and dragged the pixels to the right, the button
    // held: the value follows.
    CSpinCtrlCustom& Tune() const { return Spin("ID_SPIN_SIMPLE_DETUNE"); }
    double Detune() { return Sample().GetParam(Project::StrokeParam::kDetune).GetNumber(); }
    ::testing::AssertionResult GrabTuneValue(int pixels)
    {
        const double before = Detune();
        return GrabValue(Tune(), wxPoint(pixels, 0), [&] { return Detune() != before; });
    }
    // The second recording imported beside the first (Ctrl+I), its loop on.
    void SecondSample()
    {
        m_chooser.files.push_back({In("B", "Strings C5.wav")});
        ASSERT_TRUE(Press('i', [&] { return Project().GetStrokeCount() == 2; }));
        ASSERT_TRUE(ClickButton("ID_TOGGLEBUTTON_LOOP_ENABLE",
                                [&] { return Project().GetFocusedStroke()->GetParam(Project::StrokeParam::kLoopEnabled).AsBool(); }));
    }

    SKeyReleases m_keyUps;
    wxPoint m_valuePress;
    int m_runs = 0;
    bool m_holdEnds = false;
    SHeldEnd m_heldEnd;
    Kestor::Codec::Util::INotifyEncode* m_page = nullptr;
    wxPoint m_heldAt;
};

} // namespace FrameTest
