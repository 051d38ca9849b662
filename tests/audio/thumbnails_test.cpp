// Thumbnails: point counts and frames per point, the first point a stroke
// thumbnail computes, and when a lookup is answered from the points.
#include <gtest/gtest.h>

#include "audio/thumbnails.h"
#include "audio_fixture.h"

using namespace VAudio;
using namespace AudioTest;
namespace SP = Project::StrokeParam;

class ThumbnailTest : public CAudioTest {
protected:
    wxString WriteSpikes(const std::string& name, int frames)
    {
        // Zero but for one spike in every 100 frames, at a frame that differs
        // from point to point: exact and point answers differ on short ranges.
        std::vector<float> s(frames, 0.0f);
        for (int p = 0; p * 100 < frames; ++p)
            if (p * 100 + 50 < frames)
                s[p * 100 + 50] = 0.5f;
        WriteWav(File(name), 44100, 1, s);
        return wxString::FromUTF8(File(name));
    }
};

TEST_F(ThumbnailTest, FilePointsAndLookups)
{
    CAThumbFile tiny(WriteSpikes("tiny.wav", 99));
    tiny.BuildPoints();
    EXPECT_TRUE(tiny.IsBuilt());
    EXPECT_EQ(tiny.GetPointCount(), 0u);
    const int all[2] = {0, 99};
    float mins[2];
    float maxs[2];
    tiny.GetMinMax(all, mins, maxs); // exact without points
    EXPECT_EQ(maxs[0], 0.5f);

    CAThumbFile big(WriteSpikes("big.wav", 1000000));
    big.BuildPoints();
    EXPECT_EQ(big.GetPointCount(), 10000u);
    EXPECT_EQ(big.GetFramesPerPoint(), 100.0f);
    EXPECT_TRUE(big.GetPoint(0).computed);
    EXPECT_EQ(big.GetPoint(7).maxs[0], 0.5f);
    EXPECT_EQ(big.GetPoint(7).mins[0], 0.0f);
    // 50 frames (half a point): exact. [0, 50) holds no spike.
    const int half[2] = {0, 50};
    big.GetMinMax(half, mins, maxs);
    EXPECT_EQ(maxs[0], 0.0f);
    // 80 frames: from the points, which see the spike of point 0.
    const int most[2] = {0, 80};
    big.GetMinMax(most, mins, maxs);
    EXPECT_EQ(maxs[0], 0.5f);
    // Beyond the points: 2 and -2.
    const int outside[2] = {2000000, 2000500};
    big.GetMinMax(outside, mins, maxs);
    EXPECT_EQ(mins[0], 2.0f);
    EXPECT_EQ(maxs[0], -2.0f);
}

TEST_F(ThumbnailTest, StrokePointsStart8192FramesBeforeTheOffset)
{
    const wxString path = WriteSpikes("stroke.wav", 1000000);
    const int media = m_project.AddMedia(path.ToStdString(), 44100);
    Project::CStroke* s = m_project.AddStroke(media, 60, 0, 1000000, 0, 1000000 - 127);
    auto handle = std::make_shared<CAStroke>(m_project.Get(), *s, "StrokeCache");
    SRenderSettings settings;
    settings.resampleMode = 1; // source rate: output frames are file frames
    CAThumbStroke thumb(handle, settings, 20000);
    EXPECT_EQ(handle->GetRenderSettings(), settings); // applied to the shared handle
    EXPECT_EQ(thumb.GetEndFrame(), 1000000);
    EXPECT_EQ(thumb.GetStartOffset(), 20000);
    EXPECT_EQ(thumb.GetPointCount(), 10000u);
    EXPECT_EQ(thumb.GetFirstComputedPoint(), 117u); // int(9999 x 0.02) - 82
    EXPECT_FALSE(thumb.GetPoint(116).computed);
    EXPECT_TRUE(thumb.GetPoint(117).computed);
    EXPECT_EQ(thumb.GetPoint(200).maxs[0], 0.5f);
    // A range of 50 frames is answered from the points.
    float mins[2];
    float maxs[2];
    thumb.Begin(-1, 30000);
    EXPECT_EQ(thumb.Advance(50, mins, maxs), 0);
    EXPECT_EQ(maxs[0], 0.5f);
    EXPECT_EQ(thumb.GetPosition(), 30050);
    // Before frame 0: 0.
    thumb.Begin(-1, -20);
    thumb.Advance(10, mins, maxs);
    EXPECT_EQ(mins[0], 0.0f);
    EXPECT_EQ(maxs[0], 0.0f);
}
