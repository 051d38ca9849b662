// The file list's context menu over the simulated instrument: its entries
// for each kind of selection and partition (sample library, programs with
// the relink submenus, a partition that offers substitute), a right click
// beside the rows, and what a chosen entry does.
#include "lib_fixture.h"

#include <wx/menu.h>

#include "kestor/ui/widgets.h"

namespace LibTest {

namespace {

using Entries = std::vector<std::string>;

class ContextMenu : public CLibrarianTest {
protected:
    Entries MenuFor(CFileListCtrl& list)
    {
        std::unique_ptr<wxMenu> menu(list.BuildContextMenu());
        return MenuEntries(*menu);
    }
    // A right click as the mouse gives it: the menu shown is noted, and the
    // entry of that id (if any) chosen.
    Entries RightClick(CFileListCtrl& list, wxPoint at, int choose = wxID_NONE)
    {
        Entries shown;
        Kestor::Widget::SetPopupMenuHook([&](wxWindow& window, wxMenu& menu) {
            EXPECT_EQ(&window, &list);
            shown = MenuEntries(menu);
            if (choose != wxID_NONE) {
                wxCommandEvent chosen(wxEVT_MENU, choose);
                window.GetEventHandler()->ProcessEvent(chosen);
            }
        });
        wxMouseEvent down(wxEVT_RIGHT_DOWN);
        down.SetPosition(at);
        down.SetEventObject(list.GetRowsWindow());
        // On a row the control goes on to report a right click on the row.
        list.GetRowsWindow()->GetEventHandler()->ProcessEvent(down);
        Pump();
        return shown;
    }
    // The instrument's program partition in a partition control of its own.
    CFileListCtrl& Programs()
    {
        if (!programs) {
            const std::int32_t index = PartitionIndex("Program");
            programs = MakeControl(index);
            EXPECT_EQ(programs->Refresh(index), 0u);
            Settle();
            Pump();
        }
        return *programs->GetView(0)->GetFileList();
    }
    void Select(CFileListCtrl& list, const std::vector<long>& rows)
    {
        list.DeselectAll();
        for (long row : rows)
            list.Select(row, true);
        Pump();
    }

    CPartitionCtrl* programs = nullptr;
};

} // namespace

TEST_F(ContextMenu, EntriesPerSelectionInTheSampleLibrary)
{
    Start(Content(), [](VeskSim::CFlashFamily& flash) {
        for (auto& p : flash.Partitions())
            if (p.name == "Samp Lib")
                VeskSim::SetFlagByte(p, 3, true); // the partition duplicates files
    });
    SViewSettings settings = View().GetViewSettings();
    settings.duplicateCommand = true;
    control->SetViewSettings(settings);
    control->SetOrganizeMode(true);
    View().SelectBank(0);
    ASSERT_EQ(Rows(), (std::vector<std::string>{"Sample 1", "Sample 2", "Sample 3", "Sample 4", "Sample 5", "-", "-",
                                                "-"}));
    const Entries oneFile = {"Select In Instrument", "-", "Upload...", "Download... (off)", "-", "Rename...",
                             "Duplicate", "-", "Delete"};
    const Entries noFile = {"Select In Instrument (off)", "-", "Upload... (off)", "Download...", "-",
                            "Rename... (off)", "Duplicate (off)", "-", "Delete (off)"};
    const struct {
        std::vector<long> rows;
        Entries entries;
    } cases[] = {
        {{1}, oneFile},
        {{0, 1, 2}, oneFile},
        {{}, noFile},
        {{6}, noFile},          // a free location
        {{1, 6}, oneFile},      // a file and a free location
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.rows));
        Select(List(), c.rows);
        EXPECT_EQ(MenuFor(List()), c.entries);
    }

    // A right click beside the rows clears the selection first: Download
    // is offered, and chosen it opens the file chooser.
    Select(List(), {1});
    const wxSize size = List().GetRowsWindow()->GetClientSize();
    EXPECT_EQ(RightClick(List(), wxPoint(5, size.y - 4), CFileListCtrl::ID_MENU_DOWNLOAD), noFile);
    EXPECT_TRUE(View().GetSelection().empty());
    EXPECT_EQ(script.chooserTitles, (std::vector<std::string>{"Sound Download"}));
    // On a row: its menu, and Rename chosen opens the rename dialog.
    Select(List(), {2});
    EXPECT_EQ(RightClick(List(), RowPoint(2), CFileListCtrl::ID_MENU_RENAME), oneFile);
    ASSERT_EQ(script.titles.size(), 1u);
    EXPECT_EQ(script.titles[0], "Rename");
    // Delete chosen while nothing deletable is selected posts nothing.
    Select(List(), {6});
    wxCommandEvent remove(wxEVT_MENU, CFileListCtrl::ID_MENU_DELETE);
    List().GetEventHandler()->ProcessEvent(remove);
    Pump();
    EXPECT_EQ(script.titles.size(), 1u);

    // With substitute offered: its pair of entries and one separator before Rename.
    settings.substitution = true;
    control->SetViewSettings(settings);
    Select(List(), {1});
    EXPECT_EQ(MenuFor(List()), (Entries{"Select In Instrument", "-", "Upload...", "Download... (off)", "-",
                                        "Substitute...", "Relink programs/synth presets using this sample... (off)", "Rename...",
                                        "Duplicate", "-", "Delete"}));
}

TEST_F(ContextMenu, ProgramsOfferTheRelinkSubmenus)
{
    Start();
    CFileListCtrl& list = Programs();
    ASSERT_GE(list.GetRowCount(), 2u);
    // One program: each kind's submenu, each slot with the file it uses.
    Select(list, {0});
    const Entries one = MenuFor(list);
    EXPECT_EQ(one, (Entries{"Select In Instrument", "-", "Upload...", "Upload To Bundle...", "Download... (off)", "-",
                            "Relink Piano", "  Piano A:  (1:1 is empty)", "  Piano B:  No dep", "Relink Samp Lib",
                            "  Synth A:  Sample 1", "  Synth B:  No dep", "  Synth C:  No dep", "Rename...", "-",
                            "Delete"}));
    // Two programs: every entry stands for the whole selection.
    Select(list, {0, 1});
    const Entries two = MenuFor(list);
    for (const std::string& entry : two)
        if (entry.rfind("  ", 0) == 0)
            EXPECT_NE(entry.find("(For entire selection)"), std::string::npos) << entry;
    // Nothing selected: no submenus.
    Select(list, {});
    EXPECT_EQ(MenuFor(list), (Entries{"Select In Instrument (off)", "-", "Upload... (off)", "Upload To Bundle... (off)",
                                      "Download...", "-", "Rename... (off)", "-", "Delete (off)"}));
    // A chosen submenu entry reports its slot.
    std::vector<int> chosen;
    list.Bind(EVT_FILELIST_RELINK_CHOICE, [&](wxCommandEvent& e) {
        chosen.push_back(e.GetInt());
        e.Skip();
    });
    Select(list, {0});
    RightClick(list, RowPoint(0), CFileListCtrl::ID_MENU_RELINK_CHOICE + 3);
    EXPECT_EQ(chosen, std::vector<int>{3});
}

} // namespace LibTest
