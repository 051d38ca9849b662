/*
 * These tests run the folder, file, time and path helpers of Kestor::FileSystem against the real
 * file system. Most of them build a small tree in a scratch folder of their own, call a helper,
 * and then check the result through std::filesystem, so that a helper's own answer is not the only
 * evidence. The checks within a test run in order and build on each other: a file made or removed
 * by one step is the starting point of the next. The refusal and standard folder tests look at the
 * machine's real folders instead, and the documents folder test points HOME and XDG_CONFIG_HOME at
 * a made-up home.
 */
#include "kestor/base/file_system.h"

#include "scratch_files.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <wx/datetime.h>
#include <wx/utils.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace Kestor::FileSystem;

using FrameworkTest::Touch;
using FrameworkTest::W;

TEST(FileSystem, CreateFolderMakesMissingParentsAndAcceptsExistingOnes)
{
    VeskTest::CScratchDir scratch;
    const fs::path deep = scratch / "x" / "y" / "z";
    EXPECT_TRUE(CreateFolder(W(deep)));
    EXPECT_TRUE(fs::is_directory(deep));
    Touch(deep / "keep.txt");
    EXPECT_TRUE(CreateFolder(W(deep))); // existing: untouched
    EXPECT_TRUE(fs::exists(deep / "keep.txt"));
    EXPECT_FALSE(CreateFolder(""));
    EXPECT_FALSE(CreateFolder(W(deep / "keep.txt" / "sub"))); // a file is in the way
    // The system's reason: the folder that would hold "sub" is a file.
    int error = -1;
    // The error starts at -1, so the 0 checked next shows that a successful call writes the value
    // too, and does not leave it as it was.
    EXPECT_TRUE(CreateFolder(W(deep / "w"), &error));
    EXPECT_EQ(error, 0);
    EXPECT_FALSE(CreateFolder(W(deep / "keep.txt" / "sub"), &error));
    EXPECT_EQ(error, EEXIST) << error;
}

// Why a folder cannot be made, for messages: a file at its place or at one
// of its parents' is named as the file in the way, whatever the system's
// reason says ("File exists" of a folder that is not there at all).
TEST(FileSystem, AFolderThatCannotBeMadeNamesTheFileInTheWay)
{
    VeskTest::CScratchDir scratch;
    const fs::path deep = scratch / "x";
    // Nothing else here makes "x", so the test relies on Touch creating missing parents; the
    // entries below need that folder.
    Touch(deep / "keep.txt");
    fs::create_directory(deep / "locked");
    fs::create_symlink(deep / "keep.txt", deep / "link");
    // The link's target is never made. A check that follows links would find nothing at this
    // place, yet the rows below expect the link itself to be named as what is in the way.
    fs::create_symlink(deep / "nowhere", deep / "dangling");
    // Each row pairs a folder that cannot be made with its message. When a parent blocks it, the
    // message gives that parent's full path, even from two levels up: for "keep.txt/sub/deeper" it
    // names "keep.txt". When the blocking entry has the very name asked for, the text says so
    // without a path.
    const struct {
        fs::path folder;
        std::string text;
    } rows[] = {
        {deep / "keep.txt" / "sub", (deep / "keep.txt").string() + " is a file in the way"},
        {deep / "keep.txt" / "sub" / "deeper", (deep / "keep.txt").string() + " is a file in the way"},
        {deep / "keep.txt", "a file of that name is in the way"},
        {deep / "link" / "sub", (deep / "link").string() + " is a file in the way"},
        {deep / "dangling" / "sub", (deep / "dangling").string() + " is a file in the way"},
        {deep / "dangling", "a file of that name is in the way"},
    };
    for (const auto& row : rows) {
        int error = 0;
        EXPECT_FALSE(CreateFolder(W(row.folder), &error)) << row.folder;
        EXPECT_EQ(row.text, FolderFailureText(W(row.folder), error).utf8_string()) << row.folder;
    }
    // Nothing in the way: the system's reason.
    fs::create_directory_symlink(deep / "locked", deep / "to-locked");
    // A link to a folder is no obstacle, unlike the link to a file above, so the text comes from
    // the error number. EACCES is passed in by hand: "locked" has ordinary permissions, and the
    // result does not depend on the user running the test.
    EXPECT_EQ("Permission denied", FolderFailureText(W(deep / "to-locked" / "sub"), EACCES).utf8_string());
    EXPECT_EQ("Permission denied", FolderFailureText(W(deep / "locked" / "sub"), EACCES).utf8_string());
    // With an error of 0 and nothing in the way, the text is that of a missing file or folder, not
    // a message of success.
    EXPECT_EQ("No such file or directory", FolderFailureText(W(deep / "new"), 0).utf8_string());
}

