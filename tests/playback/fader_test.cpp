// Playback elements over real strokes and the cross-fader that plays them:
// the 0.1 s cross-fade compared sample for sample with the elements rendered
// on their own, elements in step across a cross-fade, waiting hand-overs,
// the end of a stroke, host-sized blocks, and hand-overs from another thread
// while the audio thread renders.
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "audio/playback_element.h"
#include "audio/stroke_fader.h"
#include "audio_fixture.h"

using namespace VAudio;
using namespace AudioTest;

namespace {

constexpr double kRate = 48000.0;

// A play-position listener: a stroke reports its end only to one.
class CListener : public IRealTimeNotify {
public:
    void OnPlayPosition(int frame) override { position = frame; }
    void SetActive(int a) override { active = a; }
    int position = -1;
    int active = 1;
};

// An element that counts its deletions.
class CCountedElement : public CAudioElement {
public:
    CCountedElement(std::shared_ptr<CAStroke> stroke, std::atomic<int>* deaths)
        : CAudioElement(std::move(stroke), nullptr, kRate), m_deaths(deaths)
    {
    }
    ~CCountedElement() override { m_deaths->fetch_add(1); }

private:
    std::atomic<int>* m_deaths;
};

class FaderTest : public CAudioTest {
protected:
    void SetUp() override
    {
        CAudioTest::SetUp();
        m_stroke = MakeStroke("fade.wav", 44100, 2, Sine(120000, 2, 44100, 440, 0.7));
        m_cached = std::make_shared<CAStroke>(m_project.Get(), *m_stroke, "StrokeCache");
    }

    // A player's private copy, as the stroke player makes it.
    std::shared_ptr<CAStroke> PlayerCopy() const
    {
        auto copy = m_cached->Clone("Player");
        copy->DisableCaching();
        return copy;
    }
    std::unique_ptr<CAudioElement> Element(double gain = 1.0, IRealTimeNotify* listener = nullptr) const
    {
        auto e = std::make_unique<CAudioElement>(PlayerCopy(), listener, kRate);
        e->SetDetune(0);
        e->SetGain(gain);
        return e;
    }
    std::unique_ptr<CAudioElement> Counted(std::atomic<int>& deaths) const
    {
        auto e = std::make_unique<CCountedElement>(PlayerCopy(), &deaths);
        e->SetDetune(0);
        return e;
    }

    Project::CStroke* m_stroke = nullptr;
    std::shared_ptr<CAStroke> m_cached;
};

std::vector<float> Render(CStrokeFader& fader, int frames, bool* ended = nullptr)
{
    std::vector<float> out(static_cast<size_t>(frames) * fader.GetChannels(), 77.0f);
    const bool e = fader.Render(frames, out.data());
    if (ended)
        *ended = e;
    return out;
}

std::vector<float> Render(CAudioElement& element, int frames)
{
    std::vector<float> out(2 * static_cast<size_t>(frames));
    element.Render(out.data(), frames);
    return out;
}

} // namespace

TEST_F(FaderTest, ElementPlaysTheStrokeThroughTheInterpolatorWithGainAndConfiguration)
{
    // Reference: the interpolator over another copy begun the same way.
    auto element = Element(0.5);
    auto refStroke = PlayerCopy();
    refStroke->SetRenderSettings(element->GetStroke().GetRenderSettings());
    EXPECT_EQ(refStroke->GetRenderSettings().resampleMode, 0);
    EXPECT_EQ(refStroke->GetRenderSettings().applyLoopDecay, 1);
    refStroke->BeginPlay(-1, 0, nullptr, -1);
    CSincInterpolator ref(*refStroke, 2);
    const double ratio = 35002.0 / kRate;
    EXPECT_DOUBLE_EQ(element->GetRatio(), ratio);
    std::vector<float> expected(2 * 3000);
    ref.Render(expected.data(), 3000, ratio);
    const std::vector<float> got = Render(*element, 3000);
    for (size_t k = 0; k < got.size(); ++k)
        ASSERT_EQ(got[k], static_cast<float>(expected[k] * 0.5)) << k;

    // Configured: an octave up from frame 1000, for 2000 frames, without loop.
    CListener listener;
    auto configured = Element(1.0, &listener);
    configured->Configure(1, 1000, 2000, 12);
    EXPECT_DOUBLE_EQ(configured->GetRatio(), 2 * ratio);
    EXPECT_EQ(configured->GetStroke().GetRenderSettings().noLoop, 1);
    EXPECT_EQ(configured->GetStartFrame(), 1000);
    auto refStroke2 = PlayerCopy();
    refStroke2->SetRenderSettings(configured->GetStroke().GetRenderSettings());
    CListener refListener;
    refStroke2->BeginPlay(-1, 1000, &refListener, 2000);
    CSincInterpolator ref2(*refStroke2, 2);
    std::vector<float> expected2(2 * 500);
    ref2.Render(expected2.data(), 500, 2 * ratio);
    EXPECT_EQ(Render(*configured, 500), expected2);
    // 2000 stroke frames at about 1.46 per output frame: the end is reported
    // by the first read that starts past it.
    std::vector<float> rest(2 * 1000);
    int r = kReadOk;
    for (int b = 0; b < 3 && r == kReadOk; ++b)
        r = configured->Render(rest.data(), 1000);
    EXPECT_EQ(r, kReadPlayEnded);
    EXPECT_EQ(listener.active, 0);
}

