// Thumbnails: point counts and frames per point, the first point a stroke
// thumbnail computes, when a lookup is answered from the points, and a file's
// points computed in one pass (as a worker does) against a build on the spot.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "audio/thumbnails.h"
#include "audio_fixture.h"
#include "thumb_points.h"

using namespace VAudio;
using namespace AudioTest;
namespace SP = Project::StrokeParam;

namespace {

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

} // namespace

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

TEST_F(ThumbnailTest, FilePointsComputedInOnePassAreThoseOfABuildOnTheSpot)
{
    // A signal of zeros of both signs among positive values: which zero a
    // minimum keeps depends on the order the frames are taken in.
    std::vector<float> signedZeros(2 * 200000);
    for (size_t i = 0; i < signedZeros.size(); ++i)
        signedZeros[i] = i % 7 == 0 ? -0.0f : i % 5 == 0 ? 0.0f : std::abs(std::sin(0.001f * i));
    WriteWav(File("zeros.wav"), 44100, 2, signedZeros);
    WriteWav(File("mono16.wav"), 44100, 1, Sine(150, 1, 44100, 441), false);
    WriteWav(File("stereo.wav"), 48000, 2, Ramp(500000, 2));
    // More frames than a float counts exactly: neighbouring points share frames or skip one.
    const int huge = 17000000;
    const CAThumbBase::SPlan plan(huge);
    std::vector<int> edges;
    int overlaps = 0;
    int gaps = 0;
    for (unsigned i = 0; i + 1 < plan.count; i += 331) {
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
        {"stereo.wav", {100000, 200000}, true},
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
        for (unsigned i = 0; i + 1 < plan.count; i += 331)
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
