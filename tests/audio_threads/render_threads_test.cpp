// Concurrent use of the render chain as the players will make it: a private
// clone read on another thread while the handle it came from is rendered and
// edited, and while the shared media buffer is extended for another stroke.
// Threads meet through atomics only; nothing waits on the clock.
#include <algorithm>
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include <vector>

#include <cmath>

#include "audio/pitch_estimate.h"
#include "audio/frame_cache.h"
#include "audio/media_buffer.h"
#include "audio/vector_fade.h"
#include "audio_fixture.h"

using namespace VAudio;
using namespace AudioTest;
namespace SP = Project::StrokeParam;

class RenderThreadsTest : public CAudioTest {};

TEST_F(RenderThreadsTest, CloneReadsWhileTheCachedHandleRendersAndEdits)
{
    Project::CStroke* s = MakeStroke("threads.wav", 48000, 2, Sine(60000, 2, 48000, 700), 500);
    CProjectBuilder::Set(s, SP::kLoopEnabled, 1);
    CProjectBuilder::Set(s, SP::kLoopStart, 20000);
    CProjectBuilder::Set(s, SP::kLoopLengthLong, 8000);
    CProjectBuilder::Set(s, SP::kLoopXFadeLengthLong, 1000);
    CProjectBuilder::Set(s, SP::kStop, 28000);
    auto cached = std::make_shared<CAStroke>(m_project.Get(), *s, "StrokeCache");
    ReadStereo(*cached, 0, 4000); // some frames rendered and shared with the clone
    auto player = cached->Clone("Player");
    player->DisableCaching();
    // What the clone must play, rendered by a separate clone beforehand.
    auto reference = cached->Clone("Reference");
    const int frames = 60000;
    const std::vector<float> expected = ReadStereo(*reference, 0, frames);

    std::atomic<bool> done{false};
    std::vector<float> played(2 * static_cast<size_t>(frames));
    std::thread audio([&] {
        player->Begin(-1, 0);
        for (int i = 0; i < frames; i += 256)
            player->Read(std::min(256, frames - i), played.data() + 2 * i);
        done = true;
    });
    // The GUI thread meanwhile renders the cached handle on, edits it and
    // makes the pool load more of the same file for another stroke.
    int round = 0;
    while (!done.load() || round < 3) {
        ReadStereo(*cached, 0, 30000);
        CProjectBuilder::Set(s, SP::kLoopXFadeLengthLong, 500 + 100 * (round % 5));
        cached->ApplyProjectChanges(m_project.Get(), StrokeChange(s, {SP::kLoopXFadeLengthLong}));
        const int range[2] = {0, 1000 + 2000 * round};
        ReleaseMediaBuffer(GetMediaBuffer(wxString::FromUTF8(File("threads.wav")), range));
        ++round;
    }
    audio.join();
    EXPECT_EQ(played, expected);
}

TEST_F(RenderThreadsTest, PagesAndTablesStayReadableWhileTheBufferGrows)
{
    const std::string path = File("grow.wav");
    WriteWav(path, 44100, 1, Ramp(40000, 1));
    const wxString name = wxString::FromUTF8(path);
    const int first[2] = {0, 1000};
    CMediaBufferRef buffer(GetMediaBuffer(name, first));
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::thread reader([&] {
        std::vector<float> pairs(2 * 1000);
        while (!done.load()) {
            buffer->ReadStereo(0, 1000, pairs.data());
            for (int i = 0; i < 1000; ++i)
                if (pairs[2 * i] != (i % 1000) / 1000.0f)
                    wrong.fetch_add(1);
            if (buffer->Sample(500, 0) != 0.5f)
                wrong.fetch_add(1);
        }
    });
    // Partial pages are copied when they get more frames; a range far past
    // the file makes the page table outgrow its reserved slots.
    for (int end : {5000, 20000, 40000, 600 * kFramesPerPage}) {
        const int range[2] = {0, end};
        ReleaseMediaBuffer(GetMediaBuffer(name, range));
    }
    done = true;
    reader.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_GE(buffer->GetPageSlots(), 600);
    EXPECT_FLOAT_EQ(buffer->Sample(39999, 0), 0.999f);
}

