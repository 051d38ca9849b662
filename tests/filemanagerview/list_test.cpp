// The file list of a librarian panel over the simulated instrument: the text
// of every cell and the colours of every row by the state of its file (status
// words, transfers in queue mode, names the instrument cannot show, free
// locations, extra rows of four-location files), rows whose file changes or
// goes under them, the header's sort arrows and the status sort, the
// load-mode pause, the background erased outside the rows and painted under
// them, the whole text of shortened cells under the pointer, and a list of
// ten thousand rows whose cells are computed only as they are drawn.
#include "colour_contrast.h"
#include "lib_fixture.h"
#include "list_owner.h"

#include "kestor/filemanagerview/file_list_simple.h"
#include "kestor/product/partition.h"
#include "kestor/product/product_base.h"
#include "kestor/product/product_registry.h"

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>

#include <map>

namespace LibTest {

namespace {

using Kestor::FileManager::CFile;

// Which of the list's colours a row has.
std::string Colours(CFileListCtrl& list, long row)
{
    const wxItemAttr* attr = list.OnGetItemAttr(row);
    const SListColours& c = GetListColours();
    std::string what;
    if (attr && attr->HasBackgroundColour()) {
        const wxColour b = attr->GetBackgroundColour();
        what = b == c.errorBackground     ? "error"
               : b == c.warningBackground ? "warning"
               : b == c.dropHighlight     ? "target"
                                          : "disabled";
    }
    if (attr && attr->HasFont() && attr->GetFont().GetWeight() == wxFONTWEIGHT_BOLD)
        what += what.empty() ? "bold" : " bold";
    if (attr && attr->HasTextColour() && !attr->HasBackgroundColour() && !attr->HasFont())
        what = "normal";
    return what.empty() ? "default" : what;
}

// The contrast of a row's text on its row, in the colours the list draws it with.
double RowContrast(CFileListCtrl& list, long row)
{
    const wxItemAttr* attr = list.OnGetItemAttr(row);
    const wxColour back = attr && attr->HasBackgroundColour() ? attr->GetBackgroundColour() : list.GetBackgroundColour();
    const wxColour text = attr && attr->HasTextColour() ? attr->GetTextColour() : list.GetForegroundColour();
    return VeskTest::ContrastRatio(text, back);
}

std::string Cell(CFileListCtrl& list, long row, int column)
{
    return list.GetItemText(row, column).utf8_string();
}

// Sample 1 fine, Sample 2 with a bad checksum, Sample 3 out of memory pool,
// Sample 4 in a state the list does not know, "Café" with a name error, and
// "Olé" (fine) in the second bank.
void FileStates(VeskSim::CFlashFamily& flash)
{
    for (auto& p : flash.Partitions()) {
        if (p.name != "Samp Lib")
            continue;
        p.files[{0, 1}].status = 2;
        p.files[{0, 2}].status = 7;
        p.files[{0, 3}].status = 9;
        p.files[{0, 4}].status = 6;
        p.files[{0, 4}].name = "Caf\xe9";
        VeskSim::SSimFile ole = p.files[{0, 0}];
        ole.name = "Ol\xe9";
        p.files[{1, 0}] = ole;
    }
}

class ListCells : public CLibrarianTest {};

// Lets the window paint what it has to (the toolkit's paint events come
// through its event loop).
void Paint(wxWindow& window)
{
    window.Refresh();
    window.Update();
    for (int i = 0; i < 5; ++i)
        wxTheApp->Yield(true);
}
class FileList : public CLibrarianTest {};

// A formatter that notes the rows whose names it was asked for.
class CCountingFormatter : public IFormatter {
public:
    wxString FormatLocation(std::uint32_t location) const override { return wxString::Format("%u", location + 1); }
    wxString FormatCategory(std::int32_t) const override { return wxString(); }
    wxString FormatName(const wxString& name) const override
    {
        ++names;
        return name;
    }
    wxString FormatInfo(const wxString&) const override { return wxString(); }
    wxString FormatVersion(std::uint32_t) const override { return "1"; }
    wxString FormatSize(std::uint32_t size) const override { return wxString::Format("%u B", size); }
    mutable int names = 0;
};

} // namespace

TEST_F(ListCells, TextsAndColoursPerFileState)
{
    Start(Content(), FileStates);
    SViewSettings settings = View().GetViewSettings();
    settings.categoryColumn = true;
    settings.dateColumn = true;
    control->SetViewSettings(settings);
    View().RefreshList();
    const Kestor::Product::SPartition& formatter = Kestor::Product::GetCurrentPartition(samples);
    const wxString advice = "Please Substitute this file with a new one from www.vesk-instruments.com.";
    struct SRow {
        const char* name;
        const char* bank;
        const char* location;
        wxString status;
        const char* colours;
    };
    const SRow expected[] = {
        {"Sample 1", "Bank A", "1", "", "default"},
        {"Sample 2", "Bank A", "2", "Broken - Invalid checksum", "error"},
        {"Sample 3", "Bank A", "3", "Memory pool is exhausted", "error"},
        {"Sample 4", "Bank A", "4", "Unknown state", "error"},
        {"Caf\xc3\xa9", "Bank A", "5", "Name error, " + advice, "error"},
        {"Ol\xc3\xa9", "Bank B", "1", advice, "default"},
    };
    const VeskSim::SSimPartition sim = SimPartition();
    ASSERT_EQ(List().GetRowCount(), std::size(expected));
    for (long row = 0; row < static_cast<long>(std::size(expected)); ++row) {
        const SRow& e = expected[row];
        SCOPED_TRACE(e.name);
        const CItem& item = *List().GetRowItem(row);
        EXPECT_EQ(Cell(List(), row, CFileListCtrl::COL_NAME), formatter.FormatName(wxString::FromUTF8(e.name)).utf8_string());
        EXPECT_EQ(Cell(List(), row, CFileListCtrl::COL_BANK), e.bank);
        EXPECT_EQ(Cell(List(), row, CFileListCtrl::COL_LOCATION), e.location);
        EXPECT_EQ(Cell(List(), row, CFileListCtrl::COL_INFO), formatter.FormatInfo(item.meta.GetName()));
        EXPECT_EQ(Cell(List(), row, CFileListCtrl::COL_VERSION), "4.0");
        EXPECT_EQ(Cell(List(), row, CFileListCtrl::COL_CATEGORY), formatter.FormatCategory(item.meta.GetCategory()));
        // The space the file takes (whole blocks of 4096 after 64 bytes of overhead), not its size.
        EXPECT_EQ(Cell(List(), row, CFileListCtrl::COL_SIZE), "40 KB");
        EXPECT_EQ(Cell(List(), row, CFileListCtrl::COL_SIZE), formatter.FormatSize(40960).utf8_string());
        EXPECT_EQ(Cell(List(), row, CFileListCtrl::COL_DATE),
                  wxDateTime(wxLongLong(item.meta.GetDateTime())).Format("%c").utf8_string());
        EXPECT_EQ(Cell(List(), row, CFileListCtrl::COL_STATUS), e.status.utf8_string());
        EXPECT_EQ(Colours(List(), row), e.colours);
        // Its text reads on its row (4.5:1 and more, whatever the row's colour).
        EXPECT_GE(RowContrast(List(), row), 4.5);
    }
    EXPECT_EQ(List().OnGetItemText(0, 9), "err col");
    EXPECT_EQ(List().OnGetItemText(6, 0), "err item");

    // One bank: the bank column is narrowed away and its cells are empty;
    // organize mode adds the free locations with only their location.
    View().SelectBank(1);
    control->SetOrganizeMode(true);
    ASSERT_EQ(List().GetRowCount(), 8u);
    EXPECT_EQ(List().GetColumnWidth(CFileListCtrl::COL_BANK), 0);
    EXPECT_EQ(Cell(List(), 0, CFileListCtrl::COL_BANK), "");
    EXPECT_EQ(Cell(List(), 3, CFileListCtrl::COL_LOCATION), "4");
    for (int column : {CFileListCtrl::COL_BANK, CFileListCtrl::COL_NAME, CFileListCtrl::COL_VERSION,
                       CFileListCtrl::COL_SIZE, CFileListCtrl::COL_DATE, CFileListCtrl::COL_STATUS})
        EXPECT_EQ(Cell(List(), 3, column), "") << column;
    EXPECT_EQ(Colours(List(), 3), "default");
    // Every bank: free locations show their bank's name too.
    View().SelectBank(ALL_BANKS);
    EXPECT_EQ(List().GetRowCount(), 16u);
    EXPECT_EQ(Cell(List(), 15, CFileListCtrl::COL_BANK), "Bank B");
    EXPECT_EQ(Cell(List(), 15, CFileListCtrl::COL_LOCATION), "8");

    // While the partition is busy every row has the disabled colours and no
    // status text is kept; once it is ready they are computed again.
    List().Enable(false);
    for (long row : {0L, 1L, 7L}) {
        EXPECT_EQ(Colours(List(), row), "disabled") << row;
        EXPECT_GE(RowContrast(List(), row), 4.5) << row;
    }
    CItem& broken = *List().GetRowItem(1);
    broken.ClearStatusText();
    EXPECT_EQ(List().GetStatusText(broken), "Broken - Invalid checksum");
    EXPECT_FALSE(broken.HasStatusText());
    List().Enable(true);
    EXPECT_EQ(Colours(List(), 1), "error");
    EXPECT_EQ(Cell(List(), 1, CFileListCtrl::COL_STATUS), "Broken - Invalid checksum");
    EXPECT_TRUE(broken.HasStatusText());
}

// Every column whose cells hold texts stands under a header that names it:
// the files' error texts under "Status".
TEST_F(ListCells, EveryColumnWithTextsHasAHeader)
{
    Start(Content(), FileStates);
    View().RefreshList();
    const long rows = static_cast<long>(List().GetRowCount());
    ASSERT_GE(rows, 5);
    EXPECT_EQ(Cell(List(), 1, CFileListCtrl::COL_STATUS), "Broken - Invalid checksum");
    for (int column = 0; column < List().GetColumnCount(); ++column) {
        wxListItem header;
        header.SetMask(wxLIST_MASK_TEXT);
        ASSERT_TRUE(List().GetColumn(column, header));
        for (long row = 0; row < rows; ++row) {
            const std::string text = Cell(List(), row, column);
            if (text.empty())
                continue;
            EXPECT_FALSE(header.GetText().empty())
                << "column " << column << " shows \"" << text << "\" under no header";
            break;
        }
        if (column == CFileListCtrl::COL_STATUS)
            EXPECT_EQ(header.GetText(), "Status");
    }
}

TEST_F(ListCells, ShortenedCellsShowTheirWholeTextUnderThePointer)
{
    Start(Content(), FileStates);
    View().RefreshList();
    CFileListCtrl& list = List();
    wxWindow* rows = list.GetRowsWindow();
    // The middle of a cell, in the rows window.
    auto cellPoint = [&](long row, int column) {
        wxRect cell;
        EXPECT_TRUE(list.GetSubItemRect(row, column, cell));
        const int left = rows != &list ? rows->GetPosition().x : 0;
        return wxPoint(cell.x + cell.width / 2 - left, RowPoint(row).y);
    };
    auto pointAt = [&](wxPoint point) {
        wxMouseEvent motion(wxEVT_MOTION);
        motion.SetPosition(point);
        motion.SetEventObject(rows);
        rows->GetEventHandler()->ProcessEvent(motion);
        return rows->GetToolTipText().utf8_string();
    };
    const std::string advice = "Please Substitute this file with a new one from www.vesk-instruments.com.";
    const struct {
        long row;
        int column;
        std::string tip;
    } cases[] = {
        {4, CFileListCtrl::COL_STATUS, "Name error, " + advice}, // far wider than its column
        {5, CFileListCtrl::COL_STATUS, advice},
        {1, CFileListCtrl::COL_STATUS, ""}, // "Broken - Invalid checksum" fits
        {4, CFileListCtrl::COL_NAME, ""},
        {4, CFileListCtrl::COL_STATUS, "Name error, " + advice},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + " " + std::to_string(c.column));
        const wxPoint point = cellPoint(c.row, c.column);
        EXPECT_EQ(list.GetCutCellText(point).utf8_string(), c.tip);
        EXPECT_EQ(pointAt(point), c.tip);
    }
    // Below the rows there is no cell.
    EXPECT_EQ(pointAt(wxPoint(40, rows->GetClientSize().y - 3)), "");
    // A status column dragged wide enough shows the whole text: no tooltip.
    const wxPoint status = cellPoint(4, CFileListCtrl::COL_STATUS);
    list.SetColumnWidth(CFileListCtrl::COL_STATUS, 2000);
    EXPECT_EQ(list.GetCutCellText(status), "");
}

