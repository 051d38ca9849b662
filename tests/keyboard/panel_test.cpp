// The keyboard panel under synthetic mouse input: keyboard events for the
// view, border, root-key and header drags with their previews, copies with
// Alt, the rubber band, modified clicks, Escape and a lost mouse, the cursor
// delay and the tooltip help. Each edit is compared with the expected
// project and undone.
#include "keyboard_fixture.h"

#include <filesystem>
#include <memory>

#include "project/file/project_file.h"
#include "project/manager/project_manager.h"
#include "project/manager/undo_history.h"
#include "project/param_tables.h"
#include "project/sync_scope.h"

using namespace KbdTest;

namespace {

class PanelTest : public KeyboardTest {
protected:
    // Three zones, the middle one focused; its borders touch its neighbours'.
    void ThreeZones()
    {
        Zone(50, 1, 48, 52);
        Zone(60, 2, 53, 64);
        Zone(70, 1, 65, 72);
        Sync();
        FocusKey(60);
        CUndoHistory::Get()->Snapshot();
        Pump();
    }
    wxPoint UpperHandle()
    {
        const auto& k = Geometry().GetKeyPoints(P().GetFocusedZone()->GetTopKey());
        return wxPoint(k[7].x + Geometry().GetBandTotal() / 2, k[7].y - 3);
    }
    // The focused zone's upper border pressed and held with the mouse moved
    // from its top key to key; where it was pressed.
    wxPoint HoldUpperBorderOver(int key)
    {
        const wxPoint handle = UpperHandle();
        const int top = P().GetFocusedZone()->GetTopKey();
        Hover(handle);
        Press(handle);
        MoveTo(handle + wxPoint(Geometry().GetKeyCentre(key) - Geometry().GetKeyCentre(top), 0));
        Pump();
        return handle;
    }
    void Escape()
    {
        wxKeyEvent event(wxEVT_CHAR_HOOK);
        event.m_keyCode = WXK_ESCAPE;
        frame->GetEventHandler()->ProcessEvent(event);
        Pump();
    }
    // Where the project of the three zones is saved.
    wxString ProjectFilePath()
    {
        std::filesystem::create_directories(dir / "projects");
        return ManagerTest::W(dir / "projects" / "Three.vsmpproj");
    }
    // As a save's library run ends: the checksums of its library
    // (0x12345678) set, the project's file saved, the library's size (4321)
    // told.
    void SaveWithALibrary(const wxString& path)
    {
        using namespace Project;
        {
            CSyncScope scope(&P());
            for (int id : {InstrumentParam::kCrc, InstrumentParam::kCrcProj})
                P().SetInstrumentParam(id, ParamValue::UInt32(0x12345678));
        }
        ASSERT_EQ(manager->SaveProject(path, true), CProjectManager::kDone);
        {
            CSyncScope scope(&P());
            P().SetSystemParam(SystemParam::kVsmpSize, ParamValue::UInt32(4321));
        }
        Pump();
    }
    // The drag is over, the zones as before it, the project saved with the
    // library SaveWithALibrary told, and no step made.
    void ExpectCalledOffSaved(const std::string& zones, int steps)
    {
        using namespace Project;
        EXPECT_FALSE(panel->IsDragging());
        EXPECT_EQ(ZoneList(), zones);
        EXPECT_FALSE(P().IsModified());
        EXPECT_EQ(P().GetInstrumentParam(InstrumentParam::kCrc).AsUInt(), 0x12345678u);
        EXPECT_EQ(P().GetSystemParam(SystemParam::kVsmpSize).AsUInt(), 4321u);
        EXPECT_EQ(UndoSteps(), steps);
    }
    int UndoSteps() { return CUndoHistory::Get()->GetUndoCount(); }
    void Undo()
    {
        CUndoHistory::Get()->Undo();
        Pump();
    }
    int Help(const wxPoint& point)
    {
        Hover(point);
        int anchor = 0;
        return panel->GetHelpId(panel->ClientToScreen(point), anchor);
    }
};

} // namespace

