// The fade stage: the gain function (start ramp, fade-in, stop fade, loop
// cross-fade modes), positions in output frames, the render settings that
// switch parts off, and which frames a parameter change keeps.
#include <cmath>

#include <gtest/gtest.h>

#include "audio/vector_fade.h"
#include "audio/vector_resample.h"
#include "audio_fixture.h"

using namespace VAudio;
using namespace AudioTest;
namespace SP = Project::StrokeParam;

class FadeTest : public CAudioTest {
protected:
    // A stroke over a constant signal of 0.5 at a rate of 35002 Hz, so that
    // output frames are source frames (ratio 1).
    Project::CStroke* ConstantStroke(int frames, double start = 1000)
    {
        std::vector<float> s(static_cast<size_t>(frames) * 2, 0.5f);
        return MakeStroke("const.wav", 35002, 2, s, start);
    }
    static std::vector<float> Left(CAStroke& a, int from, int count)
    {
        const std::vector<float> both = ReadStereo(a, from, count);
        std::vector<float> left(count);
        for (int i = 0; i < count; ++i)
            left[i] = both[2 * i];
        return left;
    }
};

TEST_F(FadeTest, StartRampAndFadeIn)
{
    Project::CStroke* stroke = ConstantStroke(10000);
    CProjectBuilder::Set(stroke, SP::kStop, 9000);
    {
        CAStroke a(m_project.Get(), *stroke, "Test");
        EXPECT_EQ(a.GetResampleStage().GetRatio(), 1.0);
        const int r = a.GetFadeStage().GetStartRampFrames();
        EXPECT_EQ(r, 35); // 1 ms
        const std::vector<float> v = Left(a, -100, 300);
        EXPECT_EQ(v[0], 0.5f);   // before frame 0 at full level without a fade-in
        EXPECT_EQ(v[100], 0.0f); // frame 0 itself
        for (int i = 0; i <= r; ++i)
            EXPECT_NEAR(v[100 + i], 0.5 * std::pow(double(i) / r, 3), 1e-6) << i;
        EXPECT_EQ(v[100 + r + 1], 0.5f);
    }
    // m_fadeInEnable = 2 counts as no fade-in; 1 silences everything before frame 0.
    CProjectBuilder::Set(stroke, SP::kFadeInLength, 200);
    CProjectBuilder::Set(stroke, SP::kFadeInEnable, 1);
    CAStroke a(m_project.Get(), *stroke, "Test");
    EXPECT_TRUE(a.GetFadeStage().IsFadeInActive());
    EXPECT_EQ(a.GetFadeStage().GetFadeInFrames(), 200);
    const std::vector<float> v = Left(a, -100, 400);
    EXPECT_EQ(v[0], 0.0f);
    EXPECT_EQ(v[99], 0.0f);
    EXPECT_NEAR(v[100 + 100], 0.5 * 100 / 200.0, 1e-6);
    EXPECT_NEAR(v[100 + 200], 0.5, 1e-6);
    SRenderSettings s;
    s.noFadeIn = 1;
    a.SetRenderSettings(s);
    EXPECT_EQ(Left(a, -100, 1)[0], 0.5f);
}

TEST_F(FadeTest, StopFadeAndSilenceAfterTheStop)
{
    Project::CStroke* stroke = ConstantStroke(10000, 0);
    CProjectBuilder::Set(stroke, SP::kStop, 5000);
    {
        // No fade-out: cut to silence after the stop frame.
        CAStroke a(m_project.Get(), *stroke, "Test");
        EXPECT_TRUE(a.IsStopFadeActive());
        const std::vector<float> v = Left(a, 4990, 20);
        EXPECT_EQ(v[10], 0.5f); // the stop frame itself
        EXPECT_EQ(v[11], 0.0f);
        SRenderSettings s;
        s.noStopFade = 1; // plays on to the end frame
        a.SetRenderSettings(s);
        EXPECT_EQ(Left(a, 9990, 20)[9], 0.5f);
        EXPECT_EQ(Left(a, 9990, 20)[10], 0.0f);
    }
    CProjectBuilder::Set(stroke, SP::kFadeOutEnable, 1);
    CProjectBuilder::Set(stroke, SP::kFadeOutLength, 1000);
    CAStroke a(m_project.Get(), *stroke, "Test");
    EXPECT_EQ(a.GetFadeStage().GetFadeOutStartFrame(), 4000);
    const std::vector<float> v = Left(a, 4000, 1002);
    EXPECT_EQ(v[0], 0.5f);
    EXPECT_NEAR(v[500], 0.25f, 1e-6);
    EXPECT_EQ(v[1000], 0.0f);
    EXPECT_EQ(v[1001], 0.0f);
}

