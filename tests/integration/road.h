// The main road without a window, in stages that the integration tests check
// and the road benchmark times: a folder of recordings named by note, the
// project made from it, the project file, the rendered and encoded library,
// and the simulated instrument that the library travels to and back from.
// No test framework here: the benchmark builds the same stages.
#pragma once

#include "import/import_settings.h"
#include "kestor/base/manual_timer.h"
#include "kestor/codec/format.h"
#include "kestor/coderun/encode_run.h"
#include "kestor/coderun/project_input.h"
#include "kestor/coderun/stroke_render.h"
#include "kestor/usb/ftp/file_transfer.h"
#include "kestor/usb/port_usb.h"
#include "kestor/usb/usb_factory.h"
#include "manual_watchdog.h"
#include "mem_streams.h"
#include "sim_backend.h"
#include "sim_flash_fs.h"
#include "sim_library_decoder.h"

#include <wx/event.h>
#include <wx/string.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Project {
class CProject;
}

namespace Road {

namespace fs = std::filesystem;
using VeskSim::Bytes;

// One recording of the folder: its file, its format and the note its name carries.
struct SRecording {
    std::string name; // file name with extension
    bool aiff = false;
    int channels = 1;
    int bits = 16;
    int rate = 44100;
    int frames = 0;
    int key = 60;       // the note of the file name
    int loopStart = -1; // frames; -1: the file has no loop point
    int loopLength = 0; // frames
};

// The twelve recordings of the road: WAV and AIFF, mono and stereo, 16 and 24
// bits, 44.1 and 48 kHz, every second key from C2, one WAV with a loop point.
std::vector<SRecording> TwelveRecordings();
// count recordings (at most 88) on consecutive keys from A0, one second each,
// the formats taking turns.
std::vector<SRecording> KeyboardRecordings(int count);
// The same keys and lengths in one format, as a musician records a whole
// keyboard: stereo, 24 bits, 48 kHz (WAV and AIFF still taking turns).
std::vector<SRecording> StudioRecordings(int count);

// The recording's samples, interleaved, at its bit depth: a decaying tone
// of the note with a few partials.
std::vector<std::int32_t> RecordingSamples(const SRecording& recording);
// Writes the recording into the folder (a WAV file carries its loop point in
// a "smpl" chunk); the path.
fs::path WriteRecording(const fs::path& folder, const SRecording& recording);
std::vector<fs::path> WriteRecordings(const fs::path& folder, const std::vector<SRecording>& recordings);

wxString Wx(const fs::path& path);
Bytes ReadBytes(const fs::path& path);

// The model the project is made for: product 56, whose sample partition
// "Samp Lib" takes fourth-generation libraries.
inline constexpr std::int32_t kProductId = 56;
// The output format the model's sample partition accepts ("vsmp4" first,
// then "vsmp3", then "vsmp"); false when it accepts none.
bool OutputFormatOfProduct(std::int32_t productId, Kestor::Codec::SFormat& format, wxString& extension);

// The import of the road: one stroke per file on the key its name gives, no
// loops of the import's own.
ImportSettings RoadImportSettings();
// Imports every audio file of the folder into the project with the import
// job, inside one change of the project; the job's result (0: every file).
int ImportFolder(const fs::path& folder, Project::CProject& project, IImportProgress* progress = nullptr,
                 const ImportSettings& settings = RoadImportSettings());

// The stroke whose media file is the recording, or null.
Project::CStroke* StrokeOfRecording(const Project::CProject& project, const SRecording& recording);
// Gives the stroke the recording's loop point (as a user sets it on the
// loop page): loop on, start and length in frames of the file.
void ApplyLoopPoint(Project::CProject& project, Project::CStroke& stroke, const SRecording& recording);

// The render and encode of one library file.
class CGenerate : public Kestor::Codec::Util::IProgress, public Kestor::Codec::Util::INotifyEncode {
public:
    CGenerate(const Kestor::Codec::SFormat& format, Project::CProject& project, const fs::path& target);
    // Where the program puts the library of a saved project: beside its
    // file, named after its instrument.
    CGenerate(const Kestor::Codec::SFormat& format, Project::CProject& project);
    ~CGenerate() override;

