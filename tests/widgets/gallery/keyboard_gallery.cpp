/*
 * Builds a page of keyboard panels over a small project made from generated tones. The gallery's
 * constructor loads the layout, then creates the project manager, the engine and the project's
 * zones and notes. Build makes the panels, hands them to the shared view and then refreshes
 * everything so that they fill. A sync reaches CGalleryView, which passes it to the engine first
 * and to the panels after. On destruction the panels are detached before the engine and the
 * manager go.
 */
#include "keyboard_gallery.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include <wx/filesys.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include "app.h"
#include "import/import_commands.h"
#include "keyboard/engine.h"
#include "keyboard/map_view.h"
#include "keyboard/note_attr_graph.h"
#include "keyboard/pnl_keyboard.h"
#include "keyboard/top_panel.h"
#include "layouts.h"
#include "project/manager/project_manager.h"
#include "project/manager/shell_hooks.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/sync_scope.h"
#include "demo_recordings.h"
#include "quiet_shell.h"
#include "widgets/gui_style.h"

namespace {

// The view's part: the engine and the panels follow every sync.
class CGalleryView : public wxEvtHandler, public Project::IView {
public:
    // Until Build has run there are no followers, map or graph, so syncs raised while the
    // constructor fills the project reach the engine alone.
    void OnSync(Project::CProject* project, const Project::CSyncDescriptor& d) override
    {
        // The engine is created after the manager, so a sync raised during the manager's
        // construction can find none. It goes first so that a panel asking it during its own
        // OnSync finds it up to date.
        if (Kbd::CEngine* engine = Kbd::CEngine::Get())
            engine->OnSync(project, d);
        for (Project::IView* follower : followers)
            follower->OnSync(project, d);
        if (map)
            map->UpdatePeakLevel();
        if (graph)
            graph->Refresh();
    }
    void OnProjectOpened(Project::CProject*) override {}
    void OnProjectClosed(Project::CProject*) override {}
    // Borrowed pointers, as are the two below: the panels belong to the page's window tree, so no
    // sync may run between the page's destruction and the clearing of these.
    std::vector<Project::IView*> followers;
    CPnlMapView* map = nullptr;
    CPnlNoteAttrGraph* graph = nullptr;
};

} // namespace

void EnsureTopPanelLayout()
{
    static bool done = false;
    if (done)
        return;
    // Set before the work, so a load that fails below is not tried again by a later call.
    done = true;
    wxXmlResource::Get()->InitAllHandlers();
    if (!wxImage::FindHandler(wxBITMAP_TYPE_XPM))
        wxImage::AddHandler(new wxXPMHandler);
    CApp::AddProgramLayoutHandlers();
    if (const Layouts::SCompiledSet* set = Layouts::FindCompiledSet("resVSTopPanel")) {
        wxFileSystem fs;
        // Opening the document under its memory name is a probe: load() runs only when nothing is
        // found there, so a set that is already loaded is not loaded twice.
        std::unique_ptr<wxFSFile> loaded(fs.OpenFile("memory:" + Layouts::MemoryName(set->name, set->document)));
        if (!loaded)
            set->load();
    }
}

struct CKeyboardGallery::SState {
    explicit SState(const wxString& folder) : settings(folder) {}
    VeskTest::CQuietUI ui;
    VeskTest::CFolderSettings settings;
    CGalleryView view;
    // Declared last so that it is built last and destroyed first, since it is given pointers to
    // the three members above.
    std::unique_ptr<CProjectManager> manager;
};

CKeyboardGallery::CKeyboardGallery(const wxString& folder) : m_state(std::make_unique<SState>(folder))
{
    using namespace Project;
    EnsureTopPanelLayout();
    m_state->manager = std::make_unique<CProjectManager>(&m_state->view, &m_state->ui, &m_state->settings);
    Kbd::CEngine::Create(&m_state->view);
    CProject& project = *m_state->manager->GetProject();
    // Zones across the keyboard, louder and softer recordings, three layers on C4.
    const struct {
        int key;
        double peak;
    } takes[] = {{36, 0.35}, {43, 0.5}, {48, 0.7}, {55, 0.45}, {60, 0.9}, {60, 0.6}, {60, 0.3}, {67, 0.55},
                 {72, 0.4},  {79, 0.25}, {84, 0.5}};
    int n = 0;
    for (const auto& take : takes) {
        const wxString file = folder + wxFILE_SEP_PATH + wxString::Format("take%02d.wav", n++);
        // Equal temperament with key 69 at 440 Hz: key 60 gives 440 * 2^(-9/12), about 261.6 Hz,
        // and key 84 gives about 1046.5 Hz.
        VeskTest::WriteDecayingTone(file, take.peak, 440.0 * std::pow(2.0, (take.key - 69) / 12.0), 1.0);
        AddFilesAtKey(project, take.key, wxArrayString(1, &file), false, ImportSettings(), nullptr);
    }
    {
        CSyncScope scope(&project);
        // Key 84 has a single take, so the lookup by root key has one zone to find; on key 60 it
        // would have three.
        project.SetZoneParam(project.GetZoneByRootKey(84), ZoneParam::kIsEnabled, ParamValue::Bool(false));
        // The gain is a linear factor, 10^(dB/20): 4.5 dB becomes about 1.68, and the -3 dB below
        // about 0.71.
        project.SetNoteParam(62, NoteParam::kGain, ParamValue::Double(std::pow(10.0, 4.5 / 20)));
        project.SetNoteParam(63, NoteParam::kGain, ParamValue::Double(std::pow(10.0, 4.5 / 20)));
        project.SetNoteParam(40, NoteParam::kGain, ParamValue::Double(std::pow(10.0, -3.0 / 20)));
        project.FocusKey(60, false);
    }
}

