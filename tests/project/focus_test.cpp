/*
 * Drives the focus and the selection of a project with three zones and six strokes, then checks
 * ids, selection lists and the change records sent to a view. In the selection calls, list 0 holds
 * zone ids and list 1 stroke ids, and a change to one list often carries over to the other. The
 * fixture builds the same project for each test, so the literal ids in the tests depend on its
 * order of creation. Records arrive through pending events, so tests that check them go through
 * Flush.
 */
#include <gtest/gtest.h>

#include <memory>

#include "project/change_record.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/sync_scope.h"
#include "project_fixture.h"
#include "test_support.h"
#include "test_view.h"

using namespace Project;
using ProjectTest::AddMedia;
using ProjectTest::AddZone;
using Ids = std::vector<int>;
using Records = std::vector<CChangeRecord>;

namespace {

// Zones 72 (id 129: strokes 1 2 3), 60 (id 130: strokes 4 5) and 48 (id 131:
// stroke 6), all of media 1, sorted highest first.
class FocusTest : public ::testing::Test {
protected:
    // Zones are added in the order 72, 60, 48, which gives them the ids 129, 130, 131 and numbers
    // their strokes 1 to 6. The last two arguments of AddZone are the lowest and highest key: zone
    // 60 covers 55 to 66. The view joins last, after the edits that build the project.
    void SetUp() override
    {
        VeskTest::PumpPendingEvents();
        AddMedia(p, L"/m/a.wav");
        AddZone(p, 72, 3, 1, 67, 80);
        AddZone(p, 60, 2, 1, 55, 66);
        AddZone(p, 48, 1, 1, 40, 54);
        p.SortZones();
        p.AddView(&view);
    }
    // Pumping has to come first, because the records reach the view through pending events. The
    // records of the descriptors are joined in order of arrival and the view is emptied, so a
    // second call returns just what happened since the first.
    Records Flush()
    {
        VeskTest::PumpPendingEvents();
        Records all;
        for (const CSyncDescriptor& d : view.syncs)
            all.insert(all.end(), d.GetRecords().begin(), d.GetRecords().end());
        view.syncs.clear();
        return all;
    }
    static CChangeRecord F(int id) { return CChangeRecord::FocusParam(id); }
    // The stroke must exist, as the result of the lookup is dereferenced directly.
    bool Enabled(int strokeId) { return p.GetStroke(strokeId)->GetParam(StrokeParam::kIsEnabled).AsBool(); }

    CProject p{"p"};
    ProjectTest::CRecordingView view;
};

} // namespace

TEST_F(FocusTest, ClickingAStrokeSelectsExactlyItAndMakesItTheActiveStroke)
{
    EXPECT_TRUE(p.FocusStroke(5, false));
    EXPECT_EQ(p.GetFocusedZoneId(), 130);
    EXPECT_EQ(p.GetFocusedStrokeId(), 5);
    EXPECT_EQ(p.GetFocusedNoteId(), 60);
    EXPECT_EQ(p.GetFocusedMediaId(), 1);
    EXPECT_EQ(p.GetSelection(0), Ids{130});
    EXPECT_EQ(p.GetSelection(1), Ids{5});
    // Strokes 4 and 5 share zone 60: focusing 5 switches 4 off and 5 on.
    EXPECT_FALSE(Enabled(4));
    EXPECT_TRUE(Enabled(5));
    // The comparison covers order and length too: the focus records come first, then the two
    // enabled flags, and an extra record would fail the test.
    EXPECT_EQ(Flush(), (Records{F(FocusParam::kNoteID), F(FocusParam::kZoneID), F(FocusParam::kStrokeID),
                                F(FocusParam::kMediaID), F(FocusParam::kSelection),
                                CChangeRecord::StrokeParam(4, StrokeParam::kIsEnabled),
                                CChangeRecord::StrokeParam(5, StrokeParam::kIsEnabled)}));
    EXPECT_TRUE(p.HasFocus());
    EXPECT_EQ(p.GetFocusedStroke(), p.GetStroke(5));

    // Another zone: the selection becomes that zone and stroke.
    p.FocusStroke(2, true);
    EXPECT_EQ(p.GetSelection(0), Ids{129});
    EXPECT_EQ(p.GetSelection(1), Ids{2});
    EXPECT_FALSE(p.FocusStroke(999, true));
}

