// The stroke cache and its renderer: one shared handle per stroke, jobs sized
// to the play end, slices of 16384 frames per tick, the cap, project changes.
// The renderer runs on a manual timer: a test fires each tick itself.
#include <gtest/gtest.h>

#include <functional>

#include "audio/audio_cache_hooks.h"
#include "audio/audio_file.h"
#include "audio/stroke_cache.h"
#include "audio/stroke_handles.h"
#include "audio/thumb_file_list.h"
#include "audio/thumbnails.h"
#include "audio_fixture.h"
#include "kestor/base/manual_timer.h"

using namespace VAudio;
using namespace AudioTest;
namespace SP = Project::StrokeParam;

namespace {

constexpr int kRate = 35002; // the output rate: source and output frames agree

class StrokeCacheTest : public CAudioTest {
protected:
    void MakeCache(int64_t cap = CStrokeCache::kDefaultCap)
    {
        m_cache = std::make_unique<CStrokeCache>(m_timers.Factory(), cap);
        m_timer = m_timers.timers.back();
        // The constructor's first tick finds nothing and does not re-arm.
        EXPECT_TRUE(m_timer->IsRunning());
        EXPECT_TRUE(m_timer->Fire());
        EXPECT_FALSE(m_timer->IsRunning());
    }
    void SetUp() override
    {
        CAudioTest::SetUp();
        MakeCache();
    }
    void TearDown() override
    {
        m_cache.reset();
        CAudioTest::TearDown();
    }

    Project::CStroke* Stroke(const std::string& name, int frames, int channels = 2)
    {
        return MakeStroke(name, kRate, channels, Sine(frames, channels, kRate, 440));
    }
    std::shared_ptr<CAStroke> Get(Project::CStroke* s) { return m_cache->GetStroke(m_project.Get(), *s); }
    const SRenderJob& JobOf(Project::CStroke* s)
    {
        const SRenderJob* job = m_cache->GetRenderer().FindJob(s->GetGlobalId());
        EXPECT_NE(job, nullptr);
        static const SRenderJob none;
        return job ? *job : none;
    }
    // Fires ticks until the timer stops; returns the number fired.
    int RunTicks(int limit = 1000)
    {
        int n = 0;
        while (n < limit && m_timer->Fire())
            ++n;
        return n;
    }
    static int Slices(int frames)
    {
        return (frames + CStrokeRenderer::kSliceFrames - 1) / CStrokeRenderer::kSliceFrames;
    }

    Kestor::CManualTimers m_timers;
    Kestor::CManualTimer* m_timer = nullptr;
    std::unique_ptr<CStrokeCache> m_cache;
};

} // namespace

TEST_F(StrokeCacheTest, OneSharedHandlePerStrokeThroughEveryEntry)
{
    Project::CStroke* a = Stroke("a.wav", 5000);
    Project::CStroke* b = Stroke("b.wav", 5000);
    EXPECT_EQ(CStrokeCache::GetInstance(), m_cache.get());
    const auto ha = Get(a);
    EXPECT_EQ(Get(a), ha);
    EXPECT_EQ(m_cache->GetStrokeShared(m_project.Get(), *a), ha);
    EXPECT_EQ(GetCachedStrokeRef(m_project.Get(), *a), ha);
    EXPECT_NE(Get(b), ha);
    EXPECT_EQ(m_cache->GetHandles().size(), 2u);
    EXPECT_EQ(m_cache->GetRenderer().GetJobs().size(), 2u);
    EXPECT_EQ(ha->GetStrokeId(), a->GetGlobalId());

    // A private copy is not cached and has its caches off.
    const auto clone = CloneCachedStroke(m_project.Get(), *a, "Player");
    EXPECT_NE(clone, ha);
    EXPECT_TRUE(clone->IsCachingDisabled());
    EXPECT_EQ(m_cache->GetHandles().size(), 2u);

    // Without a project manager the one-argument entry has no project.
    EXPECT_EQ(m_cache->GetStroke(*a), nullptr);

    // Gone with the cache: requests build fresh handles again.
    m_cache.reset();
    EXPECT_EQ(CStrokeCache::GetInstance(), nullptr);
    EXPECT_NE(GetCachedStrokeRef(m_project.Get(), *a), ha);
    EXPECT_EQ(ha.use_count(), 1);
}

