// The texts the simple page shows in the real frame after the user's steps:
// the instrument's name after an import of files named by their notes (and
// the window's title with it), the size of the library beside the transfer
// button, the zone controls after New, the recent projects of the open
// button's menu with the full path of each in a tip (an entry opens its own
// file or names it as gone); the status line after a cancelled job and an
// edit; and the waveform of a sample whose missing file was located.
#include "frame_fixture.h"

#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app.h"
#include "app_settings.h"
#include "audio/stroke_cache.h"
#include "audio/thumb_file_list.h"
#include "chosen_files.h"
#include "demo_recordings.h"
#include "display_input.h"
#include "file_history.h"
#include "kestor/filestream/container_streams.h"
#include "kestor/ui/widgets.h"
#include "keyboard/top_panel.h"
#include "main_frame.h"
#include "panel/config_settings.h"
#include "panel/graph/plot_curve.h"
#include "panel/graph/pnl_wave_graph.h"
#include "panel/graph/pnl_wave_plot.h"
#include "panel/import_windows.h"
#include "project/file/project_file.h"
#include "project/manager/project_manager.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/sync_scope.h"
#include "tab/tab_encode.h"
#include "tab/tab_simple.h"
#include "widgets/button.h"
#include "widgets/spin_ctrl_custom.h"
#include "widgets/text_ctrl.h"
#include "widgets/tooltip.h"

namespace FrameTest {

namespace {

class Texts : public CFrameTest {
protected:
    void SetUp() override
    {
        CFrameTest::SetUp();
        Kestor::Widget::SetPopupMenuHook([this](wxWindow&, wxMenu& menu) { m_menu = &menu; });
        // As the program's start-up installs it.
        CTabSimple::SetRecentProjectsSource([]() -> const wxMenu* {
            CFileHistory* history = CFileHistory::Get();
            return history ? history->GetMenu() : nullptr;
        });
    }
    void TearDown() override
    {
        IConfigSettings::SetApplicationSettings(nullptr);
        CFrameTest::TearDown();
        Kestor::Widget::SetPopupMenuHook(nullptr);
        CTabSimple::SetRecentProjectsSource(nullptr);
    }

    CTabSimple& Page() { return *SimplePage(); }
    template <class T> T* Control(const char* id)
    {
        return dynamic_cast<T*>(Page().FindWindow(wxXmlResource::GetXRCID(id)));
    }
    // What a spin control of the page shows.
    wxString SpinText(const char* id)
    {
        CSpinCtrlCustom* spin = Control<CSpinCtrlCustom>(id);
        return spin ? spin->GetValueSegment()->GetLabel() : wxString("(no control)");
    }
    // Recordings named by their notes in a folder of the scratch home.
    std::vector<wxString> Recordings(const std::vector<std::pair<std::string, double>>& notes)
    {
        fs::create_directories(m_scratch / "Recordings");
        std::vector<wxString> paths;
        for (const auto& [name, frequency] : notes) {
            paths.push_back(wxString::FromUTF8((m_scratch / "Recordings" / (name + ".wav")).string()));
            VeskTest::WriteDecayingTone(paths.back(), 0.8, frequency, 0.5);
        }
        return paths;
    }
    // The import button's command (Ctrl+I) with these files chosen.
    void Import(const std::vector<wxString>& files)
    {
        m_chooser.files.push_back(files);
        Send("ID_MENUITEM_IMPORT_SMART");
    }
    wxString Name() { return Project().GetInstrumentParam(Project::InstrumentParam::kName).GetText(); }
    // The size of the library beside the transfer button: its value and its
    // text (with or without the word, as the label's width class has room).
    uint32_t LibrarySize() { return Project().GetSystemParam(Project::SystemParam::kVsmpSize).AsUInt(); }
    ::testing::AssertionResult ShowsSize(uint32_t bytes)
    {
        const wxString shown = Control<wxStaticText>("ID_TEXT_INSTR_SIZE")->GetLabel();
        if (LibrarySize() == bytes &&
            (shown == CTopPanel::FormatSizeText(bytes, false) || shown == CTopPanel::FormatSizeText(bytes, true)))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "size " << LibrarySize() << " shown as \"" << shown << "\", not "
                                             << bytes;
    }
    // Saves a project never saved as Road Piano and waits for the library
    // that the save makes beside it; the library's path.
    fs::path SaveRoadPiano()
    {
        m_ui.files = {Path("Road Piano.vsmpproj")};
        Send(CMainFrame::ID_SAVE);
        EXPECT_TRUE(GenerateEnds());
        const fs::path library = m_scratch / "Road Piano.vsmp3";
        EXPECT_TRUE(fs::exists(library));
        return library;
    }
    // Waits for the library run that a save in the simple page starts.
    bool GenerateEnds()
    {
        auto* encode = dynamic_cast<CTabEncode*>(Frame().GetView()->GetPage(CTabBase::kPageEncode));
        return encode && VeskTest::PumpUntil([&] { return encode->GetRunState() == CTabEncode::kIdle; });
    }

    CChosenFiles m_chooser;
    wxMenu* m_menu = nullptr;
};

// The waveform's plot looks again for audio that is still arriving only when
// the test fires its timer.
class Waveform : public Texts {
protected:
    void SetUp() override
    {
        CPnlWavePlot::SetTimerFactory(m_plotTimers.Factory());
        Texts::SetUp();
    }
    void TearDown() override
    {
        Texts::TearDown();
        CPnlWavePlot::SetTimerFactory({});
    }
    CPnlWavePlot& Plot() { return *Page().GetGraph(0)->GetPlot(); }
    // The plot's looks for arriving audio, while it looks.
    void LetThePlotLook()
    {
        auto* poll = dynamic_cast<Kestor::CManualTimer*>(Plot().GetDataTimer());
        for (int i = 0; i < 10 && poll && poll->IsRunning(); ++i) {
            poll->Fire();
            VeskTest::PumpPendingEvents();
        }
    }
    // The height of the waveform's first curve, in pixels: 0 while it shows nothing.
    int WaveHeight()
    {
        if (Plot().GetCurves().empty())
            return 0;
        const CPlotCurve& curve = *Plot().GetCurves().front();
        int height = 0;
        for (int i = 0; i + 1 < curve.GetCount(); ++i)
            height = std::max(height, std::abs(curve.GetPoint(0, i).y - curve.GetPoint(0, i + 1).y));
        return height;
    }

