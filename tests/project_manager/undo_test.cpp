// Undo and redo from whole-project snapshots.
#include "manager_fixture.h"

#include <functional>

#include "../project/project_fixture.h"
#include "project/file/project_file.h"
#include "project/media_file.h"
#include "project/named_values.h"
#include "project/sync_scope.h"

using namespace ManagerTest;
using namespace Project;

namespace {

class CCountingUndoUI : public IUndoUI {
public:
    void OnUndoStateChanged() override { ++calls; }
    int calls = 0;
};

class UndoTest : public ManagerTestBase {
protected:
    void SetUp() override
    {
        history = new CUndoHistory;
        ManagerTestBase::SetUp();
        history->SetHandler(&undoUI);
        WriteFile(dir / "a.wav", "a");
        const int media = AddMedia(dir / "a.wav");
        CZone* zone = ProjectTest::AddZone(P(), 60, 2, media);
        P().FocusStroke(zone->GetStrokeAt(0)->GetGlobalId(), false);
        P().FocusKey(60, false);
        VeskTest::PumpPendingEvents();
        ASSERT_TRUE(P().HasFocus());
        history->Clear();
    }
    void TearDown() override
    {
        ManagerTestBase::TearDown();
        CUndoHistory::Destroy();
    }
    // One edit of the focused zone, delivered.
    void Edit(double freq)
    {
        {
            CSyncScope scope(&P());
            P().SetZoneParamAt(P().ZonesBegin(), ZoneParam::kEqHiCutFreq, ParamValue::Double(freq));
        }
        VeskTest::PumpPendingEvents();
    }
    double Freq() { return (*P().ZonesBegin())->GetParam(ZoneParam::kEqHiCutFreq).GetNumber(); }
    void Undo()
    {
        history->Undo();
        VeskTest::PumpPendingEvents();
    }
    void Redo()
    {
        history->Redo();
        VeskTest::PumpPendingEvents();
    }

