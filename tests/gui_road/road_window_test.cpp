// The musician's road through the real window, in one process and by
// synthetic input only: a new project; a folder of twelve WAV and AIFF
// recordings named by note imported onto their keys; the focused sample
// played at the scripted sound card; its loop switched on and its loop start
// dragged on the waveform (one undo step) and heard; the project saved
// (which generates its library), reopened as it was and saved again to the
// same bytes; an instrument plugged in and "SAVE & TRANSFER TO VESK"
// pressed with the cable pulled in the middle of the library (one clear
// message, nothing else on the instrument or on the disk touched, the half
// file listed incomplete once it is back) and pressed again: the library at
// its bank, selected there, the status line "Vesk Synchronized", and the
// library read back from the instrument plays, by the instrument's own
// decoder, the strokes as they render. A picture of the window after each
// step goes to the test's output folder.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/filename.h>
#include <wx/menu.h>

#include "audio/audio_handler.h"
#include "audio/thumb_file_list.h"
#include "encode_fixture.h"
#include "import_files.h"
#include "kestor/filemanager/partition.h"
#include "kestor/protocolmanager/manager.h"
#include "kestor/ui/widgets.h"
#include "keyboard/pnl_keyboard.h"
#include "keyboard_clicks.h"
#include "main_frame.h"
#include "page_input.h"
#include "panel/graph/plot_marker.h"
#include "panel/graph/pnl_wave_graph.h"
#include "panel/graph/pnl_wave_plot.h"
#include "project/manager/project_manager.h"
#include "project/manager/undo_history.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "road_fixture.h"
#include "simple_fixture.h"
#include "tab/tab_encode.h"
#include "widgets/gui_style.h"
#include "widgets/spin_ctrl_custom.h"
#include "window_road.h"

namespace GuiRoad {
namespace {

namespace fs = std::filesystem;
namespace SP = Project::StrokeParam;
using WindowRoad::Bytes;

// The files of every partition of the instrument: "partition:bank:location
// name" (with " (incomplete)" for a file that was never closed) to its bytes.
using Files = std::map<std::string, Bytes>;

class RoadWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        (new CGuiStyle)->Init();
        m_window = std::make_unique<WindowRoad::CWindow>(m_scratch.Path());
        // The output format the road's instrument takes, also before it is plugged in.
        m_window->settings->SetOutputCodec(2);
        ASSERT_TRUE(Road::OutputFormatOfProduct(Road::kProductId, m_format, m_extension));
        // The waveform and the keyboard are made and shown in the toolkit's own time.
        CPnlWavePlot& plot = Plot();
        CPnlKeyboard* keyboard = SimpleTest::FindChild<CPnlKeyboard>(Page());
        ASSERT_NE(keyboard, nullptr);
        for (int i = 0; i < 2000 && !(SimpleTest::IsOnScreen(plot) && SimpleTest::IsOnScreen(*keyboard)); ++i) {
            wxYield();
            wxMilliSleep(2);
        }
        ASSERT_TRUE(SimpleTest::IsOnScreen(plot) && SimpleTest::IsOnScreen(*keyboard));
    }
    void TearDown() override
    {
        m_window.reset();
        CGuiStyle::Destroy();
    }

    WindowRoad::CWindow& W() { return *m_window; }
    CTabSimple& Page() { return W().Page(); }
    Project::CProject& Project() { return W().Project(); }
    CPnlWavePlot& Plot() { return *Page().GetGraph(0)->GetPlot(); }
    void Picture(const std::string& name) { EXPECT_TRUE(SimpleTest::SavePicture(&W().Frame(), name)) << name; }
    int UndoSteps() { return CUndoHistory::Get()->GetUndoCount(); }
    double Focused(int param) { return Project().GetFocusedStroke()->GetParam(param).GetNumber(); }
    // The first recordings of the road written to "Song/Media" and imported;
    // their project is to be "Song/Song.vsmpproj".
    std::vector<Road::SRecording> ImportSong(size_t count)
    {
        const fs::path folder = m_scratch / "Song" / "Media";
        fs::create_directories(folder);
        std::vector<Road::SRecording> recordings = Road::TwelveRecordings();
        recordings.resize(count);
        Road::WriteRecordings(folder, recordings);
        EXPECT_TRUE(W().ImportFolder(folder));
        EXPECT_EQ(Project().GetStrokeCount(), static_cast<int>(count));
        return recordings;
    }
    // The same, saved as "Song/Song.vsmpproj".
    std::vector<Road::SRecording> SaveSong(size_t count)
    {
        std::vector<Road::SRecording> recordings = ImportSong(count);
        EXPECT_TRUE(W().Save(SongPath()));
        return recordings;
    }
    fs::path SongPath() const { return m_scratch / "Song" / "Song.vsmpproj"; }
    // PLAY pressed: the loudest of the card's left channel over the next
    // 4800 frames; the play stopped after. -1 when it did not play.
    int PlayedPeak()
    {
        VAudio::CAudioHandler* audio = W().View().GetAudioHandler();
        if (!W().Click("ID_BUTTON_PLAYSIMPLE") || !audio->IsPlaying())
            return -1;
        const std::vector<int> heard = Left(4800);
        W().View().Stop();
        VeskTest::PumpPendingEvents();
        return *std::max_element(heard.begin(), heard.end());
    }

