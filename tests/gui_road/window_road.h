// The musician's road through the real window, in steps that the road test
// checks and the window's road benchmark times: the program's main frame,
// view and simple page on the scripted sound card and the simulated bus,
// with the settings in a scratch home. The page's buttons are pressed with
// the events a click sends; the commands they raise travel up to the main
// frame, which carries them out; every dialog is answered through the
// shell's user interface as the shell's tests answer it. No test framework
// here.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/arrstr.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

#include "frame_hosts.h"
#include "kestor/base/manual_timer.h"
#include "kestor/protocolmanager/setup.h"
#include "main_test_support.h"
#include "panel/import_windows.h"
#include "sim_instrument.h"
#include "test_audio_backend.h"

class CAppSettings;
class CEventAppState;
class CMainFrame;
class CProjectSettings;
class CTabEncode;
class CTabSimple;
class CView;
namespace Project {
class CProject;
}

namespace WindowRoad {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

// The import's file choosers: each takes the next list of paths (none left:
// the user cancelled); its other windows are never needed on the road.
class CImportChoices : public IImportWindows {
public:
    bool ChooseFiles(wxWindow*, const wxString&, const wxString&, const wxString&, bool,
                     wxArrayString& paths) override;
    bool ChooseFolder(wxWindow*, const wxString&, const wxString&, wxString& path) override;
    int ShowModal(wxDialog&) override;
    void DragFiles(wxWindow*, wxFileDataObject&) override {}

    std::deque<wxArrayString> files;
};

// A report of the progress sink as the simple page received it.
struct SReport {
    Clock::time_point at;
    int state = -1;   // -1: none
    wxString text;    // empty: none
    int percent = -1; // -1: none
};

class CWindow {
public:
    // folder: the scratch folder of the settings' home, the project and the
    // uploads. The toolkit, its layouts and the look of the drawn controls
    // are the caller's.
    explicit CWindow(const fs::path& folder, const wxSize& size = wxSize(1280, 900));
    ~CWindow();
    CWindow(const CWindow&) = delete;
    CWindow& operator=(const CWindow&) = delete;

    CMainFrame& Frame() { return *m_frame; }
    CView& View();
    CTabSimple& Page() { return *m_page; }
    CTabEncode& Encode() { return *m_encode; }
    Project::CProject& Project();
    // A control of the page by its layout id (null when it has none).
    wxWindow* Control(const char* id);
    // A click on a control of the page; false when the page has no such control.
    bool Click(const char* id);
    // The text a control of the page shows (a caption, a button's label).
    wxString Label(const char* id);

    // The road's steps. Each returns when the window is at rest again (no
    // event waiting, no thumbnail being built, no generate or transfer
    // under way); false when it is not within two minutes.
    // NEW.
    bool NewProject();
    // IMPORT, with the folder chosen in the file chooser.
    bool ImportFolder(const fs::path& folder);
    // SAVE; a project without a file of its own is saved as path (the file
    // dialog's answer). In the simple mode the library is generated after
    // the save.
    bool Save(const fs::path& path = {});
    // OPEN, with the project file chosen.
    bool Open(const fs::path& path);
    // The transfer button ("SAVE & TRANSFER TO VESK" with an instrument ready).
    bool PressTransfer();
    // Runs the toolkit, the bus and the workers until the window is at rest;
    // with eachRound the bus goes one step at a time, the function running
    // before each.
    bool RunToRest(const std::function<void()>& eachRound = {});
    // The same, but for the thumbnails' builds: for a test that holds them
    // on their workers.
    bool RunToRestButThumbnails();
    // No event waits, no library is made or sent and (with thumbnails) no
    // thumbnail waits for its points.
    bool AtRest(bool thumbnails = true);

    // The simulated instrument: plugged in (prepare runs on it before the
    // bus sees it), and the bus run until nothing moves (FrameTest::SettleBus).
    using Prepare = std::function<void(VeskSim::SInstrument&)>;
    // A sample partition that gives a deleted file's blocks back at once and
    // reports the checksums of its files, as the road's instrument does.
    static void PrepareSamplePartition(VeskSim::SSimPartition& partition);
    VeskSim::SInstrument Plug(const VeskSim::SInstrumentSpec& spec, const Prepare& prepare = {});
    void Settle(const std::function<void()>& beforeEachStep = {});
    // The index of the instrument's partition of that name as the program
    // lists it (-1: none).
    std::int32_t PartitionIndex(const wxString& name);
    // The file of the partition at the bank and location read back through
    // the librarian into the folder; its bytes (empty when none arrived).
    Bytes Upload(std::int32_t partition, std::int32_t bank, std::int32_t location, const fs::path& folder);

    // Everything the page heard from the progress sink, in order.
    std::vector<SReport> reports;
    // The frame's own message boxes ("caption: text"), answered OK.
    std::vector<wxString> boxes;

    fs::path folder;
    MainTest::CScratchHome home;
    Kestor::Audio::CTestAudioBackend backend;
    VeskSim::CSimBackend bus;
    Kestor::CManualTimers busTimers;
    FrameTest::CQuietManagerUI managerUI;
    FrameTest::CScriptedUI ui;
    FrameTest::CFrameHost host;
    CImportChoices importChoices;
    std::unique_ptr<CAppSettings> settings;

private:
    void OnAppState(CEventAppState& event);
    // Runs the toolkit, the bus and the workers until done() (at most two minutes).
    bool RunUntil(const std::function<bool()>& done, const std::function<void()>& eachRound);

    std::unique_ptr<Kestor::Audio::CScopedAudioBackend> m_use;
    Kestor::ProtocolManager::SManagerSetup m_protocolSetup;
    std::unique_ptr<CProjectSettings> m_projectSettings;
    IImportWindows* m_previousImport = nullptr;
    CMainFrame* m_frame = nullptr;
    CTabSimple* m_page = nullptr;
    CTabEncode* m_encode = nullptr;
};

} // namespace WindowRoad
