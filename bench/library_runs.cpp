// Driver for bench/compare_library.sh: the multi-threaded encode and decode
// runs over a whole library (by default 352 stereo strokes at the instrument's
// 35002 Hz, an 88-key, 4-layer instrument, about 165 MB coded), on 1, 2, 4 and
// 8 worker threads, each run from the inputs in memory to the finished file
// (encode) or from the file to the decoded strokes in memory (decode), file
// writing, checksums and the final sync included.
//
// Beside them, libFLAC at equal work: level 0, MD5 off, fed exactly the
// 14-bit samples our coder keeps, its encoder and decoder objects made once
// and reused from run to run as ours are (one per thread), and laid out as
// ours is: the encode codes one stroke per job on the same number of threads
// and writes each stroke's frames into one file as soon as the strokes before
// it are written (by whichever thread finishes that turn), starts the disk
// every 16 MiB and syncs and renames the file at the end; the decode reads
// each stroke's bytes on the thread that decodes it, into memory it does not
// clear. Both sides hold their coded bytes and decoded samples in the
// codec's block memory, which keeps freed blocks for the next stroke and the
// next run. What still differs is printed beside the figures: ours keeps a
// CRC-32 of the whole payload (taken while writing, checked while reading),
// libFLAC a CRC-8 and CRC-16 per frame, and our decode checks the payload's
// CRC-32 before any stroke is handed out.
//
//   library_runs WORK_FOLDER [ROUNDS] [STROKES] [SECONDS]   (defaults 5, 352, 6.7)
//
// Rounds run every thread count of ours and of libFLAC in turns (the order
// rotating from round to round); figures are medians with the lowest and
// highest run. Every run starts as the program's first run would: the
// allocator has given back what earlier runs freed (malloc_trim), so what a
// run does not keep and reuse itself it faults in afresh.
//
// A busy machine spoils wall-clock figures, so each run is also measured in
// CPU seconds: of the GUI thread, of every other thread, and the seconds
// waited for the disk. From them the tables print
//   - the CPU time at n threads against one thread's (goal: within 1.3x),
//   - the serial share, GUI-thread CPU / all CPU (goal: under 1/8),
//   - the run's critical path, the least time it could take on n idle
//     cores: in every phase the GUI thread's work and disk waits, the
//     workers' CPU spread over n threads, and (encode) writing the library's
//     bytes alone, whoever writes them: the file takes one write at a time.
//     "allows" is the one-thread run's path over the n-thread run's.
// Beside the encode, the disk: the same bytes written and synced alone, in
// the same folder (an encode whose writing cannot overlap its coding takes
// at least as long; the runs overlap them, so they may end sooner).
//
// LIBRARY_THREADS (e.g. "1,8") picks the thread counts, LIBRARY_FLAC=0 leaves
// libFLAC out (a profile of ours alone, e.g. under callgrind), LIBRARY_TRACE=1
// prints every run.
#include "bench_stats.h"
#include "codec_test_signals.h"
#include "flac_objects.h"
#include "phase_clock.h"

#include "kestor/base/safe_file_writer.h"
#include "kestor/codec/block_memory.h"
#include "kestor/coderun/decode_run.h"
#include "kestor/coderun/encode_run.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace Kestor::Codec;
using namespace Kestor::Codec::Util;
using BenchStats::Median;
using PhaseClock::SPhase;
using PhaseClock::SStamp;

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

// One run cut into phases: before the strokes are handed out (our encode:
// the file opened and the header sections written; our decode: the file
// loaded and checked and the header sections decoded, as far as the run
// waits for them before it returns from its start), while they are coded,
// and after the last one (encode: the last sections, the header, the sync;
// decode: the end of the file and the pairs handed out). libFLAC's runs are
// one phase, "strokes".
struct SRunPhases {
    SPhase start, strokes, end;
    int threads = 1;

