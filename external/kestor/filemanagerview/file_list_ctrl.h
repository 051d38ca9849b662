// The file list of a librarian panel: a virtual report list with one row per
// file of the partition (of one bank or of all banks), the files queued for
// download among them, three extra rows under a file that spans four
// locations and, in organize mode, a row for every free location. It sorts
// by any column, keeps its selection over refills, turns keys, clicks and its
// context menu into the panel's commands (its own command event types, which
// travel up to the panel), starts drags of its rows in organize mode and
// hands drops (desktop files, rows of a librarian list) to the panel.
// GUI thread only.
#pragma once

#include "kestor/base/timer.h"
#include "kestor/filemanagerview/list_items.h"
#include "kestor/filemanagerview/view_interfaces.h"
#include "widgets/press_capture.h"

#include <wx/listctrl.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Kestor::Product {
class SPartition;
}

namespace Kestor::FileManager::View {

// The list's own events; the row travels as id and integer.
wxDECLARE_EVENT(EVT_FILELIST_SELECTED, wxCommandEvent);
wxDECLARE_EVENT(EVT_FILELIST_DESELECTED, wxCommandEvent);
wxDECLARE_EVENT(EVT_FILELIST_ACTIVATED, wxCommandEvent);
wxDECLARE_EVENT(EVT_FILELIST_SELECTED_LATER, wxCommandEvent);
wxDECLARE_EVENT(EVT_FILELIST_DESELECTED_LATER, wxCommandEvent);
wxDECLARE_EVENT(EVT_FILELIST_REFRESH, wxCommandEvent);
wxDECLARE_EVENT(EVT_FILELIST_DELETE, wxCommandEvent);
wxDECLARE_EVENT(EVT_FILELIST_DELETE_FROM_QUEUE, wxCommandEvent);
wxDECLARE_EVENT(EVT_FILELIST_UPLOAD, wxCommandEvent);
wxDECLARE_EVENT(EVT_FILELIST_UPLOAD_TO_BUNDLE, wxCommandEvent);
wxDECLARE_EVENT(EVT_FILELIST_DOWNLOAD, wxCommandEvent);
wxDECLARE_EVENT(EVT_FILELIST_RENAME, wxCommandEvent);
wxDECLARE_EVENT(EVT_FILELIST_DUPLICATE, wxCommandEvent);
wxDECLARE_EVENT(EVT_FILELIST_SUBSTITUTE, wxCommandEvent);
wxDECLARE_EVENT(EVT_FILELIST_RELINK, wxCommandEvent);
wxDECLARE_EVENT(EVT_FILELIST_RELINK_CHOICE, wxCommandEvent);
wxDECLARE_EVENT(EVT_FILELIST_GET_DEPENDENCY, wxCommandEvent);

// How the panel wants the partition shown, from the partition's record.
struct SListViewOptions {
    std::vector<std::pair<std::int32_t, std::int32_t>> banks; // (bank, locations) shown in organize mode
    bool deleteAllowed = false;
    bool renameAllowed = false;
    bool downloadAllowed = false; // the spare byte
    bool datesValid = false;
    bool copyByDrag = false;
    bool sizesHidden = false;
    bool ffsidNaming = false;
    std::int32_t maxNameLength = 0; // the spare word
};

// The cell texts a list has computed, by display row; grown to the row
// count by each refill and never shrunk. Every change of the rows or of
// their order invalidates it.
struct SRowCache {
    struct SEntry {
        bool valid[9] = {};
        wxString text[9];
    };

    // At least rows entries; every entry invalid.
    void Grow(std::size_t rows);
    void Invalidate();
    void InvalidateRow(std::size_t row);
    // Null when the cell is not held.
    const wxString* Find(std::size_t row, std::size_t column) const;
    void Store(std::size_t row, std::size_t column, const wxString& text);
    std::size_t GetCount() const { return m_entries.size(); }

private:
    std::vector<SEntry> m_entries;
};

class CFileListCtrl : public wxListView, public IRecvDropControl {
public:
    static constexpr wxWindowID ID_LIST = 30001;
    // Up or Down in load mode select in the instrument this long after the last key.
    static constexpr int LOAD_PAUSE_MS = 333;
    // The entries of the relink submenus.
    static constexpr int ID_MENU_RELINK_CHOICE = 25000;
    static constexpr int RELINK_CHOICE_COUNT = 6;
    static constexpr long NO_PENDING_ROW = 0xFFFFFF;
    // Context-menu commands.
    enum {
        ID_MENU_UPLOAD = 20020,
        ID_MENU_DELETE = 20021,
        ID_MENU_RENAME = 20022,
        ID_MENU_DOWNLOAD = 20023,
        ID_MENU_SELECT = 20024,
        ID_MENU_GET_DEPENDENCY = 20026,
        ID_MENU_DELETE_FROM_QUEUE = 20027,
        ID_MENU_SUBSTITUTE = 20028,
        ID_MENU_RELINK = 20029,
        ID_MENU_UPLOAD_TO_BUNDLE = 20031,
        ID_MENU_DUPLICATE = 20032,
    };
    // Columns.
    enum {
        COL_BANK,
        COL_LOCATION,
        COL_NAME,
        COL_INFO,
        COL_VERSION,
        COL_CATEGORY,
        COL_SIZE,
        COL_DATE,
        COL_STATUS,
        COL_COUNT
    };

