// Redraw of the equaliser page's frequency response, as a ratio of the
// 16.7 ms of one frame at 60 Hz (frame_ratio below 1: the redraw fits a
// frame). The focused stroke's chain holds every filter the page can switch
// on: the zone's low cut (twice), three bands and high cut (twice) and the
// instrument's low cut and two bands; the graph is 1000 by 300 pixels,
// drawn into a back buffer as its paint does, one point per pixel column.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/init.h>

#include "audio/audio_stroke.h"
#include "audio/vector_equalizer.h"
#include "demo_recordings.h"
#include "project/manager/project_manager.h"
#include "project/media_file.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/sync_scope.h"
#include "quiet_shell.h"
#include "wx_gui_bench_support.h"
#include "tab/tab_equalizer_graph.h"
#include "widgets/gui_style.h"

namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;
const wxSize kSize(1000, 300);

// The project manager takes a view by pointer. This one ignores each notification, so the edits
// made while the scene is set up trigger no page updates.
class CNoView : public Project::IView {
public:
    void OnSync(Project::CProject*, const Project::CSyncDescriptor&) override {}
    void OnProjectOpened(Project::CProject*) override {}
    void OnProjectClosed(Project::CProject*) override {}
};

// Holds the project, the stroke and the graph for the whole run. The manager receives raw pointers
// to the view, the ui and the settings, so these are declared before it and outlive it.
struct SScene {
    SScene()
    {
        VeskBench::StartGuiBench("bench_tab_equalizer");
        folder = VeskBench::MakeScratchFolder();
        settings = std::make_unique<VeskTest::CFolderSettings>(folder);
        manager = std::make_unique<CProjectManager>(&view, &ui, settings.get());
        Project::CProject& project = *manager->GetProject();
        const wxString file = folder + "/tone.wav";
        VeskTest::WriteDecayingTone(file, 0.5, 440.0, 0.2);
        auto media = std::make_unique<Project::CMediaFile>(file, 48000);
        media->SetId(project.NewMediaId());
        // The id is read from the object AdoptMedia returns, because the local pointer is empty
        // once it has been moved from.
        const int mediaId = project.AdoptMedia(std::move(media))->GetId();
        const int strokeId = project.CreateStroke(mediaId, 1.0f, 60, 0, -1, -1, -1, -1, false, -1, -1, true, false,
                                                  false);
        namespace ZP = Project::ZoneParam;
        namespace IP = Project::InstrumentParam;
        {
            // The inner block ends this scope before the stroke below is built, so the filter
            // edits are complete by then.
            Project::CSyncScope scope(&project);
            Project::CZone* zone = project.GetZoneOfStroke(strokeId);
            for (int id : {ZP::kEqLowCutEnable, ZP::kEqMidEnable0, ZP::kEqMidEnable1, ZP::kEqMidEnable2,
                           ZP::kEqHiCutEnable})
                project.SetZoneParam(zone, id, Project::ParamValue::Bool(true));
            project.SetZoneParam(zone, ZP::kEqMidGain0, Project::ParamValue::Double(9));
            project.SetZoneParam(zone, ZP::kEqMidGain1, Project::ParamValue::Double(-6));
            project.SetZoneParam(zone, ZP::kEqMidGain2, Project::ParamValue::Double(12));
            for (int id : {IP::kEqLowCutEnable, IP::kEqMidEnable0, IP::kEqMidEnable1})
                project.SetInstrumentParam(id, Project::ParamValue::Bool(true));
            project.SetInstrumentParam(IP::kEqMidGain0, Project::ParamValue::Double(4));
        }
        stroke = std::make_shared<VAudio::CAStroke>(project, *project.GetStroke(strokeId), "bench");
        // The frame only serves as the graph's parent. It is not shown here, since the benchmark
        // calls Draw directly instead of waiting for a paint event.
        frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, kSize + wxSize(20, 20));
        graph = new CEqResponseGraph;
        graph->Create(frame, wxID_ANY, wxDefaultPosition, kSize);
        graph->SetStroke(stroke);
    }
    ~SScene()
    {
        // Deleting the frame also deletes the graph, its child window, so the graph must not be
        // deleted separately. This comes first, while the stroke, the project and the shared style
        // still exist.
        delete frame;
        stroke.reset();
        manager.reset();
        wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE);
        CGuiStyle::Destroy();
    }

    wxString folder;
    CNoView view;
    VeskTest::CQuietUI ui;
    std::unique_ptr<VeskTest::CFolderSettings> settings;
    std::unique_ptr<CProjectManager> manager;
    std::shared_ptr<VAudio::CAStroke> stroke;
    wxFrame* frame = nullptr;
    CEqResponseGraph* graph = nullptr;
};

SScene& Scene()
{
    // Built on the first call and reused, so repeated runs of the benchmark function share one
    // project and one window.
    static SScene scene;
    return scene;
}

void BM_EqualizerResponseRedraw(benchmark::State& state)
{
    // Fetched before the loop, which keeps the setup out of the measured time.
    SScene& scene = Scene();
    wxBitmap buffer(kSize.x, kSize.y, 24);
    using Clock = std::chrono::steady_clock;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        // A bitmap can be selected into only one memory DC at a time. This one is released at the
        // end of each iteration, after the clock has been read, so selecting the bitmap is timed
        // but releasing it is not.
        wxMemoryDC dc(buffer);
        scene.graph->Draw(dc, kSize);
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    // The mean over the iterations. For example, 0.8 s over 100 redraws gives 0.008 s, reported as
    // 8 ms and a frame_ratio of 0.48.
    const double perRedraw = seconds / static_cast<double>(state.iterations());
    // Read from the graph's own chain, so a change in the number of filters shows up beside the
    // times it affects.
    state.counters["filters"] = static_cast<double>(scene.graph->GetChain()->GetCount());
    state.counters["ms"] = perRedraw * 1000;
    state.counters["frame_ratio"] = perRedraw / kFrameSeconds;
}
BENCHMARK(BM_EqualizerResponseRedraw)->Unit(benchmark::kMillisecond);

} // namespace