    // Renders every stroke into codec input on the worker pool (0 threads:
    // one per processor); 0, or 1 when cancelled.
    int Render(int threads = 0);
    // Encodes the rendered input into the library file on the worker pool
    // (0 threads: one per processor) and waits for the run's end; the
    // encode result (Kestor::Codec::Util::EEncodeResult), or -1 when the run
    // never reported. onPercent sees every percent the run reports and may
    // cancel it.
    int Encode(int threads, const std::function<void(int)>& onPercent = {});
    void Cancel();

    wxString GetOutputPath() const { return m_output.GetOutputPath(); }
    const Kestor::Codec::Util::CStrokeInputList& GetInputs() const { return m_conversion.GetInputs(); }
    Kestor::Codec::SInstrument& GetInstrument() { return m_conversion.GetInstrument(); }

    int SetPercent(int percent) override;
    void SetText(const wxString&) override {}
    void LogText(const wxString&) override {}
    void OnEncodeDone(int result) override;

private:
    using CRun = CoderunTest::CManualWatchdog<Kestor::Codec::Util::CEncodeBundle>;

    Kestor::Codec::SFormat m_format;
    ::Codec::EncodeOutputFiles m_output;
    ::Codec::CAudioStrokeRenderer m_renderer;
    ::Codec::CProject2Struct m_conversion;
    std::unique_ptr<CRun> m_run;
    std::function<void(int)> m_onPercent;
    std::vector<int> m_results;
};

// Decodes a library file on the worker pool into the stroke pairs of its key
// map; the decode result, or -1 when the run never reported.
int DecodeLibrary(const fs::path& path, Kestor::Codec::SInstrument& instrument,
                  Kestor::Codec::Util::CStrokeInputList& strokes, int threads = 0);

// What the file-transfer client reported, as lines of text, with the last
// listing and the progress values.
class CTransferLog : public Kestor::Protocol::FileTransfer::IFileTransfer {
public:
    using CFile = Kestor::Protocol::FileTransfer::CFile;
    using CFileMap = Kestor::Protocol::FileTransfer::CFileMap;
    using SFileLocation = Kestor::Protocol::FileTransfer::SFileLocation;
    using SPartitionInfo = Kestor::Protocol::FileTransfer::SPartitionInfo;

    ~CTransferLog() override { listed.DeleteAll(); }

    int OnDownloadProgress(double percent, double) override;
    void OnDownloadCompleted(int result, const SFileLocation& location, double,
                             const wxString& text) override;
    int OnUploadProgress(double percent, double) override;
    void OnUploadCompleted(int result, const SFileLocation& location, double, const wxString& text) override;
    void OnDeleteCompleted(int result, const wxString& text) override;
    void OnBeginSent(int result, std::int32_t partition, const wxString&) override;
    void OnPartitionListCompleted(int result, const SPartitionInfo* partitions, std::uint32_t count,
                                  const wxString& text) override;
    void OnPartitionStateAndFileList(int result, const CFileMap& files, const SPartitionInfo& partition,
                                     const wxString& text) override;
    void OnError(const wxString& text, const wxString&) override;
    void OnTransferReset() override { lines.push_back("connected"); }
    void OnDisconnected() override { lines.push_back("disconnected"); }

    bool Has(const std::string& line) const;

    std::vector<std::string> lines;
    std::vector<double> progress;
    // Called with every progress report of a transfer (the count so far).
    std::function<void(std::size_t)> onProgress;
    CFileMap listed;
    SPartitionInfo partition;
};

// A simulated instrument on the USB layer: one device whose firmware serves
// a flash file system with a sample partition "Samp Lib" that reports file
// checksums, the USB factory and port over it, and the file-transfer client.
// Completions are stepped here; no thread of the backend runs.
class CInstrumentRig {
public:
    using CFile = Kestor::Protocol::FileTransfer::CFile;
    using SFileLocation = Kestor::Protocol::FileTransfer::SFileLocation;

    // largestFrame: the device's largest frame in bytes; blocks: the
    // partition's size in blocks of 4096 bytes.
    explicit CInstrumentRig(std::uint32_t largestFrame = 0xC000, std::uint32_t blocks = 4096,
                            bool keepFrames = true);
    ~CInstrumentRig();
    CInstrumentRig(const CInstrumentRig&) = delete;
    CInstrumentRig& operator=(const CInstrumentRig&) = delete;