    CUndoHistory* history = nullptr;
    CCountingUndoUI undoUI;
};

TEST_F(UndoTest, CreationAndHandler)
{
    EXPECT_EQ(CUndoHistory::Get(), history);
    EXPECT_GE(undoUI.calls, 1); // called when set
    EXPECT_FALSE(history->CanUndo());
    EXPECT_FALSE(history->CanRedo());
    const int calls = undoUI.calls;
    Undo(); // one snapshot or none: nothing changes, the UI still hears
    EXPECT_EQ(undoUI.calls, calls + 1);
}

TEST_F(UndoTest, EditsUndoAndRedo)
{
    history->Snapshot();
    Edit(3000);
    Edit(4000);
    EXPECT_EQ(history->GetUndoCount(), 3);
    EXPECT_TRUE(history->CanUndo());
    Undo();
    EXPECT_EQ(Freq(), 3000);
    EXPECT_TRUE(history->CanRedo());
    Undo();
    EXPECT_NE(Freq(), 3000);
    EXPECT_FALSE(history->CanUndo());
    Redo();
    EXPECT_EQ(Freq(), 3000);
    Redo();
    EXPECT_EQ(Freq(), 4000);
    EXPECT_FALSE(history->CanRedo());
    EXPECT_EQ(history->GetUndoCount(), 3);

    Undo();
    EXPECT_TRUE(history->CanRedo());
    Edit(5000); // a new edit empties the redo stack
    EXPECT_FALSE(history->CanRedo());
    Undo();
    EXPECT_EQ(Freq(), 3000);
}

TEST_F(UndoTest, RequestsBeforeTheRestoredStateArrivesAreIgnored)
{
    history->Snapshot();
    Edit(3000);
    Edit(4000);
    Edit(5000);
    history->Undo();
    history->Undo(); // before the first undo's sync
    VeskTest::PumpPendingEvents();
    EXPECT_EQ(Freq(), 4000);
    EXPECT_EQ(history->GetUndoCount(), 3);
    EXPECT_EQ(history->GetRedoCount(), 1);
    Undo();
    EXPECT_EQ(Freq(), 3000);

    history->Redo();
    history->Redo();
    VeskTest::PumpPendingEvents();
    EXPECT_EQ(Freq(), 4000);
    Redo();
    EXPECT_EQ(Freq(), 5000);
    // Every state is still there.
    Undo();
    Undo();
    Undo();
    EXPECT_FALSE(history->CanUndo());
    EXPECT_EQ(history->GetRedoCount(), 3);
}

TEST_F(UndoTest, ThirtyOneEditsKeepThirty)
{
    for (int i = 0; i < 31; ++i)
        Edit(2000 + 100 * i);
    EXPECT_EQ(history->GetUndoCount(), CUndoHistory::kDepth);
    for (int i = 0; i < 40; ++i)
        Undo();
    // The oldest reachable state is the second edit.
    EXPECT_EQ(Freq(), 2100);
    EXPECT_EQ(history->GetRedoCount(), 29);
}

TEST_F(UndoTest, RestoreKeepsTheCurrentFileAndMarksTheChange)
{
    Edit(3000);
    Edit(4000);
    P().SetPath("/some/where/Saved.vsmpproj");
    P().SetModified(false);
    Undo();
    EXPECT_EQ(manager->GetProjectPath(), "/some/where/Saved.vsmpproj");
    EXPECT_TRUE(P().IsModified());
}

TEST_F(UndoTest, SyncsThatAreNoEdits)
{
    history->Snapshot();
    const int base = history->GetUndoCount();
    auto deliver = [&](const CSyncDescriptor& d) { history->OnProjectSync(&P(), d); };
    const int zoneId = P().GetFocusedZoneId();

    CSyncDescriptor note;
    note.AddRecord(CChangeRecord::FocusParam(FocusParam::kNoteID));
    Edit(3000); // make the project differ from the top
    history->SkipNextSync();
    history->SkipNextSync(); // twice skips one sync only
    deliver(note);
    EXPECT_EQ(history->GetUndoCount(), base + 1);

    struct {
        const char* what;
        std::vector<CChangeRecord> records;
        ESync level;
        bool snapshot;
    } const rows[] = {
        {"note focus", {CChangeRecord::FocusParam(FocusParam::kNoteID)}, ESync::kNone, false},
        {"vsmpSize", {CChangeRecord::SystemParam(SystemParam::kVsmpSize)}, ESync::kNone, false},
        {"crc", {CChangeRecord::InstrumentParam(InstrumentParam::kCrc)}, ESync::kNone, false},
        {"crc pair",
         {CChangeRecord::InstrumentParam(InstrumentParam::kCrc),
          CChangeRecord::InstrumentParam(InstrumentParam::kCrcProj)},
         ESync::kNone,
         false},
        {"empty", {}, ESync::kNone, false},
        {"graph focus", {CChangeRecord::FocusParam(FocusParam::kZoneID)}, ESync::kGraph, false},
        {"graph zone", {CChangeRecord::ZoneParam(zoneId, ZoneParam::kEqHiCutFreq)}, ESync::kGraph, true},
        {"plain zone", {CChangeRecord::ZoneParam(zoneId, ZoneParam::kEqHiCutFreq)}, ESync::kNone, true},
    };
    for (const auto& r : rows) {
        // Each row sees a project that differs from the top snapshot.
        {
            CSyncScope scope(&P());
            P().SetZoneParamAt(P().ZonesBegin(), ZoneParam::kEqHiCutFreq, ParamValue::Double(Freq() + 1));
        }
        history->SkipNextSync(); // the edit's own sync
        VeskTest::PumpPendingEvents();
        const int before = history->GetUndoCount();
        CSyncDescriptor d(r.level);
        for (const auto& rec : r.records)
            d.AddRecord(rec);
        deliver(d);
        EXPECT_EQ(history->GetUndoCount(), before + (r.snapshot ? 1 : 0)) << r.what;
    }
}

TEST_F(UndoTest, AnEqualStateIsStoredOnceButStillClearsRedo)
{
    Edit(3000);
    Edit(4000);
    Undo();
    ASSERT_TRUE(history->CanRedo());
    const int count = history->GetUndoCount();
    history->Snapshot(); // equal to the top
    EXPECT_EQ(history->GetUndoCount(), count);
    EXPECT_FALSE(history->CanRedo());
}

// A state that differs from the top only in the focus, the selection or the
// checksums of a library is no step: it takes the top's place, so a redo
// comes back to the last focus the edit had.
TEST_F(UndoTest, AStateThatDiffersOnlyInFocusOrChecksumsTakesTheTopsPlace)
{
    history->Snapshot();
    const int first = P().GetFocusedStrokeId();
    const int second = P().GetZoneByRootKey(60)->GetStrokeAt(1)->GetGlobalId();
    Edit(3000);
    ASSERT_EQ(history->GetUndoCount(), 2);
    const struct {
        const char* what;
        std::function<void()> change;
    } rows[] = {
        {"the other sample focused", [&] { P().FocusStroke(second, true); }},
        {"both samples selected", [&] { P().AddToSelection(1, first); }},
        {"a library's checksums with the focus",
         [&] {
             P().SetInstrumentParam(InstrumentParam::kCrc, ParamValue::UInt32(77));
             P().SetInstrumentParam(InstrumentParam::kCrcProj, ParamValue::UInt32(77));
             P().FocusStroke(second, true);
         }},
    };
    for (const auto& r : rows) {
        {
            CSyncScope scope(&P());
            r.change();
        }
        VeskTest::PumpPendingEvents();
        EXPECT_EQ(history->GetUndoCount(), 2) << r.what;
    }
    Undo();
    EXPECT_NE(Freq(), 3000);
    EXPECT_EQ(P().GetFocusedStrokeId(), first);
    EXPECT_FALSE(history->CanUndo());
    Redo();
    EXPECT_EQ(Freq(), 3000);
    EXPECT_EQ(P().GetFocusedStrokeId(), second);
    EXPECT_EQ(P().GetSelection(1).size(), 2u);
}

// Changes passed to JoinNextSync are one step until EndJoin, another step,
// an undo or a redo.
TEST_F(UndoTest, JoinedChangesAreOneStep)
{
    // j: a joined edit; e: EndJoin; p: an edit of its own; u: undo; r: redo.
    const struct {
        const char* ops;
        int steps;          // on the undo stack above the first state
        double afterUndo;   // the frequency one more undo gives
    } rows[] = {
        {"jjj", 1, 3000},
        {"jjejj", 2, 3200},
        {"jpj", 3, 3200},
        {"jjuj", 1, 3000},
        {"jjpurj", 3, 3300},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.ops);
        Edit(3000);
        history->Clear();
        history->Snapshot();
        double freq = 3000;
        for (const char* op = r.ops; *op; ++op) {
            switch (*op) {
            case 'j':
                freq += 100;
                history->JoinNextSync();
                {
                    CSyncScope scope(&P(), 1);
                    P().SetZoneParamAt(P().ZonesBegin(), ZoneParam::kEqHiCutFreq, ParamValue::Double(freq));
                }
                VeskTest::PumpPendingEvents();
                break;
            case 'p':
                freq += 100;
                Edit(freq);
                break;
            case 'e': history->EndJoin(); break;
            case 'u': Undo(); break;
            case 'r': Redo(); break;
            default: break;
            }
        }
        EXPECT_EQ(history->GetUndoCount(), 1 + r.steps);
        Undo();
        EXPECT_EQ(Freq(), r.afterUndo);
    }
}

