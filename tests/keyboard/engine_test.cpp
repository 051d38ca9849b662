// The keyboard engine: key layout, the committed picture rebuilt from the
// project, previews on copies, feasibility, drops as one change, note flags.
#include "keyboard_fixture.h"

#include "../project/project_fixture.h"
#include "project/manager/undo_history.h"
#include "project/param_tables.h"
#include "project/sync_scope.h"
#include "widgets/gui_style.h"

using namespace KbdTest;
using namespace Project;

namespace {

// Exercises the keyboard engine from its key tables up to drops that edit the project. The fixture
// tests that need zones put them into the project, call Sync so that the engine rebuilds its
// committed picture, then read keys, labels and blocks from the active state. A preview makes a
// changed copy the active state until ClearPreview, whereas Drop edits the project itself, so
// ZoneList or the stroke count is compared before and after. Edits made through P() after the
// first Sync are followed by Pump before the picture is read again.
struct SLayoutCase {
    int lowest, highest;
    // key, black, position
    std::vector<std::array<int, 3>> keys;
    // Black keys are left out of this count: 17 to 108 spans 92 keys, of which 54 are white.
    int whiteKeys;
};

// The application's range and the ranges of the instrument models,
// including one that starts on a black key and one that starts on E.
const SLayoutCase kLayouts[] = {
    {17, 108, {{17, 0, 0}, {18, 1, 0}, {19, 0, 2}, {24, 0, 8}, {25, 1, 8}, {108, 0, 106}, {16, 0, 0}, {109, 0, 0}}, 54},
    {21, 108, {{21, 0, 0}, {22, 1, 0}, {23, 0, 2}, {24, 0, 4}, {25, 1, 4}}, 52},
    {27, 103, {{27, 1, 0}, {28, 0, 0}, {29, 0, 2}, {30, 1, 4}, {26, 0, 0}}, 45},
    {28, 100, {{28, 0, 0}, {29, 0, 2}, {30, 1, 0}, {100, 0, 84}}, 43},
    {36, 84, {{36, 0, 0}, {37, 1, 0}, {47, 0, 12}, {48, 0, 14}, {49, 1, 14}, {84, 0, 56}}, 29},
};

// A hatched fill marks a key that no playable zone covers; the root of an inactive zone stays
// hatched too.
bool Hatched(const Kbd::CVisualState& s, int key)
{
    return s.GetKeyPaint(key).fill.GetStyle() == wxBRUSHSTYLE_FDIAGONAL_HATCH;
}

wxColour Fill(const Kbd::CVisualState& s, int key)
{
    return s.GetKeyPaint(key).fill.GetColour();
}

} // namespace

TEST(KeyLayout, PositionsInHalfWhiteKeyStepsForEveryModelRange)
{
    // White and black keys are counted separately, each from the first of its colour in the range,
    // two steps per white key. From 17, key 24 is the fifth white key, so its position is 4 * 2 =
    // 8. From 28, the first black key is 30, so it gets 0 although it lies to the right of 29 at
    // 2. From 27, that same key 30 gets 4, being two white keys beyond the black key 27.
    for (const SLayoutCase& c : kLayouts) {
        Kbd::SKeyLayout layout;
        Kbd::CEngine::BuildKeyLayout(layout, c.lowest, c.highest);
        EXPECT_EQ(layout.GetWhiteKeyCount(), c.whiteKeys) << c.lowest;
        for (const auto& [key, black, position] : c.keys) {
            // Keys outside the range keep plain defaults: 109 is a C#, yet with a range ending at
            // 108 it must read as not black, position 0.
            EXPECT_EQ(layout.keys[key].black, black) << c.lowest << " key " << key;
            EXPECT_EQ(layout.keys[key].position, position) << c.lowest << " key " << key;
        }
    }
    // The octave is key / 12 - 1 and the remainder picks the note: 61 gives 5 - 1 = 4 and
    // remainder 1, hence C#4. Key 0 therefore falls in octave -1, and a negative key yields an
    // empty name.
    EXPECT_EQ(Kbd::ZoneLabelName(60), "C4");
    EXPECT_EQ(Kbd::ZoneLabelName(61), "C#4");
    EXPECT_EQ(Kbd::ZoneLabelName(17), "F0");
    EXPECT_EQ(Kbd::ZoneLabelName(0), "C-1");
    EXPECT_EQ(Kbd::ZoneLabelName(11), "B-1");
    EXPECT_EQ(Kbd::ZoneLabelName(127), "G9");
    EXPECT_EQ(Kbd::ZoneLabelName(-1), "");
}

