#include "frame_fixture.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/stattext.h>

#include <cmath>
#include <fstream>

#include "audio_fixture.h"
#include "demo_recordings.h"
#include "display_input.h"

#include "app.h"
#include "app_settings.h"
#include "audio/audio_handler.h"
#include "audio/tick_timer.h"
#include "framework/progress.h"
#include "main_frame.h"
#include "panel/pnl_config_dialog.h"
#include "project/file/project_file.h"
#include "project/manager/project_manager.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project_ui.h"
#include "tab/page_interfaces.h"
#include "tab/tab_simple.h"

namespace FrameTest {

class CFakeEncodePage : public wxWindow, public IEncodePage {
public:
    explicit CFakeEncodePage(wxWindow* parent) : wxWindow(parent, wxID_ANY) { Hide(); }
    bool Generate(const Kestor::Codec::SFormat&, const Codec::EncodeOutputFiles&, bool transfer,
                  IEncode* encode) override
    {
        ++runs;
        transfers.push_back(transfer);
        running = encode;
        // The run holds the window's busy state, as the encode page's does.
        busy = CProjectManager::HoldBusy();
        // Called before Generate returns, with the run and its busy hold already recorded, so the
        // listener meets a run in progress.
        encode->OnEncodeStart();
        return true;
    }
    void BrowseSamples() override {}
    void SetInstrument(Kestor::FileManager::ICommandEx*, Kestor::ProtocolManager::IProgress*) override {}
    void OnTransferConnected(bool) override {}
    void OnTransferReady(int) override {}
    void OnTransferNotReady() override {}
    void OnTransferDisconnected() override {}

