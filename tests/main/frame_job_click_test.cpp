// Clicks made while a job runs, as the display hands them to the program. A
// job that works on the window's own thread (a save's library run as it
// builds its input, an import) takes the display's events only as it
// reports its progress: the press and the release of a click made at hand
// speed, and the clicks made after it elsewhere, arrive together at one
// report. A library run, which only reads the project, lets each click do
// what it was clicked on, once: one step of the control clicked (a button
// that repeats while held does not repeat for a release already made), and
// a command clicked (NEW) waits for the job and comes after it, never taken
// by another control. A job that changes the project while the window shows
// it as it was (an open, an import of files chosen or dropped, Consolidate)
// takes no input: it refuses every click, those made after its last report
// too, and none acts after it on what it made. After the job every click is
// its own.
#include "frame_drag_fixture.h"

#include <wx/image.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <ostream>
#include <vector>

#include "kestor/audiofile/wave_file.h"
#include "kestor/product/note_names.h"

#include "framework/app_state_event.h"
#include "framework/progress.h"
#include "project/manager/busy_state.h"
#include "project/manager/project_manager.h"
#include "tab/loop_edit.h"
#include "widgets/progress.h"

namespace FrameTest {
namespace {

namespace SP = Project::StrokeParam;

// What the controls the clicks step show of the first sample, in the units
// the page shows them.
struct SShown {
    double tune = 0;       // cent
    double level = 0;      // dB
    int xfade = 0;         // %
    double decay = 0;      // s, FADE OUT with the loop on
    double loopLength = 0; // frames, PHASE
    int rootKey = 0;
};

class FrameJobClick : public FrameDrag {
protected:
    void SetUp() override
    {
        FrameDrag::SetUp();
        // Made before any job runs: making it lets the toolkit run.
        m_display = std::make_unique<wxUIActionSimulator>();
        // The open reports its progress to the window as the program's own
        // user interface does.
        m_ui.onProgress = [](int percent) {
            if (Progress::CProgress* sink = Progress::CProgress::Get())
                sink->SetPercent(percent);
        };
    }
    void TearDown() override
    {
        m_ui.onProgress = nullptr;
        m_display.reset();
        FrameDrag::TearDown();
    }

    // The saved looped project with FADE OUT on, and TUNE + since: a
    // change that NEW asks about.
    void ChangedProject()
    {
        ASSERT_NO_FATAL_FAILURE(SavedLoopedProject());
        ASSERT_TRUE(ClickButton("ID_TOGGLEBUTTON_FADEOUT",
                                [&] { return Sample().GetParam(SP::kLoopDecayEnabled).AsBool(); }));
        ASSERT_TRUE(TunePlus());
        ASSERT_TRUE(WaitFor([&] { return Status() == "Unsaved Changes"; })) << Status();
    }

    SShown Shown()
    {
        const Project::CStroke& sample = *Project().GetStroke(m_sampleId);
        SShown shown;
        shown.tune = sample.GetParam(SP::kDetune).GetNumber();
        shown.level = 20 * std::log10(sample.GetParam(SP::kGain).GetNumber());
        shown.xfade = TabSimple::XFadePercentOf(sample);
        shown.decay = sample.GetParam(SP::kLoopDecay).GetNumber();
        shown.loopLength = sample.GetParam(SP::kLoopLengthLong).GetNumber();
        shown.rootKey = Project().GetZoneOfStroke(m_sampleId)->GetRootKey();
        return shown;
    }

    // The middle of the window, on the screen.
    static wxPoint Middle(wxWindow& window)
    {
        return window.ClientToScreen(wxPoint(window.GetClientSize().x / 2, window.GetClientSize().y / 2));
    }
    // A click at hand speed on the middle of the window, made on the
    // display at once, the program taking none of its events meanwhile.
    void ClickNow(wxWindow& window)
    {
        WarpPointer(Middle(window));
        m_display->MouseDown();
        m_display->MouseUp();
    }
    wxWindow& Plus(const char* spin) { return *Spin(spin).GetPlusSegment(); }
    wxWindow& NewButton() { return *Control("ID_TOOL_BUTTON_NEW"); }
    // Each stepping control of the sample once, ROOT KEY last (it moves the
    // sample), then NEW.
    void ClickEachControlThenNew()
    {
        ClickNow(Plus("ID_SPIN_SIMPLE_DETUNE"));
        ClickNow(Plus("ID_SPIN_SAMPLE_GAIN"));
        ClickNow(Plus("ID_SPIN_LOOP_XFADE"));
        ClickNow(Plus("ID_SPIN_FADEOUT"));
        ClickNow(*Control("ID_BUTTON_LOOP_TUNE_MINUS"));
        ClickNow(Plus("ID_SPIN_ROOT_KEY"));
        ClickNow(NewButton());
    }

