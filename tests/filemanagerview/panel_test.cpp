// The librarian panel over the simulated instrument's sample partition: the
// rows it lists, its bank choice, organize mode, search, and what it does
// when the instrument goes away.
#include "lib_fixture.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace LibTest {

namespace {

class Panel : public CLibrarianTest {};

// Sample 1..5 in bank A, Pad 6 and Pad 7 in bank B.
void TwoBanks(VeskSim::CFlashFamily& flash)
{
    for (auto& p : flash.Partitions()) {
        if (p.name != "Samp Lib")
            continue;
        for (int i = 0; i < 2; ++i) {
            VeskSim::SSimFile file = p.files.begin()->second;
            file.name = "Pad " + std::to_string(6 + i);
            p.files[{1, i}] = file;
        }
        p.files[{0, 3}].name = "Warm PAD 2";
    }
}

} // namespace

TEST_F(Panel, ListsWhatTheInstrumentHoldsByBank)
{
    Start(Content(), TwoBanks);
    EXPECT_TRUE(control->IsEnabled() && View().IsEnabled());
    // Every bank is shown to begin with.
    EXPECT_TRUE(View().IsAllBanks());
    EXPECT_EQ(View().GetCurrentBank(), ALL_BANKS);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Sample 1", "Sample 2", "Sample 3", "Warm PAD 2", "Sample 5",
                                                "Pad 6", "Pad 7"}));
    // The bank choice: each bank with its count at the right, then "All".
    wxChoice* banks = View().GetBankChoice();
    ASSERT_EQ(banks->GetCount(), 3u);
    EXPECT_TRUE(banks->GetString(0).StartsWith("Bank A"));
    EXPECT_TRUE(banks->GetString(0).EndsWith("5 samples"));
    EXPECT_TRUE(banks->GetString(1).EndsWith("2 samples"));
    EXPECT_TRUE(banks->GetString(2).StartsWith("All"));
    EXPECT_TRUE(banks->GetString(2).EndsWith("7 samples"));
    EXPECT_EQ(banks->GetSelection(), 2);
    // The columns of a partition with banks.
    EXPECT_EQ(List().GetColumnTitles()[1], "Location");
    EXPECT_EQ(List().GetItemText(0, CFileListCtrl::COL_BANK), "Bank A");
    EXPECT_EQ(List().GetItemText(5, CFileListCtrl::COL_BANK), "Bank B");
    EXPECT_EQ(List().GetItemText(0, CFileListCtrl::COL_LOCATION), "1");

    // One bank: its files only, and the choice keeps it over a new report.
    View().SelectBank(1);
    EXPECT_EQ(View().GetCurrentBank(), 1u);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Pad 6", "Pad 7"}));
    EXPECT_EQ(List().GetItemText(0, CFileListCtrl::COL_BANK), ""); // the bank column is narrowed away
    Reread();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Pad 6", "Pad 7"}));

    // Organize mode shows every location of the bank, the free ones too.
    control->SetOrganizeMode(true);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Pad 6", "Pad 7", "-", "-", "-", "-", "-", "-"}));
    EXPECT_EQ(List().GetItemText(2, CFileListCtrl::COL_LOCATION), "3");
    EXPECT_EQ(List().GetItemText(2, CFileListCtrl::COL_NAME), "");
}

