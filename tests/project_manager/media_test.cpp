// The media folder, consolidation and the repairs after opening.
#include "manager_fixture.h"

#include <sys/stat.h>

#include <array>

#include "../project/project_fixture.h"
#include "project/file/project_file.h"
#include "test_mounts.h"

using namespace ManagerTest;

namespace {

class MediaTest : public ManagerTestBase {
protected:
    // Every file of the scratch folder with its bytes, to prove nothing was lost.
    std::map<fs::path, std::string> Snapshot(const fs::path& root)
    {
        std::map<fs::path, std::string> files;
        for (const auto& e : fs::recursive_directory_iterator(root))
            if (e.is_regular_file())
                files[e.path()] = ReadFile(e.path());
        return files;
    }
    // Every file that was there is still there with the same bytes.
    void ExpectNothingLost(const std::map<fs::path, std::string>& before)
    {
        for (const auto& [path, bytes] : before) {
            ASSERT_TRUE(fs::exists(path)) << path;
            EXPECT_EQ(ReadFile(path), bytes) << path;
        }
    }
    wxString MediaPath(int index) { return P().GetMediaFiles()[static_cast<size_t>(index)]->GetFullName(); }
    // The path of a media file as the project file on disk holds it.
    wxString SavedMediaPath(const fs::path& file, size_t index)
    {
        Project::ProjectFileError error;
        const auto reread = Project::LoadProjectFile(W(file), error);
        return reread && index < reread->GetMediaFiles().size()
                   ? reread->GetMediaFiles()[index]->GetFullName()
                   : wxString();
    }
};

TEST_F(MediaTest, ConsolidationCopiesEveryMediaFileBesideTheProject)
{
    WriteFile(dir / "a" / "kick.wav", "kick");
    WriteFile(dir / "b" / "snare.wav", "snare");
    WriteFile(dir / "c" / "d" / "hat.wav", "hat");
    AddMedia(dir / "a" / "kick.wav");
    AddMedia(dir / "b" / "snare.wav");
    AddMedia(dir / "c" / "d" / "hat.wav");
    const auto before = Snapshot(dir.Path());
    SetName("Kit");
    ui.dialogAnswers.push_back({W(dir / "projects" / "Kit.vsmpproj")});
    EXPECT_EQ(manager->Consolidate(), 0);
    EXPECT_EQ(ui.dialogs[0].caption, "Consolidate Project..");
    EXPECT_TRUE(ui.dialogs[0].confirmOverwrite);
    const fs::path media = dir / "projects" / "Media";
    EXPECT_EQ(ReadFile(media / "kick.wav"), "kick");
    EXPECT_EQ(ReadFile(media / "snare.wav"), "snare");
    EXPECT_EQ(ReadFile(media / "hat.wav"), "hat");
    EXPECT_EQ(MediaPath(0), W(media / "kick.wav"));
    EXPECT_TRUE(manager->IsConsolidated());
    EXPECT_TRUE(manager->IsInMediaFolder(W(media / "kick.wav")));
    EXPECT_FALSE(manager->IsInMediaFolder(W(media / "sub" / "kick.wav")));
    ExpectNothingLost(before);
    EXPECT_TRUE(ui.questions.empty());

    // The written file refers to the copies.
    Project::ProjectFileError error;
    auto reread = Project::LoadProjectFile(W(dir / "projects" / "Kit.vsmpproj"), error);
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->GetMediaFiles()[1]->GetFullName(), W(media / "snare.wav"));
}

// The copies are followed by one refresh of everything, not one per file:
// each refresh has every view and every cached stroke go through the whole
// project.
TEST_F(MediaTest, TheCopiesAreFollowedByOneRefreshOfEverything)
{
    class CRefreshes : public Project::IView {
    public:
        void OnSync(Project::CProject*, const Project::CSyncDescriptor& d) override { all += d.IsAllLevel() ? 1 : 0; }
        void OnProjectOpened(Project::CProject*) override {}
        void OnProjectClosed(Project::CProject*) override {}
        int all = 0;
    };
    for (const char* name : {"kick", "snare", "hat", "tom"}) {
        WriteFile(dir / "a" / (std::string(name) + ".wav"), name);
        AddMedia(dir / "a" / (std::string(name) + ".wav"));
    }
    VeskTest::PumpPendingEvents();
    CRefreshes refreshes;
    P().AddView(&refreshes);
    EXPECT_EQ(manager->ConsolidateMedia(W(dir / "projects"), true), 0);
    VeskTest::PumpPendingEvents();
    EXPECT_EQ(refreshes.all, 1);
    EXPECT_EQ(ReadFile(dir / "projects" / "Media" / "tom.wav"), "tom");
    P().RemoveView(&refreshes);
}

TEST_F(MediaTest, AnOrdinarySaveCopiesOnlyRecordings)
{
    WriteFile(dir / "apptemp" / "take1.wav", "take");
    WriteFile(dir / "a" / "kick.wav", "kick");
    AddMedia(dir / "apptemp" / "take1.wav");
    AddMedia(dir / "a" / "kick.wav");
    EXPECT_EQ(Name(), "Instrument"); // a recording names nothing
    ui.dialogAnswers.push_back({W(dir / "projects" / "Rec.vsmpproj")});
    EXPECT_EQ(manager->Save(settings.projectFileDir, true), 0);
    EXPECT_EQ(ReadFile(dir / "projects" / "Media" / "take1.wav"), "take");
    EXPECT_FALSE(fs::exists(dir / "projects" / "Media" / "kick.wav"));
    EXPECT_EQ(MediaPath(1), W(dir / "a" / "kick.wav"));
    EXPECT_FALSE(manager->IsConsolidated());
}

TEST_F(MediaTest, ExistingTargetsAreComparedByContent)
{
    const fs::path media = dir / "projects" / "Media";
    WriteFile(dir / "a" / "same.wav", "1234");
    WriteFile(media / "same.wav", "1234");
    WriteFile(dir / "a" / "size.wav", "abcd");
    WriteFile(media / "size.wav", "wxyz"); // same size, other content: the user's own file
    WriteFile(dir / "a" / "long.wav", "long source");
    WriteFile(media / "long.wav", "x");
    AddMedia(dir / "a" / "same.wav");
    AddMedia(dir / "a" / "size.wav");
    AddMedia(dir / "a" / "long.wav");
    const auto before = Snapshot(dir.Path());

    // No keeps the other recordings there (other projects of the folder
    // may use them); the box names the files not copied.
    ui.answers = {EAnswer::kNo, EAnswer::kNo};
    EXPECT_EQ(manager->ConsolidateMedia(W(dir / "projects"), true), CProjectManager::kMediaKept);
    ASSERT_EQ(ui.questions.size(), 2u);
    EXPECT_EQ(ui.questions[0].caption, "Overwrite file");
    EXPECT_EQ(ui.questions[0].text, "The media file " + W(media / "size.wav") +
                                        " already exist.\n\nIt is another recording than " +
                                        W(dir / "a" / "size.wav") + ", and other projects in the folder " +
                                        W(dir / "projects") + " may use it.\n\nDo you want to overwrite?");
    EXPECT_EQ(MediaPath(0), W(media / "same.wav"));
    EXPECT_EQ(MediaPath(1), W(dir / "a" / "size.wav"));
    EXPECT_EQ(MediaPath(2), W(dir / "a" / "long.wav"));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].caption, "Media not copied");
    EXPECT_EQ(ui.messages[0].text, "These media files were not copied into the folder " + W(media) +
                                       ", as the files of their names there are other recordings, which were "
                                       "kept:\n\nIn " +
                                       W(dir / "a") +
                                       ":\nsize.wav\nlong.wav\n\nThe project still uses the files where they "
                                       "are.");
    EXPECT_EQ(ui.messages[0].icon, EMessageIcon::kInformation);
    ExpectNothingLost(before);

    ui.answers = {EAnswer::kYes, EAnswer::kYes};
    EXPECT_EQ(manager->ConsolidateMedia(W(dir / "projects"), true), 0);
    EXPECT_EQ(ReadFile(media / "size.wav"), "abcd");
    EXPECT_EQ(ReadFile(media / "long.wav"), "long source");
    EXPECT_EQ(MediaPath(1), W(media / "size.wav"));
    // A media file in place is neither copied nor asked about.
    ui.questions.clear();
    EXPECT_EQ(manager->ConsolidateMedia(W(dir / "projects"), true), 0);
    EXPECT_TRUE(ui.questions.empty());
}

