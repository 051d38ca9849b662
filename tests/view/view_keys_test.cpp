// The drawn keyboard's events, the zone context menu, the removal questions,
// the instrument's notes and the key commands, checked on the project's
// zones, focus and selection.
#include "view_fixture.h"

#include <wx/menu.h>

#include "audio_fixture.h"
#include "keyboard_clicks.h"
#include "kestor/base/manual_timer.h"
#include "kestor/usb/midix_protocol.h"
#include "keyboard/engine.h"
#include "keyboard/pnl_keyboard.h"
#include "keyboard/visual_state.h"
#include "project/manager/project_manager.h"
#include "project/manager/undo_history.h"
#include "project/manager/zone_clipboard.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/sync_scope.h"
#include "project/zone.h"
#include "test_pages.h"
#include "widgets/gui_style.h"

namespace ViewTest {
namespace {

using AudioTest::Sine;
namespace ZP = Project::ZoneParam;
using MIDIX = Kestor::Protocol::MIDIX::CMIDIXEvent;

constexpr int kCtrl = CModifierKeys::CTRL;
constexpr int kShift = CModifierKeys::SHIFT;

// The labels and ids of a menu's items, separators as "-".
std::vector<std::pair<wxString, int>> Items(const wxMenu* menu)
{
    std::vector<std::pair<wxString, int>> items;
    for (const wxMenuItem* item : menu->GetMenuItems())
        items.emplace_back(item->IsSeparator() ? wxString("-") : item->GetItemLabelText(),
                           item->IsSeparator() ? 0 : item->GetId());
    return items;
}

class ViewKeys : public CViewTest {
protected:
    void SetUp() override
    {
        CViewTest::SetUp();
        // Three zones: C4 (60) over 55..62 with three strokes, E4 (64) over
        // 63..66, G4 (67) over 67..72.
        const std::vector<float> tone = Sine(4410, 1, 44100, 440, 0.5);
        for (int i = 0; i < 3; ++i)
            AddStroke("c" + std::to_string(i) + ".wav", 44100, 1, tone, 60);
        AddStroke("e.wav", 44100, 1, tone, 64);
        AddStroke("g.wav", 44100, 1, tone, 67);
        SetEdges(60, 55, 62);
        SetEdges(64, 63, 66);
        SetEdges(67, 67, 72);
        Project().SortZones(); // from the highest key down, as the project keeps them
        Project().FocusKey(60, false);
        Pump();
    }
    void SetEdges(int root, int bottom, int top)
    {
        Project::CZone* zone = Project().GetZoneByRootKey(root);
        AudioTest::CProjectBuilder::SetZone(zone, ZP::kBtmNote, bottom);
        AudioTest::CProjectBuilder::SetZone(zone, ZP::kTopNote, top);
    }
    Project::CZone* Zone(int root) { return Project().GetZoneByRootKey(root); }
    int FocusedRoot() { return Project().GetFocusedZone()->GetRootKey(); }
    std::vector<int> SelectedRoots()
    {
        std::vector<int> roots;
        for (int id : Project().GetSelection(0))
            roots.push_back(Project().GetZone(id)->GetRootKey());
        std::sort(roots.begin(), roots.end());
        return roots;
    }
    void Click(int area, int key, int modifiers = 0)
    {
        View().HandleKeyboardEvent(0, area, key, 17, modifiers, wxArrayString());
        Pump();
    }
    wxMenu* Menu(int area, int key)
    {
        ZoneMenu(area, key);
        Pump();
        return View().GetZoneMenu();
    }
};

TEST_F(ViewKeys, ClicksOnTheKeyboardFocusAndSelectZones)
{
    Click(0, 65); // a key of E4's range
    EXPECT_EQ(FocusedRoot(), 64);
    EXPECT_EQ(SelectedRoots(), std::vector<int>{64});
    Click(2, 67, kCtrl); // Ctrl on a root adds it and focuses it
    EXPECT_EQ(FocusedRoot(), 67);
    EXPECT_EQ(SelectedRoots(), (std::vector<int>{64, 67}));
    Click(2, 67, kCtrl); // again: out of the selection, the focus goes back
    EXPECT_EQ(SelectedRoots(), std::vector<int>{64});
    EXPECT_EQ(FocusedRoot(), 64);
    Click(2, 60, kShift); // Shift: the range from the focused zone
    EXPECT_EQ(SelectedRoots(), (std::vector<int>{60, 64}));
    Click(2, 67, kCtrl | kShift); // both held: a plain click
    EXPECT_EQ(SelectedRoots(), std::vector<int>{67});
    EXPECT_EQ(FocusedRoot(), 67);
    Click(0, 100); // no zone there: the selection shrinks to the focus
    EXPECT_EQ(FocusedRoot(), 67);

    // While recording, or while the program is busy, the keyboard does nothing.
    m_host.recording = true;
    Click(0, 60);
    EXPECT_EQ(FocusedRoot(), 67);
    m_host.recording = false;
    m_host.uiEnabled = false;
    Click(0, 60);
    EXPECT_EQ(FocusedRoot(), 67);
    m_host.uiEnabled = true;

    // Double click on the header collapses a zone that cannot grow, and
    // expands one that can.
    Click(2, 64);
    View().HandleKeyboardEvent(2, 5, 64, 17, 0, wxArrayString());
    Pump();
    EXPECT_EQ(Zone(64)->GetParam(ZP::kBtmNote).AsInt(), 64);
    EXPECT_EQ(Zone(64)->GetParam(ZP::kTopNote).AsInt(), 64);
    EXPECT_TRUE(View().CanExpandZone(*Zone(64)));
    View().HandleKeyboardEvent(2, 5, 64, 17, 0, wxArrayString());
    Pump();
    EXPECT_LT(Zone(64)->GetParam(ZP::kBtmNote).AsInt(), 64);
}

TEST_F(ViewKeys, TheZoneMenuOffersWhatTheHitAreaAndTheZoneAllow)
{
    using Items = std::vector<std::pair<wxString, int>>;
    EXPECT_EQ(ViewTest::Items(Menu(3, 64)), (Items{{"Join Zones", 9}, {"Detach Zones", 11}}));
    EXPECT_EQ(ViewTest::Items(Menu(4, 64)), (Items{{"Join Zones", 8}, {"Detach Zones", 10}}));
    EXPECT_EQ(ViewTest::Items(Menu(0, 90)), (Items{{"Import Audio File Here...", 4},
                                                   {"-", 0},
                                                   {"Paste as New Zone", 13},
                                                   {"-", 0},
                                                   {"Record To Key", 15}}));
    EXPECT_EQ(ViewTest::Items(Menu(2, 60)), (Items{{"Zone Enabled", 1},
                                                   {"-", 0},
                                                   {"Copy Zone/Sample Properties", 12},
                                                   {"Paste Properties to Zone", 14},
                                                   {"Remove Sample", 3},
                                                   {"-", 0},
                                                   {"Record To Key", 15}}));
    EXPECT_EQ(Menu(5, 60)->GetMenuItemCount(), 5u);
    EXPECT_EQ(Menu(6, 60), nullptr);
    EXPECT_EQ(View().GetMenuKey(), 60);

    wxMenu* menu = Menu(2, 60);
    EXPECT_TRUE(menu->IsChecked(1));
    EXPECT_TRUE(menu->IsEnabled(15));
    EXPECT_FALSE(menu->IsEnabled(14)) << "nothing on the clipboard";
    EXPECT_TRUE(menu->IsEnabled(12));
    EXPECT_EQ(FocusedRoot(), 60) << "the menu's zone gets the focus";
    // Edges: E4 meets both neighbours; G4 reaches past its root upwards.
    menu = Menu(4, 64);
    EXPECT_FALSE(menu->IsEnabled(8)) << "the key above the edge is taken";
    EXPECT_TRUE(menu->IsEnabled(10));
    menu = Menu(4, 67);
    EXPECT_FALSE(menu->IsEnabled(8)) << "the highest enabled zone";
    // A zone of 16 strokes takes no more recordings.
    for (int i = 3; i < 16; ++i)
        AddStroke("more" + std::to_string(i) + ".wav", 44100, 1, Sine(441, 1, 44100, 440, 0.5), 60);
    EXPECT_FALSE(Menu(2, 60)->IsEnabled(15));
    EXPECT_TRUE(Menu(2, 64)->IsEnabled(15));
}

TEST_F(ViewKeys, ZoneMenuCommandsEditTheZones)
{
    // Zone Enabled off and on again.
    Menu(2, 64);
    View().OnZoneMenuCommand(CView::kMenuZoneEnabled);
    Pump();
    EXPECT_FALSE(Project().IsZonePlayable(Zone(64)));
    Menu(2, 64);
    EXPECT_FALSE(View().GetZoneMenu()->IsChecked(1));
    View().OnZoneMenuCommand(CView::kMenuZoneEnabled);
    Pump();
    EXPECT_TRUE(Project().IsZonePlayable(Zone(64)));

    // Copy, then paste as a new zone on a free key; the zone's strokes come along.
    Menu(2, 67);
    View().OnZoneMenuCommand(CView::kMenuCopyZone);
    ASSERT_TRUE(CZoneClipboard::Get()->HasContent());
    Menu(0, 90);
    EXPECT_TRUE(View().GetZoneMenu()->IsEnabled(13));
    View().OnZoneMenuCommand(CView::kMenuPasteAsNewZone);
    Pump();
    ASSERT_NE(Zone(90), nullptr);
    EXPECT_EQ(Zone(90)->GetStrokeCount(), 1);

    // Paste properties asks the simple page, for every selected zone.
    auto* simple = new CTestSimplePage(m_frame);
    View().SetPage(CTabBase::kPageSimple, simple);
    Menu(2, 60);
    EXPECT_TRUE(View().GetZoneMenu()->IsEnabled(14));
    View().OnZoneMenuCommand(CView::kMenuPasteProperties);
    Pump();
    ASSERT_EQ(simple->pasted.size(), 1u);
    EXPECT_EQ(simple->pasted[0].second, Zone(60)->GetId());

    // Shrink and expand (no menu item of the view sends these; the table binds them).
    Menu(2, 60);
    View().OnZoneMenuCommand(CView::kMenuShrinkZone);
    Pump();
    EXPECT_EQ(Zone(60)->GetParam(ZP::kBtmNote).AsInt(), 60);
    EXPECT_EQ(Zone(60)->GetParam(ZP::kTopNote).AsInt(), 60);
    View().OnZoneMenuCommand(CView::kMenuExpandZone);
    Pump();
    EXPECT_LT(Zone(60)->GetParam(ZP::kBtmNote).AsInt(), 60);

    // Remove: asked first; No keeps the zone.
    Menu(2, 64);
    View().OnZoneMenuCommand(CView::kMenuRemoveZone);
    ASSERT_EQ(m_host.questions.size(), 1u);
    EXPECT_EQ(m_host.questions[0].caption, "Remove Zones");
    EXPECT_EQ(m_host.questions[0].text.utf8_string(),
              "Are you sure you want to remove Zone E4 from the Project?");
    EXPECT_NE(Zone(64), nullptr);
    m_host.answers.push_back(wxYES);
    View().OnZoneMenuCommand(CView::kMenuRemoveZone);
    Pump();
    EXPECT_EQ(Zone(64), nullptr);
    // Undo brings it back: the removal was one step.
    CUndoHistory::Get()->Undo();
    Pump();
    EXPECT_NE(Zone(64), nullptr);
}

TEST_F(ViewKeys, DeleteAsksAboutTheSelectedSamplesOnTheSimplePageOnly)
{
    // Zone C4 with all three of its strokes selected.
    Project::CZone* zone = Zone(60);
    {
        Project::CSyncScope scope(&Project());
        for (int i = 0; i < 3; ++i)
            Project().AddToSelection(1, zone->GetStrokeAt(static_cast<size_t>(i))->GetGlobalId());
    }
    Pump();
    Project().SetSystemParam(Project::SystemParam::kTabFocus, Project::ParamValue::Int32(3));
    Pump();
    View().OnDelete();
    EXPECT_TRUE(m_host.questions.empty()) << "page 3: nothing";
    Project().SetSystemParam(Project::SystemParam::kTabFocus, Project::ParamValue::Int32(7));
    Pump();
    View().OnDelete();
    ASSERT_EQ(m_host.questions.size(), 1u);
    EXPECT_EQ(m_host.questions[0].caption, "Remove Samples");
    EXPECT_EQ(m_host.questions[0].text.utf8_string(),
              "Are you sure you want to remove 3 selected Samples from Zone C4?");
    EXPECT_EQ(Zone(60)->GetStrokeCount(), 3) << "No removes nothing";

    // One stroke of a zone of three: named by its place.
    Project().FocusStroke(Zone(60)->GetStrokeAt(1)->GetGlobalId(), false);
    Project().ResetSelectionToFocus();
    Pump();
    View().OnDelete();
    EXPECT_EQ(m_host.questions.back().text.utf8_string(),
              "Are you sure you want to remove Sample 2 from Zone C4?");
    // A zone of one stroke: the zone itself.
    Project().FocusKey(64, false);
    Pump();
    m_host.answers.push_back(wxYES);
    View().OnDelete();
    EXPECT_EQ(m_host.questions.back().text.utf8_string(),
              "Are you sure you want to remove Zone E4 from the Project?");
    Pump();
    EXPECT_EQ(Zone(64), nullptr);

    // Several zones with every stroke selected: the zones go.
    Project().SelectAll();
    Pump();
    m_host.answers.push_back(wxYES);
    View().OnDelete();
    EXPECT_EQ(m_host.questions.back().text.utf8_string(),
              "Are you sure you want to remove 2 selected Zones from the Project?");
    Pump();
    EXPECT_EQ(Project().GetZoneCount(), 0);
}

TEST_F(ViewKeys, ArrowKeysEscapeAndSelectAllMoveTheFocusAndTheSelection)
{
    Project().FocusStroke(Zone(60)->GetStrokeAt(0)->GetGlobalId(), false);
    Project().ResetSelectionToFocus();
    Pump();
    View().OnKeyRight(false, false);
    Pump();
    EXPECT_EQ(FocusedRoot(), 60);
    EXPECT_EQ(Project().GetFocusedStrokeId(), Zone(60)->GetStrokeAt(1)->GetGlobalId()) << "the next sample";
    View().OnKeyLeft(false, true); // Shift: the stroke selection grows
    Pump();
    EXPECT_EQ(Project().GetSelection(1).size(), 2u);
    View().OnEscape(); // several strokes selected: back to the focus
    Pump();
    EXPECT_EQ(Project().GetSelection(1).size(), 1u);
    View().OnKeyUp(false, false); // the zone above
    Pump();
    EXPECT_EQ(FocusedRoot(), 64);
    View().OnKeyDown(false, false); // the zone below
    Pump();
    EXPECT_EQ(FocusedRoot(), 60);
    View().OnKeyRight(true, false); // Ctrl: the zone above
    Pump();
    EXPECT_EQ(FocusedRoot(), 64);
    View().OnKeyLeft(true, false); // and below
    Pump();
    EXPECT_EQ(FocusedRoot(), 60);

    // Select All on the simple page: all, then back to the focus, then all again.
    Project().SetSystemParam(Project::SystemParam::kTabFocus, Project::ParamValue::Int32(CTabBase::kPageSimple));
    Pump();
    View().OnSelectAll();
    Pump();
    EXPECT_EQ(SelectedRoots(), (std::vector<int>{60, 64, 67}));
    View().OnSelectAll();
    Pump();
    EXPECT_EQ(SelectedRoots(), std::vector<int>{60});
    View().OnSelectAll();
    Pump();
    EXPECT_EQ(SelectedRoots(), (std::vector<int>{60, 64, 67}));

    // The keys go to the simple page first, while it is shown.
    EXPECT_FALSE(View().OnKey('M', true)) << "no simple page: not used";
    auto* simple = new CTestSimplePage(m_frame);
    View().SetPage(CTabBase::kPageSimple, simple);
    EXPECT_TRUE(View().OnKey('M', true));
    EXPECT_TRUE(simple->Called("OnKey(77,1)"));
    simple->Hide();
    EXPECT_FALSE(View().OnKey('M', false));
}

TEST_F(ViewKeys, NotesFromTheInstrumentFocusTheirKeyWhenAutoFocusIsOn)
{
    Project().FocusKey(67, false);
    Pump();
    MIDIX below(MIDIX::NOTE_ON, 10, 100);
    View().OnMidixEvent(below);
    Pump();
    EXPECT_EQ(FocusedRoot(), 67);
    MIDIX on(MIDIX::NOTE_ON, 64, 100);
    View().OnMidixEvent(on); // autoFocus off
    Pump();
    EXPECT_EQ(FocusedRoot(), 67);
    Project().SetSystemParam(Project::SystemParam::kAutoFocus, Project::ParamValue::Bool(true));
    Pump();
    const int undoSteps = CUndoHistory::Get()->GetUndoCount();
    View().OnMidixEvent(on);
    Pump();
    EXPECT_EQ(FocusedRoot(), 64);
    EXPECT_EQ(CUndoHistory::Get()->GetUndoCount(), undoSteps) << "a played note makes no undo step";
    MIDIX odd(7, 64, 0);
    View().OnMidixEvent(odd); // kinds above 2 are not notes
    Pump();
    EXPECT_EQ(FocusedRoot(), 64);
    // As the protocol manager hands the view an event: through its event handler.
    MIDIX handed(MIDIX::NOTE_ON, 67, 90);
    View().GetEventHandler()->ProcessEvent(handed);
    Pump();
    EXPECT_EQ(FocusedRoot(), 67);
}

} // namespace
} // namespace ViewTest

