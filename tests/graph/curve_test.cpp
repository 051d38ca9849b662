// Curve sampling: how a source becomes pixel points at every zoom, the
// no-audio rectangles, regions, envelopes, and sources that are empty,
// unreadable or billions of frames long.
#include "graph_fixture.h"

#include <wx/dcmemory.h>

#include <climits>

using namespace GraphTest;

namespace {

std::unique_ptr<CPlotCurve> Curve(std::shared_ptr<VAudio::CAData> source, int mode, int lanes, int width,
                                  int laneHeight, int first, int last, float yMax = 1.0f)
{
    auto curve = std::make_unique<CPlotCurve>(SPlotCurveSpec(0, 5, 1, mode), std::move(source), lanes);
    curve->SetSize(width, laneHeight);
    curve->SetRange(first, last, -yMax, yMax);
    curve->ComputePoints();
    return curve;
}

// Non-background pixels per column of a drawn lane.
std::vector<int> DrawnColumns(const CPlotCurve& curve, int lane, int width, int height)
{
    wxBitmap bitmap(width, height, 24);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxBLACK_BRUSH);
        dc.Clear();
        curve.Draw(dc, lane, wxRect(0, 0, width, height));
    }
    const wxImage image = bitmap.ConvertToImage();
    std::vector<int> columns(width, 0);
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
            columns[x] += image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y) > 0;
    return columns;
}

} // namespace

class CurveTest : public GraphTestBase {};

TEST_F(CurveTest, TwoFramesPerPixelReadsEveryFrameAndAboveReadsMinMaxPerColumn)
{
    struct SCase {
        int last;
        bool perFrame;
        int count;
    };
    // 100 columns: spp 2.0 reads frames 0..200 (stopping at 200 points),
    // spp 2.01 reads one min/max pair per column.
    for (const SCase& c : {SCase{200, true, 200}, SCase{201, false, 200}, SCase{100, true, 101}}) {
        auto source = MakeSine(10000, 1);
        auto curve = Curve(source, 0, 1, 100, 100, 0, c.last);
        EXPECT_EQ(curve->GetCount(), c.count) << c.last;
        EXPECT_EQ(source->reads > 0, c.perFrame) << c.last;
        EXPECT_EQ(source->advances > 0, !c.perFrame) << c.last;
    }
}

TEST_F(CurveTest, PointsScaleValuesToTheLaneAroundItsMiddle)
{
    // A constant 0.5 in a lane 100 high with the Y range -1..1: 25 px above the middle.
    auto zoomedOut = Curve(MakeConstant(0, 100000, 1, 0.5f), 0, 1, 100, 100, 0, 50000);
    ASSERT_EQ(zoomedOut->GetCount(), 200);
    EXPECT_EQ(zoomedOut->GetPoint(0, 0), wxPoint(0, -25));
    EXPECT_EQ(zoomedOut->GetPoint(0, 1), wxPoint(0, -25));
    EXPECT_EQ(zoomedOut->GetPoint(0, 199).x, 99);
    auto zoomedIn = Curve(MakeConstant(0, 100000, 1, -0.5f), 0, 1, 100, 100, 10, 60);
    ASSERT_EQ(zoomedIn->GetCount(), 51);
    EXPECT_EQ(zoomedIn->GetPoint(0, 0), wxPoint(0, 25));
    EXPECT_EQ(zoomedIn->GetPoint(0, 50), wxPoint(100, 25));
    // Stereo: lane 1 shows the second channel.
    auto stereo = std::make_shared<CTestSource>(0, 1000, 2, 44100.0,
                                                [](int64_t, int c) { return c == 0 ? 0.5f : -1.0f; });
    auto two = Curve(stereo, 0, 2, 50, 100, 0, 40);
    EXPECT_EQ(two->GetPoint(0, 3).y, -25);
    EXPECT_EQ(two->GetPoint(1, 3).y, 50);
    // Mode 3 takes the channel that reaches further.
    auto mixed = Curve(stereo, 3, 1, 50, 100, 0, 40);
    EXPECT_EQ(mixed->GetPoint(0, 3).y, 50);
}

