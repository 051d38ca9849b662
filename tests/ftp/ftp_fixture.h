// The file-transfer client on a USB port to a simulated instrument whose
// firmware serves an in-memory flash file system, with a recorder of every
// callback and memory streams for the file content.
#pragma once

#include "kestor/base/manual_timer.h"
#include "kestor/filestream/stream.h"
#include "kestor/usb/ftp/file_transfer.h"
#include "kestor/usb/port_usb.h"
#include "kestor/usb/usb_factory.h"
#include "mem_streams.h"
#include "sim_backend.h"
#include "sim_flash_fs.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <wx/event.h>

#include <memory>
#include <string>
#include <vector>

namespace FtpTest {

using namespace Kestor::Protocol::FileTransfer;
using VeskSim::Bytes;
using VeskSim::CMemInput;
using VeskSim::CMemOutput;
using VeskSim::CSimBackend;
using VeskSim::CSimDevice;

// Every callback as a line of text, with the values tests look at.
class CLog : public IFileTransfer {
public:
    void OnDownloadStarted() override { lines.push_back("download started"); }
    int OnDownloadProgress(double percent, double) override
    {
        progress.push_back(percent);
        // The value was just added, so counting starts at 1: with cancelAtProgress 3 the third
        // call returns 1 and the others 0. The default 0 never matches.
        return cancelAtProgress == static_cast<int>(progress.size()) ? 1 : 0;
    }
    void OnDownloadLocationChanged(const SFileLocation& a, const SFileLocation& b) override
    {
        lines.push_back(
            wxString::Format("moved %d,%d -> %d,%d", a.bank, a.location, b.bank, b.location).ToStdString());
    }
    void OnDownloadCompleted(int result, const SFileLocation& l, double, const wxString& text) override
    {
        // The text follows a blank, so a line with an empty text ends in that blank, and an exact
        // comparison has to include it.
        lines.push_back(
            wxString::Format("download %d %d,%d %s", result, l.bank, l.location, text).ToStdString());
    }
    void OnUploadStarted() override { lines.push_back("upload started"); }
    int OnUploadProgress(double percent, double) override
    {
        progress.push_back(percent);
        return cancelAtProgress == static_cast<int>(progress.size()) ? 1 : 0;
    }
    void OnUploadCompleted(int result, const SFileLocation& l, double, const wxString& text) override
    {
        lines.push_back(
            wxString::Format("upload %d %d,%d %s", result, l.bank, l.location, text).ToStdString());
    }
    void OnDeleteCompleted(int result, const wxString& text) override
    {
        lines.push_back(wxString::Format("delete %d %s", result, text).ToStdString());
    }
    void OnEraseStarted() override { lines.push_back("erase started"); }
    int OnEraseProgress(double percent, double) override
    {
        progress.push_back(percent);
        return cancelAtProgress == static_cast<int>(progress.size()) ? 1 : 0;
    }
    void OnEraseCompleted(int result, std::uint32_t total, std::uint32_t erased, double,
                          const wxString& text) override
    {
        // Erased comes before total, the reverse of the parameters: total 10 with 4 erased reads
        // 4/10.
        lines.push_back(wxString::Format("erase %d %u/%u %s", result, erased, total, text).ToStdString());
    }
    void OnBeginSent(int result, std::int32_t partition, const wxString&) override
    {
        lines.push_back(wxString::Format("begin %d %d", result, partition).ToStdString());
    }
    void OnPartitionListCompleted(int result, const SPartitionInfo* p, std::uint32_t count,
                                  const wxString& text) override
    {
        // Takes 32 entries whatever count says, so p has to point to a full table even when fewer
        // are in use.
        partitions.assign(p, p + 32);
        lines.push_back(wxString::Format("partitions %d %u %s", result, count, text).ToStdString());
    }
    void OnPartitionStateAndFileList(int result, const CFileMap& files, const SPartitionInfo& p,
                                     const wxString& text) override
    {
        // Emptied first, so the map holds the latest listing only.
        listed.DeleteAll();
        listed.CopyFrom(files);
        usage = {p.usage.fileCount, p.usage.freeBlocks, p.usage.usedBlocks, p.usage.deletedBlocks,
                 p.usage.otherBlocks};
        lines.push_back(wxString::Format("files %d %d %s", result, files.GetCount(), text).ToStdString());
    }
    void OnFileInfoCompleted(int result, CFile& file, const wxString& text) override
    {
        // Copied so that a test can look at the file after the callback has returned.
        info = std::make_unique<CFile>(file);
        lines.push_back(wxString::Format("info %d %s %s", result, file.meta.GetName(), text).ToStdString());
    }
    void OnGetDependency(int result, const SFileLocation&, const std::vector<SDepSpec>& deps,
                         const wxString& text) override
    {
        lines.push_back(wxString::Format("deps %d %zu %s", result, deps.size(), text).ToStdString());
    }
    void OnError(const wxString& text, const wxString&) override
    {
        lines.push_back("error " + text.ToStdString());
    }
    // A reset is logged as "connected"; tests have to look for that word.
    void OnTransferReset() override { lines.push_back("connected"); }
    void OnDisconnected() override { lines.push_back("disconnected"); }
    ~CLog() override { listed.DeleteAll(); }