TEST(FileSystem, ExistenceTests)
{
    VeskTest::CScratchDir scratch;
    Touch(scratch / "f.wav");
    EXPECT_TRUE(FolderExists(W(scratch.Path())));
    EXPECT_TRUE(FolderExists(W(scratch.Path()) + "/"));
    EXPECT_FALSE(FolderExists(""));
    EXPECT_FALSE(FolderExists(W(scratch / "f.wav")));
    EXPECT_TRUE(FileExists(W(scratch / "f.wav")));
    EXPECT_FALSE(FileExists(W(scratch.Path())));
    EXPECT_FALSE(FileExists(W(scratch / "missing")));
}

TEST(FileSystem, RemoveFolderRefusesRootHomeAndTopLevelFolders)
{
    const wxString home = wxGetHomeDir();
    // Spelling must not get round the refusal: "/tmp/.." is the root, "/tmp/../etc" is the
    // top-level "/etc", and the home folder is tried with "/" and "/." added. These are real
    // folders, so the refusal has to come before anything is deleted.
    for (const wxString& path : {wxString("/"), wxString("//"), wxString("/tmp"), wxString("/tmp/"),
                                 wxString("/usr"), wxString("/tmp/.."), wxString("/tmp/../etc"), home,
                                 home + "/", home + "/.", wxString(""), wxString("C:\\")}) {
        EXPECT_FALSE(RemoveFolder(path)) << path;
    }
    EXPECT_TRUE(fs::is_directory("/tmp"));
    EXPECT_TRUE(fs::is_directory(home.ToStdString()));
}

TEST(FileSystem, RemoveFolderDeletesTreeWithoutFollowingLinks)
{
    VeskTest::CScratchDir scratch;
    const fs::path outside = scratch / "outside";
    Touch(outside / "precious.txt");
    const fs::path tree = scratch / "tree";
    Touch(tree / "a.wav");
    Touch(tree / ".hidden");
    Touch(tree / "sub" / "deeper" / "b.wav");
    // The links lead out of the tree to a sibling folder. A removal that followed them would
    // delete "precious.txt", which is checked after each removal.
    fs::create_directory_symlink(outside, tree / "sub" / "link_to_outside");
    fs::create_symlink(outside / "precious.txt", tree / "file_link");

    EXPECT_TRUE(RemoveFolder(W(tree) + "/"));
    EXPECT_FALSE(fs::exists(tree));
    EXPECT_TRUE(fs::exists(outside / "precious.txt"));

    // A link given as the folder itself: only the link goes.
    fs::create_directory_symlink(outside, scratch / "alias");
    EXPECT_TRUE(RemoveFolder(W(scratch / "alias")));
    // symlink_status looks at the link itself; a plain exists would also report false for a link
    // left behind whose target had gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(scratch / "alias")));
    EXPECT_TRUE(fs::exists(outside / "precious.txt"));

    // A folder that is not there counts as removed, whereas RemoveFile reports failure for a
    // missing file.
    EXPECT_TRUE(RemoveFolder(W(scratch / "never-there")));
    EXPECT_TRUE(RemoveEmptyFolder(W(outside)) == false); // not empty
    fs::remove(outside / "precious.txt");
    EXPECT_TRUE(RemoveEmptyFolder(W(outside)));
}