TEST_F(UndoTest, ProjectChecksumsAreNoted)
{
    for (uint32_t crc : {5u, 5u, 7u, 0xFFFFFFFFu, 5u}) {
        P().SetInstrumentParamScoped(InstrumentParam::kCrcProj, ParamValue::UInt32(crc));
        VeskTest::PumpPendingEvents();
    }
    EXPECT_EQ(history->GetProjectCrcs(), (std::vector<uint32_t>{5, 7, 5}));
    EXPECT_TRUE(history->HasProjectCrc(7));
    EXPECT_FALSE(history->HasProjectCrc(0xFFFFFFFFu));
    history->Clear();
    EXPECT_FALSE(history->HasProjectCrc(5));
}

TEST_F(UndoTest, StoredSnapshotsHaveNoLibraryChecksum)
{
    P().SetInstrumentParamScoped(InstrumentParam::kCrc, ParamValue::UInt32(1234));
    VeskTest::PumpPendingEvents();
    Edit(3000);
    Edit(4000);
    Undo();
    EXPECT_EQ(P().GetInstrumentParam(InstrumentParam::kCrc).AsUInt(), 0xFFFFFFFFu);
}

// The size of the library (a system parameter) goes with the library's
// checksum, in the project itself: here no main view looks at the syncs.
// A snapshot loses its checksum without touching the size of the project
// that is current.
TEST_F(UndoTest, TheLibrarysSizeGoesWithItsChecksumWithoutAView)
{
    auto size = [&] { return P().GetSystemParam(SystemParam::kVsmpSize).AsUInt(); };
    P().SetInstrumentParam(InstrumentParam::kCrc, ParamValue::UInt32(1234));
    P().SetSystemParam(SystemParam::kVsmpSize, ParamValue::UInt32(5000));
    VeskTest::PumpPendingEvents();
    EXPECT_EQ(size(), 5000u) << "a library of the project as it is";
    history->Snapshot();
    Edit(3000);
    EXPECT_EQ(size(), 5000u) << "snapshots taken";

    // Undo restores a state whose checksum records no library.
    Undo();
    EXPECT_EQ(P().GetInstrumentParam(InstrumentParam::kCrc).AsUInt(), 0xFFFFFFFFu);
    EXPECT_EQ(size(), 0u) << "undone";

    // Set directly, without the event loop running.
    P().SetInstrumentParam(InstrumentParam::kCrc, ParamValue::UInt32(99));
    P().SetSystemParam(SystemParam::kVsmpSize, ParamValue::UInt32(7000));
    EXPECT_EQ(size(), 7000u) << "a new library";
    P().SetInstrumentParam(InstrumentParam::kCrc, ParamValue::UInt32(0xFFFFFFFFu));
    EXPECT_EQ(size(), 0u) << "checksum forgotten";
    P().SetSystemParam(SystemParam::kVsmpSize, ParamValue::UInt32(4096));
    EXPECT_EQ(size(), 0u) << "a size without a checksum";
    VeskTest::PumpPendingEvents();
    P().SetSystemParam(SystemParam::kVsmpSize, ParamValue::UInt32(0));
}

} // namespace

