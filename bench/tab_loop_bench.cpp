// The loop page in the view, in a 1024 by 720 frame, on two 20 s stereo
// 48 kHz samples with a long loop and the seam view on:
// 1. one step of the loop-length slider: the page's command, the project's
//    sync through the view to the page (every control, both graphs with
//    their layers), and what it left to paint painted;
// 2. the focus moved to the other sample (a new preview, every control and
//    both graphs again), and painted;
// 3. a repaint of the whole page.
// Each as median and worst of its runs, beside a 16.7 ms display frame.
// Needs a display (bench/run.sh starts it under xvfb-run when there is none).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <wx/slider.h>

#include "main/notebook.h"
#include "panel/graph/pnl_wave_graph.h"
#include "tab/tab_loop.h"
#include "view_scene.h"

namespace {

namespace fs = std::filesystem;
namespace SP = Project::StrokeParam;
using Clock = std::chrono::steady_clock;
constexpr double kFrameMs = 1000.0 / 60.0;
constexpr int kRuns = 40;

double Ms(Clock::time_point from)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

using VeskBench::PumpEvents;

// A long loop over the second quarter of a 20 s stereo 48 kHz decaying tone, on its own zone.
Project::CStroke* AddLooped(Project::CProject& p, const std::string& path, int key)
{
    constexpr int kRate = 48000;
    Project::CStroke* stroke = VeskBench::AddToneStroke(p, path, kRate, 20.0, key, 4.0);
    const double frames = stroke->GetParam(SP::kEnd).GetNumber();
    auto set = [stroke](int id, double v) {
        stroke->GetStoredParams().Set(
            id, Project::ParamValue(stroke->GetParamDescriptor(id).defaultValue.GetType(), v));
    };
    set(SP::kStartSecondary, 92);
    set(SP::kLoopStart, frames / 2);
    set(SP::kLoopLengthLong, frames / 4);
    set(SP::kLoopXFadeLengthLong, kRate / 20);
    set(SP::kLoopEnabled, 1);
    return stroke;
}

void Row(const char* what, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    const double median = ms[ms.size() / 2];
    std::printf("  %-52s median %7.2f ms (frame_ratio %.2f)   worst %7.2f ms (frame_ratio %.2f)\n", what,
                median, median / kFrameMs, ms.back(), ms.back() / kFrameMs);
}

// The whole page painted now.
void Paint(wxWindow* page)
{
    page->Refresh(false);
    page->Update();
}

} // namespace

int main(int argc, char** argv)
{
    VeskBench::CViewScene scene;
    if (!scene.Start(argc, argv, "vesk_tab_loop_bench")) {
        std::printf("bench_tab_loop: needs a display (start it under xvfb-run)\n");
        return 0;
    }
    const fs::path& folder = scene.folder;
    CView* view = scene.view;
    wxFrame* frame = scene.frame;
    Project::CProject& project = scene.Project();
    Project::CStroke* a = AddLooped(project, (folder / "a.wav").string(), 60);
    Project::CStroke* b = AddLooped(project, (folder / "b.wav").string(), 64);
    project.FocusStroke(a->GetGlobalId(), false);
    project.SetSystemParam(Project::SystemParam::kLoopTrim, Project::ParamValue::Bool(true));
    project.RefreshAll();
    PumpEvents();

    // The notebook in the simple page's place, on the loop page.
    view->SetExpertMode(true);
    if (wxWindow* simple = view->GetPage(CTabBase::kPageSimple))
        simple->Hide();
    view->GetNotebook()->Show();
    view->GetNotebook()->GetParent()->Show();
    view->GetNotebook()->SelectPageById(CTabBase::kPageLoop);
    frame->Show();
    frame->Layout();
    view->Layout();
    view->GetNotebook()->GetParent()->Layout();
    PumpEvents();
    auto* page = dynamic_cast<CTabLoop*>(view->GetPage(CTabBase::kPageLoop));
    auto* slider = dynamic_cast<wxSlider*>(page->FindWindow(XRCID("ID_STROKE_LOOP_LENGTH_SCROLL")));
    if (!page || !slider || !page->GetPreviewStroke()) {
        std::printf("bench_tab_loop: the loop page did not come up\n");
        return 1;
    }
    for (int i = 0; i < 40; ++i) { // media loaded, caches warm
        wxTheApp->Yield(true);
        PumpEvents();
    }
    Paint(page);
    const wxSize size = page->GetSize();
    std::printf(
        "bench_tab_loop: the loop page %dx%d, graphs %dx%d and %dx%d; a 16.7 ms display frame is the unit\n",
        size.x, size.y, page->GetGraph(0)->GetSize().x, page->GetGraph(0)->GetSize().y,
        page->GetGraph(1)->GetSize().x, page->GetGraph(1)->GetSize().y);

    std::vector<double> steps, focuses, repaints;
    for (int i = 0; i < kRuns; ++i) {
        const auto t0 = Clock::now();
        slider->SetValue(200 + (i % 2) * 10);
        wxScrollEvent scroll(wxEVT_SCROLL_THUMBTRACK, slider->GetId(), slider->GetValue());
        scroll.SetEventObject(slider);
        slider->GetEventHandler()->ProcessEvent(scroll);
        PumpEvents();
        page->Update(); // what the sync left to paint
        steps.push_back(Ms(t0));
    }
    for (int i = 0; i < kRuns; ++i) {
        const auto t0 = Clock::now();
        project.FocusStroke((i % 2 ? a : b)->GetGlobalId(), false);
        PumpEvents();
        page->Update();
        focuses.push_back(Ms(t0));
    }
    for (int i = 0; i < kRuns; ++i) {
        const auto t0 = Clock::now();
        Paint(page);
        repaints.push_back(Ms(t0));
    }
    Row("loop-length slider step (sync, both graphs, painted)", steps);
    Row("focus to the other sample (painted)", focuses);
    Row("repaint of the page", repaints);

    return 0;
}
