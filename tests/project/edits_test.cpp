/*
 * Runs edits on an in-memory project and checks what they leave behind: strokes, zones, key
 * ranges, media files and ids. The fixture hooks two recorders to the project, a manager that
 * notes added and removed ids at once and a view that collects sync events when the pending ones
 * are pumped. Most tests build a small keyboard with Create, make an edit, then read the project
 * back through its getters. Tests that count events drain the earlier ones first, so that the
 * count belongs to the edit alone. Stroke ids start at 1 for a fresh project, and several tests
 * rely on that numbering.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>

#include "project/change_record.h"
#include "project/param_tables.h"
#include "project/proj_man.h"
#include "project/project.h"
#include "project/sync_scope.h"
#include "project_fixture.h"
#include "test_support.h"
#include "test_view.h"

using namespace Project;
using ProjectTest::AddZone;
using Ids = std::vector<int>;

namespace {

// Keeps ids in the order the project reports them, so tests can check the order of removals as
// well as their number.
class CRecordingManager : public IProjMan {
public:
    void OnMediaAdded(int id) override { media.push_back(id); }
    void OnStrokeAdded(int id) override { added.push_back(id); }
    void OnStrokeRemoved(int id) override { removed.push_back(id); }
    Ids media, added, removed;
};

// Gives each test its own project with one media file of 48000 frames, already connected to the
// recorders.
class EditsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Events left pending from before are delivered now, while the view is not yet attached,
        // so they cannot show up in its counts.
        VeskTest::PumpPendingEvents();
        p.SetProjMan(&manager);
        p.AddView(&view);
        // Added after the manager and the view are attached, so the manager records this id and a
        // sync event is left pending. Tests that count events must drain it first.
        media = p.AddMediaFile(CMediaFile(L"/m/a.wav", 48000));
    }
    // A whole-file stroke of 48000 frames on a key.
    int Create(int key, float strength = 1.0f, bool exact = false, int direction = 0, bool keep = false)
    {
        // The -1 arguments leave start, stop and loop values to the project's defaults. The last
        // three arguments control placement when the wanted key cannot take the stroke.
        return p.CreateStroke(media, strength, key, 0, 0, 48000, -1, -1, false, -1, -1, exact, direction,
                              keep);
    }
    // Reads integer and fractional parameters alike as a double, so one helper serves both. The
    // stroke must exist, as the pointer is not checked.
    double Num(int strokeId, int id) { return p.GetStroke(strokeId)->GetParam(id).GetNumber(); }
    bool Enabled(int strokeId) { return p.GetStroke(strokeId)->GetParam(StrokeParam::kIsEnabled).AsBool(); }
    // Delivers what is pending, returns how many sync events the view got since it was last
    // cleared, and clears it. A second call with no edit between gives 0.
    size_t Events()
    {
        VeskTest::PumpPendingEvents();
        const size_t n = view.syncs.size();
        view.syncs.clear();
        return n;
    }

    CProject p{"p"};
    CRecordingManager manager;
    ProjectTest::CRecordingView view;
    int media = -1;
};

} // namespace

TEST_F(EditsTest, CreateStrokeFromAWholeFile)
{
    // Discards the event from the media file added in SetUp, which would otherwise be counted with
    // the creation.
    Events();
    const int id = Create(60);
    ASSERT_EQ(id, 1);
    EXPECT_EQ(p.GetAddStatus(), kAddOk);
    EXPECT_EQ(Events(), 1u); // one sync event for the whole creation
    EXPECT_EQ(Num(id, StrokeParam::kStart), 0);
    EXPECT_EQ(Num(id, StrokeParam::kStartSecondary), 9000);
    // The default loop is the last quarter of the file: it starts at 36000 and runs 12000 frames
    // to the stop at 48000. The crossfade is 15 percent of the loop length, 1800 frames.
    EXPECT_EQ(Num(id, StrokeParam::kLoopStart), 36000);
    EXPECT_EQ(Num(id, StrokeParam::kLoopLengthLong), 12000);
    EXPECT_EQ(Num(id, StrokeParam::kLoopXFadeLengthLong), 1800);
    EXPECT_EQ(Num(id, StrokeParam::kStop), 48000);
    EXPECT_EQ(Num(id, StrokeParam::kLoopDecay), 20);
    EXPECT_TRUE(Enabled(id)); // the only stroke of a new zone
    const CZone* zone = p.GetZoneOfStroke(id);
    EXPECT_EQ(zone->GetRootKey(), 60);
    EXPECT_TRUE(zone->IsEnabled());
    EXPECT_EQ(manager.added, Ids{id});
    EXPECT_EQ(p.GetFocusedStrokeId(), id);

    // A second stroke on the key joins the existing zone but comes in disabled, because the zone
    // already has its enabled stroke.
    const int second = Create(60);
    EXPECT_FALSE(Enabled(second));
    EXPECT_EQ(p.GetZoneOfStroke(second), zone);

    // Loop values given with the loop off: the length runs from the loop start to the stop.
    const int looped =
        p.CreateStroke(media, 1.0f, 70, 0, 0, 48000, 100, 40000, false, 30000, 5000, false, 0, false);
    EXPECT_EQ(Num(looped, StrokeParam::kLoopStart), 30000);
    // The 5000 passed as loop length is not used: 40000 - 30000 gives 10000, and the crossfade
    // follows that result with 15 percent, 1500.
    EXPECT_EQ(Num(looped, StrokeParam::kLoopLengthLong), 10000);
    EXPECT_EQ(Num(looped, StrokeParam::kLoopXFadeLengthLong), 1500);
}

TEST_F(EditsTest, StrengthsAndTheirStatistics)
{
    struct SCase {
        float level;
        int strength;
    };
    // Strength is stored in thousandths of a decibel, 20000 * log10(level): a level of 10 gives
    // 20000 and 0.5 gives -6020. Zero, negative and NaN levels have no usable logarithm and take
    // the smallest 32-bit value.
    const SCase cases[] = {{1.0f, 0},
                           {10.0f, 20000},
                           {0.5f, -6020},
                           {0.0f, std::numeric_limits<int32_t>::min()},
                           {-1.0f, std::numeric_limits<int32_t>::min()},
                           {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<int32_t>::min()}};
    // Every level goes to a key of its own, so no case depends on the strokes made before it.
    int key = 30;
    for (const SCase& c : cases) {
        const int id = Create(key++, c.level);
        ASSERT_NE(id, -1);
        EXPECT_EQ(p.GetStroke(id)->GetParam(StrokeParam::kStrength).AsInt(), c.strength) << c.level;
    }
    EXPECT_EQ(p.GetMaxStrength(), 20000);
    // The smallest value counts in the statistics like any other strength, so one silent stroke
    // sets the minimum.
    EXPECT_EQ(p.GetMinStrength(), std::numeric_limits<int32_t>::min());
}

TEST_F(EditsTest, CreateStrokeStatusTable)
{
    // Keys 16 and 109 lie just outside the range that takes strokes. The status must be read right
    // after the call, since the next creation replaces it.
    EXPECT_EQ(Create(16), -1);
    EXPECT_EQ(p.GetAddStatus(), kAddNoKey);
    EXPECT_EQ(Create(109), -1);
    EXPECT_EQ(p.GetAddStatus(), kAddNoKey);
    EXPECT_EQ(p.CreateStroke(99, 1.0f, 60, 0, 0, 100, -1, -1, false, -1, -1, false, 0, false), -1);
    EXPECT_EQ(p.GetAddStatus(), kAddNoMedia);

    // Key 126 is accepted although it is above 109, but its stroke stays disabled and unplayable,
    // even as the first in an enabled zone.
    const int parked = Create(126);
    ASSERT_NE(parked, -1);
    EXPECT_FALSE(Enabled(parked));
    EXPECT_TRUE(p.GetZoneByRootKey(126)->IsEnabled());
    EXPECT_FALSE(p.IsStrokePlayable(parked));

    // Sixteen strokes fill a zone. The next one, with no placement limits, moves on to key 41 and
    // still reports success.
    for (int i = 0; i < 16; ++i)
        ASSERT_NE(Create(40), -1);
    EXPECT_EQ(p.GetZoneByRootKey(40)->GetStrokeCount(), 16);
    const int moved = Create(40);
    EXPECT_EQ(p.GetAddStatus(), kAddOk);
    EXPECT_EQ(p.GetZoneOfStroke(moved)->GetRootKey(), 41);
    // With keep or exact set, a full zone makes the creation fail instead of trying another key.
    // An unknown direction is reported as a missing key, not as a failed placement.
    EXPECT_EQ(Create(40, 1.0f, false, 0, true), -1);
    EXPECT_EQ(p.GetAddStatus(), kAddNotPlaced);
    EXPECT_EQ(Create(40, 1.0f, true), -1);
    EXPECT_EQ(p.GetAddStatus(), kAddNotPlaced);
    EXPECT_EQ(Create(40, 1.0f, false, 5), -1);
    EXPECT_EQ(p.GetAddStatus(), kAddNoKey);
}

TEST_F(EditsTest, MovingStrokes)
{
    const int a = Create(60);
    // A setting other than the default marks the zone: a zone that was removed and built again
    // would lose it.
    p.GetZoneByRootKey(60)->SetParam(ZoneParam::kZoneMode, ParamValue::Int32(1));
    const int zoneId = p.GetZoneByRootKey(60)->GetId();

    // The only stroke onto its own key: nothing changes, the zone keeps its settings.
    EXPECT_TRUE(p.MoveStrokeToKey(a, 60, false));
    ASSERT_NE(p.GetStroke(a), nullptr);
    EXPECT_EQ(p.GetZoneOfStroke(a)->GetId(), zoneId);
    EXPECT_EQ(p.GetZoneOfStroke(a)->GetParam(ZoneParam::kZoneMode).AsInt(), 1);

    // The only stroke to a free key: the whole zone moves, the id stays.
    EXPECT_TRUE(p.MoveStrokeToKey(a, 64, false));
    EXPECT_EQ(p.GetZoneOfStroke(a)->GetRootKey(), 64);
    EXPECT_EQ(p.GetZoneOfStroke(a)->GetId(), zoneId);

    // One of two strokes: a new zone and a new id; the old zone keeps an enabled stroke.
    const int b = Create(64);
    // Stroke a was the enabled one, so its leaving forces the zone at 64 to enable b. The moved
    // stroke is a new object under a new id, so pointers and ids held for a are stale after this.
    EXPECT_TRUE(p.MoveStrokeToKey(a, 70, false));
    EXPECT_EQ(p.GetStroke(a), nullptr);
    const CStroke* moved = p.GetFirstStrokeAtKey(70);
    ASSERT_NE(moved, nullptr);
    EXPECT_GT(moved->GetGlobalId(), b);
    EXPECT_TRUE(Enabled(b));
    EXPECT_TRUE(moved->GetParam(StrokeParam::kIsEnabled).AsBool());
    // Only the split reports a removal. The earlier moves of the whole zone kept the stroke and
    // its id.
    EXPECT_EQ(manager.removed, Ids{a});

    // A full target zone refuses.
    for (int i = 0; i < 15; ++i)
        Create(80);
    const int c = Create(80);
    EXPECT_EQ(p.GetZoneByRootKey(80)->GetStrokeCount(), 16);
    // A refused move must leave the source as it was: b still exists and its zone at 64 still
    // holds one stroke.
    EXPECT_FALSE(p.MoveStrokeToKey(b, 80, false));
    EXPECT_NE(p.GetStroke(b), nullptr);
    EXPECT_FALSE(p.MoveStrokeToKey(999, 50, false));
    EXPECT_EQ(p.InsertStroke(129, *p.GetStroke(b), false), -1); // no zone can sit there
    EXPECT_EQ(p.GetZoneByRootKey(64)->GetStrokeCount(), 1);
    EXPECT_TRUE(p.DuplicateStroke(b, 50, false));
    EXPECT_FALSE(p.DuplicateStroke(c, 80, false));
}

TEST_F(EditsTest, EveryEditEndsInOneSyncEvent)
{
    const int a = Create(60);
    const int b = Create(60);
    // Drops the events of the setup, so the first step starts from zero.
    Events();
    struct SStep {
        const char* name;
        std::function<void()> edit;
    };
    // The steps share one project and build on each other. The duplicate at 80 moves to 84 and is
    // transposed down to 82, which is why the later removal names key 82. Changing the order or a
    // key breaks the steps after it.
    const SStep steps[] = {
        {"move stroke", [&] { p.MoveStrokeToKey(b, 70, false); }},
        {"duplicate", [&] { p.DuplicateStroke(a, 80, false); }},
        {"move zone", [&] { p.MoveZoneToKey(80, 84, 0, false, false); }},
        {"transpose", [&] { p.TransposeZones(-2, -1); }},
        {"remove stroke", [&] { p.RemoveStroke(a, 0); }},
        {"remove zone", [&] { p.RemoveZone(82, 0, 0, false); }},
        {"add media", [&] { p.AddMediaFile(CMediaFile(L"/x.wav", 44100)); }},
        {"remove media", [&] { p.RemoveMediaFile(media); }},
    };
    for (const SStep& step : steps) {
        step.edit();
        EXPECT_EQ(Events(), 1u) << step.name;
    }
}

TEST_F(EditsTest, RemovingTheLastStrokeRemovesTheZone)
{
    const int a = Create(48);
    const int b = Create(60);
    const int c = Create(72);
    (void)a;
    (void)c;
    const int low = p.GetZoneByRootKey(48)->GetTopKey();
    const int high = p.GetZoneByRootKey(72)->GetBottomKey();
    // The three zones touch before the removal, which is the condition for the neighbours to grow
    // into the gap.
    EXPECT_EQ(low + 1, p.GetZoneByRootKey(60)->GetBottomKey());
    EXPECT_EQ(high - 1, p.GetZoneByRootKey(60)->GetTopKey());
    EXPECT_TRUE(p.RemoveStroke(b, 0));
    EXPECT_EQ(p.GetZoneByRootKey(60), nullptr);
    // The touching neighbours take the keys between them.
    EXPECT_EQ(p.GetZoneByRootKey(48)->GetTopKey() + 1, p.GetZoneByRootKey(72)->GetBottomKey());
    // The id is gone, so the second call fails, and the manager hears of the removal just once.
    EXPECT_FALSE(p.RemoveStroke(b, 0));
    EXPECT_EQ(manager.removed, Ids{b});
}

// Project files can hold two zones on one key (older files even give them
// the same id): the zone that loses its last stroke is the one that goes,
// whichever of the two a lookup by key finds first.
TEST_F(EditsTest, RemovingTheLastStrokeRemovesThatStrokesOwnZone)
{
    for (int removeSecond : {0, 1}) {
        SCOPED_TRACE(removeSecond);
        CProject q("q");
        CZone* first = AddZone(q, 60, 1, media);
        CZone* second = AddZone(q, 60, 1, media);
        // With key and id both equal, only the stroke's own zone tells the two apart.
        second->SetId(first->GetId());
        const int a = first->GetStrokes()[0]->GetGlobalId();
        const int b = second->GetStrokes()[0]->GetGlobalId();
        const int removed = removeSecond ? b : a;
        const int kept = removeSecond ? a : b;
        const CZone* keptZone = removeSecond ? first : second;
        EXPECT_TRUE(q.RemoveStroke(removed, 0));
        ASSERT_EQ(q.GetZones().size(), 1u);
        // Compares addresses, because key and id would match for either zone.
        EXPECT_EQ(q.GetZones()[0].get(), keptZone);
        ASSERT_NE(q.GetStroke(kept), nullptr);
        EXPECT_EQ(q.GetStroke(removed), nullptr);
        EXPECT_EQ(q.GetStrokeCount(), 1);
    }
}

TEST_F(EditsTest, EnablingStrokes)
{
    const int a = Create(60);
    const int b = Create(60);
    // Stroke b came in disabled, so switching off a leaves no enabled stroke, and the zone goes
    // off with it.
    p.SetStrokeEnabled(a, false);
    EXPECT_FALSE(p.GetZoneByRootKey(60)->IsEnabled());
    p.SetMediaEnabled(media, false);
    // Enabling a stroke also switches on what it depends on, here both its zone and its media
    // file.
    p.SetStrokeEnabled(b, true);
    EXPECT_TRUE(Enabled(b));
    EXPECT_TRUE(p.GetZoneByRootKey(60)->IsEnabled());
    EXPECT_TRUE(p.GetMedia(media)->GetParam(AudioFileParam::kIsEnabled).AsBool());
    p.SetStrokeEnabled(a, true); // the first in zone order stays the enabled one
    // Both strokes have been asked for by now, but a zone keeps one enabled stroke, so b gives way
    // to a.
    EXPECT_EQ(p.GetZoneByRootKey(60)->GetEnabledStrokeCount(), 1);
    EXPECT_TRUE(Enabled(a));
}

TEST_F(EditsTest, MediaFiles)
{
    EXPECT_EQ(manager.media, Ids{media});
    EXPECT_EQ(p.GetFocusedMediaId(), media);
    EXPECT_EQ(p.AddMediaFile(CMediaFile(L"/m/a.wav", 48000)), -1);
    EXPECT_EQ(p.GetMediaCount(), 1);
    // Paths are compared by case, so this is a different file. It gets id 2, which shows that the
    // refused duplicate used up no id.
    const int upper = p.AddMediaFile(CMediaFile(L"/m/A.wav", 48000));
    EXPECT_EQ(upper, 2);
    p.AddMediaFile(CMediaFile(L"/n/b.wav", 48000));
    std::vector<wxString> folders;
    EXPECT_EQ(p.GetMediaFolders(folders), 2);
    EXPECT_EQ(folders, (std::vector<wxString>{"/m", "/n"}));

    Events();
    p.SetMediaEnabled(media, true); // unchanged, still recorded
    VeskTest::PumpPendingEvents();
    ASSERT_EQ(view.syncs.size(), 1u);
    EXPECT_EQ(view.syncs[0].GetRecords(),
              std::vector<CChangeRecord>{CChangeRecord::MediaParam(media, AudioFileParam::kIsEnabled)});
    view.syncs.clear();

    const int s1 = Create(60);
    const int s2 = Create(62);
    // Puts a stroke of the other file beside s2, so that removing the first file empties the zone
    // at 60 but not the one at 62.
    p.CreateStroke(upper, 1.0f, 62, 0, 0, 100, -1, -1, false, -1, -1, false, 0, false);
    manager.removed.clear();
    EXPECT_TRUE(p.RemoveMediaFile(media));
    EXPECT_EQ(p.GetStroke(s1), nullptr);
    EXPECT_EQ(p.GetStroke(s2), nullptr);
    EXPECT_EQ(p.GetZoneByRootKey(60), nullptr);
    EXPECT_NE(p.GetZoneByRootKey(62), nullptr); // still holds a stroke of another file
    EXPECT_EQ(manager.removed, (Ids{s2, s1}));  // zones in list order, highest first
    EXPECT_FALSE(p.RemoveMediaFile(media));
    EXPECT_EQ(p.AddMediaFile(CMediaFile(L"/m/c.wav", 48000)), 4); // ids are not reused
}

TEST_F(EditsTest, NotesAndPresetAlwaysRecord)
{
    Events();
    p.SetNoteParam(126, NoteParam::kGain, ParamValue::Double(0.5));
    // A gain set at 126 is read back from note 17, while the change record below keeps the 126 it
    // was called with.
    EXPECT_EQ(p.GetNote(17)->GetParam(NoteParam::kGain).GetNumber(), 0.5);
    p.SetNoteParam(5, NoteParam::kGain, ParamValue::Double(0.5));      // no such note
    p.SetPresetParam(PresetParam::kOctaveShift, ParamValue::Int32(3)); // refused, recorded
    VeskTest::PumpPendingEvents();
    // Three calls give two events: the missing note 5 records nothing, but the refused octave
    // shift is recorded although the preset still reads 0.
    ASSERT_EQ(view.syncs.size(), 2u);
    EXPECT_EQ(view.syncs[0].GetRecords(),
              std::vector<CChangeRecord>{CChangeRecord::NoteParam(126, NoteParam::kGain)});
    EXPECT_EQ(view.syncs[1].GetRecords(),
              std::vector<CChangeRecord>{CChangeRecord::PresetParam(PresetParam::kOctaveShift)});
    EXPECT_EQ(p.GetPreset().GetParam(PresetParam::kOctaveShift).AsInt(), 0);
    p.ResetNoteParamAt(p.NotesBegin(), NoteParam::kGain);
    EXPECT_EQ(p.GetNote(17)->GetParam(NoteParam::kGain).GetNumber(), 1.0);

    const uint8_t bytes[] = {1, 2, 3};
    p.GetInstrument()->GetProgram().SetBytes(bytes, 3);
    EXPECT_EQ(p.GetInstrument()->GetProgram().GetCount(), 3u);
    EXPECT_TRUE(p.GetInstrument()->GetProgram().IsModified());
}

TEST_F(EditsTest, AddingCopyingAndPastingZones)
{
    Create(60);
    CZone* z60 = p.GetZoneByRootKey(60);
    z60->SetParam(ZoneParam::kIsEnabled, ParamValue::Bool(false));
    EXPECT_FALSE(p.AddZoneAtKey(z60, 60)); // disabled zones keep their key
    z60->SetParam(ZoneParam::kIsEnabled, ParamValue::Bool(true));
    EXPECT_TRUE(p.AddZoneAtKey(z60, 70));
    const CZone* z70 = p.GetZoneByRootKey(70);
    ASSERT_NE(z70, nullptr);
    // The copied zone needs stroke ids of its own, as edits find strokes by id across the whole
    // project.
    EXPECT_NE(z70->GetStrokeAt(0)->GetGlobalId(), z60->GetStrokeAt(0)->GetGlobalId());

    // Three selected zones copied up by 12, the highest first; one lands above the keyboard.
    Create(100);
    p.FocusKey(60, false);
    // The first argument tells what the ids are: 0 for zones, 1 for strokes.
    p.SetSelection(0, {p.GetZoneByRootKey(60)->GetId(), p.GetZoneByRootKey(70)->GetId(),
                       p.GetZoneByRootKey(100)->GetId()});
    // The distance is taken from the focused key, 72 - 60 = 12, giving 72, 82 and 112. The result
    // is false because one zone found no place, yet the other two copies stay.
    EXPECT_FALSE(p.CopySelectedZonesToKey(72));
    EXPECT_NE(p.GetZoneByRootKey(72), nullptr);
    EXPECT_NE(p.GetZoneByRootKey(82), nullptr);
    EXPECT_EQ(p.GetZoneByRootKey(112), nullptr);

    // Paste onto a free key: the new zone gets playable.
    CZone copy(*p.GetZoneByRootKey(60));
    // The copy is disabled on purpose, to show that pasting switches the zone on.
    copy.SetParam(ZoneParam::kIsEnabled, ParamValue::Bool(false));
    EXPECT_TRUE(p.PasteZone(copy, 40));
    EXPECT_TRUE(p.IsZonePlayable(p.GetZoneByRootKey(40)));
    EXPECT_FALSE(p.PasteZone(copy, 40));
}

TEST_F(EditsTest, MovingSelectedZonesOntoOneOfThemMerges)
{
    Create(48);
    Create(60);
    Create(60);
    Create(72);
    p.FocusKey(60, false);
    p.SetSelection(0, {p.GetZoneByRootKey(48)->GetId(), p.GetZoneByRootKey(60)->GetId(),
                       p.GetZoneByRootKey(72)->GetId()});
    // Focus and target are both 60, yet this is not a move by nothing: the zones at 48 and 72 are
    // drawn into 60, giving 1 + 2 + 1 = 4 strokes.
    EXPECT_TRUE(p.MoveSelectedZonesToKey(60, 0, false, false));
    EXPECT_EQ(p.GetZoneCount(), 1);
    EXPECT_EQ(p.GetZoneByRootKey(60)->GetStrokeCount(), 4);
    for (const auto& s : p.GetZoneByRootKey(60)->GetStrokes())
        EXPECT_GT(s->GetGlobalId(), 4); // every merged stroke got a new id
}

TEST_F(EditsTest, EnablingZonesAndClosingGaps)
{
    Create(48);
    Create(60);
    Create(72);
    CZone* z48 = p.GetZoneByRootKey(48);
    CZone* z60 = p.GetZoneByRootKey(60);
    CZone* z72 = p.GetZoneByRootKey(72);
    {
        CSyncScope scope(&p);
        // The last argument asks for the gap to be closed. The neighbours meet in the middle, with
        // 48 reaching up to 59 and 72 starting at 60.
        p.SetZoneEnabled(z60, false, true);
    }
    EXPECT_EQ(z48->GetTopKey() + 1, z72->GetBottomKey());
    EXPECT_EQ(z72->GetBottomKey(), 60);
    {
        CSyncScope scope(&p);
        p.SetZoneEnabled(z60, true, true);
    }
    // Enabled again, the zone takes a range between its neighbours, and they must shrink so that
    // no ranges overlap.
    EXPECT_LT(z48->GetTopKey(), z60->GetBottomKey());
    EXPECT_LT(z60->GetTopKey(), z72->GetBottomKey());
    EXPECT_LE(z60->GetBottomKey(), 60);

    Events();
    {
        CSyncScope scope(&p);
        // Unlike SetZoneEnabled, this call compares first and records nothing when the zone
        // already has the wanted state. Callers that count on an event must know which of the two
        // they use.
        p.SetZoneEnabledWithStrokes(z60, false, false);
    }
    EXPECT_EQ(Events(), 1u);
    {
        CSyncScope scope(&p);
        p.SetZoneEnabledWithStrokes(z60, false, false); // already disabled: nothing
    }
    EXPECT_EQ(Events(), 0u);
    {
        CSyncScope scope(&p);
        p.SetZoneEnabled(z60, false, false); // records even without a change
    }
    EXPECT_EQ(Events(), 1u);
}

TEST_F(EditsTest, RemovingZones)
{
    Create(48);
    Create(60);
    Create(72);
    // Taken before the removal, since the check is that this edge does not move.
    const int before48 = p.GetZoneByRootKey(48)->GetTopKey();
    EXPECT_TRUE(p.RemoveZone(60, 0, 0, true)); // keep-gap: neighbours untouched
    EXPECT_EQ(p.GetZoneByRootKey(48)->GetTopKey(), before48);
    EXPECT_FALSE(p.RemoveZone(60, 0, 0, false));

    const int other = p.AddMediaFile(CMediaFile(L"/m/only.wav", 48000));
    const int s = p.CreateStroke(other, 1.0f, 90, 0, 0, 100, -1, -1, false, -1, -1, false, 0, false);
    p.FocusStroke(s, true);
    // The 1 asks for media files left without strokes to go too. The file of the fixture stays,
    // because the strokes at 48 and 72 still use it.
    EXPECT_TRUE(p.RemoveZone(90, 0, 1, false));
    EXPECT_EQ(p.GetMedia(other), nullptr); // its only user went with the zone
    EXPECT_NE(p.GetMedia(media), nullptr);
}

TEST_F(EditsTest, SelectionParametersAndWrappers)
{
    Create(48);
    Create(60);
    p.FocusKey(48, false);
    p.SetSelection(0, {p.GetZoneByRootKey(48)->GetId(), p.GetZoneByRootKey(60)->GetId()});
    ParamValue out;
    // True only if all selected zones agree. Both hold the default here, then differ once one is
    // set, and agree again after the write to the whole selection.
    EXPECT_TRUE(p.GetCommonZoneParam(ZoneParam::kZoneMode, out));
    p.GetZoneByRootKey(60)->SetParam(ZoneParam::kZoneMode, ParamValue::Int32(1));
    EXPECT_FALSE(p.GetCommonZoneParam(ZoneParam::kZoneMode, out));
    p.SetSelectedZonesParam(ZoneParam::kZoneMode, ParamValue::Int32(2));
    EXPECT_TRUE(p.GetCommonZoneParam(ZoneParam::kZoneMode, out));
    EXPECT_EQ(out.AsInt(), 2);

    // Switches the selection from zones to strokes, using the ids 1 and 2 of the strokes created
    // above.
    p.SetSelection(1, {1, 2});
    p.SetSelectedStrokesParam(StrokeParam::kGain, ParamValue::Double(0.5), 0);
    EXPECT_TRUE(p.GetCommonStrokeParam(StrokeParam::kGain, out));
    EXPECT_EQ(out.GetNumber(), 0.5);
    p.ResetSelectedStrokesParam(StrokeParam::kGain, 0);
    EXPECT_EQ(p.GetStroke(2)->GetParam(StrokeParam::kGain).GetNumber(), 1.0);

    // The wrappers differ on a key without a zone: joining counts as done, expanding as failed.
    EXPECT_TRUE(p.JoinZoneWithLower(30)); // no zone there: nothing, true
    EXPECT_FALSE(p.ExpandZone(30, false));
    EXPECT_TRUE(p.DetachZoneFromLower(60));
    // Detaching pulls the bottom key up to the zone's own root, so the range no longer reaches
    // down towards 48.
    EXPECT_EQ(p.GetZoneByRootKey(60)->GetBottomKey(), 60);
    Ids strokes;
    p.GetStrokesOfMedia(media, strokes);
    // Strokes come in zone list order, highest key first, so the stroke at 60 precedes the one at
    // 48.
    EXPECT_EQ(strokes, (Ids{2, 1}));
    p.TransposeZones(2, -1);
    EXPECT_NE(p.GetZoneByRootKey(62), nullptr);
}
