// The file list of a librarian panel.
#include "kestor/filemanagerview/file_list_ctrl.h"

#include "kestor/filemanager/dependencies.h"
#include "kestor/filemanager/file_names.h"
#include "kestor/filemanagerview/file_list_simple.h"
#include "kestor/product/instrument_files.h"
#include "kestor/product/partition.h"
#include "kestor/product/product_base.h"
#include "kestor/product/product_registry.h"
#include "kestor/ui/art.h"
#include "kestor/ui/widgets.h"
#include "widgets/gui_style.h"

#include <wx/datetime.h>
#include <wx/dcclient.h>
#include <wx/imaglist.h>
#include <wx/menu.h>
#include <wx/settings.h>

#include <algorithm>
#include <limits>
#include <unordered_set>

namespace Kestor::FileManager::View {

// Each event carries one number in GetInt: the row for a selection change, the choice for a relink
// choice, -1 or a row for an activation and 0 for the rest. The two LATER events are ones the list
// posts to itself to finish a selection change; listeners wait for the plain selected and
// deselected events that follow them.
wxDEFINE_EVENT(EVT_FILELIST_SELECTED, wxCommandEvent);
wxDEFINE_EVENT(EVT_FILELIST_DESELECTED, wxCommandEvent);
wxDEFINE_EVENT(EVT_FILELIST_ACTIVATED, wxCommandEvent);
wxDEFINE_EVENT(EVT_FILELIST_SELECTED_LATER, wxCommandEvent);
wxDEFINE_EVENT(EVT_FILELIST_DESELECTED_LATER, wxCommandEvent);
wxDEFINE_EVENT(EVT_FILELIST_REFRESH, wxCommandEvent);
wxDEFINE_EVENT(EVT_FILELIST_DELETE, wxCommandEvent);
wxDEFINE_EVENT(EVT_FILELIST_DELETE_FROM_QUEUE, wxCommandEvent);
wxDEFINE_EVENT(EVT_FILELIST_UPLOAD, wxCommandEvent);
wxDEFINE_EVENT(EVT_FILELIST_UPLOAD_TO_BUNDLE, wxCommandEvent);
wxDEFINE_EVENT(EVT_FILELIST_DOWNLOAD, wxCommandEvent);
wxDEFINE_EVENT(EVT_FILELIST_RENAME, wxCommandEvent);
wxDEFINE_EVENT(EVT_FILELIST_DUPLICATE, wxCommandEvent);
wxDEFINE_EVENT(EVT_FILELIST_SUBSTITUTE, wxCommandEvent);
wxDEFINE_EVENT(EVT_FILELIST_RELINK, wxCommandEvent);
wxDEFINE_EVENT(EVT_FILELIST_RELINK_CHOICE, wxCommandEvent);
wxDEFINE_EVENT(EVT_FILELIST_GET_DEPENDENCY, wxCommandEvent);

namespace {

// The three hooks below live in function-local statics, so they exist from their first use on and
// one value serves all lists of the process.
CFileListCtrl::KeyStateReader& KeyReader()
{
    static CFileListCtrl::KeyStateReader reader;
    return reader;
}

CFileListCtrl::DragLoop& DragLoopHook()
{
    static CFileListCtrl::DragLoop loop;
    return loop;
}

// An empty factory means that none was set; the constructor then takes the toolkit's timers.
Kestor::TimerFactory& PauseTimers()
{
    static Kestor::TimerFactory factory;
    return factory;
}

// A reader that was set replaces the keyboard altogether; the real modifier keys are asked only
// where there is none.
std::uint32_t HeldKeys()
{
    if (KeyReader())
        return KeyReader()();
    return CModifierKeys::FromKeyboard().GetBits();
}

// A virtual list asks for at most this many rows of one bank.
constexpr std::int32_t MAX_BANK_ROWS = 1024;

// The header's sort arrows: 8 by 8, one grey on a transparent ground, a
// triangle in rows 3 to 6 (pointing up when ascending).
wxBitmap SortArrow(bool descending)
{
    wxImage image(8, 8);
    // The mask colour is painted over the whole image first, so what the triangle does not cover
    // stays transparent.
    image.SetMaskColour(255, 0, 255);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            image.SetRGB(x, y, 255, 0, 255);
    for (int i = 0; i < 4; ++i) {
        // The tip is one pixel at x 4 and each step widens it by one on both sides, up to x 1 to 7
        // for i = 3, which still fits 8 pixels. Ascending runs from row 3 down to 6, descending
        // from row 6 up to 3, so the tip points the other way.
        const int row = descending ? 6 - i : 3 + i;
        for (int x = 4 - i; x <= 4 + i; ++x)
            image.SetRGB(x, row, 128, 128, 128);
    }
    return wxBitmap(image);
}

// Row positions as a set (selections of whole lists are compared row by row).
struct SLocationKeyHash {
    std::size_t operator()(std::uint64_t key) const { return std::hash<std::uint64_t>()(key); }
};
// The bank fills the upper 32 bits and the location the lower: bank 1, location 2 gives
// 0x0000000100000002. Both pass through an unsigned 32-bit type first, because a location of -1
// would otherwise extend its sign over the bank's half.
std::uint64_t LocationKey(std::int32_t bank, std::int32_t location)
{
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(bank)) << 32) |
           static_cast<std::uint32_t>(location);
}

} // namespace

// ---- row cache --------------------------------------------------------------------

void SRowCache::Grow(std::size_t rows)
{
    // The cache grows but does not shrink, so a shorter list keeps the spare entries. The texts
    // are invalidated even when the size stays, since the same row number may now stand for
    // another file.
    if (m_entries.size() < rows)
        m_entries.resize(rows);
    Invalidate();
}

void SRowCache::Invalidate()
{
    // Only the flags are cleared; the strings keep their old contents until Store writes over
    // them, and Find does not hand them out meanwhile.
    for (SEntry& entry : m_entries)
        std::fill(std::begin(entry.valid), std::end(entry.valid), false);
}

void SRowCache::InvalidateRow(std::size_t row)
{
    if (row < m_entries.size())
        std::fill(std::begin(m_entries[row].valid), std::end(m_entries[row].valid), false);
}

const wxString* SRowCache::Find(std::size_t row, std::size_t column) const
{
    // Nine columns are held per row. A negative column cast to an unsigned type becomes a huge
    // number and so fails the same test.
    if (row >= m_entries.size() || column >= 9 || !m_entries[row].valid[column])
        return nullptr;
    // The pointer leads into the cache itself: use it or copy it before the next Grow or Store.
    return &m_entries[row].text[column];
}

void SRowCache::Store(std::size_t row, std::size_t column, const wxString& text)
{
    // A cell outside the cache is dropped without notice; its text is simply built again at the
    // next request.
    if (row >= m_entries.size() || column >= 9)
        return;
    m_entries[row].text[column] = text;
    m_entries[row].valid[column] = true;
}

void CFileListCtrl::SetKeyStateReader(KeyStateReader reader)
{
    KeyReader() = std::move(reader);
}

void CFileListCtrl::SetDragLoop(DragLoop loop)
{
    DragLoopHook() = std::move(loop);
}

void CFileListCtrl::SetTimerFactory(Kestor::TimerFactory factory)
{
    PauseTimers() = std::move(factory);
}

// The style is kept in m_style as well as passed to the base, because SetFiles adds and removes
// the row rules relative to it.
CFileListCtrl::CFileListCtrl(IFileListCtrl* owner, wxWindow* parent, wxWindowID id, const wxPoint& position,
                             const wxSize& size, long style)
    : wxListView(parent, id, position, size, style, wxDefaultValidator, "listCtrl"), m_owner(owner),
      m_style(style)
{
    // The factory is read once here, so a factory set later affects only lists created after it.
    const Kestor::TimerFactory factory = PauseTimers() ? PauseTimers() : Kestor::MakeToolkitTimers();
    // The callback holds a bare this, which is why the destructor ends the timer before anything
    // else.
    m_timer = factory([this] { OnTimer(); });
    ApplyColours();
    m_dropTarget = new CLibrarianDropTarget(this);
    // The window takes ownership of the drop target; m_dropTarget is only a way to reach it and
    // must not be deleted.
    SetDropTarget(m_dropTarget);
    auto* arrows = new wxImageList(8, 8, true, 2);
    // The order of the two images matters: UpdateSortIndicator uses index 0 for ascending and 1
    // for descending.
    arrows->Add(SortArrow(false));
    arrows->Add(SortArrow(true));
    // AssignImageList hands the image list over to the control, so nothing here deletes it.
    AssignImageList(arrows, wxIMAGE_LIST_SMALL);

    Bind(wxEVT_LIST_ITEM_SELECTED, &CFileListCtrl::OnItemSelected, this, id);
    Bind(wxEVT_LIST_ITEM_DESELECTED, &CFileListCtrl::OnItemDeselected, this, id);
    Bind(wxEVT_LIST_ITEM_ACTIVATED, &CFileListCtrl::OnItemActivated, this, id);
    Bind(wxEVT_LIST_COL_CLICK, &CFileListCtrl::OnHeaderClick, this, id);
    Bind(wxEVT_LIST_BEGIN_DRAG, &CFileListCtrl::OnBeginDrag, this, id);
    Bind(wxEVT_LIST_COL_BEGIN_DRAG, &CFileListCtrl::OnColumnBeginDrag, this, id);
    Bind(wxEVT_LIST_ITEM_RIGHT_CLICK, &CFileListCtrl::OnItemRightClick, this, id);
    Bind(wxEVT_LIST_KEY_DOWN, &CFileListCtrl::OnKey, this, id);
    // These two are bound without an id, because Send puts the row number where a command event
    // has its window id.
    Bind(EVT_FILELIST_SELECTED_LATER, &CFileListCtrl::OnSelectedLater, this);
    Bind(EVT_FILELIST_DESELECTED_LATER, &CFileListCtrl::OnDeselectedLater, this);
    // One range covers the plain menu commands. A new command needs an id between these two ends,
    // or a binding of its own, to reach OnMenu.
    Bind(wxEVT_MENU, &CFileListCtrl::OnMenu, this, ID_MENU_UPLOAD, ID_MENU_DUPLICATE);
    Bind(wxEVT_MENU, &CFileListCtrl::OnMenu, this, ID_MENU_RELINK_CHOICE,
         ID_MENU_RELINK_CHOICE + RELINK_CHOICE_COUNT - 1);
    Bind(wxEVT_SYS_COLOUR_CHANGED, &CFileListCtrl::OnSysColourChanged, this);
    // Mouse events reach the window that shows the rows.
    wxWindow* rows = RowsWindow();
    // The right press has a handler of its own and is therefore missing from the list of mouse
    // events below.
    rows->Bind(wxEVT_RIGHT_DOWN, &CFileListCtrl::OnRightDown, this);
    // The loop stores bare event types, so the tag gives each one its event class back, which Bind
    // needs to accept the handler.
    for (const wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MOTION,
                                   wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP, wxEVT_RIGHT_UP, wxEVT_ENTER_WINDOW,
                                   wxEVT_LEAVE_WINDOW, wxEVT_MOUSEWHEEL})
        rows->Bind(wxEventTypeTag<wxMouseEvent>(type), &CFileListCtrl::OnMouse, this);
    rows->Bind(wxEVT_ERASE_BACKGROUND, &CFileListCtrl::OnEraseBackground, this);
    rows->Bind(wxEVT_PAINT, &CFileListCtrl::OnRowsPaint, this);
    rows->Bind(wxEVT_CONTEXT_MENU, &CFileListCtrl::OnContextMenu, this);
    // The mouse a refusal holds can be taken from it (by another program's
    // grab, for one): the refusal ends.
    rows->Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent& event) {
        if (m_refusing)
            EndRefusal();
        else
            event.Skip();
    });
    UpdateSortIndicator();
}

