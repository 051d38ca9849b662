/*
 * Shows the project's audio files as a virtual list whose rows resolve in two steps: a row picks
 * an index from m_rowOrder, and that index picks a media id from m_mediaIds. Sorting permutes
 * m_rowOrder alone, and names come from the current project whenever a row is drawn, sorted or
 * searched. Commands and selection changes by the user leave as events queued through
 * PostListEvent. Selection changes made in code run under m_quietSelection, so the toolkit's
 * echoes do not reach the page. InitColumns has to run before the column follows the window's
 * width or a sort indicator appears.
 */
#include "panel/audio_file_list.h"

#include <algorithm>

#include <wx/dataobj.h>
#include <wx/dc.h>
#include <wx/menu.h>
#include <wx/time.h>
#include <wx/utils.h>

#include "kestor/ui/widgets.h"
#include "panel/import_windows.h"
#include "project/manager/project_manager.h"
#include "project/media_file.h"
#include "project/param_tables.h"
#include "project/project.h"

wxDEFINE_EVENT(EVT_AUDIO_FILE_SELECTED, wxCommandEvent);
wxDEFINE_EVENT(EVT_AUDIO_FILE_DESELECTED, wxCommandEvent);
wxDEFINE_EVENT(EVT_AUDIO_FILE_REMOVE, wxCommandEvent);
wxDEFINE_EVENT(EVT_AUDIO_FILE_DISABLE, wxCommandEvent);
wxDEFINE_EVENT(EVT_AUDIO_FILE_ENABLE, wxCommandEvent);

wxIMPLEMENT_DYNAMIC_CLASS(CAudioFileList, wxListCtrl);

// clang-format off
wxBEGIN_EVENT_TABLE(CAudioFileList, wxListCtrl)
    EVT_LIST_BEGIN_DRAG(wxID_ANY, CAudioFileList::OnBeginDrag)
    EVT_LIST_ITEM_SELECTED(wxID_ANY, CAudioFileList::OnSelected)
    EVT_LIST_ITEM_DESELECTED(wxID_ANY, CAudioFileList::OnDeselected)
    EVT_LIST_COL_CLICK(wxID_ANY, CAudioFileList::OnColumnClick)
    EVT_LIST_ITEM_RIGHT_CLICK(wxID_ANY, CAudioFileList::OnRightClick)
    EVT_MENU(CAudioFileList::ID_MENU_REMOVE, CAudioFileList::OnMenuRemove)
    EVT_MENU(CAudioFileList::ID_MENU_DISABLE, CAudioFileList::OnMenuDisable)
    EVT_MENU(CAudioFileList::ID_MENU_ENABLE, CAudioFileList::OnMenuEnable)
    EVT_CHAR(CAudioFileList::OnChar)
    EVT_ERASE_BACKGROUND(CAudioFileList::OnEraseBackground)
    EVT_SIZE(CAudioFileList::OnSize)
wxEND_EVENT_TABLE();
// clang-format on

namespace {

// Looked up at each use and never kept, so the list follows a change of project. Callers must be
// ready for null.
const Project::CProject* ListProject()
{
    CProjectManager* manager = CProjectManager::Get();
    return manager ? manager->GetProject() : nullptr;
}

bool IsMediaEnabled(const Project::CMediaFile& media)
{
    return media.GetParam(Project::AudioFileParam::kIsEnabled).GetNumber() != 0;
}

// Selection changes made by the list itself are not the user's: the
// toolkit's selection events they may raise are not passed on.
class CQuietSelection {
public:
    // The old value is saved before the flag is set, so guards nest: when SortBy runs inside
    // SetItems, the end of the inner guard in SelectMediaIds leaves the flag true for the outer
    // one.
    explicit CQuietSelection(bool& flag) : m_flag(flag), m_old(flag) { m_flag = true; }
    ~CQuietSelection() { m_flag = m_old; }
    CQuietSelection(const CQuietSelection&) = delete;
    CQuietSelection& operator=(const CQuietSelection&) = delete;

private:
    bool& m_flag;
    bool m_old;
};

} // namespace

CAudioFileList::CAudioFileList(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    // A list made with the default constructor has no window until its owner calls Create.
    Create(parent, id, pos, size, style);
}