TEST_F(FadeTest, CrossFadeGainsOfTheThreeModes)
{
    Project::CStroke* stroke = ConstantStroke(10000, 0);
    CProjectBuilder::Set(stroke, SP::kLoopEnabled, 1);
    CProjectBuilder::Set(stroke, SP::kLoopStart, 4000);
    CProjectBuilder::Set(stroke, SP::kLoopLengthLong, 2000);
    CProjectBuilder::Set(stroke, SP::kLoopXFadeLengthLong, 1000);
    struct SCase {
        int mode;
        double gain;
    };
    for (const SCase& c : {SCase{0, 0.5}, SCase{1, (1.285 + 0.75) / 3.57}, SCase{2, (0.255 + 0.75) / 1.51}}) {
        CProjectBuilder::Set(stroke, SP::kLoopXFModeLong, c.mode);
        CAStroke a(m_project.Get(), *stroke, "Test");
        const CVectorFade& f = a.GetFadeStage();
        EXPECT_TRUE(f.IsLoopActive());
        EXPECT_TRUE(f.IsCrossFadeActive());
        EXPECT_EQ(f.GetLoopEndFrame(), 6000);
        // Middle of the cross-fade: h = 0.5.
        EXPECT_NEAR(f.Gain(5500, 1.0f, 0.0f, true), c.gain, 1e-6) << c.mode;
        EXPECT_NEAR(f.Gain(5500, 0.0f, 1.0f, true), c.gain, 1e-6) << c.mode;
        // On a constant signal the rendered cross-fade sums the two gains.
        const std::vector<float> v = Left(a, 5500, 1);
        EXPECT_NEAR(v[0], 0.5 * 2 * c.gain, 1e-5);
    }
    SRenderSettings s;
    s.loopXFadeRender = 3; // loop without cross-fade
    CAStroke a(m_project.Get(), *stroke, "Test");
    a.SetRenderSettings(s);
    EXPECT_TRUE(a.IsLoopActive());
    EXPECT_FALSE(a.GetFadeStage().IsCrossFadeActive());
    EXPECT_EQ(Left(a, 5900, 1)[0], 0.5f);
}

TEST_F(FadeTest, ShortLoopCrossFadeIsAShareOfTheLoop)
{
    Project::CStroke* stroke = ConstantStroke(10000, 0);
    CProjectBuilder::Set(stroke, SP::kLoopEnabled, 1);
    CProjectBuilder::Set(stroke, SP::kShortLoopEnabled, 1);
    CProjectBuilder::Set(stroke, SP::kLoopStart, 4000);
    CProjectBuilder::Set(stroke, SP::kLoopLengthShort, 1000);
    CProjectBuilder::Set(stroke, SP::kLoopXFadeShort, 10);
    CAStroke a(m_project.Get(), *stroke, "Test");
    EXPECT_DOUBLE_EQ(a.GetFadeStage().GetCrossFadeSourceLength(), 100.005);
    EXPECT_EQ(a.GetFadeStage().GetLoopXFadeFrames(), 100);
    EXPECT_EQ(a.GetFadeStage().GetCrossFadeMode(), 0);
}

