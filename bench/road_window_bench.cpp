// The main road for 88 one-second recordings (a whole keyboard) through the
// real window, beside the same road without it (bench_road's stages), in one
// process with the rounds taking turns (BenchStats::Alternate); the first
// round of each warms up and is not counted. Through the window every stage
// is what the musician does on the simple page (tests/gui_road):
//   import     IMPORT with the folder chosen, until the window is at rest
//              (the waveform thumbnails built);
//   save_open  SAVE of the new project up to the start of the library's
//              generate that a save in the simple page starts (that generate
//              itself is not counted), and OPEN of the project file;
//   render     "SAVE & TRANSFER TO VESK" up to the end of the render of every
//              stroke ("Generating..." on the status line);
//   encode     from there to the end of the encode;
//   download   from there until the transfer to the simulated instrument is
//              done (space check, download, selection, the arrived file's
//              record read back);
//   upload     the library read back through the librarian into a folder.
// Without the window the stages are the library calls of bench_road; its
// decode of the uploaded copy has no counterpart here and is left out of the
// total. Each stage is printed in seconds (median of the counted rounds) and
// as a share of its road's total, with the ratio of the two. Needs a display
// (bench/run.sh gives it a virtual one when there is none).
//   bench_road_window [ROUNDS]   (counted rounds, 3 by default)
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include <wx/app.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/xrc/xmlres.h>

#include "app.h"
#include "app_settings.h"
#include "audio/media_buffer.h"
#include "bench_stats.h"
#include "framework/progress.h"
#include "kestor/filemanager/partition.h"
#include "kestor/protocolmanager/manager.h"
#include "main_frame.h"
#include "road.h"
#include "tab/tab_encode.h"
#include "window_road.h"
#include "wx_gui_bench_support.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::array<const char*, 6> kStages = {"import", "save_open", "render", "encode", "download", "upload"};
using Seconds = std::array<double, kStages.size()>;

double Between(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// A fresh folder under the system's temporary folder, removed with the object.
struct SScratch {
    SScratch()
    {
        static std::atomic<int> counter{0};
        path = fs::temp_directory_path() /
               ("vesk_road_window_bench_" + std::to_string(getpid()) + "_" + std::to_string(counter++));
        fs::create_directories(path);
    }
    ~SScratch()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path;
};

// The time of the first report from the index on that satisfies the test.
template <class F> bool FirstReport(const WindowRoad::CWindow& w, size_t from, F test, Clock::time_point& at)
{
    for (size_t i = from; i < w.reports.size(); ++i)
        if (test(w.reports[i])) {
            at = w.reports[i].at;
            return true;
        }
    return false;
}

// One road through the window; an empty text when every stage did its work.
std::string WindowRound(const std::vector<Road::SRecording>& recordings, Seconds& seconds)
{
    VAudio::ClearMediaBuffers();
    SScratch dir;
    const fs::path folder = dir.path / "Recordings";
    fs::create_directories(folder);
    Road::WriteRecordings(folder, recordings);
    const fs::path project = dir.path / "Grand.vsmpproj";
    // The window at the size the program gives its frame on a first start,
    // as a musician sees it.
    WindowRoad::CWindow w(dir.path, CApp::ScaledFrameSize(1.0));
    w.settings->SetOutputCodec(2); // the instrument's format, also before it is plugged in
    if (!w.RunToRest())
        return "the window did not come to rest";

    Clock::time_point t = Clock::now();
    if (!w.ImportFolder(folder))
        return "import";
    seconds[0] = Between(t, Clock::now());

    // SAVE up to the start of the generate it starts; the generate is not
    // counted. Then OPEN.
    size_t from = w.reports.size();
    t = Clock::now();
    w.ui.files.push_back(Road::Wx(project));
    if (!w.Save())
        return "save";
    Clock::time_point saved;
    if (!FirstReport(w, from, [](const WindowRoad::SReport& r) { return r.state == CTabEncode::kStateGenerating; },
                     saved))
        return "the save started no generate";
    seconds[1] = Between(t, saved);
    t = Clock::now();
    if (!w.Open(project))
        return "open";
    seconds[1] += Between(t, Clock::now());

    // The instrument, with room for the library.
    VeskSim::SInstrumentSpec spec;
    spec.productId = Road::kProductId;
    w.Plug(spec, [](VeskSim::SInstrument& i) {
        for (VeskSim::SSimPartition& p : i.flash->Partitions())
            if (p.name == "Samp Lib")
                WindowRoad::CWindow::PrepareSamplePartition(p);
    });
    if (!w.RunToRest() || w.Label("ID_BUTTON_SAMPLE_TRANSFER") != "SAVE & TRANSFER TO VESK")
        return "the instrument is not ready";

    // SAVE & TRANSFER TO VESK: render, encode, download.
    from = w.reports.size();
    t = Clock::now();
    if (!w.PressTransfer())
        return "transfer";
    const Clock::time_point end = Clock::now();
    Clock::time_point rendered, encoded;
    if (!FirstReport(w, from, [](const WindowRoad::SReport& r) { return r.text == "Generating..."; }, rendered) ||
        !FirstReport(w, from, [](const WindowRoad::SReport& r) { return r.state == CTabEncode::kStateGenerated; },
                     encoded))
        return "the generate did not report its stages";
    if (w.Label("ID_TEXT_STATUS") != "Vesk Synchronized")
        return "the transfer ended at \"" + w.Label("ID_TEXT_STATUS").ToStdString() + "\"";
    seconds[2] = Between(t, rendered);
    seconds[3] = Between(rendered, encoded);
    seconds[4] = Between(encoded, end);

    // The library read back through the librarian.
    const std::int32_t samples = w.PartitionIndex("Samp Lib");
    const Kestor::FileManager::CPartition* partition =
        w.Frame().GetProtocolManager()->GetPartition(static_cast<std::uint32_t>(samples));
    Kestor::FileManager::CFile* listed = nullptr;
    if (!partition || partition->FindFileByName("Grand", listed, true) != 0 || !listed)
        return "the library is not listed on the instrument";
    const Kestor::FileManager::SFileLocation at = listed->GetFileLocation();
    t = Clock::now();
    const WindowRoad::Bytes back = w.Upload(samples, at.bank, at.location, dir.path / "Uploaded");
    seconds[5] = Between(t, Clock::now());
    if (back.empty())
        return "upload";
    return std::string();
}

// One road without the window: bench_road's stages, the decode left out.
std::string PlainRound(const std::vector<Road::SRecording>& recordings, Seconds& seconds)
{
    VAudio::ClearMediaBuffers();
    SScratch dir;
    Road::CTimedRoad road(recordings, dir.path);
    Road::StageSeconds all{};
    const std::string failed = road.Run(all);
    std::copy_n(all.begin(), seconds.size(), seconds.begin());
    return failed;
}

double Total(const Seconds& s)
{
    double sum = 0;
    for (double x : s)
        sum += x;
    return sum;
}

void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg)
{
    std::fprintf(stderr, "bench_road_window: toolkit assertion in %s (%s:%d): %s %s\n",
                 static_cast<const char*>(func.utf8_str()), static_cast<const char*>(file.utf8_str()), line,
                 static_cast<const char*>(cond.utf8_str()), static_cast<const char*>(msg.utf8_str()));
}

} // namespace

