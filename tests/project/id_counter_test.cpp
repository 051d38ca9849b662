// The id counters of a project never wrap: at the largest int they stay.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "project/project.h"

using namespace Project;

TEST(ProjectIds, CountersNeverWrap)
{
    CProject p(L"Instrument");
    p.SetStrokeIdCounter(INT32_MAX - 1);
    EXPECT_EQ(p.NewStrokeId(), INT32_MAX);
    EXPECT_EQ(p.NewStrokeId(), INT32_MAX);
    EXPECT_EQ(p.GetStrokeIdCounter(), INT32_MAX);

    p.SetMediaIdCounter(INT32_MAX);
    EXPECT_EQ(p.NewMediaId(), INT32_MAX);

    auto zone = std::make_unique<CZone>(60);
    zone->SetId(INT32_MAX);
    p.AdoptZone(std::move(zone));
    p.RecomputeIdCounters();
    EXPECT_EQ(p.NewZoneId(), INT32_MAX);
    EXPECT_EQ(p.GetZoneIdCounter(), INT32_MAX);
}