    Kestor::CManualTimers m_plotTimers;
};

const char* const kZoneSpins[] = {"ID_SPIN_FADEOUT", "ID_SPIN_SAMPLE_GAIN", "ID_SPIN_SIMPLE_DETUNE",
                                  "ID_SPIN_LOOP_XFADE", "ID_SPIN_ROOT_KEY"};

} // namespace

// The import places each file on the key its name gives; the instrument is
// named after the first file the import adds to the new project, whole (the
// name of the first media file, without folder and extension, is what the
// project's naming takes), and Save As offers that name.
TEST_F(Texts, AnImportOfNoteNamedFilesNamesTheInstrumentAfterTheFirstFileItAdds)
{
    Import(Recordings({{"Piano C4", 261.63}, {"Piano D4", 293.66}, {"Piano A#4", 466.16}}));
    std::vector<int> keys;
    for (auto zone = Project().ZonesBegin(); zone != Project().ZonesEnd(); ++zone)
        keys.push_back((*zone)->GetRootKey());
    std::sort(keys.begin(), keys.end());
    ASSERT_EQ(keys, (std::vector<int>{60, 62, 70}));
    // The files come sorted by name, "Piano A#4" first.
    EXPECT_EQ(Name(), "Piano A#4");
    EXPECT_EQ(Control<CTextCtrl>("ID_TEXT_CTRL_CUSTOM")->GetText(), "Piano A#4");

    m_ui.files = {wxString()}; // the dialog is cancelled
    Send(CMainFrame::ID_SAVE_AS);
    ASSERT_EQ(m_ui.fileNames.size(), 1u);
    EXPECT_EQ(m_ui.fileNames[0], "Piano A#4." + CProjectManager::GetProjectFileExtension());
}

// Ctrl+D's folder chooser closed with Escape (the chooser answers Cancel):
// nothing comes into the project, and the status line says that the import
// was cancelled, in the words it has for a cancelled job. The next import
// that goes through takes the word away.
TEST_F(Texts, AFolderImportCancelledInItsChooserSaysSoOnTheStatusLine)
{
    const auto statusLine = [this] {
        return Control<wxStaticText>("ID_TEXT_STATUS")->GetLabel().utf8_string();
    };
    EXPECT_NE(statusLine(), "Cancelled By User");
    Send("ID_MENUITEM_IMPORT_FOLDER");
    EXPECT_EQ(Project().GetMediaCount(), 0);
    EXPECT_EQ(statusLine(), "Cancelled By User");
    EXPECT_EQ(StatusText(), "Add cancelled.");

    Import(Recordings({{"Piano C4", 261.63}}));
    EXPECT_EQ(Project().GetMediaCount(), 1);
    EXPECT_EQ(statusLine(), "Unsaved Changes");
}

// Every import's chooser closed with Escape (the chooser answers Cancel) or
// the manual import's window cancelled: whatever way the import was asked
// for, the real keys and buttons, nothing comes into the project and the
// status line says that the import was cancelled, as for the folder import.
TEST_F(Texts, EveryImportCancelledInItsChooserSaysSoOnTheStatusLine)
{
    ASSERT_TRUE(ShowForKeys());
    wxWindow* statusText = Control<wxStaticText>("ID_TEXT_STATUS");
    ASSERT_NE(statusText, nullptr);
    const auto statusLine = [&] { return statusText->GetLabel().utf8_string(); };
    const auto key = [&](int code) {
        return [code, statusText](const std::function<bool()>& arrived) {
            return PressKey(*statusText, wxPoint(2, 2), code, wxMOD_CONTROL, arrived);
        };
    };
    const auto button = [&](const char* id) {
        return [this, id](const std::function<bool()>& arrived) {
            wxWindow* window = Control<wxWindow>(id);
            return window && ClickAt(*window, window->GetClientRect().GetPosition() + wxPoint(8, 8), arrived);
        };
    };
    const struct {
        const char* how;
        std::function<bool(const std::function<bool()>&)> ask;
    } ways[] = {
        {"the IMPORT button", button("ID_TOOL_BUTTON_IMPORT")},
        {"Ctrl+I", key('i')},
        {"Ctrl+F", key('f')},
        {"Ctrl+D", key('d')},
        {"Manual Import... of the IMPORT button's menu",
         [&](const std::function<bool()>& arrived) {
             wxWindow* arrow = Control<wxWindow>("ID_BITMAP_BUTTON_IMPORT_DROPDOWN");
             bool chosen = false;
             Kestor::Widget::SetPopupMenuHook([&](wxWindow& over, wxMenu& menu) {
                 for (wxMenuItem* item : menu.GetMenuItems())
                     if (!chosen && item->GetItemLabelText() == "Manual Import...") {
                         chosen = true;
                         wxCommandEvent command(wxEVT_MENU, item->GetId());
                         command.SetEventObject(&menu);
                         over.HandleWindowEvent(command);
                     }
             });
             const bool done = arrow && ClickAt(*arrow, wxPoint(4, 4), [&] { return chosen && arrived(); });
             Kestor::Widget::SetPopupMenuHook(nullptr);
             return done;
         }},
    };
    int files = 0;
    for (const auto& way : ways) {
        // A file imported first: the status line shows the changes.
        Import(Recordings({{"Piano C" + std::to_string(3 + files), 130.81 * (1 << files)}}));
        ++files;
        ASSERT_EQ(Project().GetMediaCount(), files) << way.how;
        ASSERT_EQ(statusLine(), "Unsaved Changes") << way.how;
        // Asked for and cancelled: the chooser has no files to give.
        EXPECT_TRUE(way.ask([&] { return statusLine() != "Unsaved Changes"; })) << way.how;
        EXPECT_EQ(statusLine(), "Cancelled By User") << way.how;
        EXPECT_EQ(StatusText().utf8_string(), "Add cancelled.") << way.how;
        EXPECT_EQ(Project().GetMediaCount(), files) << way.how;
    }
}

// The instrument takes the name of the first file of every import into a
// project that was never saved, the first after the program starts as well
// as one after New; the window's title names the project as the close
// question does, by that name, until the project has a file of its own.
TEST_F(Texts, EveryImportIntoANewProjectNamesTheInstrumentAndTheTitleFollows)
{
    const struct {
        const char* step;
        std::vector<std::pair<std::string, double>> files; // none: New
        const char* name;
    } steps[] = {
        {"at the start", {}, "Instrument"},
        {"the first import", {{"Piano A#4", 466.16}, {"Piano C4", 261.63}}, "Piano A#4"},
        {"New", {}, "Instrument"},
        {"an import after New", {{"Bell D5", 587.33}, {"Bell C5", 523.25}}, "Bell C5"},
    };
    for (const auto& step : steps) {
        if (step.files.empty() && std::string(step.step) == "New") {
            m_ui.answers = {EAnswer::kNo};
            Send(CMainFrame::ID_NEW);
            EXPECT_EQ(m_ui.questions, std::vector<wxString>{"Save Project"}) << step.step;
        } else if (!step.files.empty()) {
            Import(Recordings(step.files));
        }
        EXPECT_EQ(Name(), step.name) << step.step;
        EXPECT_EQ(Control<CTextCtrl>("ID_TEXT_CTRL_CUSTOM")->GetText(), step.name) << step.step;
        EXPECT_EQ(m_ui.title, wxString(step.name) + " - Vesk Sample Editor") << step.step;
    }
    // Renamed by the user: the title follows at once.
    Change("My Bells");
    EXPECT_EQ(m_ui.title, "My Bells - Vesk Sample Editor");
}

// The size beside the transfer button is that of the library generated from
// the project as it is: a new project has none (whatever library of another
// project lies where its own would go), an import or any other change leaves
// none, and each save, which generates the library in the simple page, shows
// the size of the new one at once, as the open of the project does, and so
// does an undo back to the state saved.
TEST_F(Texts, TheLibrarysSizeIsThatOfTheProjectAsItIs)
{
    IConfigSettings::SetApplicationSettings(m_settings.get());
    m_settings->SetMediaFilesDir(Path("Libraries"));
    fs::create_directories(m_scratch / "Libraries");
    {
        std::ofstream other((m_scratch / "Libraries" / "Instrument.vsmp3").string(), std::ios::binary);
        other << std::string(10220, 'x');
    }
    Send(CMainFrame::ID_NEW);
    EXPECT_TRUE(ShowsSize(0)) << "a new project";
    Import(Recordings({{"Piano C4", 261.63}, {"Piano D4", 293.66}, {"Piano E4", 329.63}}));
    EXPECT_TRUE(ShowsSize(0)) << "imported";

    const wxString path = Path("Road Piano.vsmpproj");
    const fs::path library = SaveRoadPiano();
    ASSERT_FALSE(HasFailure());
    const auto bytes = static_cast<uint32_t>(fs::file_size(library));
    EXPECT_TRUE(ShowsSize(bytes)) << "saved";

    Send("ID_MENUITEM_TRANS_SEM_UP");
    ASSERT_TRUE(Project().IsModified());
    EXPECT_TRUE(ShowsSize(0)) << "changed";
    Send(CMainFrame::ID_SAVE);
    ASSERT_TRUE(GenerateEnds());
    const auto again = static_cast<uint32_t>(fs::file_size(library));
    EXPECT_TRUE(ShowsSize(again)) << "saved again";

    // A change undone back to the state saved: the library made from it is
    // the project's again, and so is its size; the change redone has none.
    Send("ID_MENUITEM_TRANS_SEM_UP");
    EXPECT_TRUE(ShowsSize(0)) << "changed again";
    Send(CMainFrame::ID_UNDO);
    ASSERT_FALSE(Project().IsModified());
    EXPECT_TRUE(ShowsSize(again)) << "undone";
    Send(CMainFrame::ID_REDO);
    ASSERT_TRUE(Project().IsModified());
    EXPECT_TRUE(ShowsSize(0)) << "redone";
    Send(CMainFrame::ID_UNDO);
    EXPECT_TRUE(ShowsSize(again)) << "undone again";

    // Ctrl+Y, Ctrl+Z and Ctrl+S in one go, before the restored state's change
    // has reached the page: the size is that of the library the save writes.
    Send(CMainFrame::ID_REDO);
    for (int id : {CMainFrame::ID_UNDO, CMainFrame::ID_SAVE}) {
        wxCommandEvent command(wxEVT_MENU, id);
        command.SetEventObject(&Frame());
        ASSERT_TRUE(Frame().GetEventHandler()->ProcessEvent(command));
    }
    ASSERT_TRUE(GenerateEnds());
    EXPECT_TRUE(ShowsSize(static_cast<uint32_t>(fs::file_size(library)))) << "undone and saved in one go";

    m_ui.files = {path};
    Send(CMainFrame::ID_OPEN);
    ASSERT_EQ(Manager().GetProjectPath(), path);
    EXPECT_TRUE(ShowsSize(again)) << "opened";
}

// The open shows the size of the library made from the state the project
// file holds, which it knows by the checksum the project keeps, whatever the
// file's time says: a time older than the project's last change (a stick
// keeps times to two seconds, and the checksum is noted after the library
// is written) still shows it, and another library put in its place with a
// newer time shows none.
TEST_F(Texts, TheOpenKnowsTheProjectsLibraryByItsChecksumNotItsTime)
{
    IConfigSettings::SetApplicationSettings(m_settings.get());
    Import(Recordings({{"Piano C4", 261.63}, {"Piano D4", 293.66}}));
    const wxString path = Path("Road Piano.vsmpproj");
    const fs::path library = SaveRoadPiano();
    ASSERT_FALSE(HasFailure());
    const auto first = static_cast<uint32_t>(fs::file_size(library));
    fs::copy_file(library, m_scratch / "first.vsmp3");

    const auto now = fs::file_time_type::clock::now();
    fs::last_write_time(library, now - std::chrono::hours(1));
    m_ui.files = {path};
    Send(CMainFrame::ID_OPEN);
    ASSERT_EQ(Manager().GetProjectPath(), path);
    EXPECT_TRUE(ShowsSize(first)) << "a library with an older time";

    // A new state with a library of its own; the first library comes back
    // in its place, newer than any change of the project.
    Send("ID_MENUITEM_TRANS_SEM_UP");
    Send(CMainFrame::ID_SAVE);
    ASSERT_TRUE(GenerateEnds());
    fs::copy_file(m_scratch / "first.vsmp3", library, fs::copy_options::overwrite_existing);
    fs::last_write_time(library, now + std::chrono::hours(1));
    m_ui.files = {path};
    Send(CMainFrame::ID_OPEN);
    ASSERT_EQ(Manager().GetProjectPath(), path);
    EXPECT_TRUE(ShowsSize(0)) << "another state's library with a newer time";
}

namespace {

// The bytes the calling thread has read through the system so far (its own
// count, which the system keeps per thread).
uint64_t BytesThisThreadRead()
{
    std::ifstream io("/proc/thread-self/io");
    std::string key;
    uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    ADD_FAILURE() << "no count of the bytes this thread read";
    return 0;
}

} // namespace

// A large library beside its project (16 MB; on a USB stick its whole read
// takes seconds): the open shows its size as soon as the library's header
// records the checksum the project keeps, and the GUI thread reads no more
// of it than a little; the whole library is read on a worker thread. A
// library whose bytes no longer hold that checksum under its header (a
// stick that kept a rewritten header over older bytes) loses its size
// again, also for an undo back to the state that made it, whether the
// answer comes before or after an edit.
TEST_F(Texts, TheOpenReadsTheLibrarysHeaderAndLeavesItsWholeReadToAWorker)
{
    IConfigSettings::SetApplicationSettings(m_settings.get());
    const fs::path library = m_scratch / "Big Piano.vsmp3";
    {
        Kestor::FileStream::CMetaData meta;
        meta.SetTypeTag(Kestor::FileStream::CTag("vsmp"));
        Kestor::FileStream::CBINFileOutputStream out(wxString::FromUTF8(library.string()), &meta, 1);
        std::vector<uint8_t> noise(16 << 20);
        uint32_t x = 1;
        for (uint8_t& b : noise)
            b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 24);
        out.Write(noise.data(), noise.size());
        ASSERT_TRUE(out.Close());
    }
    const auto bytes = static_cast<uint32_t>(fs::file_size(library));
    // The checksum the library's header records: bytes 24 to 27, little-endian.
    uint32_t crc = 0;
    {
        std::ifstream in(library, std::ios::binary);
        unsigned char header[28] = {};
        ASSERT_TRUE(in.read(reinterpret_cast<char*>(header), 28));
        crc = header[24] | header[25] << 8 | header[26] << 16 | uint32_t(header[27]) << 24;
    }
    // The project file of the state that made it.
    const wxString path = Path("Big Piano.vsmpproj");
    {
        Project::CProject project(path);
        project.SetInstrumentParam(Project::InstrumentParam::kName,
                                   Project::ParamValue(wxString("Big Piano")));
        project.SetInstrumentParam(Project::InstrumentParam::kCrc, Project::ParamValue::UInt32(crc));
        project.SetInstrumentParam(Project::InstrumentParam::kCrcProj, Project::ParamValue::UInt32(crc));
        ASSERT_EQ(Project::SaveProjectFile(project, path), Project::ProjectFileError::kSuccess);
    }
    // The open, and what the GUI thread read meanwhile.
    const auto open = [&](bool pump) {
        m_ui.files = {path};
        const uint64_t before = BytesThisThreadRead();
        wxCommandEvent command(wxEVT_MENU, CMainFrame::ID_OPEN);
        command.SetEventObject(&Frame());
        EXPECT_TRUE(Frame().GetEventHandler()->ProcessEvent(command));
        const uint64_t read = BytesThisThreadRead() - before;
        if (pump)
            VeskTest::PumpPendingEvents();
        EXPECT_EQ(Manager().GetProjectPath(), path);
        return read;
    };

