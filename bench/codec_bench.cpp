// Throughput of the stroke coder (samples per second and times real time) and
// the coded size in bits per sample, per signal and coder profile.
#include "codec_signals.h"

#include <benchmark/benchmark.h>

using namespace CodecBench;

namespace {
// Four seconds of audio per channel: 35002 * 4 = 140008 frames, or 280016 samples in stereo.
constexpr int FRAMES = RATE * 4;
constexpr int CHANNELS = 2;

// Both figures belong to one iteration, and samples counts both channels together.
void SetCounters(benchmark::State& state, std::int64_t samples, std::uint32_t bytes, const char* signal)
{
    const double perIteration = static_cast<double>(samples);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * samples);
    // Seconds of audio over all iterations, which kIsRate divides by the measured time: 10
    // iterations of 280016 samples are 40 s, so 0.5 s of work shows as 80.
    state.counters["xRealTime"] = benchmark::Counter(perIteration / (RATE * CHANNELS) * state.iterations(),
                                                     benchmark::Counter::kIsRate);
    state.counters["bits/sample"] = 8.0 * bytes / perIteration;
    state.SetLabel(signal);
}
} // namespace

static void BM_Encode(benchmark::State& state)
{
    const int signal = static_cast<int>(state.range(0));
    const SCoderProfile& profile = *PROFILES[state.range(1)];
    auto stream = MakeStream(MakeSignal(signal, FRAMES, CHANNELS), CHANNELS);
    std::int64_t samples = 0;
    std::uint32_t bytes = 0;
    for (auto _ : state) {
        // A fresh stroke each pass, so coded data never piles up in one stream; making and freeing
        // it is timed too.
        SCodedStroke coded;
        EncodeStroke(*stream, profile, coded);
        samples = coded.samples;
        bytes = coded.data.GetSize();
    }
    SetCounters(state, samples, bytes, SIGNAL_NAMES[signal]);
}

static void BM_Decode(benchmark::State& state)
{
    const int signal = static_cast<int>(state.range(0));
    const SCoderProfile& profile = *PROFILES[state.range(1)];
    auto stream = MakeStream(MakeSignal(signal, FRAMES, CHANNELS), CHANNELS);
    SCodedStroke coded;
    // Coded once ahead of the loop, so the timing covers decoding alone.
    EncodeStroke(*stream, profile, coded);
    const std::uint32_t bytes = coded.data.GetSize();
    std::uint32_t samples = 0;
    for (auto _ : state) {
        CSmpStreamBridgeDecode sink;
        samples = DecodeStroke(coded, profile, CHANNELS, sink);
        benchmark::DoNotOptimize(sink.GetSize());
    }
    SetCounters(state, samples, bytes, SIGNAL_NAMES[signal]);
}

// Registers 5 * 3 = 15 runs; range(0) indexes SIGNALS and range(1) PROFILES, so both bounds must
// stay within those arrays.
static void Arguments(benchmark::internal::Benchmark* b)
{
    for (int signal = 0; signal < SIGNAL_COUNT; ++signal)
        for (int profile = 0; profile < 3; ++profile)
            b->Args({signal, profile});
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Encode)->Apply(Arguments);
BENCHMARK(BM_Decode)->Apply(Arguments);
