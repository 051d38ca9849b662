// The render chain: our polyphase resampler against libsoxr and
// libsamplerate, 44.1 and 48 kHz stereo to the instrument rate of 35002 Hz,
// on the same 1 kHz sine in this process; then the whole chain (media,
// resampler, equaliser, fade) in times real time and its memory per
// rendered frame.
//
// The benchmarks run first and time ours alone. The table after them is the
// comparison: every method converts the same whole stroke into an output
// buffer kept from run to run (ours fills its stage cache and copies it
// there; the references are fed 16384 frames a call, as a program
// converting a stroke streams it, and their objects are made once and
// cleared between strokes), in rounds in turns (the order rotating), timed
// by the CPU clock of this thread; medians with the spread of the per-run
// ratios. Beside the speed each method's SINAD (a fitted 1 kHz sine against
// everything else) and THD (harmonics 2 to 5): ours is fixed near 82 dB by
// its filter, and no reference can be set that low (soxr takes 15 bits at
// the least), so the nearest setting, soxr's lowest (LQ), is the closest to
// equal work, and every reference row does more careful work than ours.
#include <benchmark/benchmark.h>

#include <samplerate.h>
#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wx/init.h>

#include "audio/audio_stroke.h"
#include "audio/media_buffer.h"
#include "audio/vector_media.h"
#include "audio/vector_resample.h"
#include "bench_stats.h"
#include "bench_wav.h"
#include "project/param_tables.h"
#include "project/project.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kOut = 35002.0;
constexpr double kFreq = 1000.0;
constexpr int kSeconds = 10;

std::vector<float> Sine(int rate)
{
    std::vector<float> s(2 * static_cast<size_t>(rate) * kSeconds);
    for (size_t i = 0; i < s.size() / 2; ++i) {
        const float v = static_cast<float>(0.5 * std::sin(2 * kPi * kFreq * i / rate));
        s[2 * i] = v;
        s[2 * i + 1] = v;
    }
    return s;
}

// Left channel of interleaved output: SINAD against a fitted sine, THD of harmonics 2..5.
struct SQuality {
    double sinad = 0;
    double thd = 0;
};

double Goertzel(const std::vector<double>& x, double f, double rate)
{
    double re = 0;
    double im = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        const double w = 0.5 - 0.5 * std::cos(2 * kPi * i / (x.size() - 1)); // Hann
        re += w * x[i] * std::cos(2 * kPi * f * i / rate);
        im += w * x[i] * std::sin(2 * kPi * f * i / rate);
    }
    return re * re + im * im;
}

SQuality Measure(const std::vector<float>& out, double rate)
{
    // One second from the middle, clear of both ends.
    const size_t n = static_cast<size_t>(rate);
    const size_t from = out.size() / 4;
    std::vector<double> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = out[2 * (from + i)];
    double ss = 0, sc = 0, cc = 0, xs = 0, xc = 0;
    for (size_t i = 0; i < n; ++i) {
        const double s = std::sin(2 * kPi * kFreq * i / rate);
        const double c = std::cos(2 * kPi * kFreq * i / rate);
        ss += s * s;
        cc += c * c;
        sc += s * c;
        xs += x[i] * s;
        xc += x[i] * c;
    }
    const double det = ss * cc - sc * sc;
    const double a = (xs * cc - xc * sc) / det;
    const double b = (xc * ss - xs * sc) / det;
    double signal = 0;
    double noise = 0;
    for (size_t i = 0; i < n; ++i) {
        const double fit =
            a * std::sin(2 * kPi * kFreq * i / rate) + b * std::cos(2 * kPi * kFreq * i / rate);
        signal += fit * fit;
        noise += (x[i] - fit) * (x[i] - fit);
    }
    SQuality q;
    q.sinad = 10 * std::log10(signal / noise);
    const double fundamental = Goertzel(x, kFreq, rate);
    double harmonics = 0;
    for (int h = 2; h <= 5; ++h)
        harmonics += Goertzel(x, h * kFreq, rate);
    q.thd = 10 * std::log10(harmonics / fundamental);
    return q;
}