    double Wall() const { return start.wall + strokes.wall + end.wall; }
    double Gui() const { return start.gui + strokes.gui + end.gui; }
    double Cpu() const { return Gui() + start.others + strokes.others + end.others; }
    static double Disk(const SPhase& p) { return p.fsync + p.writeBack; }
    double Disk() const { return Disk(start) + Disk(strokes) + Disk(end); }
    // The work of the run: every thread's CPU and the disk waits.
    double Work() const { return Cpu() + Disk(); }
    // GUI-thread CPU over all CPU.
    double SerialShare() const { return Cpu() > 0 ? Gui() / Cpu() : 0.0; }
    // The least time the run could take on `threads` idle cores: in each
    // phase the GUI thread's work with its disk waits, or the other threads'
    // CPU spread over the workers, whichever is longer; while the strokes
    // are coded, also writing `writeAlone` seconds' worth of file, which one
    // thread at a time does whoever it is.
    double CriticalPath(double writeAlone) const
    {
        auto phase = [&](const SPhase& p, double chain) {
            return std::max({p.gui + Disk(p), p.others / threads, chain});
        };
        return phase(start, 0) + phase(strokes, writeAlone) + phase(end, 0);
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
        std::fprintf(stderr, "  %-8s wall %.3f  gui cpu %.3f  others cpu %.3f  fsync %.3f  write-back %.3f\n",
                     name, f.wall, f.gui, f.others, f.fsync, f.writeBack);
    };
    std::fprintf(stderr, "%s %d threads: %.3f s\n", run, p.threads, p.Wall());
    one("start", p.start);
    one("strokes", p.strokes);
    one("end", p.end);
}

SRunPhases OurEncode(SInstrument& instrument, const CStrokeInputList& inputs, const std::string& path,
                     int threads)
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

// Runs job(slot, i) for i in [0, count) on `threads` threads, each taking
// the next index; slot is the thread's own number (its codec object).
template <class F> void OnThreads(int threads, std::size_t count, F&& job)
{
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            for (std::size_t i; (i = next++) < count;)
                job(t, i);
        });
    for (std::thread& t : pool)
        t.join();
}

// Items written to one file in their order as they become ready, by
// whichever thread makes the next one ready: the others go on at once.
class COrderedWriter {
public:
    explicit COrderedWriter(std::size_t count) : m_ready(count, 0) {}

    template <class W> void Ready(std::size_t index, W&& write)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_ready[index] = 1;
        if (m_writing)
            return; // the thread writing now takes this one in its turn
        m_writing = true;
        while (m_next < m_ready.size() && m_ready[m_next]) {
            const std::size_t i = m_next;
            lock.unlock();
            write(i);
            lock.lock();
            ++m_next;
        }
        m_writing = false;
    }

private:
    std::mutex m_mutex;
    std::vector<char> m_ready;
    std::size_t m_next = 0;
    bool m_writing = false;
};

// libFLAC's coded bytes of one stroke, in the codec's block memory as our
// coded blocks are (blocks kept for reuse from stroke to stroke and run to run).
struct SCoded {
    TBlock<std::uint8_t> bytes;
    std::size_t size = 0, capacity = 0;

    void Reset(std::size_t reserve)
    {
        if (capacity < reserve) {
            bytes = TakeBlock<std::uint8_t>(reserve);
            capacity = reserve;
        }
        size = 0;
    }
    void Append(const std::uint8_t* from, std::size_t count)
    {
        if (size + count > capacity) {
            const std::size_t bigger = std::max(2 * capacity, size + count);
            TBlock<std::uint8_t> grown = TakeBlock<std::uint8_t>(bigger);
            std::memcpy(grown.get(), bytes.get(), size);
            bytes = std::move(grown);
            capacity = bigger;
        }
        std::memcpy(bytes.get() + size, from, count);
        size += count;
    }
    void Free()
    {
        bytes.reset();
        size = capacity = 0;
    }
};

FLAC__StreamEncoderWriteStatus Append(const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t bytes,
                                      unsigned, unsigned, void* data)
{
    static_cast<SCoded*>(data)->Append(buffer, bytes);
    return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}

// A libFLAC encoder object, made once and reused for every stroke it codes.
class CFlacEncoder {
public:
    void Encode(const std::vector<std::int32_t>& kept, SCoded& out)
    {
        out.Reset(kept.size() * 2 + 65536);
        m_encoder.Encode(kept.data(), kept.size(), CHANNELS, 14, RATE, 0, false, Append, &out);
    }

private:
    FlacObjects::CEncoder m_encoder;
};

