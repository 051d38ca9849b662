// A file list standing alone, filled by hand: the order of its rows for every
// column's key (sizes and dates of free locations, versions, categories by
// number and by their place in the category list, the info part of a name,
// a bank order), a column width the user set kept over refills, Escape, and
// the colours following a change of the desktop's appearance.
#include "lib_fixture.h"
#include "list_owner.h"

#include "kestor/filemanagerview/file_list_simple.h"
#include "kestor/product/categories.h"

#include <wx/frame.h>
#include <wx/settings.h>

#include <memory>

namespace LibTest {

namespace {

using Kestor::FileManager::CFile;
using Kestor::FileStream::CMetaData;

std::int32_t Category(std::uint32_t category, std::uint32_t subcategory)
{
    return static_cast<std::int32_t>(Kestor::Product::MakeCategoryKey(category, subcategory));
}

// Four files in banks 0 to 3 whose keys put them in a different order for
// every column; in organize mode two free locations join them (0:1, 3:0).
class ListOrder : public CLibrarianTest {
protected:
    void SetUp() override
    {
        CLibrarianTest::SetUp();
        window = new wxFrame(nullptr, wxID_ANY, "order", wxDefaultPosition, wxSize(900, 400));
        list = new CFileListCtrl(&owner, window);
        SListViewOptions options;
        options.banks = {{0, 2}, {1, 1}, {2, 1}, {3, 2}};
        options.datesValid = true;
        list->SetViewOptions(options);
        settings.infoColumn = true;
        settings.categoryColumn = true;
        settings.dateColumn = true;
        list->SetViewSettings(settings);
        struct {
            std::int32_t bank, location;
            const char* name;
            std::uint32_t size;
            std::int64_t date;
            std::int32_t version, category;
        } const rows[] = {
            {0, 0, "Warm_Pad_Soft", 9000, 3000, 300, Category(0, 0)}, // rank 25 in the category list
            {1, 0, "Bright_Lead", 100, CMetaData::NO_DATE, 100, -1},  // no category, no date
            {2, 0, "Grand", 50000, 1000, -1, Category(12, 1)},        // rank 3
            {3, 1, "Choir_aahs", 4096, 2000, 200, Category(1, 0)},    // rank 7
        };
        for (const auto& r : rows) {
            files.push_back(std::make_unique<CFile>(SFileLocation(1, r.bank, r.location), r.name, 0, r.size,
                                                    0, r.date, r.version, r.category, 1, 0));
            shown.push_back(files.back().get());
        }
        window->Show();
    }
    void TearDown() override
    {
        window->Destroy();
        Pump();
        CLibrarianTest::TearDown();
    }
    void Fill(bool organize) { list->SetFiles(titles, shown, organize, false); }
    // Sorts by the column in the given direction, as header clicks do.
    void SortBy(int column, bool descending)
    {
        list->SortByColumn(column);
        if (list->GetSortState().IsDescending() != descending)
            list->SortByColumn(column);
    }
    // The rows in display order: names, free locations as "-bank:location".
    std::vector<std::string> Order() const
    {
        std::vector<std::string> out;
        for (long row = 0; row < static_cast<long>(list->GetRowCount()); ++row) {
            const CItem& item = *list->GetRowItem(row);
            out.push_back(item.IsEmptySlot() ? "-" + std::to_string(item.GetBank()) + ":" +
                                                   std::to_string(item.GetLocation())
                                             : item.meta.GetName().utf8_string());
        }
        return out;
    }

