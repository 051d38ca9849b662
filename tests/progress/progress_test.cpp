// The global progress sink: reports shown on the panel and turned into state
// events for the listener; cancelling; the panel built from its layout.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/modalhook.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include <map>
#include <optional>
#include <vector>

#include "framework/app_state_event.h"
#include "framework/progress.h"
#include "test_support.h"

namespace {

using Progress::CProgress;

struct SEvent {
    int state;
    std::optional<wxString> text;
    std::optional<int> percent;
    bool operator==(const SEvent&) const = default;
};

std::ostream& operator<<(std::ostream& out, const SEvent& e)
{
    return out << "{" << e.state << ", " << (e.text ? e.text->utf8_string() : "-") << ", "
               << (e.percent ? std::to_string(*e.percent) : "-") << "}";
}

class CRecorder : public wxEvtHandler {
public:
    CRecorder() { Bind(EVT_APP_STATE, &CRecorder::OnState, this); }
    std::vector<SEvent> events;

private:
    void OnState(CEventAppState& event)
    {
        events.push_back({event.GetState(), event.HasText() ? std::optional(event.GetText()) : std::nullopt,
                          event.HasPercent() ? std::optional(event.GetPercent()) : std::nullopt});
    }
};

// A frame with a progress panel and a fresh sink for each test. The layouts
// belong to the program and are not loaded here, so the panel makes its four
// controls itself (the program's own tests build it from its layout).
class ProgressTest : public ::testing::Test {
protected:
    ProgressTest()
    {
        m_frame = new wxFrame(nullptr, wxID_ANY, "progress");
        wxLogNull quiet;
        m_panel = new CProgressPnl(m_frame);
        m_sink = CProgress::Create();
        m_sink->SetPanel(m_panel);
        m_sink->SetListener(true, &m_recorder);
    }
    ~ProgressTest() override
    {
        CProgress::Destroy();
        m_frame->Destroy();
        wxTheApp->ProcessIdle();
    }

    wxString Text() const { return m_panel->GetTextCtrl()->GetLabel(); }
    int Gauge() const { return m_panel->GetGauge()->GetValue(); }

    wxFrame* m_frame;
    CProgressPnl* m_panel;
    CProgress* m_sink;
    CRecorder m_recorder;
};

TEST(AppStateEvent, UnsetFieldsAndNames)
{
    const CEventAppState none;
    EXPECT_FALSE(none.HasState());
    EXPECT_FALSE(none.HasText());
    EXPECT_FALSE(none.HasPercent());
    EXPECT_EQ(none.GetState(), 9);
    EXPECT_EQ(none.GetText(), "____undefined____");
    EXPECT_EQ(none.GetPercent(), -1);
    CEventAppState e(4, 30);
    EXPECT_TRUE(e.HasState());
    EXPECT_FALSE(e.HasText());
    e.SetText("Transferring");
    std::unique_ptr<wxEvent> copy(e.Clone());
    auto* clone = dynamic_cast<CEventAppState*>(copy.get());
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->GetState(), 4);
    EXPECT_EQ(clone->GetText(), "Transferring");
    EXPECT_EQ(clone->GetPercent(), 30);
    EXPECT_EQ(clone->GetEventType(), EVT_APP_STATE);
    EXPECT_EQ(Progress::StateName(0), "Idle");
    EXPECT_EQ(Progress::StateName(5), "Download complete");
    EXPECT_EQ(Progress::StateName(9), "Cnt");
    EXPECT_EQ(Progress::StateName(10), "Unknown");
    EXPECT_EQ(Progress::StateName(-1), "Unknown");
}