TEST_F(KeyboardTest, EngineStartsEmptyAndAnEmptyProjectIsHatched)
{
    EXPECT_EQ(Kbd::CEngine::Get(), engine);
    EXPECT_EQ(engine->GetLowestKey(), 17);
    EXPECT_EQ(engine->GetHighestKey(), 108);
    CCountingPanel counter;
    engine->RegisterPanel(&counter);
    engine->ClearPreview(); // nothing to clear: no repaint
    EXPECT_EQ(counter.invalidations, 0);
    Sync();
    const Kbd::CVisualState& s = engine->GetActiveState();
    for (int key = 17; key <= 108; ++key)
        EXPECT_TRUE(Hatched(s, key)) << key;
    EXPECT_TRUE(s.GetZoneLabels().empty());
    EXPECT_EQ(s.GetFocusKey(), -1);
    // The counter is a local whose address was handed to the engine, so it has to be taken out
    // before it goes out of scope.
    engine->UnregisterPanel(&counter);
}

TEST_F(KeyboardTest, PlayableZonesAlternateColourSetsAndOthersShowOnlyARoot)
{
    Zone(40, 1, 38, 42);
    Zone(45, 1, 43, 47);
    Zone(50, 1, 48, 52);
    // A zone can be inactive in two ways: switched off itself, as here, or left with no enabled
    // stroke, as the zone at 60 below.
    Zone(55)->SetParam(ZoneParam::kIsEnabled, ParamValue::Bool(false));
    Zone(60, 2);
    for (const auto& s : P().GetZoneByRootKey(60)->GetStrokes())
        s->StoreParam(StrokeParam::kIsEnabled, ParamValue::Bool(false));
    Zone(126); // strokes not on the keyboard: never shown
    Sync();
    const Kbd::CVisualState& s = engine->GetActiveState();
    // Even ordinals use colour 20 for white keys and 21 for black ones, odd ordinals 16 and 17.
    // Zone 45 has ordinal 1, so its white key 47 takes 16 and its black key 46 takes 17.
    EXPECT_EQ(Fill(s, 38), CGuiStyle::GetColour(20)); // the lowest zone: the even set
    EXPECT_EQ(Fill(s, 47), CGuiStyle::GetColour(16));
    EXPECT_EQ(Fill(s, 46), CGuiStyle::GetColour(17));
    EXPECT_EQ(Fill(s, 49), CGuiStyle::GetColour(21)); // a black key of the third zone
    EXPECT_EQ(s.GetKeyState(45).zoneOrdinal, 1);
    EXPECT_TRUE(s.GetKeyState(43).isBottom);
    EXPECT_TRUE(s.GetKeyState(47).isTop);
    EXPECT_TRUE(s.GetKeyPaint(45).hasRootMarker);
    ASSERT_EQ(s.GetZoneLabels().size(), 3u);
    EXPECT_EQ(s.GetZoneLabels()[1].name, "A2");
    // Inactive zones go to a list of their own and do not count among the three playable labels;
    // the zone at 126 appears in neither.
    ASSERT_EQ(s.GetInactiveLabels().size(), 2u);
    EXPECT_EQ(s.GetInactiveLabels()[0].rootKey, 55);
    EXPECT_TRUE(s.GetInactiveLabels()[1].name.empty());
    EXPECT_TRUE(s.GetKeyState(60).inactiveRoot);
    EXPECT_EQ(s.GetKeyState(60).inactiveStrokeCount, 2);
    EXPECT_TRUE(Hatched(s, 60));
    EXPECT_TRUE(s.GetKeyPaint(60).hasRootMarker);
    EXPECT_FALSE(s.GetKeyState(126).inactiveRoot);
}

