// The instrument goes while the views work: unplugged in the middle of a
// download, while a question or the rename dialog is open, and a partition
// whose listing fails. The panels empty themselves, disable, and reach
// nothing that went with the instrument (the sanitizers watch).
#include "lib_fixture.h"

#include "kestor/filemanagerview/dlg_rename.h"

#include <wx/textctrl.h>

namespace LibTest {

namespace {

class Unplugged : public CLibrarianTest {
protected:
    void ExpectEmptied()
    {
        EXPECT_TRUE(Rows().empty());
        EXPECT_FALSE(View().IsEnabled());
        EXPECT_EQ(control->GetUsageText()->GetLabel(), "-- MB used, -- MB free");
        EXPECT_EQ(control->GetUsageWidget()->GetUsedShare(), 0.0);
        EXPECT_EQ(control->GetUsageWidget()->GetToolTipText(), "No synth connected");
        EXPECT_FALSE(control->GetFlag());
    }
};

} // namespace

TEST_F(Unplugged, WhileADownloadRuns)
{
    Start();
    wxArrayString chosen;
    chosen.Add(WriteSample("Long Choir", 200000));
    script.files.push_back(chosen);
    // The instrument goes a few frames into the transfer.
    OnDevice(instrument.path, [](VeskSim::CSimDevice& d) { d.Faults().unplugOnFrame = 12; });
    View().DownloadFiles();
    Settle();
    Pump();
    EXPECT_TRUE(sink.HasText("Downloading Long Choir...")); // it had begun
    ExpectEmptied();
    EXPECT_FALSE(manager->IsConnected());
    // Commands on the empty panel and its copy-less lookup reach nothing.
    View().SelectAll();
    View().Delete();
    View().RenameSelection();
    View().Upload();
    EXPECT_TRUE(script.titles.empty());
    CItem item(Kestor::FileManager::CFile(SFileLocation(samples, 0, 0)), nullptr, &List());
    std::int32_t count = -1;
    EXPECT_EQ(View().GetUsageInfo(item, count), "");
    EXPECT_EQ(count, 0);
}

TEST_F(Unplugged, WhileTheDeleteQuestionIsOpen)
{
    Start();
    SelectNames({"Sample 2"});
    script.steps.push_back([this](wxDialog&) {
        Unplug(instrument.path);
        Pump();
        return static_cast<int>(wxID_YES);
    });
    sink.Clear();
    View().Delete();
    EXPECT_EQ(sink.Last().rfind("Delete failed: ", 0), 0u) << sink.Last();
    ExpectEmptied();
}

TEST_F(Unplugged, WhileTheRenameDialogIsOpen)
{
    Start();
    SelectNames({"Sample 2", "Sample 3"});
    script.steps.push_back([this](wxDialog& dialog) {
        auto& rename = dynamic_cast<CDlgRename&>(dialog);
        rename.GetNameField()->SetValue("Gone");
        Unplug(instrument.path);
        Pump();
        // The dialog's own check still works on its private copy of the partition.
        rename.GetNameField()->SetValue("Sample 1");
        EXPECT_FALSE(rename.IsOkEnabled());
        rename.GetNameField()->SetValue("Gone");
        return static_cast<int>(wxID_OK);
    });
    View().RenameSelection();
    // The second file went with the instrument: the batch is cancelled.
    EXPECT_EQ(script.titles.size(), 1u);
    EXPECT_EQ(sink.Last(), "Rename cancelled.");
    ExpectEmptied();
}

TEST_F(Unplugged, APartitionWhoseListingFailsShowsNoFiles)
{
    Start();
    ASSERT_EQ(Rows().size(), 5u);
    OnDevice(instrument.path, [this](VeskSim::CSimDevice&) { instrument.flash->Faults().failIterateAfter = 0; });
    ASSERT_EQ(control->Refresh(samples), 0u);
    Settle();
    Pump();
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(control->GetUsageText()->GetLabel(), "-- MB used, -- MB free");
    // The instrument lists again: so does the panel.
    OnDevice(instrument.path, [this](VeskSim::CSimDevice&) { instrument.flash->Faults().failIterateAfter = -1; });
    Reread();
    EXPECT_EQ(Rows().size(), 5u);
}

} // namespace LibTest
