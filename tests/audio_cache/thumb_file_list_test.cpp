// File thumbnails built on the list's worker threads: the caller goes on
// while a build reads the file, the points arrive through the event queue
// exactly as a build on the spot computes them, and a thumbnail dropped
// during its build (its file removed, the caches cleared, the list destroyed)
// takes nothing from it.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "audio/audio_file.h"
#include "audio/media_buffer.h"
#include "audio/thumb_file_list.h"
#include "audio/thumbnails.h"
#include "audio_fixture.h"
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

uint32_t Bits(float v)
{
    uint32_t u;
    std::memcpy(&u, &v, sizeof u);
    return u;
}

// The same points to the bit (a zero's sign included).
void ExpectSamePoints(const std::vector<CAThumbBase::SPoint>& points, float fpp, const CAThumbBase& reference)
{
    ASSERT_EQ(points.size(), reference.GetPointCount());
    EXPECT_EQ(Bits(fpp), Bits(reference.GetFramesPerPoint()));
    for (unsigned i = 0; i < points.size(); ++i) {
        const CAThumbBase::SPoint& a = points[i];
        const CAThumbBase::SPoint& b = reference.GetPoint(i);
        ASSERT_EQ(a.computed, b.computed) << "point " << i;
        for (int c = 0; c < 2; ++c) {
            ASSERT_EQ(Bits(a.mins[c]), Bits(b.mins[c])) << "point " << i << " channel " << c;
            ASSERT_EQ(Bits(a.maxs[c]), Bits(b.maxs[c])) << "point " << i << " channel " << c;
        }
    }
}

std::vector<CAThumbBase::SPoint> PointsOf(const CAThumbBase& thumb)
{
    std::vector<CAThumbBase::SPoint> points;
    for (unsigned i = 0; i < thumb.GetPointCount(); ++i)
        points.push_back(thumb.GetPoint(i));
    return points;
}

// A 16-bit mono WAV of `frames` frames, silent (a hole on the disk) but for
// the given frames: 16 spikes around each frame, of values that tell them apart.
void WriteSparseSpikes(const std::string& path, int frames, const std::vector<int>& around)
{
    {
        std::ofstream f(path, std::ios::binary);
        auto le = [&f](uint32_t v, int n) {
            for (int i = 0; i < n; ++i)
                f.put(static_cast<char>((v >> (8 * i)) & 0xFF));
        };
        const uint32_t data = static_cast<uint32_t>(frames) * 2;
        f.write("RIFF", 4);
        le(36 + data, 4);
        f.write("WAVEfmt ", 8);
        le(16, 4);
        le(1, 2);
        le(1, 2);
        le(44100, 4);
        le(88200, 4);
        le(2, 2);
        le(16, 2);
        f.write("data", 4);
        le(data, 4);
        int value = 100;
        for (int frame : around)
            for (int d = -8; d < 8; ++d) {
                if (frame + d < 0 || frame + d >= frames)
                    continue;
                f.seekp(44 + 2 * static_cast<std::streamoff>(frame + d));
                value = (value * 37 + 11) % 30000;
                le(static_cast<uint32_t>(static_cast<int16_t>(d & 1 ? value : -value)), 2);
            }
    }
    std::filesystem::resize_file(path, 44 + static_cast<uintmax_t>(frames) * 2);
}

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
    CThumbFileList list;
    SGate gate;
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

