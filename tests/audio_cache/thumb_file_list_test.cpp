// File thumbnails built on the list's worker threads: the caller goes on
// while a build reads the file, the points arrive through the event queue
// exactly as a build on the spot computes them, and a thumbnail dropped
// during its build (its file removed, the caches cleared, the list destroyed)
// takes nothing from it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "audio/audio_file.h"
#include "audio/media_buffer.h"
#include "audio/thumb_file_list.h"
#include "audio/thumbnails.h"
#include "audio_fixture.h"
#include "thumb_points.h"
#include "project/sync_descriptor.h"
#include "test_support.h"

using namespace VAudio;
using namespace AudioTest;
using Kestor::Thread::CThreadBase;
using VeskTest::PumpUntil;

namespace {

// Holds every build at the start of each part of its file until the test
// opens it; a build asked to stop is let go at once.
struct SGate {
    std::mutex mutex;
    std::condition_variable cv;
    bool open = false;
    int arrivals = 0;
    std::thread::id worker;

    CThumbFileList::PartHook Hook()
    {
        return [this](const CThreadBase& job) {
            std::unique_lock<std::mutex> lock(mutex);
            ++arrivals;
            worker = std::this_thread::get_id();
            cv.notify_all();
            while (!open && !job.IsStopRequested())
                cv.wait_for(lock, std::chrono::milliseconds(1));
        };
    }
    void Set(bool on)
    {
        std::lock_guard<std::mutex> lock(mutex);
        open = on;
        cv.notify_all();
    }
    // Until n builds have come to the gate in all (bounded, as PumpUntil).
    bool WaitForArrivals(int n)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return cv.wait_for(lock, std::chrono::seconds(30), [&] { return arrivals >= n; });
    }
    int Arrivals()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return arrivals;
    }
    std::thread::id Worker()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return worker;
    }
};

class ThumbFileListTest : public CAudioTest {
protected:
    const Project::CMediaFile& Media(const std::string& name, int frames, int channels = 2)
    {
        WriteWav(File(name), 44100, channels, Sine(frames, channels, 44100, 441));
        const int id = m_project.AddMedia(File(name), 44100);
        return *m_project.Get().GetMedia(id);
    }
    void Remove(CThumbFileList& list, int mediaId)
    {
        Project::CSyncDescriptor removed;
        removed.AddRecord(Project::CChangeRecord(Project::kRemoved, Project::kMedia, mediaId));
        removed.MarkSomeChanged(Project::kMedia);
        list.ApplyProjectChanges(m_project.Get(), removed);
    }
    // The thumbnail's points and peak are those of a build on the spot.
    void ExpectAsBuiltOnTheSpot(CAThumbFile& thumb, const Project::CMediaFile& media)
    {
        CAThumbFile reference(media);
        reference.BuildPoints();
        ExpectSamePoints(PointsOf(thumb), thumb.GetFramesPerPoint(), reference);
        EXPECT_EQ(Bits(thumb.GetPeak()), Bits(reference.GetPeak()));
    }
};

} // namespace

