// Creating, opening, saving and closing projects.
#include "manager_fixture.h"

#include <functional>

#include "project/file/project_file.h"
#include "project/manager/file_names.h"

using namespace ManagerTest;

namespace {

// These tests take the project manager through creating, opening, saving and closing real files in
// a temporary folder. The fake UI is scripted: answers to questions and dialogs are queued before
// the call that uses them, and the messages, questions and dialogs it was shown are checked
// afterwards. The manager answers with numbers, where 0 is done, 1 is nothing saved but free to go
// on, 2 is cancelled, 3 is failed and 4 is an extension it refuses. WriteProject makes files
// without going through the manager, so its current project, flags and history stay as they were.
class DocumentsTest : public ManagerTestBase {
protected:
    // A real project file of a project named as given, written beside the manager's.
    fs::path WriteProject(const fs::path& path, const wxString& name = "Saved")
    {
        // A project of its own, so that writing the file changes neither the manager's project nor
        // its path.
        Project::CProject p(W(path));
        p.SetInstrumentParam(Project::InstrumentParam::kName, Project::ParamValue(name));
        fs::create_directories(path.parent_path());
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot
        // stand in a function that returns a path.
        EXPECT_EQ(Project::SaveProjectFile(p, W(path)), Project::ProjectFileError::kSuccess);
        return path;
    }
};

TEST_F(DocumentsTest, NewProjectIsCalledInstrumentAndAnnounced)
{
    EXPECT_EQ(ui.title, "Instrument - Vesk Sample Editor");
    EXPECT_EQ(manager->GetProjectPath(), "Instrument");
    EXPECT_EQ(Name(), "Instrument");
    EXPECT_FALSE(manager->IsSavedToFile());
    EXPECT_FALSE(manager->HasProjectFile());
    EXPECT_EQ(view.opened, 1);
    EXPECT_EQ(CProjectManager::Get(), manager.get());

    // With 0 the call reports success but the view sees no project closed; with 1 the current
    // project is closed and a new one opened, which makes one closed and two opened.
    EXPECT_EQ(manager->NewProject(0), 0);
    EXPECT_EQ(view.closed, 0);
    EXPECT_EQ(manager->NewProject(1), 0);
    EXPECT_EQ(view.closed, 1);
    EXPECT_EQ(view.opened, 2);
}

TEST_F(DocumentsTest, ProjectFileExtensionsCompareExactly)
{
    wxArrayString list;
    // An entry put in beforehand shows that the list is replaced and not added to: two entries
    // remain, not three.
    list.Add("junk");
    CProjectManager::GetProjectFileExtensions(list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], "vsmpproj");
    EXPECT_EQ(list[1], "vsiproj");
    struct {
        const char* ext;
        bool accepted;
    } const rows[] = {{"vsmpproj", true},   {"vsiproj", true}, {"VSMPPROJ", false},
                      {".vsmpproj", false}, {"", false},       {"wav", false}};
    for (const auto& r : rows)
        EXPECT_EQ(CProjectManager::IsProjectFileExtension(r.ext), r.accepted) << r.ext;
}

TEST_F(DocumentsTest, OpeningAnotherExtensionKeepsTheCurrentProject)
{
    SetName("Keep me");
    Project::CProject* before = &P();
    // The file does not exist either, yet the result is 4 and not 3: the extension is checked
    // first, before the current project is given up.
    EXPECT_EQ(manager->Open(W(dir / "x.VSMPPROJ")), 4);
    EXPECT_EQ(&P(), before);
    EXPECT_EQ(Name(), "Keep me");
    EXPECT_EQ(view.closed, 0);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(ui.uiEnabled);
}