CFileListCtrl::~CFileListCtrl()
{
    // The order counts: first the timer, whose callback uses this object, then the sorter's plain
    // pointers, and last the rows they point to.
    m_timer.reset();
    m_sort.ClearItems();
    m_rows.clear();
}

wxWindow* CFileListCtrl::RowsWindow() const
{
    // The generic list draws its rows in a child window of its own, which
    // gets the mouse and the drops.
    for (wxWindow* child : GetChildren())
        if (static_cast<void*>(child) == static_cast<void*>(m_mainWin))
            return child;
    // Where the list has no such child, it draws its rows itself. Callers that convert coordinates
    // therefore compare the result with this before they subtract a window position.
    return const_cast<CFileListCtrl*>(this);
}

// ---- settings ---------------------------------------------------------------------

void CFileListCtrl::SetViewSettings(const SViewSettings& settings)
{
    m_settings = settings;
}

void CFileListCtrl::SetViewOptions(const SListViewOptions& options)
{
    m_options = options;
}

void CFileListCtrl::SetQueueMode(bool on)
{
    if (on == m_queueMode)
        return;
    // Cached texts go before the repaint, so that all visible cells are built again for the new
    // mode.
    m_rowCache.Invalidate();
    m_queueMode = on;
    Refresh(false);
}

void CFileListCtrl::SetBankOrder(const std::int32_t* positions, std::int32_t count)
{
    // A null table or a count of zero only switches the order off and leaves the stored positions
    // alone. At most six positions are taken; with a smaller count the later entries keep their
    // former values.
    m_sort.bankOrderEnabled = positions && count > 0;
    if (m_sort.bankOrderEnabled)
        for (std::int32_t i = 0; i < std::min<std::int32_t>(count, 6); ++i)
            m_sort.bankOrderTable[i] = positions[i];
}

std::int32_t CFileListCtrl::GetBankPosition(std::int32_t bank) const
{
    // The cast turns a negative bank into a large number, so one comparison catches both ends:
    // bank 7 and bank -1 come back unchanged, and only 0 to 5 index the table.
    if (static_cast<std::uint32_t>(bank) > 5)
        return bank;
    return m_sort.bankOrderTable[bank];
}

bool CFileListCtrl::IsBankColumnShown() const
{
    // A true result also proves that there is an owner; SetFiles relies on this when it asks for
    // bank names without a further test.
    return m_owner && m_owner->IsAllBanks() && !m_options.ffsidNaming;
}

// ---- fills ------------------------------------------------------------------------

void CFileListCtrl::SetColumns(const std::vector<wxString>& titles)
{
    m_titles = titles;
    // Widths are given unscaled, and 0 hides a column while keeping its index, so the COL_ numbers
    // stay valid whatever the settings show. The conditions have counterparts in OnColumnBeginDrag
    // and GetColumnText; change them together.
    const int widths[COL_COUNT] = {
        IsBankColumnShown() ? 105 : 0,
        80,
        190,
        m_settings.infoColumn ? 80 : 0,
        70,
        m_settings.categoryColumn ? 100 : 0,
        m_options.sizesHidden ? 0 : 65,
        m_options.datesValid && m_settings.dateColumn ? 105 : 0,
        300,
    };
    const wxListColumnFormat formats[COL_COUNT] = {wxLIST_FORMAT_LEFT,   wxLIST_FORMAT_RIGHT, wxLIST_FORMAT_LEFT,
                                                   wxLIST_FORMAT_LEFT,   wxLIST_FORMAT_CENTRE, wxLIST_FORMAT_LEFT,
                                                   wxLIST_FORMAT_RIGHT, wxLIST_FORMAT_LEFT,  wxLIST_FORMAT_LEFT};
    // With an equal number of titles the columns are updated where they stand, which is what lets
    // the user's widths outlive a refill. Any other number rebuilds them all.
    const bool inPlace = GetColumnCount() == static_cast<int>(titles.size());
    if (!inPlace)
        DeleteAllColumns();
    for (std::size_t i = 0; i < titles.size(); ++i) {
        int width;
        wxListColumnFormat format = wxLIST_FORMAT_LEFT;
        if (i < COL_COUNT) {
            width = Kestor::Art::ScaleInt(widths[i]);
            format = formats[i];
        } else {
            // Titles beyond the known columns each get an equal share of the window: 900 pixels
            // and 10 titles give 90. The divisor cannot be zero inside this loop.
            width = GetClientSize().x / static_cast<int>(titles.size());
        }
        const int column = static_cast<int>(i);
        if (inPlace) {
            wxListItem item;
            item.SetMask(wxLIST_MASK_TEXT | wxLIST_MASK_FORMAT);
            item.SetText(titles[i]);
            item.SetAlign(format);
            SetColumn(column, item);
            // A width the user dragged survives refills while the column stays shown.
            const int present = GetColumnWidth(column);
            // A zero on either side means that the column gets hidden or comes back. A date column
            // dragged to 150 keeps 150; once the setting hides it the width becomes 0, and when it
            // is shown again it starts from the scaled 105.
            if (!(width != 0 && present != 0))
                SetColumnWidth(column, width);
        } else {
            InsertColumn(column, titles[i], format, width);
        }
    }
    // Newly inserted columns have no image, so the arrow has to be set again after each change of
    // the columns.
    UpdateSortIndicator();
}

void CFileListCtrl::DeleteRows()
{
    // The sorter holds plain pointers to the rows and has to forget them before the rows are
    // destroyed.
    m_sort.ClearItems();
    m_rows.clear();
}

