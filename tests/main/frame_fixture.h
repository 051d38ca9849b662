// The main frame as the program builds it (its layout, the view, the
// progress strip), on the scripted sound card, with settings in a scratch
// home, the project manager's questions and file dialogs answered from lists
// and the frame's own message boxes noted and answered by the test.
#pragma once

#include <deque>
#include <functional>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/event.h>

#include "kestor/base/manual_timer.h"
#include "kestor/protocolmanager/manager_ui.h"
#include "kestor/protocolmanager/setup.h"
#include "frame_hosts.h"
#include "main_test_support.h"
#include "sim_instrument.h"
#include "project/manager/shell_hooks.h"
#include "test_audio_backend.h"
#include "test_support.h"
#include "view.h"

class CAppSettings;
class CMainFrame;
class CTabSimple;
class CPnlConfigDialog;
class CProjectManager;
class CProjectSettings;
namespace Project {
class CProject;
}

namespace FrameTest {

namespace fs = std::filesystem;

// An encode page that starts runs and ends them when the test says so.
class CFakeEncodePage;

class CFrameTest : public ::testing::Test {
protected:
    CFrameTest();
    // soundCard false: the scripted sound system has no device.
    explicit CFrameTest(bool soundCard);
    ~CFrameTest() override;
    void SetUp() override;
    void TearDown() override;

    CMainFrame& Frame() { return *m_frame; }
    CProjectManager& Manager();
    Project::CProject& Project();
    // The view's simple page.
    CTabSimple* SimplePage();
    wxString Path(const std::string& name) const { return wxString::FromUTF8((m_scratch / name).string()); }
    // A project file of that instrument name in the scratch folder.
    wxString WriteProject(const std::string& name);
    // A change to the open project (its instrument gets a new name).
    void Change(const wxString& name = "Changed");
    // A recording of a decaying tone of the key's pitch for each key, each a
    // sample on its key in the open project; the last one has the focus.
    void AddTones(std::initializer_list<int> keys);
    // The window at the size the program gives it, raised, with no tip
    // opening under the pointer to take the keys; whether the simple page
    // shows on the screen at that size.
    bool ShowForInput();
    // The simple page takes the keyboard's focus once the window is on the
    // screen (the display gives a new window's focus to its first control);
    // whether it has it.
    bool FocusSimplePage();
    // Both: the window shown for input with the simple page focused.
    bool ShowForKeys();
    // Sends a command as a menu, a button or an accelerator would.
    bool Send(int id, bool checked = false);
    // Opens the configuration dialog with Ctrl+, (the pointer over the
    // window) and lets `use` work it once it is on the screen; the dialog's
    // answer, or -1 when it did not open. A dialog that `use` leaves open
    // ends with wxID_ABORT.
    int RunConfigDialog(const std::function<void(CPnlConfigDialog&)>& use);
    bool Send(const char* name) { return Send(wxXmlResource::GetXRCID(name)); }
    wxString StatusText() const;
    // The view's encode page: a run starts and waits for EndRun.
    CFakeEncodePage& AddEncodePage();
    void EndRun(int result);
    int RunsStarted() const;
    // The frame's message boxes: captions noted, answers from the list (OK
    // when it is empty).
    std::vector<wxString> m_boxes;
    std::deque<int> m_boxAnswers;
    // Closes and destroys the frame (the test's end does it otherwise).
    void DestroyFrame();
    // The frame the program closed (waiting to be deleted) goes with the
    // events handled now: the test holds it no more.
    void ForgetClosedFrame();
    // Makes the frame and shows it, as SetUp does (again after DestroyFrame).
    void MakeFrame();
    // Runs on each new frame before its post-create step.
    virtual void PrepareFrame(CMainFrame&) {}
    // A second card on the first sound system ("USB Interface") and a second
    // system ("JACK") with a card of its own ("system"), so that each list
    // of the configuration dialog has a choice; before SetUp.
    void AddMoreCards();
    // The simulated bus: an instrument plugged in, and every completion,
    // posted event and due rescan run.
    using Prepare = std::function<void(VeskSim::SInstrument&)>;
    // prepare runs on the instrument before the bus sees it.
    VeskSim::SInstrument Plug(const VeskSim::SInstrumentSpec& spec = {}, const Prepare& prepare = {});
    void Settle();

    VeskTest::CScratchDir m_scratch;
    MainTest::CScratchHome m_home;
    Kestor::Audio::CTestAudioBackend m_backend;
    std::unique_ptr<Kestor::Audio::CScopedAudioBackend> m_use;
    VeskSim::CSimBackend m_bus;
    Kestor::CManualTimers m_busTimers;
    CQuietManagerUI m_managerUI;
    Kestor::ProtocolManager::SManagerSetup m_protocolSetup;
    std::unique_ptr<CAppSettings> m_settings;
    std::unique_ptr<CProjectSettings> m_projectSettings;
    // The program's own scratch folder, as its start makes one; none unless
    // a test sets it before SetUp.
    wxString m_tempFolder;
    CScriptedUI m_ui;
    CFrameHost m_host;
    CMainFrame* m_frame = nullptr;
    CFakeEncodePage* m_encode = nullptr;
};

} // namespace FrameTest
