// Undo and redo in the main window, driven by the keys and clicks of the
// test's own display: every step of the history changes what the musician
// sees. A click on a key, which only focuses its zone or note, is no step,
// and an undo brings the focus back to where the undone edit was made; a
// name typed in one go (until Return, leaving the field or a pause of a
// second) is one step; an import, a split at the cursor and a rename each
// come back with one Ctrl+Z and go again with one Ctrl+Y. Where a sample's
// file lives is no edit: a file located or consolidated stays where it was
// found through every undo and redo. And a state equal to the one the
// project's file holds is saved, and saved again as the file holds it.
#include "frame_fixture.h"

#include <wx/menu.h>
#include <wx/xrc/xmlres.h>

#include <cctype>
#include <deque>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "audio/thumb_file_list.h"
#include "audio_fixture.h"
#include "demo_recordings.h"
#include "display_input.h"
#include "framework/progress.h"
#include "kestor/ui/widgets.h"
#include "keyboard/pnl_keyboard.h"
#include "keyboard_clicks.h"
#include "main_frame.h"
#include "panel/graph/plot_marker.h"
#include "panel/graph/pnl_wave_graph.h"
#include "panel/graph/pnl_wave_plot.h"
#include "panel/import_windows.h"
#include "project/file/project_file.h"
#include "project/manager/project_manager.h"
#include "project/manager/undo_history.h"
#include "project/media_file.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/stroke.h"
#include "project/sync_scope.h"
#include "project/zone.h"
#include "tab/tab_simple.h"
#include "widgets/gui_style.h"
#include "widgets/spin_ctrl_custom.h"
#include "widgets/text_ctrl.h"

namespace FrameTest {
namespace {

namespace SP = Project::StrokeParam;

// The folder chooser of the import takes the next folder of the list.
class CChosenFolders : public IImportWindows {
public:
    CChosenFolders() : m_previous(SetImportWindows(this)) {}
    ~CChosenFolders() override { SetImportWindows(m_previous); }
    bool ChooseFiles(wxWindow*, const wxString&, const wxString&, const wxString&, bool, wxArrayString&) override
    {
        return false;
    }
    bool ChooseFolder(wxWindow*, const wxString&, const wxString&, wxString& path) override
    {
        if (folders.empty())
            return false;
        path = folders.front();
        folders.pop_front();
        return true;
    }
    int ShowModal(wxDialog&) override { return wxID_CANCEL; }
    void DragFiles(wxWindow*, wxFileDataObject&) override {}

    std::deque<wxString> folders;

private:
    IImportWindows* m_previous;
};

// The clock that stamps the project's objects, moved on by the test: a
// stamp made after Later() bears a later date than any made before it.
class CModifyClock {
public:
    CModifyClock() { Project::CModifiable::SetClock(&Now); }
    ~CModifyClock() { Project::CModifiable::SetClock(nullptr); }
    CModifyClock(const CModifyClock&) = delete;
    CModifyClock& operator=(const CModifyClock&) = delete;
    // A minute on.
    static void Later() { s_milliseconds += 60'000; }

private:
    static int64_t Now() { return s_milliseconds; }
    static inline int64_t s_milliseconds = 1'700'000'000'000;
};

class FrameUndo : public CFrameTest {
protected:
    void SetUp() override
    {
        // The pause that ends the typing of a name comes when the test says.
        CTabSimple::SetNameTimers(m_nameTimers.Factory());
        CFrameTest::SetUp();
        // As the application installs it: Return in the name field gives the
        // keyboard back to the page.
        SetAppUpdateUIHandler([this] { Frame().FocusView(); });
        m_page = SimplePage();
        ASSERT_NE(m_page, nullptr);
        ASSERT_TRUE(ShowForKeys());
    }
    void TearDown() override
    {
        Kestor::Widget::SetPopupMenuHook(nullptr);
        SetAppUpdateUIHandler(nullptr);
        CFrameTest::TearDown();
        CTabSimple::SetNameTimers(nullptr);
    }
    // The samples on 60 and 64 (the one on 64 focused), and a history whose
    // only state is this one.
    void TwoSamples()
    {
        AddTones({60, 64});
        Project().RefreshAll();
        Settle();
        VeskTest::PumpPendingEvents();
        StartHistory();
    }
    void StartHistory()
    {
        History().Clear();
        History().Snapshot();
    }
    CUndoHistory& History() { return *CUndoHistory::Get(); }
    wxWindow* Control(const char* id) const { return m_page->wxWindow::FindWindow(XRCID(id)); }
    wxString Name() { return Project().GetInstrumentParam(Project::InstrumentParam::kName).GetText(); }
    int FocusedRoot() { return Project().HasFocus() ? Project().GetFocusedZone()->GetRootKey() : -1; }
    bool Looped(int root)
    {
        Project::CZone* zone = Project().GetZoneByRootKey(root);
        return zone && zone->GetStrokeAt(0)->GetParam(SP::kLoopEnabled).AsBool();
    }
    CTextCtrl* NameField() const { return dynamic_cast<CTextCtrl*>(Control("ID_TEXT_CTRL_CUSTOM")); }
    // The pause that would end the typing of a name is awaited.
    bool NameTyping() const
    {
        for (const Kestor::CManualTimer* timer : m_nameTimers.timers)
            if (timer->running && timer->milliseconds == CTabSimple::kNameTypingPauseMs)
                return true;
        return false;
    }
    CPnlKeyboard& Keyboard() const { return *dynamic_cast<CPnlKeyboard*>(Control("ID_CPNLKEYBOARD")); }

