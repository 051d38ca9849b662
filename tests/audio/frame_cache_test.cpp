// Frame caches: continuing requests compute only new frames, truncation,
// copy-on-write between a handle and its clone.
#include <gtest/gtest.h>

#include "audio/vector_equalizer.h"
#include "audio/frame_cache.h"
#include "audio/vector_fade.h"
#include "audio/vector_resample.h"
#include "audio_fixture.h"

using namespace VAudio;
using namespace AudioTest;

TEST(FrameCache, PlansContinuingAndFreshRanges)
{
    CFrameCache cache;
    int c = 0;
    int d = 0;
    // Plan takes the wanted range and hands back in c and d the range [c, d) that the caller has
    // to compute.
    cache.Plan(kCacheContinue, 0, 100, c, d);
    EXPECT_EQ(c, 0);
    EXPECT_EQ(d, 100);
    cache.Plan(kCacheContinue, 0, 200, c, d);
    EXPECT_EQ(c, 100); // only the new frames
    EXPECT_EQ(d, 200);
    // Held frames stay one unbroken run: with [0, 200) held, a request from 250 also has frames
    // 200 to 249 computed.
    cache.Plan(kCacheContinue, 250, 300, c, d);
    EXPECT_EQ(c, 200); // the gap is computed too
    EXPECT_EQ(cache.GetFirst(), 0);
    cache.Plan(kCacheOff, 0, 400, c, d);
    EXPECT_EQ(c, 0); // caching off: exactly the range
    // A request from before frame 0 is computed from its own start, and the cache then holds just
    // [-10, 50).
    cache.Plan(kCacheContinue, -10, 50, c, d);
    EXPECT_EQ(c, -10);
    EXPECT_EQ(cache.GetFirst(), -10);
    EXPECT_EQ(cache.GetEnd(), 50);
}

TEST(FrameCache, GrowsAndKeepsHeldFrames)
{
    CFrameCache cache;
    int c = 0;
    int d = 0;
    cache.Plan(kCacheContinue, 0, 10, c, d);
    for (int i = 0; i < 10; ++i)
        cache.At(i)[0] = static_cast<float>(i);
    // Only frames 10 to 19999 are left to compute, so the first ten have to survive the growth. At
    // is called again afterwards, as the array may have moved.
    cache.Plan(kCacheContinue, 0, 20000, c, d);
    EXPECT_GE(cache.GetCapacity(), 20000);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(cache.At(i)[0], static_cast<float>(i));
}

TEST(FrameCache, TruncateKeepsAPrefixOrResets)
{
    CFrameCache cache;
    int c = 0;
    int d = 0;
    cache.Plan(kCacheContinue, 0, 200, c, d);
    cache.Truncate(0, 50);
    EXPECT_EQ(cache.GetFirst(), 0);
    EXPECT_EQ(cache.GetEnd(), 50);
    // The next held run starts at -10 and not at 0, so [0, 50) is no prefix of it: the cache drops
    // everything and stands empty at its home, first and end both 7.
    cache.SetHome(7);
    cache.Plan(kCacheContinue, -10, 200, c, d);
    cache.Truncate(0, 50);
    EXPECT_EQ(cache.GetFirst(), 7);
    EXPECT_EQ(cache.GetEnd(), 7);
}

TEST(FrameCache, CopiesShareUntilOneSideWrites)
{
    CFrameCache a;
    int c = 0;
    int d = 0;
    a.Plan(kCacheContinue, 0, 100, c, d);
    for (int i = 0; i < 100; ++i)
        a.At(i)[0] = 1.0f;
    CFrameCache b(a);
    EXPECT_EQ(a.GetShareCount(), 2);
    EXPECT_EQ(a.At(0), b.At(0));
    // Plan is where the arrays part, so it has to come before any write through At; a write to a
    // shared array would show in both handles.
    b.Plan(kCacheContinue, 0, 150, c, d); // b writes: a private array with the held frames
    EXPECT_EQ(a.GetShareCount(), 1);
    EXPECT_EQ(b.GetShareCount(), 1);
    EXPECT_NE(a.At(0), b.At(0));
    for (int i = 100; i < 150; ++i)
        b.At(i)[0] = 2.0f;
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(a.At(i)[0], 1.0f);
        EXPECT_EQ(b.At(i)[0], 1.0f);
    }
}

class StageCacheTest : public CAudioTest {};

TEST_F(StageCacheTest, ContinuedReadsComputeOnlyNewFrames)
{
    Project::CStroke* stroke = MakeStroke("cache.wav", 44100, 2, Sine(44100, 2, 44100, 500));
    CAStroke a(m_project.Get(), *stroke, "Test");
    ReadStereo(a, 0, 100);
    // The counter is a running total, so the checks below compare differences.
    const int64_t first = a.GetResampleStage().GetComputedFrames();
    EXPECT_EQ(first, 100);
    ReadStereo(a, 0, 200);
    EXPECT_EQ(a.GetResampleStage().GetComputedFrames() - first, 100);
    ReadStereo(a, 0, 200);
    EXPECT_EQ(a.GetResampleStage().GetComputedFrames() - first, 100); // all held

    CAStroke b(m_project.Get(), *stroke, "Test");
    // Without caching the second read computes its frames from 0 again: 100 + 200 = 300, against
    // 200 above.
    b.DisableCaching();
    ReadStereo(b, 0, 100);
    ReadStereo(b, 0, 200);
    EXPECT_EQ(b.GetResampleStage().GetComputedFrames(), 300);
}

TEST_F(StageCacheTest, CloneSharesCachesAndRendersTheSame)
{
    Project::CStroke* stroke = MakeStroke("clone.wav", 48000, 2, Sine(48000, 2, 48000, 300));
    auto a = std::make_shared<CAStroke>(m_project.Get(), *stroke, "StrokeCache");
    const std::vector<float> before = ReadStereo(*a, -50, 5000);
    auto clone = a->Clone("Player");
    // The rendered frames are the equaliser's (the fade works its frames out from them).
    EXPECT_EQ(clone->GetEqualizerStage().GetPrimary().GetShareCount(), 2);
    // The baseline comes from the clone itself; if the next read leaves it unchanged, nothing was
    // resampled.
    const int64_t computed = clone->GetResampleStage().GetComputedFrames();
    EXPECT_EQ(ReadStereo(*clone, -50, 5000), before); // served from the shared frames
    EXPECT_EQ(clone->GetResampleStage().GetComputedFrames(), computed);
    // The clone renders on: its own arrays; the original keeps its frames.
    const std::vector<float> more = ReadStereo(*clone, -50, 9000);
    EXPECT_EQ(a->GetEqualizerStage().GetPrimary().GetShareCount(), 1);
    // The original held frames only up to 5000 and computes the rest itself; equal output shows
    // that the clone's writes did not reach its frames.
    EXPECT_EQ(ReadStereo(*a, -50, 9000), more);
}
