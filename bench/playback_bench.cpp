// What the audio thread spends on the stroke player's sound: the playback
// element (the stroke's render chain read as a player reads it, then the
// windowed-sinc interpolator to 48 kHz) alone and inside the cross-fader,
// with and without a cross-fade running, in host blocks of 64 to 4096 frames.
// Counters: ns per output frame, and per cent of one core that 48000 frames
// per second cost. The interpolator over an in-memory source shows its own share.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio_data.h"
#include "audio/audio_stroke.h"
#include "audio/playback_element.h"
#include "audio/stroke_fader.h"
#include "bench_wav.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "wx_bench_support.h"

namespace {

// The stroke's file is written at 44100 Hz and heard at 48000 Hz, so the rate changes on the way
// from the file to the output.
constexpr double kOutputRate = 48000.0;
constexpr int kSourceRate = 44100;
constexpr int kSeconds = 6;

// A looped stroke over a stereo chord: it plays for as long as it is read.
struct SStroke {
    std::string path;
    std::unique_ptr<Project::CProject> project;
    // Members are destroyed in reverse order, so this reference is released while the project it
    // was built from still exists.
    std::shared_ptr<VAudio::CAStroke> cached;

    // The WAV file comes first, then a project with one media file, one zone and one stroke that
    // names the file by its media id. The CAStroke is made last, once the project owns all of
    // them.
    SStroke()
    {
        VeskBench::EnsureWx();
        const int frames = kSourceRate * kSeconds;
        std::vector<float> s(2 * static_cast<size_t>(frames));
        for (int i = 0; i < frames; ++i) {
            const double t = static_cast<double>(i) / kSourceRate;
            // Samples are interleaved, left at 2i and right at 2i + 1, with a different pair of
            // tones in each. The amplitudes 0.3 and 0.2 keep either channel within 0.5 of zero.
            s[2 * i] = static_cast<float>(0.3 * std::sin(2 * M_PI * 261.63 * t) +
                                          0.2 * std::sin(2 * M_PI * 329.63 * t));
            s[2 * i + 1] = static_cast<float>(0.3 * std::sin(2 * M_PI * 392.0 * t) +
                                              0.2 * std::sin(2 * M_PI * 523.25 * t));
        }
        path = (std::filesystem::temp_directory_path() / "vesk_playback_bench.wav").string();
        VeskBench::WriteFloatWav(path, kSourceRate, s);

        using namespace Project;
        project = std::make_unique<CProject>(wxString("bench.vsmpproj"));
        auto media = std::make_unique<CMediaFile>(wxString::FromUTF8(path), kSourceRate);
        media->SetId(project->NewMediaId());
        // The move empties media, so the id is read through the pointer that AdoptMedia returns.
        // The stroke stores it below as kFileID.
        const int mediaId = project->AdoptMedia(std::move(media))->GetId();
        auto zone = std::make_unique<CZone>(60);
        zone->SetId(project->NewZoneId());
        zone->SetParam(ZoneParam::kIsEnabled, ParamValue::Bool(true));
        auto stroke = std::make_unique<CStroke>(project->NewStrokeId());
        // Flags, ids and frame counts all pass as double; the type of the stored value is taken
        // from the parameter's default in its descriptor. The lambda holds the stroke pointer by
        // reference, so it can be used only until the stroke is moved into the zone.
        auto set = [&stroke](int id, double v) {
            stroke->GetStoredParams().Set(
                id, ParamValue(stroke->GetParamDescriptor(id).defaultValue.GetType(), v));
        };
        set(StrokeParam::kFileID, mediaId);
        set(StrokeParam::kIsEnabled, 1);
        set(StrokeParam::kEnd, frames);
        set(StrokeParam::kStop, frames - 100);
        set(StrokeParam::kBegin, 0);
        set(StrokeParam::kStart, 0);
        set(StrokeParam::kLoopEnabled, 1);
        set(StrokeParam::kLoopStart, kSourceRate);
        set(StrokeParam::kLoopLengthLong, 3 * kSourceRate);
        set(StrokeParam::kLoopXFadeLengthLong, 2000);
        set(StrokeParam::kFadeInEnable, 1);
        set(StrokeParam::kFadeInLength, 500);
        // With the values above the loop runs from frame 44100 to 44100 + 132300 = 176400, seconds
        // 1 to 4 of the file, well before kStop at 264500. Its 2000-frame cross-fade is shorter
        // than the 44100 frames ahead of the loop. The zone owns the stroke from here on, and made
        // only points at it.
        const CStroke* made = zone->AdoptStroke(std::move(stroke));
        project->AdoptZone(std::move(zone));
        cached = std::make_shared<VAudio::CAStroke>(*project, *made, "StrokeCache");
    }
    ~SStroke() { std::filesystem::remove(path); }

