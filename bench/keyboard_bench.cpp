// Redraw of the drawn keyboard and of the map view, and the hit testing of a
// mouse move over the keyboard panel, as ratios of the 16.7 ms of one frame
// at 60 Hz (frame_ratio below 1: the work fits a frame). The project: 88
// zones on the 88 keys A0..C8, each with two recorded strokes of its own,
// the zone of C4 focused with its sample blocks shown. The keyboard is 1180
// pixels wide (white keys 20 pixels), drawn anti-aliased into its back
// buffer as the panel does; the map view is drawn as its paint does.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include <wx/app.h>
#include <wx/dcgraph.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/init.h>

#include "audio/stroke_cache.h"
#include "demo_recordings.h"
#include "import/import_commands.h"
#include "keyboard/engine.h"
#include "keyboard/map_view.h"
#include "keyboard/pnl_keyboard.h"
#include "project/manager/project_manager.h"
#include "project/project.h"
#include "quiet_shell.h"
#include "wx_gui_bench_support.h"
#include "widgets/gui_style.h"

namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;
constexpr int kWidth = 1180;

class CBenchView : public Project::IView {
public:
    void OnSync(Project::CProject* project, const Project::CSyncDescriptor& d) override
    {
        if (Kbd::CEngine* engine = Kbd::CEngine::Get())
            engine->OnSync(project, d);
    }
    void OnProjectOpened(Project::CProject*) override {}
    void OnProjectClosed(Project::CProject*) override {}
};

struct SScene {
    SScene()
    {
        VeskBench::StartGuiBench("bench_keyboard");
        folder = VeskBench::MakeScratchFolder();
        settings = std::make_unique<VeskTest::CFolderSettings>(folder);
        manager = std::make_unique<CProjectManager>(&view, &ui, settings.get());
        cache = std::make_unique<VAudio::CStrokeCache>();
        Kbd::CEngine::Create(nullptr);
        Project::CProject& project = *manager->GetProject();
        for (int key = 21; key <= 108; ++key) {
            wxArrayString files;
            for (int take = 0; take < 2; ++take) {
                const wxString file = folder + wxString::Format("/key%d_%d.wav", key, take);
                VeskTest::WriteDecayingTone(file, 0.2 + 0.007 * (key - 21) - 0.1 * take,
                                            440.0 * std::pow(2.0, (key - 69) / 12.0), 0.1);
                files.Add(file);
            }
            AddFilesAtKey(project, key, files, false, ImportSettings(), nullptr);
        }
        project.FocusKey(60, false);
        wxTheApp->ProcessPendingEvents();
        // The 88-key keyboard, on an engine of its own range.
        keys88 = Kbd::CEngine::CreateDetached(21, 108);
        keys88->Rebuild(project);
        base88 = std::make_unique<Kbd::CKeyboardPanelBase>(keys88.get());
        Fit(*base88);
        // The program's keyboard panel and the map view under it.
        frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(kWidth + 20, 800));
        wxTheApp->SetTopWindow(frame);
        panel = new CPnlKeyboard;
        panel->Create(frame, wxID_ANY, wxPoint(0, 0), wxSize(kWidth, 140));
        Fit(*panel);
        map = new CPnlMapView;
        map->Create(frame, wxID_ANY, wxPoint(0, 150), wxSize(kWidth, 50));
        map->SetKeyboard(panel);
        map->UpdatePeakLevel();
        Kbd::CEngine::Get()->Rebuild(project);
    }
    ~SScene()
    {
        delete frame;
        wxTheApp->ProcessPendingEvents();
        base88.reset();
        keys88.reset();
        Kbd::CEngine::Destroy();
        cache.reset();
        manager.reset();
        wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE);
        CGuiStyle::Destroy();
    }
    static void Fit(Kbd::CKeyboardPanelBase& keyboard)
    {
        Kbd::SKeyMetrics metrics;
        wxSize size;
        for (int i = 0; i < 2; ++i)
            if (keyboard.FitMetrics(kWidth, 140, metrics, size))
                keyboard.SetMetrics(metrics);
    }

    wxString folder;
    CBenchView view;
    VeskTest::CQuietUI ui;
    std::unique_ptr<VeskTest::CFolderSettings> settings;
    std::unique_ptr<CProjectManager> manager;
    std::unique_ptr<VAudio::CStrokeCache> cache;
    std::unique_ptr<Kbd::CEngine> keys88;
    std::unique_ptr<Kbd::CKeyboardPanelBase> base88;
    wxFrame* frame = nullptr;
    CPnlKeyboard* panel = nullptr;
    CPnlMapView* map = nullptr;
};

SScene& Scene()
{
    static SScene scene;
    return scene;
}

// Runs the step once per iteration and reports its share of a frame.
template <class F> void PerFrame(benchmark::State& state, F step)
{
    using Clock = std::chrono::steady_clock;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        step();
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    const double perStep = seconds / static_cast<double>(state.iterations());
    state.counters["ms"] = perStep * 1000;
    state.counters["frame_ratio"] = perStep / kFrameSeconds;
}

void BM_KeyboardRedraw88Keys88Zones(benchmark::State& state)
{
    SScene& scene = Scene();
    const Kbd::SKeyMetrics& m = scene.base88->GetGeometry().GetMetrics();
    const int height = m.headerHeight + m.zoneBandHeight + m.whiteKeyHeight;
    wxBitmap buffer;
    buffer.CreateWithDIPSize(wxSize(kWidth, height), 1.0);
    PerFrame(state, [&] {
        wxMemoryDC memory(buffer);
        wxGCDC dc(memory);
        scene.base88->Paint(dc, kWidth, height);
    });
}
BENCHMARK(BM_KeyboardRedraw88Keys88Zones)->Unit(benchmark::kMillisecond);

void BM_MapViewRedraw88Zones(benchmark::State& state)
{
    SScene& scene = Scene();
    wxBitmap buffer(kWidth, 50, 24);
    PerFrame(state, [&] {
        wxMemoryDC dc(buffer);
        scene.map->Draw(dc, kWidth, 50);
    });
}
BENCHMARK(BM_MapViewRedraw88Zones)->Unit(benchmark::kMillisecond);

// One mouse move over the keyboard panel: what lies under the mouse, the
// target for it and its feedback, moving along a row through keys, root
// keys and the zone band.
void BM_MouseMoveHitTest(benchmark::State& state)
{
    SScene& scene = Scene();
    const Kbd::SKeyMetrics& m = scene.panel->GetGeometry().GetMetrics();
    const int rows[] = {m.headerHeight + m.zoneBandHeight / 2,
                        m.headerHeight + m.zoneBandHeight + m.blackKeyHeight / 2,
                        m.headerHeight + m.zoneBandHeight + m.whiteKeyHeight * 3 / 4};
    int step = 0;
    PerFrame(state, [&] {
        wxMouseEvent move(wxEVT_MOTION);
        move.SetPosition(wxPoint((step * 7) % kWidth, rows[(step / 97) % 3]));
        move.SetEventObject(scene.panel);
        scene.panel->GetEventHandler()->ProcessEvent(move);
        ++step;
    });
}
BENCHMARK(BM_MouseMoveHitTest)->Unit(benchmark::kMicrosecond);

} // namespace