TEST_F(StrokeCacheTest, JobsAreSizedToThePlayEnd)
{
    struct SCase {
        const char* name;
        int frames;
        bool loop;
        int sourceRate;
    };
    // 400000 frames at 8000 Hz are 1.75 million output frames; the cap of
    // 5952000 needs a longer one: 1.4 million frames at 8000 Hz.
    const SCase cases[] = {
        {"plain", 20000, false, kRate},
        {"looped", 20000, true, kRate},
        {"long", 1400000, false, 8000},
        {"long looped", 1400000, true, 8000},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = std::string(c.name) + ".wav";
        WriteWav(File(file), c.sourceRate, 1, std::vector<float>(c.frames, 0.25f), false);
        const int media = m_project.AddMedia(File(file), c.sourceRate);
        Project::CStroke* s =
            m_project.AddStroke(media, 40 + static_cast<int>(&c - cases), 0, c.frames, 0, c.frames);
        if (c.loop) {
            CProjectBuilder::Set(s, SP::kLoopEnabled, 1);
            CProjectBuilder::Set(s, SP::kLoopStart, c.frames - c.frames / 8);
            CProjectBuilder::Set(s, SP::kLoopLengthLong, c.frames / 8 - 100);
        }
        const auto h = Get(s);
        ASSERT_EQ(h->IsLoopActive(), c.loop);
        const SRenderJob& job = JobOf(s);
        const int64_t expected = std::min<int64_t>(int64_t(h->GetPlayEndFrame()) + (c.loop ? 0 : 1024),
                                                   CStrokeRenderer::kMaxRenderFrames);
        EXPECT_EQ(job.total, expected);
        EXPECT_EQ(job.done, 0);
        EXPECT_EQ(job.position, 0);
        EXPECT_EQ(job.strokeId, s->GetGlobalId());
        if (c.sourceRate == 8000) {
            EXPECT_GT(h->GetPlayEndFrame(), CStrokeRenderer::kMaxRenderFrames);
            EXPECT_EQ(job.total, CStrokeRenderer::kMaxRenderFrames);
        }
    }
}

TEST_F(StrokeCacheTest, RendersOneSliceEveryTickUntilEveryJobIsDone)
{
    Project::CStroke* a = Stroke("a.wav", 40000);
    Project::CStroke* b = Stroke("b.wav", 10000, 1);
    const auto ha = Get(a);
    EXPECT_TRUE(m_timer->IsRunning());
    EXPECT_EQ(m_timer->milliseconds, CStrokeRenderer::kTickMilliseconds);
    const auto hb = Get(b);
    const int64_t reserved = ha->GetCacheBytes();
    const int totalA = JobOf(a).total;
    const int totalB = JobOf(b).total;

    // The first tick only finds the first job; then one slice per tick.
    ASSERT_TRUE(m_timer->Fire());
    EXPECT_EQ(JobOf(a).done, 0);
    for (int i = 1; i <= Slices(totalA); ++i) {
        ASSERT_TRUE(m_timer->Fire());
        EXPECT_EQ(JobOf(a).done, std::min(totalA, i * CStrokeRenderer::kSliceFrames));
        EXPECT_EQ(JobOf(a).position, JobOf(a).done);
        EXPECT_EQ(m_timer->milliseconds, CStrokeRenderer::kTickMilliseconds);
    }
    EXPECT_GT(ha->GetCacheBytes(), reserved);
    EXPECT_EQ(JobOf(b).done, 0);
    EXPECT_EQ(RunTicks(), Slices(totalB));
    EXPECT_EQ(JobOf(b).done, totalB);
    // All done: the timer is not re-armed.
    EXPECT_FALSE(m_timer->IsRunning());
    EXPECT_EQ(m_cache->GetUsage(), ha->GetCacheBytes() + hb->GetCacheBytes());

    // The rendered audio is what a fresh handle reads.
    auto fresh = std::make_shared<CAStroke>(m_project.Get(), *a, "Reference");
    EXPECT_EQ(ReadStereo(*ha, 0, 30000), ReadStereo(*fresh, 0, 30000));
}