TEST_F(ProgressTest, ReportsBecomeStateEventsAndReachThePanel)
{
    m_sink->SetText("Welcome");
    m_sink->SetState(4, CProgress::kNoMessage, 0);
    EXPECT_EQ(Text(), "Welcome"); // no text: the panel keeps its own
    EXPECT_EQ(Gauge(), 0);
    EXPECT_EQ(m_sink->GetState(), 4);
    EXPECT_FALSE(m_sink->SetPercent(30));
    EXPECT_EQ(Gauge(), 30);
    m_sink->SetState(3, "Generate completed.");
    EXPECT_EQ(Text(), "Generate completed.");
    EXPECT_EQ(Gauge(), 30); // no percent: the gauge stays
    Kestor::ProtocolManager::IProgress& progress = *m_sink;
    progress.SetPercent(Kestor::ProtocolManager::SProgressRecord{49.9});
    EXPECT_EQ(Gauge(), 49); // truncated
    progress.SetText("via the interface");
    const std::vector<SEvent> expected = {
        {0, wxString("Welcome"), std::nullopt},
        {4, std::nullopt, 0},
        {4, std::nullopt, 30},
        {3, wxString("Generate completed."), std::nullopt},
        {3, std::nullopt, 49},
        {3, wxString("via the interface"), std::nullopt},
    };
    EXPECT_EQ(m_recorder.events, expected);

    // Without a listener nothing is posted, but the panel still shows it.
    m_sink->SetListener(false, &m_recorder);
    m_sink->SetState(7, "Failed", 12);
    EXPECT_EQ(m_recorder.events.size(), expected.size());
    EXPECT_EQ(Text(), "Failed");
    EXPECT_EQ(Gauge(), 12);
    // No panel either: reports still work.
    m_sink->SetPanel(nullptr);
    EXPECT_FALSE(m_sink->SetPercent(60));
    m_sink->SetText("nowhere");
}

// Events are delivered synchronously: the listener has reacted before the
// call returns.
TEST_F(ProgressTest, ListenerReactsBeforeTheCallReturns)
{
    struct CEcho : wxEvtHandler {
        int seen = 0;
        bool ProcessEvent(wxEvent&) override
        {
            ++seen;
            return true;
        }
    } echo;
    m_sink->SetListener(true, &echo);
    // (A new listener hears where the cancel stands first.)
    const int before = echo.seen;
    m_sink->SetState(2, "Buffering...", 0);
    EXPECT_EQ(echo.seen, before + 1);
    m_sink->SetListener(true, nullptr);
    EXPECT_EQ(m_sink->GetListener(), nullptr);
}

TEST_F(ProgressTest, CancelHoldsUntilTheNextJob)
{
    wxButton* cancel = m_panel->GetCancelButton();
    m_sink->BeginJob(true);
    EXPECT_TRUE(cancel->IsEnabled());
    EXPECT_FALSE(m_sink->SetPercent(10));
    wxCommandEvent click(wxEVT_BUTTON, cancel->GetId());
    click.SetEventObject(cancel);
    cancel->GetEventHandler()->ProcessEvent(click);
    EXPECT_FALSE(cancel->IsEnabled());
    EXPECT_TRUE(m_sink->SetPercent(20));
    EXPECT_TRUE(m_sink->SetPercent(30)); // stays set
    m_sink->BeginJob(false);
    EXPECT_FALSE(m_sink->SetPercent(40));
    EXPECT_FALSE(cancel->IsEnabled());
    // The interface's enable-cancel slot clears a cancel too.
    m_sink->Cancel();
    EXPECT_TRUE(m_sink->SetPercent(50));
    m_sink->EnableCancel(true);
    EXPECT_FALSE(m_sink->SetPercent(60));
    EXPECT_TRUE(cancel->IsEnabled());
}

TEST_F(ProgressTest, YieldScopeAndPanelVisibility)
{
    {
        CProgress::CYieldScope scope;
        EXPECT_TRUE(m_panel->GetYield());
        EXPECT_FALSE(m_sink->SetPercent(5)); // processes pending events once
    }
    EXPECT_FALSE(m_panel->GetYield());
    m_sink->ShowPanel(false);
    EXPECT_FALSE(m_panel->IsShown());
    m_sink->ShowPanel(true);
    EXPECT_TRUE(m_panel->IsShown());
    m_sink->SetConnectionText("Not connected");
    EXPECT_EQ(m_panel->GetConnectionCtrl()->GetLabel(), "Not connected");
}