TEST_F(Panel, SearchFiltersAfterTypingPauses)
{
    Start(Content(), TwoBanks);
    wxTextCtrl* search = View().GetSearchBox();
    sink.Clear();
    search->SetValue("p");
    search->SetValue("pa");
    search->SetValue("pad");
    ASSERT_EQ(viewTimers.timers.size(), 2u); // one per presentation
    EXPECT_EQ(viewTimers.timers[0]->milliseconds, 250);
    EXPECT_EQ(viewTimers.timers[0]->starts, 3); // each key starts the delay again
    EXPECT_EQ(Rows().size(), 7u);               // nothing filtered before it expires
    FireSearch();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Warm PAD 2", "Pad 6", "Pad 7"}));
    EXPECT_EQ(sink.Last(), "Found 3 matches");
    EXPECT_TRUE(View().GetClearButton()->IsEnabled());
    // The search looks at the shown bank only.
    View().SelectBank(0);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Warm PAD 2"}));
    search->SetValue("nothing like it");
    FireSearch();
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(sink.Last(), "Found no matches");
    // Escape in the search box clears it; the status line empties at once.
    wxKeyEvent escape(wxEVT_KEY_DOWN);
    escape.m_keyCode = WXK_ESCAPE;
    search->GetEventHandler()->ProcessEvent(escape);
    EXPECT_TRUE(search->IsEmpty());
    EXPECT_EQ(sink.Last(), "");
    FireSearch();
    EXPECT_EQ(Rows().size(), 5u);
    EXPECT_FALSE(View().GetClearButton()->IsEnabled());
}

TEST_F(Panel, AnUnpluggedInstrumentEmptiesThePanelAndDisablesIt)
{
    Start();
    SelectNames({"Sample 2"});
    Unplug(instrument.path);
    Pump();
    EXPECT_TRUE(Rows().empty());
    EXPECT_FALSE(View().IsEnabled());
    EXPECT_EQ(control->GetUsageText()->GetLabel(), "-- MB used, -- MB free");
    EXPECT_EQ(control->GetUsageWidget()->GetToolTipText(), "No synth connected");
    // Commands of the empty panel reach nothing that went with the instrument.
    View().Delete();
    View().RenameSelection();
    View().Duplicate();
    View().Focus();
    EXPECT_TRUE(script.titles.empty());
    // The instrument comes back: the next report rebuilds the bank choice.
    instrument = Plug({}, [](VeskSim::SInstrument& i, VeskSim::CSimDevice&) {
        VeskSim::Populate(*i.flash, 46, Content());
    });
    control->Detach();
    control->Attach(manager.get(), samples);
    control->SetCommandEx(manager.get());
    Reread();
    EXPECT_EQ(Rows().size(), 5u);
    EXPECT_EQ(View().GetBankChoice()->GetCount(), 3u);
}

} // namespace LibTest

namespace LibTest {

namespace {

std::vector<std::string> Entries(wxMenu& menu)
{
    std::vector<std::string> entries;
    for (wxMenuItem* item : menu.GetMenuItems()) {
        if (item->IsSeparator())
            entries.push_back("-");
        else
            entries.push_back(PmTest::Str(item->GetItemLabelText()) + (item->IsEnabled() ? "" : " (off)"));
    }
    return entries;
}

} // namespace

TEST_F(Panel, TheContextMenuAndKeysReachTheCommands)
{
    Start();
    SelectNames({"Sample 2"});
    std::unique_ptr<wxMenu> menu(List().BuildContextMenu());
    EXPECT_EQ(Entries(*menu), (std::vector<std::string>{"Select In Instrument", "-", "Upload...", "Download... (off)",
                                                        "-", "Rename...", "-", "Delete"}));
    List().DeselectAll();
    menu.reset(List().BuildContextMenu());
    EXPECT_EQ(Entries(*menu), (std::vector<std::string>{"Select In Instrument (off)", "-", "Upload... (off)",
                                                        "Download...", "-", "Rename... (off)", "-", "Delete (off)"}));
    // A menu command reaches the panel's command.
    SelectNames({"Sample 2"});
    wxCommandEvent rename(wxEVT_MENU, CFileListCtrl::ID_MENU_RENAME);
    List().GetEventHandler()->ProcessEvent(rename);
    Pump();
    ASSERT_EQ(script.titles.size(), 1u);
    EXPECT_EQ(script.titles[0], "Rename");
    // The Delete key asks to delete the selection.
    wxListEvent key(wxEVT_LIST_KEY_DOWN, CFileListCtrl::ID_LIST);
    key.m_code = WXK_DELETE;
    key.SetEventObject(&List());
    List().GetEventHandler()->ProcessEvent(key);
    Pump();
    ASSERT_EQ(script.titles.size(), 2u);
    EXPECT_EQ(script.titles[1], "Delete");
}

} // namespace LibTest