TEST_F(ListCells, QueueModeShowsEachTransferAndOffersOnlyTheQueue)
{
    Start();
    View().SelectBank(0);
    struct SSeen {
        std::string text;
        std::string colours;
    };
    std::map<int, std::vector<SSeen>> byState; // transfer state -> rows seen in it
    std::vector<std::string> menus;
    sink.onText = [&](const std::string&) {
        if (!List().IsQueueMode())
            return;
        std::vector<long> inTransfer;
        for (long row = 0; row < static_cast<long>(List().GetRowCount()); ++row) {
            const int state = List().GetRowItem(row)->GetTransferState();
            byState[state].push_back({Cell(List(), row, CFileListCtrl::COL_STATUS), Colours(List(), row)});
            if (state == 1 || state == 2)
                inTransfer.push_back(row);
        }
        // A queued and a downloading file selected: the queue entry, disabled.
        bool queued = false, downloading = false;
        for (long row : inTransfer) {
            queued |= List().GetRowItem(row)->GetTransferState() == 1;
            downloading |= List().GetRowItem(row)->GetTransferState() == 2;
        }
        if (queued && downloading && menus.empty()) {
            List().SelectByRows(inTransfer);
            std::unique_ptr<wxMenu> menu(List().BuildContextMenu());
            for (wxMenuItem* item : menu->GetMenuItems())
                menus.push_back(item->GetItemLabelText().utf8_string() + (item->IsEnabled() ? "" : " (off)"));
            List().DeselectAll();
        }
    };
    wxArrayString chosen;
    chosen.Add(WriteSample("Choir", 200000));
    chosen.Add(WriteSample("Strings", 200000));
    chosen.Add(WriteSample("Brass", 3000));
    script.files.push_back(chosen);
    View().DownloadFiles();
    Settle();
    Pump();
    sink.onText = nullptr;
    ASSERT_FALSE(byState[1].empty());
    ASSERT_FALSE(byState[2].empty());
    for (const SSeen& seen : byState[1]) {
        EXPECT_EQ(seen.text, "Queued");
        EXPECT_EQ(seen.colours, "bold");
    }
    for (const SSeen& seen : byState[2]) {
        EXPECT_EQ(seen.text.rfind("Downloading... (", 0), 0u) << seen.text;
        EXPECT_EQ(seen.colours, "bold");
    }
    for (const SSeen& seen : byState[0]) {
        EXPECT_EQ(seen.text, "");
        EXPECT_EQ(seen.colours, "normal");
    }
    EXPECT_EQ(menus, (std::vector<std::string>{"Delete From Download Queue (off)"}));
    EXPECT_EQ(Flash(), (std::vector<std::string>{"0:0 Sample 1", "0:1 Sample 2", "0:2 Sample 3", "0:3 Sample 4",
                                                 "0:4 Sample 5", "0:5 Brass", "0:6 Choir", "0:7 Strings"}));

    // A file the file manager reports as completed, in queue mode.
    List().SetQueueMode(true);
    CFile completed(*View().GetFiles().Find(SFileLocation(samples, 0, 5)));
    completed.SetTransferState(3);
    View().OnFile(samples, completed);
    EXPECT_EQ(Cell(List(), 5, CFileListCtrl::COL_STATUS), "Completed");
    EXPECT_EQ(Colours(List(), 5), "bold");
    // Only downloaded files selected: Delete.
    SelectNames({"Sample 1"});
    std::unique_ptr<wxMenu> menu(List().BuildContextMenu());
    ASSERT_EQ(menu->GetMenuItemCount(), 1u);
    EXPECT_EQ(menu->FindItemByPosition(0)->GetItemLabelText(), "Delete");
    EXPECT_TRUE(menu->FindItemByPosition(0)->IsEnabled());
    // Delete with a file in transfer selected posts nothing.
    List().GetRowItem(6)->SetTransferState(2);
    SelectRows({0, 6});
    wxListEvent key(wxEVT_LIST_KEY_DOWN, CFileListCtrl::ID_LIST);
    key.m_code = WXK_DELETE;
    key.SetEventObject(&List());
    List().GetEventHandler()->ProcessEvent(key);
    Pump();
    EXPECT_TRUE(script.titles.empty());
}

