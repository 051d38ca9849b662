// The wave graph drawing a ten-minute stereo 48 kHz stroke into a plot of
// 1920 x 400 pixels, as the pages show it: the whole stroke, one frame per
// pixel, and scrolling by a hundredth of the view per step (the scroll bar's
// line step) at 10 s and at 1:1. Each draw is what a repaint after the
// change costs: the curves computed for the new range (where it changed) and
// the full picture painted into the plot's bitmaps. The times are printed
// beside the 16.7 ms of one frame at 60 Hz; the goal is a quarter of it.
// The source is the stroke's thumbnail over its handle (the graph never reads
// audio files itself), and for comparison the media file's thumbnail.
// Needs a display: bench/run.sh starts it under xvfb-run when there is none.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>

#include "audio/audio_stroke.h"
#include "audio/thumbnails.h"
#include "bench_timing.h"
#include "bench_wav.h"
#include "panel/graph/pnl_wave_plot.h"
#include "project/media_file.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/zone.h"
#include "widgets/gui_style.h"

namespace {

constexpr int kRate = 48000;
constexpr int kFrames = kRate * 600;
constexpr int kWidth = 1920;
constexpr int kHeight = 400;
constexpr double kFrameBudgetMs = 1000.0 / 60.0;

// Ten minutes of plucked notes, one every 1.5 s, slightly different left and right.
void WriteRecording(const std::string& path)
{
    std::vector<float> s(2 * static_cast<size_t>(kFrames));
    for (int i = 0; i < kFrames; ++i) {
        const double t = static_cast<double>(i % (kRate * 3 / 2)) / kRate;
        const double note = 110.0 * std::pow(2.0, (i / (kRate * 3 / 2)) % 24 / 12.0);
        const double v = std::exp(-t * 2.5) * std::sin(6.283185307179586 * note * t);
        s[2 * static_cast<size_t>(i)] = static_cast<float>(0.7 * v);
        s[2 * static_cast<size_t>(i) + 1] = static_cast<float>(0.6 * v * (1.0 - 0.2 * t));
    }
    VeskBench::WriteFloatWav(path, kRate, s);
}

std::unique_ptr<Project::CProject> OneStroke(const std::string& path)
{
    using namespace Project;
    auto project = std::make_unique<CProject>(wxString("graph-bench.vsmpproj"));
    CMediaFile* media = project->AdoptMedia(std::make_unique<CMediaFile>(wxString::FromUTF8(path), kRate));
    media->SetId(project->NewMediaId());
    CZone* zone = project->AdoptZone(std::make_unique<CZone>(60));
    zone->SetId(project->NewZoneId());
    CStroke* stroke = zone->AdoptStroke(std::make_unique<CStroke>(project->NewStrokeId()));
    stroke->StoreParam(StrokeParam::kFileID, ParamValue::Int32(media->GetId()));
    stroke->StoreParam(StrokeParam::kBegin, ParamValue::Double(0));
    stroke->StoreParam(StrokeParam::kStart, ParamValue::Double(0));
    stroke->StoreParam(StrokeParam::kEnd, ParamValue::Double(kFrames));
    stroke->StoreParam(StrokeParam::kStop, ParamValue::Double(kFrames - 1000));
    return project;
}

struct SRow {
    const char* what;
    double ms;
};

void Print(const char* source, const std::vector<SRow>& rows)
{
    std::printf("%s\n", source);
    std::printf("  %-44s %10s %12s\n", "draw", "ms", "of 16.7 ms");
    for (const SRow& r : rows)
        std::printf("  %-44s %10.3f %11.3f%s\n", r.what, r.ms, r.ms / kFrameBudgetMs,
                    r.ms / kFrameBudgetMs <= 0.25 ? "" : "  (over a quarter)");
}

// Milliseconds per draw of a sequence of views (each a new range, then a full paint).
double Scrolling(CPnlWavePlot& plot, int first, int width)
{
    int start = first;
    const int step = std::max(1, width / 100);
    return 1000.0 * BenchTiming::SecondsPerRun(
                        [&] {
                            start += step;
                            if (start + width > kFrames)
                                start = first;
                            plot.SetXRange(start, start + width);
                            plot.Render();
                        },
                        0.5, 20);
}

std::vector<SRow> Measure(CPnlWavePlot& plot)
{
    std::vector<SRow> rows;
    plot.SetXRange(0, kFrames);
    plot.Render();
    rows.push_back({"whole stroke, repaint", 1000.0 * BenchTiming::SecondsPerRun([&] { plot.Render(); }, 0.5, 20)});
    int flip = 0;
    rows.push_back({"whole stroke, new range", 1000.0 * BenchTiming::SecondsPerRun(
                                                           [&] {
                                                               flip ^= 1;
                                                               plot.SetXRange(flip, kFrames + flip);
                                                               plot.Render();
                                                           },
                                                           0.5, 20)});
    const int middle = kFrames / 2;
    plot.SetXRange(middle, middle + kWidth);
    plot.Render();
    rows.push_back({"1:1, repaint", 1000.0 * BenchTiming::SecondsPerRun([&] { plot.Render(); }, 0.5, 20)});
    rows.push_back({"1:1, new range", 1000.0 * BenchTiming::SecondsPerRun(
                                                  [&] {
                                                      flip ^= 1;
                                                      plot.SetXRange(middle + flip, middle + kWidth + flip);
                                                      plot.Render();
                                                  },
                                                  0.5, 20)});
    rows.push_back({"scrolling 10 s views, 1/100 per step", Scrolling(plot, kFrames / 4, 10 * kRate)});
    rows.push_back({"scrolling 1:1, 1/100 per step", Scrolling(plot, kFrames / 4, kWidth)});
    return rows;
}

void SetUpPlot(CPnlWavePlot& plot, std::shared_ptr<VAudio::CAData> source)
{
    plot.Clear();
    plot.SetYRange(-1.05f, 1.05f);
    plot.SetXRange(0, kFrames);
    plot.AddCurve(std::move(source), SPlotCurveSpec());
    plot.AddMarker(Plot::MARKER_START_STOP, kRate, kFrames - kRate);
    plot.AddMarker(Plot::MARKER_LOOP_STOP, kFrames / 2, kFrames - kRate);
    plot.AddMarker(Plot::MARKER_FADE_OUT, kFrames - 10 * kRate, kFrames - kRate);
}

} // namespace

