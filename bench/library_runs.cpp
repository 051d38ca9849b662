// Driver for bench/compare_library.sh: the multi-threaded encode and decode
// runs over a whole library (by default 352 stereo strokes at the instrument's
// 35002 Hz, an 88-key, 4-layer instrument, about 165 MB coded), on 1, 2, 4 and
// 8 worker threads, each run from the inputs in memory to the finished file
// (encode) or from the file to the decoded strokes in memory (decode), file
// writing, checksums and the final sync included. Beside them, libFLAC at
// equal work: level 0, MD5 off, fed exactly the 14-bit samples our coder
// keeps, one stroke per job on the same number of threads, its frames
// gathered into one file written and synced the same way (encode), and that
// file read back and every stroke decoded (decode).
//
//   library_runs WORK_FOLDER [ROUNDS] [STROKES] [SECONDS]   (defaults 5, 352, 6.7)
//
// Rounds run every thread count of ours and of libFLAC in turns (the order
// rotating from round to round); figures are medians with the lowest and
// highest run. The speed-up is the 1-thread median over the n-thread median,
// the goal 0.7 x n.
//
// Beside the wall-clock figures, which a busy machine spoils, each of our
// runs is cut into phases (phase_clock.h): what runs before the strokes are
// handed out, while they are coded, and after the last one: CPU seconds of
// the GUI thread and of the workers, and the seconds waited for the disk.
// Work before and after the strokes is serial; its share s of all the work
// bounds the speed-up at n threads to 1 / (s + (1 - s) / n).
//
// LIBRARY_THREADS (e.g. "1,8") picks the thread counts, LIBRARY_FLAC=0 leaves
// libFLAC out (a profile of ours alone, e.g. under callgrind), LIBRARY_TRACE=1
// prints every run.
#include "bench_stats.h"
#include "codec_test_signals.h"
#include "phase_clock.h"

#include "kestor/base/safe_file_writer.h"
#include "kestor/coderun/decode_run.h"
#include "kestor/coderun/encode_run.h"

#include <FLAC/stream_decoder.h>
#include <FLAC/stream_encoder.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

extern "C" FLAC_API FLAC__bool FLAC__stream_encoder_set_do_md5(FLAC__StreamEncoder* encoder, FLAC__bool value);

namespace {

using namespace Kestor::Codec;
using namespace Kestor::Codec::Util;
using BenchStats::Median;

constexpr int RATE = 35002;
constexpr int CHANNELS = 2;
const SFormat FORMAT{4, 0, 2, 5};

// The end of a run and the loop that waits for it, as the GUI thread would.
class CWait : public INotifyEncode, public INotifyDecode, public IProgress {
public:
    void OnEncodeDone(int r) override { End(r); }
    void OnDecodeDone(int r) override { End(r); }
    int SetPercent(int) override { return 0; }
    void SetText(const wxString&) override {}
    void LogText(const wxString&) override {}
    // Sleeps until a worker's report wakes the event loop, as the program's
    // own loop does, instead of polling.
    void Pump()
    {
        wxEventLoopBase* loop = wxEventLoopBase::GetActive();
        while (!done) {
            wxTheApp->ProcessPendingEvents();
            if (!done && !wxTheApp->HasPendingEvents()) {
                if (loop)
                    loop->DispatchTimeout(10);
                else
                    std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
        }
    }
    bool done = false;
    int result = -100;

private:
    void End(int r)
    {
        result = r;
        done = true;
    }
};

// The library's instrument: one zone per key with four layers, each its own stroke.
void BuildInstrument(SInstrument& in, CStrokeInputList& inputs, int strokes, double seconds)
{
    in.GetHeader().SetVersions(430, 12);
    in.GetHeader().SetNames("Bench", "Library", "", false);
    SKeyMap& map = in.GetKeyMap();
    const auto frames = static_cast<std::int64_t>(seconds * RATE);
    for (int s = 0; s < strokes; ++s) {
        const int key = 21 + s / 4;
        if (s % 4 == 0)
            map.AddZone(SMapZone(std::min(key, 127)));
        map.AddLayer(SMapLayer(s + 1));
        auto info = std::make_unique<SStrokeInfo>();
        info->m_id = s + 1;
        info->m_rootKey = std::min(key, 127);
        info->m_loopEnabled = false;
        auto stream = std::make_unique<CSmpStreamMemory>();
        const std::vector<std::int32_t> x = CodecTest::MakeMusic(frames, CHANNELS, 16, RATE, 11 + s);
        stream->Append(x.data(), static_cast<std::uint32_t>(x.size()));
        stream->SetPosition(0);
        SStrokeAudio audio;
        audio.m_rate = RATE;
        audio.m_channels = CHANNELS;
        audio.m_bits = 16;
        audio.m_loopStart = audio.m_playEnd = static_cast<std::int32_t>(x.size());
        std::int32_t peak = 0;
        for (std::int32_t v : x)
            if (std::abs(v) > std::abs(peak))
                peak = v;
        audio.m_peak = audio.m_emphasisPeak = peak;
        stream->SetInfo(audio);
        inputs.Add(std::move(info), std::move(stream));
    }
}

std::int64_t FileSize(const std::string& path)
{
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    return file ? static_cast<std::int64_t>(file.tellg()) : -1;
}

using PhaseClock::SPhase;
using PhaseClock::SStamp;

// The phases of one of our runs: before the strokes are handed out (encode:
// the file opened and the header sections written; decode: the file read,
// its checksum taken and the header sections decoded), while they are coded,
// and after the last one (encode: the last sections, the header, the sync;
// decode: the end of the file and the pairs handed out).
struct SRunPhases {
    SPhase start, strokes, end;
    int threads = 1;

