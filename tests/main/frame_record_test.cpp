// Recording from the real main window on the scripted sound card when there
// is nothing to record from: no device, a device that failed to open, a
// card without input, a device that goes away while a take is armed or
// starting, and a take whose file cannot be made. The record button and
// Ctrl+R say so in one box and leave the project as it was.
// And REMOVE SAMPLE and the "Remove Sample" menu items take away a sample
// whatever its file, even one that names none; a project file that holds a
// sample without a file opens without it and says so once.
#include "frame_fixture.h"

#include <wx/dir.h>
#include <wx/xrc/xmlres.h>

#include "app_settings.h"
#include "audio/audio_handler.h"
#include "audio_fixture.h"
#include "demo_recordings.h"
#include "display_input.h"
#include "kestor/audio/recorder.h"
#include "main_frame.h"
#include "panel/config_settings.h"
#include "panel/graph/pnl_wave_graph.h"
#include "panel/graph/pnl_wave_plot.h"
#include "project/file/project_file.h"
#include "project/manager/project_manager.h"
#include "project/manager/undo_history.h"
#include "project/media_file.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/zone.h"
#include "tab/tab_simple.h"
#include "tab/tab_simple_record.h"

namespace FrameTest {
namespace {

using TabSimple::CRecordHandler;

// What the musician sees of the project.
struct SProjectView {
    int zones = 0;
    int media = 0;
    wxString name;
    wxString title;
    int undoSteps = 0;
    wxString status;
    bool operator==(const SProjectView&) const = default;
};

void PrintTo(const SProjectView& v, std::ostream* os)
{
    *os << "zones " << v.zones << ", media " << v.media << ", name \"" << v.name.utf8_string()
        << "\", title \"" << v.title.utf8_string() << "\", undo steps " << v.undoSteps << ", status \""
        << v.status.utf8_string() << "\"";
}

class FrameRecordBase : public CFrameTest {
protected:
    explicit FrameRecordBase(bool soundCard) : CFrameTest(soundCard) { m_host.timers = m_timers.Factory(); }
    void SetUp() override
    {
        CFrameTest::SetUp();
        // The page reads THRESH from the program's settings.
        IConfigSettings::SetApplicationSettings(m_settings.get());
        m_settings->SetRecordTrig(0);
        ASSERT_TRUE(ShowForInput());
    }
    void TearDown() override
    {
        CFrameTest::TearDown();
        IConfigSettings::SetApplicationSettings(nullptr);
    }
    VAudio::CAudioHandler& Audio() { return *Frame().GetView()->GetAudioHandler(); }
    Kestor::CManualTimer& RecordTimer()
    {
        return static_cast<Kestor::CManualTimer&>(Frame().GetView()->GetRecordTimer());
    }
    int RecordState() { return SimplePage()->GetRecordHandler()->GetState(); }
    wxWindow& RecordButton() { return *SimplePage()->FindWindow(XRCID("ID_BUTTON_RECORD")); }
    SProjectView Seen()
    {
        return {Project().GetZoneCount(),
                Project().GetMediaCount(),
                Project().GetInstrumentParam(Project::InstrumentParam::kName).GetText(),
                m_ui.title,
                CUndoHistory::Get()->GetUndoCount(),
                StatusText()};
    }
    // The record timer's ticks, as many as come while it runs (at most `count`).
    void RecordTimerTicks(int count)
    {
        for (int i = 0; i < count && RecordTimer().Fire(); ++i)
            VeskTest::PumpPendingEvents();
    }
    // The record button clicked, or Ctrl+R pressed over the window, until
    // `arrived` holds.
    bool Record(bool byKey, const std::function<bool()>& arrived)
    {
        if (byKey)
            return PressKey(Frame(), wxPoint(400, 300), 'R', wxMOD_CONTROL, arrived);
        const wxSize size = RecordButton().GetClientSize();
        return ClickAt(RecordButton(), wxPoint(size.x / 2, size.y / 2), arrived);
    }
    // The takes in the work folder.
    int Takes() const
    {
        wxArrayString files;
        return static_cast<int>(wxDir::GetAllFiles(m_host.workFolder, &files, "rec_*.wav", wxDIR_FILES));
    }

