// Stroke and zone operations: zero crossings on a sine and a square wave,
// measured cycles, short-loop starts and lengths, quiet points, the mapping
// of one file's strokes onto keys, and the zones enabled by interval.
#include <algorithm>

#include <gtest/gtest.h>

#include "../audio/audio_fixture.h"
#include "../project/test_view.h"
#include "audio/stroke_operations.h"

using namespace VAudio;
using namespace AudioTest;
namespace SP = Project::StrokeParam;
namespace ZP = Project::ZoneParam;

namespace {

constexpr double kPhase = 0.3;
// sin(2 pi i / 100 + 0.3) crosses zero at 50 k - 4.7746.
constexpr double kFirstCrossing = 50.0 - kPhase * 100.0 / (2.0 * kPi);

std::vector<float> PhasedSine(int frames, int channels = 1)
{
    std::vector<float> s(static_cast<size_t>(frames) * channels);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            s[static_cast<size_t>(i) * channels + c] =
                static_cast<float>(0.5 * std::sin(2 * kPi * i / 100.0 + kPhase));
    return s;
}

SRenderSettings SourceRate()
{
    SRenderSettings s;
    s.resampleMode = 1;
    return s;
}

} // namespace

class OperationsTest : public CAudioTest {
protected:
    // A handle at the source rate over a mono signal.
    std::unique_ptr<CAStroke> Handle(const std::string& name, const std::vector<float>& samples,
                                     int channels = 1)
    {
        Project::CStroke* s = MakeStroke(name, 44100, channels, samples);
        auto h = std::make_unique<CAStroke>(m_project.Get(), *s, "Test");
        h->SetRenderSettings(SourceRate());
        return h;
    }
};

TEST_F(OperationsTest, ZeroCrossingsOnASine)
{
    auto h = Handle("sine.wav", PhasedSine(20000));
    const struct {
        const char* what;
        double got;
        double expected;
    } table[] = {
        {"next from 10", NextZeroCrossing(*h, 10, 1), kFirstCrossing},
        {"next from 46", NextZeroCrossing(*h, 46, 1), kFirstCrossing + 50},
        {"next, count 3", NextZeroCrossing(*h, 46, 3), kFirstCrossing + 50},
        {"next, count 0", NextZeroCrossing(*h, 46, 0), 46},
        {"prev from 90", PrevZeroCrossing(*h, 90, 1), kFirstCrossing},
        {"prev from 1000", PrevZeroCrossing(*h, 1000, 1), kFirstCrossing + 950},
        {"prev, count 0", PrevZeroCrossing(*h, 90, 0), 90},
        {"nearest 70", NearestZeroCrossing(*h, 70), kFirstCrossing},
        {"nearest 71", NearestZeroCrossing(*h, 71), kFirstCrossing + 50},
        {"nearest 500", NearestZeroCrossing(*h, 500), kFirstCrossing + 450},
        {"nearest past the end", NearestZeroCrossing(*h, 20001), -1},
    };
    for (const auto& c : table)
        EXPECT_NEAR(c.got, c.expected, 0.01) << c.what;
}

// Equally far crossings: the later one wins.
TEST_F(OperationsTest, NearestCrossingPrefersTheLaterOnATie)
{
    std::vector<float> square(5000);
    for (size_t i = 0; i < square.size(); ++i)
        square[i] = (i / 51) % 2 == 0 ? 0.5f : -0.5f; // crossings at 50.5, 101.5, ...
    auto h = Handle("square.wav", square);
    EXPECT_NEAR(NearestZeroCrossing(*h, 76), 101.5, 1e-3);
    EXPECT_NEAR(NearestZeroCrossing(*h, 75), 50.5, 1e-3);
    // No crossing in the fifth of a second: the frame itself.
    auto flat = Handle("flat.wav", std::vector<float>(20000, 0.25f));
    EXPECT_EQ(NextZeroCrossing(*flat, 100, 1), 100.0);
    EXPECT_EQ(PrevZeroCrossing(*flat, 15000, 1), 15000.0);
}

