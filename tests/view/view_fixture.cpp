/*
 * Builds a CView on a host, settings, timers and a sound card that the test controls, and takes it
 * all down again. SetUp goes from settings, timer factory and card to the caches and singletons,
 * and then to frame, view and project manager, because the manager is handed pointers to the view,
 * the settings and the cache hooks. Much of this is state of the whole process, so a step added to
 * SetUp usually needs its counterpart in TearDown. The helpers add strokes, run audio through the
 * card and catch the zone menu.
 */
#include "view_fixture.h"

#include <wx/image.h>
#include <wx/log.h>
#include <wx/memconf.h>
#include <wx/xrc/xmlres.h>

#include "app.h"
#include "audio/audio_cache_hooks.h"
#include "audio/audio_handler.h"
#include "audio/media_buffer.h"
#include "audio/player_stroke.h"
#include "audio/stroke_cache.h"
#include "audio/thumb_file_list.h"
#include "audio/tick_timer.h"
#include "audio_fixture.h"
#include "framework/progress.h"
#include "kestor/audio/audio_system.h"
#include "kestor/product/limits.h"
#include "kestor/product/product_registry.h"
#include "kestor/ui/widgets.h"
#include "project/manager/project_manager.h"
#include "project/manager/sample_warnings.h"
#include "project/manager/undo_history.h"
#include "project/manager/zone_clipboard.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/system_state.h"