TEST_F(ThumbFileListTest, ThumbnailsAreBuiltOnAWorkerWhileTheCallerGoesOn)
{
    SGate gate; // outlives the list, whose jobs it holds
    CThumbFileList list;
    list.SetPartHookForTests(gate.Hook());
    const Project::CMediaFile& media = Media("long.wav", 300000);
    const auto thumb = list.GetThumb(media);
    // Returned at once, not built: its build waits at the gate on another thread.
    EXPECT_FALSE(thumb->IsBuilt());
    EXPECT_TRUE(thumb->IsAwaitingPoints());
    ASSERT_TRUE(gate.WaitForArrivals(1));
    EXPECT_NE(gate.Worker(), std::this_thread::get_id());
    EXPECT_EQ(list.GetBuildsPending(), 1);
    EXPECT_EQ(list.GetThumb(media), thumb); // asked again: the same build
    EXPECT_EQ(list.GetJobsRunning(), 1);

    // This thread goes on, and nothing it asks reads the whole file meanwhile.
    VeskTest::PumpPendingEvents();
    EXPECT_FALSE(thumb->IsBuilt());
    EXPECT_EQ(thumb->GetEndFrame(), 300000);
    EXPECT_EQ(thumb->GetChannels(), 2);
    EXPECT_EQ(thumb->GetPeak(), 1.0f);
    float mins[2];
    float maxs[2];
    const int all[2] = {0, 300000};
    thumb->GetMinMax(all, mins, maxs);
    EXPECT_EQ(mins[0], 2.0f);
    EXPECT_EQ(maxs[0], -2.0f);
    // A range shorter than a point is read exactly, as once the points are there.
    const int few[2] = {20, 60};
    thumb->GetMinMax(few, mins, maxs);
    float exactMins[2];
    float exactMaxs[2];
    thumb->CAFile::GetMinMax(few, exactMins, exactMaxs);
    EXPECT_EQ(mins[0], exactMins[0]);
    EXPECT_EQ(maxs[1], exactMaxs[1]);

    // The points arrive through the event queue, as a build on the spot makes them.
    gate.Set(true);
    ASSERT_TRUE(PumpUntil([&] { return thumb->IsBuilt(); }));
    EXPECT_FALSE(thumb->IsAwaitingPoints());
    EXPECT_EQ(list.GetBuildsPending(), 0);
    EXPECT_EQ(thumb->GetPointCount(), 3000u);
    ExpectAsBuiltOnTheSpot(*thumb, media);
    ASSERT_TRUE(PumpUntil([&] { return list.GetJobsRunning() == 0; }));

    // Files without points, or that cannot be read, are built at once: nothing to read.
    const auto tiny = list.GetThumb(Media("tiny.wav", 99));
    EXPECT_TRUE(tiny->IsBuilt());
    EXPECT_EQ(tiny->GetPointCount(), 0u);
    const int gone = m_project.AddMedia(File("gone.wav"), 44100);
    const auto missing = list.GetThumb(*m_project.Get().GetMedia(gone));
    EXPECT_TRUE(missing->IsBuilt());
    EXPECT_EQ(list.GetJobsRunning(), 0);
}

// Many files (a project opened): the two workers take one file after another
// from the queue while the GUI thread handles no event at all, and each
// result arrives with the next events, as a build on the spot makes it.
TEST_F(ThumbFileListTest, WorkersGoFromFileToFileWithoutWaitingForTheGuiThread)
{
    SGate gate; // outlives the list, whose jobs it holds
    CThumbFileList list;
    list.SetPartHookForTests(gate.Hook());
    constexpr int kFiles = 7;
    std::vector<const Project::CMediaFile*> media;
    std::vector<std::shared_ptr<CAThumbFile>> thumbs;
    for (int i = 0; i < kFiles; ++i) {
        // One part each: every file comes to the gate once.
        media.push_back(&Media("file" + std::to_string(i) + ".wav", 1000 + 500 * i, 1 + i % 2));
        thumbs.push_back(list.GetThumb(*media.back()));
    }
    ASSERT_TRUE(gate.WaitForArrivals(CThumbFileList::kBuildThreads));
    EXPECT_EQ(list.GetJobsRunning(), CThumbFileList::kBuildThreads);
    EXPECT_EQ(list.GetBuildsPending(), kFiles);

    // No event is handled on this thread from here on until every file has been read.
    gate.Set(true);
    ASSERT_TRUE(gate.WaitForArrivals(kFiles));
    EXPECT_EQ(gate.Arrivals(), kFiles);
    EXPECT_EQ(list.GetBuildsPending(), kFiles); // nothing adopted without the events
    for (const auto& thumb : thumbs)
        EXPECT_FALSE(thumb->IsBuilt());

    ASSERT_TRUE(PumpUntil([&] { return list.GetBuildsPending() == 0 && list.GetJobsRunning() == 0; }));
    for (int i = 0; i < kFiles; ++i) {
        ASSERT_TRUE(thumbs[static_cast<size_t>(i)]->IsBuilt()) << i;
        ExpectAsBuiltOnTheSpot(*thumbs[static_cast<size_t>(i)], *media[static_cast<size_t>(i)]);
    }
}

