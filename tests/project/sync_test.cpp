/*
 * Tests the path a change takes from a setter to the views. A setter adds its record to the
 * project's open change, or makes a change of its own when none is open. Scopes nest, and the end
 * of the outermost one queues a single event whose descriptor holds the records. The project hands
 * that descriptor to its views when events are pumped or delivery is requested. System parameters
 * outlive a project, so the fixture puts them back to their defaults and pumps events around each
 * test. The plain tests cover dates, descriptor filters, event cloning and focus values.
 */
#include <gtest/gtest.h>

#include <memory>

#include "project/change_record.h"
#include "project/focus.h"
#include "project/modifiable.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/sync_event.h"
#include "project/sync_scope.h"
#include "project_fixture.h"
#include "test_support.h"
#include "test_view.h"

using namespace Project;
using ProjectTest::CRecordingView;
using ProjectTest::SClockGuard;
using Records = std::vector<CChangeRecord>;

TEST(Modifiable, StampsTheDateOnlyWhenSet)
{
    // Dates are whole seconds taken from the clock's milliseconds with the remainder cut off, not
    // rounded: 1'700'000'123'999 ms gives 1'700'000'123.
    SClockGuard clock(1'700'000'123'999);
    CModifiable m;
    EXPECT_EQ(m.GetModifyDate(), 0);
    EXPECT_FALSE(m.IsModified());
    m.SetModified(false);
    EXPECT_EQ(m.GetModifyDate(), 0);
    m.SetModified(true);
    EXPECT_TRUE(m.IsModified());
    EXPECT_EQ(m.GetModifyDate(), 1'700'000'123);
    // Moving the clock to second 5 would expose a stamp made by the clearing call. The date keeps
    // its earlier value, and a copy takes it along.
    clock.Set(5'000);
    m.SetModified(false);
    EXPECT_FALSE(m.IsModified());
    EXPECT_EQ(m.GetModifyDate(), 1'700'000'123);
    CModifiable copy(m);
    EXPECT_EQ(copy.GetModifyDate(), 1'700'000'123);

    struct SCase {
        int64_t ms, date;
    };
    // The ends of the date range: 999 ms is still second 0, second 2147483646 is the last one
    // stored, and the second after it yields -1. A clock at -1 ms gives -1 as well.
    for (SCase c : {SCase{-1, -1}, SCase{0, 0}, SCase{999, 0}, SCase{2147483646999LL, 2147483646},
                    SCase{2147483647000LL, -1}}) {
        clock.Set(c.ms);
        m.SetModified(true);
        EXPECT_EQ(m.GetModifyDate(), c.date) << c.ms;
    }
}

TEST(SyncDescriptor, FiltersDecideWhatCounts)
{
    // One descriptor is carried through the whole test, so each block starts from the filters and
    // level that the blocks above left behind.
    CSyncDescriptor d;
    EXPECT_EQ(d.GetLevel(), ESync::kNone);
    EXPECT_EQ(d.GetLevelName(), "ESync::kNone");
    d.AddRecord(CChangeRecord::ZoneParam(130, ZoneParam::kRootKey));
    d.AddRecord(CChangeRecord::InstrumentParam(InstrumentParam::kGain));
    d.AddRecord(CChangeRecord(kAdded, kStroke, 7));

    // Instrument records count at once; zone records only once the filter admits them.
    EXPECT_TRUE(d.IsInstrumentParamChanged(InstrumentParam::kGain));
    EXPECT_FALSE(d.IsInstrumentParamChanged(InstrumentParam::kDetune));
    EXPECT_FALSE(d.IsZoneParamChanged(ZoneParam::kRootKey));
    EXPECT_FALSE(d.WasAdded(kStroke));
    // A filter holding an object id admits only records of that object: 131 does not let the
    // record of zone 130 through, 130 does.
    d.SetFilter(kZone, 131);
    EXPECT_FALSE(d.IsZoneParamChanged(ZoneParam::kRootKey));
    d.SetFilter(kZone, 130);
    EXPECT_TRUE(d.IsZoneParamChanged(ZoneParam::kRootKey));
    // This replaces the id 130 with a filter that admits a record of any zone. The parameter must
    // still match, so kTopNote, which has no record, stays unchanged.
    d.MarkSomeChanged(kZone);
    EXPECT_EQ(d.GetFilter(kZone), kFilterAnyRecord);
    EXPECT_TRUE(d.IsZoneParamChanged(ZoneParam::kRootKey));
    EXPECT_FALSE(d.IsZoneParamChanged(ZoneParam::kTopNote));
    d.MarkSomeChanged(kStroke);
    EXPECT_TRUE(d.WasAdded(kStroke));
    // An object record never answers a parameter query.
    EXPECT_FALSE(d.IsStrokeParamChanged(0));
    // The kind of change has to match too: the stroke record says added, so it does not answer a
    // query for removed strokes.
    EXPECT_FALSE(d.WasRemoved(kStroke));

    // -3 counts even without records; level kAll makes every parameter query true.
    d.MarkAllChanged(kZone);
    EXPECT_TRUE(d.WasAdded(kZone));
    // The weaker mark must not undo the stronger one: after MarkAllChanged the filter stays at
    // kFilterAllChanged.
    d.MarkSomeChanged(kZone);
    EXPECT_EQ(d.GetFilter(kZone), kFilterAllChanged);
    d.ClearFilter(kZone);
    EXPECT_FALSE(d.WasParamChanged(kZone));
    // Levels only go up. Raising to kGraph after kAll leaves kAll in place, so the order of the
    // two calls does not matter.
    d.RaiseLevel(ESync::kAll);
    d.RaiseLevel(ESync::kGraph);
    EXPECT_TRUE(d.IsAllLevel());
    EXPECT_TRUE(d.IsZoneParamChanged(ZoneParam::kTopNote));
    // Level kAll answers parameter queries only. For added objects the filter still decides, and
    // the zone filter was cleared above.
    EXPECT_FALSE(d.WasAdded(kZone));
    EXPECT_EQ(d.GetLevelName(), "ESync::kAll");

    // Assignment keeps the target's filters; copying copies them.
    CSyncDescriptor target;
    // The media filter of the target survives the assignment, and the stroke filter of the source
    // does not come across, while the records do. Code that needs the filters as well has to
    // copy-construct.
    target.SetFilter(kMedia, 9);
    target = d;
    EXPECT_EQ(target.GetFilter(kMedia), 9);
    EXPECT_EQ(target.GetFilter(kStroke), kFilterNothing);
    EXPECT_EQ(target.GetRecords(), d.GetRecords());
    CSyncDescriptor copy(d);
    EXPECT_EQ(copy.GetFilter(kStroke), kFilterAnyRecord);

    // Focus ids become filters for exactly the focused objects. An id of -1 means nothing is in
    // focus and turns into kFilterNothing, so records of that type are left out.
    CFocusIds ids;
    ids.zoneId = 130;
    ids.strokeId = 7;
    ids.noteNumber = 60;
    ids.mediaId = -1;
    copy.SetFocusFilters(ids);
    EXPECT_EQ(copy.GetFilter(kZone), 130);
    EXPECT_EQ(copy.GetFilter(kStroke), 7);
    EXPECT_EQ(copy.GetFilter(kNote), 60);
    EXPECT_EQ(copy.GetFilter(kMedia), kFilterNothing);
    copy.MarkEverythingChanged();
    for (int t = 0; t < kObjectTypeCount; ++t)
        EXPECT_EQ(copy.GetFilter(static_cast<EObjectType>(t)), kFilterAllChanged);
    // IsEmpty looks at the records alone: it is true here although the level is kAll and every
    // filter is set.
    copy.ClearRecords();
    EXPECT_TRUE(copy.IsEmpty());
}

TEST(SyncEvent, CloneIsDeep)
{
    // Queued wxWidgets events are delivered as clones, so a clone must own its data. The record
    // added after the event was built shows that the event took a copy: it still has one record,
    // not two. The filter comes along, unlike with assignment.
    CProject project("x");
    CSyncDescriptor d(ESync::kGraph);
    d.AddRecord(CChangeRecord::SystemParam(1));
    d.SetFilter(kZone, 5);
    CSyncEvent event(&project, d);
    d.AddRecord(CChangeRecord::SystemParam(2));
    // wxEvent::Clone returns a heap object that belongs to the caller, hence the unique_ptr.
    std::unique_ptr<wxEvent> clone(event.Clone());
    auto* sync = dynamic_cast<CSyncEvent*>(clone.get());
    ASSERT_NE(sync, nullptr);
    EXPECT_EQ(sync->GetEventType(), EVT_SYNC);
    EXPECT_EQ(sync->GetSender(), &project);
    EXPECT_EQ(sync->GetLevel(), ESync::kGraph);
    EXPECT_EQ(sync->GetDescriptor().GetRecords().size(), 1u);
    EXPECT_EQ(sync->GetDescriptor().GetFilter(kZone), 5);
    EXPECT_NE(&sync->GetDescriptor(), &event.GetDescriptor());
}

// Gives each test a project with one recording view attached. System parameters are written for
// real, so values set by a test stay in force until TearDown resets them.
class ProjectSync : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Events left over from earlier tests are used up before the view is attached, so the
        // counts in view.syncs start from zero.
        VeskTest::PumpPendingEvents();
        project = std::make_unique<CProject>("Instrument");
        project->AddView(&view);
    }
    void TearDown() override
    {
        // Leave the shared system state as the tests found it.
        CSystem_Reset();
    }
    // Writes every system parameter back to its default through a throwaway project, which works
    // because the state is shared, and also after a test has destroyed the fixture's own project.
    // Without the reset a later test could set a value that is already in place, which records
    // nothing and sends no event.
    static void CSystem_Reset()
    {
        for (uint32_t slot = 0; slot < SystemParamTable().GetCount(); ++slot) {
            const ParamDescriptor& d = SystemParamTable().GetDescriptors()[slot];
            CProject p("reset");
            p.SetSystemParam(d.id, d.defaultValue);
        }
        VeskTest::PumpPendingEvents();
    }

    // Held by pointer so that a test can destroy the project early while the view lives on to be
    // inspected.
    std::unique_ptr<CProject> project;
    CRecordingView view;
};

TEST_F(ProjectSync, NestedScopesEndInOneQueuedEvent)
{
    {
        CSyncScope outer(project.get());
        project->SetSystemParam(SystemParam::kTabFocus, ParamValue::Int32(3));
        {
            CSyncScope inner(project.get());
            project->SetSystemParam(SystemParam::kLoopTrim, ParamValue::Bool(true));
        }
        // The end of the inner scope does not close the change; only the end of the outer one
        // does.
        EXPECT_TRUE(project->IsChangeOpen());
    }
    EXPECT_TRUE(view.syncs.empty()); // queued, not yet delivered
    VeskTest::PumpPendingEvents();
    ASSERT_EQ(view.syncs.size(), 1u);
    EXPECT_EQ(view.syncs[0].GetRecords(), (Records{CChangeRecord::SystemParam(SystemParam::kTabFocus),
                                                   CChangeRecord::SystemParam(SystemParam::kLoopTrim)}));
    EXPECT_EQ(view.lastProject, project.get());
    EXPECT_TRUE(view.syncs[0].IsSystemParamChanged(SystemParam::kTabFocus));
}

TEST_F(ProjectSync, DeliverNowFromAnInnerScopeHoldsForTheWholeChange)
{
    {
        // The second argument asks for delivery at the end of the change. The outer scope passes 0
        // and the inner one 1, and the inner request is remembered until the outermost scope
        // closes.
        CSyncScope outer(project.get(), 0);
        {
            CSyncScope inner(project.get(), 1);
            project->SetSystemParam(SystemParam::kTabFocus, ParamValue::Int32(4));
        }
        EXPECT_TRUE(view.syncs.empty());
    }
    EXPECT_EQ(view.syncs.size(), 1u); // processed on the spot
    // The next change starts with the flag cleared again.
    project->SetSystemParam(SystemParam::kTabFocus, ParamValue::Int32(5));
    EXPECT_EQ(view.syncs.size(), 1u);
    VeskTest::PumpPendingEvents();
    EXPECT_EQ(view.syncs.size(), 2u);
}

// The changes queued so far are delivered on request, in the order they
// were made, with one that a delivery queues; with none queued nothing is.
TEST_F(ProjectSync, QueuedSyncsAreDeliveredInOrderOnRequest)
{
    project->DeliverQueuedSyncs();
    EXPECT_TRUE(view.syncs.empty());

    // A view that makes a change of its own when it hears of the first.
    struct CAnswering : Project::IView {
        void OnSync(CProject* p, const CSyncDescriptor& d) override
        {
            // Answers the first sync only, since its own change comes back to it as another sync.
            if (heard++ == 0)
                p->SetSystemParam(SystemParam::kLoopTrim, ParamValue::Bool(true));
        }
        void OnProjectOpened(CProject*) override {}
        void OnProjectClosed(CProject*) override {}
        int heard = 0;
    } answering;
    project->AddView(&answering);
    project->SetSystemParam(SystemParam::kTabFocus, ParamValue::Int32(3));
    project->SetSystemParam(SystemParam::kInstHiNote, ParamValue::Int32(72));
    EXPECT_TRUE(view.syncs.empty());
    project->DeliverQueuedSyncs();
    // The answer is made while the first change is being delivered, but it queues behind the
    // second: kTabFocus, kInstHiNote, then kLoopTrim.
    ASSERT_EQ(view.syncs.size(), 3u);
    EXPECT_TRUE(view.syncs[0].IsSystemParamChanged(SystemParam::kTabFocus));
    EXPECT_TRUE(view.syncs[1].IsSystemParamChanged(SystemParam::kInstHiNote));
    EXPECT_TRUE(view.syncs[2].IsSystemParamChanged(SystemParam::kLoopTrim));
    // Delivery on request takes the events off the queue, so pumping afterwards must not deliver
    // them a second time.
    VeskTest::PumpPendingEvents();
    EXPECT_EQ(view.syncs.size(), 3u);
    // The answering view ends with this test body while the project lives on in the fixture, so it
    // has to be removed first.
    project->RemoveView(&answering);
}

TEST_F(ProjectSync, ChangesThatRecordNothingSendNothing)
{
    {
        CSyncScope scope(project.get());
    }
    project->SetSystemParam(SystemParam::kTabFocus, ParamValue::Int32(0));  // equal to the default
    project->SetSystemParam(SystemParam::kTabFocus, ParamValue::Int32(11)); // refused
    project->SetSystemParam(SystemParam::kInstHiNote, ParamValue::Int32(60));
    project->AddChange(CChangeRecord::SystemParam(1)); // outside any change: dropped
    VeskTest::PumpPendingEvents();
    EXPECT_TRUE(view.syncs.empty());

    // A refresh is sent although it carries no records, because its level is the message. Two
    // calls give two events; they are not merged into one of the higher level.
    project->RefreshGraph();
    project->RefreshAll();
    VeskTest::PumpPendingEvents();
    ASSERT_EQ(view.syncs.size(), 2u);
    EXPECT_TRUE(view.syncs[0].IsGraphLevel());
    EXPECT_TRUE(view.syncs[0].IsEmpty());
    EXPECT_TRUE(view.syncs[1].IsAllLevel());
}

TEST_F(ProjectSync, SystemStateIsSharedAndTogglesRecordEachTime)
{
    CProject other("other");
    // 0.5 has an exact float value, so the comparison with a double below needs no tolerance.
    other.SetSystemParam(SystemParam::kVolume, ParamValue::Float(0.5f));
    EXPECT_EQ(project->GetSystemParam(SystemParam::kVolume).GetNumber(), 0.5);
    // The current value is read first, so the test does not depend on the default. Outside a scope
    // each call is a change of its own, and two syncs arrive although the value ends where it
    // began.
    const bool first = project->GetSystemParam(SystemParam::kPlayKbd).AsBool();
    project->SetSystemParam(SystemParam::kPlayKbd, ParamValue::Bool(!first));
    project->SetSystemParam(SystemParam::kPlayKbd, ParamValue::Bool(first));
    EXPECT_EQ(project->GetSystemParam(SystemParam::kPlayKbd).AsBool(), first);
    VeskTest::PumpPendingEvents();
    ASSERT_EQ(view.syncs.size(), 2u);
    EXPECT_EQ(view.syncs[1].GetRecords(), Records{CChangeRecord::SystemParam(SystemParam::kPlayKbd)});
}

TEST_F(ProjectSync, OpenedAndClosedAndPostSync)
{
    CRecordingView second;
    project->AddView(&second);
    // The views hear of the opening during the call itself, while the sync at level kAll that goes
    // with it waits in the queue.
    project->NotifyProjectOpened();
    EXPECT_EQ(view.opened, 1);
    EXPECT_EQ(second.opened, 1);
    VeskTest::PumpPendingEvents();
    ASSERT_EQ(view.syncs.size(), 1u);
    EXPECT_TRUE(view.syncs[0].IsAllLevel());
    EXPECT_EQ(second.syncs.size(), 1u);

    project->NotifyProjectClosed();
    EXPECT_EQ(view.closed, 1);
    EXPECT_TRUE(project->RemoveView(&second));
    EXPECT_FALSE(project->RemoveView(&second));

    // Only the records of a posted descriptor travel. The total of two syncs also shows that
    // closing the project queued none.
    CSyncDescriptor d;
    d.SetFilter(kZone, kFilterAllChanged);
    d.AddRecord(CChangeRecord(kRemoved, kZone, 129));
    project->PostSync(d);
    VeskTest::PumpPendingEvents();
    ASSERT_EQ(view.syncs.size(), 2u);
    EXPECT_EQ(view.syncs[1].GetRecords(), d.GetRecords());
    EXPECT_EQ(view.syncs[1].GetFilter(kZone), kFilterNothing); // filters are fresh
}

TEST_F(ProjectSync, PostSyncInsideAnOpenChangeKeepsEarlierRecords)
{
    CSyncDescriptor d;
    d.AddRecord(CChangeRecord(kAdded, kMedia, 3));
    {
        // A sync posted while a change is open joins that change: its records are appended after
        // the earlier ones and one event carries both.
        CSyncScope scope(project.get());
        project->SetSystemParam(SystemParam::kTabFocus, ParamValue::Int32(2));
        project->PostSync(d);
    }
    VeskTest::PumpPendingEvents();
    ASSERT_EQ(view.syncs.size(), 1u);
    EXPECT_EQ(view.syncs[0].GetRecords(), (Records{CChangeRecord::SystemParam(SystemParam::kTabFocus),
                                                   CChangeRecord(kAdded, kMedia, 3)}));
}

TEST_F(ProjectSync, EventsOfAnotherSenderAreIgnored)
{
    CProject other("other");
    // Level kAll makes this a sync that would certainly be passed on if the sender were not
    // compared.
    CSyncDescriptor d(ESync::kAll);
    CSyncEvent event(&other, d);
    project->ProcessEvent(event);
    EXPECT_TRUE(view.syncs.empty());
}

TEST_F(ProjectSync, DestroyingTheProjectDisarmsItsOpenScopes)
{
    auto scope = std::make_unique<CSyncScope>(project.get());
    project->SetSystemParam(SystemParam::kTabFocus, ParamValue::Int32(6));
    // The count covers open scopes in general, so it is compared with its earlier value rather
    // than with a fixed number.
    const int open = CSyncScope::GetOpenScopeCount();
    project.reset(); // queued events and the project go away
    EXPECT_TRUE(scope->IsCancelled());
    scope.reset(); // must not call into the destroyed project
    EXPECT_EQ(CSyncScope::GetOpenScopeCount(), open - 1);
    VeskTest::PumpPendingEvents();
    EXPECT_TRUE(view.syncs.empty());
}

TEST_F(ProjectSync, UnmatchedEndChangeIsHarmless)
{
    // Without an open change this call must leave the nesting count untouched, so that the next
    // change opens, closes and sends its one event as usual.
    project->EndChange(0);
    EXPECT_FALSE(project->IsChangeOpen());
    project->SetSystemParam(SystemParam::kTabFocus, ParamValue::Int32(7));
    VeskTest::PumpPendingEvents();
    EXPECT_EQ(view.syncs.size(), 1u);
}

TEST(FocusRecord, CommitReportsChangedValues)
{
    // Commit returns a bit mask of what differs from the last commit and then takes the present
    // values as the new base. Zone and stroke together give 3, the selection 16, note and media
    // together 12; a repeated call gives 0.
    CFocus focus(nullptr);
    EXPECT_EQ(focus.Commit(), 0u);
    focus.SetZoneId(130);
    focus.SetStrokeId(4);
    EXPECT_EQ(focus.Commit(), 3u);
    EXPECT_EQ(focus.Commit(), 0u);
    focus.AdvanceSelectionCounter();
    focus.Selection(0).push_back(130);
    EXPECT_EQ(focus.Commit(), 16u);
    focus.SetNoteNumber(60);
    focus.SetMediaId(2);
    EXPECT_EQ(focus.Commit(), 12u);

    CFocusIds ids;
    focus.CopyOut(ids);
    CFocus other(nullptr);
    other.CopyIn(ids);
    EXPECT_EQ(other.GetParams().Value(FocusParam::kZoneID).AsInt(), 130);
    EXPECT_EQ(other.GetParams().Value(FocusParam::kStrokeID).AsInt(), 4);
    EXPECT_EQ(other.GetParams().Value(FocusParam::kNoteID).AsInt(), 60);
    EXPECT_EQ(other.GetParams().Value(FocusParam::kMediaID).AsInt(), 2);
    // The selected ids are carried over, but the kSelection value of the receiving focus stays 0.
    // Values copied in count as committed, so the next Commit reports nothing.
    EXPECT_EQ(other.GetParams().Value(FocusParam::kSelection).AsInt(), 0);
    EXPECT_EQ(other.Selection(0), std::vector<int>{130});
    EXPECT_EQ(other.Commit(), 0u);
}
