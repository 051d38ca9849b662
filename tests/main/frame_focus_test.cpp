// The main window from the keyboard of the test's own display, over a project
// with two samples: Tab and Shift+Tab walk the drawn controls row by row and
// the control reached draws the focus mark (its picture has the mark's colour
// along its edges, the control left behind no longer); Space and Return press
// the marked button, while Space with the focus the mouse gave still plays;
// every shortcut of the window is named by the tooltip of its button or by
// its drop-down item; Ctrl+T without an instrument says that none is there;
// the instrument's name field, clicked into, takes the keys of a text field
// (Ctrl+A, Ctrl+C and Ctrl+V among them, which act on the zones elsewhere);
// after an open, by any road, and after a dialog the next key reaches its
// command.
#include "frame_fixture.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/filefn.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "audio/audio_handler.h"
#include "display_input.h"
#include "file_history.h"
#include "framework/progress.h"
#include "kestor/ui/widgets.h"
#include "keyboard/pnl_keyboard.h"
#include "main_frame.h"
#include "panel/graph/pnl_wave_plot.h"
#include "project/file/project_file.h"
#include "project/manager/undo_history.h"
#include "project/manager/zone_clipboard.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/stroke.h"
#include "project/sync_scope.h"
#include "project/zone.h"
#include "tab/tab_encode.h"
#include "tab/tab_simple.h"
#include "widgets/bitmap_buttons.h"
#include "widgets/button.h"
#include "widgets/check_combo_slider.h"
#include "widgets/focus_mark.h"
#include "widgets/spin_ctrl_custom.h"
#include "widgets/text_ctrl.h"
#include "widgets/tooltip.h"

namespace FrameTest {
namespace {

// The rows of the simple page, from top to bottom.
const char* const kRows[] = {"ID_PANEL_TOOLBAR", "ID_PANEL_INSTR", "ID_PANEL_GRAPH", "ID_PANEL_ZONE",
                             "ID_PANEL_KBD"};

class FrameFocus : public CFrameTest {
protected:
    void SetUp() override
    {
        CFrameTest::SetUp();
        m_simple = SimplePage();
        ASSERT_NE(m_simple, nullptr);
        AddTones({60, 64});
        Project().RefreshAll();
        Settle();
        ASSERT_TRUE(ShowForKeys());
    }
    void TearDown() override
    {
        Kestor::Widget::SetPopupMenuHook(nullptr);
        CTabSimple::SetRecentProjectsSource(nullptr);
        CFrameTest::TearDown();
    }
    wxWindow* Control(const char* id) const { return m_simple->wxWindow::FindWindow(XRCID(id)); }
    // The keys are pressed with the pointer on the status text, which takes
    // no clicks and shows no help.
    bool Press(int key, int modifiers, const std::function<bool()>& arrived)
    {
        return PressKey(*Control("ID_TEXT_STATUS"), wxPoint(2, 2), key, modifiers, arrived);
    }
    bool TabTo(wxWindow* expected, bool forward = true)
    {
        return Press(WXK_TAB, forward ? wxMOD_NONE : wxMOD_SHIFT,
                     [&] { return wxWindow::FindFocus() == expected; });
    }
    // Tabs until the window has the focus; false when a round did not reach it.
    bool TabUntil(wxWindow* target)
    {
        const std::vector<wxWindow*> stops = CFocusMark::TabStops(&Frame());
        for (size_t i = 0; i <= stops.size() && wxWindow::FindFocus() != target; ++i) {
            const auto at = std::find(stops.begin(), stops.end(), wxWindow::FindFocus());
            wxWindow* next = at == stops.end() || std::next(at) == stops.end() ? stops.front() : *std::next(at);
            if (!TabTo(next))
                return false;
        }
        return wxWindow::FindFocus() == target;
    }
    Project::CStroke& Focused() { return *Project().GetFocusedStroke(); }
    bool StrokeFlag(int param) { return Focused().GetParam(param).AsBool(); }
    CTextCtrl* NameField() const { return dynamic_cast<CTextCtrl*>(Control("ID_TEXT_CTRL_CUSTOM")); }
    wxString Name() { return Project().GetInstrumentParam(Project::InstrumentParam::kName).GetText(); }
    // Presses the key and waits until its release has come through: the
    // press has been handled by then, whatever it did.
    bool Key(int key, int modifiers = wxMOD_NONE)
    {
        const int before = m_keyUps.count;
        return Press(key, modifiers, [&] { return m_keyUps.count > before; });
    }
    // A click into the name field, which takes the keyboard focus.
    bool ClickIntoName()
    {
        CTextCtrl* field = NameField();
        const wxSize size = field->GetClientSize();
        return ClickAt(*field, wxPoint(size.x - 8, size.y / 2),
                       [&] { return wxWindow::FindFocus() == field; });
    }

