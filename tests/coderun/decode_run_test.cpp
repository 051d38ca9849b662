// The multi-threaded decode run and the peek: libraries written by the encode
// run come back stroke for stroke; unreadable, damaged and truncated files
// fail with their text; a cancel and the watchdog wait for running strokes.
#include "decode_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

using namespace CoderunTest;
namespace fs = std::filesystem;

namespace {

// Kind 3 is listed twice with a different second number, so both of its forms are run. Five
// formats, two channel counts and two piece sizes make 5 * 2 * 2 = 20 runs.
const SFormat kGenerations[] = {{1, 0, 1, 0}, {2, 0, 1, 0}, {3, 0, 2, 12}, {3, 1, 2, 12}, {4, 0, 2, 5}};

// The sizes of the pieces a run loads its file in: the run's own (the test
// files fit one piece) and pieces so small that the workers decode strokes
// while later pieces are still being read, and the header waits for them.
const std::size_t kPieceSizes[] = {0, 512};

} // namespace

// The generated strokes are the reference: WriteLibrary encodes them, the run under test decodes
// the file, and samples are compared, not file bytes.
TEST(DecodeRun, EveryGenerationComesBackStrokeForStroke)
{
    // Stereo strokes: the newest generation writes them in the channel-words
    // layout, each residual word holding one channel.
    for (const SFormat& format : kGenerations) {
        for (int channels : {1, 2}) {
            for (std::size_t piece : kPieceSizes) {
                SCOPED_TRACE(testing::Message() << "kind " << format.kind << "." << format.variant << ", "
                                                << channels << " channels, pieces of " << piece);
                VeskTest::CScratchDir dir;
                // Strokes 100, 101 and 102 get 6000, 6100 and 6200 frames and different signals,
                // so samples handed out under the wrong id would not match.
                SRunSetup setup(3, channels, 6000);
                const fs::path path = dir / "Grand_Bright_Close.lib";
                ASSERT_TRUE(WriteLibrary(format, path, setup));

                CTestDecode run(Wx(path));
                run.SetThreadCount(2);
                // Zero means that the run keeps its own piece size; it is not passed on.
                if (piece)
                    run.SetPieceSize(piece);
                SInstrument in;
                CStrokeInputList out;
                ASSERT_EQ(run.Start(in, out), 0);
                // Start only launches the run; the report arrives while RunToEnd pumps events.
                EXPECT_TRUE(run.results.empty());
                ASSERT_TRUE(RunToEnd(run));
                ASSERT_EQ(run.results, std::vector<int>{0});
                EXPECT_EQ(run.GetFormat(), format);
                EXPECT_FALSE(run.IsRunning());
                ASSERT_EQ(in.GetKeyMap().GetLayerCount(), 3);
                ASSERT_EQ(out.Size(), 3u);
                for (std::size_t i = 0; i < out.Size(); ++i) {
                    // The pairs come in the key map's layer order.
                    EXPECT_TRUE(out[i].owned);
                    // This check is fatal because StrokeOf throws on an id that no generated
                    // stroke has.
                    ASSERT_EQ(out[i].info->m_id, in.GetKeyMap().GetLayer(static_cast<int>(i)).m_strokeId);
                    const SGeneratedStroke& s = StrokeOf(setup, out[i].info->m_id);
                    EXPECT_EQ(out[i].stream->GetInfo().m_channels, channels);
                    EXPECT_TRUE(SameSamples(s.stroke, *out[i].stream)) << s.info.m_id;
                }

                // The peek needs neither Start nor events: its format can be asked for once it is
                // constructed, and must agree with the full run's.
                CPeekBundle peek(Wx(path));
                EXPECT_EQ(peek.GetFormat(), format);
                EXPECT_FALSE(peek.GetInstrumentFlag());
            }
        }
    }
}

TEST(DecodeRun, ResultTexts)
{
    // Codes without a text of their own, here 4, 9, 16 and -1, share the unknown-error text.
    const std::pair<int, const wchar_t*> texts[] = {{0, L"Success"},
                                                    {1, L"Decode failed"},
                                                    {2, L"Unable to open input file"},
                                                    {3, L"File format not recognized"},
                                                    {4, L"Decode failed due to unknown error"},
                                                    {9, L"Decode failed due to unknown error"},
                                                    {10, L"Unsupported instrument tag"},
                                                    {11, L"Unsupported instrument version"},
                                                    {12, L"Decode of hdr failed"},
                                                    {13, L"Decode of map failed"},
                                                    {14, L"Decode of stroke failed"},
                                                    {15, L"Decode of param set failed"},
                                                    {16, L"Decode failed due to unknown error"},
                                                    {-1, L"Decode failed due to unknown error"}};
    for (const auto& [code, text] : texts)
        EXPECT_EQ(DecodeResultText(code), wxString(text)) << code;
    // Several exception values share a result: 11, 13 and 14 all become 14, whose text above is
    // "Decode of stroke failed". The values 12, 19 and 0 become 16, so an exception value of 0
    // still counts as a failure.
    const std::pair<int, int> exceptions[] = {{3, 10},  {4, 11},  {5, 12},  {7, 12},  {8, 13},
                                              {10, 13}, {11, 14}, {12, 16}, {13, 14}, {14, 14},
                                              {15, 15}, {18, 15}, {19, 16}, {0, 16}};
    for (const auto& [value, result] : exceptions)
        EXPECT_EQ(DecodeResultOfException(value), result) << value;
}

