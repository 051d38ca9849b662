// Generates a library from a project of zones with one 4-second stereo
// 48 kHz stroke each: the strokes render once through the audio engine, then
// the encode run codes them on 1, 2, 4 and all worker threads. flac -0 codes
// the same strokes as WAV files, one process per file, with the same
// parallelism. Prints seconds, times real time and speed-up per thread count.
// Then the decode run reads the library back on the same thread counts,
// beside flac -d over the .flac files of the same strokes.
#include "kestor/coderun/decode_run.h"
#include "kestor/coderun/encode_run.h"
#include "kestor/coderun/project_input.h"
#include "kestor/coderun/stroke_render.h"
#include "project/media_file.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/stroke.h"
#include "project/zone.h"

#include <wx/app.h>
#include <wx/init.h>

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

// POSIX leaves this declaration to the program. It is passed to posix_spawnp so that flac runs in
// the same environment as this process.
extern char** environ;

namespace {

constexpr int RATE = 48000;
constexpr int SECONDS = 4;
// Counted per channel: 48,000 x 4 = 192,000. A stereo stroke holds twice as many samples.
constexpr int FRAMES = RATE * SECONDS;

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A plucked, decaying tone with a little noise: a key of a sampled instrument.
void WriteStroke(const std::string& path, int key)
{
    std::vector<std::int16_t> samples(static_cast<std::size_t>(FRAMES) * 2);
    // Seeded by the key, so a repeated run with the same library codes the same noise.
    std::mt19937 rng(static_cast<unsigned>(key));
    std::normal_distribution<double> noise(0.0, 0.002);
    // Equal temperament from key 69 at 440 Hz. Key 21, the lowest one used, lies 48 semitones
    // below: 440 / 16 = 27.5 Hz.
    const double f0 = 440.0 * std::pow(2.0, (key - 69) / 12.0);
    for (int i = 0; i < FRAMES; ++i) {
        const double t = double(i) / RATE;
        double v = 0;
        // Six partials, weaker and shorter-lived as they rise: the first decays as exp(-2.5 t),
        // the sixth as exp(-7.5 t). Adding h to the phase keeps them from all starting at zero
        // together.
        for (int h = 1; h <= 6; ++h)
            v += std::sin(2 * M_PI * f0 * h * t + h) * std::exp(-t * (1.5 + h)) / h;
        for (int c = 0; c < 2; ++c) {
            // The right channel is the left at 0.9, but the noise is drawn anew for each, so a
            // coder cannot predict one channel exactly from the other.
            const double s = 0.45 * v * (c == 0 ? 1.0 : 0.9) + noise(rng);
            // The clamp is needed before the conversion: the weights 1 to 1/6 add up to 2.45, and
            // 0.45 x 2.45 is about 1.10, so a peak could leave the 16-bit range.
            samples[static_cast<std::size_t>(i) * 2 + c] =
                static_cast<std::int16_t>(std::lround(std::clamp(s, -1.0, 1.0) * 32767));
        }
    }
    std::ofstream out(path, std::ios::binary);
    // Writes the lowest byte first, as WAV requires, whatever the machine's own order. 48000 is
    // 0xBB80 and goes out as 80 BB 00 00.
    auto le = [&out](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.put(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    // Two bytes per sample: 384,000 samples give 768,000 bytes.
    const std::uint32_t data = static_cast<std::uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    // The RIFF size counts what follows it: 4 bytes of WAVE, 24 of the format chunk and 8 of the
    // data chunk's header make 36, plus the samples.
    le(36 + data, 4);
    out.write("WAVEfmt ", 8);
    le(16, 4);
    // Format tag 1 is plain PCM. The fields must follow in this order: tag, channels, frame rate,
    // bytes per second, bytes per frame, bits per sample.
    le(1, 2);
    le(2, 2);
    le(RATE, 4);
    le(RATE * 4, 4);
    le(4, 2);
    le(16, 2);
    out.write("data", 4);
    le(data, 4);
    // The samples go out as they lie in memory, which matches the format on a little-endian
    // machine.
    out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(data));
}

// The value takes the type of the parameter's default, so callers can pass ids, flags and
// positions alike as plain numbers.
void SetStored(Project::CStroke* stroke, int id, double v)
{
    const Project::ParamDescriptor& d = stroke->GetParamDescriptor(id);
    stroke->GetStoredParams().Set(id, Project::ParamValue(d.defaultValue.GetType(), v));
}

std::unique_ptr<Project::CProject> BuildProject(const std::vector<std::string>& files)
{
    using namespace Project;
    auto project = std::make_unique<CProject>(wxString("bench.vsmpproj"));
    for (std::size_t i = 0; i < files.size(); ++i) {
        // File i belongs to key 21 + i, the same rule by which main names and renders the files.
        const int key = 21 + static_cast<int>(i);
        auto media = std::make_unique<CMediaFile>(wxString::FromUTF8(files[i]), RATE);
        media->SetId(project->NewMediaId());
        // The project owns the media file from here on, so the id is read back through the pointer
        // it returns; the strokes refer to the file by that id.
        const int mediaId = project->AdoptMedia(std::move(media))->GetId();
        auto zone = std::make_unique<CZone>(key);
        zone->SetId(project->NewZoneId());
        zone->SetParam(ZoneParam::kIsEnabled, ParamValue::Bool(true));
        // Bottom and top are the same key, so the zones do not overlap and every one brings
        // exactly one stroke.
        zone->SetParam(ZoneParam::kBtmNote, ParamValue::Int32(key));
        zone->SetParam(ZoneParam::kTopNote, ParamValue::Int32(key));
        // The zone owns the stroke. The raw pointer serves to fill in the parameters below and
        // stays valid because the zone is kept alive by the project.
        CStroke* stroke = zone->AdoptStroke(std::make_unique<CStroke>(project->NewStrokeId()));
        SetStored(stroke, StrokeParam::kFileID, mediaId);
        SetStored(stroke, StrokeParam::kIsEnabled, 1);
        // Positions are in frames, not samples, so the stroke covers the whole file.
        SetStored(stroke, StrokeParam::kEnd, FRAMES);
        SetStored(stroke, StrokeParam::kStop, FRAMES);
        SetStored(stroke, StrokeParam::kBegin, 0);
        SetStored(stroke, StrokeParam::kStart, 0);
        SetStored(stroke, StrokeParam::kStartSecondary, 0);
        SetStored(stroke, StrokeParam::kLoopEnabled, 0);
        project->AdoptZone(std::move(zone));
    }
    return project;
}

// The end of an encode or a decode run, and the loop that waits for it.
class CWait : public Kestor::Codec::Util::INotifyEncode,
              public Kestor::Codec::Util::INotifyDecode,
              public Kestor::Codec::Util::IProgress {
public:
    void OnEncodeDone(int r) override { End(r); }
    void OnDecodeDone(int r) override { End(r); }
    int SetPercent(int) override { return 0; }
    void SetText(const wxString&) override {}
    void LogText(const wxString&) override {}
    // Handles the events of the workers until the run has ended.
    void Pump()
    {
        // The short sleep leaves the processor to the workers. It also means the end of a run may
        // be noticed some 200 microseconds late, which is small beside the times measured.
        while (!done) {
            wxTheApp->ProcessPendingEvents();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    bool done = false;
    // A value other than 0, so a run that has not reported its end cannot be taken for a success.
    int result = -100;

private:
    void End(int r)
    {
        result = r;
        done = true;
    }
};

// The run with the time its file writing takes (the part on the GUI thread after the strokes).
class CTimedBundle : public Kestor::Codec::Util::CEncodeBundle {
public:
    using CEncodeBundle::CEncodeBundle;
    // Part of the run's total seconds, not an addition to them.
    double finishSeconds = 0;

protected:
    // Only puts a clock around the base class's work and passes its result on unchanged.
    int FinishFile() override
    {
        const auto start = Clock::now();
        const int r = CEncodeBundle::FinishFile();
        finishSeconds = Since(start);
        return r;
    }
};

// Seconds to encode the converted project on the given number of threads.
double Encode(::Codec::CProject2Struct& conversion, const std::string& path, int threads, int& result,
              std::int64_t& bytes, double& finish)
{
    // Must hold the same values as the format in main, with which the conversion was built.
    const Kestor::Codec::SFormat format{4, 0, 2, 5};
    CWait wait;
    CTimedBundle run(format, wxString::FromUTF8(path), &wait, &wait);
    run.SetThreadCount(threads);
    const auto start = Clock::now();
    if (run.Start(conversion.GetInstrument(), conversion.GetInputs()) != 0) {
        // A run that did not start will not report an end, so this returns before the wait. The
        // byte count and the finish time stay as the caller set them.
        result = -1;
        return 0;
    }
    wait.Pump();
    const double seconds = Since(start);
    finish = run.finishSeconds;
    result = wait.result;
    // Opened at its end, so the position is the file's size. This comes after the clock was read.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    bytes = file ? static_cast<std::int64_t>(file.tellg()) : -1;
    return seconds;
}

// Runs flac once per file, at most `parallel` processes at a time; the
// arguments of file i come from `args`. With `quiet` the processes write their
// standard output to /dev/null. Seconds, or -1 when a process failed.
double RunFlac(std::size_t count, int parallel,
               const std::function<std::vector<std::string>(std::size_t)>& args, bool quiet = false)
{
    // Keeps up to `parallel` processes going: the inner loop fills the free places, then one child
    // is awaited and its place filled again. After a failure no more are started, but those
    // running are still collected.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet)
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    std::size_t next = 0;
    int running = 0;
    bool failed = false;
    while (next < count || running > 0) {
        while (!failed && running < parallel && next < count) {
            // Holds the strings that argv points into, so it has to live until the spawn call has
            // returned.
            const std::vector<std::string> list = args(next);
            std::vector<char*> argv;
            for (const std::string& a : list)
                argv.push_back(const_cast<char*>(a.c_str()));
            // The argument list must end with a null pointer.
            argv.push_back(nullptr);
            pid_t pid = 0;
            if (posix_spawnp(&pid, "flac", &actions, nullptr, argv.data(), environ) != 0) {
                failed = true;
                break;
            }
            ++running;
            ++next;
        }
        // Reached with nothing running after a failed start or a failed process. Files may still
        // be left over, so the outer condition alone would not end the loop.
        if (running == 0)
            break;
        int status = 0;
        // Takes whichever child ends first. It assumes that the process has no other children, as
        // their exits would be counted here too.
        if (::wait(&status) > 0) {
            --running;
            // A process ended by a signal counts as failed, as does a non-zero exit code.
            failed = failed || !WIFEXITED(status) || WEXITSTATUS(status) != 0;
        }
    }
    const double seconds = Since(start);
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : seconds;
}

// Shared by the encoder and the decoder runs, so that the second finds the files of the first.
std::string FlacFile(const std::string& folder, std::size_t i)
{
    return folder + "/f" + std::to_string(i) + ".flac";
}

// flac -0 over every file, at most `parallel` processes at a time.
double Flac(const std::vector<std::string>& files, const std::string& folder, int parallel,
            std::int64_t& bytes)
{
    const double seconds = RunFlac(files.size(), parallel, [&](std::size_t i) {
        // -f is needed because every thread count writes the same files again; without it flac
        // refuses to overwrite them.
        return std::vector<std::string>{"flac", "-0", "-s", "-f", "-o", FlacFile(folder, i), files[i]};
    });
    bytes = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::ifstream file(FlacFile(folder, i), std::ios::binary | std::ios::ate);
        // A file that cannot be opened adds nothing to the sum.
        bytes += file ? static_cast<std::int64_t>(file.tellg()) : 0;
    }
    return seconds;
}

// flac -d over the files flac -0 wrote, the samples to /dev/null.
double FlacDecode(std::size_t count, const std::string& folder, int parallel)
{
    return RunFlac(
        count, parallel,
        [&](std::size_t i) {
            // -c sends the decoded audio to standard output, which the quiet setting directs to
            // /dev/null, so no time goes into writing a file.
            return std::vector<std::string>{"flac", "-d", "-s", "-f", "-c", FlacFile(folder, i)};
        },
        true);
}

// Seconds to decode the library on the given number of threads: loading the
// file, the header, every stroke on the worker pool, the pairs handed out.
// The strokes and samples decoded come back for checking, and the seconds
// until the start returned (loading and the header, on the calling thread).
double DecodeLibrary(const std::string& path, int threads, int& result, std::size_t& strokes,
                     std::int64_t& samples, double& startSeconds)
{
    // Instrument and output are declared before the run that fills them, so they outlive it.
    Kestor::Codec::SInstrument instrument;
    Kestor::Codec::Util::CStrokeInputList output;
    CWait wait;
    Kestor::Codec::Util::CDecodeBundle run(wxString::FromUTF8(path), &wait);
    run.SetThreadCount(threads);
    const auto start = Clock::now();
    const int started = run.Start(instrument, output);
    // Taken before the result is looked at: it is the share of the work done on the calling
    // thread.
    startSeconds = Since(start);
    if (started != 0) {
        // The start's own code is passed on. The counts keep the caller's zeros, and no end is
        // awaited.
        result = started;
        return 0;
    }
    wait.Pump();
    const double seconds = Since(start);
    result = wait.result;
    strokes = output.Size();
    // Adds up the streams' sizes after the clock has been read; an entry without a stream counts
    // as zero.
    samples = 0;
    for (const Kestor::Codec::Util::SStrokeInput& input : output)
        samples += input.stream ? static_cast<std::int64_t>(input.stream->GetSize()) : 0;
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: generate_compare WORK_FOLDER [ZONES]\n");
        return 2;
    }
    // The application object has to be in place before the initializer runs, which would otherwise
    // make its own. CWait::Pump needs wxTheApp to handle the workers' events.
    wxAppConsole::SetInstance(new wxAppConsole);
    wxInitializer init(argc, argv);
    if (!init.IsOk())
        return 2;
    const std::string folder = argv[1];
    // Without an argument 88 zones are made, keys 21 to 108. Text that is not a number gives 0
    // from atoi and is raised to 1.
    const int zones = argc > 2 ? std::max(1, std::atoi(argv[2])) : 88;
    std::vector<std::string> files;
    for (int i = 0; i < zones; ++i) {
        files.push_back(folder + "/key" + std::to_string(21 + i) + ".wav");
        WriteStroke(files.back(), 21 + i);
    }
    const double audio = double(zones) * SECONDS;
    // Sample bytes without the headers: 88 zones give 88 x 192,000 x 4 = 67,584,000. The product
    // starts in 64 bits because an int would overflow from 2,797 zones on.
    const std::int64_t wavBytes = std::int64_t(zones) * FRAMES * 4;

    auto project = BuildProject(files);
    ::Codec::CAudioStrokeRenderer renderer;
    const Kestor::Codec::SFormat format{4, 0, 2, 5};
    ::Codec::EncodeOutputFiles output(format, wxString::FromUTF8(folder + "/Bench"));
    ::Codec::CProject2Struct conversion(format, *project, nullptr, renderer, {430, 1});
    const auto renderStart = Clock::now();
    // Renders every stroke once, and the encode runs below all reuse the result. One input per
    // zone is expected; fewer would make the speeds look better than they are.
    if (conversion.Build(output) != 0 || conversion.GetInputs().Size() != static_cast<std::size_t>(zones)) {
        std::fprintf(stderr, "the project did not convert\n");
        return 1;
    }
    const double render = Since(renderStart);

    // hardware_concurrency may return 0 when the number is unknown, so at least one thread is
    // assumed.
    const int all = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<int> counts = {1, 2, 4};
    // Avoids measuring a count twice. Eight hardware threads give 1, 2, 4, 8; on a machine with
    // two, 4 is still run.
    if (all != 1 && all != 2 && all != 4)
        counts.push_back(all);

    std::printf("%d zones, %d s stereo %d Hz each: %.0f s of audio (%.1f MB as 16-bit WAV)\n", zones, SECONDS,
                RATE, audio, wavBytes / 1e6);
    std::printf("rendering (resample to 35002 Hz, equaliser), one thread: %.2f s, %.1f x real time\n\n",
                render, audio / render);
    std::printf("%7s | %9s %9s %9s %8s %8s %8s | %9s %8s %8s | %8s %8s\n", "threads", "code s", "file s",
                "code xRT", "total xRT", "speedup", "ratio%", "flac s", "flac xRT", "speedup", "us/flac",
                "ratio%");
    // Filled by the pass with one thread. The speed-ups divide by later times against these, so
    // the list of counts has to begin with 1.
    double code1 = 0, flac1 = 0;
    for (int threads : counts) {
        int result = 0;
        std::int64_t bytes = 0, flacBytes = 0;
        double finish = 0;
        // Every pass overwrites the same library. The decode part below reads the one left by the
        // last pass.
        const double code = Encode(conversion, folder + "/Bench.vsmp4", threads, result, bytes, finish);
        if (result != 0) {
            std::printf("%7d | encode failed: %d\n", threads, result);
            return 1;
        }
        // Returns -1 when a process failed, which is why the speed-up and the comparison below are
        // printed as 0 unless the time is positive.
        const double flac = Flac(files, folder, threads, flacBytes);
        if (threads == 1) {
            code1 = code;
            flac1 = flac;
        }
        std::printf("%7d | %9.2f %9.2f %9.1f %9.1f %8.2f %8.1f | %9.2f %8.1f %8.2f | %8.2f %8.1f\n", threads,
                    code, finish, audio / code, audio / (render + code), code1 / code,
                    100.0 * double(bytes) / double(wavBytes), flac, audio / flac,
                    flac > 0 ? flac1 / flac : 0.0, flac > 0 ? flac / code : 0.0,
                    100.0 * double(flacBytes) / double(wavBytes));
    }

    // Reading the library back: best of three runs each, ours and flac -d
    // taking turns so that both see the same load of the machine.
    const int tries = 3;
    std::printf("\ndecoding the library back (best of %d runs):\n", tries);
    std::printf("%7s | %9s %9s %9s %8s | %9s %9s %8s | %8s\n", "threads", "decode s", "start s", "xRT",
                "speedup", "flac -d s", "xRT", "speedup", "us/flac");
    std::int64_t decodedSamples = 0;
    double decode1 = 0, flacDecode1 = 0;
    for (int threads : counts) {
        double decode = 0, flacDecode = 0, decodeStart = 0;
        for (int t = 0; t < tries; ++t) {
            int result = 0;
            std::size_t strokes = 0;
            std::int64_t samples = 0;
            double startSeconds = 0;
            const double d =
                DecodeLibrary(folder + "/Bench.vsmp4", threads, result, strokes, samples, startSeconds);
            // A result of 0 is not enough: a run that handed out too few strokes, or empty ones,
            // would otherwise pass as a fast one.
            if (result != 0 || strokes != static_cast<std::size_t>(zones) || samples <= 0) {
                std::printf("%7d | decode failed: %d (%zu strokes, %lld samples)\n", threads, result, strokes,
                            static_cast<long long>(samples));
                return 1;
            }
            const double f = FlacDecode(files.size(), folder, threads);
            if (f < 0) {
                std::printf("%7d | flac -d failed\n", threads);
                return 1;
            }
            // Has to come before decode is updated below, so that the start time shown belongs to
            // the best run and is not a minimum of its own.
            if (t == 0 || d < decode)
                decodeStart = startSeconds;
            decodedSamples = samples;
            // The first run sets the value, since the initial 0 would win every comparison.
            decode = t == 0 ? d : std::min(decode, d);
            flacDecode = t == 0 ? f : std::min(flacDecode, f);
        }
        if (threads == 1) {
            decode1 = decode;
            flacDecode1 = flacDecode;
        }
        std::printf("%7d | %9.3f %9.3f %9.1f %8.2f | %9.3f %9.1f %8.2f | %8.2f\n", threads, decode,
                    decodeStart, audio / decode, decode1 / decode, flacDecode, audio / flacDecode,
                    flacDecode1 / flacDecode, flacDecode / decode);
    }

    // Our count is the one summed in the last run; flac's is computed from the input, 88 x 192,000
    // x 2 = 33.8 million for the default. Ours is expected to be lower because of the lower sample
    // rate.
    std::printf("decoded samples: ours %.1f M (14 bits, 35002 Hz), flac -d %.1f M (16 bits, 48 kHz)\n",
                decodedSamples / 1e6, double(zones) * FRAMES * 2 / 1e6);

    std::printf(
        "\ncode: the encode run (header, strokes on the worker pool, file); file: writing the file after\n"
        "the last stroke (GUI thread, part of code); total: rendering + code.\n"
        "us/flac: flac -0 seconds over ours at the same parallelism (above 1: ours is faster).\n"
        "ratio%%: output bytes over the 48 kHz 16-bit WAV bytes (ours keeps 14 bits at 35002 Hz).\n"
        "decode: the decode run (file loaded, header, strokes on the worker pool, pairs handed out, in\n"
        "memory); start: until the start returned (file loaded, header decoded; the calling thread,\n"
        "part of decode); flac -d: one process per .flac file written by flac -0, samples to /dev/null.\n"
        "us/flac under decode: flac -d seconds over ours (goal: at least 1.5 on one thread).\n");
    return 0;
}
