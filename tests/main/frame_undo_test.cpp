// Undo and redo in the main window, driven by the keys and clicks of the
// test's own display: every step of the history changes what the musician
// sees. A click on a key, which only focuses its zone or note, is no step,
// and an undo brings the focus back to where the undone edit was made; a
// name typed in one go (until Return, leaving the field or a pause of a
// second) is one step; an import, a split at the cursor and a rename each
// come back with one Ctrl+Z and go again with one Ctrl+Y.
#include "frame_fixture.h"

#include <wx/menu.h>
#include <wx/xrc/xmlres.h>

#include <cctype>
#include <deque>
#include <string>
#include <vector>

#include "audio/thumb_file_list.h"
#include "demo_recordings.h"
#include "display_input.h"
#include "keyboard/pnl_keyboard.h"
#include "keyboard_clicks.h"
#include "kestor/ui/widgets.h"
#include "main_frame.h"
#include "panel/graph/pnl_wave_graph.h"
#include "panel/graph/pnl_wave_plot.h"
#include "panel/import_windows.h"
#include "project/manager/undo_history.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/stroke.h"
#include "project/zone.h"
#include "tab/tab_simple.h"
#include "widgets/gui_style.h"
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

class FrameUndo : public CFrameTest {
protected:
    void SetUp() override
    {
        CFrameTest::SetUp();
        CTabSimple::SetClock([this] { return m_now; });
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
        CTabSimple::SetClock(nullptr);
        CFrameTest::TearDown();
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

    SKeyReleases m_keyUps;
    int64_t m_now = 50000;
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
    // "return": Return, which leaves the field; "pause N": N ms pass.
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
            else if (step.rfind("pause ", 0) == 0)
                m_now += std::stoi(step.substr(6));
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

} // namespace FrameTest