TEST_F(FaderTest, CrossFadeLasts4800FramesAndMatchesTheElementsSampleForSample)
{
    CStrokeFader fader(kRate, 2);
    EXPECT_EQ(fader.GetFadeStep(), 1.0f / 4800.0f);
    fader.HandOver(Element());
    EXPECT_TRUE(fader.IsPlaying());
    EXPECT_FALSE(fader.IsCrossFading());
    auto refA = Element();
    auto refB = Element(0.5);

    // Before the hand-over: the playing element alone.
    for (int b = 0; b < 5; ++b) {
        const std::vector<float> out = Render(fader, 333);
        ASSERT_EQ(out, Render(*refA, 333));
    }
    fader.HandOver(Element(0.5));
    EXPECT_TRUE(fader.IsCrossFading());

    // During the fade: (1 - p) A + p B, p from 0 to 1 in 4800 frames.
    refB->AlignTo(*refA);
    float p = 0.0f;
    int faded = 0;
    bool done = false;
    const int block = 512;
    int blocks = 0;
    while (!done) {
        ASSERT_LT(++blocks, 20);
        const std::vector<float> out = Render(fader, block);
        const std::vector<float> a = Render(*refA, block);
        const std::vector<float> b = Render(*refB, block);
        for (int j = 0; j < block; ++j) {
            // In step: the new element gives the same samples at half the gain.
            ASSERT_EQ(b[2 * j], static_cast<float>(a[2 * j] * 0.5)) << faded + j;
            for (int c = 0; c < 2; ++c) {
                const double w = p;
                ASSERT_EQ(out[2 * j + c], static_cast<float>((1.0 - w) * a[2 * j + c] + w * b[2 * j + c]))
                    << "fade frame " << faded + j;
            }
            // Fade frame k has weight k / 4800: full weight at frame 4800 exactly.
            const int k = faded + j + 1;
            p = std::clamp(static_cast<float>(k) * fader.GetFadeStep(), 0.0f, 1.0f);
            if (k == 4799)
                EXPECT_LT(p, 1.0f);
            if (k == 4800)
                EXPECT_EQ(p, 1.0f);
        }
        faded += block;
        done = p >= 1.0f;
        EXPECT_EQ(fader.IsCrossFading(), !done) << "completes at the end of the block that reaches 1";
    }
    // 4800 frames to full weight: completed in the block that holds the 4800th.
    EXPECT_EQ(blocks, 4800 / block + 1);
    EXPECT_EQ(fader.GetRetiredCount(), 1u);
    fader.OnFadeDone();
    EXPECT_EQ(fader.GetRetiredCount(), 0u);

    // After it: the new element alone.
    EXPECT_EQ(Render(fader, 1000), Render(*refB, 1000));
}

