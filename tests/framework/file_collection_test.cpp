/*
 * Checks how a collection of file entries is filled, filtered, queried and copied. Tests that
 * depend on the disk create their files in a scratch directory, while the others use invented
 * paths such as /d/b.wav, which the collection accepts without looking for a file. Contents are
 * often compared through Names, which keeps the collection's order, so such a comparison checks
 * the sequence too unless the list is sorted first.
 */
#include "kestor/base/file_collection.h"

#include "scratch_files.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;
using Kestor::FileSystem::CFile;
using Kestor::FileSystem::CFileCollection;

using FrameworkTest::Touch;
using FrameworkTest::W;

namespace {

std::vector<std::string> Names(const CFileCollection& c)
{
    std::vector<std::string> names;
    for (auto it = c.Begin(); it != c.End(); ++it)
        names.push_back((*it).GetFullName().ToStdString());
    return names;
}

// Overrides Remove only to be a distinct type, so that the last test can see which type a copied
// collection holds.
class CDerivedFile : public CFile {
public:
    using CFile::CFile;
    bool Remove() override { return false; }
};

} // namespace

// Clutter is matched on the whole name, ignoring case: DESKTOP.INI and thumbs.DB go, but
// desktop.ini.bak stays. Names starting with "._" and .DS_Store go as well, which leaves three of
// the eight paths.
TEST(FileCollection, FilterTakesOutClutterOnlyAndKeepsOrder)
{
    CFileCollection c;
    wxArrayString paths;
    for (const char* p : {"/d/b.wav", "/d/Thumbs.db", "/d/DESKTOP.INI", "/d/desktop.ini.bak", "/d/._kick.wav",
                          "/d/.DS_Store", "/d/a.wav", "/d/thumbs.DB"})
        paths.Add(p);
    c.AddPath("/d/._early.wav"); // added without a filter, taken out by the next one
    EXPECT_EQ(1u, c.Size());
    c.AddPaths(paths);
    EXPECT_EQ((std::vector<std::string>{"b.wav", "desktop.ini.bak", "a.wav"}), Names(c));
}

TEST(FileCollection, AddFolderOneLevelAndWholeTree)
{
    VeskTest::CScratchDir scratch;
    Touch(scratch / "kick.wav");
    Touch(scratch / "Thumbs.db");
    Touch(scratch / "._kick.wav");
    Touch(scratch / ".hidden.wav");
    Touch(scratch / "noext");
    Touch(scratch / "sub" / "snare.aif");
    Touch(scratch / "sub" / "deeper" / "hat.wav");
    Touch(scratch / ".hiddendir" / "secret.wav");
    // If the scan followed this link, snare.aif and hat.wav would turn up twice in the tree
    // result.
    fs::create_directory_symlink(scratch / "sub", scratch / "loop");

    CFileCollection one;
    one.AddFolder(W(scratch.Path()), CFileCollection::FOLDER_ONE_LEVEL);
    auto names = Names(one);
    // The order in which a directory lists its entries is unspecified, so the names are sorted
    // before comparing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"kick.wav", "noext"}), names); // "*.*" means every file
    EXPECT_TRUE(one.IsScanned());

    CFileCollection tree;
    tree.AddFolder(W(scratch.Path()), CFileCollection::FOLDER_TREE);
    names = Names(tree);
    std::sort(names.begin(), names.end());
    // Hidden entries are left out at both levels: neither .hidden.wav nor the file inside
    // .hiddendir appears.
    EXPECT_EQ((std::vector<std::string>{"hat.wav", "kick.wav", "noext", "snare.aif"}), names);
    // Sub-folder trees come before the folder's own files.
    EXPECT_EQ(W(scratch / "sub" / "deeper" / "hat.wav"), tree.At(0).GetFullPath());

    // SetPaths replaces the contents and also clears the scanned mark that AddFolder had set.
    tree.SetPaths(wxArrayString());
    EXPECT_FALSE(tree.IsScanned());
    EXPECT_EQ(0u, tree.Size());
}

TEST(FileCollection, FromPathsScansFoldersAddsFilesSkipsTheRest)
{
    VeskTest::CScratchDir scratch;
    Touch(scratch / "drop" / "Thumbs.db");
    Touch(scratch / "folder" / "kick.wav");

    wxArrayString alone;
    alone.Add(W(scratch / "drop" / "Thumbs.db"));
    alone.Add(W(scratch / "missing.wav"));
    std::unique_ptr<CFileCollection> c(CFileCollection::FromPaths(alone));
    // A file named directly is added without filtering, so even Thumbs.db stays, while the path
    // that does not exist is skipped.
    EXPECT_EQ((std::vector<std::string>{"Thumbs.db"}), Names(*c));

    alone.Add(W(scratch / "folder")); // its filter also takes out the earlier file
    c.reset(CFileCollection::FromPaths(alone));
    EXPECT_EQ((std::vector<std::string>{"kick.wav"}), Names(*c));
}

