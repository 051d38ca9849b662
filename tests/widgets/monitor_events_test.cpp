// The level events of the meters: defaults, the reports they are filled
// from, and clones.
#include "kestor/audio/record_client.h"
#include "widgets/monitor_events.h"

#include <gtest/gtest.h>

#include <memory>

namespace KA = Kestor::Audio;

namespace {

TEST(MonitorEvents, CloneKeepsTheLevels)
{
    CPlayerMonitorDataEvent play;
    EXPECT_EQ(play.GetLevel3(), -120.0f);
    const float levels[4] = {-1.0f, -2.0f, -3.0f, -4.0f};
    // Four different values, so a shifted or swapped level would show in the checks of the first
    // and last.
    play.SetLevels(levels);
    // Clone hands a new event to the caller, which has to free it.
    std::unique_ptr<wxEvent> playClone(play.Clone());
    auto* p = static_cast<CPlayerMonitorDataEvent*>(playClone.get());
    EXPECT_EQ(p->GetLevel0(), -1.0f);
    EXPECT_EQ(p->GetLevel3(), -4.0f);

    CRecordMonitorDataEvent record;
    // The default of 2 differs from the 1 reported below, so the clone's 1 must come from the
    // report.
    EXPECT_EQ(record.GetChannels(), 2);
    KA::SRecordLevels in;
    in.channels = 1;
    in.rms0 = -10.0f;
    in.rms1 = -11.0f;
    in.peak0 = -3.0f;
    in.peak1 = -4.0f;
    record.SetLevels(in);
    std::unique_ptr<wxEvent> recordClone(record.Clone());
    auto* r = static_cast<CRecordMonitorDataEvent*>(recordClone.get());
    EXPECT_EQ(r->GetChannels(), 1);
    // Pins the order: level 1 is rms1, level 2 is peak0.
    EXPECT_EQ(r->GetLevel1(), -11.0f);
    EXPECT_EQ(r->GetLevel2(), -3.0f);
}

} // namespace