TEST_F(DocumentsTest, OpeningAMissingFileShowsTheErrorAndLeavesAnEmptyProject)
{
    const wxString path = W(dir / "projects" / "gone.vsmpproj");
    EXPECT_EQ(manager->Open(path), 3);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].caption, "Open failed");
    EXPECT_EQ(ui.messages[0].text, "Unable to open project file " + path +
                                       ": File does not exist.\n\nPlease check if file has been moved or "
                                       "renamed, and try again.");
    EXPECT_EQ(ui.messages[0].icon, EMessageIcon::kError);
    // Unlike a refused extension, a failed read comes after the old project was closed, so the
    // manager falls back to a new, unnamed one.
    EXPECT_EQ(manager->GetProjectPath(), "Instrument");
    EXPECT_FALSE(manager->IsSavedToFile());
    EXPECT_FALSE(manager->HasProjectFile());
    EXPECT_TRUE(ui.uiEnabled);
    EXPECT_EQ(view.opened, 2);
    EXPECT_EQ(view.closed, 1);
}

TEST_F(DocumentsTest, VersionsOutsideTheReadRangeAreRefused)
{
    const fs::path good = WriteProject(dir / "projects" / "v.vsmpproj");
    const std::string text = ReadFile(good);
    const std::string line = "m_fileFormatVersion = 54";
    // Must hold before the loop: if the line were not found, replace() would get npos as its
    // position and throw.
    ASSERT_NE(text.find(line), std::string::npos);
    struct {
        int version;
        wxString error;
    } const rows[] = {{40, "Obsolete beta project version"},
                      {9, "Unsupported file version"},
                      {55, "Unsupported file version"}};
    for (const auto& r : rows) {
        // Each row starts from the untouched text; the line with 54 is gone from the file once a
        // row has written its own version.
        std::string changed = text;
        changed.replace(changed.find(line), line.size(),
                        "m_fileFormatVersion = " + std::to_string(r.version));
        WriteFile(good, changed);
        ui.messages.clear();
        EXPECT_EQ(manager->Open(W(good)), 3) << r.version;
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_TRUE(ui.messages[0].text.Contains(": " + r.error + ".")) << ui.messages[0].text;
    }
}

// A file whose header cannot be read is damaged, whatever its version might
// have been: empty, cut off after a byte, or with the version line garbled.
TEST_F(DocumentsTest, AFileWithoutAReadableHeaderIsAParseError)
{
    const fs::path file = dir / "projects" / "damaged.vsmpproj";
    for (const std::string& text :
         {std::string(), std::string("K"), std::string("KOVAEditorProject {\nnonsense\n")}) {
        SCOPED_TRACE(text.size());
        WriteFile(file, text);
        ui.messages.clear();
        EXPECT_EQ(manager->Open(W(file)), 3);
        // This error number is on another scale than the result of Open: here 4 goes with the
        // parse error, while Open returning 4 means a refused extension.
        EXPECT_EQ(manager->GetLastError(), 4);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_TRUE(ui.messages[0].text.Contains(": File parse error.")) << ui.messages[0].text;
        EXPECT_TRUE(ui.messages[0].text.Contains("make sure that this is a valid project file"))
            << ui.messages[0].text;
    }
}

TEST_F(DocumentsTest, OpenSetsFlagsTitleAndProjectFolder)
{
    const fs::path file = WriteProject(dir / "elsewhere" / "Song.vsmpproj", "Song");
    EXPECT_EQ(manager->Open(W(file)), 0);
    EXPECT_EQ(manager->GetProjectPath(), W(file));
    EXPECT_EQ(Name(), "Song");
    EXPECT_TRUE(manager->IsSavedToFile());
    EXPECT_TRUE(manager->HasProjectFile());
    EXPECT_EQ(ui.title, "Song - Vesk Sample Editor");
    // Opening moves the project folder of the settings to the folder of the opened file.
    EXPECT_EQ(settings.projectFileDir, W(dir / "elsewhere"));
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(ui.uiEnabled);
    EXPECT_EQ(ui.progress.front(), 0);
    EXPECT_FALSE(P().IsModified());
    VeskTest::PumpPendingEvents();
    EXPECT_EQ(view.opened, 2);
    EXPECT_EQ(manager->AskToSave(settings.projectFileDir), 1); // nothing changed: no question
    EXPECT_TRUE(ui.questions.empty());
}