TEST_F(KeyboardTest, FocusedZoneShowsItsSampleBlocksAndFocusKey)
{
    Zone(48, 16);
    Zone(60, 3);
    Sync();
    FocusKey(48);
    const Kbd::CVisualState& s = engine->GetActiveState();
    EXPECT_EQ(s.GetFocusKey(), 48);
    // This points into the label list of the current picture, so it is not used again once the
    // focus moves and the picture is rebuilt.
    const Kbd::SZoneLabel* focused = s.GetFocusedZoneLabel();
    ASSERT_TRUE(focused);
    ASSERT_EQ(focused->blocks.size(), 16u);
    EXPECT_EQ(focused->blocks[0].flags, Kbd::kBlockEnabled | Kbd::kBlockFocused | Kbd::kBlockSelected);
    EXPECT_EQ(focused->blocks[1].flags, 0);
    EXPECT_EQ(Fill(s, 48), CGuiStyle::GetColour(20));
    // The fill above is still the ordinary even-set colour 20, so on this key the label colour is
    // checked separately.
    EXPECT_EQ(s.GetKeyPaint(48).labelColour, CGuiStyle::GetColour(10));
    FocusKey(60);
    // Only the focused zone's label carries blocks, so moving the focus must empty the old label
    // as well as fill the new one.
    EXPECT_TRUE(engine->GetActiveState().FindLabelByRoot(48)->blocks.empty());
    EXPECT_EQ(engine->GetActiveState().FindLabelByRoot(60)->blocks.size(), 3u);
    EXPECT_EQ(engine->GetFocusKey(), 60);
}

// Zones a file may carry: overlapping ranges, a range upside down, edges far
// off the keyboard, root keys above 126, more strokes than a zone may hold.
TEST_F(KeyboardTest, OddZoneListsNeverReachOutsideTheKeyTables)
{
    for (int root : {128, 127, 90, 80, 62, 60})
        Zone(root, root == 90 ? 17 : 1);
    Sync();
    // As a file may store them (no layout rule applied).
    auto edges = [&](int root, int bottom, int top) {
        // Writing to the stored set directly skips the range handling of the normal setters, which
        // is what lets reversed and far-off edges reach the engine.
        ParamSet& params = P().GetZoneByRootKey(root)->GetStoredParams();
        params.Set(ZoneParam::kBtmNote, ParamValue::Int32(bottom));
        params.Set(ZoneParam::kTopNote, ParamValue::Int32(top));
    };
    edges(60, 55, 65);
    edges(62, 58, 70);
    edges(80, 84, 76);
    edges(90, -100000, 100000);
    edges(127, 120, 200);
    P().FocusKey(90, false);
    // The direct writes above are not edits the project is told about, so a full refresh is asked
    // for before the picture is read.
    P().RefreshAll();
    Pump();
    const Kbd::CVisualState& s = engine->GetActiveState();
    // Keys 60 and 62 both lie in the ranges of zones 60, 62 and 90. Equal ordinals show that one
    // zone owns both keys, and key 60 loses its root mark to that zone.
    EXPECT_EQ(s.GetKeyState(60).zoneOrdinal, s.GetKeyState(62).zoneOrdinal); // the later zone wins
    EXPECT_FALSE(s.GetKeyState(60).isRoot);
    EXPECT_TRUE(s.GetKeyState(80).inZone); // an empty range shows its root
    const Kbd::SZoneLabel* far = s.FindLabelByRoot(90);
    ASSERT_TRUE(far);
    // The range is cut to the key tables, 0 to 126, and not to the visible keys 17 to 108; the 17
    // strokes are likewise cut to 16 blocks.
    EXPECT_EQ(far->bottomKey, 0);
    EXPECT_EQ(far->topKey, 126);
    EXPECT_EQ(far->blocks.size(), 16u);
    EXPECT_FALSE(s.FindLabelByRoot(128));
    // Drawn and hit-tested without leaving the keyboard.
    panel->Invalidate();
    const wxBitmap& picture = panel->RenderBuffer();
    EXPECT_TRUE(picture.IsOk());
    int key;
    EXPECT_TRUE(panel->KeyAtPoint(KeyPoint(108), key));
    EXPECT_EQ(key, 108);
    std::vector<wxRect> blocks;
    Geometry().LayoutBlocks(*far, blocks);
    ASSERT_EQ(blocks.size(), 16u);
    EXPECT_EQ(panel->BlockAtPoint(blocks[15].GetPosition() + wxPoint(2, 2)), 15);
    // The zone rooted above 126 covers no key of the keyboard: the rest are found.
    std::vector<int> roots;
    panel->ZonesInRect(wxRect(wxPoint(0, 0), panel->GetClientSize()), roots);
    // Root 127 is missing because its range starts at 120, above the highest visible key 108.
    EXPECT_EQ(roots, (std::vector<int>{60, 62, 80, 90}));
}

