// A generate with transfer from the encode page to a simulated instrument,
// through the protocol manager as the program makes it: the library lands in
// the sample partition and is selected; an older copy of the instrument stays
// until the new one has arrived (or is replaced by the download itself, or
// deleted first when there is no room for both); a full memory is found
// before anything is deleted or sent; an instrument whose file transfer
// cannot select ends with "no focus"; and an instrument unplugged in any
// state of the transfer ends it with one failed report, never a half file
// reported as done, the older library intact or the partial file listed
// incomplete once it is plugged in again.
#include "instrument_fixture.h"

#include <filesystem>
#include <memory>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/filename.h>
#include <wx/stattext.h>

#include "framework/app_state_event.h"
#include "framework/progress.h"
#include "kestor/coderun/project_input.h"
#include "kestor/filemanager/local_file.h"
#include "kestor/filemanager/partition.h"
#include "kestor/filemanagerview/file_list_simple.h"
#include "panel/dlg_delete.h"
#include "project/manager/project_manager.h"
#include "project/project.h"
#include "tab/tab_encode.h"

namespace TabTest {
namespace {

namespace fs = std::filesystem;

constexpr int kFormat = 4;
// The bank the road's product gives the generated library (by its category).
constexpr int kLibraryBank = 24;
constexpr uint32_t kBlockSize = 4096;
constexpr uint32_t kPadding = 64;

// A sample partition whose deletes give their blocks back at once.
void FreeOnDelete(VeskSim::SSimPartition& p)
{
    p.freeOnDelete = true;
}

uint32_t BlocksOf(uint64_t size)
{
    return static_cast<uint32_t>((size + kPadding + kBlockSize - 1) / kBlockSize);
}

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
    // The sample partition's record of the file on the instrument (null: none).
    const VeskSim::SSimFile* OnFlash(const VeskSim::SInstrument& instrument, int bank, int location)
    {
        const VeskSim::SSimFile* found = nullptr;
        m_sim.WithDevice(instrument.path, [&](VeskSim::CSimDevice&) {
            found = instrument.flash->FindFile(static_cast<uint32_t>(SamplePartition()), bank, location);
        });
        return found;
    }
    void ClearFlash(const VeskSim::SInstrument& instrument)
    {
        m_sim.WithDevice(instrument.path, [&](VeskSim::CSimDevice&) {
            auto& p = instrument.flash->Partitions()[static_cast<size_t>(SamplePartition())];
            p.files.clear();
            p.deletedBlocks = 0;
            p.totalBlocks = 4096;
        });
    }
    // The blocks the generated library takes in the sample partition, as the librarian counts them.
    uint32_t LibraryBlocks()
    {
        Kestor::FileManager::CLocalFilePtr local = Kestor::FileManager::CLocalFile::Create(m_page->GetOutputPath());
        const Kestor::FileStream::CMetaData* meta = local->GetMetaData();
        const Kestor::FileManager::CPartition* p = m_manager->GetPartition(static_cast<uint32_t>(SamplePartition()));
        return meta && p ? p->GetBlocks(meta->GetSize()) : 0;
    }
    void SetTotalBlocks(const VeskSim::SInstrument& instrument, uint32_t blocks)
    {
        const auto partition = static_cast<size_t>(SamplePartition());
        m_sim.WithDevice(instrument.path,
                         [&](VeskSim::CSimDevice&) { instrument.flash->Partitions()[partition].totalBlocks = blocks; });
        m_manager->Refresh(SamplePartition());
        Settle();
    }