TEST_F(ListCells, ARowWhoseFileChangedOrWentShowsTheInstrumentsState)
{
    Start();
    View().SelectBank(0);
    // The rows were drawn: their texts are held.
    for (long row = 0; row < 5; ++row)
        ASSERT_EQ(Cell(List(), row, CFileListCtrl::COL_NAME), "Sample " + std::to_string(row + 1));
    // The user renames a file on the instrument and deletes another: the
    // instrument tells the host, which reads the partition again.
    OnDevice(instrument.path, [&](VeskSim::CSimDevice& device) {
        auto& files = instrument.flash->Partitions()[static_cast<std::size_t>(samples)].files;
        files[{0, 1}].name = "Renamed";
        files.erase({0, 3});
        instrument.flash->SendNotice(device.Firmware(), 0, samples);
    });
    Settle();
    InvalidateTimer().Fire();
    Settle();
    Pump();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Sample 1", "Renamed", "Sample 3", "Sample 5"}));
    for (long row = 0; row < 4; ++row)
        EXPECT_EQ(Cell(List(), row, CFileListCtrl::COL_NAME), Rows()[static_cast<std::size_t>(row)]);
    EXPECT_EQ(List().OnGetItemText(4, CFileListCtrl::COL_NAME), "err item");

    // A changed record of one file (a status the file manager learned):
    // its row takes it at once, whatever the row showed before.
    EXPECT_EQ(Cell(List(), 2, CFileListCtrl::COL_STATUS), "");
    CFile broken(*View().GetFiles().Find(SFileLocation(samples, 0, 2)));
    broken.SetStatus(3);
    View().OnFile(samples, broken);
    EXPECT_EQ(Cell(List(), 2, CFileListCtrl::COL_STATUS), "Unsupported version");
    EXPECT_EQ(Colours(List(), 2), "error");
    // A record for a location the list has no row of changes nothing.
    CFile stranger(SFileLocation(samples, 0, 7));
    List().UpdateFile(stranger);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Sample 1", "Renamed", "Sample 3", "Sample 5"}));
}