    // The left channel at the card's output over the next frames (pumped
    // in buffers of 256).
    std::vector<int> Left(int frames)
    {
        const size_t from = W().backend.Output16().size();
        for (int pumped = 0; pumped < frames; pumped += 256)
            EXPECT_TRUE(W().backend.Pump(256));
        const std::vector<int16_t> out = W().backend.Output16();
        std::vector<int> left;
        for (size_t i = from; i + 1 < out.size(); i += 2)
            left.push_back(out[i]);
        return left;
    }
    // How far the sound repeats itself after lag frames: the mean square of
    // the difference against the mean square of the sound (0: exactly).
    static double Repeats(const std::vector<int>& sound, int lag)
    {
        double difference = 0;
        double power = 0;
        for (size_t i = 0; i + static_cast<size_t>(lag) < sound.size(); ++i) {
            const double d = sound[i + static_cast<size_t>(lag)] - sound[i];
            difference += d * d;
            power += static_cast<double>(sound[i]) * sound[i];
        }
        return power > 0 ? difference / power : 1.0;
    }
    // Drags the part of the waveform's marker of a kind by some pixels, in
    // a few motions, and lets it go on the waveform.
    void DragBy(int kind, int part, int pixels)
    {
        const wxPoint from = SimpleTest::FindGrip(Plot(), kind, part);
        ASSERT_NE(from.x, -1) << "no grip on marker " << kind << " part " << part;
        SimpleTest::SendPlotMouse(Plot(), wxEVT_LEFT_DOWN, from);
        for (int i = 1; i <= 4; ++i) {
            SimpleTest::SendPlotMouse(Plot(), wxEVT_MOTION, from + wxPoint(pixels * i / 4, 0), 0, true);
            VeskTest::PumpPendingEvents();
        }
        SimpleTest::SendPlotMouse(Plot(), wxEVT_LEFT_UP, from + wxPoint(pixels, 0));
        VeskTest::PumpPendingEvents();
    }
    Files InstrumentFiles(const VeskSim::SInstrument& instrument)
    {
        Files files;
        W().bus.WithDevice(instrument.path, [&](VeskSim::CSimDevice&) {
            const auto& partitions = instrument.flash->Partitions();
            for (size_t p = 0; p < partitions.size(); ++p)
                for (const auto& [at, file] : partitions[p].files)
                    files[std::to_string(p) + ":" + std::to_string(at.first) + ":" + std::to_string(at.second) +
                          " " + file.name + (file.complete ? "" : " (incomplete)")] = file.data;
        });
        return files;
    }
    // The reports of the progress sink from the index on that carry the state.
    std::vector<wxString> ReportsOfState(size_t from, int state)
    {
        std::vector<wxString> texts;
        for (size_t i = from; i < W().reports.size(); ++i)
            if (W().reports[i].state == state)
                texts.push_back(W().reports[i].text);
        return texts;
    }

    VeskTest::CScratchDir m_scratch;
    std::unique_ptr<WindowRoad::CWindow> m_window;
    Kestor::Codec::SFormat m_format;
    wxString m_extension;
};