    uint64_t read = open(true);
    EXPECT_LT(read, bytes / 8) << "read on the GUI thread";
    EXPECT_TRUE(ShowsSize(bytes)) << "opened";
    Change("Big Organ");
    EXPECT_TRUE(ShowsSize(0)) << "changed";
    Send(CMainFrame::ID_UNDO);
    ASSERT_FALSE(Project().IsModified());
    EXPECT_TRUE(ShowsSize(bytes)) << "undone";

    // One byte in the middle of the library changed under its header.
    {
        std::fstream file(library, std::ios::binary | std::ios::in | std::ios::out);
        file.seekg(44 + (8 << 20));
        const char byte = static_cast<char>(file.get() ^ 0x01);
        file.seekp(44 + (8 << 20));
        file.put(byte);
    }
    read = open(true);
    EXPECT_LT(read, bytes / 8) << "read on the GUI thread";
    EXPECT_TRUE(VeskTest::PumpUntil([&] { return ShowsSize(0); })) << "the whole library was read";
    Change("Big Organ");
    Send(CMainFrame::ID_UNDO);
    ASSERT_FALSE(Project().IsModified());
    EXPECT_TRUE(ShowsSize(0)) << "undone to the state whose library is not whole";

    // An edit right after the open, before the whole library is read: the
    // state that made the library shows no size once the answer has come.
    read = open(false);
    EXPECT_LT(read, bytes / 8) << "read on the GUI thread";
    Change("Big Organ");
    Send(CMainFrame::ID_UNDO);
    ASSERT_FALSE(Project().IsModified());
    EXPECT_TRUE(VeskTest::PumpUntil([&] { return ShowsSize(0); }));
    Send(CMainFrame::ID_REDO);
    Send(CMainFrame::ID_UNDO);
    EXPECT_TRUE(ShowsSize(0)) << "undone again";
}