// Replaces all rows: the state worth keeping is noted, the old rows go, one item per file (and per
// free location, if those are shown) is made, and the display order, sort, selection and scroll
// position are put back. The CFile pointers must not be null; the rows are built from the files
// they point to.
void CFileListCtrl::SetFiles(const std::vector<wxString>& titles, const std::vector<CFile*>& files,
                             bool organizeMode, bool searching)
{
    // Painting stops until the Thaw at the end. An early return added in between would leave the
    // list frozen.
    Freeze();
    const bool showSlots = organizeMode && !searching;
    // The top row and the selection must be read now, because the count is set to zero further
    // down. The selection is kept as banks and locations, since row numbers mean nothing after a
    // refill.
    const long topRow = GetTopItem();
    LocationList remembered;
    const bool remember = m_active;
    if (remember)
        remembered = GetSelectedFiles();
    // The rules are added for the slot view only, and always to the original style, so they
    // disappear again with the next ordinary fill. The style is set only when it differs.
    const long style = showSlots ? (m_style | wxLC_HRULES) : m_style;
    if (GetWindowStyleFlag() != style)
        SetWindowStyleFlag(style);

    // The selection belongs to the rows that go now: clear it quietly.
    SetEvtHandlerEnabled(false);
    // The list is told that it is empty before its rows are destroyed, so it does not count rows
    // that no longer exist.
    SetItemCount(0);
    SetEvtHandlerEnabled(true);
    DeleteRows();
    SetColumns(titles);

    // Only an estimate for the allocation: occupied locations are counted twice and continuation
    // rows not at all. A negative bank count adds nothing.
    std::size_t reserve = files.size();
    if (showSlots)
        for (const auto& [bank, count] : m_options.banks)
            reserve += static_cast<std::size_t>(std::max(count, 0));
    m_rows.reserve(reserve);
    for (CFile* file : files) {
        auto row = std::make_unique<CItem>(*file, &m_sort, this);
        // With the setting on, a file of span 4 takes four rows. At location 8 it gets its own row
        // at 8 and continuation rows at 9, 10 and 11, each with span 0 and with bank and location
        // 8 noted as its owner.
        const bool spans = m_settings.spannedFiles && file->GetSpan() == 4;
        row->SetHasContinuations(spans);
        // Bank and location are read before the row is moved into m_rows; after that the local
        // pointer is empty.
        const std::int32_t bank = row->GetBank();
        const std::int32_t location = row->GetLocation();
        m_rows.push_back(std::move(row));
        if (spans) {
            for (std::int32_t i = 0; i < 3; ++i) {
                auto extra = std::make_unique<CItem>(*file, &m_sort, this);
                extra->meta.SetLocation(location + 1 + i);
                extra->SetSpan(0);
                extra->SetContinuation(true);
                extra->SetOwnerBank(bank);
                extra->SetOwnerLocation(location);
                m_rows.push_back(std::move(extra));
            }
        }
    }
    if (showSlots) {
        // Free locations go between the files, in location order (banks and
        // locations compared as unsigned numbers): one pass over both.
        const std::int32_t partition = m_owner ? m_owner->GetPartitionIndex() : -1;
        // Compared as unsigned numbers, a bank or location of -1 comes after all real ones, so
        // such a row ends up behind the slots.
        auto key = [](std::int32_t bank, std::int32_t location) {
            return std::make_pair(static_cast<std::uint32_t>(bank), static_cast<std::uint32_t>(location));
        };
        std::vector<std::unique_ptr<CItem>> merged;
        merged.reserve(reserve);
        std::size_t next = 0;
        for (const auto& [bank, count] : m_options.banks) {
            // Free rows stop at MAX_BANK_ROWS: a bank of 5000 shows them for locations 0 to 1023
            // only. Files beyond that are not lost, since the loop here or the one after it still
            // moves them over.
            for (std::int32_t location = 0; location < std::min(count, MAX_BANK_ROWS); ++location) {
                const auto slot = key(bank, location);
                // The single pass needs files and banks in ascending order. With a count of 4 and
                // a file at 1 the result is free 0, file 1, free 2, free 3. If files at 5 and 2
                // came in that order, location 2 would get a free row besides its file.
                while (next < m_rows.size() && key(m_rows[next]->GetBank(), m_rows[next]->GetLocation()) < slot)
                    merged.push_back(std::move(m_rows[next++]));
                // The file is not moved yet: next stays on it, and the next higher slot or the
                // closing loop takes it over. Only the free row is left out.
                if (next < m_rows.size() && key(m_rows[next]->GetBank(), m_rows[next]->GetLocation()) == slot)
                    continue; // a file's row is there
                merged.push_back(std::make_unique<CItem>(SFileLocation(partition, bank, location), &m_sort, this));
            }
        }
        while (next < m_rows.size())
            merged.push_back(std::move(m_rows[next++]));
        m_rows = std::move(merged);
    }
    // The sorter gets plain pointers to work on, while m_rows keeps the ownership and the order of
    // the fill. Row numbers of the list therefore index m_sort.items, not m_rows.
    std::vector<CItem*> display;
    display.reserve(m_rows.size());
    for (const auto& r : m_rows)
        display.push_back(r.get());
    m_sort.SetItems(display);
    m_rowCache.Grow(m_rows.size());
    // The sorter's items and the cache are in place before the count is raised, so the list finds
    // data for any row it asks for. Events stay off so that listeners hear nothing of the count.
    SetEvtHandlerEnabled(false);
    SetItemCount(static_cast<long>(m_rows.size()));
    SetEvtHandlerEnabled(true);
    m_sort.Sync();
    m_sort.SetCategoryByListOrder(m_settings.categoryListOrder);
    // Free rows that have just appeared start out sorted by location. Later fills in organize mode
    // keep the column the user chose, which is why m_organizeMode is updated only after this test.
    if (showSlots && !m_organizeMode)
        m_sort.Set(COL_LOCATION, 0);
    m_organizeMode = organizeMode;
    UpdateSortIndicator();
    // Status texts of a refill are read once the partition is ready again:
    // a sort by them waits for the next Enable.
    m_sortPending = m_sort.GetColumn() == COL_STATUS;
    if (!m_sortPending) {
        if (m_rows.empty()) {
            Refresh(true);
        } else {
            m_sort.Sort(this);
            RefreshRows(0, static_cast<long>(m_rows.size()) - 1);
        }
    } else {
        Refresh(false);
    }

    // Without a selection to restore, the scroll position is restored instead; with one,
    // SelectLocations scrolls to the selected files.
    if (remember && !remembered.empty()) {
        DeselectAll();
        SelectLocations(remembered);
    } else if (!m_rows.empty()) {
        // EnsureVisible scrolls no further than it must. Coming from the end of the list, the
        // former top row stops at the upper edge again rather than at the lower one.
        EnsureVisible(static_cast<long>(m_rows.size()) - 1);
        if (topRow >= 0 && topRow < static_cast<long>(m_rows.size()))
            EnsureVisible(topRow);
    }
    if (IsBankColumnShown()) {
        // Fitted to the header and the bank names (a virtual list cannot
        // measure rows it has not drawn).
        wxClientDC dc(this);
        dc.SetFont(GetFont());
        // Each bank name is measured once however many rows share it. The column gets the widest
        // text plus 16 for margins, but at least 105: unscaled, a text of 130 gives 146 and one of
        // 60 gives 105.
        int width = dc.GetTextExtent(m_titles.empty() ? wxString() : m_titles[0]).x;
        std::vector<std::int32_t> measured;
        for (const auto& row : m_rows) {
            const std::int32_t bank = row->GetBank();
            if (std::find(measured.begin(), measured.end(), bank) != measured.end())
                continue;
            measured.push_back(bank);
            width = std::max(width, dc.GetTextExtent(m_owner->GetBankName(bank)).x);
        }
        SetColumnWidth(COL_BANK, std::max(width + Kestor::Art::ScaleInt(16), Kestor::Art::ScaleInt(105)));
    }
    Thaw();
}

// Changes the first row at the file's partition, bank and location, and does nothing when there is
// none. The CItem object itself stays, so the sorter's pointers hold and the selection is left
// alone; the row also keeps its place, even if the new data would sort elsewhere.
void CFileListCtrl::UpdateFile(const CFile& file)
{
    const auto& map = const_cast<CFile&>(file);
    const std::int32_t partition = map.GetPartition();
    for (auto& row : m_rows) {
        if (row->GetPartition() != partition || row->GetBank() != file.meta.GetBank() ||
            row->GetLocation() != file.meta.GetLocation())
            continue;
        CItem fresh(file, &m_sort, this);
        // The row becomes a plain file row with the record's data.
        CItem* target = row.get();
        target->meta = fresh.meta;
        target->SetPartition(fresh.GetPartition());
        target->SetSpan(fresh.GetSpan());
        target->SetStatus(fresh.GetStatus());
        target->SetTransferState(fresh.GetTransferState());
        target->SetProgress(fresh.GetProgress());
        target->SetDependencyStatus(fresh.GetDependencyStatus());
        target->SetDependencies(fresh.GetDependencies());
        // A free slot can become a file's row here, so every mark of the former kind of row has to
        // be taken off, not only the file data copied.
        target->SetEmptySlot(false);
        target->SetContinuation(false);
        target->SetHasContinuations(false);
        target->SetOwnerBank(-1);
        target->SetOwnerLocation(-1);
        // GetStatusText returns a held text without looking further, so the old one must go for
        // the new state to show.
        target->ClearStatusText();
        const std::uint32_t index = m_sort.IndexOf(target);
        // The all-ones index is the sorter's answer for an item it does not hold; there is no cell
        // to invalidate or repaint then.
        if (index != 0xFFFFFFFFu) {
            m_rowCache.InvalidateRow(index);
            RefreshRow(static_cast<long>(index));
        }
        return;
    }
}

// Drops the texts kept in the items. The copies in the row cache are separate and last until the
// cache is invalidated, as Enable(true) does.
void CFileListCtrl::ClearStatusTexts()
{
    for (auto& row : m_rows)
        row->ClearStatusText();
}

void CFileListCtrl::SortByColumn(std::int32_t column)
{
    m_rowCache.Invalidate();
    m_sort.ClickColumn(column);
    // Sorting moves files to other rows while the list's selection stays on row numbers. The
    // selected files are therefore noted by location and selected again after the sort.
    const LocationList remembered = GetSelectedFiles();
    UpdateSortIndicator();
    Resort();
    DeselectAll();
    SelectLocations(remembered);
}

void CFileListCtrl::SortByStatus()
{
    m_sort.Set(COL_STATUS, 0);
    SortByColumn(COL_STATUS);
}

void CFileListCtrl::Resort()
{
    // An empty list has no row range to refresh, so the whole window is repainted instead.
    if (m_rows.empty()) {
        Refresh(true);
        return;
    }
    m_sort.Sort(this);
    // The cache is indexed by display row, so after a sort each entry may belong to another file.
    m_rowCache.Invalidate();
    RefreshRows(0, static_cast<long>(m_rows.size()) - 1);
}

void CFileListCtrl::UpdateSortIndicator()
{
    const int count = GetColumnCount();
    for (int column = 0; column < count; ++column) {
        if (column == m_sort.GetColumn())
            SetColumnImage(column, m_sort.IsDescending() ? 1 : 0);
        else
            ClearColumnImage(column);
    }
}

int CFileListCtrl::GetColumnSortImage(int column) const
{
    // Returns -1 for a column that does not exist, otherwise the image that UpdateSortIndicator
    // gave it.
    if (column < 0 || column >= GetColumnCount())
        return -1;
    wxListItem item;
    item.SetMask(wxLIST_MASK_IMAGE);
    GetColumn(column, item);
    return item.GetImage();
}

// ---- selection --------------------------------------------------------------------

