/*
 * Checks CProject from the outside: starting state, lookups, id counters, the search for a root
 * key, cloning, the mutators and the diff of two projects. The tests fill their projects through
 * AddZone and AddMedia, which take ids from the project's own counters, so zones are numbered from
 * 129 and strokes and media from 1 in the order of the calls. Where notifications matter, a
 * recording view is attached, the mutators run, and pending events are pumped before the view's
 * syncs are read. Expected records are compared as ordered lists, so the order in which changes
 * are recorded counts as much as their content.
 */
#include <gtest/gtest.h>

#include <memory>

#include "kestor/product/limits.h"
#include "project/change_record.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/stroke_editor.h"
#include "project/sync_scope.h"
#include "project_fixture.h"
#include "test_support.h"
#include "test_view.h"

using namespace Project;
using Records = std::vector<CChangeRecord>;
using ProjectTest::AddMedia;
using ProjectTest::AddZone;

using ProjectTest::D;

namespace {

// A stroke over frames 0 .. 48000 with its positions in order.
CStroke* PositionedStroke(CProject& p)
{
    CZone* z = AddZone(p, 60, 1);
    CStroke* s = z->GetStrokeAt(0);
    CStrokeEditor e(s);
    // The positions fit one another: 1000, 2000 and 12000 ascend, the loop ends at 12000 + 8000 =
    // 20000, before the stop at 40000, and the cross-fade of 1200 is shorter than the loop.
    // StrokePositionSetter works out its expected values from these numbers, so changing one here
    // changes the results there.
    e.SetParam(StrokeParam::kEnd, D(48000));
    e.SetParam(StrokeParam::kStart, D(1000));
    e.SetParam(StrokeParam::kStartSecondary, D(2000));
    e.SetParam(StrokeParam::kLoopStart, D(12000));
    e.SetParam(StrokeParam::kStop, D(40000));
    e.SetParam(StrokeParam::kLoopLengthLong, D(8000));
    e.SetParam(StrokeParam::kLoopXFadeLengthLong, D(1200));
    return s;
}

} // namespace

TEST(Project, NewProjectState)
{
    CProject p("Instrument");
    EXPECT_EQ(p.GetPath(), "Instrument");
    EXPECT_EQ(p.GetZoneIdCounter(), 128);
    EXPECT_EQ(p.GetStrokeIdCounter(), 0);
    EXPECT_EQ(p.GetMediaIdCounter(), 0);
    EXPECT_EQ(p.GetMaxStrength(), 0);
    // The minimum starts at the largest 32-bit integer and the maximum at 0, so with no strokes
    // the minimum lies above the maximum.
    EXPECT_EQ(p.GetMinStrength(), 2147483647);
    EXPECT_EQ(p.GetAddStatus(), 1);
    EXPECT_EQ(p.GetZoneCount(), 0);
    EXPECT_EQ(p.MediaBegin(), p.MediaEnd());
    EXPECT_EQ(p.GetFocus().GetZoneId(), -1);
    EXPECT_EQ(p.GetFocus().GetStrokeId(), -1);
    EXPECT_FALSE(p.IsModified());
    EXPECT_EQ(p.GetGain(), 1.0);
    EXPECT_EQ(p.GetCategory(), 15);
    EXPECT_EQ(p.GetCategoryOrigin(), "Origin");
    EXPECT_EQ(p.GetPlaceholderZone()->GetRootKey(), 64);
    EXPECT_EQ(p.GetPlaceholderStroke()->GetParam(StrokeParam::kFileID).AsInt(), 0);
    EXPECT_EQ(p.GetPlaceholderNote()->GetNo(), -1);
    // These calls come last because each one advances its counter: 128 becomes 129, and 0 becomes
    // 1.
    EXPECT_EQ(p.NewZoneId(), 129);
    EXPECT_EQ(p.NewStrokeId(), 1);
    EXPECT_EQ(p.NewMediaId(), 1);
}