// The pool's cap drops pages of a buffer that another thread is reading: the
// reader sees each page whole or silent, never freed memory.
TEST_F(RenderThreadsTest, PagesDroppedUnderTheCapWhileAnotherThreadReads)
{
    const int frames = 30000; // one page each
    WriteWav(File("a.wav"), 44100, 1, Ramp(frames, 1));
    WriteWav(File("b.wav"), 44100, 1, Ramp(frames, 1));
    CMediaBufferPool::Get().SetByteLimit(static_cast<uint64_t>(kFramesPerPage) * 4);
    const int none[2] = {0, 0};
    CMediaBufferRef a(GetMediaBuffer(wxString::FromUTF8(File("a.wav")), none));
    CMediaBufferRef b(GetMediaBuffer(wxString::FromUTF8(File("b.wav")), none));
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::atomic<int> whole{0};
    std::thread reader([&] {
        std::vector<float> pairs(2 * static_cast<size_t>(frames));
        while (!done.load()) {
            a->ReadStereo(0, frames, pairs.data());
            // One page: all of it loaded or all of it silent.
            const bool loaded = pairs[2 * 999] != 0.0f;
            for (int i = 0; i < frames; ++i)
                if (pairs[2 * i] != (loaded ? (i % 1000) / 1000.0f : 0.0f))
                    wrong.fetch_add(1);
            if (loaded)
                whole.fetch_add(1);
        }
    });
    for (int round = 0; round < 300 || whole.load() == 0; ++round) {
        EXPECT_EQ(LoadMedia(a.Get(), 0, frames), kMediaUsable);
        EXPECT_EQ(LoadMedia(b.Get(), 0, frames), kMediaUsable); // drops the page of a
    }
    done = true;
    reader.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_LE(CMediaBufferPool::Get().GetTotalBytes(), static_cast<uint64_t>(kFramesPerPage) * 4);
}

TEST(FrameCacheThreads, CopiesOnTwoThreadsWriteTheirOwnArrays)
{
    for (int round = 0; round < 50; ++round) {
        CFrameCache original;
        int c = 0;
        int d = 0;
        original.Plan(kCacheContinue, 0, 1000, c, d);
        for (int i = 0; i < 1000; ++i)
            original.At(i)[0] = 1.0f;
        CFrameCache a(original);
        CFrameCache b(original);
        auto work = [](CFrameCache& cache, float value) {
            int c2 = 0;
            int d2 = 0;
            cache.Plan(kCacheContinue, 0, 2000, c2, d2);
            for (int i = c2; i < d2; ++i)
                cache.At(i)[0] = value;
        };
        std::thread t1(work, std::ref(a), 2.0f);
        std::thread t2(work, std::ref(b), 3.0f);
        work(original, 4.0f);
        t1.join();
        t2.join();
        EXPECT_EQ(a.At(1500)[0], 2.0f);
        EXPECT_EQ(b.At(1500)[0], 3.0f);
        EXPECT_EQ(original.At(1500)[0], 4.0f);
        EXPECT_EQ(a.At(10)[0], 1.0f);
        EXPECT_EQ(b.At(10)[0], 1.0f);
        EXPECT_EQ(original.GetShareCount() + a.GetShareCount() + b.GetShareCount(), 3);
    }
}

// Pitch estimates of several lengths on several threads at once (the
// transforms are planned once and shared): each gives what it gives alone.
TEST(PitchThreads, ConcurrentEstimatesMatchSingleOnes)
{
    struct SWindow {
        double rate;
        double frequency;
    };
    const SWindow windows[] = {{35002, 110.0}, {44100, 440.0}, {48000, 261.6}, {96000, 1000.0}};
    std::vector<std::vector<float>> tones;
    std::vector<VAudio::CEstimatePitch> alone;
    for (const SWindow& w : windows) {
        const int n = VAudio::PitchWindowLength(w.rate);
        std::vector<float> tone(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            tone[static_cast<std::size_t>(i)] = static_cast<float>(
                0.5 * std::sin(2 * 3.14159265358979 * w.frequency * i / w.rate) +
                0.2 * std::sin(2 * 3.14159265358979 * 2 * w.frequency * i / w.rate));
        tones.push_back(tone);
        alone.push_back(VAudio::EstimatePitchOfSamples(w.rate, tone.data(), n));
    }
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round)
                for (std::size_t k = 0; k < tones.size(); ++k) {
                    const std::size_t i = (k + static_cast<std::size_t>(t)) % tones.size();
                    const auto r = VAudio::EstimatePitchOfSamples(windows[i].rate, tones[i].data(),
                                                                  static_cast<int>(tones[i].size()));
                    if (r.GetFrequency() != alone[i].GetFrequency() || r.GetClarity() != alone[i].GetClarity())
                        ++mismatches;
                }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);
    for (const auto& r : alone)
        EXPECT_GT(r.GetFrequency(), 0.0);
}

