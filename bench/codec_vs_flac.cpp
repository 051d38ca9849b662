// Driver for bench/compare_codec.sh: our encoder and decoder (the library
// encoder and decoder a program uses, one stroke, one thread) beside libFLAC
// called in the same process on the same integer samples, at FLAC's levels 0
// and 8. Materials are music-like stereo (tones with vibrato plus noise) at
// 44.1 kHz/16 bits and 48 kHz/24 bits. Runs alternate between the coders and
// every figure is the median of the runs. Freed memory stays with the process
// (no return to the system between runs) and a first run of each length is
// not counted, so neither side pays for fresh pages the other was spared.
//
//   codec_vs_flac [RUNS] [SECONDS...]      (defaults: 5 runs of 10, 60 and 240 s)
//
// Speeds are ratios of times (FLAC's time / ours: above 1 we are faster),
// sizes bytes of the coded file, memory the largest heap our coder held beyond
// its input and output, in bytes per sample. The last lines summarise each
// material and direction over every run and length:
//   codec-vs-flac encode 48k24: 1.63x
#include "codec_test_signals.h"

#include "kestor/codec/bin_stream.h"
#include "kestor/codec/format.h"
#include "kestor/codec/instrument.h"
#include "kestor/codec/smp_decode.h"
#include "kestor/codec/smp_encode.h"
#include "kestor/codec/smp_stream.h"
#include "kestor/codec/stroke_encoder.h"

#include <FLAC/stream_decoder.h>
#include <FLAC/stream_encoder.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

// Heap accounting of operator new (our coder's allocations; libFLAC uses malloc directly).
namespace {
std::atomic<std::int64_t> g_heapNow{0};
std::atomic<std::int64_t> g_heapPeak{0};

void* CountedAlloc(std::size_t n)
{
    void* p = std::malloc(n ? n : 1);
    if (!p)
        throw std::bad_alloc();
    const std::int64_t now = g_heapNow += static_cast<std::int64_t>(malloc_usable_size(p));
    std::int64_t peak = g_heapPeak.load();
    while (now > peak && !g_heapPeak.compare_exchange_weak(peak, now)) {
    }
    return p;
}

void CountedFree(void* p)
{
    if (p) {
        g_heapNow -= static_cast<std::int64_t>(malloc_usable_size(p));
        std::free(p);
    }
}
} // namespace