TEST_F(FocusTest, FocusingInsideAMultiSelectionKeepsIt)
{
    p.FocusStroke(1, true);
    p.AddToSelection(1, 2);
    // Adding zone 130 brings in both of its strokes, 4 and 5, next to 1 and 2.
    p.AddToSelection(0, 130);
    EXPECT_EQ(p.GetSelection(0), (Ids{129, 130}));
    EXPECT_EQ(p.GetSelection(1), (Ids{1, 2, 4, 5}));
    // Stroke 4 is already part of the multi-selection, so just the focus moves. A stroke outside
    // it would have replaced both lists, as in the test above.
    p.FocusStroke(4, true);
    EXPECT_EQ(p.GetSelection(0), (Ids{129, 130}));
    EXPECT_EQ(p.GetSelection(1), (Ids{1, 2, 4, 5}));
    // FocusZone with several strokes selected takes the zone's first selected stroke.
    p.FocusZone(129);
    EXPECT_EQ(p.GetFocusedStrokeId(), 1);
}

TEST_F(FocusTest, AddingAndRemovingCascadeBetweenZonesAndStrokes)
{
    p.FocusStroke(1, true);
    p.AddToSelection(1, 4); // the stroke and its zone, not the zone's other stroke
    EXPECT_EQ(p.GetSelection(0), (Ids{129, 130}));
    EXPECT_EQ(p.GetSelection(1), (Ids{1, 4}));
    p.RemoveFromSelection(1, 4); // its zone has no selected stroke left
    EXPECT_EQ(p.GetSelection(0), Ids{129});
    EXPECT_EQ(p.GetSelection(1), Ids{1});
    // Drops the records so far, so the empty Flush below proves that a refused removal sends
    // nothing.
    Flush();
    p.RemoveFromSelection(1, 1); // the only selected stroke stays
    EXPECT_EQ(p.GetSelection(1), Ids{1});
    EXPECT_TRUE(Flush().empty());

    // Zone 131 brings its single stroke 6 along, and takes it away again when removed.
    p.AddToSelection(0, 131);
    EXPECT_EQ(p.GetSelection(1), (Ids{1, 6}));
    p.RemoveFromSelection(0, 131);
    EXPECT_EQ(p.GetSelection(0), Ids{129});
    EXPECT_EQ(p.GetSelection(1), Ids{1});
}

TEST_F(FocusTest, RemovingFromASelectionThatDoesNotHoldItsZonesEnds)
{
    // Zone list {129} while strokes of zone 130 are selected: the last zone
    // cannot be removed, and the walk must still end.
    p.SetSelection(1, {4, 5});
    // This must follow the stroke call, which sets the zone list from its strokes. Setting the
    // zones leaves the strokes as they are, and that produces the mismatch.
    p.SetSelection(0, {129});
    p.RemoveFromSelection(1, 4);
    EXPECT_EQ(p.GetSelection(1), Ids{5});
    EXPECT_EQ(p.GetSelection(0), Ids{129});
}

TEST_F(FocusTest, RangesReplaceEachOtherUntilAnotherChange)
{
    p.FocusStroke(1, true);
    p.SelectRange(1, 1, 2);
    EXPECT_EQ(p.GetSelection(1), (Ids{1, 2}));
    p.SelectRange(1, 1, 3);
    EXPECT_EQ(p.GetSelection(1), (Ids{1, 2, 3}));
    // Shrinking works because the previous range is taken back before the new one is applied: 2
    // and 3 go, 1 stays.
    p.SelectRange(1, 1, 1);
    EXPECT_EQ(p.GetSelection(1), Ids{1});
    p.SelectRange(1, 3, 2); // backwards
    // The ids are listed in the direction of the range, from 3 to 2, and the earlier range holding
    // 1 is gone.
    EXPECT_EQ(p.GetSelection(1), (Ids{3, 2}));
    p.AddToSelection(1, 1); // ends the range: it becomes permanent
    // Nothing is taken back now, and 1 is not listed twice.
    p.SelectRange(1, 1, 1);
    EXPECT_EQ(p.GetSelection(1), (Ids{3, 2, 1}));

    // Zones by root-key interval; the stroke selection is rebuilt from them.
    p.SelectRange(0, 131, 130);
    // The interval runs from root 48 to root 60. Zone 129 with root 72 lies outside it and stays
    // because it was selected before.
    EXPECT_EQ(p.GetSelection(0), (Ids{129, 130, 131}));
    EXPECT_EQ(p.GetSelection(1), (Ids{1, 2, 3, 4, 5, 6}));
}

