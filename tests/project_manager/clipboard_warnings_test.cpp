// The zone clipboard and the sample warnings.
#include "manager_fixture.h"

#include "../project/project_fixture.h"
#include "project/stroke_editor.h"
#include "project/sync_scope.h"

using namespace ManagerTest;
using namespace Project;

namespace {

// These tests drive the zone clipboard and the sample warnings against the project that the
// manager holds. For the clipboard, Copy takes a zone with the media files its strokes name, and
// GetZoneForPaste hands back a zone whose file ids fit the project that is current at that moment,
// adding media files there if they are missing. For the warnings, strokes carry a stored warning
// value that is cleared either by a direct call or by a sync descriptor the test builds itself.
// Both fixtures create their object before the base set-up and destroy it after the base teardown,
// so it exists for as long as the manager runs.
class CCountingClipboardUI : public IClipboardHandlerUI {
public:
    void ClipboardChanged() override { ++calls; }
    int calls = 0;
};

class ClipboardTest : public ManagerTestBase {
protected:
    void SetUp() override
    {
        // Created before the base set-up and kept only as a plain pointer: the object ends through
        // Destroy() in TearDown, not through delete.
        clipboard = new CZoneClipboard;
        ManagerTestBase::SetUp();
        // Setting the handler already calls it once, which is why the tests count from 1 and not
        // from 0.
        clipboard->SetHandler(&handler);
    }
    void TearDown() override
    {
        ManagerTestBase::TearDown();
        CZoneClipboard::Destroy();
    }
    CZoneClipboard* clipboard = nullptr;
    // A member of the fixture, so it is destroyed only after TearDown has run and outlives the
    // clipboard that points to it.
    CCountingClipboardUI handler;
};

TEST_F(ClipboardTest, CopyHoldsEachMediaFileOnce)
{
    EXPECT_EQ(handler.calls, 1);
    EXPECT_FALSE(clipboard->HasContent());
    EXPECT_EQ(clipboard->GetZoneForPaste(), nullptr);

    const int a = AddMedia(dir / "a.wav");
    const int b = AddMedia(dir / "b.wav");
    CZone* zone = ProjectTest::AddZone(P(), 60, 3, a);
    CZone* other = ProjectTest::AddZone(P(), 72, 1, b);
    // All three strokes of this zone use file a, yet the clipboard must hold that file once, not
    // three times.
    EXPECT_TRUE(clipboard->Copy(*zone));
    EXPECT_TRUE(clipboard->HasContent());
    EXPECT_EQ(handler.calls, 2);
    ASSERT_EQ(clipboard->GetMedia().size(), 1u);
    EXPECT_EQ(clipboard->GetMedia()[0]->GetId(), a);

    // A second copy replaces the first: the list still has one file, now b, and the handler is
    // called once more.
    clipboard->Copy(*other);
    EXPECT_EQ(handler.calls, 3);
    ASSERT_EQ(clipboard->GetMedia().size(), 1u);
    EXPECT_EQ(clipboard->GetMedia()[0]->GetId(), b);

    // Pasting into the same project adds nothing.
    const CZone* held = clipboard->GetZoneForPaste();
    ASSERT_TRUE(held);
    EXPECT_EQ(held->GetStrokeAt(0)->GetParam(StrokeParam::kFileID).AsInt(), b);
    EXPECT_EQ(P().GetMediaCount(), 2);
    // Asking for the zone to paste leaves the clipboard's content alone, so the handler hears
    // nothing.
    EXPECT_EQ(handler.calls, 3);
}

TEST_F(ClipboardTest, PasteIntoAnotherProjectBringsTheMedia)
{
    // Takes id 1 so that a.wav gets id 2. In project B id 2 belongs to b2.wav, so a stroke pasted
    // with its old id would play the wrong file.
    AddMedia(dir / "x.wav");
    const int a = AddMedia(dir / "a.wav");
    clipboard->Copy(*ProjectTest::AddZone(P(), 60, 2, a));
    EXPECT_EQ(a, 2);

    manager->NewProject(1); // project B without the file
    AddMedia(dir / "b1.wav");
    AddMedia(dir / "b2.wav");
    AddMedia(dir / "b3.wav");
    const CZone* held = clipboard->GetZoneForPaste();
    ASSERT_TRUE(held);
    ASSERT_EQ(P().GetMediaCount(), 4);
    const CMediaFile* added = P().FindMediaByName(W(dir / "a.wav"));
    ASSERT_TRUE(added);
    // Ids 1 to 3 went to b1, b2 and b3, so the file brought along gets 4, and the strokes must
    // change from 2 to 4 with it.
    EXPECT_EQ(added->GetId(), 4);
    for (const auto& s : held->GetStrokes())
        EXPECT_EQ(s->GetParam(StrokeParam::kFileID).AsInt(), 4);
    EXPECT_EQ(clipboard->GetMedia()[0]->GetId(), a); // the held copy is as copied
    EXPECT_TRUE(P().PasteZone(*held, 50));
    EXPECT_EQ(P().GetZoneByRootKey(50)->GetStrokeCount(), 2);

    clipboard->GetZoneForPaste(); // a second paste adds nothing
    EXPECT_EQ(P().GetMediaCount(), 4);
}

TEST_F(ClipboardTest, APathTheProjectHoldsUnderAnotherIdIsReused)
{
    const int a = AddMedia(dir / "a.wav");
    clipboard->Copy(*ProjectTest::AddZone(P(), 60, 1, a));
    manager->NewProject(1);
    AddMedia(dir / "b.wav");
    const int same = AddMedia(dir / "a.wav"); // id 2, the held copy has id 1
    ASSERT_EQ(same, 2);
    const CZone* held = clipboard->GetZoneForPaste();
    // The held id 1 means b.wav in this project, so the match has to go by path: a.wav is found
    // under id 2 and no third file is added.
    EXPECT_EQ(P().GetMediaCount(), 2);
    EXPECT_EQ(held->GetStrokeAt(0)->GetParam(StrokeParam::kFileID).AsInt(), same);
}

TEST_F(ClipboardTest, HeldAndProjectIdsThatCoincideKeepEveryStrokeOnItsFile)
{
    const int x = AddMedia(dir / "x.wav");
    const int y = AddMedia(dir / "y.wav");
    ASSERT_EQ(x, 1);
    ASSERT_EQ(y, 2);
    CZone* zone = ProjectTest::AddZone(P(), 60, 2, x);
    {
        // AddZone gives both strokes file x; the second is moved to y here, so the zone needs two
        // files at once.
        CStrokeEditor editor(&P(), zone->GetStrokeAt(1));
        editor.SetParam(StrokeParam::kFileID, ParamValue::Int32(y));
    }
    VeskTest::PumpPendingEvents();
    clipboard->Copy(*zone);
    ASSERT_EQ(clipboard->GetMedia().size(), 2u);

    manager->NewProject(1);
    // With id 1 taken by z.wav, x and y need new ids that overlap the held ones. If x becomes 2
    // and y becomes 3, replacing ids one after the other would carry the first stroke from 1 to 2
    // and on to 3, which is y's file.
    ASSERT_EQ(AddMedia(dir / "z.wav"), 1);
    // The second round shows that the first left the held ids alone: the files are found again and
    // the count stays at 3.
    for (int paste = 0; paste < 2; ++paste) {
        const CZone* pasted = clipboard->GetZoneForPaste();
        ASSERT_TRUE(pasted);
        ASSERT_EQ(P().GetMediaCount(), 3) << paste;
        const CMediaFile* px = P().FindMediaByName(W(dir / "x.wav"));
        const CMediaFile* py = P().FindMediaByName(W(dir / "y.wav"));
        ASSERT_TRUE(px && py);
        EXPECT_EQ(pasted->GetStrokeAt(0)->GetParam(StrokeParam::kFileID).AsInt(), px->GetId()) << paste;
        EXPECT_EQ(pasted->GetStrokeAt(1)->GetParam(StrokeParam::kFileID).AsInt(), py->GetId()) << paste;
        // What the clipboard holds is as it was copied.
        EXPECT_EQ(clipboard->GetMedia()[0]->GetId(), x);
        EXPECT_EQ(clipboard->GetMedia()[1]->GetId(), y);
    }
}

TEST_F(ClipboardTest, CopyingThePastedZoneKeepsIt)
{
    const int a = AddMedia(dir / "a.wav");
    clipboard->Copy(*ProjectTest::AddZone(P(), 60, 3, a));
    manager->NewProject(1);
    AddMedia(dir / "b.wav");
    // The source is the zone the clipboard itself handed out, so Copy must not drop its old
    // content before it has read the new.
    ASSERT_TRUE(clipboard->Copy(*clipboard->GetZoneForPaste()));
    const CZone* again = clipboard->GetZoneForPaste();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->GetStrokeCount(), 3);
    EXPECT_EQ(again->GetParam(ZoneParam::kRootKey).GetNumber(), 60);
}

