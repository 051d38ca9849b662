// Pitch estimation: the time of one estimate at each window length (8192,
// 16384 and 32768 frames), then a race in this process against aubio (a
// benchmark-only dependency) over a table of tones from A0 to C8 (sine,
// sawtooth, plucked string, missing fundamental; 44100 and 48000 Hz). Equal
// work: one estimate of the same window of 16384 frames by ours and by
// aubio's yinfft (one aubio object made once and fed every window, as a
// program estimating many windows would keep it), in turns, timed by the
// CPU clock of the thread; accuracy (median and worst error in cents, octave
// errors, no pitch) and the median time per estimate with its spread, over
// all tones, per wave and per octave (where the low notes show), and the
// time of an estimate at A0 against one at A4. aubio's yin with its own
// default window of 2048 frames (the median of its block pitches over the
// same window) is shown for accuracy only.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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

// One estimate of a plucked string at 48000 Hz on a key: A0 (21), whose
// refinement tests the most lags over the longest stretch, against A4 (69).
void BM_EstimateKey(benchmark::State& state)
{
    const double rate = 48000.0;
    const int n = VAudio::PitchWindowLength(rate);
    const std::vector<float> tone =
        Tone(EWave::kPluck, KeyFrequency(static_cast<int>(state.range(0))), rate, n);
    for (auto _ : state)
        benchmark::DoNotOptimize(VAudio::EstimatePitchOfSamples(rate, tone.data(), n));
}
BENCHMARK(BM_EstimateKey)->Arg(21)->Arg(33)->Arg(45)->Arg(69)->Unit(benchmark::kMillisecond);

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
    double MedianCents() const { return BenchStats::Median(cents); }
    double WorstCents() const { return BenchStats::Highest(cents); }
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
    std::printf("%-14s %-20s %4zu %9.2f %12.1f %7d %8d %11.3f\n", name, wave, r.cents.size() + r.failures,
                r.MedianCents(), r.WorstCents(), r.octaveErrors, r.failures,
                1000.0 * BenchStats::Median(r.seconds));
}

// "0.123 (0.101-0.250)": milliseconds, median and spread.
std::string MillisecondsText(const std::vector<double>& seconds)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.3f (%.3f-%.3f)", 1000.0 * BenchStats::Median(seconds),
                  1000.0 * BenchStats::Lowest(seconds), 1000.0 * BenchStats::Highest(seconds));
    return text;
}

// The octave of a key, counted in twelve keys from A0: 0 for A0..G#1, 7 for A7..C8.
int OctaveOfKey(int key)
{
    return (key - 21) / 12;
}

std::string OctaveName(int octave)
{
    static const char* names[] = {"A0-G#1", "A1-G#2", "A2-G#3", "A3-G#4",
                                  "A4-G#5", "A5-G#6", "A6-G#7", "A7-C8"};
    return names[octave];
}