    // The modifier keys held during a drag (CModifierKeys bits); the
    // program reads the keyboard, tests say what is held.
    using KeyStateReader = std::function<std::uint32_t()>;
    static void SetKeyStateReader(KeyStateReader reader);
    // The system's drag loop for a drag of this list's rows; tests replace it
    // with one that drops the data where they want.
    using DragLoop = std::function<wxDragResult(CFileListCtrl& source, IDListDataObject& data)>;
    static void SetDragLoop(DragLoop loop);
    // Timers of the load-mode pause (tests fire them by hand); empty: the toolkit's.
    static void SetTimerFactory(Kestor::TimerFactory factory);

    CFileListCtrl(IFileListCtrl* owner, wxWindow* parent, wxWindowID id = ID_LIST,
                  const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                  long style = wxLC_REPORT | wxLC_VIRTUAL);
    ~CFileListCtrl() override;

    // Settings from the panel.
    void SetViewSettings(const SViewSettings& settings);
    const SViewSettings& GetViewSettings() const { return m_settings; }
    void SetViewOptions(const SListViewOptions& options);
    const SListViewOptions& GetViewOptions() const { return m_options; }
    void SetQueueMode(bool on);
    bool IsQueueMode() const { return m_queueMode; }
    void SetLoadMode(bool on) { m_loadMode = on; }
    // The row the last Up or Down reached in load mode (NO_PENDING_ROW: none).
    long GetPendingRow() const { return m_pendingRow; }
    bool IsLoadPauseRunning() const { return m_timer && m_timer->IsRunning(); }
    bool IsLoadMode() const { return m_loadMode; }
    void SetParentDragDrop(IParentDragDrop* parent) { m_parentDragDrop = parent; }
    void SetActive(bool on) { m_active = on; }
    bool IsActive() const { return m_active; }
    void SetBankOrder(const std::int32_t* positions, std::int32_t count);
    bool HasBankOrder() const { return m_sort.bankOrderEnabled; }
    // The bank itself above 5, else its entry of the bank order.
    std::int32_t GetBankPosition(std::int32_t bank) const;
    bool IsOrganizeMode() const { return m_organizeMode; }

    // Fills.
    void SetColumns(const std::vector<wxString>& titles);
    void SetFiles(const std::vector<wxString>& titles, const std::vector<CFile*>& files, bool organizeMode,
                  bool searching);
    // The row of that file takes the record's data.
    void UpdateFile(const CFile& file);
    void ClearStatusTexts();
    void SortByColumn(std::int32_t column);
    void SortByStatus();
    void Resort();
    const SSortState& GetSortState() const { return m_sort; }
    // A sort by the status column waits for the next Enable.
    bool IsSortPending() const { return m_sortPending; }
    // The header image of a column: 0 ascending, 1 descending, -1 none.
    int GetColumnSortImage(int column) const;
    const SRowCache& GetRowCache() const { return m_rowCache; }

    // Selection.
    void SelectAll();
    void DeselectAll();
    void InvertSelection();
    void SelectLocations(const LocationList& locations);
    void SelectByRows(const std::vector<long>& rows);
    LocationList GetSelectedFiles() const;
    LocationList GetSelectedLocations() const;
    std::vector<long> GetSelectedRows() const;
    std::uint32_t GetSelectedSize() const;

    // Rows.
    std::size_t GetRowCount() const { return m_rows.size(); }
    CItem* GetRowItem(long row) const { return m_sort.At(static_cast<std::size_t>(row)); }
    long FindRow(std::int32_t bank, std::int32_t location) const;
    bool HasContinuationsAt(const SFileLocation& location) const;
    bool IsContinuationAt(const SFileLocation& location) const;
    bool ShowsSpannedFiles() const { return m_settings.spannedFiles; }
    bool CanDelete() const;
    bool CanSubstitute() const;
    bool CanRelink() const;

    // Texts.
    wxString GetStatusText(CItem& item);
    wxString GetColumnText(CItem& item, std::int32_t column);
    std::vector<wxString> GetColumnTitles() const { return m_titles; }

