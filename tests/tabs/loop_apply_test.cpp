// "Apply Loop" on the loop page in the real view: the focused sample's loop
// or stop reaches every other sample at the same times whatever its rate, in
// one change that one undo takes back; loops that would pass a shorter
// sample are moved to fit and named, samples too short for any loop keep
// their settings and are named, short loops are fitted to each sample's own
// pitch, the long length varies within the chosen share, and Cancel puts
// every sample back.
#include "loop_fixture.h"

#include <algorithm>

#include "project/manager/project_manager.h"
#include "widgets/spin_ctrl.h"

namespace TabTest {
namespace {

class LoopApply : public CLoopTest {
protected:
    // A sample of the tone (or silence) at the rate, on its own key.
    Project::CStroke* Add(int key, int rate, double seconds, double frequency = 441.0)
    {
        const int frames = std::max(1, static_cast<int>(seconds * rate));
        Project::CStroke* s =
            AddStroke("k" + std::to_string(key) + "_" + std::to_string(rate) + ".wav", rate, 1,
                      frequency > 0 ? Tone(frames, rate, frequency)
                                    : std::vector<float>(static_cast<size_t>(frames), 0.0f),
                      key);
        return s;
    }
    // The focused sample and the page on it.
    void Focus(Project::CStroke* s)
    {
        m_source = s->GetGlobalId();
        Project().FocusStroke(m_source, false);
        Pump();
        ShowLoop();
    }
    // A long loop on the sample.
    void LongLoop(Project::CStroke* s, double start, double length)
    {
        Set(s, LP::kLoopStart, start);
        Set(s, LP::kLoopLengthLong, length);
        Set(s, LP::kLoopEnabled, 1);
    }
    // Two samples, then a looped one at the instrument's rate, focused: a
    // run long enough to report as it goes.
    void FocusLoopedAfterTwo()
    {
        for (int key : {60, 62})
            Add(key, 44100, 1.0);
        Project::CStroke* s = Add(72, kInstrumentRate, 2.0);
        LongLoop(s, 10000, 5000);
        Focus(s);
    }
    void Variation(int percent)
    {
        Enter(m_page->GetVariationControl()->GetTextCtrl(), wxString::Format("%d", percent));
        Pump();
        ASSERT_EQ(percent, m_page->GetVariationControl()->GetValue());
    }
    // Presses "Apply Loop"; the number of syncs the run made.
    int Apply()
    {
        CSyncCounter syncs(Project());
        PressOn("ID_BUTTON_APPLY_ALL");
        return syncs.syncs;
    }
    // A stroke's time value in seconds (every sample here starts at its first frame).
    double Seconds(int id, int param)
    {
        const Project::CStroke* s = Project().GetStroke(id);
        return Get(s, param) / Project().GetMedia(s->GetParam(LP::kFileID).AsInt())->GetSampleRate();
    }
    std::vector<std::unique_ptr<Project::CStroke>> CopyAll()
    {
        std::vector<std::unique_ptr<Project::CStroke>> copies;
        for (auto z = Project().ZonesBegin(); z != Project().ZonesEnd(); ++z)
            for (auto s = (*z)->StrokesBeginConst(); s != (*z)->StrokesEndConst(); ++s)
                copies.push_back(std::make_unique<Project::CStroke>(**s));
        return copies;
    }
    // The parameters in which a stroke differs from its copy.
    std::vector<int> Changed(const Project::CStroke& copy)
    {
        std::vector<int> ids;
        copy.DiffParams(*Project().GetStroke(copy.GetGlobalId()), ids);
        return ids;
    }
    wxString Report() const { return m_ui.messages.empty() ? wxString() : m_ui.messages.back(); }