class WarningsTest : public ManagerTestBase {
protected:
    void SetUp() override
    {
        warnings = new CSampleWarnings;
        ManagerTestBase::SetUp();
        const int media = AddMedia(dir / "a.wav");
        low = ProjectTest::AddZone(P(), 48, 2, media, 40, 50)->GetId();
        high = ProjectTest::AddZone(P(), 60, 2, media, 51, 70)->GetId();
        // Both strokes of both zones start with a warning, so a missing one can only have been
        // cleared.
        for (auto z = P().ZonesBegin(); z != P().ZonesEnd(); ++z)
            for (const auto& s : (*z)->GetStrokes())
                s->StoreParam(StrokeParam::kStrokeWarnInfo, ParamValue::Int32(1));
        // Key 60 lies in the range 51 to 70 of the high zone, which makes that zone the focused
        // one; the sync test depends on it.
        P().FocusKey(60, false);
        VeskTest::PumpPendingEvents();
        ASSERT_TRUE(P().HasFocus());
        // The focus change of the set-up cleared nothing it should not have.
    }
    void TearDown() override
    {
        ManagerTestBase::TearDown();
        CSampleWarnings::Destroy();
    }
    // Hands the descriptor straight to the listener, so a test can send records without making the
    // change in the project, then runs pending events in case work was put off.
    void Deliver(const CSyncDescriptor& d)
    {
        warnings->OnProjectSync(&P(), d);
        VeskTest::PumpPendingEvents();
    }
    CSampleWarnings* warnings = nullptr;
    int low = 0;
    int high = 0;
};