CKeyboardGallery::~CKeyboardGallery()
{
    // The page may already be gone, so the pointers are dropped before the teardown below can
    // raise a sync.
    m_state->view.followers.clear();
    m_state->view.map = nullptr;
    m_state->view.graph = nullptr;
    Kbd::CEngine::Destroy();
    m_state->manager.reset();
}

SKeyboardGalleryPage CKeyboardGallery::Build(wxWindow* parent)
{
    SKeyboardGalleryPage result;
    auto* page = new wxPanel(parent, wxID_ANY);
    page->SetBackgroundColour(CGuiStyle::GetColour(4));
    result.page = page;
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto caption = [&](const wxString& text) {
        auto* label = new wxStaticText(page, wxID_ANY, text);
        label->SetForegroundColour(CGuiStyle::GetColour(53));
        column->Add(label, 0, wxLEFT | wxTOP, 8);
    };

    caption("CTopPanel");
    auto* top = new CTopPanel;
    top->Create(page, wxID_ANY, wxDefaultPosition, wxSize(1180, -1));
    column->Add(top, 0, wxGROW | wxALL, 4);
    result.panels.push_back({"top_panel", top});

    caption("CPnlMapView");
    auto* map = new CPnlMapView;
    map->Create(page, wxID_ANY, wxDefaultPosition, wxSize(828, 50));
    // The map and the graph both line up with the top panel's keyboard, so the top panel must be
    // created before them.
    map->SetKeyboard(top->GetKeyboard());
    column->Add(map, 0, wxALL, 4);
    result.panels.push_back({"map_view", map});

    caption("CPnlNoteAttrGraph");
    auto* graph = new CPnlNoteAttrGraph;
    graph->Create(page, wxID_ANY, wxDefaultPosition, wxSize(828, 50), wxNO_BORDER | wxTAB_TRAVERSAL);
    graph->Setup(0, top->GetKeyboard());
    column->Add(graph, 0, wxALL, 4);
    result.panels.push_back({"note_graph", graph});

    caption("CTopPanel as the simple page shows it");
    auto* bare = new CTopPanel;
    bare->Create(page, wxID_ANY, wxDefaultPosition, wxSize(1180, -1));
    for (int section : {CTopPanel::kFocus, CTopPanel::kInstrument, CTopPanel::kPlayer})
        bare->ShowSection(section, false);
    bare->SetBackgroundColour(CGuiStyle::GetColour(7));
    column->Add(bare, 0, wxGROW | wxALL, 4);
    result.panels.push_back({"top_panel_bare", bare});

    page->SetSizerAndFit(column);
    for (CTopPanel* panel : {top, bare}) {
        // Read once, before the first pass, so both passes fit the keyboard to the same size. The
        // sizes come from the sizer's layout, which must therefore run first.
        const wxSize size = panel->GetSize();
        for (int i = 0; i < 2; ++i)
            panel->FitKeyboard(size.x, size.y);
    }
    page->Fit();

    // Assigned, not appended: after another Build, syncs go to the newest page's panels only. This
    // must precede the edits below, or the panels would miss them.
    m_state->view.followers = {top, bare};
    m_state->view.map = map;
    m_state->view.graph = graph;
    // Everything counts as changed once, then a key plays and one sounds on the instrument.
    Project::CProject& project = *m_state->manager->GetProject();
    project.SetSystemParam(Project::SystemParam::kVsmpSize, Project::ParamValue::UInt32(734 * 1024));
    project.RefreshAll();
    // The two states go to different keys so that both can be seen in one picture.
    Kbd::CEngine::Get()->SetKeyPlaying(60, true);
    Kbd::CEngine::Get()->SetKeyNoteOn(67, true);
    return result;
}