// The box of a consolidation that kept files of the user's (another
// recording of their name in the media folder, kept by No) is a notice;
// beside a file missing or a copy that failed (a link where the copy
// goes) it is an error.
TEST_F(MediaTest, TheBoxOfFilesKeptIsANoticeUnlessAFileIsMissingOrACopyFailed)
{
    struct {
        const char* what;
        const char* also; // the second media file: missing, or its copy fails
        int result;
        EMessageIcon icon;
    } const rows[] = {
        {"kept only", nullptr, CProjectManager::kDone, EMessageIcon::kInformation},
        {"and a file missing", "gone", CProjectManager::kDone, EMessageIcon::kError},
        {"and a copy that failed", "linked", CProjectManager::kFailed, EMessageIcon::kError},
    };
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const fs::path folder = dir / ("p" + std::to_string(++n));
        WriteFile(dir / "a" / "size.wav", "abcd");
        WriteFile(folder / "Media" / "size.wav", "wxyz");
        manager->NewProject(1);
        AddMedia(dir / "a" / "size.wav");
        if (row.also) {
            if (std::string(row.also) == "linked") {
                WriteFile(dir / "a" / "hat.wav", "hat");
                fs::create_symlink(dir / "nowhere", folder / "Media" / "hat.wav");
                AddMedia(dir / "a" / "hat.wav");
            } else {
                AddMedia(dir / "gone" / "hat.wav");
            }
        }
        SetName("Kit");
        ui.messages.clear();
        ui.answers = {EAnswer::kNo};
        ui.dialogAnswers.push_back({W(folder / "Kit.vsmpproj")});
        EXPECT_EQ(manager->Consolidate(), row.result);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].caption, "Media not copied");
        EXPECT_TRUE(ui.messages[0].text.Contains("another recording, which was kept")) << ui.messages[0].text;
        EXPECT_EQ(ui.messages[0].icon, row.icon);
        EXPECT_EQ(ReadFile(folder / "Media" / "size.wav"), "wxyz");
    }
}

TEST_F(MediaTest, CopiesHaveOrdinaryPermissionsAndAnOverwriteFollowsALink)
{
    const fs::path media = dir / "projects" / "Media";
    WriteFile(dir / "a" / "kick.wav", "kick");
    WriteFile(dir / "a" / "snare.wav", "new snare");
    WriteFile(dir / "elsewhere" / "snare.wav", "old snare");
    fs::create_directories(media);
    fs::create_symlink(dir / "elsewhere" / "snare.wav", media / "snare.wav");
    AddMedia(dir / "a" / "kick.wav");
    AddMedia(dir / "a" / "snare.wav");

    const mode_t old = ::umask(022);
    ui.answers = {EAnswer::kYes};
    EXPECT_EQ(manager->ConsolidateMedia(W(dir / "projects"), true), 0);
    ::umask(old);
    EXPECT_EQ(fs::status(media / "kick.wav").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);
    // The link stays and the file it names gets the new bytes.
    EXPECT_TRUE(fs::is_symlink(media / "snare.wav"));
    EXPECT_EQ(ReadFile(dir / "elsewhere" / "snare.wav"), "new snare");
    EXPECT_EQ(MediaPath(1), W(media / "snare.wav"));
}

TEST_F(MediaTest, TwoMediaFilesOfOneNameGetTwoCopies)
{
    // Different bytes, and the same bytes: two media files never share a name.
    for (const char* second : {"second", "first"}) {
        manager->NewProject(1);
        fs::remove_all(dir / "projects" / "Media");
        WriteFile(dir / "a" / "loop.wav", "first");
        WriteFile(dir / "b" / "loop.wav", second);
        AddMedia(dir / "a" / "loop.wav");
        AddMedia(dir / "b" / "loop.wav");
        const auto before = Snapshot(dir.Path());
        EXPECT_EQ(manager->ConsolidateMedia(W(dir / "projects"), true), 0);
        const fs::path media = dir / "projects" / "Media";
        EXPECT_EQ(MediaPath(0), W(media / "loop.wav")) << second;
        EXPECT_EQ(MediaPath(1), W(media / "loop 2.wav")) << second;
        EXPECT_EQ(ReadFile(media / "loop.wav"), "first");
        EXPECT_EQ(ReadFile(media / "loop 2.wav"), second);
        EXPECT_TRUE(ui.questions.empty());
        ExpectNothingLost(before);
        // A second consolidation leaves both where they are.
        EXPECT_EQ(manager->ConsolidateMedia(W(dir / "projects"), true), 0);
        EXPECT_EQ(MediaPath(1), W(media / "loop 2.wav")) << second;
    }
}

TEST_F(MediaTest, AMissingSourceIsSkipped)
{
    AddMedia(dir / "a" / "gone.wav");
    EXPECT_EQ(manager->ConsolidateMedia(W(dir / "projects"), true), 2);
    EXPECT_EQ(MediaPath(0), W(dir / "a" / "gone.wav"));
}

// A consolidation that finds media files missing goes on with the others
// and says, in the save's one box, which files stay where they were and how
// to find them; the project is not consolidated until they are found.
TEST_F(MediaTest, AConsolidationSaysWhichFilesAreMissing)
{
    WriteFile(dir / "a" / "kick.wav", "kick");
    AddMedia(dir / "a" / "kick.wav");
    AddMedia(dir / "gone" / "snare.wav");
    AddMedia(dir / "gone" / "hat.wav");
    SetName("Kit");
    const fs::path media = dir / "projects" / "Media";
    ui.dialogAnswers.push_back({W(dir / "projects" / "Kit.vsmpproj")});
    EXPECT_EQ(manager->Consolidate(), 0);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].caption, "Media not copied");
    EXPECT_EQ(ui.messages[0].text,
              "These media files are missing, so they were not copied into the folder " + W(media) +
                  ":\n\nIn " + W(dir / "gone") + ":\nsnare.wav\nhat.wav" +
                  "\n\nThe project still refers to them where they were: locate them (\"Locate Missing "
                  "File...\" in the sample's menu), then consolidate the project again.");
    // The files that are there were copied; the saved file refers to the
    // missing ones where they were.
    EXPECT_EQ(MediaPath(0), W(media / "kick.wav"));
    EXPECT_EQ(MediaPath(1), W(dir / "gone" / "snare.wav"));
    EXPECT_FALSE(manager->IsConsolidated());
    EXPECT_FALSE(P().IsModified());
    EXPECT_EQ(SavedMediaPath(dir / "projects" / "Kit.vsmpproj", 2), W(dir / "gone" / "hat.wav"));

    // One found again: the other is named alone.
    WriteFile(dir / "gone" / "snare.wav", "snare");
    EXPECT_EQ(manager->Consolidate(), 0);
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[1].text,
              "The media file " + W(dir / "gone" / "hat.wav") +
                  " is missing, so it was not copied into the folder " + W(media) +
                  ".\n\nThe project still refers to it where it was: locate it (\"Locate "
                  "Missing File...\" in the sample's menu), then consolidate the project "
                  "again.");
    EXPECT_FALSE(manager->IsConsolidated());

    // All found: consolidated, nothing to say.
    WriteFile(dir / "gone" / "hat.wav", "hat");
    EXPECT_EQ(manager->Consolidate(), 0);
    EXPECT_EQ(ui.messages.size(), 2u);
    EXPECT_TRUE(manager->IsConsolidated());
    EXPECT_EQ(ReadFile(media / "hat.wav"), "hat");
}

// Missing files share the save's one box with the files a copy failed for,
// and with the failure of the save itself.
TEST_F(MediaTest, MissingFilesAreToldInTheOneBoxOfTheSave)
{
    struct {
        const char* what;
        const char* projectFolder; // where the save goes ("Media" is made a file when not empty)
        bool mediaBlocked;
        int result;
        const char* caption;
        std::vector<const char*> texts;
    } const rows[] = {
        {"a copy fails too",
         "p1",
         true,
         CProjectManager::kFailed,
         "Media not copied",
         {"Unable to copy the media file ", "The media file ", " is missing"}},
        {"the save fails",
         "locked/p2",
         false,
         CProjectManager::kFailed,
         "Save project",
         {"Unable to save project: ", "The media file ", " is missing"}},
    };
    WriteFile(dir / "locked", "a file where the folder should be");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ui.messages.clear();
        manager->NewProject(1);
        const fs::path folder = dir / row.projectFolder;
        if (row.mediaBlocked)
            WriteFile(folder / "Media", "not a folder");
        WriteFile(dir / "a" / "kick.wav", "kick");
        AddMedia(dir / "a" / "kick.wav");
        AddMedia(dir / "gone" / "snare.wav");
        SetName("Kit");
        ui.dialogAnswers.push_back({W(folder / "Kit.vsmpproj")});
        EXPECT_EQ(manager->Consolidate(), row.result);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].caption, row.caption);
        for (const char* part : row.texts)
            EXPECT_TRUE(ui.messages[0].text.Contains(part)) << ui.messages[0].text;
        EXPECT_TRUE(ui.messages[0].text.Contains(W(dir / "gone" / "snare.wav"))) << ui.messages[0].text;
        EXPECT_TRUE(P().IsModified());
    }
}

