// Driver for bench/compare_codec.sh: our encoder and decoder (the library
// encoder and decoder a program uses, one stroke, one thread) beside libFLAC
// in the same process, at equal work: libFLAC with its MD5 digest off, fed
// exactly the 14-bit samples our coder keeps (our own file decoded), at its
// levels 0 and 8. libFLAC as shipped (level 0, MD5 on, the full 16- or 24-bit
// input) is printed beside it for reference. Materials are music-like stereo
// (tones with vibrato plus noise) at 44.1 kHz/16 bits and 48 kHz/24 bits.
// Contenders run in turns, the order flipping from run to run, each timed in
// CPU seconds of the thread that runs it (compare_codec.sh pins the process
// to one processor), so that a busy machine hardly moves the figures; figures
// are the medians of the runs with the spread of the per-run ratios. Freed
// memory stays with the process (no return to the system between runs), a
// first run of each length is not counted, and libFLAC's encoder and decoder
// objects are reused from run to run as a program coding many files would.
//
//   codec_vs_flac [RUNS] [SECONDS...]      (defaults: 5 runs of 10, 60 and 240 s)
//   codec_vs_flac --ours encode|decode MATERIAL SECONDS RUNS
//                                          (our side alone, for a profiler)
//
// Speeds are ratios of times (FLAC's time / ours: above 1 we are faster),
// sizes bytes of the coded file, memory the largest heap and block memory
// (kestor/codec/block_memory.h) our coder held beyond its input and output,
// in bytes per sample. The last lines summarise each
// material and direction over every run and length:
//   codec-vs-flac encode 48k24, equal work: 1.63x (1.52-1.71) (as shipped 4.90x (...))
#include "bench_stats.h"
#include "codec_test_signals.h"
#include "flac_objects.h"

#include "kestor/codec/bin_stream.h"
#include "kestor/codec/block_memory.h"
#include "kestor/codec/format.h"
#include "kestor/codec/instrument.h"
#include "kestor/codec/smp_decode.h"
#include "kestor/codec/smp_encode.h"
#include "kestor/codec/smp_stream.h"
#include "kestor/codec/stroke_encoder.h"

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

// The heap and block memory in use when made; Extra: the most of both held
// beyond that since (each at its own highest).
struct SHeapMark {
    std::int64_t heap = g_heapNow.load();
    std::int64_t blocks = 0;

    SHeapMark()
    {
        g_heapPeak = heap;
        Kestor::Codec::BlockMemory::ResetPeak();
        blocks = static_cast<std::int64_t>(Kestor::Codec::BlockMemory::GetFigures().inUse);
    }
    std::int64_t Extra() const
    {
        return g_heapPeak.load() - heap +
               static_cast<std::int64_t>(Kestor::Codec::BlockMemory::GetFigures().peak) - blocks;
    }
};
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

// libFLAC coding into a vector sized up front, as ours is.
class CFlacEncoder {
public:
    void Encode(const std::int32_t* x, std::size_t samples, int rate, int bits, int level, bool md5,
                std::vector<std::uint8_t>& out)
    {
        out.clear();
        out.reserve(samples * static_cast<std::size_t>(bits) / 8 + 65536);
        m_encoder.Encode(x, samples, CHANNELS, bits, rate, level, md5, WriteToVector, &out);
    }

private:
    FlacObjects::CEncoder m_encoder;
};