TEST_F(KeyboardTest, SyncRebuildsOnlyForChangesOfCoverageOrColour)
{
    Zone(48, 2);
    Sync();
    FocusKey(48);
    // Registered after the focus change, so the counts below start from a settled picture.
    CCountingPanel counter;
    engine->RegisterPanel(&counter);
    CStroke* second = P().GetZoneByRootKey(48)->GetStrokeAt(1);
    {
        // The scope closes before Pump, so the edit is complete by the time the sync is handled.
        CSyncScope scope(&P());
        P().SetStrokeParam(second, StrokeParam::kGain, ParamValue::Double(0.5));
    }
    Pump();
    EXPECT_EQ(counter.invalidations, 0);
    P().FocusStroke(second->GetGlobalId(), true);
    Pump();
    EXPECT_EQ(counter.invalidations, 1);
    EXPECT_EQ(engine->GetActiveState().FindLabelByRoot(48)->blocks[1].flags & Kbd::kBlockFocused,
              Kbd::kBlockFocused);
    {
        CSyncScope scope(&P());
        P().SetZoneParam(P().GetZoneByRootKey(48), ZoneParam::kTopNote, ParamValue::Int32(52));
    }
    Pump();
    EXPECT_EQ(counter.invalidations, 2);
    EXPECT_TRUE(engine->GetActiveState().GetKeyState(52).inZone);
    engine->UnregisterPanel(&counter);
}

TEST_F(KeyboardTest, NoteFlagsRepaintOnlyOnARealChange)
{
    CCountingPanel counter;
    engine->RegisterPanel(&counter);
    engine->SetKeyNoteOn(64, false); // never on
    engine->SetKeyNoteOn(200, true); // no key
    engine->SetKeyPlaying(-1, true);
    EXPECT_EQ(counter.invalidations, 0);
    // Of these three calls the first and the third repaint; the repeated one finds the flag
    // already set.
    engine->SetKeyNoteOn(64, true);
    engine->SetKeyNoteOn(64, true);
    engine->SetKeyPlaying(65, true);
    EXPECT_EQ(counter.invalidations, 2);
    EXPECT_TRUE(engine->GetActiveState().IsSounding(64));
    // Note-on and playing are separate flags: this clears key 64 with a single repaint and leaves
    // key 65 playing.
    engine->SetAllNotesOn(false);
    EXPECT_FALSE(engine->GetActiveState().IsSounding(64));
    EXPECT_TRUE(engine->GetActiveState().IsPlaying(65));
    EXPECT_EQ(counter.invalidations, 3);
    engine->UnregisterPanel(&counter);
}