TEST_F(FaderTest, HandedOverElementJoinsInStepWithAConfiguredStart)
{
    // The playing element started at frame 3000 of the stroke; the element
    // handed over after an edit was begun at frame 0. Over the fade it must
    // play the same frames, not frames 3000 (or 15) apart.
    CStrokeFader fader(kRate, 2);
    auto first = Element();
    first->Configure(0, 3000, -1, 0);
    fader.HandOver(std::move(first));
    Render(fader, 2222);
    fader.HandOver(Element(0.25));
    const double before = fader.GetPlaying()->GetInterpolator().GetPosition();
    const std::vector<float> out = Render(fader, 256);
    const CAudioElement* next = fader.GetNext();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->GetStartFrame(), 3000);
    EXPECT_DOUBLE_EQ(next->GetInterpolator().GetPosition(), before + 256 * 35002.0 / kRate);
    // Reference: a configured element rendered alone over the same span.
    auto ref = Element();
    ref->Configure(0, 3000, -1, 0);
    Render(*ref, 2222);
    const std::vector<float> a = Render(*ref, 256);
    const float step = fader.GetFadeStep();
    float p = 0.0f;
    for (int j = 0; j < 256; ++j) {
        const double w = p;
        const float expected =
            static_cast<float>((1.0 - w) * a[2 * j] + w * static_cast<float>(a[2 * j] * 0.25));
        ASSERT_NEAR(out[2 * j], expected, 1e-6) << j;
        p = static_cast<float>(j + 1) * step;
    }
}

TEST_F(FaderTest, OnlyTheNewestWaitingElementIsHeardAfterTheRunningCrossFade)
{
    std::atomic<int> deaths{0};
    CStrokeFader fader(kRate, 2);
    fader.HandOver(Counted(deaths));
    auto e2 = Counted(deaths);
    const CAudioElement* second = e2.get();
    fader.HandOver(std::move(e2));
    EXPECT_EQ(fader.GetNext(), second);
    fader.HandOver(Counted(deaths));
    EXPECT_EQ(fader.GetPendingCount(), 1u);
    auto e4 = Counted(deaths);
    const CAudioElement* fourth = e4.get();
    fader.HandOver(std::move(e4));
    EXPECT_EQ(fader.GetPendingCount(), 1u);
    EXPECT_EQ(deaths.load(), 1) << "the third element is replaced unheard";
    EXPECT_EQ(fader.GetNext(), second);

    while (fader.IsCrossFading())
        Render(fader, 1024);
    EXPECT_EQ(fader.GetPlaying(), second);
    EXPECT_EQ(deaths.load(), 1) << "the old element waits for the GUI thread";
    fader.OnFadeDone();
    EXPECT_EQ(deaths.load(), 2) << "the first element, after its fade";
    EXPECT_EQ(fader.GetNext(), fourth);
    EXPECT_EQ(fader.GetPendingCount(), 0u);
    fader.OnFadeDone(); // nothing completed: changes nothing
    EXPECT_EQ(fader.GetNext(), fourth);

    while (fader.IsCrossFading())
        Render(fader, 4096);
    fader.OnFadeDone();
    EXPECT_EQ(deaths.load(), 3);
    EXPECT_EQ(fader.GetPlaying(), fourth);
    fader.Reset();
    EXPECT_EQ(deaths.load(), 4);
    EXPECT_FALSE(fader.IsPlaying());
}

TEST_F(FaderTest, EndOfEitherElementIsReportedDuringACrossFade)
{
    CListener listener;
    // The playing element ends.
    {
        CStrokeFader fader(kRate, 2);
        auto e = Element(1.0, &listener);
        e->Configure(0, 0, 3000, 0);
        fader.HandOver(std::move(e));
        Render(fader, 1000);
        fader.HandOver(Element());
        bool ended = false;
        for (int b = 0; b < 40 && !ended; ++b)
            Render(fader, 256, &ended);
        EXPECT_TRUE(ended);
        EXPECT_TRUE(fader.IsCrossFading()) << "reported before the fade completes";
    }
    // The next element ends.
    {
        CStrokeFader fader(kRate, 2);
        fader.HandOver(Element());
        Render(fader, 1000);
        auto e = Element(1.0, &listener);
        e->Configure(0, 0, 1500, 0);
        fader.HandOver(std::move(e));
        bool ended = false;
        Render(fader, 256, &ended);
        EXPECT_FALSE(ended);
        for (int b = 0; b < 10 && !ended; ++b)
            Render(fader, 1000, &ended);
        EXPECT_TRUE(ended);
    }
}