TEST_F(RoadWindow, FromAFolderOfRecordingsToTheLibraryOnTheInstrument)
{
    const fs::path folder = m_scratch / "Recordings";
    fs::create_directories(folder);
    const std::vector<Road::SRecording> recordings = Road::TwelveRecordings();
    Road::WriteRecordings(folder, recordings);
    const fs::path projectPath = m_scratch / "Piano.vsmpproj";
    const fs::path libraryPath = m_scratch / ("Piano." + m_extension.ToStdString());

    // NEW.
    ASSERT_TRUE(W().NewProject());
    EXPECT_EQ(Project().GetZoneCount(), 0);
    EXPECT_FALSE(W().Frame().GetManager().HasProjectFile());
    Picture("01_new");

    // IMPORT of the folder: every recording on the key its name gives.
    ASSERT_TRUE(W().ImportFolder(folder));
    ASSERT_EQ(Project().GetZoneCount(), 12);
    for (const Road::SRecording& r : recordings) {
        const Project::CStroke* stroke = Road::StrokeOfRecording(Project(), r);
        ASSERT_NE(stroke, nullptr) << r.name;
        const Project::CZone* zone = Project().GetZoneOfStroke(stroke->GetGlobalId());
        ASSERT_NE(zone, nullptr) << r.name;
        EXPECT_EQ(zone->GetRootKey(), r.key) << r.name;
        EXPECT_EQ(zone->GetStrokeCount(), 1) << r.name;
    }
    ASSERT_TRUE(Project().HasFocus());
    EXPECT_TRUE(W().boxes.empty()) << W().boxes.front();
    Picture("02_imported");

    // PLAY: the focused sample at the card.
    VAudio::CAudioHandler* audio = W().View().GetAudioHandler();
    ASSERT_TRUE(audio && audio->IsDeviceOpen());
    ASSERT_TRUE(W().Click("ID_BUTTON_PLAYSIMPLE"));
    ASSERT_TRUE(audio->IsPlaying());
    const std::vector<int> heard = Left(4800);
    EXPECT_GT(*std::max_element(heard.begin(), heard.end()), 1000);
    Picture("03_playing");
    W().View().Stop();
    VeskTest::PumpPendingEvents();

    // LOOP on: past the sample's stop the card plays its loop over and over.
    const int stepsBeforeLoop = UndoSteps();
    ASSERT_TRUE(W().Click("ID_TOGGLEBUTTON_LOOP_ENABLE"));
    ASSERT_TRUE(Project().GetFocusedStroke()->GetParam(SP::kLoopEnabled).AsBool());
    EXPECT_EQ(UndoSteps(), stepsBeforeLoop + 1);
    ASSERT_TRUE(W().Click("ID_TOGGLEBUTTON_ALL_X"));
    const double perFrame = W().backend.LastRate() /
                            Project().GetFocusedMedia()->GetParam(Project::AudioFileParam::kSampleRate).AsInt();
    // The loop's length in frames at the card.
    auto loopLength = [&] { return static_cast<int>(std::lround(Focused(SP::kLoopLengthLong) * perFrame)); };
    // The left channel at the card over two and a half loops, once the
    // sample has played up to its stop.
    auto loopAtTheCard = [&] {
        EXPECT_TRUE(W().Click("ID_BUTTON_PLAYSIMPLE"));
        EXPECT_TRUE(audio->IsPlaying());
        Left(static_cast<int>((Focused(SP::kStop) - Focused(SP::kStart)) * perFrame) + 4800);
        const std::vector<int> left = Left(loopLength() * 5 / 2);
        W().View().Stop();
        VeskTest::PumpPendingEvents();
        return left;
    };
    const int firstLength = loopLength();
    const std::vector<int> looped = loopAtTheCard();
    EXPECT_GT(*std::max_element(looped.begin(), looped.end()), 100) << "the loop is not heard";
    EXPECT_LT(Repeats(looped, firstLength), 0.02);
    // Its start dragged to the left on the waveform: one undo step, and the
    // card repeats the longer loop, no longer the first.
    const double loopStart = Focused(SP::kLoopStart);
    const int steps = UndoSteps();
    DragBy(Plot::MARKER_LOOP_STOP, 0, -250);
    EXPECT_LT(Focused(SP::kLoopStart), loopStart);
    EXPECT_EQ(UndoSteps(), steps + 1);
    ASSERT_GT(loopLength(), firstLength + 1000);
    const std::vector<int> dragged = loopAtTheCard();
    EXPECT_LT(Repeats(dragged, loopLength()), 0.02);
    EXPECT_GT(Repeats(dragged, firstLength), 0.2);
    Picture("04_loop_dragged");

    // SAVE: the project file, then the library generated from it.
    ASSERT_TRUE(W().Save(projectPath));
    ASSERT_TRUE(fs::exists(projectPath));
    ASSERT_TRUE(fs::exists(libraryPath)) << "no " << libraryPath;
    EXPECT_FALSE(Project().IsModified());
    EXPECT_EQ(W().Label("ID_TEXT_STATUS"), "Saved");
    Picture("05_saved");

    // OPEN: the project as it was saved, and saved again to the same bytes.
    const Bytes savedProject = Road::ReadBytes(projectPath);
    const Bytes savedLibrary = Road::ReadBytes(libraryPath);
    Project::ProjectFileError error = Project::ProjectFileError::kSuccess;
    const std::unique_ptr<Project::CProject> onDisk = Project::LoadProjectFile(Road::Wx(projectPath), error);
    ASSERT_NE(onDisk, nullptr);
    // The file holds the project as it is, its fractions to six decimals.
    EXPECT_EQ(ImportTest::DifferencesBeyondTheFile(Project(), *onDisk), std::vector<std::string>{});
    ASSERT_TRUE(CUndoHistory::Get()->CanUndo());
    ASSERT_TRUE(W().Open(projectPath));
    EXPECT_FALSE(CUndoHistory::Get()->CanUndo()); // a project of its own, read from the file
    EXPECT_EQ(RoadTest::DocumentDifferences(Project(), *onDisk), 0);
    EXPECT_FALSE(Project().IsModified());
    // Nothing changed since the library was generated.
    EXPECT_NE(W().Label("ID_TEXT_STATUS"), "Unsaved Changes");
    Picture("06_reopened");
    ASSERT_TRUE(W().Save());
    EXPECT_TRUE(Road::ReadBytes(projectPath) == savedProject);
    EXPECT_TRUE(Road::ReadBytes(libraryPath) == savedLibrary);

    // An instrument with files of its own.
    VeskSim::SInstrumentSpec spec;
    spec.productId = Road::kProductId;
    const VeskSim::SInstrument instrument = W().Plug(spec, [](VeskSim::SInstrument& i) {
        for (VeskSim::SSimPartition& p : i.flash->Partitions()) {
            VeskSim::SSimFile other;
            other.name = "Strings";
            other.data = Bytes(3000, 0x5A);
            other.size = 3000;
            if (p.name == "Samp Lib")
                WindowRoad::CWindow::PrepareSamplePartition(p);
            p.files[{0, 0}] = other;
        }
    });
    ASSERT_TRUE(Page().IsInstrumentReady());
    EXPECT_EQ(W().Label("ID_BUTTON_SAMPLE_TRANSFER"), "SAVE & TRANSFER TO VESK");
    const std::int32_t samples = W().PartitionIndex("Samp Lib");
    ASSERT_GE(samples, 0);
    const Files filesBefore = InstrumentFiles(instrument);
    Picture("07_connected");

    // The cable pulled in the middle of the library.
    const size_t reportsBefore = W().reports.size();
    bool pulled = false;
    ASSERT_TRUE(W().Click("ID_BUTTON_SAMPLE_TRANSFER"));
    ASSERT_TRUE(W().RunToRest([&] {
        if (pulled || W().Encode().GetTransfer().GetState() != 2)
            return;
        pulled = true;
        W().bus.WithDevice(instrument.path, [](VeskSim::CSimDevice& device) { device.Faults().unplugOnFrame = 4; });
    }));
    ASSERT_TRUE(pulled);
    EXPECT_EQ(ReportsOfState(reportsBefore, CTabEncode::kStateError),
              std::vector<wxString>{"Download failed: Instrument disconnected"});
    EXPECT_EQ(W().Label("ID_TEXT_STATUS"), "Download failed: Instrument disconnected");
    EXPECT_TRUE(W().boxes.empty()) << W().boxes.front();
    EXPECT_TRUE(W().managerUI.messages.empty()) << W().managerUI.messages.front();
    EXPECT_TRUE(W().ui.messages.empty()) << W().ui.messages.front();
    EXPECT_FALSE(Page().IsInstrumentReady());
    EXPECT_TRUE(Road::ReadBytes(projectPath) == savedProject);
    EXPECT_TRUE(Road::ReadBytes(libraryPath) == savedLibrary);
    EXPECT_FALSE(Project().IsModified());
    Picture("08_cable_pulled");

    // Plugged in again: the other files as they were, the half library
    // listed incomplete.
    W().bus.WithDevice(instrument.path, [](VeskSim::CSimDevice& device) { device.Faults().unplugOnFrame = -1; });
    W().bus.Plug(instrument.path);
    ASSERT_TRUE(W().RunToRest());
    ASSERT_TRUE(Page().IsInstrumentReady());
    Files filesNow = InstrumentFiles(instrument);
    std::vector<std::string> added;
    for (const auto& [name, bytes] : filesNow)
        if (filesBefore.count(name) == 0)
            added.push_back(name);
        else
            EXPECT_TRUE(bytes == filesBefore.at(name)) << name;
    EXPECT_EQ(filesNow.size(), filesBefore.size() + added.size());
    ASSERT_EQ(added.size(), 1u) << ::testing::PrintToString(added);
    EXPECT_NE(added[0].find("Piano (incomplete)"), std::string::npos) << added[0];
    Picture("09_plugged_again");

    // A new press completes it.
    ASSERT_TRUE(W().PressTransfer());
    EXPECT_EQ(W().Label("ID_TEXT_STATUS"), "Vesk Synchronized");
    EXPECT_TRUE(W().boxes.empty()) << W().boxes.front();
    filesNow = InstrumentFiles(instrument);
    added.clear();
    for (const auto& [name, bytes] : filesNow)
        if (filesBefore.count(name) == 0)
            added.push_back(name);
        else
            EXPECT_TRUE(bytes == filesBefore.at(name)) << name;
    ASSERT_EQ(added.size(), 1u) << ::testing::PrintToString(added);
    EXPECT_EQ(added[0].substr(added[0].find(' ') + 1), "Piano");
    Picture("10_synchronized");
    // At its bank, and selected there.
    const Kestor::FileManager::CPartition* partition =
        W().Frame().GetProtocolManager()->GetPartition(static_cast<uint32_t>(samples));
    Kestor::FileManager::CFile* listed = nullptr;
    ASSERT_TRUE(partition && partition->FindFileByName("Piano", listed, true) == 0 && listed);
    EXPECT_EQ(listed->GetStatus(), 0);
    const Kestor::FileManager::SFileLocation at = listed->GetFileLocation();
    std::pair<std::int32_t, std::int32_t> focus;
    W().bus.WithDevice(instrument.path, [&](VeskSim::CSimDevice&) { focus = instrument.flash->GetFocus(); });
    EXPECT_EQ(focus, std::make_pair(at.bank, at.location));

    // Read back through the librarian: the library as generated, and it
    // plays, by the instrument's own decoder, every stroke as it renders.
    const Bytes back = W().Upload(samples, at.bank, at.location, m_scratch / "Uploaded");
    ASSERT_FALSE(back.empty());
    const VeskSim::SLibraryResult played = VeskSim::DecodeLibraryFile(back);
    ASSERT_TRUE(played.ok) << played.reason;
    // The instrument keeps the library without the computer's container;
    // the librarian wraps what it reads back in one of its own, which
    // records the instrument's bank: the library as generated follows it.
    const Bytes generated = Road::ReadBytes(libraryPath);
    ASSERT_TRUE(played.library.container.present);
    ASSERT_EQ(played.library.container.layout, 1u); // a header of 44 bytes
    EXPECT_EQ(played.library.container.bank, static_cast<uint32_t>(at.bank));
    EXPECT_EQ(played.library.container.checksum, Road::LibraryCrc(libraryPath));
    ASSERT_EQ(back.size(), generated.size());
    EXPECT_TRUE(std::equal(back.begin() + 44, back.end(), generated.begin() + 44));
    EXPECT_EQ(played.library.zones.size(), 12u);
    Road::CGenerate rendered(m_format, Project(), m_scratch / "Rendered" / "Piano");
    ASSERT_EQ(rendered.Render(), 0);
    ASSERT_EQ(played.library.strokes.size(), rendered.GetInputs().Size());
    int loops = 0;
    for (const auto& input : rendered.GetInputs()) {
        SCOPED_TRACE(testing::Message() << "stroke " << input.info->m_id);
        const VeskSim::SLibraryStroke* stroke = played.library.FindStroke(input.info->m_id);
        ASSERT_NE(stroke, nullptr);
        const CodecTest::SStroke samplesOf = CoderunTest::StrokeOfInput(input);
        EXPECT_EQ(stroke->rootKey, input.info->m_rootKey);
        EXPECT_EQ(stroke->loop, input.info->m_loopEnabled);
        EXPECT_EQ("", VeskSim::DifferenceFromRendered(*stroke, samplesOf.samples, samplesOf.loopStart,
                                                      samplesOf.playEnd));
        loops += stroke->loop ? 1 : 0;
    }
    // The dragged loop is the library's one loop (the import takes no loops
    // of its own).
    EXPECT_EQ(loops, 1);
}