TEST_F(KeyboardTest, PreviewsWorkOnACopyAndClearBackToTheCommittedPicture)
{
    Zone(60, 2, 58, 62);
    Zone(64, 1, 63, 66);
    Sync();
    FocusKey(60);
    const std::string before = ZoneList();
    engine->PreviewFileDrop(40);
    EXPECT_TRUE(engine->IsPreviewing());
    EXPECT_TRUE(engine->GetActiveState().GetKeyState(40).inZone);
    EXPECT_EQ(engine->GetActiveState().GetFocusKey(), 40);
    EXPECT_FALSE(engine->GetBuffer(Kbd::CEngine::kCommitted).GetKeyState(40).inZone);
    engine->ClearPreview();
    EXPECT_FALSE(engine->IsPreviewing());

    engine->PreviewDrop(Kbd::kOpCopy, Kbd::kZonesByRoot, 80, false);
    EXPECT_TRUE(engine->GetActiveState().GetKeyState(80).isRoot);
    // Started while the copy preview is still showing, without a ClearPreview in between.
    engine->PreviewDrop(Kbd::kOpMove, Kbd::kZonesByRoot, 70, false);
    EXPECT_TRUE(engine->GetActiveState().GetKeyState(70).isRoot);
    EXPECT_FALSE(engine->GetActiveState().GetKeyState(60).inZone);
    EXPECT_EQ(ZoneList(), before); // only copies were changed
    engine->ClearPreview();

    // Two selected zones moved so far that the upper one would leave the
    // keyboard: the preview shows them removed.
    P().AddToSelection(0, P().GetZoneByRootKey(64)->GetId());
    Pump();
    // The shift is taken from the focused zone: 60 to 106 is +46, which would put 64 at 110,
    // beyond 108. Neither zone is shown, not even the one that would fit at 106.
    engine->PreviewDrop(Kbd::kOpMove, Kbd::kZonesByHeader, 106, false);
    EXPECT_FALSE(engine->GetActiveState().GetKeyState(60).inZone);
    EXPECT_FALSE(engine->GetActiveState().GetKeyState(64).inZone);
    EXPECT_FALSE(engine->GetActiveState().GetKeyState(106).inZone);
    EXPECT_FALSE(engine->CanDrop(Kbd::kOpMove, Kbd::kZonesByHeader, 106));
    engine->ClearPreview();
    EXPECT_EQ(ZoneList(), before);
}

TEST_F(KeyboardTest, SeveralZonesMovedAsOneUndoStepOrNotAtAll)
{
    Zone(60, 1, 58, 61);
    Zone(62, 1, 62, 63);
    Zone(70, 1, 64, 75);
    Sync();
    FocusKey(60);
    P().AddToSelection(0, P().GetZoneByRootKey(62)->GetId());
    Pump();
    CUndoHistory* history = CUndoHistory::Get();
    history->Snapshot();
    // Counted after the explicit snapshot, so the later comparisons measure the drops alone.
    const int steps = history->GetUndoCount();
    const std::string before = ZoneList();
    // Moving the pair across the zone at 70 would split the selection.
    EXPECT_FALSE(engine->CanDrop(Kbd::kOpMove, Kbd::kZonesByHeader, 69));
    // A move whose second zone cannot land changes nothing.
    engine->Drop(Kbd::kOpMove, Kbd::kZonesByHeader, 107);
    Pump();
    EXPECT_EQ(ZoneList(), before);
    EXPECT_EQ(history->GetUndoCount(), steps);
    // A move that lands is one change: one sync, one undo step.
    ASSERT_TRUE(engine->CanDrop(Kbd::kOpMove, Kbd::kZonesByHeader, 40));
    const int syncs = view.syncs;
    // Both zones shift by -20, so the roots 60 and 62 land on 40 and 42.
    engine->Drop(Kbd::kOpMove, Kbd::kZonesByHeader, 40);
    Pump();
    EXPECT_EQ(view.syncs, syncs + 1);
    EXPECT_NE(ZoneList(), before);
    EXPECT_NE(P().GetZoneByRootKey(40), nullptr);
    EXPECT_NE(P().GetZoneByRootKey(42), nullptr);
    EXPECT_EQ(history->GetUndoCount(), steps + 1);
    history->Undo();
    Pump();
    EXPECT_EQ(ZoneList(), before);
    // Off the keyboard nothing is dropped.
    engine->Drop(Kbd::kOpMove, Kbd::kZonesByHeader, 120);
    Pump();
    EXPECT_EQ(ZoneList(), before);
}

