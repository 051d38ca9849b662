#include "kestor/base/safe_file_writer.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>

using Kestor::FileSystem::CSafeFileWriter;
namespace fs = std::filesystem;

namespace {
std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteAll(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Every entry of the folder: a writer must leave no temporary file behind.
std::size_t EntryCount(const fs::path& folder)
{
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}
}  // namespace

TEST(SafeFileWriter, CommitReplacesTheTargetAndLeavesNothingElse)
{
    VeskTest::CScratchDir dir;
    const fs::path target = dir / "song.vsmpproj";
    WriteAll(target, "old content");
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    CSafeFileWriter writer;
    ASSERT_EQ(CSafeFileWriter::EOpen::Ok, writer.Open(target.string()));
    EXPECT_TRUE(writer.Write("new "));
    EXPECT_TRUE(writer.Write(std::string("content")));
    EXPECT_EQ("old content", ReadAll(target));  // untouched until the commit
    ASSERT_TRUE(writer.Commit());
    EXPECT_EQ("new content", ReadAll(target));
    EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read,
              fs::status(target).permissions() & fs::perms::all);
    EXPECT_EQ(1u, EntryCount(dir.Path()));
}

// A file of a library's size is let go on a thread of its own after the
// rename: the commit ends the same way, and a reader of the old file still
// reads it to its end.
TEST(SafeFileWriter, ALargeReplacedFileGoesAsASmallOneDoes)
{
    VeskTest::CScratchDir dir;
    const fs::path target = dir / "Grand.vsmp4";
    const std::size_t size = 17u << 20;
    WriteAll(target, std::string(size, 'o'));
    std::ifstream reader(target, std::ios::binary);

    CSafeFileWriter writer;
    ASSERT_EQ(CSafeFileWriter::EOpen::Ok, writer.Open(target.string()));
    EXPECT_TRUE(writer.Write("new content"));
    ASSERT_TRUE(writer.Commit());
    EXPECT_EQ("new content", ReadAll(target));
    EXPECT_EQ(1u, EntryCount(dir.Path()));
    reader.seekg(static_cast<std::streamoff>(size - 1));
    EXPECT_EQ('o', reader.get());
}

TEST(SafeFileWriter, DiscardOrDestructionKeepsTheOldFile)
{
    VeskTest::CScratchDir dir;
    const fs::path target = dir / "keep.txt";
    WriteAll(target, "precious");
    {
        CSafeFileWriter writer;
        ASSERT_EQ(CSafeFileWriter::EOpen::Ok, writer.Open(target.string()));
        writer.Write("half a fi");
    }  // destroyed without a commit
    CSafeFileWriter writer;
    ASSERT_EQ(CSafeFileWriter::EOpen::Ok, writer.Open(target.string()));
    writer.Write("other");
    writer.Discard();
    EXPECT_FALSE(writer.Commit());
    EXPECT_EQ("precious", ReadAll(target));
    EXPECT_EQ(1u, EntryCount(dir.Path()));
}

TEST(SafeFileWriter, NewFileAndLinkedTarget)
{
    VeskTest::CScratchDir dir;
    const fs::path fresh = dir / "fresh.txt";
    CSafeFileWriter writer;
    ASSERT_EQ(CSafeFileWriter::EOpen::Ok, writer.Open(fresh.string()));
    ASSERT_TRUE(writer.Commit());  // an empty file is a valid content
    EXPECT_TRUE(fs::exists(fresh));
    EXPECT_EQ("", ReadAll(fresh));

    // A link is kept, and the file it names gets the new content.
    const fs::path real = dir / "real.txt";
    const fs::path link = dir / "link.txt";
    WriteAll(real, "before");
    fs::create_symlink(real, link);
    ASSERT_EQ(CSafeFileWriter::EOpen::Ok, writer.Open(link.string()));
    writer.Write("after");
    ASSERT_TRUE(writer.Commit());
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ("after", ReadAll(real));
}

TEST(SafeFileWriter, MissingFolderCannotBeWritten)
{
    VeskTest::CScratchDir dir;
    CSafeFileWriter writer;
    EXPECT_EQ(CSafeFileWriter::EOpen::CannotCreate, writer.Open((dir / "no/such/folder.txt").string()));
    EXPECT_EQ(CSafeFileWriter::EOpen::CannotCreate, writer.Open(""));
    EXPECT_FALSE(writer.Write("x"));
    EXPECT_FALSE(writer.Commit());
}