TEST_F(FaderTest, HostSizedBlocksSilenceAndChannelCounts)
{
    // Nothing playing: silence, no end.
    CStrokeFader idle(kRate, 2);
    bool ended = true;
    const std::vector<float> quiet = Render(idle, 5000, &ended);
    EXPECT_FALSE(ended);
    EXPECT_TRUE(std::all_of(quiet.begin(), quiet.end(), [](float v) { return v == 0.0f; }));

    // A block of 10000 frames (the host chose) is the same as 4096-frame blocks.
    CStrokeFader big(kRate, 2), small(kRate, 2);
    big.HandOver(Element());
    small.HandOver(Element());
    big.HandOver(Element(0.3));
    small.HandOver(Element(0.3));
    const std::vector<float> one = Render(big, 10000);
    std::vector<float> pieces;
    for (int n : {4096, 4096, 1808}) {
        const std::vector<float> part = Render(small, n);
        pieces.insert(pieces.end(), part.begin(), part.end());
    }
    EXPECT_EQ(one, pieces);

    // One output channel takes the left; three take left, right, left.
    for (int channels : {1, 3}) {
        CStrokeFader fader(kRate, channels);
        fader.HandOver(Element());
        auto ref = Element();
        const std::vector<float> out = Render(fader, 700);
        const std::vector<float> a = Render(*ref, 700);
        ASSERT_EQ(out.size(), 700u * channels);
        for (int j = 0; j < 700; ++j)
            for (int c = 0; c < channels; ++c)
                ASSERT_EQ(out[j * channels + c], a[2 * j + c % 2]);
    }
}

TEST_F(FaderTest, MonoStrokePlaysOnBothChannels)
{
    Project::CStroke* mono = MakeStroke("mono.wav", 44100, 1, Sine(20000, 1, 44100, 330), 0, 62);
    auto cached = std::make_shared<CAStroke>(m_project.Get(), *mono, "StrokeCache");
    auto copy = cached->Clone("Player");
    copy->DisableCaching();
    auto element = std::make_unique<CAudioElement>(copy, nullptr, kRate);
    element->SetDetune(0);
    EXPECT_EQ(element->GetChannels(), 1);
    CStrokeFader fader(kRate, 2);
    fader.HandOver(std::move(element));
    const std::vector<float> out = Render(fader, 3000);
    float peak = 0.0f;
    for (int j = 0; j < 3000; ++j) {
        ASSERT_EQ(out[2 * j], out[2 * j + 1]);
        peak = std::max(peak, std::fabs(out[2 * j]));
    }
    EXPECT_GT(peak, 0.3f);
}

// The audio thread renders without pause while the GUI thread hands over
// elements and collects finished cross-fades; every element is deleted once,
// on this thread.
TEST_F(FaderTest, HandOversWhileTheAudioThreadRenders)
{
    std::atomic<int> deaths{0};
    int made = 0;
    CStrokeFader fader(kRate, 2);
    fader.HandOver(Counted(deaths));
    ++made;
    // Elements are built beforehand: building reads the project, which
    // belongs to this thread alone.
    std::vector<std::unique_ptr<CAudioElement>> spares;
    for (int i = 0; i < 12; ++i, ++made)
        spares.push_back(Counted(deaths));

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        std::vector<float> out(2 * 256);
        while (!stop.load(std::memory_order_acquire)) {
            fader.Render(256, out.data());
            blocks.fetch_add(1, std::memory_order_release);
        }
    });
    for (auto& e : spares) {
        fader.HandOver(std::move(e));
        // Let the audio thread get on a little before the next edit.
        const int seen = blocks.load(std::memory_order_acquire);
        while (blocks.load(std::memory_order_acquire) < seen + 3)
            fader.OnFadeDone();
    }
    while (fader.IsCrossFading() || fader.GetPendingCount() > 0)
        fader.OnFadeDone();
    stop.store(true, std::memory_order_release);
    audio.join();
    fader.OnFadeDone();
    EXPECT_EQ(fader.GetRetiredCount(), 0u);
    EXPECT_EQ(deaths.load(), made - 1) << "all but the playing element deleted";
    fader.Reset();
    EXPECT_EQ(deaths.load(), made);
}