TEST_F(OperationsTest, AverageCycleLength)
{
    auto h = Handle("cycles.wav", PhasedSine(20000));
    double average = 0;
    EXPECT_TRUE(AverageCycleLength(*h, 100.0, kFirstCrossing, average));
    EXPECT_NEAR(average, 100.0, 0.01);
    EXPECT_TRUE(AverageCycleLength(*h, 101.0, kFirstCrossing, average)); // within 99 cents
    EXPECT_NEAR(average, 100.0, 0.01);
    // A period far off: every measured cycle is refused.
    EXPECT_FALSE(AverageCycleLength(*h, 130.0, kFirstCrossing, average));
    EXPECT_EQ(average, 130.0);
    // A period that rounds to no frame is not measured.
    EXPECT_FALSE(AverageCycleLength(*h, 0.2, kFirstCrossing, average));
    EXPECT_EQ(average, 0.2);

    // Two crossings before the end: one difference; one crossing: the period.
    auto two = Handle("two.wav", PhasedSine(260));
    EXPECT_TRUE(AverageCycleLength(*two, 100.0, kFirstCrossing, average));
    EXPECT_NEAR(average, 100.0, 0.01);
    auto one = Handle("one.wav", PhasedSine(200));
    EXPECT_FALSE(AverageCycleLength(*one, 100.0, kFirstCrossing, average));
    EXPECT_EQ(average, 100.0);
}

class ShortLoopTest : public CAudioTest {
protected:
    // A 441 Hz sine at 44100 Hz (100 frames a cycle) with its loop at 1000.
    Project::CStroke* LoopedSine()
    {
        Project::CStroke* s = MakeStroke("loop.wav", 44100, 1, PhasedSine(20000));
        CProjectBuilder::Set(s, SP::kLoopEnabled, 1);
        CProjectBuilder::Set(s, SP::kLoopStart, 1000);
        CProjectBuilder::Set(s, SP::kLoopLengthLong, 5000);
        CProjectBuilder::Set(s, SP::kLoopLengthShort, 300);
        return s;
    }
};

TEST_F(ShortLoopTest, LengthInWholeCycles)
{
    Project::CStroke* s = LoopedSine();
    const struct {
        int cycles;
        double pitch;
        int failed;
        double length;
    } table[] = {
        {3, 441.0, 0, 300.0},                            // three measured cycles
        {1, 445.0, 0, 100.0},                            // the measured cycle, not the nominal one
        {200, 441.0, 1, 20000.0},                        // runs past the end
        {0, 441.0, 1, 0.0},                              // no cycle: refused
        {3, 0.0, 1, 0.0},                                // no pitch: refused, no division
        {3, -20.0, 1, 0.0},       {3, 200000.0, 1, 0.0}, // a cycle below half a frame
    };
    for (const auto& c : table) {
        const CShortLoopLength r(&m_project.Get(), s, c.cycles, c.pitch);
        EXPECT_EQ(r.GetFailed(), c.failed) << c.cycles << " x " << c.pitch;
        EXPECT_NEAR(r.GetLength(), c.length, 0.05) << c.cycles << " x " << c.pitch;
    }
}

TEST_F(ShortLoopTest, BeginOnAZeroCrossing)
{
    Project::CStroke* s = LoopedSine();
    const struct {
        int kind;
        double start;
    } table[] = {
        {0, kFirstCrossing + 950},  // nearest to 1000: 995.2
        {1, kFirstCrossing + 950},  // the previous one
        {2, kFirstCrossing + 1000}, // the next one: 1045.2
        {7, 1000.0},                // where it is
    };
    for (const auto& c : table) {
        const CShortLoopBegin r(&m_project.Get(), s, c.kind, 1);
        EXPECT_EQ(r.GetFailed(), 0) << c.kind;
        // Measured on whole frames at 35002 Hz: within one of those.
        EXPECT_NEAR(r.GetStart(), c.start, 44100.0 / 35002.0) << c.kind;
    }
    CProjectBuilder::Set(s, SP::kLoopLengthShort, 19500);
    EXPECT_EQ(CShortLoopBegin(&m_project.Get(), s, 0, 1).GetFailed(), 1);
}