TEST(FileCollection, PathsByExtensionGroupInGivenOrderIgnoringCase)
{
    CFileCollection c;
    wxArrayString paths;
    for (const char* p : {"/s/1.aif", "/s/2.WAV", "/s/3.txt", "/s/4.wav", "/s/5.AIF"})
        paths.Add(p);
    c.AddPaths(paths);

    wxArrayString exts, out;
    exts.Add("wav");
    exts.Add("aif");
    // This entry shows that the overload taking a list of extensions appends to the output: one
    // old entry plus two wav and two aif paths make five.
    out.Add("kept");
    c.GetPathsByExtension(exts, out);
    ASSERT_EQ(5u, out.size());
    EXPECT_EQ("kept", out[0]);
    EXPECT_EQ("/s/2.WAV", out[1]);
    EXPECT_EQ("/s/4.wav", out[2]);
    EXPECT_EQ("/s/1.aif", out[3]);
    EXPECT_EQ("/s/5.AIF", out[4]);

    // The overload for a single extension empties the output first, leaving one entry, and
    // GetPaths below does the same, giving five and not six.
    c.GetPathsByExtension("txt", out);
    ASSERT_EQ(1u, out.size());
    EXPECT_EQ("/s/3.txt", out[0]);

    c.GetPaths(out);
    EXPECT_EQ(5u, out.size());
    EXPECT_TRUE(c.Contains(CFile("/s/3.txt")));
    // Contains compares paths with regard to case, unlike the extension lookup above.
    EXPECT_FALSE(c.Contains(CFile("/s/3.TXT")));
    c.Remove(c.Begin());
    EXPECT_EQ("/s/2.WAV", c.At(0).GetFullPath());
    EXPECT_THROW(c.At(10), std::out_of_range);
}

TEST(FileCollection, CommonFolder)
{
    // Whole folder names are compared, not characters: /a/bc/ and /a/bd/ share the text "/a/b",
    // yet their common folder is /a/. An empty collection gives an empty path.
    struct Case {
        std::vector<const char*> paths;
        const char* expected;
    } const cases[] = {
        {{"/a/b/x.wav", "/a/b/y.wav"}, "/a/b/"}, {{"/a/b/x.wav"}, "/a/b/"},
        {{"/a/bc/x.wav", "/a/bd/y.wav"}, "/a/"}, {{"/a/b/c/x.wav", "/a/b/y.wav"}, "/a/b/"},
        {{"/a/x.wav", "/b/y.wav"}, "/"},         {{}, ""},
    };
    for (const auto& tc : cases) {
        CFileCollection c;
        for (const char* p : tc.paths)
            c.AddPath(p);
        EXPECT_EQ(tc.expected, c.GetCommonFolder().GetFullPath()) << tc.expected;
    }
}

TEST(FileCollection, FileEntrySizeIs64BitAndCopiesArePlainEntries)
{
    VeskTest::CScratchDir scratch;
    const fs::path big = scratch / "big.bin";
    {
        std::ofstream(big) << "";
    }
    // A sparse 5 GiB file: its size must not wrap at 32 bits.
    ASSERT_EQ(0, ::truncate(big.c_str(), 5LL << 30));
    CFile file(W(big));
    // 5 << 30 is 5368709120; cut to 32 bits it would read as 1073741824, which is 1 GiB.
    EXPECT_EQ(std::uint64_t(5) << 30, file.GetSize());
    EXPECT_TRUE(file.Exists());
    EXPECT_EQ("big", file.GetName());
    EXPECT_EQ("bin", file.GetExt());
    EXPECT_TRUE(file.Remove());
    EXPECT_FALSE(file.Exists());
    // Once the file is gone, its size is the INVALID_SIZE marker and not the value read earlier.
    EXPECT_EQ(CFile::INVALID_SIZE, file.GetSize());

    CFileCollection derived;
    derived.AddFile(CDerivedFile("/x/a.wav"));
    derived.SetUserFlag(true);
    CFileCollection copy(derived);
    EXPECT_TRUE(copy.GetUserFlag());
    ASSERT_EQ(1u, copy.Size());
    const auto& first = copy.At(0);
    // On a reference to a class with virtual methods, typeid gives the type of the actual object,
    // so an entry still being a CDerivedFile would fail here.
    EXPECT_EQ(typeid(CFile), typeid(first));
    EXPECT_EQ("/x/a.wav", copy.At(0).GetFullPath());
}
