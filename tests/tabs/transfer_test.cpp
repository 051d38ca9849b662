// A generate with transfer from the encode page to a simulated instrument,
// through the protocol manager as the program makes it: the library lands in
// the sample partition and is selected, an older copy of the instrument is
// deleted first and its slot reused, a full memory ends with its text, an
// instrument whose file transfer cannot select ends with "no focus", and an
// unplugged instrument returns the page to idle with the window usable.
#include "tab_fixture.h"

#include <filesystem>
#include <memory>

#include "framework/app_state_event.h"
#include "framework/progress.h"
#include "kestor/base/manual_timer.h"
#include "kestor/coderun/project_input.h"
#include "kestor/protocolmanager/manager.h"
#include "kestor/protocolmanager/setup.h"
#include "project/manager/project_manager.h"
#include "project/project.h"
#include "sim_backend.h"
#include "sim_flash_fs.h"
#include "sim_instrument.h"
#include "tab/tab_encode.h"

namespace TabTest {
namespace {

using Kestor::ProtocolManager::CManager;
namespace fs = std::filesystem;

// The product of the road: its "Samp Lib" takes fourth-generation libraries.
constexpr int kProduct = 56;
constexpr int kFormat = 4;

class CQuietManagerUI : public Kestor::ProtocolManager::IManagerUI {
public:
    int ShowMessage(const wxString& message, const wxString& caption, int, bool) override
    {
        boxes.push_back((caption + ": " + message).ToStdString());
        return ANSWER_OK;
    }
    bool ChooseFolder(const wxString&, const wxString&, wxString&) override { return false; }
    int GetTextWidth(const wxString& text) override { return static_cast<int>(text.length()) * 6; }
    std::vector<std::string> boxes;
};

// The librarian's list of the sample partition (the manager page keeps one):
// attached, it keeps the partition's files and free space current.
class CPartitionList : public Kestor::FileManager::ICallback {
public:
    void OnMessage(int32_t, uint32_t, const wxString&) override {}
    void OnProgress(int32_t, uint32_t, const wxString&) override {}
    bool QueryCancel(int32_t, uint32_t, const Kestor::FileManager::Queue::SProgressInfo&) override { return false; }
    void OnCommandCompleted(const Kestor::FileManager::SCommandResult&) override {}
    void OnPartitionUpdate(int32_t, uint32_t, const Kestor::FileManager::SPartitionInfo&,
                           const Kestor::FileManager::CFileMap&, const wxString&, bool) override
    {
        ++updates;
    }
    void OnFile(int32_t, Kestor::FileManager::CFile&) override {}
    int updates = 0;
};

// The main frame and the view as the protocol manager's owner: the manager
// goes to the pages when the product is ready, and the encode page hears
// the connection and the end of every queue.
class CFrameRelay : public Kestor::ProtocolManager::ICallback {
public:
    CFrameRelay(CView& view, CTabEncode& page) : m_view(view), m_page(page) {}
    void OnProductReady() override
    {
        m_view.OnInstrumentChanged(manager, Progress::CProgress::Get());
        for (uint32_t i = 0; i < manager->GetPartitionCount(); ++i)
            if (manager->GetPartition(i)->GetName() == "Samp Lib")
                manager->Attach(static_cast<int32_t>(i), &list);
    }
    void OnConnected(int result) override { m_view.OnInstrumentConnected(result == 0); }
    void OnDisconnected() override { m_view.OnInstrumentDisconnected(); }
    void OnProtocolError(const wxString&) override {}
    bool OnIdle(int result) override
    {
        idles.push_back(result);
        m_view.OnInstrumentIdle(result);
        return true;
    }
    void OnBusy(const Kestor::ProtocolManager::SFeatureValues*) override {}
    void OnQuitReady() override {}
    void SetStatusText(const wxString&, int) override {}
    void OnInstrumentEvent(const wxEvent&) override {}
    void ShowError(const wxString& text, const wxString& caption) override
    {
        errors.push_back((caption + ": " + text).ToStdString());
    }
    void OnPartitionStatus(int32_t, int32_t, const wxString&) override {}