TEST_F(StrokeCacheTest, EvictsTheOldestCreatedHandlesBeyondTheCap)
{
    Project::CStroke* s[3] = {Stroke("a.wav", 20000), Stroke("b.wav", 20000), Stroke("c.wav", 20000)};
    // Measure one rendered stroke, then cap the cache at two of them.
    int64_t one = 0;
    {
        const auto rendered = Get(s[0]);
        if (RunTicks() > 0)
            one = rendered->GetCacheBytes();
    }
    ASSERT_GT(one, 0);
    MakeCache(2 * one + one / 2);

    std::shared_ptr<CAStroke> h[3];
    for (int i = 0; i < 3; ++i)
        h[i] = Get(s[i]);
    RunTicks();
    // The third finished job took the usage over the cap: the oldest went,
    // although it was asked for again after the others.
    EXPECT_EQ(m_cache->GetHandles().size(), 2u);
    EXPECT_EQ(m_cache->FindStroke(s[0]->GetGlobalId()), nullptr);
    EXPECT_EQ(m_cache->GetRenderer().FindJob(s[0]->GetGlobalId()), nullptr);
    EXPECT_LE(m_cache->GetUsage(), m_cache->GetCap());
    // The dropped handle lives on with its other holder.
    EXPECT_GT(h[0]->GetCacheBytes(), 0);

    // Asking again does not make a handle younger.
    EXPECT_EQ(Get(s[1]), h[1]);
    const auto again = Get(s[0]); // a new handle, created after an eviction check
    EXPECT_NE(again, h[0]);
    RunTicks();
    EXPECT_EQ(m_cache->FindStroke(s[1]->GetGlobalId()), nullptr);
    EXPECT_EQ(m_cache->FindStroke(s[2]->GetGlobalId()), h[2]);
    EXPECT_EQ(m_cache->FindStroke(s[0]->GetGlobalId()), again);
}

TEST_F(StrokeCacheTest, SyncDropsRemovedStrokesAndRequeuesChangedOnes)
{
    Project::CStroke* a = Stroke("a.wav", 40000);
    Project::CStroke* b = Stroke("b.wav", 40000);
    const auto ha = Get(a);
    const auto hb = Get(b);
    RunTicks();
    ASSERT_EQ(JobOf(a).done, JobOf(a).total);

    // A change of a finished stroke remakes its job and renders the first
    // slice before the sync handling returns.
    CProjectBuilder::Set(a, SP::kStop, 30000);
    m_cache->ApplyProjectChanges(m_project.Get(), StrokeChange(a, {SP::kStop}));
    EXPECT_EQ(m_cache->GetRenderer().GetCurrentJob().strokeId, a->GetGlobalId());
    EXPECT_EQ(JobOf(a).total, CStrokeRenderer::MakeJob(ha).total);
    EXPECT_EQ(JobOf(a).done, CStrokeRenderer::kSliceFrames);
    EXPECT_TRUE(m_timer->IsRunning());
    // A sync that concerns nothing cached changes nothing.
    m_cache->ApplyProjectChanges(m_project.Get(), StrokeChange(b, {SP::kGain}));
    EXPECT_EQ(JobOf(b).done, JobOf(b).total);

    // Removal drops the handle and its job though another holder keeps it.
    Project::CSyncDescriptor removed;
    removed.AddRecord(Project::CChangeRecord(Project::kRemoved, Project::kStroke, b->GetGlobalId()));
    removed.MarkSomeChanged(Project::kStroke);
    m_cache->ApplyProjectChanges(m_project.Get(), removed);
    EXPECT_EQ(m_cache->FindStroke(b->GetGlobalId()), nullptr);
    EXPECT_EQ(m_cache->GetRenderer().FindJob(b->GetGlobalId()), nullptr);
    EXPECT_EQ(m_cache->GetHandles().size(), 1u);
    EXPECT_EQ(hb.use_count(), 1);
    const auto hb2 = Get(b);
    EXPECT_NE(hb2, hb);
    EXPECT_EQ(JobOf(b).done, 0);
}