    CTabEncode* m_page = nullptr;
};

TEST_F(Transfer, TheLibraryLandsInTheSamplePartitionAndIsSelected)
{
    const VeskSim::SInstrument instrument = Plug();
    ASSERT_TRUE(m_page->GetTransfer().CanTransfer());
    EXPECT_EQ(SamplePartition(), static_cast<int32_t>(m_page->GetTransfer().GetSamplePartition()));
    ASSERT_TRUE(Generate());
    EXPECT_EQ(Flash(instrument), std::vector<std::string>{"24:0 Bells_Soft_Warm 1.2"});
    EXPECT_TRUE(m_log.HasText("Initiating file transfer..."));
    ASSERT_NE(m_log.LastWithState(), nullptr);
    EXPECT_EQ(Progress::kDownloadComplete, Progress::CProgress::Get()->GetState());
    EXPECT_TRUE(m_log.HasText("Download completed successfully."));
    EXPECT_TRUE(m_relay->errors.empty());
}

// The older copy of the instrument (one minor step older) stays on the
// instrument until the new library has arrived; then it goes, and the new
// library takes its slot when it keeps the bank. Another version stays.
TEST_F(Transfer, AnOlderCopyStaysUntilTheNewLibraryHasArrivedThenItsSlotIsReused)
{
    struct SCase {
        int olderBank;
        std::vector<std::string> after;
    };
    const SCase cases[] = {
        {kLibraryBank, {"24:0 Strings", "24:1 Bells_Soft_Warm 1.2", "24:2 Bells_Soft_Warm 1.3"}},
        // Another bank: the new library stays in its own.
        {3, {"3:2 Bells_Soft_Warm 1.3", "24:0 Strings", "24:1 Bells_Soft_Warm 1.2"}},
    };
    const VeskSim::SInstrument instrument = Plug(10, FreeOnDelete);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.olderBank);
        ClearFlash(instrument);
        PutFile(instrument, kLibraryBank, 0, "Strings");
        PutFile(instrument, c.olderBank, 1, "Bells_Soft_Warm 1.25");
        PutFile(instrument, c.olderBank, 2, "Bells_Soft_Warm 1.3");
        ASSERT_TRUE(Generate());
        EXPECT_EQ(Flash(instrument), c.after);
        EXPECT_TRUE(m_log.HasText("Download completed successfully."));
    }
}

// A copy of the same name in the same bank is replaced in its slot by the
// download itself, in one command; without room for both, an older copy is
// deleted before the new library is sent.
TEST_F(Transfer, ASameNamedCopyIsReplacedInItsSlotAndWithoutRoomTheOlderGoesFirst)
{
    const VeskSim::SInstrument instrument = Plug(10, FreeOnDelete);
    PutFile(instrument, kLibraryBank, 5, "Bells_Soft_Warm 1.2", 500);
    ASSERT_TRUE(Generate());
    EXPECT_EQ(Flash(instrument), std::vector<std::string>{"24:5 Bells_Soft_Warm 1.2"});
    ASSERT_NE(OnFlash(instrument, kLibraryBank, 5), nullptr);
    EXPECT_GT(OnFlash(instrument, kLibraryBank, 5)->data.size(), 500u);
    EXPECT_TRUE(OnFlash(instrument, kLibraryBank, 5)->complete);
    EXPECT_EQ(m_page->GetTransfer().GetOlderCopy().partition, -1);

    // An older version and one block short of room for both.
    ClearFlash(instrument);
    PutFile(instrument, kLibraryBank, 3, "Bells_Soft_Warm 1.25", 1000);
    SetTotalBlocks(instrument, BlocksOf(1000) + LibraryBlocks() - 1);
    ASSERT_TRUE(Generate());
    EXPECT_EQ(Flash(instrument), std::vector<std::string>{"24:3 Bells_Soft_Warm 1.2"});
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
    EXPECT_EQ(Flash(instrument), (std::vector<std::string>{"0:1 Choir", "24:0 Bells_Soft_Warm 1.2"}));
    EXPECT_TRUE(m_log.HasText("Download completed successfully."));
}

TEST_F(Transfer, AFullMemoryWithoutADeleteChoiceEndsWithItsText)
{
    const VeskSim::SInstrument instrument = Plug();
    SetTotalBlocks(instrument, 2);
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
    EXPECT_EQ(Flash(instrument), std::vector<std::string>{"24:0 Bells_Soft_Warm 1.2"});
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

TEST_F(Transfer, UnpluggingDuringTheTransferEndsItWithOneClearMessageAndTheWindowUsable)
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
    // The transfer's own words end the run, and nothing claims success.
    EXPECT_EQ(Progress::kError, Progress::CProgress::Get()->GetState());
    EXPECT_FALSE(m_log.HasText("Download completed successfully."));
    std::vector<std::string> failures;
    for (const SReport& r : m_log.reports)
        if (r.state == CTabEncode::kStateError)
            failures.push_back(r.text);
    EXPECT_EQ(failures, std::vector<std::string>{"Download failed: Instrument disconnected"});
}