// The libFLAC library file: the strokes' byte offsets (8 bytes each, written
// last, as our size words and container header are), then each stroke's
// frames; written into a temporary file, synced and renamed as ours is.
SRunPhases FlacEncode(const std::vector<std::vector<std::int32_t>>& kept, const std::string& path,
                      int threads, std::vector<std::unique_ptr<CFlacEncoder>>& encoders)
{
    constexpr std::uint64_t WRITE_BACK_STEP = 16 << 20; // as our file sink
    const SStamp begun = SStamp::Now();
    Kestor::FileSystem::CSafeFileWriter file;
    file.Open(wxString::FromUTF8(path));
    std::vector<std::uint64_t> offsets(kept.size() + 1, 8 * kept.size());
    file.Write(offsets.data() + 1, 8 * kept.size());
    std::uint64_t writtenBack = 0;
    std::vector<SCoded> coded(kept.size());
    COrderedWriter writer(kept.size());
    OnThreads(threads, kept.size(), [&](int slot, std::size_t i) {
        encoders[static_cast<std::size_t>(slot)]->Encode(kept[i], coded[i]);
        writer.Ready(i, [&](std::size_t j) {
            file.Write(coded[j].bytes.get(), coded[j].size);
            offsets[j + 1] = offsets[j] + coded[j].size;
            coded[j].Free(); // written: its block goes back, as ours do
            if (offsets[j + 1] >= writtenBack + WRITE_BACK_STEP) {
                file.StartWriteBack();
                writtenBack = offsets[j + 1];
            }
        });
    });
    const SStamp coded_at = SStamp::Now();
    file.Seek(0);
    file.Write(offsets.data() + 1, 8 * kept.size());
    if (!file.Commit()) {
        std::fprintf(stderr, "the libFLAC file was not written\n");
        std::exit(1);
    }
    SRunPhases p;
    p.threads = threads;
    p.strokes = SPhase::Between(begun, coded_at);
    p.end = SPhase::Between(coded_at, SStamp::Now());
    TracePhases("libFLAC encode", p);
    return p;
}

// A stroke's bytes and the samples decoded from them, in the codec's block
// memory as ours are (sized from the stream's length, never cleared).
struct SDecodeState {
    TBlock<std::uint8_t> in;
    std::size_t size = 0, at = 0;
    TBlock<std::int32_t> out;
    std::size_t capacity = 0, filled = 0; // samples
};

FLAC__StreamDecoderReadStatus ReadBytes(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes,
                                        void* data)
{
    auto* s = static_cast<SDecodeState*>(data);
    const std::size_t n = std::min(*bytes, s->size - s->at);
    std::memcpy(buffer, s->in.get() + s->at, n);
    s->at += n;
    *bytes = n;
    return n ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
}

void TakeLength(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* m, void* data)
{
    auto* s = static_cast<SDecodeState*>(data);
    if (m->type == FLAC__METADATA_TYPE_STREAMINFO) {
        s->capacity = static_cast<std::size_t>(m->data.stream_info.total_samples) * CHANNELS;
        s->out = TakeBlock<std::int32_t>(s->capacity);
    }
}

