// Switching a stroke on or off records every value it changes, so the views
// hear of it even when nothing else changes.
#include <gtest/gtest.h>

#include <vector>

#include "project/change_record.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "test_support.h"
#include "test_view.h"

using namespace Project;

namespace {

class StrokeEnabledTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VeskTest::PumpPendingEvents();
        p.AddView(&view);
        media = p.AddMediaFile(CMediaFile(L"/m/a.wav", 48000));
        first = p.CreateStroke(media, 1.0f, 60, 0, 0, 48000, -1, -1, false, -1, -1, false, 0, false);
        second = p.CreateStroke(media, 1.0f, 60, 0, 0, 48000, 100, -1, false, -1, -1, false, 0, false);
        zone = p.GetZoneByRootKey(60)->GetId();
        Syncs();
    }

    // The records of every sync event since the last call, one list per event.
    std::vector<std::vector<CChangeRecord>> Syncs()
    {
        VeskTest::PumpPendingEvents();
        std::vector<std::vector<CChangeRecord>> out;
        for (const CSyncDescriptor& d : view.syncs)
            out.push_back(d.GetRecords());
        view.syncs.clear();
        return out;
    }
    bool Enabled(int strokeId) { return p.GetStroke(strokeId)->GetParam(StrokeParam::kIsEnabled).AsBool(); }

    CProject p{"p"};
    ProjectTest::CRecordingView view;
    int media = -1;
    int first = -1;
    int second = -1;
    int zone = -1;
};

} // namespace

TEST_F(StrokeEnabledTest, DisablingTheOnlyEnabledStrokeIsRecorded)
{
    ASSERT_TRUE(Enabled(first));
    ASSERT_FALSE(Enabled(second));
    p.SetStrokeEnabled(first, false);
    EXPECT_FALSE(p.GetZone(zone)->IsEnabled());
    const std::vector<std::vector<CChangeRecord>> expected = {
        {CChangeRecord::StrokeParam(first, StrokeParam::kIsEnabled),
         CChangeRecord::ZoneParam(zone, ZoneParam::kIsEnabled)}};
    EXPECT_EQ(Syncs(), expected);

    p.SetStrokeEnabled(first, false); // nothing changes: nothing is sent
    EXPECT_TRUE(Syncs().empty());
}

TEST_F(StrokeEnabledTest, EnablingRecordsTheStrokeZoneAndMedia)
{
    p.SetStrokeEnabled(first, false);
    p.SetMediaEnabled(media, false);
    Syncs();
    p.SetStrokeEnabled(second, true);
    EXPECT_TRUE(Enabled(second));
    const std::vector<std::vector<CChangeRecord>> expected = {
        {CChangeRecord::StrokeParam(second, StrokeParam::kIsEnabled),
         CChangeRecord::ZoneParam(zone, ZoneParam::kIsEnabled),
         CChangeRecord::MediaParam(media, AudioFileParam::kIsEnabled)}};
    EXPECT_EQ(Syncs(), expected);

    // A disabled zone that keeps an enabled stroke stays disabled when another
    // of its strokes is switched off.
    p.SetStrokeEnabled(first, true); // the first in zone order stays the enabled one
    EXPECT_TRUE(Enabled(first));
    EXPECT_FALSE(Enabled(second));
    p.GetZone(zone)->SetParam(ZoneParam::kIsEnabled, ParamValue::Bool(false));
    Syncs();
    p.SetStrokeEnabled(second, false);
    EXPECT_FALSE(p.GetZone(zone)->IsEnabled());
    EXPECT_TRUE(Syncs().empty());
}
