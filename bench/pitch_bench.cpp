// Pitch estimation: the time of one estimate at each window length (8192,
// 16384 and 32768 frames), then the accuracy over a table of tones from A0
// to C8 (sine, sawtooth, plucked string, missing fundamental; 44100 and 48000
// Hz), written as WAV files and measured by our file estimate and by
// aubiopitch (yin and yinfft; the median of its per-block pitches), with the
// median and worst error in cents and the octave errors of each.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <wx/init.h>

#include "audio/pitch_estimate.h"
#include "kestor/audiofile/audio_file_reader.h"
#include "kestor/audiofile/wave_file.h"
#include "tones.h"

using namespace PitchTones;

namespace {

void BM_Estimate(benchmark::State& state)
{
    const double rate = static_cast<double>(state.range(0));
    const int n = VAudio::PitchWindowLength(rate);
    const std::vector<float> tone = Tone(EWave::kSaw, 220.0, rate, n);
    for (auto _ : state)
        benchmark::DoNotOptimize(VAudio::EstimatePitchOfSamples(rate, tone.data(), n));
    // Seconds of audio in the window per second of work: the real-time factor.
    state.counters["window"] = n;
    state.counters["x_realtime"] =
        benchmark::Counter(n / rate, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Estimate)->Arg(35002)->Arg(44100)->Arg(96000)->Unit(benchmark::kMillisecond);

struct SResult {
    std::vector<double> cents; // absolute errors
    int octaveErrors = 0;
    int failures = 0;
    double seconds = 0.0;
    int runs = 0;
    void Add(double estimate, double truth)
    {
        if (!(estimate > 0)) {
            ++failures;
            return;
        }
        const double c = Cents(estimate, truth);
        if (std::abs(std::round(c / 1200.0)) >= 1)
            ++octaveErrors;
        cents.push_back(std::abs(c));
    }
};

std::string Tmp()
{
    const auto dir =
        std::filesystem::temp_directory_path() / ("vesk_pitch_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir.string();
}

void WriteFloatWav(const std::string& path, int rate, const std::vector<float>& samples)
{
    Kestor::RIFF::CWaveFile wave(wxString::FromUTF8(path), 1, 4, rate,
                                 Kestor::RIFF::CWaveFile::kFormatIEEEFloat);
    wave.WriteFrames(samples.data(), static_cast<int64_t>(samples.size()));
}

// The median of aubiopitch's voiced block pitches; 0 when none.
double Aubio(const std::string& path, const char* method, double& seconds)
{
    const std::string cmd = std::string("aubiopitch -u Hz -p ") + method + " -i '" + path + "' 2>/dev/null";
    const auto t0 = std::chrono::steady_clock::now();
    FILE* p = popen(cmd.c_str(), "r");
    std::vector<double> pitches;
    if (p) {
        double t = 0;
        double f = 0;
        while (std::fscanf(p, "%lf %lf", &t, &f) == 2)
            if (f > 0)
                pitches.push_back(f);
        pclose(p);
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (pitches.empty())
        return 0.0;
    std::nth_element(pitches.begin(), pitches.begin() + pitches.size() / 2, pitches.end());
    return pitches[pitches.size() / 2];
}

void Print(const char* name, const char* wave, SResult& r)
{
    std::sort(r.cents.begin(), r.cents.end());
    const double median = r.cents.empty() ? 0 : r.cents[r.cents.size() / 2];
    const double worst = r.cents.empty() ? 0 : r.cents.back();
    std::printf("%-8s %-20s %4zu %9.2f %12.1f %7d %8d %10.2f\n", name, wave, r.cents.size() + r.failures,
                median, worst, r.octaveErrors, r.failures, r.runs ? 1000.0 * r.seconds / r.runs : 0.0);
}

void AccuracyTable()
{
    const bool haveAubio = std::system("command -v aubiopitch >/dev/null 2>&1") == 0;
    const std::string dir = Tmp();
    std::map<std::string, std::map<std::string, SResult>> results; // method -> wave -> result
    const char* methods[] = {"ours", "yin", "yinfft"};
    for (double rate : {44100.0, 48000.0})
        for (EWave wave : {EWave::kSine, EWave::kSaw, EWave::kPluck, EWave::kMissingFundamental})
            for (int key = 21; key <= 108; ++key) {
                const double truth = KeyFrequency(key);
                const std::string path = dir + "/tone.wav";
                WriteFloatWav(path, static_cast<int>(rate), Tone(wave, truth, rate, static_cast<int>(rate)));
                for (const char* m : methods) {
                    SResult& all = results[m]["all"];
                    SResult& one = results[m][WaveName(wave)];
                    double estimate = 0;
                    if (std::string(m) == "ours") {
                        const auto t0 = std::chrono::steady_clock::now();
                        CAudioFileReader file(wxString::FromUTF8(path));
                        estimate = VAudio::CEstimatePitch(file, 0, 0, 0).GetFrequency();
                        const double s =
                            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
                        all.seconds += s;
                        one.seconds += s;
                    } else if (haveAubio) {
                        double s = 0;
                        estimate = Aubio(path, m, s);
                        all.seconds += s;
                        one.seconds += s;
                    } else {
                        continue;
                    }
                    ++all.runs;
                    ++one.runs;
                    all.Add(estimate, truth);
                    one.Add(estimate, truth);
                }
            }
    std::filesystem::remove_all(dir);
    std::printf("\nAccuracy over A0..C8 (one-second tones, 44100 and 48000 Hz); aubio: median of its block "
                "pitches\n");
    std::printf("%-8s %-20s %4s %9s %12s %7s %8s %10s\n", "method", "tones", "n", "median_c", "worst_c",
                "octave", "no_pitch", "ms/file");
    for (const char* m : methods)
        for (auto& [wave, r] : results[m])
            Print(m, wave.c_str(), r);
    if (!haveAubio)
        std::printf("aubiopitch not found: install aubio-tools (scripts/setup.sh bench)\n");
    const SResult& ours = results["ours"]["all"];
    for (const char* m : {"yin", "yinfft"}) {
        const SResult& ref = results[m]["all"];
        if (ref.runs && ours.runs && ours.seconds > 0)
            std::printf("time per file, %s / ours: %.1f (aubio includes starting its process)\n", m,
                        (ref.seconds / ref.runs) / (ours.seconds / ours.runs));
    }
}

} // namespace

int main(int argc, char** argv)
{
    wxInitializer wx;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    AccuracyTable();
    return 0;
}