// Strokes of different files rendered on several threads at once while the
// pool is held far below what they load together: every render reads the
// file's frames, never the silence of a page another thread's load dropped
// between its load and its read.
TEST_F(RenderThreadsTest, WorkersRenderTheirFramesWhileThePoolDropsPages)
{
    const int frames = 5 * kFramesPerPage;
    std::vector<std::string> paths;
    std::vector<std::vector<float>> files;
    for (int i = 0; i < 4; ++i) {
        paths.push_back(File("worker" + std::to_string(i) + ".wav"));
        files.push_back(Ramp(frames, 2));
        for (float& v : files.back())
            v = v * 0.5f + 0.1f * static_cast<float>(i + 1); // never silent, different per file
        WriteWav(paths.back(), 48000, 2, files.back());
    }
    CMediaBufferPool& pool = CMediaBufferPool::Get();
    const uint64_t cap = pool.GetByteLimit();
    pool.SetByteLimit(uint64_t(2) * kFramesPerPage * 2 * sizeof(float)); // two stereo pages in all
    std::atomic<int> wrong{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < 4; ++i)
        workers.emplace_back([&, i] {
            const int none[2] = {0, 0};
            CMediaBufferRef buffer(GetMediaBuffer(wxString::FromUTF8(paths[static_cast<size_t>(i)]), none));
            std::vector<float> pairs(2 * 4096);
            for (int round = 0; round < 200; ++round) {
                // Inside one page: each load needs one page, and two fit under the cap.
                const int page = (round + i) % 5;
                const int first = page * kFramesPerPage + (round * 7919 + i * 104729) % (kFramesPerPage - 4096);
                LoadAndReadStereo(buffer.Get(), first, 4096, pairs.data());
                const float* expected = files[static_cast<size_t>(i)].data() + 2 * static_cast<size_t>(first);
                if (!std::equal(pairs.begin(), pairs.end(), expected))
                    ++wrong;
            }
        });
    for (std::thread& worker : workers)
        worker.join();
    pool.SetByteLimit(cap);
    EXPECT_EQ(wrong.load(), 0);
}

// Threads asking for the buffers of the same new files at once (a project's
// thumbnails, strokes and encoder opening its recordings): each file gets one
// buffer, the one every thread holds, though each reads the file's header
// without the pool.
TEST_F(RenderThreadsTest, ThreadsAskingForANewFileAtOnceShareOneBuffer)
{
    constexpr int kFiles = 24;
    constexpr int kThreads = 4;
    std::vector<wxString> paths;
    for (int i = 0; i < kFiles; ++i) {
        const std::string name = "same" + std::to_string(i) + ".wav";
        WriteWav(File(name), 44100, 1 + i % 2, Ramp(2000 + 100 * i, 1 + i % 2));
        paths.push_back(wxString::FromUTF8(File(name)));
    }
    ClearMediaBuffers();
    std::vector<std::vector<CMediaBuffer*>> got(kThreads, std::vector<CMediaBuffer*>(kFiles));
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            while (ready.load() < kThreads) {
            }
            const int none[2] = {0, 0};
            for (int i = 0; i < kFiles; ++i)
                got[static_cast<size_t>(t)][static_cast<size_t>(i)] = GetMediaBuffer(paths[static_cast<size_t>(i)], none);
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(CMediaBufferPool::Get().GetBufferCount(), kFiles);
    for (int i = 0; i < kFiles; ++i) {
        SCOPED_TRACE(i);
        CMediaBuffer* first = got[0][static_cast<size_t>(i)];
        EXPECT_EQ(first->GetStatus(), kMediaUsable);
        EXPECT_EQ(first->GetChannels(), 1 + i % 2);
        for (int t = 0; t < kThreads; ++t) {
            EXPECT_EQ(got[static_cast<size_t>(t)][static_cast<size_t>(i)], first);
            ReleaseMediaBuffer(got[static_cast<size_t>(t)][static_cast<size_t>(i)]);
        }
    }
}