TEST_F(CurveTest, NoAudioRectanglesCoverTheViewOutsideTheAudio)
{
    struct SCase {
        const char* name;
        int sourceEnd;
        int width;
        int first;
        int last;
        wxRect rect1;
        wxRect rect2;
    };
    const int h = 80;
    const SCase cases[] = {
        // 1000 frames before the audio at 1 frame per pixel.
        {"before", 5000, 2000, -1000, 1000, wxRect(0, 0, 1000, h), wxRect()},
        // 500 frames beyond its end at 0.5 frames per pixel.
        {"after", 1000, 2000, 500, 1500, wxRect(), wxRect(1001, 0, 1000, h)},
        // Zoomed out: the first and last columns read give the edges.
        {"out", 10000, 100, -5000, 15000, wxRect(0, 0, 25, h), wxRect(74, 0, 26, h)},
        {"inside", 10000, 100, 1000, 2000, wxRect(), wxRect()},
    };
    for (const SCase& c : cases) {
        auto curve = Curve(MakeSine(c.sourceEnd, 1), 0, 1, c.width, h, c.first, c.last);
        EXPECT_EQ(curve->GetNoAudioRect(0), c.rect1) << c.name;
        EXPECT_EQ(curve->GetNoAudioRect(1), c.rect2) << c.name;
    }
}

TEST_F(CurveTest, UnreadableEmptyAndOneFrameSourcesGreyTheLaneWithoutPoints)
{
    auto failing = MakeSine(10000, 2);
    failing->failReads = true;
    // A missing file: every read fails, at every zoom.
    for (int last : {100, 100000}) {
        auto curve = Curve(failing, 0, 2, 200, 50, 0, last);
        EXPECT_EQ(curve->GetCount(), 0) << last;
        EXPECT_EQ(curve->GetNoAudioRect(0), wxRect(0, 0, 200, 50)) << last;
        EXPECT_TRUE(DrawnColumns(*curve, 0, 200, 50) == std::vector<int>(200, 0));
    }
    // A zero-length source and a view of no frames.
    auto empty = Curve(MakeConstant(0, 0, 1, 0.5f), 0, 1, 200, 50, 0, 1000);
    EXPECT_EQ(empty->GetCount(), 0);
    auto flat = Curve(MakeConstant(0, 100, 1, 0.5f), 0, 1, 200, 50, 40, 40);
    EXPECT_EQ(flat->GetCount(), 1);
    // A one-frame source read frame by frame: the other frames are silence
    // beside it, greyed as outside the audio.
    auto one = Curve(MakeConstant(0, 1, 1, 0.5f), 0, 1, 20, 50, -5, 5);
    EXPECT_EQ(one->GetCount(), 11);
    EXPECT_EQ(one->GetNoAudioRect(0), wxRect(0, 0, 9, 50));
    EXPECT_EQ(one->GetNoAudioRect(1), wxRect(13, 0, 8, 50));
    // Lanes of no width or no height.
    for (int width : {0, 1}) {
        auto narrow = Curve(MakeSine(1000, 1), 0, 1, width, 50, 0, 1000);
        EXPECT_EQ(narrow->GetCount(), width * 2) << width;
    }
}

TEST_F(CurveTest, StrokesBeyondTwoToTheThirtyOneFramesSampleWithoutOverflow)
{
    // Frames from INT_MIN to INT_MAX: 2^32 - 1 frames.
    auto huge = std::make_shared<CTestSource>(INT_MIN, INT_MAX, 2, 48000.0, [](int64_t f, int c) {
        return ((f >> 24) & 1) ? 0.5f : -0.5f + 0.1f * static_cast<float>(c);
    });
    struct SCase {
        int first;
        int last;
    };
    for (const SCase& c : {SCase{INT_MIN, INT_MAX}, SCase{INT_MAX - 10, INT_MAX}, SCase{INT_MIN, INT_MIN + 10},
                           SCase{INT_MAX - 3000, INT_MAX}}) {
        auto curve = Curve(huge, 0, 2, 1920, 100, c.first, c.last);
        EXPECT_GT(curve->GetCount(), 0) << c.first;
        for (int i = 0; i < curve->GetCount(); ++i) {
            ASSERT_GE(curve->GetPoint(0, i).x, 0) << c.first;
            ASSERT_LE(curve->GetPoint(0, i).x, 1920) << c.first;
        }
    }
    // The offset of a layer moves the read, held at the last frame number.
    SPlotCurveSpec spec(0, 5, 2, 0);
    spec.offset = 1000;
    auto shifted = std::make_unique<CPlotCurve>(spec, huge, 1);
    shifted->SetSize(100, 50);
    shifted->SetRange(INT_MAX - 100, INT_MAX, -1, 1);
    EXPECT_EQ(shifted->GetFrameFirst(), INT_MAX);
    EXPECT_EQ(shifted->GetFrameLast(), INT_MAX);
    shifted->ComputePoints();
}