TEST_F(DocumentsTest, SaveWithoutFileProposesTheNameInTheDefaultFolder)
{
    // An answer without a path stands for a closed dialog, which makes the save return 2.
    ui.dialogAnswers.push_back({}); // dismissed
    EXPECT_EQ(manager->Save(settings.projectFileDir, true), 2);
    ASSERT_EQ(ui.dialogs.size(), 1u);
    EXPECT_EQ(ui.dialogs[0].caption, "Save As..");
    EXPECT_EQ(ui.dialogs[0].folder, settings.defaultProjectDir);
    EXPECT_EQ(ui.dialogs[0].fileName, "Instrument.vsmpproj");
    EXPECT_EQ(ui.dialogs[0].wildcard, "Vesk Sample Project file (*.vsmpproj)|*.vsmpproj");
    // The dialog does not ask about overwriting, because the manager asks that question itself,
    // and only once the final file name is known.
    EXPECT_FALSE(ui.dialogs[0].confirmOverwrite);

    const wxString target = W(dir / "default" / "Instrument.vsmpproj");
    ui.dialogAnswers.push_back({target});
    EXPECT_EQ(manager->Save(settings.projectFileDir, true), 0);
    EXPECT_TRUE(fs::exists(dir / "default" / "Instrument.vsmpproj"));
    EXPECT_EQ(manager->GetProjectPath(), target);
    EXPECT_TRUE(manager->HasProjectFile());
    EXPECT_EQ(settings.projectFileDir, W(dir / "default"));
    ASSERT_EQ(settings.history.size(), 1u);
    EXPECT_EQ(settings.history[0], target);
    EXPECT_FALSE(P().IsModified());

    // The next Save writes the same file without a dialog.
    SetName("Instrument");
    // The name is still the one the file is called by, so no new target arises and the dialog
    // count stays at the two from before.
    EXPECT_EQ(manager->Save(settings.projectFileDir, true), 0);
    EXPECT_EQ(ui.dialogs.size(), 2u);
    // Two saves to one path make two entries: the history here counts saves, not distinct files.
    EXPECT_EQ(settings.history.size(), 2u);
}

TEST_F(DocumentsTest, SaveAsMakesAsciiNamesAndTheProjectFolder)
{
    // Letters with a plain base letter keep it and others become an underscore: "Ärger ß" is
    // written as "Arger _". A foreign extension such as .txt counts as part of the name, so the
    // project extension is added behind it.
    struct {
        const char* chosen; // UTF-8, in the projects folder
        bool createFolder;
        const char* written; // relative to the projects folder
    } const rows[] = {
        {"M\xc3\xbcller Bass.vsmpproj", false, "Muller Bass.vsmpproj"},
        {"M\xc3\xbcller Bass", true, "Muller Bass/Muller Bass.vsmpproj"},
        {"song.txt", false, "song.txt.vsmpproj"},
        {"\xc3\x84rger \xc3\x9f.vsmpproj", false, "Arger _.vsmpproj"},
    };
    for (const auto& r : rows) {
        // The answer is queued in the same round that uses it, since each save takes one.
        ui.dialogAnswers.push_back(
            {wxString::FromUTF8(r.chosen).Prepend(W(dir / "projects") + "/"), r.createFolder});
        EXPECT_EQ(manager->SaveAsWithDialog(settings.projectFileDir, true), 0) << r.written;
        EXPECT_TRUE(fs::exists(dir / "projects" / r.written)) << r.written;
        EXPECT_EQ(manager->GetProjectPath(), W(dir / "projects" / r.written));
    }
}

TEST_F(DocumentsTest, AnOldExtensionIsOpenedButNeverWritten)
{
    // The folder ends in the old extension too, so a plain text replacement over the whole path
    // would point to a folder that does not exist.
    const fs::path old = WriteProject(dir / "p.vsiproj" / "Old.vsiproj", "Old");
    const std::string oldBytes = ReadFile(old);
    ASSERT_EQ(manager->Open(W(old)), 0);
    // The path passed in still ends in .vsiproj; the manager turns it into .vsmpproj before
    // writing.
    EXPECT_EQ(manager->SaveProject(manager->GetProjectPath(), true), 0);
    // Only the extension changes, never the folder that holds the same text.
    EXPECT_TRUE(fs::exists(dir / "p.vsiproj" / "Old.vsmpproj"));
    EXPECT_EQ(manager->GetProjectPath(), W(dir / "p.vsiproj" / "Old.vsmpproj"));
    // The old file stays on disk with its content unchanged, beside the new one.
    EXPECT_EQ(ReadFile(old), oldBytes);
}