// The frames of a loop's cross-fade as they are played, on a ramp (frame i of
// the file holds (i mod 1000) / 1000 on the left): a short loop plays
// (percent x length + 0.5) / 100 frames, rounded to whole output frames, and
// no loop fades in audio from before the start, however long a cross-fade
// it asks for. A cross-fade of X frames ending at the loop end E plays frame
// E - X as it is and mixes each frame E - X + k (0 < k < X) with its partner
// one loop earlier, h = k / X of the partner; the loop end itself is the
// loop start again. So the partners are the loop start - X + 1 up to the loop
// start - 1: a loop that begins d frames after the start (frame 0) has room
// for d + 1 frames of cross-fade. Worked by hand: the frame before the
// cross-fade, the first frame of it, and every frame of it as the formula
// gives it from the ramp.
TEST_F(FadeTest, CrossFadeFramesAsPlayed)
{
    struct SCase {
        const char* what;
        bool shortLoop;
        double start, loopStart, length;
        double xfade; // percent of a short loop, frames of a long one
        int frames;   // output frames of cross-fade
        int plain;    // the last frame before it
        float plainValue;
        float firstValue; // of the frame after it
    };
    const SCase cases[] = {
        // 100.503 frames; the loop is 1005 output frames long and ends at 5005.
        {"10 % of a short loop of 1004.98 frames", true, 0, 4000, 1004.98, 10, 101, 4904, 0.904f,
         (0.905f * 100 + 0.900f) / 101},
        // 101.005 frames, held to the 93 that the 92 frames from the start to
        // the loop leave room for; the loop ends at 1102, the first frame
        // mixes file frames 2010 and 1000 (the start).
        {"10 % of a short loop of 1010 frames 92 after the start", true, 1000, 1092, 1010, 10, 93, 1009,
         0.009f, (0.010f * 92 + 0.000f) / 93},
        // The loop ends at 2112; file frames 3020 and 1000.
        {"150 frames of a long loop 92 after the start", false, 1000, 1092, 2020, 150, 93, 2019, 0.019f,
         (0.020f * 92 + 0.000f) / 93},
        // 100.005 frames, all of them: the partners begin at the start. The
        // loop ends at 1099; file frames 2250 and 1250 (a loop of 1000 frames
        // pairs equal values of the ramp).
        {"10 % of a short loop of 1000 frames 99 after the start", true, 1250, 1349, 1000, 10, 100, 999,
         0.249f, (0.250f * 99 + 0.250f) / 100},
        // 101.005 frames, all of them; the loop ends at 1110, file frames 2260 and 1250.
        {"10 % of a short loop of 1010 frames 100 after the start", true, 1250, 1350, 1010, 10, 101, 1009,
         0.259f, (0.260f * 100 + 0.250f) / 101},
        // Held to 100; the loop ends at 1109, file frames 2260 and 1250.
        {"10 % of a short loop of 1010 frames 99 after the start", true, 1250, 1349, 1010, 10, 100, 1009,
         0.259f, (0.260f * 99 + 0.250f) / 100},
        // 150 frames 300 after the start are not held; the loop ends at
        // 2320, file frames 3171 and 1151.
        {"150 frames of a long loop 300 after the start", false, 1000, 1300, 2020, 150, 150, 2170, 0.170f,
         (0.171f * 149 + 0.151f) / 150},
    };
    auto ramp = [](double fileFrame) {
        return static_cast<float>(static_cast<int>(fileFrame) % 1000) / 1000.0f;
    };
    int n = 0;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        Project::CStroke* stroke =
            MakeStroke("ramp" + std::to_string(++n) + ".wav", 35002, 2, Ramp(10000, 2), c.start);
        CProjectBuilder::Set(stroke, SP::kLoopEnabled, 1);
        CProjectBuilder::Set(stroke, SP::kShortLoopEnabled, c.shortLoop ? 1 : 0);
        CProjectBuilder::Set(stroke, SP::kLoopStart, c.loopStart);
        CProjectBuilder::Set(stroke, c.shortLoop ? SP::kLoopLengthShort : SP::kLoopLengthLong, c.length);
        CProjectBuilder::Set(stroke, c.shortLoop ? SP::kLoopXFadeShort : SP::kLoopXFadeLengthLong, c.xfade);
        CAStroke a(m_project.Get(), *stroke, "Test");
        // A short loop untuned (not stretched to whole output frames): an
        // output frame is a frame of the file.
        SRenderSettings untuned;
        untuned.noLoopTuning = 1;
        a.SetRenderSettings(untuned);
        const CVectorFade& f = a.GetFadeStage();
        ASSERT_EQ(a.GetResampleStage().GetRatio(), 1.0);
        ASSERT_TRUE(f.IsLoopActive());
        EXPECT_EQ(f.GetLoopXFadeFrames(), c.frames);
        const std::vector<float> v = Left(a, c.plain, 2);
        EXPECT_NEAR(v[0], c.plainValue, 1e-6);
        EXPECT_NEAR(v[1], c.firstValue, 1e-6);

        // Every frame of the cross-fade, up to the loop end.
        const int loopFrames = static_cast<int>(std::lround(c.length));
        const int end = static_cast<int>(std::lround(c.loopStart - c.start)) + loopFrames;
        ASSERT_EQ(f.GetLoopEndFrame(), end);
        const std::vector<float> all = Left(a, end - c.frames + 1, c.frames - 1);
        std::vector<int> wrong;
        for (int k = 1; k < c.frames; ++k) {
            const int i = end - c.frames + k;
            const double h = static_cast<double>(k) / c.frames;
            const double expected = ramp(c.start + i) * (1 - h) + ramp(c.start + i - loopFrames) * h;
            if (std::fabs(all[static_cast<size_t>(k - 1)] - expected) > 1e-6)
                wrong.push_back(i);
        }
        EXPECT_TRUE(wrong.empty()) << wrong.size() << " frames differ, the first is " << wrong.front();
    }
}