// The media and resampler stages of one stroke over a sine file.
struct SSetup {
    int rate;
    std::vector<float> input;
    std::string path;
    std::unique_ptr<Project::CProject> project;
    int strokeId = -1;
};

SSetup& Setup(int rate)
{
    static std::map<int, std::unique_ptr<SSetup>>* all = new std::map<int, std::unique_ptr<SSetup>>();
    auto& s = (*all)[rate];
    if (!s) {
        s = std::make_unique<SSetup>();
        s->rate = rate;
        s->input = Sine(rate);
        s->path =
            (std::filesystem::temp_directory_path() / ("vesk_render_bench_" + std::to_string(rate) + ".wav"))
                .string();
        VeskBench::WriteFloatWav(s->path, rate, s->input);
        s->project = std::make_unique<Project::CProject>(wxString("bench.vsmpproj"));
        using namespace Project;
        auto media = std::make_unique<CMediaFile>(wxString::FromUTF8(s->path), rate);
        media->SetId(s->project->NewMediaId());
        const int mediaId = s->project->AdoptMedia(std::move(media))->GetId();
        auto zone = std::make_unique<CZone>(60);
        zone->SetId(s->project->NewZoneId());
        zone->SetParam(ZoneParam::kIsEnabled, ParamValue::Bool(true));
        auto stroke = std::make_unique<CStroke>(s->project->NewStrokeId());
        const double frames = static_cast<double>(rate) * kSeconds;
        auto set = [&stroke](int id, double v) {
            stroke->GetStoredParams().Set(
                id, ParamValue(stroke->GetParamDescriptor(id).defaultValue.GetType(), v));
        };
        set(StrokeParam::kFileID, mediaId);
        set(StrokeParam::kEnd, frames);
        set(StrokeParam::kStop, frames - 1000);
        set(StrokeParam::kBegin, 0);
        set(StrokeParam::kStart, 0);
        set(StrokeParam::kFadeInEnable, 1);
        set(StrokeParam::kFadeInLength, 2000);
        set(StrokeParam::kFadeOutEnable, 1);
        set(StrokeParam::kFadeOutLength, 20000);
        s->strokeId = stroke->GetGlobalId();
        zone->AdoptStroke(std::move(stroke));
        // An equaliser on the zone: a low cut and a band.
        zone->GetStoredParams().Set(ZoneParam::kEqLowCutEnable, ParamValue::Bool(true));
        zone->GetStoredParams().Set(ZoneParam::kEqLowCutFreq, ParamValue::Double(40));
        zone->GetStoredParams().Set(ZoneParam::kEqMidEnable0, ParamValue::Bool(true));
        zone->GetStoredParams().Set(ZoneParam::kEqMidFreq0, ParamValue::Double(3000));
        zone->GetStoredParams().Set(ZoneParam::kEqMidGain0, ParamValue::Double(3));
        zone->GetStoredParams().Set(ZoneParam::kEqMidQ0, ParamValue::Double(1));
        s->project->AdoptZone(std::move(zone));
    }
    return *s;
}

// Resampler stage alone over the whole file, into out (kept by the caller).
void Ours(VAudio::CVectorResample& resampler, int frames, std::vector<float>& out)
{
    resampler.Reset();
    const int range[2] = {0, frames};
    resampler.Fill(range);
    out.assign(resampler.PrimaryFrame(0), resampler.PrimaryFrame(0) + 2 * static_cast<size_t>(frames));
}

// Frames a reference is handed per call.
constexpr size_t kFeed = 16384;

struct SStages {
    std::unique_ptr<VAudio::CVectorMedia> media;
    std::unique_ptr<VAudio::CVectorResample> resampler;
    int frames = 0;
};