    double Wall() const { return start.wall + strokes.wall + end.wall; }
    // The work that no other thread can share: the GUI thread's CPU and the
    // disk waits before and after the strokes. In the decode's start the
    // payload is read in pieces on all threads, the GUI thread's included:
    // its share of that is parallel work.
    double Serial() const
    {
        double gui = start.gui + end.gui;
        if (threads > 1)
            gui -= std::min(start.gui, start.others / (threads - 1));
        return gui + start.fsync + start.writeBack + end.fsync + end.writeBack;
    }
    double Work() const
    {
        return start.gui + start.others + strokes.gui + strokes.others + end.gui + end.others + start.fsync +
               start.writeBack + end.fsync + end.writeBack;
    }
};

// The run with the moment its end begins (last sections, header, sync).
class CTimedBundle : public CEncodeBundle {
public:
    using CEncodeBundle::CEncodeBundle;
    SStamp finishing, finished;

protected:
    int FinishFile() override
    {
        finishing = SStamp::Now();
        const int r = CEncodeBundle::FinishFile();
        finished = SStamp::Now();
        return r;
    }
};

class CTimedDecode : public CDecodeBundle {
public:
    using CDecodeBundle::CDecodeBundle;
    SStamp allDone;

protected:
    void OnAllDone() override
    {
        allDone = SStamp::Now();
        CDecodeBundle::OnAllDone();
    }
};

bool Tracing()
{
    return std::getenv("LIBRARY_TRACE") != nullptr;
}

void TracePhases(const char* run, const SRunPhases& p)
{
    if (!Tracing())
        return;
    auto one = [](const char* name, const SPhase& f) {
        std::fprintf(stderr, "  %-8s wall %.3f  gui cpu %.3f  others cpu %.3f  fsync %.3f  write-back %.3f\n", name,
                     f.wall, f.gui, f.others, f.fsync, f.writeBack);
    };
    std::fprintf(stderr, "%s %d threads: %.3f s\n", run, p.threads, p.Wall());
    one("start", p.start);
    one("strokes", p.strokes);
    one("end", p.end);
}

SRunPhases OurEncode(SInstrument& instrument, const CStrokeInputList& inputs, const std::string& path, int threads)
{
    CWait wait;
    CTimedBundle run(FORMAT, wxString::FromUTF8(path), &wait, &wait);
    run.SetThreadCount(threads);
    const SStamp begun = SStamp::Now();
    SStamp started = begun;
    if (run.Start(instrument, inputs) == 0) {
        started = SStamp::Now();
        wait.Pump();
    }
    const SStamp ended = SStamp::Now();
    if (wait.result != 0) {
        std::fprintf(stderr, "encode run failed: %d\n", wait.result);
        std::exit(1);
    }
    SRunPhases p;
    p.threads = threads;
    p.start = SPhase::Between(begun, started);
    p.strokes = SPhase::Between(started, run.finishing);
    p.end = SPhase::Between(run.finishing, ended);
    TracePhases("encode", p);
    return p;
}

// The decoded pairs stay in output when it is given.
SRunPhases OurDecode(const std::string& path, int threads, std::size_t expectStrokes,
                     CStrokeInputList* keep = nullptr)
{
    SInstrument instrument;
    CStrokeInputList own;
    CStrokeInputList& output = keep ? *keep : own;
    CWait wait;
    CTimedDecode run(wxString::FromUTF8(path), &wait);
    run.SetThreadCount(threads);
    const SStamp begun = SStamp::Now();
    const int started = run.Start(instrument, output);
    const SStamp loaded = SStamp::Now();
    if (started == 0)
        wait.Pump();
    else
        wait.result = started;
    const SStamp ended = SStamp::Now();
    if (wait.result != 0 || output.Size() != expectStrokes) {
        std::fprintf(stderr, "decode run failed: %d (%zu strokes)\n", wait.result, output.Size());
        std::exit(1);
    }
    SRunPhases p;
    p.threads = threads;
    p.start = SPhase::Between(begun, loaded);
    p.strokes = SPhase::Between(loaded, run.allDone);
    p.end = SPhase::Between(run.allDone, ended);
    TracePhases("decode", p);
    return p;
}

// ---- libFLAC at equal work --------------------------------------------------

// Runs job(i) for i in [0, count) on `threads` threads, each taking the next index.
template <class F> void OnThreads(int threads, std::size_t count, F&& job)
{
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            for (std::size_t i; (i = next++) < count;)
                job(i);
        });
    for (std::thread& t : pool)
        t.join();
}