TEST_F(DocumentsTest, TheNewNameOfAnOldProjectFileNeverReplacesAnotherProjectUnasked)
{
    const fs::path old = WriteProject(dir / "q" / "x.vsiproj", "x");
    const fs::path other = WriteProject(dir / "q" / "x.vsmpproj", "Another project");
    const std::string otherBytes = ReadFile(other);
    ASSERT_EQ(manager->Open(W(old)), 0);
    // No does not end the save but leads to the Save As dialog, so both answers must be queued;
    // closing the dialog then gives 2.
    ui.answers.push_back(EAnswer::kNo);
    ui.dialogAnswers.push_back({}); // the Save As dialog is dismissed
    EXPECT_EQ(manager->SaveAsInstrumentName(), 2);
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(ui.questions[0].text, "The project " + W(other) + " already exist.\n\nDo you want to save the project " +
                                        W(old) + " as " + W(other) + "?");
    EXPECT_EQ(ReadFile(other), otherBytes);
    EXPECT_EQ(manager->GetProjectPath(), W(old));

    ui.answers.push_back(EAnswer::kYes);
    // The project still has its old path after the refusal, so the same target comes up and the
    // question is asked a second time.
    EXPECT_EQ(manager->SaveProject(manager->GetProjectPath(), true), 0);
    EXPECT_EQ(ui.questions.size(), 2u);
    EXPECT_NE(ReadFile(other), otherBytes);
    EXPECT_EQ(manager->GetProjectPath(), W(other));
}

TEST_F(DocumentsTest, SaveFollowsTheInstrumentName)
{
    const fs::path a = WriteProject(dir / "projects" / "A.vsmpproj", "A");
    const std::string aBytes = ReadFile(a);
    ASSERT_EQ(manager->Open(W(a)), 0);
    // The new name moves the target from A.vsmpproj to B.vsmpproj in the same folder. Nothing lies
    // there yet, so no question is needed, and A keeps its bytes.
    SetName("B");
    EXPECT_EQ(manager->Save(settings.projectFileDir, true), 0);
    EXPECT_TRUE(fs::exists(dir / "projects" / "B.vsmpproj"));
    EXPECT_EQ(ReadFile(a), aBytes);
    EXPECT_TRUE(ui.questions.empty());
}

// The close question names the file that Yes writes: the project's own file,
// or, when the instrument has another name, the open file that changed and
// the one named after the instrument that Yes writes (a new file beside the
// open one, which keeps its content).
TEST_F(DocumentsTest, TheCloseQuestionNamesTheFileThatYesWrites)
{
    // The file name and the instrument name differ on purpose, so the question has to name two
    // files: the one that is open and the one that Yes writes.
    const fs::path noMedia = WriteProject(dir / "projects" / "NoMedia.vsmpproj", "My Piano");
    const std::string bytes = ReadFile(noMedia);
    ASSERT_EQ(manager->Open(W(noMedia)), 0);
    // A project just opened counts as unmodified and AskToSave would return 1 without asking, so
    // the flag is set by hand.
    P().SetModified(true);
    ui.answers.push_back(EAnswer::kYes);
    EXPECT_EQ(manager->AskToSave(settings.projectFileDir), 0);
    const fs::path written = dir / "projects" / "My Piano.vsmpproj";
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(ui.questions[0].caption, "Save Changes");
    EXPECT_EQ(ui.questions[0].text, "The project " + W(noMedia) +
                                        " has changed.\n\nDo you want to save the changes as " + W(written) +
                                        "?");
    EXPECT_TRUE(fs::exists(written));
    EXPECT_EQ(ReadFile(noMedia), bytes);
    EXPECT_EQ(manager->GetProjectPath(), W(written));

    // Named as its file: the question names that file, which Yes writes.
    P().SetModified(true);
    ui.answers.push_back(EAnswer::kYes);
    EXPECT_EQ(manager->AskToSave(settings.projectFileDir), 0);
    // The first save moved the project to the file named after the instrument, so both names agree
    // now and the shorter question is enough.
    EXPECT_EQ(ui.questions[1].text,
              "The project " + W(written) + " has changed.\n\nDo you want to save the changes?");
    EXPECT_FALSE(P().IsModified());
}