// A project whose recordings went is opened and "Cannot find file"
// cancelled; the sample's "Locate Missing File..." points to the file. Its
// waveform shows as soon as the file's audio is read, whatever comes first:
// the waveform's points or the sample's level envelope over its loop.
TEST_F(Waveform, ALocatedFilesWaveformShowsOnceItsAudioIsRead)
{
    Import(Recordings({{"Bell C5", 523.25}}));
    {
        Project::CSyncScope scope(&Project());
        Project().SetStrokeParam(Project().GetFocusedStroke(), Project::StrokeParam::kLoopEnabled,
                                 Project::ParamValue::Bool(true));
        Project().SetSystemParam(Project::SystemParam::kLoopOut, Project::ParamValue::Bool(true));
    }
    const wxString path = Path("Bells.vsmpproj");
    m_ui.files = {path};
    Send(CMainFrame::ID_SAVE);
    ASSERT_TRUE(GenerateEnds());
    fs::rename(m_scratch / "Recordings", m_scratch / "Moved");
    m_ui.files = {path, wxString()};
    Send(CMainFrame::ID_OPEN);
    ASSERT_EQ(Manager().GetProjectPath(), path);
    ASSERT_FALSE(Plot().GetMissingFile().empty());

    // The sample's audio is rendered only after the points of its file are
    // there: the level envelope comes last.
    VAudio::CStrokeCache* cache = VAudio::CStrokeCache::GetInstance();
    ASSERT_NE(cache, nullptr);
    cache->EnableRendering(false);
    Page().ShowSampleMenu(0);
    ASSERT_NE(m_menu, nullptr);
    const int locate = m_menu->FindItem("Locate Missing File...");
    ASSERT_NE(locate, wxNOT_FOUND);
    m_ui.files = {wxString::FromUTF8((m_scratch / "Moved" / "Bell C5.wav").string())};
    wxCommandEvent choose(wxEVT_MENU, locate);
    Page().GetEventHandler()->ProcessEvent(choose);
    VeskTest::PumpPendingEvents();
    EXPECT_TRUE(Plot().GetMissingFile().empty());
    ASSERT_TRUE(VeskTest::PumpUntil([] { return VAudio::CThumbFileList::GetInstance()->GetBuildsPending() == 0; }));
    for (int step = 0; step < 100 && Plot().GetCurves().size() < 2; ++step) {
        cache->GetRenderer().RenderStep();
        VeskTest::PumpPendingEvents();
    }
    ASSERT_EQ(Plot().GetCurves().size(), 2u) << "no level envelope";
    LetThePlotLook();
    EXPECT_GT(WaveHeight(), 10);
    cache->EnableRendering(true);
}

