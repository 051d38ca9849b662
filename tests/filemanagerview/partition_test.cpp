// The partition control over the simulated instrument: the usage line and
// widget from the partition's real state, the file-counting form, the
// restricting proxy, format and clean, the cancel button and result texts,
// and the second presentation.
#include "lib_fixture.h"

#include "kestor/filemanager/partition.h"

#include <wx/stattext.h>

#include <cmath>

namespace LibTest {

namespace {

class PartitionControl : public CLibrarianTest {};

// A partition information record of blocks of that size and counters.
Kestor::FileManager::SPartitionInfo Info(std::uint32_t blockSize, std::uint32_t free, std::uint32_t used,
                                         std::uint32_t deleted, std::uint32_t slotsPerBank = 0)
{
    Kestor::FileManager::SPartitionInfo info;
    info.name = "Program";
    info.blockSize = blockSize;
    info.usage.freeBlocks = free;
    info.usage.usedBlocks = used;
    info.usage.deletedBlocks = deleted;
    info.bankCount = 2;
    info.banks[0].SetSize(static_cast<std::int32_t>(slotsPerBank));
    info.banks[1].SetSize(static_cast<std::int32_t>(slotsPerBank));
    return info;
}

} // namespace

TEST_F(PartitionControl, UsageFollowsThePartitionsRealState)
{
    // The partition keeps the space of deleted files until it is cleaned.
    Start(Content(), [](VeskSim::CFlashFamily& flash) {
        for (auto& p : flash.Partitions())
            if (p.name == "Samp Lib") {
                VeskSim::SetFlagByte(p, 10, true);
                p.freeOnDelete = false;
            }
    });
    auto expectShares = [&] {
        const VeskSim::SSimPartition p = SimPartition();
        const double F = p.FreeBlocks(), U = p.UsedBlocks(), D = p.deletedBlocks;
        const double total = F + U + D;
        const CUsageBase* widget = control->GetUsageWidget();
        EXPECT_NEAR(widget->GetFreeShare(), F * 100 / total, 1e-3);
        EXPECT_NEAR(widget->GetUsedShare(), U * 100 / total, 1e-3);
        EXPECT_NEAR(widget->GetDeletedShare(), D * 100 / total, 1e-3);
        const double mb = p.blockSize / 1048576.0;
        EXPECT_EQ(control->GetUsageText()->GetLabel(),
                  wxString::Format("%.1f MB used, %.1f MB free", U * mb, (F + D) * mb));
        EXPECT_EQ(control->GetUsageWidget()->GetToolTipText(),
                  wxString::Format("%.1f MB used, %.1f MB free (of which %.1f MB deleted)", U * mb, (F + D) * mb,
                                   D * mb));
        EXPECT_EQ(control->GetFlag(), D > 0);
    };
    EXPECT_GT(control->GetUsageWidget()->GetUsedShare(), 0.0);
    expectShares();
    EXPECT_FALSE(control->GetFlag());

    // Deleting a file moves its blocks to the deleted share.
    SelectNames({"Sample 2"});
    script.Answer(wxID_YES);
    View().Delete();
    Settle();
    Pump();
    EXPECT_GT(control->GetUsageWidget()->GetDeletedShare(), 0.0);
    expectShares();
    EXPECT_TRUE(control->GetFlag());

    // Cleaning gives the deleted space back.
    ASSERT_TRUE(control->Erase());
    SettleErase();

    expectShares();
    EXPECT_FALSE(control->GetFlag());
}

TEST_F(PartitionControl, UsageTextsAndShares)
{
    Start();
    Kestor::FileManager::CFileMap none;
    // 2.5 MB used, 1.0 MB deleted, 4.5 MB free in blocks of 512 KiB.
    control->OnPartitionUpdate(samples, 0, Info(524288, 9, 5, 2), none, "", false);
    EXPECT_EQ(control->GetUsageText()->GetLabel(), "2.5 MB used, 5.5 MB free");
    EXPECT_EQ(control->GetUsageWidget()->GetToolTipText(), "2.5 MB used, 5.5 MB free (of which 1.0 MB deleted)");
    EXPECT_TRUE(control->GetFlag());
    EXPECT_NEAR(control->GetUsageWidget()->GetUsedShare(), 2.5 * 100 / 8, 1e-4);
    // One byte short of a megabyte is shown in KB; a whole one in MB.
    control->OnPartitionUpdate(samples, 0, Info(1, 1048575, 0, 0), none, "", false);
    EXPECT_EQ(control->GetUsageText()->GetLabel(), "0.0 KB used, 1024.0 KB free");
    control->OnPartitionUpdate(samples, 0, Info(1, 1048576, 0, 0), none, "", false);
    EXPECT_EQ(control->GetUsageText()->GetLabel(), "0.0 MB used, 1.0 MB free");
    // A failed report clears the line rather than keeping stale values.
    control->OnPartitionUpdate(samples, 1, Info(1, 1048576, 0, 0), none, "", false);
    EXPECT_EQ(control->GetUsageText()->GetLabel(), "-- MB used, -- MB free");
    EXPECT_EQ(control->GetUsageWidget()->GetUsedShare(), 0.0);
    EXPECT_FALSE(control->GetFlag());

    // A partition that counts files against its slots: 3 files in 128 slots.
    Kestor::FileManager::CFileMap three;
    for (int i = 0; i < 3; ++i)
        three.Add(new Kestor::FileManager::CFile(SFileLocation(samples, 0, i)));
    control->OnPartitionUpdate(samples, 0, Info(0, 0, 0, 0, 64), three, "", false);
    EXPECT_TRUE(control->CountsFiles());
    EXPECT_EQ(control->GetUsageText()->GetLabel(), "3 / 128 used");
    EXPECT_EQ(control->GetUsageWidget()->GetFreeShare(), 98.0);
    EXPECT_EQ(control->GetUsageWidget()->GetUsedShare(), 2.0);
    three.DeleteAll();

    // The long form of the other layout.
    CPartitionCtrl* wide = MakeControl(samples, false);
    EXPECT_EQ(wide->CountText(3, 128), "Partition partition: 3/128 used.");
    EXPECT_EQ(wide->CountText(0, 0), "Partition: --/-- used.");
    EXPECT_EQ(wide->SizeText(0, 0, 0, "MB", false), "Partition: -- MB used, -- MB available.");
    wide->Detach();
}

TEST_F(PartitionControl, CancelButtonAndResultTextsOfAFileCountingPartition)
{
    Start();
    Kestor::FileManager::CFileMap none;
    Kestor::FileManager::SCommandResult result;
    result.kind = Kestor::FileManager::CMD_DOWNLOAD;
    result.location = SFileLocation(samples, 0, 0);
    // File-counting: the first start enables cancelling, the second disables it;
    // the success texts wait for the ready message and only the last shows.
    control->OnPartitionUpdate(samples, 0, Info(0, 0, 0, 0, 64), none, "", false);
    sink.Clear();
    control->OnProgress(samples, Kestor::FileManager::CMD_DOWNLOAD, "Downloading A...");
    result.text = "Download completed successfully.";
    control->OnCommandCompleted(result);
    control->OnProgress(samples, Kestor::FileManager::CMD_DOWNLOAD, "Downloading B...");
    result.text = "Download of B completed successfully.";
    control->OnCommandCompleted(result);
    EXPECT_EQ(sink.cancels, (std::vector<bool>{true, false}));
    EXPECT_EQ(sink.texts, (std::vector<std::string>{"Downloading A...", "Downloading B..."}));
    control->OnMessage(samples, Kestor::FileManager::MSG_READY, "Ready");
    EXPECT_EQ(sink.Last(), "Download of B completed successfully.");

    // Counted in blocks: each text at once, cancelling off after each result.
    control->OnPartitionUpdate(samples, 0, Info(4096, 10, 10, 0), none, "", false);
    sink.Clear();
    control->OnProgress(samples, Kestor::FileManager::CMD_DOWNLOAD, "Downloading A...");
    result.text = "A done.";
    control->OnCommandCompleted(result);
    control->OnProgress(samples, Kestor::FileManager::CMD_DOWNLOAD, "Downloading B...");
    EXPECT_EQ(sink.cancels, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(sink.texts, (std::vector<std::string>{"Downloading A...", "A done.", "Downloading B..."}));
}

TEST_F(PartitionControl, TheProxyRefusesWhatPanelsMayNotDo)
{
    Start();
    ClearTranscript(instrument.path);
    Kestor::FileManager::ICommand& proxy = *control;
    Kestor::FileManager::CLocalFileCollection files;
    files.AddFile(WriteSample("Proxy", 3000));
    PmTest::CViewLog other;
    EXPECT_EQ(proxy.Attach(samples, &other), 0u);
    EXPECT_EQ(proxy.Download(Kestor::FileManager::SDownloadTarget(SFileLocation(samples)), files, 0), 18u);
    EXPECT_EQ(proxy.Convert({SFileLocation(samples, 0, 0)}), 4u);
    EXPECT_EQ(proxy.SetDependency(SFileLocation(samples, 0, 0), {}), 4u);
    Settle();
    EXPECT_TRUE(other.lines.empty()); // attached nowhere
    EXPECT_EQ(Requests(10), 0u);      // nothing created
    // An upload always lets the user choose the folder.
    ui.folder = wxString(scratch.Path().string());
    EXPECT_EQ(proxy.Upload({SFileLocation(samples, 0, 0)}, 1, "/nonexistent/elsewhere"), 0u);
    EXPECT_EQ(ui.folderQuestions, 1);
    Settle();
}

TEST_F(PartitionControl, FormatAsksAndCleanDoesNot)
{
    Start();
    sink.Clear();
    script.Answer(wxID_NO);
    EXPECT_FALSE(control->Format());
    EXPECT_EQ(script.titles.back(), "Format");
    EXPECT_EQ(script.messages.back(),
              "Are you sure you want to format the Samp Lib partition? All files will be lost.");
    EXPECT_EQ(sink.Last(), "Format cancelled.");
    EXPECT_EQ(Flash().size(), 5u);

    script.Answer(wxID_YES);
    ClearTranscript(instrument.path);
    EXPECT_TRUE(control->Format());
    SettleErase();

    EXPECT_TRUE(Flash().empty());
    EXPECT_TRUE(Rows().empty());
}

TEST_F(PartitionControl, TheSecondPresentationBecomesActiveWhenItsRowIsSelected)
{
    SViewSettings settings;
    Start();
    settings = View(0).GetViewSettings();
    settings.secondViewUpdates = true;
    control->SetViewSettings(settings);
    control->ShowSecondView(true);
    Reread();
    ASSERT_EQ(Rows(1).size(), 5u);
    SelectNames({"Sample 1"}, 0);
    EXPECT_EQ(control->GetActiveView(), &View(0));
    SelectNames({"Sample 3"}, 1);
    Pump();
    EXPECT_EQ(control->GetActiveView(), &View(1));
    EXPECT_TRUE(List(0).GetSelectedRows().empty());
    ASSERT_EQ(control->GetSelection().size(), 1u);
    EXPECT_EQ(control->GetSelection()[0].location, 2);
    // With the second presentation hidden, a ready message drops its pending selection.
    control->ShowSecondView(false);
    Kestor::FileManager::SCommandResult moved;
    moved.kind = Kestor::FileManager::CMD_MOVE;
    moved.location = SFileLocation(samples, 0, 6);
    View(1).OnCommandCompleted(moved);
    ASSERT_TRUE(View(1).HasPendingSelection());
    control->OnMessage(samples, Kestor::FileManager::MSG_READY, "Ready");
    EXPECT_FALSE(View(1).HasPendingSelection());
}

} // namespace LibTest
