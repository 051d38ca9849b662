/*
 * Makes synthetic piano recordings, imports them into a project, renders and encodes the library,
 * and sends it through a simulated instrument and back. An SRecording is plain data: samples, file
 * and the later stroke search all derive from the same value. CGenerate must render before it
 * encodes, because the encoder takes the instrument and inputs held by the conversion. In
 * CInstrumentRig a request moves on when the rig steps the simulation and pumps events, and its
 * outcome is read from the last line of CTransferLog. CTimedRoad chains all stages, feeds each
 * from the one before and stops at the first failure.
 */
#include "road.h"

#include "import_fixtures.h"

#include "import/import_job.h"
#include "import/import_settings.h"
#include "kestor/coderun/decode_run.h"
#include "kestor/filestream/container_streams.h"
#include "kestor/product/note_names.h"
#include "kestor/product/product_factory.h"
#include "project/file/project_file.h"
#include "project/media_file.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/sync_scope.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>

namespace Road {

namespace {

constexpr double kPi = 3.14159265358979323846;

using AudioFixtures::Bytes;
using AudioFixtures::PutLe32;

// The data of a WAV file's "smpl" chunk with one forward loop (start and end
// frame, the end included).
Bytes SamplerChunk(const SRecording& r)
{
    // Fifteen 32-bit fields make 60 bytes: nine of header, then six for the single loop. The
    // recording needs a nonzero rate, a loopStart of at least 0 and a loopLength of at least 1.
    Bytes c;
    PutLe32(c, 0);                                                          // manufacturer
    PutLe32(c, 0);                                                          // product
    // The cast drops the fraction: 44100 Hz gives 22675 ns and 48000 Hz gives 20833 ns.
    PutLe32(c, static_cast<std::uint32_t>(1000000000.0 / r.rate));          // sample period (ns)
    PutLe32(c, static_cast<std::uint32_t>(r.key));                          // unity note
    PutLe32(c, 0);                                                          // pitch fraction
    PutLe32(c, 0);                                                          // SMPTE format
    PutLe32(c, 0);                                                          // SMPTE offset
    PutLe32(c, 1);                                                          // loops
    PutLe32(c, 0);                                                          // sampler data
    PutLe32(c, 0);                                                          // cue point id
    PutLe32(c, 0);                                                          // forward
    PutLe32(c, static_cast<std::uint32_t>(r.loopStart));                    // start
    // The chunk stores the last frame played, not the one after it, hence the minus one: start
    // 16537 with length 8268 ends at 24804.
    PutLe32(c, static_cast<std::uint32_t>(r.loopStart + r.loopLength - 1)); // end
    PutLe32(c, 0);                                                          // fraction
    PutLe32(c, 0);                                                          // play count: endless
    return c;
}

SRecording Make(const std::string& stem, int key, bool aiff, int channels, int bits, int rate, double seconds)
{
    // The loop fields keep their defaults, so a new recording has no loop until the caller sets
    // one.
    SRecording r;
    r.name = stem + (aiff ? ".aif" : ".wav");
    r.aiff = aiff;
    r.channels = channels;
    r.bits = bits;
    r.rate = rate;
    // Truncates to whole frames: 0.75 s is 33075 frames at 44100 Hz and 36000 at 48000 Hz.
    r.frames = static_cast<int>(rate * seconds);
    r.key = key;
    return r;
}

} // namespace

std::vector<SRecording> TwelveRecordings()
{
    // Names in both styles the import reads: "Piano C2" and "Piano_D2".
    struct Row {
        int key;
        bool aiff;
        int channels, bits, rate;
    } rows[] = {
        {36, false, 1, 16, 44100}, {38, true, 2, 24, 48000},  {40, false, 2, 24, 48000},
        {42, true, 1, 16, 44100},  {44, false, 2, 16, 44100}, {46, true, 1, 24, 48000},
        {48, false, 1, 24, 44100}, {50, true, 2, 16, 48000},  {52, false, 2, 16, 48000},
        {54, true, 1, 24, 44100},  {56, false, 1, 16, 48000}, {58, true, 2, 24, 44100},
    };
    std::vector<SRecording> out;
    for (const Row& row : rows) {
        const std::string note = Kestor::Product::NoteName(row.key).ToStdString();
        const std::string stem = row.aiff ? "Piano_" + note : "Piano " + note;
        out.push_back(Make(stem, row.key, row.aiff, row.channels, row.bits, row.rate, 0.75));
    }
    // C3 keeps a loop point over the second quarter of its second half.
    SRecording& looped = out[6];
    // Index 6 is the row with key 48, so inserting or reordering rows moves the loop to another
    // note. The row has to stay a WAV, since WriteRecording stores loop points in that format
    // alone. Its 33075 frames give start 16537 and length 8268.
    looped.loopStart = looped.frames / 2;
    looped.loopLength = looped.frames / 4;
    return out;
}

std::vector<SRecording> KeyboardRecordings(int count)
{
    std::vector<SRecording> out;
    // Keys run from 21 to at most 108; a count of zero or less gives an empty list.
    for (int i = 0; i < std::min(count, 88); ++i) {
        const int key = 21 + i;
        // File type and rate both follow the parity of i, so the WAV files are 48000 Hz and the
        // AIFF files 44100 Hz. For example, i = 0 is a mono 16-bit WAV, i = 1 a mono 24-bit AIFF,
        // i = 2 a stereo 24-bit WAV and i = 3 a stereo 16-bit AIFF.
        const bool aiff = i % 2 == 1;
        const std::string note = Kestor::Product::NoteName(key).ToStdString();
        // WAV and AIFF take turns, mono and stereo every two files, 16 and 24 bits every three.
        out.push_back(Make((aiff ? "Grand_" : "Grand ") + note, key, aiff, 1 + (i / 2) % 2,
                           i % 3 == 0 ? 16 : 24, i % 2 == 0 ? 48000 : 44100, 1.0));
    }
    return out;
}

std::vector<SRecording> StudioRecordings(int count)
{
    std::vector<SRecording> out = KeyboardRecordings(count);
    // The frame count has to change together with the rate: the AIFF entries arrive with 44100
    // frames, which would last less than a second at 48000 Hz. Name, key and file type stay as
    // they were.
    for (SRecording& r : out) {
        r.channels = 2;
        r.bits = 24;
        r.rate = 48000;
        r.frames = 48000;
    }
    return out;
}

std::vector<std::int32_t> RecordingSamples(const SRecording& r)
{
    // Samples depend on nothing but the recording's fields, so a test can call this again and
    // compare with what came out of a later stage. Frame i, channel c sits at i * channels + c.
    std::vector<std::int32_t> s(static_cast<std::size_t>(r.frames) * r.channels);
    // Equal temperament around key 69 at 440 Hz: key 57 gives 220 Hz. The highest keyboard key,
    // 108, has its fourth partial near 16744 Hz, still below half of 44100 Hz, so no partial folds
    // back.
    const double f0 = 440.0 * std::pow(2.0, (r.key - 69) / 12.0);
    // Largest positive value of the bit depth: 32767 for 16 bits, 8388607 for 24.
    const double full = std::ldexp(1.0, r.bits - 1) - 1;
    for (int i = 0; i < r.frames; ++i) {
        const double t = static_cast<double>(i) / r.rate;
        for (int c = 0; c < r.channels; ++c) {
            double v = 0;
            for (int h = 1; h <= 4; ++h)
                v += std::sin(2 * kPi * f0 * h * t + h + 0.3 * c) * std::exp(-t * (1.0 + h)) / h;
            // Partial h has at most the amplitude 1/h, so the sum stays within 1 + 1/2 + 1/3 + 1/4
            // = 2.083 and the scaled value within 0.94; the clamp below is a guard should these
            // factors change. Channels after the first are quieter and shifted in phase, so
            // swapped or merged channels show up in a comparison.
            const double scaled = 0.45 * v * (c == 0 ? 1.0 : 0.8);
            s[static_cast<std::size_t>(i) * r.channels + c] =
                static_cast<std::int32_t>(std::lround(std::clamp(scaled, -1.0, 1.0) * full));
        }
    }
    return s;
}

fs::path WriteRecording(const fs::path& folder, const SRecording& r)
{
    const std::vector<std::int32_t> samples = RecordingSamples(r);
    Bytes file;
    // The two formats take different routes: the AIFF maker gets finished payload bytes, the WAV
    // maker the samples themselves. A loop point is written in the WAV branch, and a loop starting
    // at frame 0 counts, as -1 is the mark for none.
    if (r.aiff) {
        AudioFixtures::SAiffShape shape;
        shape.channels = static_cast<std::uint16_t>(r.channels);
        shape.bits = static_cast<std::uint16_t>(r.bits);
        shape.rate = static_cast<std::uint32_t>(r.rate);
        shape.frames = static_cast<std::uint32_t>(r.frames);
        shape.payload = ImportFixtures::PcmBytes(samples, r.bits, true);
        file = AudioFixtures::MakeAiff(shape);
    } else {
        std::vector<ImportFixtures::SChunk> after;
        if (r.loopStart >= 0)
            after.push_back({"smpl", SamplerChunk(r)});
        file = ImportFixtures::MakeWav(r.rate, r.channels, r.bits, samples, after);
    }
    const fs::path path = folder / r.name;
    AudioFixtures::WriteFile(path, file);
    return path;
}

std::vector<fs::path> WriteRecordings(const fs::path& folder, const std::vector<SRecording>& recordings)
{
    std::vector<fs::path> paths;
    for (const SRecording& r : recordings)
        paths.push_back(WriteRecording(folder, r));
    return paths;
}

wxString Wx(const fs::path& path)
{
    return wxString::FromUTF8(path.string());
}

Bytes ReadBytes(const fs::path& path)
{
    return AudioFixtures::ReadAll(path);
}

bool OutputFormatOfProduct(std::int32_t productId, Kestor::Codec::SFormat& format, wxString& extension)
{
    // Both output arguments stay untouched when the result is false, so read them after a true
    // result. The partition check comes first because the partition is then looked up by the same
    // name.
    std::unique_ptr<Kestor::Product::CProductBase> model = Kestor::Product::CreateProduct(productId);
    if (!model || !model->HasPartition(L"Samp Lib"))
        return false;
    const Kestor::Product::SPartition& samples = model->FindPartition(L"Samp Lib");
    // The newest generation the partition takes wins (the generate rule of the view).
    static const struct {
        const wchar_t* extension;
        int entry;
    } choices[] = {{L"vsmp4", 4}, {L"vsmp3", 3}, {L"vsmp", 0}};
    for (const auto& choice : choices) {
        // A return of 0 means the partition takes the extension. The entry is a position in the
        // list of generate formats, so a partition that refuses vsmp4 but takes vsmp3 gets entry
        // 3; at() throws if that list becomes shorter than the table expects.
        if (samples.CheckExtension(choice.extension) == 0) {
            format = ::Codec::GetGenerateFormats().at(static_cast<std::size_t>(choice.entry)).format;
            extension = choice.extension;
            return true;
        }
    }
    return false;
}

ImportSettings RoadImportSettings()
{
    ImportSettings settings;
    settings.mode = 1;            // one stroke per file
    settings.parseNames = true;   // on the key its name gives
    settings.loopEnabled = false; // loops only where the user puts them
    return settings;
}

int ImportFolder(const fs::path& folder, Project::CProject& project, IImportProgress* progress,
                 const ImportSettings& settings)
{
    // One change of the project around the whole import, as the import page does.
    Project::CSyncScope scope(&project);
    // Declared after the scope, the job is destroyed first, so the scope ends once the job is
    // completely gone.
    CImportJob job(settings, progress);
    return job.RunFolder(Wx(folder), project);
}

Project::CStroke* StrokeOfRecording(const Project::CProject& project, const SRecording& recording)
{
    // Follows each stroke's file ID to its media file and compares the display name with the
    // recording's file name. Strokes without a media file are skipped, and the first match wins if
    // a name occurs twice. The pointer is borrowed from the zone that holds the stroke.
    for (const auto& zone : project.GetZones())
        for (const auto& stroke : zone->GetStrokes()) {
            const Project::CMediaFile* media =
                project.GetMedia(stroke->GetParam(Project::StrokeParam::kFileID).AsInt());
            if (media && media->GetDisplayName() == wxString::FromUTF8(recording.name))
                return stroke.get();
        }
    return nullptr;
}

void ApplyLoopPoint(Project::CProject& project, Project::CStroke& stroke, const SRecording& recording)
{
    using namespace Project;
    // The scope groups the four edits into one change of the project. The values are written as
    // they stand, so call this for a recording that has a loop: without one the start would be -1.
    // The crossfade is set to 0 so that the loop keeps exactly the given frames.
    CSyncScope scope(&project);
    project.SetStrokeParam(&stroke, StrokeParam::kLoopEnabled, ParamValue::Bool(true));
    project.SetStrokePosition(&stroke, StrokeParam::kLoopStart, ParamValue::Double(recording.loopStart));
    project.SetStrokePosition(&stroke, StrokeParam::kLoopLengthLong,
                              ParamValue::Double(recording.loopLength));
    project.SetStrokeParam(&stroke, StrokeParam::kLoopXFadeLengthLong, ParamValue::Double(0));
}

CGenerate::CGenerate(const Kestor::Codec::SFormat& format, Project::CProject& project, const fs::path& target)
    : m_format(format), m_output(format, Wx(target)),
      m_conversion(format, project, this, m_renderer, {430, 7})
{
}

// Members are built in the order the class declares them, so m_renderer exists before m_conversion
// receives it although it is absent from this list. Moving its declaration below m_conversion
// would break that.
CGenerate::CGenerate(const Kestor::Codec::SFormat& format, Project::CProject& project)
    : m_format(format), m_output(format, project), m_conversion(format, project, this, m_renderer, {430, 7})
{
}

CGenerate::~CGenerate() = default;

int CGenerate::Render(int threads)
{
    m_conversion.SetThreadCount(threads);
    // The instrument and inputs remain in m_conversion, from where Encode takes them; call Encode
    // after a result of 0.
    return m_conversion.Build(m_output);
}

int CGenerate::Encode(int threads, const std::function<void(int)>& onPercent)
{
    m_onPercent = onPercent;
    // An old result left here would end the wait below at once and be returned as the new one.
    m_results.clear();
    // This object serves the run twice, for progress and for the final result. The run is stored
    // before Start so that a progress callback calling Cancel already finds it.
    m_run = std::make_unique<CRun>(m_format, m_output.GetOutputPath(), this, this);
    m_run->SetThreadCount(threads);
    const int started = m_run->Start(m_conversion.GetInstrument(), m_conversion.GetInputs());
    // A run that did not start has no end to report, so its status is returned without waiting.
    if (started != 0)
        return started;
    CRun& run = *m_run;
    // The result arrives through OnEncodeDone while events are pumped. The second function gives
    // the manual watchdog its chance to fire, as no real timer drives it.
    if (!CoderunTest::PumpEventsUntil([this] { return !m_results.empty(); },
                                      [&run] { run.FireIfArmed(false); }))
        return -1;
    m_onPercent = nullptr;
    return m_results.front();
}

void CGenerate::Cancel()
{
    // Reaches the encode run, which exists from the first Encode on; before that the call does
    // nothing, so it does not stop a render.
    if (m_run)
        m_run->Cancel();
}

int CGenerate::SetPercent(int percent)
{
    // Both the conversion and the encode run report here. The return value is 0 whatever the
    // callback does; a callback that wants to stop the encode calls Cancel.
    if (m_onPercent)
        m_onPercent(percent);
    return 0;
}

void CGenerate::OnEncodeDone(int result)
{
    m_results.push_back(result);
}

namespace {

class CDecodeWait : public Kestor::Codec::Util::INotifyDecode {
public:
    void OnDecodeDone(int result) override { results.push_back(result); }
    std::vector<int> results;
};

} // namespace

int DecodeLibrary(const fs::path& path, Kestor::Codec::SInstrument& instrument,
                  Kestor::Codec::Util::CStrokeInputList& strokes, int threads)
{
    // Must be declared before the run, which holds a pointer to it: on each return path the run is
    // then destroyed first.
    CDecodeWait wait;
    CoderunTest::CManualWatchdog<Kestor::Codec::Util::CDecodeBundle> run(Wx(path), &wait);
    run.SetThreadCount(threads);
    const int started = run.Start(instrument, strokes);
    if (started != 0)
        return started;
    if (!CoderunTest::PumpEventsUntil([&wait] { return !wait.results.empty(); },
                                      [&run] { run.FireIfArmed(false); }))
        return -1;
    return wait.results.front();
}

int CTransferLog::OnDownloadProgress(double percent, double)
{
    // Nothing in the log empties this list, so the count passed on continues over transfers: after
    // ten reports of a download, the first report of an upload is number 11 unless the caller
    // cleared the list.
    progress.push_back(percent);
    if (onProgress)
        onProgress(progress.size());
    return 0;
}

void CTransferLog::OnDownloadCompleted(int result, const SFileLocation& l, double, const wxString& text)
{
    // CInstrumentRig::Download looks for the start "download 0 " in this line, so changing the
    // wording here means changing the check there. The same holds for the upload, delete and files
    // lines.
    lines.push_back(wxString::Format("download %d %d,%d %s", result, l.bank, l.location, text).ToStdString());
}

int CTransferLog::OnUploadProgress(double percent, double)
{
    progress.push_back(percent);
    if (onProgress)
        onProgress(progress.size());
    return 0;
}

void CTransferLog::OnUploadCompleted(int result, const SFileLocation& l, double, const wxString& text)
{
    lines.push_back(wxString::Format("upload %d %d,%d %s", result, l.bank, l.location, text).ToStdString());
}

void CTransferLog::OnDeleteCompleted(int result, const wxString& text)
{
    lines.push_back(wxString::Format("delete %d %s", result, text).ToStdString());
}

void CTransferLog::OnBeginSent(int result, std::int32_t partition, const wxString&)
{
    lines.push_back(wxString::Format("begin %d %d", result, partition).ToStdString());
}

void CTransferLog::OnPartitionListCompleted(int result, const SPartitionInfo*, std::uint32_t count,
                                            const wxString& text)
{
    lines.push_back(wxString::Format("partitions %d %u %s", result, count, text).ToStdString());
}

void CTransferLog::OnPartitionStateAndFileList(int result, const CFileMap& files, const SPartitionInfo& p,
                                               const wxString& text)
{
    // The old entries are deleted before the copy, so the map holds the latest listing and not a
    // mix of two.
    listed.DeleteAll();
    listed.CopyFrom(files);
    // SpaceNeeded and SpaceFree calculate from this copy, so their answers are as old as the last
    // listing.
    partition = p;
    lines.push_back(wxString::Format("files %d %d %s", result, files.GetCount(), text).ToStdString());
}

void CTransferLog::OnError(const wxString& text, const wxString&)
{
    lines.push_back("error " + text.ToStdString());
}

bool CTransferLog::Has(const std::string& line) const
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

namespace {

void PumpEvents()
{
    // Handlers may queue further events, hence the repeated rounds; the limit of 1000 keeps events
    // that requeue themselves from hanging a test. Without an application object nothing happens.
    for (int round = 0; round < 1000 && wxTheApp && wxTheApp->HasPendingEvents(); ++round)
        wxTheApp->ProcessPendingEvents();
}

} // namespace

CInstrumentRig::CInstrumentRig(std::uint32_t largestFrame, std::uint32_t blocks, bool keepFrames)
{
    m_factory = std::make_unique<Kestor::USB::CFactory>(m_sim, VeskSim::TestSettings(), &m_owner, 1,
                                                        m_timers.Factory());
    VeskSim::SDeviceConfig device = VeskSim::CSimBackend::TestDevice(0);
    device.capability = largestFrame;
    m_sim.AddDevice(device);
    // The flash family is set up and registered before the first Poll, so the factory meets a
    // device that can already answer.
    m_sim.WithDevice(kDevice, [this, blocks, keepFrames](VeskSim::CSimDevice& d) {
        auto flash = std::make_unique<VeskSim::CFlashFamily>();
        VeskSim::SSimPartition& samples = flash->Partitions().at(kPartition);
        samples.name = "Samp Lib";
        samples.totalBlocks = blocks;
        samples.flags[12] = 1; // flag 13: the instrument reports file checksums
        // The plain pointer has to be taken before the move below, which hands ownership to the
        // firmware and leaves the local pointer empty.
        m_flash = flash.get();
        d.Firmware().KeepReceived(keepFrames);
        d.Firmware().RegisterFamily(VeskSim::CFlashFamily::ID, std::move(flash));
    });
    Poll();
    m_port = std::make_unique<Kestor::Port::CPortUSB>(m_factory.get(), Kestor::USB::SDeviceFilter(-2, -2),
                                                      &m_owner, false, m_portTimers.Factory());
    Settle();
    m_client = std::make_unique<Kestor::Protocol::FileTransfer::CFileTransfer>(
        static_cast<Druvo::Port::CPortUSBBase*>(m_port.get()), &m_log);
}

CInstrumentRig::~CInstrumentRig()
{
    // Taken down in reverse order of creation, as the client points to the port and the port to
    // the factory. The last pump delivers events still queued while m_owner and the log are alive.
    m_client.reset();
    m_port.reset();
    m_factory.reset();
    PumpEvents();
}

void CInstrumentRig::Settle()
{
    // Running the simulation queues events, and handling those may start new transfers. So an idle
    // result counts only if a second run after the pump finds nothing either. The bound ends a rig
    // that never comes to rest.
    for (int i = 0; i < 100000; ++i) {
        const std::size_t n = m_sim.RunUntilIdle();
        PumpEvents();
        if (n == 0 && m_sim.RunUntilIdle() == 0)
            break;
    }
}

bool CInstrumentRig::StepUntil(const std::function<bool()>& done)
{
    while (!done()) {
        // When no step is left, pending events may still create one, so they are pumped and the
        // step is tried once more. The final done() covers a condition that those events alone
        // fulfilled. Unlike Settle, this can stop in the middle of a transfer.
        if (!m_sim.Step()) {
            PumpEvents();
            if (!m_sim.Step())
                return done();
        }
        PumpEvents();
    }
    return true;
}

void CInstrumentRig::Poll()
{
    PumpEvents();
    // Timer 0 is the factory's: the port gets its timers from m_portTimers, so it cannot shift
    // this index.
    m_timers.timers.at(0)->Fire();
    Settle();
}

bool CInstrumentRig::Open()
{
    // A status of 0 means no more than that the request was accepted; the reply comes during
    // Settle. The open partition is therefore checked at the end.
    if (m_client->QueryPartitionList() != 0)
        return false;
    Settle();
    if (m_client->Begin(kPartition) != 0)
        return false;
    Settle();
    return m_client->GetOpenPartition() == kPartition;
}

bool CInstrumentRig::List()
{
    if (m_client->QueryPartitionStateAndFiles(kPartition) != 0)
        return false;
    Settle();
    // The answer has to be the newest line of the log; anything logged after it during Settle
    // makes the result false.
    return !m_log.lines.empty() && m_log.lines.back().rfind("files 0 ", 0) == 0;
}

std::uint64_t CInstrumentRig::SpaceNeeded(std::uint32_t size) const
{
    const CTransferLog::SPartitionInfo& p = m_log.partition;
    // Avoids a division by zero, and the huge value makes every file look too large to fit.
    if (p.blockSize == 0)
        return UINT64_MAX;
    // Rounds up to whole blocks after adding the padding: with 4096-byte blocks and a padding of
    // 8, a 4096-byte file needs (4096 + 8 + 4095) / 4096 = 2 blocks, so 8192 bytes. The cast comes
    // first so that a size near the 32-bit limit cannot wrap.
    const std::uint64_t blocks =
        (static_cast<std::uint64_t>(size) + p.blockPadding + p.blockSize - 1) / p.blockSize;
    return blocks * p.blockSize;
}

std::uint64_t CInstrumentRig::SpaceFree() const
{
    const CTransferLog::SPartitionInfo& p = m_log.partition;
    // Deleted blocks count as free: 10 free and 2 deleted blocks of 4096 bytes give 49152.
    return (static_cast<std::uint64_t>(p.usage.freeBlocks) + p.usage.deletedBlocks) * p.blockSize;
}

int CInstrumentRig::StartDownload(const Bytes& bytes, const wxString& name, std::int32_t bank,
                                  std::int32_t location)
{
    CFile target(SFileLocation(kPartition, bank, location));
    target.meta.SetName(name);
    target.meta.SetSize(static_cast<std::uint32_t>(bytes.size()));
    target.meta.SetTypeTag(Kestor::FileStream::CTag("CBIN"));
    // A fixed time instead of the clock gives the same metadata in every run.
    target.meta.SetDateTime(1700000000000LL);
    target.meta.SetCategory(0);
    // Kept in a member because the transfer goes on after the return and still reads from it.
    // Another start replaces it, so let the running transfer finish first.
    m_source = std::make_unique<VeskSim::CMemInput>(bytes);
    return m_client->Download(target, *m_source);
}

bool CInstrumentRig::Download(const Bytes& bytes, const wxString& name, std::int32_t bank,
                              std::int32_t location)
{
    if (StartDownload(bytes, name, bank, location) != 0)
        return false;
    Settle();
    return !m_log.lines.empty() && m_log.lines.back().rfind("download 0 ", 0) == 0;
}

bool CInstrumentRig::Upload(std::int32_t bank, std::int32_t location, Bytes& bytes)
{
    CFile target;
    VeskSim::CMemOutput out;
    if (m_client->Upload(SFileLocation(kPartition, bank, location), target, out) != 0)
        return false;
    // The client writes into the locals above, so the transfer has to finish before they go out of
    // scope.
    Settle();
    // Assigned before the outcome is checked, so after a false result the bytes may be incomplete.
    bytes = out.data;
    return !m_log.lines.empty() && m_log.lines.back().rfind("upload 0 ", 0) == 0;
}

bool CInstrumentRig::Delete(std::int32_t bank, std::int32_t location)
{
    if (m_client->DeleteFile(SFileLocation(kPartition, bank, location)) != 0)
        return false;
    Settle();
    return !m_log.lines.empty() && m_log.lines.back() == "delete 0 Success";
}

void CInstrumentRig::Unplug()
{
    m_sim.Unplug(kDevice);
    // Polling at once lets the factory notice the change before the caller continues.
    Poll();
}

void CInstrumentRig::Plug()
{
    m_sim.Plug(kDevice);
    Poll();
}

std::size_t CInstrumentRig::ReceivedCount(std::uint32_t code)
{
    std::size_t n = 0;
    // The family is compared too, because a message code has its meaning within one family.
    for (const auto& f : m_sim.GetReceived(kDevice))
        if (f.protocol == VeskSim::CFlashFamily::ID && f.code == code)
            ++n;
    return n;
}

Bytes CInstrumentRig::StoredFile(std::int32_t bank, std::int32_t location)
{
    Bytes bytes;
    // Copies straight from the firmware's storage without the client, which makes it an
    // independent check of a download. A stored file of zero length looks the same as a missing
    // one.
    WithFlash([&](VeskSim::CFlashFamily& flash) {
        if (const VeskSim::SSimFile* file = flash.FindFile(kPartition, bank, location))
            bytes = file->data;
    });
    return bytes;
}

void CInstrumentRig::WithFlash(const std::function<void(VeskSim::CFlashFamily&)>& f)
{
    m_sim.WithDevice(kDevice, [&](VeskSim::CSimDevice&) { f(*m_flash); });
}

std::uint32_t LibraryCrc(const fs::path& path)
{
    Kestor::FileStream::CMetaData meta;
    Kestor::Stream::IInput* raw = nullptr;
    const std::uint32_t code = Kestor::FileStream::OpenFileStream(
        Wx(path), raw, &meta, Kestor::FileStream::IConvert::GetDefault(), 0);
    // Takes ownership at once so that the stream is released on both outcomes; a null pointer is
    // fine here.
    std::unique_ptr<Kestor::Stream::IInput> stream(raw);
    return code == 0 ? meta.GetCRC() : Kestor::FileStream::CMetaData::NO_CRC;
}

CTimedRoad::CTimedRoad(const std::vector<SRecording>& recordings, const fs::path& folder)
    : m_recordings(recordings), m_folder(folder)
{
    // The recordings get a subfolder because the import takes a whole folder, while the project
    // file and the returned copy are written beside it. The rig's 65536 blocks of 4096 bytes hold
    // 256 MiB.
    fs::create_directories(m_folder / "Recordings");
    WriteRecordings(m_folder / "Recordings", m_recordings);
    // No frames kept: a whole keyboard's library passes through.
    m_rig = std::make_unique<CInstrumentRig>(0xC000, 1u << 16, false);
    m_ready = OutputFormatOfProduct(kProductId, m_format, m_extension) && m_rig->Open();
}

CTimedRoad::~CTimedRoad() = default;

std::string CTimedRoad::Run(StageSeconds& seconds)
{
    using Clock = std::chrono::steady_clock;
    if (!m_ready)
        return "the simulated instrument did not open";
    std::size_t stage = 0;
    auto t = Clock::now();
    // Stores the time since the last mark in the next slot and restarts the clock. The seven calls
    // must stay in the order of kStageNames; after a failure the remaining slots keep what the
    // caller had in them.
    auto next = [&] {
        seconds[stage++] = std::chrono::duration<double>(Clock::now() - t).count();
        t = Clock::now();
    };
    const wxString projectPath = Wx(m_folder / "Grand.vsmpproj");
    auto project = std::make_unique<Project::CProject>(projectPath);
    project->SetInstrumentParam(Project::InstrumentParam::kName, Project::ParamValue(wxString("Grand")));
    if (ImportFolder(m_folder / "Recordings", *project) != 0)
        return "import";
    next();
    Project::ProjectFileError error = Project::SaveProjectFile(*project, projectPath);
    auto reopened = Project::LoadProjectFile(projectPath, error);
    if (!reopened)
        return "save_open";
    next();
    // Works on the reopened project, so the later stages also prove what the project file
    // preserved.
    CGenerate generate(m_format, *reopened);
    if (generate.Render() != 0)
        return "render";
    next();
    if (generate.Encode(0) != 0)
        return "encode";
    next();
    const Bytes library = ReadBytes(generate.GetOutputPath().ToStdString());
    // Restarts the clock so that reading the library is not charged to the download.
    t = Clock::now();
    if (!m_rig->Download(library, "Grand", 0, 0))
        return "download";
    next();
    Bytes back;
    if (!m_rig->Upload(0, 0, back) || back != library)
        return "upload";
    next();
    const fs::path copy = m_folder / ("Back." + m_extension.ToStdString());
    // The temporary stream closes at the end of this statement, so the copy is complete before the
    // decoder opens it.
    std::ofstream(copy, std::ios::binary)
        .write(reinterpret_cast<const char*>(back.data()), static_cast<std::streamsize>(back.size()));
    t = Clock::now();
    Kestor::Codec::SInstrument instrument;
    Kestor::Codec::Util::CStrokeInputList strokes;
    // The import makes one stroke per file, so the decoded count must equal the number of
    // recordings.
    if (DecodeLibrary(copy, instrument, strokes) != 0 || strokes.Size() != m_recordings.size())
        return "decode";
    next();
    m_libraryBytes = library.size();
    return std::string();
}

} // namespace Road