    // As the stroke player builds them: a private copy with its caches off.
    std::unique_ptr<VAudio::CAudioElement> Element(double gain) const
    {
        // The shared stroke itself is not altered, so each call starts from the same state.
        // Caching is switched off before the element gets the copy, so its first read already goes
        // through the chain.
        auto copy = cached->Clone("Player");
        copy->DisableCaching();
        auto e = std::make_unique<VAudio::CAudioElement>(copy, nullptr, kOutputRate);
        e->SetDetune(0);
        e->SetGain(gain);
        return e;
    }
};

// Built on the first call and then shared. The benchmarks call it before their timed loops, so the
// WAV file and the project are not timed, and a run of the interpolator alone does not build them.
SStroke& Stroke()
{
    static SStroke* s = new SStroke;
    return *s;
}

// An inverted rate is elapsed time divided by the value given. For 1,000,000 frames in 0.1 s the
// first counter is 0.1 / 0.001 = 100 ns a frame, and the second is 0.1 / (1,000,000 / 4,800,000) =
// 0.48 per cent of a core.
void Report(benchmark::State& state, double frames)
{
    state.counters["ns_per_frame"] =
        benchmark::Counter(frames * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Time per 1/100 s of audio at 48 kHz: the share of one core, in per cent.
    state.counters["pct_core_48k"] = benchmark::Counter(
        frames / (kOutputRate * 100.0), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Element(benchmark::State& state)
{
    const int block = static_cast<int>(state.range(0));
    // One element plays on through all iterations without a restart; the loop in the stroke keeps
    // it sounding however many blocks the library asks for.
    auto element = Stroke().Element(0.8);
    std::vector<float> out(2 * static_cast<size_t>(block));
    for (auto _ : state) {
        element->Render(out.data(), block);
        benchmark::DoNotOptimize(out.data());
    }
    Report(state, static_cast<double>(state.iterations()) * block);
}
BENCHMARK(BM_Element)->Arg(64)->Arg(256)->Arg(1024)->Arg(4096);

void BM_FaderSteady(benchmark::State& state)
{
    const int block = static_cast<int>(state.range(0));
    VAudio::CStrokeFader fader(kOutputRate, 2);
    // A single hand-over leaves no second sound to fade, so the difference from BM_Element at the
    // same block size is the cost of the fader itself.
    fader.HandOver(Stroke().Element(0.8));
    std::vector<float> out(2 * static_cast<size_t>(block));
    for (auto _ : state) {
        fader.Render(block, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    Report(state, static_cast<double>(state.iterations()) * block);
}
BENCHMARK(BM_FaderSteady)->Arg(64)->Arg(256)->Arg(1024)->Arg(4096);

// A cross-fade always running: when one completes, the next element (built
// beforehand, outside the timing) is handed over.
void BM_FaderCrossFading(benchmark::State& state)
{
    const int block = static_cast<int>(state.range(0));
    VAudio::CStrokeFader fader(kOutputRate, 2);
    fader.HandOver(Stroke().Element(0.8));
    fader.HandOver(Stroke().Element(0.5));
    // Gains alternate along the chain of elements: 0.8, 0.5, then this spare at 0.8, then 0.5
    // again.
    std::unique_ptr<VAudio::CAudioElement> spare = Stroke().Element(0.8);
    std::vector<float> out(2 * static_cast<size_t>(block));
    double frames = 0;
    double fading = 0;
    // Tells the gain of the spare now waiting: true for 0.8, false for 0.5.
    bool loud = true;
    for (auto _ : state) {
        fader.Render(block, out.data());
        benchmark::DoNotOptimize(out.data());
        frames += block;
        // A block counts as fading only if the fade is still running after it. The block in which
        // a fade ends is left out, so the share falls as blocks get longer, and is 0 if every fade
        // ends within one block.
        if (fader.IsCrossFading()) {
            fading += block;
            continue;
        }
        state.PauseTiming();
        fader.OnFadeDone();
        // The spare is empty after this move, so the next one must be built before the loop comes
        // round again. Building it opens a copy of the stroke, which is why the clock is stopped.
        fader.HandOver(std::move(spare));
        loud = !loud;
        spare = Stroke().Element(loud ? 0.8 : 0.5);
        state.ResumeTiming();
    }
    Report(state, frames);
    state.counters["fading"] = frames > 0 ? fading / frames : 0;
}
BENCHMARK(BM_FaderCrossFading)->Arg(64)->Arg(256)->Arg(1024)->Arg(4096);

// The interpolator alone, over a source that only copies a table.
class CTableSource : public VAudio::CAData {
public:
    CTableSource() : m_table(2 * 65536)
    {
        // The sines are worked out once here, leaving Read with nothing but a copy. One sine runs
        // through both channels, so a right sample is 0.01 radian ahead of its left one.
        for (size_t i = 0; i < m_table.size(); ++i)
            m_table[i] = static_cast<float>(std::sin(0.01 * static_cast<double>(i)));
    }
    int Begin(int, int frame) override
    {
        m_position = frame;
        return VAudio::kSelectBoth;
    }
    int Read(int count, float* out) override
    {
        for (int i = 0; i < count; ++i, ++m_position) {
            // The mask wraps the position over the table's 65536 frames: frame 65536 reads frame 0
            // again. The highest index is 2 * 65535 + 1 = 131071, the last element.
            const size_t at = 2 * (static_cast<size_t>(m_position) & 65535);
            out[2 * i] = m_table[at];
            out[2 * i + 1] = m_table[at + 1];
        }
        return VAudio::kReadOk;
    }
    // Moves nothing and writes nothing; the position changes only in Begin and Read.
    int Advance(double, float*, float*) override { return VAudio::kReadOk; }
    int GetBeginFrame() const override { return 0; }
    // Far beyond the table, which Read repeats, so the source does not report an end after 65536
    // frames.
    int GetEndFrame() const override { return 1 << 30; }
    double GetRate() const override { return VAudio::kInstrumentRate; }
    int GetChannels() const override { return 2; }
    int GetFramesPerCycle() const override { return 0; }
    // A sine does not exceed 1, so this bound holds without a scan of the table.
    float GetPeak() override { return 1.0f; }
    float GetPeakOfRange(const int[2]) override { return 1.0f; }
    int ToFrame(double p) const override { return static_cast<int>(p); }
    double ToSourcePosition(int f) const override { return f; }

private:
    std::vector<float> m_table;
    long long m_position = 0;
};

void BM_InterpolatorOnly(benchmark::State& state)
{
    const int block = static_cast<int>(state.range(0));
    CTableSource source;
    // The source is declared first and so outlives the interpolator that reads from it.
    auto interp = std::make_unique<VAudio::CSincInterpolator>(source, 2);
    std::vector<float> out(2 * static_cast<size_t>(block));
    // Source frames passed for each output frame, the same for every block.
    const double ratio = VAudio::kInstrumentRate / kOutputRate;
    for (auto _ : state) {
        interp->Render(out.data(), block, ratio);
        benchmark::DoNotOptimize(out.data());
    }
    Report(state, static_cast<double>(state.iterations()) * block);
}
BENCHMARK(BM_InterpolatorOnly)->Arg(256)->Arg(4096);

} // namespace