TEST(Project, NewProjectTakesTheApplicationAsCreator)
{
    // The application information is shared by the whole process, so it is saved here and put back
    // at the end; otherwise later tests would create projects under this product name. The checks
    // in between are EXPECT, which lets the test run on to the restore after a failed one.
    const Kestor::Product::SApplicationInfo saved = Kestor::Product::CLimits::GetApplicationInfo();
    Kestor::Product::CLimits::SetApplicationInfo({"Vesk Sample Editor", 430, 7});
    CProject p("Instrument");
    EXPECT_EQ(p.GetCreatorProductName(), "Vesk Sample Editor");
    // The version number 430 is written as 4.30 and the build number 7 as b7.
    EXPECT_EQ(p.GetCreatorProductVersion(), "v4.30_b7");
    std::unique_ptr<CProject> copy(CProject::Clone(p));
    EXPECT_EQ(copy->GetCreatorProductVersion(), "v4.30_b7");
    Kestor::Product::CLimits::SetApplicationInfo(saved);
}

TEST(Project, LookupsAndCounts)
{
    CProject p("p");
    CMediaFile* m1 = AddMedia(p, L"/a/One.wav");
    AddMedia(p, L"/a/two.wav");
    // Ids follow the order of these calls: zone 129 holds strokes 1 to 3, zone 130 strokes 4 and
    // 5, zone 131 stroke 6. The literal ids below rely on that order.
    CZone* z72 = AddZone(p, 72, 3);
    CZone* z60 = AddZone(p, 60, 2);
    // Widens the zone from the single key 60 to 60 .. 71, which is what lets the lookup at key 65
    // find it while key 72 stays with the other zone.
    z60->SetParam(ZoneParam::kTopNote, ParamValue::Int32(71));
    CZone* off = AddZone(p, 50, 1);
    off->SetParam(ZoneParam::kIsEnabled, ParamValue::Bool(false));

    EXPECT_EQ(p.GetZone(z60->GetId()), z60);
    EXPECT_EQ(p.GetZone(999), nullptr);
    EXPECT_EQ(p.GetZoneAtKey(65), z60);
    EXPECT_EQ(p.GetZoneAtKey(50), nullptr); // disabled
    // Unlike the lookup by covered key, the lookup by root key also returns a disabled zone.
    EXPECT_EQ(p.GetZoneByRootKey(50), off);
    EXPECT_EQ(p.GetZoneOfStroke(4), z60);
    EXPECT_EQ(p.GetStroke(4), z60->GetStrokeAt(0));
    EXPECT_EQ(p.GetStroke(77), nullptr);
    EXPECT_EQ(p.GetMedia(1), m1);
    EXPECT_EQ(p.FindMediaByName("/a/One.wav"), m1);
    // Names are matched with regard to case.
    EXPECT_EQ(p.FindMediaByName("/a/one.wav"), nullptr);
    EXPECT_EQ(p.GetNote(60)->GetNo(), 60);
    EXPECT_EQ(p.GetZoneCount(), 3);
    EXPECT_EQ(p.GetEnabledZoneCount(), 2);
    EXPECT_EQ(p.GetStrokeCount(), 6);
    // AddZone enables the first stroke of each zone, here 1, 4 and 6. Stroke 6 sits in the
    // disabled zone and is not counted, which leaves two.
    EXPECT_EQ(p.GetEnabledStrokeCount(), 2);

    // A stroke is playable only while the stroke itself, its zone and its media file are all
    // enabled. Stroke 1 meets all three at first; the following checks take the conditions away
    // one at a time.
    EXPECT_TRUE(p.IsStrokePlayable(1));
    EXPECT_FALSE(p.IsStrokePlayable(2)); // disabled stroke
    EXPECT_FALSE(p.IsStrokePlayable(6)); // disabled zone
    m1->SetParam(AudioFileParam::kIsEnabled, ParamValue::Bool(false));
    EXPECT_FALSE(p.IsStrokePlayable(1));
    p.SetStrokeParam(z72->GetStrokeAt(0), StrokeParam::kFileID, ParamValue::Int32(9));
    EXPECT_FALSE(p.IsStrokePlayable(1)); // no such media file

    // Descending root key after sorting.
    p.SortZones();
    EXPECT_EQ((*p.ZonesBegin())->GetRootKey(), 72);
    EXPECT_EQ(p.GetZones().back()->GetRootKey(), 50);
}