namespace ViewTest {
namespace {

// The drawn keyboard as the view owns it: a real keyboard panel in the view,
// a press on a key changes the project's focus through the view, the
// instrument's notes and the zone menu light keys of the keyboard's picture.
TEST_F(ViewKeys, TheDrawnKeyboardInTheViewSendsItsEventsToTheView)
{
    Kbd::CEngine* engine = Kbd::CEngine::Get();
    ASSERT_NE(engine, nullptr) << "the view made the keyboard's model";
    Kestor::CManualTimers timers;
    CPnlKeyboard::SetTimerFactory(timers.Factory());
    m_frame->Show(); // the panel captures the mouse while a button is down
    auto* panel = new CPnlKeyboard;
    panel->Create(&View(), wxID_ANY, wxPoint(0, 0), wxSize(1000, 120));
    Kbd::SKeyMetrics metrics;
    wxSize size;
    for (int i = 0; i < 2; ++i)
        if (panel->FitMetrics(1000, 120, metrics, size))
            panel->SetMetrics(metrics);
    panel->SetSize(size);
    for (int i = 0; i < 5; ++i)
        wxYield();
    Pump();
    // The picture follows the project: E4's zone covers its keys.
    EXPECT_TRUE(engine->GetActiveState().GetKeyState(65).inZone);

    // A press on a white key of E4's range (below the black keys).
    VeskTest::ClickWhiteKey(*panel, 65);
    EXPECT_EQ(FocusedRoot(), 64);

    // Notes from the instrument show sounding; a reset silences all.
    MIDIX on(MIDIX::NOTE_ON, 72, 100);
    View().OnMidixEvent(on);
    EXPECT_TRUE(engine->GetActiveState().IsSounding(72));
    MIDIX reset(MIDIX::PORT_CLOSED, -1, 0);
    View().OnMidixEvent(reset);
    EXPECT_FALSE(engine->GetActiveState().IsSounding(72));

    // While the zone menu is open its key shows playing.
    wxMenu* menu = Menu(2, 67);
    wxMenuEvent open(wxEVT_MENU_OPEN, 0, menu);
    View().GetEventHandler()->ProcessEvent(open);
    EXPECT_TRUE(engine->GetActiveState().IsPlaying(67));
    wxMenuEvent close(wxEVT_MENU_CLOSE, 0, menu);
    View().GetEventHandler()->ProcessEvent(close);
    EXPECT_FALSE(engine->GetActiveState().IsPlaying(67));
    if (wxWindow* captured = wxWindow::GetCapture())
        captured->ReleaseMouse();
    panel->Destroy();
    CPnlKeyboard::SetTimerFactory({});
}

} // namespace
} // namespace ViewTest