// The decoded samples go to a buffer sized up front from the stream's total
// (never zero-filled), as a program that knows the length would hold them.
struct SFlacDecodeState {
    const std::vector<std::uint8_t>* in = nullptr;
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

// libFLAC decoding into a state whose samples stay in it.
class CFlacDecoder {
public:
    void Decode(const std::vector<std::uint8_t>& in, SFlacDecodeState& s)
    {
        s.in = &in;
        s.at = 0;
        s.frames = 0;
        m_decoder.Decode(ReadFromVector, WriteSamples, TakeLength, &s);
    }

private:
    FlacObjects::CDecoder m_decoder;
};

// ---- runs -------------------------------------------------------------------

// Seconds of every counted run, per contender.
struct SFigures {
    std::vector<double> ours, flac0, flac8, shipped;
    void Clear() { ours.clear(), flac0.clear(), flac8.clear(), shipped.clear(); }
};

// The per-run ratios (FLAC's time / ours) at equal work, pooled over the lengths.
struct SSummary {
    std::vector<double> encode, decode;
};

// Bits a two's-complement value needs, sign included.
int BitsOf(std::int32_t v)
{
    int bits = 1;
    while (bits < 32 && (v < -(std::int64_t(1) << (bits - 1)) || v >= (std::int64_t(1) << (bits - 1))))
        ++bits;
    return bits;
}
// Our encode or decode of one material, repeated: a loop for a profiler.
int OursAlone(const std::string& direction, const std::string& name, double seconds, int runs)
{
    for (const SMaterial& material : MATERIALS) {
        if (name != material.name)
            continue;
        const std::vector<std::int32_t> x = CodecTest::MakeMusic(
            static_cast<std::int64_t>(seconds * material.rate), CHANNELS, material.bits, material.rate);
        SOurInput input(x, material.rate, material.bits);
        CBinStreamMemory reference;
        OurEncode(input, reference);
        const double took = BenchStats::CpuTime([&] {
            for (int r = 0; r < runs; ++r) {
                if (direction == "encode") {
                    CBinStreamMemory file;
                    OurEncode(input, file);
                } else {
                    CSmpStreamBridgeDecode sink;
                    OurDecode(reference, sink);
                }
            }
        });
        std::printf("%s %s: %.3f ms per audio s\n", direction.c_str(), name.c_str(),
                    took * 1000 / (seconds * runs));
        return 0;
    }
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    using namespace BenchStats;
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    if (argc == 6 && std::string(argv[1]) == "--ours")
        return OursAlone(argv[2], argv[3], std::atof(argv[4]), std::atoi(argv[5]));
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::vector<double> lengths;
    for (int i = 2; i < argc; ++i)
        lengths.push_back(std::atof(argv[i]));
    if (lengths.empty())
        lengths = {10, 60, 240};

    std::printf("One thread, in one process, %d alternating runs per length (the first of each length not\n"
                "counted); times are medians in CPU ms of the measuring thread per second of audio, spreads\n"
                "the lowest and highest run.\n"
                "Equal work: libFLAC with MD5 off, fed the 14-bit samples our coder keeps (ours decoded),\n"
                "at level 0 (flac0) and 8 (flac8). As shipped: libFLAC level 0 with its default MD5 over the\n"
                "full 16- or 24-bit input (shipped), shown for reference only.\n\n",
                runs);
    std::printf("%-6s %4s | %-30s | %-30s | %-21s | %-11s\n", "", "",
                "encode ms per audio s", "decode ms per audio s", "coded bytes", "ours B/smp");
    std::printf("%-6s %4s | %6s %6s %6s %8s | %6s %6s %8s %6s | %7s %7s %5s | %5s %5s\n", "input", "sec",
                "ours", "flac0", "flac8", "shipped", "ours", "flac0", "flac8", "shipped", "ours", "flac0",
                "bits", "enc", "dec");
    SSummary summary[std::size(MATERIALS)];
    SSummary shippedSummary[std::size(MATERIALS)];
    CFlacEncoder flacEncoder;
    CFlacDecoder flacDecoder;
    for (std::size_t m = 0; m < std::size(MATERIALS); ++m) {
        const SMaterial& material = MATERIALS[m];
        for (double seconds : lengths) {
            const auto frames = static_cast<std::int64_t>(seconds * material.rate);
            const std::vector<std::int32_t> x =
                CodecTest::MakeMusic(frames, CHANNELS, material.bits, material.rate);
            const double samples = static_cast<double>(x.size());
            SOurInput input(x, material.rate, material.bits);

            // Our file and the samples it keeps: what the fair reference codes.
            CBinStreamMemory reference;
            OurEncode(input, reference);
            std::vector<std::int32_t> kept;
            {
                CSmpStreamBridgeDecode sink;
                const std::uint32_t n = OurDecode(reference, sink);
                if (n < x.size()) {
                    std::fprintf(stderr, "our decoder returned %u of %zu samples\n", n, x.size());
                    return 1;
                }
                kept.resize(x.size());
                sink.Read(kept.data(), static_cast<std::uint32_t>(kept.size()), 0);
            }
            int keptBits = 4;
            for (std::int32_t v : kept)
                keptBits = std::max(keptBits, BitsOf(v));

            SFigures enc, dec;
            std::vector<double> encodeMemory, decodeMemory;
            std::size_t ourBytes = reference.GetSize(), flac0Bytes = 0;
            std::vector<std::uint8_t> flac0File, flac8File, shippedFile;
            for (int r = -1; r < runs; ++r) {
                Alternate(
                    r + 1,
                    [&] {
                        CBinStreamMemory file;
                        const SHeapMark mark;
                        enc.ours.push_back(CpuTime([&] { OurEncode(input, file); }));
                        encodeMemory.push_back(
                            static_cast<double>(mark.Extra() - std::int64_t(file.GetSize())) / samples);
                    },
                    [&] {
                        enc.flac0.push_back(CpuTime([&] {
                            flacEncoder.Encode(kept.data(), kept.size(), material.rate, keptBits, 0, false,
                                               flac0File);
                        }));
                    },
                    [&] {
                        enc.flac8.push_back(CpuTime([&] {
                            flacEncoder.Encode(kept.data(), kept.size(), material.rate, keptBits, 8, false,
                                               flac8File);
                        }));
                    },
                    [&] {
                        enc.shipped.push_back(CpuTime([&] {
                            flacEncoder.Encode(x.data(), x.size(), material.rate, material.bits, 0, true,
                                               shippedFile);
                        }));
                    });
                flac0Bytes = flac0File.size();

                SFlacDecodeState decoded0, decoded8, decodedShipped;
                Alternate(
                    r + 1,
                    [&] {
                        CSmpStreamBridgeDecode sink;
                        const SHeapMark mark;
                        std::uint32_t n = 0;
                        dec.ours.push_back(CpuTime([&] { n = OurDecode(reference, sink); }));
                        decodeMemory.push_back(static_cast<double>(mark.Extra() - std::int64_t(n) * 4) /
                                               samples);
                    },
                    [&] {
                        dec.flac0.push_back(CpuTime([&] { flacDecoder.Decode(flac0File, decoded0); }));
                    },
                    [&] {
                        dec.flac8.push_back(CpuTime([&] { flacDecoder.Decode(flac8File, decoded8); }));
                    },
                    [&] {
                        dec.shipped.push_back(
                            CpuTime([&] { flacDecoder.Decode(shippedFile, decodedShipped); }));
                    });
                if (r < 0) {
                    // The warm-up run checks that every side codes the samples it was given losslessly.
                    const auto same = [](const SFlacDecodeState& d, const std::vector<std::int32_t>& v) {
                        return d.frames * CHANNELS == v.size() &&
                               std::memcmp(d.out.get(), v.data(), v.size() * sizeof(std::int32_t)) == 0;
                    };
                    if (!same(decoded0, kept) || !same(decoded8, kept) || !same(decodedShipped, x)) {
                        std::fprintf(stderr, "libFLAC did not return the samples\n");
                        return 1;
                    }
                    enc.Clear();
                    dec.Clear();
                    encodeMemory.clear();
                    decodeMemory.clear();
                    continue;
                }
            }
            const double ms = 1000.0 / seconds;
            std::printf("%-6s %4.0f | %6.2f %6.2f %6.2f %8.2f | %6.2f %6.2f %8.2f %6.2f | %7.0f %7.0f %5d | "
                        "%5.2f %5.2f\n",
                        material.name, seconds, Median(enc.ours) * ms, Median(enc.flac0) * ms,
                        Median(enc.flac8) * ms, Median(enc.shipped) * ms, Median(dec.ours) * ms,
                        Median(dec.flac0) * ms, Median(dec.flac8) * ms, Median(dec.shipped) * ms,
                        ourBytes / 1024.0, flac0Bytes / 1024.0, keptBits, Median(encodeMemory),
                        Median(decodeMemory));
            std::printf("%-6s %4s |   equal work flac0/ours: encode %s, decode %s; as shipped: encode %s, "
                        "decode %s\n",
                        "", "", RatioText(Ratios(enc.flac0, enc.ours)).c_str(),
                        RatioText(Ratios(dec.flac0, dec.ours)).c_str(),
                        RatioText(Ratios(enc.shipped, enc.ours)).c_str(),
                        RatioText(Ratios(dec.shipped, dec.ours)).c_str());
            std::fflush(stdout);
            for (double v : Ratios(enc.flac0, enc.ours))
                summary[m].encode.push_back(v);
            for (double v : Ratios(dec.flac0, dec.ours))
                summary[m].decode.push_back(v);
            for (double v : Ratios(enc.shipped, enc.ours))
                shippedSummary[m].encode.push_back(v);
            for (double v : Ratios(dec.shipped, dec.ours))
                shippedSummary[m].decode.push_back(v);
        }
    }
    std::printf("\nFLAC's time / ours over every run and length (median, lowest-highest run); coded bytes in KiB\n");
    for (std::size_t m = 0; m < std::size(MATERIALS); ++m) {
        std::printf("codec-vs-flac encode %s, equal work: %s (as shipped %s)\n", MATERIALS[m].name,
                    RatioText(summary[m].encode).c_str(), RatioText(shippedSummary[m].encode).c_str());
        std::printf("codec-vs-flac decode %s, equal work: %s (as shipped %s)\n", MATERIALS[m].name,
                    RatioText(summary[m].decode).c_str(), RatioText(shippedSummary[m].decode).c_str());
    }
    return 0;
}