TEST_F(PanelTest, APressIsAClickForTheViewAndTheReleaseIsQueued)
{
    Press(KeyPoint(60));
    ASSERT_EQ(panelEvents.size(), 1u); // handled before the press goes on
    EXPECT_EQ(panelEvents[0].GetKind(), CPnlKbdEvent::kPress);
    EXPECT_EQ(panelEvents[0].GetKey(), 60);
    EXPECT_EQ(panelEvents[0].GetTarget(), CPnlKbdEvent::kTargetKey);
    EXPECT_EQ(panelEvents[0].GetBlock(), Kbd::kNoBlock);
    Release(KeyPoint(60));
    EXPECT_EQ(panelEvents.size(), 1u);
    Pump();
    ASSERT_EQ(panelEvents.size(), 2u);
    EXPECT_EQ(panelEvents[1].GetKind(), CPnlKbdEvent::kRelease);
    EXPECT_EQ(panelEvents[1].GetKey(), -1);
    EXPECT_FALSE(panel->IsDragging());
}

TEST_F(PanelTest, RightClicksDoubleClicksAndSampleBlocks)
{
    ThreeZones();
    const Kbd::SZoneLabel* label = engine->GetActiveState().GetFocusedZoneLabel();
    ASSERT_TRUE(label);
    std::vector<wxRect> blocks;
    Geometry().LayoutBlocks(*label, blocks);
    ASSERT_EQ(blocks.size(), 2u);
    struct SCase {
        wxPoint point;
        int key, block, target;
    };
    const SCase rightClicks[] = {
        {BandPoint(62), 60, Kbd::kNoBlock, CPnlKbdEvent::kTargetHeader},     // the focused zone's bar
        {BandPoint(69), 70, Kbd::kNoBlock, CPnlKbdEvent::kTargetHeader},     // another zone's bar
        {KeyPoint(80), 80, Kbd::kNoBlock, CPnlKbdEvent::kTargetKey},         // a key outside every zone
        {blocks[1].GetPosition() + wxPoint(3, 3), -1, 1, CPnlKbdEvent::kTargetBlock},
    };
    for (const SCase& c : rightClicks) {
        panelEvents.clear();
        Mouse(wxEVT_RIGHT_DOWN, c.point);
        Pump();
        ASSERT_EQ(panelEvents.size(), 1u) << c.key;
        EXPECT_EQ(panelEvents[0].GetKind(), CPnlKbdEvent::kContextMenu);
        EXPECT_EQ(panelEvents[0].GetKey(), c.key);
        EXPECT_EQ(panelEvents[0].GetBlock(), c.block);
        EXPECT_EQ(panelEvents[0].GetTarget(), c.target) << c.key;
    }
    panelEvents.clear();
    Mouse(wxEVT_RIGHT_DOWN, wxPoint(2, 2)); // empty space
    Pump();
    EXPECT_TRUE(panelEvents.empty());

    Mouse(wxEVT_LEFT_DCLICK, BandPoint(62), true);
    ASSERT_EQ(panelEvents.size(), 1u);
    EXPECT_EQ(panelEvents[0].GetKind(), CPnlKbdEvent::kActivate);
    EXPECT_EQ(panelEvents[0].GetKey(), -1);
    EXPECT_EQ(panelEvents[0].GetTarget(), CPnlKbdEvent::kTargetHeader);

    // A press on a block's indicator activates it, on its body clicks it.
    panelEvents.clear();
    const wxRect& b = blocks[1];
    Press(wxPoint(b.GetRight() - 2, b.y + b.height / 2));
    Release(wxPoint(b.GetRight() - 2, b.y + b.height / 2));
    Press(b.GetPosition() + wxPoint(3, 3));
    Release(b.GetPosition() + wxPoint(3, 3));
    Pump();
    // Presses are handled at once, releases when the queue runs.
    EXPECT_EQ(PanelEventKinds(), (std::vector<int>{2, 0, 1, 1}));
    EXPECT_EQ(panelEvents[0].GetBlock(), 1);
    EXPECT_EQ(panelEvents[1].GetBlock(), 1);
    EXPECT_EQ(panelEvents[1].GetTarget(), CPnlKbdEvent::kTargetBlock);
}