TEST_F(FadeTest, LoopInactiveRenderSidesSilenceOneSide)
{
    Project::CStroke* stroke = ConstantStroke(10000, 0);
    CProjectBuilder::Set(stroke, SP::kLoopEnabled, 1);
    CProjectBuilder::Set(stroke, SP::kLoopStart, 4000);
    CProjectBuilder::Set(stroke, SP::kLoopLengthLong, 2000);
    CProjectBuilder::Set(stroke, SP::kLoopXFadeLengthLong, 500);
    CAStroke a(m_project.Get(), *stroke, "Test");
    SRenderSettings s;
    s.noLoop = 1;
    s.loopXFadeRender = 1; // silence before loop start - cross-fade
    a.SetRenderSettings(s);
    EXPECT_FALSE(a.IsLoopActive());
    EXPECT_EQ(Left(a, 3499, 1)[0], 0.0f);
    EXPECT_EQ(Left(a, 3500, 1)[0], 0.5f);
    s.loopXFadeRender = 2; // silence after the loop end
    a.SetRenderSettings(s);
    EXPECT_EQ(Left(a, 6000, 1)[0], 0.5f);
    EXPECT_EQ(Left(a, 6001, 1)[0], 0.0f);
    EXPECT_EQ(Left(a, 3000, 1)[0], 0.5f);
}

TEST_F(FadeTest, FadeOutChangeKeepsTheFramesBeforeIt)
{
    Project::CStroke* stroke = ConstantStroke(12000, 0);
    CProjectBuilder::Set(stroke, SP::kStop, 10000);
    CProjectBuilder::Set(stroke, SP::kFadeOutEnable, 1);
    CProjectBuilder::Set(stroke, SP::kFadeOutLength, 1000);
    CAStroke a(m_project.Get(), *stroke, "Test");
    ReadStereo(a, 0, 10000);
    EXPECT_EQ(a.GetFadeStage().GetPrimary().GetEnd(), 10000);
    // Fade-out start 9000 -> 8000: [0, 7999) stays.
    CProjectBuilder::Set(stroke, SP::kFadeOutLength, 2000);
    EXPECT_TRUE(a.ApplyProjectChanges(m_project.Get(), StrokeChange(stroke, {SP::kFadeOutLength})));
    EXPECT_EQ(a.GetFadeStage().GetPrimary().GetFirst(), 0);
    EXPECT_EQ(a.GetFadeStage().GetPrimary().GetEnd(), 7999);
    const std::vector<float> v = Left(a, 8000, 2001);
    EXPECT_NEAR(v[1000], 0.25f, 1e-6);
    // Moving the stop moves the fade-out start too: nothing stays.
    CProjectBuilder::Set(stroke, SP::kStop, 9500);
    EXPECT_TRUE(a.ApplyProjectChanges(m_project.Get(), StrokeChange(stroke, {SP::kStop})));
    EXPECT_EQ(a.GetFadeStage().GetPrimary().GetEnd(), 0);
}