// A project whose 2 s recording went is opened after a 6 s recording was
// shown (the view left from it runs from -300 ms to 6.3 s) and "Cannot find
// file" cancelled; "Locate Missing File..." is chosen from the waveform's
// menu by a right click. The view shows the file located whole, as an open
// does (5 % of its length before and after it, frames at 48 kHz): the same
// recording found in another folder, its START and STOP in view; and a 1 s
// recording chosen in its place.
TEST_F(Waveform, ALocatedFileIsShownWhole)
{
    struct {
        const char* what;
        double seconds; // of the file chosen
        int first, last;
    } cases[] = {
        {"the recording found elsewhere", 2.0, -4800, 100800},
        {"a shorter recording in its place", 1.0, -2400, 50400},
    };
    ASSERT_TRUE(ShowForInput());
    fs::create_directories(m_scratch / "Long");
    fs::create_directories(m_scratch / "Found");
    const wxString longer = Path("Long/Drone C3.wav");
    VeskTest::WriteDecayingTone(longer, 0.8, 130.81, 6.0);
    const wxString path = Path("Bells.vsmpproj");
    const wxString bell = Path("Recordings/Bell C5.wav");
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The project of the 2 s recording, saved; the recording moved away.
        fs::create_directories(m_scratch / "Recordings");
        VeskTest::WriteDecayingTone(bell, 0.8, 523.25, 2.0);
        Send(CMainFrame::ID_NEW);
        ASSERT_EQ(Project().GetStrokeCount(), 0);
        Import({bell});
        m_ui.files = {path};
        Send(CMainFrame::ID_SAVE);
        ASSERT_TRUE(GenerateEnds());
        const wxString found = Path("Found/Bell C5 " + std::to_string(n++) + ".wav");
        VeskTest::WriteDecayingTone(found, 0.8, 523.25, c.seconds);
        fs::remove(m_scratch / "Recordings" / "Bell C5.wav");

        // The 6 s recording shown whole.
        Send(CMainFrame::ID_NEW);
        ASSERT_EQ(Project().GetStrokeCount(), 0);
        Import({longer});
        int first = 0;
        int last = 0;
        Plot().GetVisibleRange(first, last);
        ASSERT_EQ(first, -14400);
        ASSERT_EQ(last, 302400);

        m_ui.files = {path, wxString()};
        Send(CMainFrame::ID_OPEN);
        ASSERT_EQ(Manager().GetProjectPath(), path);
        ASSERT_EQ(Plot().GetMissingFile(), bell);
        m_ui.files = {found};
        const wxRect channel = Plot().GetChannelRect(0);
        ASSERT_TRUE(ChooseFromPopup(Plot(), wxPoint(channel.x + channel.width / 2, channel.y + channel.height / 2),
                                    "Locate Missing File...", [&] { return Plot().GetMissingFile().empty(); }));
        ASSERT_EQ(Project().GetMediaFiles().at(0)->GetFullName(), found);
        Plot().GetVisibleRange(first, last);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(last, c.last);
        const Project::CStroke& stroke = *Project().GetFocusedStroke();
        if (c.seconds == 2.0) {
            EXPECT_LE(first, stroke.GetParam(Project::StrokeParam::kStart).GetNumber());
            EXPECT_GE(last, stroke.GetParam(Project::StrokeParam::kStop).GetNumber());
        }
    }
}