TEST_F(DocumentsTest, SaveOverAnotherProjectAsksFirst)
{
    const fs::path a = WriteProject(dir / "projects" / "A.vsmpproj", "A");
    const fs::path b = WriteProject(dir / "projects" / "B.vsmpproj", "Other B");
    const std::string bBytes = ReadFile(b);
    ASSERT_EQ(manager->Open(W(a)), 0);
    // Renaming to B makes B.vsmpproj the target, a file that holds a different project.
    SetName("B");
    ui.answers.push_back(EAnswer::kNo);
    ui.dialogAnswers.push_back({}); // and the Save As dialog is dismissed
    EXPECT_EQ(manager->Save(settings.projectFileDir, true), 2);
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(ui.questions[0].caption, "Overwrite project");
    EXPECT_EQ(ReadFile(b), bBytes); // the user's other project is untouched

    // The refusal is not remembered: the next Save asks again and needs its own answer.
    ui.answers.push_back(EAnswer::kYes);
    EXPECT_EQ(manager->Save(settings.projectFileDir, true), 0);
    EXPECT_NE(ReadFile(b), bBytes);
}

TEST_F(DocumentsTest, InstrumentNamesNeverEscapeTheFolder)
{
    // The unsaved project goes to apptemp/.unsaved, two levels below the test folder, so taken
    // literally this name would end up at evil.vsmpproj in the test folder. Each pair of dots and
    // each slash becomes one underscore, which gives "____evil".
    SetName("../../evil");
    EXPECT_EQ(manager->SaveAsInstrumentName(), 0);
    EXPECT_TRUE(fs::exists(dir / "apptemp" / ".unsaved" / "____evil.vsmpproj")) << manager->GetProjectPath();
    EXPECT_FALSE(fs::exists(dir / "evil.vsmpproj"));
    EXPECT_FALSE(fs::exists(dir.Path().parent_path() / "evil.vsmpproj"));
    // The rules by example: a slash becomes an underscore, two dots become one, so "...x" turns
    // into "_.x", a single leading dot is dropped, and a name of blanks becomes "Unnamed".
    struct {
        const char* name;
        const char* file;
    } const rows[] = {{"a/b", "a_b"},    {"..", "_"},           {"...x", "_.x"},
                      {"  ", "Unnamed"}, {".hidden", "hidden"}, {"Piano 2", "Piano 2"}};
    for (const auto& r : rows)
        EXPECT_EQ(ProjectNames::SafeFileName(r.name), r.file) << r.name;
}

TEST_F(DocumentsTest, SaveIntoTheTempFolderIsNoProjectFile)
{
    EXPECT_EQ(manager->SaveAsInstrumentName(), 0);
    // In a folder of its own inside the temp folder, where no instrument's
    // name is looked for; the project folder of the settings stays the
    // user's.
    EXPECT_EQ(manager->GetProjectPath(), W(dir / "apptemp" / ".unsaved" / "Instrument.vsmpproj"));
    // The two flags part here: the project is in a file, but a scratch file does not count as the
    // user's project file, so it stays out of the history and closing still asks.
    EXPECT_TRUE(manager->IsSavedToFile());
    EXPECT_FALSE(manager->HasProjectFile());
    EXPECT_TRUE(settings.history.empty());
    EXPECT_EQ(settings.projectFileDir, W(dir / "projects"));

    // Unchanged but only in the temp folder: the question names the file.
    ui.answers.push_back(EAnswer::kCancel);
    // Asked even though nothing was changed since the save, because losing the scratch file would
    // lose the project. Cancel returns 2, which is to stop the close.
    EXPECT_EQ(manager->AskToSave(settings.projectFileDir), 2);
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(ui.questions[0].caption, "Save Project");
    EXPECT_EQ(ui.questions[0].text, "The project Instrument has not been saved yet.\n\nDo you want to save?");
    EXPECT_TRUE(ui.questions[0].withCancel);
}

