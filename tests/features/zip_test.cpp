// Zip archives: what Create writes (checked by a standard zip reader as well
// as by our own), what Extract gives back, cancels, and every archive that
// Extract must refuse.
#include "raw_zip.h"
#include "read_back_faults.h"
#include "test_mounts.h"
#include "test_support.h"

#include "kestor/base/file_system.h"
#include "kestor/base/safe_file_writer.h"
#include "kestor/zip/archive.h"

#include <gtest/gtest.h>
#include <wx/datetime.h>
#include <wx/filename.h>

#include <cerrno>
#include <clocale>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace FeatureTest;
using Kestor::Zip::CArchive;
namespace fs = std::filesystem;

wxString Wx(const fs::path& path)
{
    return wxString::FromUTF8(path.string());
}

std::string Repeat(const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

class CProgressLog : public Kestor::Zip::IZip {
public:
    int OnProgress(double percent) override
    {
        percents.push_back(percent);
        return cancelAt > 0 && static_cast<int>(percents.size()) >= cancelAt ? 1 : 0;
    }
    std::vector<double> percents;
    int cancelAt = 0;
};

void SetTime(const fs::path& path, int second, int millisecond = 0)
{
    wxDateTime t(14, wxDateTime::Mar, 2024, 10, 20, second, millisecond);
    ASSERT_TRUE(Kestor::FileSystem::SetFileTimes(Wx(path), &t, &t, nullptr));
}

std::time_t ModifiedSeconds(const fs::path& path)
{
    return Kestor::FileSystem::GetModificationTime(Wx(path)).GetTicks();
}

std::vector<std::string> Tree(const fs::path& root)
{
    std::vector<std::string> out;
    if (!fs::exists(root))
        return out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        out.push_back(fs::relative(e.path(), root).string() + (e.is_directory() ? "/" : ""));
    std::sort(out.begin(), out.end());
    return out;
}

class ZipTest : public ::testing::Test {
protected:
    fs::path Source(const std::string& relative, const std::string& bytes)
    {
        const fs::path path = scratch / "src" / relative;
        fs::create_directories(path.parent_path());
        WriteRawFile(path, bytes);
        return path;
    }
    wxArrayString List(std::initializer_list<fs::path> paths)
    {
        wxArrayString list;
        for (const fs::path& p : paths)
            list.push_back(Wx(p));
        return list;
    }
    VeskTest::CScratchDir scratch;
};

TEST_F(ZipTest, CreateWritesStoredRelativeEntriesThatExtractGivesBack)
{
    const std::string big(200000, 'x');
    const fs::path a = Source("Samp Lib/Bank A/Piano 1.vsmp", big);
    const fs::path b = Source("Program/Bank_B/Prog.vprg", "program bytes");
    const fs::path c = Source("meta.xml", "<backup/>");
    const fs::path e = Source("Empty/zero.bin", "");
    const fs::path u = Source("Bänk/Klavier é.vsmp", "umlaut");
    SetTime(a, 31);      // odd second: extra "1"
    SetTime(b, 30);      // even second: extra "0"
    SetTime(c, 59);
    SetTime(e, 2);
    SetTime(u, 8);
    const fs::path archive = scratch / "out.vbackup";
    CProgressLog progress;
    CArchive zip(Wx(archive), &progress);
    ASSERT_EQ(0, zip.Create(List({a, b, c, e, u}), Wx(scratch / "src")));
    ASSERT_FALSE(progress.percents.empty());
    EXPECT_TRUE(std::is_sorted(progress.percents.begin(), progress.percents.end()));
    EXPECT_DOUBLE_EQ(100.0, progress.percents.back());
    // 200000 bytes in chunks of 64 KiB, then one chunk for each small file
    // but the empty one; and the same chunks again at 100 % while the archive
    // reads back before it takes its place.
    ASSERT_EQ(2 * (4u + 3u), progress.percents.size());
    EXPECT_LT(progress.percents[4u + 3u - 2], 100.0);
    EXPECT_EQ(std::vector<double>(4u + 3u + 1, 100.0),
              std::vector<double>(progress.percents.begin() + 4 + 3 - 1, progress.percents.end()));

    if (HasPython()) {
        int status = 0;
        const std::string out = RunZipScript("z=zipfile.ZipFile(sys.argv[1])\n"
                                             "assert z.testzip() is None\n"
                                             "for i in z.infolist(): print(i.filename, i.compress_type, i.extra, "
                                             "i.file_size, i.flag_bits & 0x800 != 0)",
                                             archive.string(), &status);
        EXPECT_EQ(0, status) << out;
        EXPECT_EQ("Samp Lib/Bank A/Piano 1.vsmp 0 b'1' 200000 False\n"
                  "Program/Bank_B/Prog.vprg 0 b'0' 13 False\n"
                  "meta.xml 0 b'1' 9 False\n"
                  "Empty/zero.bin 0 b'0' 0 False\n"
                  "Bänk/Klavier é.vsmp 0 b'0' 6 True\n",
                  out);
    }
    int unzipStatus = 0;
    RunCommand("unzip -v >/dev/null 2>&1", &unzipStatus);
    if (unzipStatus == 0) {
        int status = 0;
        const std::string out = RunCommand("unzip -t '" + archive.string() + "' 2>&1", &status);
        EXPECT_EQ(0, status) << out;
    }

    CArchive reader(Wx(archive), &progress);
    const fs::path target = scratch / "back";
    ASSERT_EQ(0, reader.Extract(Wx(target)));
    EXPECT_EQ(big, ReadRawFile(target / "Samp Lib/Bank A/Piano 1.vsmp"));
    EXPECT_EQ("program bytes", ReadRawFile(target / "Program/Bank_B/Prog.vprg"));
    EXPECT_EQ("", ReadRawFile(target / "Empty/zero.bin"));
    EXPECT_EQ("umlaut", ReadRawFile(target / "Bänk/Klavier é.vsmp"));
    for (const char* name : {"Samp Lib/Bank A/Piano 1.vsmp", "Program/Bank_B/Prog.vprg", "meta.xml", "Empty/zero.bin"})
        EXPECT_EQ(ModifiedSeconds(scratch / "src" / name), ModifiedSeconds(target / name)) << name;
}

TEST_F(ZipTest, AnEmptyListGivesAnEmptyArchive)
{
    const fs::path archive = scratch / "empty.zip";
    CProgressLog progress;
    ASSERT_EQ(0, CArchive(Wx(archive), &progress).Create(wxArrayString(), Wx(scratch.Path())));
    EXPECT_TRUE(progress.percents.empty());
    ASSERT_TRUE(fs::exists(archive));
    ASSERT_EQ(0, CArchive(Wx(archive), &progress).Extract(Wx(scratch / "x")));
    EXPECT_TRUE(Tree(scratch / "x").empty());
    EXPECT_TRUE(progress.percents.empty());
}

// A failed or cancelled packing leaves the older archive as it was and no
// stray file beside it.
TEST_F(ZipTest, AFailedOrCancelledCreateKeepsTheOlderArchive)
{
    const fs::path a = Source("a.bin", std::string(300000, 'a'));
    const fs::path b = Source("b.bin", "bbb");
    const fs::path archive = scratch / "keep" / "old.vbackup";
    fs::create_directories(archive.parent_path());
    WriteRawFile(archive, "the old archive");

    struct SCase {
        const char* what;
        std::function<wxArrayString()> files;
        int cancelAt;
        int expected;
    };
    const std::vector<SCase> cases = {
        {"cancel",
         [&] {
             return List({a, b});
         },
         2, CArchive::RESULT_CANCELLED},
        // 300000 bytes in 5 chunks and 3 bytes packed, then read back.
        {"cancel while it reads back",
         [&] {
             return List({a, b});
         },
         8, CArchive::RESULT_CANCELLED},
        {"missing file",
         [&] {
             return List({a, scratch / "src/none.bin"});
         },
         0, CArchive::RESULT_ERROR},
        {"file outside the base",
         [&] {
             return List({a, archive});
         },
         0, CArchive::RESULT_ERROR},
    };
    for (const SCase& c : cases) {
        CProgressLog progress;
        progress.cancelAt = c.cancelAt;
        EXPECT_EQ(c.expected, CArchive(Wx(archive), &progress).Create(c.files(), Wx(scratch / "src"))) << c.what;
        EXPECT_EQ("the old archive", ReadRawFile(archive)) << c.what;
        EXPECT_EQ(std::vector<std::string>{"old.vbackup"}, Tree(archive.parent_path())) << c.what;
        if (c.cancelAt)
            EXPECT_EQ(static_cast<std::size_t>(c.cancelAt), progress.percents.size())
                << "nothing after the cancel";
    }
}

// A disk that keeps no bytes written a second time (the sizes and checksum
// the writer fills into each entry's header) and says nothing: the archive
// does not read back whole, so it does not take the older one's place, and
// the failure is the disk's, which did not keep what was written. Where the
// disk keeps them, every entry reads back with its bytes.
TEST_F(ZipTest, AnArchiveThatDoesNotReadBackWholeKeepsTheOlderArchive)
{
    const fs::path a = Source("a.bin", std::string(300000, 'a'));
    const fs::path b = Source("sub/b.bin", "bbb");
    const fs::path archive = scratch / "keep" / "old.vbackup";
    fs::create_directories(archive.parent_path());
    WriteRawFile(archive, "the old archive");
    {
        std::optional<VeskTest::CRewritesDropped> dropped(std::in_place, archive.parent_path().string());
        CArchive zip(Wx(archive), nullptr);
        EXPECT_EQ(CArchive::RESULT_ERROR, zip.Create(List({a, b}), Wx(scratch / "src")));
        dropped.reset();
        EXPECT_EQ(Kestor::FileSystem::CSafeFileWriter::NOT_KEPT, zip.GetSystemError());
        EXPECT_EQ("Unable to write " + archive.string() + ": the disk did not keep what was written",
                  zip.GetErrorText().utf8_string());
    }
    EXPECT_EQ("the old archive", ReadRawFile(archive));
    EXPECT_EQ(std::vector<std::string>{"old.vbackup"}, Tree(archive.parent_path()));

    ASSERT_EQ(CArchive::RESULT_SUCCESS,
              CArchive(Wx(archive), nullptr).Create(List({a, b}), Wx(scratch / "src")));
    const fs::path out = scratch / "out";
    ASSERT_EQ(CArchive::RESULT_SUCCESS, CArchive(Wx(archive), nullptr).Extract(Wx(out)));
    EXPECT_EQ(std::string(300000, 'a'), ReadRawFile(out / "a.bin"));
    EXPECT_EQ("bbb", ReadRawFile(out / "sub" / "b.bin"));
}

// The archive's folder removed (a stick pulled) while the archive is about
// to be read back: packing fails with the system's reason, not as a disk
// that did not keep what was written.
TEST_F(ZipTest, AnArchiveWhoseFolderGoesBeforeItsReadBackFailsWithTheSystemsReason)
{
    const fs::path a = Source("a.bin", std::string(300000, 'a'));
    const fs::path archive = scratch / "stick" / "Backup.vbackup";
    fs::create_directories(archive.parent_path());
    // Each read-back finds its folder removed as it opens its file.
    struct SFolderGoes : VeskTest::CFakeFileCalls {
        std::FILE* OpenReadBack(const char* path) override
        {
            fs::remove_all(fs::path(path).parent_path());
            return CFakeFileCalls::OpenReadBack(path);
        }
    };
    std::optional<SFolderGoes> goes(std::in_place);
    CArchive zip(Wx(archive), nullptr);
    EXPECT_EQ(CArchive::RESULT_ERROR, zip.Create(List({a}), Wx(scratch / "src")));
    goes.reset();
    EXPECT_EQ(ENOENT, zip.GetSystemError());
    EXPECT_EQ("Unable to write " + archive.string() + ": No such file or directory",
              zip.GetErrorText().utf8_string());
    EXPECT_FALSE(fs::exists(archive.parent_path()));
}

// A disk whose reads fail midway while the archive reads back (a stick
// through FUSE whose daemon ended after some chunks): packing fails with the
// system's reason, naming the archive, not as a disk that did not keep what
// was written, and the older archive stays as it was. On the scratch
// folder's file system, a tmpfs and the sticks' and the share's file
// systems, where they can be mounted and keep bytes written again (FAT32
// through fusefat does not: its archive does not read back as written
// before the reads fail).
TEST_F(ZipTest, AnArchiveWhoseReadBackFailsMidwayFailsWithTheSystemsReason)
{
    const fs::path a = Source("a.bin", std::string(300000, 'a'));
    const VeskTest::CSmallDisk tmpfs(scratch / "tmpfs", "4m");
    VeskTest::CEveryStick sticks(scratch.Path());
    std::vector<std::pair<std::string, fs::path>> folders = {{"the scratch folder's", scratch / "stick"}};
    if (tmpfs.IsMounted())
        folders.emplace_back("tmpfs", tmpfs.Path());
    for (const auto& mount : sticks.Mounted())
        if (!mount.dropsRewrites)
            folders.emplace_back(mount.what, mount.folder.Path());
    for (const auto& [what, folder] : folders) {
        SCOPED_TRACE(what);
        const fs::path archive = folder / "Backup.vbackup";
        fs::create_directories(folder);
        WriteRawFile(archive, "the old archive");
        const VeskTest::CReadsFailMidway failing(folder.string(), ENOTCONN);
        CArchive zip(Wx(archive), nullptr);
        EXPECT_EQ(CArchive::RESULT_ERROR, zip.Create(List({a}), Wx(scratch / "src")));
        EXPECT_GT(failing.Failed(), 0);
        EXPECT_GT(failing.ReadBeforeTheFailure(), 0u) << "the reads failed midway";
        EXPECT_EQ(ENOTCONN, zip.GetSystemError());
        EXPECT_EQ("Unable to write " + archive.string() + ": Transport endpoint is not connected",
                  zip.GetErrorText().utf8_string());
        EXPECT_EQ("the old archive", ReadRawFile(archive));
        EXPECT_EQ(1u, Tree(folder).size()) << "the older archive alone";
    }
    if (!tmpfs.IsMounted())
        std::cout << "[   NOTE   ] not mounted: tmpfs: " << tmpfs.WhyNot() << std::endl;
    if (!sticks.WhyNotMounted().empty())
        std::cout << "[   NOTE   ] not mounted:" << sticks.WhyNotMounted() << std::endl;
}

// A disk that takes no more: packing fails with the system's reason, the
// disk's and not the archive's, whichever step of the writer meets the full
// disk first (a write, or a step back to an entry's header, which hands the
// bytes waiting in the writer's buffer to the disk), and the older archive
// stays as it was.
TEST_F(ZipTest, APackingThatTheDiskCannotTakeFailsWithTheSystemsReason)
{
    const VeskTest::CSmallDisk disk(scratch / "small", "1m");
    if (!disk.IsMounted())
        GTEST_SKIP() << disk.WhyNot();
    const fs::path archive = disk.Path() / "old.vbackup";
    WriteRawFile(archive, "the old archive");
    {
        // Filled to its last byte.
        const int fd =
            ::open((disk.Path() / "filler").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        const std::string piece(65536, 'f');
        for (const std::size_t size : {piece.size(), std::size_t{4096}, std::size_t{1}})
            while (::write(fd, piece.data(), size) > 0) {
            }
        ::close(fd);
    }
    struct SCase {
        const char* what;
        fs::path file;
    };
    for (const SCase& c : {SCase{"a small file", Source("small.bin", std::string(100, 's'))},
                           SCase{"a large file", Source("large.bin", std::string(300000, 'l'))}}) {
        SCOPED_TRACE(c.what);
        CArchive zip(Wx(archive), nullptr);
        EXPECT_EQ(CArchive::RESULT_ERROR, zip.Create(List({c.file}), Wx(scratch / "src")));
        EXPECT_EQ(ENOSPC, zip.GetSystemError());
        EXPECT_EQ("Unable to write " + archive.string() + ": No space left on device",
                  zip.GetErrorText().utf8_string());
        EXPECT_EQ("the old archive", ReadRawFile(archive));
        EXPECT_EQ((std::vector<std::string>{"filler", "old.vbackup"}), Tree(disk.Path()));
    }
}

TEST_F(ZipTest, ACancelDuringExtractKeepsWhatWasUnpacked)
{
    const fs::path a = Source("a.bin", "aaaa");
    const fs::path b = Source("b.bin", std::string(200000, 'b'));
    const fs::path archive = scratch / "c.zip";
    ASSERT_EQ(0, CArchive(Wx(archive), nullptr).Create(List({a, b}), Wx(scratch / "src")));
    CProgressLog progress;
    progress.cancelAt = 2; // the first chunk of b.bin
    const fs::path target = scratch / "t";
    EXPECT_EQ(CArchive::RESULT_CANCELLED, CArchive(Wx(archive), &progress).Extract(Wx(target)));
    EXPECT_EQ("aaaa", ReadRawFile(target / "a.bin"));
    EXPECT_EQ(CArchive::EXTRACT_CHUNK, fs::file_size(target / "b.bin"));
}

TEST_F(ZipTest, ExtraFieldsAndFolderEntries)
{
    const fs::path archive = scratch / "raw.zip";
    // 12:00:00 stored; a one-byte "1" adds a second, any other length is ignored.
    WriteRawFile(archive, BuildRawZip({
                              {"one.bin", "1", 0100644, "1"},
                              {"zero.bin", "0", 0100644, "0"},
                              {"long.bin", "2", 0100644, "11"},
                              {"dos.bin", "3", 0, ""},
                              {"folder/", "", 040755, ""},
                          }));
    const fs::path target = scratch / "t";
    ASSERT_EQ(0, CArchive(Wx(archive), nullptr).Extract(Wx(target)));
    EXPECT_EQ(1, ModifiedSeconds(target / "one.bin") - ModifiedSeconds(target / "zero.bin"));
    EXPECT_EQ(0, ModifiedSeconds(target / "long.bin") - ModifiedSeconds(target / "zero.bin"));
    EXPECT_EQ((std::vector<std::string>{"dos.bin", "long.bin", "one.bin", "zero.bin"}), Tree(target));
}

// Every hostile or broken archive is refused before anything is written, and
// nothing lands outside the target folder.
TEST_F(ZipTest, HostileAndBrokenArchivesAreRefusedBeforeAnythingIsWritten)
{
    const SRawEntry ok{"ok.txt", "fine"};
    struct SCase {
        const char* what;
        std::string bytes;
        bool beforeAnything = false; // refused in the first pass: not even "ok.txt" is written
    };
    std::vector<SCase> cases;
    for (const char* name : {"../evil.txt", "a/../../evil.txt", "/tmp/evil-abs.txt", "C:/evil.txt",
                             "c:evil.txt", "a\\..\\..\\evil.txt", "bad\x01name", "..", "./../evil.txt"})
        cases.push_back({name, BuildRawZip({ok, {name, "evil"}}), true});
    cases.push_back({"symbolic link", BuildRawZip({ok, {"link", "/etc/passwd", 0120777}}), true});
    cases.push_back({"pipe", BuildRawZip({ok, {"pipe", "", 010644}}), true});
    cases.push_back({"device", BuildRawZip({ok, {"dev", "", 020644}}), true});
    std::string damaged = BuildRawZip({ok, {"data.bin", std::string(1000, 'd')}});
    damaged[200] ^= 0x55;
    cases.push_back({"bad checksum", damaged});
    std::string lying = BuildRawZip({ok, {"data.bin", std::string(1000, 'd')}});
    lying[lying.size() - 22 - 46 - 8 + 20 + 4] ^= 0x01; // the directory's size of data.bin
    cases.push_back({"size in the directory does not match", lying});
    const std::string whole = BuildRawZip({ok, {"data.bin", std::string(100000, 'd')}});
    cases.push_back({"truncated", whole.substr(0, whole.size() / 2)});
    cases.push_back({"cut before the directory", whole.substr(0, whole.size() - 30)});
    cases.push_back({"foreign", "This is not an archive, just a text file.\n"});
    cases.push_back({"empty", ""});

    for (const SCase& c : cases) {
        const fs::path archive = scratch / "hostile.zip";
        WriteRawFile(archive, c.bytes);
        const fs::path target = scratch / "box" / "target";
        fs::remove_all(scratch / "box");
        CArchive zip(Wx(archive), nullptr);
        EXPECT_EQ(CArchive::RESULT_ERROR, zip.Extract(Wx(target))) << c.what;
        EXPECT_FALSE(zip.GetErrorText().empty()) << c.what;
        const std::vector<std::string> left = Tree(scratch / "box");
        const bool onlyOk = left.empty() || left == std::vector<std::string>{"target/", "target/ok.txt"} ||
                            left == std::vector<std::string>{"target/"};
        EXPECT_TRUE(onlyOk) << c.what;
        // Broken data may come after "ok.txt"; a refused name lets nothing out.
        if (c.beforeAnything)
            EXPECT_FALSE(fs::exists(target / "ok.txt")) << c.what;
        EXPECT_FALSE(fs::exists(scratch / "evil.txt")) << c.what;
        EXPECT_FALSE(fs::exists(scratch / "box" / "evil.txt")) << c.what;
        EXPECT_FALSE(fs::exists("/tmp/evil-abs.txt")) << c.what;
    }
}

// Archives this program never writes, whose entries mean other files on
// other systems, are encrypted or have unprintable names: each is refused
// before anything is written, with a reason that says which entry and why,
// and names shown without their control characters.
TEST_F(ZipTest, AmbiguousEncryptedAndUnprintableEntriesAreRefusedWithTheirReason)
{
    const SRawEntry ok{"ok.txt", "fine"};
    SRawEntry encrypted{"secret.vsmp4", std::string(40, 's')};
    encrypted.flags = 1;
    SRawEntry renamed{"Bank A/Piano.vsmp4", "piano"};
    renamed.localName = "Bank A/Organ.vsmp4";
    struct SCase {
        const char* what;
        std::vector<SRawEntry> entries;
        std::string reason;
    };
    const std::vector<SCase> cases = {
        {"a file name that ends in a dot",
         {ok, {"Bank A/Piano.vsmp4.", "x"}},
         "The archive entry \"Bank A/Piano.vsmp4.\" ends in a dot, which some systems drop"},
        {"a file name that is all dots",
         {ok, {"Bank A/...", "x"}},
         "The archive entry \"Bank A/...\" ends in a dot"},
        {"a backslash",
         {ok, {"Bank A\\Piano.vsmp4", "x"}},
         "The archive entry \"Bank A\\Piano.vsmp4\" holds a backslash, which separates folders on some "
         "systems and "
         "not on others"},
        {"two entries of one name",
         {ok, {"Bank A/Piano.vsmp4", "one"}, {"Bank A/Piano.vsmp4", "two"}},
         "The archive holds two entries named \"Bank A/Piano.vsmp4\""},
        {"one name written two ways",
         {ok, {"Bank A/Piano.vsmp4", "one"}, {"./Bank A//Piano.vsmp4", "two"}},
         "The archive holds two entries named \"Bank A/Piano.vsmp4\""},
        {"a folder entry and a file of one name",
         {ok, {"Bank A/", ""}, {"Bank A", "x"}},
         "The archive holds a file and a folder named \"Bank A\""},
        {"a file and a folder entry of one name",
         {ok, {"Bank A", "x"}, {"Bank A/", ""}},
         "The archive holds a file and a folder named \"Bank A\""},
        {"a file and the folder of another file",
         {ok, {"Bank A", "x"}, {"Bank A/Piano.vsmp4", "y"}},
         "The archive holds a file and a folder named \"Bank A\""},
        {"the folder of a file and a file",
         {ok, {"Bank A/Piano.vsmp4", "y"}, {"Bank A", "x"}},
         "The archive holds a file and a folder named \"Bank A\""},
        {"a local header that names another entry",
         {ok, renamed},
         "The archive entry \"Bank A/Piano.vsmp4\" is named \"Bank A/Organ.vsmp4\" in its local header"},
        {"an encrypted entry",
         {ok, encrypted},
         "The archive entry \"secret.vsmp4\" is encrypted: encrypted archives are not supported"},
        {"a name with a null character",
         {ok, {std::string("bad\0name.vsmp4", 14), "x"}},
         "The archive entry \"bad\\x00name.vsmp4\" holds control characters"},
        {"a name with other control characters",
         {ok, {"Bank\x1b[2J/\x7f.vsmp4", "x"}},
         "The archive entry \"Bank\\x1B[2J/\\x7F.vsmp4\" holds control characters"},
        {"a colon",
         {ok, {"Bank A/Piano:1.vsmp4", "x"}},
         "The archive entry \"Bank A/Piano:1.vsmp4\" holds a colon, which names a drive or a stream of a "
         "file on "
         "some systems"},
        {"a Latin-1 name",
         {ok, {"Bank\xE9.vb4p", "x"}},
         "The name of the archive entry \"Bank\\xE9.vb4p\" is not UTF-8"},
        {"a lone continuation byte",
         {ok, {"Bank A/\x80Piano.vsmp4", "x"}},
         "The name of the archive entry \"Bank A/\\x80Piano.vsmp4\" is not UTF-8"},
        {"a byte that UTF-8 never holds",
         {ok, {"\xFF.vsmp4", "x"}},
         "The name of the archive entry \"\\xFF.vsmp4\" is not UTF-8"},
        {"a UTF-16 surrogate in UTF-8 form",
         {ok, {"Bank\xED\xA0\x80.vb4p", "x"}},
         "The name of the archive entry \"Bank\\xED\\xA0\\x80.vb4p\" is not UTF-8"},
        {"a code point above U+10FFFF",
         {ok, {"Bank\xF4\x90\x80\x80.vb4p", "x"}},
         "The name of the archive entry \"Bank\\xF4\\x90\\x80\\x80.vb4p\" is not UTF-8"},
        // The folder's file system (this machine's: 255 bytes a name, paths
        // shorter than 4096 bytes) cannot hold these. The entry is named
        // once, by its first 48 and its last 24 characters.
        {"a file name of 257 letters",
         {ok, {"Bank A/" + std::string(257, 'a'), "x"}},
         "The name of the archive entry \"Bank A/" + std::string(41, 'a') + "..." + std::string(24, 'a') +
             "\" is too long for the folder " + (scratch / "box" / "target").string() +
             ": its file name has 257 bytes, the folder takes names of at most 255 bytes"},
        {"a folder name of 200 Greek letters (400 bytes)",
         {ok, {Repeat("\xCE\xB1", 200) + "/Piano.vsmp4", "x"}},
         "The name of the archive entry \"" + Repeat("\xCE\xB1", 48) + "..." + Repeat("\xCE\xB1", 12) +
             "/Piano.vsmp4\" is too long for the folder " + (scratch / "box" / "target").string() +
             ": one of its folder names has 400 bytes, the folder takes names of at most 255 bytes"},
        {"a path of 17 folders of 250 letters",
         {ok, {Repeat(std::string(250, 'b') + "/", 17) + "Piano.vsmp4", "x"}},
         "\" is too long for the folder " + (scratch / "box" / "target").string() + ": its path has "},
    };
    for (const SCase& c : cases) {
        const fs::path archive = scratch / "ambiguous.zip";
        WriteRawFile(archive, BuildRawZip(c.entries));
        const fs::path target = scratch / "box" / "target";
        fs::remove_all(scratch / "box");
        CArchive zip(Wx(archive), nullptr);
        EXPECT_EQ(CArchive::RESULT_ERROR, zip.Extract(Wx(target))) << c.what;
        const std::string text = zip.GetErrorText().utf8_string();
        EXPECT_NE(std::string::npos, text.find(c.reason)) << c.what << "\n" << text;
        EXPECT_TRUE(std::none_of(text.begin(), text.end(), [](char ch) { return ch >= 0 && ch < 0x20; }))
            << c.what << ": a raw control character in the message";
        EXPECT_EQ(std::vector<std::string>{}, Tree(scratch / "box")) << c.what;
    }
    // What this program writes is none of these: one name in several banks,
    // files and banks whose names differ only in case (the instrument tells
    // them apart, and so does this platform), a bank whose name ends in a
    // dot, a file name that does.
    const fs::path a = Source("Samp Lib/Bank A/Grand Piano 1.vsmp4", "a");
    const fs::path b = Source("Samp Lib/Bank B/Grand Piano 1.vsmp4", "b");
    const fs::path c = Source("Samp Lib/Bank B/grand piano 1.vsmp4", "c");
    const fs::path d = Source("Program/Vol./Strings..vb4p", "d");
    const fs::path e = Source("Samp Lib/bank a/Grand Piano 1.vsmp4", "e");
    const fs::path archive = scratch / "ours.zip";
    ASSERT_EQ(0, CArchive(Wx(archive), nullptr).Create(List({a, b, c, d, e}), Wx(scratch / "src")));
    EXPECT_EQ(0, CArchive(Wx(archive), nullptr).Extract(Wx(scratch / "back")));
    EXPECT_EQ((std::vector<std::string>{
                  "Program/", "Program/Vol./", "Program/Vol./Strings..vb4p", "Samp Lib/", "Samp Lib/Bank A/",
                  "Samp Lib/Bank A/Grand Piano 1.vsmp4", "Samp Lib/Bank B/",
                  "Samp Lib/Bank B/Grand Piano 1.vsmp4", "Samp Lib/Bank B/grand piano 1.vsmp4",
                  "Samp Lib/bank a/", "Samp Lib/bank a/Grand Piano 1.vsmp4"}),
              Tree(scratch / "back"));
    // Names of just the bytes the folder takes unpack.
    const std::string longest = Repeat("\xCE\xB1", 127) + "x"; // 255 bytes
    const fs::path full = Source("Samp Lib/" + longest + "/" + std::string(255, 'c'), "f");
    const fs::path fits = scratch / "fits.zip";
    ASSERT_EQ(0, CArchive(Wx(fits), nullptr).Create(List({full}), Wx(scratch / "src")));
    CArchive fitting(Wx(fits), nullptr);
    EXPECT_EQ(0, fitting.Extract(Wx(scratch / "fit"))) << fitting.GetErrorText().utf8_string();
    EXPECT_EQ("f", ReadRawFile(scratch / "fit" / "Samp Lib" / longest / std::string(255, 'c')));
}

// Names that differ only in letter case are different files and folders
// where the target tells case apart (this platform's folders do, as the
// instrument does): they unpack there, in every locale. Where the target
// cannot hold both they are refused, the case folded and upper-cased by one
// fixed rule: whatever the locale, "\u00C9tude" meets "\u00E9tude", "I" meets
// "i", a final sigma meets a sigma, the Kelvin sign meets "k" and
// "P\u0131ano" (dotless i) meets "PIANO".
TEST_F(ZipTest, NamesThatDifferOnlyInCaseAreRefusedOnlyWhereTheTargetCannotHoldBoth)
{
    ASSERT_TRUE(CArchive::TellsCaseApart(Wx(scratch / "not" / "made" / "yet")));
    EXPECT_EQ(std::vector<std::string>{}, Tree(scratch.Path())) << "the probe leaves nothing behind";
    struct SCase {
        const char* what;
        std::vector<std::string> names; // the first file of the source folder, then the second
        std::string reason;
    };
    const std::string differ =
        " differ only in letter case, and the folder they are unpacked into does not tell "
        "case apart";
    const std::vector<SCase> cases = {
        {"banks",
         {"Samp Lib/Bank A/Piano.vsmp4", "Samp Lib/BANK A/Organ.vsmp4"},
         "The archive entries \"Samp Lib/Bank A\" and \"Samp Lib/BANK A\"" + differ},
        {"partitions",
         {"Samp Lib/Bank A/Piano.vsmp4", "samp lib/Bank A/Organ.vsmp4"},
         "The archive entries \"Samp Lib\" and \"samp lib\"" + differ},
        {"files",
         {"Bank A/Piano.vsmp4", "Bank A/piano.vsmp4"},
         "The archive entries \"Bank A/Piano.vsmp4\" and \"Bank A/piano.vsmp4\"" + differ},
        {"a file and a folder",
         {"bank a", "Bank A/Piano.vsmp4"},
         "The archive entries \"bank a\" and \"Bank A\"" + differ},
        {"accented letters",
         {"\xC3\x89tude/a.vsmp4", "\xC3\xA9tude/b.vsmp4"},
         "The archive entries \"\xC3\x89tude\" and \"\xC3\xA9tude\"" + differ},
        {"the letter i",
         {"Idee/a.vsmp4", "idee/b.vsmp4"},
         "The archive entries \"Idee\" and \"idee\"" + differ},
        {"a final sigma",
         {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3/a", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82/b"},
         "differ only in letter case"},
        {"the Kelvin sign", {"\xE2\x84\xAA/a", "k/b"}, "differ only in letter case"},
        // Folding keeps the dotless i apart from "i"; upper-casing makes it "I".
        {"a dotless i",
         {"P\xC4\xB1"
          "ano/a.vsmp4",
          "PIANO/b.vsmp4"},
         "The archive entries \"P\xC4\xB1"
         "ano\" and \"PIANO\"" +
             differ},
    };
    const std::string before = std::setlocale(LC_ALL, nullptr);
    int ran = 0;
    for (const char* locale : {"C", "C.UTF-8", "tr_TR.UTF-8", "en_US.UTF-8"}) {
        if (!std::setlocale(LC_ALL, locale))
            continue;
        ++ran;
        for (const SCase& c : cases) {
            const std::string what = std::string(c.what) + " in the locale " + locale;
            wxArrayString names;
            for (const std::string& name : c.names)
                names.push_back(wxString::FromUTF8(name));
            EXPECT_NE(std::string::npos, CArchive::FindNameClash(names, false).utf8_string().find(c.reason))
                << what << ": " << CArchive::FindNameClash(names, false).utf8_string();
            EXPECT_EQ("", CArchive::FindNameClash(names, true).utf8_string()) << what;
            // The program's own archive of both files unpacks here, each file
            // under its own name with its own bytes.
            fs::remove_all(scratch / "src");
            fs::remove_all(scratch / "back");
            const fs::path first = Source(c.names[0], "first");
            const fs::path second = Source(c.names[1], "second");
            const fs::path archive = scratch / "case.zip";
            ASSERT_EQ(0, CArchive(Wx(archive), nullptr).Create(List({first, second}), Wx(scratch / "src")))
                << what;
            CArchive zip(Wx(archive), nullptr);
            EXPECT_EQ(CArchive::RESULT_SUCCESS, zip.Extract(Wx(scratch / "back")))
                << what << "\n"
                << zip.GetErrorText().utf8_string();
            EXPECT_EQ("first", ReadRawFile(scratch / "back" / c.names[0])) << what;
            EXPECT_EQ("second", ReadRawFile(scratch / "back" / c.names[1])) << what;
        }
    }
    std::setlocale(LC_ALL, before.c_str());
    EXPECT_GE(ran, 2) << "at least \"C\" and \"C.UTF-8\"";
    // Exactly one name stays one name wherever it is unpacked.
    auto clash = [](std::initializer_list<const char*> names, bool tellsCase) {
        wxArrayString list;
        for (const char* name : names)
            list.push_back(name);
        return CArchive::FindNameClash(list, tellsCase).utf8_string();
    };
    for (bool tellsCase : {true, false}) {
        EXPECT_NE("", clash({"Bank A/x", "Bank A/x"}, tellsCase));
        EXPECT_NE("", clash({"Bank A", "Bank A/x"}, tellsCase));
        EXPECT_EQ("", clash({"Bank A/x", "Bank B/x", "Bank A/", "Bank A/y"}, tellsCase));
    }
}

// An archive whose central directory is damaged is told as damaged, however
// many good entries come before the damage, and nothing is written.
TEST_F(ZipTest, ADamagedDirectoryIsToldAsDamagedBeforeAnythingIsWritten)
{
    const std::string good = BuildRawZip({{"ok.txt", "fine"}, {"Bank A/Piano.vsmp4", "piano"}});
    const size_t end = good.size() - 22; // the end record (no comment)
    const size_t directoryAt = end - (46 + 6) - (46 + 18);
    auto with16 = [&](size_t at, std::uint32_t value) {
        std::string bytes = good;
        bytes[at] = static_cast<char>(value & 0xFF);
        bytes[at + 1] = static_cast<char>(value >> 8);
        return bytes;
    };
    // The directory's size in the end record (below 65536), shorter by so many bytes.
    auto cutShort = [&](size_t bytes) { return with16(end + 12, static_cast<std::uint32_t>(end - directoryAt - bytes)); };
    struct SCase {
        const char* what;
        std::string bytes;
    };
    std::string brokenSignature = good;
    brokenSignature[directoryAt + 46 + 6] ^= 0x01; // the second entry's
    const std::vector<SCase> cases = {
        {"an end record that counts one entry more", with16(end + 10, 3)},
        {"a directory cut short in its last name", cutShort(5)},
        {"a directory cut short in its last entry's fixed part", cutShort(18 + 20)},
        {"a directory whose second entry is no entry", brokenSignature},
    };
    for (const SCase& c : cases) {
        const fs::path archive = scratch / "damaged.zip";
        WriteRawFile(archive, c.bytes);
        const fs::path target = scratch / "box" / "target";
        fs::remove_all(scratch / "box");
        CArchive zip(Wx(archive), nullptr);
        EXPECT_EQ(CArchive::RESULT_ERROR, zip.Extract(Wx(target))) << c.what;
        EXPECT_EQ(zip.GetErrorText().utf8_string(), "The archive " + archive.string() + " is damaged") << c.what;
        EXPECT_EQ(std::vector<std::string>{}, Tree(scratch / "box")) << c.what;
    }
    // The archive as built unpacks.
    WriteRawFile(scratch / "good.zip", good);
    EXPECT_EQ(CArchive::RESULT_SUCCESS, CArchive(Wx(scratch / "good.zip"), nullptr).Extract(Wx(scratch / "t")));
}

TEST_F(ZipTest, ExtractNeverWritesThroughALinkInTheTarget)
{
    const fs::path outside = scratch / "outside.txt";
    WriteRawFile(outside, "untouched");
    const fs::path target = scratch / "t";
    fs::create_directories(target / "sub");
    fs::create_symlink(outside, target / "file.txt");
    fs::create_symlink(scratch.Path(), target / "up");
    const fs::path archive = scratch / "a.zip";
    WriteRawFile(archive, BuildRawZip({{"file.txt", "new"}}));
    EXPECT_EQ(CArchive::RESULT_ERROR, CArchive(Wx(archive), nullptr).Extract(Wx(target)));
    WriteRawFile(archive, BuildRawZip({{"up/outside.txt", "new"}}));
    EXPECT_EQ(CArchive::RESULT_ERROR, CArchive(Wx(archive), nullptr).Extract(Wx(target)));
    EXPECT_EQ("untouched", ReadRawFile(outside));
}

// Every file is made anew: an entry whose file is in the target already is
// refused, and that file stays as it was.
TEST_F(ZipTest, ExtractNeverReplacesAFileThatIsThere)
{
    const fs::path target = scratch / "t";
    fs::create_directories(target / "Bank A");
    WriteRawFile(target / "Bank A" / "Piano.vsmp4", "mine");
    const fs::path archive = scratch / "a.zip";
    WriteRawFile(archive, BuildRawZip({{"Bank A/Organ.vsmp4", "organ"}, {"Bank A/Piano.vsmp4", "theirs"}}));
    CArchive zip(Wx(archive), nullptr);
    EXPECT_EQ(CArchive::RESULT_ERROR, zip.Extract(Wx(target)));
    EXPECT_EQ("The archive entry \"Bank A/Piano.vsmp4\" would replace " +
                  (target / "Bank A" / "Piano.vsmp4").string() + ", which is there already",
              zip.GetErrorText().utf8_string());
    EXPECT_EQ("mine", ReadRawFile(target / "Bank A" / "Piano.vsmp4"));
}

// The case probe takes a folder where the other spelling of its file is
// found at all as one that does not tell case apart, whatever inode number
// the other spelling has (a file system through FUSE gives each spelling
// its own): names that meet there are refused before anything is written.
TEST_F(ZipTest, AFolderWhereTheProbesOtherSpellingIsFoundDoesNotTellCaseApart)
{
    struct SLookup {
        explicit SLookup(CArchive::ProbeLookup lookup) { CArchive::SetProbeLookup(lookup); }
        ~SLookup() { CArchive::SetProbeLookup(nullptr); }
    };
    const fs::path archive = scratch / "banks.zip";
    WriteRawFile(archive, BuildRawZip({{"Organ Preset/Bank A/Same.vb4o", "bank A"},
                                       {"Organ Preset/bank a/Same.vb4o", "bank a"}}));
    {
        // Found as another file: the root folder, which is no probe file.
        SLookup another([](const char*, struct stat* status) { return ::stat("/", status); });
        EXPECT_FALSE(CArchive::TellsCaseApart(Wx(scratch.Path())));
        CArchive zip(Wx(archive), nullptr);
        EXPECT_EQ(CArchive::RESULT_ERROR, zip.Extract(Wx(scratch / "t")));
        EXPECT_EQ(
            "The archive entries \"Organ Preset/Bank A\" and \"Organ Preset/bank a\" differ only in letter "
            "case, and the folder they are unpacked into does not tell case apart",
            zip.GetErrorText().utf8_string());
        EXPECT_FALSE(fs::exists(scratch / "t" / "Organ Preset"));
    }
    {
        SLookup none([](const char*, struct stat*) {
            errno = ENOENT;
            return -1;
        });
        EXPECT_TRUE(CArchive::TellsCaseApart(Wx(scratch.Path())));
    }
    EXPECT_EQ((std::vector<std::string>{"banks.zip"}), Tree(scratch.Path()))
        << "the probe leaves nothing behind";
}

// FAT, exFAT and NTFS count a name in UTF-16 units, 255 at most (a
// character beyond the Basic Multilingual Plane counts two), whatever they
// say in bytes: on an exFAT stick through FUSE, which says 255, names of
// more bytes unpack, and a name of one unit too many is refused before
// anything is written, with its length and the limit in units. This
// machine's folders count bytes.
TEST_F(ZipTest, NameLengthsAreCountedAsTheTargetFolderCountsThem)
{
    const CArchive::SNameLimit here = CArchive::NameLimit(Wx(scratch / "not" / "made"));
    EXPECT_FALSE(here.utf16);
    EXPECT_EQ(255u, here.most);
    EXPECT_EQ(4u, here.Length(wxString::FromUTF8("\xF0\x9F\x98\x80")));
    EXPECT_EQ(std::vector<std::string>{}, Tree(scratch.Path())) << "the probe leaves nothing behind";

    const VeskTest::CExfatStick stick(scratch / "stick");
    if (!stick.IsMounted())
        GTEST_SKIP() << stick.WhyNot();
    const CArchive::SNameLimit there = CArchive::NameLimit(Wx(stick.Path() / "box"));
    EXPECT_TRUE(there.utf16);
    EXPECT_EQ(255u, there.most);
    EXPECT_EQ(2u, there.Length(wxString::FromUTF8("\xF0\x9F\x98\x80")));
    EXPECT_EQ(std::vector<std::string>{}, Tree(stick.Path())) << "the probe leaves nothing behind";

    const std::string cjk = "\xE4\xB8\x80";       // 3 bytes, 1 unit
    const std::string emoji = "\xF0\x9F\x98\x80"; // 4 bytes, 2 units
    const struct {
        const char* what;
        std::string name;
        std::string refused; // the end of the text, empty where it unpacks
    } rows[] = {
        {"100 CJK letters (306 bytes, 106 units)", Repeat(cjk, 100) + ".vsmp4", ""},
        {"249 CJK letters (753 bytes, 255 units)", Repeat(cjk, 249) + ".vsmp4", ""},
        {"a folder of 255 CJK letters (765 bytes)", Repeat(cjk, 255) + "/Piano.vsmp4", ""},
        {"255 letters", std::string(255, 'a'), ""},
        {"124 emoji (502 bytes, 254 units)", Repeat(emoji, 124) + ".vsmp4", ""},
        {"250 CJK letters (256 units)", Repeat(cjk, 250) + ".vsmp4",
         ": its file name has 256 UTF-16 units, the folder takes names of at most 255 UTF-16 units"},
        {"256 letters", std::string(256, 'a'),
         ": its file name has 256 UTF-16 units, the folder takes names of at most 255 UTF-16 units"},
        {"125 emoji (506 bytes, 256 units)", Repeat(emoji, 125) + ".vsmp4",
         ": its file name has 256 UTF-16 units, the folder takes names of at most 255 UTF-16 units"},
        {"a folder of 256 CJK letters", Repeat(cjk, 256) + "/Piano.vsmp4",
         ": one of its folder names has 256 UTF-16 units, the folder takes names of at most 255 UTF-16 "
         "units"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const fs::path target = stick.Path() / "box";
        fs::remove_all(target);
        const fs::path archive = scratch / "long.zip";
        WriteRawFile(archive, BuildRawZip({{"ok.txt", "fine"}, {"Bank A/" + row.name, "long"}}));
        CArchive zip(Wx(archive), nullptr);
        const int result = zip.Extract(Wx(target));
        if (row.refused.empty()) {
            EXPECT_EQ(CArchive::RESULT_SUCCESS, result) << zip.GetErrorText().utf8_string();
            EXPECT_EQ("long", ReadRawFile(target / "Bank A" / row.name));
            continue;
        }
        EXPECT_EQ(CArchive::RESULT_ERROR, result);
        const std::string text = zip.GetErrorText().utf8_string();
        EXPECT_EQ(0u, text.find("The name of the archive entry \"Bank A/")) << text;
        EXPECT_NE(std::string::npos,
                  text.find("\" is too long for the folder " + target.string() + row.refused))
            << text;
        EXPECT_FALSE(fs::exists(target)) << "nothing is written";
    }
}

// Names that another system keeps for its devices are plain names here: they
// unpack like any other.
TEST_F(ZipTest, NamesOfDevicesOfOtherSystemsArePlainNames)
{
    const std::vector<std::string> names = {"Program/Bank B/Aux.vb4p",
                                            "Program/Bank B/con.vb4p",
                                            "CON",
                                            "sub/aux.txt",
                                            "nul.vsmp",
                                            "Com1.bin",
                                            "a/LPT3.x",
                                            "CONOUT$",
                                            "con.d/file"};
    std::vector<SRawEntry> entries;
    for (const std::string& name : names)
        entries.emplace_back(name, "bytes of " + name);
    const fs::path archive = scratch / "devices.zip";
    WriteRawFile(archive, BuildRawZip(entries));
    CArchive zip(Wx(archive), nullptr);
    EXPECT_EQ(CArchive::RESULT_SUCCESS, zip.Extract(Wx(scratch / "t"))) << zip.GetErrorText().utf8_string();
    for (const std::string& name : names)
        EXPECT_EQ("bytes of " + name, ReadRawFile(scratch / "t" / name)) << name;
}

TEST(ZipNames, SafeEntryNames)
{
    // Names another system keeps for its devices are plain names here.
    for (const char* name : {"a.txt", "Samp Lib/Bank A/x.vsmp", "./a.txt", "a/./b", "icon/file", "COM10",
                             "LPTX", "PRN.txt", "con.d/file", "a/LPT3.x", "CONOUT$"})
        EXPECT_TRUE(CArchive::IsSafeEntryName(name)) << name;
    for (const char* name : {"", "/", "//x", "\\x", "a/..", "D:x", "x\ty"})
        EXPECT_FALSE(CArchive::IsSafeEntryName(name)) << name;
    for (const char* name : {"a\\b.txt", "a/b.", "a/...", "a/b .", "x\x01y"})
        EXPECT_FALSE(CArchive::IsSafeEntryName(name)) << name;
    for (const char* name : {"Vol./a.txt", "Vol./", "a/b..c"})
        EXPECT_TRUE(CArchive::IsSafeEntryName(name)) << name;
    // What a lenient UTF-8 decoder makes of a surrogate or of a value past
    // U+10FFFF has no file name.
    for (const wxUint32 c : {0xD800u, 0xDFFFu, 0x110000u}) {
        const wxString name = wxString("Bank/") + wxUniChar(c) + ".vb4p";
        EXPECT_EQ("is not UTF-8", CArchive::EntryNameProblem(name)) << c;
        EXPECT_EQ(wxString::Format("Bank/\\x%X.vb4p", c), CArchive::ShowName(name)) << c;
    }
    EXPECT_TRUE(CArchive::IsSafeEntryName(wxString("Bank/") + wxUniChar(0x10FFFF) + wxUniChar(0xFFFD)));
}

} // namespace
