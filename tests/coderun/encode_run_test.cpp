// The multi-threaded encode run: a library file in its container, progress,
// statistics, failures, cancel and the watchdog.
#include "encode_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <numeric>
#include <thread>

using namespace CoderunTest;
namespace fs = std::filesystem;

namespace {

std::size_t FileCount(const fs::path& folder)
{
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

std::vector<char> FileBytes(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

} // namespace

TEST(EncodeRun, WritesALibraryThatDecodesToItsStrokes)
{
    const struct {
        SFormat format;
        std::int32_t version;
    } cases[] = {{{3, 0, 2, 12}, 320}, {{4, 0, 2, 5}, 420}, {{2, 0, 1, 0}, 220}, {{1, 0, 1, 0}, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.format.kind);
        VeskTest::CScratchDir dir;
        SRunSetup setup(3, 2);
        SInstrument& in = setup.instrument;
        std::vector<SGeneratedStroke>& strokes = setup.strokes;
        CStrokeInputList inputs;
        MakeInputs(strokes, inputs);
        const fs::path path = dir / "Grand_Bright_Close 1.2.vsmp3";
        CTestRun run(c.format, Wx(path));
        run.SetThreadCount(2);
        ASSERT_EQ(run.Start(in, inputs), 0);
        ASSERT_TRUE(RunToEnd(run));
        ASSERT_EQ(run.results, std::vector<int>{0});
        EXPECT_EQ(run.percents, (std::vector<int>{33, 66, 100}));
        EXPECT_FALSE(run.IsRunning());

        SReadLibrary lib;
        ASSERT_TRUE(ReadLibrary(path, lib)) << lib.openCode;
        EXPECT_EQ(lib.meta.GetTypeTag(), Kestor::FileStream::CTag("vsmp"));
        EXPECT_EQ(lib.meta.GetVersion(), c.version);
        EXPECT_EQ(lib.meta.GetCategory(), (5 << 16) | 2);
        EXPECT_EQ(lib.meta.GetBank(), 65535);
        EXPECT_EQ(lib.meta.GetLocation(), -1);
        EXPECT_EQ(lib.format, c.format);
        ASSERT_EQ(lib.instrument.GetKeyMap().GetLayerCount(), 3);
        for (const SGeneratedStroke& s : strokes) {
            ASSERT_EQ(lib.strokes.count(s.info.m_id), 1u);
            EXPECT_TRUE(SameSamples(s.stroke, *lib.strokes[s.info.m_id])) << s.info.m_id;
        }
        SEncodeStatistics stats;
        run.GetStatistics(stats);
        EXPECT_GT(stats.outputBytes, 0);
        EXPECT_EQ(stats.orderBins, 8);
        EXPECT_EQ(stats.widthBins, 15);
        EXPECT_NEAR(std::accumulate(stats.orderPercent.begin(), stats.orderPercent.begin() + 8, 0.0), 100.0,
                    1e-6);
        EXPECT_NEAR(std::accumulate(stats.widthPercent.begin(), stats.widthPercent.begin() + 15, 0.0), 100.0,
                    1e-6);
        EXPECT_FALSE(run.log.empty());
        EXPECT_EQ(FileCount(dir.Path()), 1u);
    }
}

TEST(EncodeRun, ResultTexts)
{
    const std::pair<int, const wchar_t*> texts[] = {{0, L"Encoding succeeded"},
                                                    {1, L"Encoding failed"},
                                                    {2, L"Encoding failed: Unable to open file"},
                                                    {3, L"Unknown encoding failure"},
                                                    {4, L"Encoding failed to expand"},
                                                    {5, L"Encoding failed: Bandwidth too low"},
                                                    {6, L"Encoding failed: Multiple samples in zone"},
                                                    {7, L"Encoding cancelled by user"},
                                                    {8, L"Encoding failed: File is up to date"},
                                                    {9, L"Encoding failed: Invalid loop settings"},
                                                    {-1, L"Unknown encoding failure"}};
    for (const auto& [code, text] : texts)
        EXPECT_EQ(EncodeResultText(code), wxString(text)) << code;
    const std::pair<int, int> exceptions[] = {{0, 4}, {1, 5}, {2, 7}, {3, 9}, {4, 9}, {5, 1}, {6, 1}};
    for (const auto& [value, result] : exceptions)
        EXPECT_EQ(EncodeResultOfException(value), result) << value;
}

TEST(EncodeRun, FailuresBeforeAnyJob)
{
    VeskTest::CScratchDir dir;
    SRunSetup setup(2);
    SInstrument& in = setup.instrument;
    CStrokeInputList inputs;
    MakeInputs(setup.strokes, inputs);

    CTestRun noFolder({3, 0, 2, 12}, Wx(dir / "missing" / "x.vsmp3"));
    EXPECT_EQ(noFolder.Start(in, inputs), 2);
    VeskTest::PumpPendingEvents();
    EXPECT_TRUE(noFolder.results.empty());

    // Fewer inputs than layers is refused before a file is made.
    CStrokeInputList one;
    one.AddBorrowed(inputs[0].info, inputs[0].stream);
    CTestRun mismatch({3, 0, 2, 12}, Wx(dir / "m.vsmp3"));
    EXPECT_EQ(mismatch.Start(in, one), 1);
    EXPECT_TRUE(mismatch.results.empty());
    EXPECT_EQ(FileCount(dir.Path()), 0u);
}

TEST(EncodeRun, FailedStrokesEndTheRunWithoutAFile)
{
    VeskTest::CScratchDir dir;
    // A loop the coder rejects, and a stream that runs out of memory.
    for (bool badAlloc : {false, true}) {
        SCOPED_TRACE(badAlloc ? "bad_alloc" : "invalid loop");
        SRunSetup setup(3);
        SInstrument& in = setup.instrument;
        std::vector<SGeneratedStroke>& strokes = setup.strokes;
        CStrokeInputList inputs;
        CGatedStream* gated = nullptr;
        for (std::size_t i = 0; i < strokes.size(); ++i) {
            if (i == 1) {
                auto stream = std::make_unique<CGatedStream>(strokes[i].stroke);
                stream->throwBadAlloc = badAlloc;
                if (!badAlloc) {
                    SStrokeAudio audio = stream->GetInfo();
                    audio.m_loopStart = audio.m_playEnd + 10; // loop beyond its end
                    stream->SetInfo(audio);
                    strokes[i].info.m_loopEnabled = true;
                    stream->Open();
                }
                gated = stream.get();
                inputs.Add(std::make_unique<SStrokeInfo>(strokes[i].info), std::move(stream));
            } else {
                inputs.Add(std::make_unique<SStrokeInfo>(strokes[i].info),
                           CodecTest::MakeStream(strokes[i].stroke));
            }
        }
        ASSERT_NE(gated, nullptr);
        const fs::path path = dir / "f.vsmp3";
        CTestRun run({3, 0, 2, 12}, Wx(path));
        run.SetThreadCount(1);
        ASSERT_EQ(run.Start(in, inputs), 0);
        ASSERT_TRUE(RunToEnd(run, true));
        EXPECT_EQ(run.results, std::vector<int>{badAlloc ? 1 : 9});
        // The run tells which stroke the coder refused (for its failure to
        // name the sample); a lack of memory is no refusal of a stroke.
        EXPECT_EQ(run.GetFailedStroke(), badAlloc ? -1 : strokes[1].info.m_id);
        EXPECT_FALSE(fs::exists(path));
        EXPECT_EQ(FileCount(dir.Path()), 0u);
        SEncodeStatistics stats;
        run.GetStatistics(stats);
        EXPECT_EQ(stats.outputBytes, 0);
    }
}

// A run that a refused stroke ended, started again: what the new run
// names is its own. Failing before any job (fewer inputs than layers) or
// ending whole, it names no stroke; refused again, it names the stroke of
// its own inputs.
TEST(EncodeRun, ARunStartedAgainNamesNoStrokeOfTheRunBefore)
{
    VeskTest::CScratchDir dir;
    SRunSetup setup(3);
    SInstrument& in = setup.instrument;
    std::vector<SGeneratedStroke>& strokes = setup.strokes;
    // The inputs of a run whose stroke of that index has a loop the coder
    // rejects (none: -1).
    const auto inputsRefusing = [&](int refused, CStrokeInputList& inputs) {
        for (std::size_t i = 0; i < strokes.size(); ++i) {
            auto stream = std::make_unique<CGatedStream>(strokes[i].stroke);
            SStrokeInfo info = strokes[i].info;
            if (static_cast<int>(i) == refused) {
                SStrokeAudio audio = stream->GetInfo();
                audio.m_loopStart = audio.m_playEnd + 10; // loop beyond its end
                stream->SetInfo(audio);
                info.m_loopEnabled = true;
            }
            stream->Open();
            inputs.Add(std::make_unique<SStrokeInfo>(info), std::move(stream));
        }
    };
    const fs::path path = dir / "again.vsmp3";
    CTestRun run({3, 0, 2, 12}, Wx(path));
    run.SetThreadCount(1);
    // The run started on those inputs and run to its end: refused, it names
    // the stroke of its own inputs; ending whole, it names none.
    const auto runRefusing = [&](int refused, CStrokeInputList& inputs) {
        run.results.clear();
        inputsRefusing(refused, inputs);
        ASSERT_EQ(run.Start(in, inputs), 0);
        ASSERT_TRUE(RunToEnd(run, refused >= 0));
        ASSERT_EQ(run.results, std::vector<int>{refused >= 0 ? 9 : 0});
        ASSERT_EQ(run.GetFailedStroke(),
                  refused >= 0 ? strokes[static_cast<std::size_t>(refused)].info.m_id : -1);
    };
    CStrokeInputList first;
    ASSERT_NO_FATAL_FAILURE(runRefusing(1, first));

    CStrokeInputList one;
    one.AddBorrowed(first[0].info, first[0].stream);
    EXPECT_EQ(run.Start(in, one), 1);
    EXPECT_EQ(run.GetFailedStroke(), -1);

    CStrokeInputList whole;
    ASSERT_NO_FATAL_FAILURE(runRefusing(-1, whole));
    EXPECT_TRUE(fs::exists(path));

    CStrokeInputList third;
    ASSERT_NO_FATAL_FAILURE(runRefusing(2, third));
}

// The workers write the stroke sections themselves, in the file's order:
// strokes that finish before the one whose turn it is leave their sections to
// the worker that finishes that one. The file is the one a single thread
// writes.
TEST(EncodeRun, SectionsGoOutInTheFilesOrderWhateverOrderTheStrokesFinish)
{
    VeskTest::CScratchDir dir;
    const SFormat format{4, 0, 2, 5};
    SRunSetup setup(4, 2, 5000);
    const fs::path reference = dir / "one.vsmp4";
    {
        CStrokeInputList inputs;
        MakeInputs(setup.strokes, inputs);
        CTestRun run(format, Wx(reference));
        run.SetThreadCount(1);
        ASSERT_EQ(run.Start(setup.instrument, inputs), 0);
        ASSERT_TRUE(RunToEnd(run));
        ASSERT_EQ(run.results, std::vector<int>{0});
    }
    // The stroke of the highest id comes first in the file; it is held until
    // every other stroke has been coded and reported.
    CStrokeInputList inputs;
    CGatedStream* gate = nullptr;
    for (const SGeneratedStroke& s : setup.strokes) {
        if (&s == &setup.strokes.back()) {
            auto gated = std::make_unique<CGatedStream>(s.stroke);
            gate = gated.get();
            inputs.Add(std::make_unique<SStrokeInfo>(s.info), std::move(gated));
        } else {
            inputs.Add(std::make_unique<SStrokeInfo>(s.info), CodecTest::MakeStream(s.stroke));
        }
    }
    const fs::path path = dir / "three.vsmp4";
    CTestRun run(format, Wx(path));
    run.SetThreadCount(3);
    run.onPercent = [gate](int percent) {
        if (percent == 75)
            gate->Open();
    };
    ASSERT_EQ(run.Start(setup.instrument, inputs), 0);
    ASSERT_TRUE(RunToEnd(run));
    ASSERT_EQ(run.results, std::vector<int>{0});
    EXPECT_EQ(run.percents, (std::vector<int>{25, 50, 75, 100}));
    EXPECT_EQ(FileBytes(path), FileBytes(reference));
}

// A section that cannot be written (its playback rate does not fit its
// field) fails the run on the worker that writes it: no file, and no
// section written after it.
TEST(EncodeRun, ASectionThatCannotBeWrittenFailsTheRun)
{
    VeskTest::CScratchDir dir;
    for (std::size_t bad : {0u, 2u}) {
        SCOPED_TRACE(testing::Message() << "stroke " << bad);
        SRunSetup setup(4, 1, 4000);
        setup.strokes[bad].info.m_detune = 2400; // four times the rate: beyond 16 bits
        CStrokeInputList inputs;
        MakeInputs(setup.strokes, inputs);
        const fs::path path = dir / "rate.vsmp3";
        CTestRun run({3, 0, 2, 12}, Wx(path));
        run.SetThreadCount(3);
        ASSERT_EQ(run.Start(setup.instrument, inputs), 0);
        ASSERT_TRUE(RunToEnd(run, true));
        EXPECT_EQ(run.results, std::vector<int>{1});
        EXPECT_FALSE(fs::exists(path));
        EXPECT_EQ(FileCount(dir.Path()), 0u);
    }
}

TEST(EncodeRun, CancelAndTheWatchdogWaitForTheRunningStroke)
{
    VeskTest::CScratchDir dir;
    SRunSetup setup(2, 2, 20000);
    SInstrument& in = setup.instrument;
    std::vector<SGeneratedStroke>& strokes = setup.strokes;
    CStrokeInputList inputs;
    // The run starts with the highest stroke id (the file takes the strokes
    // in descending id order): that stroke is the one held.
    auto gated = std::make_unique<CGatedStream>(strokes[1].stroke);
    CGatedStream* gate = gated.get();
    inputs.Add(std::make_unique<SStrokeInfo>(strokes[0].info), CodecTest::MakeStream(strokes[0].stroke));
    inputs.Add(std::make_unique<SStrokeInfo>(strokes[1].info), std::move(gated));

    const fs::path path = dir / "c.vsmp4";
    CTestRun run({4, 0, 2, 5}, Wx(path));
    run.SetThreadCount(1);
    ASSERT_EQ(run.Start(in, inputs), 0);
    while (!gate->entered)
        std::this_thread::yield();
    run.Cancel();
    run.Cancel(); // a second request changes nothing
    ASSERT_TRUE(run.armed);
    EXPECT_EQ(run.armedMs, Kestor::Thread::CMultiThreadBase::WATCHDOG_MS);
    // The watchdog expires while the worker is still inside its stroke: the
    // end waits for it instead of freeing what it reads.
    std::thread opener([gate] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        gate->Open();
    });
    run.Fire();
    opener.join();
    ASSERT_EQ(run.results, std::vector<int>{7});
    // The stroke the cancel stopped is none the coder refused.
    EXPECT_EQ(run.GetFailedStroke(), -1);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(FileCount(dir.Path()), 0u);
    VeskTest::PumpPendingEvents();
    EXPECT_EQ(run.results.size(), 1u);
}

TEST(EncodeRun, CancelDuringTheLastReportWins)
{
    VeskTest::CScratchDir dir;
    SRunSetup setup(2);
    SInstrument& in = setup.instrument;
    CStrokeInputList inputs;
    MakeInputs(setup.strokes, inputs);
    const fs::path path = dir / "l.vsmp3";
    CTestRun run({3, 1, 2, 12}, Wx(path));
    run.onPercent = [&run](int percent) {
        if (percent == 100)
            run.Cancel();
    };
    ASSERT_EQ(run.Start(in, inputs), 0);
    ASSERT_TRUE(RunToEnd(run));
    EXPECT_EQ(run.results, std::vector<int>{7});
    EXPECT_FALSE(fs::exists(path));
}

TEST(EncodeRun, AnInstrumentWithoutStrokesEndsAtOnce)
{
    VeskTest::CScratchDir dir;
    SInstrument in;
    in.GetHeader().SetNames("Empty", "", "", false);
    const fs::path path = dir / "e.vsmp4";
    CStrokeInputList inputs;
    CTestRun run({4, 0, 2, 5}, Wx(path));
    ASSERT_EQ(run.Start(in, inputs), 0);
    EXPECT_TRUE(run.results.empty()); // never from inside Start
    ASSERT_TRUE(RunToEnd(run));
    EXPECT_EQ(run.results, std::vector<int>{0});
    SReadLibrary lib;
    ASSERT_TRUE(ReadLibrary(path, lib));
    EXPECT_EQ(lib.instrument.GetKeyMap().GetLayerCount(), 0);
}

TEST(EncodeRun, AFailedWriteIsAFailedEncode)
{
    VeskTest::CScratchDir dir;
    SRunSetup setup(3, 2, 20000);
    SInstrument& in = setup.instrument;
    CStrokeInputList inputs;
    MakeInputs(setup.strokes, inputs);
    const fs::path path = dir / "full.vsmp3";
    CTestRun run({3, 0, 2, 12}, Wx(path));

    int started = -1;
    bool ended = false;
    {
        // The disk fills up: writes beyond 8 KiB fail.
        VeskTest::CFileSizeLimit full(8192);
        ASSERT_TRUE(full.IsSet());
        started = run.Start(in, inputs);
        ended = started == 0 && RunToEnd(run);
    }
    ASSERT_EQ(started, 0);
    ASSERT_TRUE(ended);
    EXPECT_EQ(run.results, std::vector<int>{1});
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(FileCount(dir.Path()), 0u);
}

// Pins the whole file an encode run writes (header, stroke sections in their
// order, closing sections, container with its CRC-32) for each generation, on
// one and on several threads: the way the file is written must never change
// a byte of it.
TEST(EncodeRun, LibraryBytesArePinned)
{
    struct SCase {
        SFormat format;
        std::uint64_t hash;
    };
    const SCase cases[] = {
        {{2, 0, 1, 0}, 0xfa358e89657bcf4eull},
        {{3, 1, 2, 12}, 0x216832f57772ba36ull},
        {{4, 0, 2, 5}, 0x57fe5f2096f0d016ull},
    };
    VeskTest::CScratchDir dir;
    for (const SCase& c : cases) {
        for (int threads : {1, 3}) {
            SRunSetup setup(7, 2, 5000);
            CStrokeInputList inputs;
            MakeInputs(setup.strokes, inputs);
            const fs::path path = dir / ("pinned" + std::to_string(c.format.kind) + ".bin");
            CTestRun run(c.format, Wx(path));
            run.SetThreadCount(threads);
            ASSERT_EQ(run.Start(setup.instrument, inputs), 0);
            ASSERT_TRUE(RunToEnd(run));
            ASSERT_EQ(run.results, std::vector<int>{0});
            const std::vector<char> bytes = FileBytes(path);
            CodecTest::CHash hash;
            hash.Bytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
            EXPECT_EQ(hash.Value(), c.hash) << "kind " << c.format.kind << ", " << threads << " threads, "
                                            << bytes.size() << " bytes, hash 0x" << std::hex << hash.Value();
        }
    }
}