    // Record, by the button and by Ctrl+R, with THRESH off and on: each
    // press gives one box that names what is missing and where to choose
    // it, and no sample, no name, no undo step, no missing file, not even
    // after the ticks a running take would get.
    // `deviceOpens`: the start opens a card (that has no input); otherwise it
    // says that it could not.
    void ExpectRecordNeedsAnInputDevice(bool deviceOpens = false)
    {
        if (deviceOpens) {
            ASSERT_TRUE(WaitFor([&] { return Audio().IsDeviceOpen(); }));
            EXPECT_TRUE(m_host.messages.empty());
            EXPECT_NE(m_backend.LastOutput(), nullptr);
            EXPECT_EQ(m_backend.LastInput(), nullptr);
        } else {
            ASSERT_TRUE(WaitFor([&] { return !m_host.messages.empty(); }))
                << "the start says there is no device";
            ASSERT_TRUE(m_host.messages[0].StartsWith("Audio Device Error: Unable to open audio device"))
                << m_host.messages[0];
        }
        Change("Piano");
        const SProjectView before = Seen();
        const struct {
            const char* what;
            bool byKey;
            int trig;
        } presses[] = {
            {"the button, THRESH off", false, 0},
            {"Ctrl+R, THRESH off", true, 0},
            {"the button, THRESH on", false, 1},
            {"Ctrl+R, THRESH on", true, 1},
        };
        for (const auto& press : presses) {
            SCOPED_TRACE(press.what);
            m_settings->SetRecordTrig(press.trig);
            m_host.messages.clear();
            ASSERT_TRUE(Record(press.byKey, [&] { return !m_host.messages.empty(); }));
            RecordTimerTicks(10);
            VeskTest::PumpPendingEvents();
            ASSERT_EQ(m_host.messages.size(), 1u);
            const wxString& box = m_host.messages[0];
            EXPECT_TRUE(box.StartsWith("Recording: Recording needs an input device")) << box;
            EXPECT_TRUE(box.Contains("\"Configuration...\" (Ctrl+,)")) << box;
            EXPECT_EQ(RecordState(), CRecordHandler::kIdle);
            EXPECT_FALSE(Frame().IsRecording());
            EXPECT_FALSE(RecordTimer().IsRunning());
            EXPECT_EQ(Seen(), before);
            EXPECT_EQ(Takes(), 0);
        }
    }

