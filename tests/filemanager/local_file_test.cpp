// Local files: the header read lazily through the instrument file streams,
// the CRC computed on demand, the counted handles; collections filled from
// paths and folders, without the systems' clutter, sorted, and their common
// folder.
#include "fm_fixture.h"
#include "read_back_faults.h"

#include "kestor/filestream/meta_data.h"

#include <cerrno>
#include <functional>

namespace FmTest {
namespace {

class LocalFile : public ::testing::Test {
protected:
    VeskTest::CScratchDir dir;
};

TEST_F(LocalFile, TheHeaderIsReadOnFirstUseAndTheFileClosedAgain)
{
    const auto path = WriteInstrumentFile(dir.Path(), "Grand.vklt", "vklt", 5000, 7, 510, 2, 5);
    CLocalFilePtr file = CLocalFile::Create(Wx(path));
    EXPECT_EQ(file->GetResult(), 1);
    EXPECT_EQ(Str(file->GetErrorText()), "No error");
    std::int32_t result = -1;
    Kestor::FileStream::CMetaData* meta = file->GetMetaData(&result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(meta->GetBank(), 2);
    EXPECT_EQ(meta->GetLocation(), 5);
    EXPECT_EQ(meta->GetVersion(), 510);
    EXPECT_EQ(meta->GetSize(), 5000u + 125u); // the CVBP header and block come first
    EXPECT_EQ(Str(meta->GetName()), "Grand");
    // The system's file is not held between uses.
    std::int32_t code = -1;
    EXPECT_FALSE(file->GetStream(&code, true) == nullptr);
    file->Suspend();
    EXPECT_FALSE(file->IsVerified());
    // The CRC is computed once, on demand, and verifies the file.
    const std::uint32_t crc = meta->GetCRC();
    EXPECT_NE(crc, Kestor::FileStream::CMetaData::NO_CRC);
    EXPECT_EQ(file->GetMetaData()->GetCRC(), crc);
}

TEST_F(LocalFile, AMissingFileAnswersItsResultWithoutTryingAgain)
{
    CLocalFilePtr file = CLocalFile::Create(Wx(dir / "gone.vklt"));
    std::int32_t first = 0, second = 0;
    EXPECT_NE(file->GetMetaData(&first), nullptr);
    EXPECT_NE(first, 0);
    WriteInstrumentFile(dir.Path(), "gone.vklt", "vklt", 100); // appears later: the record stays
    EXPECT_NE(file->GetMetaData(&second), nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(Str(file->GetOpenErrorText()).rfind("Unable to open file gone.vklt: ", 0), 0u);
}

TEST_F(LocalFile, ABrokenFileIsCaughtWhenItIsReadWhole)
{
    const auto path = WriteInstrumentFile(dir.Path(), "Pad.vsmp4", "vsmp", 3000, 3, 400);
    Bytes bytes = ReadBytes(path);
    bytes[100] ^= 0xFF;
    WriteBytes(path, bytes);
    CLocalFilePtr file = CLocalFile::Create(Wx(path));
    std::int32_t lazy = -1;
    file->GetMetaData(&lazy);
    EXPECT_EQ(lazy, 0); // the header reads
    std::int32_t whole = -1;
    file->GetStream(&whole, false);
    EXPECT_EQ(whole, 3);
    EXPECT_EQ(Str(file->GetErrorText()), "Checksum error (File seems broken)");
}

// What goes onto the instrument (a restore's files, files dropped on a
// list) is a file in a container of the instrument's: CBIN, or CVBP on its
// own; a file without one, or one that does not open, is none, and the
// result tells which. The system's file is not held afterwards.
TEST_F(LocalFile, InstrumentFilesAreThoseInTheInstrumentsContainers)
{
    const auto cbin = WriteInstrumentFile(dir.Path(), "Grand.vklt", "vklt", 500, 7, 510, 2, 5);
    // The payload of a sound list's CBIN file is a CVBP file: 44 bytes of
    // header come before it.
    const Bytes bytes = ReadBytes(cbin);
    WriteBytes(dir / "Grand.cvbp.vklt", Bytes(bytes.begin() + 44, bytes.end()));
    WriteBytes(dir / "Notes.txt", Bytes{'n', 'o', 't', 'e', 's'});
    struct SCase {
        const char* name;
        bool instrument;
        bool opens;
    };
    for (const SCase& c : {SCase{"Grand.vklt", true, true}, SCase{"Grand.cvbp.vklt", true, true},
                           SCase{"Notes.txt", false, true}, SCase{"Gone.vklt", false, false}}) {
        SCOPED_TRACE(c.name);
        CLocalFilePtr file = CLocalFile::Create(Wx(dir / c.name));
        std::int32_t result = -1;
        EXPECT_EQ(c.instrument, file->IsInstrumentFile(&result));
        EXPECT_EQ(c.opens, result == 0) << result;
        EXPECT_EQ(c.instrument, file->IsInstrumentFile());
        EXPECT_FALSE(file->IsVerified());
    }
    EXPECT_FALSE(CLocalFile::IsInstrumentStreamType(0));
}

// The system's reason of a failed opening or read of the file is kept
// wherever it failed, also for a fault that passes (a stick's contact that
// comes back): the opening as its stream resumes, the read of its header
// by its stream once the look at its container has passed.
TEST_F(LocalFile, AFailedOpeningOrReadKeepsTheSystemsReason)
{
    using EAt = VeskTest::CFailsOnce::EAt;
    const auto path = WriteInstrumentFile(dir.Path(), "Pad.vsmp4", "vsmp", 3000, 3, 400);
    VeskTest::CFailsOnce fault;
    {
        SCOPED_TRACE("the opening as its stream resumes");
        CLocalFilePtr file = CLocalFile::Create(Wx(path));
        std::int32_t result = -1;
        file->GetMetaData(&result);
        ASSERT_EQ(0, result);
        VeskTest::CFailsOnce::SFault opening;
        opening.at = EAt::Opening;
        fault.Arm(path.string(), opening);
        file->GetStream(&result, true);
        EXPECT_EQ(path.string(), fault.Struck());
        EXPECT_EQ(10, result);
        EXPECT_EQ(EIO, file->GetSystemError());
    }
    {
        SCOPED_TRACE("the read of its header by its stream");
        CLocalFilePtr file = CLocalFile::Create(Wx(path));
        VeskTest::CFailsOnce::SFault read;
        read.opening = 2;
        fault.Arm(path.string(), read);
        std::int32_t result = -1;
        file->GetMetaData(&result);
        EXPECT_EQ(path.string(), fault.Struck());
        EXPECT_EQ(11, result);
        EXPECT_EQ(EIO, file->GetSystemError());
    }
}

// A file that CheckWhole does not find whole: where its disk does not give
// it, the disk's failure (DiskFailure): the reason its failed read carried,
// for a fault that passes (its first read, the look at its container); where
// none was carried (a file in no container), what reading it through again
// meets (its disk gone then). A file that reads through is not whole for
// itself (a file in no container, one whose content does not match its
// header's checksum): no disk's failure.
TEST_F(LocalFile, AFileNotWholeForItsDiskIsToldFromOneNotWholeForItself)
{
    using EAt = VeskTest::CFailsOnce::EAt;
    const auto whole = WriteInstrumentFile(dir.Path(), "Pad.vsmp4", "vsmp", 3000, 3, 400);
    const auto damaged = WriteInstrumentFile(dir.Path(), "Broken.vsmp4", "vsmp", 3000, 4, 400);
    Bytes bytes = ReadBytes(damaged);
    bytes[100] ^= 0xFF;
    WriteBytes(damaged, bytes);
    const auto none = dir / "Notes.vsmp4";
    WriteBytes(none, Bytes(100, 'n'));
    VeskTest::CFailsOnce fault;
    const struct {
        const char* what;
        std::filesystem::path path;
        std::function<void()> before; // the disk, as it is checked
        std::function<void()> after;  // then
        CLocalFile::EWhole found;
        int diskFailure;
    } cases[] = {
        {"its first read fails once", whole, [&] { fault.Arm(whole.string(), {}); }, nullptr,
         CLocalFile::WHOLE_NO_HEADER, EIO},
        {"in no container, its disk gone then", none, nullptr,
         [&] {
             VeskTest::CFailsOnce::SFault opening;
             opening.at = EAt::Opening;
             opening.error = ENOTCONN;
             fault.Arm(none.string(), opening);
         },
         CLocalFile::WHOLE_NO_CONTAINER, ENOTCONN},
        {"in no container", none, nullptr, nullptr, CLocalFile::WHOLE_NO_CONTAINER, 0},
        {"its content damaged", damaged, nullptr, nullptr, CLocalFile::WHOLE_DAMAGED, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CLocalFilePtr file = CLocalFile::Create(Wx(c.path));
        if (c.before)
            c.before();
        EXPECT_EQ(c.found, file->CheckWhole());
        if (c.after)
            c.after();
        EXPECT_EQ(c.diskFailure, file->DiskFailure());
        if (c.before || c.after)
            EXPECT_EQ(c.path.string(), fault.Struck());
    }
}

TEST_F(LocalFile, HandlesCountTheirFileAndTheNullFileNeverGoes)
{
    CLocalFilePtr a = CLocalFile::Create(Wx(dir / "x.vklt"));
    {
        CLocalFilePtr b = a;
        CLocalFilePtr& same = b;
        b = same; // harmless
        b = a;
    }
    EXPECT_EQ(Str(a->GetFullName()), "x.vklt");
    CLocalFile* null = CLocalFile::GetNull().Get();
    for (int i = 0; i < 3; ++i) {
        CLocalFilePtr n = CLocalFile::GetNull();
        EXPECT_EQ(n.Get(), null);
    }
    EXPECT_TRUE(CLocalFile::GetNull()->GetFullPath().empty());
}

TEST_F(LocalFile, RemoveDeletesTheFileAndForgetsTheRecord)
{
    const auto path = WriteInstrumentFile(dir.Path(), "A.vklt", "vklt", 100);
    CLocalFilePtr file = CLocalFile::Create(Wx(path));
    file->GetStream(nullptr, false);
    EXPECT_TRUE(file->IsVerified());
    EXPECT_TRUE(file->Remove());
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(file->IsVerified());
    EXPECT_EQ(file->GetResult(), 1);
}

TEST_F(LocalFile, CollectionsLeaveTheSystemsClutterOut)
{
    for (const char* name : {"._a.vklt", "DESKTOP.INI", "thumbs.db", ".ds_store", "a.vklt", "x._b.vklt"})
        WriteBytes(dir / name, Bytes{1});
    CLocalFileCollection files;
    files.AddFolder(Wx(dir.Path()));
    EXPECT_TRUE(files.IsFromFolder());
    std::vector<std::string> names;
    for (auto it = files.Begin(); it != files.End(); ++it)
        names.push_back(Str((*it)->GetFullName()));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.vklt", "x._b.vklt"}));
    wxArrayString paths;
    paths.Add(Wx(dir / "a.vklt"));
    files.SetFiles(paths);
    EXPECT_FALSE(files.IsFromFolder());
    EXPECT_EQ(files.GetCount(), 1u);
}

TEST_F(LocalFile, PathsThatAreNeitherFileNorFolderAreSkipped)
{
    std::filesystem::create_directories(dir / "sub" / "deeper");
    WriteBytes(dir / "sub" / "deeper" / "p.vklt", Bytes{1});
    WriteBytes(dir / "one.vklt", Bytes{1});
    wxArrayString paths;
    paths.Add(Wx(dir / "sub"));
    paths.Add(Wx(dir / "one.vklt"));
    paths.Add(Wx(dir / "none.vklt"));
    std::unique_ptr<CLocalFileCollection> files(CLocalFileCollection::CreateFromPaths(paths));
    ASSERT_EQ(files->GetCount(), 2u);
    EXPECT_TRUE(files->Contains(CLocalFile::Create(Wx(dir / "one.vklt"))));
    EXPECT_FALSE(files->Contains(CLocalFile::Create(Wx(dir / "none.vklt"))));
    files->Erase(files->Begin());
    EXPECT_EQ(files->GetCount(), 1u);
}

TEST_F(LocalFile, CommonFolders)
{
    CLocalFileCollection files;
    EXPECT_TRUE(files.GetCommonFolder().GetFullPath().empty());
    files.AddFile("/A/B/f.vsmp");
    EXPECT_EQ(Str(files.GetCommonFolder().GetFullPath()), "/A/B/");
    files.AddFile("/A/C/g.vsmp");
    EXPECT_EQ(Str(files.GetCommonFolder().GetFullPath()), "/A/");
}

TEST_F(LocalFile, SortingByLocationPutsFilesWithoutOneLast)
{
    WriteInstrumentFile(dir.Path(), "b.vb4p", "vb4p", 10, 1, 100, 1, 2);
    WriteInstrumentFile(dir.Path(), "a.vb4p", "vb4p", 10, 1, 100, 1, 2);
    WriteInstrumentFile(dir.Path(), "c.vb4p", "vb4p", 10, 1, 100, 0, 9);
    WriteInstrumentFile(dir.Path(), "d.vb4p", "vb4p", 10, 1, 100);
    CLocalFileCollection files;
    for (const char* n : {"d.vb4p", "b.vb4p", "c.vb4p", "a.vb4p"})
        files.AddFile(Wx(dir / n));
    files.Sort(0);
    std::vector<std::string> order;
    for (std::uint32_t i = 0; i < files.GetCount(); ++i)
        order.push_back(Str(files.GetAt(i)->GetName()));
    EXPECT_EQ(order, (std::vector<std::string>{"c", "a", "b", "d"}));
    files.Sort(1);
    EXPECT_EQ(Str(files.GetAt(0)->GetName()), "a");
}

} // namespace
} // namespace FmTest