// A copy that fails (here: "Media" is a file, so the folder cannot be made;
// a full disk does the same) reaches the user with the file's name; the
// project, and the file written, keep the media where they are; the save
// reports its failure and leaves the project changed.
TEST_F(MediaTest, ACopyThatFailsIsReportedAndTheMediaStayWhereTheyAre)
{
    WriteFile(dir / "projects" / "Media", "not a folder");
    WriteFile(dir / "a" / "kick.wav", "kick");
    WriteFile(dir / "apptemp" / "take1.wav", "take");
    AddMedia(dir / "a" / "kick.wav");
    AddMedia(dir / "apptemp" / "take1.wav");
    SetName("Kit");
    const auto before = Snapshot(dir.Path());
    ui.dialogAnswers.push_back({W(dir / "projects" / "Kit.vsmpproj")});
    EXPECT_EQ(manager->Consolidate(), CProjectManager::kFailed);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].caption, "Media not copied");
    EXPECT_EQ(ui.messages[0].icon, EMessageIcon::kError);
    // The folder and why it cannot be made, said once for both files.
    const wxString recordings = "\n\nRecordings stay in the program's temporary folder only until the program "
                                "ends: save the project where there is room for them.";
    const wxString media = W(dir / "projects" / "Media");
    EXPECT_EQ(ui.messages[0].text, "Unable to copy these media files into the folder " + media +
                                       ": the folder cannot be created: a file of that name is in the way.\n\nIn " +
                                       W(dir / "a") + ":\nkick.wav\n\nIn " + W(dir / "apptemp") +
                                       ":\ntake1.wav\n\nThe project still uses the files where they are." +
                                       recordings);
    EXPECT_EQ(MediaPath(0), W(dir / "a" / "kick.wav"));
    EXPECT_EQ(MediaPath(1), W(dir / "apptemp" / "take1.wav"));
    EXPECT_FALSE(manager->IsConsolidated());
    EXPECT_TRUE(P().IsModified());
    Project::ProjectFileError error;
    auto reread = Project::LoadProjectFile(W(dir / "projects" / "Kit.vsmpproj"), error);
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->GetMediaFiles()[0]->GetFullName(), W(dir / "a" / "kick.wav"));
    ExpectNothingLost(before);

    // One file that cannot be copied on an ordinary save: named alone.
    ui.messages.clear();
    EXPECT_EQ(manager->ConsolidateMedia(W(dir / "projects"), false), CProjectManager::kMediaNotCopied);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Unable to copy the media file " + W(dir / "apptemp" / "take1.wav") +
                                       " into the folder " + media +
                                       ": the folder cannot be created: a file of that name is in the way.\n\n"
                                       "The project still uses the file where it is." +
                                       recordings);
    EXPECT_EQ(ui.messages[0].icon, EMessageIcon::kError);

    // A file in the way of a folder above it is named.
    WriteFile(dir / "stick", "a file where a folder should be");
    ui.messages.clear();
    EXPECT_EQ(manager->ConsolidateMedia(W(dir / "stick" / "projects"), false), CProjectManager::kMediaNotCopied);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Unable to copy the media file " + W(dir / "apptemp" / "take1.wav") +
                                       " into the folder " + W(dir / "stick" / "projects" / "Media") +
                                       ": the folder cannot be created: " + W(dir / "stick") +
                                       " is a file in the way.\n\nThe project still uses the file where it is." +
                                       recordings);
}

// Copies that fail on a disk each say why, in the system's words: on a
// full disk, the one reason once for all the files; on a USB stick (exFAT)
// a name the stick does not take and a file larger than its room, each
// file with its own reason. The files that could be copied are.
TEST_F(MediaTest, ACopyThatFailsSaysTheSystemsReasonForEachFile)
{
    const std::string kilobytes(200 * 1024, 'k');
    const VeskTest::CSmallDisk disk(dir / "small", "64k");
    if (!disk.IsMounted())
        GTEST_SKIP() << disk.WhyNot();
    WriteFile(dir / "a" / "kick.wav", kilobytes);
    WriteFile(dir / "a" / "snare.wav", kilobytes);
    AddMedia(dir / "a" / "kick.wav");
    AddMedia(dir / "a" / "snare.wav");
    EXPECT_EQ(manager->ConsolidateMedia(W(disk.Path()), true), CProjectManager::kMediaNotCopied);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].caption, "Media not copied");
    EXPECT_EQ(ui.messages[0].icon, EMessageIcon::kError);
    EXPECT_EQ(ui.messages[0].text, "Unable to copy these media files into the folder " +
                                       W(disk.Path() / "Media") + ": No space left on device.\n\nIn " +
                                       W(dir / "a") +
                                       ":\nkick.wav\nsnare.wav\n\nThe project still uses the files where they "
                                       "are.");
    EXPECT_TRUE(fs::is_empty(disk.Path() / "Media"));
    EXPECT_EQ(MediaPath(0), W(dir / "a" / "kick.wav"));

    const VeskTest::CExfatStick stick(dir / "stick");
    if (!stick.IsMounted())
        GTEST_SKIP() << stick.WhyNot();
    WriteFile(dir / "b" / "Take?.wav", "take");
    WriteFile(dir / "b" / "Long.wav", std::string(20 << 20, 'l'));
    WriteFile(dir / "b" / "hat.wav", "hat");
    manager->NewProject(1);
    AddMedia(dir / "b" / "Take?.wav");
    AddMedia(dir / "b" / "Long.wav");
    AddMedia(dir / "b" / "hat.wav");
    ui.messages.clear();
    EXPECT_EQ(manager->ConsolidateMedia(W(stick.Path()), true), CProjectManager::kMediaNotCopied);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Unable to copy these media files into the folder " +
                                       W(stick.Path() / "Media") + ":\n\nIn " + W(dir / "b") +
                                       ":\nTake?.wav: No such file or directory\nLong.wav: No space left on "
                                       "device\n\nThe project still uses the files where they are.");
    EXPECT_EQ(MediaPath(0), W(dir / "b" / "Take?.wav"));
    EXPECT_EQ(MediaPath(1), W(dir / "b" / "Long.wav"));
    EXPECT_EQ(MediaPath(2), W(stick.Path() / "Media" / "hat.wav"));
    EXPECT_EQ(ReadFile(stick.Path() / "Media" / "hat.wav"), "hat");
}

// A save that fails whose media could not be copied either (the folder
// cannot be written) says both in one box.
TEST_F(MediaTest, ASaveThatFailsWithMediaNotCopiedSaysBothInOneBox)
{
    WriteFile(dir / "locked", "a file where the folder should be");
    WriteFile(dir / "apptemp" / "take1.wav", "take");
    AddMedia(dir / "apptemp" / "take1.wav");
    SetName("Kit");
    ui.dialogAnswers.push_back({W(dir / "locked" / "Kit.vsmpproj")});
    EXPECT_EQ(manager->SaveAsWithDialog(settings.projectFileDir, true), CProjectManager::kFailed);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].caption, "Save project");
    EXPECT_EQ(ui.messages[0].icon, EMessageIcon::kError);
    const wxString& text = ui.messages[0].text;
    EXPECT_TRUE(text.StartsWith("Unable to save project: ")) << text;
    EXPECT_TRUE(text.Contains("Unable to copy the media file " + W(dir / "apptemp" / "take1.wav"))) << text;
    EXPECT_TRUE(text.Contains("temporary folder")) << text;
    EXPECT_EQ(MediaPath(0), W(dir / "apptemp" / "take1.wav"));
    EXPECT_TRUE(P().IsModified());
}

class RepairTest : public MediaTest {
protected:
    // Saves a project with media files at the paths and opens it again.
    int SaveAndOpen(const std::vector<fs::path>& media, const fs::path& file)
    {
        Project::CProject p(W(file));
        int key = 60;
        for (const auto& m : media) {
            auto* f = ProjectTest::AddMedia(p, W(m).wc_str());
            ProjectTest::AddZone(p, key++, 1, f->GetId());
        }
        fs::create_directories(file.parent_path());
        EXPECT_EQ(Project::SaveProjectFile(p, W(file)), Project::ProjectFileError::kSuccess);
        return manager->Open(W(file));
    }
};