    // Presses the key with the pointer on the status text (which takes no
    // clicks) and waits until its release has come through.
    bool Key(int key, int modifiers = wxMOD_NONE)
    {
        return PressAndRelease(*Control("ID_TEXT_STATUS"), m_keyUps, key, modifiers);
    }
    bool Type(const std::string& text) { return TypeText(*Control("ID_TEXT_STATUS"), m_keyUps, text); }
    // Ctrl+Z or Ctrl+Y, then the toolkit's events until the state holds.
    bool Undo(const std::function<bool()>& state) { return Key('z', wxMOD_CONTROL) && WaitFor(state); }
    bool Redo(const std::function<bool()>& state) { return Key('y', wxMOD_CONTROL) && WaitFor(state); }
    bool ClickIntoName()
    {
        CTextCtrl* field = NameField();
        const wxSize size = field->GetClientSize();
        return ClickAt(*field, wxPoint(size.x - 8, size.y / 2), [&] { return wxWindow::FindFocus() == field; });
    }
    // A click on the white key: its note gets the focus.
    bool ClickKey(int key)
    {
        return ClickAt(Keyboard(), VeskTest::WhiteKeyPoint(Keyboard().GetGeometry(), key),
                       [&] { return Project().GetFocusedNoteId() == key; });
    }
    bool ClickButton(const char* id, const std::function<bool()>& arrived)
    {
        wxWindow* button = Control(id);
        const wxSize size = button->GetClientSize();
        return ClickAt(*button, wxPoint(size.x / 2, size.y / 2), arrived);
    }
    // A right click on the focused sample's waveform at the frame, with the
    // item of that label chosen from the menu it opens.
    bool ChooseFromWaveform(int frame, const wxString& label, const std::function<bool()>& arrived)
    {
        CPnlWavePlot& plot = *m_page->GetGraph(0)->GetPlot();
        return ChooseFromPopup(plot, wxPoint(plot.SampleToX(frame), plot.GetChannelRect(0).y + 40), label,
                               arrived);
    }