TEST_F(PanelTest, BorderDragMovesTheSharedBorderAsOneUndoStep)
{
    ThreeZones();
    const std::string before = ZoneList();
    const int steps = UndoSteps();
    const wxPoint handle = UpperHandle();
    Hover(handle);
    EXPECT_EQ(panel->GetFeedback().borderHighlight, Kbd::kUpperBorder);
    EXPECT_EQ(panel->GetFeedback().cursorKind, Kbd::kCursorSizeTouching);
    panelEvents.clear();
    const int dx = Geometry().GetKeyCentre(68) - Geometry().GetKeyCentre(64);
    Drag(handle, handle + wxPoint(dx, 0), 6);
    EXPECT_TRUE(panelEvents.empty() || panelEvents[0].GetKind() != CPnlKbdEvent::kPress); // no click
    EXPECT_EQ(ZoneList(), "50:48-52/1 60:53-68/2 70:69-72/1");
    EXPECT_EQ(UndoSteps(), steps + 1);
    Undo();
    EXPECT_EQ(ZoneList(), before);

    // Pulled in, the shared border takes the neighbour along; with Alt only
    // the focused zone's edge moves and a gap opens.
    const int back = Geometry().GetKeyCentre(62) - Geometry().GetKeyCentre(64);
    Drag(handle, handle + wxPoint(back, 0), 4);
    EXPECT_EQ(ZoneList(), "50:48-52/1 60:53-62/2 70:63-72/1");
    Undo();
    EXPECT_EQ(ZoneList(), before);
    {
        CHeldKeys alt(CModifierKeys::ALT);
        Hover(handle);
        EXPECT_EQ(panel->GetFeedback().cursorKind, Kbd::kCursorSizeUpper);
        Drag(handle, handle + wxPoint(back, 0), 4);
    }
    EXPECT_EQ(ZoneList(), "50:48-52/1 60:53-62/2 70:65-72/1");
    Undo();
    EXPECT_EQ(ZoneList(), before);
}

TEST_F(PanelTest, EscapeAndALostMouseCancelADragWithoutAnEdit)
{
    ThreeZones();
    const std::string before = ZoneList();
    const int steps = UndoSteps();
    const wxPoint handle = HoldUpperBorderOver(67);
    EXPECT_NE(ZoneList(), before); // the border follows the mouse
    Escape();
    EXPECT_FALSE(panel->IsDragging());
    EXPECT_EQ(ZoneList(), before);
    EXPECT_EQ(UndoSteps(), steps);
    Release(handle);
    Pump();
    EXPECT_EQ(ZoneList(), before);

    // A root-key drag shows its preview until the mouse is lost.
    Hover(KeyPoint(60));
    Press(KeyPoint(60));
    MoveTo(KeyPoint(57));
    MoveTo(KeyPoint(40));
    EXPECT_TRUE(engine->IsPreviewing());
    EXPECT_TRUE(engine->GetActiveState().GetKeyState(40).isRoot);
    panelEvents.clear();
    wxMouseCaptureLostEvent lost(panel->GetId());
    panel->GetEventHandler()->ProcessEvent(lost);
    Pump();
    EXPECT_FALSE(panel->IsDragging());
    EXPECT_FALSE(engine->IsPreviewing());
    EXPECT_EQ(ZoneList(), before);
    EXPECT_EQ(PanelEventKinds(), std::vector<int>{CPnlKbdEvent::kRelease});
}

// A border drag called off (Escape) after a library run ended during it, as
// a run's end does: the checksums of its library set and the project's file
// saved, the library's size told. The borders go back as the press found
// them and the run's end stays: the project is saved with that library and
// its size, its file holds the borders the drag began from, and no step is
// made.
TEST_F(PanelTest, ABorderDragCalledOffKeepsAJobsEndThatCameMeanwhile)
{
    using namespace Project;
    ThreeZones();
    const std::string before = ZoneList();
    const wxString path = ProjectFilePath();
    ASSERT_EQ(manager->SaveProject(path, true), CProjectManager::kDone);
    Pump();
    ASSERT_FALSE(P().IsModified());
    const int steps = UndoSteps();
    const wxPoint handle = HoldUpperBorderOver(67);
    ASSERT_NE(ZoneList(), before);
    ASSERT_TRUE(P().IsModified());

    SaveWithALibrary(path);
    Escape();
    ExpectCalledOffSaved(before, steps);
    ProjectFileError error;
    const std::unique_ptr<CProject> file = LoadProjectFile(path, error);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetZoneByRootKey(60)->GetTopKey(), 64);
    EXPECT_EQ(file->GetZoneByRootKey(70)->GetBottomKey(), 65);
    EXPECT_EQ(file->GetInstrumentParam(InstrumentParam::kCrc).AsUInt(), 0x12345678u);
    Release(handle);
    Pump();
    EXPECT_EQ(ZoneList(), before);
}