// A project whose recordings went (a drive not mounted, a folder renamed):
// the chooser answered Cancel keeps every sample, silent and shown as
// missing; play and generate say which files are missing; after the close
// question the file on disk holds the project as it was saved, sample by
// sample; the files pointed to from the sample's menu bring the audio back.
TEST_F(RoadWindow, AProjectWhoseRecordingsWentKeepsEverySample)
{
    // One date for every change: the project file is compared byte for byte.
    Project::CModifiable::SetClock([] { return int64_t{0}; });
    struct SClock {
        ~SClock() { Project::CModifiable::SetClock(nullptr); }
    } restoreClock;
    const fs::path folder = m_scratch / "Song" / "Media";
    const std::vector<Road::SRecording> recordings = ImportSong(3);
    ASSERT_FALSE(HasFailure());
    const fs::path projectPath = m_scratch / "Song" / "Song.vsmpproj";
    ASSERT_TRUE(W().Click("ID_TOGGLEBUTTON_LOOP_ENABLE"));
    ASSERT_TRUE(W().Save(projectPath));
    ASSERT_TRUE(fs::exists(projectPath));
    const uint32_t libraryCrc = Project().GetInstrumentParam(Project::InstrumentParam::kCrc).AsUInt();
    const Bytes saved = Road::ReadBytes(projectPath);

    // The folder goes; the project opens, and the chooser is cancelled.
    const fs::path moved = m_scratch / "Song" / "Media (unmounted)";
    fs::rename(folder, moved);
    W().ui.dialogs.clear();
    ASSERT_TRUE(W().Open(projectPath));
    ASSERT_EQ(W().ui.dialogs.size(), 2u);
    EXPECT_EQ(W().ui.dialogs[1], "Cannot find file " + wxString(recordings[0].name) + ", please select it..");
    EXPECT_EQ(Project().GetMediaCount(), 3);
    EXPECT_EQ(Project().GetStrokeCount(), 3);
    EXPECT_TRUE(W().ui.messages.empty()) << W().ui.messages.front();
    EXPECT_EQ(W().Label("ID_TEXT_STATUS"), "3 Audio Files Missing");
    const wxString focusedPath = Project().GetFocusedMedia()->GetFullName();
    EXPECT_EQ(Plot().GetMissingFile(), focusedPath);
    Picture("missing_01_opened");

    // PLAY: silence, and the file named.
    ASSERT_TRUE(W().Click("ID_BUTTON_PLAYSIMPLE"));
    EXPECT_FALSE(W().View().GetAudioHandler()->IsPlaying());
    EXPECT_EQ(W().Label("ID_TEXT_STATUS"),
              "Unable to play: the audio file " + wxFileName(focusedPath).GetFullName() + " is missing.");

    // A change undone leaves the project as its file holds it: saved, with
    // the library made from it.
    ASSERT_TRUE(W().Click("ID_BUTTON_TRANSPOSE_INC"));
    ASSERT_TRUE(W().RunToRest());
    ASSERT_TRUE(Project().IsModified());
    ASSERT_TRUE(W().Click("ID_TOOL_BUTTON_UNDO"));
    ASSERT_TRUE(W().RunToRest());
    EXPECT_FALSE(Project().IsModified());
    EXPECT_EQ(Project().GetInstrumentParam(Project::InstrumentParam::kCrc).AsUInt(), libraryCrc);
    // A change taken back by hand (TUNE + and -) leaves the project changed:
    // the close asks, Yes saves, and the library is not generated without
    // its audio.
    auto* tune = dynamic_cast<CSpinCtrlCustom*>(W().Control("ID_SPIN_SIMPLE_DETUNE"));
    ASSERT_NE(tune, nullptr);
    SimpleTest::SendClick(*tune->GetPlusSegment());
    ASSERT_TRUE(W().RunToRest());
    SimpleTest::SendClick(*tune->GetMinusSegment());
    ASSERT_TRUE(W().RunToRest());
    ASSERT_TRUE(Project().IsModified());
    W().ui.answers = {EAnswer::kYes};
    wxCommandEvent close(wxEVT_MENU, CMainFrame::ID_CLOSE);
    close.SetEventObject(&W().Frame());
    W().Frame().GetEventHandler()->ProcessEvent(close);
    ASSERT_TRUE(W().RunToRest());
    EXPECT_EQ(W().ui.questions, std::vector<wxString>{"Save Changes"});
    ASSERT_EQ(W().ui.messages.size(), 1u);
    const wxString& refused = W().ui.messages[0];
    EXPECT_TRUE(refused.StartsWith("Generate Failed: Unable to generate: these audio files are missing:"))
        << refused;
    // The folder once, and each file by its name.
    EXPECT_EQ(refused.Freq('/'), Road::Wx(folder).Freq('/')) << refused;
    EXPECT_TRUE(refused.Contains("\n\nIn " + Road::Wx(folder) + ":\n")) << refused;
    for (const Road::SRecording& r : recordings)
        EXPECT_TRUE(refused.Contains("\n" + wxString(r.name) + "\n")) << refused;
    EXPECT_EQ(Project().GetStrokeCount(), 0);
    // Every sample and its settings as saved; only the library's checksum
    // is forgotten, the project having changed since the library was made.
    std::string expected(saved.begin(), saved.end());
    const std::string crcLine = "m_crc = " + std::to_string(libraryCrc) + "\n";
    ASSERT_NE(expected.find(crcLine), std::string::npos);
    expected.replace(expected.find(crcLine), crcLine.size(), "m_crc = 4294967295\n");
    const Bytes bytes = Road::ReadBytes(projectPath);
    const std::string written(bytes.begin(), bytes.end());
    const auto differ = std::mismatch(expected.begin(), expected.end(), written.begin(), written.end());
    EXPECT_TRUE(written == expected) << "differs from byte " << differ.first - expected.begin() << " on";

    // Opened again and cancelled again. The sample's menu removes the
    // samples of the missing files (one step, taken back), or points to the
    // files: the first one chosen, the others found beside it.
    W().ui.dialogs.clear();
    W().ui.messages.clear();
    ASSERT_TRUE(W().Open(projectPath));
    ASSERT_EQ(W().ui.dialogs.size(), 2u);
    std::vector<wxString> menu;
    auto chooseFromSampleMenu = [&](const wxString& label) {
        menu.clear();
        Kestor::Widget::SetPopupMenuHook([&](wxWindow&, wxMenu& popup) {
            for (const wxMenuItem* item : popup.GetMenuItems())
                menu.push_back(item->GetItemLabelText());
            const int id = popup.FindItem(label);
            if (id != wxNOT_FOUND && popup.IsEnabled(id)) {
                wxCommandEvent choose(wxEVT_MENU, id);
                Page().GetEventHandler()->ProcessEvent(choose);
            }
        });
        Page().ShowSampleMenu(0);
        Kestor::Widget::SetPopupMenuHook(nullptr);
        EXPECT_TRUE(W().RunToRest());
    };
    chooseFromSampleMenu("Remove Samples Of Missing Files");
    EXPECT_EQ(menu, (std::vector<wxString>{"Activate Sample", "Remove Sample", "", "Locate Missing File...",
                                           "Remove Samples Of Missing Files"}));
    EXPECT_EQ(Project().GetStrokeCount(), 0);
    EXPECT_EQ(W().ui.messages,
              std::vector<wxString>{"Missing files removed: The 3 missing files were removed from project."});
    ASSERT_TRUE(W().Click("ID_TOOL_BUTTON_UNDO"));
    ASSERT_TRUE(W().RunToRest());
    ASSERT_EQ(Project().GetStrokeCount(), 3);
    W().ui.files = {Road::Wx(moved) + "/" +
                    wxFileName(Project().GetFocusedMedia()->GetFullName()).GetFullName()};
    chooseFromSampleMenu("Locate Missing File...");
    ASSERT_EQ(W().ui.dialogs.size(), 3u);
    for (const auto& media : Project().GetMediaFiles())
        EXPECT_TRUE(fs::exists(std::string(media->GetFullName().utf8_str()))) << media->GetFullName();
    EXPECT_TRUE(Plot().GetMissingFile().empty());
    EXPECT_NE(W().Label("ID_TEXT_STATUS"), "3 Audio Files Missing");
    Picture("missing_02_located");
    EXPECT_GT(PlayedPeak(), 1000);
}