// The memory-full and browse dialogs through the shell's user interface,
// answered by the test as a user would: rows chosen, Delete pressed.
class DeleteDialog : public Transfer {
protected:
    // Chooses the rows in the dialog and presses Delete (OK) or closes it.
    void Answer(std::initializer_list<long> rows, bool deleting)
    {
        m_ui.onModal = [this, rows = std::vector<long>(rows), deleting](wxDialog& dialog) {
            auto& del = dynamic_cast<CDlgDelete&>(dialog);
            titles.push_back(del.GetTitle().ToStdString());
            liftedWhileShown = !m_ui.enables.empty() && m_ui.enables.back();
            if (del.GetRequiredText())
                required.push_back(del.GetRequiredText()->GetLabel().ToStdString());
            auto* list = del.GetList();
            for (long row : rows)
                list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
            del.Update();
            deleteEnabled = del.GetDeleteButton()->IsEnabled();
            return deleting && deleteEnabled ? wxID_OK : wxID_CANCEL;
        };
    }
    std::vector<std::string> titles;
    std::vector<std::string> required;
    bool liftedWhileShown = false;
    bool deleteEnabled = false;
};

TEST_F(DeleteDialog, TheMemoryFullDialogDeletesTheChosenSamplesAndTheLibraryFollows)
{
    const VeskSim::SInstrument instrument = Plug(10, [](VeskSim::SSimPartition& p) {
        p.freeOnDelete = true;
        p.totalBlocks = 100;
    });
    PutFile(instrument, 0, 0, "Strings", 200000);
    PutFile(instrument, 0, 1, "Choir", 200000);
    Answer({0}, true);
    ASSERT_TRUE(Generate());
    EXPECT_EQ(titles, std::vector<std::string>{"Sample Memory Full"});
    ASSERT_EQ(required.size(), 1u);
    EXPECT_FALSE(required[0].empty());
    EXPECT_TRUE(liftedWhileShown);
    EXPECT_TRUE(deleteEnabled);
    EXPECT_EQ(Flash(instrument), (std::vector<std::string>{"0:1 Choir", "24:0 Bells_Soft_Warm 1.2"}));
    EXPECT_TRUE(m_log.HasText("Download completed successfully."));
    // The lock is set again once the dialog has gone, and lifted at the end.
    ASSERT_FALSE(m_ui.enables.empty());
    EXPECT_TRUE(m_ui.enables.back());
}

TEST_F(DeleteDialog, ClosingTheMemoryFullDialogLeavesTheOlderCopyOnTheInstrument)
{
    const VeskSim::SInstrument instrument = Plug(10, FreeOnDelete);
    PutFile(instrument, kLibraryBank, 0, "Bells_Soft_Warm 1.25", 300);
    PutFile(instrument, kLibraryBank, 1, "Strings", 300);
    // Even with the older copy freed the library lacks a block.
    ASSERT_TRUE(Generate(false));
    SetTotalBlocks(instrument, 2 + LibraryBlocks() - 2);
    Answer({}, false);
    ASSERT_TRUE(Generate());
    EXPECT_EQ(titles, std::vector<std::string>{"Sample Memory Full"});
    EXPECT_EQ(Flash(instrument), (std::vector<std::string>{"24:0 Bells_Soft_Warm 1.25", "24:1 Strings"}));
    EXPECT_TRUE(m_log.HasText("Sample memory is full"));
    EXPECT_EQ(Progress::kError, Progress::CProgress::Get()->GetState());
}