// A border dragged over another key and back to where it was pressed, on a
// saved project with its library: the drag changed nothing, however it
// ends (Escape, the mouse lost, let go below the keyboard at the pressed
// key). The project is saved as it was, with its library and size, no step
// made, and its file is the same bytes.
TEST_F(PanelTest, ABorderDragBroughtBackToItsPressLeavesTheProjectSaved)
{
    using namespace Project;
    ThreeZones();
    const std::string before = ZoneList();
    const wxString path = ProjectFilePath();
    SaveWithALibrary(path);
    ASSERT_FALSE(P().IsModified());
    const std::string bytes = ManagerTest::ReadFile(std::filesystem::path(path.utf8_string()));
    enum EEnd { kEscape, kMouseLost, kLetGoBelow };
    for (const EEnd end : {kEscape, kMouseLost, kLetGoBelow}) {
        SCOPED_TRACE(end == kEscape ? "Escape" : end == kMouseLost ? "mouse lost" : "let go below");
        const int steps = UndoSteps();
        const wxPoint handle = HoldUpperBorderOver(67);
        ASSERT_NE(ZoneList(), before);
        ASSERT_TRUE(P().IsModified());
        MoveTo(handle);
        Pump();
        ASSERT_EQ(ZoneList(), before);
        if (end == kEscape) {
            Escape();
        } else if (end == kMouseLost) {
            wxMouseCaptureLostEvent lost(panel->GetId());
            panel->GetEventHandler()->ProcessEvent(lost);
            Pump();
        } else {
            const wxPoint below(handle.x, panel->GetClientSize().y + 40);
            MoveTo(below);
            Release(below);
            Pump();
        }
        ExpectCalledOffSaved(before, steps);
        Release(handle);
        Pump();
        EXPECT_EQ(ZoneList(), before);
        EXPECT_FALSE(P().IsModified());
        ASSERT_EQ(manager->SaveProject(path, true), CProjectManager::kDone);
        EXPECT_EQ(ManagerTest::ReadFile(std::filesystem::path(path.utf8_string())), bytes);
    }
}

TEST_F(PanelTest, RootKeyDragsMoveAndWithAltCopy)
{
    ThreeZones();
    const std::string before = ZoneList();
    const int steps = UndoSteps();
    Hover(KeyPoint(60));
    EXPECT_EQ(panel->GetCurrentHit().kind, Kbd::SDragDropHit::kZoneRoot);
    Press(KeyPoint(60));
    EXPECT_EQ(panelEvents.at(0).GetTarget(), CPnlKbdEvent::kTargetRootKey); // also a click
    MoveTo(KeyPoint(58));
    MoveTo(KeyPoint(40));
    EXPECT_TRUE(engine->IsPreviewing());
    EXPECT_EQ(panel->GetFeedback().cursorKind, Kbd::kCursorHandDrag);
    EXPECT_EQ(panel->GetFeedback().previewVerdict, 1);
    Release(KeyPoint(40));
    Pump();
    EXPECT_FALSE(engine->IsPreviewing());
    EXPECT_NE(P().GetZoneByRootKey(40), nullptr);
    EXPECT_EQ(P().GetZoneByRootKey(60), nullptr);
    EXPECT_EQ(UndoSteps(), steps + 1);
    Undo();
    EXPECT_EQ(ZoneList(), before);

    // Out and back onto its own key: nothing.
    FocusKey(60);
    Press(KeyPoint(60));
    MoveTo(KeyPoint(61));
    MoveTo(KeyPoint(60));
    EXPECT_EQ(panel->GetFeedback().cursorKind, Kbd::kCursorHandDrag);
    EXPECT_FALSE(engine->IsPreviewing());
    Release(KeyPoint(60));
    Pump();
    EXPECT_EQ(ZoneList(), before);

    // With Alt: a copy, handed to the view.
    FocusKey(60);
    {
        CHeldKeys alt(CModifierKeys::ALT);
        Hover(KeyPoint(60));
        EXPECT_EQ(panel->GetFeedback().cursorKind, Kbd::kCursorCopy);
        Press(KeyPoint(60));
        MoveTo(KeyPoint(80));
        EXPECT_EQ(panel->GetFeedback().previewOp, Kbd::kOpCopy);
        EXPECT_TRUE(engine->GetActiveState().GetKeyState(80).isRoot);
        Release(KeyPoint(80));
    }
    Pump();
    ASSERT_FALSE(view.events.empty());
    EXPECT_EQ(view.events.back().GetKind(), CPnlKbdEvent::kZonesCopied);
    EXPECT_EQ(view.events.back().GetTarget(), CPnlKbdEvent::kTargetRootKey);
    EXPECT_NE(P().GetZoneByRootKey(80), nullptr);
    EXPECT_NE(P().GetZoneByRootKey(60), nullptr);
    Undo();
    EXPECT_EQ(ZoneList(), before);
}