// A job that keeps the windows from taking input disables them when it
// first lets the toolkit run, and enables them again at its end; before
// that, and in a job that never lets the toolkit run, they stay as they are.
TEST_F(ProgressTest, AYieldScopeThatBlocksInputDisablesTheWindowsOnlyWhileTheToolkitRuns)
{
    m_frame->Show();
    {
        CProgress::CYieldScope scope(true);
        m_sink->SetText("Reading");
        EXPECT_TRUE(m_frame->IsEnabled());
        m_sink->SetPercent(5);
        EXPECT_FALSE(m_frame->IsEnabled());
        m_sink->SetPercent(6);
        EXPECT_FALSE(m_frame->IsEnabled());
    }
    EXPECT_TRUE(m_frame->IsEnabled());
    {
        CProgress::CYieldScope scope(true);
        m_sink->SetText("Reading");
    }
    EXPECT_TRUE(m_frame->IsEnabled());
    {
        // Input kept: the windows stay enabled while the toolkit runs.
        CProgress::CYieldScope scope;
        m_sink->SetPercent(7);
        EXPECT_TRUE(m_frame->IsEnabled());
    }
    EXPECT_EQ(Gauge(), 7);
}

// A job that takes no input refuses the presses, the keys and the wheel on
// the program's windows for as long as it runs; one that may be cancelled
// leaves its cancel (the panel's, and the simple page's own) live, and the
// windows enabled so that it can take the click. A window the job opens (a
// box) takes its input; a job that keeps input refuses nothing, and after
// the job every window takes its input again.
TEST_F(ProgressTest, ABlockingJobRefusesTheInputOfEveryWindowButALiveCancel)
{
    m_frame->Show();
    auto* other = new wxWindow(m_frame, wxID_ANY);
    auto* pageCancel = new wxWindow(m_frame, wxID_ANY);
    m_sink->SetPageCancel(pageCancel);
    wxButton* panelCancel = m_panel->GetCancelButton();
    std::map<wxWindow*, int> taken;
    for (wxWindow* window : {other, pageCancel, static_cast<wxWindow*>(panelCancel)}) {
        for (const auto& type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_MOUSEWHEEL, wxEVT_MOTION})
            window->Bind(type, [&taken, window](wxMouseEvent&) { ++taken[window]; });
        window->Bind(wxEVT_KEY_DOWN, [&taken, window](wxKeyEvent&) { ++taken[window]; });
    }
    // What each window takes of a press and its release, the wheel, a key
    // and a drag.
    const auto input = [&](wxWindow* window) {
        taken[window] = 0;
        for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_MOUSEWHEEL}) {
            wxMouseEvent mouse(type);
            mouse.SetEventObject(window);
            window->GetEventHandler()->ProcessEvent(mouse);
        }
        wxMouseEvent drag(wxEVT_MOTION);
        drag.SetLeftDown(true);
        drag.SetEventObject(window);
        window->GetEventHandler()->ProcessEvent(drag);
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.SetEventObject(window);
        window->GetEventHandler()->ProcessEvent(key);
        return taken[window];
    };
    // A motion with no button held only shows where the pointer is.
    const auto hover = [&](wxWindow* window) {
        taken[window] = 0;
        wxMouseEvent motion(wxEVT_MOTION);
        motion.SetEventObject(window);
        window->GetEventHandler()->ProcessEvent(motion);
        return taken[window];
    };
    {
        CProgress::CYieldScope yield(true);
        CProgress::CCancelScope cancelable;
        m_sink->SetPercent(5);
        EXPECT_TRUE(m_frame->IsEnabled()) << "the windows of a live cancel were disabled";
        EXPECT_EQ(input(other), 0);
        EXPECT_EQ(hover(other), 1);
        EXPECT_EQ(input(panelCancel), 5);
        EXPECT_EQ(input(pageCancel), 5);
        // A box the job shows takes its input.
        auto* box = new wxFrame(nullptr, wxID_ANY, "box");
        box->Bind(wxEVT_LEFT_DOWN, [&taken, box](wxMouseEvent&) { ++taken[box]; });
        wxMouseEvent press(wxEVT_LEFT_DOWN);
        press.SetEventObject(box);
        box->GetEventHandler()->ProcessEvent(press);
        EXPECT_EQ(taken[box], 1);
        box->Destroy();
    }
    {
        // Nothing to cancel: the cancel takes no click either.
        CProgress::CYieldScope yield(true);
        EXPECT_EQ(input(other), 0);
        EXPECT_EQ(input(panelCancel), 0);
        EXPECT_EQ(input(pageCancel), 0);
    }
    {
        CProgress::CYieldScope yield;
        CProgress::CCancelScope cancelable;
        m_sink->SetPercent(6);
        EXPECT_EQ(input(other), 5);
    }
    EXPECT_EQ(input(other), 5);
    EXPECT_EQ(input(pageCancel), 5);
}

