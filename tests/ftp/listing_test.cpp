// Partition, bank and file listings against the simulated flash file
// system, the single requests and their refusals, the remote file records,
// and the answers of a misbehaving instrument that must not loop, hang or
// write past the client's records.
#include "ftp_fixture.h"

namespace FtpTest {
namespace {

using Kestor::FileManager::SPartitionInfo;

// Tests share one pattern: a request returns 0 when the client accepts it, Settle() runs, and only
// then is the outcome read from the log. Populate() is not part of the setup, so a test that skips
// it sees the partitions the fixture provides.
class Listing : public CFtpFixture {
protected:
    // Two partitions; the first has dependencies (flag 12) and CRCs (flag 13)
    // and three files, one of which has two dependencies.
    void Populate()
    {
        Fs([](VeskSim::CFlashFamily& fs) {
            auto& parts = fs.Partitions();
            // Flags are numbered from 1 but stored from index 0, so flag 12 is flags[11] and flag
            // 13 is flags[12].
            parts[0].flags[11] = 1;
            parts[0].flags[12] = 1;
            parts[0].banks = {{"Pads/Soft", 8}, {"..", 8}, {"Keys", 8}};
            VeskSim::SSimFile a;
            a.name = "Strings";
            a.data = Bytes(300, 7);
            a.size = 300;
            a.deps = {{"Strings L", 0, 1, 0}, {"Strings R", 0, 1, 1}};
            // The key is bank and location within the partition, so {0, 2} here is
            // SFileLocation(0, 0, 2) on the client's side.
            parts[0].files[{0, 2}] = a;
            // The copy brings along the data, the size and both dependencies; without the clear()
            // below, Choir would have dependencies too.
            VeskSim::SSimFile b = a;
            b.name = "Choir";
            b.deps.clear();
            parts[0].files[{2, 0}] = b;
            parts[0].files[{2, 5}] = b;
            VeskSim::SSimPartition second;
            // The second partition's flags are left as constructed. The checksum test relies on
            // this for its case with flag 13 clear.
            second.name = "Program";
            second.banks = {{"User", 4}};
            parts.push_back(second);
        });
    }
};

TEST_F(Listing, PartitionsWithTheirBanks)
{
    // Open() is left out on purpose: once Begin() has been called, the partition list is refused
    // with 3 until CancelTimeout().
    Populate();
    ASSERT_EQ(0, client->QueryPartitionList());
    Settle();
    EXPECT_EQ("partitions 0 2 Success", log.lines.back());
    // The log holds all 32 records whatever the count says. Only the first 2 are filled here, so
    // index 2 still reads "Undefined" at the end of this test.
    ASSERT_EQ(32u, log.partitions.size());
    const SPartitionInfo& p = log.partitions[0];
    EXPECT_EQ("Samples", p.name);
    EXPECT_EQ(4096u, p.blockSize);
    EXPECT_EQ(4u, p.granule);
    EXPECT_EQ(3u, p.bankCount);
    EXPECT_EQ(1, p.flags[SPartitionInfo::FLAG_DEPENDENCIES]);
    EXPECT_EQ(1, p.flags[SPartitionInfo::FLAG_CRC]);
    EXPECT_EQ("Pads/Soft", p.banks[0].GetName());
    // Names that become folder names hold no separators and no "..".
    EXPECT_EQ("Pads_Soft", p.banks[0].GetSafeName());
    // Each dot is replaced by itself, so ".." gives two underscores.
    EXPECT_EQ("__", p.banks[1].GetSafeName());
    EXPECT_EQ("Program", log.partitions[1].name);
    EXPECT_EQ(1u, log.partitions[1].bankCount);
    EXPECT_EQ("Undefined", log.partitions[2].name);
}

TEST_F(Listing, FilesWithDependenciesAndState)
{
    Populate();
    Open();
    ASSERT_EQ(0, client->QueryPartitionStateAndFiles(0));
    Settle();
    EXPECT_EQ("files 0 3 Success", log.lines.back());
    ASSERT_EQ(3, log.listed.GetCount());
    std::vector<SFileLocation> order;
    for (const auto& [l, f] : log.listed)
        order.push_back(l);
    // The order is by partition, then bank, then location, whatever the order of insertion.
    EXPECT_EQ((std::vector<SFileLocation>{{0, 0, 2}, {0, 2, 0}, {0, 2, 5}}), order);
    CFile* strings = log.listed.Find(SFileLocation(0, 0, 2));
    ASSERT_NE(nullptr, strings);
    EXPECT_EQ(300u, strings->meta.GetSize());
    // The dependency status is 0 once the query has succeeded and 2 when it has failed; a newly
    // made record has 1.
    EXPECT_EQ(0, strings->GetDependencyStatus());
    ASSERT_EQ(2u, strings->GetDependencies().size());
    EXPECT_STREQ("Strings R", strings->GetDependencies()[1].name);
    EXPECT_EQ(1, strings->GetDependencies()[1].location);
    EXPECT_NE(CMetaData::NO_CRC, strings->meta.GetCRC()); // flag 13: the instrument's CRC is taken
    // The first two figures add up to 4096: 3 and 4093. A file added to Populate() would change
    // them.
    EXPECT_EQ((std::vector<std::uint32_t>{3, 4096 - 3, 3, 0, 0}), log.usage);
    // Two dependency queries fail: the files are flagged, the listing goes on.
    Fs([](VeskSim::CFlashFamily& fs) { fs.Faults().failDependency = true; });
    ASSERT_EQ(0, client->QueryPartitionStateAndFiles(0));
    Settle();
    EXPECT_EQ("files 0 3 Success", log.lines.back());
    // Choir has no dependencies at all, so the status is what tells a failed query from an empty
    // list.
    EXPECT_EQ(2, log.listed.Find(SFileLocation(0, 2, 0))->GetDependencyStatus());
    // A plain dependency query that fails is reported, never waited on.
    ASSERT_EQ(0, client->GetDependency(SFileLocation(0, 0, 2)));
    Settle();
    EXPECT_EQ("deps 1 0 CQryFileGetDependency failed: Internal error (18)", log.lines.back());
    // After a failed request the client is reset before the next one is sent.
    client->CancelTimeout();
    Fs([](VeskSim::CFlashFamily& fs) { fs.Faults().failDependency = false; });
    ASSERT_EQ(0, client->GetDependency(SFileLocation(0, 0, 2)));
    Settle();
    EXPECT_EQ("deps 0 2 Success", log.lines.back());
}

// The file information's checksum field is the file's checksum only where
// the partition's flag 13 says so; elsewhere it holds something else, and
// the listing, the information of one file and an upload's record take
// none. Each partition holds one file, listed with 0x12345678.
TEST_F(Listing, TheChecksumFieldIsTakenOnlyWhereThePartitionsFlagSaysItIsOne)
{
    Populate();
    Fs([](VeskSim::CFlashFamily& fs) {
        VeskSim::SSimFile f;
        f.name = "Organ";
        f.data = Bytes(300, 9);
        f.size = 300;
        f.checksum = 0x12345678;
        f.checksumKept = true;
        // Assigning the whole map drops the files from Populate(). The two files differ in
        // location, 2 and 1, but carry the same checksum, so only the flag can make the results
        // differ.
        fs.Partitions()[0].files = {{{0, 2}, f}};
        fs.Partitions()[1].files = {{{0, 1}, f}};
    });
    Open();
    for (const std::int32_t partition : {0, 1}) {
        SCOPED_TRACE(partition == 0 ? "flag 13 set" : "flag 13 clear");
        const std::uint32_t expected = partition == 0 ? 0x12345678u : CMetaData::NO_CRC;
        const SFileLocation at(partition, 0, partition == 0 ? 2 : 1);
        if (partition != 0) {
            // Requests for files outside the open partition are refused with 4, so partition 0 is
            // ended and 1 begun, each settled before the next call.
            ASSERT_EQ(0, client->End(0));
            Settle();
            ASSERT_EQ(0, client->Begin(partition));
            Settle();
        }
        ASSERT_EQ(0, client->QueryPartitionStateAndFiles(partition));
        Settle();
        ASSERT_EQ("files 0 1 Success", log.lines.back());
        ASSERT_NE(nullptr, log.listed.Find(at));
        EXPECT_EQ(expected, log.listed.Find(at)->meta.GetCRC()) << "listed";
        ASSERT_EQ(0, client->QueryFileInfo(at));
        Settle();
        ASSERT_EQ("info 0 Organ Success", log.lines.back());
        EXPECT_EQ(expected, log.info->meta.GetCRC()) << "its information";
        CFile target;
        CMemOutput out;
        // The record and the output belong to the caller and are filled by the time Settle()
        // returns, so both must live until then.
        ASSERT_EQ(0, client->Upload(at, target, out));
        Settle();
        ASSERT_EQ("upload 0 " + std::to_string(at.bank) + "," + std::to_string(at.location) + " Success",
                  log.lines.back());
        EXPECT_EQ(Bytes(300, 9), out.data);
        // Both uploads deliver the same bytes, so the differing results come from the partition's
        // flag and not from the data.
        EXPECT_EQ(expected, target.meta.GetCRC()) << "uploaded";
    }
}

TEST_F(Listing, FileInformationOfOneLocation)
{
    Populate();
    Open();
    ASSERT_EQ(0, client->QueryFileInfo(SFileLocation(0, 2, 0)));
    Settle();
    EXPECT_EQ("info 0 Choir Success", log.lines.back());
    ASSERT_EQ(0, client->QueryFileInfo(SFileLocation(0, 1, 1)));
    Settle();
    // Bank 1 holds no files. An empty location is not a failure: the text stays "Success", while
    // the 5 and the record's status 2 mark it.
    EXPECT_EQ("info 5 (Unknown name) Success", log.lines.back());
    EXPECT_EQ(2, log.info->GetStatus());
    // While listing, a failed information gives a placeholder.
    Fs([](VeskSim::CFlashFamily& fs) { fs.Faults().failFileInfo = true; });
    ASSERT_EQ(0, client->QueryPartitionStateAndFiles(0));
    Settle();
    EXPECT_EQ("files 0 3 Success", log.lines.back());
    EXPECT_EQ("(Unknown name)", log.listed.Find(SFileLocation(0, 2, 5))->meta.GetName());
    ASSERT_EQ(0, client->QueryFileInfo(SFileLocation(0, 2, 0)));
    Settle();
    // Outside a listing the same fault is reported as an error. The name is empty, hence the two
    // spaces after the 1.
    EXPECT_EQ("info 1  CRpyFileInfo failed: Internal error (18)", log.lines.back());
}

// Answers of a misbehaving instrument end in an error, never in a loop or
// a write past the records.
TEST_F(Listing, MisbehavingAnswersEndInErrors)
{
    Populate();
    Open();
    Fs([](VeskSim::CFlashFamily& fs) { fs.Faults().iterateRepeats = true; });
    ASSERT_EQ(0, client->QueryPartitionStateAndFiles(0));
    Settle();
    // rfind() with position 0 returns 0 only if the line starts with this text, so whatever
    // follows it is not compared.
    EXPECT_EQ(0u, log.lines.back().rfind("files 1 1 CRpyFileIterate failed: the listing does not advance", 0))
        << log.lines.back();
    // The bound on messages sent catches a client that keeps asking for the same entry before it
    // gives up.
    EXPECT_LT(sim.GetReceived("sim:0").size(), 40u);

    client->CancelTimeout();
    Fs([](VeskSim::CFlashFamily& fs) {
        fs.Faults().iterateRepeats = false;
        // 40 is more than the 32 records the client holds, so the count must be cut before it is
        // used.
        fs.Faults().announcedPartitions = 40;
    });
    ASSERT_EQ(0, client->QueryPartitionList());
    Settle();
    EXPECT_EQ("partitions 0 32 Success", log.lines.back());

    client->CancelTimeout();
    Fs([](VeskSim::CFlashFamily& fs) {
        fs.Faults().announcedPartitions = 0;
        // The bank list names partition 77, which would lie far outside the 32 records if it were
        // used as an index.
        fs.Faults().bankListPartition = 77;
    });
    ASSERT_EQ(0, client->QueryPartitionList());
    Settle();
    EXPECT_EQ("partitions 1 2 CRpyBankList failed: 2", log.lines.back());
}

TEST_F(Listing, RequestsAreRefusedOutsideTheirState)
{
    client->CancelTimeout();
    // Valid partitions are 0 to 31, so 32 and -1 are the nearest values outside on either side.
    EXPECT_EQ(4, client->Begin(32));
    EXPECT_EQ(4, client->Begin(-1));
    EXPECT_EQ(4, client->End(1)); // nothing open
    ASSERT_EQ(0, client->Begin(0));
    // Begin() has not settled yet, so its answer is still awaited.
    EXPECT_EQ(3, client->QueryPartitionList());
    Settle();
    EXPECT_EQ(4, client->QueryFileInfo(SFileLocation(1, 0, 0)));
    // An answer nobody waits for.
    sim.WithDevice("sim:0", [](CSimDevice& d) { d.Firmware().Reply(12, 10, 7, {0, 0, 0, 0}); });
    Settle();
    // Code 7 is the acknowledgement of an End(), and none was sent; the message is reported
    // instead of being taken as an answer.
    EXPECT_EQ("error Unexpected message: CAckEnd (m_state == 0)", log.lines.back());
    EXPECT_EQ(3, client->QueryPartitionList());
    client->CancelTimeout();
    EXPECT_EQ(0, client->QueryPartitionList());
    Settle();
    EXPECT_STREQ("Busy", CFileTransfer::StatusText(3));
    EXPECT_STREQ("Partition error", CFileTransfer::StatusText(4));
}

TEST_F(Listing, SingleRequestsOnFiles)
{
    Populate();
    Open();
    ASSERT_EQ(0, client->RenameFile(SFileLocation(0, 0, 2), wxString(200, 'n')));
    Settle();
    ASSERT_EQ(0, client->MoveFile(SFileLocation(0, 0, 2), SFileLocation(0, 1, 3)));
    Settle();
    // The category is set at the new location, so the move must have settled first.
    ASSERT_EQ(0, client->SetCategory(SFileLocation(0, 1, 3), 9));
    Settle();
    Fs([](VeskSim::CFlashFamily& fs) {
        const VeskSim::SSimFile* f = fs.FindFile(0, 1, 3);
        // A failed ASSERT leaves only this lambda, which is enough to keep the lines below from
        // using a null pointer.
        ASSERT_NE(nullptr, f);
        EXPECT_EQ(std::string(127, 'n'), f->name);
        EXPECT_EQ(9, f->category);
        EXPECT_EQ(nullptr, fs.FindFile(0, 0, 2));
    });
    // The client accepts the request, as the partition is open; it is the instrument that finds
    // the location empty after the move.
    ASSERT_EQ(0, client->DeleteFile(SFileLocation(0, 0, 2)));
    Settle();
    EXPECT_EQ("delete 1 CReqFileDelete failed: Not found (1)", log.lines.back());
}

TEST(RemoteFile, RecordsAndTexts)
{
    CMetaData m;
    m.SetBank(3);
    m.SetLocation(7);
    CFile fromMeta(m);
    // Bank and location in the metadata do not become the file's own location, which stays at -1
    // throughout.
    EXPECT_EQ(SFileLocation(-1, -1, -1), fromMeta.GetFileLocation());
    CFile at(SFileLocation(1, 2, 3));
    EXPECT_EQ(0, at.meta.GetDateTime());
    EXPECT_TRUE(at.meta.GetName().empty());
    EXPECT_EQ(1, at.GetDependencyStatus());
    at.SetTransferState(2);
    at.SetProgress(45);
    at.SetDependencies({SDepSpec(SFileLocation(0, 1, 1))});
    // The copy must carry the progress as well, since the text for state 2 shows its 45%.
    CFile copy(at);
    EXPECT_EQ(1u, copy.GetDependencies().size());
    EXPECT_EQ("Downloading... (45%)", copy.TransferStateText(2));
    EXPECT_EQ("Queued", copy.TransferStateText(1));
    EXPECT_EQ("Unknown flag: 9", copy.TransferStateText(9));
    // Sizes up to 1024 are shown in bytes, up to 1000000 in KB, and above that in MB. Values are
    // rounded: 1000000 / 1024 is 976.6 and gives 977, and 1000001 / 1048576 is 0.95 and gives 1.0.
    const std::pair<std::uint32_t, const char*> sizes[] = {{0, "0 B"},
                                                           {1024, "1024 B"},
                                                           {1025, "1 KB"},
                                                           {1000000, "977 KB"},
                                                           {1000001, "1.0 MB"},
                                                           {1048576, "1.0 MB"},
                                                           {0xFFFFFFFFu, "4096.0 MB"}};
    for (const auto& [size, text] : sizes)
        EXPECT_EQ(text, FormatFileSize(size)) << size;

    CFileMap map;
    map.Add(new CFile(SFileLocation(0, -1, -1)));
    map.Add(new CFile(SFileLocation(0, 1, 0)));
    map.Add(new CFile(SFileLocation(0, 0, 5)));
    auto* again = new CFile(SFileLocation(0, 1, 0));
    // The map refuses a second file at the same location and does not take ownership, so the
    // caller deletes it.
    EXPECT_FALSE(map.Add(again).second);
    delete again;
    std::vector<SFileLocation> order;
    for (const auto& [l, f] : map)
        order.push_back(l);
    // A bank of -1 sorts after the real banks of its partition, although it was added first.
    EXPECT_EQ((std::vector<SFileLocation>{{0, 0, 5}, {0, 1, 0}, {0, -1, -1}}), order);
    map.DeleteAll();

    SBankInfo bank;
    EXPECT_EQ(0, bank.GetSize());
    EXPECT_EQ("Undefined", bank.GetSafeName());
    bank.SetNameAndSafeName("Pads/Soft/2");
    EXPECT_EQ("Pads_Soft_2", bank.GetSafeName());
    // The backslash, the control character and both dots each become one underscore, giving three
    // in a row before the c. The hex escape ends at the dot, which is no hex digit.
    bank.SetNameAndSafeName("a\\b\x01..c");
    EXPECT_EQ("a_b___c", bank.GetSafeName());
    bank.SetNameAndSafeName(".");
    EXPECT_EQ("_", bank.GetSafeName());
}

} // namespace
} // namespace FtpTest