TEST_F(PanelTest, HeaderDragsMoveTheZoneAndStopAtItsNeighbours)
{
    ThreeZones();
    const std::string before = ZoneList();
    // Onto another zone's root: refused, and nothing changes.
    Hover(BandPoint(60));
    EXPECT_EQ(panel->GetCurrentHit().kind, Kbd::SDragDropHit::kZoneHeader);
    Press(BandPoint(60));
    MoveTo(BandPoint(62));
    MoveTo(BandPoint(70));
    EXPECT_EQ(panel->GetFeedback().cursorKind, Kbd::kCursorNoEntry);
    Release(BandPoint(70));
    Pump();
    EXPECT_EQ(ZoneList(), before);
    // Past the neighbour the zone follows the mouse itself.
    FocusKey(60);
    Drag(BandPoint(60), BandPoint(90), 8);
    EXPECT_NE(P().GetZoneByRootKey(90), nullptr);
    EXPECT_EQ(P().GetZoneByRootKey(60), nullptr);
    Undo();
    EXPECT_EQ(ZoneList(), before);
}

TEST_F(PanelTest, RubberBandSelectsZonesAndModifiedClicksNeverDrag)
{
    Zone(40);
    Zone(45);
    Zone(50);
    Zone(60, 1, 58, 62);
    Sync();
    FocusKey(60);
    const wxPoint centre40 = Geometry().GetKeyPoints(40)[Kbd::CKeyGeometry::kCentre];
    const wxPoint centre50 = Geometry().GetKeyPoints(50)[Kbd::CKeyGeometry::kCentre];
    const wxPoint from(Geometry().GetKeyLeft(36), centre40.y - 8);
    const wxPoint to(centre50.x + 6, centre50.y + 8);
    Hover(from);
    Press(from);
    MoveTo(from + wxPoint(3, 3)); // within 5 pixels: no band yet
    EXPECT_FALSE(panel->GetGeometry().IsRubberBandShown());
    MoveTo(to);
    EXPECT_TRUE(panel->GetGeometry().IsRubberBandShown());
    EXPECT_TRUE(engine->IsPreviewing());
    EXPECT_TRUE(engine->GetActiveState().GetKeyState(45).inSelectedZone);
    Release(to);
    Pump();
    EXPECT_FALSE(panel->GetGeometry().IsRubberBandShown());
    EXPECT_TRUE(P().IsKeySelected(40) && P().IsKeySelected(45) && P().IsKeySelected(50));
    EXPECT_FALSE(P().IsKeySelected(60));
    EXPECT_EQ(P().GetFocusedZone()->GetRootKey(), 40);

    // A band that shrinks back over nothing selects nothing and shows no preview.
    FocusKey(60);
    Press(from);
    MoveTo(to);
    MoveTo(from + wxPoint(2, 0));
    Release(from + wxPoint(2, 0));
    EXPECT_FALSE(engine->IsPreviewing());
    Pump();
    EXPECT_FALSE(P().IsKeySelected(40));

    // A press made outside the panel that enters it starts a band there,
    // without the mouse: the press's release goes where the press was made.
    FocusKey(60);
    Mouse(wxEVT_ENTER_WINDOW, from, true);
    EXPECT_TRUE(panel->IsDragging());
    EXPECT_FALSE(panel->HasCapture());
    EXPECT_EQ(panel->GetCurrentHit().kind, Kbd::SDragDropHit::kKey);
    MoveTo(to);
    EXPECT_TRUE(panel->GetGeometry().IsRubberBandShown());
    Release(to);
    Pump();
    EXPECT_TRUE(P().IsKeySelected(45));
    // Its release made where the panel did not see it (the window manager
    // took it), the first motion or leave without the button ends the band
    // and selects nothing.
    for (const wxEventType end : {wxEVT_MOTION, wxEVT_LEAVE_WINDOW}) {
        FocusKey(60);
        Mouse(wxEVT_ENTER_WINDOW, from, true);
        MoveTo(to);
        EXPECT_TRUE(engine->IsPreviewing());
        Mouse(end, to + wxPoint(10, 0), false);
        EXPECT_FALSE(panel->IsDragging());
        EXPECT_FALSE(panel->GetGeometry().IsRubberBandShown());
        EXPECT_FALSE(engine->IsPreviewing());
        EXPECT_FALSE(panel->HasCapture());
        Pump();
        EXPECT_FALSE(P().IsKeySelected(45));
    }

    // Ctrl-click: a click with the modifier, never a band or a drag.
    panelEvents.clear();
    {
        CHeldKeys ctrl(CModifierKeys::CTRL);
        Hover(KeyPoint(45));
        EXPECT_EQ(panel->GetFeedback().cursorKind, Kbd::kCursorCtrlBadge);
        Press(KeyPoint(45));
        EXPECT_FALSE(panel->IsDragging());
        MoveTo(KeyPoint(70));
        Release(KeyPoint(70));
    }
    Pump();
    ASSERT_FALSE(panelEvents.empty());
    EXPECT_EQ(panelEvents[0].GetKind(), CPnlKbdEvent::kPress);
    EXPECT_EQ(panelEvents[0].GetModifiers().GetBits(), CModifierKeys::CTRL);
    EXPECT_FALSE(panel->GetGeometry().IsRubberBandShown());
}