    Kestor::CManualTimers m_timers;
};

class FrameRecordNoDevice : public FrameRecordBase {
protected:
    FrameRecordNoDevice() : FrameRecordBase(false) {}
};

class FrameRecordDeviceFails : public FrameRecordBase {
protected:
    FrameRecordDeviceFails() : FrameRecordBase(true)
    {
        m_backend.FailNextOpen(Kestor::Audio::kErrDeviceUnavailable);
    }
};

class FrameRecordOutputOnly : public FrameRecordBase {
protected:
    // The one card plays but has no input.
    FrameRecordOutputOnly() : FrameRecordBase(false)
    {
        Kestor::Audio::SDeviceRecord card;
        card.name = "Speakers";
        card.hostApi = m_backend.AddHostApi("ALSA");
        card.maxOutputChannels = 2;
        card.defaultHighOutputLatency = 0.1;
        card.defaultSampleRate = 48000.0;
        m_backend.AddDevice(card);
    }
};

class FrameRecordDevice : public FrameRecordBase {
protected:
    FrameRecordDevice() : FrameRecordBase(true) {}
};

// A take that cannot begin or go on: the device goes away while the take
// waits for the threshold, before it is started by hand, or as it starts
// writing; or the take's file cannot be made when it is started by hand.
// One box says why and that nothing was recorded; the take's ticks put
// nothing into the project, and the record button is ready again.
TEST_F(FrameRecordDevice, ATakeThatCannotBeginSaysSoInOneBoxAndLeavesNothing)
{
    const struct {
        const char* what;
        int trig;         // THRESH
        bool lose;        // the device goes after the press
        bool byHand;      // then the take is started by hand (the record command again)
        bool noFolder;    // the work folder does not exist
        const char* says; // the box, after "Recording stopped: " or "Recording: "
        bool needsInput;  // the box names the input device and where to choose one
        int takes;        // files the take leaves in the work folder
    } cases[] = {
        {"the device goes while the take waits for the threshold", 1, true, false, false,
         "Recording stopped: The audio input stopped (the device is gone or failed), so nothing was "
         "recorded.",
         true, 0},
        {"the device goes before the take is started by hand", 1, true, true, false,
         "Recording stopped: The audio input stopped (the device is gone or failed), so nothing was "
         "recorded.",
         true, 0},
        {"the device goes as the take starts writing", 0, true, false, false,
         "Recording stopped: The audio input stopped (the device is gone or failed), so nothing was "
         "recorded.",
         true, 1},
        {"the file cannot be made when the take is started by hand", 1, false, true, true,
         "Recording: The recording file ", false, 0},
    };
    Change("Piano");
    const wxString folder = m_host.workFolder;
    int takes = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A card that runs, each time.
        m_host.workFolder = folder;
        Audio().RestartAudio();
        ASSERT_TRUE(WaitFor([&] { return Audio().IsDeviceOpen(); }));
        m_host.messages.clear();
        m_settings->SetRecordTrig(c.trig);
        if (c.noFolder)
            m_host.workFolder = Path("no/such/folder");
        const SProjectView before = Seen();

        const int armedOrWriting = c.trig == 1 ? CRecordHandler::kArmed : CRecordHandler::kRecording;
        ASSERT_TRUE(Record(false, [&] { return RecordState() == armedOrWriting; }));
        ASSERT_NE(Audio().GetRecorder(), nullptr);
        EXPECT_TRUE(Frame().IsRecording());
        if (c.lose)
            ASSERT_TRUE(m_backend.LoseDevice());
        if (c.byHand) {
            // Ctrl+R's command, before the recorder's next tick.
            ASSERT_TRUE(Send("ID_MENUITEM_RECORD"));
        } else {
            RecordTimerTicks(3);
            Audio().GetRecorder()->Tick();
        }
        ASSERT_TRUE(WaitFor([&] { return !m_host.messages.empty(); }));
        RecordTimerTicks(10);
        VeskTest::PumpPendingEvents();

        ASSERT_EQ(m_host.messages.size(), 1u);
        const wxString& box = m_host.messages[0];
        EXPECT_TRUE(box.StartsWith(c.says)) << box;
        EXPECT_EQ(box.Contains("Choose an input device in \"Configuration...\" (Ctrl+,)"), c.needsInput)
            << box;
        EXPECT_EQ(RecordState(), CRecordHandler::kIdle);
        EXPECT_FALSE(Frame().IsRecording());
        EXPECT_FALSE(RecordTimer().IsRunning());
        EXPECT_FALSE(Audio().IsRecorderBusy());
        EXPECT_EQ(Seen(), before);
        takes += c.takes;
        m_host.workFolder = folder;
        EXPECT_EQ(Takes(), takes);
    }
}

TEST_F(FrameRecordNoDevice, RecordSaysInOneBoxThatItNeedsAnInputDeviceAndChangesNothing)
{
    ExpectRecordNeedsAnInputDevice();
}

TEST_F(FrameRecordDeviceFails, RecordSaysInOneBoxThatItNeedsAnInputDeviceAndChangesNothing)
{
    ExpectRecordNeedsAnInputDevice();
}

TEST_F(FrameRecordOutputOnly, RecordSaysInOneBoxThatItNeedsAnInputDeviceAndChangesNothing)
{
    ExpectRecordNeedsAnInputDevice(true);
}

// Each command that removes a sample, on a sample whatever its file: one
// whose file went, and one that names no file at all (as a take that never
// began left it before), focused by a click on its key or only focused (as
// a take's sample and a played key focus it). The commands are REMOVE SAMPLE
// (answered Yes), "Remove Sample" in the menu of a right-click on the
// sample's waveform, and "Remove Sample" in the menu of its sample button
// above the keyboard (drawn only for a key on the keyboard). Each takes the sample away with a file that is
// missing: the project, the status line and the undo history show it gone,
// Ctrl+Z brings both back and Ctrl+Y takes them away again.
class FrameRemoveSample : public FrameRecordBase {
protected:
    FrameRemoveSample() : FrameRecordBase(true) {}
};

TEST_F(FrameRemoveSample, RemovesASampleWhateverItsFile)
{
    enum ECommand { kRemoveButton, kWaveformMenu, kSampleButtonMenu };
    const struct {
        const char* what;
        ECommand command;
        int questions; // asked before the sample goes
    } commands[] = {
        {"REMOVE SAMPLE", kRemoveButton, 1},
        {"the waveform's menu", kWaveformMenu, 0},
        {"the sample button's menu", kSampleButtonMenu, 0},
    };
    // The drawn keyboard ends here: a sample further up has no sample button.
    constexpr int kHighestDrawnKey = 106;
    enum EFocus { kKeyClicked, kFocusOnly, kMediaFocused };
    const struct {
        const char* what;
        const char* file; // "": no name at all; else a file in the scratch folder
        bool exists;
        int key;
        EFocus focus;
    } cases[] = {
        {"a file that went, its key clicked", "gone.wav", false, 64, kKeyClicked},
        {"a file that went, focused only", "gone.wav", false, 64, kFocusOnly},
        {"no file named, focused as a take focuses it", "", false, 126, kMediaFocused},
        {"no file named, its key clicked", "", false, 126, kKeyClicked},
        {"a file that is there, focused only", "there.wav", true, 64, kFocusOnly},
    };
    // Each file case with the commands in turn: no click comes where the one
    // before it came, which the display would take for a double click.
    for (const auto& c : cases)
        for (const auto& command : commands) {
            SCOPED_TRACE(std::string(command.what) + ", " + c.what);
            ASSERT_TRUE(Send("ID_MENUITEM_NEW_PROJECT"));
            AddTones({60});
            const wxString path = *c.file ? Path(c.file) : wxString();
            if (c.exists)
                VeskTest::WriteDecayingTone(path, 0.5, 440.0, 0.3);
            const int media =
                AudioTest::CProjectBuilder::AddMediaTo(Project(), path.utf8_string(), c.exists ? 48000 : -1);
            const Project::CStroke* stroke = AudioTest::CProjectBuilder::AddStrokeTo(
                Project(), media, c.key, 0, c.exists ? 14400 : 0, 0, c.exists ? 14400 : 92);
            const int strokeId = stroke->GetGlobalId();
            Project().RefreshAll();
            VeskTest::PumpPendingEvents();
            switch (c.focus) {
            case kKeyClicked:
                Project().FocusKey(c.key, false);
                break;
            case kFocusOnly:
                Project().FocusStroke(strokeId, true);
                break;
            case kMediaFocused:
                Project().FocusMedia(media);
                break;
            }
            VeskTest::PumpPendingEvents();
            ASSERT_EQ(Project().GetFocusedStrokeId(), strokeId);
            const int steps = CUndoHistory::Get()->GetUndoCount();

            m_host.questions.clear();
            m_host.answers = {wxYES};
            auto gone = [&] { return Project().GetStroke(strokeId) == nullptr; };
            switch (command.command) {
            case kRemoveButton: {
                wxWindow& button = *SimplePage()->FindWindow(XRCID("ID_BUTTON_REMOVE_ZONE"));
                const wxSize size = button.GetClientSize();
                ASSERT_TRUE(ClickAt(button, wxPoint(size.x / 2, size.y / 2), gone));
                break;
            }
            case kWaveformMenu: {
                CPnlWavePlot& plot = *SimplePage()->GetGraph(0)->GetPlot();
                const wxRect channel = plot.GetChannelRect(0);
                ASSERT_TRUE(ChooseFromPopup(plot, wxPoint(channel.x + channel.width / 2, channel.y + 40),
                                            "Remove Sample", gone));
                break;
            }
            case kSampleButtonMenu: {
                auto& keyboard =
                    *dynamic_cast<CPnlKeyboard*>(SimplePage()->FindWindow(XRCID("ID_CPNLKEYBOARD")));
                const wxPoint at = SampleButtonPoint(keyboard);
                if (c.key > kHighestDrawnKey) {
                    EXPECT_EQ(at, wxPoint(-1, -1))
                        << "a key beyond the drawn keyboard shows no sample button";
                    continue;
                }
                ASSERT_TRUE(ChooseFromPopup(keyboard, at, "Remove Sample", gone));
                break;
            }
            }
            VeskTest::PumpPendingEvents();
            EXPECT_EQ(static_cast<int>(m_host.questions.size()), command.questions);
            EXPECT_EQ(Project().GetZoneByRootKey(c.key), nullptr);
            ASSERT_NE(Project().GetZoneByRootKey(60), nullptr) << "the other sample stays";
            EXPECT_EQ(Project().GetMedia(media) != nullptr, c.exists)
                << "a missing file goes with its last sample";
            EXPECT_TRUE(Manager().GetMissingMedia().empty());
            EXPECT_NE(StatusText(), "1 Audio File Missing");
            EXPECT_EQ(Project().GetFocusedZone(), Project().GetZoneByRootKey(60));
            EXPECT_EQ(CUndoHistory::Get()->GetUndoCount(), steps + 1);

            ASSERT_TRUE(Send("ID_MENUITEM_UNDO"));
            EXPECT_NE(Project().GetStroke(strokeId), nullptr);
            EXPECT_NE(Project().GetMedia(media), nullptr);
            EXPECT_EQ(CUndoHistory::Get()->GetUndoCount(), steps);
            ASSERT_TRUE(Send("ID_MENUITEM_REDO"));
            EXPECT_EQ(Project().GetStroke(strokeId), nullptr);
            EXPECT_EQ(Project().GetMedia(media) != nullptr, c.exists);
            EXPECT_TRUE(Manager().GetMissingMedia().empty());
            EXPECT_NE(Project().GetZoneByRootKey(60), nullptr);
        }
}

// A project file saved with a sample that names no audio file (as a take
// that never began left it: an audio_file with an empty m_fullName and
// m_sampleRate -1, its stroke on key 126 stopping at 92 past its end 0)
// opens with one box that says the sample was removed from its key, asks
// for no file and reports no bad pointers; the good samples are as they
// were, and the project saved so opens again without a word.
TEST_F(FrameRemoveSample, AProjectFileWithASampleWithoutAFileOpensWithoutItAndSaysSoOnce)
{
    const wxString path = Path("Phantom.vsmpproj");
    {
        Project::CProject p(path);
        p.SetInstrumentParam(Project::InstrumentParam::kName, Project::ParamValue(wxString("Phantom")));
        for (int key : {60, 62}) {
            const wxString tone = Path("tone" + std::to_string(key) + ".wav");
            VeskTest::WriteDecayingTone(tone, 0.5, 440.0, 0.3);
            const int media = AudioTest::CProjectBuilder::AddMediaTo(p, tone.utf8_string(), 48000);
            AudioTest::CProjectBuilder::AddStrokeTo(p, media, key, 0, 14400, 0, 14400 - key);
        }
        const int phantom = AudioTest::CProjectBuilder::AddMediaTo(p, "", -1);
        AudioTest::CProjectBuilder::AddStrokeTo(p, phantom, 126, 0, 0, 0, 92);
        ASSERT_EQ(Project::SaveProjectFile(p, path), Project::ProjectFileError::kSuccess);
    }

    m_ui.files.push_back(path);
    ASSERT_TRUE(Send("ID_MENUITEM_OPEN_PROJECT"));
    EXPECT_EQ(m_ui.dialogs, std::vector<wxString>{"Open Project.."});
    ASSERT_EQ(m_ui.messages.size(), 1u);
    EXPECT_EQ(
        m_ui.messages[0],
        "Project repaired: The project held 1 sample without an audio file, left by a recording that never "
        "received audio. It was removed from the key F#9; every other sample is as it was.\n\nSave the "
        "project to keep it this way.");
    EXPECT_EQ(Manager().GetProjectPath(), path);
    EXPECT_EQ(Project().GetZoneCount(), 2);
    EXPECT_EQ(Project().GetMediaCount(), 2);
    EXPECT_EQ(Project().GetZoneByRootKey(126), nullptr);
    for (int key : {60, 62}) {
        const Project::CZone* zone = Project().GetZoneByRootKey(key);
        ASSERT_NE(zone, nullptr);
        EXPECT_EQ(zone->GetStrokeAt(0)->GetParam(Project::StrokeParam::kStop).GetNumber(), 14400 - key);
    }
    EXPECT_TRUE(Project().IsModified()) << "the file still holds the sample";

    ASSERT_TRUE(Send("ID_MENUITEM_SAVE_PROJECT"));
    // An open waits for the save's library run: it has ended first.
    ASSERT_TRUE(VeskTest::PumpUntil([&] { return Frame().IsUIEnabled(); }));
    m_ui.messages.clear();
    m_ui.dialogs.clear();
    m_ui.files.push_back(path);
    ASSERT_TRUE(Send("ID_MENUITEM_OPEN_PROJECT"));
    EXPECT_EQ(m_ui.dialogs, std::vector<wxString>{"Open Project.."});
    EXPECT_TRUE(m_ui.messages.empty()) << m_ui.messages[0];
    EXPECT_EQ(Project().GetZoneCount(), 2);
    EXPECT_EQ(Project().GetMediaCount(), 2);
}

} // namespace
} // namespace FrameTest