TEST_F(CurveTest, RegionsSplitThePointsAtTheSpansAndShareTheirBoundaryPoints)
{
    // Points from x 0 to 100 (one per frame at 1 frame per pixel).
    auto curve = Curve(MakeSine(1000, 1), 0, 1, 100, 50, 0, 100);
    ASSERT_EQ(curve->GetPoint(0, 0).x, 0);
    ASSERT_EQ(curve->GetPoint(0, curve->GetCount() - 1).x, 100);
    curve->BuildRegions({{10, 40, 1}});
    const std::vector<CPlotCurve::SSpan> expected = {{0, 10, 0}, {10, 40, 1}, {40, 100, 0}};
    EXPECT_EQ(curve->GetRegions(), expected);
    curve->BuildRegions({{60, 150, 3}, {-5, 5, 1}});
    const std::vector<CPlotCurve::SSpan> sorted = {{-5, 5, 1}, {5, 60, 0}, {60, 150, 3}};
    EXPECT_EQ(curve->GetRegions(), sorted);
    // Drawn, every column of the points shows.
    curve->BuildRegions({{10, 40, 1}});
    const std::vector<int> columns = DrawnColumns(*curve, 0, 101, 50);
    for (int x = 0; x <= 100; ++x)
        EXPECT_GT(columns[x], 0) << x;
}

TEST_F(CurveTest, EnvelopeDrawsOnlyInsideItsHighlight)
{
    auto curve = Curve(MakeSine(100000, 1), 1, 1, 100, 60, 0, 50000);
    ASSERT_GT(curve->GetCount(), 0);
    curve->BuildRegions({});
    const std::vector<int> none = DrawnColumns(*curve, 0, 100, 60);
    EXPECT_EQ(std::count(none.begin(), none.end(), 0), 100);
    curve->SetHighlight(10, 40);
    const std::vector<int> lit = DrawnColumns(*curve, 0, 100, 60);
    for (int x = 0; x < 100; ++x) {
        if (x < 10 || x > 40)
            EXPECT_EQ(lit[x], 0) << x;
        else if (x > 10 && x < 40)
            EXPECT_GT(lit[x], 0) << x;
    }
}

TEST_F(CurveTest, EnvelopeWindowsAreAboutOnePeriodWhenZoomedIn)
{
    auto source = MakeSine(100000, 1);
    source->period = 100;
    // 0.5 frames per pixel: windows of 105 frames, starting 105 before the view.
    auto curve = Curve(source, 2, 1, 200, 60, 1000, 1100);
    ASSERT_GE(source->advanceStarts.size(), 2u);
    EXPECT_EQ(source->advanceStarts[0], 1000 - 105);
    EXPECT_EQ(source->advanceStarts[1], 1000);
    EXPECT_EQ(source->advanceLengths[0], 105.0);
    EXPECT_GT(curve->GetCount(), 0);
    // The mode-2 envelope lies 3 px outside the peaks.
    auto level = MakeConstant(0, 100000, 1, 0.5f);
    level->period = 100;
    auto padded = Curve(level, 2, 1, 200, 100, 1000, 1100);
    EXPECT_EQ(padded->GetPoint(0, 0).y, 3 - 25);
    EXPECT_EQ(padded->GetPoint(0, 200).y, -25 - 3);
    // A period of one frame or none still moves on.
    for (int period : {0, 1}) {
        auto tiny = MakeSine(1000, 1);
        tiny->period = period;
        auto c = Curve(tiny, 2, 1, 50, 40, 0, 10);
        EXPECT_LE(tiny->advances, 100) << period;
    }
    // Limits: nothing before the start limit is read.
    SPlotCurveSpec spec(0, 5, 2, 1);
    spec.startLimit = 30000;
    auto limited = std::make_unique<CPlotCurve>(spec, MakeSine(100000, 1), 1);
    limited->SetSize(100, 40);
    limited->SetRange(0, 50000, -1, 1);
    limited->ComputePoints();
    ASSERT_GT(limited->GetCount(), 0);
    EXPECT_EQ(limited->GetPoint(0, 0).x, 60);
}