TEST_F(DeleteDialog, BrowseSamplesDeletesWhatTheUserChoseAndCancelDeletesNothing)
{
    const VeskSim::SInstrument instrument = Plug();
    PutFile(instrument, 0, 0, "Strings");
    PutFile(instrument, 0, 1, "Choir");
    Answer({1}, true);
    EXPECT_EQ(m_page->BrowseAndDelete(), CGeneratedFileTransfer::kQueued);
    Settle();
    EXPECT_EQ(titles, std::vector<std::string>{"Browse Samples"});
    EXPECT_TRUE(required.empty());
    EXPECT_EQ(Flash(instrument), std::vector<std::string>{"0:0 Strings"});
    EXPECT_EQ(m_page->GetTransfer().GetState(), CGeneratedFileTransfer::kIdle);

    Answer({0}, false);
    EXPECT_EQ(m_page->BrowseAndDelete(), CGeneratedFileTransfer::kDeclined);
    Settle();
    EXPECT_EQ(Flash(instrument), std::vector<std::string>{"0:0 Strings"});
    // A shell without windows cancels the dialog.
    m_ui.onModal = nullptr;
    EXPECT_EQ(m_page->BrowseAndDelete(), CGeneratedFileTransfer::kDeclined);
}

// The transfer's state machine on its own, over the real protocol manager
// and the simulated instrument, with every report it makes noted.
class CNotedReports : public IDownloader {
public:
    void OnDownloadDone(int kind, const wxString& text) override
    {
        done.emplace_back(kind, text.ToStdString());
    }
    void OnDownloadCancelled() override { ++cancelled; }
    std::vector<std::pair<int, std::string>> done;
    int cancelled = 0;
};

class TransferStates : public Transfer {
protected:
    void SetUp() override
    {
        Transfer::SetUp();
        m_instrument = Plug(10, FreeOnDelete);
        ASSERT_TRUE(Generate(false));
        m_library = m_page->GetOutputPath();
        m_blocks = LibraryBlocks();
        m_transfer = std::make_unique<CGeneratedFileTransfer>(m_reports);
        m_transfer->SetFileManager(m_manager.get());
        m_relay->onIdle = [this](int result) { m_transfer->OnCommandResult(result); };
        m_relay->onDisconnected = [this] {
            m_transfer->Detach();
            wxTheApp->CallAfter([this] { m_transfer->FinishDetached(); });
        };
    }
    void TearDown() override
    {
        m_relay->onIdle = nullptr;
        m_relay->onDisconnected = nullptr;
        Transfer::TearDown();
    }
    // The instrument runs until the transfer is in the state; from then on
    // the n-th frame the computer writes pulls the cable (that frame never
    // arrives; the first frame of the state's queue is written as the state
    // is entered). 0: the cable goes at once, that first frame with it. The frames the instrument received from then on, as
    // "family:code".
    std::vector<std::string> RunPullingIn(int state, int nthWrite)
    {
        bool armed = false;
        size_t armedAt = 0;
        Settle([&] {
            if (armed || m_transfer->GetState() != state)
                return;
            armed = true;
            armedAt = m_sim.GetReceived(m_instrument.path).size();
            if (nthWrite == 0)
                m_sim.Unplug(m_instrument.path);
            else
                m_sim.WithDevice(m_instrument.path,
                                 [&](VeskSim::CSimDevice& device) { device.Faults().unplugOnFrame = nthWrite; });
        });
        EXPECT_TRUE(armed) << "the transfer never reached state " << state;
        std::vector<std::string> frames;
        const std::vector<VeskSim::SFrame> received = m_sim.GetReceived(m_instrument.path);
        for (size_t i = armedAt; armed && i < received.size(); ++i)
            frames.push_back(std::to_string(received[i].protocol) + ":" + std::to_string(received[i].code));
        return frames;
    }
    void PlugAgain()
    {
        m_sim.WithDevice(m_instrument.path, [](VeskSim::CSimDevice& device) { device.Faults().unplugOnFrame = -1; });
        m_sim.Plug(m_instrument.path);
        Settle();
        ASSERT_TRUE(m_manager->IsConnected());
        m_transfer->SetFileManager(m_manager.get());
        m_manager->Refresh(SamplePartition());
        Settle();
    }
    // The status the librarian lists for the file of that name (-1: not listed).
    int32_t ListedStatus(const std::string& name)
    {
        const Kestor::FileManager::CPartition* p = m_manager->GetPartition(static_cast<uint32_t>(SamplePartition()));
        Kestor::FileManager::CFile* file = nullptr;
        if (!p || p->FindFileByName(wxString::FromUTF8(name), file, true) != 0 || !file)
            return -1;
        return file->GetStatus();
    }