    // The reports of a job at which the toolkit runs (it lets the window
    // take the display's events there), counted from 1; `act` runs at each
    // just before the toolkit does.
    class CAtReports {
    public:
        CAtReports(wxEvtHandler& page, std::function<void(int)> act) : m_page(page), m_act(std::move(act))
        {
            m_page.Bind(EVT_APP_STATE, &CAtReports::OnState, this);
        }
        ~CAtReports() { m_page.Unbind(EVT_APP_STATE, &CAtReports::OnState, this); }
        int Count() const { return m_count; }

    private:
        void OnState(CEventAppState& event)
        {
            event.Skip();
            const Progress::CProgress* sink = Progress::CProgress::Get();
            if (event.HasPercent() && sink && sink->GetPanel() && sink->GetPanel()->GetYield())
                m_act(++m_count);
        }
        wxEvtHandler& m_page;
        std::function<void(int)> m_act;
        int m_count = 0;
    };

    bool Busy() { return Manager().Busy().IsBusy(); }
    // The job started by queuing its command (or by the call), with `act` at
    // its reports, until it has ended; whether it ran and ended.
    ::testing::AssertionResult RunJob(const std::function<void()>& start, const std::function<void(int)>& act)
    {
        CAtReports reports(*m_simple, act);
        start();
        if (!VeskTest::PumpUntil([&] { return reports.Count() > 0; }))
            return ::testing::AssertionFailure() << "the job never let the window take events";
        if (!VeskTest::PumpUntil([&] { return !Busy() && m_encode->GetRunState() == CTabEncode::kIdle; }))
            return ::testing::AssertionFailure() << "the job did not end";
        VeskTest::PumpPendingEvents();
        return ::testing::AssertionSuccess();
    }
    void Queue(int command) { wxQueueEvent(&Frame(), new wxCommandEvent(wxEVT_MENU, command)); }

    // Each control one step from `from` (none when `steps` is 0).
    ::testing::AssertionResult SteppedFrom(const SShown& from, int steps)
    {
        if (!Project().GetStroke(m_sampleId))
            return ::testing::AssertionFailure() << "the sample has gone from the project (moved)";
        const SShown now = Shown();
        // PHASE - shortens the loop by a hundredth of the tone's period
        // (493.88 Hz: 0.89 frames at 44.1 kHz, 0.97 at 48 kHz).
        const double shortened = from.loopLength - now.loopLength;
        const bool phase = steps == 0 ? shortened == 0 : shortened > 0.5 * steps && shortened < 1.5 * steps;
        if (now.tune == from.tune + steps && now.level == from.level + 0.5 * steps &&
            now.xfade == from.xfade + 5 * steps && now.decay == from.decay + 1 * steps && phase &&
            now.rootKey == from.rootKey + steps)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "expected " << steps << " step(s): TUNE " << from.tune << " -> " << now.tune << ", LEVEL "
               << from.level << " -> " << now.level << ", X-FADE " << from.xfade << " -> " << now.xfade
               << ", FADE OUT " << from.decay << " -> " << now.decay << ", PHASE's loop " << from.loopLength
               << " -> " << now.loopLength << ", ROOT KEY " << from.rootKey << " -> " << now.rootKey;
    }

    // NEW, clicked now, asks about the changes (answered Cancel, which
    // keeps the project).
    bool NewAsks()
    {
        const size_t asked = m_ui.questions.size();
        m_ui.answers.push_back(EAnswer::kCancel);
        const wxSize size = NewButton().GetClientSize();
        return ClickAt(NewButton(), wxPoint(size.x / 2, size.y / 2),
                       [&] { return m_ui.questions.size() == asked + 1; }) &&
               m_ui.questions.back() == "Save Changes";
    }

    // A click on TUNE's +, its step of the focused sample delivered.
    bool FocusedTunePlus()
    {
        const int id = Project().GetFocusedStrokeId();
        if (!Project().GetStroke(id))
            return false;
        const auto detune = [&] { return Project().GetStroke(id)->GetParam(SP::kDetune).GetNumber(); };
        const double before = detune();
        wxWindow& plus = Plus("ID_SPIN_SIMPLE_DETUNE");
        const wxSize size = plus.GetClientSize();
        return ClickAt(plus, wxPoint(size.x / 2, size.y / 2), [&] { return detune() > before; });
    }