TEST(FileSystem, TraverseFolderListsHiddenEntriesFolderBeforeContents)
{
    VeskTest::CScratchDir scratch;
    wxArrayString folders, files;
    TraverseFolder(W(scratch.Path()), &folders, &files);
    EXPECT_TRUE(folders.empty());
    EXPECT_TRUE(files.empty());

    Touch(scratch / "top.wav");
    Touch(scratch / "sub" / ".hidden");
    Touch(scratch / "sub" / "inner" / "deep.aif");
    folders.Add("kept"); // lists are appended to, never cleared
    TraverseFolder(W(scratch.Path()), &folders, &files);
    // The three are "kept", "sub" and "sub/inner"; the folder traversed is not listed itself. This
    // check must stop the test on failure, because the lines after it index the list.
    ASSERT_EQ(3u, folders.size());
    EXPECT_EQ("kept", folders[0]);
    EXPECT_EQ(W(scratch / "sub"), folders[1]);
    EXPECT_EQ(W(scratch / "sub" / "inner"), folders[2]);
    EXPECT_EQ(3u, files.size());
    // Files are looked up by name and counted, so the test sets no order for them; only folders
    // are held to parent before child.
    EXPECT_NE(wxNOT_FOUND, files.Index(W(scratch / "sub" / ".hidden")));

    TraverseFolder(W(scratch / "missing"), &folders, &files);
    EXPECT_EQ(3u, folders.size());
}

TEST(FileSystem, RenameReplacesTargetAndTimesRoundTrip)
{
    VeskTest::CScratchDir scratch;
    Touch(scratch / "src.txt", "new");
    Touch(scratch / "dst.txt", "old");
    EXPECT_TRUE(RenameFile(W(scratch / "src.txt"), W(scratch / "dst.txt")));
    EXPECT_FALSE(fs::exists(scratch / "src.txt"));
    std::ifstream in(scratch / "dst.txt");
    std::string content;
    in >> content;
    EXPECT_EQ("new", content);
    EXPECT_FALSE(RenameFile(W(scratch / "src.txt"), W(scratch / "other.txt")));

    EXPECT_FALSE(GetModificationTime(W(scratch / "missing")).IsValid());
    const wxDateTime stamp(1, wxDateTime::Mar, 2020, 12, 30, 0);
    // The middle time is the modification time, as the next line reads back, and null leaves out
    // the others. The stamp has whole seconds, so no fraction can be lost on the way.
    EXPECT_TRUE(SetFileTimes(W(scratch / "dst.txt"), nullptr, &stamp, nullptr));
    EXPECT_EQ(stamp, GetModificationTime(W(scratch / "dst.txt")));
    EXPECT_FALSE(SetFileTimes(W(scratch / "missing"), nullptr, &stamp, nullptr));

    EXPECT_TRUE(RemoveFile(W(scratch / "dst.txt")));
    EXPECT_FALSE(RemoveFile(W(scratch / "dst.txt")));
}

