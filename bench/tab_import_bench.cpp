// The import page in the view (1024 by 720, expert mode), over a project of
// the largest size the import allows: 1472 audio files in the list, one of
// them a 60 s stereo 48 kHz recording cut into 92 samples on 92 keys. Timed,
// as ratios of a 16.7 ms display frame, each the median and the worst of 30:
// 1. opening the 92-sample file (the focus moves to it: the page reads it,
//    shows it in its graph with its samples as regions);
// 2. one of its samples changed (its end moved: the page's sync);
// 3. the list refilled with other ids and sorted by name, then repainted;
// 4. the graph repainted.
// Needs a display (bench/run.sh starts it under xvfb-run when there is none).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_wav.h"
#include "main/notebook.h"
#include "panel/audio_file_list.h"
#include "panel/graph/pnl_wave_graph.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/sync_scope.h"
#include "tab/tab_import.h"
#include "view_scene.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
void Pump()
{
    VeskBench::PumpEvents();
}
constexpr double kFrameMs = 1000.0 / 60.0;
constexpr int kRuns = 30;
constexpr int kFiles = 1472;
constexpr int kSamples = 92;
constexpr int kRate = 48000;

double Ms(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

void Row(const char* what, std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2], worst = times.back();
    std::printf("  %-52s median %7.2f ms (%.2f frames)   worst %7.2f ms (%.2f frames)\n", what, median,
                median / kFrameMs, worst, worst / kFrameMs);
}

// A stereo recording of a note on each of keys, one after the other.
void WriteNotes(const std::string& path, double seconds, int keys)
{
    const int frames = static_cast<int>(kRate * seconds);
    const int perNote = frames / keys;
    std::vector<float> s(2 * static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        const int note = std::min(i / perNote, keys - 1);
        const double t = double(i - note * perNote) / kRate;
        const double f = 440.0 * std::pow(2.0, (17 + note - 69) / 12.0);
        s[2 * static_cast<size_t>(i)] = s[2 * static_cast<size_t>(i) + 1] =
            static_cast<float>(0.5 * std::exp(-3 * t) * std::sin(2 * M_PI * f * t));
    }
    VeskBench::WriteFloatWav(path, kRate, s);
}

void Focus(Project::CProject& project, int mediaId)
{
    {
        Project::CSyncScope scope(&project);
        project.FocusMedia(mediaId);
    }
    Pump();
}

} // namespace

int main(int argc, char** argv)
{
    auto bench = std::make_unique<VeskBench::CViewScene>();
    if (!bench->Start(argc, argv, "vesk_tab_import_bench")) {
        std::printf("bench_tab_import: needs a display (start it under xvfb-run)\n");
        return 0;
    }
    Project::CProject& project = bench->Project();

    // The 92-sample recording, a short one-sample file to focus between the
    // openings, and the rest of the list (the files are not read).
    const fs::path notes = bench->folder / "notes.wav";
    WriteNotes(notes.string(), 60.0, kSamples);
    const int notesId = VeskBench::AddMedia(project, wxString::FromUTF8(notes.string()), kRate);
    const int perNote = 60 * kRate / kSamples;
    std::vector<Project::CStroke*> samples;
    for (int k = 0; k < kSamples; ++k)
        samples.push_back(VeskBench::AddStroke(project, notesId, 17 + k, k * perNote, (k + 1) * perNote));
    const fs::path other = bench->folder / "other.wav";
    WriteNotes(other.string(), 1.0, 1);
    const int otherId = VeskBench::AddMedia(project, wxString::FromUTF8(other.string()), kRate);
    for (int i = 2; i < kFiles; ++i)
        VeskBench::AddMedia(project, wxString::Format("%s/take %04d.wav", bench->folder.string(), (i * 7919) % 10000),
                            kRate);
    project.RefreshAll();
    Pump();

    bench->frame->Show();
    bench->view->SetExpertMode(true);
    bench->view->GetNotebook()->SelectPageById(CTabBase::kPageImport);
    for (int i = 0; i < 20; ++i) {
        wxTheApp->Yield(true);
        Pump();
    }
    auto* page = dynamic_cast<CTabImport*>(bench->view->GetPage(CTabBase::kPageImport));
    if (!page || !page->GetFileList() || !page->GetGraph()) {
        std::printf("bench_tab_import: no import page\n");
        return 1;
    }
    std::printf("bench_tab_import: %d files in the list, a 60 s stereo file cut into %d samples; "
                "a 16.7 ms display frame is the unit\n",
                project.GetMediaCount(), kSamples);

    // 1. Opening the 92-sample file.
    std::vector<double> open;
    for (int run = 0; run < kRuns; ++run) {
        Focus(project, otherId);
        const auto t0 = Clock::now();
        Focus(project, notesId);
        open.push_back(Ms(t0, Clock::now()));
    }
    Row("open the 92-sample file", open);

    // 2. One of its samples changed.
    std::vector<double> changed;
    Project::CStroke* sample = samples[kSamples / 2];
    const double end = sample->GetParam(Project::StrokeParam::kEnd).GetNumber();
    for (int run = 0; run < kRuns; ++run) {
        const auto t0 = Clock::now();
        {
            Project::CSyncScope scope(&project);
            project.SetStrokeParamAs(sample, Project::StrokeParam::kEnd,
                                     Project::ParamValue::Double(end - 100 * (run % 2)), 0);
        }
        Pump();
        changed.push_back(Ms(t0, Clock::now()));
    }
    Row("one sample changed", changed);

    // 3. The list refilled with other ids, sorted by name, repainted.
    CAudioFileList& list = *page->GetFileList();
    std::vector<int> ids = list.GetMediaIds();
    std::vector<double> refill;
    for (int run = 0; run < kRuns; ++run) {
        std::rotate(ids.begin(), ids.begin() + 1 + run, ids.end());
        const auto t0 = Clock::now();
        list.SetItems(ids);
        list.SortBy(0, run % 2);
        list.Refresh();
        list.Update();
        refill.push_back(Ms(t0, Clock::now()));
    }
    Row("list of 1472 files: new ids, sort by name, repaint", refill);

    // 4. The graph repainted.
    CPnlWaveGraph& graph = *page->GetGraph();
    std::vector<double> repaint;
    for (int run = 0; run < kRuns; ++run) {
        const auto t0 = Clock::now();
        graph.Refresh();
        graph.Update();
        repaint.push_back(Ms(t0, Clock::now()));
    }
    Row("graph repaint (the file with its 92 regions)", repaint);

    bench.reset();
    return 0;
}
