// The sample-memory-full dialog over the sample partition of a simulated
// instrument: the space of the selection in the partition's blocks, the
// texts and the Delete button in full and in browse mode, the selection
// handed to the caller, and Cancel, Escape and the close box.
#include "frame_fixture.h"

#include <filesystem>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "kestor/filemanager/partition.h"
#include "kestor/filemanagerview/file_list_simple.h"
#include "kestor/filestream/type_tag.h"
#include "kestor/product/partition.h"
#include "kestor/product/product_base.h"
#include "kestor/product/product_registry.h"
#include "kestor/protocolmanager/manager.h"
#include "main_frame.h"
#include "x11_capture.h"
#include "panel/dlg_delete.h"

namespace FrameTest {

namespace {

// Connects a simulated instrument with known samples, so the tests can count in blocks. Rows 0 to
// 3 of the dialog's list are the samples of 2, 2, 1 and 3 blocks.
class MemoryFull : public CFrameTest {
protected:
    void SetUp() override
    {
        CFrameTest::SetUp();
        // Four samples in the sample partition: 2, 2, 1 and 3 blocks.
        Plug({}, [this](VeskSim::SInstrument& instrument) {
            auto& partitions = instrument.flash->Partitions();
            // The partition is looked up by name, so the tests do not depend on its position; -1
            // remains when none has that name.
            for (size_t p = 0; p < partitions.size(); ++p)
                if (wxString::FromUTF8(partitions[p].name) == "Samp Lib")
                    samples = static_cast<std::int32_t>(p);
            ASSERT_GE(samples, 0);
            blockSize = partitions[static_cast<size_t>(samples)].blockSize;
            padding = partitions[static_cast<size_t>(samples)].padding;
            const struct {
                const char* name;
                std::uint32_t blocks;
            } files[] = {{"Piano A", 2}, {"Piano B", 2}, {"Bell", 1}, {"Strings", 3}};
            int location = 0;
            for (const auto& f : files) {
                VeskSim::SSimFile file;
                file.name = f.name;
                // The largest size that still fits the given number of blocks once the padding is
                // added: for 2 blocks, 2 * blockSize - padding. One byte more would take a third
                // block.
                file.size = f.blocks * blockSize - padding;
                file.data.assign(file.size, 0x5A);
                file.type = Kestor::FileStream::CTag("SAMP").ToInt();
                file.date = 1700000000;
                // Locations run from 0 in the order of the table, so "Bell" is at location 2, as
                // the check of the selection expects.
                partitions[static_cast<size_t>(samples)].files[{0, location++}] = file;
            }
        });
        manager = Frame().GetProtocolManager();
        ASSERT_TRUE(manager && manager->IsConnected());
        // The listener is attached before the refresh, and Settle() lets the transfer finish; the
        // count below makes sure all four samples have arrived before a dialog opens.
        manager->Attach(samples, &listener);
        manager->Refresh(samples);
        Settle();
        ASSERT_EQ(manager->GetPartition(static_cast<std::uint32_t>(samples))->GetFileCount(), 4u);
    }
    // Makes exactly these rows the selection: every row is cleared first, so nothing is left from
    // an earlier call.
    void Select(CDlgDelete& dialog, std::initializer_list<long> rows)
    {
        auto* list = dialog.GetList();
        for (long i = 0; i < list->GetItemCount(); ++i)
            list->SetItemState(i, 0, wxLIST_STATE_SELECTED);
        for (long row : rows)
            list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        // Brings the texts and the button up to date at once, without waiting for the timer that
        // follows a change of the selection.
        dialog.Update();
    }
    // Has the product's own partition format the size, so the expected texts follow its units and
    // block size instead of fixed strings.
    wxString Size(std::uint32_t blocks)
    {
        const Kestor::Product::CProductBase* model = Kestor::Product::GetCurrentProduct();
        // The current product is handed out as const, but GetPartition() is called here on a
        // non-const one.
        return const_cast<Kestor::Product::CProductBase*>(model)
            ->GetPartition(static_cast<std::uint32_t>(samples))
            .FormatSize(blocks * blockSize);
    }