TEST_F(DocumentsTest, AskToSaveAnswers)
{
    // Unchanged new project: nothing to ask.
    EXPECT_EQ(manager->AskToSave(settings.projectFileDir), 1);
    SetName("Strings");
    // No returns 1, the same as having nothing to ask: the caller may go on. The project stays
    // modified, so the next calls ask again.
    ui.answers.push_back(EAnswer::kNo);
    EXPECT_EQ(manager->AskToSave(settings.projectFileDir), 1);
    EXPECT_EQ(ui.questions.back().text,
              "The project Strings has not been saved yet.\n\nDo you want to save?");
    ui.answers.push_back(EAnswer::kCancel);
    EXPECT_EQ(manager->AskToSave(settings.projectFileDir), 2);
    ui.answers.push_back(EAnswer::kYes);
    // A project without a file needs a place, so Yes goes on to the Save As dialog and its answer
    // must be queued as well.
    ui.dialogAnswers.push_back({W(dir / "projects" / "Strings.vsmpproj")});
    EXPECT_EQ(manager->AskToSave(settings.projectFileDir), 0);
    EXPECT_TRUE(fs::exists(dir / "projects" / "Strings.vsmpproj"));

    SetName("Strings");
    P().SetModified(true);
    ui.answers.push_back(EAnswer::kNo);
    EXPECT_EQ(manager->AskToSave(settings.projectFileDir), 1);
    EXPECT_EQ(ui.questions.back().caption, "Save Changes");
    // Once the project has a file, the question gives its path instead of the instrument name and
    // speaks of changes.
    EXPECT_EQ(ui.questions.back().text, "The project " + manager->GetProjectPath() +
                                            " has changed.\n\nDo you want to save the changes?");
}

TEST_F(DocumentsTest, SaveAsInstrumentNameNeverOverwritesWithoutYes)
{
    const fs::path a = WriteProject(dir / "projects" / "A.vsmpproj", "A");
    const fs::path b = WriteProject(dir / "projects" / "B.vsmpproj", "B");
    const std::string bBytes = ReadFile(b);
    ASSERT_EQ(manager->Open(W(a)), 0);
    SetName("B");
    ui.answers.push_back(EAnswer::kNo);
    // After No the dialog offers another way out: choosing C saves there and returns 0, and B is
    // left as it was.
    ui.dialogAnswers.push_back({W(dir / "projects" / "C.vsmpproj")});
    EXPECT_EQ(manager->SaveAsInstrumentName(), 0);
    // The text joins two facts, that the target exists and that the open project has changed. For
    // an unchanged project only the first is given, as in the test of the old extension above.
    EXPECT_EQ(ui.questions[0].text, "The project " + W(b) + " already exist.\n\nThe project " + W(a) +
                                        " has changed.\n\nDo you want to save the changes as " + W(b) + "?");
    EXPECT_EQ(ReadFile(b), bBytes);
    EXPECT_TRUE(fs::exists(dir / "projects" / "C.vsmpproj"));
}

// The save dialog offers the name with its extension and selects the name
// alone: an extension typed over it comes twice, which nobody means. It is
// saved with one (any letter case), in the folder "Create Project Folder"
// makes of the name without it.
TEST_F(DocumentsTest, AProjectExtensionChosenTwiceIsSavedOnce)
{
    const struct {
        const char* chosen;
        bool createFolder;
        const char* written; // in the folder "projects"
    } rows[] = {
        {"Copy.vsmpproj.vsmpproj", false, "Copy.vsmpproj"},
        {"Copy.VSMPPROJ", false, "Copy.vsmpproj"},
        {"Copy.vsmpproj.VsmpProj", false, "Copy.vsmpproj"},
        {"Copy.vsmpproj.vsmpproj", true, "Copy/Copy.vsmpproj"},
        {"Copy.txt", false, "Copy.txt.vsmpproj"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.chosen);
        // Several rows write the same Copy.vsmpproj; emptying the folder keeps a file of an
        // earlier row from raising the overwrite question, which the check after the loop rules
        // out.
        fs::remove_all(dir / "projects");
        fs::create_directories(dir / "projects");
        ui.dialogAnswers.push_back({W(dir / "projects" / row.chosen), row.createFolder});
        EXPECT_EQ(manager->SaveAsWithDialog(settings.projectFileDir, true), 0);
        EXPECT_EQ(manager->GetProjectPath(), W(dir / "projects" / row.written));
        EXPECT_TRUE(fs::exists(dir / "projects" / row.written));
    }
    EXPECT_TRUE(ui.questions.empty());
}