TEST_F(FileList, SortArrowsTheStatusSortAndOrganizeMode)
{
    Start(Content(), FileStates);
    auto images = [this] {
        std::vector<int> out;
        for (int column = 0; column < CFileListCtrl::COL_COUNT; ++column)
            out.push_back(List().GetColumnSortImage(column));
        return out;
    };
    EXPECT_EQ(images(), (std::vector<int>{0, -1, -1, -1, -1, -1, -1, -1, -1}));
    // A header click sorts by the column; a second click turns the order.
    wxListEvent click(wxEVT_LIST_COL_CLICK, CFileListCtrl::ID_LIST);
    click.m_col = CFileListCtrl::COL_NAME;
    List().GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(images(), (std::vector<int>{-1, -1, 0, -1, -1, -1, -1, -1, -1}));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Caf\xc3\xa9", "Ol\xc3\xa9", "Sample 1", "Sample 2", "Sample 3",
                                                "Sample 4"}));
    SelectNames({"Sample 2"});
    List().GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(images(), (std::vector<int>{-1, -1, 1, -1, -1, -1, -1, -1, -1}));
    EXPECT_EQ(Rows().front(), "Sample 4");
    // The selection follows its file.
    ASSERT_EQ(View().GetSelection().size(), 1u);
    EXPECT_EQ(View().GetSelection()[0].location, 1);

    // The status sort puts files with problems first.
    View().SortByStatus();
    EXPECT_EQ(images(), (std::vector<int>{-1, -1, -1, -1, -1, -1, -1, -1, 1}));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Sample 4", "Sample 3", "Caf\xc3\xa9", "Sample 2", "Ol\xc3\xa9",
                                                "Sample 1"}));
    // A refill keeps the rows in fill order until the list is enabled again.
    Reread();
    View().RefreshList();
    EXPECT_TRUE(List().IsSortPending());
    EXPECT_EQ(Rows().front(), "Sample 1");
    List().Enable(false);
    EXPECT_FALSE(List().IsSortPending());
    EXPECT_EQ(Rows().front(), "Sample 4");
    List().Enable(true);

    // Organize mode sorts by location, whatever the sort was; leaving it keeps the sort.
    List().SortByColumn(CFileListCtrl::COL_NAME);
    View().SelectBank(0);
    control->SetOrganizeMode(true);
    EXPECT_EQ(List().GetSortState().GetColumn(), CFileListCtrl::COL_LOCATION);
    EXPECT_FALSE(List().GetSortState().IsDescending());
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Sample 1", "Sample 2", "Sample 3", "Sample 4", "Caf\xc3\xa9", "-",
                                                "-", "-"}));
    List().SortByColumn(CFileListCtrl::COL_LOCATION); // descending
    control->SetOrganizeMode(false);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Caf\xc3\xa9", "Sample 4", "Sample 3", "Sample 2", "Sample 1"}));
}

