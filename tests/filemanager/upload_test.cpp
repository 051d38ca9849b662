// Uploads from a simulated instrument: into a folder (or a bank's
// sub-folder) under a temporary name and then the file's own, names that
// would clash, files without a name or a date, into a caller's stream, a
// whole bank, and from the local cache with no file bytes crossing the link.
#include "fm_fixture.h"

#include "kestor/filestream/meta_data.h"
#include "mem_streams.h"

#include <wx/time.h>

#include <chrono>
#include <thread>

namespace FmTest {
namespace {

class Uploads : public CFileManagerTest {
protected:
    void Start(const VeskSim::SPopulateSpec& content = {},
               const std::function<void(VeskSim::CFlashFamily&)>& change = {})
    {
        CFileManagerTest::Start(content, change);
        program = Index("Program");
        std::filesystem::create_directories(scratch / "up");
    }
    void Run()
    {
        for (int i = 0; i < 5000; ++i) {
            Settle();
            if (fm->IsIdle())
                break;
            if (!cacheTimers.timers.empty() && cacheTimers.timers.back()->running)
                cacheTimers.timers.back()->Fire();
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(fm->IsIdle());
    }
    // The files below the folder, relative, in name order.
    std::vector<std::string> Local(const std::filesystem::path& folder)
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
            if (e.is_regular_file())
                names.push_back(std::filesystem::relative(e.path(), folder).generic_string());
        std::sort(names.begin(), names.end());
        return names;
    }
    static Bytes Content(const std::filesystem::path& path)
    {
        Bytes bytes = ReadBytes(path);
        bytes.erase(bytes.begin(), bytes.begin() + std::min<std::size_t>(44, bytes.size()));
        return bytes;
    }
    Bytes OnInstrument(std::int32_t partition, std::int32_t bank, std::int32_t slot)
    {
        Bytes data;
        Flash([&](VeskSim::CFlashFamily& flash, VeskSim::CFirmware&) {
            data = flash.FindFile(static_cast<std::uint32_t>(partition), bank, slot)->data;
        });
        return data;
    }
    std::int32_t program = -1;
};

TEST_F(Uploads, FilesOfABankGoIntoItsSubFolderUnderTemporaryNamesFirst)
{
    VeskSim::SPopulateSpec content;
    content.filesPerPartition = 20; // four in bank 1
    Start(content);
    const LocationList three = {SFileLocation(program, 1, 0), SFileLocation(program, 1, 1),
                                SFileLocation(program, 1, 2)};
    ASSERT_EQ(fm->Upload(three, 1, Wx(scratch / "up")), 0u);
    const Queue::CQueue* queue = fm->GetQueue();
    ASSERT_NE(queue, nullptr);
    std::vector<std::string> temporary;
    for (std::size_t i = 0; i < queue->GetCount(); ++i)
        if (queue->GetAt(i)->GetKind() == Queue::UPLOAD_TEMP_FILE)
            temporary.push_back(Str(Queue::As<Queue::CUploadTempFile>(*queue->GetAt(i)).GetTempFile()->GetFullPath()));
    const std::string folder = (scratch / "up" / "Program" / "Bank B").string();
    EXPECT_EQ(temporary, (std::vector<std::string>{folder + "/.entry_0.temp", folder + "/.entry_1.temp",
                                                   folder + "/.entry_2.temp"}));
    Run();
    EXPECT_EQ(Local(scratch / "up"), (std::vector<std::string>{"Program/Bank B/Program 17.vb4p",
                                                               "Program/Bank B/Program 18.vb4p",
                                                               "Program/Bank B/Program 19.vb4p"}));
    EXPECT_EQ(Content(scratch / "up" / "Program" / "Bank B" / "Program 18.vb4p"), OnInstrument(program, 1, 1));
    EXPECT_EQ(log.Count("completed 3 0 Upload completed successfully."), 3u);
    EXPECT_TRUE(log.Has("progress " + std::to_string(program) + " 3 Uploading Program 17..."));
    // The file keeps the place it came from in its header.
    CLocalFilePtr file = CLocalFile::Create(Wx(scratch / "up" / "Program" / "Bank B" / "Program 19.vb4p"));
    EXPECT_EQ(file->GetMetaData()->GetLocation(), 2);
}

TEST_F(Uploads, NamesThatClashOrAreMissingAndDatesThatAreNone)
{
    Start({}, [](VeskSim::CFlashFamily& flash) {
        auto& organ = flash.Partitions()[VeskSim::FindSimPartition(flash, "Organ Preset")];
        VeskSim::SetFlagByte(organ, 7, true); // names may repeat
        organ.files[{0, 1}].name = "Organ preset 1";
        auto& program = flash.Partitions()[VeskSim::FindSimPartition(flash, "Program")];
        program.files[{0, 2}].name = "";
        program.files[{0, 3}].date = 0;
    });
    const std::int32_t organ = Index("Organ Preset");
    ASSERT_EQ(fm->Upload({SFileLocation(organ, 0, 0), SFileLocation(organ, 0, 1)}, 0, Wx(scratch / "up")), 0u);
    Run();
    // Where names repeat a second file of the name gets a number...
    EXPECT_EQ(Local(scratch / "up"), (std::vector<std::string>{"Organ preset 1#1.vb4o", "Organ preset 1.vb4o"}));
    EXPECT_EQ(Content(scratch / "up" / "Organ preset 1#1.vb4o"), OnInstrument(organ, 0, 1));
    // ...where they are unique the old local file is replaced.
    WriteBytes(scratch / "up" / "Program 1.vb4p", Bytes{1, 2, 3});
    const std::int64_t before = wxGetLocalTimeMillis().GetValue() / 1000;
    ASSERT_EQ(fm->Upload({SFileLocation(program, 0, 0), SFileLocation(program, 0, 2), SFileLocation(program, 0, 3)},
                         0, Wx(scratch / "up")),
              0u);
    Run();
    EXPECT_EQ(Content(scratch / "up" / "Program 1.vb4p"), OnInstrument(program, 0, 0));
    EXPECT_TRUE(std::filesystem::exists(scratch / "up" / "Unnamed.vb4p"));
    // A file without a date gets the time it arrived.
    CLocalFilePtr dated = CLocalFile::Create(Wx(scratch / "up" / "Program 4.vb4p"));
    const std::int64_t seconds = dated->GetMetaData()->GetDateTime() / 1000;
    EXPECT_GE(seconds, before);
    EXPECT_LE(seconds, wxGetLocalTimeMillis().GetValue() / 1000 + 1);
    EXPECT_EQ(Local(scratch / "up").size(), 5u); // and no temporary file is left
}

TEST_F(Uploads, FoldersThatCannotBeUsedAreRefusedBeforeAnythingIsSent)
{
    Start();
    EXPECT_EQ(fm->Upload({SFileLocation(program, 0, 0)}, 0, Wx(scratch / "missing")), 10u);
    WriteBytes(scratch / "up" / "Program", Bytes{1}); // a file where the sub-folder should go
    EXPECT_EQ(fm->Upload({SFileLocation(program, 0, 0)}, 2, Wx(scratch / "up")), 7u);
    fm->SetUploadFolder(Wx(scratch / "missing"));
    EXPECT_EQ(fm->Upload({SFileLocation(program, 0, 0)}, 0, wxString()), 10u);
    EXPECT_EQ(fm->UploadBank(program, 1, Wx(scratch / "up"), 0), 5u); // bank 1 is empty
    EXPECT_EQ(fm->UploadBank(program, -1, Wx(scratch / "up"), 0), 5u);
    EXPECT_EQ(fm->UploadBank(program, 0, wxString(), 0), 5u);
    EXPECT_EQ(fm->UploadStream(SFileLocation(program, 0, 0), nullptr), 5u);
    Settle();
    EXPECT_TRUE(Transcript().empty());
}

// A checksum the instrument lists for "Program 2" that is not that of its
// bytes: where the partition's record says its listing carries a valid
// checksum, the copy that arrives does not match it. An upload into the
// folder itself fails, naming the file as the backup names a copy it
// leaves out, and leaves nothing of it; the other file of the upload,
// before it, arrived whole. Into a job's layout (mode 1) the copy is the
// job's to judge, and is kept. Where the listing carries no checksum the
// copy is whole against its own container.
class ListedChecksum : public Uploads, public ::testing::WithParamInterface<bool> {};

TEST_P(ListedChecksum, ACopyThatDoesNotMatchItIsToldAndNotKept)
{
    const bool valid = GetParam();
    Start({}, [valid](VeskSim::CFlashFamily& flash) {
        auto& p = flash.Partitions()[static_cast<std::size_t>(VeskSim::FindSimPartition(flash, "Program"))];
        VeskSim::SetFlagByte(p, 12, valid);
        VeskSim::SSimFile& f = p.files.at({0, 1});
        f.checksum = VeskSim::FileChecksum(f.data) ^ 0x5A;
        f.checksumKept = true;
    });
    const std::filesystem::path folder = scratch / "up";
    ASSERT_EQ(fm->Upload({SFileLocation(program, 0, 0), SFileLocation(program, 0, 1)}, 0, Wx(folder)), 0u);
    Run();
    if (!valid) {
        EXPECT_EQ(log.Count("completed 3 0 Upload completed successfully."), 2u);
        EXPECT_EQ(Local(folder), (std::vector<std::string>{"Program 1.vb4p", "Program 2.vb4p"}));
        EXPECT_EQ(Content(folder / "Program 2.vb4p"), OnInstrument(program, 0, 1));
        return;
    }
    EXPECT_EQ(log.Count("completed 3 0 Upload completed successfully."), 1u);
    EXPECT_TRUE(log.Has("completed 3 2 Upload failed: \"Program 2\" not kept: the copy received from the "
                        "instrument is damaged: its content does not match the checksum of its header"))
        << ::testing::PrintToString(log.lines);
    EXPECT_EQ(Local(folder), (std::vector<std::string>{"Program 1.vb4p"})) << "nothing of the damaged copy";
    EXPECT_EQ(Content(folder / "Program 1.vb4p"), OnInstrument(program, 0, 0));
    // Into a job's working folder the copy arrives as it came.
    log.lines.clear();
    ASSERT_EQ(fm->Upload({SFileLocation(program, 0, 1)}, 1, Wx(folder)), 0u);
    Run();
    EXPECT_TRUE(log.Has("completed 3 0 Upload completed successfully."))
        << ::testing::PrintToString(log.lines);
    EXPECT_EQ(Content(folder / "Program" / "Bank A" / "Program 2.vb4p"), OnInstrument(program, 0, 1));
}

INSTANTIATE_TEST_SUITE_P(Listing, ListedChecksum, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Valid" : "None");
                         });

TEST_F(Uploads, IntoAStreamAndAWholeBank)
{
    Start();
    VeskSim::CMemOutput out;
    ASSERT_EQ(fm->UploadStream(SFileLocation(program, 0, 2), &out), 0u);
    Run();
    EXPECT_EQ(Sent(8), 0u); // no partition read follows
    EXPECT_TRUE(log.Has("completed 3 0 Upload completed successfully."));
    EXPECT_EQ(out.data, OnInstrument(program, 0, 2));
    fm->SetUploadFolder(Wx(scratch / "up"));
    ASSERT_EQ(fm->UploadBank(program, -2, Wx(scratch / "up"), 0), 0u);
    Run();
    EXPECT_EQ(Local(scratch / "up"), (std::vector<std::string>{"Program 1.vb4p", "Program 2.vb4p", "Program 3.vb4p",
                                                               "Program 4.vb4p"}));
}

TEST_F(Uploads, AFileDownloadedOnceComesBackFromTheCacheWithoutCrossingTheLink)
{
    SCacheSettings settings;
    settings.cacheEnabled = true;
    settings.cacheFolder = Wx(scratch / "cache");
    Plug(46, {}, 10, settings);
    Connect();
    const std::int32_t samples = Index("Samp Lib");
    std::filesystem::create_directories(scratch / "up");
    CLocalFileCollection files;
    files.AddFile(Wx(WriteInstrumentFile(scratch / "local", "Choir.vsmp4", "vsmp", 300000, 9, 410)));
    ASSERT_EQ(fm->Download(SDownloadTarget(SFileLocation(samples, -1, -1)), files, ICommand::REPLACE_KEEP), 0u);
    Run();
    ASSERT_TRUE(std::filesystem::exists(scratch / "cache" / "Data" / "Choir.vsmp4"));
    CFile* choir = nullptr;
    ASSERT_EQ(fm->GetPartition(static_cast<std::uint32_t>(samples))->FindFileByName("Choir", choir, false), 0u);
    ClearTranscript();
    log.lines.clear();
    ASSERT_EQ(fm->Upload({choir->GetFileLocation()}, 0, Wx(scratch / "up")), 0u);
    Run();
    EXPECT_EQ(Sent(12) + Sent(18), 0u); // neither opened nor read on the instrument
    EXPECT_TRUE(log.Has("progress " + std::to_string(samples) + " 4 Found Choir in cache..."));
    EXPECT_TRUE(log.Has("completed 3 0 Upload completed successfully."));
    EXPECT_EQ(Content(scratch / "up" / "Choir.vsmp4"), Content(Str(files.GetAt(0)->GetFullPath())));
    // The copy is a whole, sound file (its header rewritten for the place it came from).
    CLocalFilePtr copy = CLocalFile::Create(Wx(scratch / "up" / "Choir.vsmp4"));
    std::int32_t result = -1;
    copy->GetStream(&result, false);
    EXPECT_EQ(result, 0);
}

} // namespace
} // namespace FmTest
