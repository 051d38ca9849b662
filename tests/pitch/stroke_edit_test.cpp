// The loop and start controller: frames read through the handle, markers
// written back as source positions, and the short-loop rules (whole samples
// at 35002 Hz, detuning, adding cycles, snapping to measured cycles with its
// message).
#include <gtest/gtest.h>

#include "../audio/audio_fixture.h"
#include "audio/pitch_estimate.h"
#include "audio/stroke_edit.h"
#include "project/manager/shell_hooks.h"

using namespace AudioTest;
namespace SP = Project::StrokeParam;

namespace {

class CMessages : public IProjectUI {
public:
    void ShowMessage(const wxString& caption, const wxString& text, EMessageIcon icon) override
    {
        shown.push_back({caption, text, icon});
    }
    EAnswer Ask(const wxString&, const wxString&, bool) override { return EAnswer::kCancel; }
    bool ChooseFileToOpen(const SFileDialogRequest&, wxString&) override { return false; }
    bool ChooseFileToSave(const SFileDialogRequest&, wxString&, bool&) override { return false; }
    void SetTitle(const wxString&) override {}
    void EnableUI(bool) override {}
    void SetProgress(int) override {}

    struct SMessage {
        wxString caption;
        wxString text;
        EMessageIcon icon;
    };
    std::vector<SMessage> shown;
};

std::vector<float> Sine441(int frames, double rate = 44100)
{
    std::vector<float> s(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        s[static_cast<size_t>(i)] = static_cast<float>(0.5 * std::sin(2 * kPi * 441.0 * i / rate + 0.3));
    return s;
}

} // namespace

class StrokeEditTest : public CAudioTest {
protected:
    void SetUp() override
    {
        CAudioTest::SetUp();
        VAudio::CPitchCache::Get().Clear();
    }
    void TearDown() override
    {
        VAudio::CPitchCache::Get().Clear();
        CAudioTest::TearDown();
    }
    // 441 Hz (100 frames a cycle at 44100 Hz), loop at 1000, short loop 300.
    Project::CStroke* Looped(int rate = 44100)
    {
        Project::CStroke* s =
            MakeStroke("edit" + std::to_string(rate) + ".wav", rate, 1, Sine441(20000, rate));
        CProjectBuilder::Set(s, SP::kLoopEnabled, 1);
        CProjectBuilder::Set(s, SP::kLoopStart, 1000);
        CProjectBuilder::Set(s, SP::kLoopLengthLong, 5000);
        CProjectBuilder::Set(s, SP::kLoopLengthShort, 300);
        CProjectBuilder::Set(s, SP::kShortLoopEnabled, 1);
        return s;
    }
    double Short(const Project::CStroke* s) const { return s->GetParam(SP::kLoopLengthShort).GetNumber(); }
    CMessages m_ui;
};

// At the instrument rate the handle's frames are the source frames counted from the start.
TEST_F(StrokeEditTest, FramesOfTheHandle)
{
    Project::CStroke* s = Looped(35002);
    CProjectBuilder::Set(s, SP::kStart, 100);
    CProjectBuilder::Set(s, SP::kStartSecondary, 150);
    CProjectBuilder::Set(s, SP::kStop, 9000);
    CProjectBuilder::Set(s, SP::kLoopLengthShort, 200);
    CProjectBuilder::Set(s, SP::kLoopXFadeShort, 50);
    CProjectBuilder::Set(s, SP::kLoopXFadeLengthLong, 400);
    CProjectBuilder::Set(s, SP::kFadeOutLength, 700);
    const CStrokeEdit edit(&m_project.Get(), s);
    EXPECT_EQ(edit.GetBeginFrame(), -100);
    EXPECT_EQ(edit.GetStartSecondaryFrame(), 50);
    EXPECT_EQ(edit.GetLoopStartFrame(), 900);
    EXPECT_EQ(edit.GetStopFrame(), 8900);
    EXPECT_EQ(edit.GetEndFrame(), 19900);
    EXPECT_EQ(edit.GetLoopOrStopFrame(), 900);
    EXPECT_TRUE(edit.IsLoopEnabled());
    EXPECT_EQ(edit.GetLoopLengthShortFrames(), 200);
    EXPECT_EQ(edit.GetLoopXFadeShortFrames(), 100); // a percentage of the short loop
    EXPECT_EQ(edit.GetLoopLengthLongFrames(), 5000);
    EXPECT_EQ(edit.GetLoopXFadeLongFrames(), 400);
    EXPECT_EQ(edit.GetFadeOutFrames(), 700);
    EXPECT_NEAR(edit.GetNominalPitch(), 261.6256, 1e-3);

    CProjectBuilder::Set(s, SP::kLoopEnabled, 0);
    EXPECT_EQ(CStrokeEdit(&m_project.Get(), s).GetLoopOrStopFrame(), 8900);
}

// Writes go back as source positions and lengths; the controller's own frames stay.
TEST_F(StrokeEditTest, SettersWriteSourceValues)
{
    Project::CStroke* s = Looped(44100);
    CStrokeEdit edit(&m_project.Get(), s);
    const VAudio::CAStroke h(m_project.Get(), *s, "Test");
    edit.SetStop(10000);
    edit.SetFadeOutLength(350);
    edit.SetLoopXFadeLengthLong(700);
    edit.SetLoopLengthShort(35);
    edit.SetLoopLengthLong(3500);
    edit.SetLoopStart(1500);
    const struct {
        int id;
        double value;
    } table[] = {
        {SP::kStop, h.ToSourcePosition(10000)},
        {SP::kFadeOutLength, h.ToSourceLength(350)},
        {SP::kLoopXFadeLengthLong, h.ToSourceLength(700)},
        {SP::kLoopLengthShort, h.ToSourceLength(35)},
        {SP::kLoopLengthLong, h.ToSourceLength(3500)},
        {SP::kLoopStart, h.ToSourcePosition(1500)},
    };
    for (const auto& c : table)
        EXPECT_NEAR(s->GetParam(c.id).GetNumber(), c.value, 0.01) << c.id;
    EXPECT_NEAR(h.ToSourcePosition(10000), 10000 * 44100.0 / 35002.0, 20.0);
    // The controller keeps what it read; a new one reads the new values.
    EXPECT_NE(edit.GetStopFrame(), 10000);
    EXPECT_EQ(CStrokeEdit(&m_project.Get(), s).GetStopFrame(), 10000);
}

TEST_F(StrokeEditTest, WholeSamplesAt35002)
{
    Project::CStroke* s = Looped(44100);
    CProjectBuilder::Set(s, SP::kLoopLengthShort, 100);
    const CStrokeEdit edit(&m_project.Get(), s);
    int n = 0;
    const double ratio = edit.GetShortLoopRounding(&n);
    EXPECT_EQ(n, 79);
    EXPECT_NEAR(ratio, 79.36961 / 79.0, 1e-6);
    EXPECT_NEAR(RatioToCents(ratio), 8.08, 0.01);
    EXPECT_NEAR(edit.GetShortLoopFramesAt(35002), 79.36961, 1e-4);
    EXPECT_NEAR(edit.ConvertFrames(441, 300), 3.0, 1e-9); // three cycles of 441 Hz
    // A loop below half a sample at 35002 Hz is refused, not divided by.
    CProjectBuilder::Set(s, SP::kLoopLengthShort, 0.5);
    EXPECT_EQ(CStrokeEdit(&m_project.Get(), s).GetShortLoopRounding(&n), 0.0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(RatioToCents(0.0), 0.0);
}

TEST_F(StrokeEditTest, DetuneAndAddCycles)
{
    Project::CStroke* s = Looped(44100);
    const double nominal = 44100.0 / 261.6255653;
    const struct {
        const char* what;
        double before;
        std::function<void(CStrokeEdit&)> action;
        double after;
    } table[] = {
        {"detune +1200", 300, [](CStrokeEdit& e) { e.DetuneShortLoop(1200); }, 600},
        {"detune -1200", 300, [](CStrokeEdit& e) { e.DetuneShortLoop(-1200); }, 150},
        {"detune of no loop", 0, [](CStrokeEdit& e) { e.DetuneShortLoop(50); }, nominal},
        {"3 cycles + 2", 300, [](CStrokeEdit& e) { e.AddShortLoopCycles(441, 2); }, 500},
        {"0.4 cycles + 1", 40, [](CStrokeEdit& e) { e.AddShortLoopCycles(441, 1); }, 80},
        {"3 cycles - 3", 300, [](CStrokeEdit& e) { e.AddShortLoopCycles(441, -3); }, 300},
        {"3 cycles - 2", 300, [](CStrokeEdit& e) { e.AddShortLoopCycles(441, -2); }, 100},
        {"cycles of no pitch", 300, [](CStrokeEdit& e) { e.AddShortLoopCycles(0, 2); }, 300},
        {"cycles of no loop", 0, [](CStrokeEdit& e) { e.AddShortLoopCycles(441, 2); }, nominal},
        {"nominal", 300, [](CStrokeEdit& e) { e.SetNominalShortLoop(); }, nominal},
    };
    for (const auto& c : table) {
        CProjectBuilder::Set(s, SP::kLoopLengthShort, c.before);
        CStrokeEdit edit(&m_project.Get(), s);
        c.action(edit);
        EXPECT_NEAR(Short(s), c.after, 1e-6) << c.what;
    }
}

TEST_F(StrokeEditTest, ShortLoopPitch)
{
    Project::CStroke* s = Looped(44100);
    const struct {
        int use;
        double pitch;
    } table[] = {{0, 261.6256}, {2, 261.6256}, {1, 441.0}};
    for (const auto& c : table) {
        CProjectBuilder::Set(s, SP::kShortLoopUsesPitch, c.use);
        EXPECT_NEAR(CStrokeEdit(&m_project.Get(), s).GetShortLoopPitch(), c.pitch, 2.0) << c.use;
    }
}

TEST_F(StrokeEditTest, SnapToMeasuredCycles)
{
    Project::CStroke* s = Looped(44100);
    // Pitch use 0: nothing, even off pitch.
    CProjectBuilder::Set(s, SP::kShortLoopUsesPitch, 0);
    CProjectBuilder::Set(s, SP::kLoopLengthShort, 290);
    CStrokeEdit(&m_project.Get(), s, &m_ui).SnapShortLoopToCycles(true);
    EXPECT_EQ(Short(s), 290);

    // The estimated pitch (441 Hz): three measured cycles of 100 frames.
    CProjectBuilder::Set(s, SP::kShortLoopUsesPitch, 1);
    CStrokeEdit(&m_project.Get(), s, &m_ui).SnapShortLoopToCycles(true);
    EXPECT_NEAR(Short(s), 300.0, 0.05);
    EXPECT_TRUE(m_ui.shown.empty());

    // The loop cannot fit before the end: reverted to the nominal length,
    // after the message when asked for.
    CProjectBuilder::Set(s, SP::kLoopStart, 19900);
    CProjectBuilder::Set(s, SP::kLoopLengthShort, 290);
    CStrokeEdit(&m_project.Get(), s, &m_ui).SnapShortLoopToCycles(false);
    EXPECT_EQ(Short(s), 290);
    EXPECT_TRUE(m_ui.shown.empty());
    CStrokeEdit(&m_project.Get(), s, &m_ui).SnapShortLoopToCycles(true);
    // The nominal length, as far as the stroke's end lets the short loop reach.
    EXPECT_NEAR(Short(s), 100.0, 1e-6);
    ASSERT_EQ(m_ui.shown.size(), 1u);
    EXPECT_EQ(m_ui.shown[0].caption, "Message");
    EXPECT_EQ(m_ui.shown[0].text, "Could not determine cycle time!\nReverted to nominal loop length...");
    EXPECT_EQ(m_ui.shown[0].icon, EMessageIcon::kNone);
}

// A stroke without pitch (silence): the failed estimate is a failed
// measurement, the snap reverts to the nominal length.
TEST_F(StrokeEditTest, SnapWithoutAnEstimate)
{
    Project::CStroke* s = MakeStroke("silent.wav", 44100, 1, std::vector<float>(20000, 0.0f));
    CProjectBuilder::Set(s, SP::kLoopStart, 1000);
    CProjectBuilder::Set(s, SP::kLoopLengthShort, 300);
    CProjectBuilder::Set(s, SP::kShortLoopUsesPitch, 1);
    CStrokeEdit edit(&m_project.Get(), s, &m_ui);
    EXPECT_EQ(edit.GetEstimatedPitch(), 0.0);
    EXPECT_EQ(edit.GetPitchClarity(), 0.0f);
    edit.SnapShortLoopToCycles(true);
    EXPECT_NEAR(Short(s), 44100.0 / 261.6255653, 1e-6);
    EXPECT_EQ(m_ui.shown.size(), 1u);
}

// Built from a shared handle: the stroke is found by the handle's id.
TEST_F(StrokeEditTest, FromASharedHandle)
{
    Project::CStroke* s = Looped(35002);
    auto handle = std::make_shared<VAudio::CAStroke>(m_project.Get(), *s, "Test");
    const CStrokeEdit edit(&m_project.Get(), handle);
    EXPECT_EQ(edit.GetLoopStartFrame(), 1000);
    // One lag step of the autocorrelation at 35002 Hz: 35002 / 79.
    EXPECT_NEAR(edit.GetEstimatedPitch(), 441.0, 3.0);
    EXPECT_GT(edit.GetPitchClarity(), 0.85f);
    // Without a project nothing is read or written.
    CStrokeEdit none(nullptr, handle);
    none.SetStop(5);
    EXPECT_EQ(none.GetStopFrame(), 0);
}