    // Delivers every completion and event until nothing moves.
    void Settle();
    // Steps one completion at a time until done() holds or nothing moves.
    bool StepUntil(const std::function<bool()>& done);
    // The hot-plug poll of the USB factory.
    void Poll();
    // Lists the partitions and begins work on the sample partition; false
    // when either failed.
    bool Open();
    // The client's own listing of the sample partition (into the log); false on failure.
    bool List();
    // The bytes a file of that size takes in the sample partition, and the
    // bytes free there, from the usage the client last listed.
    std::uint64_t SpaceNeeded(std::uint32_t size) const;
    std::uint64_t SpaceFree() const;

    // Starts the download of the file's bytes to the location of the sample
    // partition under the name; the client's request status.
    int StartDownload(const Bytes& bytes, const wxString& name, std::int32_t bank, std::int32_t location);
    // Downloads and settles; true when the client reported success.
    bool Download(const Bytes& bytes, const wxString& name, std::int32_t bank, std::int32_t location);
    // Uploads the file at the location; true when the client reported success.
    bool Upload(std::int32_t bank, std::int32_t location, Bytes& bytes);
    bool Delete(std::int32_t bank, std::int32_t location);

    void Unplug();
    void Plug();

    // The bytes the instrument stores at the location of the sample
    // partition; empty when it holds no file there.
    Bytes StoredFile(std::int32_t bank, std::int32_t location);

    // Frames of the file-transfer family that reached the firmware, by message code.
    std::size_t ReceivedCount(std::uint32_t code);
    // The firmware's flash file system, under the backend's lock.
    void WithFlash(const std::function<void(VeskSim::CFlashFamily&)>& f);

    Kestor::Protocol::FileTransfer::CFileTransfer& Client() { return *m_client; }
    CTransferLog& Log() { return m_log; }

    static constexpr const char* kDevice = "sim:0";
    static constexpr std::int32_t kPartition = 0;

private:
    VeskSim::CSimBackend m_sim;
    Kestor::CManualTimers m_timers;
    Kestor::CManualTimers m_portTimers;
    wxEvtHandler m_owner;
    std::unique_ptr<Kestor::USB::CFactory> m_factory;
    VeskSim::CFlashFamily* m_flash = nullptr;
    std::unique_ptr<Kestor::Port::CPortUSB> m_port;
    CTransferLog m_log;
    std::unique_ptr<Kestor::Protocol::FileTransfer::CFileTransfer> m_client;
    std::unique_ptr<VeskSim::CMemInput> m_source;
};

// The road timed stage by stage, as the road benchmarks measure it: the
// recordings written into a folder of their own and a simulated instrument
// opened beforehand; then a run imports the folder into a new project, saves
// and reopens it, renders and encodes the library on every worker thread,
// downloads it to the instrument, uploads it back and decodes the copy.
inline constexpr std::array<const char*, 7> kStageNames = {"import",   "save_open", "render", "encode",
                                                           "download", "upload",    "decode"};
using StageSeconds = std::array<double, kStageNames.size()>;

class CTimedRoad {
public:
    // folder: an empty folder, left for the caller to remove.
    CTimedRoad(const std::vector<SRecording>& recordings, const fs::path& folder);
    ~CTimedRoad();
    CTimedRoad(const CTimedRoad&) = delete;
    CTimedRoad& operator=(const CTimedRoad&) = delete;

    // The instrument opened.
    bool IsReady() const { return m_ready; }
    // Runs the road once; the seconds of each stage (reading the library file
    // for the download and writing the uploaded copy are no stage). An empty
    // text when every stage did its work, else the first that failed.
    std::string Run(StageSeconds& seconds);
    std::size_t GetLibraryBytes() const { return m_libraryBytes; }

private:
    std::vector<SRecording> m_recordings;
    fs::path m_folder;
    Kestor::Codec::SFormat m_format;
    wxString m_extension;
    std::unique_ptr<CInstrumentRig> m_rig;
    bool m_ready = false;
    std::size_t m_libraryBytes = 0;
};

// The checksum a library file's container header records (what the project
// notes as the CRC of its generated library); CMetaData::NO_CRC when the file
// cannot be opened.
std::uint32_t LibraryCrc(const fs::path& path);

} // namespace Road