// A project whose recording was rewritten into something that cannot be
// read (a tool that failed half-way, a stick that lost its bytes) is
// opened: a card over the waveform says that the file cannot be read,
// naming it and the reason, where the waveform showed nothing and the
// sample was silent without a word.
TEST_F(Waveform, AFileThatCannotBeReadIsToldOverItsWaveform)
{
    Import(Recordings({{"Bell C5", 523.25}}));
    const wxString path = Path("Bells.vsmpproj");
    m_ui.files = {path};
    Send(CMainFrame::ID_SAVE);
    ASSERT_TRUE(GenerateEnds());
    const fs::path wav = m_scratch / "Recordings" / "Bell C5.wav";
    ASSERT_TRUE(fs::exists(wav));
    LetThePlotLook();
    EXPECT_EQ(Plot().GetUnreadableText(), wxString());

    std::ofstream(wav, std::ios::binary | std::ios::trunc) << "RIFF....WAVE and nothing more";
    m_ui.files = {path};
    Send(CMainFrame::ID_OPEN);
    ASSERT_EQ(Manager().GetProjectPath(), path);
    ASSERT_TRUE(VeskTest::PumpUntil([] { return VAudio::CThumbFileList::GetInstance()->GetBuildsPending() == 0; }));
    LetThePlotLook();
    EXPECT_TRUE(Plot().GetMissingFile().empty());
    // A RIFF form of type WAVE whose one chunk (" and") is neither of the
    // two a WAV file needs.
    EXPECT_EQ(Plot().GetUnreadableText(), "Unable to read " + wxString::FromUTF8(wav.string()) +
                                              ": Did not find both kIdFmt and kIdData chunks.");
    EXPECT_EQ(WaveHeight(), 0);
    Plot().Refresh();
    Plot().Update(); // the card is drawn
}

// The card over the waveform of a sample whose file is missing, and of one
// whose file cannot be read, lies whole inside the waveform's panel, in the
// smallest window and lower ones (where the card does not fit the waveform
// it moves up over the strip above it; where it does not fit the panel its
// lines come closer, the blank ones shrink, and what still does not fit is
// left out whole, never cut) and in a wide one.
TEST_F(Waveform, TheCardOverTheWaveformFitsThePanelAtEverySize)
{
    // The smallest window is 1024 x 720 with the desktop's frame, whose title
    // bar takes some 30 pixels of its height; a desktop with a taller frame
    // or larger fonts leaves the waveform lower still.
    const wxSize smallest = CApp::ScaledFrameSize(1.0);
    const wxSize sizes[] = {smallest, smallest - wxSize(0, 30), smallest - wxSize(0, 80), wxSize(1600, 900)};
    Import(Recordings({{"Bell C5", 523.25}}));
    const wxString path = Path("Bells.vsmpproj");
    m_ui.files = {path};
    Send(CMainFrame::ID_SAVE);
    ASSERT_TRUE(GenerateEnds());
    ASSERT_TRUE(ShowForInput());
    const fs::path wav = m_scratch / "Recordings" / "Bell C5.wav";
    const struct {
        const char* what;
        std::function<void()> spoil;
    } files[] = {
        {"a missing file", [&] { fs::rename(m_scratch / "Recordings", m_scratch / "Moved"); }},
        {"a file that cannot be read",
         [&] {
             fs::rename(m_scratch / "Moved", m_scratch / "Recordings");
             std::ofstream(wav, std::ios::binary | std::ios::trunc) << "RIFF....WAVE and nothing more";
         }},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.what);
        file.spoil();
        m_ui.answers = {EAnswer::kNo};
        m_ui.files = {path, wxString()}; // "Cannot find file" cancelled
        Send(CMainFrame::ID_OPEN);
        ASSERT_EQ(Manager().GetProjectPath(), path);
        ASSERT_TRUE(VeskTest::PumpUntil(
            [] { return VAudio::CThumbFileList::GetInstance()->GetBuildsPending() == 0; }));
        LetThePlotLook();
        ASSERT_TRUE(!Plot().GetMissingFile().empty() || !Plot().GetUnreadableText().empty());
        for (const wxSize& size : sizes) {
            SCOPED_TRACE(std::to_string(size.x) + "x" + std::to_string(size.y));
            ASSERT_TRUE(ResizeFromOutside(&Frame(), size))
                << Frame().GetSize().x << "x" << Frame().GetSize().y;
            ASSERT_TRUE(WaitFor([&] { return Plot().IsShownOnScreen(); }));
            VeskTest::PumpPendingEvents();
            const wxRect card = Plot().GetOverlayRect();
            const wxRect panel(Plot().GetClientSize());
            EXPECT_FALSE(card.IsEmpty());
            EXPECT_TRUE(panel.Contains(card))
                << "card " << card.x << "," << card.y << " " << card.width << "x" << card.height << " in "
                << panel.width << "x" << panel.height;
        }
        ASSERT_TRUE(ResizeFromOutside(&Frame(), smallest));
    }
}