    const std::vector<wxString> titles = {"Bank",     "Location", "Name", "Info", "Version",
                                          "Category", "Size",     "Date", ""};
    CListOwner owner;
    wxFrame* window = nullptr;
    CFileListCtrl* list = nullptr;
    SViewSettings settings;
    std::vector<std::unique_ptr<CFile>> files;
    std::vector<CFile*> shown;
};

} // namespace

TEST_F(ListOrder, EveryColumnSortsByItsKey)
{
    const std::int32_t bankOrder[] = {2, 0, 1, 3, 4, 5};
    struct SCase {
        const char* what;
        int column;
        bool descending;
        bool organize;
        bool categoryListOrder;
        bool withBankOrder;
        std::vector<std::string> order;
    };
    const SCase cases[] = {
        {"location",
         CFileListCtrl::COL_LOCATION,
         false,
         false,
         false,
         false,
         {"Warm_Pad_Soft", "Bright_Lead", "Grand", "Choir_aahs"}},
        // Bank 0 is listed third, bank 1 first, bank 2 second.
        {"location in the bank order",
         CFileListCtrl::COL_LOCATION,
         false,
         false,
         false,
         true,
         {"Bright_Lead", "Grand", "Warm_Pad_Soft", "Choir_aahs"}},
        {"bank in the bank order, free locations",
         CFileListCtrl::COL_BANK,
         false,
         true,
         false,
         true,
         {"Bright_Lead", "Grand", "Warm_Pad_Soft", "-0:1", "-3:0", "Choir_aahs"}},
        {"name",
         CFileListCtrl::COL_NAME,
         false,
         false,
         false,
         false,
         {"Bright_Lead", "Choir_aahs", "Grand", "Warm_Pad_Soft"}},
        // The part after the last "_": Soft, Lead, Grand (no "_"), aahs; case ignored.
        {"info",
         CFileListCtrl::COL_INFO,
         false,
         false,
         false,
         false,
         {"Choir_aahs", "Grand", "Bright_Lead", "Warm_Pad_Soft"}},
        {"version (none first)",
         CFileListCtrl::COL_VERSION,
         false,
         false,
         false,
         false,
         {"Grand", "Bright_Lead", "Choir_aahs", "Warm_Pad_Soft"}},
        {"version descending",
         CFileListCtrl::COL_VERSION,
         true,
         false,
         false,
         false,
         {"Warm_Pad_Soft", "Choir_aahs", "Bright_Lead", "Grand"}},
        {"category number (none first)",
         CFileListCtrl::COL_CATEGORY,
         false,
         false,
         false,
         false,
         {"Bright_Lead", "Warm_Pad_Soft", "Choir_aahs", "Grand"}},
        {"category list place (none: 0)",
         CFileListCtrl::COL_CATEGORY,
         false,
         false,
         true,
         false,
         {"Bright_Lead", "Grand", "Choir_aahs", "Warm_Pad_Soft"}},
        // Free locations have no size (-1): first; equal keys keep location order.
        {"size with free locations",
         CFileListCtrl::COL_SIZE,
         false,
         true,
         false,
         false,
         {"-0:1", "-3:0", "Bright_Lead", "Choir_aahs", "Warm_Pad_Soft", "Grand"}},
        {"size descending with free locations",
         CFileListCtrl::COL_SIZE,
         true,
         true,
         false,
         false,
         {"Grand", "Warm_Pad_Soft", "Choir_aahs", "Bright_Lead", "-0:1", "-3:0"}},
        // A file without a date first, then free locations (the epoch), then by date.
        {"date with free locations",
         CFileListCtrl::COL_DATE,
         false,
         true,
         false,
         false,
         {"Bright_Lead", "-0:1", "-3:0", "Grand", "Choir_aahs", "Warm_Pad_Soft"}},
        {"date descending",
         CFileListCtrl::COL_DATE,
         true,
         false,
         false,
         false,
         {"Warm_Pad_Soft", "Choir_aahs", "Grand", "Bright_Lead"}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        SViewSettings s = settings;
        s.categoryListOrder = c.categoryListOrder;
        list->SetViewSettings(s);
        list->SetBankOrder(c.withBankOrder ? bankOrder : nullptr, c.withBankOrder ? 6 : 0);
        Fill(c.organize);
        SortBy(c.column, c.descending);
        EXPECT_EQ(Order(), c.order);
        EXPECT_EQ(list->GetColumnSortImage(c.column), c.descending ? 1 : 0);
    }
    // The bank order as the list reports it: banks above 5 are their own position.
    list->SetBankOrder(bankOrder, 6);
    EXPECT_TRUE(list->HasBankOrder());
    EXPECT_EQ(list->GetBankPosition(0), 2);
    EXPECT_EQ(list->GetBankPosition(1), 0);
    EXPECT_EQ(list->GetBankPosition(7), 7);
}

TEST_F(ListOrder, AColumnWidthTheUserSetIsKeptOverRefills)
{
    Fill(false);
    const int info = list->GetColumnWidth(CFileListCtrl::COL_INFO);
    ASSERT_GT(info, 0);
    // Which columns the user may widen: the hidden ones stay hidden.
    auto mayResize = [this](int column) {
        wxListEvent begin(wxEVT_LIST_COL_BEGIN_DRAG, CFileListCtrl::ID_LIST);
        begin.m_col = column;
        begin.SetEventObject(list);
        list->GetEventHandler()->ProcessEvent(begin);
        return begin.IsAllowed();
    };
    EXPECT_TRUE(mayResize(CFileListCtrl::COL_INFO));
    EXPECT_TRUE(mayResize(CFileListCtrl::COL_BANK)); // every bank is shown
    EXPECT_TRUE(mayResize(CFileListCtrl::COL_DATE));
    // The user widens the name and info columns; a refill keeps both.
    list->SetColumnWidth(CFileListCtrl::COL_NAME, 333);
    list->SetColumnWidth(CFileListCtrl::COL_INFO, 151);
    Fill(true);
    Fill(false);
    EXPECT_EQ(list->GetColumnWidth(CFileListCtrl::COL_NAME), 333);
    EXPECT_EQ(list->GetColumnWidth(CFileListCtrl::COL_INFO), 151);
    // Settings that hide a column take it away; shown again it has its own width.
    SViewSettings hidden = settings;
    hidden.infoColumn = false;
    hidden.categoryColumn = false;
    list->SetViewSettings(hidden);
    Fill(false);
    EXPECT_EQ(list->GetColumnWidth(CFileListCtrl::COL_INFO), 0);
    EXPECT_FALSE(mayResize(CFileListCtrl::COL_CATEGORY));
    list->SetViewSettings(settings);
    Fill(false);
    EXPECT_EQ(list->GetColumnWidth(CFileListCtrl::COL_INFO), info);
    EXPECT_EQ(list->GetColumnWidth(CFileListCtrl::COL_NAME), 333);
}

TEST_F(ListOrder, EscapeClearsTheSelectionAndSaysSo)
{
    Fill(false);
    std::vector<int> deselected;
    list->Bind(EVT_FILELIST_DESELECTED, [&](wxCommandEvent& e) { deselected.push_back(e.GetInt()); });
    list->SelectByRows({1, 2});
    Pump();
    deselected.clear();
    wxListEvent key(wxEVT_LIST_KEY_DOWN, CFileListCtrl::ID_LIST);
    key.m_code = WXK_ESCAPE;
    key.SetEventObject(list);
    bool passedOn = false;
    window->Bind(wxEVT_LIST_KEY_DOWN, [&](wxListEvent&) { passedOn = true; });
    list->GetEventHandler()->ProcessEvent(key);
    EXPECT_TRUE(list->GetSelectedRows().empty());
    EXPECT_TRUE(passedOn) << "the list control handles the key too";
    Pump();
    // One event reports the whole deselection (at the last row), then
    // Escape's own with row 0.
    EXPECT_EQ(deselected, (std::vector<int>{3, 0}));
}

TEST_F(ListOrder, RowColoursFollowTheDesktopsAppearance)
{
    Fill(false);
    list->SetQueueMode(true);
    list->GetRowItem(0)->SetTransferState(CFile::TRANSFER_QUEUED);
    SListColours& colours = GetListColours();
    const SListColours before = colours;
    const bool dark = wxSystemSettings::GetAppearance().IsDark();
    struct SCase {
        const char* what;
        bool builtForOtherAppearance;
        wxColour expected; // the text colour of a queued row afterwards
    };
    const wxColour odd(1, 2, 3);
    const SCase cases[] = {
        // The same appearance: the colours stay as they were made.
        {"same appearance", false, odd},
        // The desktop turned dark or light: the colours are made again.
        {"other appearance", true, before.primaryText},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        colours.primaryText = odd;
        colours.dark = c.builtForOtherAppearance ? !dark : dark;
        const wxColour ground(c.builtForOtherAppearance ? 40 : 200, 60, 80);
        window->SetBackgroundColour(ground);
        wxSysColourChangedEvent changed;
        changed.SetEventObject(list);
        list->GetEventHandler()->ProcessEvent(changed);
        EXPECT_EQ(colours.dark, dark);
        const wxItemAttr* queued = list->OnGetItemAttr(0);
        ASSERT_TRUE(queued && queued->HasTextColour());
        EXPECT_EQ(queued->GetTextColour(), c.expected);
        EXPECT_EQ(queued->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
        // The rows of a disabled list take the window's new ground.
        list->Enable(false);
        EXPECT_EQ(list->OnGetItemAttr(1)->GetBackgroundColour(), ground);
        list->Enable(true);
    }
    colours = before;
}

} // namespace LibTest