    SKeyReleases m_keyUps;
    CTabSimple* m_simple = nullptr;
};

// The clipboard of the name field's text, in place of the system's.
class CTextClipboard : public ITextClipboard {
public:
    CTextClipboard() { CTextCtrl::SetClipboard(this); }
    ~CTextClipboard() override { CTextCtrl::SetClipboard(nullptr); }
    bool ReadText(wxString& out) override
    {
        out = text;
        return !text.empty();
    }
    bool WriteText(const wxString& in) override
    {
        text = in;
        return true;
    }
    wxString text;
};

struct SPress {
    int key;
    int modifiers = wxMOD_NONE;
};

// The presses that type the text.
std::vector<SPress> Typed(const std::string& text)
{
    std::vector<SPress> presses;
    for (char c : text)
        presses.push_back(std::isupper(static_cast<unsigned char>(c))
                              ? SPress{std::tolower(static_cast<unsigned char>(c)), wxMOD_SHIFT}
                              : SPress{static_cast<unsigned char>(c)});
    return presses;
}

std::vector<SPress> operator+(std::vector<SPress> a, const std::vector<SPress>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

int RowOf(wxWindow* window, wxWindow* page)
{
    for (int row = 0; row < static_cast<int>(std::size(kRows)); ++row) {
        wxWindow* panel = page->FindWindow(XRCID(kRows[row]));
        if (panel && panel->IsDescendant(window))
            return row;
    }
    return -1;
}

} // namespace

TEST_F(FrameFocus, TabWalksTheControlsRowByRowAndTheOneReachedShowsTheMark)
{
    const std::vector<wxWindow*> stops = CFocusMark::TabStops(&Frame());
    ASSERT_GE(stops.size(), 30u);
    // What Tab visits: the controls that take input, row by row from the top;
    // captions, lines, pictures, the value of a spin control and the plain
    // panels that only hold others are passed over.
    int row = 0;
    bool plot = false, keyboard = false, spinSides = false, toggle = false;
    for (wxWindow* stop : stops) {
        EXPECT_TRUE(dynamic_cast<CFocusMark*>(stop) != nullptr) << stop->GetClassInfo()->GetClassName();
        EXPECT_FALSE(dynamic_cast<CText*>(stop) || dynamic_cast<CLine*>(stop) || dynamic_cast<CBitmap*>(stop));
        if (auto* segment = dynamic_cast<CButtonSegment2*>(stop)) {
            EXPECT_NE(segment->GetSegmentPosition(), 1) << "the value of a spin control";
            spinSides = true;
        }
        plot = plot || dynamic_cast<CPnlWavePlot*>(stop);
        keyboard = keyboard || dynamic_cast<CPnlKeyboard*>(stop);
        toggle = toggle || stop == Control("ID_TOGGLEBUTTON_LOOP_ENABLE");
        const int at = RowOf(stop, m_simple);
        EXPECT_GE(at, row) << "out of the order of the rows";
        row = std::max(row, at);
    }
    EXPECT_TRUE(plot && keyboard && spinSides && toggle);
    EXPECT_EQ(row, 4);

    // Tab all the way round, and one more: the mark goes with the focus.
    wxWindow* previous = nullptr;
    for (size_t i = 0; i <= stops.size(); ++i) {
        wxWindow* expected = stops[i % stops.size()];
        ASSERT_TRUE(TabTo(expected)) << "Tab " << i << " did not reach " << expected->GetClassInfo()->GetClassName();
        EXPECT_TRUE(dynamic_cast<CFocusMark*>(expected)->ShowsFocusMark()) << i;
        EXPECT_TRUE(MarkDrawn(expected)) << "no mark drawn on " << expected->GetClassInfo()->GetClassName();
        if (previous && previous != expected)
            EXPECT_FALSE(MarkDrawn(previous)) << "the mark stayed on " << previous->GetClassInfo()->GetClassName();
        previous = expected;
    }
    // Shift+Tab goes back.
    ASSERT_TRUE(TabTo(stops.back(), false));
    EXPECT_TRUE(MarkDrawn(stops.back()));
    EXPECT_FALSE(MarkDrawn(stops.front()));

    // A click hands over to the mouse: no mark any more.
    wxWindow* zoom = Control("ID_TOGGLEBUTTON_ALL_X");
    ASSERT_TRUE(ClickAt(*zoom, wxPoint(4, 4), [] { return CFocusMark::GetMarkedWindow() == nullptr; }));
    EXPECT_FALSE(MarkDrawn(stops.back()));
}

TEST_F(FrameFocus, SpaceAndReturnPressTheMarkedButtonSpaceWithoutAMarkStillPlays)
{
    using Project::StrokeParam::kLoopEnabled;
    wxWindow* loop = Control("ID_TOGGLEBUTTON_LOOP_ENABLE");
    VAudio::CAudioHandler* audio = Frame().GetView()->GetAudioHandler();
    ASSERT_TRUE(loop && audio);
    const bool before = StrokeFlag(kLoopEnabled);
    ASSERT_TRUE(TabUntil(loop));
    ASSERT_TRUE(Press(' ', wxMOD_NONE, [&] { return StrokeFlag(kLoopEnabled) != before; }));
    EXPECT_FALSE(audio->IsPlaying());
    // The button keeps the focus and the mark after its command.
    EXPECT_EQ(wxWindow::FindFocus(), loop);
    EXPECT_TRUE(MarkDrawn(loop));
    ASSERT_TRUE(Press(WXK_RETURN, wxMOD_NONE, [&] { return StrokeFlag(kLoopEnabled) == before; }));
    EXPECT_FALSE(audio->IsPlaying());

    // The focus a click gives shows no mark, and Space plays as ever.
    CFocusMark::ClearMark();
    loop->SetFocus();
    ASSERT_TRUE(WaitFor([&] { return wxWindow::FindFocus() == loop; }));
    EXPECT_FALSE(MarkDrawn(loop));
    ASSERT_TRUE(Press(' ', wxMOD_NONE, [&] { return audio->IsPlaying(); }));
    EXPECT_EQ(StrokeFlag(kLoopEnabled), before);
}

// A panel given the focus hands it to its first control, as a page that is
// shown does: that control shows the mark only when Tab brought the focus.
TEST_F(FrameFocus, AFocusAPanelHandsOnShowsTheMarkOnlyAfterTab)
{
    wxWindow* status = Control("ID_TEXT_STATUS");
    auto* panel = new wxPanel(m_simple, wxID_ANY, wxPoint(0, 0), wxSize(200, 40));
    auto* first = new CButton(panel, wxID_ANY, wxPoint(4, 4), wxSize(100, 26));
    auto input = [&](wxEvent& event) {
        event.SetEventObject(status);
        status->GetEventHandler()->ProcessEvent(event);
    };
    auto handOn = [&] {
        status->SetFocus();
        EXPECT_TRUE(WaitFor([&] { return wxWindow::FindFocus() != first; }));
        panel->SetFocus();
        return WaitFor([&] { return wxWindow::FindFocus() == first; });
    };
    const struct {
        const char* input;
        std::function<void()> give;
        bool marked;
    } cases[] = {
        {"a click", [&] { wxMouseEvent down(wxEVT_LEFT_DOWN); input(down); }, false},
        {"Tab", [&] { wxKeyEvent tab(wxEVT_KEY_DOWN); tab.m_keyCode = WXK_TAB; input(tab); }, true},
        {"another key", [&] { wxKeyEvent key(wxEVT_KEY_DOWN); key.m_keyCode = 'S'; input(key); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        CFocusMark::ClearMark();
        c.give();
        ASSERT_TRUE(handOn());
        EXPECT_EQ(first->ShowsFocusMark(), c.marked);
        EXPECT_EQ(CFocusMark::GetMarkedWindow() == first, c.marked);
    }
    CFocusMark::ClearMark();
    panel->Destroy();
}

TEST_F(FrameFocus, EveryShortcutIsNamedByItsButtonsTooltipOrDropDownItem)
{
    // Where each command of the window's keys is shown.
    const struct {
        const char* command;
        const char* shownBy; // a layout id, a help id, or null for the drop-down
        int helpId;
    } kPlaces[] = {
        {"ID_MENUITEM_NEW_PROJECT", "ID_TOOL_BUTTON_NEW", 0},
        {"ID_MENUITEM_OPEN_PROJECT", "ID_TOOL_BUTTON_OPEN", 0},
        {"ID_MENUITEM_SAVE_PROJECT", "ID_TOOL_BUTTON_SAVE", 0},
        {"ID_MENUITEM_SAVEAS_PROJECT", nullptr, 0},
        {"ID_MENUITEM_IMPORT_SMART", "ID_TOOL_BUTTON_IMPORT", 0},
        {"ID_MENUITEM_IMPORT_FOLDER", "ID_TOOL_BUTTON_IMPORT", 0},
        {"ID_MENUITEM_UNDO", "ID_TOOL_BUTTON_UNDO", 0},
        {"ID_MENUITEM_REDO", "ID_TOOL_BUTTON_REDO", 0},
        {"ID_MENUITEM_ENCODE_AND_TRANSFER", "ID_BUTTON_SAMPLE_TRANSFER", 0},
        {"ID_MENUITEM_ENCODE_ONLY", "ID_BUTTON_SAMPLE_TRANSFER", 0},
        {"ID_MENUITEM_SETTINGS", "ID_TOOL_BUTTON_CONFIG", 0},
        {"ID_SELECT_ALL", "ID_BUTTON_ZONE_SELECT_ALL", 0},
        {"ID_MENUITEM_RECORD", "ID_BUTTON_RECORD", 0},
        {"ID_MENUITEM_ZOOM_IN", "", Tooltip::kWaveform},
        {"ID_MENUITEM_ZOOM_OUT", "", Tooltip::kWaveform},
    };
    // The save drop-down, opened from the keyboard: its Save As item.
    std::vector<wxString> items;
    Kestor::Widget::SetPopupMenuHook([&](wxWindow&, wxMenu& menu) {
        for (wxMenuItem* item : menu.GetMenuItems())
            items.push_back(item->GetItemLabelText());
    });
    ASSERT_TRUE(TabUntil(Control("ID_BITMAP_BUTTON_SAVE_DROPDOWN")));
    ASSERT_TRUE(Press(' ', wxMOD_NONE, [&] { return !items.empty(); }));

    const Tooltip::CTooltip* tips = m_simple->GetTooltip();
    ASSERT_NE(tips, nullptr);
    auto compact = [](wxString text) {
        text.Replace(" ", "");
        return text;
    };
    for (const wxAcceleratorEntry& entry : CMainFrame::FrameAccelerators()) {
        const int key = entry.GetKeyCode();
        if (key == WXK_NUMPAD_ADD || key == WXK_NUMPAD_SUBTRACT || key == '=')
            continue; // the same as Ctrl++ and Ctrl+- (= is the + key of a US layout)
        if (entry.GetCommand() == XRCID("ID_MENUITEM_EXIT"))
            continue; // no button quits: the README lists Ctrl+Q
        const wxString keys = wxString(entry.GetFlags() & wxACCEL_SHIFT ? "Shift+" : "") + "Ctrl+" +
                              wxString(wxUniChar(key));
        const auto* place = std::find_if(std::begin(kPlaces), std::end(kPlaces),
                                         [&](const auto& p) { return XRCID(p.command) == entry.GetCommand(); });
        ASSERT_NE(place, std::end(kPlaces)) << "no place shows " << keys;
        if (!place->shownBy) {
            EXPECT_TRUE(std::any_of(items.begin(), items.end(), [&](const wxString& item) {
                return compact(item).Contains(keys);
            })) << keys;
            continue;
        }
        const int help = place->helpId ? place->helpId : XRCID(place->shownBy);
        EXPECT_TRUE(compact(tips->GetHelpText(help)).Contains(keys)) << keys << " in " << tips->GetHelpText(help);
    }
}

// Keys against the text and the caret of the name field, pressed on the
// display's keyboard after a click into the field: where the caret and the
// selection end up, and the instrument takes the name the field shows.
TEST_F(FrameFocus, TheNameFieldTakesTheKeysOfATextField)
{
    const SPress home{WXK_HOME}, end{WXK_END}, del{WXK_DELETE}, back{WXK_BACK};
    const SPress selectAll{'a', wxMOD_CONTROL}, shiftEnd{WXK_END, wxMOD_SHIFT},
        shiftHome{WXK_HOME, wxMOD_SHIFT};
    const SPress wordLeft{WXK_LEFT, wxMOD_CONTROL}, wordRight{WXK_RIGHT, wxMOD_CONTROL};
    const std::vector<SPress> backs(12, back);
    const struct {
        const char* what;
        const char* start;
        int caret;
        std::vector<SPress> keys;
        const char* text;
        int caretAfter;
        int selectedFrom; // -1: no selection
        int selectedTo;
    } cases[] = {
        {"End, then a letter", "Piano", 2, std::vector<SPress>{end} + Typed("e"), "Pianoe", 6, -1, -1},
        {"Home, then a letter", "Piano", 3, std::vector<SPress>{home} + Typed("x"), "xPiano", 1, -1, -1},
        {"Home, Delete", "Piano", 3, {home, del}, "iano", 0, -1, -1},
        {"Shift+End", "Grand Piano", 6, {shiftEnd}, "Grand Piano", 11, 6, 11},
        {"Shift+End, Shift+Home", "Grand Piano", 6, {shiftEnd, shiftHome}, "Grand Piano", 0, 0, 6},
        {"Shift+Home, then a letter", "Grand Piano", 5, std::vector<SPress>{shiftHome} + Typed("B"),
         "B Piano", 1, -1, -1},
        {"Ctrl+A", "Grand Piano", 3, {selectAll}, "Grand Piano", 3, 0, 11},
        {"Ctrl+A, then typing", "Grand Piano", 3, std::vector<SPress>{selectAll} + Typed("My"), "My", 2, -1,
         -1},
        {"Ctrl+A, Delete", "Grand Piano", 3, {selectAll, del}, "", 0, -1, -1},
        {"Ctrl+A, Backspace", "Grand Piano", 3, {selectAll, back}, "", 0, -1, -1},
        {"Ctrl+Right twice", "My Grand Piano", 0, {wordRight, wordRight}, "My Grand Piano", 8, -1, -1},
        {"Ctrl+Left twice", "My Grand Piano", 14, {wordLeft, wordLeft}, "My Grand Piano", 3, -1, -1},
        {"Ctrl+Shift+Left, then typing", "My Grand Piano", 14,
         std::vector<SPress>{{WXK_LEFT, wxMOD_CONTROL | wxMOD_SHIFT}} + Typed("Oboe"), "My Grand Oboe", 13,
         -1, -1},
        {"End, Backspace 12 times, then typing", "Piano", 3,
         std::vector<SPress>{end} + backs + Typed("My Piano"), "My Piano", 8, -1, -1},
    };
    CTextCtrl* field = NameField();
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(ClickIntoName());
    const int zonesSelected = static_cast<int>(Project().GetSelection(0).size());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The instrument's name shows in the field with the caret at its end
        // (no selection); the caret goes back to its place.
        Change(c.start);
        ASSERT_EQ(field->GetText(), c.start);
        field->MoveCaretToEnd();
        field->HandleKey(WXK_RIGHT, false, false);
        while (field->GetCaret() > c.caret)
            field->HandleKey(WXK_LEFT, false, false);
        ASSERT_EQ(wxWindow::FindFocus(), field);

        for (const SPress& press : c.keys)
            ASSERT_TRUE(Key(press.key, press.modifiers));
        EXPECT_TRUE(WaitFor([&] { return Name() == c.text; })) << Name();
        EXPECT_EQ(field->GetText().ToStdString(), c.text);
        EXPECT_EQ(field->GetCaret(), c.caretAfter);
        EXPECT_EQ(field->HasSelection(), c.selectedFrom >= 0);
        if (field->HasSelection()) {
            EXPECT_EQ(std::min(field->GetSelectionStart(), field->GetSelectionEnd()), c.selectedFrom);
            EXPECT_EQ(std::max(field->GetSelectionStart(), field->GetSelectionEnd()), c.selectedTo);
        }
        EXPECT_EQ(wxWindow::FindFocus(), field);
        EXPECT_EQ(static_cast<int>(Project().GetSelection(0).size()), zonesSelected);
    }

    // Click, Ctrl+A, type: one step of the undo history renames the
    // instrument, and one undo gives the old name back.
    Change("Grand Piano");
    CUndoHistory* history = CUndoHistory::Get();
    ASSERT_NE(history, nullptr);
    history->Clear();
    history->Snapshot();
    ASSERT_TRUE(Key('a', wxMOD_CONTROL));
    ASSERT_TRUE(Key('z', wxMOD_SHIFT));
    ASSERT_TRUE(WaitFor([&] { return Name() == "Z"; })) << Name();
    EXPECT_EQ(history->GetUndoCount(), 2);
    ASSERT_TRUE(Key('z', wxMOD_CONTROL));
    EXPECT_TRUE(WaitFor([&] { return Name() == "Grand Piano"; })) << Name();
    EXPECT_EQ(field->GetText().ToStdString(), "Grand Piano");
}

// Ctrl+A, Ctrl+C and Ctrl+V are the zones' while the focus is elsewhere and
// the text's while a text field is being edited; neither touches the
// other's selection or clipboard.
TEST_F(FrameFocus, CtrlACAndVActOnTheTextBeingEditedAndOnTheZonesOtherwise)
{
    using Project::StrokeParam::kGain;
    CTextClipboard texts;
    CZoneClipboard* zones = CZoneClipboard::Get();
    ASSERT_NE(zones, nullptr);
    Project::CProject& project = Project();
    Project::CStroke* low = project.GetZoneByRootKey(60)->GetStrokeAt(0);
    Project::CStroke* high = project.GetZoneByRootKey(64)->GetStrokeAt(0);
    auto gain = [](Project::CStroke* stroke) { return stroke->GetParam(kGain).AsDouble(); };
    {
        Project::CSyncScope scope(&project);
        project.SetStrokeParamAs(low, kGain, Project::ParamValue::Double(0.5), 0);
        project.SetStrokeParamAs(high, kGain, Project::ParamValue::Double(0.25), 0);
    }
    Change("Oboe");
    const int zonesSelected = static_cast<int>(project.GetSelection(0).size());
    ASSERT_LT(zonesSelected, 2);

    // In the name field: its text is selected and copied.
    CTextCtrl* field = NameField();
    ASSERT_TRUE(ClickIntoName());
    ASSERT_TRUE(Key('a', wxMOD_CONTROL));
    EXPECT_EQ(field->GetSelectedText().ToStdString(), "Oboe");
    ASSERT_TRUE(Key('c', wxMOD_CONTROL));
    EXPECT_EQ(texts.text.ToStdString(), "Oboe");
    EXPECT_FALSE(zones->HasContent());
    EXPECT_EQ(static_cast<int>(project.GetSelection(0).size()), zonesSelected);
    EXPECT_EQ(wxWindow::FindFocus(), field);

    // On the page: every zone is selected, the focused zone copied (the
    // sample on 64) and pasted onto the other one.
    Frame().FocusView();
    ASSERT_TRUE(WaitFor([&] { return wxWindow::FindFocus() == m_simple; }));
    ASSERT_TRUE(Key('a', wxMOD_CONTROL));
    EXPECT_EQ(project.GetSelection(0).size(), 2u);
    ASSERT_TRUE(Key('c', wxMOD_CONTROL));
    EXPECT_TRUE(zones->HasContent());
    {
        Project::CSyncScope scope(&project);
        project.FocusStroke(low->GetGlobalId(), false);
        project.ResetSelectionToFocus();
    }
    VeskTest::PumpPendingEvents();
    ASSERT_TRUE(Key('v', wxMOD_CONTROL));
    EXPECT_TRUE(WaitFor([&] { return gain(low) == 0.25; })) << gain(low);
    EXPECT_EQ(field->GetText().ToStdString(), "Oboe");
    EXPECT_EQ(texts.text.ToStdString(), "Oboe");

    // Back in the field: the text is pasted, the zone keeps its gain.
    {
        Project::CSyncScope scope(&project);
        project.SetStrokeParamAs(low, kGain, Project::ParamValue::Double(0.5), 0);
    }
    VeskTest::PumpPendingEvents();
    const int selectedNow = static_cast<int>(project.GetSelection(0).size());
    ASSERT_TRUE(ClickIntoName());
    ASSERT_TRUE(Key(WXK_END));
    ASSERT_TRUE(Key('v', wxMOD_CONTROL));
    EXPECT_TRUE(WaitFor([&] { return Name() == "OboeOboe"; })) << Name();
    EXPECT_EQ(gain(low), 0.5);
    EXPECT_EQ(static_cast<int>(project.GetSelection(0).size()), selectedNow);

    // A text field of the toolkit's own takes Ctrl+A too.
    auto* panel = new wxPanel(m_simple, wxID_ANY, wxPoint(0, 0), wxSize(200, 40));
    auto* entry = new wxTextCtrl(panel, wxID_ANY, "12", wxPoint(4, 4), wxSize(120, 30));
    const std::vector<wxAcceleratorEntry> table = CMainFrame::ControlAccelerators();
    Frame().BindKeyHandlers(panel, wxAcceleratorTable(static_cast<int>(table.size()), table.data()));
    entry->SetFocus();
    ASSERT_TRUE(WaitFor([&] { return wxWindow::FindFocus() == entry; }));
    ASSERT_TRUE(Key('a', wxMOD_CONTROL));
    EXPECT_EQ(entry->GetStringSelection().ToStdString(), "12");
    EXPECT_EQ(static_cast<int>(project.GetSelection(0).size()), selectedNow);
}

// After a project opens, by each road the program has, and after a dialog
// ends, the next key reaches its command at once: the keyboard focus is on a
// control of the main window. An open keeps the windows from taking input
// while it lets the toolkit run, and the display takes the focus from a
// window that is disabled.
TEST_F(FrameFocus, AfterAnOpenOrADialogTheNextKeyReachesItsCommand)
{
    const wxString path = Path("Tones.vsmpproj");
    ASSERT_EQ(Project::SaveProjectFile(Project(), path), Project::ProjectFileError::kSuccess);
    // As the program has them: the opens let the toolkit run at their steps,
    // a dropped file goes to the frame, the open button lists the recent
    // projects.
    m_ui.onProgress = [](int percent) { Progress::CProgress::Get()->SetPercent(percent); };
    m_host.onOpenFile = [&](const wxString& file) { Frame().OpenFile(file); };
    CTabSimple::SetRecentProjectsSource([]() -> const wxMenu* {
        CFileHistory* history = CFileHistory::Get();
        return history ? history->GetMenu() : nullptr;
    });
    wxMenu* popup = nullptr;
    Kestor::Widget::SetPopupMenuHook([&](wxWindow&, wxMenu& menu) { popup = &menu; });
    auto opened = [&] { return StatusText() == "Project opened successfully."; };

    const struct {
        const char* road;
        std::function<bool()> open;
    } cases[] = {
        {"the open dialog, by Ctrl+O",
         [&] {
             m_ui.files = {path};
             return Press('o', wxMOD_CONTROL, opened);
         }},
        {"the open button's recent list",
         [&] {
             wxWindow* drop = Control("ID_BITMAP_BUTTON_OPEN_DROPDOWN");
             wxCommandEvent click(wxEVT_BUTTON, drop->GetId());
             click.SetEventObject(drop);
             popup = nullptr;
             drop->GetEventHandler()->ProcessEvent(click);
             if (!popup || popup->GetMenuItemCount() == 0)
                 return false;
             // The first entry chosen: the menu tells the window that showed it.
             wxCommandEvent choose(wxEVT_MENU, popup->FindItemByPosition(0)->GetId());
             choose.SetEventObject(popup);
             m_simple->GetEventHandler()->ProcessEvent(choose);
             return opened();
         }},
        {"the command line, before the window shows",
         [&] {
             Frame().Hide();
             Frame().OpenFile(path);
             Frame().Show();
             Frame().Raise();
             return WaitFor([&] { return m_simple->IsShownOnScreen(); }) && opened();
         }},
        {"a project file dropped on the window",
         [&] {
             wxArrayString files;
             files.Add(path);
             Frame().GetView()->DropFiles(files);
             return opened();
         }},
        {"the configuration dialog, shown and closed",
         [&] {
             bool ended = false;
             m_host.onModal = [&](wxDialog& dialog) {
                 dialog.CallAfter([&dialog] {
                     WaitFor([&] { return dialog.IsShownOnScreen(); });
                     dialog.EndModal(wxID_CANCEL);
                 });
                 const int answer = dialog.ShowModal();
                 ended = true;
                 return answer;
             };
             const bool pressed = Press(',', wxMOD_CONTROL, [&] { return ended; });
             m_host.onModal = nullptr;
             return pressed;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.road);
        CFocusMark::ClearMark();
        Progress::CProgress::Get()->SetText("");
        ASSERT_TRUE(c.open());
        EXPECT_TRUE(WaitFor([&] {
            wxWindow* focus = wxWindow::FindFocus();
            return focus && Frame().GetView()->IsDescendant(focus);
        })) << "the focus is not on a control of the window";
        // Ctrl+, opens the configuration dialog (which the test's host
        // answers at once), and Tab marks a control.
        const size_t dialogs = m_host.dialogs.size();
        EXPECT_TRUE(Press(',', wxMOD_CONTROL, [&] { return m_host.dialogs.size() > dialogs; }))
            << "Ctrl+, did not reach its command";
        EXPECT_TRUE(Press(WXK_TAB, wxMOD_NONE, [] { return CFocusMark::GetMarkedWindow() != nullptr; }))
            << "Tab marked nothing";
    }
    m_ui.onProgress = nullptr;
    m_host.onOpenFile = nullptr;
}

TEST_F(FrameFocus, CtrlTWithoutAnInstrumentSaysThatNoneIsConnected)
{
    auto said = [&] {
        return std::any_of(m_host.messages.begin(), m_host.messages.end(), [](const wxString& message) {
            return message.StartsWith("Save and Transfer: No Vesk Connected.");
        });
    };
    ASSERT_TRUE(Press('t', wxMOD_CONTROL, said));
    // The library is still generated, as the key does with an instrument.
    auto* encode = dynamic_cast<CTabEncode*>(Frame().GetView()->GetPage(CTabBase::kPageEncode));
    ASSERT_NE(encode, nullptr);
    EXPECT_TRUE(WaitFor([&] { return encode->GetRunState() == CTabEncode::kIdle; }));
    // Named after the project never saved, in the media folder.
    EXPECT_EQ(encode->GetOutputPath().utf8_string(), Path("Instrument.vsmp3").utf8_string());
    EXPECT_TRUE(wxFileExists(Path("Instrument.vsmp3")));
}

} // namespace FrameTest