    int runs = 0;
    std::vector<bool> transfers;
    IEncode* running = nullptr;
    CBusyState::CHold busy;
};

CFrameTest::CFrameTest() : CFrameTest(true) {}

// m_home takes its folder from m_scratch, so m_scratch must stay declared before it in the class.
CFrameTest::CFrameTest(bool soundCard) : m_home(m_scratch.Path(), new wxMemoryConfig), m_backend(soundCard) {}

CFrameTest::~CFrameTest() = default;

void CFrameTest::SetUp()
{
    m_use = std::make_unique<Kestor::Audio::CScopedAudioBackend>(m_backend);
    m_settings = std::make_unique<CAppSettings>(wxConfigBase::Get());
    m_settings->SetProjectFileDir(Path(""));
    // The plain generate names its library in the media folder: the test's own.
    m_settings->SetMediaFilesDir(Path(""));
    m_projectSettings = std::make_unique<CProjectSettings>(*m_settings, m_tempFolder);
    m_host.settings = m_settings.get();
    m_host.workFolder = Path("");
    // The host, the protocol setup and the message box hook are static and refer to members of
    // this test. They must be in place before MakeFrame, and TearDown must clear them.
    CView::SetDefaultHost(&m_host);
    m_protocolSetup.backend = &m_bus;
    m_protocolSetup.usbSettings = VeskSim::TestSettings();
    m_protocolSetup.timers = m_busTimers.Factory();
    m_protocolSetup.ui = &m_managerUI;
    CMainFrame::SetProtocolSetup(&m_protocolSetup);
    CMainFrame::SetMessageBoxHook([this](const wxString& text, const wxString& caption, long) {
        m_boxes.push_back(caption + ": " + text);
        // Answers are used up in order: with {wxID_NO} the first box gets No and a second one gets
        // OK.
        if (m_boxAnswers.empty())
            return static_cast<int>(wxID_OK);
        const int answer = m_boxAnswers.front();
        m_boxAnswers.pop_front();
        return answer;
    });
    MakeFrame();
}

void CFrameTest::MakeFrame()
{
    m_frame = new CMainFrame("Vesk Sample Editor", m_projectSettings.get(), &m_ui);
    m_host.frame = m_frame;
    // The host already knows the frame here, but InitAfterCreate has not run, so an override can
    // still affect that step.
    PrepareFrame(*m_frame);
    m_frame->InitAfterCreate();
    m_frame->Show();
    VeskTest::PumpPendingEvents();
}

// For a frame that has already been closed. The idle pass deletes what waits in wxPendingDelete,
// so the pointers would dangle; with them null, DestroyFrame in TearDown does nothing.
void CFrameTest::ForgetClosedFrame()
{
    VeskTest::PumpPendingEvents();
    wxTheApp->ProcessIdle();
    m_frame = nullptr;
    m_host.frame = nullptr;
    m_encode = nullptr;
}

void CFrameTest::DestroyFrame()
{
    if (!m_frame)
        return;
    m_frame->Destroy();
    m_frame = nullptr;
    m_host.frame = nullptr;
    // The encode page is a child of the frame and is deleted with it, so this pointer must go too.
    m_encode = nullptr;
    VeskTest::PumpPendingEvents();
    wxTheApp->ProcessIdle();
}

void CFrameTest::TearDown()
{
    DestroyFrame();
    CView::SetDefaultHost(nullptr);
    CMainFrame::SetMessageBoxHook(nullptr);
    CMainFrame::SetProtocolSetup(nullptr);
    // The sound backend is withdrawn only once the frame that may use it is gone.
    m_use.reset();
}

void CFrameTest::AddMoreCards()
{
    Kestor::Audio::SDeviceRecord card;
    card.name = "USB Interface";
    card.hostApi = 0;
    card.maxInputChannels = card.maxOutputChannels = 2;
    card.defaultSampleRate = 48000.0;
    m_backend.AddDevice(card);
    // The same record is reused, so "system" keeps the two channels and the 48000 rate set above;
    // only the name and the host system change.
    card.name = "system";
    card.hostApi = m_backend.AddHostApi("JACK");
    m_backend.AddDevice(card);
}

// What prepare changes in the instrument is also in the copy returned, and Settle runs only after
// it.
VeskSim::SInstrument CFrameTest::Plug(const VeskSim::SInstrumentSpec& spec, const Prepare& prepare)
{
    VeskSim::SInstrument instrument = VeskSim::AddInstrument(m_bus, spec);
    if (prepare)
        m_bus.WithDevice(instrument.path, [&](VeskSim::CSimDevice&) { prepare(instrument); });
    Settle();
    return instrument;
}

void CFrameTest::Settle()
{
    SettleBus(m_bus, m_busTimers);
}

CProjectManager& CFrameTest::Manager()
{
    return m_frame->GetManager();
}

Project::CProject& CFrameTest::Project()
{
    return *Manager().GetProject();
}

wxString CFrameTest::WriteProject(const std::string& name)
{
    const wxString path = Path(name + ".vsmpproj");
    Project::CProject p(path);
    p.SetInstrumentParam(Project::InstrumentParam::kName, Project::ParamValue(wxString::FromUTF8(name)));
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value;
    // the path comes back even if the save failed.
    EXPECT_EQ(Project::SaveProjectFile(p, path), Project::ProjectFileError::kSuccess);
    return path;
}

CTabSimple* CFrameTest::SimplePage()
{
    return dynamic_cast<CTabSimple*>(Frame().GetView()->GetPage(CTabBase::kPageSimple));
}

void CFrameTest::AddTones(std::initializer_list<int> keys)
{
    Project::CProject& p = Project();
    for (int key : keys) {
        const wxString path = Path("tone" + std::to_string(key) + ".wav");
        // Equal temperament around key 69 at 440 Hz: key 81 gives 880 Hz, key 60 about 261.6 Hz.
        VeskTest::WriteDecayingTone(path, 0.5, 440.0 * std::pow(2.0, (key - 69) / 12.0), 0.3);
        const int media = AudioTest::CProjectBuilder::AddMediaTo(p, path.ToStdString(), 48000);
        Project::CStroke* s = AudioTest::CProjectBuilder::AddStrokeTo(p, media, key, 0, 14400, 0, 14400);
        p.FocusStroke(s->GetGlobalId(), false);
    }
}

void CFrameTest::Change(const wxString& name)
{
    Project().SetInstrumentParamScoped(Project::InstrumentParam::kName, Project::ParamValue(name));
    VeskTest::PumpPendingEvents();
}

bool CFrameTest::ShowForInput()
{
    m_settings->SetToolTipEnable(false);
    m_frame->SetSize(CApp::ScaledFrameSize(1.0));
    m_frame->Layout();
    m_frame->Raise();
    wxWindow* page = m_frame->GetView()->GetPage(CTabBase::kPageSimple);
    // The new size may reach the page later than SetSize, so this waits for a height above 500 as
    // well as for visibility. Without a page the result is false.
    return page && WaitFor([&] { return page->IsShownOnScreen() && page->GetSize().y > 500; });
}

bool CFrameTest::FocusSimplePage()
{
    wxWindow* page = SimplePage();
    // The focus is asked for again at each check, since the display may hand it to another control
    // after an earlier request.
    return page && WaitFor([&] {
        if (wxWindow::FindFocus() != page)
            m_frame->FocusView();
        return wxWindow::FindFocus() == page;
    });
}

bool CFrameTest::ShowForKeys()
{
    return ShowForInput() && FocusSimplePage();
}

bool CFrameTest::Send(int id, bool checked)
{
    wxCommandEvent command(wxEVT_MENU, id);
    command.SetEventObject(m_frame);
    command.SetInt(checked ? 1 : 0);
    // Handled synchronously; the result tells only whether a handler took the command, not whether
    // the command succeeded.
    const bool handled = m_frame->GetEventHandler()->ProcessEvent(command);
    VeskTest::PumpPendingEvents();
    return handled;
}

int CFrameTest::RunConfigDialog(const std::function<void(CPnlConfigDialog&)>& use)
{
    int answer = -1;
    m_host.onModal = [&](wxDialog& dialog) {
        auto* config = dynamic_cast<CPnlConfigDialog*>(&dialog);
        EXPECT_NE(config, nullptr);
        // Queued before ShowModal blocks, so the step runs inside the dialog's own event loop. The
        // captured references stay valid because ShowModal does not return until the dialog ends.
        if (config)
            dialog.CallAfter([&dialog, config, &use] {
                if (WaitFor([&] { return dialog.IsShownOnScreen(); }))
                    use(*config);
                // A step that failed leaves the dialog open: the test goes on.
                if (dialog.IsModal())
                    dialog.EndModal(wxID_ABORT);
            });
        answer = dialog.ShowModal();
        return answer;
    };
    const bool opened = PressKey(Frame(), wxPoint(200, 200), ',', wxMOD_CONTROL, [&] { return answer != -1; });
    // The hook refers to locals of this call, so it must not outlive it.
    m_host.onModal = nullptr;
    return opened ? answer : -1;
}

wxString CFrameTest::StatusText() const
{
    return m_frame->GetProgressPanel()->GetTextCtrl()->GetLabel();
}

CFakeEncodePage& CFrameTest::AddEncodePage()
{
    m_encode = new CFakeEncodePage(m_frame);
    m_frame->GetView()->SetPage(CTabBase::kPageEncode, m_encode);
    return *m_encode;
}

void CFrameTest::EndRun(int result)
{
    ASSERT_TRUE(m_encode && m_encode->running);
    IEncode* run = m_encode->running;
    // Cleared before the callback, so that a run started from within OnEncodeDone is not
    // forgotten.
    m_encode->running = nullptr;
    run->OnEncodeDone(result, wxString(), {});
    m_encode->busy.Release();
    VeskTest::PumpPendingEvents();
}

// Zero without a fake page; the count is lost with the frame, as the page holds it.
int CFrameTest::RunsStarted() const
{
    return m_encode ? m_encode->runs : 0;
}

} // namespace FrameTest