    // Drags of this list's rows.
    bool IsDragging() const { return m_dragging; }
    std::int32_t GetDragCount() const { return m_dragCount; }
    CLibrarianDropTarget* GetLibrarianDropTarget() const { return m_dropTarget; }
    // The window that shows the rows (mouse events, drops and hit tests are its).
    wxWindow* GetRowsWindow() const { return RowsWindow(); }
    // Starts a drag of the selected rows as the toolkit's begin-drag does.
    void BeginDragOfSelection();
    // The rows shown as the drop target (-1, 0 for none).
    std::pair<long, long> GetTargetRows() const { return {m_targetFirst, m_targetCount}; }
    // The context menu as it would be shown now (the caller owns it).
    wxMenu* BuildContextMenu();
    // Builds the menu and shows it at the mouse position.
    void ShowContextMenu();
    // The text of relink submenu entry index of the kind named kindName, for
    // a file with the dependencies deps (several: more than one row selected).
    wxString GetRelinkEntryText(const Kestor::Product::SPartition& partition, const wxString& kindName,
                                const std::vector<SDepSpec>& deps, std::uint32_t index, bool several) const;
    // The whole text of the cell at that point of the rows window when the
    // cell shows it shortened, else empty. The pointer's tooltip shows it.
    wxString GetCutCellText(const wxPoint& point) const;
    // Paints the client area outside the visible rows with the background
    // colour; false where the toolkit erases as usual (no rows).
    bool EraseOutsideRows(wxDC& dc);
    // Paints the visible rows' rectangle with the background colour, under
    // the rows the toolkit then draws.
    void PaintRowsGround(wxDC& dc);
    // The colour of the list's background: the rows window's, or that of
    // the disabled rows while the list is disabled.
    wxColour GetGroundColour() const;

    // Drops (IRecvDropControl).
    wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult suggested) override;
    void OnDragLeave() override;
    wxDragResult OnDropFiles(wxCoord x, wxCoord y, const wxFileDataObject& data, wxDragResult suggested) override;
    wxDragResult OnDropIDList(wxCoord x, wxCoord y, const IDListDataObject& data,
                              wxDragResult suggested) override;

    bool Enable(bool enable = true) override;
    void RefreshRow(long row);
    void RefreshRows(long first, long last);
    // The load-mode pause ended (the timer's expiry).
    void OnTimer();

    // What the toolkit asks of a virtual list: a cell's text, a row's
    // colours (attributes the list owns) and its image (none).
    wxString OnGetItemText(long row, long column) const override;
    wxItemAttr* OnGetItemAttr(long row) const override;
    int OnGetItemImage(long) const override { return -1; }

private:
    void Send(const wxEventType& type, long row, bool queued);
    void DeleteRows();
    void ClearTargetRows();
    void UpdateSortIndicator();
    void AppendRelinkMenus(wxMenu& menu);
    // -1 when no row lies at that point.
    long HitRow(wxCoord x, wxCoord y) const;
    wxDragResult GetDropLocation(wxCoord x, wxCoord y, wxDragResult suggested, SFileLocation& location);
    void RefuseDrag(const wxString& message);
    std::size_t ExtendSelection();
    void ApplyColours();
    void SetSelectionQuietly(bool select);
    bool IsBankColumnShown() const;
    wxWindow* RowsWindow() const;
    // The visible rows in the rows window, from the top row's label to the
    // bottom right of the last visible row; false without rows.
    bool GetVisibleRowsRect(wxRect& rows) const;

    void OnItemSelected(wxListEvent& event);
    void OnItemDeselected(wxListEvent& event);
    void OnItemActivated(wxListEvent& event);
    void OnSelectedLater(wxCommandEvent& event);
    void OnDeselectedLater(wxCommandEvent& event);
    void OnHeaderClick(wxListEvent& event);
    void OnBeginDrag(wxListEvent& event);
    void OnColumnBeginDrag(wxListEvent& event);
    void OnItemRightClick(wxListEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    void OnMouse(wxMouseEvent& event);
    void EndRefusal();
    void ShowCutCellText(const wxPoint& point);
    void OnKey(wxListEvent& event);
    void OnMenu(wxCommandEvent& event);
    void OnSysColourChanged(wxSysColourChangedEvent& event);
    void OnEraseBackground(wxEraseEvent& event);
    void OnRowsPaint(wxPaintEvent& event);

    IFileListCtrl* m_owner;
    SViewSettings m_settings;
    SListViewOptions m_options;
    IParentDragDrop* m_parentDragDrop = nullptr;
    bool m_dragging = false;
    std::int32_t m_dragCount = 0;
    bool m_active = true;
    long m_targetFirst = -1;
    long m_targetCount = 0;
    wxItemAttr m_attrError, m_attrDependency, m_attrTransfer, m_attrNormal, m_attrDropTarget, m_attrDisabled;
    mutable wxItemAttr m_attrResult;
    long m_topRow = 0;
    CLibrarianDropTarget* m_dropTarget = nullptr;
    long m_style;
    bool m_refusing = false;
    // The rows window's mouse, held while a drag is refused.
    CPressCapture m_refusal{RowsWindow()};
    bool m_menuShownForPress = false; // the present right button press has shown its menu
    bool m_organizeMode = false;
    bool m_loadMode = false;
    bool m_queueMode = false;
    std::vector<std::unique_ptr<CItem>> m_rows; // fill order
    mutable SSortState m_sort;
    bool m_sortPending = false;
    std::unique_ptr<Kestor::ITimer> m_timer;
    long m_pendingRow = NO_PENDING_ROW;
    mutable SRowCache m_rowCache;
    std::vector<wxString> m_titles;
};

} // namespace Kestor::FileManager::View