CAudioFileList::~CAudioFileList() = default;

bool CAudioFileList::InitColumns()
{
    // A second call finds the column there and does not add another.
    if (GetColumnCount() == 0)
        InsertColumn(0, "Name", wxLIST_FORMAT_LEFT, std::max(GetClientSize().GetWidth() - 21, 60));
    // Must be set before FitColumn, which returns at once without it.
    m_columnsReady = true;
    FitColumn();
    if (!InReportView() || HasFlag(wxLC_NO_HEADER))
        return false;
    ShowSortIndicator(m_sortColumn, m_descending == 0);
    return true;
}

void CAudioFileList::FitColumn()
{
    if (!m_columnsReady || GetColumnCount() == 0)
        return;
    // A client width of 300 gives a column of 279. At 41 or less nothing is set, so the 60 from
    // InitColumns stays in a very narrow window.
    const int width = GetClientSize().GetWidth() - 21;
    if (width > 20 && GetColumnWidth(0) != width)
        SetColumnWidth(0, width);
}

// --- Rows -------------------------------------------------------------------------

int CAudioFileList::GetMediaIdAt(long row) const
{
    // With m_mediaIds {7, 3, 9} and m_rowOrder {1, 0, 2}, row 0 shows media 3. Row -1, the "none
    // selected" answer of GetFirstSelected, also ends here as -1, so callers can pass it on
    // unchecked.
    if (row < 0 || row >= static_cast<long>(m_rowOrder.size()))
        return -1;
    const int index = m_rowOrder[static_cast<size_t>(row)];
    return index >= 0 && index < static_cast<int>(m_mediaIds.size()) ? m_mediaIds[static_cast<size_t>(index)] : -1;
}

long CAudioFileList::FindRowOfMedia(int mediaId) const
{
    for (long row = 0; row < static_cast<long>(m_rowOrder.size()); ++row)
        if (GetMediaIdAt(row) == mediaId)
            return row;
    return -1;
}

const Project::CMediaFile* CAudioFileList::GetMediaAt(long row) const
{
    const int id = GetMediaIdAt(row);
    const Project::CProject* project = ListProject();
    return id != -1 && project ? project->GetMedia(id) : nullptr;
}

wxString CAudioFileList::NameAt(long row) const
{
    const Project::CMediaFile* media = GetMediaAt(row);
    return media ? media->GetDisplayName() : wxString();
}

wxString CAudioFileList::OnGetItemText(long item, long column) const
{
    if (item < 0 || item >= static_cast<long>(m_rowOrder.size()))
        return "Error: Invalid item";
    const Project::CMediaFile* media = GetMediaAt(item);
    switch (column) {
    case 0:
        if (!media)
            return wxString();
        // The brackets exist only in the drawn text; sorting and type-ahead use the bare display
        // name, so a disabled file keeps its place.
        return IsMediaEnabled(*media) ? media->GetDisplayName()
                                      : wxString::Format("(%s)", media->GetDisplayName());
    case 1:
        return media ? media->GetSizeText() : wxString();
    default:
        return "Error: Invalid column";
    }
}

int CAudioFileList::OnGetItemImage(long) const
{
    return -1; // no row images
}

long CAudioFileList::GetFirstSelected() const
{
    return GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
}