TEST_F(RepairTest, MissingFilesAreLookedForBesideTheLastChoice)
{
    WriteFile(dir / "moved" / "one.wav", "1");
    WriteFile(dir / "moved" / "two.wav", "2");
    ui.dialogAnswers.push_back({W(dir / "moved" / "one.wav")});
    EXPECT_EQ(
        SaveAndOpen({dir / "old" / "one.wav", dir / "old" / "two.wav"}, dir / "projects" / "M.vsmpproj"), 0);
    ASSERT_EQ(ui.dialogs.size(), 1u);
    EXPECT_EQ(ui.dialogs[0].caption, "Cannot find file one.wav, please select it..");
    EXPECT_EQ(ui.dialogs[0].folder, W(dir / "old"));
    EXPECT_EQ(ui.dialogs[0].fileName, "one.wav");
    EXPECT_TRUE(ui.dialogs[0].mustExist);
    EXPECT_EQ(MediaPath(0), W(dir / "moved" / "one.wav"));
    EXPECT_EQ(MediaPath(1), W(dir / "moved" / "two.wav"));
    EXPECT_TRUE(ui.messages.empty());
}

// A Cancel ends the search and removes nothing: the samples of the files
// still missing stay, and the project has not changed.
TEST_F(RepairTest, ACancelKeepsEveryMissingFileWithItsSamples)
{
    WriteFile(dir / "here.wav", "h");
    ui.dialogAnswers.push_back({}); // cancel at the first question
    EXPECT_EQ(
        SaveAndOpen({dir / "x" / "a.wav", dir.Path() / "here.wav", dir / "x" / "b.wav", dir / "x" / "c.wav"},
                    dir / "projects" / "R.vsmpproj"),
        0);
    EXPECT_EQ(ui.dialogs.size(), 1u);
    ASSERT_EQ(P().GetMediaCount(), 4);
    EXPECT_EQ(MediaPath(0), W(dir / "x" / "a.wav"));
    EXPECT_EQ(P().GetStrokeCount(), 4);
    EXPECT_TRUE(ui.messages.empty());
    const auto missing = manager->GetMissingMedia();
    ASSERT_EQ(missing.size(), 3u);
    EXPECT_EQ(missing[2]->GetFullName(), W(dir / "x" / "c.wav"));
}

// Whatever the open found missing is written back as it was read: a save
// of the project writes the same bytes, every modification date as it was
// read although the save falls in a later second, and the open leaves the
// project unchanged. A project whose media are there reopens the same way.
TEST_F(RepairTest, AProjectSavedWithMissingMediaWritesTheirSettingsBackUnchanged)
{
    using namespace Project;
    struct {
        const char* name;
        bool mediaGone;
    } const rows[] = {{"media missing", true}, {"media present", false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        ProjectTest::SClockGuard clock(1'600'000'000'000);
        const fs::path file = dir / "projects" / "Keys.vsmpproj";
        {
            CProject p(W(file));
            p.SetInstrumentParam(InstrumentParam::kName, ParamValue(wxString("Keys")));
            int key = 48;
            for (const char* name : {"c3.wav", "e3.wav", "g3.wav"}) {
                auto* media = ProjectTest::AddMedia(p, W(dir / "Media" / name).wc_str());
                CZone* zone = ProjectTest::AddZone(p, key, 2, media->GetId(), key - 2, key + 1);
                key += 4;
                for (int i = 0; i < zone->GetStrokeCount(); ++i) {
                    CStroke* stroke = zone->GetStrokeAt(i);
                    const std::pair<int, double> values[] = {{StrokeParam::kBegin, 10 + i},
                                                             {StrokeParam::kStart, 500.5},
                                                             {StrokeParam::kStartSecondary, 2000},
                                                             {StrokeParam::kLoopStart, 30000 + key},
                                                             {StrokeParam::kLoopLengthLong, 12345.25},
                                                             {StrokeParam::kStop, 90000},
                                                             {StrokeParam::kEnd, 123456},
                                                             {StrokeParam::kGain, 0.7071},
                                                             {StrokeParam::kDetune, -13},
                                                             {StrokeParam::kVelocityMin, 20 * i}};
                    for (const auto& [id, value] : values)
                        stroke->StoreParam(id, ParamValue::Double(value));
                    stroke->StoreParam(StrokeParam::kLoopEnabled, ParamValue::Bool(true));
                }
            }
            fs::create_directories(file.parent_path());
            ASSERT_EQ(SaveProjectFile(p, W(file)), ProjectFileError::kSuccess);
        }
        // The file as the program writes it while its media are there.
        for (const char* name : {"c3.wav", "e3.wav", "g3.wav"})
            WriteFile(dir / "Media" / name, name);
        ASSERT_EQ(manager->Open(W(file)), 0);
        P().SetModified(true);
        ASSERT_EQ(manager->Save(settings.projectFileDir, true), 0);
        const std::string bytes = ReadFile(file);

        clock.Set(1'700'000'000'000);
        if (r.mediaGone) {
            fs::remove_all(dir / "Media");
            ui.dialogAnswers.push_back({}); // the "Media" folder went: Cancel
        }
        ASSERT_EQ(manager->Open(W(file)), 0);
        EXPECT_FALSE(P().IsModified());
        EXPECT_EQ(P().GetStrokeCount(), 6);
        EXPECT_EQ(manager->GetMissingMedia().size(), r.mediaGone ? 3u : 0u);
        EXPECT_EQ(manager->Save(settings.projectFileDir, true), 0);
        EXPECT_EQ(manager->GetProjectPath(), W(file));
        EXPECT_EQ(ReadFile(file), bytes);
        EXPECT_TRUE(ui.messages.empty());
        EXPECT_FALSE(fs::exists(dir / "projects" / "Media"));
        EXPECT_TRUE(ui.dialogAnswers.empty());
    }
}

// The sample's menu asks for one missing file; the others missing from the
// same folder are found beside the one chosen. The search costs nothing
// when cancelled or when the file is there.
TEST_F(RepairTest, LocateAsksForOneFileAndFindsTheOthersBesideIt)
{
    ui.dialogAnswers.push_back({});
    ASSERT_EQ(SaveAndOpen({dir / "old" / "one.wav", dir / "old" / "two.wav", dir / "else" / "three.wav"},
                          dir / "projects" / "L.vsmpproj"),
              0);
    const int second = P().GetMediaFiles()[1]->GetId();
    ui.dialogAnswers.push_back({});
    EXPECT_FALSE(manager->LocateMedia(second));
    EXPECT_EQ(manager->GetMissingMedia().size(), 3u);

    WriteFile(dir / "moved" / "one.wav", "1");
    WriteFile(dir / "moved" / "two.wav", "2");
    ui.dialogAnswers.push_back({W(dir / "moved" / "two.wav")});
    EXPECT_TRUE(manager->LocateMedia(second));
    ASSERT_EQ(ui.dialogs.size(), 3u);
    EXPECT_EQ(ui.dialogs[2].caption, "Cannot find file two.wav, please select it..");
    EXPECT_EQ(ui.dialogs[2].folder, W(dir / "old"));
    EXPECT_EQ(MediaPath(0), W(dir / "moved" / "one.wav"));
    EXPECT_EQ(MediaPath(1), W(dir / "moved" / "two.wav"));
    EXPECT_EQ(MediaPath(2), W(dir / "else" / "three.wav"));
    EXPECT_TRUE(P().GetMediaFiles()[0]->IsModified());
    ASSERT_EQ(manager->GetMissingMedia().size(), 1u);
    EXPECT_FALSE(manager->LocateMedia(second)); // found: no dialog
    EXPECT_EQ(ui.dialogs.size(), 3u);
}

// Removing the samples of missing files is a command of its own, which says
// how many went.
TEST_F(RepairTest, RemovingTheMissingFilesIsTheUsersChoice)
{
    struct {
        int missing;
        const char* text;
    } const rows[] = {{1, "The 1 missing file was removed from project."},
                      {3, "The 3 missing files were removed from project."}};
    for (const auto& r : rows) {
        WriteFile(dir / "here.wav", "h");
        std::vector<fs::path> media = {dir.Path() / "here.wav"};
        for (int i = 0; i < r.missing; ++i)
            media.push_back(dir / "gone" / (std::to_string(i) + ".wav"));
        ui.dialogAnswers.push_back({});
        ui.messages.clear();
        ASSERT_EQ(SaveAndOpen(media, dir / "projects" / "G.vsmpproj"), 0);
        EXPECT_EQ(manager->RemoveMissingMedia(), r.missing);
        ASSERT_EQ(P().GetMediaCount(), 1);
        EXPECT_EQ(MediaPath(0), W(dir.Path() / "here.wav"));
        EXPECT_EQ(P().GetStrokeCount(), 1);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].caption, "Missing files removed");
        EXPECT_EQ(ui.messages[0].text, r.text);
        EXPECT_EQ(ui.messages[0].icon, EMessageIcon::kInformation);
        EXPECT_EQ(manager->RemoveMissingMedia(), 0);
        EXPECT_EQ(ui.messages.size(), 1u);
    }
}

