// Where the saves of the real frame write, driven by the keys of the test's
// own display: Save As through the toolkit's own save dialog typed into (the
// extension typed over the name it selects comes once), Ctrl+S on a project
// copied in a file manager (the question names both files and a Return
// answers No), a generate from a project never saved (its scratch save takes
// no name from the next project, and the title shows the instrument's name
// through every undo), and a save into a folder that cannot be written (the
// box names the file, its folder and the system's reason); a
// consolidation into a media folder that other projects share (a Return
// never writes over their recording) and one onto a full disk; and an
// import that leaves a sample out (the boxes name each file and why).
#include "simple_frame_fixture.h"

#include <wx/filedlg.h>
#include <wx/uiaction.h>
#include <wx/xrc/xmlres.h>

#include <dlfcn.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "demo_recordings.h"
#include "kestor/ui/dlg_msg.h"
#include "own_dialogs.h"
#include "project/file/project_file.h"
#include "project/manager/project_manager.h"
#include "project/media_file.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project_ui.h"
#include "test_mounts.h"
#include "widgets/text_ctrl.h"

namespace FrameTest {
namespace {

std::string FileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The program's boxes as they open, each answered by a Return: their
// titles, and the icons of the message boxes and questions among them.
class CReturnedBoxes : public COwnDialogs {
public:
    CReturnedBoxes()
        : COwnDialogs([this](wxDialog& dialog) {
              titles.push_back(dialog.GetTitle());
              if (auto* box = dynamic_cast<Kestor::CDlgMsg*>(&dialog))
                  icons.push_back(box->GetMessageStyle() & wxICON_MASK);
              wxUIActionSimulator().Char(WXK_RETURN);
          })
    {
    }
    std::vector<wxString> titles;
    std::vector<long> icons;
};

// The name in the name field of the toolkit's save dialog.
wxString NameInSaveDialog(wxFileDialog& dialog)
{
    using CurrentName = char* (*)(void*);
    using FreeText = void (*)(void*);
    static const auto currentName =
        reinterpret_cast<CurrentName>(dlsym(RTLD_DEFAULT, "gtk_file_chooser_get_current_name"));
    static const auto freeText = reinterpret_cast<FreeText>(dlsym(RTLD_DEFAULT, "g_free"));
    if (!currentName || !freeText || !dialog.GetHandle())
        return wxString();
    char* name = currentName(dialog.GetHandle());
    const wxString text = name ? wxString::FromUTF8(name) : wxString();
    freeText(name);
    return text;
}

class FrameSave : public CSimplePageFrameTest {
protected:
    void SetUp() override
    {
        CSimplePageFrameTest::SetUp();
        m_own = std::make_unique<CProjectUI>(&Frame());
    }
    void TearDown() override
    {
        m_ui.own = nullptr;
        CSimplePageFrameTest::TearDown();
    }

    wxString Name() { return Project().GetInstrumentParam(Project::InstrumentParam::kName).GetText(); }
    wxString NameField()
    {
        auto* field = dynamic_cast<CTextCtrl*>(m_simple->FindWindow(XRCID("ID_TEXT_CTRL_CUSTOM")));
        return field ? field->GetText() : wxString("(no name field)");
    }

