// Driver for bench/compare_flac.sh: codes each generated signal, prints our
// speed and size, and writes the samples the coder keeps (its working
// resolution, scaled back to 16 bits) as WAV files for the reference tool.
//
//   codec_compare OUTPUT_DIR [SECONDS]
//
// Output, one line per signal: name, encode and decode times real time, bits per sample.
#include "bench_timing.h"
#include "codec_signals.h"

#include "kestor/codec/smp_encode.h"

#include <cstdio>
#include <fstream>
#include <string>

using namespace CodecBench;

namespace {
void PutLE(std::ofstream& f, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        f.put(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void WriteWav(const std::string& path, const std::vector<std::int32_t>& x, int channels)
{
    std::ofstream f(path, std::ios::binary);
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(x.size() * 2);
    f.write("RIFF", 4);
    PutLE(f, 36 + dataBytes, 4);
    f.write("WAVEfmt ", 8);
    PutLE(f, 16, 4);
    PutLE(f, 1, 2);
    PutLE(f, channels, 2);
    PutLE(f, RATE, 4);
    PutLE(f, RATE * channels * 2, 4);
    PutLE(f, channels * 2, 2);
    PutLE(f, 16, 2);
    f.write("data", 4);
    PutLE(f, dataBytes, 4);
    for (std::int32_t v : x)
        PutLE(f, static_cast<std::uint32_t>(v) & 0xFFFF, 2);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR [SECONDS]\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    const double seconds = argc > 2 ? std::atof(argv[2]) : 20.0;
    const int channels = 2;
    const int frames = static_cast<int>(seconds * RATE);
    const SCoderProfile& profile = PROFILE_32_KIND4;
    for (int signal = 0; signal < SIGNAL_COUNT; ++signal) {
        const std::vector<std::int32_t> x = MakeSignal(signal, frames, channels);
        auto stream = MakeStream(x, channels);
        SCodedStroke coded;
        try {
            EncodeStroke(*stream, profile, coded);
        } catch (CSmpEncode::EException e) {
            std::printf("%s error %d\n", SIGNAL_NAMES[signal], static_cast<int>(e));
            continue;
        }
        const double encode = BenchTiming::SecondsPerRun([&] {
            SCodedStroke again;
            EncodeStroke(*stream, profile, again);
        });
        CSmpStreamBridgeDecode sink;
        const double decode = BenchTiming::SecondsPerRun([&] {
            CSmpStreamBridgeDecode s;
            DecodeStroke(coded, profile, channels, s);
        });
        DecodeStroke(coded, profile, channels, sink);
        // The samples kept: the first play-end samples, back at 16 bits.
        std::vector<std::int32_t> kept(x.size());
        for (std::size_t i = 0; i < x.size(); ++i)
            kept[i] = static_cast<std::int32_t>(
                static_cast<std::uint32_t>(*sink.At(static_cast<std::uint32_t>(i))) << -coded.layout.shift);
        WriteWav(dir + "/" + SIGNAL_NAMES[signal] + ".wav", kept, channels);
        const double audio = static_cast<double>(x.size()) / (RATE * channels);
        std::printf("%s %.1f %.1f %.3f\n", SIGNAL_NAMES[signal], audio / encode, audio / decode,
                    8.0 * coded.data.GetSize() / static_cast<double>(x.size()));
    }
    return 0;
}