TEST_F(FocusTest, ResetAndClearReportWhatTheyShould)
{
    p.FocusStroke(4, true);
    Flush();
    // The selection is already just zone 130 and stroke 4, yet the reset still reports a selection
    // record.
    p.ResetSelectionToFocus();
    EXPECT_EQ(Flush(), Records{F(FocusParam::kSelection)});
    // Clearing empties the selection too, but it is reported through the four focus ids alone,
    // without a selection record.
    p.ClearFocus();
    EXPECT_EQ(Flush(), (Records{F(FocusParam::kNoteID), F(FocusParam::kZoneID), F(FocusParam::kStrokeID),
                                F(FocusParam::kMediaID)}));
    EXPECT_TRUE(p.GetSelection(0).empty());
    // With no focus the getters return placeholder objects, not null.
    EXPECT_EQ(p.GetFocusedZone(), p.GetPlaceholderZone());
    EXPECT_EQ(p.GetFocusedMedia(), p.GetPlaceholderMedia());
    EXPECT_FALSE(p.HasFocus());
}

TEST_F(FocusTest, FocusKeyTakesTheZoneOrTheNearestRoot)
{
    EXPECT_TRUE(p.FocusKey(70, false));
    EXPECT_EQ(p.GetFocusedZoneId(), 129);
    // The note is the key asked for, not the zone's root 72.
    EXPECT_EQ(p.GetFocusedNoteId(), 70);
    EXPECT_TRUE(p.IsKeySelected(75));
    p.GetZone(130)->SetParam(ZoneParam::kIsEnabled, ParamValue::Bool(false));
    // Root 72 is 10 keys away from 62, root 48 is 14 away.
    p.FocusKey(62, false); // in the disabled zone: nearest enabled root is 72
    EXPECT_EQ(p.GetFocusedZoneId(), 129);
    EXPECT_EQ(p.GetFocusedNoteId(), 62);
    // Key 20 lies below the zones' ranges; root 48 is 28 keys away, root 72 is 52.
    p.FocusKey(20, false);
    EXPECT_EQ(p.GetFocusedZoneId(), 131);
    for (int id : {129, 131})
        p.GetZone(id)->SetParam(ZoneParam::kIsEnabled, ParamValue::Bool(false));
    // With the three zones disabled there is no root to fall back on, so focus and selection end
    // up empty.
    p.FocusKey(60, false);
    EXPECT_EQ(p.GetFocusedZoneId(), -1);
    EXPECT_TRUE(p.GetSelection(0).empty());
}

TEST_F(FocusTest, FocusMediaAndRefocus)
{
    AddMedia(p, L"/m/b.wav");
    // Stroke 6 now uses the second file, so focusing media 2 has a stroke to land on.
    p.GetStroke(6)->StoreParam(StrokeParam::kFileID, ParamValue::Int32(2));
    EXPECT_TRUE(p.FocusMedia(2));
    EXPECT_EQ(p.GetFocusedStrokeId(), 6);
    EXPECT_EQ(p.GetFocusedMediaId(), 2);
    // An id without a file is still accepted and kept as the focused media. The getter then gives
    // null, unlike the placeholder after ClearFocus.
    EXPECT_TRUE(p.FocusMedia(7));
    EXPECT_EQ(p.GetFocusedZoneId(), -1);
    EXPECT_EQ(p.GetFocusedMediaId(), 7);
    EXPECT_EQ(p.GetFocusedMedia(), nullptr);
    AddMedia(p, L"/m/c.wav");
    p.FocusStroke(1, true);
    EXPECT_FALSE(p.IsOnlyMediaFocused());
    p.FocusMedia(3); // no stroke uses it
    EXPECT_TRUE(p.IsOnlyMediaFocused());

    p.Refocus(1, 48, 2);
    EXPECT_EQ(p.GetFocusedStrokeId(), 6);
    p.Refocus(1, 72, 9); // no such stroke: the key
    EXPECT_EQ(p.GetFocusedZoneId(), 129);
    p.Refocus(2, 0, 2);
    EXPECT_EQ(p.GetFocusedStrokeId(), 6);
}