    // SAVE and the CANCEL that takes its place while a job runs.
    wxWindow& SaveButton() { return *Control("ID_BUTTON_SAMPLE_TRANSFER"); }
    wxWindow& CancelButton() { return *Control("ID_BUTTON_CANCEL"); }
    // The bar under SAVE draws nothing: every pixel of it is the colour of
    // its middle row's first one, its background (the edges of the filled
    // window are smoothed by a few levels; the track differs by far more).
    bool BarDrawsNothing()
    {
        auto* bar = dynamic_cast<Widget::CProgress*>(Control("ID_PROGRESS_SMOOTH"));
        if (!bar)
            return false;
        const wxImage image = bar->RenderBuffer().ConvertToImage();
        const int middle = image.GetHeight() / 2;
        const auto near = [&](int x, int y) {
            return std::abs(image.GetRed(x, y) - image.GetRed(0, middle)) <= 8 &&
                   std::abs(image.GetGreen(x, y) - image.GetGreen(0, middle)) <= 8 &&
                   std::abs(image.GetBlue(x, y) - image.GetBlue(0, middle)) <= 8;
        };
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x)
                if (!near(x, y))
                    return false;
        return true;
    }
    // The keyboard focus is on a window of the frame that the screen shows.
    bool FocusShown()
    {
        wxWindow* focus = wxWindow::FindFocus();
        return focus && focus->IsShownOnScreen() && Frame().IsDescendant(focus);
    }

    std::unique_ptr<wxUIActionSimulator> m_display;
    int m_sampleId = -1;
};

// The jobs: how each starts, whether the window takes the display's events
// while it runs, and whether it asks about the changes first (an open).
struct SJob {
    const char* name;
    std::function<void()> start;
    bool takesClicks;
    bool asksFirst = false;
};

class FrameJobClicks : public FrameJobClick, public ::testing::WithParamInterface<int> {};

} // namespace

// At the job's first report, a hand-speed click on each stepping control
// of the sample and one on NEW, all made before the program takes any: each
// control steps once; NEW waits for the job and then asks about the
// changes (Cancel keeps the project). A job that takes no input refuses
// them all. Then, the job ended, a click on TUNE + is one step and NEW
// asks at once.
TEST_P(FrameJobClicks, EachClickMadeWhileTheJobRunsIsOneClickOfWhatItWasMadeOn)
{
    fs::create_directories(m_scratch / "C");
    VeskTest::WriteDecayingTone(In("C", "Strings C5.wav"), 0.8, 523.25, 0.5);
    const SJob jobs[] = {
        {"a save's run", [&] { Queue(CMainFrame::ID_SAVE); }, true},
        {"Save As",
         [&] {
             m_ui.files = {In("B", "Strings Again.vsmpproj")};
             Queue(CMainFrame::ID_SAVE_AS);
         },
         true},
        {"Ctrl+G's run", [&] { Queue(XRCID("ID_MENUITEM_ENCODE_ONLY")); }, true},
        {"an import of a dropped file",
         [&] {
             wxArrayString files;
             files.Add(In("C", "Strings C5.wav"));
             Frame().GetView()->DropFiles(files);
         },
         false},
        {"an open",
         [&] {
             // The changes are not kept (No): the saved project comes back.
             m_ui.answers.push_back(EAnswer::kNo);
             Frame().OpenFile(wxString::FromUTF8(ProjectFile().string()));
         },
         false, true},
    };
    const SJob& job = jobs[GetParam()];
    SCOPED_TRACE(job.name);
    ASSERT_NO_FATAL_FAILURE(ChangedProject());
    m_sampleId = Sample().GetGlobalId();
    SShown before = Shown();
    size_t asked = m_ui.questions.size();
    // NEW's question after the job, answered Cancel: the project stays.
    if (job.takesClicks)
        m_ui.answers.push_back(EAnswer::kCancel);
    bool askedDuringTheJob = false;
    if (job.asksFirst) {
        // The open asks about the changes first (No): the saved project,
        // TUNE one step lower, comes back.
        ++asked;
        before.tune -= 1;
    }
    ASSERT_TRUE(RunJob(job.start, [&](int report) {
        if (report == 1)
            ClickEachControlThenNew();
        else if (m_ui.questions.size() > asked)
            askedDuringTheJob = true;
    }));
    // The open brings the sample back from the file, under an id of its own.
    if (job.asksFirst)
        m_sampleId = Sample().GetGlobalId();
    EXPECT_FALSE(askedDuringTheJob) << "NEW did not wait for the job";
    if (job.takesClicks) {
        // NEW comes once the job has ended.
        EXPECT_TRUE(WaitFor([&] { return m_ui.questions.size() == asked + 1; }));
        ASSERT_EQ(m_ui.questions.size(), asked + 1);
        EXPECT_EQ(m_ui.questions.back(), "Save Changes");
        EXPECT_TRUE(SteppedFrom(before, 1));
    } else {
        VeskTest::PumpPendingEvents();
        EXPECT_TRUE(SteppedFrom(before, 0));
        // A NEW that came has replaced the project.
        ASSERT_EQ(m_ui.questions.size(), asked) << "NEW came after a job that took no input";
    }
    m_ui.answers.clear();

    // Every click is its own again, on the sample the window shows.
    m_sampleId = Project().GetFocusedStrokeId();
    ASSERT_NE(Project().GetStroke(m_sampleId), nullptr);
    const double tune = Shown().tune;
    ASSERT_TRUE(FocusedTunePlus());
    EXPECT_EQ(Shown().tune, tune + 1);
    EXPECT_TRUE(NewAsks());
    EXPECT_EQ(Shown().tune, tune + 1);
}