FLAC__StreamDecoderWriteStatus TakeSamples(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                           const FLAC__int32* const buffer[], void* data)
{
    auto* s = static_cast<SDecodeState*>(data);
    const unsigned n = frame->header.blocksize;
    if (s->filled + std::size_t(n) * CHANNELS > s->capacity)
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    std::int32_t* to = s->out.get() + s->filled;
    for (unsigned i = 0; i < n; ++i) {
        to[2 * i] = buffer[0][i];
        to[2 * i + 1] = buffer[1][i];
    }
    s->filled += std::size_t(n) * CHANNELS;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

// A libFLAC decoder object, made once and reused for every stroke it decodes.
class CFlacDecoder {
public:
    void Decode(SDecodeState& s) { m_decoder.Decode(ReadBytes, TakeSamples, TakeLength, &s); }

private:
    FlacObjects::CDecoder m_decoder;
};

// The offsets read first, then each stroke's bytes read and decoded on the
// thread that takes it.
SRunPhases FlacDecode(const std::string& path, int threads, std::size_t strokes,
                      std::vector<std::unique_ptr<CFlacDecoder>>& decoders, std::int64_t& samples)
{
    std::vector<SDecodeState> states(strokes);
    const SStamp begun = SStamp::Now();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::vector<std::uint64_t> offsets(strokes + 1, 8 * strokes);
    if (fd < 0 || ::pread(fd, offsets.data() + 1, 8 * strokes, 0) != static_cast<ssize_t>(8 * strokes))
        std::exit(1);
    std::atomic<bool> failed{false};
    OnThreads(threads, strokes, [&](int slot, std::size_t i) {
        SDecodeState& s = states[i];
        s.size = offsets[i + 1] - offsets[i];
        s.in = TakeBlock<std::uint8_t>(s.size);
        if (::pread(fd, s.in.get(), s.size, static_cast<off_t>(offsets[i])) != static_cast<ssize_t>(s.size))
            failed = true;
        decoders[static_cast<std::size_t>(slot)]->Decode(s);
        s.in.reset();
    });
    ::close(fd);
    SRunPhases p;
    p.threads = threads;
    p.strokes = SPhase::Between(begun, SStamp::Now());
    TracePhases("libFLAC decode", p);
    if (failed)
        std::exit(1);
    samples = 0;
    for (const SDecodeState& s : states)
        samples += static_cast<std::int64_t>(s.filled);
    return p;
}

// ---- figures ----------------------------------------------------------------

struct SFigures {
    std::map<int, std::vector<SRunPhases>> ours, flac;
};

template <class F> std::vector<double> Values(const std::vector<SRunPhases>& runs, F&& value)
{
    std::vector<double> v;
    for (const SRunPhases& r : runs)
        v.push_back(value(r));
    return v;
}

template <class F> double MedianOf(const std::vector<SRunPhases>& runs, F&& value)
{
    return Median(Values(runs, value));
}

std::string Spread(const std::vector<double>& v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.3f (%.3f-%.3f)", Median(v), BenchStats::Lowest(v),
                  BenchStats::Highest(v));
    return text;
}

double WallOf(const SRunPhases& r)
{
    return r.Wall();
}
double CpuOf(const SRunPhases& r)
{
    return r.Cpu();
}

// Wall-clock seconds with the speed-up, and CPU seconds with their growth
// over one thread's, for ours and libFLAC side by side.
void PrintTable(const char* title, const SFigures& f, const std::vector<int>& counts, double audioSeconds)
{
    std::printf(
        "\n%s\n(wall s and CPU s: median, lowest-highest; speed-up = 1-thread wall / n-thread wall, goal "
        "0.7 x n; CPU x = n-thread CPU / 1-thread CPU, goal at most 1.3)\n",
        title);
    std::printf("%7s | %-22s %7s %6s | %-22s %6s | %-22s %7s %6s | %9s\n", "threads", "ours wall s",
                "speedup", "goal", "ours CPU s", "CPU x", "libFLAC wall s", "speedup", "CPU x", "flac/ours");
    const auto& ours1 = f.ours.at(counts.front());
    const double wall1 = MedianOf(ours1, WallOf), cpu1 = MedianOf(ours1, CpuOf);
    const bool flac = !f.flac.empty();
    const double flacWall1 = flac ? MedianOf(f.flac.at(counts.front()), WallOf) : 0;
    const double flacCpu1 = flac ? MedianOf(f.flac.at(counts.front()), CpuOf) : 0;
    for (int t : counts) {
        const auto& o = f.ours.at(t);
        const double wall = MedianOf(o, WallOf), cpu = MedianOf(o, CpuOf);
        std::printf("%7d | %-22s %6.2fx %5.2fx | %-22s %5.2fx |", t, Spread(Values(o, WallOf)).c_str(),
                    wall1 / wall, 0.7 * t, Spread(Values(o, CpuOf)).c_str(), cpu / cpu1);
        if (flac) {
            const auto& l = f.flac.at(t);
            const double flacWall = MedianOf(l, WallOf);
            std::printf(" %-22s %6.2fx %5.2fx | %8.2fx", Spread(Values(l, WallOf)).c_str(),
                        flacWall1 / flacWall, MedianOf(l, CpuOf) / flacCpu1, flacWall / wall);
        }
        std::printf("\n");
    }
    if (counts.front() == 1)
        std::printf("ours at 1 thread: %.0f x real time\n", audioSeconds / wall1);
}