// Jobs inside one another (a file dropped while a library is built starts
// its import inside the build's yield): each gives back only its own part.
// An inner job's end leaves the outer one yielding, its Cancel live and
// not cleared; a cancel, whenever pressed, reaches every job that runs and
// stays until the last one ends.
TEST_F(ProgressTest, AnInnerJobsEndLeavesTheOuterJobsYieldAndCancel)
{
    wxButton* cancel = m_panel->GetCancelButton();
    const auto press = [&] {
        wxCommandEvent click(wxEVT_BUTTON, cancel->GetId());
        click.SetEventObject(cancel);
        cancel->GetEventHandler()->ProcessEvent(click);
    };
    {
        CProgress::CCancelScope outer;
        std::optional<CProgress::CYieldScope> building;
        building.emplace();
        {
            CProgress::CYieldScope yield;
            CProgress::CCancelScope cancelable;
            EXPECT_TRUE(cancel->IsEnabled());
        }
        EXPECT_TRUE(m_panel->GetYield()) << "the inner job's end stopped the outer one's yielding";
        EXPECT_TRUE(cancel->IsEnabled()) << "the inner job's end took the outer one's Cancel";
        EXPECT_FALSE(m_sink->SetPercent(10));
        building.reset();
        EXPECT_FALSE(m_panel->GetYield());
        EXPECT_TRUE(cancel->IsEnabled());

        // Pressed while an inner job runs: both see it.
        {
            CProgress::CCancelScope cancelable;
            press();
            EXPECT_TRUE(m_sink->SetPercent(20));
        }
        EXPECT_TRUE(m_sink->SetPercent(30));
        EXPECT_FALSE(cancel->IsEnabled());
        // A job that begins after the press does not clear it.
        {
            CProgress::CCancelScope cancelable;
            EXPECT_TRUE(m_sink->SetPercent(35));
        }
        EXPECT_TRUE(m_sink->SetPercent(40));
    }
    EXPECT_FALSE(m_panel->GetYield());
    EXPECT_FALSE(cancel->IsEnabled());
    EXPECT_FALSE(m_sink->SetPercent(50));
}

// Whether a job that may be cancelled runs, and whether its cancel was
// asked for, is the sink's word: the listener hears each turn, and a new
// listener hears it at once, whatever turned while another one listened.
TEST_F(ProgressTest, TheCancelStateIsTheSinksWordAndANewListenerHearsIt)
{
    struct CCancelTurns : wxEvtHandler {
        CCancelTurns()
        {
            Bind(EVT_JOB_CANCEL, [this](wxCommandEvent& e) { heard.push_back(e.GetInt()); });
        }
        std::vector<int> heard;
    } page, other;
    // The simple page's CANCEL asks the sink.
    const auto press = [&] { m_sink->Cancel(); };
    m_sink->SetListener(true, &page);
    EXPECT_EQ(m_sink->GetCancelState(), Progress::kNoCancel);
    {
        CProgress::CCancelScope run;
        EXPECT_EQ(m_sink->GetCancelState(), Progress::kCancelLive);
        press();
        EXPECT_EQ(m_sink->GetCancelState(), Progress::kCancelAsked);
        // A job that begins after the press: the cancel stays asked.
        {
            CProgress::CCancelScope inner;
            EXPECT_EQ(m_sink->GetCancelState(), Progress::kCancelAsked);
        }
        EXPECT_EQ(m_sink->GetCancelState(), Progress::kCancelAsked);
        // Another listener while the run goes on.
        m_sink->SetListener(true, &other);
    }
    EXPECT_EQ(m_sink->GetCancelState(), Progress::kNoCancel);
    EXPECT_EQ(page.heard,
              (std::vector<int>{Progress::kNoCancel, Progress::kCancelLive, Progress::kCancelAsked}));
    EXPECT_EQ(other.heard, (std::vector<int>{Progress::kCancelAsked, Progress::kNoCancel}));
    // The page listens again after the run ended: it hears that none runs.
    m_sink->SetListener(true, &page);
    EXPECT_EQ(page.heard.back(), Progress::kNoCancel);
    EXPECT_EQ(page.heard.size(), 4u);
    // The same listener again hears nothing new; none hears nothing.
    m_sink->SetListener(true, &page);
    m_sink->SetListener(false, nullptr);
    EXPECT_EQ(page.heard.size(), 4u);
    m_sink->SetListener(true, &m_recorder);
}

