/*
 * Runs the program's real main frame on a project in a scratch folder and drives its simple page
 * by events, with manual timers and with hooks in place of menus, messages and launches. SetUp
 * installs settings, host and hooks before it creates the frame; TearDown destroys the frame
 * before it withdraws them. The input helpers send an event to a control and then call Pump, so
 * that a test sees the result when they return. What the page shows or raises is collected in
 * lists for the tests to compare.
 */
#include "simple_fixture.h"
#include "page_input.h"

#include <algorithm>
#include <filesystem>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/timer.h>
#include <wx/utils.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/memconf.h>

#include "audio/audio_handler.h"
#include "audio/tick_timer.h"
#include "audio_fixture.h"
#include "kestor/ui/widgets.h"
#include "keyboard/pnl_keyboard.h"
#include "main_frame.h"
#include "panel/graph/plot_marker.h"
#include "panel/graph/pnl_wave_graph.h"
#include "panel/graph/pnl_wave_plot.h"
#include "project/manager/project_manager.h"
#include "project/manager/undo_history.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/sync_scope.h"
#include "project_ui.h"
#include "widgets/bitmap_buttons.h"
#include "widgets/gui_style.h"
#include "widgets/monitor_events.h"
#include "widgets/spin_ctrl_custom.h"
#include "widgets/widget_base.h"

