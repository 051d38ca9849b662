// Lookups by id through the project's maps find what a scan of the lists
// finds, whichever way the lists and the ids changed since the last lookup.
#include <gtest/gtest.h>

#include <memory>

#include "project/file/project_file.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/sync_scope.h"
#include "project_fixture.h"
#include "test_support.h"

using namespace Project;
using ProjectTest::AddMedia;
using ProjectTest::AddZone;
using ProjectTest::LookupsDisagreeWithLists;

namespace {

class IdMapsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VeskTest::PumpPendingEvents();
        media = p.AddMediaFile(CMediaFile(L"/m/a.wav", 48000));
        for (int key = 60; key < 64; ++key)
            AddZone(p, key, 3, media);
        p.SortZones();
        ASSERT_EQ(LookupsDisagreeWithLists(p), "");
    }
    void TearDown() override { VeskTest::PumpPendingEvents(); }
    int Create(int key)
    {
        return p.CreateStroke(media, 1.0f, key, 0, 0, 48000, -1, -1, false, -1, -1, true, 0, false);
    }

    CProject p{"p"};
    int media = -1;
};

} // namespace

TEST_F(IdMapsTest, EditsOfTheProject)
{
    // Each step changes the lists after the maps were filled by a lookup.
    const int added = Create(70);
    ASSERT_NE(added, -1);
    EXPECT_NE(p.GetStroke(added), nullptr);
    EXPECT_EQ(LookupsDisagreeWithLists(p), "");

    EXPECT_TRUE(p.MoveStrokeToKey(added, 61, false));
    EXPECT_EQ(p.GetStroke(added), nullptr); // moved as a new stroke
    EXPECT_EQ(LookupsDisagreeWithLists(p, {added}), "");

    const int removed = p.GetZoneByRootKey(62)->GetStrokeAt(1)->GetGlobalId();
    EXPECT_TRUE(p.RemoveStroke(removed, 0));
    EXPECT_EQ(p.GetStroke(removed), nullptr);
    EXPECT_EQ(LookupsDisagreeWithLists(p, {removed}), "");

    const int zoneId = p.GetZoneByRootKey(63)->GetId();
    EXPECT_TRUE(p.RemoveZone(63, 0, 0, false));
    EXPECT_EQ(p.GetZone(zoneId), nullptr);
    EXPECT_EQ(LookupsDisagreeWithLists(p, {zoneId}), "");

    const int second = p.AddMediaFile(CMediaFile(L"/m/b.wav", 48000));
    EXPECT_NE(p.GetMedia(second), nullptr);
    EXPECT_TRUE(p.RemoveMediaFile(media));
    EXPECT_EQ(p.GetMedia(media), nullptr);
    EXPECT_EQ(p.GetStrokeCount(), 0); // every stroke used the removed file
    EXPECT_EQ(LookupsDisagreeWithLists(p, {media}), "");
}