// The windows take input again when the last blocking job ends, whichever
// jobs began or ended inside it; a blocking job inside one that keeps input
// blocks until its own end, and the outer one still yields.
TEST_F(ProgressTest, TheWindowsTakeInputAgainWhenTheLastBlockingJobEnds)
{
    m_frame->Show();
    {
        CProgress::CYieldScope outer(true);
        m_sink->SetPercent(5);
        EXPECT_FALSE(m_frame->IsEnabled());
        for (const bool blockInput : {true, false}) {
            SCOPED_TRACE(blockInput ? "a blocking job inside" : "a job that keeps input inside");
            {
                CProgress::CYieldScope inner(blockInput);
                m_sink->SetPercent(6);
                EXPECT_FALSE(m_frame->IsEnabled());
            }
            EXPECT_TRUE(m_panel->GetYield());
            m_sink->SetPercent(7);
            EXPECT_FALSE(m_frame->IsEnabled()) << "the inner job's end gave the windows their input";
        }
    }
    EXPECT_TRUE(m_frame->IsEnabled());
    {
        CProgress::CYieldScope outer;
        {
            CProgress::CYieldScope inner(true);
            m_sink->SetPercent(8);
            EXPECT_FALSE(m_frame->IsEnabled());
        }
        EXPECT_TRUE(m_frame->IsEnabled());
        EXPECT_TRUE(m_panel->GetYield());
    }
    EXPECT_FALSE(m_panel->GetYield());
}

// Counts modal dialogs instead of showing them.
class CDialogCounter : public wxModalDialogHook {
public:
    CDialogCounter() { Register(); }
    ~CDialogCounter() override { Unregister(); }
    int shown = 0;
    wxString message;

protected:
    int Enter(wxDialog* dialog) override
    {
        ++shown;
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}
};

TEST_F(ProgressTest, ErrorBoxNeedsMessageAndCaption)
{
    CDialogCounter dialogs;
    m_sink->ShowError("", "Caption");
    m_sink->ShowError("Message", "");
    EXPECT_EQ(dialogs.shown, 0);
    m_sink->ShowError("The instrument went away.", "Transfer failed");
    EXPECT_EQ(dialogs.shown, 1);
}

TEST(ProgressPanel, MissingLayoutGivesAPanelWithItsControls)
{
    // The layouts are not loaded in this test program: the panel says so and
    // makes the controls it needs.
    wxLogNull quiet;
    auto* frame = new wxFrame(nullptr, wxID_ANY, "progress");
    auto* panel = new CProgressPnl(frame);
    EXPECT_TRUE(panel->GetCancelButton());
    EXPECT_TRUE(panel->GetGauge());
    EXPECT_TRUE(panel->GetTextCtrl());
    ASSERT_TRUE(panel->GetConnectionCtrl());
    EXPECT_EQ(panel->GetConnectionCtrl()->GetLabel(), "Connected: ----");
    EXPECT_FALSE(panel->GetCaptureMode());
    frame->Show();
    VeskTest::PumpPendingEvents();
    wxYield();
    panel->SetCaptureMode(true);
    EXPECT_TRUE(panel->GetCaptureMode());
    panel->SetCaptureMode(false);
    frame->Destroy();
    wxTheApp->ProcessIdle();
}

TEST(ProgressSink, OneSinkUntilDestroyed)
{
    CProgress* sink = CProgress::Create();
    EXPECT_EQ(CProgress::Create(), sink);
    EXPECT_EQ(CProgress::Get(), sink);
    EXPECT_EQ(sink->GetState(), 0);
    CProgress::Destroy();
    EXPECT_EQ(CProgress::Get(), nullptr);
}

} // namespace