// Where our runs spend their time, their serial share and the speed-up their critical path allows.
void PrintPhases(const char* title, const SFigures& f, const std::vector<int>& counts, double writeAlone)
{
    std::printf("\n%s, phase by phase (medians; wall s | CPU s of the GUI thread / of the others)\n", title);
    std::printf("%7s | %-22s | %-22s | %-22s | %5s %6s %6s | %6s %7s\n", "threads", "before the strokes",
                "strokes", "after the last stroke", "disk", "work", "serial", "path", "allows");
    const double path1 =
        MedianOf(f.ours.at(counts.front()), [&](const SRunPhases& r) { return r.CriticalPath(writeAlone); });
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
        const double disk = MedianOf(runs, [](const SRunPhases& r) { return r.Disk(); });
        const double work = MedianOf(runs, [](const SRunPhases& r) { return r.Work(); });
        const double serial = MedianOf(runs, [](const SRunPhases& r) { return r.SerialShare(); });
        const double path = MedianOf(runs, [&](const SRunPhases& r) { return r.CriticalPath(writeAlone); });
        std::printf("%7d | %-22s | %-22s | %-22s | %5.3f %6.3f %6.3f | %6.3f %6.2fx\n", t,
                    phase(&SRunPhases::start).c_str(), phase(&SRunPhases::strokes).c_str(),
                    phase(&SRunPhases::end).c_str(), disk, work, serial, path, path1 / path);
    }
    std::printf(
        "serial = GUI-thread CPU / all CPU (goal under 1/8 = 0.125); path = the least time the run could "
        "take "
        "on that many idle cores: per phase the GUI thread's CPU and disk waits or the others' CPU over the "
        "threads%s; allows = the 1-thread run's path / path\n",
        writeAlone > 0 ? ", and while the strokes are coded the library's bytes written alone" : "");
}

// Writing a file of the library's size into the folder and syncing it, as
// the encode does (CSafeFileWriter: temporary file, write-back started every
// 16 MiB, flush, fsync, rename): what writing the library costs in that
// folder when nothing overlaps it. The write alone is one thread's work
// however the run shares it.
struct SFloor {
    std::vector<double> write, sync; // wall s
    std::vector<double> writeCpu;    // CPU s of the writing
};

void WriteAndSync(const std::vector<std::uint8_t>& bytes, const std::string& path, SFloor& floor)
{
    const SStamp begun = SStamp::Now();
    Kestor::FileSystem::CSafeFileWriter file;
    file.Open(wxString::FromUTF8(path));
    constexpr std::size_t STEP = 16 << 20;
    for (std::size_t at = 0; at < bytes.size(); at += STEP) {
        file.Write(bytes.data() + at, std::min(STEP, bytes.size() - at));
        file.StartWriteBack();
    }
    const SStamp written = SStamp::Now();
    if (!file.Commit()) {
        std::fprintf(stderr, "the floor file was not written\n");
        std::exit(1);
    }
    const SPhase w = SPhase::Between(begun, written);
    floor.write.push_back(w.wall - w.writeBack);
    floor.writeCpu.push_back(w.gui);
    floor.sync.push_back(SPhase::Between(written, SStamp::Now()).wall + w.writeBack);
}