// A link whose file does not exist yet is kept: the file is made where the
// link points, a relative link being taken from the link's own folder.
TEST(SafeFileWriter, DanglingLinkGetsItsFileAndStays)
{
    VeskTest::CScratchDir dir;
    fs::create_directory(dir / "sub");
    struct SCase {
        const char* link;     // inside the scratch folder
        std::string pointsTo; // the link's text; absolute when it starts with the scratch folder
        const char* made;     // the file that must appear, inside the scratch folder
    };
    const SCase cases[] = {
        {"relative.txt", "made_relative.txt", "made_relative.txt"},
        {"sub/up.txt", "../made_up.txt", "made_up.txt"},
        {"absolute.txt", (dir / "sub/made_absolute.txt").string(), "sub/made_absolute.txt"},
        // A chain: the first link names a second one, which dangles.
        {"chain.txt", "sub/second.txt", "sub/made_chain.txt"},
    };
    fs::create_symlink("made_chain.txt", dir / "sub/second.txt");
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.link);
        const fs::path link = dir / c.link;
        fs::create_symlink(c.pointsTo, link);
        CSafeFileWriter writer;
        ASSERT_EQ(CSafeFileWriter::EOpen::Ok, writer.Open(link.string()));
        writer.Write(c.link);
        ASSERT_TRUE(writer.Commit());
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(c.pointsTo, fs::read_symlink(link).string());
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / c.made)));
        EXPECT_EQ(c.link, ReadAll(link));
    }
    EXPECT_TRUE(fs::is_symlink(dir / "sub/second.txt"));

    // Links that lead nowhere writable are refused and left as they are.
    fs::create_symlink("loop_b.txt", dir / "loop_a.txt");
    fs::create_symlink("loop_a.txt", dir / "loop_b.txt");
    fs::create_symlink("no_such_folder/x.txt", dir / "nowhere.txt");
    for (const char* name : {"loop_a.txt", "nowhere.txt"}) {
        SCOPED_TRACE(name);
        CSafeFileWriter writer;
        EXPECT_EQ(CSafeFileWriter::EOpen::CannotCreate, writer.Open((dir / name).string()));
        EXPECT_TRUE(fs::is_symlink(dir / name));
    }
}

TEST(CopyFileSafely, NewTargetsAreMadeWithTheUsualPermissionsAndNeverReplaceAnything)
{
    VeskTest::CScratchDir dir;
    const fs::path source = dir / "kick.wav";
    WriteAll(source, std::string(200000, 'k')); // more than one buffer
    const mode_t old = ::umask(022);
    const bool copied =
        Kestor::FileSystem::CopyFileSafely(source.string(), (dir / "copy.wav").string(), false);
    ::umask(old);
    ASSERT_TRUE(copied);
    EXPECT_EQ(ReadAll(source), ReadAll(dir / "copy.wav"));
    EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read,
              fs::status(dir / "copy.wav").permissions() & fs::perms::all);

    // An existing file, a link to one and a dangling link all stay as they are.
    WriteAll(dir / "other.wav", "other");
    fs::create_symlink(dir / "other.wav", dir / "link.wav");
    fs::create_symlink(dir / "nowhere.wav", dir / "dangling.wav");
    for (const char* name : {"other.wav", "link.wav", "dangling.wav"})
        EXPECT_FALSE(Kestor::FileSystem::CopyFileSafely(source.string(), (dir / name).string(), false))
            << name;
    EXPECT_EQ("other", ReadAll(dir / "other.wav"));
    EXPECT_TRUE(fs::is_symlink(dir / "link.wav"));
    EXPECT_FALSE(fs::exists(dir / "nowhere.wav"));

    // A missing source or folder leaves nothing behind.
    EXPECT_FALSE(
        Kestor::FileSystem::CopyFileSafely((dir / "none.wav").string(), (dir / "n.wav").string(), false));
    EXPECT_FALSE(fs::exists(dir / "n.wav"));
    EXPECT_FALSE(
        Kestor::FileSystem::CopyFileSafely(source.string(), (dir / "no" / "such" / "n.wav").string(), false));
    EXPECT_EQ(5u, EntryCount(dir.Path()));
}

TEST(CopyFileSafely, OverwriteKeepsPermissionsAndWritesThroughLinks)
{
    VeskTest::CScratchDir dir;
    const fs::path source = dir / "new.wav";
    WriteAll(source, "new bytes");
    const fs::path target = dir / "old.wav";
    WriteAll(target, "old");
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink(target, dir / "link.wav");

    ASSERT_TRUE(Kestor::FileSystem::CopyFileSafely(source.string(), (dir / "link.wav").string(), true));
    EXPECT_TRUE(fs::is_symlink(dir / "link.wav"));
    EXPECT_EQ("new bytes", ReadAll(target));
    EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read,
              fs::status(target).permissions() & fs::perms::all);

    // A failed copy leaves the target as it was and no temporary file.
    EXPECT_FALSE(Kestor::FileSystem::CopyFileSafely((dir / "none.wav").string(), target.string(), true));
    EXPECT_EQ("new bytes", ReadAll(target));
    EXPECT_EQ(3u, EntryCount(dir.Path()));
}