namespace SimpleTest {

namespace {

// The application as the view sees it in these tests: the test's settings
// and folder, manual timers, no boxes.
class CSimpleHost : public IViewHost {
public:
    // Settings and timers are kept as references to what the fixture owns, so they have to outlive
    // the host.
    CSimpleHost(CAppSettings& settings, wxString folder, Kestor::CManualTimers& timers)
        : m_settings(settings), m_folder(std::move(folder)), m_timers(timers)
    {
    }
    CAppSettings* GetSettings() override { return &m_settings; }
    wxString GetWorkFolder() override { return m_folder; }
    bool IsRecording() override { return m_recording; }
    void SetRecording(bool on) override { m_recording = on; }
    bool IsUIEnabled() override { return true; }
    void UpdateUI() override {}
    void EnableMenuItem(const wxString&, const wxString&, bool) override {}
    void OpenFile(const wxString&) override {}
    void RaiseMainFrame() override {}
    // Questions are answered with no, and dialogs below with cancel, so that a test does not wait
    // for a person.
    int Ask(const wxString&, const wxString&, long) override { return wxNO; }
    void ShowMessage(const wxString&, const wxString&, long) override {}
    int64_t NowMicroseconds() override { return 0; }
    std::unique_ptr<Kestor::ITimer> MakeTimer(std::function<void()> expired) override
    {
        return m_timers.Factory()(std::move(expired));
    }
    // Gives the audio handler the same global configuration that SetUp builds the settings from.
    void AdjustAudioHooks(VAudio::SAudioHandlerHooks& hooks) override { hooks.config = wxConfigBase::Get(); }
    int ShowModal(wxDialog&) override { return wxID_CANCEL; }

private:
    CAppSettings& m_settings;
    wxString m_folder;
    Kestor::CManualTimers& m_timers;
    bool m_recording = false;
};

bool CarriedOutByTheFrame(int id)
{
    return id == wxXmlResource::GetXRCID("ID_MENUITEM_UNDO") || id == wxXmlResource::GetXRCID("ID_MENUITEM_REDO");
}

} // namespace

// Flattens a menu into lines that a test can compare. A separator is "-", a disabled item starts
// with "[x]", a submenu ends in ">" and its items follow with ">" in front: a submenu Zoom that
// holds In gives "Zoom>" and ">In". A further level adds a second ">".
std::vector<std::string> MenuTexts(const wxMenu& menu)
{
    std::vector<std::string> texts;
    for (const wxMenuItem* item : menu.GetMenuItems()) {
        if (item->IsSeparator()) {
            texts.push_back("-");
            continue;
        }
        std::string text = item->GetItemLabelText().ToStdString();
        if (item->IsSubMenu()) {
            texts.push_back(text + ">");
            for (const std::string& inner : MenuTexts(*item->GetSubMenu()))
                texts.push_back(">" + inner);
            continue;
        }
        texts.push_back(item->IsEnabled() ? text : "[x]" + text);
    }
    return texts;
}

// Building m_home reads the path of m_scratch, so m_scratch has to be declared before it in the
// class.
CSimpleTest::CSimpleTest() : m_home(m_scratch.Path(), new wxMemoryConfig) {}

CSimpleTest::~CSimpleTest() = default;

void CSimpleTest::SetUp()
{
    m_use = std::make_unique<Kestor::Audio::CScopedAudioBackend>(m_backend);
    // The look of the drawn controls, as the program's start-up builds it.
    (new CGuiStyle)->Init();
    VAudio::SetTimerFactory(m_timers.Factory());
    m_settings = std::make_unique<CAppSettings>(wxConfigBase::Get());
    m_settings->SetProjectFileDir(wxString::FromUTF8(m_scratch.Path().string()));
    m_settings->SetMediaFilesDir(wxString::FromUTF8(m_scratch.Path().string()));
    IConfigSettings::SetApplicationSettings(m_settings.get());
    m_projectSettings = std::make_unique<CProjectSettings>(*m_settings, wxString());
    m_host = std::make_unique<CSimpleHost>(*m_settings, wxString::FromUTF8(m_scratch.Path().string()), m_timers);
    CView::SetDefaultHost(m_host.get());
    Kestor::Widget::SetPopupMenuHook([this](wxWindow&, wxMenu& menu) { m_menus.push_back(MenuTexts(menu)); });
    // The result tells the page whether the launch worked: true unless a test has set
    // m_launchFails and that reports a failure.
    CTabSimple::SetLaunchHook([this](const wxString& kind, const wxString& target) {
        m_launches.emplace_back(kind, target);
        return !m_launchFails || !m_launchFails(kind, target);
    });
    CTabSimple::SetMessageHook([this](const wxString& text, const wxString& caption) {
        m_messages.emplace_back(text, caption);
    });

    m_frame = new CMainFrame("Vesk Sample Editor", m_projectSettings.get());
    // What the page raises reaches the frame: noted here, and only undo and
    // redo go on to the frame's own handlers.
    auto note = [this](wxCommandEvent& event) {
        m_raised.push_back({event.GetEventType(), event.GetId()});
        if (CarriedOutByTheFrame(event.GetId()) || m_carriedOut.count(event.GetId()) > 0)
            event.Skip();
    };
    m_frame->Bind(wxEVT_MENU, note);
    m_frame->Bind(wxEVT_BUTTON, note);
    m_frame->Bind(EVT_RECORD_REQUEST, [this](wxCommandEvent& event) {
        m_raised.push_back({event.GetEventType(), event.GetId()});
        if (m_recordsThroughFrame)
            event.Skip();
    });
    m_frame->Bind(EVT_MONITOR_REQUEST, note);
    // The smallest window the program allows (at content scale 1).
    m_frame->SetMinSize(wxSize(1024, 720));
    m_frame->InitAfterCreate();
    m_frame->SetSize(m_initialSize);
    m_frame->Show();
    Pump();
    m_page = dynamic_cast<CTabSimple*>(View().GetPage(CTabBase::kPageSimple));
    ASSERT_NE(m_page, nullptr);
    // The windows the tests press on are made and shown in the toolkit's
    // own time.
    CPnlKeyboard* keyboard = FindChild<CPnlKeyboard>(*m_page);
    ASSERT_NE(keyboard, nullptr);
    // Waits at most 2000 rounds of 2 ms, about 4 seconds plus the time the events take, and stops
    // as soon as both windows are on screen.
    for (int i = 0; i < 2000 && !(IsOnScreen(Plot()) && IsOnScreen(*keyboard)); ++i) {
        wxYield();
        wxMilliSleep(2);
    }
    ASSERT_TRUE(IsOnScreen(Plot()) && IsOnScreen(*keyboard));
    Pump();
    // Drops what the start-up raised, so that a test finds only what came after it.
    m_raised.clear();
}

void CSimpleTest::TearDown()
{
    Pump();
    // Destroy only marks a top-level window for deletion. Pump and the idle call below let the
    // deletion happen while the host, settings and hooks that the frame may still use are in
    // place.
    if (m_frame)
        m_frame->Destroy();
    m_frame = nullptr;
    m_page = nullptr;
    Pump();
    wxTheApp->ProcessIdle();
    // The hooks capture this fixture, so they must be gone before it is destroyed.
    Kestor::Widget::SetPopupMenuHook(nullptr);
    CTabSimple::SetLaunchHook(nullptr);
    CTabSimple::SetMessageHook(nullptr);
    CView::SetDefaultHost(nullptr);
    IConfigSettings::SetApplicationSettings(nullptr);
    VAudio::SetTimerFactory(nullptr);
    CGuiStyle::Destroy();
    m_use.reset();
}

CView& CSimpleTest::View()
{
    return *m_frame->GetView();
}

Project::CProject& CSimpleTest::Project()
{
    return *m_frame->GetManager().GetProject();
}

void CSimpleTest::Click(const char* id)
{
    wxWindow* control = m_page->FindWindow(wxXmlResource::GetXRCID(id));
    ASSERT_NE(control, nullptr) << id;
    SendClick(*control);
    Pump();
}

void CSimpleTest::Menu(int id)
{
    // The command goes straight to the page, as if chosen from a popup menu; no menu has to be
    // open. What the page lets pass travels up to its parents, as command events do.
    wxCommandEvent command(wxEVT_MENU, id);
    command.SetEventObject(m_page);
    m_page->GetEventHandler()->ProcessEvent(command);
    Pump();
}

void CSimpleTest::Spin(const char* id, double value, int action)
{
    wxWindow* control = m_page->FindWindow(wxXmlResource::GetXRCID(id));
    ASSERT_NE(control, nullptr) << id;
    // The event carries the raw value past the control, so limiting a number such as 1e9 is left
    // to the page's handler.
    CSpinCtrlCustomEvent event(EVT_SPINCTRL_CUSTOM, control->GetId());
    event.SetEventObject(control);
    event.SetValue(value);
    event.SetAction(action);
    control->GetEventHandler()->ProcessEvent(event);
    Pump();
}

void CSimpleTest::Choose(const char* id, int index, const wxString& text)
{
    wxWindow* control = m_page->FindWindow(wxXmlResource::GetXRCID(id));
    ASSERT_NE(control, nullptr) << id;
    // The control's own selection is not changed. Index and text are given separately, so a test
    // can send a pair that the list does not contain.
    wxCommandEvent choice(wxEVT_CHOICE, control->GetId());
    choice.SetEventObject(control);
    choice.SetInt(index);
    choice.SetString(text);
    control->GetEventHandler()->ProcessEvent(choice);
    Pump();
}

Project::CStroke* CSimpleTest::AddSample(const std::string& name, int key, int frames, double freq)
{
    return AddSampleOf(name, key, AudioTest::Sine(frames, 1, 44100, freq));
}

Project::CStroke* CSimpleTest::AddSampleOf(const std::string& name, int key, const std::vector<float>& samples,
                                           int channels, int rate)
{
    const std::string path = File(name);
    // The values of the channels are interleaved: 88200 values in two channels are 44100 frames.
    const int frames = static_cast<int>(samples.size()) / channels;
    AudioTest::WriteWav(path, rate, channels, samples);
    Project::CProject& p = Project();
    const int mediaId = AudioTest::CProjectBuilder::AddMediaTo(p, path, rate);
    Project::CStroke* stroke = AudioTest::CProjectBuilder::AddStrokeTo(p, mediaId, key, 0, frames, 0, frames);
    // Prepares a loop at the end of the sample, 4410 frames or half of a sample shorter than 8820:
    // 44100 frames loop from 39690, 1000 from 500. The values are written directly to the stroke,
    // so RefreshAll has to mark them as changed afterwards.
    const double loop = std::min(4410.0, frames / 2.0);
    stroke->SetParam(Project::StrokeParam::kLoopStart,
                     Project::ParamValue(Project::ParamType::kDouble, frames - loop),
                     p.GetSecondaryStartDistance(*stroke));
    stroke->SetParam(Project::StrokeParam::kLoopLengthLong,
                     Project::ParamValue(Project::ParamType::kDouble, loop),
                     p.GetSecondaryStartDistance(*stroke));
    p.FocusStroke(stroke->GetGlobalId(), false);
    p.RefreshAll();
    Pump();
    return stroke;
}

void CSimpleTest::SetLoop(int strokeId, double loopStart, bool on)
{
    namespace SP = Project::StrokeParam;
    Project::CProject& p = Project();
    Project::CStroke* stroke = p.GetStroke(strokeId);
    ASSERT_NE(stroke, nullptr);
    // The loop runs up to the stop, so loopStart must lie before it. A test that wants another
    // stop has to set it first.
    const double stop = stroke->GetParam(SP::kStop).GetNumber();
    {
        Project::CSyncScope scope(&p);
        p.SetStrokeParamAs(stroke, SP::kLoopEnabled, Project::ParamValue::Bool(on), 0);
        p.SetStrokeParamAs(stroke, SP::kLoopStart, Project::ParamValue(Project::ParamType::kDouble, loopStart), 0);
        p.SetStrokeParamAs(stroke, SP::kLoopLengthLong,
                           Project::ParamValue(Project::ParamType::kDouble, stop - loopStart), 0);
    }
    Pump();
}

// Adds a part of a file already in the project. Unlike AddSampleOf it does not move the focus or
// set loop values. EXPECT is used because ASSERT needs a function that returns nothing.
Project::CStroke* CSimpleTest::AddStrokeOf(int mediaId, int key, double start, double stop)
{
    Project::CProject& p = Project();
    const Project::CMediaFile* media = p.GetMedia(mediaId);
    EXPECT_NE(media, nullptr);
    Project::CStroke* stroke = AudioTest::CProjectBuilder::AddStrokeTo(p, mediaId, key, 0, stop, start, stop);
    p.RefreshAll();
    Pump();
    return stroke;
}

Project::CStroke* CSimpleTest::Stroke(int id)
{
    return Project().GetStroke(id);
}

double CSimpleTest::StrokeValue(int strokeId, int param)
{
    Project::CStroke* stroke = Stroke(strokeId);
    EXPECT_NE(stroke, nullptr) << "stroke " << strokeId;
    // A missing sample fails the test but yields 0.0, so the remaining checks can still run.
    return stroke ? stroke->GetParam(param).GetNumber() : 0.0;
}

void CSimpleTest::Undo()
{
    // Presses the page's button instead of calling the history, so that the undo takes the user's
    // route.
    Click("ID_TOOL_BUTTON_UNDO");
    Pump();
}

int CSimpleTest::UndoSteps() const
{
    return CUndoHistory::Get()->GetUndoCount();
}

CPnlWavePlot& CSimpleTest::Plot()
{
    CPnlWaveGraph* graph = m_page->GetGraph(0);
    EXPECT_NE(graph, nullptr);
    EXPECT_NE(graph->GetPlot(), nullptr);
    return *graph->GetPlot();
}

void CSimpleTest::PlotMouse(wxEventType type, const wxPoint& at, uint32_t keys, bool leftHeld)
{
    SendPlotMouse(Plot(), type, at, keys, leftHeld);
}

void CSimpleTest::PlotWheel(const wxPoint& at, int rotation, uint32_t keys, bool horizontal)
{
    CPnlWavePlot& plot = Plot();
    wxMouseEvent event(wxEVT_MOUSEWHEEL);
    event.SetPosition(at);
    event.SetEventObject(&plot);
    event.SetId(plot.GetId());
    event.m_wheelRotation = rotation;
    // 120 is the usual size of one wheel notch, so a rotation of 120 or -120 is one notch forwards
    // or backwards.
    event.m_wheelDelta = 120;
    event.m_wheelAxis = horizontal ? wxMOUSE_WHEEL_HORIZONTAL : wxMOUSE_WHEEL_VERTICAL;
    event.m_shiftDown = (keys & CModifierKeys::SHIFT) != 0;
    event.m_controlDown = (keys & CModifierKeys::CTRL) != 0;
    plot.GetEventHandler()->ProcessEvent(event);
    Pump();
}

std::pair<int, int> CSimpleTest::Visible()
{
    int first = 0;
    int last = 0;
    m_page->GetGraph(0)->GetVisibleRange(first, last);
    return {first, last};
}

wxPoint CSimpleTest::Grip(int kind, int part)
{
    return FindGrip(Plot(), kind, part);
}

} // namespace SimpleTest