FLAC__StreamEncoderWriteStatus Append(const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t bytes,
                                      unsigned, unsigned, void* data)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(data);
    out->insert(out->end(), buffer, buffer + bytes);
    return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}

void FlacEncodeStroke(const std::vector<std::int32_t>& kept, std::vector<std::uint8_t>& out)
{
    out.clear();
    out.reserve(kept.size() * 2 + 65536);
    FLAC__StreamEncoder* e = FLAC__stream_encoder_new();
    FLAC__stream_encoder_set_channels(e, CHANNELS);
    FLAC__stream_encoder_set_bits_per_sample(e, 14);
    FLAC__stream_encoder_set_streamable_subset(e, false);
    FLAC__stream_encoder_set_sample_rate(e, RATE);
    FLAC__stream_encoder_set_compression_level(e, 0);
    FLAC__stream_encoder_set_do_md5(e, false);
    FLAC__stream_encoder_set_total_samples_estimate(e, kept.size() / CHANNELS);
    FLAC__stream_encoder_init_stream(e, Append, nullptr, nullptr, nullptr, &out);
    const std::size_t frames = kept.size() / CHANNELS;
    for (std::size_t f = 0; f < frames; f += 4096) {
        const auto n = static_cast<unsigned>(std::min<std::size_t>(4096, frames - f));
        FLAC__stream_encoder_process_interleaved(e, kept.data() + f * CHANNELS, n);
    }
    FLAC__stream_encoder_finish(e);
    FLAC__stream_encoder_delete(e);
}

// Every stroke coded on the threads, then the streams written one after the
// other into one file (offsets in front), synced and renamed as ours is.
double FlacEncode(const std::vector<std::vector<std::int32_t>>& kept, const std::string& path, int threads,
                  std::vector<std::uint64_t>& offsets)
{
    return BenchStats::Time([&] {
        std::vector<std::vector<std::uint8_t>> coded(kept.size());
        OnThreads(threads, kept.size(), [&](std::size_t i) { FlacEncodeStroke(kept[i], coded[i]); });
        Kestor::FileSystem::CSafeFileWriter file;
        file.Open(wxString::FromUTF8(path));
        offsets.assign(1, 8 * kept.size());
        for (const auto& c : coded)
            offsets.push_back(offsets.back() + c.size());
        file.Write(offsets.data() + 1, 8 * kept.size());
        for (const auto& c : coded)
            file.Write(c.data(), c.size());
        if (!file.Commit()) {
            std::fprintf(stderr, "the libFLAC file was not written\n");
            std::exit(1);
        }
    });
}

struct SDecodeState {
    const std::uint8_t* in = nullptr;
    std::size_t size = 0, at = 0;
    std::vector<std::int32_t> out;
};

FLAC__StreamDecoderReadStatus ReadBytes(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes,
                                        void* data)
{
    auto* s = static_cast<SDecodeState*>(data);
    const std::size_t n = std::min(*bytes, s->size - s->at);
    std::memcpy(buffer, s->in + s->at, n);
    s->at += n;
    *bytes = n;
    return n ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
}