// A damaged project file whose samples name audio files it does not hold
// (a sample on D4 names file 9, two on E4, one beside a good one, name file
// 7; the file holds files 1 and 2 only), with or without a sample that
// names no file (a take that never received audio, on F#9): the open
// removes those samples and says once how many and from which keys; every
// other sample stays, and the project differs from its file.
TEST_F(RepairTest, SamplesWithoutAnAudioFileAreRemovedAndToldByKey)
{
    struct {
        bool nameless;
        const char* text;
    } const rows[] = {
        {false, "The project held 3 samples naming an audio file that the project file does not hold (the file "
                "is damaged). They were removed from the keys D4 and E4; every other sample is as it was.\n\n"
                "Save the project to keep it this way."},
        {true, "The project held 1 sample without an audio file, left by a recording that never received "
               "audio, and 3 samples naming an audio file that the project file does not hold (the file is "
               "damaged). They were removed from the keys D4, E4 and F#9; every other sample is as it was."
               "\n\nSave the project to keep it this way."},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.nameless);
        WriteFile(dir / "a.wav", "a");
        WriteFile(dir / "b.wav", "b");
        const fs::path file = dir / "projects" / "Damaged.vsmpproj";
        {
            Project::CProject p(W(file));
            auto* a = ProjectTest::AddMedia(p, W(dir / "a.wav").wc_str());
            auto* b = ProjectTest::AddMedia(p, W(dir / "b.wav").wc_str());
            ASSERT_EQ(a->GetId(), 1);
            ASSERT_EQ(b->GetId(), 2);
            ProjectTest::AddZone(p, 60, 1, 1);
            ProjectTest::AddZone(p, 62, 1, 9);
            Project::CZone* e4 = ProjectTest::AddZone(p, 64, 3, 7);
            e4->GetStrokeAt(1)->StoreParam(Project::StrokeParam::kFileID, Project::ParamValue::Int32(2));
            if (r.nameless)
                ProjectTest::AddZone(p, 126, 1, ProjectTest::AddMedia(p, L"")->GetId());
            fs::create_directories(file.parent_path());
            ASSERT_EQ(Project::SaveProjectFile(p, W(file)), Project::ProjectFileError::kSuccess);
        }
        ui.messages.clear();
        ASSERT_EQ(manager->Open(W(file)), 0);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].caption, "Project repaired");
        EXPECT_EQ(ui.messages[0].text, r.text);
        EXPECT_EQ(ui.messages[0].icon, EMessageIcon::kInformation);
        EXPECT_TRUE(ui.dialogs.empty());
        EXPECT_EQ(P().GetStrokeCount(), 2);
        EXPECT_EQ(P().GetZoneCount(), 2);
        EXPECT_EQ(P().GetZoneByRootKey(62), nullptr);
        ASSERT_NE(P().GetZoneByRootKey(64), nullptr);
        EXPECT_EQ(P().GetZoneByRootKey(64)->GetStrokeAt(0)->GetParam(Project::StrokeParam::kFileID).AsInt(), 2);
        EXPECT_EQ(P().GetMediaCount(), 2);
        EXPECT_TRUE(P().IsModified());
    }
}

// begin, start, start2, loopStart, loopLength (the long loop's), stop, end,
// looped, the short loop's switch and length
struct SPointers {
    double v[7];
    bool looped;
    bool shortLoop = false;
    double shortLength = 0;
};

// A WAV file of 16-bit mono silence, so many frames at that rate.
void WriteWav(const fs::path& path, int rate, int frames)
{
    std::string bytes;
    auto put = [&bytes](uint32_t v, int size) {
        for (int i = 0; i < size; ++i)
            bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    const uint32_t data = 2 * static_cast<uint32_t>(frames);
    bytes += "RIFF";
    put(36 + data, 4);
    bytes += "WAVEfmt ";
    put(16, 4);
    put(1, 2); // PCM
    put(1, 2); // mono
    put(static_cast<uint32_t>(rate), 4);
    put(2 * static_cast<uint32_t>(rate), 4);
    put(2, 2);
    put(16, 2);
    bytes += "data";
    put(data, 4);
    bytes += std::string(data, '\0');
    WriteFile(path, bytes);
}

class PointerTest : public MediaTest {
protected:
    // The parameters of SPointers::v, in order.
    static constexpr int kPointerIds[7] = {Project::StrokeParam::kBegin,          Project::StrokeParam::kStart,
                                           Project::StrokeParam::kStartSecondary, Project::StrokeParam::kLoopStart,
                                           Project::StrokeParam::kLoopLengthLong, Project::StrokeParam::kStop,
                                           Project::StrokeParam::kEnd};
    // The strokes over a file of that rate (as the project records it).
    void Open(const std::vector<SPointers>& strokes, const char* name = "P.vsmpproj", int rate = 44100)
    {
        std::vector<std::pair<size_t, SPointers>> over;
        for (const SPointers& s : strokes)
            over.emplace_back(0, s);
        OpenOver({{"s.wav", rate}}, over, name);
    }
    // The strokes, on keys from 60 up, each over the file (a name in the
    // scratch folder, with the rate the project records) of its index; a
    // file not there yet is made of one byte. An empty name is a media file
    // that names no file, as a recording that never received audio leaves.
    void OpenOver(const std::vector<std::pair<std::string, int>>& files,
                  const std::vector<std::pair<size_t, SPointers>>& strokes, const char* name = "P.vsmpproj")
    {
        using namespace Project;
        const fs::path file = dir / "projects" / name;
        CProject p(W(file));
        std::vector<int> ids;
        for (const auto& [fileName, rate] : files) {
            if (!fileName.empty() && !fs::exists(dir / fileName))
                WriteFile(dir / fileName, "s");
            auto* f = ProjectTest::AddMedia(p, fileName.empty() ? L"" : W(dir.Path() / fileName).wc_str());
            f->SetParam(AudioFileParam::kSampleRate, ParamValue::Int32(rate));
            ids.push_back(f->GetId());
        }
        int key = 60;
        for (const auto& [index, s] : strokes) {
            CZone* z = ProjectTest::AddZone(p, key++, 1, ids.at(index));
            CStroke* st = z->GetStrokeAt(0);
            st->SetParam(StrokeParam::kEnd, ParamValue::Double(1e9), p.GetSecondaryStartDistance(*st));
            st->SetParam(StrokeParam::kStop, ParamValue::Double(1e9), p.GetSecondaryStartDistance(*st));
            for (int i = 6; i >= 0; --i)
                st->StoreParam(kPointerIds[i], ParamValue::Double(s.v[i]));
            st->StoreParam(StrokeParam::kLoopEnabled, ParamValue::Bool(s.looped));
            st->StoreParam(StrokeParam::kShortLoopEnabled, ParamValue::Bool(s.shortLoop));
            st->StoreParam(StrokeParam::kLoopLengthShort, ParamValue::Double(s.shortLength));
        }
        ASSERT_EQ(SaveProjectFile(p, W(file)), ProjectFileError::kSuccess);
        ASSERT_EQ(manager->Open(W(file)), 0);
    }
    // The texts of the boxes shown, in order.
    std::vector<wxString> Texts() const
    {
        std::vector<wxString> texts;
        for (const SMessage& m : ui.messages)
            texts.push_back(m.text);
        return texts;
    }
    // The warnings of damage shown, in order: each the last paragraph of
    // its box.
    std::vector<wxString> Warnings() const
    {
        std::vector<wxString> texts;
        for (const SMessage& m : ui.messages) {
            const int at = m.text.Find("Found Bad Sample Pointers in Project");
            if (at != wxNOT_FOUND)
                texts.push_back(m.text.Mid(static_cast<size_t>(at)));
        }
        return texts;
    }
    // Whether a box named the samples whose second starts moved.
    bool ToldMoved() const
    {
        return std::any_of(ui.messages.begin(), ui.messages.end(),
                           [](const SMessage& m) { return m.text.Contains("lay too near the sample"); });
    }
    // Whether a box named the samples whose loops moved with them.
    bool ToldLoopMoved() const
    {
        return std::any_of(ui.messages.begin(), ui.messages.end(), [](const SMessage& m) {
            return m.text.Contains("began before the second start's new place: it was moved there with it.");
        });
    }
    double Param(int key, int id)
    {
        return P().GetZoneByRootKey(key)->GetStrokeAt(0)->GetParam(id).GetNumber();
    }
};

// A second start 50 frames after the start at 44.1 kHz, where the library
// cannot hold it, goes no further than the least place the library holds,
// 91 frames after the start (the table below works it out), not half way
// to the loop; one box names each sample whose second start moved, with its
// file.
TEST_F(PointerTest, ASecondStartTooNearTheStartIsMovedToTheLeastPlaceAndTold)
{
    const wxString file = W(dir / "s.wav");
    Open({{{0, 1000, 1050, 2000, 500, 3000, 4000}, true}});
    EXPECT_EQ(Param(60, Project::StrokeParam::kStartSecondary), 1091);
    EXPECT_EQ(Param(60, Project::StrokeParam::kLoopStart), 2000);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].caption, "Project repaired");
    EXPECT_EQ(ui.messages[0].icon, EMessageIcon::kInformation);
    EXPECT_EQ(
        ui.messages[0].text,
        "The second start of the sample on C4 in the audio file " + file +
            " lay too near the sample's start, or out of its place, for a library to hold it. It was moved "
            "where a library holds it.\n\nSave the project to keep it this way.");
    EXPECT_TRUE(P().IsModified());

    // Two of one file, the second with a second start before its start.
    ui.messages.clear();
    Open({{{0, 1000, 1050, 2000, 500, 3000, 4000}, true}, {{0, 1000, 900, 2000, 500, 3000, 4000}, true}});
    EXPECT_EQ(Param(60, Project::StrokeParam::kStartSecondary), 1091);
    EXPECT_EQ(Param(61, Project::StrokeParam::kStartSecondary), 1500);
    EXPECT_EQ(Texts(),
              std::vector<wxString>{
                  "The second starts of the samples on C4 and C#4 in the audio file " + file +
                  " lay too near the samples' starts, or out of their places, for a library to hold "
                  "them. They were moved where a library holds them.\n\nSave the project to keep them "
                  "this way."});

    // Of two files, and one kept: each file under its folder.
    ui.messages.clear();
    OpenOver({{"a.wav", 48000}, {"b.wav", 96000}}, {{0, {{0, 1000, 1092, 2000, 500, 3000, 4000}, true}},
                                                    {0, {{0, 1000, 1099, 2000, 500, 3000, 4000}, true}},
                                                    {1, {{0, 1000, 1092, 2000, 500, 3000, 4000}, true}}});
    EXPECT_EQ(Param(60, Project::StrokeParam::kStartSecondary), 1099);
    EXPECT_EQ(Param(61, Project::StrokeParam::kStartSecondary), 1099);
    EXPECT_EQ(Param(62, Project::StrokeParam::kStartSecondary), 1197);
    EXPECT_EQ(Texts(),
              std::vector<wxString>{
                  "The second starts of these samples lay too near their starts, or out of their places, "
                  "for a library to hold them. They were moved where a library holds them:\n\nIn " +
                  W(dir.Path()) +
                  ":\na.wav: the sample on C4\nb.wav: the sample on D4\n\nSave the "
                  "project to keep them this way."});
}