// A project whose loops were set on the waveform, saved and opened again,
// is as it was saved: not changed by the open, so closing it asks nothing.
// Its loops end exactly at their stops, which the file's six decimals do
// not always keep.
TEST_F(RoadWindow, ASavedProjectReopensUnchanged)
{
    const fs::path folder = m_scratch / "Recordings";
    fs::create_directories(folder);
    Road::WriteRecordings(folder, Road::TwelveRecordings());
    const fs::path projectPath = m_scratch / "Looped.vsmpproj";
    ASSERT_TRUE(W().ImportFolder(folder));
    ASSERT_EQ(Project().GetZoneCount(), 12);
    // On four samples: the loop on, its start and its end dragged (the end
    // snaps to whole periods of the sample's pitch).
    std::vector<int> zones;
    for (auto z = Project().ZonesBegin(); z != Project().ZonesEnd() && zones.size() < 4; ++z)
        zones.push_back((*z)->GetId());
    int i = 0;
    for (int id : zones) {
        ++i;
        Project().FocusZone(id);
        ASSERT_TRUE(W().RunToRest());
        ASSERT_TRUE(W().Click("ID_TOGGLEBUTTON_LOOP_ENABLE"));
        ASSERT_TRUE(Project().GetFocusedStroke()->GetParam(SP::kLoopEnabled).AsBool());
        ASSERT_TRUE(W().Click("ID_TOGGLEBUTTON_ALL_X"));
        ASSERT_TRUE(W().RunToRest());
        DragBy(Plot::MARKER_LOOP_STOP, 0, -37 * i);
        DragBy(Plot::MARKER_LOOP_STOP, 2, -17 - 7 * i);
        ASSERT_TRUE(W().RunToRest());
    }
    ASSERT_TRUE(W().Save(projectPath));
    EXPECT_FALSE(Project().IsModified());
    const Bytes saved = Road::ReadBytes(projectPath);
    Project::ProjectFileError error = Project::ProjectFileError::kSuccess;
    const std::unique_ptr<Project::CProject> onDisk = Project::LoadProjectFile(Road::Wx(projectPath), error);
    ASSERT_NE(onDisk, nullptr);
    // Read back, some loop ends lie a little past their stops.
    int pastTheStop = 0;
    for (auto z = onDisk->ZonesBegin(); z != onDisk->ZonesEnd(); ++z)
        for (const auto& stroke : (*z)->GetStrokes()) {
            const double loopEnd =
                stroke->GetParam(SP::kLoopStart).GetNumber() + stroke->GetParam(SP::kLoopLengthLong).GetNumber();
            pastTheStop += loopEnd > stroke->GetParam(SP::kStop).GetNumber() ? 1 : 0;
        }
    ASSERT_GT(pastTheStop, 0) << "no loop end of the file lies past its stop: the test shows nothing";

    W().ui.messages.clear();
    ASSERT_TRUE(W().Open(projectPath));
    EXPECT_TRUE(W().ui.messages.empty()) << W().ui.messages.front();
    EXPECT_EQ(RoadTest::DocumentDifferences(Project(), *onDisk), 0);
    EXPECT_FALSE(Project().IsModified());
    EXPECT_NE(W().Label("ID_TEXT_STATUS"), "Unsaved Changes");
    W().ui.questions.clear();
    wxCommandEvent close(wxEVT_MENU, CMainFrame::ID_CLOSE);
    close.SetEventObject(&W().Frame());
    W().Frame().GetEventHandler()->ProcessEvent(close);
    ASSERT_TRUE(W().RunToRest());
    EXPECT_EQ(W().ui.questions, std::vector<wxString>{});
    EXPECT_EQ(Project().GetZoneCount(), 0);
    EXPECT_TRUE(Road::ReadBytes(projectPath) == saved);
}

