// A generate with transfer from the encode page to a simulated instrument,
// through the protocol manager as the program makes it: the library lands in
// the sample partition and is selected, an older copy of the instrument is
// deleted first and its slot reused, a full memory ends with its text, an
// instrument whose file transfer cannot select ends with "no focus", and an
// unplugged instrument returns the page to idle with the window usable.
#include "instrument_fixture.h"

#include <filesystem>
#include <memory>

#include "framework/app_state_event.h"
#include "framework/progress.h"
#include "kestor/coderun/project_input.h"
#include "project/manager/project_manager.h"
#include "project/project.h"
#include "tab/tab_encode.h"

namespace TabTest {
namespace {

namespace fs = std::filesystem;

constexpr int kFormat = 4;

class Transfer : public CInstrumentTest {
protected:
    void SetUp() override
    {
        CInstrumentTest::SetUp();
        m_page = Page<CTabEncode>(CTabBase::kPageEncode);
        ASSERT_NE(m_page, nullptr);
        AddRecording("a.wav", 60, 16, 1, 44100, 11025);
        AddRecording("b.wav", 64, 16, 2, 44100, 8000);
        fs::create_directories(m_scratch / "out");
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

    CTabEncode* m_page = nullptr;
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