INSTANTIATE_TEST_SUITE_P(EveryJob, FrameJobClicks, ::testing::Range(0, 5));

namespace {

// A take as a recorder writes it: stereo, 24 bits, 48 kHz, a tone that
// fades, the second channel at half the first.
void WriteTake(const wxString& path, double frequency, double seconds)
{
    constexpr int kRate = 48000;
    Kestor::RIFF::CWaveFile file(path, 2, 3, kRate, Kestor::RIFF::CWaveFile::kFormatPCM);
    const size_t frames = static_cast<size_t>(kRate * seconds);
    std::vector<unsigned char> bytes;
    bytes.reserve(frames * 6);
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double v = 0.8 * std::exp(-t) * std::sin(2 * M_PI * frequency * t);
        for (double channel : {v, v / 2}) {
            const auto sample = static_cast<int32_t>(channel * 8388607);
            for (int b = 0; b < 3; ++b)
                bytes.push_back(static_cast<unsigned char>((sample >> (8 * b)) & 0xff));
        }
    }
    file.WriteFrames(bytes.data(), static_cast<int64_t>(frames));
}

// What a sample holds of what the clicks would change: TUNE (cent), LEVEL
// (the gain factor) and its key.
struct SHeld {
    double tune = 0;
    double gain = 0;
    int key = 0;
    bool operator==(const SHeld&) const = default;
};

std::ostream& operator<<(std::ostream& out, const SHeld& held)
{
    return out << "TUNE " << held.tune << ", gain " << held.gain << ", key " << held.key;
}

// A job that takes no input: its name, the takes it adds (with the key the
// name says, or -1) and how the musician starts it.
struct SRefusingJob {
    const char* name;
    std::vector<std::pair<const char*, int>> takes;
    std::function<void()> start;
};

class FrameJobRefusal : public FrameJobClick {
protected:
    // The saved project of two samples (B4 looped, then C5), C5 shown.
    void SavedProjectOfTwo()
    {
        ASSERT_NO_FATAL_FAILURE(SavedLoopedProject());
        ASSERT_NO_FATAL_FAILURE(SecondSample());
        ASSERT_TRUE(SaveWithKeys()) << Describe();
    }
    // Every sample of the project by its id.
    std::map<int, SHeld> Held()
    {
        std::map<int, SHeld> held;
        for (const auto& zone : Project().GetZones())
            for (int i = 0; i < zone->GetStrokeCount(); ++i) {
                const Project::CStroke& stroke = *zone->GetStrokeAt(i);
                held[stroke.GetGlobalId()] = {stroke.GetParam(SP::kDetune).GetNumber(),
                                              stroke.GetParam(SP::kGain).GetNumber(), zone->GetRootKey()};
            }
        return held;
    }
    static wxArrayString Files(const wxString& folder, const SRefusingJob& job)
    {
        wxArrayString files;
        for (const auto& take : job.takes)
            files.Add(folder + wxFILE_SEP_PATH + take.first + ".wav");
        return files;
    }
    // The clicks a hand makes at once: TUNE +, and the first time LEVEL +,
    // ROOT KEY + and NEW too.
    void ClickTheSample()
    {
        ClickNow(Plus("ID_SPIN_SIMPLE_DETUNE"));
        if (m_clicked++ > 0)
            return;
        ClickNow(Plus("ID_SPIN_SAMPLE_GAIN"));
        ClickNow(Plus("ID_SPIN_ROOT_KEY"));
        ClickNow(NewButton());
    }
    int m_clicked = 0;
};

class FrameJobRefusals : public FrameJobRefusal, public ::testing::WithParamInterface<int> {};

} // namespace