void AccuracyTable()
{
    // Each tone's time is the median of kRounds estimates in turns, by the
    // CPU clock of this thread.
    constexpr int kRounds = 3;
    const char* methods[] = {"ours", "aubio yinfft", "aubio yin 2048"};
    std::map<std::string, std::map<std::string, SResult>> results; // method -> wave -> result
    std::map<std::string, std::map<int, SResult>> octaves;         // method -> octave -> result
    std::map<int, std::vector<double>> oursByKey;                  // key -> seconds (every wave and rate)
    std::map<int, std::vector<double>> ratios;                     // octave -> aubio yinfft / ours, per tone
    for (int rate : {44100, 48000}) {
        const int n = VAudio::PitchWindowLength(rate);
        CAubio yinfft("yinfft", n, n, rate); // one estimate per window, as ours
        CAubio yin("yin", 2048, 256, rate);  // aubio's own default window and hop
        int round = 0;
        for (EWave wave : {EWave::kSine, EWave::kSaw, EWave::kPluck, EWave::kMissingFundamental})
            for (int key = 21; key <= 108; ++key) {
                const double truth = KeyFrequency(key);
                const std::vector<float> tone = Tone(wave, truth, rate, n);
                double estimates[3] = {};
                std::vector<double> seconds[3];
                for (int r = 0; r < kRounds; ++r)
                    BenchStats::Alternate(
                        round++,
                        [&] {
                            seconds[0].push_back(BenchStats::CpuTime([&] {
                                estimates[0] =
                                    VAudio::EstimatePitchOfSamples(rate, tone.data(), n).GetFrequency();
                            }));
                        },
                        [&] {
                            seconds[1].push_back(BenchStats::CpuTime(
                                [&] { estimates[1] = MedianVoiced(yinfft.Pitches(tone)); }));
                        },
                        [&] {
                            if (r == 0) // accuracy only: once
                                seconds[2].push_back(BenchStats::CpuTime(
                                    [&] { estimates[2] = MedianVoiced(yin.Pitches(tone)); }));
                        });
                for (int m = 0; m < 3; ++m) {
                    const double s = BenchStats::Median(seconds[m]);
                    for (SResult* result : {&results[methods[m]]["all"], &results[methods[m]][WaveName(wave)],
                                            &octaves[methods[m]][OctaveOfKey(key)]}) {
                        result->Add(estimates[m], truth);
                        result->seconds.push_back(s);
                    }
                }
                oursByKey[key].push_back(BenchStats::Median(seconds[0]));
                ratios[OctaveOfKey(key)].push_back(BenchStats::Median(seconds[1]) /
                                                   BenchStats::Median(seconds[0]));
            }
    }
    std::printf(
        "\nAccuracy over A0..C8 (windows of 16384 frames at 44100 and 48000 Hz), in one process, in turns.\n"
        "Equal work: ours and aubio yinfft, one estimate of the whole window each, aubio's object\n"
        "kept from window to window. aubio yin 2048: its default window and hop, the median of its\n"
        "block pitches over the same samples (accuracy only: it does other work). Times: CPU time of\n"
        "this thread, each tone's the median of %d estimates in turns.\n",
        kRounds);
    std::printf("%-14s %-20s %4s %9s %12s %7s %8s %11s\n", "method", "tones", "n", "median_c", "worst_c",
                "octave", "no_pitch", "ms/estimate");
    for (const char* m : methods)
        for (auto& [wave, r] : results[m])
            Print(m, wave.c_str(), r);
    std::vector<double> all;
    for (const auto& [octave, r] : ratios)
        all.insert(all.end(), r.begin(), r.end());
    std::printf("time per estimate, aubio yinfft / ours (equal work), every tone: %s\n",
                BenchStats::RatioText(all).c_str());

    // The median over every tone hides the low notes, whose refinement tests
    // the most lags over the longest stretch: octave by octave.
    std::printf(
        "\nBy octave (keys counted from A0; 96 tones an octave, 32 in A7-C8: 4 waves, 2 rates).\n"
        "Accuracy: median and worst error in cents, octave errors, no pitch. Time: ms per estimate,\n"
        "median (lowest-highest) over the octave's tones; the ratio is per tone, aubio yinfft / ours.\n");
    std::printf("%-7s | %7s %8s %3s %3s %-26s | %7s %8s %3s %3s %-26s | %s\n", "octave", "ours_c", "worst",
                "oct", "no", "ours ms", "aubio_c", "worst", "oct", "no", "aubio yinfft ms", "aubio/ours");
    for (const auto& [octave, r] : ratios) {
        const SResult& o = octaves[methods[0]][octave];
        const SResult& a = octaves[methods[1]][octave];
        std::printf("%-7s | %7.2f %8.1f %3d %3d %-26s | %7.2f %8.1f %3d %3d %-26s | %s\n",
                    OctaveName(octave).c_str(), o.MedianCents(), o.WorstCents(), o.octaveErrors, o.failures,
                    MillisecondsText(o.seconds).c_str(), a.MedianCents(), a.WorstCents(), a.octaveErrors,
                    a.failures, MillisecondsText(a.seconds).c_str(), BenchStats::RatioText(r).c_str());
    }
    // The lowest note against the middle one: every wave at both rates.
    std::printf("ours, A0 / A4 time per estimate (8 tones each): %.2fx (A0 %s ms, A4 %s ms)\n",
                BenchStats::Median(oursByKey[21]) / BenchStats::Median(oursByKey[69]),
                MillisecondsText(oursByKey[21]).c_str(), MillisecondsText(oursByKey[69]).c_str());
}

} // namespace

int main(int argc, char** argv)
{
    wxInitializer wx;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!std::getenv("VESK_BENCH_NO_TABLE"))
        AccuracyTable();
    return 0;
}