// An audio file found shorter and a second start moved at the same open:
// one box tells both, the shortened sample first.
TEST_F(PointerTest, TheBoxOfTheShortenedSamplesNamesTheMovedSecondStartsToo)
{
    WriteWav(dir / "short.wav", 48000, 10000);
    OpenOver({{"short.wav", 48000}, {"s.wav", 48000}},
             {{0, {{0, 1000, 2000, 3000, 500, 3500, 20000}, true}},
              {1, {{0, 1000, 1092, 3000, 500, 3500, 20000}, true}}});
    EXPECT_EQ(Param(60, Project::StrokeParam::kEnd), 10000);
    EXPECT_EQ(Param(61, Project::StrokeParam::kStartSecondary), 1099);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].caption, "Samples shortened");
    EXPECT_EQ(
        ui.messages[0].text,
        "The audio file " + W(dir / "short.wav") +
            " is shorter than the sample on C4 made of it. The sample now ends where the file ends, with "
            "its STOP and its loop within the file.\n\nThe second start of the sample on C#4 in the audio "
            "file " +
            W(dir / "s.wav") +
            " lay too near the sample's start, or out of its place, for a library to hold it. It was moved "
            "where a library holds it.\n\nSave the project to keep them this way.");
}

// One open that removes a sample without a file, shortens a sample to its
// file, moves a second start with its loop and finds damage it cannot
// correct tells all of it in one box, each part as it is told alone, the
// removal first and the warning last, with one word on what a save does.
TEST_F(PointerTest, AnOpenTellsAllItsRepairsInOneBox)
{
    WriteWav(dir / "short.wav", 48000, 10000);
    OpenOver({{"short.wav", 48000}, {"s.wav", 48000}, {"", 48000}},
             {{0, {{0, 1000, 2000, 3000, 500, 3500, 20000}, true}},
              {1, {{0, 1000, 1092, 1092, 12000, 1192, 96000}, true, true, 100}},
              {1, {{2000, 1000, 1500, 2000, 500, 3000, 4000}, true}},
              {2, {{0, 1000, 1500, 2000, 500, 3000, 4000}, true}}});
    EXPECT_EQ(P().GetStrokeCount(), 3);
    EXPECT_EQ(Param(60, Project::StrokeParam::kEnd), 10000);
    EXPECT_EQ(Param(61, Project::StrokeParam::kStartSecondary), 1098);
    EXPECT_EQ(Param(61, Project::StrokeParam::kLoopStart), 1098);
    EXPECT_EQ(Param(61, Project::StrokeParam::kStop), 1198);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].caption, "Samples shortened");
    EXPECT_EQ(ui.messages[0].icon, EMessageIcon::kError);
    EXPECT_EQ(ui.messages[0].text,
              "The project held 1 sample without an audio file, left by a recording that never received audio. "
              "It was removed from the key D#4.\n\nThe audio file " +
                  W(dir / "short.wav") +
                  " is shorter than the sample on C4 made of it. The sample now ends where the file ends, with "
                  "its STOP and its loop within the file.\n\nThe second start of the sample on C#4 in the audio "
                  "file " +
                  W(dir / "s.wav") +
                  " lay too near the sample's start, or out of its place, for a library to hold it. It was "
                  "moved where a library holds it.\n\nThe loop of the sample on C#4 in the audio file " +
                  W(dir / "s.wav") +
                  " began before the second start's new place: it was moved there with it.\n\nSave the "
                  "project to keep them this way.\n\nFound Bad Sample Pointers in Project [begin > start - "
                  "root key 62  [tot:1]]");
    EXPECT_TRUE(P().IsModified());

    // The removal and the warning alone: the removal's own text and its
    // save, then the warning.
    ui.messages.clear();
    OpenOver({{"s.wav", 48000}, {"", 48000}}, {{0, {{2000, 1000, 1500, 2000, 500, 3000, 4000}, true}},
                                               {1, {{0, 1000, 1500, 2000, 500, 3000, 4000}, true}}});
    EXPECT_EQ(Texts(), std::vector<wxString>{"The project held 1 sample without an audio file, left by a "
                                             "recording that never received audio. It was removed from the "
                                             "key C#4; every other sample is as it was.\n\nSave the project to "
                                             "keep it this way.\n\nFound Bad Sample Pointers in Project [begin > "
                                             "start - root key 60  [tot:1]]"});
    EXPECT_EQ(ui.messages[0].caption, "Project repaired");
    EXPECT_EQ(ui.messages[0].icon, EMessageIcon::kError);
}

TEST_F(PointerTest, AnUncorrectedStrokeIsReported)
{
    Open({{{2000, 1000, 1500, 2000, 500, 3000, 4000}, true}});
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].caption, "Document structure warning");
    EXPECT_EQ(ui.messages[0].text,
              "Found Bad Sample Pointers in Project [begin > start - root key 60  [tot:1]]");
}

TEST_F(PointerTest, AnUncorrectedStrokeIsReportedEvenWhenALaterOneWasCorrected)
{
    // Zones are kept in descending root key: 61 is checked before 60. The
    // second start moved and the damage are told in one box once the
    // project shows, the warning last.
    Open({{{0, 1000, 1050, 2000, 500, 3000, 4000}, true}, {{2000, 1000, 1500, 2000, 500, 3000, 4000}, true}});
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].caption, "Project repaired");
    EXPECT_EQ(ui.messages[0].icon, EMessageIcon::kError);
    EXPECT_EQ(ui.messages[0].text,
              "The second start of the sample on C4 in the audio file " + W(dir / "s.wav") +
                  " lay too near the sample's start, or out of its place, for a library to hold it. It was "
                  "moved where a library holds it.\n\nSave the project to keep it this way.\n\nFound Bad "
                  "Sample Pointers in Project [begin > start - root key 61  [tot:1]]");
    EXPECT_EQ(Param(60, Project::StrokeParam::kStartSecondary), 1091);
}