void* operator new(std::size_t n)
{
    return CountedAlloc(n);
}
void* operator new[](std::size_t n)
{
    return CountedAlloc(n);
}
void operator delete(void* p) noexcept
{
    CountedFree(p);
}
void operator delete[](void* p) noexcept
{
    CountedFree(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    CountedFree(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    CountedFree(p);
}

using namespace Kestor::Codec;

namespace {
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? 0.0 : n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

struct SMaterial {
    const char* name;
    int rate;
    int bits;
};
const SMaterial MATERIALS[] = {{"44k16", 44100, 16}, {"48k24", 48000, 24}};
constexpr int CHANNELS = 2;
constexpr std::int32_t STROKE_ID = 1;
const SFormat FORMAT{4, 0, 2, 5};

// ---- ours -------------------------------------------------------------------

// A one-stroke instrument over the samples (no loop, played from the start).
struct SOurInput {
    SInstrument instrument;
    SStrokeInfo info;
    CSmpStreamMemory samples;

    SOurInput(const std::vector<std::int32_t>& x, int rate, int bits)
    {
        instrument.GetHeader().SetNames("Bench", "Material", "", false);
        SKeyMap& map = instrument.GetKeyMap();
        map.AddZone(SMapZone(60));
        map.AddLayer(SMapLayer(STROKE_ID));
        info.m_id = STROKE_ID;
        info.m_rootKey = 60;
        info.m_loopEnabled = false;
        samples.Append(x.data(), static_cast<std::uint32_t>(x.size()));
        samples.SetPosition(0);
        SStrokeAudio audio;
        audio.m_rate = rate;
        audio.m_channels = CHANNELS;
        audio.m_bits = bits;
        audio.m_secondStart = 0;
        audio.m_loopStart = static_cast<std::int32_t>(x.size());
        audio.m_playEnd = static_cast<std::int32_t>(x.size());
        std::int32_t peak = 0;
        for (std::int32_t v : x)
            if (std::abs(std::int64_t(v)) > std::abs(std::int64_t(peak)))
                peak = v;
        audio.m_peak = audio.m_emphasisPeak = peak;
        samples.SetInfo(audio);
    }
};

void OurEncode(SOurInput& in, CBinStreamMemory& file)
{
    SEncoderOptions options;
    options.startResolution = 14;
    auto encoder = CreateEncoder(FORMAT, options, nullptr);
    encoder->WriteHeader(in.instrument);
    in.samples.SetPosition(0);
    encoder->EncodeStroke(in.info, in.samples);
    encoder->Finish(file);
}

std::uint32_t OurDecode(CBinStreamMemory& file, CSmpStreamBridgeDecode& sink)
{
    SInstrument instrument;
    auto decoder = CreateDecoder(FORMAT, "Bench");
    Util::CBinStreamRef header(file);
    decoder->ReadHeader(header, instrument);
    SStrokeInfo info;
    Util::CBinStreamRef view(file);
    decoder->DecodeStroke(STROKE_ID, view, info, sink);
    decoder->Finish(header, instrument);
    return sink.GetSize();
}

// ---- libFLAC ----------------------------------------------------------------

FLAC__StreamEncoderWriteStatus WriteToVector(const FLAC__StreamEncoder*, const FLAC__byte buffer[],
                                             size_t bytes, unsigned, unsigned, void* data)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(data);
    out->insert(out->end(), buffer, buffer + bytes);
    return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}

void FlacEncode(const std::vector<std::int32_t>& x, int rate, int bits, int level,
                std::vector<std::uint8_t>& out)
{
    out.clear();
    out.reserve(x.size() * bits / 8 + 65536); // sized up front, as our encoder sizes its stream
    FLAC__StreamEncoder* e = FLAC__stream_encoder_new();
    FLAC__stream_encoder_set_channels(e, CHANNELS);
    FLAC__stream_encoder_set_bits_per_sample(e, bits);
    FLAC__stream_encoder_set_sample_rate(e, rate);
    FLAC__stream_encoder_set_compression_level(e, level);
    FLAC__stream_encoder_set_total_samples_estimate(e, x.size() / CHANNELS);
    if (FLAC__stream_encoder_init_stream(e, WriteToVector, nullptr, nullptr, nullptr, &out) !=
        FLAC__STREAM_ENCODER_INIT_STATUS_OK) {
        std::fprintf(stderr, "libFLAC encoder init failed\n");
        std::exit(1);
    }
    const std::size_t frames = x.size() / CHANNELS;
    constexpr std::size_t CHUNK = 4096;
    for (std::size_t f = 0; f < frames; f += CHUNK) {
        const auto n = static_cast<unsigned>(std::min(CHUNK, frames - f));
        FLAC__stream_encoder_process_interleaved(e, x.data() + f * CHANNELS, n);
    }
    FLAC__stream_encoder_finish(e);
    FLAC__stream_encoder_delete(e);
}

// The decoded samples go to a buffer sized up front from the stream's total
// (never zero-filled), as a program that knows the length would hold them.
struct SFlacDecodeState {
    const std::vector<std::uint8_t>* in;
    std::size_t at = 0;
    std::unique_ptr<std::int32_t[]> out;
    std::size_t capacity = 0; // samples
    std::size_t frames = 0;

    void Reserve(std::size_t samples)
    {
        if (samples <= capacity)
            return;
        std::unique_ptr<std::int32_t[]> bigger(new std::int32_t[samples]);
        if (frames)
            std::memcpy(bigger.get(), out.get(), frames * CHANNELS * sizeof(std::int32_t));
        out = std::move(bigger);
        capacity = samples;
    }
};

FLAC__StreamDecoderReadStatus ReadFromVector(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes,
                                             void* data)
{
    auto* s = static_cast<SFlacDecodeState*>(data);
    const std::size_t n = std::min(*bytes, s->in->size() - s->at);
    std::memcpy(buffer, s->in->data() + s->at, n);
    s->at += n;
    *bytes = n;
    return n ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
}

void TakeLength(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* data)
{
    if (metadata->type == FLAC__METADATA_TYPE_STREAMINFO)
        static_cast<SFlacDecodeState*>(data)->Reserve(
            static_cast<std::size_t>(metadata->data.stream_info.total_samples) * CHANNELS);
}

FLAC__StreamDecoderWriteStatus WriteSamples(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                            const FLAC__int32* const buffer[], void* data)
{
    auto* s = static_cast<SFlacDecodeState*>(data);
    const unsigned n = frame->header.blocksize;
    if ((s->frames + n) * CHANNELS > s->capacity)
        s->Reserve(std::max<std::size_t>(2 * s->capacity, (s->frames + n) * CHANNELS));
    std::int32_t* to = s->out.get() + s->frames * CHANNELS;
    const FLAC__int32* left = buffer[0];
    const FLAC__int32* right = buffer[1];
    for (unsigned i = 0; i < n; ++i) {
        to[2 * i] = left[i];
        to[2 * i + 1] = right[i];
    }
    s->frames += n;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void FlacError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

// Answers the samples decoded; middle is the sample half way through (a check).
std::size_t FlacDecode(const std::vector<std::uint8_t>& in, std::int32_t& middle)
{
    SFlacDecodeState s;
    s.in = &in;
    FLAC__StreamDecoder* d = FLAC__stream_decoder_new();
    if (FLAC__stream_decoder_init_stream(d, ReadFromVector, nullptr, nullptr, nullptr, nullptr, WriteSamples,
                                         TakeLength, FlacError, &s) != FLAC__STREAM_DECODER_INIT_STATUS_OK) {
        std::fprintf(stderr, "libFLAC decoder init failed\n");
        std::exit(1);
    }
    FLAC__stream_decoder_process_until_end_of_stream(d);
    FLAC__stream_decoder_finish(d);
    FLAC__stream_decoder_delete(d);
    const std::size_t n = s.frames * CHANNELS;
    middle = n ? s.out[n / 2] : 0;
    return n;
}

// ---- runs -------------------------------------------------------------------

struct SFigures {
    std::vector<double> ours, flac0, flac8; // seconds
};

// The ratio flac / ours of each run, pooled for the summary.
struct SSummary {
    std::vector<double> encode, decode;
};
} // namespace

int main(int argc, char** argv)
{
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::vector<double> lengths;
    for (int i = 2; i < argc; ++i)
        lengths.push_back(std::atof(argv[i]));
    if (lengths.empty())
        lengths = {10, 60, 240};

    std::printf("%-6s %5s | %-26s | %-26s | %-28s | %-13s\n", "", "", "encode ms per audio s",
                "decode ms per audio s", "coded bytes", "ours B/sample");
    std::printf("%-6s %5s | %6s %6s %6s %5s | %6s %6s %6s %5s | %9s %9s %8s | %6s %6s\n", "input", "sec",
                "ours", "flac0", "flac8", "x0", "ours", "flac0", "flac8", "x0", "ours", "flac0", "flac8",
                "enc", "dec");
    SSummary summary[std::size(MATERIALS)];
    for (std::size_t m = 0; m < std::size(MATERIALS); ++m) {
        const SMaterial& material = MATERIALS[m];
        for (double seconds : lengths) {
            const auto frames = static_cast<std::int64_t>(seconds * material.rate);
            const std::vector<std::int32_t> x =
                CodecTest::MakeMusic(frames, CHANNELS, material.bits, material.rate);
            const double samples = static_cast<double>(x.size());
            SOurInput input(x, material.rate, material.bits);

            SFigures enc, dec;
            std::vector<double> encodeMemory, decodeMemory;
            std::size_t ourBytes = 0, flac0Bytes = 0, flac8Bytes = 0;
            CBinStreamMemory reference; // our file, kept for the decode runs
            std::vector<std::uint8_t> flac0File, flac8File;
            for (int r = -1; r < runs; ++r) {
                {
                    CBinStreamMemory file;
                    const std::int64_t base = g_heapNow.load();
                    g_heapPeak = base;
                    auto start = Clock::now();
                    OurEncode(input, file);
                    enc.ours.push_back(Seconds(start));
                    ourBytes = file.GetSize();
                    encodeMemory.push_back(
                        static_cast<double>(g_heapPeak.load() - base - std::int64_t(ourBytes)) / samples);
                    if (r < 0)
                        reference.AppendStream(file);
                }
                auto start = Clock::now();
                FlacEncode(x, material.rate, material.bits, 0, flac0File);
                enc.flac0.push_back(Seconds(start));
                start = Clock::now();
                FlacEncode(x, material.rate, material.bits, 8, flac8File);
                enc.flac8.push_back(Seconds(start));
                flac0Bytes = flac0File.size();
                flac8Bytes = flac8File.size();

                {
                    CSmpStreamBridgeDecode sink;
                    const std::int64_t base = g_heapNow.load();
                    g_heapPeak = base;
                    start = Clock::now();
                    const std::uint32_t n = OurDecode(reference, sink);
                    dec.ours.push_back(Seconds(start));
                    if (std::getenv("CODEC_VS_FLAC_TRACE"))
                        std::fprintf(stderr, "run %d: our decode %.1f ms, encode %.1f ms\n", r,
                                     dec.ours.back() * 1000, enc.ours.back() * 1000);
                    decodeMemory.push_back(
                        static_cast<double>(g_heapPeak.load() - base - std::int64_t(n) * 4) / samples);
                    if (n < x.size()) {
                        std::fprintf(stderr, "our decoder returned %u of %zu samples\n", n, x.size());
                        return 1;
                    }
                }
                std::int32_t middle0 = 0, middle8 = 0;
                start = Clock::now();
                const std::size_t n0 = FlacDecode(flac0File, middle0);
                dec.flac0.push_back(Seconds(start));
                start = Clock::now();
                const std::size_t n8 = FlacDecode(flac8File, middle8);
                dec.flac8.push_back(Seconds(start));
                if (n0 != x.size() || n8 != x.size() || middle0 != x[x.size() / 2] || middle8 != middle0) {
                    std::fprintf(stderr, "libFLAC did not return the samples\n");
                    return 1;
                }
                if (r < 0) { // the warm-up run
                    for (auto* v : {&enc.ours, &enc.flac0, &enc.flac8, &dec.ours, &dec.flac0, &dec.flac8,
                                    &encodeMemory, &decodeMemory})
                        v->clear();
                    continue;
                }
                summary[m].encode.push_back(enc.flac0.back() / enc.ours.back());
                summary[m].decode.push_back(dec.flac0.back() / dec.ours.back());
            }
            const double ms = 1000.0 / seconds;
            std::printf("%-6s %5.0f | %6.2f %6.2f %6.2f %4.2fx | %6.2f %6.2f %6.2f %4.2fx | %9zu %9zu %8zu | "
                        "%6.2f %6.2f\n",
                        material.name, seconds, Median(enc.ours) * ms, Median(enc.flac0) * ms,
                        Median(enc.flac8) * ms, Median(enc.flac0) / Median(enc.ours), Median(dec.ours) * ms,
                        Median(dec.flac0) * ms, Median(dec.flac8) * ms, Median(dec.flac0) / Median(dec.ours),
                        ourBytes, flac0Bytes, flac8Bytes, Median(encodeMemory), Median(decodeMemory));
            std::fflush(stdout);
        }
    }
    for (std::size_t m = 0; m < std::size(MATERIALS); ++m) {
        std::printf("codec-vs-flac encode %s: %.2fx\n", MATERIALS[m].name, Median(summary[m].encode));
        std::printf("codec-vs-flac decode %s: %.2fx\n", MATERIALS[m].name, Median(summary[m].decode));
    }
    return 0;
}