    std::vector<std::string> lines;
    // Shared by downloads, uploads and erases and not cleared by Open, so cancelAtProgress counts
    // across transfers unless a test clears it.
    std::vector<double> progress;
    int cancelAtProgress = 0;
    std::vector<SPartitionInfo> partitions;
    CFileMap listed;
    // In this order: files, then free, used, deleted and other blocks.
    std::vector<std::uint32_t> usage;
    std::unique_ptr<CFile> info;
};

// A port (largest frame 512 bytes, so blocks of 468 bytes) to an instrument
// with a flash file system of one partition, and the client on it.
class CFtpFixture : public ::testing::Test {
protected:
    explicit CFtpFixture(std::uint32_t largestFrame = 512) : settings(VeskSim::TestSettings())
    {
        factory = std::make_unique<Kestor::USB::CFactory>(sim, settings, &owner, 1, timers.Factory());
        auto device = CSimBackend::TestDevice(0);
        device.capability = largestFrame;
        sim.AddDevice(device);
        sim.WithDevice("sim:0", [this](CSimDevice& d) {
            auto fs = std::make_unique<VeskSim::CFlashFamily>();
            // The pointer is taken before the move, as the firmware owns the family afterwards. It
            // is valid only as long as the simulated device.
            flash = fs.get();
            d.Firmware().RegisterFamily(VeskSim::CFlashFamily::ID, std::move(fs));
        });
        VeskTest::PumpPendingEvents();
        // The timers are manual, so nothing happens until one is fired. The factory must have made
        // its first timer by now, or at(0) throws.
        timers.timers.at(0)->Fire();
        Settle();
        port = std::make_unique<Kestor::Port::CPortUSB>(factory.get(), Kestor::USB::SDeviceFilter(-2, -2),
                                                        &owner, false, portTimers.Factory());
        Settle();
        // Made last, once the port has settled. It is given plain pointers to the port and the
        // log, so both have to outlive it.
        client = std::make_unique<CFileTransfer>(static_cast<Druvo::Port::CPortUSBBase*>(port.get()), &log);
    }
    ~CFtpFixture() override
    {
        // Taken down in reverse order of construction, as the client uses the port and the port
        // the factory. Events still queued are delivered at the end, while owner exists.
        client.reset();
        port.reset();
        factory.reset();
        VeskTest::PumpPendingEvents();
    }
    void Settle()
    {
        // Device work can queue events and their handlers can start new device work, so the two
        // are run in turn. The limit of 50 rounds keeps an endless exchange from hanging the test.
        for (int i = 0; i < 50; ++i) {
            const std::size_t n = sim.RunUntilIdle();
            VeskTest::PumpPendingEvents();
            // Quiet only if the simulator had nothing to do both before and after the events were
            // handled; otherwise another round delivers what the second run produced.
            if (n == 0 && sim.RunUntilIdle() == 0)
                break;
        }
    }
    // Lists partitions and begins work on partition 0.
    void Open()
    {
        // A failed ASSERT leaves only Open, not the test that called it.
        ASSERT_EQ(0, client->QueryPartitionList());
        Settle();
        ASSERT_EQ(0, client->Begin(0));
        Settle();
        ASSERT_EQ(0, client->GetOpenPartition());
        // Tests start with an empty list of lines, but the partitions recorded by the query are
        // kept.
        log.lines.clear();
    }
    // Runs f on the flash file system inside WithDevice, the way the constructor reaches the
    // device, instead of using the pointer directly.
    template <class F> void Fs(F f)
    {
        sim.WithDevice("sim:0", [&](CSimDevice&) { f(*flash); });
    }
    static Bytes Pattern(std::size_t n, std::uint32_t seed = 1)
    {
        Bytes b(n);
        for (std::size_t i = 0; i < n; ++i) {
            // Repeatable bytes: the same seed gives the same content, with the product wrapping at
            // 32 bits. Seed 1 becomes 1103527590, and shifting by 16 gives 16838, whose low byte
            // 198 is the first value. The lowest byte of the seed itself would repeat every 256
            // steps.
            seed = seed * 1103515245u + 12345u;
            b[i] = static_cast<std::uint8_t>(seed >> 16);
        }
        return b;
    }
    static CFile Target(std::int32_t bank, std::int32_t location, std::uint32_t size,
                        const char* name = "Piano")
    {
        // The partition is always 0, the one Open begins work on. Tag, date and category are
        // fixed, so two targets differ only in bank, location, size and name.
        CFile f(SFileLocation(0, bank, location));
        f.meta.SetName(name);
        f.meta.SetSize(size);
        f.meta.SetTypeTag(Kestor::FileStream::CTag("CBIN"));
        f.meta.SetDateTime(1700000000000LL);
        f.meta.SetCategory(3);
        return f;
    }
    // Copies of the frames with this code that the device has received, in the order of the
    // simulator's record; frames of other protocols are left out.
    std::vector<VeskSim::SFrame> Received(std::uint32_t code)
    {
        std::vector<VeskSim::SFrame> out;
        for (const auto& f : sim.GetReceived("sim:0"))
            if (f.protocol == 12 && f.code == code)
                out.push_back(f);
        return out;
    }
    bool Has(const std::string& line) const
    {
        // Matches a whole line, not a part of one.
        return std::find(log.lines.begin(), log.lines.end(), line) != log.lines.end();
    }

    Kestor::USB::SUSBSettings settings;
    CSimBackend sim;
    Kestor::CManualTimers timers;
    // Kept apart from the factory's timers, so that index 0 of the other list remains the
    // factory's first timer.
    Kestor::CManualTimers portTimers;
    // Given to both the factory and the port as event handler, so it is declared before them and
    // outlives them.
    wxEvtHandler owner;
    std::unique_ptr<Kestor::USB::CFactory> factory;
    VeskSim::CFlashFamily* flash = nullptr;
    std::unique_ptr<Kestor::Port::CPortUSB> port;
    CLog log;
    std::unique_ptr<CFileTransfer> client;
};

} // namespace FtpTest