    VeskSim::SInstrument m_instrument;
    wxString m_library;
    uint32_t m_blocks = 0;
    CNotedReports m_reports;
    std::unique_ptr<CGeneratedFileTransfer> m_transfer;
};

TEST_F(TransferStates, ACablePulledInAnyStateEndsInOneFailedReportAndNoHalfFileIsDone)
{
    const std::string older = "Bells_Soft_Warm 1.25";
    const std::string library = "Bells_Soft_Warm 1.2";
    enum ESetup { kRoomForBoth, kNoRoomForBoth, kSameName, kOtherBank };
    struct SCase {
        const char* what;
        ESetup setup;
        int state;
        // The frame of the state's queue at which the cable goes, counted
        // after the display's begin (on its way when the state is entered):
        // the partition's begin, the display's text (not before a move or a
        // focus), then the delete, create and write, focus or move request.
        int nthWrite;
        const char* report;
        bool olderIntact;    // the older copy is on the instrument as it was
        bool libraryPartial; // the library is listed, incomplete
        bool libraryWhole;   // the library is listed, complete
    };
    const SCase cases[] = {
        {"the delete before the download", kNoRoomForBoth, 1, 3, "Delete failed: Instrument disconnected", true,
         false, false},
        {"the download, at its create", kRoomForBoth, 2, 3, "Download failed: Instrument disconnected", true, false,
         false},
        {"the download, at its first block", kRoomForBoth, 2, 4, "Download failed: Instrument disconnected", true,
         true, false},
        // The half-written library holds the blocks the older copy gave up.
        {"the download after the delete, at its first block", kNoRoomForBoth, 2, 4,
         "Download failed: Instrument disconnected", false, true, false},
        {"the replacing download, at its first block", kSameName, 2, 6, "Download failed: Instrument disconnected",
         false, true, false},
        {"the selection", kRoomForBoth, 3, 2, "Select failed: Instrument disconnected", false, false, true},
        {"the delete of the older copy", kRoomForBoth, 5, 3, "Delete failed: Instrument disconnected", true, false,
         true},
        {"the move into the older slot", kRoomForBoth, 6, 2, "Download failed: Instrument disconnected", false,
         false, true},
        {"the reading back of the library", kRoomForBoth, 7, 0, "Select failed: Instrument disconnected", false,
         false, true},
        {"the delete of the older copy in another bank", kOtherBank, 5, 3,
         "Delete failed: Instrument disconnected", true, false, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        m_reports.done.clear();
        // The partition as the case needs it.
        ClearFlash(m_instrument);
        const int olderBank = c.setup == kOtherBank ? 3 : kLibraryBank;
        const std::string olderName = c.setup == kSameName ? library : older;
        PutFile(m_instrument, olderBank, 1, olderName, 1000);
        if (c.setup == kNoRoomForBoth)
            SetTotalBlocks(m_instrument, BlocksOf(1000) + m_blocks - 1);
        const VeskSim::SSimFile before = *OnFlash(m_instrument, olderBank, 1);

        ASSERT_EQ(m_transfer->Download(m_library), CGeneratedFileTransfer::kQueued);
        const std::vector<std::string> frames = RunPullingIn(c.state, c.nthWrite);
        // The cable went at the frame of the case: the ones before it arrived, it did not.
        EXPECT_EQ(frames.size(), static_cast<size_t>(c.nthWrite)) << ::testing::PrintToString(frames);
        ASSERT_EQ(m_reports.done.size(), 1u);
        EXPECT_EQ(m_reports.done[0], std::make_pair(2, std::string(c.report)));
        EXPECT_EQ(m_transfer->GetState(), CGeneratedFileTransfer::kIdle);

        PlugAgain();
        EXPECT_EQ(m_reports.done.size(), 1u); // nothing more is reported
        const VeskSim::SSimFile* now = OnFlash(m_instrument, olderBank, 1);
        const bool olderIntact = now && now->name == before.name && now->data == before.data && now->complete;
        EXPECT_EQ(olderIntact, c.olderIntact);
        const int32_t status = ListedStatus(library);
        EXPECT_EQ(status > 0, c.libraryPartial) << "status " << status;
        EXPECT_EQ(status == 0, c.libraryWhole) << "status " << status;

        // A new press completes it.
        m_reports.done.clear();
        ASSERT_EQ(m_transfer->Download(m_library), CGeneratedFileTransfer::kQueued);
        Settle();
        ASSERT_EQ(m_reports.done.size(), 1u);
        EXPECT_EQ(m_reports.done[0], std::make_pair(0, std::string("Success")));
        EXPECT_EQ(ListedStatus(library), 0);
    }
}

// The instrument goes while the memory-full dialog is open: the dialog's
// answer deletes nothing, and the transfer ends with one report.
TEST_F(TransferStates, ACablePulledWhileTheMemoryFullDialogIsOpenDeletesNothing)
{
    PutFile(m_instrument, 0, 0, "Strings", 300);
    SetTotalBlocks(m_instrument, 2);
    m_transfer->SetDeleteChooser([&](Kestor::FileManager::ICommandEx&, uint32_t, int32_t, bool,
                                     Kestor::FileManager::LocationList& chosen) {
        m_sim.Unplug(m_instrument.path);
        Settle();
        chosen.push_back(Kestor::FileManager::SFileLocation(SamplePartition(), 0, 0));
        return true;
    });
    EXPECT_EQ(m_transfer->Download(m_library), CGeneratedFileTransfer::kFailed);
    Settle();
    ASSERT_EQ(m_reports.done.size(), 1u);
    EXPECT_EQ(m_reports.done[0], std::make_pair(2, std::string("Download failed: Instrument disconnected")));
    PlugAgain();
    ASSERT_NE(OnFlash(m_instrument, 0, 0), nullptr);
    EXPECT_EQ(OnFlash(m_instrument, 0, 0)->name, "Strings");
}

// The full partition is found before the older copy is deleted or anything
// is sent: the dialog asks for what is missing with the older copy counted
// as freed, and closing it leaves the instrument as it was.
TEST_F(TransferStates, AFullPartitionIsFoundBeforeTheOlderCopyIsDeleted)
{
    PutFile(m_instrument, kLibraryBank, 0, "Bells_Soft_Warm 1.25", 1000);
    const uint32_t olderBlocks = BlocksOf(1000);
    SetTotalBlocks(m_instrument, olderBlocks + m_blocks - 3);
    int32_t missing = -1;
    m_transfer->SetDeleteChooser([&](Kestor::FileManager::ICommandEx&, uint32_t, int32_t blocks, bool,
                                     Kestor::FileManager::LocationList&) {
        missing = blocks;
        return false;
    });
    const size_t framesBefore = m_sim.GetReceived(m_instrument.path).size();
    EXPECT_EQ(m_transfer->Download(m_library), CGeneratedFileTransfer::kDeclined);
    Settle();
    EXPECT_EQ(missing, 3 - static_cast<int32_t>(olderBlocks));
    ASSERT_EQ(m_reports.done.size(), 1u);
    EXPECT_EQ(m_reports.done[0], std::make_pair(2, std::string("Sample memory is full")));
    // Nothing was asked of the instrument.
    EXPECT_EQ(m_sim.GetReceived(m_instrument.path).size(), framesBefore);
    EXPECT_EQ(Flash(m_instrument), std::vector<std::string>{"24:0 Bells_Soft_Warm 1.25"});

    // Without a protocol manager nothing starts, and the owner is told.
    m_transfer->SetFileManager(nullptr);
    m_reports.done.clear();
    EXPECT_EQ(m_transfer->Download(m_library), CGeneratedFileTransfer::kFailed);
    EXPECT_EQ(m_transfer->BrowseAndDelete(), CGeneratedFileTransfer::kFailed);
    EXPECT_EQ(m_reports.done, (std::vector<std::pair<int, std::string>>{
                                  {2, "Download failed: Instrument is not connected"},
                                  {2, "Browse failed: Instrument is not connected"}}));
}

} // namespace
} // namespace TabTest