TEST(FileSystem, IsInFolderIsAPrefixTestEndingAtASeparator)
{
    // The folder itself is not inside, with or without its final slash. "/tmp/vesk2/a.wav" shares
    // the leading text but has no separator after "vesk", and "/tmp/vesk/../other/a" is outside
    // although its text begins with the folder.
    struct Case {
        const char* path;
        bool inside;
    } const cases[] = {
        {"/tmp/vesk/a.wav", true},       {"/tmp/vesk/sub/", true},    {"/tmp/vesk", false},
        {"/tmp/vesk/", false},           {"/tmp/vesk2/a.wav", false}, {"/home/u/tmp/vesk/a.wav", false},
        {"/tmp/vesk/../other/a", false}, {"/tmp/vesk/./x", true},     {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.inside, IsInFolder(c.path, "/tmp/vesk")) << c.path;
    EXPECT_TRUE(IsInFolder("/tmp/vesk/a", "/tmp/vesk/"));

    const wxString temp = GetTempFolder();
    EXPECT_TRUE(IsInTempFolder(temp + "/x/y.wav"));
    EXPECT_FALSE(IsInTempFolder("/opt" + temp + "/x"));
}

// The documents folder by what the home holds: the folder the desktop's
// user-dirs file names (when it exists), else ~/Documents (when it exists),
// else the home folder. A fake home and XDG configuration folder each time.
TEST(FileSystem, DocumentsFolderFollowsTheDesktopThenDocumentsThenHome)
{
    struct SCase {
        const char* what;
        std::vector<std::string> folders; // made in the home
        const char* userDirs;             // the file's text; null: no file
        const char* configHome;           // XDG_CONFIG_HOME below the home; null: unset
        const char* expected;             // below the home; "" the home itself
    };
    // Most rows also make "Documents", so an answer other than it shows that the file's line won.
    // In "quoted characters" the file holds backslashes before the inner quotes, which must be
    // dropped to find the folder. A value without quotes is ignored, as is a folder that does not
    // exist.
    const SCase cases[] = {
        {"nothing", {}, nullptr, ".config", ""},
        {"Documents only", {"Documents"}, nullptr, ".config", "Documents"},
        {"a file without the line", {"Documents"}, "XDG_MUSIC_DIR=\"$HOME/Music\"\n", ".config", "Documents"},
        {"the desktop's folder", {"Documents", "Dokumente"},
         "# written by xdg-user-dirs-update\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", ".config", "Dokumente"},
        {"an absolute path", {"Documents", "elsewhere/docs"}, "XDG_DOCUMENTS_DIR=\"@/elsewhere/docs\"\n", ".config",
         "elsewhere/docs"},
        {"a missing folder", {"Documents"}, "XDG_DOCUMENTS_DIR=\"$HOME/Gone\"\n", ".config", "Documents"},
        {"the home itself", {"Documents"}, "XDG_DOCUMENTS_DIR=\"$HOME/\"\n", ".config", ""},
        {"quoted characters", {"Documents", "My \"Docs\""}, "XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"\n", ".config",
         "My \"Docs\""},
        {"the later line", {"A", "B"}, "XDG_DOCUMENTS_DIR=\"$HOME/A\"\nXDG_DOCUMENTS_DIR=\"$HOME/B\"\n", ".config",
         "B"},
        {"not the desktop's form", {"Documents", "Docs"}, "XDG_DOCUMENTS_DIR=Docs\n", ".config", "Documents"},
        {"another configuration folder", {"Documents", "Docs"}, "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n", "cfg", "Docs"},
        {"no configuration variable", {"Documents", "Docs"}, "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n", nullptr, "Docs"},
    };
    for (const SCase& c : cases) {
        VeskTest::CScratchDir home;
        for (const std::string& folder : c.folders)
            fs::create_directories(home / folder);
        // When the variable is to be unset, the file still goes into ".config", so that row passes
        // only if the helper falls back to that folder under HOME.
        const fs::path config = home / (c.configHome ? c.configHome : ".config");
        if (c.userDirs) {
            std::string text = c.userDirs;
            // "@" stands for the scratch home in absolute paths.
            for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@'))
                text.replace(at, 1, home.Path().string());
            fs::create_directories(config);
            std::ofstream(config / "user-dirs.dirs") << text;
        }
        // Both variables are declared after the scratch home and so are destroyed before it, in
        // each round of the loop.
        VeskTest::CScopedEnv homeVariable("HOME", home.Path().c_str());
        const std::string configHome = config.string();
        VeskTest::CScopedEnv configVariable("XDG_CONFIG_HOME", c.configHome ? configHome.c_str() : nullptr);
        // The home is compared without a trailing separator, which joining an empty path would
        // add.
        const fs::path expected = *c.expected ? home / c.expected : home.Path();
        EXPECT_EQ(GetDocumentsFolder(), W(expected)) << c.what;
    }
}

TEST(FileSystem, StandardFoldersAreAbsolute)
{
    EXPECT_TRUE(GetTempFolder().StartsWith("/"));
    EXPECT_TRUE(GetDocumentsFolder().StartsWith("/"));
    EXPECT_TRUE(GetUserDataFolder().StartsWith("/"));
    const wxString exe = GetExecutableFolder();
    EXPECT_TRUE(FolderExists(exe)) << exe;
    EXPECT_FALSE(exe.EndsWith("/"));
    // Comparing addresses shows that repeated calls return a reference to one shared object.
    EXPECT_EQ(&GetStandardPaths(), &GetStandardPaths());
}