SStages MakeStages(SSetup& s)
{
    SStages st;
    const wxString path = wxString::FromUTF8(s.path);
    st.media = std::make_unique<VAudio::CVectorMedia>(path, "Bench");
    st.resampler = std::make_unique<VAudio::CVectorResample>(st.media.get(), "Bench");
    const Project::CSyncDescriptor all(Project::ESync::kAll);
    st.resampler->ReadParams(*s.project, all, s.strokeId);
    st.frames = st.resampler->ToOutputLength(static_cast<double>(s.rate) * kSeconds) - 32;
    return st;
}

// A libsoxr resampler made once for a rate and quality and cleared before each stroke.
class CSoxr {
public:
    CSoxr(int rate, unsigned long quality)
    {
        const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
        const soxr_quality_spec_t q = soxr_quality_spec(quality, 0);
        const soxr_runtime_spec_t rt = soxr_runtime_spec(1);
        soxr_error_t error = nullptr;
        m_soxr = soxr_create(rate, kOut, 2, &error, &io, &q, &rt);
        if (error)
            std::abort();
    }
    ~CSoxr() { soxr_delete(m_soxr); }
    // The whole stroke into out, kFeed frames a call, then the filter's tail.
    void Run(const SSetup& s, std::vector<float>& out)
    {
        soxr_clear(m_soxr);
        const size_t inFrames = s.input.size() / 2;
        out.resize(2 * static_cast<size_t>(inFrames * kOut / s.rate + 64));
        size_t done = 0;
        for (size_t at = 0; at < inFrames;) {
            size_t used = 0, made = 0;
            if (soxr_process(m_soxr, s.input.data() + 2 * at, std::min(kFeed, inFrames - at), &used,
                             out.data() + 2 * done, out.size() / 2 - done, &made))
                std::abort();
            at += used;
            done += made;
        }
        size_t more = 0;
        soxr_process(m_soxr, nullptr, 0, nullptr, out.data() + 2 * done, out.size() / 2 - done, &more);
        out.resize(2 * (done + more));
    }

private:
    soxr_t m_soxr = nullptr;
};

// A libsamplerate converter made once and reset before each stroke.
class CSamplerate {
public:
    explicit CSamplerate(int converter)
    {
        int error = 0;
        m_state = src_new(converter, 2, &error);
        if (!m_state)
            std::abort();
    }
    ~CSamplerate() { src_delete(m_state); }
    // The whole stroke into out, kFeed frames a call, the last one ending the input.
    void Run(const SSetup& s, std::vector<float>& out)
    {
        src_reset(m_state);
        const size_t inFrames = s.input.size() / 2;
        out.resize(2 * static_cast<size_t>(inFrames * kOut / s.rate + 64));
        size_t done = 0;
        for (size_t at = 0;;) {
            SRC_DATA d{};
            d.data_in = s.input.data() + 2 * at;
            d.input_frames = static_cast<long>(std::min(kFeed, inFrames - at));
            d.data_out = out.data() + 2 * done;
            d.output_frames = static_cast<long>(out.size() / 2 - done);
            d.src_ratio = kOut / s.rate;
            d.end_of_input = at + static_cast<size_t>(d.input_frames) == inFrames;
            if (src_process(m_state, &d) != 0)
                std::abort();
            at += static_cast<size_t>(d.input_frames_used);
            done += static_cast<size_t>(d.output_frames_gen);
            if (d.end_of_input && d.output_frames_gen == 0)
                break;
        }
        out.resize(2 * done);
    }

private:
    SRC_STATE* m_state = nullptr;
};