int main(int argc, char** argv)
{
    int counted = 3;
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] != '-')
            counted = std::max(1, std::atoi(argv[i]));
    if (!getenv("DISPLAY")) {
        std::printf("bench_road_window: needs a display (start it under xvfb-run)\n");
        return 0;
    }
    VeskBench::StartGuiBench("bench_road_window");
    // The toolkit's messages to the console: a box would wait for a click.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxLog::SetLogLevel(wxLOG_Info); // not the toolkit's focus debugging
    wxSetAssertHandler(FailOnAssert);
    wxInitAllImageHandlers();
    wxXmlResource::Get()->InitAllHandlers();
    CApp::LoadLayouts();
    CApp::AddProgramLayoutHandlers();

    const std::vector<Road::SRecording> recordings = Road::KeyboardRecordings(88);
    std::vector<Seconds> window, plain;
    std::string failed;
    for (int round = 0; round <= counted && failed.empty(); ++round) {
        Seconds w{}, p{};
        BenchStats::Alternate(
            round, [&] { failed = failed.empty() ? WindowRound(recordings, w) : failed; },
            [&] {
                const std::string f = PlainRound(recordings, p);
                failed = failed.empty() && !f.empty() ? "without the window: " + f : failed;
            });
        if (round > 0) {
            window.push_back(w);
            plain.push_back(p);
        }
        std::fprintf(stderr, "round %d: window %.3f s, no window %.3f s\n", round, Total(w), Total(p));
    }
    if (!failed.empty()) {
        std::printf("bench_road_window: a stage failed: %s\n", failed.c_str());
        Progress::CProgress::Destroy();
        return 1;
    }
    auto median = [](const std::vector<Seconds>& rounds, int stage) {
        std::vector<double> v;
        for (const Seconds& s : rounds)
            v.push_back(stage < 0 ? Total(s) : s[static_cast<size_t>(stage)]);
        return BenchStats::Median(v);
    };
    const double windowTotal = median(window, -1);
    const double plainTotal = median(plain, -1);
    std::printf("bench_road_window: 88 one-second recordings to the simulated instrument and back, "
                "medians of %d rounds (after one warm-up round each), the two roads taking turns\n",
                counted);
    std::printf("  %-10s %12s %7s %14s %7s %8s\n", "stage", "window s", "share", "no window s", "share",
                "ratio");
    for (size_t i = 0; i < kStages.size(); ++i) {
        const double a = median(window, static_cast<int>(i));
        const double b = median(plain, static_cast<int>(i));
        std::printf("  %-10s %12.3f %6.1f%% %14.3f %6.1f%% %7.1fx\n", kStages[i], a, 100 * a / windowTotal, b,
                    100 * b / plainTotal, b > 0 ? a / b : 0.0);
    }
    std::printf("  %-10s %12.3f %7s %14.3f %7s %7.1fx\n", "total", windowTotal, "", plainTotal, "",
                plainTotal > 0 ? windowTotal / plainTotal : 0.0);
    std::fflush(stdout);
    Progress::CProgress::Destroy();
    return 0;
}
