// Downloads to and uploads from the simulated flash file system: the block
// layout, relocation, cancel, failures of either side and injected faults,
// each ending in one completion with nothing lost on either side.
#include "ftp_fixture.h"

#include "kestor/filestream/container_streams.h"
#include "protocol/crc.h"

#include <fstream>

namespace FtpTest {
namespace {

// Downloads and uploads only start in the client call. Settle then lets the simulated device and
// the client exchange messages, so the tests check the log after it. The tests read a log line as
// direction, result number, bank and location, then text: 0 goes with success, 1 with a failure
// and 2 with a cancel.
class Transfer : public CFtpFixture {
protected:
    void SetUp() override { Open(); }
    // Downloads bytes to (bank, location) and lets it run to its end.
    void DownloadBytes(const Bytes& bytes, std::int32_t bank, std::int32_t location,
                       CMemInput* input = nullptr)
    {
        // The announced size is that of bytes even when another input is passed, so a source can
        // promise 1000 bytes and give out earlier.
        CFile target = Target(bank, location, static_cast<std::uint32_t>(bytes.size()));
        // Held in a member because a transfer can still be running when this helper returns, as in
        // the lost block test.
        own = std::make_unique<CMemInput>(bytes);
        // A failed ASSERT leaves only this helper. The calling test goes on and has to check the
        // log itself.
        ASSERT_EQ(0, client->Download(target, input ? *input : *own));
        Settle();
    }
    // Uses EXPECT because ASSERT cannot return from a function with a result. A refused or
    // cancelled upload still returns what the sink got, possibly nothing, so the outcome has to be
    // read from the log.
    Bytes UploadBytes(std::int32_t bank, std::int32_t location)
    {
        CFile target;
        CMemOutput out;
        EXPECT_EQ(0, client->Upload(SFileLocation(0, bank, location), target, out));
        Settle();
        return out.data;
    }
    std::unique_ptr<CMemInput> own;
};

TEST_F(Transfer, ThousandBytesGoInBlocksOf468AndReadBack)
{
    EXPECT_EQ(470u, client->GetMaxPayload());
    const Bytes bytes = Pattern(1000);
    DownloadBytes(bytes, 1, 4);
    EXPECT_EQ(468u, client->GetBlockSize());
    const auto writes = Received(16);
    ASSERT_EQ(3u, writes.size());
    // 468 is the largest multiple of four within the payload of 470. 1000 bytes then split into
    // 468 + 468 + 64, and the last block is sent short, not padded.
    const std::uint32_t offsets[] = {0, 468, 936}, counts[] = {468, 468, 64};
    for (int i = 0; i < 3; ++i) {
        VeskSim::CPayloadReader r(writes[i].payload);
        // Two leading words are skipped; the offset and the byte count follow them.
        r.U32();
        r.U32();
        EXPECT_EQ(offsets[i], r.U32());
        EXPECT_EQ(counts[i], r.U32());
    }
    ASSERT_EQ(3u, log.progress.size());
    // Progress is a percentage of the announced size: 468 of 1000 is 46.8, 936 of 1000 is 93.6.
    EXPECT_NEAR(46.8, log.progress[0], 1e-9);
    EXPECT_NEAR(93.6, log.progress[1], 1e-9);
    EXPECT_DOUBLE_EQ(100.0, log.progress[2]);
    EXPECT_TRUE(Has("download 0 1,4 Success")) << log.lines.back();
    EXPECT_TRUE(client->IsIdle());
    Fs([&](VeskSim::CFlashFamily& fs) {
        const VeskSim::SSimFile* f = fs.FindFile(0, 1, 4);
        ASSERT_NE(nullptr, f);
        EXPECT_EQ(bytes, f->data);
        // The test sets only bank, location and size. The other details come from the fixture's
        // Target and must have travelled with the download.
        EXPECT_EQ("Piano", f->name);
        EXPECT_EQ(1700000000, f->date);
        EXPECT_EQ(3, f->category);
        EXPECT_EQ(0x4342494Eu, f->type);
    });

    log.progress.clear();
    EXPECT_EQ(bytes, UploadBytes(1, 4));
    // Reading back takes as many messages as there were blocks written.
    EXPECT_EQ(3u, Received(18).size());
    EXPECT_TRUE(Has("upload 0 1,4 Success"));
    EXPECT_FALSE(client->HasRunningOperation());
}

TEST_F(Transfer, EmptyFileIsCreatedAndClosedWithoutBlocks)
{
    DownloadBytes({}, 0, 0);
    EXPECT_TRUE(Received(16).empty());
    // The file is still closed once although no block was sent. Reading it back must also succeed,
    // whereas an empty block within a file that has bytes is an error.
    EXPECT_EQ(1u, Received(14).size());
    EXPECT_TRUE(Has("download 0 0,0 Success"));
    EXPECT_TRUE(UploadBytes(0, 0).empty());
    EXPECT_TRUE(Has("upload 0 0,0 Success"));
}

TEST_F(Transfer, LibraryFileRoundTripsByteForByteAndByCrc)
{
    VeskTest::CScratchDir dir;
    const wxString path = (dir.Path() / "Strings.cbin").string();
    Kestor::FileStream::CMetaData meta;
    {
        // The inner scope destroys the writer before the file is read back from disk.
        Kestor::FileStream::CBINFileOutputStream out(path, &meta, 1);
        const Bytes body = Pattern(5000, 7);
        out.Write(body.data(), body.size());
        ASSERT_TRUE(out.Close());
    }
    std::ifstream in(path.ToStdString(), std::ios::binary);
    const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The container adds bytes of its own around the 5000 of the body, and the whole file is sent,
    // not just the body.
    ASSERT_GT(file.size(), 5000u);

    DownloadBytes(file, 0, 2);
    ASSERT_TRUE(Has(wxString::Format("download 0 0,2 Success").ToStdString()));
    ASSERT_EQ(0, client->QueryPartitionStateAndFiles(0));
    Settle();
    ASSERT_EQ(1, log.listed.GetCount());
    CFile* listed = log.listed.Find(SFileLocation(0, 0, 2));
    ASSERT_NE(nullptr, listed);
    EXPECT_EQ(file.size(), listed->meta.GetSize());
    EXPECT_EQ("Piano", listed->meta.GetName());

    CFile target;
    CMemOutput out;
    // Calls the client directly, since UploadBytes discards the target whose metadata is checked
    // below.
    ASSERT_EQ(0, client->Upload(SFileLocation(0, 0, 2), target, out));
    Settle();
    EXPECT_EQ(file, out.data);
    EXPECT_EQ(file.size(), target.meta.GetSize());
    std::uint16_t a = 0, b = 0;
    Druvo::CRC::Crc16(&a, file.data(), file.size());
    Druvo::CRC::Crc16(&b, out.data.data(), out.data.size());
    EXPECT_EQ(a, b);
    // The instrument's checksum (partition flag 13 off: not taken).
    EXPECT_EQ(Kestor::FileStream::CMetaData::NO_CRC, target.meta.GetCRC());
}

TEST_F(Transfer, RelocatedFileIsReportedAtItsNewPlace)
{
    // Makes the instrument create the file one location further on. The completion has to name
    // that new place, not the one asked for.
    Fs([](VeskSim::CFlashFamily& fs) { fs.Faults().relocateCreate = 1; });
    DownloadBytes(Pattern(10), 1, 4);
    EXPECT_TRUE(Has("moved 1,4 -> 1,5"));
    EXPECT_TRUE(Has("download 0 1,5 Success"));
}

TEST_F(Transfer, CancelAfterTheFirstBlockRemovesThePartialFile)
{
    // The count is of progress reports. The first comes after 468 of the 1000 bytes, so the file
    // exists but is incomplete when the cancel arrives.
    log.cancelAtProgress = 1;
    DownloadBytes(Pattern(1000), 1, 1);
    EXPECT_TRUE(Has("download 2 1,1 Download cancelled"));
    EXPECT_EQ(1u, Received(14).size());
    EXPECT_EQ(1u, Received(20).size());
    Fs([](VeskSim::CFlashFamily& fs) { EXPECT_EQ(nullptr, fs.FindFile(0, 1, 1)); });
    EXPECT_TRUE(client->IsIdle());
}

TEST_F(Transfer, CancelledUploadClosesTheFile)
{
    // The file has to be stored before the cancel is armed, otherwise this download would be the
    // one cancelled.
    DownloadBytes(Pattern(1000), 0, 1);
    log.cancelAtProgress = 1;
    // Cancelling goes by the length of this list, and the download has already left three entries
    // in it.
    log.progress.clear();
    UploadBytes(0, 1);
    EXPECT_TRUE(Has("upload 2 0,1 Upload was cancelled"));
    Fs([](VeskSim::CFlashFamily& fs) {
        EXPECT_FALSE(fs.HasOpenFile());
        // Unlike a cancelled download, a cancelled upload must leave the instrument's file in
        // place.
        EXPECT_NE(nullptr, fs.FindFile(0, 0, 1));
    });
}

// Faults that end a download: the completion reports them and the
// instrument keeps no partial file.
TEST_F(Transfer, FailedDownloadsLeaveNothingBehind)
{
    struct Case {
        const char* what;
        void (*fault)(VeskSim::SFlashFaults&);
        std::size_t failAt; // the source gives out here
        std::string ending;
    } cases[] = {
        {"full partition", [](VeskSim::SFlashFaults& f) { f.fullPartition = true; }, SIZE_MAX,
         "download 1 0,3 CReqCreateFile failed: FFSNotEnoughSpace (25)"},
        {"write error", [](VeskSim::SFlashFaults& f) { f.failWrite = true; }, SIZE_MAX,
         "download 1 0,3 CReqFileWrite failed: File write error (9)"},
        {"short source", [](VeskSim::SFlashFaults&) {}, 600, "download 1 0,3 Read from stream failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fs([&](VeskSim::CFlashFamily& fs) {
            // Clears the fault of the row before, so that each row runs with its own fault only.
            fs.Faults() = {};
            c.fault(fs.Faults());
        });
        log.lines.clear();
        // A failed transfer leaves the client in its failed state; this returns it to idle so the
        // next row can start.
        client->CancelTimeout();
        // With the source ending at 600, the first block of 468 can be filled, but the second
        // would need bytes up to 936.
        CMemInput input(Pattern(1000), c.failAt);
        DownloadBytes(input.data, 0, 3, &input);
        ASSERT_FALSE(log.lines.empty());
        EXPECT_EQ(c.ending, log.lines.back());
        EXPECT_FALSE(client->HasRunningOperation());
        Fs([](VeskSim::CFlashFamily& fs) {
            // The rows share location 0,3, so a file left by one of them shows up here.
            EXPECT_EQ(nullptr, fs.FindFile(0, 0, 3));
            EXPECT_FALSE(fs.HasOpenFile());
        });
    }
}

TEST_F(Transfer, LostBlockEndsInATimeOutInsteadOfWaitingForever)
{
    // Blocks count from zero, so 2 is the third one, with the 64 bytes at offset 936.
    Fs([](VeskSim::CFlashFamily& fs) {
        fs.Faults().dropWriteBlock = 2; /* the last one */
    });
    DownloadBytes(Pattern(1000), 0, 5);
    // Progress follows what was sent, not what was acknowledged, so a third report does not mean
    // that the file arrived.
    EXPECT_EQ(3u, log.progress.size());
    // Every block went out; the acknowledge never comes, and the time-out runs.
    EXPECT_TRUE(client->IsRunning());
    // Runs the time-out by hand, which spares the test a real wait.
    client->Notify();
    EXPECT_EQ("download 1 0,5 Timeout: No reply from synth", log.lines.back());
    EXPECT_EQ(CFileTransfer::ST_FAILED, client->GetState());
    client->CancelTimeout();
    EXPECT_TRUE(client->IsIdle());
}

// An upload takes a block only at the offset reached, not empty, and no
// longer than asked; anything else fails it and writes nothing more.
TEST_F(Transfer, UploadRefusesWrongAcknowledges)
{
    // One stored file serves all the rows, since an upload does not change it.
    DownloadBytes(Pattern(1000), 0, 6);
    struct Case {
        const char* what;
        void (*fault)(VeskSim::SFlashFaults&);
    } cases[] = {
        {"offset", [](VeskSim::SFlashFaults& f) { f.readOffsetDelta = 4; }},
        {"empty", [](VeskSim::SFlashFaults& f) { f.emptyRead = true; }},
        {"long", [](VeskSim::SFlashFaults& f) { f.readCountDelta = 2; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fs([&](VeskSim::CFlashFamily& fs) {
            fs.Faults() = {};
            c.fault(fs.Faults());
        });
        client->CancelTimeout();
        log.lines.clear();
        const Bytes got = UploadBytes(0, 6);
        ASSERT_FALSE(log.lines.empty());
        // An rfind that may only match at position 0 compares the beginning of the line, leaving
        // the details after it free to differ per row.
        EXPECT_EQ(0u, log.lines.back().rfind("upload 1 0,6 CReqFileRead failed: wrong block", 0))
            << log.lines.back();
        EXPECT_TRUE(got.empty());
        EXPECT_FALSE(client->HasRunningOperation());
    }
}

TEST_F(Transfer, SinkThatRefusesEndsTheUpload)
{
    DownloadBytes(Pattern(100), 0, 7);
    CFile target;
    CMemOutput out;
    out.refuse = true;
    ASSERT_EQ(0, client->Upload(SFileLocation(0, 0, 7), target, out));
    Settle();
    EXPECT_EQ("upload 1 0,7 Unable to write to stream", log.lines.back());
}

TEST_F(Transfer, BadCrcAndLateAnswersEndInTimeOuts)
{
    sim.WithDevice("sim:0", [](CSimDevice& d) { d.Firmware().Faults().badCrc = true; });
    CFile target;
    CMemOutput out;
    ASSERT_EQ(0, client->Upload(SFileLocation(0, 0, 0), target, out));
    Settle();
    // The answer with the bad checksum is dropped without ending the upload, so the client still
    // waits for the file information until the time-out runs.
    EXPECT_EQ(CFileTransfer::ST_UPLOAD_INFO, client->GetState());
    client->Notify();
    EXPECT_EQ("upload 1 0,0 Timeout: No reply from synth", log.lines.back());
    sim.WithDevice("sim:0", [](CSimDevice& d) {
        d.Firmware().Faults().badCrc = false;
        d.Firmware().Faults().lateAnswer = true;
    });
    client->CancelTimeout();
    ASSERT_EQ(0, client->QueryFileInfo(SFileLocation(0, 0, 0)));
    Settle();
    // The time-out has to run before the held answer is released, or the client would still be
    // waiting and accept it.
    client->Notify();
    EXPECT_EQ(CFileTransfer::ST_FAILED, client->GetState());
    // The late answer meets a client that no longer waits: reported, nothing taken.
    sim.ReleaseHeld("sim:0");
    Settle();
    EXPECT_EQ("error Unexpected message: CRpyFileInfo (m_state == 2)", log.lines.back());
}

TEST_F(Transfer, UnplugMidTransferDropsTheRecordSoALaterCancelTouchesNothing)
{
    sim.WithDevice("sim:0", [](CSimDevice& d) { d.Faults().unplugOnWrite = true; });
    CFile target = Target(1, 2, 1000);
    CMemInput input(Pattern(1000));
    ASSERT_EQ(0, client->Download(target, input));
    Settle();
    // The loss shows only after the pending events are handled and the first timer has fired.
    // Plugging in again below needs the same two steps.
    VeskTest::PumpPendingEvents();
    timers.timers.at(0)->Fire();
    Settle();
    EXPECT_TRUE(Has("disconnected"));
    EXPECT_FALSE(client->HasRunningOperation());
    EXPECT_FALSE(client->IsOpen());
    // Must be cleared before the device is plugged in again, or the next write would unplug it
    // once more.
    sim.WithDevice("sim:0", [](CSimDevice& d) { d.Faults().unplugOnWrite = false; });
    sim.Plug("sim:0");
    VeskTest::PumpPendingEvents();
    timers.timers.at(0)->Fire();
    Settle();
    ASSERT_TRUE(client->IsIdle());
    // Taken as a baseline: if the client still remembered the interrupted file 1,2, the cancel
    // below would send one more delete.
    const std::size_t deletes = Received(20).size();
    Open();
    // Upload something else and cancel it: only its own file is closed.
    DownloadBytes(Pattern(50), 0, 9);
    // The progress list was not cleared, so the cancel is set one past its present length to hit
    // the first report of the upload.
    log.cancelAtProgress = static_cast<int>(log.progress.size()) + 1;
    UploadBytes(0, 9);
    EXPECT_TRUE(Has("upload 2 0,9 Upload was cancelled"));
    EXPECT_EQ(deletes, Received(20).size());
    Fs([](VeskSim::CFlashFamily& fs) { EXPECT_NE(nullptr, fs.FindFile(0, 0, 9)); });
}

TEST_F(Transfer, DeleteAndEraseThenFormat)
{
    DownloadBytes(Pattern(9000), 0, 8);
    ASSERT_EQ(0, client->DeleteFile(SFileLocation(0, 0, 8)));
    Settle();
    EXPECT_EQ("delete 0 Success", log.lines.back());
    std::uint32_t deleted = 0;
    Fs([&](VeskSim::CFlashFamily& fs) {
        deleted = fs.Partitions()[0].deletedBlocks;
        // The erase moves on two blocks per step, so three deleted blocks go 0, 2, 3. Progress
        // reports 0 and 2/3, and the final 3/3 comes with the completion.
        fs.Faults().eraseStep = 2;
    });
    EXPECT_EQ(3u, deleted); // 9000 + 64 bytes in blocks of 4096
    log.progress.clear();
    ASSERT_EQ(0, client->Erase(0, deleted));
    Settle();
    EXPECT_EQ(CFileTransfer::ST_ERASE_POLL, client->GetState());
    EXPECT_TRUE(client->IsSecondTimerRunning());
    // The limit of five rounds makes an erase that never ends fail the checks below instead of
    // hanging the test.
    for (int i = 0; i < 5 && !client->IsIdle(); ++i) {
        // Stops the real timer before ticking by hand, so a poll is not run twice.
        client->StopSecondTimer();
        client->OnTimer();
        Settle();
    }
    EXPECT_EQ("erase 0 3/3 Erase completed successfully.", log.lines.back());
    ASSERT_EQ(2u, log.progress.size());
    EXPECT_DOUBLE_EQ(0.0, log.progress[0]);
    EXPECT_NEAR(66.67, log.progress[1], 0.01);

    // A format is cancelled while it runs.
    DownloadBytes(Pattern(10), 0, 1);
    log.progress.clear();
    log.cancelAtProgress = 1;
    ASSERT_EQ(0, client->EraseAll(0));
    Settle();
    // The step of two is still set from above, hence 2 blocks of 4096 at the cancel. The file
    // stored before it must survive.
    EXPECT_EQ("erase 2 2/4096 Format was cancelled.", log.lines.back());
    Fs([](VeskSim::CFlashFamily& fs) { EXPECT_NE(nullptr, fs.FindFile(0, 0, 1)); });
}

} // namespace
} // namespace FtpTest

namespace FtpTest {
namespace {

// The payload follows the device's largest frame, clamped to 1 MiB; a frame
// too small for any payload refuses transfers instead of sending empty blocks.
class HugeFrame : public CFtpFixture {
protected:
    // 4 MiB lies well above the limit, so the clamp and not the frame decides the payload.
    HugeFrame() : CFtpFixture(4u << 20) {}
};
class TinyFrame : public CFtpFixture {
protected:
    TinyFrame() : CFtpFixture(40) {}
};

TEST_F(HugeFrame, PayloadIsClampedTo1MiB)
{
    EXPECT_EQ(1048576u, client->GetMaxPayload());
    Open();
    CFile target = Target(0, 0, 3000);
    CMemInput input(Pattern(3000));
    ASSERT_EQ(0, client->Download(target, input));
    Settle();
    // In blocks of 468 these 3000 bytes would need seven writes; here they fit in one.
    EXPECT_EQ(1u, Received(16).size());
    EXPECT_EQ("download 0 0,0 Success", log.lines.back());
}

TEST_F(TinyFrame, NoRoomForAPayloadRefusesTransfers)
{
    EXPECT_EQ(0u, client->GetMaxPayload());
    Open();
    CFile target = Target(0, 0, 10);
    CMemInput input(Pattern(10));
    // The refusal is the result of the call itself, and the client stays idle, so there is nothing
    // to settle.
    EXPECT_EQ(1, client->Download(target, input));
    CMemOutput out;
    EXPECT_EQ(1, client->Upload(SFileLocation(0, 0, 0), target, out));
    EXPECT_TRUE(client->IsIdle());
}

} // namespace
} // namespace FtpTest