// After New the zone and sample controls are disabled and show no values
// of the closed project's sample; the next sample fills them again.
TEST_F(Texts, AfterNewTheZoneControlsShowNothingOfTheClosedProject)
{
    Import(Recordings({{"Bell C5", 523.25}}));
    ASSERT_TRUE(Project().HasFocus());
    for (const char* id : kZoneSpins)
        EXPECT_FALSE(SpinText(id).empty()) << id;
    EXPECT_EQ(SpinText("ID_SPIN_ROOT_KEY"), "C5");
    EXPECT_EQ(Control<wxStaticText>("ID_TEXT_ZONEOPTS_ZONE")->GetLabel(), "C5");

    m_ui.answers = {EAnswer::kNo}; // the changes are not saved
    Send(CMainFrame::ID_NEW);
    ASSERT_FALSE(Project().HasFocus());
    for (const char* id : kZoneSpins) {
        EXPECT_EQ(SpinText(id), "") << id;
        EXPECT_FALSE(Control<CSpinCtrlCustom>(id)->GetValueSegment()->IsEnabled()) << id;
    }
    EXPECT_EQ(Control<wxStaticText>("ID_TEXT_ZONEOPTS_ZONE")->GetLabel(), "");

    Import(Recordings({{"Bell D5", 587.33}}));
    ASSERT_TRUE(Project().HasFocus());
    for (const char* id : kZoneSpins)
        EXPECT_FALSE(SpinText(id).empty()) << id;
    EXPECT_EQ(SpinText("ID_SPIN_ROOT_KEY"), "D5");
}

// The open button's menu names every recent project alike: its number and
// file name, with as much of the folder as tells projects of one name
// apart; the entry under the pointer shows the full path in a tip.
TEST_F(Texts, RecentProjectsReadAlikeAndTellProjectsOfOneNameApart)
{
    std::vector<wxString> paths;
    for (const std::string& place : {"Old/My Piano", "Strings", "New/My Piano"}) {
        const fs::path path = m_scratch / "Projects" / (place + ".vsmpproj");
        fs::create_directories(path.parent_path());
        paths.push_back(wxString::FromUTF8(path.string()));
        Project::CProject project(paths.back());
        ASSERT_EQ(Project::SaveProjectFile(project, paths.back()), Project::ProjectFileError::kSuccess);
        m_ui.files = {paths.back()};
        Send(CMainFrame::ID_OPEN);
    }
    wxCommandEvent click(wxEVT_BUTTON, wxXmlResource::GetXRCID("ID_BITMAP_BUTTON_OPEN_DROPDOWN"));
    click.SetEventObject(Control<wxWindow>("ID_BITMAP_BUTTON_OPEN_DROPDOWN"));
    Control<wxWindow>("ID_BITMAP_BUTTON_OPEN_DROPDOWN")->GetEventHandler()->ProcessEvent(click);
    ASSERT_NE(m_menu, nullptr);
    std::vector<wxString> labels, helps;
    for (const wxMenuItem* item : m_menu->GetMenuItems()) {
        labels.push_back(item->GetItemLabelText());
        helps.push_back(item->GetHelp());
    }
    EXPECT_EQ(labels, (std::vector<wxString>{"1 New/My Piano.vsmpproj", "2 Strings.vsmpproj",
                                             "3 Old/My Piano.vsmpproj"}));
    EXPECT_EQ(helps, (std::vector<wxString>{paths[2], paths[1], paths[0]}));

    // The pointer on an entry: its path in a tip above the menu; off the
    // entries, and when the menu closes, no tip.
    auto highlight = [&](int id) {
        wxMenuEvent event(wxEVT_MENU_HIGHLIGHT, id, m_menu);
        Page().GetEventHandler()->ProcessEvent(event);
    };
    auto tips = [] {
        std::vector<wxString> shown;
        for (const Tooltip::CRichTip* tip : Tooltip::CRichTip::GetOpenTips())
            if (!tip->IsClosing())
                shown.push_back(tip->GetMessage());
        return shown;
    };
    highlight(m_menu->FindItemByPosition(2)->GetId());
    EXPECT_EQ(tips(), std::vector<wxString>{"\n" + paths[0]});
    highlight(m_menu->FindItemByPosition(0)->GetId());
    EXPECT_EQ(tips(), std::vector<wxString>{"\n" + paths[2]});
    highlight(wxID_ANY);
    EXPECT_TRUE(tips().empty());
    highlight(m_menu->FindItemByPosition(1)->GetId());
    EXPECT_EQ(tips(), std::vector<wxString>{"\n" + paths[1]});
    wxMenuEvent closed(wxEVT_MENU_CLOSE, 0, m_menu);
    Page().GetEventHandler()->ProcessEvent(closed);
    EXPECT_TRUE(tips().empty());
    // Tips switched off: none here either.
    IConfigSettings::SetApplicationSettings(m_settings.get());
    m_settings->SetToolTipEnable(false);
    highlight(m_menu->FindItemByPosition(1)->GetId());
    EXPECT_TRUE(tips().empty());

    // An entry chosen opens its project.
    wxCommandEvent choose(wxEVT_MENU, m_menu->FindItemByPosition(2)->GetId());
    Page().GetEventHandler()->ProcessEvent(choose);
    VeskTest::PumpPendingEvents();
    EXPECT_EQ(Manager().GetProjectPath(), paths[0]);
}