// A saved project of two samples, C5 shown; a job that takes no input runs:
// eight stereo 24-bit takes chosen with Ctrl+I, three takes dropped on a
// key, or Consolidate. At each report the hand clicks TUNE + (at the first
// LEVEL +, ROOT KEY + and NEW too), and again after the job's last report
// (as the import tells its end; as Consolidate has written the project,
// reporting nothing while it copies), where the program takes the clicks
// only after the job. Every click is refused: each sample made before holds
// what it held, each sample the job made what the import gives it (TUNE 0,
// LEVEL 0 dB, the key its name says), and NEW never asks. Then a click on
// TUNE + is one step of the sample the window shows; Ctrl+Z takes back that
// step, and then the import, each one step.
TEST_P(FrameJobRefusals, AClickMadeWhileTheJobRunsIsRefusedAndActsNeverAfterIt)
{
    const wxString folder = In("T", "");
    SRefusingJob jobs[] = {
        {"eight takes chosen with Ctrl+I",
         {{"Take A#3", 58}, {"Take C4", 60}, {"Take D4", 62}, {"Take E4", 64}, {"Take F#4", 66},
          {"Take G#4", 68}, {"Take A#4", 70}, {"Take D5", 74}},
         {}},
        {"three takes dropped on a key", {{"Room one", -1}, {"Room two", -1}, {"Room three", -1}}, {}},
        {"Consolidate", {}, [&] { Queue(CMainFrame::ID_CONSOLIDATE); }},
    };
    jobs[0].start = [&] {
        std::vector<wxString> chosen;
        for (const wxString& file : Files(folder, jobs[0]))
            chosen.push_back(file);
        m_chooser.files.push_back(chosen);
        Queue(XRCID("ID_MENUITEM_IMPORT_SMART"));
    };
    // The drop's import runs within the call: as it returns, before the
    // program takes another event, the window shows the sample the import
    // shows (a click then acts on what the window shows).
    wxString keyShownAtTheEnd;
    jobs[1].start = [&] {
        Frame().GetView()->HandleKeyboardEvent(4, 0, 40, 17, 0, Files(folder, jobs[1]));
        keyShownAtTheEnd = Spin("ID_SPIN_ROOT_KEY").GetValueSegment()->GetLabel();
    };
    const SRefusingJob& job = jobs[GetParam()];
    SCOPED_TRACE(job.name);
    const bool imports = !job.takes.empty();
    fs::create_directories(m_scratch / "T");
    double frequency = 233.08;
    for (const auto& take : job.takes) {
        WriteTake(folder + take.first + ".wav", frequency, 3.0);
        frequency *= 1.12;
    }
    ASSERT_NO_FATAL_FAILURE(SavedProjectOfTwo());
    const std::map<int, SHeld> before = Held();
    const int shown = Project().GetFocusedStrokeId();
    const size_t asked = m_ui.questions.size();

    // The last clicks, after the job's last report: the import's end told,
    // Consolidate's project written (the window's title follows it).
    bool clickedLate = false;
    const auto clickLate = [&] {
        if (clickedLate || Busy() != imports)
            return;
        clickedLate = true;
        ClickTheSample();
    };
    int reports = 0;
    const auto onState = [&](CEventAppState& event) {
        event.Skip();
        if (imports && reports > 0 && event.HasText() && event.GetText().EndsWith("completed successfully."))
            clickLate();
    };
    m_simple->Bind(EVT_APP_STATE, onState);
    if (!imports)
        m_ui.onTitle = clickLate;
    const bool ran = RunJob(job.start, [&](int report) {
        // Consolidate's reports are those of the library run after it.
        reports = report;
        if (imports)
            ClickTheSample();
    });
    m_simple->Unbind(EVT_APP_STATE, onState);
    m_ui.onTitle = nullptr;
    ASSERT_TRUE(ran);
    ASSERT_TRUE(clickedLate) << "no clicks were made after the job's last report";
    // Every click made has come to the program: the display is asked for
    // the events it made until now, and the program takes them.
    wxGetMouseState();
    wxYield();
    VeskTest::PumpPendingEvents();
    // A NEW that came has replaced the project.
    ASSERT_EQ(m_ui.questions.size(), asked) << "NEW came after a job that took no input";
    const int focused = Project().GetFocusedStrokeId();
    std::map<int, SHeld> after = Held();
    std::vector<int> keys;
    for (const auto& [id, held] : after) {
        const auto was = before.find(id);
        const SHeld expected = was != before.end() ? was->second : SHeld{0, 1.0, held.key};
        if (was == before.end())
            keys.push_back(held.key);
        EXPECT_EQ(held, expected) << "the sample " << id << " on key " << held.key;
    }
    EXPECT_EQ(keys.size(), job.takes.size()) << "the samples the job made";
    for (const auto& take : job.takes)
        if (take.second > 0)
            EXPECT_NE(std::find(keys.begin(), keys.end(), take.second), keys.end()) << take.first;
    if (GetParam() == 0)
        EXPECT_EQ(Project().GetStroke(focused) ? after.at(focused).key : 0, 58) << "A#3 is not shown";
    if (!imports)
        EXPECT_EQ(focused, shown);
    if (GetParam() == 1)
        EXPECT_EQ(keyShownAtTheEnd, Kestor::Product::NoteName(after.at(focused).key));

    // A click now is one step of the sample the window shows.
    ASSERT_TRUE(FocusedTunePlus());
    after[focused].tune += 1;
    EXPECT_EQ(Held(), after);

    // Ctrl+Z: the click after the job, then the import.
    ASSERT_TRUE(Send(CMainFrame::ID_UNDO));
    VeskTest::PumpPendingEvents();
    std::map<int, SHeld> undone = after;
    undone[focused].tune -= 1;
    EXPECT_EQ(Held(), undone);
    if (imports) {
        ASSERT_TRUE(Send(CMainFrame::ID_UNDO));
        VeskTest::PumpPendingEvents();
        EXPECT_EQ(Held(), before);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryRefusingJob, FrameJobRefusals, ::testing::Range(0, 3));

// The saved project of two samples, C5 shown at TUNE 3, and Ctrl+S. At the
// library run's first report three takes are dropped on a key: their import
// runs inside the run, and as it ends the window shows the sample it made
// (TUNE 0). A click on TUNE + made then, while the run goes on, is one step
// of that sample; C5 keeps its 3, and the other samples what they held.
TEST_F(FrameJobRefusal, AClickAfterAnImportInsideALibraryRunStepsTheSampleTheImportShows)
{
    fs::create_directories(m_scratch / "T");
    wxArrayString takes;
    for (const char* name : {"Room one", "Room two", "Room three"}) {
        takes.Add(In("T", std::string(name) + ".wav"));
        WriteTake(takes.Last(), 261.63, 2.0);
    }
    ASSERT_NO_FATAL_FAILURE(SavedProjectOfTwo());
    const int c5 = Project().GetFocusedStrokeId();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(FocusedTunePlus());
    const std::map<int, SHeld> before = Held();
    ASSERT_EQ(before.at(c5).tune, 3);
    m_ui.answers.push_back(EAnswer::kCancel);
    ASSERT_TRUE(RunJob([&] { Queue(CMainFrame::ID_SAVE); },
                       [&](int report) {
                           if (report != 1)
                               return;
                           Frame().GetView()->HandleKeyboardEvent(4, 0, 40, 17, 0, takes);
                           ClickNow(Plus("ID_SPIN_SIMPLE_DETUNE"));
                       }));
    wxGetMouseState();
    wxYield();
    VeskTest::PumpPendingEvents();
    const int shown = Project().GetFocusedStrokeId();
    ASSERT_EQ(before.count(shown), 0u) << "the window does not show a sample the import made";
    const std::map<int, SHeld> after = Held();
    size_t made = 0;
    for (const auto& [id, held] : after) {
        const auto was = before.find(id);
        SHeld expected = was != before.end() ? was->second : SHeld{id == shown ? 1.0 : 0.0, 1.0, held.key};
        made += was == before.end() ? 1 : 0;
        EXPECT_EQ(held, expected) << "the sample " << id << " on key " << held.key;
    }
    EXPECT_EQ(made, takes.size());
}

// A press made at one report of a save's run and let go before the next,
// a click on LEVEL + and one on NEW made before the next too: the program
// takes them only at that report, when TUNE +'s repeat has come due
// meanwhile. The press held as the run went back to work kept no hold of
// the mouse, so the clicks made meanwhile went where they were made; the
// repeat makes no step for a release already made. TUNE and LEVEL step
// once, and NEW comes after the run.
TEST_F(FrameJobClick, APressLetGoBetweenReportsIsOneStepAndTheClicksAfterItAreTheirOwn)
{
    ASSERT_NO_FATAL_FAILURE(ChangedProject());
    m_sampleId = Sample().GetGlobalId();
    const SShown before = Shown();
    auto* plus = dynamic_cast<CWidgetBase*>(&Plus("ID_SPIN_SIMPLE_DETUNE"));
    ASSERT_NE(plus, nullptr);
    const size_t asked = m_ui.questions.size();
    m_ui.answers.push_back(EAnswer::kCancel);
    bool dueWhileHeld = false;
    ASSERT_TRUE(RunJob([&] { Queue(CMainFrame::ID_SAVE); },
                       [&](int report) {
                           if (report == 1) {
                               WarpPointer(Middle(*plus));
                               m_display->MouseDown();
                           } else if (report == 2) {
                               dueWhileHeld = plus->IsPressed() && plus->GetRepeatTimer().IsRunning();
                               m_display->MouseUp();
                               ClickNow(Plus("ID_SPIN_SAMPLE_GAIN"));
                               ClickNow(NewButton());
                               // The repeat comes due before the release is taken.
                               wxTimerEvent due(const_cast<wxTimer&>(plus->GetRepeatTimer()));
                               plus->GetEventHandler()->ProcessEvent(due);
                           }
                       }));
    EXPECT_TRUE(dueWhileHeld) << "the press was not held at the second report";
    EXPECT_TRUE(WaitFor([&] { return m_ui.questions.size() == asked + 1; }))
        << "NEW did not come after the run";
    EXPECT_EQ(Shown().tune, before.tune + 1);
    EXPECT_EQ(Shown().level, before.level + 0.5);
    EXPECT_FALSE(plus->GetRepeatTimer().IsRunning());
    EXPECT_FALSE(plus->IsPressed());
}

// A save's library run shows CANCEL in SAVE's place while the library is
// made; a click on it ends the run at its next report: "Generate cancelled.",
// the library made before stays as it was, and SAVE is back. The keys still
// reach the window (the button clicked kept no focus as it rested): Ctrl+S
// then saves with a library of its own.
TEST_F(FrameJobClick, CancelTakesSavesPlaceWhileTheLibraryIsMadeAndCancelsTheRun)
{
    ASSERT_NO_FATAL_FAILURE(ChangedProject());
    const std::string library = ReadBytes(Library());
    wxWindow& cancel = CancelButton();
    wxWindow& save = SaveButton();
    EXPECT_FALSE(cancel.IsShown());
    bool shownWhileMade = false;
    // CANCEL as the run ends, before the page hears of its end: it rests
    // from its click on.
    bool ended = false;
    bool liveAtTheEnd = false;
    const auto atTheEnd = [&](wxCommandEvent& event) {
        event.Skip();
        if (event.GetInt() == Progress::kNoCancel && !ended) {
            ended = true;
            liveAtTheEnd = cancel.IsShown() && cancel.IsEnabled();
        }
    };
    m_simple->Bind(EVT_JOB_CANCEL, atTheEnd);
    ASSERT_TRUE(RunJob([&] { Queue(CMainFrame::ID_SAVE); },
                       [&](int report) {
                           if (report != 1)
                               return;
                           shownWhileMade = cancel.IsShown() && cancel.IsEnabled() && !save.IsShown();
                           ClickNow(cancel);
                       }));
    m_simple->Unbind(EVT_JOB_CANCEL, atTheEnd);
    EXPECT_TRUE(shownWhileMade) << "CANCEL did not take SAVE's place while the library was made";
    EXPECT_TRUE(ended);
    EXPECT_FALSE(liveAtTheEnd) << "CANCEL was live again after its click asked for the cancel";
    EXPECT_TRUE(WaitFor([&] { return Status() == "Generate cancelled."; })) << Status();
    EXPECT_TRUE(ReadBytes(Library()) == library) << "the library made before changed";
    EXPECT_FALSE(cancel.IsShown());
    EXPECT_TRUE(save.IsShown());
    // Nothing of the run stands: no bar, not even an empty one, under SAVE.
    EXPECT_TRUE(BarDrawsNothing()) << "a bar is drawn under SAVE after the cancel";
    ASSERT_TRUE(SaveWithKeys()) << Describe();
    EXPECT_FALSE(ReadBytes(Library()) == library);
}

// SAVE reached by Tab and pressed with Return starts a save's run (its end
// held): CANCEL takes its place, and the focus SAVE held goes to the view, a
// hidden window keeping none. CANCEL holding the focus as the run ends (the
// program gives it: while the window is busy no key reaches it, and a click
// asks the cancel) goes too and hands it to the view as well. Each time the
// keys then reach their commands: Ctrl+S saves.
TEST_F(FrameJobClick, SaveOrCancelHiddenWhileItHasTheFocusHandsItToTheView)
{
    ASSERT_NO_FATAL_FAILURE(ChangedProject());
    wxWindow& save = SaveButton();
    wxWindow& cancel = CancelButton();
    for (int i = 0; i < 80 && wxWindow::FindFocus() != &save; ++i) {
        wxWindow* before = wxWindow::FindFocus();
        ASSERT_TRUE(Press(
            WXK_TAB, [&] { return wxWindow::FindFocus() != before; }, wxMOD_NONE));
    }
    ASSERT_EQ(wxWindow::FindFocus(), &save) << "Tab did not reach SAVE";
    ASSERT_NO_FATAL_FAILURE(HoldTheRunOf(
        [&](const std::function<bool()>& started) { return Press(WXK_RETURN, started, wxMOD_NONE); }));
    EXPECT_FALSE(save.IsShown());
    EXPECT_TRUE(cancel.IsShown() && cancel.IsEnabled());
    EXPECT_TRUE(FocusShown()) << "SAVE kept the focus as it went";
    cancel.SetFocus();
    ASSERT_TRUE(WaitFor([&] { return wxWindow::FindFocus() == &cancel; }));
    ASSERT_NO_FATAL_FAILURE(EndTheHeldRun());
    EXPECT_TRUE(WaitFor([&] { return Status() == "Saved"; })) << Status();
    EXPECT_FALSE(cancel.IsShown());
    EXPECT_TRUE(save.IsShown());
    EXPECT_TRUE(FocusShown()) << "CANCEL kept the focus as it went";
    ASSERT_TRUE(TunePlus());
    ASSERT_TRUE(WaitFor([&] { return Status() == "Unsaved Changes"; })) << Status();
    EXPECT_TRUE(SaveWithKeys()) << Describe();
}

// The sink's listener changes while a save's run goes on (the view shows
// its expert pages, whose strip has its own Cancel) and the run ends
// meanwhile: back in the simple page, SAVE is in its place and CANCEL gone,
// as the sink says that no job runs.
TEST_F(FrameJobClick, CancelFollowsTheRunThroughAChangeOfTheSinksListener)
{
    ASSERT_NO_FATAL_FAILURE(ChangedProject());
    CView& view = *Frame().GetView();
    bool cancelShown = false;
    ASSERT_TRUE(RunJob([&] { Queue(CMainFrame::ID_SAVE); },
                       [&](int report) {
                           if (report != 1)
                               return;
                           cancelShown = CancelButton().IsShown();
                           view.SetExpertMode(true);
                       }));
    EXPECT_TRUE(cancelShown);
    EXPECT_NE(Progress::CProgress::Get()->GetListener(), m_simple);
    view.SetExpertMode(false);
    ASSERT_EQ(Progress::CProgress::Get()->GetListener(), m_simple);
    VeskTest::PumpPendingEvents();
    EXPECT_FALSE(CancelButton().IsShown()) << "CANCEL stayed with no job to cancel";
    EXPECT_TRUE(SaveButton().IsShown());
    // The next run shows CANCEL while it goes on, and SAVE after it.
    bool shownAgain = false;
    ASSERT_TRUE(RunJob([&] { Queue(CMainFrame::ID_SAVE); },
                       [&](int report) {
                           if (report == 1)
                               shownAgain = CancelButton().IsShown() && !SaveButton().IsShown();
                       }));
    EXPECT_TRUE(shownAgain);
    EXPECT_TRUE(WaitFor([&] { return Status() == "Saved"; })) << Status();
    EXPECT_FALSE(CancelButton().IsShown());
    EXPECT_TRUE(SaveButton().IsShown());
}

// An import of four recordings (Ctrl+I) shows CANCEL in SAVE's place; a
// click on it stops the import: the status line tells the cancel in its
// words for a cancelled job ("Cancelled By User", the strip "Assign
// cancelled."), not as a failure; the project keeps what came in before
// the cancel; SAVE is back. An import alone after a cancelled run of a
// changed project ends with the line telling the project's state (its
// changes): the import asks whether another job runs before it takes its
// own hold, and only a job beside another leaves the line to that job.
TEST_F(FrameJobClick, CancelDuringAnImportIsToldAsTheUsersCancel)
{
    ASSERT_NO_FATAL_FAILURE(SavedLoopedProject());
    fs::create_directories(m_scratch / "I");
    std::vector<wxString> takes;
    for (const auto& [name, frequency] : {std::pair{"Strings D4.wav", 293.66},
                                          {"Strings E4.wav", 329.63},
                                          {"Strings F4.wav", 349.23},
                                          {"Strings G4.wav", 392.0}}) {
        takes.push_back(In("I", name));
        VeskTest::WriteDecayingTone(takes.back(), 0.8, frequency, 2.0);
    }
    wxWindow& cancel = CancelButton();
    wxWindow& save = SaveButton();
    bool shownWhileImporting = false;
    CAtReports reports(*m_simple, [&](int report) {
        if (report != 1)
            return;
        shownWhileImporting = cancel.IsShown() && cancel.IsEnabled() && !save.IsShown();
        ClickNow(cancel);
    });
    m_chooser.files.push_back(takes);
    ASSERT_TRUE(Press('i', [&] { return reports.Count() > 0 && !Busy(); }));
    VeskTest::PumpPendingEvents();
    EXPECT_TRUE(shownWhileImporting) << "CANCEL did not take SAVE's place while the import ran";
    EXPECT_LT(Project().GetStrokeCount(), 5) << "the import was not cancelled";
    EXPECT_TRUE(WaitFor([&] { return Status() == "Cancelled By User"; })) << Status();
    EXPECT_EQ(StatusText().utf8_string(), "Assign cancelled.");
    EXPECT_FALSE(cancel.IsShown());
    EXPECT_TRUE(save.IsShown());

    // A change, Ctrl+G's run cancelled (the project stays changed), and an
    // import alone after it.
    ASSERT_TRUE(TunePlus());
    ASSERT_TRUE(WaitFor([&] { return Status() == "Unsaved Changes"; })) << Status();
    ASSERT_TRUE(RunJob([&] { Queue(XRCID("ID_MENUITEM_ENCODE_ONLY")); },
                       [&](int report) {
                           if (report == 1)
                               ClickNow(cancel);
                       }));
    ASSERT_TRUE(WaitFor([&] { return Status() == "Generate cancelled."; })) << Status();
    const int samples = Project().GetStrokeCount();
    m_chooser.files.push_back({In("B", "Strings C5.wav")});
    ASSERT_TRUE(Press('i', [&] { return Project().GetStrokeCount() == samples + 1 && !Busy(); }));
    EXPECT_TRUE(WaitFor([&] { return Status() == "Unsaved Changes"; })) << Status();
}

} // namespace FrameTest