// Strokes as the program keeps them reopen unchanged and unmodified, though
// the file holds each position with six decimals only; damaged strokes are
// still corrected (or reported when no correction applies), and once saved
// they reopen as corrected.
TEST_F(PointerTest, OnlyDamagedStrokesAreCorrectedAndTheyStayCorrected)
{
    using namespace Project;
    auto positions = [](const CProject& project) {
        const CStroke* stroke = project.GetZoneByRootKey(60)->GetStrokeAt(0);
        std::vector<double> v;
        for (int id : kPointerIds)
            v.push_back(stroke->GetParam(id).GetNumber());
        return v;
    };
    // A loop of whole periods that the loop editor ends at the stop.
    const double pitched = 19417.06952226162;
    const double pitchedStop = 15694 + pitched;
    const double roundingUp = 2000.0000006 + 1000.0000006;
    // The positions after the open (-1: the value as the file holds it).
    using SAfter = std::array<double, 7>;
    static constexpr SAfter kAsTheFileHolds = {-1, -1, -1, -1, -1, -1, -1};
    struct SRow {
        const char* what;
        SPointers written;
        SAfter after = kAsTheFileHolds;
        const char* warning = nullptr; // none
    } const rows[] = {
        {"in order", {{0, 1000, 1500, 2000, 500, 3000, 4000}, true}},
        {"a loop of whole periods ending at the stop",
         {{0, 0, 7847, 15694, pitched, pitchedStop, 36000}, true}},
        {"a loop start and length that both round up",
         {{0, 0, 1000, 2000.0000006, 1000.0000006, roundingUp, 4000}, true}},
        {"a loop ending at the stop at the end",
         {{0, 0, 7847, 15694, pitched, pitchedStop, pitchedStop}, true}},
        {"the least second start after a start between frames",
         {{0, 1000.1234567, 1000.1234567 + 92, 2000, 500, 3000, 4000}, true}},
        {"a second start too close",
         {{0, 1000, 1050, 2000, 500, 3000, 4000}, true},
         {0, 1000, 1091, 2000, 500, 3000, 4000}},
        // 91.99 frames at 44.1 kHz are 73 at the coder's 35002 Hz: the
        // library holds it.
        {"a second start a hundredth nearer than its distance",
         {{0, 1000, 1091.99, 2000, 500, 3000, 4000}, true}},
        {"a loop start too close for half way",
         {{0, 1000, 1050, 1100, 500, 3000, 4000}, true},
         {0, 1000, 1091, 1100, 500, 3000, 4000}},
        // As the Loop page leaves a loop it made longer: the library plays
        // the loop to its end.
        {"a loop past the stop", {{0, 1000, 1500, 2000, 1500, 3000, 4000}, true}},
        {"a loop a hundredth past the stop", {{0, 1000, 1500, 2000, 1000.01, 3000, 4000}, true}},
        {"a begin after the start",
         {{2000, 1000, 1500, 2000, 500, 3000, 4000}, true},
         kAsTheFileHolds,
         "Found Bad Sample Pointers in Project [begin > start - root key 60  [tot:1]]"},
        // The secondary start's lowest place lies past END: the correction
        // would carry the loop and STOP past END with it.
        {"END closer to the start than a second start may be",
         {{0, 1000, 1050, 1050, 0, 1050, 1050}, false},
         kAsTheFileHolds,
         "Found Bad Sample Pointers in Project [start > start2 - root key 60  [tot:1]]"},
        // What the fit leaves of a looped sample whose file ends there: the
        // coder takes a second start at the start of an empty loop.
        {"END closer to the start, the empty loop starting at the second start",
         {{0, 1000, 1050, 1050, 0, 1050, 1050}, true}},
        // What a file that ends before the sample begins leaves: told by the
        // fit and the generate, no damage of the project file.
        {"a sample that plays nothing", {{1050, 1050, 1050, 1050, 0, 1050, 1050}, true}},
    };
    const fs::path file = dir / "projects" / "P.vsmpproj";
    for (const SRow& r : rows) {
        SCOPED_TRACE(r.what);
        ui.messages.clear();
        Open({r.written});
        ProjectFileError error = ProjectFileError::kSuccess;
        const std::unique_ptr<CProject> read = LoadProjectFile(W(file), error);
        ASSERT_TRUE(read);
        const std::vector<double> asRead = positions(*read);
        const std::vector<double> opened = positions(P());
        bool corrected = false;
        for (size_t i = 0; i < asRead.size(); ++i) {
            if (r.after[i] == -1) {
                EXPECT_EQ(opened[i], asRead[i]) << i; // exactly as the file holds it
            } else {
                EXPECT_NEAR(opened[i], r.after[i], 1e-9) << i;
                corrected = corrected || r.after[i] != r.written.v[i];
            }
        }
        EXPECT_EQ(P().IsModified(), corrected);
        EXPECT_EQ(Warnings(), r.warning ? std::vector<wxString>{r.warning} : std::vector<wxString>{});
        EXPECT_EQ(ToldMoved(), r.after[2] != -1 && r.after[2] != r.written.v[2]);

        // Saved and opened again: as it was saved, and nothing more to correct.
        ASSERT_EQ(SaveProjectFile(P(), W(file)), ProjectFileError::kSuccess);
        const std::vector<double> saved = positions(*LoadProjectFile(W(file), error));
        ui.messages.clear();
        ASSERT_EQ(manager->Open(W(file)), 0);
        EXPECT_EQ(positions(P()), saved);
        EXPECT_FALSE(P().IsModified());
        EXPECT_EQ(Texts(), r.warning ? std::vector<wxString>{r.warning} : std::vector<wxString>{});
    }
}