// The round's runs in rotating order, each from memory given back to the system.
void RunInTurns(const std::vector<std::function<void()>>& jobs, int round)
{
    for (std::size_t j = 0; j < jobs.size(); ++j) {
        malloc_trim(0);
        jobs[(j + static_cast<std::size_t>(round) * 3) % jobs.size()]();
    }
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
    const std::string floorPath = folder + "/Floor.bin";

    // libFLAC's codec objects, one per thread, made once.
    std::vector<std::unique_ptr<CFlacEncoder>> encoders;
    std::vector<std::unique_ptr<CFlacDecoder>> decoders;
    for (int t = 0; t < counts.back(); ++t) {
        encoders.push_back(std::make_unique<CFlacEncoder>());
        decoders.push_back(std::make_unique<CFlacDecoder>());
    }

    // A first encode and decode, not counted: the file, and the kept samples libFLAC codes.
    OurEncode(instrument, inputs, ours, counts.back());
    std::vector<std::vector<std::int32_t>> kept;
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
        FlacEncode(kept, flac, counts.back(), encoders);
        std::int64_t flacSamples = 0, keptSamples = 0;
        FlacDecode(flac, counts.back(), kept.size(), decoders, flacSamples);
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
    std::printf("%d strokes of %.1f s stereo at %d Hz (%.0f s of audio); library %.1f MB (ours)", strokes,
                seconds, RATE, audio, library.size() / 1e6);
    if (withFlac)
        std::printf(", %.1f MB (libFLAC level 0 on the same 14-bit samples)", FileSize(flac) / 1e6);
    std::printf(
        "\n%d rounds; every round runs each thread count of ours%s, in rotating order, and writes a file of "
        "the library's size with its sync.\n",
        rounds, withFlac ? " and of libFLAC" : "");
    if (withFlac)
        std::printf(
            "Equal work: libFLAC level 0, MD5 off, on the 14-bit samples ours keeps; its codec objects "
            "reused "
            "(one per thread); each stroke written as soon as the strokes before it are, write-back every "
            "16 MiB, synced and renamed; read back stroke by stroke on the decoding threads; coded bytes and "
            "decoded samples in the same reused block memory as ours. Differs: ours "
            "keeps a CRC-32 of the whole payload (taken while writing, checked while reading, before any "
            "stroke is handed out), libFLAC a CRC-8 and CRC-16 per frame.\n");

    SFigures encode, decode;
    SFloor floor;
    std::int64_t flacSamples = 0;
    for (int r = 0; r < rounds; ++r) {
        std::vector<std::function<void()>> jobs;
        for (int t : counts) {
            jobs.push_back([&, t] { encode.ours[t].push_back(OurEncode(instrument, inputs, ours, t)); });
            if (withFlac)
                jobs.push_back([&, t] { encode.flac[t].push_back(FlacEncode(kept, flac, t, encoders)); });
        }
        jobs.push_back([&] { WriteAndSync(library, floorPath, floor); });
        RunInTurns(jobs, r);
        jobs.clear();
        for (int t : counts) {
            jobs.push_back([&, t] { decode.ours[t].push_back(OurDecode(ours, t, inputs.Size())); });
            if (withFlac)
                jobs.push_back([&, t] {
                    decode.flac[t].push_back(FlacDecode(flac, t, kept.size(), decoders, flacSamples));
                });
        }
        RunInTurns(jobs, r);
    }
    PrintTable("encode run: inputs in memory to the synced file", encode, counts, audio);
    const double floorSeconds = Median(floor.write) + Median(floor.sync);
    std::printf(
        "the disk: the library's %.1f MB written alone in the work folder take %s s (%.3f s CPU), "
        "the sync after them %s s: together %.3f s, what an encode into that folder takes at the least "
        "when its writing cannot overlap its coding (the %d-thread median is %.2fx it)\n",
        library.size() / 1e6, Spread(floor.write).c_str(), Median(floor.writeCpu), Spread(floor.sync).c_str(),
        floorSeconds, counts.back(), MedianOf(encode.ours.at(counts.back()), WallOf) / floorSeconds);
    PrintPhases("encode run", encode, counts, Median(floor.writeCpu));
    PrintTable("decode run: the file to every stroke decoded in memory", decode, counts, audio);
    PrintPhases("decode run", decode, counts, 0);
    std::remove(ours.c_str());
    std::remove(flac.c_str());
    std::remove(floorPath.c_str());
    return 0;
}