TEST(Project, RecomputeIdCounters)
{
    CProject p("p");
    AddMedia(p, L"a");
    AddMedia(p, L"b");
    AddZone(p, 60, 3);
    AddZone(p, 70, 1);
    // Releasing an object leaves the counters where they were; only RecomputeIdCounters brings
    // them down to the highest id still held. Zone 130 takes stroke 4 with it, so zone 129 with
    // strokes 1 to 3 and media file 1 remain, giving 129, 3 and 1.
    p.ReleaseZone(130);
    p.ReleaseMedia(2);
    p.RecomputeIdCounters();
    EXPECT_EQ(p.GetMediaIdCounter(), 1);
    EXPECT_EQ(p.GetZoneIdCounter(), 129);
    EXPECT_EQ(p.GetStrokeIdCounter(), 3);
    p.ReleaseZone(129);
    p.ReleaseMedia(1);
    p.RecomputeIdCounters();
    EXPECT_EQ(p.GetMediaIdCounter(), 0);
    // With no zone left the counter returns to its starting value of 128, not to 0, so the next
    // zone is numbered 129 again.
    EXPECT_EQ(p.GetZoneIdCounter(), 128);
    EXPECT_EQ(p.GetStrokeIdCounter(), 0);
}

TEST(Project, FindFreeRootKey)
{
    CProject p("p");
    // A zone with 16 strokes counts as full and one with 3 still has room. The zones at 108 and 17
    // are full as well and sit at the two ends of the range that is searched.
    AddZone(p, 60, 16);
    AddZone(p, 61, 16);
    AddZone(p, 62, 3);
    AddZone(p, 108, 16);
    AddZone(p, 17, 16);
    // Mode 0 searches upwards: 60 and 61 are full, 62 has room.
    EXPECT_EQ(p.FindFreeRootKey(60, 0, false), 62);
    // Mode 1 searches downwards: 61 and 60 are full, 59 has no zone.
    EXPECT_EQ(p.FindFreeRootKey(61, 1, false), 59);
    // With the last argument true a key that already has a zone is passed over even if there is
    // room in it, so 62 is skipped for 63.
    EXPECT_EQ(p.FindFreeRootKey(62, 0, true), 63);
    EXPECT_EQ(p.FindFreeRootKey(70, 0, false), 70);
    // Keys 109 and 16 have no zone, yet neither is offered: the search gives up with -1 once it
    // would leave the range. A mode other than 0 or 1 also gives -1.
    EXPECT_EQ(p.FindFreeRootKey(108, 0, false), -1);
    EXPECT_EQ(p.FindFreeRootKey(17, 1, false), -1);
    EXPECT_EQ(p.FindFreeRootKey(60, 2, false), -1);
    EXPECT_EQ(p.FindFreeRootKey(5, 1, true), 5); // the start key is not tested against the limits
}