TEST_F(FileList, LoadModeSelectsTheRowTheUserStopsOn)
{
    Start();
    control->SetLoadMode(true);
    View().SelectBank(0);
    ASSERT_EQ(listTimers.timers.size(), 2u); // one per presentation
    Kestor::CManualTimer& pause = *listTimers.timers[0];
    ClearTranscript(instrument.path);
    std::vector<int> activated;
    List().Bind(EVT_FILELIST_ACTIVATED, [&](wxCommandEvent& e) {
        activated.push_back(e.GetInt());
        e.Skip();
    });
    // Down three times: the control moves the selection, the list waits.
    auto key = [this](int code) {
        wxListEvent event(wxEVT_LIST_KEY_DOWN, CFileListCtrl::ID_LIST);
        event.m_code = code;
        event.SetEventObject(&List());
        List().GetEventHandler()->ProcessEvent(event);
    };
    SelectRows({0});
    for (long row = 1; row <= 3; ++row) {
        key(WXK_DOWN);
        EXPECT_EQ(List().GetPendingRow(), row);
        SelectRows({row}); // what the control does with the key
        Pump();
    }
    EXPECT_EQ(pause.starts, 3);
    EXPECT_EQ(pause.milliseconds, 333);
    EXPECT_TRUE(pause.running);
    EXPECT_TRUE(activated.empty());
    pause.Fire();
    Pump();
    Settle();
    EXPECT_EQ(activated, std::vector<int>{-1});
    EXPECT_EQ(List().GetPendingRow(), CFileListCtrl::NO_PENDING_ROW);
    // The instrument selects the file the user stopped on, once.
    EXPECT_EQ(Requests(47), 1u);
    // Up from the first row has nowhere to go; with Shift held nothing waits.
    SelectRows({0});
    key(WXK_UP);
    EXPECT_FALSE(pause.running);
    CFileListCtrl::SetKeyStateReader([] { return static_cast<std::uint32_t>(CModifierKeys::SHIFT); });
    key(WXK_DOWN);
    EXPECT_FALSE(pause.running);
    // Outside load mode the keys only move the selection.
    CFileListCtrl::SetKeyStateReader([] { return 0u; });
    control->SetLoadMode(false);
    key(WXK_DOWN);
    EXPECT_FALSE(pause.running);
}