    int m_source = -1;
};

constexpr double kFrame = 1.0 / kInstrumentRate;

TEST_F(LoopApply, ALongLoopReachesEverySampleAtTheSameTimesInOneChangeThatUndoes)
{
    const int targets[] = {Add(64, 44100, 2.0)->GetGlobalId(), Add(67, 22050, 2.0)->GetGlobalId(),
                           Add(72, 48000, 2.0)->GetGlobalId()};
    Project::CStroke* s = Add(60, kInstrumentRate, 2.0);
    Set(s, LP::kLoopXFadeLengthLong, 700);
    Set(s, LP::kLoopXFModeLong, 1);
    LongLoop(s, 10000, 5000);
    Focus(s);
    Variation(0);
    const auto before = CopyAll();
    EXPECT_EQ(1, Apply()) << "one change";
    for (int id : targets) {
        SCOPED_TRACE(id);
        const Project::CStroke* t = Project().GetStroke(id);
        EXPECT_EQ(1, Get(t, LP::kLoopEnabled));
        EXPECT_EQ(0, Get(t, LP::kShortLoopEnabled));
        EXPECT_EQ(1, Get(t, LP::kLoopXFModeLong));
        // The same times as the focused sample, within one frame at 35002 Hz.
        EXPECT_NEAR(10000 * kFrame, Seconds(id, LP::kLoopStart), kFrame);
        EXPECT_NEAR(5000 * kFrame, Seconds(id, LP::kLoopLengthLong), kFrame);
        EXPECT_NEAR(700 * kFrame, Seconds(id, LP::kLoopXFadeLengthLong), kFrame);
    }
    EXPECT_TRUE(m_ui.messages.empty()) << "nothing had to be moved";
    // The progress: the text, a percent per sample up to 100, the closing text.
    EXPECT_TRUE(m_log.HasText(CTabLoop::kApplyText));
    EXPECT_TRUE(m_log.HasText(CTabLoop::kApplyDone));
    const std::vector<int> percents = m_log.Percents();
    ASSERT_FALSE(percents.empty());
    EXPECT_EQ(100, percents.back());
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    // One undo takes every sample back.
    Undo();
    for (const auto& copy : before)
        EXPECT_TRUE(Changed(*copy).empty()) << copy->GetGlobalId();
}

TEST_F(LoopApply, LoopsPastAShorterSampleAreMovedAndSamplesTooShortKeepTheirSettings)
{
    const int fits = Add(62, kInstrumentRate, 1.0)->GetGlobalId();      // D4: the loop fits
    const int moved = Add(64, kInstrumentRate, 0.6)->GetGlobalId();     // E4: moved back
    const int shortened = Add(65, kInstrumentRate, 0.1)->GetGlobalId(); // F4: from frame 1
    // G4: 60 frames, less than the second start's distance from the start.
    const int tiny =
        AddStroke("tiny.wav", kInstrumentRate, 1, Tone(60, kInstrumentRate, 441.0), 67)->GetGlobalId();
    Project::CStroke* s = Add(72, kInstrumentRate, 2.0);
    LongLoop(s, 20000, 5000);
    Focus(s);
    Variation(0);
    const auto before = CopyAll();
    Apply();
    const struct {
        int id;
        double start, length;
    } expected[] = {{fits, 20000, 5000},
                    {moved, 21001 - 1 - 5000, 5000},
                    // From its first frame after the second start (92 frames on) to the frame before its end.
                    {shortened, 92, 3500 - 1 - 92}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.id);
        EXPECT_EQ(e.start, Get(Project().GetStroke(e.id), LP::kLoopStart));
        EXPECT_EQ(e.length, Get(Project().GetStroke(e.id), LP::kLoopLengthLong));
    }
    // The moved loops end one frame before the sample's end.
    for (const auto& [id, end] : {std::pair{moved, 21001}, std::pair{shortened, 3500}})
        EXPECT_EQ(end - 1, Get(Project().GetStroke(id), LP::kLoopStart) +
                               Get(Project().GetStroke(id), LP::kLoopLengthLong));
    for (const auto& copy : before)
        if (copy->GetGlobalId() == tiny)
            EXPECT_TRUE(Changed(*copy).empty()) << "too short for a loop after its second start";
    EXPECT_EQ(
        "Apply Loop: Could not apply settings for note(s):\n\nE4, F4\n\nMoved loops (and altered lengths)..."
        "\n\n\nToo short for the loop, kept as they were, note(s):\n\nG4",
        Report());
}

TEST_F(LoopApply, TheLongLengthVariesWithinTheChosenShare)
{
    std::vector<int> targets;
    for (int key = 48; key < 60; ++key)
        targets.push_back(Add(key, kInstrumentRate, 0.5)->GetGlobalId());
    Project::CStroke* s = Add(72, kInstrumentRate, 0.5);
    LongLoop(s, 2000, 4000);
    Focus(s);
    Variation(25); // r from -50 to 49, f = 0.5: 3000 to 4980 frames
    Apply();
    std::vector<double> lengths;
    for (int id : targets) {
        const double length = Get(Project().GetStroke(id), LP::kLoopLengthLong);
        EXPECT_GE(length, 3000);
        EXPECT_LE(length, 4980);
        lengths.push_back(length);
    }
    std::sort(lengths.begin(), lengths.end());
    EXPECT_LT(lengths.front(), lengths.back()) << "twelve samples, not one length";
    EXPECT_EQ(4000, Get(Project().GetStroke(m_source), LP::kLoopLengthLong))
        << "the focused sample keeps its own";
}

TEST_F(LoopApply, WithoutALoopTheStopAndFadeOutFollow)
{
    const int longer = Add(62, 44100, 2.0)->GetGlobalId();  // D4
    const int shorter = Add(64, 22050, 0.5)->GetGlobalId(); // E4: ends before the stop
    Project::CStroke* s = Add(72, kInstrumentRate, 2.0);
    Set(s, LP::kStop, 30000);
    Set(s, LP::kFadeOutLength, 3500);
    Set(Project().GetStroke(longer), LP::kLoopEnabled, 1);
    Focus(s);
    Apply();
    EXPECT_EQ(0, Get(Project().GetStroke(longer), LP::kLoopEnabled));
    EXPECT_NEAR(30000 * kFrame, Seconds(longer, LP::kStop), kFrame);
    EXPECT_NEAR(3500 * kFrame, Seconds(longer, LP::kFadeOutLength), kFrame);
    EXPECT_NEAR(0.5, Seconds(shorter, LP::kStop), kFrame) << "its own end";
    EXPECT_NEAR(3500 * kFrame, Seconds(shorter, LP::kFadeOutLength), kFrame);
    EXPECT_EQ(
        "Apply Loop: Could not apply settings for note(s):\n\nE4\n\nMoved loops (and altered lengths)...",
        Report());
}

TEST_F(LoopApply, ShortLoopsArePulledBackAndFittedToEachSamplesOwnPitch)
{
    auto basis = [this](int id, int value, double length) {
        Set(Project().GetStroke(id), LP::kShortLoopUsesPitch, value);
        Set(Project().GetStroke(id), LP::kLoopLengthShort, length);
    };
    const int other = Add(71, 44100, 2.0)->GetGlobalId();               // B4: one cycle of 441 Hz, 100 frames
    const int pulled = Add(72, kInstrumentRate, 0.5)->GetGlobalId();    // C5: pulled back
    const int silent = Add(74, kInstrumentRate, 2.0, 0)->GetGlobalId(); // D5: no cycle to measure
    const int manual = Add(76, kInstrumentRate, 2.0)->GetGlobalId();    // E5: its own length
    basis(other, 1, 0);
    basis(pulled, 1, 0);
    basis(silent, 1, 0);
    basis(manual, 0, 123);
    Project::CStroke* s = Add(69, kInstrumentRate, 2.0); // A4, 440 Hz
    basis(s->GetGlobalId(), 0, 80);
    Set(s, LP::kLoopStart, 30000);
    Set(s, LP::kLoopXFadeShort, 25);
    Set(s, LP::kShortLoopEnabled, 1);
    Set(s, LP::kLoopEnabled, 1);
    Focus(s);
    Apply();
    for (int id : {other, pulled, silent, manual}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(1, Get(Project().GetStroke(id), LP::kShortLoopEnabled));
        EXPECT_EQ(25, Get(Project().GetStroke(id), LP::kLoopXFadeShort));
    }
    EXPECT_NEAR(30000 * kFrame, Seconds(other, LP::kLoopStart), kFrame);
    EXPECT_NEAR(100.0, Get(Project().GetStroke(other), LP::kLoopLengthShort), 0.1);
    // Three cycles of 440 Hz (the loop and two more) fit before the end.
    const double span = 3 * kInstrumentRate / 440.0;
    EXPECT_EQ(std::trunc(0.5 * kInstrumentRate - span), Get(Project().GetStroke(pulled), LP::kLoopStart));
    EXPECT_NEAR(kInstrumentRate / 441.0, Get(Project().GetStroke(pulled), LP::kLoopLengthShort), 0.05);
    EXPECT_NEAR(kInstrumentRate / 587.3295, Get(Project().GetStroke(silent), LP::kLoopLengthShort), 1e-3)
        << "the nominal length";
    EXPECT_EQ(123, Get(Project().GetStroke(manual), LP::kLoopLengthShort));
    EXPECT_EQ(
        "Apply Loop: Could not apply settings for note(s):\n\nC5\n\nMoved loops (and altered lengths)..."
        "\n\n\nCould not determine cycle time for note(s):\n\nD5\n\nReverted to nominal loop lengths...",
        Report());
}

TEST_F(LoopApply, CancelPutsEverySampleBack)
{
    for (int key : {60, 62, 64})
        Add(key, 44100, 1.0);
    Project::CStroke* s = Add(72, kInstrumentRate, 2.0); // the last in zone order
    LongLoop(s, 10000, 5000);
    Focus(s);
    const auto before = CopyAll();
    const int undos = UndoCount();
    // Cancel while the run is half way: two samples have their loop by then.
    bool changedBeforeCancel = false;
    m_log.onReport = [&](const SReport& report) {
        if (report.percent == 50) {
            changedBeforeCancel = Get(Project().GetStroke(before[0]->GetGlobalId()), LP::kLoopEnabled) == 1;
            PressCancel();
        }
    };
    EXPECT_EQ(1, Apply());
    m_log.onReport = nullptr;
    EXPECT_TRUE(changedBeforeCancel);
    for (const auto& copy : before)
        EXPECT_TRUE(Changed(*copy).empty()) << copy->GetGlobalId();
    EXPECT_EQ(undos, UndoCount()) << "nothing to undo";
    EXPECT_TRUE(m_log.HasText(CTabLoop::kApplyCancelled));
    EXPECT_FALSE(m_log.HasText(CTabLoop::kApplyDone));
    const std::vector<int> percents = m_log.Percents();
    EXPECT_EQ(50, percents.back());
    EXPECT_TRUE(m_ui.messages.empty());
    EXPECT_TRUE(m_ui.enables.size() >= 2 && m_ui.enables.back()) << "the controls work again";
}

// The window is busy from the run's first report, when it first takes
// events: a command clicked then (a new project, an open) waits for the
// run instead of replacing the project it works on.
TEST_F(LoopApply, TheWindowIsBusyFromTheRunsFirstReport)
{
    FocusLoopedAfterTwo();
    std::vector<bool> busy;
    m_log.onReport = [&](const SReport& report) {
        if (report.percent >= 0)
            busy.push_back(Manager().Busy().IsBusy());
    };
    EXPECT_EQ(1, Apply());
    m_log.onReport = nullptr;
    ASSERT_FALSE(busy.empty());
    EXPECT_TRUE(std::all_of(busy.begin(), busy.end(), [](bool b) { return b; }));
    EXPECT_FALSE(Manager().Busy().IsBusy());
}

// Every sample changes while the page shows them as they were: from the
// run's first report to its end the page takes no press, key or wheel, and
// the progress panel's Cancel takes its click. After the run the page takes
// them again.
TEST_F(LoopApply, WhileItRunsOnlyItsCancelTakesAClick)
{
    FocusLoopedAfterTwo();
    wxWindow* cancel = m_panel->GetCancelButton();
    int pageTook = 0;
    int cancelTook = 0;
    const auto countPage = [&](wxMouseEvent&) { ++pageTook; };
    const auto countCancel = [&](wxMouseEvent&) { ++cancelTook; };
    m_page->Bind(wxEVT_LEFT_DOWN, countPage);
    cancel->Bind(wxEVT_LEFT_DOWN, countCancel);
    const auto press = [](wxWindow* window) {
        wxMouseEvent down(wxEVT_LEFT_DOWN);
        down.SetEventObject(window);
        window->GetEventHandler()->ProcessEvent(down);
    };
    int reports = 0;
    m_log.onReport = [&](const SReport& report) {
        if (report.percent < 0)
            return;
        ++reports;
        press(m_page);
        press(cancel);
    };
    EXPECT_EQ(1, Apply());
    m_log.onReport = nullptr;
    ASSERT_GT(reports, 0);
    EXPECT_EQ(pageTook, 0) << "the page took a press while the run changed its samples";
    EXPECT_EQ(cancelTook, reports) << "the run's Cancel took no press";
    press(m_page);
    EXPECT_EQ(pageTook, 1);
    m_page->Unbind(wxEVT_LEFT_DOWN, countPage);
    cancel->Unbind(wxEVT_LEFT_DOWN, countCancel);
}

TEST_F(LoopApply, OneSampleAloneChangesNothingAndWithoutAFocusNothingRuns)
{
    Project::CStroke* s = Add(60, kInstrumentRate, 1.0);
    Set(s, LP::kLoopEnabled, 1);
    Focus(s);
    const auto before = CopyAll();
    Apply();
    EXPECT_TRUE(Changed(*before[0]).empty());
    EXPECT_EQ(100, m_log.Percents().back());
    EXPECT_TRUE(m_log.HasText(CTabLoop::kApplyDone));
    m_log.reports.clear();
    Project().ClearFocus();
    Pump();
    PressOn("ID_BUTTON_APPLY_ALL");
    EXPECT_TRUE(m_log.reports.empty());
}

} // namespace
} // namespace TabTest