TEST_F(IdMapsTest, ChangesMadeThroughTheObjects)
{
    CZone* zone = p.GetZoneByRootKey(61);
    // A stroke adopted, renumbered and released straight through its zone.
    CStroke* adopted = zone->AdoptStroke(std::make_unique<CStroke>(p.NewStrokeId()));
    EXPECT_EQ(p.GetStroke(adopted->GetGlobalId()), adopted);
    EXPECT_EQ(p.GetZoneOfStroke(adopted->GetGlobalId()), zone);
    const int oldId = adopted->GetGlobalId();
    adopted->SetGlobalId(p.NewStrokeId());
    EXPECT_EQ(p.GetStroke(oldId), nullptr);
    EXPECT_EQ(p.GetStroke(adopted->GetGlobalId()), adopted);
    const int releasedId = adopted->GetGlobalId();
    std::unique_ptr<CStroke> released = zone->ReleaseStroke(releasedId);
    EXPECT_EQ(p.GetStroke(releasedId), nullptr);
    EXPECT_EQ(LookupsDisagreeWithLists(p, {oldId, releasedId}), "");

    // The released id used again by a stroke of another zone: the new one is
    // found, never the one that left (the sanitizer would see a stale pointer).
    released.reset();
    CZone* other = p.GetZoneByRootKey(62);
    CStroke* reused = other->AdoptStroke(std::make_unique<CStroke>(releasedId), 0);
    EXPECT_EQ(p.GetStroke(releasedId), reused);
    EXPECT_EQ(p.GetZoneOfStroke(releasedId), other);

    // Zone and media ids set in place; a zone taken out and put back.
    const int zoneId = zone->GetId();
    zone->SetId(p.NewZoneId());
    EXPECT_EQ(p.GetZone(zoneId), nullptr);
    EXPECT_EQ(p.GetZone(zone->GetId()), zone);
    CMediaFile* file = p.GetMedia(media);
    ASSERT_NE(file, nullptr);
    file->SetId(77);
    EXPECT_EQ(p.GetMedia(media), nullptr);
    EXPECT_EQ(p.GetMedia(77), file);
    // An id written into the stored values, as the file reader does, is found
    // once the counters are recounted; the old id at once.
    file->GetStoredParams().Set(AudioFileParam::kId, ParamValue::Int32(78));
    EXPECT_EQ(p.GetMedia(77), nullptr);
    p.RecomputeIdCounters();
    EXPECT_EQ(p.GetMedia(78), file);
    std::unique_ptr<CZone> out = p.ReleaseZone(zone->GetId());
    EXPECT_EQ(p.GetZone(out->GetId()), nullptr);
    EXPECT_EQ(p.GetStroke(zone->GetStrokeAt(0)->GetGlobalId()), nullptr);
    CZone* back = p.AdoptZone(std::move(out));
    EXPECT_EQ(p.GetZone(back->GetId()), back);
    EXPECT_EQ(LookupsDisagreeWithLists(p, {zoneId, oldId, media, 77}), "");
}

TEST_F(IdMapsTest, NamesakesFindTheFirstInListOrder)
{
    // Two strokes and two zones with one id each: the first in the lists is
    // found, before and after the lists are sorted again.
    CZone* high = p.GetZoneByRootKey(63);
    CZone* low = p.GetZoneByRootKey(60);
    const int shared = high->GetStrokeAt(0)->GetGlobalId();
    low->GetStrokeAt(0)->SetGlobalId(shared);
    EXPECT_EQ(p.GetZoneOfStroke(shared), high);
    low->SetId(high->GetId());
    EXPECT_EQ(p.GetZone(high->GetId()), high);
    EXPECT_EQ(LookupsDisagreeWithLists(p), "");
    p.GetZoneByRootKey(61)->SetParam(ZoneParam::kRootKey, ParamValue::Int32(100));
    p.SortZones();
    EXPECT_EQ(LookupsDisagreeWithLists(p), "");
}

TEST_F(IdMapsTest, CopiesAndLoadedProjectsFindTheirOwnObjects)
{
    ASSERT_EQ(p.GetZoneOfStroke(p.GetZoneByRootKey(60)->GetStrokeAt(0)->GetGlobalId()),
              p.GetZoneByRootKey(60));
    const std::unique_ptr<CProject> copy(CProject::Clone(p));
    for (const auto& z : copy->GetZones()) {
        EXPECT_EQ(copy->GetZone(z->GetId()), z.get());
        EXPECT_NE(p.GetZone(z->GetId()), z.get());
    }
    EXPECT_EQ(LookupsDisagreeWithLists(*copy), "");

    VeskTest::CScratchDir dir;
    const wxString path = wxString::FromUTF8((dir.Path() / "ids.vsmpproj").string());
    ASSERT_EQ(SaveProjectFile(p, path), ProjectFileError::kSuccess);
    ProjectFileError error = ProjectFileError::kSuccess;
    const std::unique_ptr<CProject> loaded = LoadProjectFile(path, error);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetStrokeCount(), p.GetStrokeCount());
    EXPECT_NE(loaded->GetMedia(media), nullptr);
    EXPECT_EQ(LookupsDisagreeWithLists(*loaded), "");
}