void BM_ResampleOurs(benchmark::State& state)
{
    SSetup& s = Setup(static_cast<int>(state.range(0)));
    SStages st = MakeStages(s);
    std::vector<float> out;
    for (auto _ : state) {
        Ours(*st.resampler, st.frames, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * st.frames);
}

// The whole chain of a fresh stroke handle, read once from begin to end.
void BM_WholeChain(benchmark::State& state)
{
    SSetup& s = Setup(static_cast<int>(state.range(0)));
    const Project::CStroke* stroke = s.project->GetStroke(s.strokeId);
    // The file stays loaded, as it does while the stroke cache holds the stroke:
    // the benchmark measures rendering, not reading the file.
    const int all[2] = {0, s.rate * kSeconds};
    VAudio::CMediaBufferRef keep(VAudio::GetMediaBuffer(wxString::FromUTF8(s.path), all));
    std::vector<float> out;
    double seconds = 0;
    int64_t bytes = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        VAudio::CAStroke a(*s.project, *stroke, "Bench");
        frames = a.GetEndFrame() - a.GetBeginFrame();
        out.resize(2 * static_cast<size_t>(frames));
        a.Begin(-1, a.GetBeginFrame());
        a.Read(static_cast<int>(frames), out.data());
        seconds = frames / a.GetRate();
        bytes = a.GetCacheBytes();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * frames);
    state.counters["x_realtime"] =
        benchmark::Counter(seconds * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["cache_bytes_per_frame"] = static_cast<double>(bytes) / frames;
    const int64_t media = static_cast<int64_t>(s.input.size() * sizeof(float));
    state.counters["bytes_per_frame"] = static_cast<double>(bytes + media) / frames;
}

// Memory a stroke handle keeps per rendered frame once the stroke cache's
// renderer has rendered it whole, 16384 frames per tick: bytes of every
// stage's cache over the frames from begin to play end (the media pool's
// pages are not the handle's). Arg 0: the stroke of the other benchmarks;
// arg 1: the same with a 2-second loop and a 0.2-second cross-fade.
void BM_RenderedBytesPerFrame(benchmark::State& state)
{
    SSetup& s = Setup(48000);
    Project::CStroke* stroke = s.project->GetStroke(s.strokeId);
    if (state.range(0) == 1) {
        auto set = [stroke](int id, double v) {
            stroke->GetStoredParams().Set(
                id, Project::ParamValue(stroke->GetParamDescriptor(id).defaultValue.GetType(), v));
        };
        set(Project::StrokeParam::kLoopEnabled, 1);
        set(Project::StrokeParam::kLoopStart, 48000.0 * 6);
        set(Project::StrokeParam::kLoopLengthLong, 48000.0 * 2);
        set(Project::StrokeParam::kLoopXFadeLengthLong, 48000.0 * 0.2);
    }
    double perFrame = 0;
    std::vector<float> slice(2 * 16384);
    for (auto _ : state) {
        VAudio::CAStroke a(*s.project, *stroke, "StrokeCache");
        const int first = a.GetBeginFrame();
        const int end = a.GetPlayEndFrame();
        for (int f = first; f < end; f += 16384) {
            a.Begin(-1, f);
            a.Read(std::min(16384, end - f), slice.data());
            a.End();
        }
        perFrame = static_cast<double>(a.GetCacheBytes()) / (end - first);
    }
    if (state.range(0) == 1) {
        auto set = [stroke](int id, double v) {
            stroke->GetStoredParams().Set(
                id, Project::ParamValue(stroke->GetParamDescriptor(id).defaultValue.GetType(), v));
        };
        set(Project::StrokeParam::kLoopEnabled, 0);
    }
    state.counters["bytes_per_frame"] = perFrame;
}

// The same chain rendered again by a handle whose caches already have their
// size (as the stroke cache re-renders after an edit): no allocation, no
// page faults, only the computing of resampler, equaliser and fade.
void BM_WholeChainWarm(benchmark::State& state)
{
    SSetup& s = Setup(static_cast<int>(state.range(0)));
    const Project::CStroke* stroke = s.project->GetStroke(s.strokeId);
    VAudio::CAStroke a(*s.project, *stroke, "Bench");
    const int frames = a.GetEndFrame() - a.GetBeginFrame();
    std::vector<float> out(2 * static_cast<size_t>(frames));
    a.Begin(-1, a.GetBeginFrame());
    a.Read(frames, out.data());
    VAudio::SRenderSettings settings = a.GetRenderSettings();
    for (auto _ : state) {
        // Switching the interpolation off and on again empties every cache but the media stage's.
        settings.nearestSample = 1;
        a.SetRenderSettings(settings);
        settings.nearestSample = 0;
        a.SetRenderSettings(settings);
        a.Begin(-1, a.GetBeginFrame());
        a.Read(frames, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * frames);
    state.counters["x_realtime"] =
        benchmark::Counter(frames / a.GetRate() * state.iterations(), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_ResampleOurs)->Arg(44100)->Arg(48000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeChain)->Arg(44100)->Arg(48000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeChainWarm)->Arg(44100)->Arg(48000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderedBytesPerFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void CompareTable()
{
    constexpr int kRounds = 9;
    std::printf(
        "\nResampler, 10 s stereo 1 kHz sine to %.0f Hz, in this process: %d rounds in turns (the order\n"
        "rotating), CPU time of this thread, medians; every method writes the whole stroke into an output\n"
        "buffer kept from run to run, the references fed %zu frames a call, their objects made once and\n"
        "cleared between strokes. Ours is fixed near 82 dB SINAD; no reference goes that low: soxr LQ, its\n"
        "lowest setting, is the nearest, every reference row does more careful work than ours.\n",
        kOut, kRounds, kFeed);
    std::printf("%-6s %-24s %12s %9s %9s %24s\n", "rate", "method", "Mframes/s", "SINAD dB", "THD dB",
                "ours/this (spread)");
    for (int rate : {44100, 48000}) {
        SSetup& s = Setup(rate);
        SStages st = MakeStages(s);
        CSoxr lq(rate, SOXR_LQ), hq(rate, SOXR_HQ), vhq(rate, SOXR_VHQ);
        CSamplerate medium(SRC_SINC_MEDIUM_QUALITY), best(SRC_SINC_BEST_QUALITY);
        struct SRow {
            const char* name;
            std::function<void(std::vector<float>&)> run;
            std::vector<float> out;
            std::vector<double> seconds;
        };
        SRow rows[] = {
            {"ours (polyphase)",
             [&](std::vector<float>& out) { Ours(*st.resampler, st.frames, out); },
             {},
             {}},
            {"soxr LQ (nearest)", [&](std::vector<float>& out) { lq.Run(s, out); }, {}, {}},
            {"soxr HQ (default)", [&](std::vector<float>& out) { hq.Run(s, out); }, {}, {}},
            {"soxr VHQ", [&](std::vector<float>& out) { vhq.Run(s, out); }, {}, {}},
            {"libsamplerate medium", [&](std::vector<float>& out) { medium.Run(s, out); }, {}, {}},
            {"libsamplerate best", [&](std::vector<float>& out) { best.Run(s, out); }, {}, {}},
        };
        const std::size_t n = std::size(rows);
        for (int round = 0; round < kRounds + 1; ++round)
            for (std::size_t k = 0; k < n; ++k) {
                SRow& row = rows[(k + static_cast<std::size_t>(round)) % n];
                const double t = BenchStats::CpuTime([&] { row.run(row.out); });
                if (round > 0) // the first round warms up
                    row.seconds.push_back(t);
            }
        for (SRow& row : rows) {
            const SQuality q = Measure(row.out, kOut);
            const std::vector<double> ratios = BenchStats::Ratios(row.seconds, rows[0].seconds);
            std::printf("%-6d %-24s %12.2f %9.1f %9.1f %24s\n", rate, row.name,
                        static_cast<double>(row.out.size() / 2) / BenchStats::Median(row.seconds) / 1e6,
                        q.sinad, q.thd, BenchStats::RatioText(ratios).c_str());
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    wxInitializer wx;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!std::getenv("VESK_BENCH_NO_TABLE"))
        CompareTable();
    VAudio::ClearMediaBuffers();
    for (int rate : {44100, 48000})
        std::filesystem::remove(Setup(rate).path);
    return 0;
}