void CFileListCtrl::SetSelectionQuietly(bool select)
{
    // Changes all rows but lets only the last one raise an event, so listeners react once and not
    // once per row. An empty list returns here, because the last row would be -1, and raises no
    // event at all.
    const long count = GetItemCount();
    if (count == 0)
        return;
    SetEvtHandlerEnabled(false);
    // Every row at once where the list allows several (a row at a time makes
    // the toolkit read each row's texts), then the last one back.
    if (!HasFlag(wxLC_SINGLE_SEL)) {
        // Index -1 addresses all rows. For a selection of 5 rows all become selected, row 4 is
        // taken back while events are off, and the final Select makes a real change of row 4.
        // Without that step back there would be nothing left to change and no event.
        SetItemState(-1, select ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
        Select(count - 1, !select);
    } else {
        for (long row = 0; row < count - 1; ++row)
            Select(row, select);
    }
    SetEvtHandlerEnabled(true);
    // One event for the whole change.
    Select(count - 1, select);
}

void CFileListCtrl::SelectAll()
{
    SetSelectionQuietly(true);
}

void CFileListCtrl::DeselectAll()
{
    SetSelectionQuietly(false);
}

void CFileListCtrl::InvertSelection()
{
    // Rows are changed one at a time with events on, so listeners hear of each change, unlike with
    // SelectAll and DeselectAll.
    for (long row = 0; row < GetItemCount(); ++row)
        Select(row, !IsSelected(row));
}

// Adds to the present selection and does not clear it, so callers that want exactly these files
// run DeselectAll first. Bank and location decide; the partition is not compared. Locations that
// are not in the list are passed over.
void CFileListCtrl::SelectLocations(const LocationList& locations)
{
    std::vector<long> rows;
    if (!locations.empty()) {
        // The set keeps the work to one pass over the rows, where a search per location would
        // multiply the two counts.
        std::unordered_set<std::uint64_t, SLocationKeyHash> wanted;
        wanted.reserve(locations.size());
        for (const SFileLocation& l : locations)
            wanted.insert(LocationKey(l.bank, l.location));
        for (std::size_t i = 0; i < m_sort.items.size(); ++i) {
            const CItem* item = m_sort.items[i];
            if (wanted.count(LocationKey(item->GetBank(), item->GetLocation())) != 0)
                rows.push_back(static_cast<long>(i));
        }
    }
    SelectByRows(rows);
}

void CFileListCtrl::SelectByRows(const std::vector<long>& rows)
{
    // Focus travels along with the selection and ends on the last row given.
    for (long row : rows)
        SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                     wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    if (rows.empty())
        return;
    // The row last scrolled to during a drag is shown first, then the first and last selected row.
    // Where they do not all fit on a page, the last call wins.
    if (m_topRow >= 0 && m_topRow < GetItemCount())
        EnsureVisible(m_topRow);
    EnsureVisible(rows.front());
    EnsureVisible(rows.back());
}

std::vector<long> CFileListCtrl::GetSelectedRows() const
{
    std::vector<long> rows;
    // Rows come out in ascending order; OnKey takes the first and last entry as the ends of the
    // selection. Rows past the sorter's items are left out, so callers may index m_sort.items
    // without a check.
    for (long row = GetFirstSelected(); row != -1; row = GetNextSelected(row))
        if (row < static_cast<long>(m_sort.items.size()))
            rows.push_back(row);
    return rows;
}

// Files only: free slots and continuation rows are left out, so a file over four rows is listed
// once.
LocationList CFileListCtrl::GetSelectedFiles() const
{
    LocationList out;
    const std::int32_t partition = m_owner ? m_owner->GetPartitionIndex() : -1;
    for (long row : GetSelectedRows()) {
        const CItem* item = m_sort.items[static_cast<std::size_t>(row)];
        if (!item->IsEmptySlot() && !item->IsContinuation())
            out.emplace_back(partition, item->GetBank(), item->GetLocation());
    }
    return out;
}

// Unlike GetSelectedFiles this returns every selected row, free slots and continuation rows
// included.
LocationList CFileListCtrl::GetSelectedLocations() const
{
    LocationList out;
    const std::int32_t partition = m_owner ? m_owner->GetPartitionIndex() : -1;
    for (long row : GetSelectedRows()) {
        const CItem* item = m_sort.items[static_cast<std::size_t>(row)];
        out.emplace_back(partition, item->GetBank(), item->GetLocation());
    }
    return out;
}

std::uint32_t CFileListCtrl::GetSelectedSize() const
{
    // Adds up what the files occupy according to the owner, not their plain sizes. Continuation
    // rows are skipped, or a file over four rows would count four times.
    std::uint32_t sum = 0;
    for (long row : GetSelectedRows()) {
        const CItem* item = m_sort.items[static_cast<std::size_t>(row)];
        if (!item->IsEmptySlot() && !item->IsContinuation() && m_owner)
            sum += m_owner->GetAllocatedSize(item->meta.GetSize());
    }
    return sum;
}

// ---- rows -------------------------------------------------------------------------

long CFileListCtrl::FindRow(std::int32_t bank, std::int32_t location) const
{
    // Searches the display order from the top, so the result is a row number for the list and is
    // valid only until the next sort or fill.
    for (std::size_t i = 0; i < m_sort.items.size(); ++i)
        if (m_sort.items[i]->GetBank() == bank && m_sort.items[i]->GetLocation() == location)
            return static_cast<long>(i);
    return -1;
}

bool CFileListCtrl::HasContinuationsAt(const SFileLocation& location) const
{
    const long row = FindRow(location.bank, location.location);
    return row >= 0 && m_sort.items[static_cast<std::size_t>(row)]->HasContinuations();
}

bool CFileListCtrl::IsContinuationAt(const SFileLocation& location) const
{
    const long row = FindRow(location.bank, location.location);
    return row >= 0 && m_sort.items[static_cast<std::size_t>(row)]->IsContinuation();
}

bool CFileListCtrl::CanDelete() const
{
    // Free slots neither allow nor prevent a deletion, but a selection of nothing else gives
    // false.
    bool any = false;
    for (long row : GetSelectedRows()) {
        const CItem* item = m_sort.items[static_cast<std::size_t>(row)];
        if (item->IsEmptySlot())
            continue;
        any = true;
        // In queue mode only the transfer states 0 and 1 may be deleted, and one file in another
        // state blocks the whole selection: states 0, 1 and 2 together give false.
        if (m_queueMode && item->GetTransferState() != 0 && item->GetTransferState() != 1)
            return false;
    }
    return any;
}

bool CFileListCtrl::CanSubstitute() const
{
    if (m_queueMode || !m_settings.substitution)
        return false;
    const std::vector<long> rows = GetSelectedRows();
    // Exactly one row must be selected, and the size is tested first because rows[0] needs it.
    return rows.size() == 1 && !m_sort.items[static_cast<std::size_t>(rows[0])]->IsEmptySlot();
}

bool CFileListCtrl::CanRelink() const
{
    if (m_queueMode || (!m_settings.substitution && !m_settings.dependencies))
        return false;
    const std::vector<long> rows = GetSelectedRows();
    if (rows.size() != 1)
        return false;
    CItem* item = m_sort.items[static_cast<std::size_t>(rows[0])];
    if (item->IsEmptySlot())
        return false;
    // Without substitution, or without an owner to ask, one selected file is enough. Otherwise the
    // owner has to report at least one user of it, as there would be nothing to relink.
    if (!m_settings.substitution || !m_owner)
        return true;
    std::int32_t users = 0;
    m_owner->GetUsageInfo(*item, users);
    return users > 0;
}

// ---- texts ------------------------------------------------------------------------

wxString CFileListCtrl::GetStatusText(CItem& item)
{
    // Builds the text once per item and returns it until ClearStatusText. A running transfer comes
    // first, then a nonzero status, then the dependency information and, only if that setting is
    // off, the usage information.
    if (item.HasStatusText())
        return item.GetStatusText();
    wxString text;
    if (IsEnabled() && item.GetTransferState() != 0) {
        text = item.TransferStateText(item.GetTransferState());
    } else {
        std::int32_t count = 0;
        if (item.GetStatus() != 0)
            text = item.StatusText(item.GetStatus());
        else if (m_owner && m_settings.dependencies)
            text = m_owner->GetDependencyInfo(item, count);
        else if (m_owner && m_settings.substitution)
            text = m_owner->GetUsageInfo(item, count);
    }
    const wxString name = item.meta.GetName();
    // The request is appended to whatever was found, with a comma only when there was something,
    // so both remain readable.
    if (!Kestor::FileManager::Util::IsSevenBit(name)) {
        if (!text.empty())
            text += ", ";
        text += "Please Substitute this file with a new one from " + Kestor::Product::GetMakerWebAddress() + ".";
    }
    // A disabled list leaves the transfer state out of the text. Such a text is returned but not
    // kept, or it would still show after the list is enabled.
    if (IsEnabled())
        item.SetStatusText(text);
    return text;
}

wxString CFileListCtrl::GetColumnText(CItem& item, std::int32_t column)
{
    // The formatter is used without a test: view settings with a valid one have to be in place
    // before any cell is read.
    const IFormatter& f = *m_settings.formatter;
    const bool bankShown = IsBankColumnShown();
    // A free slot has no file behind it, so only its bank and location are shown and the other
    // known columns stay empty.
    if (item.IsEmptySlot()) {
        if (column == COL_BANK)
            return bankShown && m_owner ? m_owner->GetBankName(item.GetBank()) : wxString();
        if (column == COL_LOCATION)
            return f.FormatLocation(static_cast<std::uint32_t>(item.GetLocation()));
        return column >= 0 && column < COL_COUNT ? wxString() : wxString("err col");
    }
    // Continuation rows repeat bank, location, name and info, but leave version, category, size,
    // date and status to the file's first row.
    const bool extra = item.IsContinuation();
    switch (column) {
    case COL_BANK:
        return bankShown && m_owner ? m_owner->GetBankName(item.GetBank()) : wxString();
    case COL_LOCATION:
        return f.FormatLocation(static_cast<std::uint32_t>(item.GetLocation()));
    case COL_NAME:
        return f.FormatName(item.meta.GetName());
    case COL_INFO:
        return f.FormatInfo(item.meta.GetName());
    case COL_VERSION:
        return m_settings.versionColumn && !extra
                   ? f.FormatVersion(static_cast<std::uint32_t>(item.meta.GetVersion()))
                   : wxString();
    case COL_CATEGORY:
        return m_settings.categoryColumn && !extra ? f.FormatCategory(item.meta.GetCategory()) : wxString();
    case COL_SIZE:
        // A size with all bits set stands for no size and leaves the cell empty, as does a missing
        // owner, who turns the size into the allocated one.
        if (m_options.sizesHidden || extra || item.meta.GetSize() == 0xFFFFFFFFu || !m_owner)
            return wxString();
        return f.FormatSize(m_owner->GetAllocatedSize(item.meta.GetSize()));
    case COL_DATE: {
        if (!m_options.datesValid || !m_settings.dateColumn || extra)
            return wxString();
        const std::int64_t ms = item.meta.GetDateTime();
        // The lowest 64-bit value marks a file without a date. Other values are milliseconds since
        // 1970 and are written in the format of the user's locale.
        if (ms == std::numeric_limits<std::int64_t>::min())
            return wxString();
        return wxDateTime(wxLongLong(ms)).Format("%c");
    }
    case COL_STATUS:
        return extra ? wxString() : GetStatusText(item);
    default:
        return "err col";
    }
}

wxString CFileListCtrl::OnGetItemText(long row, long column) const
{
    // The list can ask for a row while its count and the sorter's items differ; a marker text is
    // returned then and nothing is indexed.
    if (row < 0 || row >= static_cast<long>(m_sort.items.size()))
        return "err item";
    const auto r = static_cast<std::size_t>(row);
    const auto c = static_cast<std::size_t>(column);
    if (const wxString* held = m_rowCache.Find(r, c))
        return *held;
    // The toolkit declares this method const, but building a status text stores it in the item,
    // hence the cast.
    auto* self = const_cast<CFileListCtrl*>(this);
    const wxString text = self->GetColumnText(*m_sort.items[r], static_cast<std::int32_t>(column));
    if (column >= 0)
        m_rowCache.Store(r, c, text);
    return text;
}

wxItemAttr* CFileListCtrl::OnGetItemAttr(long row) const
{
    // The first match decides, in this order: disabled list, drop target, error status,
    // dependency, transfer state. The pointers lead to members of the list, so they stay its
    // property, and the plain result is reset on each call so that nothing of an earlier row
    // remains.
    m_attrResult = wxItemAttr();
    if (!IsEnabled())
        return const_cast<wxItemAttr*>(&m_attrDisabled);
    // The marked rows are a half-open range: a first row of 4 and a count of 3 mark rows 4, 5 and
    // 6.
    if (m_targetFirst >= 0 && row >= m_targetFirst && row < m_targetFirst + m_targetCount)
        return const_cast<wxItemAttr*>(&m_attrDropTarget);
    if (row < 0 || row >= static_cast<long>(m_sort.items.size()))
        return &m_attrResult;
    CItem* item = m_sort.items[static_cast<std::size_t>(row)];
    if (item->IsEmptySlot())
        return &m_attrResult;
    if (item->GetStatus() != 0)
        return const_cast<wxItemAttr*>(&m_attrError);
    if ((m_settings.dependencies || m_settings.substitution) && m_owner) {
        std::int32_t count = 0;
        // Only the count matters here; the text the call returns is dropped.
        m_owner->GetDependencyInfo(*item, count);
        if (count != 0)
            return const_cast<wxItemAttr*>(&m_attrDependency);
    }
    if (!m_queueMode)
        return &m_attrResult;
    const std::int32_t state = item->GetTransferState();
    // In queue mode the states 1 to 3 get the bold transfer look and all others the quieter normal
    // one.
    return const_cast<wxItemAttr*>(state >= 1 && state <= 3 ? &m_attrTransfer : &m_attrNormal);
}

void CFileListCtrl::ApplyColours()
{
    // The attributes hold copies of the colours, so this has to run again whenever the palette
    // changes.
    const SListColours& colours = GetListColours();
    m_attrTransfer.SetTextColour(colours.primaryText);
    wxFont bold = GetFont().IsOk() ? GetFont() : *wxNORMAL_FONT;
    bold.SetWeight(wxFONTWEIGHT_BOLD);
    m_attrTransfer.SetFont(bold);
    m_attrNormal.SetTextColour(colours.secondaryText);
    m_attrError.SetBackgroundColour(colours.errorBackground);
    m_attrDependency.SetBackgroundColour(colours.warningBackground);
    m_attrDropTarget.SetBackgroundColour(colours.dropHighlight);
    // The light backgrounds keep dark text, also where the desktop's theme
    // writes rows in light grey.
    for (wxItemAttr* attr : {&m_attrError, &m_attrDependency, &m_attrDropTarget})
        attr->SetTextColour(colours.markedText);
    m_attrDisabled.SetBackgroundColour(GetParent() ? GetParent()->GetBackgroundColour()
                                                   : wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
}

void CFileListCtrl::OnSysColourChanged(wxSysColourChangedEvent& event)
{
    SListColours& colours = GetListColours();
    // The palette is built again only when its idea of light or dark differs from the desktop's.
    // The attributes are renewed in any case, since the parent's background may have changed too.
    if (colours.dark != wxSystemSettings::GetAppearance().IsDark())
        colours.Build();
    ApplyColours();
    event.Skip();
}

bool CFileListCtrl::Enable(bool enable)
{
    // Texts cached while the list was disabled lack the transfer states, so they are built again
    // on enabling.
    if (enable)
        m_rowCache.Invalidate();
    const bool changed = wxListView::Enable(enable);
    // Does the sort that SetFiles put off for the status column. The flag is cleared first, so the
    // sort runs once per refill. With m_active unset nothing is remembered and the selection ends
    // up empty.
    if (m_sortPending) {
        m_sortPending = false;
        Freeze();
        LocationList remembered;
        if (m_active)
            remembered = GetSelectedFiles();
        Resort();
        DeselectAll();
        SelectLocations(remembered);
        Thaw();
    }
    Refresh(false);
    return changed;
}

// ---- events -----------------------------------------------------------------------

void CFileListCtrl::Send(const wxEventType& type, long row, bool queued)
{
    // The row goes into the event's id as well as its integer. Listeners should therefore bind
    // without an id filter and use GetInt. A queued event is handled after the current handler has
    // returned, when the row may already show something else.
    wxCommandEvent event(type, static_cast<int>(row));
    event.SetInt(static_cast<int>(row));
    event.SetEventObject(this);
    if (queued)
        wxPostEvent(GetEventHandler(), event);
    else
        GetEventHandler()->ProcessEvent(event);
}

void CFileListCtrl::OnItemSelected(wxListEvent& event)
{
    // With spanned files the answer is posted to the list itself first, so the selection is
    // completed only after the toolkit has finished its own change.
    if (m_settings.spannedFiles)
        Send(EVT_FILELIST_SELECTED_LATER, event.GetIndex(), true);
    else
        Send(EVT_FILELIST_SELECTED, event.GetIndex(), false);
}

void CFileListCtrl::OnItemDeselected(wxListEvent& event)
{
    if (m_settings.spannedFiles)
        Send(EVT_FILELIST_DESELECTED_LATER, event.GetIndex(), true);
    else
        Send(EVT_FILELIST_DESELECTED, event.GetIndex(), false);
}

void CFileListCtrl::OnSelectedLater(wxCommandEvent& event)
{
    if (m_settings.spannedFiles) {
        // Selecting the missing rows would raise further selection events and bring the list back
        // here, so events are off meanwhile. The listeners' event goes out afterwards and finds
        // the complete selection.
        SetEvtHandlerEnabled(false);
        ExtendSelection();
        SetEvtHandlerEnabled(true);
    }
    Send(EVT_FILELIST_SELECTED, event.GetInt(), false);
}

void CFileListCtrl::OnDeselectedLater(wxCommandEvent& event)
{
    // Completion runs after a deselection as well. If only row 10 of a file on rows 8 to 11 is
    // deselected, row 8 is still selected and brings row 10 back; the file goes only when all its
    // rows do.
    if (m_settings.spannedFiles) {
        SetEvtHandlerEnabled(false);
        ExtendSelection();
        SetEvtHandlerEnabled(true);
    }
    Send(EVT_FILELIST_DESELECTED, event.GetInt(), false);
}

// Completes files of which only some rows are selected and returns how many rows were added. With
// only the row at location 10 of a file at 8 to 11 selected, its owner at 8 is added and queued,
// and that one then adds 9 and 11: the result is 3.
std::size_t CFileListCtrl::ExtendSelection()
{
    std::vector<long> work = GetSelectedRows();
    std::vector<long> collected;
    auto known = [&](long row) {
        return std::find(work.begin(), work.end(), row) != work.end() ||
               std::find(collected.begin(), collected.end(), row) != collected.end();
    };
    // The loop runs by index because work grows inside it; an iterator would not survive the
    // push_back.
    for (std::size_t w = 0; w < work.size(); ++w) {
        const CItem* item = m_sort.items[static_cast<std::size_t>(work[w])];
        if (item->HasContinuations()) {
            for (std::size_t r = 0; r < m_sort.items.size(); ++r) {
                const CItem* other = m_sort.items[r];
                // Continuations are found by the owner noted in them and not by their position,
                // since a sort can put other rows in between.
                if (other->IsContinuation() && other->GetOwnerBank() == item->GetBank() &&
                    other->GetOwnerLocation() == item->GetLocation() && !known(static_cast<long>(r)))
                    collected.push_back(static_cast<long>(r));
            }
        } else if (item->IsContinuation()) {
            const long owner = FindRow(item->GetOwnerBank(), item->GetOwnerLocation());
            if (owner >= 0 && !known(owner)) {
                collected.push_back(owner);
                work.push_back(owner);
            }
        }
    }
    if (!collected.empty())
        SelectByRows(collected);
    return collected.size();
}

void CFileListCtrl::OnTimer()
{
    // The activation carries -1 instead of a row, so its receiver has to look at the selection.
    // List and settings are checked again because either may have changed during the pause.
    m_pendingRow = NO_PENDING_ROW;
    if (IsEnabled() && m_settings.focusSupported)
        Send(EVT_FILELIST_ACTIVATED, -1, true);
}

void CFileListCtrl::OnItemActivated(wxListEvent& event)
{
    if (m_settings.focusSupported)
        Send(EVT_FILELIST_ACTIVATED, event.GetIndex(), true);
}

void CFileListCtrl::OnHeaderClick(wxListEvent& event)
{
    SortByColumn(event.GetColumn());
}

void CFileListCtrl::OnColumnBeginDrag(wxListEvent& event)
{
    const int column = event.GetColumn();
    // A hidden column has width 0 and could be pulled open at its border in the header, so the
    // drag is refused.
    if ((column == COL_BANK && !IsBankColumnShown()) || (column == COL_CATEGORY && !m_settings.categoryColumn) ||
        (column == COL_SIZE && m_options.sizesHidden) ||
        (column == COL_DATE && !(m_options.datesValid && m_settings.dateColumn)))
        event.Veto();
}

void CFileListCtrl::OnKey(wxListEvent& event)
{
    switch (event.GetKeyCode()) {
    case WXK_DELETE:
    case WXK_BACK:
        if (m_queueMode) {
            // The key obeys the same rule as the menu: one file that may not be removed stops the
            // whole command. The key is consumed in either case.
            if (CanDelete())
                Send(EVT_FILELIST_DELETE_FROM_QUEUE, 0, true);
        } else if (m_options.deleteAllowed && CanDelete()) {
            Send(EVT_FILELIST_DELETE, 0, true);
        }
        break;
    case WXK_ESCAPE:
        DeselectAll();
        // DeselectAll raises no event for an empty list; this one reaches the listeners in that
        // case too.
        Send(EVT_FILELIST_DESELECTED, 0, true);
        event.Skip();
        break;
    case WXK_UP:
    case WXK_DOWN:
        if (m_loadMode && m_settings.focusSupported && CModifierKeys(HeldKeys()).IsNone()) {
            // The key arrives before the list moves, so the target is worked out here: with rows 3
            // to 5 selected, Up leads to 2 and Down to 6. Without a selection the focused row
            // counts as the start, and a target beyond either end changes nothing.
            std::vector<long> rows = GetSelectedRows();
            if (rows.empty() && GetFocusedItem() != -1)
                rows.push_back(GetFocusedItem());
            if (!rows.empty()) {
                const long target = event.GetKeyCode() == WXK_UP ? rows.front() - 1 : rows.back() + 1;
                if (target >= 0 && target < GetItemCount()) {
                    m_pendingRow = target;
                    // The activation waits for the pause, so stepping through rows need not load
                    // each one. Without a running timer OnTimer is called directly; it only queues
                    // its event, so the list has still moved by the time that is handled.
                    if (!m_timer || !m_timer->Start(LOAD_PAUSE_MS, true))
                        OnTimer();
                }
            }
        }
        // The list must see the key as well, or the selection would not move.
        event.Skip();
        break;
    case WXK_F5:
        Send(EVT_FILELIST_REFRESH, 0, true);
        break;
    default:
        event.Skip();
        break;
    }
}

// ---- context menu -----------------------------------------------------------------

wxMenu* CFileListCtrl::BuildContextMenu()
{
    // The caller owns the returned menu. First the selection is reduced to three facts about its
    // files, then the entries are added according to the mode and the settings.
    auto* menu = new wxMenu;
    bool fileSelected = false;
    bool noneInTransfer = true;
    bool allQueued = true;
    const std::vector<long> rows = GetSelectedRows();
    for (long row : rows) {
        const CItem* item = m_sort.items[static_cast<std::size_t>(row)];
        if (item->IsEmptySlot())
            continue;
        fileSelected = true;
        if (item->GetTransferState() != 0)
            noneInTransfer = false;
        if (item->GetTransferState() != 1)
            allQueued = false;
    }
    // Without a file the loop leaves allQueued true, which would enable the queue entry for
    // nothing.
    if (!fileSelected)
        allQueued = false;
    auto add = [menu](int id, const wxString& text, bool enabled) {
        menu->Append(id, text);
        menu->Enable(id, enabled);
    };
    if (m_queueMode) {
        // One file with a nonzero state is enough to offer the queue entry, but it is enabled only
        // if all files are in state 1. States 1 and 2 together show it disabled.
        if (!noneInTransfer)
            add(ID_MENU_DELETE_FROM_QUEUE, "Delete From Download Queue", allQueued);
        else if (m_options.deleteAllowed)
            add(ID_MENU_DELETE, "Delete", fileSelected && CanDelete());
        return menu;
    }
    if (m_settings.focusSupported)
        add(ID_MENU_SELECT, "Select In Instrument", fileSelected);
    menu->AppendSeparator();
    if (m_settings.transferCommands)
        add(ID_MENU_UPLOAD, "Upload...", fileSelected);
    if (m_settings.dependencies)
        add(ID_MENU_UPLOAD_TO_BUNDLE, "Upload To Bundle...", fileSelected);
    // Download is meant for a free place: it is enabled with nothing selected or with free slots
    // only.
    if (m_settings.transferCommands)
        add(ID_MENU_DOWNLOAD, "Download...", rows.empty() || !fileSelected);
    // Notes whether a group before Rename has already drawn its separator, so that two do not
    // follow each other.
    bool separated = false;
    if (m_settings.substitution) {
        menu->AppendSeparator();
        separated = true;
        add(ID_MENU_SUBSTITUTE, "Substitute...",
            rows.size() == 1 && !m_sort.items[static_cast<std::size_t>(rows[0])]->IsEmptySlot());
        Kestor::Product::CProductBase* model = Kestor::Product::GetCurrentProduct();
        // These words serve when no product or no owner is known; otherwise the partition supplies
        // its own nouns.
        wxString users = "sounds", word = m_settings.itemWord;
        if (model && m_owner) {
            const Kestor::Product::SPartition& p = model->GetPartitionByName(m_owner->GetPartitionName());
            users = p.GetNounC();
            word = p.GetItemNoun();
        }
        add(ID_MENU_RELINK, "Relink " + users + " using this " + word + "...", fileSelected && CanRelink());
    } else if (m_settings.dependencies && fileSelected) {
        menu->AppendSeparator();
        separated = true;
        // Reached only with substitution off, so the menu has either the single relink entry or
        // these submenus.
        AppendRelinkMenus(*menu);
    }
    if (m_options.renameAllowed) {
        if (!separated)
            menu->AppendSeparator();
        add(ID_MENU_RENAME, "Rename...", fileSelected);
    }
    if (m_settings.duplicateCommand)
        add(ID_MENU_DUPLICATE, "Duplicate", fileSelected);
    if (m_options.deleteAllowed) {
        menu->AppendSeparator();
        add(ID_MENU_DELETE, "Delete", fileSelected);
    }
    return menu;
}

void CFileListCtrl::AppendRelinkMenus(wxMenu& menu)
{
    // Adds one submenu per kind of partition the files can refer to. Each entry stands for a slot,
    // and the slot's index is used three times: in the menu id, in the event OnMenu sends and to
    // find the file's dependency.
    Kestor::Product::CProductBase* model = Kestor::Product::GetCurrentProduct();
    if (!model || !m_owner)
        return;
    const Kestor::Product::SPartition& partition = model->GetPartitionByName(m_owner->GetPartitionName());
    const Kestor::Product::SPartition::SNaming& naming = partition.GetNaming();
    const std::vector<long> rows = GetSelectedRows();
    const bool several = rows.size() > 1;
    // The empty list is static because deps is a reference and needs something to refer to when no
    // row is selected.
    static const std::vector<SDepSpec> none;
    const std::vector<SDepSpec>& deps =
        rows.empty() ? none : m_sort.items[static_cast<std::size_t>(rows.front())]->GetDependencies();
    // The slot count comes from the product's data, so it is limited to the size of the slot
    // array.
    const std::uint32_t entries = std::min<std::uint32_t>(naming.slotCount, Kestor::Product::SPartition::kMaxSlots);
    for (std::uint32_t kind = 0; kind < naming.partitionNames.size(); ++kind) {
        const wxString& kindName = naming.partitionNames[kind];
        auto* submenu = new wxMenu;
        menu.AppendSubMenu(submenu, wxString::Format("Relink %s", kindName));
        // Returns the first slot of this kind, with the given label if there are labels, or -1. An
        // index outside the name or label list counts as an empty text, so it is compared and not
        // read out of range.
        auto entryOf = [&](const wxString& label, bool twoLevel) -> int {
            for (std::uint32_t g = 0; g < entries; ++g) {
                const auto& slot = naming.slots[g];
                const wxString slotKind =
                    slot.nameIndex < naming.partitionNames.size() ? naming.partitionNames[slot.nameIndex] : wxString();
                if (slotKind != kindName)
                    continue;
                if (!twoLevel)
                    return static_cast<int>(g);
                const wxString slotLabel =
                    slot.labelIndex < naming.labels.size() ? naming.labels[slot.labelIndex] : wxString();
                if (slotLabel == label)
                    return static_cast<int>(g);
            }
            return -1;
        };
        if (naming.slotsLabelled) {
            for (const wxString& label : naming.labels) {
                const int g = entryOf(label, true);
                if (g < 0)
                    continue;
                // Slot 3 gets the id ID_MENU_RELINK_CHOICE + 3, and OnMenu subtracts the base
                // again and sends 3.
                submenu->Append(ID_MENU_RELINK_CHOICE + g,
                                wxString::Format("%s:  %s", label,
                                                 GetRelinkEntryText(partition, kindName, deps,
                                                                    static_cast<std::uint32_t>(g), several)));
            }
        } else {
            const int g = entryOf(wxString(), false);
            if (g >= 0)
                submenu->Append(ID_MENU_RELINK_CHOICE + g,
                                GetRelinkEntryText(partition, kindName, deps, static_cast<std::uint32_t>(g), several));
        }
    }
}

wxString CFileListCtrl::GetRelinkEntryText(const Kestor::Product::SPartition& partition, const wxString& kindName,
                                           const std::vector<SDepSpec>& deps, std::uint32_t index,
                                           bool several) const
{
    // A slot that may point into either of two partitions speaks of what the
    // partition's files use; any other of the item of the kind's partition.
    wxString word;
    const auto& naming = partition.GetNaming();
    if (index < Kestor::Product::SPartition::kMaxSlots && !naming.slots[index].partitions.empty()) {
        word = partition.GetNounB();
    } else if (Kestor::Product::CProductBase* model = Kestor::Product::GetCurrentProduct()) {
        word = model->GetPartitionByName(kindName).GetItemNoun();
    }
    // Several files may each depend on something else, so no single dependency is named. For one
    // file, an index past its dependencies gives the fixed text at the end.
    if (several)
        return "(For entire selection)";
    if (index < deps.size() && m_owner && m_owner->GetCommandEx())
        return Kestor::FileManager::Util::CDepView(*m_owner->GetCommandEx(), deps[index], kindName, word).GetText();
    return "No dep";
}

void CFileListCtrl::ShowContextMenu()
{
    // The menu belongs to this scope, which frees it after the popup call has returned.
    std::unique_ptr<wxMenu> menu(BuildContextMenu());
    Kestor::Widget::ShowPopupMenu(*this, *menu);
}

void CFileListCtrl::OnContextMenu(wxContextMenuEvent& event)
{
    // The desktop follows a right button press with a context-menu event,
    // from which the toolkit's list would report the row's right click a
    // second time: the press has shown the menu already. The menu key shows it.
    if (event.GetPosition() == wxDefaultPosition)
        ShowContextMenu();
}

void CFileListCtrl::OnItemRightClick(wxListEvent&)
{
    // The toolkit's list reports one press on a row twice: one menu.
    if (m_menuShownForPress)
        return;
    // Set before the menu opens, so a second report of the same press finds it set even while the
    // menu is up. OnRightDown clears it for the next press.
    m_menuShownForPress = true;
    ShowContextMenu();
}

void CFileListCtrl::OnRightDown(wxMouseEvent& event)
{
    // This must come before the event is passed on, because it is the list's handling of the press
    // that leads to OnItemRightClick.
    m_menuShownForPress = false;
    int flags = 0;
    // A press beside the rows is dealt with completely here and not passed on, so the list gets no
    // chance to report it again.
    if (HitTest(event.GetPosition(), flags) == wxNOT_FOUND) {
        DeselectAll();
        ShowContextMenu();
        return;
    }
    event.Skip();
}

void CFileListCtrl::OnMenu(wxCommandEvent& event)
{
    // Commands are queued and not sent at once, so their receivers run after this menu handler has
    // returned.
    switch (event.GetId()) {
    case ID_MENU_UPLOAD:
        Send(EVT_FILELIST_UPLOAD, 0, true);
        break;
    case ID_MENU_DELETE:
        // The rule is applied again here, since the entry's enabled state dates from when the menu
        // was built.
        if (CanDelete())
            Send(EVT_FILELIST_DELETE, 0, true);
        break;
    case ID_MENU_RENAME:
        Send(EVT_FILELIST_RENAME, 0, true);
        break;
    case ID_MENU_DOWNLOAD:
        Send(EVT_FILELIST_DOWNLOAD, 0, true);
        break;
    case ID_MENU_SELECT:
        if (m_settings.focusSupported)
            Send(EVT_FILELIST_ACTIVATED, -1, true);
        break;
    case ID_MENU_GET_DEPENDENCY:
        Send(EVT_FILELIST_GET_DEPENDENCY, 0, true);
        break;
    case ID_MENU_DELETE_FROM_QUEUE:
        if (CanDelete())
            Send(EVT_FILELIST_DELETE_FROM_QUEUE, 0, true);
        break;
    case ID_MENU_SUBSTITUTE:
        Send(EVT_FILELIST_SUBSTITUTE, 0, true);
        break;
    case ID_MENU_RELINK:
        Send(EVT_FILELIST_RELINK, 0, true);
        break;
    case ID_MENU_UPLOAD_TO_BUNDLE:
        Send(EVT_FILELIST_UPLOAD_TO_BUNDLE, 0, true);
        break;
    case ID_MENU_DUPLICATE:
        Send(EVT_FILELIST_DUPLICATE, 0, true);
        break;
    default:
        if (event.GetId() >= ID_MENU_RELINK_CHOICE && event.GetId() < ID_MENU_RELINK_CHOICE + RELINK_CHOICE_COUNT)
            Send(EVT_FILELIST_RELINK_CHOICE, event.GetId() - ID_MENU_RELINK_CHOICE, true);
        else
            event.Skip();
        break;
    }
}

// ---- drags of rows ----------------------------------------------------------------

void CFileListCtrl::RefuseDrag(const wxString& message)
{
    // A refused drag keeps the mouse and shows the no-entry cursor until the button is released or
    // the capture is lost; EndRefusal undoes both. The flag is what those two paths look at.
    m_refusing = true;
    wxWindow* rows = RowsWindow();
    m_refusal.TakeForGesture();
    rows->SetCursor(wxCursor(wxCURSOR_NO_ENTRY));
    if (m_owner)
        m_owner->ShowStatus(message);
}

wxString CFileListCtrl::GetCutCellText(const wxPoint& point) const
{
    const long row = HitRow(point.x, point.y);
    if (row < 0)
        return wxString();
    // Cell rectangles are the list's; the point is the rows window's.
    const wxPoint offset = RowsWindow() != this ? RowsWindow()->GetPosition() : wxPoint();
    for (int column = 0; column < GetColumnCount(); ++column) {
        wxRect cell;
        // Hidden columns have no cell on the screen and are passed over.
        if (GetColumnWidth(column) <= 0 || !GetSubItemRect(row, column, cell))
            continue;
        // With the rows window 25 pixels below the list's top, a cell at y 25 of the list is at y
        // 0 there, as the point expects.
        cell.Offset(-offset);
        if (point.x < cell.x || point.x >= cell.GetRight() + 1)
            continue;
        const wxString text = OnGetItemText(row, column);
        const wxItemAttr* attr = OnGetItemAttr(row);
        // The text is measured in the row's own font: a bold transfer row is wider than the list's
        // font would suggest.
        const wxFont font = attr && attr->HasFont() ? attr->GetFont() : GetFont();
        int width = 0, height = 0;
        GetTextExtent(text, &width, &height, nullptr, nullptr, &font);
        // The list leaves a margin of 4 pixels on either side of a cell's text
        // and shortens what does not fit between them.
        return width > GetColumnWidth(column) - 8 ? text : wxString();
    }
    return wxString();
}

void CFileListCtrl::ShowCutCellText(const wxPoint& point)
{
    wxWindow* rows = RowsWindow();
    const wxString text = GetCutCellText(point);
    // The mouse moves far more often than the text under it changes, so the tip is left alone
    // while it is the same.
    if (text == rows->GetToolTipText())
        return;
    if (text.empty())
        rows->UnsetToolTip();
    else
        rows->SetToolTip(text);
}

void CFileListCtrl::OnMouse(wxMouseEvent& event)
{
    if (event.Moving() || event.Entering())
        ShowCutCellText(event.GetPosition());
    // The refusal ends with the release, also one made where the list did
    // not see it.
    if (m_refusing && (event.LeftUp() || CPressCapture::ReleasedUnseen(event)))
        EndRefusal();
    // A drag state left over without the button being down is cleared here. The event is passed on
    // at the end whatever happened, as the list needs it for its own selection.
    if (!event.LeftIsDown() && m_dragging) {
        m_dragging = false;
        m_dragCount = 0;
    }
    event.Skip();
}

void CFileListCtrl::EndRefusal()
{
    m_refusal.Release();
    RowsWindow()->SetCursor(wxNullCursor);
    m_refusing = false;
}

void CFileListCtrl::OnBeginDrag(wxListEvent&)
{
    BeginDragOfSelection();
}

// Refuses outside organize mode, otherwise collects the selected rows and runs the drag to its
// end. Continuation rows are added under their own locations; free slots are left out, and with
// nothing else selected no drag starts.
void CFileListCtrl::BeginDragOfSelection()
{
    if (!m_organizeMode) {
        RefuseDrag("Enable organize mode to move or swap files.");
        return;
    }
    IDListDataObject data(m_owner ? m_owner->GetPartitionIndex() : -1);
    std::int32_t added = 0;
    for (long row : GetSelectedRows()) {
        const CItem* item = m_sort.items[static_cast<std::size_t>(row)];
        if (item->IsEmptySlot())
            continue;
        // In queue mode a single file with a transfer state refuses the whole drag, also when
        // other rows have already been added.
        if (m_queueMode && item->GetTransferState() != 0) {
            RefuseDrag("Only downloaded " + m_settings.itemWord + "s are allowed to be moved.");
            return;
        }
        data.Add(item->GetBank(), item->GetLocation());
        ++added;
    }
    if (added > 0) {
        // Both values are set before the drag loop, because the loop returns only after the drop
        // and the state has to be readable meanwhile. They are cleared after it on every path.
        m_dragging = true;
        m_dragCount = added;
        if (DragLoopHook()) {
            DragLoopHook()(*this, data);
        } else {
            CDropSource source(this);
            source.SetData(data);
            source.DoDragDrop(wxDrag_AllowMove);
        }
    }
    m_dragging = false;
    m_dragCount = 0;
}

// ---- drops ------------------------------------------------------------------------

long CFileListCtrl::HitRow(wxCoord x, wxCoord y) const
{
    int flags = 0;
    const long row = HitTest(wxPoint(x, y), flags);
    // Only a hit on an item counts; blank space, and rows the sorter does not hold, give -1.
    if (row < 0 || row >= static_cast<long>(m_sort.items.size()) || !(flags & wxLIST_HITTEST_ONITEM))
        return -1;
    return row;
}

void CFileListCtrl::RefreshRow(long row)
{
    if (row >= 0 && row < static_cast<long>(m_sort.items.size()))
        RefreshItem(row);
}

// Gives the area covered by the rows on screen, in coordinates of the rows window. It returns
// false and leaves the argument as it was when there are no rows or the list knows no rectangle
// for them.
bool CFileListCtrl::GetVisibleRowsRect(wxRect& rows) const
{
    const long count = static_cast<long>(m_sort.items.size());
    if (count == 0)
        return false;
    const long top = std::clamp(GetTopItem(), 0L, count - 1);
    // One row more than a full page is included, for the one cut off at the lower edge: top 10
    // with 20 per page ends at row 30, or at the last row if that comes earlier.
    const long last = std::min(top + GetCountPerPage(), count - 1);
    wxRect first, end;
    if (!GetItemRect(top, first, wxLIST_RECT_LABEL) || !GetItemRect(last, end, wxLIST_RECT_BOUNDS))
        return false;
    // Item rectangles are the list's; the rows window may sit below a header.
    wxWindow* rowsWindow = RowsWindow();
    if (rowsWindow != this) {
        const wxPoint offset = rowsWindow->GetPosition();
        first.Offset(-offset);
        end.Offset(-offset);
    }
    rows = wxRect(first.GetTopLeft(), end.GetBottomRight());
    return true;
}

wxColour CFileListCtrl::GetGroundColour() const
{
    // A disabled list takes the colour its disabled rows have, so that the
    // rows and the space around them make one surface.
    return IsEnabled() ? RowsWindow()->GetBackgroundColour() : m_attrDisabled.GetBackgroundColour();
}

// Fills up to four strips around the rows and leaves their own area to PaintRowsGround. False
// means that there was nothing to go around, and the caller lets the toolkit erase everything.
bool CFileListCtrl::EraseOutsideRows(wxDC& dc)
{
    wxRect rows;
    if (!GetVisibleRowsRect(rows))
        return false;
    const wxSize client = RowsWindow()->GetClientSize();
    dc.SetBrush(wxBrush(GetGroundColour()));
    dc.SetPen(*wxTRANSPARENT_PEN);
    // A wxRect's bottom and right are its last pixels inside, so the free space begins one
    // further: rows from y 0 with height 200 end at 199, and the strip starts at 200.
    const int below = rows.GetBottom() + 1;
    const int right = rows.GetRight() + 1;
    if (rows.y > 0)
        dc.DrawRectangle(0, 0, client.x, rows.y);
    if (below < client.y)
        dc.DrawRectangle(0, below, client.x, client.y - below);
    if (rows.x > 0)
        dc.DrawRectangle(0, rows.y, rows.x, rows.height);
    if (right < client.x)
        dc.DrawRectangle(right, rows.y, client.x - right, rows.height);
    return true;
}

void CFileListCtrl::PaintRowsGround(wxDC& dc)
{
    wxRect rows;
    if (!GetVisibleRowsRect(rows))
        return;
    dc.SetBrush(wxBrush(GetGroundColour()));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(rows);
}

void CFileListCtrl::OnEraseBackground(wxEraseEvent& event)
{
    wxDC* dc = event.GetDC();
    if (dc) {
        if (!EraseOutsideRows(*dc))
            event.Skip();
        return;
    }
    // Without a device context in the event the strips are drawn through one made for the rows
    // window.
    wxClientDC client(RowsWindow());
    if (!EraseOutsideRows(client))
        event.Skip();
}

void CFileListCtrl::OnRowsPaint(wxPaintEvent& event)
{
    // The toolkit's list fills only the rows that have a colour of their
    // own; the others get the list's colour here, before it draws them.
    {
        wxPaintDC dc(RowsWindow());
        PaintRowsGround(dc);
    }
    // The block above has ended and closed its paint context by now; the list's own handler, which
    // this lets run, opens another.
    event.Skip();
}

void CFileListCtrl::RefreshRows(long first, long last)
{
    if (m_sort.items.empty())
        return;
    const long end = static_cast<long>(m_sort.items.size()) - 1;
    // Callers may pass a range that runs past the end, as the drop marking does: 8 to 12 in a list
    // of 10 rows becomes 8 to 9.
    first = std::clamp(first, 0L, end);
    last = std::clamp(last, 0L, end);
    if (first <= last)
        RefreshItems(first, last);
}

void CFileListCtrl::ClearTargetRows()
{
    if (m_targetFirst == -1)
        return;
    // The rows are marked for repainting while their range is still known. The painting comes
    // later and then finds the range reset, so they are drawn without the mark.
    RefreshRows(m_targetFirst, m_targetFirst + m_targetCount - 1);
    m_targetFirst = -1;
    m_targetCount = 0;
}

// Called again and again during a drag: scrolls near the edges, marks the rows the drop would hit
// and answers with the effect to show.
wxDragResult CFileListCtrl::OnDragOver(wxCoord x, wxCoord y, wxDragResult suggested)
{
    const long rowCount = static_cast<long>(m_sort.items.size());
    if (rowCount > 0) {
        const long top = GetTopItem();
        // In the top 34 pixels each call brings one more row into view: with row 10 on top, row 9
        // is next, and row 0 is the end.
        if (y <= 34) {
            m_topRow = top > 0 ? top - 1 : 0;
            EnsureVisible(m_topRow);
        } else if (RowsWindow()->GetClientSize().y - 35 < y) {
            // At the lower edge it works the same way: top 10, 20 per page and 100 rows give 29 as
            // the last visible row, so row 30 is brought into view.
            const long last = std::min(top + GetCountPerPage() - 1, rowCount - 1);
            if (last < rowCount - 1) {
                m_topRow = last + 1;
                EnsureVisible(m_topRow);
            } else {
                EnsureVisible(rowCount - 1);
            }
        }
    }
    // A drag within the program marks as many rows as are being dragged; one from elsewhere marks
    // a single row.
    const bool internal = m_parentDragDrop && m_parentDragDrop->IsDragging();
    const std::int32_t count = internal ? m_parentDragDrop->GetDragCount() : 1;
    if (m_organizeMode) {
        // In organize mode the whole height of a row is the target, so a fixed x is tested and the
        // pointer may be in any column. It is tested after the scrolling, so it finds the row that
        // is under the pointer now.
        const long row = HitRow(1, y);
        if (row < 0) {
            ClearTargetRows();
            return wxDragNone;
        }
        // Nothing is repainted while the pointer stays on the same row.
        if (row != m_targetFirst) {
            ClearTargetRows();
            m_targetFirst = row;
            m_targetCount = count;
            RefreshRows(row, row + count - 1);
        }
    }
    const bool copyAsked = suggested == wxDragCopy || CModifierKeys(HeldKeys()).IsCtrl();
    // Files from elsewhere can only be copied. Within the program a copy needs the request and the
    // option; without the option the answer is a move even with the key held.
    if (!internal || (copyAsked && m_options.copyByDrag))
        return wxDragCopy;
    return wxDragMove;
}

void CFileListCtrl::OnDragLeave()
{
    ClearTargetRows();
}

// Translates the drop point into a location and returns the suggested effect, or none when
// organize mode finds no row. Bank and location of -1 mean that the point does not name one.
wxDragResult CFileListCtrl::GetDropLocation(wxCoord x, wxCoord y, wxDragResult suggested, SFileLocation& location)
{
    ClearTargetRows();
    const long row = m_organizeMode ? HitRow(1, y) : HitRow(x, y);
    if (m_organizeMode && row < 0)
        return wxDragNone;
    const std::int32_t partition = m_owner ? m_owner->GetPartitionIndex() : -1;
    if (row < 0) {
        // A drop beside the rows names the current bank only if the panel shows one of several;
        // otherwise the bank stays open at -1. The location is open in either case.
        const bool anyBank = !m_owner || m_owner->IsAllBanks() || m_owner->HasSingleBank();
        location = SFileLocation(partition, anyBank ? -1 : static_cast<std::int32_t>(m_owner->GetCurrentBank()), -1);
    } else {
        const CItem* item = m_sort.items[static_cast<std::size_t>(row)];
        location = SFileLocation(partition, item->GetBank(), item->GetLocation());
    }
    return suggested;
}

wxDragResult CFileListCtrl::OnDropFiles(wxCoord x, wxCoord y, const wxFileDataObject& data, wxDragResult suggested)
{
    SFileLocation location;
    // The location is filled in by the test itself, so this call has to come before the owner is
    // asked. The effect the owner returns is passed back unchanged.
    if (GetDropLocation(x, y, suggested, location) == wxDragNone || !m_owner)
        return wxDragNone;
    return m_owner->OnDropFiles(location, data, suggested);
}

wxDragResult CFileListCtrl::OnDropIDList(wxCoord x, wxCoord y, const IDListDataObject& data,
                                         wxDragResult suggested)
{
    // The copy key held at the drop asks for a copy, whatever the desktop suggests.
    if (CModifierKeys(HeldKeys()).IsCtrl() && m_options.copyByDrag)
        suggested = wxDragCopy;
    SFileLocation location;
    if (GetDropLocation(x, y, suggested, location) == wxDragNone || !m_owner)
        return wxDragNone;
    return m_owner->OnDropItems(location, data, suggested);
}

} // namespace Kestor::FileManager::View