namespace FtpTest {
namespace {

// At version 4 the partition flag 11 is derived; dependencies (flag 12) are
// honoured from version 6 on only.
TEST_F(Listing, OldVersionsDeriveTheirPartitionFlags)
{
    // The first two cases differ only in the product name, which decides flag 11 at version 4. The
    // instrument sets flag 12 in every case, yet only version 6 reports it.
    struct Case {
        std::uint32_t version;
        const char* product;
        std::uint8_t flag11, flag12;
    } cases[] = {
        {4, "Vesk Sello", 1, 0}, {4, "Vesk Simulated", 0, 0}, {5, "Vesk Sello", 0, 0}, {6, "x", 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        sim.WithDevice("sim:0", [&](CSimDevice& d) {
            auto fs = std::make_unique<VeskSim::CFlashFamily>(c.version);
            fs->Partitions()[0].name = "Program";
            fs->Partitions()[0].flags[9] = 1; // flag 10
            fs->Partitions()[0].flags[11] = 1;
            // The pointer is taken before the move, which leaves fs empty.
            flash = fs.get();
            d.Firmware().RegisterFamily(12, std::move(fs));
        });
        // The client must speak the same version as the family just registered.
        client->SetVersion(c.version);
        client->SetDeviceProductName(c.product);
        client->CancelTimeout();
        ASSERT_EQ(0, client->QueryPartitionList());
        Settle();
        EXPECT_EQ("partitions 0 1 Success", log.lines.back());
        EXPECT_EQ(c.flag11, log.partitions[0].flags[SPartitionInfo::FLAG_11]);
        EXPECT_EQ(c.flag12, log.partitions[0].flags[SPartitionInfo::FLAG_DEPENDENCIES]);
    }
}

} // namespace
} // namespace FtpTest