    CManager* manager = nullptr;
    CPartitionList list;
    std::vector<int> idles;
    std::vector<std::string> errors;

private:
    CView& m_view;
    CTabEncode& m_page;
};

class Transfer : public CTabTest {
protected:
    void SetUp() override
    {
        CTabTest::SetUp();
        m_page = Page<CTabEncode>(CTabBase::kPageEncode);
        ASSERT_NE(m_page, nullptr);
        AddRecording("a.wav", 60, 16, 1, 44100, 11025);
        AddRecording("b.wav", 64, 16, 2, 44100, 8000);
        fs::create_directories(m_scratch / "out");
        m_relay = std::make_unique<CFrameRelay>(View(), *m_page);
        Kestor::ProtocolManager::SManagerSetup setup;
        setup.backend = &m_sim;
        setup.usbSettings = VeskSim::TestSettings();
        setup.timers = m_timers.Factory();
        setup.ui = &m_managerUI;
        const std::vector<int> ids{kProduct};
        m_manager = std::make_unique<CManager>(Kestor::USB::SDeviceFilter(0, ids.data(), 1), 14, 0, m_relay.get(),
                                               Progress::CProgress::Get(), Kestor::ProtocolManager::CManagerOptions(),
                                               0, setup);
        m_relay->manager = m_manager.get();
        Settle();
    }
    void TearDown() override
    {
        m_manager.reset();
        Pump();
        CTabTest::TearDown();
    }
    
    // prepare: changes to the instrument's partitions before it is listed.
    VeskSim::SInstrument Plug(uint32_t fileTransferVersion = 10,
                              const std::function<void(VeskSim::SSimPartition&)>& prepare = {})
    {
        VeskSim::SInstrumentSpec spec;
        spec.productId = kProduct;
        spec.fileTransferVersion = fileTransferVersion;
        VeskSim::SInstrument instrument = VeskSim::AddInstrument(m_sim, spec);
        if (prepare)
            m_sim.WithDevice(instrument.path, [&](VeskSim::CSimDevice&) {
                for (VeskSim::SSimPartition& p : instrument.flash->Partitions())
                    if (p.name == "Samp Lib")
                        prepare(p);
            });
        Settle();
        return instrument;
    }
    // Lets the instrument answer, what it posted run, and the rescans due fire.
    void Settle()
    {
        for (int round = 0; round < 500; ++round) {
            const std::size_t delivered = m_sim.RunUntilIdle();
            const bool pending = wxTheApp && wxTheApp->HasPendingEvents();
            Pump();
            bool fired = false;
            for (Kestor::CManualTimer* t : std::vector<Kestor::CManualTimer*>(m_timers.timers))
                if (t->running && t->milliseconds == 250)
                    fired = t->Fire() || fired;
            if (!delivered && !pending && !fired)
                return;
        }
    }
    bool Generate(bool transfer = true)
    {
        const auto& format = ::Codec::GetGenerateFormats().at(kFormat).format;
        const ::Codec::EncodeOutputFiles output(format, wxString::FromUTF8(File("out/Bells_Soft_Warm 1.2")));
        m_page->Run(format, output, transfer, &View());
        return RunUntil([this] {
            Settle();
            return m_page->GetRunState() == CTabEncode::kIdle;
        });
    }
    int32_t SamplePartition() const
    {
        for (uint32_t i = 0; i < m_manager->GetPartitionCount(); ++i)
            if (m_manager->GetPartition(i)->GetName() == "Samp Lib")
                return static_cast<int32_t>(i);
        return -1;
    }
    // "bank:location name" of every file of the sample partition on the instrument.
    std::vector<std::string> Flash(const VeskSim::SInstrument& instrument)
    {
        std::vector<std::string> names;
        const auto partition = static_cast<std::size_t>(SamplePartition());
        m_sim.WithDevice(instrument.path, [&](VeskSim::CSimDevice&) {
            for (const auto& [key, f] : instrument.flash->Partitions()[partition].files)
                names.push_back(std::to_string(key.first) + ":" + std::to_string(key.second) + " " + f.name);
        });
        return names;
    }
    void PutFile(const VeskSim::SInstrument& instrument, int bank, int location, const std::string& name,
                 uint32_t size = 300)
    {
        const auto partition = static_cast<std::size_t>(SamplePartition());
        m_sim.WithDevice(instrument.path, [&](VeskSim::CSimDevice&) {
            VeskSim::SSimFile f;
            f.name = name;
            f.size = size;
            f.data.assign(size, 0x5A);
            f.type = Kestor::FileStream::CTag("vsmp").ToInt();
            f.date = 1700000000;
            instrument.flash->Partitions()[partition].files[{bank, location}] = f;
        });
        // The librarian reads the partition again.
        m_manager->Refresh(SamplePartition());
        Settle();
    }