// A stroke renders again only when something it sounds by has another value:
// a refresh of everything, a value set to what it held, or a change of what
// the render does not use (gain, root key, the instrument's name) keeps its
// frames; another stop, equaliser value or loop decay does not.
TEST_F(StrokeCacheTest, OnlyAChangeOfWhatAStrokeSoundsByRendersItAgain)
{
    namespace ZP = Project::ZoneParam;
    namespace IP = Project::InstrumentParam;
    Project::CStroke* a = Stroke("a.wav", 40000);
    // In a zone of its own.
    Project::CStroke* b = MakeStroke("b.wav", kRate, 2, Sine(40000, 2, kRate, 440), 0.0, 64);
    Get(a);
    Get(b);
    RunTicks();
    Project::CProject& project = m_project.Get();
    Project::CZone* zone = project.GetZoneOfStroke(a->GetGlobalId());
    ASSERT_NE(zone, nullptr);
    Project::CSyncDescriptor everything(Project::ESync::kAll);
    everything.MarkEverythingChanged();
    Project::CSyncDescriptor name;
    name.AddRecord(Project::CChangeRecord::InstrumentParam(IP::kName));

    struct SCase {
        const char* what;
        std::function<void()> change;
        std::function<Project::CSyncDescriptor()> sync;
        int renders; // of stroke a
    };
    const SCase cases[] = {
        {"a refresh of everything", [] {}, [&] { return everything; }, 0},
        {"the stop set to what it held", [] {}, [&] { return StrokeChange(a, {SP::kStop}); }, 0},
        {"another gain", [&] { CProjectBuilder::Set(a, SP::kGain, 0.5); }, [&] { return StrokeChange(a, {SP::kGain}); }, 0},
        {"another root key", [&] { CProjectBuilder::SetZone(zone, ZP::kRootKey, 61); },
         [&] { return ZoneChange(zone, {ZP::kRootKey}); }, 0},
        {"another instrument name", [] {}, [&] { return name; }, 0},
        {"another stop", [&] { CProjectBuilder::Set(a, SP::kStop, 30000); }, [&] { return StrokeChange(a, {SP::kStop}); }, 1},
        {"then a refresh of everything", [] {}, [&] { return everything; }, 0},
        {"the low cut on", [&] { CProjectBuilder::SetZone(zone, ZP::kEqLowCutEnable, 1); },
         [&] { return ZoneChange(zone, {ZP::kEqLowCutEnable}); }, 1},
        {"then a refresh of everything", [] {}, [&] { return everything; }, 0},
        {"another loop decay", [&] { CProjectBuilder::Set(a, SP::kLoopDecay, 3); },
         [&] { return StrokeChange(a, {SP::kLoopDecay}); }, 1},
        {"then a refresh of everything", [] {}, [&] { return everything; }, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        RunTicks();
        const int64_t before = m_cache->GetRenderer().GetRequeueCount();
        c.change();
        m_cache->ApplyProjectChanges(project, c.sync());
        // b is only ever touched by the refreshes of everything.
        EXPECT_EQ(m_cache->GetRenderer().GetRequeueCount() - before, c.renders);
        EXPECT_EQ(JobOf(b).done, JobOf(b).total);
        if (c.renders == 0)
            EXPECT_EQ(JobOf(a).done, JobOf(a).total);
    }
}

TEST_F(StrokeCacheTest, DisabledRenderingOnlyQueuesAndResumesWithTheCurrentJob)
{
    Project::CStroke* a = Stroke("a.wav", 40000);
    Project::CStroke* b = Stroke("b.wav", 40000);
    Get(a);
    m_timer->Fire(); // finds a
    m_timer->Fire(); // first slice of a
    ASSERT_EQ(JobOf(a).done, CStrokeRenderer::kSliceFrames);
    m_cache->EnableRendering(false);
    EXPECT_FALSE(m_timer->IsRunning());
    Get(b);
    EXPECT_FALSE(m_timer->IsRunning());
    CProjectBuilder::Set(b, SP::kStop, 30000);
    m_cache->ApplyProjectChanges(m_project.Get(), StrokeChange(b, {SP::kStop}));
    EXPECT_FALSE(m_timer->IsRunning());
    EXPECT_EQ(JobOf(b).done, 0);
    EXPECT_EQ(m_cache->GetRenderer().GetCurrentJob().strokeId, b->GetGlobalId());

    m_cache->EnableRendering(true);
    ASSERT_TRUE(m_timer->Fire());
    EXPECT_EQ(JobOf(b).done, CStrokeRenderer::kSliceFrames);
    EXPECT_EQ(JobOf(a).done, CStrokeRenderer::kSliceFrames);
    RunTicks();
    EXPECT_EQ(JobOf(a).done, JobOf(a).total);
    EXPECT_EQ(JobOf(b).done, JobOf(b).total);
}

TEST_F(StrokeCacheTest, RemovingTheLastJobLeavesTheRendererIdleUntilTheNextStroke)
{
    Project::CStroke* a = Stroke("a.wav", 40000);
    Project::CStroke* b = Stroke("b.wav", 5000);
    Get(a);
    m_timer->Fire();
    m_cache->Clear();
    EXPECT_TRUE(m_cache->GetRenderer().GetJobs().empty());
    EXPECT_EQ(m_cache->GetUsage(), 0);
    EXPECT_EQ(RunTicks(), 1); // the pending tick finds nothing and stops
    EXPECT_FALSE(m_timer->IsRunning());
    Get(b);
    EXPECT_TRUE(m_timer->IsRunning());
    RunTicks();
    EXPECT_EQ(JobOf(b).done, JobOf(b).total);

    // The audio-cache reset empties the cache too.
    ClearAudioCaches();
    EXPECT_TRUE(m_cache->GetHandles().empty());
    EXPECT_TRUE(m_cache->GetRenderer().GetJobs().empty());
}

// A job before the current one that is still unfinished when the current job
// is removed must not be forgotten: the next tick finds it.
TEST_F(StrokeCacheTest, AnUnfinishedJobBeforeARemovedCurrentOneIsStillRendered)
{
    Project::CStroke* a = Stroke("a.wav", 40000);
    Project::CStroke* x = Stroke("x.wav", 5000);
    Project::CStroke* b = Stroke("b.wav", 40000);
    Get(a);
    Get(x);
    Get(b);
    RunTicks();
    // a and b changed: each is current in turn and renders one slice.
    CProjectBuilder::Set(a, SP::kStop, 39000);
    m_cache->ApplyProjectChanges(m_project.Get(), StrokeChange(a, {SP::kStop}));
    CProjectBuilder::Set(b, SP::kStop, 39000);
    m_cache->ApplyProjectChanges(m_project.Get(), StrokeChange(b, {SP::kStop}));
    ASSERT_EQ(m_cache->GetRenderer().GetCurrentIndex(), 2);
    ASSERT_TRUE(JobOf(a).IsUnfinished());
    ASSERT_FALSE(JobOf(x).IsUnfinished());

    Project::CSyncDescriptor removed;
    removed.AddRecord(Project::CChangeRecord(Project::kRemoved, Project::kStroke, b->GetGlobalId()));
    removed.MarkSomeChanged(Project::kStroke);
    m_cache->ApplyProjectChanges(m_project.Get(), removed);
    RunTicks();
    EXPECT_EQ(JobOf(a).done, JobOf(a).total);
    EXPECT_FALSE(m_timer->IsRunning());
}

TEST_F(StrokeCacheTest, ThumbnailsArePerMediaFileAndDroppedWithIt)
{
    CThumbFileList list;
    EXPECT_EQ(CThumbFileList::GetInstance(), &list);
    WriteWav(File("t1.wav"), 48000, 2, Sine(3000, 2, 48000, 440));
    WriteWav(File("t2.wav"), 48000, 1, Sine(3000, 1, 48000, 440));
    const int m1 = m_project.AddMedia(File("t1.wav"), 48000);
    const int m2 = m_project.AddMedia(File("t2.wav"), 48000);
    const Project::CMediaFile& f1 = *m_project.Get().GetMedia(m1);
    const Project::CMediaFile& f2 = *m_project.Get().GetMedia(m2);
    const auto t1 = list.GetThumb(f1);
    // Its points are built on a worker and arrive through the event queue.
    EXPECT_TRUE(VeskTest::PumpUntil([&] { return t1->IsBuilt(); }));
    EXPECT_EQ(t1->GetMediaId(), m1);
    EXPECT_EQ(list.GetThumb(f1), t1);
    const auto t2 = list.GetThumb(f2);
    EXPECT_NE(t2, t1);

    Project::CSyncDescriptor removed;
    removed.AddRecord(Project::CChangeRecord(Project::kRemoved, Project::kMedia, m1));
    removed.MarkSomeChanged(Project::kMedia);
    list.ApplyProjectChanges(m_project.Get(), removed);
    ASSERT_EQ(list.GetThumbs().size(), 1u);
    EXPECT_EQ(list.GetThumbs()[0], t2);
    EXPECT_NE(list.GetThumb(f1), t1);

    ClearAudioCaches();
    EXPECT_TRUE(list.GetThumbs().empty());
}

TEST_F(StrokeCacheTest, TheProjectManagersHooksReachTheCaches)
{
    CThumbFileList list;
    CAudioCacheHooks hooks;
    Project::CStroke* a = Stroke("a.wav", 5000);
    hooks.PrepareStroke(m_project.Get(), *a);
    ASSERT_NE(m_cache->FindStroke(a->GetGlobalId()), nullptr);
    const int media = static_cast<int>(a->GetParam(SP::kFileID).GetNumber());
    hooks.PrepareThumb(*m_project.Get().GetMedia(media));
    EXPECT_EQ(list.GetThumbs().size(), 1u);
    hooks.ClearAll();
    EXPECT_TRUE(m_cache->GetHandles().empty());
    EXPECT_TRUE(list.GetThumbs().empty());
    // Without the caches the hooks do nothing.
    m_cache.reset();
    hooks.PrepareStroke(m_project.Get(), *a);
}