// A save whose folder cannot be made (a file lies where the folder or one of
// its parents would go): the save's box names the folder and the file in
// the way, nothing is written and the project stays as it was.
TEST_F(DocumentsTest, AFolderASaveCannotMakeIsNamedWithTheReason)
{
    // The reason depends on where the blocking file lies: if it has the folder's own name the text
    // says so, and if it is a parent, as keep.txt is for keep.txt/Copy, the text gives its full
    // path.
    const struct {
        const char* what;
        fs::path folder;  // the folder the save makes
        fs::path blocked; // a file where it or a parent would go
        std::string reason;
        std::function<int()> save;
    } rows[] = {
        {"Save As with a folder of the project's own", dir / "projects" / "Copy", dir / "projects" / "Copy",
         "a file of that name is in the way",
         [&] {
             ui.dialogAnswers.push_back({W(dir / "projects" / "Copy.vsmpproj"), true});
             return manager->SaveAsWithDialog(settings.projectFileDir, true);
         }},
        {"Save As with a folder of its own inside a file", dir / "projects" / "keep.txt" / "Copy",
         dir / "projects" / "keep.txt", (dir / "projects" / "keep.txt").string() + " is a file in the way",
         [&] {
             ui.dialogAnswers.push_back({W(dir / "projects" / "keep.txt" / "Copy.vsmpproj"), true});
             return manager->SaveAsWithDialog(settings.projectFileDir, true);
         }},
        {"a project without a file, into the scratch folder", dir / "apptemp" / ".unsaved",
         dir / "apptemp" / ".unsaved", "a file of that name is in the way",
         [&] { return manager->SaveAsInstrumentName(); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ui.messages.clear();
        WriteFile(row.blocked, "not a folder");
        // Marks the project as modified, which is checked after the failure, and gives the last
        // row the name it saves under.
        SetName("Copy");
        EXPECT_EQ(row.save(), 3);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].caption, "Save project");
        EXPECT_EQ(ui.messages[0].text.utf8_string(), "Unable to save project: the folder " +
                                                         row.folder.string() +
                                                         " cannot be created: " + row.reason + ".");
        // The file in the way belongs to the user, so the save must not remove or replace it to
        // make room.
        EXPECT_EQ(ReadFile(row.blocked), "not a folder");
        EXPECT_FALSE(manager->IsSavedToFile());
        EXPECT_EQ(manager->GetProjectPath(), "Instrument");
        EXPECT_TRUE(P().IsModified());
        // Cleared away for the next row, which needs the projects folder and the scratch folder
        // without this obstacle.
        fs::remove(row.blocked);
    }
}