TEST_F(FileList, AFileOfFourLocationsShowsAsFourRowsSelectedTogether)
{
    Start(Content(), [](VeskSim::CFlashFamily& flash) {
        for (auto& p : flash.Partitions())
            if (p.name == "Samp Lib") {
                VeskSim::SSimFile grand = p.files[{0, 0}];
                grand.name = "Grand_Bright";
                grand.span = 4;
                p.files[{1, 2}] = grand;
            }
    });
    SViewSettings settings = View().GetViewSettings();
    settings.spannedFiles = true;
    control->SetViewSettings(settings);
    View().SelectBank(1);
    control->SetOrganizeMode(true);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"-", "-", "Grand_Bright", "Grand_Bright", "Grand_Bright",
                                                "Grand_Bright", "-", "-"}));
    const Kestor::Product::SPartition& formatter = Kestor::Product::GetCurrentPartition(samples);
    for (long row = 2; row <= 5; ++row) {
        const bool extra = row > 2;
        EXPECT_EQ(List().GetRowItem(row)->IsContinuation(), extra);
        EXPECT_EQ(Cell(List(), row, CFileListCtrl::COL_LOCATION), std::to_string(row + 1));
        EXPECT_EQ(Cell(List(), row, CFileListCtrl::COL_NAME), formatter.FormatName("Grand_Bright"));
        EXPECT_EQ(Cell(List(), row, CFileListCtrl::COL_INFO), formatter.FormatInfo("Grand_Bright"));
        for (int column : {CFileListCtrl::COL_VERSION, CFileListCtrl::COL_SIZE})
            EXPECT_EQ(Cell(List(), row, column).empty(), extra) << row << " " << column;
        if (extra)
            EXPECT_EQ(Cell(List(), row, CFileListCtrl::COL_STATUS), "");
    }
    // Clicking any of the four selects all four, and the panel hears of one file.
    List().DeselectAll();
    Pump();
    List().Select(4, true);
    Pump();
    EXPECT_EQ(List().GetSelectedRows(), (std::vector<long>{2, 3, 4, 5}));
    ASSERT_EQ(View().GetSelection().size(), 1u);
    EXPECT_EQ(View().GetSelection()[0].location, 2);
}