TEST_F(ThumbFileListTest, ThumbnailsDroppedDuringTheirBuildsTakeNothingFromThem)
{
    SGate gate; // outlives the list, whose jobs it holds
    auto list = std::make_unique<CThumbFileList>();
    list->SetPartHookForTests(gate.Hook());
    const Project::CMediaFile& first = Media("first.wav", 200000);
    const Project::CMediaFile& second = Media("second.wav", 200000, 1);
    const Project::CMediaFile& third = Media("third.wav", 100000);
    const auto t1 = list->GetThumb(first);
    const auto t2 = list->GetThumb(second);
    const auto t3 = list->GetThumb(third);
    ASSERT_TRUE(gate.WaitForArrivals(2));
    // Two threads: the third build waits in the queue.
    EXPECT_EQ(list->GetJobsRunning(), CThumbFileList::kBuildThreads);
    EXPECT_EQ(list->GetBuildsPending(), 3);

    // The first file leaves the project: its build is stopped, its slot
    // goes to the queued build, and its thumbnail never gets the result.
    Remove(*list, first.GetId());
    EXPECT_EQ(list->GetThumbs().size(), 2u);
    EXPECT_EQ(list->GetBuildsPending(), 2);
    ASSERT_TRUE(PumpUntil([&] { return gate.Arrivals() >= 3; }));
    EXPECT_FALSE(t1->IsBuilt());
    EXPECT_TRUE(t1->IsAwaitingPoints()); // still reads nothing of the whole file
    EXPECT_EQ(t1->GetPeak(), 1.0f);

    // The caches are cleared (a project closed) while the other two read:
    // the media buffers go too, the builds keep theirs until they stop.
    ClearAudioCaches();
    EXPECT_TRUE(list->GetThumbs().empty());
    EXPECT_EQ(list->GetBuildsPending(), 0);
    gate.Set(true);
    ASSERT_TRUE(PumpUntil([&] { return list->GetJobsRunning() == 0; }));
    EXPECT_FALSE(t2->IsBuilt());
    EXPECT_FALSE(t3->IsBuilt());

    // Asked again, the file gets a new thumbnail and a build of its own.
    const auto again = list->GetThumb(second);
    EXPECT_NE(again, t2);
    ASSERT_TRUE(PumpUntil([&] { return again->IsBuilt(); }));
    ExpectAsBuiltOnTheSpot(*again, second);

    // The list goes while a build reads: it stops and waits for it, and the
    // build's notice, still queued, is never delivered.
    gate.Set(false);
    const int before = gate.Arrivals();
    const auto last = list->GetThumb(third);
    ASSERT_TRUE(gate.WaitForArrivals(before + 1));
    list.reset();
    EXPECT_EQ(CThumbFileList::GetInstance(), nullptr);
    VeskTest::PumpPendingEvents();
    EXPECT_FALSE(last->IsBuilt());
}

// The points of a file outlive the list's clear (a project closed and
// opened again): a file unchanged since takes them at once, reading nothing;
// a file that changed in any way the file system tells is read again, also
// when its time of modification was put back.
TEST_F(ThumbFileListTest, AnUnchangedFileTakesItsKeptPointsAndAChangedOneIsReadAgain)
{
    namespace fs = std::filesystem;
    const CStampClock clock(CStampClock::Later());
    SGate gate; // outlives the list, whose jobs it holds
    CThumbFileList list;
    list.SetPartHookForTests(gate.Hook());
    gate.Set(true);
    const Project::CMediaFile& media = Media("kept.wav", 60000);
    const fs::path path = File("kept.wav");
    const auto stamp = fs::file_time_type::clock::now() - std::chrono::hours(1);
    fs::last_write_time(path, stamp);
    auto build = [&] {
        const auto thumb = list.GetThumb(media);
        EXPECT_TRUE(PumpUntil([&] { return thumb->IsBuilt() && list.GetJobsRunning() == 0; }));
        return thumb;
    };
    build();
    EXPECT_EQ(list.GetKeptCount(), 1u);
    EXPECT_GT(list.GetKeptBytes(), 0u);

    struct SCase {
        const char* change;
        std::function<void()> apply;
        bool readAgain;
    };
    const SCase cases[] = {
        {"none", [] {}, false},
        // As cp -p, rsync -t --inplace or touch -r leave it.
        {"other samples of the same length, the time of modification kept",
         [&] {
             WriteWav(path.string(), 44100, 2, Sine(60000, 2, 44100, 2345, 0.8));
             fs::last_write_time(path, stamp);
         },
         true},
        {"other samples of the same length, a later time of change",
         [&] {
             WriteWav(path.string(), 44100, 2, Sine(60000, 2, 44100, 1234, 0.9));
             fs::last_write_time(path, stamp + std::chrono::seconds(1));
         },
         true},
        {"a longer file, its time of change put back",
         [&] {
             WriteWav(path.string(), 44100, 2, Sine(70000, 2, 44100, 300, 0.7));
             fs::last_write_time(path, stamp + std::chrono::seconds(1));
         },
         true},
        {"another file moved in its place, of the same length and time of change",
         [&] {
             const fs::path other = File("other.wav");
             WriteWav(other.string(), 44100, 2, Sine(70000, 2, 44100, 880, 0.3));
             fs::last_write_time(other, stamp + std::chrono::seconds(1));
             fs::rename(other, path);
         },
         true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.change);
        c.apply();
        ClearAudioCaches(); // as a project's open does
        const int before = gate.Arrivals();
        const auto thumb = list.GetThumb(media);
        if (c.readAgain) {
            EXPECT_FALSE(thumb->IsBuilt());
            EXPECT_EQ(list.GetBuildsPending(), 1);
            ASSERT_TRUE(PumpUntil([&] { return thumb->IsBuilt() && list.GetJobsRunning() == 0; }));
            EXPECT_GT(gate.Arrivals(), before);
        } else {
            EXPECT_TRUE(thumb->IsBuilt());
            EXPECT_EQ(list.GetBuildsPending(), 0);
            EXPECT_EQ(list.GetJobsRunning(), 0);
            EXPECT_EQ(gate.Arrivals(), before); // no part of the file was read
        }
        ExpectAsBuiltOnTheSpot(*thumb, media);
        EXPECT_EQ(list.GetKeptCount(), 1u);
    }
}