namespace ViewTest {

void CTestHost::EnableMenuItem(const wxString&, const wxString& item, bool enable)
{
    menuItems.emplace_back(item, enable);
}

int CTestHost::Ask(const wxString& caption, const wxString& text, long style)
{
    // Noted before an answer is looked up, so an unanswered question shows too. Answers are used
    // from the front: with only wxYES in the list, the first question gets wxYES and the next
    // wxNO.
    questions.push_back({caption, text, style});
    if (answers.empty())
        return wxNO;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
}

void CTestHost::ShowMessage(const wxString& caption, const wxString& text, long style)
{
    messages.push_back({caption, text, style});
}

std::unique_ptr<Kestor::ITimer> CTestHost::MakeTimer(std::function<void()> expired)
{
    return timers.Factory()(std::move(expired));
}

void CTestHost::AdjustAudioHooks(VAudio::SAudioHandlerHooks& hooks)
{
    // The stroke player's waits for its stop fade pump the card, as the
    // audio thread would run meanwhile.
    hooks.makeStrokePlayer = [this](Kestor::Audio::CStreamBase* stream, VAudio::IPlayClient* client) {
        auto player = std::make_unique<VAudio::CPlayerStroke>(stream, client);
        // A wait becomes audio: 10 ms pumps 10 * 48 = 480 frames. The backend is looked up at the
        // time of the wait, and without one the wait does nothing.
        player->SetSleeper([this](int ms) {
            if (backend)
                backend->Pump(static_cast<unsigned long>(ms * kFramesPerMs));
        });
        // A raw pointer for the tests to look at; the unique_ptr returned below is the owner, so
        // an entry is valid only while that owner keeps the player.
        players.push_back(player.get());
        return std::unique_ptr<VAudio::IPlayer>(std::move(player));
    };
    hooks.config = wxConfigBase::Get();
}

// m_scratch is declared before m_home, so its folder is ready when m_home takes the path.
CViewTest::CViewTest() : m_home(m_scratch.Path(), new wxMemoryConfig) {}

CViewTest::~CViewTest() = default;

void CViewTest::SetUp()
{
    VAudio::ClearMediaBuffers();
    std::filesystem::create_directories(m_scratch / "projects");
    std::filesystem::create_directories(m_scratch / "work");
    m_settings = std::make_unique<CAppSettings>(wxConfigBase::Get());
    m_settings->SetProjectFileDir(wxString::FromUTF8((m_scratch / "projects").string()));
    m_settings->SetMediaFilesDir(wxString::FromUTF8((m_scratch / "projects").string()));
    m_host.settings = m_settings.get();
    m_host.workFolder = wxString::FromUTF8((m_scratch / "work").string());
    m_host.backend = &m_backend;
    m_projectSettings = std::make_unique<CTestProjectSettings>(*m_settings, wxString());

    // Set before the caches and the view are made, so that timers they get from the factory are
    // run by the test.
    VAudio::SetTimerFactory(m_engineTimers.Factory());
    m_use = std::make_unique<Kestor::Audio::CScopedAudioBackend>(m_backend);
    Progress::CProgress::Create();
    Kestor::Product::CLimits::Create();
    m_cache = std::make_unique<VAudio::CStrokeCache>(m_engineTimers.Factory());
    m_thumbs = std::make_unique<VAudio::CThumbFileList>();
    m_caches = std::make_unique<VAudio::CAudioCacheHooks>();
    // The pointers are not kept here: TearDown ends these three through the static Destroy of
    // their classes.
    new CUndoHistory;
    new CSampleWarnings;
    new CZoneClipboard;

    // The run-time state is the process's: back to what a start gives, with
    // the simple page current.
    Project::CSystem& system = Project::CSystem::Instance();
    system.SetParam(Project::SystemParam::kTabFocus, Project::ParamValue::Int32(CTabBase::kPageSimple));
    system.SetParam(Project::SystemParam::kAutoFocus, Project::ParamValue::Bool(false));
    system.SetParam(Project::SystemParam::kDownload, Project::ParamValue::Bool(false));
    system.SetParam(Project::SystemParam::kVolume, Project::ParamValue::Float(0.75f));

    m_frame = new wxFrame(nullptr, wxID_ANY, "view", wxDefaultPosition, wxSize(1024, 720));
    m_view = new CView(&m_host);
    m_view->Create(m_frame);
    // The view fills the frame, as the program's frame lays out its view
    // before anyone can switch to the pages.
    m_frame->SendSizeEvent();
    m_manager = std::make_unique<CProjectManager>(m_view, &m_ui, m_projectSettings.get(), m_caches.get());
    m_view->SetExpertMode(false);
    // Read only here, so a test that opens the card itself has to clear the flag before this SetUp
    // runs.
    if (m_openAudio)
        m_view->InitAfterCreate(false);
    Pump();
}

void CViewTest::TearDown()
{
    // Events still queued are handled while the manager and the view exist.
    Pump();
    // The manager goes first, as it was given raw pointers to the view, the settings and the cache
    // hooks.
    m_manager.reset();
    if (m_frame)
        m_frame->Destroy();
    m_frame = nullptr;
    m_view = nullptr;
    Pump();
    wxTheApp->ProcessIdle(); // deletes the frame
    CUndoHistory::Destroy();
    CSampleWarnings::Destroy();
    CZoneClipboard::Destroy();
    Kestor::Product::CLimits::Destroy();
    m_caches.reset();
    m_cache.reset();
    m_thumbs.reset();
    // Ends the use of the card only after the view and the caches are gone.
    m_use.reset();
    VAudio::SetTimerFactory(nullptr);
    Kestor::Product::CProductRegistry::Get().Reset();
    VAudio::ClearMediaBuffers();
}

Project::CProject& CViewTest::Project()
{
    return *m_manager->GetProject();
}

Project::CStroke* CViewTest::AddStroke(const std::string& name, int rate, int channels,
                                       const std::vector<float>& samples, int rootKey)
{
    const std::string path = File(name);
    AudioTest::WriteWav(path, rate, channels, samples);
    // Samples are counted over all channels: 44100 values in 2 channels are 22050 frames. channels
    // must not be 0.
    const int frames = static_cast<int>(samples.size() / channels);
    Project::CProject& p = Project();
    const int mediaId = AudioTest::CProjectBuilder::AddMediaTo(p, path, rate);
    Project::CStroke* stroke =
        AudioTest::CProjectBuilder::AddStrokeTo(p, mediaId, rootKey, 0, frames, 0, frames);
    // The new stroke takes the focus, so after several calls the last one added is the focused
    // stroke.
    p.FocusStroke(stroke->GetGlobalId(), false);
    p.RefreshAll();
    Pump();
    return stroke;
}

std::vector<int16_t> CViewTest::PumpAudio(int buffers, int frames)
{
    // The card's output keeps growing, so the old size marks where the samples of this call begin.
    const size_t before = m_backend.Output16().size();
    for (int i = 0; i < buffers; ++i)
        EXPECT_TRUE(m_backend.Pump(static_cast<unsigned long>(frames)));
    const std::vector<int16_t> all = m_backend.Output16();
    return std::vector<int16_t>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
}

VAudio::CPlayerStroke* CViewTest::Player()
{
    VAudio::CAudioHandler* handler = m_view->GetAudioHandler();
    // Also null when the handler's player is of another class.
    return handler ? dynamic_cast<VAudio::CPlayerStroke*>(handler->GetPlayer(1)) : nullptr;
}

wxMenu* CViewTest::ZoneMenu(int area, int key)
{
    std::vector<const wxMenu*> shown;
    Kestor::Widget::SetPopupMenuHook([&](wxWindow& window, wxMenu& menu) {
        EXPECT_EQ(&window, m_view);
        shown.push_back(&menu);
    });
    m_view->ShowZoneMenu(area, key);
    // The hook refers to the local list above, so it must be removed before this function returns.
    Kestor::Widget::SetPopupMenuHook(nullptr);
    // The view keeps the menu it showed.
    wxMenu* menu = m_view->GetZoneMenu();
    // Exactly one popup is expected when the view has a menu, and none when it has not.
    EXPECT_EQ(shown, menu ? std::vector<const wxMenu*>{menu} : std::vector<const wxMenu*>{});
    return menu;
}

} // namespace ViewTest