TEST_F(KeyboardTest, RubberBandSelectionsAreOneChange)
{
    Zone(50);
    Zone(55);
    Zone(60, 4);
    Sync();
    FocusKey(60);
    const int syncs = view.syncs;
    engine->SelectZonesByRootKey({50, 55}, true);
    Pump();
    EXPECT_EQ(view.syncs, syncs + 1);
    // With true the focus goes to 50, the first root given; the same list with false puts it on
    // 55.
    EXPECT_EQ(P().GetFocusedZone()->GetRootKey(), 50);
    EXPECT_TRUE(P().IsKeySelected(55));
    EXPECT_FALSE(P().IsKeySelected(60));
    engine->SelectZonesByRootKey({50, 55}, false);
    Pump();
    EXPECT_EQ(P().GetFocusedZone()->GetRootKey(), 55);
    FocusKey(60);
    // The indexes count strokes within the focused zone, so zone 60 has to be focused first.
    engine->SelectStrokesByIndex({1, 3}, true);
    Pump();
    const CZone* zone = P().GetZoneByRootKey(60);
    EXPECT_TRUE(P().IsSelected(1, zone->GetStrokeAt(1)->GetGlobalId()));
    EXPECT_TRUE(P().IsSelected(1, zone->GetStrokeAt(3)->GetGlobalId()));
    EXPECT_FALSE(P().IsSelected(1, zone->GetStrokeAt(2)->GetGlobalId()));
    // The selection previews are shown once per selected set.
    CCountingPanel counter;
    engine->RegisterPanel(&counter);
    engine->PreviewZoneSelection({50, 55}, true);
    engine->PreviewZoneSelection({50, 55}, true);
    EXPECT_EQ(counter.invalidations, 1);
    EXPECT_TRUE(engine->GetActiveState().GetKeyState(55).inSelectedZone);
    engine->ClearPreview();
    engine->UnregisterPanel(&counter);
}

// A keyboard full of zones of 16 strokes: 1,472 strokes.
TEST_F(KeyboardTest, AFullKeyboardKeepsEveryStrokeThroughRefusedDrops)
{
    FillKeyboard(P(), mediaId);
    Sync();
    FocusKey(60);
    ASSERT_EQ(P().GetStrokeCount(), 1472);
    const Kbd::CVisualState& s = engine->GetActiveState();
    EXPECT_EQ(s.GetZoneLabels().size(), 92u);
    EXPECT_EQ(s.GetFocusedZoneLabel()->blocks.size(), 16u);
    // Every stroke of the focused zone selected and moved onto a full zone.
    {
        // Gathers the sixteen selection changes into one scope, closed before Pump.
        CSyncScope scope(&P());
        for (const auto& stroke : P().GetZoneByRootKey(60)->GetStrokes())
            P().AddToSelection(1, stroke->GetGlobalId());
    }
    Pump();
    // Zone 61 already holds its 16 strokes, so neither a move nor a copy has room for even one
    // more.
    EXPECT_FALSE(engine->CanDrop(Kbd::kOpMove, Kbd::kStrokes, 61));
    EXPECT_FALSE(engine->CanDrop(Kbd::kOpCopy, Kbd::kStrokes, 61));
    // Drop is called although CanDrop has refused: it must do its own check and leave the project
    // as it was, without relying on the caller.
    engine->Drop(Kbd::kOpMove, Kbd::kStrokes, 61);
    engine->Drop(Kbd::kOpCopy, Kbd::kStrokes, 61);
    engine->PreviewDrop(Kbd::kOpMove, Kbd::kStrokes, 61, false);
    engine->ClearPreview();
    Pump();
    EXPECT_EQ(P().GetStrokeCount(), 1472);
    EXPECT_EQ(P().GetZoneByRootKey(60)->GetStrokeCount(), 16);
    // Counts alone could hide a stroke that is still listed but no longer found by its id, so
    // lookups and lists are compared as well.
    EXPECT_EQ(ProjectTest::LookupsDisagreeWithLists(P()), "");
    // Zones onto occupied keys are refused too; a rubber band over the
    // whole keyboard finds every zone.
    EXPECT_FALSE(engine->CanDrop(Kbd::kOpMove, Kbd::kZonesByRoot, 62));
    std::vector<int> roots;
    panel->ZonesInRect(wxRect(wxPoint(0, 0), panel->GetClientSize()), roots);
    EXPECT_EQ(roots.size(), 92u);
    engine->PreviewZoneSelection(roots, true);
    EXPECT_TRUE(engine->GetActiveState().GetKeyState(108).inSelectedZone);
    engine->ClearPreview();
}