    Kestor::ProtocolManager::CManager* manager = nullptr;
    // Attached by address in SetUp, hence a member and not a local variable there.
    Kestor::FileManager::CNullCallback listener;
    std::int32_t samples = -1;
    std::uint32_t blockSize = 0;
    std::uint32_t padding = 0;
};

} // namespace

TEST_F(MemoryFull, DeleteWaitsUntilTheSelectionFreesEnough)
{
    // Five blocks are required, so the first two samples with 4 blocks fall one short and "Bell"
    // makes up the difference.
    CDlgDelete dialog(manager, static_cast<std::uint32_t>(samples), 5, false);
    EXPECT_EQ(dialog.GetTitle(), "Sample Memory Full");
    EXPECT_EQ(dialog.GetList()->GetItemCount(), 4);
    EXPECT_EQ(dialog.BlocksOf(1), 1u); // a one-byte file takes a whole block
    EXPECT_EQ(dialog.GetRequiredText()->GetLabel(), Size(5));
    EXPECT_EQ(dialog.GetSelectedText()->GetLabel(), "Please select the sample(s) you wish to delete.");
    EXPECT_EQ(dialog.GetDeleteButton()->GetLabel(), "Delete");
    EXPECT_FALSE(dialog.GetDeleteButton()->IsEnabled());

    Select(dialog, {0, 1}); // 2 + 2 blocks of 5
    // One pair of parentheses around the note.
    EXPECT_EQ(dialog.GetSelectedText()->GetLabel(), Size(4) + " (" + Size(1) + " left to select)");
    EXPECT_EQ(dialog.GetDeleteButton()->GetLabel(), "Delete 2 Samples");
    EXPECT_FALSE(dialog.GetDeleteButton()->IsEnabled());
    Select(dialog, {0, 1, 2}); // 5 of 5
    EXPECT_EQ(dialog.GetSelectedText()->GetLabel(), Size(5) + " (press delete to continue)");
    EXPECT_EQ(dialog.GetDeleteButton()->GetLabel(), "Delete 3 Samples");
    EXPECT_TRUE(dialog.GetDeleteButton()->IsEnabled());
    // All four samples add up to 2 + 2 + 1 + 3 = 8 blocks, three more than required.
    Select(dialog, {0, 1, 2, 3}); // more than needed: never below zero left
    EXPECT_EQ(dialog.GetSelectedText()->GetLabel(), Size(8) + " (press delete to continue)");

    // A picture for review, as the display shows it.
    Select(dialog, {0, 1});
    dialog.Show();
    // About 300 ms of event handling, so that the dialog is drawn on the display before it is
    // captured.
    for (int i = 0; i < 30; ++i) {
        wxYield();
        wxMilliSleep(10);
    }
    std::filesystem::create_directories(VESK_TEST_OUTPUT_DIR);
    ScreenCapture::SaveDisplayPart(static_cast<Display*>(wxGetDisplay()), dialog.GetScreenRect(),
                                   wxString(VESK_TEST_OUTPUT_DIR) + "/dialog_memory_full.png");
    dialog.Hide();
    // The picture was taken with two rows selected; the checks below need all four again.
    Select(dialog, {0, 1, 2, 3});

    Kestor::FileManager::LocationList chosen;
    dialog.GetSelection(chosen);
    ASSERT_EQ(chosen.size(), 4u);
    EXPECT_EQ(chosen[2].partition, samples);
    EXPECT_EQ(chosen[2].location, 2);
    // Delete ends the dialog with OK.
    dialog.CallAfter([&] {
        // The event is sent to the button from inside the modal loop and, being a command event,
        // travels up from there to the dialog.
        wxCommandEvent click(wxEVT_BUTTON, CDlgDelete::ID_DELETE_BUTTON);
        dialog.GetDeleteButton()->GetEventHandler()->ProcessEvent(click);
    });
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
}

TEST_F(MemoryFull, BrowseModeAndNothingRequired)
{
    {
        // The 7 blocks given here do not hold the button back in browse mode: one selected block
        // is enough to enable it, and no note says how much is left.
        CDlgDelete browse(manager, static_cast<std::uint32_t>(samples), 7, true);
        EXPECT_EQ(browse.GetTitle(), "Browse Samples");
        EXPECT_EQ(browse.GetRequiredText(), nullptr);
        EXPECT_FALSE(browse.GetDeleteButton()->IsEnabled());
        Select(browse, {2});
        EXPECT_EQ(browse.GetDeleteButton()->GetLabel(), "Delete 1 Sample");
        EXPECT_TRUE(browse.GetDeleteButton()->IsEnabled());
        EXPECT_EQ(browse.GetSelectedText()->GetLabel(), Size(1) + " (press delete to continue)");
        // A change of the selection is followed 100 ms later.
        browse.GetList()->SetItemState(3, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        // The row was selected directly on the list and not through Select(), so no Update() has
        // run and the timer must be waiting to do it.
        EXPECT_TRUE(browse.GetSelectionTimer().IsRunning());
        // Escape and the close box both cancel.
        browse.CallAfter([&] { browse.Close(); });
        EXPECT_EQ(browse.ShowModal(), wxID_CANCEL);
    }
    // With 0 blocks required an empty selection already frees enough, so Delete is enabled from
    // the start while the text still asks for a selection.
    CDlgDelete nothing(manager, static_cast<std::uint32_t>(samples), 0, false);
    EXPECT_TRUE(nothing.GetDeleteButton()->IsEnabled());
    EXPECT_EQ(nothing.GetSelectedText()->GetLabel(), "Please select the sample(s) you wish to delete.");
    nothing.CallAfter([&] {
        wxCommandEvent cancel(wxEVT_BUTTON, CDlgDelete::ID_CANCEL_BUTTON);
        nothing.ProcessWindowEvent(cancel);
    });
    EXPECT_EQ(nothing.ShowModal(), wxID_CANCEL);
}

} // namespace FrameTest
