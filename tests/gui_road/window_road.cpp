/*
 * Builds the program's main frame on a test audio backend, a simulated bus and manual timers, then
 * works it by clicking controls of the simple page. Answers to file choosers are queued before the
 * click that asks for them. After the click, a step runs the toolkit and the bus in turns until
 * the window is at rest or time runs out. The constructor installs program-wide hooks that point
 * into this object and the destructor clears or restores them, so two such windows should not
 * overlap.
 */
#include "window_road.h"

#include <fstream>
#include <iterator>
#include <thread>

#include <wx/app.h>
#include <wx/memconf.h>
#include <wx/xrc/xmlres.h>

#include "app.h"
#include "app_settings.h"
#include "audio/thumb_file_list.h"
#include "framework/app_state_event.h"
#include "kestor/filemanager/file_manager.h"
#include "kestor/filemanager/partition.h"
#include "kestor/protocolmanager/manager.h"
#include "main_frame.h"
#include "page_input.h"
#include "project/manager/project_manager.h"
#include "project_ui.h"
#include "tab/tab_encode.h"
#include "tab/tab_simple.h"
#include "test_support.h"
#include "view.h"

namespace WindowRoad {

namespace {

wxString Wx(const fs::path& path)
{
    return wxString::FromUTF8(path.string());
}

} // namespace

// Uses up one queued list per call. An empty list also counts as a cancel: with {a, b} and then {}
// queued, the first call returns true with two paths, the second and third return false.
bool CImportChoices::ChooseFiles(wxWindow*, const wxString&, const wxString&, const wxString&, bool,
                                 wxArrayString& paths)
{
    if (files.empty())
        return false;
    paths = files.front();
    files.pop_front();
    return !paths.IsEmpty();
}

// Draws on the same queue as ChooseFiles, so the order of queued answers must match the order of
// the choosers. Only the first path of the list is used; the rest is dropped.
bool CImportChoices::ChooseFolder(wxWindow*, const wxString&, const wxString&, wxString& path)
{
    wxArrayString paths;
    if (!ChooseFiles(nullptr, {}, {}, {}, false, paths))
        return false;
    path = paths[0];
    return true;
}

int CImportChoices::ShowModal(wxDialog&)
{
    return wxID_CANCEL;
}

// The hooks, settings and protocol setup are in place before the frame is created, so that they
// are there for whatever its start asks of them.
CWindow::CWindow(const fs::path& scratch, const wxSize& size)
    : folder(scratch), home(scratch, new wxMemoryConfig)
{
    m_use = std::make_unique<Kestor::Audio::CScopedAudioBackend>(backend);
    settings = std::make_unique<CAppSettings>(wxConfigBase::Get());
    settings->SetProjectFileDir(Wx(folder));
    settings->SetMediaFilesDir(Wx(folder));
    m_projectSettings = std::make_unique<CProjectSettings>(*settings, wxString());
    host.settings = settings.get();
    host.workFolder = Wx(folder);
    CView::SetDefaultHost(&host);
    m_protocolSetup.backend = &bus;
    m_protocolSetup.usbSettings = VeskSim::TestSettings();
    m_protocolSetup.timers = busTimers.Factory();
    m_protocolSetup.ui = &managerUI;
    CMainFrame::SetProtocolSetup(&m_protocolSetup);
    // The hook captures this, so the destructor must clear it before the object is gone.
    CMainFrame::SetMessageBoxHook([this](const wxString& text, const wxString& caption, long) {
        boxes.push_back(caption + ": " + text);
        return static_cast<int>(wxID_OK);
    });
    m_previousImport = SetImportWindows(&importChoices);
    m_frame = new CMainFrame("Vesk Sample Editor", m_projectSettings.get(), &ui);
    m_frame->InitAfterCreate();
    // The smallest size the program gives its frame: without it the frame
    // keeps the whole width its layout asks for (as wide as the display).
    m_frame->SetMinSize(CApp::ScaledFrameSize(1.0));
    m_frame->SetSize(size);
    m_frame->Show();
    VeskTest::PumpPendingEvents();
    // A missing page leaves a null pointer. Without the simple page Click returns false at once;
    // without the encode page AtRest never holds and a wait runs to its limit.
    m_page = dynamic_cast<CTabSimple*>(View().GetPage(CTabBase::kPageSimple));
    m_encode = dynamic_cast<CTabEncode*>(View().GetPage(CTabBase::kPageEncode));
    // Bound after the first events are pumped, so reports handled during the start are not in the
    // list.
    if (m_page)
        m_page->Bind(EVT_APP_STATE, &CWindow::OnAppState, this);
}

// Destroy only schedules a top-level window for deletion; the idle pass deletes it. The hooks and
// the audio backend are released after that, because the frame may use them until its end.
CWindow::~CWindow()
{
    if (m_page)
        m_page->Unbind(EVT_APP_STATE, &CWindow::OnAppState, this);
    VeskTest::PumpPendingEvents();
    m_frame->Destroy();
    VeskTest::PumpPendingEvents();
    wxTheApp->ProcessIdle();
    SetImportWindows(m_previousImport);
    CView::SetDefaultHost(nullptr);
    CMainFrame::SetMessageBoxHook(nullptr);
    CMainFrame::SetProtocolSetup(nullptr);
    m_use.reset();
}

CView& CWindow::View()
{
    return *m_frame->GetView();
}

Project::CProject& CWindow::Project()
{
    return *m_frame->GetManager().GetProject();
}

void CWindow::OnAppState(CEventAppState& event)
{
    // Without Skip this handler would swallow the event and the page's own handling would not see
    // it.
    event.Skip();
    SReport report;
    report.at = Clock::now();
    report.state = event.HasState() ? event.GetState() : -1;
    report.text = event.HasText() ? event.GetText() : wxString();
    report.percent = event.HasPercent() ? event.GetPercent() : -1;
    reports.push_back(report);
}

// An id name no layout has used gets a fresh number from GetXRCID, which matches no window, so the
// result is null.
wxWindow* CWindow::Control(const char* id)
{
    return m_page ? m_page->FindWindow(wxXmlResource::GetXRCID(id)) : nullptr;
}

// True means that the control was there and got the click, not that its command succeeded.
bool CWindow::Click(const char* id)
{
    wxWindow* control = Control(id);
    if (!control)
        return false;
    SimpleTest::SendClick(*control);
    VeskTest::PumpPendingEvents();
    return true;
}

wxString CWindow::Label(const char* id)
{
    wxWindow* control = Control(id);
    return control ? control->GetLabel() : wxString("(none)");
}

bool CWindow::NewProject()
{
    return Click("ID_TOOL_BUTTON_NEW") && RunToRest();
}

bool CWindow::ImportFolder(const fs::path& recordings)
{
    wxArrayString chosen;
    chosen.Add(Wx(recordings));
    // Queued before the click, because the chooser asks while the command runs. If no chooser
    // asks, the list stays for the next one.
    importChoices.files.push_back(chosen);
    return Click("ID_TOOL_BUTTON_IMPORT") && RunToRest();
}

bool CWindow::Save(const fs::path& path)
{
    if (!path.empty())
        ui.files.push_back(Wx(path));
    return Click("ID_TOOL_BUTTON_SAVE") && RunToRest();
}

bool CWindow::Open(const fs::path& path)
{
    ui.files.push_back(Wx(path));
    return Click("ID_TOOL_BUTTON_OPEN") && RunToRest();
}

bool CWindow::PressTransfer()
{
    return Click("ID_BUTTON_SAMPLE_TRANSFER") && RunToRest();
}

// A missing thumbnail list counts as nothing to wait for, but a missing encode page counts as not
// at rest.
bool CWindow::AtRest(bool thumbnails)
{
    const VAudio::CThumbFileList* thumbs = VAudio::CThumbFileList::GetInstance();
    return !(wxTheApp && wxTheApp->HasPendingEvents()) &&
           (!thumbnails || !thumbs || thumbs->GetBuildsPending() == 0) && m_encode &&
           m_encode->GetRunState() == CTabEncode::kIdle && m_encode->GetTransfer().GetState() == 0;
}

bool CWindow::RunToRest(const std::function<void()>& eachRound)
{
    return RunUntil([this] { return AtRest(); }, eachRound);
}

bool CWindow::RunToRestButThumbnails()
{
    return RunUntil([this] { return AtRest(false); }, {});
}

// The condition is tested after each full round, so at least one round runs even if it already
// held. Events raised while the bus settles keep AtRest false and are handled in the next round.
// The short sleep gives worker threads time, and the limit is checked only between rounds.
bool CWindow::RunUntil(const std::function<bool()>& done, const std::function<void()>& eachRound)
{
    const auto limit = Clock::now() + std::chrono::seconds(120);
    while (Clock::now() < limit) {
        wxTheApp->Yield(true);
        Settle(eachRound);
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

void CWindow::PrepareSamplePartition(VeskSim::SSimPartition& partition)
{
    partition.freeOnDelete = true;
    partition.flags[12] = 1; // it reports the checksums of its files
}

// The instrument is handed to prepare by reference, so changes made there are also in the returned
// value.
VeskSim::SInstrument CWindow::Plug(const VeskSim::SInstrumentSpec& spec, const Prepare& prepare)
{
    VeskSim::SInstrument instrument = VeskSim::AddInstrument(bus, spec);
    if (prepare)
        bus.WithDevice(instrument.path, [&](VeskSim::CSimDevice&) { prepare(instrument); });
    Settle();
    return instrument;
}

void CWindow::Settle(const std::function<void()>& beforeEachStep)
{
    FrameTest::SettleBus(bus, busTimers, beforeEachStep);
}

// The first match wins when names repeat. The index is a position in the manager's current list,
// so look it up again after partitions change.
std::int32_t CWindow::PartitionIndex(const wxString& name)
{
    Kestor::ProtocolManager::CManager* manager = m_frame->GetProtocolManager();
    if (!manager)
        return -1;
    for (std::uint32_t i = 0; i < manager->GetPartitionCount(); ++i)
        if (manager->GetPartition(i)->GetName() == name)
            return static_cast<std::int32_t>(i);
    return -1;
}

// The folder should hold no files beforehand: the first regular file found is returned, and
// directory order is unspecified. Empty bytes can also mean that there was no file manager, that
// the upload was refused or that the file itself is empty.
Bytes CWindow::Upload(std::int32_t partition, std::int32_t bank, std::int32_t location, const fs::path& into)
{
    Kestor::ProtocolManager::CManager* manager = m_frame->GetProtocolManager();
    Kestor::FileManager::CFileManager* files = manager ? manager->GetFileManager() : nullptr;
    if (!files)
        return {};
    fs::create_directories(into);
    if (files->Upload({Kestor::FileManager::SFileLocation(partition, bank, location)}, 0, Wx(into)) != 0)
        return {};
    RunToRest();
    for (const fs::directory_entry& entry : fs::directory_iterator(into))
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    return {};
}

} // namespace WindowRoad