// Points built from a file just after its last change are not kept: a
// second change within the file system's time resolution would not show in
// the file's stamp. The file is read again next time, and its points are
// kept once its stamp is settled.
TEST_F(ThumbFileListTest, PointsOfAFileJustChangedAreReadAgainNextTime)
{
    CThumbFileList list;
    const Project::CMediaFile& media = Media("fresh.wav", 60000);
    const CStampClock::TimePoint changed = CStampClock::StatusChangeOf(File("fresh.wav"));
    CStampClock clock(changed + std::chrono::seconds(1));
    for (int settled = 0; settled < 2; ++settled) {
        SCOPED_TRACE(settled);
        if (settled)
            clock.Set(changed + std::chrono::seconds(2));
        ClearAudioCaches(); // as a project's open does
        const auto thumb = list.GetThumb(media);
        EXPECT_FALSE(thumb->IsBuilt()); // read again
        ASSERT_TRUE(PumpUntil([&] { return thumb->IsBuilt() && list.GetJobsRunning() == 0; }));
        ExpectAsBuiltOnTheSpot(*thumb, media);
        EXPECT_EQ(list.GetKeptCount(), settled ? 1u : 0u);
    }
    ClearAudioCaches();
    EXPECT_TRUE(list.GetThumb(media)->IsBuilt()); // kept
}

// Kept points never pass their bound: the least recently used go first.
TEST_F(ThumbFileListTest, KeptPointsStayWithinTheirBoundDroppingTheLeastRecentlyUsed)
{
    const CStampClock clock(CStampClock::Later());
    CThumbFileList list;
    constexpr int kFrames = 300000; // 3000 points
    const uint64_t each = 3000 * sizeof(CAThumbBase::SPoint);
    list.SetKeptPointBytesForTests(3 * each + each / 2);
    std::vector<const Project::CMediaFile*> media;
    for (int i = 0; i < 5; ++i) {
        media.push_back(&Media("file" + std::to_string(i) + ".wav", kFrames, 1));
        const auto thumb = list.GetThumb(*media.back());
        ASSERT_TRUE(PumpUntil([&] { return thumb->IsBuilt() && list.GetJobsRunning() == 0; }));
        if (i == 2) {
            // The first is used again: the second and then the third are the least recently used.
            ClearAudioCaches();
            ASSERT_TRUE(list.GetThumb(*media[0])->IsBuilt());
        }
        EXPECT_LE(list.GetKeptBytes(), 3 * each + each / 2);
    }
    EXPECT_EQ(list.GetKeptCount(), 3u);
    ClearAudioCaches();
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const auto thumb = list.GetThumb(*media[static_cast<size_t>(i)]);
        // Kept: the first (used again), the fourth and the fifth.
        EXPECT_EQ(thumb->IsBuilt(), i == 0 || i >= 3);
    }
    ASSERT_TRUE(PumpUntil([&] { return list.GetBuildsPending() == 0 && list.GetJobsRunning() == 0; }));
}
