// The encode page: a generate from the page renders the project, encodes it
// on the worker pool and writes a library that the decode run reads back to
// the very strokes a separate render gives; the gauge runs 0 to 50 while the
// project is converted and 50 to 100 while it is encoded; cancel and failure
// leave no file of the run and the earlier library as it was; a second run
// replaces one that encodes and is refused while one converts.
#include "tab_fixture.h"

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <map>

#include <wx/filename.h>

#include "audio_fixture.h"
#include "encode_fixture.h"
#include "framework/app_state_event.h"
#include "framework/progress.h"
#include "kestor/coderun/project_input.h"
#include "project/manager/project_manager.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "road.h"
#include "sim_library_decoder.h"
#include "tab/tab_encode.h"

namespace TabTest {
namespace {

using AudioTest::Sine;
namespace fs = std::filesystem;

const Kestor::Codec::SFormat& Format(int entry)
{
    return ::Codec::GetGenerateFormats().at(static_cast<size_t>(entry)).format;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The checksum the library's container records, as the simulated
// instrument reads it with its own decoder (which checks it against the
// container's bytes first), not with the program's reader.
uint32_t ContainerChecksum(const std::string& path)
{
    const std::string bytes = ReadAll(path);
    const VeskSim::SLibraryResult read =
        VeskSim::DecodeLibraryFile(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    EXPECT_TRUE(read.ok) << path << ": " << read.reason;
    EXPECT_TRUE(read.library.container.present) << path;
    return read.library.container.checksum;
}

// The UI was locked once and is free again (a save after the run, by the
// view, may free it once more).
::testing::AssertionResult LockedOnceAndFreed(const std::vector<bool>& enables)
{
    const auto locks = std::count(enables.begin(), enables.end(), false);
    if (enables.empty() || enables.front() || !enables.back() || locks != 1)
        return ::testing::AssertionFailure() << locks << " locks in " << enables.size() << " calls";
    return ::testing::AssertionSuccess();
}

class EncodePage : public CTabTest {
protected:
    void SetUp() override
    {
        CTabTest::SetUp();
        m_page = Page<CTabEncode>(CTabBase::kPageEncode);
        ASSERT_NE(m_page, nullptr);
        AddRecording("a.wav", 60, 16, 1, 44100, 11025);
        AddRecording("b.wav", 64, 24, 2, 48000, 9600);
        AddRecording("c.wav", 67, 16, 1, 44100, 8820);
        fs::create_directories(m_scratch / "out");
        m_target = File("out/Bells");
        m_library = m_target + ".vsmp3";
    }
    // A run of the page into out/Bells with the view as its listener.
    bool Start(bool transfer = false, const std::string& target = std::string())
    {
        const ::Codec::EncodeOutputFiles output(Format(3), wxString::FromUTF8(target.empty() ? m_target : target));
        return m_page->Run(Format(3), output, transfer, &View());
    }
    bool WaitIdle()
    {
        return RunUntil([this] { return m_page->GetRunState() == CTabEncode::kIdle; });
    }

    CTabEncode* m_page = nullptr;
    std::string m_target;
    std::string m_library;
};

TEST_F(EncodePage, AGenerateWritesALibraryThatDecodesToTheRenderedStrokes)
{
    ASSERT_TRUE(Start());
    EXPECT_EQ(CTabEncode::kGenerating, m_page->GetRunState());
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(fs::exists(m_library));
    // Nothing else is left in the folder.
    EXPECT_EQ(FilesIn(File("out")), std::vector<std::string>{"Bells.vsmp3"});

    // Buffering shows 0 to 50 by converted stroke, encoding 50 to 100 by finished stroke.
    EXPECT_EQ(m_log.Percents(), (std::vector<int>{0, 16, 33, 50, 66, 83, 100}));
    for (const char* text : {"Buffering...", "Generating...", "Generate completed.", "Generate complete."})
        EXPECT_TRUE(m_log.HasText(text)) << text;
    EXPECT_EQ(Progress::kGenerateComplete, Progress::CProgress::Get()->GetState());
    // The size of the library is noted for the views.
    EXPECT_EQ(fs::file_size(m_library),
              Project().GetSystemParam(Project::SystemParam::kVsmpSize).AsUInt());
    // The view heard the end: the library's checksum is the project's now.
    EXPECT_EQ(ContainerChecksum(m_library), Project().GetInstrumentParam(Project::InstrumentParam::kCrc).AsUInt());

    // The library decodes to what a render of its own gives.
    Road::CGenerate reference(Format(3), Project(), File("reference"));
    ASSERT_EQ(0, reference.Render());
    Kestor::Codec::SInstrument instrument;
    Kestor::Codec::Util::CStrokeInputList decoded;
    ASSERT_EQ(0, Road::DecodeLibrary(m_library, instrument, decoded));
    ASSERT_EQ(3u, decoded.Size());
    std::map<int32_t, const Kestor::Codec::Util::SStrokeInput*> byId;
    for (const auto& input : decoded)
        byId[input.info->m_id] = &input;
    for (const auto& input : reference.GetInputs()) {
        SCOPED_TRACE(input.info->m_id);
        ASSERT_EQ(1u, byId.count(input.info->m_id));
        const auto& back = *byId[input.info->m_id];
        EXPECT_EQ(input.info->m_rootKey, back.info->m_rootKey);
        EXPECT_EQ(input.stream->GetInfo().m_channels, back.stream->GetInfo().m_channels);
        EXPECT_TRUE(CoderunTest::SameSamples(CoderunTest::StrokeOfInput(input), *back.stream));
    }
}

TEST_F(EncodePage, TheViewsGenerateCommandRunsOnThePageAndTheWindowStaysUsable)
{
    // The plain command: the media folder, named after the project.
    View().GenerateNoTransfer();
    EXPECT_EQ(CTabEncode::kGenerating, m_page->GetRunState());
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(fs::exists(m_page->GetOutputPath().utf8_string()));
    EXPECT_TRUE(m_log.HasText("Generate complete."));
    // Locked while it ran, free again at the end.
    EXPECT_TRUE(LockedOnceAndFreed(m_ui.enables));
}

// The plain command's library: for a project never saved, in the media
// folder; without a real one (a setting never made, a relative folder, the
// root) the run writes nothing anywhere and says so; a saved project's lies
// beside its file, whatever the media folder.
TEST_F(EncodePage, ThePlainGenerateWritesIntoTheMediaFolderOrBesideTheProjectOnly)
{
    // Every encode run made writes into the test's folder, wherever it was asked to.
    std::vector<std::string> asked;
    m_page->SetRunFactory([&](const Kestor::Codec::SFormat& format, const wxString& path,
                              Kestor::Codec::Util::IProgress* progress,
                              Kestor::Codec::Util::INotifyEncode* notify) {
        asked.push_back(path.utf8_string());
        return std::make_unique<Kestor::Codec::Util::CEncodeBundle>(
            format, wxString::FromUTF8(File("out/asked")), progress, notify);
    });
    for (const char* folder : {"", "Libraries", "/"}) {
        SCOPED_TRACE(folder);
        m_settings->SetMediaFilesDir(folder);
        m_ui.messages.clear();
        m_ui.enables.clear();
        View().GenerateNoTransfer();
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(asked, std::vector<std::string>()) << "no run was made";
        EXPECT_EQ(m_page->GetOutputPath().utf8_string(), "");
        ASSERT_EQ(m_ui.messages.size(), 1u);
        EXPECT_EQ(m_ui.messages[0].utf8_string(),
                  "Generate Failed: Unable to generate: the sample library has no "
                  "folder to go to.\n\nSave the project, then generate again.");
        ASSERT_NE(m_log.LastWithState(), nullptr);
        EXPECT_EQ(Progress::kError, m_log.LastWithState()->state);
        EXPECT_EQ("Generate failed: the library has no folder", m_log.LastWithState()->text);
        EXPECT_TRUE(m_ui.enables.empty()) << "the window was never locked";
        EXPECT_FALSE(Manager().IsSavedToFile()) << "nor the project saved";
    }
    // A real media folder takes the library of the project never saved.
    m_settings->SetMediaFilesDir(wxString::FromUTF8(File("out")));
    View().GenerateNoTransfer();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(asked, std::vector<std::string>{File("out/Instrument.vsmp3")});

    // Saved, the project has its library beside its file.
    m_page->SetRunFactory(nullptr);
    fs::create_directories(m_scratch / "songs");
    Project().SetInstrumentParamScoped(Project::InstrumentParam::kName,
                                       Project::ParamValue(wxString("Bells")));
    Pump();
    ASSERT_EQ(CProjectManager::kDone,
              Manager().SaveProject(wxString::FromUTF8(File("songs/Bells.vsmpproj")), true));
    for (const char* folder : {"", "Libraries"}) {
        SCOPED_TRACE(folder);
        m_settings->SetMediaFilesDir(folder);
        fs::remove(File("songs/Bells.vsmp3"));
        View().GenerateNoTransfer();
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(m_page->GetOutputPath().utf8_string(), File("songs/Bells.vsmp3"));
        EXPECT_EQ(FilesIn(File("songs")), (std::vector<std::string>{"Bells.vsmp3", "Bells.vsmpproj"}));
    }
}

TEST_F(EncodePage, WithoutAnEnabledZoneNothingIsMadeAndTheListenerHearsThat)
{
    for (auto it = Project().ZonesBegin(); it != Project().ZonesEnd(); ++it)
        Project().SetZoneEnabled(it->get(), false, false);
    Pump();
    EXPECT_FALSE(Start());
    EXPECT_TRUE(m_log.HasText("Nothing to generate."));
    ASSERT_NE(m_log.LastWithState(), nullptr);
    EXPECT_EQ(Progress::kError, m_log.LastWithState()->state);
    EXPECT_EQ("No Zones Enabled", m_log.LastWithState()->text);
    EXPECT_TRUE(FilesIn(File("out")).empty());
    EXPECT_TRUE(m_ui.enables.empty());
    // The view stored the mark of a run without a file.
    EXPECT_EQ(CView::kNoFileCrc, Project().GetInstrumentParam(Project::InstrumentParam::kCrc).AsUInt());
}

TEST_F(EncodePage, CancelWhileConvertingOrEncodingLeavesTheEarlierLibraryAndNoFileOfTheRun)
{
    struct SCase {
        const char* what;
        int cancelAbove; // the percent after which cancel is pressed
        bool encoding;   // the run reached the encoding (it was still running as Run returned)
    };
    // The library the project names; a cancelled run records none.
    constexpr uint32_t kEarlierCrc = 0x12345678u;
    for (const SCase c : {SCase{"converting", 10, false}, SCase{"encoding", 55, true}}) {
        SCOPED_TRACE(c.what);
        {
            std::ofstream earlier(m_library, std::ios::binary);
            earlier << "the earlier library";
        }
        Project().SetInstrumentParamScoped(Project::InstrumentParam::kCrc, Project::ParamValue::UInt32(kEarlierCrc));
        Pump();
        m_log.reports.clear();
        m_ui.enables.clear();
        bool pressed = false;
        m_log.onReport = [&](const SReport& r) {
            if (!pressed && r.percent > c.cancelAbove) {
                pressed = true;
                PressCancel();
            }
        };
        const bool running = Start();
        EXPECT_EQ(c.encoding, running);
        ASSERT_TRUE(WaitIdle());
        m_log.onReport = nullptr;
        EXPECT_TRUE(pressed);
        EXPECT_EQ("the earlier library", ReadAll(m_library));
        EXPECT_EQ(FilesIn(File("out")), std::vector<std::string>{"Bells.vsmp3"});
        EXPECT_TRUE(m_log.HasText("Generate cancelled."));
        EXPECT_EQ(Progress::kError, Progress::CProgress::Get()->GetState());
        EXPECT_EQ(Project().GetInstrumentParam(Project::InstrumentParam::kCrc).AsUInt(), kEarlierCrc)
            << "the cancelled run was recorded as one that made no library";
        for (int p : m_log.Percents())
            if (!c.encoding)
                EXPECT_LE(p, 50);
        EXPECT_TRUE(LockedOnceAndFreed(m_ui.enables));
        EXPECT_TRUE(m_ui.messages.empty());
    }
}

TEST_F(EncodePage, AnOutputThatCannotBeOpenedIsReportedWithThePathAndTheFileName)
{
    const std::string target = File("missing/Bells");
    EXPECT_FALSE(Start(false, target));
    const std::string path = target + ".vsmp3";
    ASSERT_EQ(1u, m_ui.messages.size());
    EXPECT_EQ("Generate Failed: Unable to open " + path +
                  ".\n\nPlease verify that the output folder is not read-only (such as a CD/DVD), and that "
                  "Bells.vsmp3 is not marked as read-only.\n\nIf this does not solve the problem, please save "
                  "your project in another folder and re-generate the instrument.",
              m_ui.messages[0].ToStdString());
    EXPECT_TRUE(m_log.HasText("Generate failed: Unable to open " + path));
    EXPECT_EQ(CTabEncode::kIdle, m_page->GetRunState());
    EXPECT_TRUE(LockedOnceAndFreed(m_ui.enables));
}

// Samples whose audio files went (two folders of recordings): nothing is
// generated, and the box names each missing file by its name under its
// folder, each folder once, instead of a full path per file.
TEST_F(EncodePage, MissingFilesAreNamedUnderTheirFolderEachFolderOnce)
{
    fs::create_directories(m_scratch / "Other Take");
    AddRecording("Other Take/d.wav", 69);
    AddRecording("Other Take/e.wav", 71);
    for (const char* gone : {"a.wav", "b.wav", "Other Take/d.wav", "Other Take/e.wav"})
        ASSERT_TRUE(fs::remove(m_scratch / gone)) << gone;
    EXPECT_FALSE(Start());
    ASSERT_EQ(1u, m_ui.messages.size());
    const std::string first = m_scratch.Path().string();
    const std::string second = (m_scratch / "Other Take").string();
    EXPECT_EQ(
        "Generate Failed: Unable to generate: these audio files are missing:\n\nIn " + first +
            ":\na.wav\nb.wav\n\nIn " + second +
            ":\nd.wav\ne.wav\n\nLocate them (\"Locate Missing File...\" in the sample's menu) or remove "
            "their samples, then generate again.",
        m_ui.messages[0].utf8_string());
    EXPECT_TRUE(m_log.HasText("Generate failed: 4 audio files are missing"));
    EXPECT_EQ(FilesIn(File("out")), std::vector<std::string>{});
}

TEST_F(EncodePage, ASecondGenerateReplacesARunThatEncodesAndIsRefusedWhileTheFirstConverts)
{
    // While the first run encodes, a second one stops it and takes its place:
    // the first run's file is never made.
    ASSERT_TRUE(Start(false, File("out/First")));
    ASSERT_EQ(CTabEncode::kGenerating, m_page->GetRunState());
    ASSERT_TRUE(Start(false, File("out/Second")));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(FilesIn(File("out")), std::vector<std::string>{"Second.vsmp3"});
    // One lock for both, given back once.
    EXPECT_TRUE(LockedOnceAndFreed(m_ui.enables));

    // While a run converts the project, another generate is refused.
    bool refused = false;
    m_log.onReport = [&](const SReport& r) {
        if (r.percent > 0 && r.percent < 50 && m_page->GetRunState() == CTabEncode::kBuffering)
            refused = refused || !Start(false, File("out/Third"));
    };
    ASSERT_TRUE(Start(false, File("out/Fourth")));
    m_log.onReport = nullptr;
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(refused);
    EXPECT_EQ(FilesIn(File("out")), (std::vector<std::string>{"Fourth.vsmp3", "Second.vsmp3"}));
}

TEST_F(EncodePage, ATransferWithoutAnInstrumentEndsTheRunWithTheNotConnectedText)
{
    ASSERT_TRUE(Start(true));
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(m_log.HasText("Generate complete. Not downloading since synth is not connected."));
    EXPECT_TRUE(LockedOnceAndFreed(m_ui.enables));
}

// A project that records the checksum of a library (it generated one) notes
// the size of the library at its place whose header holds that checksum,
// whatever the file's time; another library, a file that is no library, or
// a project that records no checksum has no size.
TEST_F(EncodePage, OpeningAProjectNotesTheSizeOfTheLibraryWhoseChecksumItRecords)
{
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitIdle());
    // The plain library of a project never saved: the media folder, the project's name.
    const ::Codec::EncodeOutputFiles output(Format(3), m_settings->GetMediaFilesDir(), Manager());
    const std::string path = output.GetOutputPath().utf8_string();
    fs::copy_file(m_library, path, fs::copy_options::overwrite_existing);
    const auto bytes = static_cast<uint32_t>(fs::file_size(path));
    // What the file's header records: the project would have noted it.
    const uint32_t crc = ContainerChecksum(path);
    ASSERT_FALSE(HasFailure());
    ASSERT_NE(crc, Project::InstrumentParam::kNoLibraryCrc);
    const int64_t projectDate = Project().GetModifyDate();
    struct SCase {
        const char* what;
        int64_t seconds;
        uint32_t recorded;
        uint32_t size;
    };
    for (const SCase& c : {SCase{"newer", projectDate + 10, crc, bytes},
                           SCase{"same second", projectDate, crc, bytes},
                           SCase{"older", projectDate - 10, crc, bytes},
                           SCase{"another library's checksum", projectDate + 10, crc ^ 1u, 0u},
                           SCase{"no checksum", projectDate + 1000, 0xFFFFFFFFu, 0u}}) {
        SCOPED_TRACE(c.what);
        Project().GetInstrument()->SetParam(Project::InstrumentParam::kCrc, Project::ParamValue::UInt32(c.recorded));
        const wxDateTime time(static_cast<time_t>(c.seconds));
        ASSERT_TRUE(wxFileName(wxString::FromUTF8(path)).SetTimes(&time, &time, nullptr));
        m_page->OnProjectOpened(&Project());
        EXPECT_EQ(c.size, Project().GetSystemParam(Project::SystemParam::kVsmpSize).AsUInt());
    }
    // A file that is no library, whatever the project records.
    {
        std::ofstream junk(path, std::ios::binary | std::ios::trunc);
        junk << std::string(1234, 'x');
    }
    Project().GetInstrument()->SetParam(Project::InstrumentParam::kCrc, Project::ParamValue::UInt32(crc));
    m_page->OnProjectOpened(&Project());
    EXPECT_EQ(0u, Project().GetSystemParam(Project::SystemParam::kVsmpSize).AsUInt());
}

} // namespace
} // namespace TabTest