TEST_F(FileList, TheBackgroundIsErasedOnlyOutsideTheRows)
{
    Start();
    View().SelectBank(0);
    wxWindow* rows = List().GetRowsWindow();
    const wxSize size = rows->GetClientSize();
    ASSERT_GT(size.y, 200);
    wxBitmap bitmap(size.x, size.y, 24);
    const wxColour marker(10, 20, 200);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(wxBrush(marker));
        dc.Clear();
        ASSERT_TRUE(List().EraseOutsideRows(dc));
    }
    const wxImage image = bitmap.ConvertToImage();
    auto at = [&](wxPoint p) { return wxColour(image.GetRed(p.x, p.y), image.GetGreen(p.x, p.y), image.GetBlue(p.x, p.y)); };
    // The rows keep what they had (they paint themselves); below them the list's ground.
    EXPECT_EQ(at(RowPoint(0) + wxPoint(40, 0)), marker);
    EXPECT_EQ(at(RowPoint(4) + wxPoint(40, 0)), marker);
    EXPECT_EQ(at(wxPoint(40, size.y - 3)), rows->GetBackgroundColour());
    // Without rows the toolkit erases as usual.
    control->SetOrganizeMode(false);
    View().SelectBank(1);
    ASSERT_EQ(List().GetRowCount(), 0u);
    wxMemoryDC dc(bitmap);
    EXPECT_FALSE(List().EraseOutsideRows(dc));
}

TEST_F(FileList, TheRowsAndTheSpaceAroundThemMakeOneSurface)
{
    Start();
    View().SelectBank(0);
    wxWindow* rows = List().GetRowsWindow();
    const wxSize size = rows->GetClientSize();
    ASSERT_GT(List().GetRowCount(), 3u);
    ASSERT_GT(size.y, 200);
    // The list fills the rows' rectangle with its colour before the rows are
    // drawn, and the space around them with the same colour: enabled, its
    // own colour; disabled, the colour of its disabled rows.
    for (const bool enabled : {true, false}) {
        SCOPED_TRACE(enabled ? "enabled" : "disabled");
        List().Enable(enabled);
        const wxColour ground = enabled ? rows->GetBackgroundColour() : List().OnGetItemAttr(0)->GetBackgroundColour();
        EXPECT_EQ(List().GetGroundColour(), ground);
        wxBitmap bitmap(size.x, size.y, 24);
        {
            wxMemoryDC dc(bitmap);
            dc.SetBackground(wxBrush(wxColour(10, 20, 200)));
            dc.Clear();
            List().PaintRowsGround(dc);
            ASSERT_TRUE(List().EraseOutsideRows(dc));
        }
        const wxImage image = bitmap.ConvertToImage();
        int others = 0;
        for (int y = 0; y < size.y; y += 5)
            for (int x = 0; x < size.x; x += 5)
                if (wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)) != ground)
                    ++others;
        EXPECT_EQ(others, 0);
    }
    List().Enable(true);
}