TEST(Project, ModificationAndCopies)
{
    CProject p("p");
    CMediaFile* m = AddMedia(p, L"a");
    CZone* z = AddZone(p, 60, 2);
    // Building the project marked its parts as modified. Clearing the flag on the project clears
    // theirs too, or the check that follows would fail.
    p.SetModified(false);
    EXPECT_FALSE(p.IsModified());
    const int64_t date = p.GetModifyDate();
    m->SetModifyDate(date + 1000);
    m->SetParam(AudioFileParam::kFullName, ParamValue(L"b"));
    EXPECT_TRUE(p.IsModified());
    EXPECT_EQ(p.GetModifyDate(), date); // media dates are not looked at
    p.SetModified(false);
    z->GetStrokeAt(1)->StoreParam(StrokeParam::kGain, D(2));
    EXPECT_TRUE(p.IsModified());
    EXPECT_EQ(p.GetModifyDate(), z->GetStrokeAt(1)->GetModifyDate());

    p.GetFocus().SetZoneId(z->GetId());
    p.GetFocus().SetStrokeId(2);
    p.GetFocus().Selection(0).push_back(z->GetId());
    p.GetFocus().Commit();
    ProjectTest::CRecordingView view;
    p.AddView(&view);
    // Far above the two stroke ids in use, so the copy shows whether the counter itself was
    // carried over or worked out again from the strokes.
    p.SetStrokeIdCounter(40);
    // The two dates differ from each other and from the current time, so a copy that took a fresh
    // date, or the date of another object, would be noticed.
    p.SetModifyDate(1'500'000'001);
    p.GetStroke(1)->SetModifyDate(1'500'000'002);

    std::unique_ptr<CProject> copy(CProject::Clone(p));
    // The qualified call reads the project's own flag. The plain IsModified also takes in the
    // parts, and a copied zone keeps the flag of its original.
    EXPECT_FALSE(copy->CModifiable::IsModified());
    // Every date stays: an undo state is the project as it was.
    EXPECT_EQ(copy->CModifiable::GetModifyDate(), 1'500'000'001);
    EXPECT_EQ(copy->GetStroke(1)->GetModifyDate(), 1'500'000'002);
    EXPECT_EQ(copy->GetStroke(2)->GetModifyDate(), p.GetStroke(2)->GetModifyDate());
    EXPECT_EQ(copy->GetModifyDate(), p.GetModifyDate());
    EXPECT_EQ(copy->GetStrokeIdCounter(), 40);
    EXPECT_EQ(copy->GetZone(z->GetId())->GetStrokeCount(), 2);
    EXPECT_NE(copy->GetZone(z->GetId()), z);
    EXPECT_TRUE(copy->GetZone(z->GetId())->CModifiable::IsModified() == z->CModifiable::IsModified());
    EXPECT_FALSE(copy->GetStroke(2)->IsModified()); // stroke copies start clean
    EXPECT_EQ(copy->GetFocus().GetZoneId(), z->GetId());
    EXPECT_EQ(copy->GetFocus().Selection(0), std::vector<int>{z->GetId()});
    EXPECT_EQ(copy->GetFocus().GetParams().Value(FocusParam::kStrokeID).AsInt(), 2);
    EXPECT_FALSE(copy->GetInstrument()->IsModified());
    // No views: changes on the copy notify nobody.
    copy->SetInstrumentParam(InstrumentParam::kGain, D(2));
    // Sync events are delivered through the event queue, so an empty list proves something only
    // after the queue has been emptied.
    VeskTest::PumpPendingEvents();
    EXPECT_TRUE(view.syncs.empty());
    EXPECT_EQ(p.GetGain(), 1.0);
}

TEST(Project, MutatorsRecordOnlyRealChanges)
{
    CProject p("p");
    ProjectTest::CRecordingView view;
    p.AddView(&view);
    CZone* z = AddZone(p, 60, 1);
    CStroke* s = z->GetStrokeAt(0);
    {
        // The scope gathers the changes made inside it into one sync event, which is why a single
        // event is expected below.
        CSyncScope scope(&p);
        p.SetInstrumentParam(InstrumentParam::kGain, D(2));
        p.SetInstrumentParam(InstrumentParam::kGain, D(2));                // equal
        p.SetInstrumentParam(InstrumentParam::kEqMidQ0, D(10.5));          // refused
        p.SetInstrumentParam(InstrumentParam::kMacroSpinCtrlVal1, D(2.0)); // recomputes gains
        p.SetStrokeParam(s, StrokeParam::kDetune, ParamValue::Int32(5));
        p.SetStrokeParam(s, StrokeParam::kDetune, ParamValue::Int32(5));
        // A null stroke is ignored and leaves no record.
        p.SetStrokeParam(nullptr, StrokeParam::kDetune, ParamValue::Int32(6));
    }
    VeskTest::PumpPendingEvents();
    ASSERT_EQ(view.syncs.size(), 1u);
    // Seven calls give three records: the repeated values, the refused value and the null stroke
    // add nothing, and neither do the gains recomputed from the macro value.
    EXPECT_EQ(view.syncs[0].GetRecords(),
              (Records{CChangeRecord::InstrumentParam(InstrumentParam::kGain),
                       CChangeRecord::InstrumentParam(InstrumentParam::kMacroSpinCtrlVal1),
                       CChangeRecord::StrokeParam(s->GetGlobalId(), StrokeParam::kDetune)}));
    EXPECT_NEAR(p.GetInstrument()->GetKeyMacroGain(36), 2.0, 1e-12);
    EXPECT_EQ(p.GetGain(), 2.0);
}

TEST(Project, StrokePositionSetter)
{
    // One call of SetStrokePosition on the stroke from PositionedStroke. The field expect lists
    // positions to check afterwards, and recorded the parameter ids in the order they must be
    // reported; that order differs from case to case, as a dragged position may come before the
    // one that was set.
    struct SCase {
        const char* name;
        int id;
        double value;
        bool loopEnabled;
        std::vector<std::pair<int, double>> expect;
        std::vector<int> recorded;
    };
    const SCase cases[] = {
        {"start below begin",
         StrokeParam::kStart,
         -5,
         false,
         {{StrokeParam::kStart, 0}},
         {StrokeParam::kStart}},
        {"start drags secondary and loop start",
         StrokeParam::kStart,
         15000,
         false,
         // Releasing the lock then keeps the secondary start 92 frames after the start.
         {{StrokeParam::kStart, 15000},
          {StrokeParam::kStartSecondary, 15092},
          {StrokeParam::kLoopStart, 15092}},
         {StrokeParam::kStart, StrokeParam::kStartSecondary, StrokeParam::kLoopStart}},
        {"secondary drags loop start when not looping",
         StrokeParam::kStartSecondary,
         20000,
         false,
         {{StrokeParam::kStartSecondary, 20000}, {StrokeParam::kLoopStart, 20000}},
         {StrokeParam::kLoopStart, StrokeParam::kStartSecondary}},
        {"secondary leaves a loop alone",
         StrokeParam::kStartSecondary,
         20000,
         true,
         {{StrokeParam::kStartSecondary, 12000}, {StrokeParam::kLoopStart, 12000}},
         {StrokeParam::kStartSecondary}},
        {"loop start below secondary",
         StrokeParam::kLoopStart,
         1500,
         false,
         {{StrokeParam::kLoopStart, 1500}, {StrokeParam::kStartSecondary, 1500}},
         {StrokeParam::kStartSecondary, StrokeParam::kLoopStart}},
        {"loop length under the cross-fade",
         StrokeParam::kLoopLengthLong,
         1000,
         false,
         {{StrokeParam::kLoopLengthLong, 1000}, {StrokeParam::kLoopXFadeLengthLong, 1000}},
         {StrokeParam::kLoopLengthLong, StrokeParam::kLoopXFadeLengthLong}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CProject p("p");
        CStroke* s = PositionedStroke(p);
        if (c.loopEnabled)
            s->StoreParam(StrokeParam::kLoopEnabled, ParamValue::Bool(true));
        // Attached after the stroke is set up, so the single event below stems from
        // SetStrokePosition alone.
        ProjectTest::CRecordingView view;
        p.AddView(&view);
        p.SetStrokePosition(s, c.id, D(c.value));
        for (auto [id, v] : c.expect)
            EXPECT_EQ(s->GetParam(id).GetNumber(), v) << s->GetParamDescriptor(id).key;
        VeskTest::PumpPendingEvents();
        ASSERT_EQ(view.syncs.size(), 1u);
        Records expected;
        for (int id : c.recorded)
            expected.push_back(CChangeRecord::StrokeParam(s->GetGlobalId(), id));
        EXPECT_EQ(view.syncs[0].GetRecords(), expected);
        // The setter must not leave the stroke locked once it returns.
        EXPECT_FALSE(s->IsEditLocked());
    }
}

TEST(Project, DiffListsTheChangesInOrder)
{
    CProject before("p");
    AddMedia(before, L"a");
    AddMedia(before, L"b");
    CZone* z = AddZone(before, 60, 2);
    AddZone(before, 70, 1);
    std::unique_ptr<CProject> after(CProject::Clone(before));

    CSyncDescriptor d;
    // A leftover filter is set on purpose: Diff has to reset the descriptor it is given, even when
    // the two projects are equal.
    d.SetFilter(kZone, 5);
    before.Diff(*after, d);
    EXPECT_TRUE(d.IsEmpty());
    EXPECT_EQ(d.GetFilter(kZone), kFilterNothing);

    // A zone added in the other project, with its strokes.
    AddZone(*after, 80, 2);
    before.Diff(*after, d);
    EXPECT_EQ(d.GetRecords(), (Records{CChangeRecord(kAdded, kZone, 131), CChangeRecord(kAdded, kStroke, 4),
                                       CChangeRecord(kAdded, kStroke, 5)}));

    // Every kind of difference, in the documented order.
    after->GetFocus().SetZoneId(z->GetId());
    after->GetFocus().Commit();
    after->GetInstrument()->SetParam(InstrumentParam::kDetune, ParamValue::Int32(3));
    after->GetInstrument()->GetPreset().SetParam(PresetParam::kVoiceMode, ParamValue::Int32(1));
    after->GetNote(20)->SetParam(NoteParam::kGain, D(0.5));
    after->ReleaseMedia(1);
    after->GetMedia(2)->SetParam(AudioFileParam::kIsEnabled, ParamValue::Bool(false));
    auto m3 = std::make_unique<CMediaFile>(L"c", 48000);
    m3->SetId(3);
    after->AdoptMedia(std::move(m3));
    CZone* az = after->GetZone(z->GetId());
    az->SetParam(ZoneParam::kZoneMode, ParamValue::Int32(1));
    az->GetStrokeAt(1)->StoreParam(StrokeParam::kGain, D(0.5));
    // The argument is a stroke id, not an index: stroke 1 leaves and stroke 2, changed just above,
    // stays in the zone.
    auto moved = az->ReleaseStroke(1);
    after->GetZone(130)->AdoptStroke(std::move(moved));
    // Stroke 1 goes away together with the zone it was moved to. Diff reports it once, under zone
    // 129 where the first project holds it, and lists only stroke 3 with the removed zone 130.
    after->ReleaseZone(130);
    before.Diff(*after, d);
    EXPECT_EQ(d.GetRecords(), (Records{
                                  CChangeRecord::FocusParam(FocusParam::kZoneID),
                                  CChangeRecord::InstrumentParam(InstrumentParam::kDetune),
                                  CChangeRecord::PresetParam(PresetParam::kVoiceMode),
                                  CChangeRecord::NoteParam(20, NoteParam::kGain),
                                  CChangeRecord(kRemoved, kMedia, 1),
                                  CChangeRecord::MediaParam(2, AudioFileParam::kIsEnabled),
                                  CChangeRecord(kAdded, kMedia, 3),
                                  CChangeRecord::ZoneParam(129, ZoneParam::kZoneMode),
                                  CChangeRecord(kRemoved, kStroke, 1),
                                  CChangeRecord::StrokeParam(2, StrokeParam::kGain),
                                  CChangeRecord(kRemoved, kZone, 130),
                                  CChangeRecord(kRemoved, kStroke, 3),
                                  CChangeRecord(kAdded, kZone, 131),
                                  CChangeRecord(kAdded, kStroke, 4),
                                  CChangeRecord(kAdded, kStroke, 5),
                              }));
    EXPECT_EQ(d.GetLevel(), ESync::kNone);
}