int main(int argc, char** argv)
{
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv)) {
        std::printf("bench_graph: needs a display (start it under xvfb-run)\n");
        return 0;
    }
    SetAppContentScaleFactor(1.0);
    (new CGuiStyle)->Init();
    const std::string path = (std::filesystem::temp_directory_path() / "vesk_graph_bench.wav").string();
    WriteRecording(path);
    auto project = OneStroke(path);
    const Project::CStroke* stroke = project->GetZones().front()->GetStrokes().front().get();

    auto* frame = new wxFrame(nullptr, wxID_ANY, "graph bench", wxDefaultPosition, wxSize(kWidth + 100, kHeight + 100));
    auto* plot = new CPnlWavePlot(frame, 0, wxPoint(0, 0), wxSize(kWidth, kHeight));
    frame->Show();
    plot->SetClientSize(kWidth, kHeight);
    plot->HandleSize(plot->GetClientSize());

    // The stroke's thumbnail, over a handle that renders what it is asked
    // and keeps nothing (the stroke cache's handles keep their caches).
    double buildSeconds = 0;
    std::shared_ptr<VAudio::CAThumbStroke> strokeThumb;
    buildSeconds = BenchTiming::SecondsPerRun(
        [&] {
            auto handle = std::make_shared<VAudio::CAStroke>(*project, *stroke, "graph bench");
            handle->DisableCaching();
            strokeThumb = std::make_shared<VAudio::CAThumbStroke>(handle, VAudio::kRawSourceSettings, 0.0);
        },
        0.0, 1);
    std::printf("10 min stereo 48 kHz stroke into a %d x %d plot (thumbnail of %u points built in %.0f ms, once)\n",
                kWidth, kHeight, strokeThumb->GetPointCount(), 1000.0 * buildSeconds);
    SetUpPlot(*plot, strokeThumb);
    Print("stroke thumbnail (CAThumbStroke)", Measure(*plot));
    double points = 0;
    for (const auto& curve : plot->GetCurves())
        points += static_cast<double>(curve->GetPointBytes());
    const double perColumn = plot->GetBytesPerColumn();
    std::printf("  memory per pixel column: %.0f bytes (curve points %.0f, the two %d-pixel-high bitmaps %.0f)\n",
                perColumn, points / kWidth, kHeight, perColumn - points / kWidth);

    auto fileThumb = std::make_shared<VAudio::CAThumbFile>(wxString::FromUTF8(path));
    fileThumb->BuildPoints();
    SetUpPlot(*plot, fileThumb);
    Print("media file thumbnail (CAThumbFile)", Measure(*plot));

    frame->Destroy();
    wxTheApp->ProcessIdle();
    CGuiStyle::Destroy();
    std::filesystem::remove(path);
    wxEntryCleanup();
    return 0;
}