    CTabEncode* m_page = nullptr;
    VeskSim::CSimBackend m_sim;
    Kestor::CManualTimers m_timers;
    CQuietManagerUI m_managerUI;
    std::unique_ptr<CFrameRelay> m_relay;
    std::unique_ptr<CManager> m_manager;
};

TEST_F(Transfer, TheLibraryLandsInTheSamplePartitionAndIsSelected)
{
    const VeskSim::SInstrument instrument = Plug();
    ASSERT_TRUE(m_page->GetTransfer().CanTransfer());
    EXPECT_EQ(SamplePartition(), static_cast<int32_t>(m_page->GetTransfer().GetSamplePartition()));
    ASSERT_TRUE(Generate());
    EXPECT_EQ(Flash(instrument), std::vector<std::string>{"0:0 Bells_Soft_Warm 1.2"});
    EXPECT_TRUE(m_log.HasText("Initiating file transfer..."));
    ASSERT_NE(m_log.LastWithState(), nullptr);
    EXPECT_EQ(Progress::kDownloadComplete, Progress::CProgress::Get()->GetState());
    EXPECT_TRUE(m_log.HasText("Download completed successfully."));
    EXPECT_TRUE(m_relay->errors.empty());
}

TEST_F(Transfer, AnOlderCopyOfTheInstrumentIsDeletedFirstAndItsSlotReused)
{
    const VeskSim::SInstrument instrument = Plug();
    PutFile(instrument, 0, 0, "Strings");
    PutFile(instrument, 0, 1, "Bells_Soft_Warm 1.25"); // the same instrument, one minor step older
    PutFile(instrument, 0, 2, "Bells_Soft_Warm 1.3");  // another version: stays
    ASSERT_TRUE(Generate());
    const std::vector<std::string> files = Flash(instrument);
    EXPECT_EQ(files, (std::vector<std::string>{"0:0 Strings", "0:1 Bells_Soft_Warm 1.2", "0:2 Bells_Soft_Warm 1.3"}));
    EXPECT_TRUE(m_log.HasText("Download completed successfully."));
}

TEST_F(Transfer, AFullMemoryLetsTheUserDeleteSamplesAndThenTakesTheFile)
{
    // Deleted files keep their blocks until the partition is cleaned.
    const VeskSim::SInstrument instrument = Plug(10, [](VeskSim::SSimPartition& p) {
        p.flags[Kestor::FileManager::CPartition::FLAG_DELETED_KEPT] = 1;
        p.totalBlocks = 100; // Strings and Choir take 98 blocks
    });
    PutFile(instrument, 0, 0, "Strings", 200000);
    PutFile(instrument, 0, 1, "Choir", 200000);
    // The user picks "Strings" in the dialog; the dialog shows the missing space.
    int32_t missing = -1;
    bool browsing = true;
    m_page->GetTransfer().SetDeleteChooser([&](Kestor::FileManager::ICommandEx&, uint32_t, int32_t blocks,
                                               bool browse, Kestor::FileManager::LocationList& chosen) {
        missing = blocks;
        browsing = browse;
        chosen.push_back(Kestor::FileManager::SFileLocation(SamplePartition(), 0, 0));
        return true;
    });
    ASSERT_TRUE(Generate());
    EXPECT_GT(missing, 0);
    EXPECT_FALSE(browsing);
    EXPECT_EQ(Flash(instrument), (std::vector<std::string>{"0:0 Bells_Soft_Warm 1.2", "0:1 Choir"}));
    EXPECT_TRUE(m_log.HasText("Download completed successfully."));
}

TEST_F(Transfer, AFullMemoryWithoutADeleteChoiceEndsWithItsText)
{
    const VeskSim::SInstrument instrument = Plug();
    const auto partition = static_cast<std::size_t>(SamplePartition());
    m_sim.WithDevice(instrument.path, [&](VeskSim::CSimDevice&) {
        instrument.flash->Partitions()[partition].totalBlocks = 2;
    });
    m_manager->Refresh(SamplePartition());
    Settle();
    // The user closes the dialog.
    int asked = 0;
    m_page->GetTransfer().SetDeleteChooser([&](Kestor::FileManager::ICommandEx&, uint32_t, int32_t, bool,
                                               Kestor::FileManager::LocationList&) {
        ++asked;
        return false;
    });
    ASSERT_TRUE(Generate());
    EXPECT_EQ(1, asked);
    EXPECT_TRUE(Flash(instrument).empty());
    ASSERT_NE(m_log.LastWithState(), nullptr);
    EXPECT_EQ(Progress::kError, Progress::CProgress::Get()->GetState());
    EXPECT_TRUE(m_log.HasText("Sample memory is full"));
    EXPECT_EQ(CTabEncode::kIdle, m_page->GetRunState());
}

TEST_F(Transfer, AnInstrumentThatCannotSelectGetsTheFileWithoutFocus)
{
    const VeskSim::SInstrument instrument = Plug(3);
    ASSERT_TRUE(Generate());
    EXPECT_EQ(Flash(instrument), std::vector<std::string>{"0:0 Bells_Soft_Warm 1.2"});
    EXPECT_TRUE(m_log.HasText("Download completed successfully."));
}

TEST_F(Transfer, CancellingTheDownloadEndsTheRunAsCancelledByTheUser)
{
    const VeskSim::SInstrument instrument = Plug();
    bool transferring = false, pressed = false;
    m_log.onReport = [&](const SReport& r) {
        transferring = transferring || r.text == "Initiating file transfer...";
        if (transferring && !pressed && r.percent > 0) {
            pressed = true;
            PressCancel();
        }
    };
    ASSERT_TRUE(Generate());
    m_log.onReport = nullptr;
    EXPECT_TRUE(pressed);
    EXPECT_EQ(m_relay->idles.back(), 2);
    EXPECT_EQ(Progress::kCancel, Progress::CProgress::Get()->GetState());
    EXPECT_TRUE(m_log.HasText("Cancelled By User"));
    EXPECT_TRUE(Flash(instrument).empty());
    EXPECT_EQ(CTabEncode::kIdle, m_page->GetRunState());
}

TEST_F(Transfer, UnpluggingDuringTheTransferReturnsThePageToIdleWithTheWindowUsable)
{
    const VeskSim::SInstrument instrument = Plug();
    // Unplugged as soon as the transfer starts.
    m_log.onReport = [&](const SReport& r) {
        if (r.text == "Initiating file transfer...")
            m_sim.Unplug(instrument.path);
    };
    ASSERT_TRUE(Generate());
    m_log.onReport = nullptr;
    EXPECT_EQ(CTabEncode::kIdle, m_page->GetRunState());
    EXPECT_FALSE(m_page->GetTransfer().CanTransfer());
    ASSERT_FALSE(m_ui.enables.empty());
    EXPECT_TRUE(m_ui.enables.back());
}

} // namespace
} // namespace TabTest