// An older program kept a second start 92 frames after the start at every
// rate. The library holds a second start at the start, or where it lies at
// least 72 frames after it at the coder's 35002 Hz (the least segment of
// every profile), the take resampled (a short loop of S frames tuned to a
// whole number n of coder frames: S / n file frames a coder frame, n = S x
// 35002 / rate rounded) and the place rounded to the nearest frame: N file
// frames are held when N / (file frames a coder frame) is 71.5 or more. So
// the least place is, after the start:
//   44.1 kHz: 71.5 x 44100 / 35002 = 90.08, 91 frames (90 are 71.43 coder frames)
//   48 kHz: 98.05, 99 (98 are 71.46)
//   96 kHz: 196.10, 197 (196 are 71.46)
//   192 kHz: 392.21, 393
//   44.1 kHz, a short loop of 100 frames: n = 79 (79.37), 71.5 x 100 / 79 = 90.51, 91 (90 are 71.1)
//   48 kHz, a short loop of 100 frames: n = 73 (72.92), 71.5 x 100 / 73 = 97.95, 98 (97 are 70.81)
//   44.1 kHz, a short loop of 3 frames: n = 2 (2.38), 71.5 x 1.5 = 107.25, 108 (92 are 61.33)
//   96 kHz, a short loop of 6.8 frames: n = 2 (2.48), 71.5 x 3.4 = 243.1, 244 (92 are 27.06)
// The open keeps every second start the library holds; a nearer one goes
// to the least place, not to the distance edits keep, and is told; the
// loop start goes with it where it lies nearer, and with the loop on, STOP
// with the loop's end where that passes it, and the loop is told too. One
// before the start or past the end of its part (the loop start; without the
// loop, STOP) goes half way to that end, and no nearer than the least
// place. Without the loop, neither the loop's start nor its end is of the
// library's concern: a second start past the loop start, or a loop past
// STOP, stays as it is; with the loop on, STOP is none: a loop past it
// stays too. The generate refuses none that the open keeps. A
// sample too short to hold the least place is left as it is, warned of and
// refused by the generate.
TEST_F(PointerTest, AnOlderProjectsSecondStartIsKeptWhereTheLibraryHoldsIt)
{
    using namespace Project;
    // The loop at 1 s, a quarter of a second long, ending at the stop; END at 2 s.
    auto at48 = [](double second, bool looped = true) {
        return SPointers{{0, 100, second, 48000, 12000, 60000, 96000}, looped};
    };
    auto at96 = [](double second) { return SPointers{{0, 100, second, 96000, 24000, 120000, 192000}, true}; };
    auto at44 = [](double second) { return SPointers{{0, 100, second, 44100, 11025, 55125, 88200}, true}; };
    // A short loop of 100 frames at 1 s.
    auto short44 = [](double second) {
        return SPointers{{0, 100, second, 44100, 11025, 44200, 88200}, true, true, 100};
    };
    auto with = [](SPointers p, double second, double loopStart = -1) {
        p.v[2] = second;
        if (loopStart != -1)
            p.v[3] = loopStart;
        return p;
    };
    const struct SRow {
        const char* what;
        int rate;
        SPointers written;
        double second;    // the second start after the open
        double loopStart; // the loop start after the open; -1: as written
        double stop;      // STOP after the open; -1: as written
        const char* warning = nullptr;
    } rows[] = {
        {"48 kHz, 92 frames after the start (67 coder frames)", 48000, at48(192), 199, -1, -1},
        {"48 kHz, 98 frames (71)", 48000, at48(198), 199, -1, -1},
        {"48 kHz, 99 frames (72), the least the library holds", 48000, at48(199), 199, -1, -1},
        {"48 kHz, 101 frames, the distance edits keep", 48000, at48(201), 201, -1, -1},
        {"48 kHz, the loop off, its start in the middle of the take", 48000, at48(192, false), 199, -1, -1},
        {"48 kHz, before the start: half way to the loop", 48000, at48(50), 24050, -1, -1},
        {"48 kHz, past the loop start: half way to the loop", 48000, at48(50000), 24050, -1, -1},
        {"96 kHz, 92 frames (34)", 96000, at96(192), 297, -1, -1},
        {"96 kHz, 196 frames (71)", 96000, at96(296), 297, -1, -1},
        {"96 kHz, 197 frames (72)", 96000, at96(297), 297, -1, -1},
        {"44.1 kHz, 90 frames (71)", 44100, at44(190), 191, -1, -1},
        {"44.1 kHz, 91 frames (72)", 44100, at44(191), 191, -1, -1},
        {"44.1 kHz, 92 frames", 44100, at44(192), 192, -1, -1},
        {"44.1 kHz, a short loop of 100 frames, 90 frames (71)", 44100, short44(190), 191, -1, -1},
        {"44.1 kHz, a short loop of 100 frames, 91 frames (72)", 44100, short44(191), 191, -1, -1},
        {"44.1 kHz, a short loop of 100 frames, 92 frames (73)", 44100, short44(192), 192, -1, -1},
        // The loop start as near as the second start: both go to the least
        // place, STOP with the loop's end where that passes it.
        {"44.1 kHz, both 92 frames after the start", 44100, with(at44(0), 192, 192), 192, -1, -1},
        {"96 kHz, both 92 frames after the start", 96000, with(at96(0), 192, 192), 297, 297, -1},
        {"48 kHz, a short loop of 100 frames and the second start both 92 frames after the start, STOP at "
         "the loop's end",
         48000,
         {{0, 100, 192, 192, 12000, 292, 96000}, true, true, 100},
         198,
         198,
         298},
        // The loop off: its start follows, untold.
        {"96 kHz, the loop off", 96000, {{0, 1000, 1092, 1092, 500, 3000, 4000}, false}, 1197, 1197, -1},
        {"192 kHz, 300 frames (55)", 192000, {{0, 1000, 1300, 1600, 500, 3000, 4000}, true}, 1393, -1, -1},
        {"44.1 kHz, a short loop of 3 frames (92 frames are 61)",
         44100,
         {{0, 1000, 1092, 1092, 500, 3000, 4000}, true, true, 3},
         1108,
         1108,
         -1},
        {"96 kHz, a short loop of 6.8 frames (92 frames are 27)",
         96000,
         {{0, 1000, 1092, 1092, 500, 3000, 4000}, true, true, 6.8},
         1244,
         1244,
         -1},
        {"44.1 kHz, the loop off, its short loop's switch on",
         44100,
         {{0, 1000, 1092, 1092, 500, 3000, 4000}, false, true, 3},
         1092,
         -1,
         -1},
        // The library holds a second start at the start of an empty loop
        // only: the loop measured as it plays (the short one when on), the
        // second start where it begins.
        {"44.1 kHz, a short loop of 100 frames at 50 frames, the long loop empty",
         44100,
         {{0, 100, 150, 150, 0, 3000, 4000}, true, true, 100},
         191,
         191,
         -1},
        {"44.1 kHz, an empty loop after a second start 50 frames after the start",
         44100,
         {{0, 100, 150, 44100, 0, 44100, 88200}, true},
         191,
         -1,
         -1},
        {"44.1 kHz, an empty loop at a second start 50 frames after the start",
         44100,
         {{0, 100, 150, 150, 0, 150, 88200}, true},
         150,
         -1,
         -1},
        // Without the loop the library plays the take to STOP from the second
        // start: the loop's positions are none of its concern.
        {"48 kHz, the loop off, START late in the take and the second start past the loop start",
         48000,
         {{0, 47990, 48091, 48000.5, 47999.5, 96000, 96000}, false},
         48091,
         -1,
         -1},
        {"48 kHz, the loop off, the loop past STOP", 48000, {{0, 100, 199, 48000, 12000, 50000, 96000}, false},
         199, -1, -1},
        {"48 kHz, the loop off, the second start past STOP: half way to STOP",
         48000,
         {{0, 100, 60000, 48000, 12000, 50000, 96000}, false},
         25050,
         -1,
         -1},
        // With the loop on the library plays it to its end, whatever STOP
        // says: STOP before it stays, beside a second start kept near.
        {"48 kHz, the loop on, ending past STOP, the second start 99 frames after the start",
         48000,
         {{0, 100, 199, 48000, 12000, 59000, 96000}, true},
         199,
         -1,
         -1},
        {"96 kHz, END 150 frames after the start",
         96000,
         {{0, 1000, 1092, 1092, 0, 1150, 1150}, false},
         1092,
         -1,
         -1,
         "Found Bad Sample Pointers in Project [start > start2 - root key 60  [tot:1]]"},
    };
    for (const SRow& r : rows) {
        SCOPED_TRACE(r.what);
        ui.messages.clear();
        Open({r.written}, "P.vsmpproj", r.rate);
        const CStroke* stroke = P().GetZoneByRootKey(60)->GetStrokeAt(0);
        bool changed = false;
        for (size_t i = 0; i < 7; ++i) {
            const double after = i == 2 ? r.second : i == 3 ? r.loopStart : i == 5 ? r.stop : -1;
            const double expected = after == -1 ? r.written.v[i] : after;
            changed = changed || expected != r.written.v[i];
            EXPECT_EQ(stroke->GetParam(kPointerIds[i]).GetNumber(), expected) << i;
        }
        const bool moved = r.second != r.written.v[2];
        EXPECT_EQ(Warnings(), r.warning ? std::vector<wxString>{r.warning} : std::vector<wxString>{});
        EXPECT_EQ(ToldMoved(), moved);
        EXPECT_EQ(ToldLoopMoved(), r.written.looped && r.loopStart != -1 && r.loopStart != r.written.v[3]);
        EXPECT_EQ(ui.messages.size(), moved || r.warning ? 1u : 0u);
        EXPECT_EQ(P().IsModified(), changed);
        // The generate refuses only the sample too short to hold it.
        EXPECT_EQ(manager->SecondaryStartUncodable(*stroke), r.warning != nullptr);
    }
}

TEST_F(PointerTest, HighZonesOfSomePathsGetTheHiCut)
{
    struct {
        const char* name;
        bool hiCut;
    } const rows[] = {{"x2a.vsmpproj", true}, {"x2.vsmpproj", false}, {"none.vsmpproj", false}};
    using namespace Project;
    for (const auto& r : rows) {
        const fs::path file = dir / "projects" / r.name;
        CProject p(W(file));
        WriteFile(dir / "s.wav", "s");
        auto* f = ProjectTest::AddMedia(p, W(dir.Path() / "s.wav").wc_str());
        ProjectTest::AddZone(p, 108, 1, f->GetId());
        ProjectTest::AddZone(p, 100, 1, f->GetId());
        ASSERT_EQ(SaveProjectFile(p, W(file)), ProjectFileError::kSuccess);
        ASSERT_EQ(manager->Open(W(file)), 0);
        CZone* high = P().GetZoneByRootKey(108);
        ASSERT_TRUE(high);
        EXPECT_EQ(high->GetParam(ZoneParam::kEqHiCutEnable).AsBool(), r.hiCut) << r.name;
        EXPECT_FALSE(P().GetZoneByRootKey(100)->GetParam(ZoneParam::kEqHiCutEnable).AsBool());
    }
}

} // namespace