// Reopening a project draws the page once, with the opened project: the
// page was drawn whole at each step of the open, first without a project
// (the waveform empty), then with the opened one before its controls were
// filled, then for its status line; and the waveform was drawn on its own
// in the middle of the opened project's first sync. The waveform's axis
// controls stay enabled throughout (they were disabled as the project
// opened and enabled again by its first sync), and each is set once by the
// open, to the view the first sync ends on.
TEST_F(RoadWindow, ReopeningAProjectDrawsThePageOnce)
{
    ImportSong(3);
    ASSERT_FALSE(HasFailure());
    const fs::path projectPath = m_scratch / "Song" / "Song.vsmpproj";
    ASSERT_TRUE(W().Save(projectPath));
    ASSERT_FALSE(Plot().GetMarkers().empty());
    VAudio::CThumbFileList* thumbs = VAudio::CThumbFileList::GetInstance();
    ASSERT_NE(thumbs, nullptr);
    // The markers the waveform shows at each of its paints, and the paints
    // made while the open's handlers and the opened project's first sync
    // ran, before the page around the waveform was filled.
    struct SPaints {
        CPnlWavePlot& plot;
        std::vector<size_t> markers;
        bool handlersRunning = false;
        int duringHandlers = 0;
        void OnPaint(wxPaintEvent& event)
        {
            event.Skip();
            markers.push_back(plot.GetMarkers().size());
            duringHandlers += handlersRunning ? 1 : 0;
        }
    } paints{Plot(), {}};
    Plot().Bind(wxEVT_PAINT, &SPaints::OnPaint, &paints);
    ASSERT_TRUE(Page().GetGraph(0)->AreXControlsEnabled());
    const int controlChanges = Page().GetGraph(0)->GetControlStateChanges();
    const int controlRefreshes = Page().GetGraph(0)->GetControlRefreshes();
    // The open builds the samples' thumbnails on workers (recordings written
    // a moment before keep no points); points that arrive once the page is
    // filled set the level controls again, to the waveform's peak: the
    // builds' doing, not the open's. They wait until the open is done and
    // counted, however fast the machine.
    const auto buildsGo = std::make_shared<std::atomic<bool>>(false);
    thumbs->SetPartHookForTests([buildsGo](const Kestor::Thread::CThreadBase& job) {
        while (!*buildsGo && !job.IsStopRequested())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    // OPEN as CWindow::Open does it, the handlers apart from the rest.
    W().ui.files.push_back(Road::Wx(projectPath));
    paints.handlersRunning = true;
    const bool clicked = W().Click("ID_TOOL_BUTTON_OPEN");
    paints.handlersRunning = false;
    const bool opened = clicked && W().RunToRestButThumbnails();
    const int openRefreshes = Page().GetGraph(0)->GetControlRefreshes() - controlRefreshes;
    // Then every build the open started ends, its points in their thumbnail.
    *buildsGo = true;
    thumbs->SetPartHookForTests({});
    const bool built = opened && W().RunToRest();
    Plot().Unbind(wxEVT_PAINT, &SPaints::OnPaint, &paints);
    ASSERT_TRUE(opened);
    ASSERT_TRUE(built);
    ASSERT_EQ(Project().GetZoneCount(), 3);
    ASSERT_FALSE(paints.markers.empty()) << "the waveform was not drawn";
    for (size_t drawn : paints.markers)
        EXPECT_EQ(drawn, Plot().GetMarkers().size()) << ::testing::PrintToString(paints.markers);
    EXPECT_EQ(paints.duringHandlers, 0) << "the waveform was drawn before the page around it was filled";
    EXPECT_TRUE(Page().GetGraph(0)->AreXControlsEnabled());
    EXPECT_TRUE(Page().GetGraph(0)->AreYControlsEnabled());
    EXPECT_EQ(Page().GetGraph(0)->GetControlStateChanges(), controlChanges);
    // Each of the five axis controls (scroll bar, zoom buttons, zoom slider,
    // level buttons, level slider) is set at most once by the open, to the
    // opened view.
    EXPECT_LE(openRefreshes, 5);
}

// Playing on from key to key, on the drawn keyboard or with the arrow keys,
// to a sample whose audio file went: silence, and the status line says which
// file is missing (no box per key); on to a sample that sounds, the line
// says what it said before.
TEST_F(RoadWindow, PlayingOnToASampleWhoseFileWentSaysWhichFile)
{
    const fs::path folder = m_scratch / "Song" / "Media";
    const std::vector<Road::SRecording> recordings = SaveSong(2);
    ASSERT_FALSE(HasFailure());
    // The second recording goes; the chooser is cancelled.
    fs::rename(folder / recordings[1].name, m_scratch / recordings[1].name);
    ASSERT_TRUE(W().Open(SongPath()));
    ASSERT_EQ(Project().GetStrokeCount(), 2);
    const wxString idle = "1 Audio File Missing";
    const wxString missing = "Unable to play: the audio file " + wxString(recordings[1].name) + " is missing.";
    ASSERT_EQ(W().Label("ID_TEXT_STATUS"), idle);
    W().ui.messages.clear();
    W().boxes.clear();

    CPnlKeyboard* keyboard = SimpleTest::FindChild<CPnlKeyboard>(Page());
    ASSERT_NE(keyboard, nullptr);
    // A click on the white key (below the black keys).
    auto clickKey = [&](int key) {
        VeskTest::ClickWhiteKey(*keyboard, key);
        if (wxWindow* captured = wxWindow::GetCapture())
            captured->ReleaseMouse();
        return Project().GetFocusedZone()->GetRootKey();
    };
    // An arrow key as the toolkit delivers it to the window with the focus.
    auto arrow = [&](int code) {
        wxWindow* view = &W().View();
        for (wxEventType type : {wxEVT_KEY_DOWN, wxEVT_KEY_UP}) {
            wxKeyEvent event(type);
            event.m_keyCode = code;
            event.SetEventObject(view);
            view->GetEventHandler()->ProcessEvent(event);
        }
        VeskTest::PumpPendingEvents();
        return Project().GetFocusedZone()->GetRootKey();
    };
    // The loudest of the card's left channel at the end of the next frames.
    VAudio::CAudioHandler* audio = W().View().GetAudioHandler();
    auto peakAfter = [&](int frames) {
        const std::vector<int> left = Left(frames);
        int peak = 0;
        for (size_t i = left.size() - 2048; i < left.size(); ++i)
            peak = std::max(peak, std::abs(left[i]));
        return peak;
    };

    ASSERT_EQ(clickKey(recordings[0].key), recordings[0].key);
    ASSERT_TRUE(W().Click("ID_BUTTON_PLAYSIMPLE"));
    ASSERT_TRUE(audio->IsPlaying());
    EXPECT_GT(peakAfter(4800), 1000);
    EXPECT_EQ(W().Label("ID_TEXT_STATUS"), idle);

    // On the drawn keyboard, to the key whose file went, and back.
    ASSERT_EQ(clickKey(recordings[1].key), recordings[1].key);
    EXPECT_EQ(peakAfter(9600), 0);
    EXPECT_EQ(W().Label("ID_TEXT_STATUS"), missing);
    Picture("missing_03_played_on");
    ASSERT_EQ(clickKey(recordings[0].key), recordings[0].key);
    EXPECT_GT(peakAfter(4800), 100);
    EXPECT_EQ(W().Label("ID_TEXT_STATUS"), idle);

    // With the arrow keys (the project keeps its zones from the highest
    // key down: Up goes higher).
    ASSERT_GT(recordings[1].key, recordings[0].key);
    ASSERT_EQ(arrow(WXK_UP), recordings[1].key);
    EXPECT_TRUE(audio->IsPlaying());
    EXPECT_EQ(peakAfter(9600), 0);
    EXPECT_EQ(W().Label("ID_TEXT_STATUS"), missing);
    ASSERT_EQ(arrow(WXK_DOWN), recordings[0].key);
    EXPECT_GT(peakAfter(4800), 100);
    EXPECT_EQ(W().Label("ID_TEXT_STATUS"), idle);

    EXPECT_TRUE(W().ui.messages.empty()) << W().ui.messages.front();
    EXPECT_TRUE(W().boxes.empty()) << W().boxes.front();
    W().View().Stop();
    VeskTest::PumpPendingEvents();
}

// The waveform of a sample whose recording went says to right-click the
// sample and choose "Locate Missing File...": its own menu offers it, and the
// file chosen brings the sample back, heard at the sound card.
TEST_F(RoadWindow, TheWaveformsMenuOfAMissingSampleLocatesItsFile)
{
    const std::vector<Road::SRecording> recordings = SaveSong(1);
    ASSERT_FALSE(HasFailure());
    const fs::path moved = m_scratch / "Song" / "Media (unmounted)";
    fs::rename(m_scratch / "Song" / "Media", moved);
    ASSERT_TRUE(W().Open(SongPath())); // "Cannot find file" cancelled
    ASSERT_EQ(Project().GetStrokeCount(), 1);
    const wxString missing = Project().GetFocusedMedia()->GetFullName();
    ASSERT_EQ(Plot().GetMissingFile(), missing);

    // A right-click on the waveform, in the middle of the sample; the item
    // chosen, as the menu sends it to the page, and the file dialog
    // answered with the recording where it is now.
    std::vector<wxString> menu;
    Kestor::Widget::SetPopupMenuHook([&](wxWindow&, wxMenu& popup) {
        for (const wxMenuItem* item : popup.GetMenuItems())
            menu.push_back(item->GetItemLabelText());
        const int id = popup.FindItem("Locate Missing File...");
        if (id != wxNOT_FOUND && popup.IsEnabled(id)) {
            wxCommandEvent choose(wxEVT_MENU, id);
            choose.SetEventObject(&popup);
            Page().GetEventHandler()->ProcessEvent(choose);
        }
    });
    W().ui.files = {Road::Wx(moved / recordings[0].name)};
    const wxRect channel = Plot().GetChannelRect(0);
    const wxPoint middle(channel.x + channel.width / 2, channel.y + channel.height / 2);
    SimpleTest::SendPlotMouse(Plot(), wxEVT_RIGHT_DOWN, middle);
    SimpleTest::SendPlotMouse(Plot(), wxEVT_RIGHT_UP, middle);
    // The waveform hands the click on to the page after the event.
    const bool rested = W().RunToRest();
    Kestor::Widget::SetPopupMenuHook(nullptr);
    ASSERT_TRUE(rested);
    ASSERT_FALSE(menu.empty()) << "no menu";
    EXPECT_EQ(menu.back(), "Locate Missing File...");
    EXPECT_EQ(W().ui.dialogs.back(), "Cannot find file " + wxString(recordings[0].name) + ", please select it..");
    EXPECT_EQ(Project().GetFocusedMedia()->GetFullName(), Road::Wx(moved / recordings[0].name));
    EXPECT_TRUE(Plot().GetMissingFile().empty());
    EXPECT_NE(W().Label("ID_TEXT_STATUS"), "1 Audio File Missing");
    EXPECT_GT(PlayedPeak(), 1000);
}

} // namespace
} // namespace GuiRoad