TEST_F(OperationsTest, QuietPointOfAMonoStroke)
{
    auto h = Handle("quiet.wav", PhasedSine(20000));
    const struct {
        int target;
        int frame;
    } table[] = {
        {10, 95},   // never before 72: the crossing nearest to 72 is 95.2
        {500, 495}, // the nearest crossing, rounded
        {15000, 14995},
    };
    for (const auto& c : table)
        EXPECT_EQ(CFindQuietPoint(*h, c.target).GetFrame(), c.frame) << c.target;
}

TEST_F(OperationsTest, QuietPointOfAStereoStroke)
{
    // Level 0.5 everywhere but a few quiet frames.
    std::vector<float> s(2 * 20000, 0.5f);
    auto quiet = [&s](int frame, float left, float right) {
        s[2 * static_cast<size_t>(frame)] = left;
        s[2 * static_cast<size_t>(frame) + 1] = right;
    };
    quiet(50, 0.0f, 0.0f);    // before frame 72
    quiet(300, 0.1f, -0.05f); // the quietest of its window, twice
    quiet(310, -0.1f, 0.1f);
    quiet(320, 0.0f, 0.3f); // its louder channel counts
    quiet(5000, 0.0f, 0.0f);
    auto h = Handle("stereo.wav", s, 2);
    const int p = h->GetFramesPerCycle(); // key 60 at 44100 Hz: 169 frames
    ASSERT_EQ(p, 169);
    const struct {
        int target;
        int frame;
    } table[] = {
        {10, 300},              // window [72, 855]
        {310, 300},             // the earliest of equally quiet frames
        {5000, 5000},           // the silent frame
        {4000, 4000 - 5 * 169}, // nothing quieter than 0.5 within five cycles: the first frame
    };
    for (const auto& c : table)
        EXPECT_EQ(CFindQuietPoint(*h, c.target).GetFrame(), c.frame) << c.target;
}

class MapKeysTest : public CAudioTest {
protected:
    // Five strokes of one file on keys 60 to 64, their starts in another order.
    void FiveStrokes()
    {
        WriteWav(File("cut.wav"), 44100, 1, PhasedSine(10000));
        m_media = m_project.AddMedia(File("cut.wav"), 44100);
        const double starts[] = {4000, 1000, 3000, 0, 2000};
        for (int i = 0; i < 5; ++i)
            m_project.AddStroke(m_media, 60 + i, 0, 10000, starts[i], 10000);
    }
    // Root key of each stroke of the file, by start.
    std::vector<int> KeysByStart()
    {
        std::vector<std::pair<double, int>> found;
        for (const auto& zone : m_project.Get().GetZones())
            for (const auto& s : zone->GetStrokes())
                if (s->GetParam(SP::kFileID).AsInt() == m_media)
                    found.push_back({s->GetParam(SP::kStart).GetNumber(), zone->GetRootKey()});
        std::sort(found.begin(), found.end());
        std::vector<int> keys;
        for (const auto& f : found)
            keys.push_back(f.second);
        return keys;
    }
    int m_media = -1;
};

TEST_F(MapKeysTest, MapsByStartOntoConsecutiveKeys)
{
    FiveStrokes();
    const CMapStrokesToKeys map(&m_project.Get(), m_media, 36, 2);
    EXPECT_EQ(map.GetResult(), 1);
    EXPECT_EQ(map.GetMessage(), "Success");
    EXPECT_EQ(KeysByStart(), (std::vector<int>{36, 38, 40, 42, 44}));
    // Mapped again onto the keys they hold: nothing moves.
    const CMapStrokesToKeys again(&m_project.Get(), m_media, 36, 2);
    EXPECT_EQ(again.GetResult(), 1);
    EXPECT_EQ(KeysByStart(), (std::vector<int>{36, 38, 40, 42, 44}));
}