TEST(DecodeRun, FilesThatCannotBeReadFailWithTheirText)
{
    VeskTest::CScratchDir dir;
    SRunSetup setup(3, 2, 6000);
    const fs::path good = dir / "good.vsmp4";
    ASSERT_TRUE(WriteLibrary({4, 0, 2, 5}, good, setup));
    // The bare payload lets later cases cut the content and wrap it again under a checksum that
    // fits.
    const std::vector<std::uint8_t> payload = ReadPayload(good);
    // Guards the slices below: ReadPayload returns an empty vector on failure, and begin() + 40
    // would then lie past its end.
    ASSERT_GT(payload.size(), 100u);

    const fs::path damaged = dir / "damaged.vsmp4";
    fs::copy_file(good, damaged);
    {
        // Opening for reading as well as writing keeps the existing bytes; out alone would
        // truncate the file. Leaving the block closes the stream, so the change is written before
        // a run opens the file.
        std::fstream f(damaged, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(static_cast<std::streamoff>(fs::file_size(damaged) / 2));
        f.put('\x5a');
    }
    // Damage where the header sections lie and at the very end: the
    // checksum speaks before whatever the damaged header says.
    const fs::path damagedStart = dir / "damaged_start.vsmp4";
    const fs::path damagedEnd = dir / "damaged_end.vsmp4";
    for (const auto& [path, at] :
         {std::pair{damagedStart, std::uintmax_t(44 + 6)}, std::pair{damagedEnd, fs::file_size(good) - 1}}) {
        fs::copy_file(good, path);
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        f.seekg(static_cast<std::streamoff>(at));
        // The XOR below changes the byte whatever it was: 0x00 becomes 0x21 and 0x21 becomes 0x00.
        // The seek after this read is needed because get has moved the position on by one.
        const char was = static_cast<char>(f.get());
        f.seekp(static_cast<std::streamoff>(at));
        f.put(static_cast<char>(was ^ 0x21));
    }
    const fs::path truncated = dir / "truncated.vsmp4";
    fs::copy_file(good, truncated);
    fs::resize_file(truncated, fs::file_size(good) * 2 / 3);
    const fs::path foreign = dir / "foreign.vsmp4";
    // The container is valid and only its content is unknown, so Start must answer 3 (not
    // recognized) and not 2 (unable to open).
    ASSERT_TRUE(WriteContainer(foreign, std::vector<std::uint8_t>(64, 'x')));
    const fs::path empty = dir / "empty.vsmp4";
    ASSERT_TRUE(WriteContainer(empty, {}));
    // A container whose checksum holds over a payload cut short: the header
    // or a stroke runs past the end.
    const fs::path cut = dir / "cut.vsmp4";
    ASSERT_TRUE(WriteContainer(
        cut, std::vector<std::uint8_t>(payload.begin(), payload.begin() + payload.size() / 2)));
    const fs::path headerOnly = dir / "header.vsmp4";
    ASSERT_TRUE(WriteContainer(headerOnly, std::vector<std::uint8_t>(payload.begin(), payload.begin() + 40)));

    // The two cut payloads may fail in Start or only after it, so the loop accepts either. Their
    // peek still finds kind 4, which shows that the first 40 bytes are enough to detect the
    // format.
    const struct {
        fs::path path;
        int start; // -1: starts, the end reports a failure
        int peekKind;
    } cases[] = {{dir / "missing.vsmp4", 2, 0},
                 {damaged, 2, 0},
                 {damagedStart, 2, 0},
                 {damagedEnd, 2, 0},
                 {truncated, 2, 0},
                 {foreign, 3, 0},
                 {empty, 3, 0},
                 {cut, -1, 4},
                 {headerOnly, -1, 4}};
    for (const auto& c : cases) {
        for (std::size_t piece : kPieceSizes) {
            SCOPED_TRACE(testing::Message() << c.path.filename().string() << ", pieces of " << piece);
            CTestDecode run(Wx(c.path));
            run.SetThreadCount(3);
            if (piece)
                run.SetPieceSize(piece);
            SInstrument in;
            CStrokeInputList out;
            const int r = run.Start(in, out);
            if (c.start >= 0) {
                EXPECT_EQ(r, c.start) << DecodeResultText(r);
                if (c.start == 2) // nothing is detected in a file that cannot be read
                    EXPECT_EQ(run.GetFormat().kind, 0);
                // A refused Start must not report as well; pumping gives a stray report the chance
                // to arrive before the list is checked.
                VeskTest::PumpPendingEvents();
                EXPECT_TRUE(run.results.empty());
            } else if (r == 0) {
                // Start has launched the run, so the failure must come through the notification,
                // once and with a nonzero code.
                ASSERT_TRUE(RunToEnd(run));
                ASSERT_EQ(run.results.size(), 1u);
                EXPECT_NE(run.results[0], 0);
            } else {
                // Codes from 10 on concern the content (tag, version, hdr, map, stroke, param
                // set); a lower one would mean the file was taken for unreadable or unrecognized.
                EXPECT_GE(r, 10) << DecodeResultText(r);
                EXPECT_TRUE(run.results.empty());
            }
            EXPECT_TRUE(out.Empty());
            EXPECT_FALSE(run.IsRunning());

            CPeekBundle peek(Wx(c.path));
            EXPECT_EQ(peek.GetFormat().kind, c.peekKind);
            EXPECT_FALSE(peek.GetInstrumentFlag());
        }
    }
}

TEST(DecodeRun, AFailedStrokeHandsOutNothing)
{
    VeskTest::CScratchDir dir;
    SRunSetup setup(4, 1, 4000);
    const fs::path path = dir / "f.vsmp3";
    ASSERT_TRUE(WriteLibrary({3, 0, 2, 12}, path, setup));
    // A single thread meets the failing strokes in turn, while three can meet both at once; either
    // way there must be one report.
    for (int threads : {1, 3}) {
        CTestDecode run(Wx(path));
        run.SetThreadCount(threads);
        // Strokes 101 and 102 fail while 100 and 103 are left to decode normally, yet the output
        // list must stay empty for those too.
        run.failing = {setup.strokes[1].info.m_id, setup.strokes[2].info.m_id};
        SInstrument in;
        CStrokeInputList out;
        ASSERT_EQ(run.Start(in, out), 0);
        ASSERT_TRUE(RunToEnd(run));
        EXPECT_EQ(run.results, std::vector<int>{1});
        EXPECT_EQ(DecodeResultText(run.results[0]), wxString(L"Decode failed"));
        EXPECT_TRUE(out.Empty());
        VeskTest::PumpPendingEvents();
        EXPECT_EQ(run.results.size(), 1u);
    }
}

TEST(DecodeRun, CancelAndTheWatchdogWaitForTheRunningStroke)
{
    VeskTest::CScratchDir dir;
    SRunSetup setup(3, 2, 6000);
    const fs::path path = dir / "c.vsmp4";
    ASSERT_TRUE(WriteLibrary({4, 0, 2, 5}, path, setup));
    CTestDecode run(Wx(path));
    run.SetThreadCount(1);
    run.gated = setup.strokes[0].info.m_id;
    SInstrument in;
    CStrokeInputList out;
    ASSERT_EQ(run.Start(in, out), 0);
    // A cancel sent before the worker is inside the gated stroke could find nothing running, and
    // the wait would go untested.
    while (!run.entered)
        std::this_thread::yield();
    run.Cancel();
    run.Cancel(); // a second request changes nothing
    ASSERT_TRUE(run.armed);
    EXPECT_EQ(run.armedMs, Kestor::Thread::CMultiThreadBase::WATCHDOG_MS);
    // The watchdog expires while the worker is still inside its stroke: the
    // end waits for it before the decoder, the job and the file image go.
    std::thread opener([&run] {
        // The delay gives Fire time to begin waiting. The gate has to be opened from another
        // thread, because Fire holds this one until the worker has left its stroke.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        run.Open();
    });
    run.Fire();
    opener.join();
    // No events are pumped between Fire and this check, so the report must come from within Fire.
    // A cancelled decode reports 1, the general failure.
    EXPECT_EQ(run.results, std::vector<int>{1});
    EXPECT_TRUE(out.Empty());
    VeskTest::PumpPendingEvents();
    EXPECT_EQ(run.results.size(), 1u);
}

TEST(DecodeRun, AnInstrumentWithoutStrokesEndsOnce)
{
    VeskTest::CScratchDir dir;
    // With a count of 0 there are no zones, layers or strokes, but BuildInstrument still sets the
    // names, a category and a preset.
    SRunSetup setup(0);
    const fs::path path = dir / "e.vsmp4";
    ASSERT_TRUE(WriteLibrary({4, 0, 2, 5}, path, setup));
    CTestDecode run(Wx(path));
    SInstrument in;
    CStrokeInputList out;
    ASSERT_EQ(run.Start(in, out), 0);
    EXPECT_TRUE(run.results.empty()); // never from inside Start
    ASSERT_TRUE(RunToEnd(run));
    EXPECT_EQ(run.results, std::vector<int>{0});
    EXPECT_TRUE(out.Empty());
    // Another round of events would bring out a second report of the same end.
    VeskTest::PumpPendingEvents();
    EXPECT_EQ(run.results.size(), 1u);
}
