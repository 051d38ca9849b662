// Reading WAV and AIFF files to floats: our reader beside libsndfile's
// sf_readf_float (a benchmark-only reference) on the same file, in the same
// process, in blocks of 16384 frames (half a media buffer page), both
// scaling integers by 2^-(bits-1): equal work. The two take turns (the order
// flips every run). Counters: our MB/s and times real time, libsndfile's
// MB/s, and ratio = our time / libsndfile's time (below 1: we are faster) as
// the median of the runs' ratios with the lowest and highest run. Then the
// cost of appending one 50 ms block to a WAV file being recorded.
#include <benchmark/benchmark.h>

#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench_stats.h"
#include "kestor/audiofile/audio_file_reader.h"
#include "kestor/audiofile/wave_file.h"

namespace {

constexpr int kRate = 48000;
constexpr int kChannels = 2;
constexpr int kSeconds = 20;
constexpr int64_t kBlockFrames = 16384;

// A folder of its own for the test files, removed at exit.
struct SBenchFolder {
    SBenchFolder()
        : path(std::filesystem::temp_directory_path() /
               ("vesk-bench-audiofile-" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(path);
    }
    ~SBenchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path path;
};

std::filesystem::path BenchFolder()
{
    static const SBenchFolder folder;
    return folder.path;
}

void PutLe(std::ofstream& f, uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        f.put(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void PutBe(std::ofstream& f, uint64_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        f.put(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The stereo tone with some noise of every test file, sample i.
double TestSample(int64_t i, uint32_t& noise)
{
    noise = noise * 1664525u + 1013904223u;
    return 0.6 * std::sin(0.0576 * double(i / kChannels)) + 0.1 * (double(noise >> 8) / 16777216.0 - 0.5);
}

// The tone as a 24-bit AIFF file (big-endian samples).
std::string MakeAiff24(const char* name)
{
    const auto path = BenchFolder() / name;
    if (std::filesystem::exists(path))
        return path.string();
    const int64_t frames = int64_t(kRate) * kSeconds;
    const uint32_t dataBytes = static_cast<uint32_t>(frames * kChannels * 3);
    std::ofstream f(path, std::ios::binary);
    f.write("FORM", 4);
    PutBe(f, 4 + 26 + 16 + dataBytes, 4);
    f.write("AIFFCOMM", 8);
    PutBe(f, 18, 4);
    PutBe(f, kChannels, 2);
    PutBe(f, static_cast<uint64_t>(frames), 4);
    PutBe(f, 24, 2);
    // 48000 as an 80-bit extended: exponent 16383 + 15, mantissa 48000 << 48.
    PutBe(f, 16383 + 15, 2);
    PutBe(f, uint64_t(kRate) << 48, 8);
    f.write("SSND", 4);
    PutBe(f, 8 + dataBytes, 4);
    PutBe(f, 0, 4);
    PutBe(f, 0, 4);
    uint32_t noise = 12345;
    for (int64_t i = 0; i < frames * kChannels; ++i)
        PutBe(f, static_cast<uint64_t>(static_cast<int64_t>(std::lround(TestSample(i, noise) * 8388607.0))), 3);
    return path.string();
}

// A stereo tone with some noise, written as PCM of 2 or 3 bytes or as float.
std::string MakeFile(const char* name, int bytes, bool isFloat)
{
    const auto path = BenchFolder() / name;
    if (std::filesystem::exists(path))
        return path.string();
    const int64_t frames = int64_t(kRate) * kSeconds;
    const uint32_t dataBytes = static_cast<uint32_t>(frames * kChannels * bytes);
    std::ofstream f(path, std::ios::binary);
    f.write("RIFF", 4);
    PutLe(f, 36 + dataBytes, 4);
    f.write("WAVEfmt ", 8);
    PutLe(f, 16, 4);
    PutLe(f, isFloat ? 3 : 1, 2);
    PutLe(f, kChannels, 2);
    PutLe(f, kRate, 4);
    PutLe(f, uint64_t(kRate) * kChannels * bytes, 4);
    PutLe(f, kChannels * bytes, 2);
    PutLe(f, bytes * 8, 2);
    f.write("data", 4);
    PutLe(f, dataBytes, 4);
    uint32_t noise = 12345;
    for (int64_t i = 0; i < frames * kChannels; ++i) {
        const double x = TestSample(i, noise);
        if (isFloat) {
            const float v = static_cast<float>(x);
            uint32_t u;
            std::memcpy(&u, &v, 4);
            PutLe(f, u, 4);
        } else {
            const double full = bytes == 2 ? 32767.0 : 8388607.0;
            PutLe(f, static_cast<uint64_t>(static_cast<int64_t>(std::lround(x * full))), bytes);
        }
    }
    return path.string();
}

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// One pass of each reader over the whole file; returns the seconds taken.
double ReadOurs(const std::string& path, std::vector<float>& buffer, double& checksum)
{
    const auto start = std::chrono::steady_clock::now();
    CAudioFileReader reader{wxString(path)};
    int64_t got;
    while ((got = reader.ReadFrames(buffer.data(), kBlockFrames)) > 0)
        checksum += buffer[0] + buffer[static_cast<size_t>(got * kChannels - 1)];
    return Seconds(std::chrono::steady_clock::now() - start);
}

double ReadSndfile(const std::string& path, std::vector<float>& buffer, double& checksum)
{
    const auto start = std::chrono::steady_clock::now();
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return 0;
    // Integer data scaled by 2^-(bits-1), as ours: -32768 reads as -1.0.
    sf_command(file, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
    sf_count_t got;
    while ((got = sf_readf_float(file, buffer.data(), kBlockFrames)) > 0)
        checksum += buffer[0] + buffer[static_cast<size_t>(got * kChannels - 1)];
    sf_close(file);
    return Seconds(std::chrono::steady_clock::now() - start);
}

void ReadToFloat(benchmark::State& state, const std::string& path)
{
    std::vector<float> buffer(static_cast<size_t>(kBlockFrames * kChannels));
    std::vector<double> ours, theirs;
    double checksum = 0;
    for (auto _ : state) {
        const bool oursFirst = ours.size() % 2 == 0;
        if (!oursFirst)
            theirs.push_back(ReadSndfile(path, buffer, checksum));
        ours.push_back(ReadOurs(path, buffer, checksum));
        if (oursFirst)
            theirs.push_back(ReadSndfile(path, buffer, checksum));
    }
    benchmark::DoNotOptimize(checksum);
    const double megabytes = double(std::filesystem::file_size(path)) / 1e6;
    const double oursMedian = BenchStats::Median(ours), theirsMedian = BenchStats::Median(theirs);
    const std::vector<double> ratios = BenchStats::Ratios(ours, theirs);
    state.counters["ours_MB/s"] = megabytes / oursMedian;
    state.counters["ours_x_realtime"] = kSeconds / oursMedian;
    state.counters["sndfile_MB/s"] = megabytes / theirsMedian;
    state.counters["ratio_ours/sndfile"] = BenchStats::Median(ratios);
    state.counters["ratio_lowest"] = BenchStats::Lowest(ratios);
    state.counters["ratio_highest"] = BenchStats::Highest(ratios);
}

void BM_ReadFloat_Pcm16(benchmark::State& state)
{
    ReadToFloat(state, MakeFile("pcm16.wav", 2, false));
}
void BM_ReadFloat_Pcm24(benchmark::State& state)
{
    ReadToFloat(state, MakeFile("pcm24.wav", 3, false));
}
void BM_ReadFloat_Aiff24(benchmark::State& state)
{
    ReadToFloat(state, MakeAiff24("pcm24.aiff"));
}
void BM_ReadFloat_Float32(benchmark::State& state)
{
    ReadToFloat(state, MakeFile("float32.wav", 4, true));
}

// One append of 50 ms of stereo 16-bit input, as the recorder makes it: the
// frames, both size rewrites and the flush.
void BM_Append50ms(benchmark::State& state)
{
    const auto path = BenchFolder() / "append.wav";
    const int64_t frames = kRate / 20;
    std::vector<int16_t> block(static_cast<size_t>(frames * kChannels), 1000);
    auto wave = std::make_unique<Kestor::RIFF::CWaveFile>(wxString(path.string()), kChannels, 2, kRate,
                                                          Kestor::RIFF::CWaveFile::kFormatPCM);
    int64_t appended = 0;
    for (auto _ : state) {
        if (wave->WriteFrames(block.data(), frames) == 0)
            state.SkipWithError("append failed");
        // Start again before the file grows large.
        if (++appended % 2000 == 0) {
            state.PauseTiming();
            wave = std::make_unique<Kestor::RIFF::CWaveFile>(wxString(path.string()), kChannels, 2, kRate,
                                                             Kestor::RIFF::CWaveFile::kFormatPCM);
            state.ResumeTiming();
        }
    }
    state.SetBytesProcessed(state.iterations() * frames * kChannels * 2);
}

BENCHMARK(BM_ReadFloat_Pcm16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFloat_Pcm24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFloat_Aiff24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFloat_Float32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Append50ms)->Unit(benchmark::kMicrosecond);

} // namespace