TEST_F(FileList, TenThousandRowsAreDrawnOnDemand)
{
    auto* window = new wxFrame(nullptr, wxID_ANY, "ten thousand", wxDefaultPosition, wxSize(900, 700));
    CListOwner owner;
    auto* list = new CFileListCtrl(&owner, window);
    CCountingFormatter formatter;
    SViewSettings settings;
    settings.formatter = &formatter;
    list->SetViewSettings(settings);
    SListViewOptions options;
    for (std::int32_t bank = 0; bank < 10; ++bank)
        options.banks.emplace_back(bank, 1000);
    list->SetViewOptions(options);
    // 5000 files on every other location of ten banks of 1000: with the free
    // locations, 10,000 rows.
    std::vector<std::unique_ptr<CFile>> files;
    std::vector<CFile*> shown;
    for (int i = 0; i < 5000; ++i) {
        files.push_back(std::make_unique<CFile>(SFileLocation(1, i / 500, (i % 500) * 2),
                                                wxString::Format("Sound %04d", (i * 7919) % 5000), 0, 40000u, 0, 0,
                                                400, 3 << 16, 1, 0));
        shown.push_back(files.back().get());
    }
    const std::vector<wxString> titles = {"Bank", "Location", "Name", "Info", "Version", "Category", "Size", "Date", ""};
    int selections = 0;
    list->Bind(EVT_FILELIST_SELECTED, [&](wxCommandEvent&) { ++selections; });
    window->Show();
    list->SetFiles(titles, shown, true, false);
    ASSERT_EQ(list->GetItemCount(), 10000);
    EXPECT_EQ(list->GetRowItem(1)->IsEmptySlot(), true);
    EXPECT_EQ(list->GetRowItem(9999)->GetBank(), 9);
    EXPECT_EQ(list->GetRowItem(9998)->meta.GetLocation(), 998);
    // Painted until a paint asks for nothing more (a pointer left over the
    // list by an earlier test may have asked for one cell's text first).
    for (int i = 0, before = -1; i < 20 && (formatter.names == 0 || formatter.names != before); ++i) {
        before = formatter.names;
        Paint(*window);
    }
    // Only the rows on the screen were asked for, and each cell only once.
    const int perPage = list->GetCountPerPage();
    ASSERT_GT(formatter.names, 0);
    EXPECT_LE(formatter.names, (perPage + 2) / 2 + 1); // every other row is a free location
    int drawn = formatter.names;
    Paint(*window);
    EXPECT_EQ(formatter.names, drawn);
    // Selecting the whole list reads the last row only (the one event that
    // reports it) and reports once.
    list->SelectAll();
    Pump();
    EXPECT_EQ(selections, 1);
    EXPECT_EQ(list->GetSelectedItemCount(), 10000);
    EXPECT_LE(formatter.names, drawn + 1);
    list->DeselectAll();
    drawn = formatter.names;
    // Sorting compares the files' names, not the texts of their cells (the
    // selection it clears reads the last row).
    list->SortByColumn(CFileListCtrl::COL_NAME);
    EXPECT_LE(formatter.names, drawn + 1);
    EXPECT_TRUE(list->GetRowItem(4999)->IsEmptySlot()); // free locations have no name: first
    EXPECT_EQ(list->GetRowItem(5000)->meta.GetName(), "Sound 0000");
    EXPECT_EQ(list->GetRowItem(9999)->meta.GetName(), "Sound 4999");
    Paint(*window);
    EXPECT_LE(formatter.names - drawn, perPage + 2);
    // A sort keeps the selected files selected (the toolkit reads the row
    // of each selection it changes, once).
    drawn = formatter.names;
    list->SelectAll();
    list->SortByColumn(CFileListCtrl::COL_NAME);
    EXPECT_EQ(list->GetSelectedItemCount(), 5000);
    EXPECT_EQ(list->GetRowItem(0)->meta.GetName(), "Sound 4999");
    EXPECT_LE(formatter.names - drawn, 5000 + perPage + 2);
    drawn = formatter.names;
    Paint(*window);
    EXPECT_EQ(formatter.names, drawn);
    window->Destroy();
    Pump();
}

} // namespace LibTest