TEST_F(WarningsTest, QueriesAndExplicitClears)
{
    EXPECT_EQ(CSampleWarnings::Get(), warnings);
    EXPECT_TRUE(warnings->ZoneHasWarning(48));
    EXPECT_FALSE(warnings->ZoneHasWarning(45)); // inside a range, but no root key
    const int stroke = P().GetZone(low)->GetStrokeAt(1)->GetGlobalId();
    EXPECT_TRUE(warnings->StrokeHasWarning(stroke));
    warnings->ClearStroke(stroke);
    EXPECT_FALSE(warnings->StrokeHasWarning(stroke));
    // One of the zone's two strokes still warns, and one is enough for the zone.
    EXPECT_TRUE(warnings->ZoneHasWarning(48));
    // An id that no stroke has must pass without effect.
    warnings->ClearStroke(9999);
    EXPECT_FALSE(warnings->StrokeHasWarning(9999));
    warnings->ClearZone(48);
    EXPECT_FALSE(warnings->ZoneHasWarning(48));
    EXPECT_TRUE(warnings->ZoneHasWarning(60));
    warnings->ClearAll();
    EXPECT_FALSE(warnings->ZoneHasWarning(60));
}

TEST_F(WarningsTest, MovesAndKeyRangesOfTheFocusedZoneClearIt)
{
    // The zone id 0 in these records is only a placeholder; the loop below puts in the real one.
    // The last row has no records at all: the level kAll alone must clear the focused zone. In the
    // "added" row the top key changes too, but the zone is new, so its warning stays.
    struct {
        const char* what;
        ESync level;
        std::vector<CChangeRecord> records;
        bool cleared;
    } rows[] = {
        {"other parameter", ESync::kNone, {CChangeRecord::ZoneParam(0, ZoneParam::kEqHiCutFreq)}, false},
        {"other zone moved", ESync::kNone, {CChangeRecord(kMoved, kZone, 0)}, false},
        {"top key", ESync::kNone, {CChangeRecord::ZoneParam(0, ZoneParam::kTopNote)}, true},
        {"bottom key", ESync::kNone, {CChangeRecord::ZoneParam(0, ZoneParam::kBtmNote)}, true},
        {"moved", ESync::kNone, {CChangeRecord(kMoved, kZone, 0)}, true},
        {"added",
         ESync::kNone,
         {CChangeRecord(kAdded, kZone, 0), CChangeRecord::ZoneParam(0, ZoneParam::kTopNote)},
         false},
        {"everything", ESync::kAll, {}, true},
    };
    for (auto& r : rows) {
        // A row may have cleared the focused zone, so its warnings are set anew. The low zone is
        // not refreshed, so its check covers all the rows so far.
        for (const auto& s : P().GetZone(high)->GetStrokes())
            s->StoreParam(StrokeParam::kStrokeWarnInfo, ParamValue::Int32(2));
        CSyncDescriptor d(r.level);
        const bool otherZone = std::string(r.what).find("other zone") == 0;
        for (const auto& rec : r.records) {
            CChangeRecord fixed = rec.GetKind() == kParam
                                      ? CChangeRecord::ZoneParam(high, rec.GetParamId())
                                      : CChangeRecord(rec.GetKind(), kZone, otherZone ? low : high);
            d.AddRecord(fixed);
        }
        Deliver(d);
        EXPECT_EQ(!warnings->ZoneHasWarning(60), r.cleared) << r.what;
        EXPECT_TRUE(warnings->ZoneHasWarning(48)) << r.what;
    }
}

} // namespace