TEST_F(UndoTest, LookupsByIdFollowUndoAndRedo)
{
    // Undo and redo put other objects in place of the current ones: each
    // lookup finds the object of the project as it is now.
    history->Snapshot();
    CZone* zone = P().GetZoneByRootKey(60);
    ASSERT_NE(zone, nullptr);
    const int removed = zone->GetStrokeAt(1)->GetGlobalId();
    const int kept = zone->GetStrokeAt(0)->GetGlobalId();
    ASSERT_NE(P().GetStroke(removed), nullptr); // the maps are filled
    {
        CSyncScope scope(&P());
        EXPECT_TRUE(P().RemoveStroke(removed, 0));
    }
    VeskTest::PumpPendingEvents();
    EXPECT_EQ(P().GetStroke(removed), nullptr);
    Undo();
    ASSERT_NE(P().GetStroke(removed), nullptr);
    EXPECT_EQ(P().GetZoneOfStroke(removed), P().GetZoneByRootKey(60));
    EXPECT_EQ(ProjectTest::LookupsDisagreeWithLists(P(), {removed, kept}), "");
    Redo();
    EXPECT_EQ(P().GetStroke(removed), nullptr);
    EXPECT_EQ(P().GetZoneOfStroke(kept), P().GetZoneByRootKey(60));
    EXPECT_EQ(ProjectTest::LookupsDisagreeWithLists(P(), {removed, kept}), "");
}

