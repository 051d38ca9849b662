#include "kestor/base/file_system.h"

#include "scratch_files.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <wx/datetime.h>
#include <wx/utils.h>

#include <filesystem>
#include <fstream>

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
    fs::create_directory_symlink(outside, tree / "sub" / "link_to_outside");
    fs::create_symlink(outside / "precious.txt", tree / "file_link");

    EXPECT_TRUE(RemoveFolder(W(tree) + "/"));
    EXPECT_FALSE(fs::exists(tree));
    EXPECT_TRUE(fs::exists(outside / "precious.txt"));

    // A link given as the folder itself: only the link goes.
    fs::create_directory_symlink(outside, scratch / "alias");
    EXPECT_TRUE(RemoveFolder(W(scratch / "alias")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(scratch / "alias")));
    EXPECT_TRUE(fs::exists(outside / "precious.txt"));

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
    ASSERT_EQ(3u, folders.size());
    EXPECT_EQ("kept", folders[0]);
    EXPECT_EQ(W(scratch / "sub"), folders[1]);
    EXPECT_EQ(W(scratch / "sub" / "inner"), folders[2]);
    EXPECT_EQ(3u, files.size());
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
    EXPECT_TRUE(SetFileTimes(W(scratch / "dst.txt"), nullptr, &stamp, nullptr));
    EXPECT_EQ(stamp, GetModificationTime(W(scratch / "dst.txt")));
    EXPECT_FALSE(SetFileTimes(W(scratch / "missing"), nullptr, &stamp, nullptr));

    EXPECT_TRUE(RemoveFile(W(scratch / "dst.txt")));
    EXPECT_FALSE(RemoveFile(W(scratch / "dst.txt")));
}

TEST(FileSystem, IsInFolderIsAPrefixTestEndingAtASeparator)
{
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

TEST(FileSystem, StandardFoldersAreAbsolute)
{
    EXPECT_TRUE(GetTempFolder().StartsWith("/"));
    EXPECT_TRUE(GetDocumentsFolder().StartsWith("/"));
    EXPECT_TRUE(GetUserDataFolder().StartsWith("/"));
    const wxString exe = GetExecutableFolder();
    EXPECT_TRUE(FolderExists(exe)) << exe;
    EXPECT_FALSE(exe.EndsWith("/"));
    EXPECT_EQ(&GetStandardPaths(), &GetStandardPaths());
}