TEST_F(DocumentsTest, AFailedSaveChangesNothing)
{
    const fs::path a = WriteProject(dir / "projects" / "A.vsmpproj", "A");
    ASSERT_EQ(manager->Open(W(a)), 0);
    const std::string aBytes = ReadFile(a);
    // The same name as the file, so Save targets A.vsmpproj itself and a half-written result would
    // show in its bytes.
    SetName("A");
    WriteFile(dir / "apptemp" / "take.wav", "take"); // a recording an ordinary save would copy
    AddMedia(dir / "apptemp" / "take.wav");
    // The line break in this value is what makes the save fail.
    P().SetInstrumentParam(Project::InstrumentParam::kCategoryOrigin, Project::ParamValue(wxString("x\ny")));
    const wxString title = ui.title;
    const auto history = settings.history.size();
    EXPECT_EQ(manager->Save(settings.projectFileDir, true), 3);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].caption, "Save project");
    EXPECT_TRUE(ui.messages[0].text.StartsWith("Unable to save project: "));
    EXPECT_EQ(ReadFile(a), aBytes);
    EXPECT_EQ(ui.title, title);
    EXPECT_EQ(settings.history.size(), history);
    EXPECT_TRUE(P().IsModified());
    // The recording must not be copied before the save is known to work, or a failed save would
    // leave a Media folder behind and the project pointing into it.
    EXPECT_FALSE(fs::exists(dir / "projects" / "Media"));
    EXPECT_EQ(P().GetMediaFiles()[0]->GetFullName(), W(dir / "apptemp" / "take.wav"));
}

TEST_F(DocumentsTest, SyncsOfAReplacedProjectDoNotReachTheView)
{
    SetName("Before");
    P().SetInstrumentParam(Project::InstrumentParam::kGain, Project::ParamValue::Double(0.5));
    Project::CProject stale(wxString("stale"));
    // Read after the changes above, and no events are pumped from here on, so only the two direct
    // calls can move the count.
    const int before = view.syncs;
    // The manager compares the sender with its current project: a sync from any other is dropped,
    // and the same call for the current one adds exactly one.
    manager->OnSync(&stale, Project::CSyncDescriptor());
    EXPECT_EQ(view.syncs, before);
    manager->OnSync(&P(), Project::CSyncDescriptor());
    EXPECT_EQ(view.syncs, before + 1);
}

} // namespace

namespace {

// The file flags and the title after each step of a session.
TEST_F(DocumentsTest, FlagsAndTitleThroughASession)
{
    const fs::path a = WriteProject(dir / "projects" / "A.vsmpproj", "A");
    // One step with what must hold after it. The title is given without the program's name, which
    // the check adds.
    struct SStep {
        const char* what;
        std::function<int()> run;
        int result;
        bool savedToFile;
        bool hasProjectFile;
        const char* title;
    };
    // The order matters, since each step starts from the state the one before left. A refused
    // extension and a failed save keep the flags and title, while a missing file resets them,
    // because by then the old project has been closed.
    const SStep steps[] = {
        {"open", [&] { return manager->Open(W(a)); }, 0, true, true, "A"},
        {"refused extension", [&] { return manager->Open(W(dir / "x.wav")); }, 4, true, true, "A"},
        {"missing file", [&] { return manager->Open(W(dir / "gone.vsmpproj")); }, 3, false, false,
         "Instrument"},
        {"save into temp", [&] { return manager->SaveAsInstrumentName(); }, 0, true, false, "Instrument"},
        {"new", [&] { return manager->NewProject(1); }, 0, false, false, "Instrument"},
        {"save as",
         [&] {
             ui.dialogAnswers.push_back({W(dir / "projects" / "B.vsmpproj")});
             return manager->SaveAsWithDialog(settings.projectFileDir, true);
         },
         0, true, true, "B"},
        {"failed save",
         [&] {
             P().SetInstrumentParam(Project::InstrumentParam::kCategoryOrigin,
                                    Project::ParamValue(wxString("\n")));
             return manager->SaveProject(W(dir / "projects" / "C.vsmpproj"), true);
         },
         3, true, true, "B"},
        {"new again", [&] { return manager->NewProject(1); }, 0, false, false, "Instrument"},
    };
    for (const SStep& s : steps) {
        // The step runs first; the flags and the title read below are those it leaves behind.
        EXPECT_EQ(s.run(), s.result) << s.what;
        EXPECT_EQ(manager->IsSavedToFile(), s.savedToFile) << s.what;
        EXPECT_EQ(manager->HasProjectFile(), s.hasProjectFile) << s.what;
        EXPECT_EQ(ui.title, wxString(s.title) + " - Vesk Sample Editor") << s.what;
        // Runs what the step has queued, so that no late event of one step falls into the next.
        VeskTest::PumpPendingEvents();
    }
}

} // namespace