    // A project "Piano" in the scratch folder whose one sample, on D4,
    // plays "Piano D4.wav" of the folder given; the project's path.
    // categoryPreset false: its library's preset is not that of its sound
    // category (a file that an older program wrote).
    wxString WritePiano(const std::string& folder, bool categoryPreset = true)
    {
        fs::create_directories(m_scratch / folder);
        const wxString wav = Path(folder + "/Piano D4.wav");
        VeskTest::WriteDecayingTone(wav, 0.5, 293.66, 0.3);
        const wxString path = Path("Piano.vsmpproj");
        Project::CProject p(path);
        p.SetInstrumentParam(Project::InstrumentParam::kName, Project::ParamValue(wxString("Piano")));
        // The preset of its sound category, which the program gives it when
        // it makes its library.
        if (categoryPreset)
            for (int id : {Project::PresetParam::kVelAmpl, Project::PresetParam::kVelTimbre,
                           Project::PresetParam::kFltKBT})
                p.SetPresetParam(id, Project::ParamValue::Int32(1));
        const int media = AudioTest::CProjectBuilder::AddMediaTo(p, wav.utf8_string(), 48000);
        AudioTest::CProjectBuilder::AddStrokeTo(p, media, 62, 0, 14400, 0, 14400);
        EXPECT_EQ(Project::SaveProjectFile(p, path), Project::ProjectFileError::kSuccess);
        return path;
    }
    // "Piano" with its audio file in "Samples", as the program saved it:
    // the sample's positions in the order the open keeps (it repairs
    // others) and the checksums of a library made from it (0x12345678);
    // `adjust` changes the project before it is written.
    wxString WriteSavedPiano(const std::function<void(Project::CProject&)>& adjust = {})
    {
        const wxString path = WritePiano("Samples");
        Project::ProjectFileError error;
        std::unique_ptr<Project::CProject> p = Project::LoadProjectFile(path, error);
        EXPECT_NE(p, nullptr);
        if (!p)
            return path;
        // The positions in order, as the program keeps them for the file's rate.
        Project::CStroke& stroke = *p->GetZones()[0]->GetStrokeAt(0);
        stroke.ApplyPendingClamps(p->GetSecondaryStartDistance(stroke));
        for (int id : {Project::InstrumentParam::kCrc, Project::InstrumentParam::kCrcProj})
            p->GetInstrument()->GetStoredParams().Set(id, Project::ParamValue::UInt32(0x12345678));
        if (adjust)
            adjust(*p);
        EXPECT_EQ(Project::SaveProjectFile(*p, path), Project::ProjectFileError::kSuccess);
        return path;
    }
    // Opens the project of that path with the open command, its audio file found.
    bool OpenPiano(const wxString& path)
    {
        m_ui.files = {path};
        return Send("ID_MENUITEM_OPEN_PROJECT") &&
               WaitFor([&] { return Found(Path("Samples/Piano D4.wav")); });
    }
    // The bytes of a file of the scratch folder.
    std::string Bytes(const std::string& name)
    {
        std::ifstream in(m_scratch / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The first line where the file differs from the bytes given, as
    // "line N: <the file's> instead of <given>"; empty when it does not.
    std::string Differs(const std::string& name, const std::string& bytes)
    {
        std::istringstream now(Bytes(name));
        std::istringstream was(bytes);
        std::string a, b;
        for (int line = 1;; ++line) {
            const bool moreNow = static_cast<bool>(std::getline(now, a));
            const bool moreWas = static_cast<bool>(std::getline(was, b));
            if (!moreNow && !moreWas)
                return "";
            if (moreNow != moreWas || a != b)
                return "line " + std::to_string(line) + ": " + a + " instead of " + b;
        }
    }
    // Ctrl+S, its library run ended as the encode page ends it: the line says "Saved".
    bool SaveWithKeys()
    {
        const int runs = RunsStarted();
        if (!Key('s', wxMOD_CONTROL) || !WaitFor([&] { return RunsStarted() == runs + 1; }))
            return false;
        LibraryMade();
        return WaitFor([&] { return Status() == "Saved"; });
    }
    // The path of the project's one audio file.
    wxString PianoFile() { return Project().GetMediaCount() == 1 ? Project().GetMediaFiles()[0]->GetFullName() : ""; }
    // The sample's audio file is at the path and nothing says it is missing:
    // neither the waveform nor the status line.
    bool Found(const wxString& path)
    {
        return PianoFile() == path && Manager().GetMissingMedia().empty() &&
               m_page->GetGraph(0)->GetPlot()->GetMissingFile().empty() && Status() != "1 Audio File Missing";
    }
    double Tune()
    {
        const Project::CZone* zone = Project().GetZoneByRootKey(62);
        return zone ? zone->GetStrokeAt(0)->GetParam(SP::kDetune).GetNumber() : -1000;
    }
    // A click on TUNE's +, its change delivered.
    bool TunePlus()
    {
        auto* spin = dynamic_cast<CSpinCtrlCustom*>(Control("ID_SPIN_SIMPLE_DETUNE"));
        wxWindow& plus = *spin->GetPlusSegment();
        const double before = Tune();
        const wxSize size = plus.GetClientSize();
        const bool clicked = ClickAt(plus, wxPoint(size.x / 2, size.y / 2), [&] { return Tune() > before; });
        VeskTest::PumpPendingEvents();
        return clicked;
    }
    // A right click in the middle of the waveform, with the item of that
    // label chosen from its menu.
    bool ChooseFromWaveform(const wxString& label, const std::function<bool()>& arrived)
    {
        CPnlWavePlot& plot = *m_page->GetGraph(0)->GetPlot();
        const wxRect channel = plot.GetChannelRect(0);
        return ChooseFromPopup(plot, wxPoint(channel.x + channel.width / 2, channel.y + channel.height / 2), label,
                               arrived);
    }
    // The item of that label chosen from the menu of the save button's arrow.
    bool ChooseFromSaveMenu(const wxString& label, const std::function<bool()>& arrived)
    {
        wxWindow& arrow = *Control("ID_BITMAP_BUTTON_SAVE_DROPDOWN");
        const wxSize size = arrow.GetClientSize();
        return ChooseFromPopup(arrow, wxPoint(size.x / 2, size.y / 2), label, arrived, wxMOUSE_BTN_LEFT);
    }
    wxString Status() const { return Control("ID_TEXT_STATUS")->GetLabel(); }
    // The library's size of that many bytes, shown in whole KB beside the
    // transfer button (with or without the word, as the label has room).
    bool ShowsSize(uint32_t bytes, const wxString& kb)
    {
        const wxString shown = Control("ID_TEXT_INSTR_SIZE")->GetLabel();
        return Project().GetSystemParam(Project::SystemParam::kVsmpSize).AsUInt() == bytes &&
               (shown == "Size " + kb || shown == kb);
    }
    double LoopStart(int root)
    {
        const Project::CZone* zone = Project().GetZoneByRootKey(root);
        return zone ? zone->GetStrokeAt(0)->GetParam(SP::kLoopStart).GetNumber() : -1;
    }
    // The LOOP label above the waveform pressed with the display's pointer
    // and dragged with the button held, first along the waveform (the loop
    // of the sample on the root follows it) and then to a point of the
    // screen, where the button is let go.
    ::testing::AssertionResult DragLoopLabelTo(int root, const wxPoint& screen)
    {
        CPnlWavePlot& plot = *m_page->GetGraph(0)->GetPlot();
        const double before = LoopStart(root);
        wxPoint label;
        if (const std::string failed = PressLoopLabel(plot, label); !failed.empty())
            return ::testing::AssertionFailure() << failed;
        // Towards the middle of the waveform, where the loop has room.
        const int step = label.x < plot.GetClientSize().x / 2 ? 80 : -80;
        const wxPoint along = plot.ClientToScreen(label + wxPoint(step, 0));
        SlideTo(plot.ClientToScreen(label), along);
        const bool followed = WaitFor([&] { return LoopStart(root) != before; });
        SlideTo(along, screen);
        wxUIActionSimulator().MouseUp();
        if (!WaitFor([&] { return !plot.IsDragging(); }))
            return ::testing::AssertionFailure() << "the drag goes on after the release";
        if (!followed)
            return ::testing::AssertionFailure() << "the loop did not follow the pointer";
        return ::testing::AssertionSuccess();
    }
    // The library run of a save ends as the encode page ends it.
    void LibraryMade()
    {
        Progress::CProgress::Get()->SetState(3, "Generate completed.");
        EndRun(0);
    }

    SKeyReleases m_keyUps;
    Kestor::CManualTimers m_nameTimers;
    CTabSimple* m_page = nullptr;
};

} // namespace

// Edits of two samples with clicks on the keys between them: each edit is
// one step, the clicks none, and each undo shows the sample it changes.
TEST_F(FrameUndo, ClicksOnKeysBetweenEditsAreNoStepsAndUndoShowsTheSampleItChanges)
{
    TwoSamples();
    ASSERT_EQ(FocusedRoot(), 64);
    ASSERT_FALSE(Looped(60));
    ASSERT_FALSE(Looped(64));
    ASSERT_TRUE(ClickKey(60));
    ASSERT_TRUE(ClickButton("ID_TOGGLEBUTTON_LOOP_ENABLE", [&] { return Looped(60); }));
    ASSERT_TRUE(ClickKey(64));
    ASSERT_TRUE(ClickKey(60));
    ASSERT_TRUE(ClickKey(64));
    ASSERT_TRUE(ClickButton("ID_TOGGLEBUTTON_LOOP_ENABLE", [&] { return Looped(64); }));
    ASSERT_TRUE(ClickKey(60));
    EXPECT_EQ(History().GetUndoCount(), 3);

    // The loop of 64 goes, with 64 focused, where it was switched on.
    EXPECT_TRUE(Undo([&] { return !Looped(64); }));
    EXPECT_TRUE(Looped(60));
    EXPECT_EQ(FocusedRoot(), 64);
    // The loop of 60 goes, with 60 focused.
    EXPECT_TRUE(Undo([&] { return !Looped(60); }));
    EXPECT_FALSE(Looped(64));
    EXPECT_EQ(FocusedRoot(), 60);
    EXPECT_FALSE(History().CanUndo());

    // A key clicked to listen between the undo and the redo keeps the redo.
    ASSERT_TRUE(ClickKey(64));
    EXPECT_TRUE(History().CanRedo());
    EXPECT_TRUE(Redo([&] { return Looped(60); }));
    EXPECT_FALSE(Looped(64));
    EXPECT_TRUE(Redo([&] { return Looped(64); }));
    EXPECT_TRUE(Looped(60));
    EXPECT_FALSE(History().CanRedo());
}

// "Undo Me" typed over "Road Piano" in the name field, with the keys that end
// a step of typing between the letters or not.
TEST_F(FrameUndo, ANameTypedInOneGoIsOneStep)
{
    TwoSamples();
    CTextCtrl* field = NameField();
    ASSERT_NE(field, nullptr);
    // "click": into the field (the caret at the end); "all": Ctrl+A;
    // "return": Return, which leaves the field; "pause N": N ms pass (the
    // typing's timer expires at a second).
    const struct {
        const char* what;
        std::vector<std::string> steps;
        std::vector<std::string> undone; // the name after each Ctrl+Z
        std::vector<std::string> redone; // and after each Ctrl+Y
    } cases[] = {
        {"in one go, then Return",
         {"click", "all", "Undo Me", "return"},
         {"Road Piano"},
         {"Undo Me"}},
        {"in one go, undone in the field", {"click", "all", "Undo Me"}, {"Road Piano"}, {"Undo Me"}},
        {"with a pause shorter than a second",
         {"click", "all", "Undo", "pause 999", " Me", "return"},
         {"Road Piano"},
         {"Undo Me"}},
        {"with a pause of a second",
         {"click", "all", "Undo", "pause 1000", " Me", "return"},
         {"Undo", "Road Piano"},
         {"Undo", "Undo Me"}},
        {"the field left and typed into again",
         {"click", "all", "Undo", "return", "click", " Me", "return"},
         {"Undo", "Road Piano"},
         {"Undo", "Undo Me"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(FocusSimplePage());
        Change("Road Piano");
        ASSERT_EQ(field->GetText(), "Road Piano");
        StartHistory();
        for (const std::string& step : c.steps) {
            if (step == "click")
                ASSERT_TRUE(ClickIntoName());
            else if (step == "all")
                ASSERT_TRUE(Key('a', wxMOD_CONTROL));
            else if (step == "return")
                ASSERT_TRUE(Key(WXK_RETURN));
            else if (step.rfind("pause ", 0) == 0 &&
                     std::stoi(step.substr(6)) >= CTabSimple::kNameTypingPauseMs)
                EXPECT_TRUE(m_nameTimers.FireRunning(CTabSimple::kNameTypingPauseMs));
            else if (step.rfind("pause ", 0) == 0)
                EXPECT_TRUE(NameTyping());
            else
                ASSERT_TRUE(Type(step));
        }
        ASSERT_TRUE(WaitFor([&] { return Name() == "Undo Me"; })) << Name();
        for (const std::string& name : c.undone)
            EXPECT_TRUE(Undo([&] { return Name() == name; })) << name << ": " << Name();
        EXPECT_FALSE(History().CanUndo());
        EXPECT_EQ(field->GetText().utf8_string(), c.undone.back());
        for (const std::string& name : c.redone)
            EXPECT_TRUE(Redo([&] { return Name() == name; })) << name << ": " << Name();
        EXPECT_FALSE(History().CanRedo());
        EXPECT_EQ(field->GetText().utf8_string(), c.redone.back());
    }
}

// The sample on 60 split at the cursor, a key clicked before and after: one
// Ctrl+Z makes it whole again and shows it, one Ctrl+Y splits it again.
TEST_F(FrameUndo, ASplitAtTheCursorIsOneStep)
{
    TwoSamples();
    const int id = Project().GetZoneByRootKey(60)->GetStrokeAt(0)->GetGlobalId();
    auto stop = [&] { return Project().GetStroke(id)->GetParam(SP::kStop).GetNumber(); };
    ASSERT_EQ(stop(), 14400);
    ASSERT_EQ(Project().GetStrokeCount(), 2);
    ASSERT_TRUE(ClickKey(60));
    ASSERT_TRUE(VeskTest::PumpUntil([] { return VAudio::CThumbFileList::GetInstance()->GetBuildsPending() == 0; }));
    ASSERT_TRUE(ChooseFromWaveform(7200, "Split Sample At Cursor",
                                   [&] { return Project().GetStrokeCount() == 3; }));
    // Where the pointer was, within a pixel of the waveform.
    const double split = stop();
    EXPECT_NEAR(split, 7200, 100);
    ASSERT_TRUE(ClickKey(64));
    EXPECT_EQ(History().GetUndoCount(), 2);

    EXPECT_TRUE(Undo([&] { return Project().GetStrokeCount() == 2; }));
    EXPECT_EQ(stop(), 14400);
    EXPECT_EQ(FocusedRoot(), 60);
    EXPECT_FALSE(History().CanUndo());
    EXPECT_TRUE(Redo([&] { return Project().GetStrokeCount() == 3; }));
    EXPECT_EQ(stop(), split);
    EXPECT_FALSE(History().CanRedo());
    EXPECT_TRUE(Undo([&] { return Project().GetStrokeCount() == 2; }));
}

// A folder imported with Ctrl+D into the new project and its keys played by
// clicks: one Ctrl+Z leaves the new project as it was.
TEST_F(FrameUndo, AFolderImportIsOneStepWhateverKeysArePlayedAfterIt)
{
    CChosenFolders chooser;
    fs::create_directories(m_scratch / "Recordings");
    VeskTest::WriteDecayingTone(Path("Recordings/Road Piano.wav"), 0.8, 261.63, 2.0);
    chooser.folders.push_back(Path("Recordings"));
    ASSERT_EQ(Project().GetZoneCount(), 0);
    ASSERT_EQ(Name().utf8_string(), "Instrument");
    StartHistory();
    ASSERT_TRUE(Key('d', wxMOD_CONTROL));
    ASSERT_TRUE(WaitFor([&] { return Project().GetZoneCount() == 1; }));
    EXPECT_EQ(Name().utf8_string(), "Road Piano");
    ASSERT_TRUE(ClickKey(72));
    ASSERT_TRUE(ClickKey(48));
    EXPECT_EQ(History().GetUndoCount(), 2);

    EXPECT_TRUE(Undo([&] { return Project().GetZoneCount() == 0; }));
    EXPECT_EQ(Name().utf8_string(), "Instrument");
    EXPECT_FALSE(History().CanUndo());
    EXPECT_TRUE(Redo([&] { return Project().GetZoneCount() == 1; }));
    EXPECT_EQ(Name().utf8_string(), "Road Piano");
    EXPECT_FALSE(History().CanRedo());
}

// A project whose "Piano D4.wav" moved after it was saved, opened with a
// Cancel at "Cannot find file"; the file located from the waveform's menu.
// Where the file lives is no edit: the locate is no step, and every state of
// the history finds the file where it was located, those undone before
// (redone with Ctrl+Y) and those made before it (undone with Ctrl+Z).
TEST_F(FrameUndo, AFileLocatedIsFoundInEveryStateOfTheHistory)
{
    const wxString project = WritePiano("Samples");
    const wxString before = Path("Samples/Piano D4.wav");
    const wxString found = Path("Moved/Piano D4.wav");
    fs::create_directories(m_scratch / "Moved");
    fs::rename(m_scratch / "Samples" / "Piano D4.wav", m_scratch / "Moved" / "Piano D4.wav");
    m_ui.files = {project};
    ASSERT_TRUE(Send("ID_MENUITEM_OPEN_PROJECT"));
    ASSERT_EQ(m_ui.dialogs.back(), "Cannot find file Piano D4.wav, please select it..");
    ASSERT_TRUE(WaitFor([&] { return PianoFile() == before && Status() == "1 Audio File Missing"; })) << Status();
    ASSERT_TRUE(
        WaitFor([&] { return m_page->GetGraph(0)->GetPlot()->GetMissingFile() == before; }));
    const double tune = Tune();

    // TUNE + while the file is missing, undone: Ctrl+Y would redo a state
    // from before the file was found.
    ASSERT_TRUE(TunePlus());
    ASSERT_TRUE(Undo([&] { return Tune() == tune; }));
    ASSERT_TRUE(History().CanRedo());
    const int steps = History().GetUndoCount();

    m_ui.files = {found};
    ASSERT_TRUE(ChooseFromWaveform("Locate Missing File...", [&] { return Found(found); })) << PianoFile();
    EXPECT_EQ(History().GetUndoCount(), steps);
    EXPECT_TRUE(History().CanRedo());

    EXPECT_TRUE(Redo([&] { return Tune() == tune + 1 && Found(found); })) << PianoFile();
    ASSERT_TRUE(TunePlus());
    EXPECT_TRUE(Undo([&] { return Tune() == tune + 1 && Found(found); })) << PianoFile();
    EXPECT_TRUE(Undo([&] { return Tune() == tune && Found(found); })) << PianoFile();
    EXPECT_FALSE(History().CanUndo());
    EXPECT_TRUE(Redo([&] { return Tune() == tune + 1 && Found(found); })) << PianoFile();
    EXPECT_TRUE(Redo([&] { return Tune() == tune + 2 && Found(found); })) << PianoFile();
    EXPECT_FALSE(History().CanRedo());
}

// "Consolidate Project" after TUNE +: the files go into the project's Media
// folder and the project is saved, with no step of its own. One Ctrl+Z
// undoes TUNE + and the project stays in its Media folder, changed against
// its file; Ctrl+Y comes back to the state saved.
TEST_F(FrameUndo, ConsolidatingIsNoStepAndTheProjectStaysInItsMediaFolder)
{
    const wxString project = WritePiano("Samples");
    const wxString outside = Path("Samples/Piano D4.wav");
    const wxString inMedia = Path("Media/Piano D4.wav");
    m_ui.files = {project};
    ASSERT_TRUE(Send("ID_MENUITEM_OPEN_PROJECT"));
    ASSERT_TRUE(WaitFor([&] { return Found(outside); })) << PianoFile();
    const double tune = Tune();
    ASSERT_TRUE(TunePlus());
    const int steps = History().GetUndoCount();

    // Saved, and its library made after it.
    ASSERT_TRUE(ChooseFromSaveMenu("Consolidate Project", [&] { return PianoFile() == inMedia; })) << PianoFile();
    ASSERT_TRUE(WaitFor([&] { return Status() == "Saved"; })) << Status();
    EXPECT_TRUE(fs::exists(m_scratch / "Media" / "Piano D4.wav"));
    EXPECT_FALSE(Project().IsModified());
    EXPECT_EQ(History().GetUndoCount(), steps);

    EXPECT_TRUE(Undo([&] { return Tune() == tune && Status() == "Unsaved Changes"; })) << Status();
    EXPECT_EQ(PianoFile(), inMedia);
    EXPECT_TRUE(Project().IsModified());
    EXPECT_FALSE(History().CanUndo());
    EXPECT_TRUE(Redo([&] { return Tune() == tune + 1 && Status() == "Saved"; })) << Status();
    EXPECT_EQ(PianoFile(), inMedia);
    EXPECT_FALSE(Project().IsModified());
}

// A state equal to the one the project's file holds is saved: undo back to
// it shows what the status line showed after the save, and closing the
// project (Ctrl+W) asks nothing. So with a project saved with Ctrl+S (its
// library made after it), with a new project never saved, undone back to
// its empty state after an import, and with a project opened from its file
// and not saved since, whose line says "Saved" after the undo.
TEST_F(FrameUndo, UndoBackToTheSavedStateIsSaved)
{
    AddEncodePage();
    TwoSamples();
    m_ui.files = {Path("Song.vsmpproj")};
    ASSERT_TRUE(Key('s', wxMOD_CONTROL));
    ASSERT_TRUE(WaitFor([&] { return RunsStarted() == 1; }));
    LibraryMade();
    ASSERT_TRUE(WaitFor([&] { return Status() == "Saved"; })) << Status();
    ASSERT_FALSE(Project().IsModified());

    ASSERT_TRUE(ClickButton("ID_TOGGLEBUTTON_LOOP_ENABLE", [&] { return Looped(64); }));
    ASSERT_TRUE(WaitFor([&] { return Status() == "Unsaved Changes"; })) << Status();
    EXPECT_TRUE(Undo([&] { return !Looped(64) && Status() == "Saved"; })) << Status();
    EXPECT_FALSE(Project().IsModified());
    EXPECT_TRUE(Redo([&] { return Looped(64) && Status() == "Unsaved Changes"; })) << Status();
    EXPECT_TRUE(Project().IsModified());
    EXPECT_TRUE(Undo([&] { return !Looped(64) && Status() == "Saved"; })) << Status();
    m_ui.questions.clear();
    ASSERT_TRUE(Key('w', wxMOD_CONTROL));
    ASSERT_TRUE(WaitFor([&] { return Project().GetZoneCount() == 0; }));
    EXPECT_TRUE(m_ui.questions.empty()) << m_ui.questions[0];
    EXPECT_EQ(RunsStarted(), 1);

    // A new project: a folder imported with Ctrl+D, undone.
    CChosenFolders chooser;
    fs::create_directories(m_scratch / "Recordings");
    VeskTest::WriteDecayingTone(Path("Recordings/Road Piano.wav"), 0.8, 261.63, 2.0);
    chooser.folders.push_back(Path("Recordings"));
    ASSERT_TRUE(Key('d', wxMOD_CONTROL));
    ASSERT_TRUE(WaitFor([&] { return Project().GetZoneCount() == 1; }));
    EXPECT_TRUE(Project().IsModified());
    EXPECT_TRUE(Undo([&] { return Project().GetZoneCount() == 0; }));
    EXPECT_FALSE(Project().IsModified());
    ASSERT_TRUE(Key('w', wxMOD_CONTROL));
    ASSERT_TRUE(WaitFor([&] { return !History().CanRedo(); }));
    EXPECT_TRUE(m_ui.questions.empty()) << m_ui.questions[0];

    // A project opened from its file (its library made in an earlier
    // session) and not saved since: TUNE + undone.
    ASSERT_TRUE(OpenPiano(WriteSavedPiano()));
    ASSERT_TRUE(WaitFor([&] {
        return Status() == "Please Connect Your Instrument" || Status() == "Welcome to Vesk Sample Editor";
    })) << Status();
    const double tune = Tune();
    ASSERT_TRUE(TunePlus());
    ASSERT_TRUE(WaitFor([&] { return Status() == "Unsaved Changes"; })) << Status();
    EXPECT_TRUE(Undo([&] { return Tune() == tune && Status() == "Saved"; })) << Status();
    EXPECT_FALSE(Project().IsModified());
    EXPECT_TRUE(Redo([&] { return Tune() == tune + 1 && Status() == "Unsaved Changes"; })) << Status();
    EXPECT_TRUE(Undo([&] { return Tune() == tune && Status() == "Saved"; })) << Status();
    ASSERT_TRUE(Key('w', wxMOD_CONTROL));
    ASSERT_TRUE(WaitFor([&] { return Project().GetZoneCount() == 0; }));
    EXPECT_TRUE(m_ui.questions.empty()) << m_ui.questions[0];
}

// A save writes the state it saves as the file then holds it, dates and
// all, although the library made after the save gives the instrument a later
// date than the edit before it had. Back at that state after TUNE +, by
// Ctrl+Z or by Ctrl+Z and Ctrl+Y, the line says "Saved" and a save writes
// that file byte for byte.
TEST_F(FrameUndo, BackAtTheStateASaveWroteASaveWritesThatFile)
{
    CModifyClock clock;
    AddEncodePage();
    ASSERT_TRUE(OpenPiano(WriteSavedPiano()));
    const double tune = Tune();
    CModifyClock::Later();
    ASSERT_TRUE(TunePlus());
    CModifyClock::Later();
    ASSERT_TRUE(SaveWithKeys()) << Status();
    const std::string saved = Bytes("Piano.vsmpproj");
    CModifyClock::Later();
    ASSERT_TRUE(TunePlus());
    ASSERT_TRUE(WaitFor([&] { return Status() == "Unsaved Changes"; })) << Status();

    CModifyClock::Later();
    EXPECT_TRUE(Undo([&] { return Tune() == tune + 1 && Status() == "Saved"; })) << Status();
    ASSERT_TRUE(SaveWithKeys()) << Status();
    EXPECT_EQ(Differs("Piano.vsmpproj", saved), "") << "after Ctrl+Z";

    CModifyClock::Later();
    EXPECT_TRUE(Undo([&] { return Tune() == tune && Status() == "Unsaved Changes"; })) << Status();
    EXPECT_TRUE(Redo([&] { return Tune() == tune + 1 && Status() == "Saved"; })) << Status();
    ASSERT_TRUE(SaveWithKeys()) << Status();
    EXPECT_EQ(Differs("Piano.vsmpproj", saved), "") << "after Ctrl+Z and Ctrl+Y";
}

// A saved project whose sample loops, its library's size shown: the LOOP
// label above the waveform dragged with the pointer and let go where the
// waveform does not take the release (over the drawn keyboard, below the
// window). The loop follows the pointer while the button is held; the drag
// let go there is called off whole: the project stays saved with its
// library's size, no date is stamped (a save writes the file as it was) and
// no step is made. After TUNE + it makes no step either, and Ctrl+Z comes
// back to the saved state, which closing does not ask to save.
TEST_F(FrameUndo, ALoopDragLetGoOffTheWaveformChangesNothing)
{
    CModifyClock clock;
    AddEncodePage();
    ASSERT_TRUE(OpenPiano(WritePiano("Samples")));
    ASSERT_TRUE(ClickButton("ID_TOGGLEBUTTON_LOOP_ENABLE", [&] { return Looped(62); }));
    CModifyClock::Later();
    ASSERT_TRUE(SaveWithKeys()) << Status();
    {
        // The size the library run reports once it has written the library.
        Project::CSyncScope scope(&Project());
        Project().SetSystemParam(Project::SystemParam::kVsmpSize, Project::ParamValue::UInt32(123456));
    }
    ASSERT_TRUE(WaitFor([&] { return ShowsSize(123456, "120 KB"); }));
    const std::string saved = Bytes("Piano.vsmpproj");
    const double loop = LoopStart(62);
    const int steps = History().GetUndoCount();

    const CPnlWavePlot& plot = *m_page->GetGraph(0)->GetPlot();
    const struct {
        const char* name;
        wxPoint at; // on the screen
    } ends[] = {
        {"over the drawn keyboard",
         Keyboard().ClientToScreen(VeskTest::WhiteKeyPoint(Keyboard().GetGeometry(), 60))},
        {"below the window",
         wxPoint(plot.GetScreenRect().x + plot.GetSize().x / 2, Frame().GetScreenRect().GetBottom() + 40)},
    };
    for (const auto& end : ends) {
        SCOPED_TRACE(end.name);
        CModifyClock::Later();
        ASSERT_TRUE(DragLoopLabelTo(62, end.at));
        auto asSaved = [&] { return LoopStart(62) == loop && Status() == "Saved" && ShowsSize(123456, "120 KB"); };
        EXPECT_TRUE(WaitFor(asSaved)) << LoopStart(62) << " " << Status();
        EXPECT_FALSE(Project().IsModified());
        EXPECT_EQ(History().GetUndoCount(), steps);
        EXPECT_FALSE(History().CanRedo());
    }
    CModifyClock::Later();
    ASSERT_TRUE(SaveWithKeys()) << Status();
    EXPECT_EQ(Differs("Piano.vsmpproj", saved), "");

    const double tune = Tune();
    ASSERT_TRUE(TunePlus());
    CModifyClock::Later();
    ASSERT_TRUE(DragLoopLabelTo(62, ends[1].at));
    EXPECT_TRUE(WaitFor([&] { return LoopStart(62) == loop; })) << LoopStart(62);
    EXPECT_EQ(Tune(), tune + 1);
    EXPECT_EQ(History().GetUndoCount(), steps + 1);
    EXPECT_TRUE(Undo([&] { return Tune() == tune && Status() == "Saved" && ShowsSize(123456, "120 KB"); })) << Status();
    m_ui.questions.clear();
    ASSERT_TRUE(Key('w', wxMOD_CONTROL));
    ASSERT_TRUE(WaitFor([&] { return Project().GetZoneCount() == 0; }));
    EXPECT_TRUE(m_ui.questions.empty()) << m_ui.questions[0];
}

// A save after an undo back to the state of the file opened writes the file
// opened, byte for byte: the state that Ctrl+Z brings back holds the date of
// every object as the file has it.
TEST_F(FrameUndo, ASaveAfterAnUndoBackToTheFileOpenedWritesThatFile)
{
    // Every object of the file with a date of its own.
    const wxString project = WriteSavedPiano([](Project::CProject& p) {
        p.SetModifyDate(1'500'000'001);
        p.GetMediaFiles()[0]->SetModifyDate(1'500'000'002);
        p.GetZones()[0]->SetModifyDate(1'500'000'003);
        p.GetZones()[0]->GetStrokeAt(0)->SetModifyDate(1'500'000'004);
        p.GetInstrument()->SetModifyDate(1'500'000'005);
        for (const auto& note : p.GetInstrument()->GetNotes())
            note->SetModifyDate(1'500'000'006);
    });
    const fs::path file = m_scratch / "Piano.vsmpproj";
    const std::string opened = Bytes("Piano.vsmpproj");
    ASSERT_EQ(opened.find("m_modifyDate = 0\n"), std::string::npos);
    m_ui.files = {project};
    ASSERT_TRUE(Send("ID_MENUITEM_OPEN_PROJECT"));
    ASSERT_TRUE(WaitFor([&] { return Found(Path("Samples/Piano D4.wav")); })) << PianoFile();
    auto crc = [&] { return Project().GetInstrumentParam(Project::InstrumentParam::kCrc).AsUInt(); };
    ASSERT_FALSE(Project().IsModified());
    ASSERT_EQ(crc(), 0x12345678u);
    const double tune = Tune();
    ASSERT_TRUE(TunePlus());
    // The edit's library is no longer the one made.
    ASSERT_TRUE(WaitFor([&] { return crc() == Project::InstrumentParam::kNoLibraryCrc; }));
    ASSERT_TRUE(Undo([&] { return Tune() == tune && crc() == 0x12345678u; }));
    ASSERT_FALSE(Project().IsModified());
    fs::remove(file);
    ASSERT_TRUE(Send(CMainFrame::ID_SAVE));
    ASSERT_TRUE(WaitFor([&] { return fs::exists(file); }));
    EXPECT_EQ(Bytes("Piano.vsmpproj"), opened);
}

// What the musician sees of a state of the history: the instrument's name,
// the loop of the sample on 64 and the status line.
struct SSeen {
    const char* name;
    bool looped;
    const char* status;
};

// The first save of a new project generates its library, which fills in
// the library's preset from the sound category: that is no edit the
// musician made and no step. Saved under the instrument's own name, the
// save adds no step at all, and one Ctrl+Z takes back the edit made before
// it. Saved under another name, the instrument takes the project's name,
// an edit the musician sees and a step of its own: one Ctrl+Z gives the old
// name back, a second takes back the edit before the save; Ctrl+Y brings
// them back, the last state saved.
TEST_F(FrameUndo, TheLibrarysPresetFilledInAtTheFirstSaveIsNoStep)
{
    AddEncodePage();
    const struct {
        const char* file;
        int steps; // after the save
        std::vector<SSeen> undone; // after each Ctrl+Z
        std::vector<SSeen> redone; // after each Ctrl+Y
    } cases[] = {
        {"Instrument.vsmpproj",
         2,
         {{"Instrument", false, "Unsaved Changes"}},
         {{"Instrument", true, "Saved"}}},
        {"Song.vsmpproj",
         3,
         {{"Instrument", true, "Unsaved Changes"}, {"Instrument", false, "Unsaved Changes"}},
         {{"Instrument", true, "Unsaved Changes"}, {"Song", true, "Saved"}}},
    };
    auto shows = [&](const SSeen& seen) {
        return Name() == seen.name && Looped(64) == seen.looped && Status() == seen.status;
    };
    auto describe = [&] { return Name() + (Looped(64) ? " looped, " : " not looped, ") + Status(); };
    int runs = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(Send(CMainFrame::ID_NEW));
        TwoSamples();
        ASSERT_EQ(Name(), "Instrument");
        ASSERT_TRUE(ClickButton("ID_TOGGLEBUTTON_LOOP_ENABLE", [&] { return Looped(64); }));
        ASSERT_EQ(History().GetUndoCount(), 2);
        m_ui.files = {Path(c.file)};
        ASSERT_TRUE(Key('s', wxMOD_CONTROL));
        ASSERT_TRUE(WaitFor([&] { return RunsStarted() == runs + 1; }));
        ++runs;
        LibraryMade();
        ASSERT_TRUE(WaitFor([&] { return Status() == "Saved"; })) << Status();
        EXPECT_EQ(History().GetUndoCount(), c.steps);
        for (const SSeen& seen : c.undone)
            EXPECT_TRUE(Undo([&] { return shows(seen); })) << describe();
        EXPECT_FALSE(History().CanUndo());
        for (const SSeen& seen : c.redone)
            EXPECT_TRUE(Redo([&] { return shows(seen); })) << describe();
        EXPECT_FALSE(History().CanRedo());
    }
}

// Save As under another name of a project opened from a file whose
// library's preset is not that of its sound category (as an older program
// wrote it), after TUNE +: the instrument takes the new name, a step of its
// own; the preset its library fills in is none. One Ctrl+Z gives the old
// name back, a second takes back TUNE +, and Ctrl+Y brings both back, the
// last state saved.
TEST_F(FrameUndo, TheRenameOfASaveAsUnderAnotherNameIsAStepOfItsOwn)
{
    AddEncodePage();
    m_ui.files = {WritePiano("Samples", false)};
    ASSERT_TRUE(Send("ID_MENUITEM_OPEN_PROJECT"));
    ASSERT_TRUE(WaitFor([&] { return Found(Path("Samples/Piano D4.wav")); })) << PianoFile();
    const double tune = Tune();
    ASSERT_TRUE(TunePlus());
    const int steps = History().GetUndoCount();

    m_ui.files = {Path("Copy.vsmpproj")};
    ASSERT_TRUE(Key('s', wxMOD_CONTROL | wxMOD_SHIFT));
    ASSERT_TRUE(WaitFor([&] { return RunsStarted() == 1; }));
    LibraryMade();
    ASSERT_TRUE(WaitFor([&] { return Status() == "Saved"; })) << Status();
    ASSERT_EQ(Name(), "Copy");
    EXPECT_EQ(History().GetUndoCount(), steps + 1);

    EXPECT_TRUE(Undo([&] { return Name() == "Piano" && Tune() == tune + 1; })) << Name() << " " << Tune();
    EXPECT_EQ(Status(), "Unsaved Changes");
    EXPECT_TRUE(Undo([&] { return Name() == "Piano" && Tune() == tune; })) << Name() << " " << Tune();
    EXPECT_FALSE(History().CanUndo());
    EXPECT_TRUE(Redo([&] { return Name() == "Piano" && Tune() == tune + 1; })) << Name() << " " << Tune();
    EXPECT_TRUE(Redo([&] { return Name() == "Copy" && Tune() == tune + 1 && Status() == "Saved"; }))
        << Name() << " " << Tune() << " " << Status();
    EXPECT_FALSE(History().CanRedo());
}

// Ctrl+Z and Ctrl+S that come in one go, before the state the undo restores
// has reached the history: the preset that the library fills in from the
// sound category takes the restored state's place, never that of the state
// below it, so a second Ctrl+Z still takes back the edit below.
TEST_F(FrameUndo, ASaveRightAfterAnUndoKeepsTheStepBelow)
{
    AddEncodePage();
    TwoSamples();
    ASSERT_TRUE(ClickButton("ID_TOGGLEBUTTON_LOOP_ENABLE", [&] { return Looped(64); }));
    ASSERT_TRUE(ClickKey(60));
    ASSERT_TRUE(ClickButton("ID_TOGGLEBUTTON_LOOP_ENABLE", [&] { return Looped(60); }));
    ASSERT_EQ(History().GetUndoCount(), 3);
    m_ui.files = {Path("Instrument.vsmpproj")};
    ASSERT_TRUE(Key('s', wxMOD_CONTROL));
    ASSERT_TRUE(WaitFor([&] { return RunsStarted() == 1; }));
    LibraryMade();
    ASSERT_TRUE(WaitFor([&] { return Status() == "Saved"; })) << Status();

    // The undo's command, and the save's with the toolkit's events after it.
    wxCommandEvent undo(wxEVT_MENU, CMainFrame::ID_UNDO);
    undo.SetEventObject(&Frame());
    ASSERT_TRUE(Frame().GetEventHandler()->ProcessEvent(undo));
    ASSERT_TRUE(Send(CMainFrame::ID_SAVE));
    ASSERT_TRUE(WaitFor([&] { return RunsStarted() == 2; }));
    LibraryMade();
    ASSERT_TRUE(WaitFor([&] { return Status() == "Saved"; })) << Status();
    EXPECT_TRUE(Looped(64));
    EXPECT_FALSE(Looped(60));
    EXPECT_EQ(History().GetUndoCount(), 2);
    EXPECT_TRUE(Undo([&] { return !Looped(64) && !Looped(60); }));
    EXPECT_FALSE(History().CanUndo());
}

} // namespace FrameTest