namespace {

// The last zone removed leaves no complete focus; the removal is still an
// undo step of its own, so undo brings back the zone and keeps the edit
// made before it.
TEST_F(UndoTest, AnEditThatLeavesNoCompleteFocusIsStillAStep)
{
    history->Snapshot();
    Edit(3000);
    {
        CSyncScope scope(&P());
        P().RemoveZone(60, 0, 0, false);
    }
    VeskTest::PumpPendingEvents();
    ASSERT_FALSE(P().HasFocus());
    ASSERT_EQ(P().GetZoneCount(), 0);
    Undo();
    ASSERT_EQ(P().GetZoneCount(), 1);
    EXPECT_EQ(Freq(), 3000) << "the edit before the removal stays";
    Redo();
    EXPECT_EQ(P().GetZoneCount(), 0);

    // A sync that only moves the focus off everything stores nothing.
    Undo();
    const int count = history->GetUndoCount();
    {
        CSyncScope scope(&P());
        P().ClearFocus();
    }
    VeskTest::PumpPendingEvents();
    EXPECT_EQ(history->GetUndoCount(), count);
}

// Where a file lies is no edit: a file moved (located, or copied into the
// project's folder) lies where it went in every state that had it where it
// was, on the undo stack and on the redo stack alike. A state in which the
// file's id names another file keeps it.
TEST_F(UndoTest, AFileMovedIsMovedInEveryStateThatHadItThere)
{
    CMediaFile& media = *P().GetMediaFiles()[0];
    const wxString from = media.GetFullName();
    const wxString other = W(dir / "other.wav");
    const wxString to = W(dir / "moved.wav");
    auto path = [&] { return P().GetMediaFiles()[0]->GetFullName(); };
    history->Snapshot();
    Edit(3000);
    media.SetFullName(other);
    Edit(4000);
    P().GetMediaFiles()[0]->SetFullName(from);
    Edit(5000);
    Undo();
    ASSERT_EQ(path(), other);
    ASSERT_TRUE(history->CanRedo());

    CMediaFile moved(*P().GetMediaFiles()[0]);
    moved.SetFullName(to);
    const int steps = history->GetUndoCount();
    history->MoveMedia(from, moved);
    EXPECT_EQ(history->GetUndoCount(), steps);
    Redo();
    EXPECT_EQ(Freq(), 5000);
    EXPECT_EQ(path(), to);
    Undo();
    EXPECT_EQ(Freq(), 4000);
    EXPECT_EQ(path(), other);
    Undo();
    EXPECT_EQ(Freq(), 3000);
    EXPECT_EQ(path(), to);
    Undo();
    EXPECT_EQ(path(), to);
    EXPECT_FALSE(history->CanUndo());
}

// An undo or redo back to the state the project's file holds leaves the
// project unmodified, with the checksums of the library made from that
// state; every other state is modified, and without a saved state so is
// every state.
TEST_F(UndoTest, TheSavedStateIsSavedAgainWithItsLibrary)
{
    auto crc = [&](int id) { return P().GetInstrumentParam(id).AsUInt(); };
    const double first = Freq();
    history->Snapshot();
    Edit(3000);
    {
        CSyncScope scope(&P());
        P().SetInstrumentParam(InstrumentParam::kCrc, ParamValue::UInt32(1234));
        P().SetInstrumentParam(InstrumentParam::kCrcProj, ParamValue::UInt32(1234));
    }
    VeskTest::PumpPendingEvents();
    P().SetModified(false);
    history->SetSavedState(&P());
    Edit(4000);
    ASSERT_EQ(crc(InstrumentParam::kCrc), 1234u);
    P().SetInstrumentParamScoped(InstrumentParam::kCrc, ParamValue::UInt32(InstrumentParam::kNoLibraryCrc));
    VeskTest::PumpPendingEvents();

    const struct {
        bool undo;
        double freq;
        bool modified;
        uint32_t crc;
    } steps[] = {
        {true, 3000, false, 1234},
        {false, 4000, true, InstrumentParam::kNoLibraryCrc},
        {true, 3000, false, 1234},
        {true, first, true, InstrumentParam::kNoLibraryCrc},
        {false, 3000, false, 1234},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(::testing::Message() << (step.undo ? "undo to " : "redo to ") << step.freq);
        step.undo ? Undo() : Redo();
        EXPECT_EQ(Freq(), step.freq);
        EXPECT_EQ(P().IsModified(), step.modified);
        EXPECT_EQ(crc(InstrumentParam::kCrc), step.crc);
    }
    EXPECT_EQ(crc(InstrumentParam::kCrcProj), 1234u);
    history->SetSavedState(nullptr);
    Redo();
    Undo();
    EXPECT_EQ(Freq(), 3000);
    EXPECT_TRUE(P().IsModified());
}

// A project file whose every object carries a date of its own, set by hand:
// a media file, zones on keys 72 (stroke 1) and 60 (strokes 2 and 3), the
// instrument with its notes and the checksums of a library made from it;
// and the detune of each stroke, which the steps below edit.
struct SFileDates {
    int64_t document = 1'500'000'001;
    int64_t media = 1'500'000'002;
    int64_t zones[2] = {1'500'000'003, 1'500'000'004};                  // keys 72 and 60
    int64_t strokes[3] = {1'500'000'005, 1'500'000'006, 1'500'000'007}; // ids 1, 2 and 3
    int64_t instrument = 1'500'000'008;
    int64_t notes = 1'500'000'009;
    uint32_t crc = 0x1234'5678;
    uint32_t crcProj = 0x1234'5678;
    int detunes[3] = {0, 0, 0};
};

// Writes the project of those dates and returns the file's bytes.
std::string WriteDatedProject(const fs::path& path, const SFileDates& dates)
{
    const fs::path media = path.parent_path() / "Media" / "a.wav";
    WriteFile(media, "a");
    CProject p(W(path));
    CMediaFile* file = ProjectTest::AddMedia(p, W(media).wc_str());
    CZone* zones[2] = {ProjectTest::AddZone(p, 72, 1, file->GetId()),
                       ProjectTest::AddZone(p, 60, 2, file->GetId())};
    CInstrument& instrument = *p.GetInstrument();
    instrument.SetParam(InstrumentParam::kName, ParamValue(wxString("Song")));
    instrument.SetParam(InstrumentParam::kCrc, ParamValue::UInt32(dates.crc));
    instrument.SetParam(InstrumentParam::kCrcProj, ParamValue::UInt32(dates.crcProj));
    p.SortZones();
    p.SetModifyDate(dates.document);
    file->SetModifyDate(dates.media);
    for (int z = 0; z < 2; ++z)
        zones[z]->SetModifyDate(dates.zones[z]);
    for (int id = 1; id <= 3; ++id) {
        // Positions in order, which the open leaves as they are.
        ParamSet& params = p.GetStroke(id)->GetStoredParams();
        for (const auto& [param, value] : {std::pair{StrokeParam::kEnd, 96000.0},
                                           {StrokeParam::kStart, 10.0},
                                           {StrokeParam::kStartSecondary, 110.0},
                                           {StrokeParam::kStop, 60000.0},
                                           {StrokeParam::kLoopStart, 50000.0},
                                           {StrokeParam::kLoopLengthLong, 4100.0}})
            params.Set(param, ProjectTest::D(value));
        params.Set(StrokeParam::kDetune, ParamValue::Int32(dates.detunes[id - 1]));
        p.GetStroke(id)->SetModifyDate(dates.strokes[id - 1]);
    }
    instrument.SetModifyDate(dates.instrument);
    for (const auto& note : instrument.GetNotes())
        note->SetModifyDate(dates.notes);
    EXPECT_EQ(SaveProjectFile(p, W(path)), ProjectFileError::kSuccess);
    return ReadFile(path);
}

// An undo state is the project as it was, the date of every object
// included: a save after an undo back to the state opened writes the file
// opened, byte for byte, and every object that the steps left as the file
// holds it keeps the file's date.
TEST_F(UndoTest, AnUndoStateKeepsTheDateOfEveryObject)
{
    ProjectTest::SClockGuard clock(0);
    const fs::path file = dir / "projects" / "Song.vsmpproj";
    {
        // The file holds the dates set: none is 0.
        const std::string bytes = WriteDatedProject(file, SFileDates());
        EXPECT_EQ(bytes.find("m_modifyDate = 0\n"), std::string::npos);
        for (const char* date : {"1500000001", "1500000002", "1500000003", "1500000004", "1500000005",
                                 "1500000006", "1500000007", "1500000008", "1500000009"})
            EXPECT_NE(bytes.find(std::string("m_modifyDate = ") + date + "\n"), std::string::npos) << date;
    }

    enum EStep { kEdit, kUndo };
    struct SStep {
        EStep step;
        int strokeId;    // edited
        int64_t seconds; // the time of the step
    };
    SFileDates afterStroke2;
    afterStroke2.strokes[1] = 1'700'000'300;
    afterStroke2.detunes[1] = 7;
    SFileDates afterStroke3;
    afterStroke3.strokes[2] = 1'700'000'100;
    afterStroke3.detunes[2] = 7;
    // A state other than the file's keeps no library.
    afterStroke3.crc = InstrumentParam::kNoLibraryCrc;
    const struct {
        const char* what;
        std::vector<SStep> steps;
        SFileDates saved;
        bool modified; // before the save
    } cases[] = {
        {"one edit undone", {{kEdit, 2, 1'700'000'100}, {kUndo, 0, 1'700'000'200}}, SFileDates(), false},
        {"an edit undone, another made",
         {{kEdit, 3, 1'700'000'100}, {kUndo, 0, 1'700'000'200}, {kEdit, 2, 1'700'000'300}},
         afterStroke2,
         true},
        {"two edits, the second undone",
         {{kEdit, 3, 1'700'000'100}, {kEdit, 2, 1'700'000'200}, {kUndo, 0, 1'700'000'300}},
         afterStroke3,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string opened = WriteDatedProject(file, SFileDates());
        history->Clear();
        ASSERT_EQ(manager->Open(W(file)), 0);
        VeskTest::PumpPendingEvents();
        ASSERT_FALSE(P().IsModified());
        ASSERT_EQ(history->GetUndoCount(), 1);
        for (const SStep& s : c.steps) {
            clock.Set(s.seconds * 1000);
            if (s.step == kUndo) {
                Undo();
                continue;
            }
            CStroke* stroke = P().GetStroke(s.strokeId);
            ASSERT_NE(stroke, nullptr);
            P().SetStrokeParam(stroke, StrokeParam::kDetune, ParamValue::Int32(7));
            VeskTest::PumpPendingEvents();
        }
        EXPECT_EQ(P().IsModified(), c.modified);
        ASSERT_EQ(manager->SaveProject(manager->GetProjectPath(), true), 0);
        const std::string saved = ReadFile(file);
        const std::string expected = WriteDatedProject(dir / "projects" / "Expected.vsmpproj", c.saved);
        EXPECT_EQ(saved, expected);
        if (&c == &cases[0])
            EXPECT_EQ(saved, opened);
    }
}

} // namespace

// A gesture held over the focused zone's top border: its moves and a
// checksum set meanwhile make no step, and no undo or redo is done while it
// is held. Called off, the border goes back and nothing else does: the
// checksum stays, what could be redone stays, and a call-off that finds
// nothing to take back leaves the next edit a step. Ended, it is one step.
// A copy without its change is what a save writes while it is held.
TEST_F(UndoTest, AHeldGestureMakesOneStepOrNoneAndItsCallOffTakesBackOnlyItsValues)
{
    auto top = [&] { return P().GetZoneByRootKey(60)->GetTopKey(); };
    auto moveTop = [&](int key) {
        {
            CSyncScope scope(&P());
            P().SetZoneParam(P().GetZoneByRootKey(60), ZoneParam::kTopNote, ParamValue::Int32(key));
        }
        VeskTest::PumpPendingEvents();
    };
    auto hold = [&] {
        CNamedValues start;
        start.TakeZones(P(), {ZoneParam::kBtmNote, ZoneParam::kTopNote});
        history->HoldGesture(start);
    };
    history->Snapshot();
    Edit(3000);
    Edit(4000);
    Undo();
    ASSERT_EQ(Freq(), 3000);
    ASSERT_TRUE(history->CanRedo());
    const int steps = history->GetUndoCount();
    const int before = top();

    hold();
    EXPECT_TRUE(history->IsGestureHeld());
    moveTop(before + 3);
    {
        CSyncScope scope(&P());
        P().SetInstrumentParam(InstrumentParam::kCrc, ParamValue::UInt32(0x12345678));
    }
    VeskTest::PumpPendingEvents();
    Undo();
    Redo();
    EXPECT_EQ(Freq(), 3000);
    EXPECT_EQ(top(), before + 3);
    EXPECT_EQ(history->GetUndoCount(), steps);
    const std::unique_ptr<CProject> saved = history->WithoutGesture(P());
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->GetZoneByRootKey(60)->GetTopKey(), before);
    EXPECT_EQ(top(), before + 3);
    history->CallOff();
    VeskTest::PumpPendingEvents();
    EXPECT_FALSE(history->IsGestureHeld());
    EXPECT_EQ(top(), before);
    EXPECT_EQ(P().GetInstrumentParam(InstrumentParam::kCrc).AsUInt(), 0x12345678u);
    EXPECT_EQ(history->GetUndoCount(), steps);
    EXPECT_TRUE(history->CanRedo());
    Redo();
    EXPECT_EQ(Freq(), 4000);
    Undo();

    // Nothing to take back: the next edit is a step all the same.
    hold();
    EXPECT_EQ(history->WithoutGesture(P()), nullptr);
    history->CallOff();
    VeskTest::PumpPendingEvents();
    Edit(5000);
    EXPECT_EQ(history->GetUndoCount(), steps + 1);

    // Ended, the gesture is one step, which an undo takes back.
    hold();
    moveTop(before + 2);
    moveTop(before + 4);
    history->EndGesture();
    VeskTest::PumpPendingEvents();
    EXPECT_FALSE(history->IsGestureHeld());
    EXPECT_EQ(history->GetUndoCount(), steps + 2);
    Undo();
    EXPECT_EQ(top(), before);
    EXPECT_EQ(Freq(), 5000);
}

// A gesture that ends with a change delivers that change at once as one
// change naming what it changed, the value its moves changed and left, not
// the one they brought back; one that ends where it began delivers none.
TEST_F(UndoTest, AnEndedGestureNamesItsChangeInOneChange)
{
    CZone& zone = *P().GetZoneByRootKey(60);
    const int before = zone.GetTopKey();
    auto move = [&](int id, int key) {
        {
            CSyncScope scope(&P());
            P().SetZoneParam(&zone, id, ParamValue::Int32(key));
        }
        VeskTest::PumpPendingEvents();
    };
    auto hold = [&] {
        CNamedValues start;
        start.TakeZones(P(), {ZoneParam::kBtmNote, ZoneParam::kTopNote});
        history->HoldGesture(start);
    };
    history->Snapshot();
    const int steps = history->GetUndoCount();
    const int bottom = zone.GetParam(ZoneParam::kBtmNote).AsInt();

    hold();
    move(ZoneParam::kTopNote, before + 2);
    move(ZoneParam::kBtmNote, bottom - 1);
    move(ZoneParam::kTopNote, before + 4);
    move(ZoneParam::kBtmNote, bottom);
    const int syncs = view.syncs;
    history->EndGesture();
    EXPECT_EQ(view.syncs, syncs + 1);
    EXPECT_EQ(view.lastSync.GetRecords(),
              std::vector<CChangeRecord>{CChangeRecord::ZoneParam(zone.GetId(), ZoneParam::kTopNote)});
    VeskTest::PumpPendingEvents();
    EXPECT_EQ(history->GetUndoCount(), steps + 1);

    hold();
    move(ZoneParam::kTopNote, before + 5);
    move(ZoneParam::kTopNote, before + 4);
    const int unchanged = view.syncs;
    history->EndGesture();
    VeskTest::PumpPendingEvents();
    EXPECT_EQ(view.syncs, unchanged);
    EXPECT_EQ(history->GetUndoCount(), steps + 1);
}

// A gesture called off gives every object its values belong to the date and
// the modified flag its press found: a stroke's own, and a zone's with its
// strokes', which a change of the zone stamps too.
TEST_F(UndoTest, ACallOffGivesBackTheDatesAndFlagsItsPressFound)
{
    ProjectTest::SClockGuard clock(1'500'000'000'000);
    CZone& zone = *P().GetZoneByRootKey(60);
    CStroke& first = *zone.GetStrokeAt(0);
    CStroke& second = *zone.GetStrokeAt(1);
    zone.CModifiable::SetModified(false);
    zone.SetModifyDate(1'400'000'001);
    first.SetModified(false);
    first.SetModifyDate(1'400'000'002);
    second.SetModified(true);
    second.SetModifyDate(1'400'000'003);
    history->Snapshot();
    const int detune = first.GetParam(StrokeParam::kDetune).AsInt();
    const int top = zone.GetTopKey();
    auto expectPressStamps = [&] {
        EXPECT_EQ(zone.CModifiable::GetModifyDate(), 1'400'000'001);
        EXPECT_FALSE(zone.CModifiable::IsModified());
        EXPECT_EQ(first.GetModifyDate(), 1'400'000'002);
        EXPECT_FALSE(first.IsModified());
        EXPECT_EQ(second.GetModifyDate(), 1'400'000'003);
        EXPECT_TRUE(second.IsModified());
    };

    {
        SCOPED_TRACE("a stroke's value");
        CNamedValues start;
        start.TakeStroke(first, {StrokeParam::kDetune});
        history->HoldGesture(start);
        clock.Set(1'600'000'000'000);
        {
            CSyncScope scope(&P());
            P().SetStrokeParam(&first, StrokeParam::kDetune, ParamValue::Int32(detune + 9));
        }
        VeskTest::PumpPendingEvents();
        ASSERT_NE(first.GetModifyDate(), 1'400'000'002);
        history->CallOff();
        VeskTest::PumpPendingEvents();
        EXPECT_EQ(first.GetParam(StrokeParam::kDetune).AsInt(), detune);
        expectPressStamps();
    }
    {
        SCOPED_TRACE("a zone's border");
        CNamedValues start;
        start.TakeZones(P(), {ZoneParam::kBtmNote, ZoneParam::kTopNote});
        history->HoldGesture(start);
        clock.Set(1'700'000'000'000);
        {
            CSyncScope scope(&P());
            P().SetZoneParam(&zone, ZoneParam::kTopNote, ParamValue::Int32(top + 3));
        }
        VeskTest::PumpPendingEvents();
        ASSERT_NE(zone.CModifiable::GetModifyDate(), 1'400'000'001);
        history->CallOff();
        VeskTest::PumpPendingEvents();
        EXPECT_EQ(zone.GetTopKey(), top);
        expectPressStamps();
    }
}

// A call-off that leaves the project at another state than the one its file
// holds leaves it changed, also when the project was not (its file was
// written with the gesture's values, as a save that knew nothing of the
// gesture would leave it): closing then asks to save.
TEST_F(UndoTest, ACallOffAwayFromTheFilesStateLeavesTheProjectChanged)
{
    history->Snapshot();
    CZone& zone = *P().GetZoneByRootKey(60);
    const int top = zone.GetTopKey();
    // Saved at the press: every object unmodified.
    P().SetModified(false);
    CNamedValues start;
    start.TakeZones(P(), {ZoneParam::kBtmNote, ZoneParam::kTopNote});
    history->HoldGesture(start);
    {
        CSyncScope scope(&P());
        P().SetZoneParam(&zone, ZoneParam::kTopNote, ParamValue::Int32(top + 3));
    }
    VeskTest::PumpPendingEvents();
    P().SetModified(false);
    history->SetSavedState(&P());
    history->CallOff();
    VeskTest::PumpPendingEvents();
    EXPECT_EQ(zone.GetTopKey(), top);
    EXPECT_TRUE(P().IsModified());
}

// What else changed while a gesture was held comes to the history at its
// call-off: an edit made meanwhile is a step of its own, which an undo takes
// back, the gesture's values left as its press found them.
TEST_F(UndoTest, ACallOffGivesTheHistoryWhatElseChangedMeanwhile)
{
    history->Snapshot();
    Edit(3000);
    const int steps = history->GetUndoCount();
    auto zone = [&]() -> CZone& { return *P().GetZoneByRootKey(60); };
    const int top = zone().GetTopKey();
    CNamedValues start;
    start.TakeZones(P(), {ZoneParam::kBtmNote, ZoneParam::kTopNote});
    history->HoldGesture(start);
    {
        CSyncScope scope(&P());
        P().SetZoneParam(&zone(), ZoneParam::kTopNote, ParamValue::Int32(top + 3));
    }
    VeskTest::PumpPendingEvents();
    Edit(4000);
    EXPECT_EQ(history->GetUndoCount(), steps);
    history->CallOff();
    VeskTest::PumpPendingEvents();
    EXPECT_EQ(zone().GetTopKey(), top);
    EXPECT_EQ(Freq(), 4000);
    EXPECT_EQ(history->GetUndoCount(), steps + 1);
    Undo();
    EXPECT_EQ(Freq(), 3000);
    EXPECT_EQ(zone().GetTopKey(), top);
}