void TakeLength(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* m, void* data)
{
    if (m->type == FLAC__METADATA_TYPE_STREAMINFO)
        static_cast<SDecodeState*>(data)->out.reserve(
            static_cast<std::size_t>(m->data.stream_info.total_samples) * CHANNELS);
}

FLAC__StreamDecoderWriteStatus TakeSamples(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                           const FLAC__int32* const buffer[], void* data)
{
    auto* s = static_cast<SDecodeState*>(data);
    const unsigned n = frame->header.blocksize;
    const std::size_t at = s->out.size();
    s->out.resize(at + std::size_t(n) * CHANNELS);
    for (unsigned i = 0; i < n; ++i) {
        s->out[at + 2 * i] = buffer[0][i];
        s->out[at + 2 * i + 1] = buffer[1][i];
    }
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void Ignore(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

// The file read into memory, then every stroke decoded on the threads.
double FlacDecode(const std::string& path, int threads, std::size_t strokes, std::int64_t& samples)
{
    std::vector<SDecodeState> states(strokes);
    const double seconds = BenchStats::Time([&] {
        std::vector<std::uint8_t> file(static_cast<std::size_t>(FileSize(path)));
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (!f || std::fread(file.data(), 1, file.size(), f) != file.size())
            std::exit(1);
        std::fclose(f);
        std::vector<std::uint64_t> offsets(strokes + 1, 8 * strokes);
        std::memcpy(offsets.data() + 1, file.data(), 8 * strokes);
        OnThreads(threads, strokes, [&](std::size_t i) {
            SDecodeState& s = states[i];
            s.in = file.data() + offsets[i];
            s.size = offsets[i + 1] - offsets[i];
            FLAC__StreamDecoder* d = FLAC__stream_decoder_new();
            FLAC__stream_decoder_set_md5_checking(d, false);
            FLAC__stream_decoder_init_stream(d, ReadBytes, nullptr, nullptr, nullptr, nullptr, TakeSamples,
                                             TakeLength, Ignore, &s);
            FLAC__stream_decoder_process_until_end_of_stream(d);
            FLAC__stream_decoder_finish(d);
            FLAC__stream_decoder_delete(d);
        });
    });
    samples = 0;
    for (const SDecodeState& s : states)
        samples += static_cast<std::int64_t>(s.out.size());
    return seconds;
}

struct SFigures {
    std::map<int, std::vector<SRunPhases>> ours;
    std::map<int, std::vector<double>> flac;
};

std::vector<double> Walls(const std::vector<SRunPhases>& runs)
{
    std::vector<double> w;
    for (const SRunPhases& r : runs)
        w.push_back(r.Wall());
    return w;
}

template <class F> double MedianOf(const std::vector<SRunPhases>& runs, F&& value)
{
    std::vector<double> v;
    for (const SRunPhases& r : runs)
        v.push_back(value(r));
    return Median(v);
}

std::string Spread(const std::vector<double>& v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.3f (%.3f-%.3f)", Median(v), BenchStats::Lowest(v), BenchStats::Highest(v));
    return text;
}

void PrintTable(const char* title, const SFigures& f, const std::vector<int>& counts, double audioSeconds)
{
    std::printf("\n%s (seconds: median, lowest-highest; speed-up = 1-thread median / n-thread median)\n", title);
    std::printf("%7s | %-26s %7s %7s | %-26s %7s | %9s\n", "threads", "ours s", "speedup", "goal", "libFLAC s",
                "speedup", "flac/ours");
    const double ours1 = Median(Walls(f.ours.at(counts.front())));
    const double flac1 = f.flac.empty() ? 0 : Median(f.flac.at(counts.front()));
    for (int t : counts) {
        const std::vector<double> o = Walls(f.ours.at(t));
        if (f.flac.empty()) {
            std::printf("%7d | %-26s %6.2fx %6.2fx |\n", t, Spread(o).c_str(), ours1 / Median(o), 0.7 * t);
            continue;
        }
        const auto& l = f.flac.at(t);
        std::printf("%7d | %-26s %6.2fx %6.2fx | %-26s %6.2fx | %8.2fx\n", t, Spread(o).c_str(),
                    ours1 / Median(o), 0.7 * t, Spread(l).c_str(), flac1 / Median(l), Median(l) / Median(o));
    }
    if (counts.front() == 1)
        std::printf("ours at 1 thread: %.0f x real time\n", audioSeconds / ours1);
}

// Where our runs spend their time, and the speed-up their serial part allows.
void PrintPhases(const char* title, const SFigures& f, const std::vector<int>& counts)
{
    std::printf("\n%s, phase by phase (medians; wall s | CPU s of the GUI thread / of the others | disk waits s)\n",
                title);
    std::printf("%7s | %-22s | %-22s | %-22s | %6s %6s %6s | %5s %7s %7s\n", "threads", "before the strokes",
                "strokes", "after the last stroke", "serial", "disk", "work", "s", "allows", "at 8");
    for (int t : counts) {
        const auto& runs = f.ours.at(t);
        auto phase = [&](SPhase SRunPhases::*member) {
            char text[64];
            std::snprintf(text, sizeof text, "%.3f | %.3f / %.3f",
                          MedianOf(runs, [&](const SRunPhases& r) { return (r.*member).wall; }),
                          MedianOf(runs, [&](const SRunPhases& r) { return (r.*member).gui; }),
                          MedianOf(runs, [&](const SRunPhases& r) { return (r.*member).others; }));
            return std::string(text);
        };
        const double serial = MedianOf(runs, [](const SRunPhases& r) { return r.Serial(); });
        const double disk = MedianOf(runs, [](const SRunPhases& r) {
            return r.start.fsync + r.start.writeBack + r.end.fsync + r.end.writeBack;
        });
        const double work = MedianOf(runs, [](const SRunPhases& r) { return r.Work(); });
        const double s = MedianOf(runs, [](const SRunPhases& r) { return r.Serial() / r.Work(); });
        std::printf("%7d | %-22s | %-22s | %-22s | %6.3f %6.3f %6.3f | ", t, phase(&SRunPhases::start).c_str(),
                    phase(&SRunPhases::strokes).c_str(), phase(&SRunPhases::end).c_str(), serial, disk, work);
        if (t == 1 && title[0] == 'd') // the decode's start reads on one thread: serial and parallel not told apart
            std::printf("%5s %7s %7s\n", "-", "-", "-");
        else
            std::printf("%5.3f %6.2fx %6.2fx\n", s, 1.0 / (s + (1 - s) / t), 1.0 / (s + (1 - s) / 8));
    }
    if (title[0] == 'e') {
        const auto& last = f.ours.at(counts.back());
        std::printf("while the strokes are coded the GUI thread writes their sections as the workers report them: "
                    "%.3f s CPU at %d threads (%.3f s waited for write-back); one thread writes the file, so no run "
                    "ends sooner than that\n",
                    MedianOf(last, [](const SRunPhases& r) { return r.strokes.gui; }), counts.back(),
                    MedianOf(last, [](const SRunPhases& r) { return r.strokes.writeBack; }));
    }
}

// Writing a file of the library's size into the folder and syncing it, as
// the encode does (CSafeFileWriter: temporary file, flush, fsync, rename):
// the floor of any encode run into that folder.
double WriteAndSync(const std::vector<std::uint8_t>& bytes, const std::string& path)
{
    return BenchStats::Time([&] {
        Kestor::FileSystem::CSafeFileWriter file;
        file.Open(wxString::FromUTF8(path));
        file.Write(bytes.data(), bytes.size());
        if (!file.Commit()) {
            std::fprintf(stderr, "the floor file was not written\n");
            std::exit(1);
        }
    });
}

std::vector<std::uint8_t> ReadFile(const std::string& path)
{
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max<std::int64_t>(FileSize(path), 0)));
    std::ifstream file(path, std::ios::binary);
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: library_runs WORK_FOLDER [ROUNDS] [STROKES] [SECONDS]\n");
        return 2;
    }
    // Freed memory stays with the process, as in the codec race: every run
    // after the first reuses pages instead of faulting fresh ones in, which
    // the kernel serves one thread at a time.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    // One arena for every thread: a run reuses what the run before it freed
    // whatever their thread counts (with an arena per thread, a one-thread
    // decode would fault in most of its 660 MB of strokes afresh while eight
    // threads find theirs in eight arenas, and its time would triple).
    mallopt(M_ARENA_MAX, 1);
    wxAppConsole::SetInstance(new wxAppConsole);
    wxInitializer init(argc, argv);
    if (!init.IsOk())
        return 2;
    wxEventLoop loop; // the runs' reports wake it
    wxEventLoopActivator active(&loop);
    const std::string folder = argv[1];
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const int strokes = argc > 3 ? std::max(1, std::atoi(argv[3])) : 352;
    const double seconds = argc > 4 ? std::atof(argv[4]) : 6.7;
    const std::vector<int> counts = PhaseClock::ThreadCounts("LIBRARY_THREADS");
    const char* flacSetting = std::getenv("LIBRARY_FLAC");
    const bool withFlac = !flacSetting || std::strcmp(flacSetting, "0") != 0;

    SInstrument instrument;
    CStrokeInputList inputs;
    BuildInstrument(instrument, inputs, strokes, seconds);
    const std::string ours = folder + "/Library.vsmp4";
    const std::string flac = folder + "/Library.flacs";
    const std::string floor = folder + "/Floor.bin";

    // A first encode and decode, not counted: the file, and the kept samples libFLAC codes.
    OurEncode(instrument, inputs, ours, counts.back());
    std::vector<std::vector<std::int32_t>> kept;
    std::vector<std::uint64_t> offsets;
    if (withFlac) {
        {
            CStrokeInputList decoded;
            OurDecode(ours, counts.back(), inputs.Size(), &decoded);
            for (std::size_t i = 0; i < decoded.Size(); ++i) {
                const std::uint32_t n = inputs[i].stream->GetSize();
                kept.emplace_back(n);
                decoded[i].stream->Read(kept.back().data(), n, 0);
            }
        }
        FlacEncode(kept, flac, counts.back(), offsets);
        std::int64_t flacSamples = 0, keptSamples = 0;
        FlacDecode(flac, counts.back(), kept.size(), flacSamples);
        for (const auto& k : kept)
            keptSamples += static_cast<std::int64_t>(k.size());
        if (flacSamples != keptSamples) {
            std::fprintf(stderr, "libFLAC did not return the samples\n");
            return 1;
        }
    } else {
        OurDecode(ours, counts.back(), inputs.Size());
    }
    const std::vector<std::uint8_t> library = ReadFile(ours);
    const double audio = strokes * seconds;
    std::printf("%d strokes of %.1f s stereo at %d Hz (%.0f s of audio); library %.1f MB (ours)", strokes, seconds,
                RATE, audio, library.size() / 1e6);
    if (withFlac)
        std::printf(", %.1f MB (libFLAC level 0 on the same 14-bit samples)", FileSize(flac) / 1e6);
    std::printf("\n%d rounds; every round runs each thread count of ours%s, in rotating order, and writes a file of "
                "the library's size with its sync.\n",
                rounds, withFlac ? " and of libFLAC" : "");

    SFigures encode, decode;
    std::vector<double> floorSeconds;
    for (int r = 0; r < rounds; ++r) {
        std::vector<std::function<void()>> jobs;
        for (int t : counts) {
            jobs.push_back([&, t] { encode.ours[t].push_back(OurEncode(instrument, inputs, ours, t)); });
            if (withFlac)
                jobs.push_back([&, t] { encode.flac[t].push_back(FlacEncode(kept, flac, t, offsets)); });
        }
        jobs.push_back([&] { floorSeconds.push_back(WriteAndSync(library, floor)); });
        for (std::size_t j = 0; j < jobs.size(); ++j)
            jobs[(j + static_cast<std::size_t>(r) * 3) % jobs.size()]();
        jobs.clear();
        for (int t : counts) {
            jobs.push_back([&, t] { decode.ours[t].push_back(OurDecode(ours, t, inputs.Size())); });
            if (withFlac)
                jobs.push_back([&, t] {
                    std::int64_t n = 0;
                    decode.flac[t].push_back(FlacDecode(flac, t, kept.size(), n));
                });
        }
        for (std::size_t j = 0; j < jobs.size(); ++j)
            jobs[(j + static_cast<std::size_t>(r) * 3) % jobs.size()]();
    }
    PrintTable("encode run: inputs in memory to the synced file", encode, counts, audio);
    const double encode1 = Median(Walls(encode.ours.at(counts.front())));
    const double floorMedian = Median(floorSeconds);
    std::printf("the disk's floor: writing and syncing %.1f MB in the work folder takes %s s; an encode that puts as "
                "many bytes on that disk can hardly end sooner (at most %.2fx the %d-thread run; it overlaps only the "
                "copy into memory)\n",
                library.size() / 1e6, Spread(floorSeconds).c_str(), encode1 / floorMedian, counts.front());
    PrintPhases("encode run", encode, counts);
    PrintTable("decode run: the file to every stroke decoded in memory", decode, counts, audio);
    PrintPhases("decode run", decode, counts);
    std::remove(ours.c_str());
    std::remove(flac.c_str());
    std::remove(floor.c_str());
    return 0;
}