TEST_F(MapKeysTest, RefusedMappingsMoveNothing)
{
    FiveStrokes();
    const std::vector<int> before = KeysByStart();
    const struct {
        int startKey;
        int interval;
        const char* message;
    } table[] = {
        {101, 2, "Mapping will not fit, decrease interval or start note."},
        {30, -5, "Mapping will not fit, decrease interval or start note."},
        {36, 0, ""},
    };
    for (const auto& c : table) {
        const CMapStrokesToKeys map(&m_project.Get(), m_media, c.startKey, c.interval);
        EXPECT_EQ(map.GetResult(), 0);
        EXPECT_EQ(map.GetMessage(), c.message);
        EXPECT_EQ(KeysByStart(), before);
    }
    // A zone holding another file's stroke blocks its key.
    WriteWav(File("other.wav"), 44100, 1, PhasedSine(1000));
    const int other = m_project.AddMedia(File("other.wav"), 44100);
    m_project.AddStroke(other, 48, 0, 1000, 0, 1000);
    const CMapStrokesToKeys blocked(&m_project.Get(), m_media, 44, 2);
    EXPECT_EQ(blocked.GetResult(), 0);
    EXPECT_EQ(blocked.GetMessage(), "Zone C3 blocks reassign for this file.");
    EXPECT_EQ(KeysByStart(), before);
    // A target zone that holds strokes of the same file only passes.
    const CMapStrokesToKeys own(&m_project.Get(), m_media, 61, 1);
    EXPECT_EQ(own.GetResult(), 1);
    EXPECT_EQ(KeysByStart(), (std::vector<int>{61, 62, 63, 64, 65}));
}

TEST_F(MapKeysTest, ZonesEnabledByInterval)
{
    WriteWav(File("z.wav"), 44100, 1, PhasedSine(1000));
    const int media = m_project.AddMedia(File("z.wav"), 44100);
    for (int key : {40, 41, 45, 50, 52})
        m_project.AddStroke(media, key, 0, 1000, 0, 1000);
    auto enabled = [this]() {
        std::vector<int> keys;
        for (const auto& zone : m_project.Get().GetZones())
            if (zone->GetParam(ZP::kIsEnabled).AsInt() != 0)
                keys.push_back(zone->GetRootKey());
        std::sort(keys.begin(), keys.end());
        return keys;
    };
    const struct {
        int interval;
        std::vector<int> keys;
    } table[] = {
        {4, {41, 45, 50, 52}}, // the group 46..49 is empty: 50..53 holds two zones, its lowest joins
        {12, {45, 52}},        {100, {52}}, {0, {}}, {-3, {}},
    };
    for (const auto& c : table) {
        CEnableZonesByInterval(&m_project.Get(), c.interval);
        EXPECT_EQ(enabled(), c.keys) << c.interval;
    }
}

// Each changing operation is one change of the project: one sync carries all
// of its moves and switches.
TEST_F(MapKeysTest, OneSyncPerOperation)
{
    FiveStrokes();
    ProjectTest::CRecordingView view;
    m_project.Get().AddView(&view);
    VeskTest::PumpPendingEvents();
    view.syncs.clear();
    EXPECT_EQ(CMapStrokesToKeys(&m_project.Get(), m_media, 36, 2).GetResult(), 1);
    VeskTest::PumpPendingEvents();
    EXPECT_EQ(view.syncs.size(), 1u);
    view.syncs.clear();
    CEnableZonesByInterval(&m_project.Get(), 4);
    VeskTest::PumpPendingEvents();
    EXPECT_EQ(view.syncs.size(), 1u);
    m_project.Get().RemoveView(&view);
}