// A job the user cancelled (the folder import's chooser closed by Ctrl+D's
// Cancel) says "Cancelled By User" until the project changes: after an edit
// (an import by Ctrl+I), an undo or a redo (Ctrl+Z, Ctrl+Y) the status line
// says the project's state again, its changes, or that it is saved when the
// undo went back to the state saved.
TEST_F(Texts, AfterACancelledJobAnEditAnUndoOrARedoShowsTheProjectsState)
{
    ASSERT_TRUE(ShowForKeys());
    wxWindow* statusText = Control<wxStaticText>("ID_TEXT_STATUS");
    ASSERT_NE(statusText, nullptr);
    const auto statusLine = [&] { return statusText->GetLabel().utf8_string(); };
    const std::vector<wxString> files =
        Recordings({{"Piano C4", 261.63}, {"Piano D4", 293.66}, {"Piano E4", 329.63}});
    Import({files[0]});
    ASSERT_EQ(Project().GetStrokeCount(), 1);
    SaveRoadPiano();
    ASSERT_TRUE(WaitFor([&] { return statusLine() == "Saved"; })) << statusLine();
    const struct {
        const char* step;
        int key;
        std::vector<wxString> chosen; // by the import's chooser
        int samples;                  // after the step
        const char* line;
    } steps[] = {
        {"Ctrl+I, the first change", 'i', {files[1]}, 2, "Unsaved Changes"},
        {"Ctrl+I, a change of a changed project", 'i', {files[2]}, 3, "Unsaved Changes"},
        {"Ctrl+Z, still changed", 'z', {}, 2, "Unsaved Changes"},
        {"Ctrl+Z, back to the state saved", 'z', {}, 1, "Saved"},
        {"Ctrl+Y", 'y', {}, 2, "Unsaved Changes"},
    };
    bool first = true;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        if (!first) {
            ASSERT_TRUE(PressKey(*statusText, wxPoint(2, 2), 'd', wxMOD_CONTROL,
                                 [&] { return statusLine() == "Cancelled By User"; }));
            ASSERT_EQ(StatusText(), "Add cancelled.");
        }
        first = false;
        if (!step.chosen.empty())
            m_chooser.files.push_back(step.chosen);
        ASSERT_TRUE(PressKey(*statusText, wxPoint(2, 2), step.key, wxMOD_CONTROL,
                             [&] { return Project().GetStrokeCount() == step.samples; }));
        // The change of an undo or a redo comes as a queued event.
        EXPECT_TRUE(WaitFor([&] {
            VeskTest::PumpPendingEvents();
            return statusLine() == step.line;
        })) << statusLine();
        EXPECT_EQ(Project().IsModified(), std::string(step.line) != "Saved");
    }
}

// The open button's menu is built from the recent projects; as a menu opens,
// the list drops the files that went, and the entries below them move up.
// "Exp.vsmpproj" renamed in the file manager and then chosen from the menu
// (a click on the arrow, the keys of the toolkit's menu): a box names it as
// gone, the open project stays and the entry leaves the list; the project
// below it is not opened. And a close that waits for the library of its
// save, whose new file comes to the top of the list, opens the entry chosen,
// not the one that has its number by then.
TEST_F(Texts, ARecentProjectOpensItsOwnFileOrNamesItAsGone)
{
    std::vector<wxString> paths;
    for (const char* name : {"Square", "Exp", "Piano", "Organ"}) {
        paths.push_back(WriteProject(name));
        ASSERT_TRUE(Frame().OpenFile(paths.back()));
    }
    const wxString& square = paths[0];
    const wxString& exp = paths[1];
    const wxString& piano = paths[2];
    const wxString& organ = paths[3];
    CFileHistory* history = CFileHistory::Get();
    const auto list = [&] {
        std::vector<std::string> files;
        for (size_t i = 0; i < history->GetCount(); ++i)
            files.push_back(history->GetHistoryFile(i).utf8_string());
        return files;
    };
    const auto files = [](std::initializer_list<wxString> paths) {
        std::vector<std::string> files;
        for (const wxString& path : paths)
            files.push_back(path.utf8_string());
        return files;
    };
    ASSERT_EQ(list(), files({organ, piano, exp, square}));
    fs::rename(m_scratch / "Exp.vsmpproj", m_scratch / "Exp old.vsmpproj");

    ASSERT_TRUE(ShowForInput());
    CKeyedMenus menus;
    wxWindow* arrow = Control<wxWindow>("ID_BITMAP_BUTTON_OPEN_DROPDOWN");
    ASSERT_NE(arrow, nullptr);
    // The menu of the arrow, its entry of that number chosen by the keys.
    const auto choose = [&](int entry) {
        std::vector<int> keys(static_cast<size_t>(entry), WXK_DOWN);
        keys.push_back(WXK_RETURN);
        menus.Answer(keys);
        const int closed = menus.closed;
        return ClickAt(*arrow, wxPoint(4, 4), [&] { return menus.closed > closed; });
    };

    ASSERT_TRUE(choose(3));
    VeskTest::PumpPendingEvents();
    EXPECT_EQ(m_boxes, std::vector<wxString>{"Cannot Open File: The file \"" + exp +
                                             "\" does not exist.\n\nIt may have been moved, renamed or "
                                             "deleted; nothing was opened."});
    EXPECT_EQ(StatusText(), "Project open failed.");
    EXPECT_EQ(Manager().GetProjectPath().utf8_string(), organ.utf8_string()) << "another project was opened";
    EXPECT_EQ(list(), files({organ, piano, square}));

    // The third entry is now the square.
    ASSERT_TRUE(choose(3));
    ASSERT_TRUE(WaitFor([&] { return Manager().GetProjectPath() == square; }));
    EXPECT_EQ(StatusText(), "Project opened successfully.");
    EXPECT_EQ(list(), files({square, organ, piano}));

    // Renamed and changed: Yes (what a Return presses) saves it as a new
    // file, which comes to the top of the list, and the close waits for the
    // library; then the piano opens, which was the third entry when chosen.
    Change("Square 2");
    m_ui.answers = {EAnswer::kYes};
    ASSERT_TRUE(choose(3));
    ASSERT_TRUE(GenerateEnds());
    EXPECT_TRUE(WaitFor([&] { return Manager().GetProjectPath() == piano; }))
        << Manager().GetProjectPath().utf8_string();
    EXPECT_EQ(m_ui.questions, std::vector<wxString>{"Save Changes"});
    EXPECT_TRUE(fs::exists(m_scratch / "Square 2.vsmpproj"));
    EXPECT_EQ(list(), files({piano, Path("Square 2.vsmpproj"), square, organ}));
    EXPECT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(menus.leftOpen, 0) << "a menu stayed up after its keys";
}

} // namespace FrameTest