TEST_F(PanelTest, CursorsOtherThanArrowsWaitForTheMouseToRest)
{
    ThreeZones();
    Hover(KeyPoint(60)); // a root key: the hand, after a rest
    EXPECT_TRUE(CursorTimer().running);
    EXPECT_EQ(CursorTimer().milliseconds, 50);
    EXPECT_EQ(panel->GetCursorTimer().GetCurrentKind(), 0);
    Hover(KeyPoint(80)); // back to a plain key before the rest: no hand at all
    EXPECT_FALSE(CursorTimer().running);
    EXPECT_EQ(panel->GetCursorTimer().GetCurrentKind(), 0);
    Hover(KeyPoint(60));
    CursorTimer().Fire();
    EXPECT_EQ(panel->GetCursorTimer().GetCurrentKind(), Kbd::kCursorHand);
    // Leaving clears every highlight.
    Mouse(wxEVT_LEAVE_WINDOW, wxPoint(-5, -5));
    EXPECT_EQ(panel->GetFeedback(), Kbd::SDragDropFeedback());
}

TEST_F(PanelTest, HelpFollowsWhatLiesUnderTheMouse)
{
    ThreeZones();
    EXPECT_EQ(Help(KeyPoint(60)), CPnlKeyboard::kHelpRootKey);
    EXPECT_EQ(Help(KeyPoint(62)), CPnlKeyboard::kHelpInFocusedZone);
    EXPECT_EQ(Help(KeyPoint(69)), CPnlKeyboard::kHelpInZone);
    EXPECT_EQ(Help(KeyPoint(90)), CPnlKeyboard::kHelpOutsideZone);
    EXPECT_EQ(Help(BandPoint(62)), CPnlKeyboard::kHelpHeader);
    EXPECT_EQ(Help(UpperHandle()), CPnlKeyboard::kHelpBorder);
    std::vector<wxRect> blocks;
    Geometry().LayoutBlocks(*engine->GetActiveState().GetFocusedZoneLabel(), blocks);
    EXPECT_EQ(Help(blocks[0].GetPosition() + wxPoint(3, 3)), CPnlKeyboard::kHelpBlocks);
    EXPECT_EQ(Help(wxPoint(2, 2)), CPnlKeyboard::kHelpNone);
}