TEST_F(ThumbFileListTest, PointsComputedInOnePassAreThoseOfABuildOnTheSpot)
{
    // A signal of zeros of both signs among positive values: which zero a
    // minimum keeps depends on the order the frames are taken in.
    std::vector<float> signedZeros(2 * 200000);
    for (size_t i = 0; i < signedZeros.size(); ++i)
        signedZeros[i] = i % 7 == 0 ? -0.0f : i % 5 == 0 ? 0.0f : std::abs(std::sin(0.001f * i));
    WriteWav(File("zeros.wav"), 44100, 2, signedZeros);
    WriteWav(File("mono16.wav"), 44100, 1, Sine(150, 1, 44100, 441), false);
    WriteWav(File("stereo.wav"), 48000, 2, Ramp(1000000, 2));
    // More frames than a float counts exactly: neighbouring points share frames or skip one.
    const int huge = 17000000;
    const CAThumbBase::SPlan plan(huge);
    std::vector<int> edges;
    int overlaps = 0;
    int gaps = 0;
    for (unsigned i = 0; i + 1 < plan.count; i += 97) {
        edges.push_back(plan.To(i));
        edges.push_back(plan.From(i + 1));
        overlaps += plan.From(i + 1) < plan.To(i);
        gaps += plan.From(i + 1) > plan.To(i);
    }
    EXPECT_GT(overlaps, 0);
    EXPECT_GT(gaps, 0);
    WriteSparseSpikes(File("huge.wav"), huge, edges);

    struct SCase {
        const char* name;
        int preload[2]; // pages loaded beforehand are read from memory, the rest from the file
        bool whole;     // compared with a whole build on the spot, else point by point at the spikes
    };
    const SCase cases[] = {
        {"zeros.wav", {0, 0}, true},
        {"mono16.wav", {0, 0}, true},
        {"stereo.wav", {300000, 400000}, true},
        {"huge.wav", {16000000, 16100000}, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CAThumbFile reference{wxString::FromUTF8(File(c.name))};
        ASSERT_TRUE(reference.IsValid());
        if (c.preload[1] > 0)
            LoadMedia(reference.GetBuffer(), c.preload[0], c.preload[1]);
        CAThumbFile::SBuilt built;
        int parts = 0;
        ASSERT_TRUE(CAThumbFile::ComputePoints(reference.GetBuffer(), reference.GetEndFrame(), built, [&] {
            ++parts;
            return true;
        }));
        EXPECT_TRUE(built.complete);
        const int64_t frames = reference.GetEndFrame();
        EXPECT_EQ(parts, (frames + CAThumbFile::kComputePartFrames - 1) / CAThumbFile::kComputePartFrames);
        EXPECT_EQ(Bits(built.peak), Bits(reference.GetPeak())); // the exact scan of the whole file
        if (c.whole) {
            reference.BuildPoints();
            ExpectSamePoints(built.points, built.fpp, reference);
            continue;
        }
        // A whole build on the spot of 131072 points takes long: the points
        // at the spikes, and their neighbours, are built on the spot one by
        // one as BuildPoints builds each.
        ASSERT_EQ(built.points.size(), plan.count);
        for (unsigned i = 0; i + 1 < plan.count; i += 97)
            for (unsigned j = i == 0 ? 0 : i - 1; j <= i + 2 && j < plan.count; ++j) {
                CAThumbBase::SPoint p;
                const int range[2] = {plan.From(j), plan.To(j)};
                reference.CAFile::GetMinMax(range, p.mins, p.maxs);
                ASSERT_EQ(Bits(built.points[j].mins[0]), Bits(p.mins[0])) << "point " << j;
                ASSERT_EQ(Bits(built.points[j].maxs[0]), Bits(p.maxs[0])) << "point " << j;
                ASSERT_TRUE(built.points[j].computed);
            }
    }

    // Told to stop before the second part: the build ends there, unfinished.
    CAThumbFile stereo{wxString::FromUTF8(File("stereo.wav"))};
    CAThumbFile::SBuilt stopped;
    int asked = 0;
    EXPECT_FALSE(CAThumbFile::ComputePoints(stereo.GetBuffer(), stereo.GetEndFrame(), stopped,
                                            [&] { return ++asked < 2; }));
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(stopped.complete);
    EXPECT_FALSE(stopped.points.back().computed);
}

TEST_F(ThumbFileListTest, ThumbnailsDroppedDuringTheirBuildsTakeNothingFromThem)
{
    auto list = std::make_unique<CThumbFileList>();
    SGate gate;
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
    const auto last = list->GetThumb(third);
    const int before = gate.Arrivals();
    ASSERT_TRUE(gate.WaitForArrivals(before + 1));
    list.reset();
    EXPECT_EQ(CThumbFileList::GetInstance(), nullptr);
    VeskTest::PumpPendingEvents();
    EXPECT_FALSE(last->IsBuilt());
}