    std::unique_ptr<CProjectUI> m_own;
    // The toolkit's save dialog keeps its choices in the desktop's settings:
    // here in memory only.
    VeskTest::CScopedEnv m_desktopSettings{"GSETTINGS_BACKEND", "memory"};
};

} // namespace

// "Pad C3.vsmpproj" is open; Shift+Ctrl+S, and over the name the dialog
// selects ("Pad C3", without the extension) the musician types
// "Copy.vsmpproj": the field then holds the extension twice. The project is
// saved as Copy.vsmpproj, its instrument is named "Copy" and the library is
// Copy.vsmp3.
TEST_F(FrameSave, AnExtensionTypedInTheSaveDialogIsNotDoubled)
{
    AddTones({60});
    Change("Pad C3");
    m_ui.files = {Path("Pad C3.vsmpproj")};
    ASSERT_TRUE(Send(CMainFrame::ID_SAVE_AS));
    ASSERT_TRUE(RunEnded());
    ASSERT_EQ(Manager().GetProjectPath(), Path("Pad C3.vsmpproj"));

    wxString offered;
    wxString typed;
    m_ui.own = m_own.get();
    COwnDialogs dialogs([&](wxDialog& dialog) {
        auto* save = dynamic_cast<wxFileDialog*>(&dialog);
        if (!save)
            return;
        offered = NameInSaveDialog(*save);
        wxUIActionSimulator input;
        input.Text("Copy.vsmpproj");
        WaitFor([&] { return NameInSaveDialog(*save).StartsWith("Copy.vsmpproj"); });
        typed = NameInSaveDialog(*save);
        input.Char(WXK_RETURN);
    });
    const size_t shown = m_ui.dialogs.size();
    ASSERT_TRUE(Press('s', [&] { return m_ui.dialogs.size() > shown; }, wxMOD_CONTROL | wxMOD_SHIFT));
    ASSERT_FALSE(dialogs.stuck);
    ASSERT_TRUE(RunEnded());
    EXPECT_EQ(offered, "Pad C3.vsmpproj");
    ASSERT_EQ(typed, "Copy.vsmpproj.vsmpproj") << "the toolkit's dialog keeps the extension it offered";

    EXPECT_EQ(StatusText(), "Generate complete.");
    EXPECT_EQ(Manager().GetProjectPath(), Path("Copy.vsmpproj"));
    EXPECT_TRUE(fs::exists(m_scratch / "Copy.vsmpproj"));
    EXPECT_FALSE(fs::exists(m_scratch / "Copy.vsmpproj.vsmpproj"));
    EXPECT_EQ(Name(), "Copy");
    EXPECT_EQ(m_ui.title, "Copy - Vesk Sample Editor");
    EXPECT_TRUE(fs::exists(m_scratch / "Copy.vsmp3"));
    EXPECT_FALSE(fs::exists(m_scratch / "Copy.vsmpproj.vsmp3"));
}

// "Road Keys v3.vsmpproj", a copy made in the file manager of "Road
// Keys.vsmpproj" (instrument "Road Keys"), is opened and edited; Ctrl+S
// saves under the instrument's name, which is the original's file: the
// question names both files, and a Return answers No, which leads to Save
// As (dismissed). The original is as it was; only a Yes writes over it.
TEST_F(FrameSave, CtrlSOnACopiedProjectAsksNamingBothFilesAndAReturnKeepsTheOriginal)
{
    AddTones({60});
    Change("Road Keys");
    const wxString original = Path("Road Keys.vsmpproj");
    const wxString copy = Path("Road Keys v3.vsmpproj");
    m_ui.files = {original};
    ASSERT_TRUE(Send(CMainFrame::ID_SAVE_AS));
    ASSERT_TRUE(RunEnded());
    fs::copy_file(m_scratch / "Road Keys.vsmpproj", m_scratch / "Road Keys v3.vsmpproj");
    ASSERT_TRUE(Frame().OpenFile(copy));
    ASSERT_EQ(Name(), "Road Keys");
    Project().SetInstrumentParamScoped(Project::InstrumentParam::kCategoryTimbre,
                                       Project::ParamValue::UInt8(77));
    VeskTest::PumpPendingEvents();
    ASSERT_TRUE(Project().IsModified());
    const std::string originalBytes = FileBytes(m_scratch / "Road Keys.vsmpproj");

    // A Return on the question; the Save As dialog that No leads to is
    // closed with Escape.
    std::vector<wxString> pressed;
    m_ui.own = m_own.get();
    COwnDialogs dialogs([&](wxDialog& dialog) {
        const bool question = dynamic_cast<Kestor::CDlgMsg*>(&dialog) != nullptr;
        pressed.push_back(question ? "Return" : "Escape");
        wxUIActionSimulator().Char(question ? WXK_RETURN : WXK_ESCAPE);
    });
    m_ui.questions.clear();
    m_ui.questionTexts.clear();
    m_ui.dialogs.clear();
    ASSERT_TRUE(Press('s', [&] { return !m_ui.questions.empty(); }));
    ASSERT_TRUE(WaitFor([&] { return StatusText() != "Saving project..."; }));
    ASSERT_FALSE(dialogs.stuck);
    ASSERT_EQ(m_ui.questions, std::vector<wxString>{"Overwrite project"});
    EXPECT_EQ(m_ui.questionTexts[0], "The project " + original + " already exist.\n\nThe project " + copy +
                                         " has changed.\n\nDo you want to save the changes as " + original + "?");
    EXPECT_EQ(m_ui.defaultNo, std::vector<bool>{true});
    EXPECT_TRUE(FileBytes(m_scratch / "Road Keys.vsmpproj") == originalBytes) << "one Return loses nothing";
    EXPECT_EQ(pressed, (std::vector<wxString>{"Return", "Escape"}));
    EXPECT_EQ(m_ui.dialogs, std::vector<wxString>{"Save As.."});
    EXPECT_EQ(StatusText(), "Project save cancelled.");
    EXPECT_EQ(Manager().GetProjectPath(), copy);
    EXPECT_TRUE(Project().IsModified());

    // Yes writes the edit over the original.
    m_ui.own = nullptr;
    m_ui.answers = {EAnswer::kYes};
    ASSERT_TRUE(Send(CMainFrame::ID_SAVE));
    ASSERT_TRUE(RunEnded());
    EXPECT_EQ(m_ui.questions.size(), 2u);
    EXPECT_EQ(Manager().GetProjectPath(), original);
    EXPECT_TRUE(FileBytes(m_scratch / "Road Keys.vsmpproj") != originalBytes) << "Yes writes over it";
}

// Ctrl+G and Ctrl+T in a project never saved save it in the program's
// scratch folder (its library is then remembered): a new project that
// imports the same recording is named after it all the same, as nothing of
// the musician's took that name. And the window's title shows the
// instrument's name through the undo of everything.
TEST_F(FrameSave, ANeverSavedProjectsGenerateTakesNoNameAndTheTitleFollowsTheNameThroughUndo)
{
    fs::create_directories(m_scratch / "B");
    const wxString b4 = In("B", "Strings B4.wav");
    const wxString c5 = In("B", "Strings C5.wav");
    VeskTest::WriteDecayingTone(b4, 0.8, 493.88, 0.6);
    VeskTest::WriteDecayingTone(c5, 0.8, 523.25, 0.3);
    const struct {
        const char* road;
        int key;
        wxString recording;
        const char* name;
    } roads[] = {{"Ctrl+G", 'g', b4, "Strings B4"}, {"Ctrl+T", 't', c5, "Strings C5"}};
    for (const auto& road : roads) {
        SCOPED_TRACE(road.road);
        // The library of a project never saved goes beside its recordings;
        // the last road's is taken away, so that no "File mismatch" asks.
        fs::remove(m_scratch / "B" / "Instrument.vsmp3");
        ASSERT_TRUE(New());
        ASSERT_TRUE(Import(road.recording));
        ASSERT_EQ(Name(), road.name);
        ASSERT_TRUE(PressToGenerate(road.key));
        // Saved, but not where a musician's project is.
        EXPECT_TRUE(Manager().IsSavedToFile());
        EXPECT_FALSE(Manager().HasProjectFile());
        EXPECT_TRUE(Manager().GetProjectPath().StartsWith(Path("scratch") + "/"));
        EXPECT_EQ(m_ui.title, wxString(road.name) + " - Vesk Sample Editor");

        ASSERT_TRUE(New());
        ASSERT_TRUE(Import(road.recording));
        EXPECT_EQ(Name(), road.name);
        EXPECT_EQ(NameField(), road.name);
    }

    // A generate of the last project, then everything undone.
    fs::remove(m_scratch / "B" / "Instrument.vsmp3");
    ASSERT_TRUE(PressToGenerate('t'));
    EXPECT_EQ(m_ui.title, "Strings C5 - Vesk Sample Editor");
    for (int i = 0; i < 5 && Project().GetStrokeCount() > 0; ++i)
        Press('z', [&] { return Project().GetStrokeCount() == 0 || Name() != "Strings C5"; });
    ASSERT_TRUE(WaitFor([&] { return Project().GetStrokeCount() == 0; }));
    EXPECT_EQ(NameField(), "Instrument");
    EXPECT_EQ(Name(), "Instrument");
    EXPECT_EQ(m_ui.title, "Instrument - Vesk Sample Editor");
}

// A Save As into a folder that cannot be written (without write permission;
// for root, whom permissions do not stop, a read-only mount): the box names
// the file, its folder and the system's reason; the project stays as it was.
TEST_F(FrameSave, ASaveIntoAFolderThatCannotBeWrittenNamesTheFileTheFolderAndTheReason)
{
    const VeskTest::CReadOnlyFolder readOnly(m_scratch / "read-only");
    if (!readOnly.IsReadOnly())
        GTEST_SKIP() << readOnly.WhyNot();
    const wxString folder = wxString::FromUTF8(readOnly.Path().string());
    const wxString reason = ::geteuid() == 0 ? "Read-only file system" : "Permission denied";
    Change("Strings");
    m_ui.files = {folder + "/Strings.vsmpproj"};
    ASSERT_TRUE(Send(CMainFrame::ID_SAVE_AS));
    EXPECT_EQ(StatusText(), "Project save failed.");
    EXPECT_EQ(m_ui.messages,
              std::vector<wxString>{"Save project: Unable to save project: Unable to open file\n\nThe file "
                                    "Strings.vsmpproj cannot be written in the folder " +
                                    folder + ": " + reason +
                                    ".\n\nPlease make sure that you have permissions to access the file, and "
                                    "try again."});
    EXPECT_TRUE(Project().IsModified());
    EXPECT_FALSE(Manager().HasProjectFile());
    EXPECT_EQ(m_ui.title, "Strings - Vesk Sample Editor");
}

// Projects saved in one folder share its Media folder: two others use
// Media/Piano C4.wav. A project of that folder whose own "Piano C4.wav"
// lies elsewhere is consolidated. When the file there is another recording
// (of another size, or of the same size), the question says so and a Return
// answers No: the recording there stays as it was, the project keeps
// referring to its own file where it is (so the command stays offered),
// and the box of the save names the file not copied, as a notice (the
// information icon), closed by a Return. The same recording there is taken
// without a question.
TEST_F(FrameSave, AConsolidationNeverWritesOverAnotherProjectsRecordingAtAReturn)
{
    fs::create_directories(m_scratch / "Projects" / "Media");
    fs::create_directories(m_scratch / "Elsewhere");
    const wxString projects = Path("Projects");
    const wxString media = In("Projects", "Media");
    const wxString shared = media + "/Piano C4.wav";
    const wxString own = In("Elsewhere", "Piano C4.wav");
    const struct {
        const char* what;
        double sharedSeconds; // the recording of the other projects: 440 Hz
        double ownFrequency;
        double ownSeconds;
        bool asked;
    } cases[] = {
        {"another recording of another size", 0.5, 261.63, 0.3, true},
        {"another recording of the same size", 0.5, 261.63, 0.5, true},
        {"the same recording", 0.5, 440.0, 0.5, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ++n;
        VeskTest::WriteDecayingTone(shared, 0.8, 440.0, c.sharedSeconds);
        VeskTest::WriteDecayingTone(own, 0.8, c.ownFrequency, c.ownSeconds);
        const std::string sharedBytes = FileBytes(m_scratch / "Projects" / "Media" / "Piano C4.wav");
        const std::string ownBytes = FileBytes(m_scratch / "Elsewhere" / "Piano C4.wav");
        // A project of its own in the folder, its recording elsewhere.
        ASSERT_TRUE(New());
        ASSERT_TRUE(Import(own));
        const wxString file = In("Projects", "Case " + std::to_string(n) + ".vsmpproj");
        m_ui.files = {file};
        ASSERT_TRUE(Send(CMainFrame::ID_SAVE_AS));
        ASSERT_TRUE(RunEnded());
        ASSERT_EQ(Manager().GetProjectPath(), file);
        ASSERT_FALSE(Manager().IsConsolidated());

        // Consolidated; every box answered by a Return.
        m_ui.own = m_own.get();
        CReturnedBoxes dialogs;
        m_ui.questions.clear();
        m_ui.questionTexts.clear();
        m_ui.defaultNo.clear();
        m_ui.messages.clear();
        ASSERT_TRUE(Send(CMainFrame::ID_CONSOLIDATE));
        ASSERT_TRUE(RunEnded());
        m_ui.own = nullptr;
        ASSERT_FALSE(dialogs.stuck);

        const wxString used = Project().GetMediaFiles().at(0)->GetFullName();
        if (c.asked) {
            ASSERT_EQ(m_ui.questions, std::vector<wxString>{"Overwrite file"});
            EXPECT_EQ(m_ui.questionTexts[0], "The media file " + shared +
                                                 " already exist.\n\nIt is another recording than " + own +
                                                 ", and other projects in the folder " + projects +
                                                 " may use it.\n\nDo you want to overwrite?");
            EXPECT_EQ(m_ui.defaultNo, std::vector<bool>{true});
            EXPECT_EQ(dialogs.titles, (std::vector<wxString>{"Overwrite file", "Media not copied"}));
            EXPECT_EQ(dialogs.icons, (std::vector<long>{wxICON_QUESTION, wxICON_INFORMATION}));
            EXPECT_TRUE(FileBytes(m_scratch / "Projects" / "Media" / "Piano C4.wav") == sharedBytes)
                << "one Return wrote over the recording the other projects use";
            EXPECT_EQ(used, own);
            EXPECT_FALSE(Manager().IsConsolidated());
            EXPECT_EQ(m_ui.messages,
                      std::vector<wxString>{"Media not copied: The media file " + own +
                                            " was not copied into the folder " + media +
                                            ": the file of its name there is another recording, which was "
                                            "kept.\n\nThe project still uses the file where it is."});
        } else {
            EXPECT_TRUE(m_ui.questions.empty());
            EXPECT_TRUE(dialogs.titles.empty());
            EXPECT_TRUE(m_ui.messages.empty());
            EXPECT_EQ(used, shared);
            EXPECT_TRUE(Manager().IsConsolidated());
        }
        EXPECT_TRUE(FileBytes(m_scratch / "Elsewhere" / "Piano C4.wav") == ownBytes);
        // The file written refers to what the project uses, and it is saved.
        EXPECT_FALSE(Project().IsModified());
        Project::ProjectFileError code = Project::ProjectFileError::kSuccess;
        const std::unique_ptr<Project::CProject> written = Project::LoadProjectFile(file, code);
        ASSERT_TRUE(written);
        ASSERT_EQ(written->GetMediaCount(), 1);
        EXPECT_EQ(written->GetMediaFiles().at(0)->GetFullName(), used);
    }
}

// A project whose recording lies elsewhere is consolidated into a Media
// folder on a disk that is full: the box, answered by a Return, names the
// file, the folder and the system's reason, with the error icon; the
// project keeps using its recording where it is and stays changed.
TEST_F(FrameSave, AConsolidationOntoAFullDiskSaysTheSystemsReason)
{
    fs::create_directories(m_scratch / "Elsewhere");
    const wxString own = In("Elsewhere", "Piano C4.wav");
    VeskTest::WriteDecayingTone(own, 0.8, 261.63, 2.0);
    ASSERT_GT(fs::file_size(m_scratch / "Elsewhere" / "Piano C4.wav"), 64u * 1024);
    ASSERT_TRUE(Import(own));
    const wxString file = In("Projects", "Full.vsmpproj");
    fs::create_directories(m_scratch / "Projects");
    m_ui.files = {file};
    ASSERT_TRUE(Send(CMainFrame::ID_SAVE_AS));
    ASSERT_TRUE(RunEnded());
    ASSERT_EQ(Manager().GetProjectPath(), file);
    const VeskTest::CSmallDisk disk(m_scratch / "Projects" / "Media", "64k");
    if (!disk.IsMounted())
        GTEST_SKIP() << disk.WhyNot();

    m_ui.own = m_own.get();
    CReturnedBoxes dialogs;
    m_ui.messages.clear();
    ASSERT_TRUE(Send(CMainFrame::ID_CONSOLIDATE));
    ASSERT_TRUE(RunEnded());
    m_ui.own = nullptr;
    ASSERT_FALSE(dialogs.stuck);
    EXPECT_EQ(dialogs.titles, std::vector<wxString>{"Media not copied"});
    EXPECT_EQ(dialogs.icons, std::vector<long>{wxICON_ERROR});
    EXPECT_EQ(m_ui.messages, std::vector<wxString>{"Media not copied: Unable to copy the media file " + own +
                                                   " into the folder " + In("Projects", "Media") +
                                                   ": No space left on device.\n\nThe project still uses the "
                                                   "file where it is."});
    EXPECT_EQ(Project().GetMediaFiles().at(0)->GetFullName(), own);
    EXPECT_TRUE(fs::is_empty(disk.Path()));
    EXPECT_TRUE(Project().IsModified());
}

// Ctrl+I with a click of 3 ms and a note: the note is placed; the box that
// says a sample was not assigned, answered by a Return, names the click's
// file under its folder.
TEST_F(FrameSave, AnImportNamesTheFileOfASampleLeftOut)
{
    fs::create_directories(m_scratch / "Takes");
    const wxString click = In("Takes", "click.wav");
    const wxString note = In("Takes", "Piano C4.wav");
    VeskTest::WriteDecayingTone(click, 0.8, 261.63, 0.003);
    VeskTest::WriteDecayingTone(note, 0.8, 261.63, 0.5);
    m_ui.own = m_own.get();
    CReturnedBoxes dialogs;
    m_chooser.files.push_back({click, note});
    ASSERT_TRUE(Press('i', [&] { return Project().GetStrokeCount() == 1 && !dialogs.titles.empty(); }));
    m_ui.own = nullptr;
    ASSERT_FALSE(dialogs.stuck);
    EXPECT_EQ(dialogs.titles, std::vector<wxString>{"Samples not assigned"});
    EXPECT_EQ(dialogs.icons, std::vector<long>{wxICON_ERROR});
    EXPECT_EQ(m_ui.messages, std::vector<wxString>{"Samples not assigned: 1 sample was not assigned: a sample "
                                                   "must last longer than 5 ms and take less than 256 MB.\n\nIn " +
                                                   Path("Takes") + ":\nclick.wav"});
    EXPECT_EQ(Project().GetMediaFiles().at(0)->GetFullName(), note);
}

} // namespace FrameTest