TEST_F(FocusTest, StepFocusWalksStrokesThenZones)
{
    // A positive step goes forward through a zone's strokes but upwards in key between zones,
    // which is against the order of the zone list.
    p.FocusStroke(3, true);
    p.StepFocus(+1, false); // last stroke of 72: no higher zone, selection reset
    EXPECT_EQ(p.GetFocusedStrokeId(), 3);
    p.StepFocus(-1, false);
    EXPECT_EQ(p.GetFocusedStrokeId(), 2);
    p.FocusStroke(4, true);
    p.StepFocus(-5, false); // first stroke: one zone down, its last stroke
    EXPECT_EQ(p.GetFocusedZoneId(), 131);
    EXPECT_EQ(p.GetFocusedStrokeId(), 6);
    p.FocusStroke(5, true);
    p.StepFocus(+1, false); // last stroke of 60: up to 72, its first stroke
    EXPECT_EQ(p.GetFocusedZoneId(), 129);
    EXPECT_EQ(p.GetFocusedStrokeId(), 1);
    EXPECT_EQ(p.GetSelection(0), Ids{129});
    EXPECT_EQ(p.GetSelection(1), Ids{1});

    p.FocusPreviousZone(false); // nothing before the first entry
    EXPECT_EQ(p.GetFocusedZoneId(), 129);
    // The list runs from the highest root down, so the next zone is the lower one: 72 to 60.
    p.FocusNextZone(false);
    EXPECT_EQ(p.GetFocusedZoneId(), 130);
    // The false result does not mean that the focus stayed: it moves to 131, the last entry.
    EXPECT_FALSE(p.FocusLastZone());
    EXPECT_EQ(p.GetFocusedZoneId(), 131);
}

TEST_F(FocusTest, ExtendStrokeSelection)
{
    p.FocusStroke(5, true);
    p.ExtendStrokeSelection(+1); // last stroke of its zone: grows to the higher zone
    // The added zone and its strokes go behind the ones already selected, so the order is not that
    // of the project.
    EXPECT_EQ(p.GetSelection(0), (Ids{130, 129}));
    EXPECT_EQ(p.GetSelection(1), (Ids{5, 1, 2, 3}));
    p.ResetSelectionToFocus();
    p.ExtendStrokeSelection(-1); // the stroke just before
    EXPECT_EQ(p.GetSelection(1), (Ids{5, 4}));
    // Stroke 4 came in by extending backwards, so a step forwards gives it up before the selection
    // could grow towards zone 72.
    p.ExtendStrokeSelection(+1); // shrinks again
    EXPECT_EQ(p.GetSelection(1), Ids{5});
}

TEST_F(FocusTest, SelectionQueries)
{
    // Zone 130 lies between these two and is left out, hence the gap.
    p.SetSelection(0, {129, 131});
    EXPECT_FALSE(p.IsSelectionContiguous(0));
    p.SetSelection(0, {129, 130});
    EXPECT_TRUE(p.IsSelectionContiguous(0));
    p.SetSelection(0, {});
    EXPECT_TRUE(p.IsSelectionContiguous(0));
    p.SetSelection(1, {6, 2});
    // The zones follow the order of the strokes given: 6 lies in 131, 2 in 129.
    EXPECT_EQ(p.GetSelection(0), (Ids{131, 129}));
    // The first entry has no predecessor and returns itself; 9 is not selected and also comes back
    // unchanged.
    EXPECT_EQ(p.GetPreviousSelected(1, 6), 6);
    EXPECT_EQ(p.GetPreviousSelected(1, 2), 6);
    EXPECT_EQ(p.GetPreviousSelected(1, 9), 9);
    EXPECT_TRUE(p.HasMultipleSelected(1));
    p.SelectAll();
    EXPECT_EQ(p.GetSelection(0), (Ids{129, 130, 131}));
    EXPECT_EQ(p.GetSelection(1), (Ids{1, 2, 3, 4, 5, 6}));
    // Passing true sorts by rising root key: 48, 60, 72.
    p.GetFocus().SortSelectedZones(true);
    EXPECT_EQ(p.GetSelection(0), (Ids{131, 130, 129}));

    const CFocusIds& ids = p.GetFocusIds();
    EXPECT_EQ(ids.zoneSelection, (Ids{131, 130, 129}));
}
