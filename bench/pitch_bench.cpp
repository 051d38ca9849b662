// Pitch estimation: the time of one estimate at each window length (8192,
// 16384 and 32768 frames), then a race in this process against aubio (a
// benchmark-only dependency) over a table of tones from A0 to C8 (sine,
// sawtooth, plucked string, missing fundamental; 44100 and 48000 Hz). Equal
// work: one estimate of the same window of 16384 frames by ours and by
// aubio's yinfft (one aubio object made once and fed every window, as a
// program estimating many windows would keep it), in turns; accuracy (median
// and worst error in cents, octave errors, no pitch) and the median time per
// estimate with its spread. aubio's yin with its own default window of 2048
// frames (the median of its block pitches over the same window) is shown
// for accuracy only.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <aubio/aubio.h>
#include <benchmark/benchmark.h>
#include <wx/init.h>

#include "audio/pitch_estimate.h"
#include "bench_stats.h"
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
    std::vector<double> seconds; // per estimate
    int octaveErrors = 0;
    int failures = 0;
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

// One aubio pitch object per method and rate, made once and fed window after window.
class CAubio {
public:
    CAubio(const char* method, int window, int hop, int rate)
        : m_pitch(new_aubio_pitch(method, static_cast<uint_t>(window), static_cast<uint_t>(hop),
                                  static_cast<uint_t>(rate))),
          m_in(new_fvec(static_cast<uint_t>(hop))), m_out(new_fvec(1)), m_hop(hop)
    {
        aubio_pitch_set_unit(m_pitch, "Hz");
        aubio_pitch_set_silence(m_pitch, -90.0f);
    }
    ~CAubio()
    {
        del_aubio_pitch(m_pitch);
        del_fvec(m_in);
        del_fvec(m_out);
    }
    // The pitch of each hop of the samples (0 where it finds none).
    std::vector<double> Pitches(const std::vector<float>& x)
    {
        std::vector<double> out;
        for (std::size_t at = 0; at + static_cast<std::size_t>(m_hop) <= x.size(); at += static_cast<std::size_t>(m_hop)) {
            std::copy(x.begin() + static_cast<std::ptrdiff_t>(at),
                      x.begin() + static_cast<std::ptrdiff_t>(at) + m_hop, m_in->data);
            aubio_pitch_do(m_pitch, m_in, m_out);
            out.push_back(m_out->data[0]);
        }
        return out;
    }

private:
    aubio_pitch_t* m_pitch;
    fvec_t* m_in;
    fvec_t* m_out;
    int m_hop;
};

double MedianVoiced(std::vector<double> pitches)
{
    pitches.erase(std::remove_if(pitches.begin(), pitches.end(), [](double f) { return !(f > 0); }),
                  pitches.end());
    if (pitches.empty())
        return 0.0;
    std::nth_element(pitches.begin(), pitches.begin() + static_cast<std::ptrdiff_t>(pitches.size() / 2),
                     pitches.end());
    return pitches[pitches.size() / 2];
}

void Print(const char* name, const char* wave, SResult& r)
{
    std::sort(r.cents.begin(), r.cents.end());
    const double median = r.cents.empty() ? 0 : r.cents[r.cents.size() / 2];
    const double worst = r.cents.empty() ? 0 : r.cents.back();
    std::printf("%-14s %-20s %4zu %9.2f %12.1f %7d %8d %11.3f\n", name, wave, r.cents.size() + r.failures,
                median, worst, r.octaveErrors, r.failures, 1000.0 * BenchStats::Median(r.seconds));
}

void AccuracyTable()
{
    const char* methods[] = {"ours", "aubio yinfft", "aubio yin 2048"};
    std::map<std::string, std::map<std::string, SResult>> results; // method -> wave -> result
    for (int rate : {44100, 48000}) {
        const int n = VAudio::PitchWindowLength(rate);
        CAubio yinfft("yinfft", n, n, rate); // one estimate per window, as ours
        CAubio yin("yin", 2048, 256, rate);  // aubio's own default window and hop
        int round = 0;
        for (EWave wave : {EWave::kSine, EWave::kSaw, EWave::kPluck, EWave::kMissingFundamental})
            for (int key = 21; key <= 108; ++key) {
                const double truth = KeyFrequency(key);
                const std::vector<float> tone = Tone(wave, truth, rate, n);
                const auto record = [&](const char* method, double estimate, double seconds) {
                    for (SResult* r : {&results[method]["all"], &results[method][WaveName(wave)]}) {
                        r->Add(estimate, truth);
                        r->seconds.push_back(seconds);
                    }
                };
                BenchStats::Alternate(
                    round++,
                    [&] {
                        double f = 0;
                        const double s = BenchStats::Time(
                            [&] { f = VAudio::EstimatePitchOfSamples(rate, tone.data(), n).GetFrequency(); });
                        record(methods[0], f, s);
                    },
                    [&] {
                        double f = 0;
                        const double s = BenchStats::Time([&] { f = MedianVoiced(yinfft.Pitches(tone)); });
                        record(methods[1], f, s);
                    },
                    [&] {
                        double f = 0;
                        const double s = BenchStats::Time([&] { f = MedianVoiced(yin.Pitches(tone)); });
                        record(methods[2], f, s);
                    });
            }
    }
    std::printf("\nAccuracy over A0..C8 (windows of 16384 frames at 44100 and 48000 Hz), in one process, in turns.\n"
                "Equal work: ours and aubio yinfft, one estimate of the whole window each, aubio's object\n"
                "kept from window to window. aubio yin 2048: its default window and hop, the median of its\n"
                "block pitches over the same samples (accuracy only: it does other work).\n");
    std::printf("%-14s %-20s %4s %9s %12s %7s %8s %11s\n", "method", "tones", "n", "median_c", "worst_c",
                "octave", "no_pitch", "ms/estimate");
    for (const char* m : methods)
        for (auto& [wave, r] : results[m])
            Print(m, wave.c_str(), r);
    const SResult& ours = results[methods[0]]["all"];
    const SResult& theirs = results[methods[1]]["all"];
    std::printf("time per estimate, aubio yinfft / ours (equal work): %s\n",
                BenchStats::RatioText(BenchStats::Ratios(theirs.seconds, ours.seconds)).c_str());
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