int CAudioFileList::GetSelectedMediaIds(std::vector<int>& ids) const
{
    ids.clear();
    for (long row = GetFirstSelected(); row != -1; row = GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        if (const int id = GetMediaIdAt(row); id != -1)
            ids.push_back(id);
    return static_cast<int>(ids.size());
}

// --- Showing and selecting ----------------------------------------------------------

void CAudioFileList::SetItems(const std::vector<int>& mediaIds)
{
    CQuietSelection quiet(m_quietSelection);
    // m_mediaIds keeps the caller's order whatever the sorting, so this comparison holds even when
    // the rows are shown descending. The same ids in another order count as a new list.
    if (mediaIds == m_mediaIds)
        return;
    // Both vectors are filled before SetItemCount, because the control may ask for row texts as
    // soon as it knows the count.
    m_mediaIds = mediaIds;
    m_rowOrder.resize(m_mediaIds.size());
    for (size_t i = 0; i < m_rowOrder.size(); ++i)
        m_rowOrder[i] = static_cast<int>(i);
    SetItemCount(static_cast<long>(m_mediaIds.size()));
    // In a virtual list the selection belongs to row numbers, so an old one would otherwise pass
    // to whichever files now stand in those rows.
    for (long row = 0; row < GetItemCount(); ++row)
        SetItemState(row, 0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    // Applies the current column and direction to the fresh, unsorted row order.
    SortBy(-1, -1);
    Refresh(true);
}

void CAudioFileList::Clear()
{
    CQuietSelection quiet(m_quietSelection);
    m_mediaIds.clear();
    m_rowOrder.clear();
    SetItemCount(0);
    Refresh(true);
}

void CAudioFileList::SelectAll()
{
    // No selection event goes out from here, so a caller that depends on the selection has to
    // update itself.
    CQuietSelection quiet(m_quietSelection);
    for (long row = 0; row < GetItemCount(); ++row)
        SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                     wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
}

void CAudioFileList::SelectMediaId(int mediaId)
{
    if (mediaId == -1)
        return;
    const long first = GetFirstSelected();
    if (first != -1 && GetSelectedItemCount() == 1 && GetMediaIdAt(first) == mediaId)
        return;
    CQuietSelection quiet(m_quietSelection);
    long shown = -1;
    // Every row is set, not just the wanted one, so an id that is not shown leaves nothing
    // selected.
    for (long row = 0; row < GetItemCount(); ++row) {
        const bool on = GetMediaIdAt(row) == mediaId;
        SetItemState(row, on ? wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED : 0,
                     wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        if (on)
            shown = row;
    }
    if (shown != -1)
        EnsureVisible(shown);
    Refresh(false);
}

void CAudioFileList::SelectMediaIds(const std::vector<int>& mediaIds)
{
    CQuietSelection quiet(m_quietSelection);
    for (long row = 0; row < GetItemCount(); ++row) {
        // An empty list of ids clears the selection. With several matches each is scrolled to in
        // turn, so the last one is certain to end up in view.
        const bool on = std::find(mediaIds.begin(), mediaIds.end(), GetMediaIdAt(row)) != mediaIds.end();
        SetItemState(row, on ? wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED : 0,
                     wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        if (on)
            EnsureVisible(row);
    }
}

void CAudioFileList::SortBy(int column, int descending)
{
    if (column != -1)
        m_sortColumn = column;
    if (descending != -1)
        m_descending = descending;
    // The second argument asks for ascending, hence the test for zero.
    if (m_columnsReady && InReportView() && !HasFlag(wxLC_NO_HEADER) && m_sortColumn < GetColumnCount())
        ShowSortIndicator(m_sortColumn, m_descending == 0);
    if (m_rowOrder.size() < 2)
        return;
    if (m_sortColumn == 0) {
        // The rows keep their files: remember the selection by media id.
        std::vector<int> selected;
        // Must be read before the sort: the selected row numbers are translated through
        // m_rowOrder, which is about to change.
        GetSelectedMediaIds(selected);
        // Each name is read from the project once, not at every comparison.
        const Project::CProject* project = ListProject();
        // Indexed like m_mediaIds, not by row, because the values being sorted are indexes into
        // it. Names are in lower case so that case does not matter, and a file that has gone
        // counts as an empty name, first when ascending.
        std::vector<wxString> names(m_mediaIds.size());
        for (size_t i = 0; i < m_mediaIds.size(); ++i)
            if (const Project::CMediaFile* media = project ? project->GetMedia(m_mediaIds[i]) : nullptr)
                names[i] = media->GetDisplayName().Lower();
        const bool down = m_descending != 0;
        // Descending swaps the test instead of reversing the result, so files with equal names
        // keep their relative order in both directions.
        std::stable_sort(m_rowOrder.begin(), m_rowOrder.end(), [&](int a, int b) {
            const int order = names[static_cast<size_t>(a)].compare(names[static_cast<size_t>(b)]);
            return down ? order > 0 : order < 0;
        });
        if (!selected.empty())
            SelectMediaIds(selected);
    }
    Refresh(false);
}

// --- Menu, drag and keys --------------------------------------------------------------

std::unique_ptr<wxMenu> CAudioFileList::BuildContextMenu() const
{
    // With several rows selected, the first alone decides whether the menu offers "Disable" or
    // "Enable".
    const Project::CMediaFile* media = GetMediaAt(GetFirstSelected());
    if (!media)
        return nullptr;
    auto menu = std::make_unique<wxMenu>();
    if (IsMediaEnabled(*media))
        menu->Append(ID_MENU_DISABLE, "Disable");
    else
        menu->Append(ID_MENU_ENABLE, "Enable");
    menu->AppendSeparator();
    menu->Append(ID_MENU_REMOVE, "Remove");
    return menu;
}

std::unique_ptr<wxFileDataObject> CAudioFileList::MakeDragData() const
{
    const Project::CMediaFile* media = GetMediaAt(GetFirstSelected());
    if (!media)
        return nullptr;
    auto data = std::make_unique<wxFileDataObject>();
    data->AddFile(media->GetFullName());
    return data;
}

long CAudioFileList::Search(const wxString& text, long start) const
{
    const long count = GetItemCount();
    if (count <= 0)
        return -1;
    // A start just past the last row, as HandleKey passes when the last row is selected, wraps to
    // the top.
    if (start < 0 || start >= count)
        start = 0;
    const wxString wanted = text.Lower();
    for (long i = 0; i < count; ++i) {
        // Goes once round the list: with 5 rows and start 3 the order is 3, 4, 0, 1, 2.
        const long row = (start + i) % count;
        const Project::CMediaFile* media = GetMediaAt(row);
        if (media && media->GetDisplayName().Lower().StartsWith(wanted))
            return row;
    }
    return -1;
}

bool CAudioFileList::HandleKey(int keyCode, bool ctrlOrAlt)
{
    // Checked before the modifiers and the character range, so these keys act with Ctrl or Alt
    // too. They count as used even when nothing is selected.
    if (keyCode == WXK_BACK || keyCode == WXK_DELETE) {
        if (GetSelectedItemCount() > 0)
            PostListEvent(EVT_AUDIO_FILE_REMOVE, 0);
        return true;
    }
    if (keyCode == WXK_F5)
        return true;
    // The toolkit's special keys, such as the arrows, begin at 300 and go back to the control, as
    // does the space (32). It therefore cannot be part of a search.
    if (keyCode < 33 || keyCode > 299 || ctrlOrAlt)
        return false;

    const int64_t now = m_clock ? m_clock() : wxGetLocalTimeMillis().GetValue();
    // A pause of 999 ms continues the text; one of exactly 1000 ms starts a new one.
    if (m_lastKeyMs < 0 || now - m_lastKeyMs >= kTypeAheadMs)
        m_typeAhead.clear();
    m_lastKeyMs = now;
    const wxString typed(static_cast<wxChar>(keyCode));
    const wxString previous = m_typeAhead;
    wxString searched = previous + typed;
    const long selected = GetFirstSelected();
    // Tells whether the selected row still fits the text typed before this key. That is so on a
    // first key, since every name begins with the empty text.
    const bool match =
        selected == -1 ? previous.empty() : NameAt(selected).Lower().StartsWith(previous.Lower());
    // Starts at the selected row itself, so typing "s" then "n" stays on "Snare" if it is already
    // selected.
    long found = Search(searched, selected == -1 ? 0 : selected);
    if (found == -1 && previous.Lower() == typed.Lower() && selected != -1 && match) {
        // The same letter again: on to the next name that begins with it.
        searched = typed;
        found = Search(searched, selected + 1);
    }
    // A text that found nothing is kept as well. With "Snare" selected by "s", an "x" makes "sx"
    // and beeps; a "y" soon after makes "sxy", but "Snare" does not begin with "sx", so it stays
    // silent. After a repeated letter just that one letter is kept, so a third press steps on
    // again.
    m_typeAhead = searched;
    if (found != -1) {
        // Clearing and setting rows could raise several toolkit events; they are held back, and
        // one event is posted below instead.
        CQuietSelection quiet(m_quietSelection);
        for (long row = GetFirstSelected(); row != -1;
             row = GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
            SetItemState(row, 0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        SetItemState(found, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                     wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        EnsureVisible(found);
        // The page follows the keys as it follows clicks.
        if (GetSelectedItemCount() == 1)
            PostListEvent(EVT_AUDIO_FILE_SELECTED, static_cast<int>(found));
    } else if (match) {
        ++m_bells;
        wxBell();
    }
    return true;
}

void CAudioFileList::PostListEvent(wxEventType type, int id)
{
    // QueueEvent takes ownership of the event, so it must be on the heap and not be deleted here.
    // It is handled later, from the event loop, when the row in its id may already show another
    // file.
    auto* event = new wxCommandEvent(type, id);
    event->SetEventObject(this);
    GetEventHandler()->QueueEvent(event);
}

// --- Handlers ----------------------------------------------------------------------

void CAudioFileList::OnBeginDrag(wxListEvent&)
{
    // The data object lives until the end of this statement, so the drag has to be over when
    // DragFiles returns.
    if (std::unique_ptr<wxFileDataObject> data = MakeDragData())
        GetImportWindows().DragFiles(this, *data);
}

void CAudioFileList::OnSelected(wxListEvent& event)
{
    // Extending the selection to a second row posts nothing, since the id can name just one row.
    if (!m_quietSelection && GetSelectedItemCount() == 1)
        PostListEvent(EVT_AUDIO_FILE_SELECTED, static_cast<int>(event.GetIndex()));
    event.Skip();
}

void CAudioFileList::OnDeselected(wxListEvent& event)
{
    if (!m_quietSelection)
        PostListEvent(EVT_AUDIO_FILE_DESELECTED, static_cast<int>(event.GetIndex()));
}

void CAudioFileList::OnColumnClick(wxListEvent& event)
{
    // Negative when the click hit no column.
    const int column = event.GetColumn();
    if (column < 0)
        return;
    // The same column again turns the direction round; another keeps it.
    SortBy(column, column == m_sortColumn ? (m_descending ? 0 : 1) : -1);
}

void CAudioFileList::OnRightClick(wxListEvent&)
{
    if (std::unique_ptr<wxMenu> menu = BuildContextMenu())
        Kestor::Widget::ShowPopupMenu(*this, *menu);
}

void CAudioFileList::OnMenuRemove(wxCommandEvent&)
{
    // The 0 is not a row number; a receiver reaches the selected files through the event object.
    PostListEvent(EVT_AUDIO_FILE_REMOVE, 0);
}

void CAudioFileList::OnMenuDisable(wxCommandEvent&)
{
    PostListEvent(EVT_AUDIO_FILE_DISABLE, 0);
}

void CAudioFileList::OnMenuEnable(wxCommandEvent&)
{
    PostListEvent(EVT_AUDIO_FILE_ENABLE, 0);
}

void CAudioFileList::OnChar(wxKeyEvent& event)
{
    if (!HandleKey(event.GetKeyCode(), event.ControlDown() || event.AltDown()))
        event.Skip();
}

void CAudioFileList::OnEraseBackground(wxEraseEvent& event)
{
    wxDC* dc = event.GetDC();
    const long count = GetItemCount();
    // With no rows there is nothing to spare, so the default erase does the whole area.
    if (count == 0 || !dc) {
        event.Skip();
        return;
    }
    // Only the part the rows leave free: the rows paint themselves.
    const long top = GetTopItem();
    // One row beyond the full page is included, as it may be partly visible: with 10 rows, top 0
    // and 8 per page, last is 8, the ninth row.
    const long last = std::min(count - 1, top + GetCountPerPage());
    wxRect first, bottom;
    GetItemRect(top, first, wxLIST_RECT_LABEL);
    GetItemRect(last, bottom, wxLIST_RECT_BOUNDS);
    wxRegion free(GetClientRect());
    free.Subtract(wxRect(first.GetTopLeft(), bottom.GetBottomRight()));
    // A new clipping region is intersected with the one already set, so the old one has to go
    // first. The event is not skipped after this, or the default erase would paint over the rows
    // and make them flicker.
    dc->DestroyClippingRegion();
    dc->SetDeviceClippingRegion(free);
    dc->SetBackground(wxBrush(GetBackgroundColour()));
    dc->Clear();
    dc->DestroyClippingRegion();
}

void CAudioFileList::OnSize(wxSizeEvent& event)
{
    // Can arrive before InitColumns has run; FitColumn then does nothing.
    FitColumn();
    event.Skip();
}
