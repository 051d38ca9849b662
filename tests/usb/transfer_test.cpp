// Ports and transfers of the device manager on a simulated instrument.
#include "usb_fixture.h"

#include "sim_frame.h"

#include <libusb.h>

namespace UsbTest {
namespace {

using Lines = std::vector<std::string>;

class Transfers : public CManagerFixture {
protected:
    // Each test starts with device 0 known and no port open. The "arrived 0" line stays in the
    // log, so later comparisons include it. A failed assertion here skips the test body.
    void SetUp() override
    {
        MakeManager();
        sim.AddDevice(CSimBackend::TestDevice(0));
        Rescan();
        ASSERT_EQ(Lines{"arrived 0"}, log.lines);
    }

    // Lets every ready completion and queued next-read request run.
    void Settle()
    {
        // Pumping can start a new read whose completion only the next round delivers, so the two
        // steps alternate several times.
        for (int i = 0; i < 10; ++i) {
            sim.RunUntilIdle();
            VeskTest::PumpPendingEvents();
        }
    }

    Bytes VersionQuery() const { return VeskSim::EncodeFrame(7, 0, 0, {}); }

    CStreamLog stream;
};

TEST_F(Transfers, WritesAreAnsweredThroughTheNextRead)
{
    // The last argument makes the manager start reading at once, which is why a read is pending
    // before anything is written.
    manager->OpenPort(0, &stream, true);
    EXPECT_TRUE(manager->IsPortOpen(0));
    EXPECT_TRUE(manager->IsReadPending(0));
    const Bytes query = VersionQuery();
    // Puts the counter on the last id in use: the first write gets 0x7FFFFFFD and the second gets
    // 0, not 0x7FFFFFFE.
    CUSBMan::SetNextTransferId(0x7FFFFFFD);
    const std::int32_t first = manager->WriteAsync(0, query.data(), query.size(), 77);
    EXPECT_EQ(0x7FFFFFFD, first);
    Settle();
    const std::int32_t second = manager->WriteAsync(0, query.data(), query.size(), 78);
    EXPECT_EQ(0, second); // the ids start again after the last one
    Settle();
    // A written line holds the result code, the byte count and the caller's value, so "written 0
    // 18 77" is a success of 18 bytes for the write tagged 77.
    EXPECT_EQ((Lines{"written 0 18 77", "read 0 32", "written 0 18 78", "read 0 32"}), stream.lines);
    EXPECT_EQ((std::vector<std::int32_t>{first, second}), stream.ids);
    VeskSim::SFrame frame;
    ASSERT_EQ(VeskSim::EDecode::Ok,
              VeskSim::DecodeFrame(stream.reads[0].data(), stream.reads[0].size(), frame));
    // The query was sent with code 0, so code 1 shows that this frame is the answer and not an
    // echo.
    EXPECT_EQ(1u, frame.code);
    EXPECT_TRUE(manager->IsReadPending(0)); // the GUI thread started the next read
    manager->ClosePort(0);
}

TEST_F(Transfers, RefusesASecondReadAndAnOversizedWrite)
{
    manager->OpenPort(0, &stream, true);
    std::uint8_t buffer[16];
    try {
        manager->ReadAsync(0, buffer, sizeof buffer);
        FAIL() << "a second read was started";
    } catch (const XUSBException& e) {
        EXPECT_EQ(5u, e.GetResult().code);
        EXPECT_EQ(0, e.GetResult().systemError);
    }
    // The refusal must leave the read started by OpenPort untouched.
    EXPECT_TRUE(manager->IsReadPending(0));
    // Tests both sides of the limit: 49153 bytes are refused, 49152 are accepted.
    std::vector<std::uint8_t> big(MAX_WRITE_SIZE + 1);
    try {
        manager->WriteAsync(0, big.data(), big.size(), 0);
        FAIL() << "an oversized write was started";
    } catch (const XUSBException& e) {
        EXPECT_EQ(8u, e.GetResult().code);
        EXPECT_EQ(0, e.GetResult().systemError);
    }
    EXPECT_NO_THROW(manager->WriteAsync(0, big.data(), MAX_WRITE_SIZE, 0));
    Settle();
    EXPECT_TRUE(sim.GetReceived("sim:0").empty()); // a 49152-byte write that is no frame
    manager->ClosePort(0);
}

TEST_F(Transfers, ClosingWithAReadPendingSendsOneVersionQueryAndReportsNothingAfter)
{
    manager->OpenPort(0, &stream, true);
    // Without an answer the read started by OpenPort stays pending, which is the state the close
    // has to deal with.
    sim.WithDevice("sim:0", [](CSimDevice& d) { d.Firmware().Faults().noAnswer = true; });
    const Bytes query = VersionQuery();
    manager->WriteAsync(0, query.data(), query.size(), 1); // still in flight at the close
    manager->ClosePort(0);
    EXPECT_FALSE(manager->IsPortOpen(0));
    Settle();
    EXPECT_TRUE(stream.lines.empty());
    // Exactly the query written at the close reached the instrument.
    auto frames = sim.GetReceived("sim:0");
    // Each matching frame adds one. The cancelled write carried the same query, so a count of 2
    // would mean that it got through as well.
    std::size_t queries = 0;
    for (const auto& f : frames)
        queries += f.protocol == 7 && f.code == 0;
    EXPECT_EQ(1u, queries); // the cancelled write never reached the instrument
    EXPECT_EQ(0u, sim.GetOpenHandleCount());
}

TEST_F(Transfers, ClosingWithTheReadAnsweredDropsTheAnswer)
{
    manager->OpenPort(0, &stream, true);
    manager->ClosePort(0);
    Settle();
    EXPECT_TRUE(stream.lines.empty());
    EXPECT_EQ(1u, sim.GetReceived("sim:0").size());
    EXPECT_EQ(0u, sim.GetReceived("sim:0")[0].code);
    // A reopen starts afresh.
    manager->OpenPort(0, &stream, true);
    const Bytes query = VersionQuery();
    manager->WriteAsync(0, query.data(), query.size(), 5);
    Settle();
    EXPECT_EQ((Lines{"written 0 18 5", "read 0 32"}), stream.lines);
    manager->ClosePort(0);
}

TEST_F(Transfers, AWriteThatNeverCompletesFailsTheNextOneInsteadOfSpinning)
{
    manager->OpenPort(0, &stream, true);
    // The first write never completes, so the second, which has to wait for it, must give up with
    // code 8 instead of waiting forever.
    sim.WithDevice("sim:0", [](CSimDevice& d) { d.Faults().holdWrites = true; });
    const Bytes query = VersionQuery();
    manager->WriteAsync(0, query.data(), query.size(), 1);
    try {
        manager->WriteAsync(0, query.data(), query.size(), 2);
        FAIL() << "the second write was started";
    } catch (const XUSBException& e) {
        EXPECT_EQ(8u, e.GetResult().code);
    }
    EXPECT_THROW(manager->WriteSync(0, query.data(), query.size()), XUSBException);
    manager->ClosePort(0); // cancels the held write; its completion reports nothing
    Settle();
    EXPECT_TRUE(stream.lines.empty());
}

TEST_F(Transfers, UnplugDuringAWriteFailsItThenClosesAndRemoves)
{
    manager->OpenPort(0, &stream, true);
    sim.WithDevice("sim:0", [](CSimDevice& d) { d.Faults().unplugOnWrite = true; });
    const Bytes query = VersionQuery();
    manager->WriteAsync(0, query.data(), query.size(), 9);
    Settle();
    ASSERT_FALSE(stream.lines.empty());
    // Code 8, no bytes moved, and the caller's 9 handed back: a failed write is still reported to
    // its owner.
    EXPECT_EQ("written 8 0 9", stream.lines[0]);
    // The manager still lists the device at this point. Only the rescan below closes the port and
    // then reports the removal.
    EXPECT_EQ(Lines{"arrived 0"}, log.lines);
    RescanTimer().Fire(); // armed by the unplug
    EXPECT_EQ("closed", stream.lines.back());
    EXPECT_EQ((Lines{"arrived 0", "removed 0"}), log.lines);
    EXPECT_FALSE(manager->HasDevice(0));
    EXPECT_EQ(0u, sim.GetOpenHandleCount());
}

TEST_F(Transfers, BusyDeviceIsMarkedInUse)
{
    sim.WithDevice("sim:0", [](CSimDevice& d) { d.Faults().busy = true; });
    try {
        manager->OpenPort(0, &stream, true);
        FAIL() << "a busy device was opened";
    } catch (const XUSBException& e) {
        EXPECT_EQ(2u, e.GetResult().code);
        EXPECT_EQ(0, e.GetResult().systemError);
    }
    EXPECT_TRUE(manager->GetDeviceInfo(0)->IsInUse());
    // The failure is reported twice, to the caller by the exception and to the factory by the
    // callback.
    EXPECT_EQ("device error 0 2", log.lines.back());
    manager->ClearInUse();
    EXPECT_FALSE(manager->GetDeviceInfo(0)->IsInUse());
    EXPECT_THROW(manager->OpenPort(7, &stream, true), XUSBException); // no such device
}

TEST_F(Transfers, NotificationsAndSynchronousTransfers)
{
    // Opened without reading, so no background read can take the answer that ReadSync fetches
    // below.
    manager->OpenPort(0, &stream, false);
    sim.Notify("sim:0", Bytes(20, 1));
    Settle();
    // Of the 20 bytes sent, the callback gets 16.
    EXPECT_EQ(Lines{"interrupt 0 16"}, stream.lines);
    EXPECT_FALSE(manager->IsReadPending(0)); // opened without reading
    const Bytes query = VersionQuery();
    EXPECT_EQ(18u, manager->WriteSync(0, query.data(), query.size()));
    std::uint8_t answer[64];
    EXPECT_EQ(32u, manager->ReadSync(0, answer, sizeof answer));
    // A zero length returns 0 even with nothing to read, while the same call with room in the
    // buffer throws.
    EXPECT_EQ(0u, manager->ReadSync(0, answer, 0));
    EXPECT_THROW(manager->ReadSync(0, answer, sizeof answer), XUSBException); // nothing left
    manager->ClosePort(0);
    EXPECT_THROW(manager->WriteSync(0, query.data(), query.size()), XUSBException);
}

} // namespace
} // namespace UsbTest
