// The list of the project's audio (media) files on the import page: one row
// per media file with its file name, sorted by name, a context menu that
// enables, disables or removes files, type-ahead search, and dragging a file
// out of the list as its path. It never changes the project itself: every
// command is posted as an event to the page, which makes the change.
//
// It is a virtual report list: it keeps only the ids of the files it shows
// and their row order, and reads each row's text from the current project
// when the row is drawn, so a change of the project shows at the next
// repaint and a file that has gone shows an empty row until the page hands
// over the new ids. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <wx/event.h>
#include <wx/listctrl.h>

class wxFileDataObject;
class wxMenu;

namespace Project {
class CMediaFile;
}

// Command events queued to the list's own handler, so that they travel up
// to the page. The event object is the list.
wxDECLARE_EVENT(EVT_AUDIO_FILE_SELECTED, wxCommandEvent);   // id: the row, when exactly one is selected
wxDECLARE_EVENT(EVT_AUDIO_FILE_DESELECTED, wxCommandEvent); // id: the row
wxDECLARE_EVENT(EVT_AUDIO_FILE_REMOVE, wxCommandEvent);     // "Remove", Delete or Backspace
wxDECLARE_EVENT(EVT_AUDIO_FILE_DISABLE, wxCommandEvent);    // "Disable"
wxDECLARE_EVENT(EVT_AUDIO_FILE_ENABLE, wxCommandEvent);     // "Enable"

class CAudioFileList : public wxListCtrl {
public:
    // Context menu commands.
    enum { ID_MENU_REMOVE = 20021, ID_MENU_DISABLE = 20022, ID_MENU_ENABLE = 20023 };
    // Keys typed within this time continue one search.
    static constexpr int64_t kTypeAheadMs = 1000;

    CAudioFileList() = default;
    CAudioFileList(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize, long style = wxLC_REPORT | wxLC_VIRTUAL);
    ~CAudioFileList() override;

    // The one column "Name" with the sort indicator; false when the list
    // has no header to show it in.
    bool InitColumns();
    // Shows these media files (in this order before sorting); nothing happens
    // when they are the ones shown already, so the selection stays.
    void SetItems(const std::vector<int>& mediaIds);
    void Clear();
    // The ids of the selected rows, in row order; their count.
    int GetSelectedMediaIds(std::vector<int>& ids) const;
    void SelectAll();
    // Makes that file's row the only selected one (-1: nothing happens).
    void SelectMediaId(int mediaId);
    // Selects exactly the rows of these files.
    void SelectMediaIds(const std::vector<int>& mediaIds);
    // Sorts by a column and a direction (-1 keeps the current one).
    void SortBy(int column, int descending);

    int GetSortColumn() const { return m_sortColumn; }
    bool IsDescending() const { return m_descending != 0; }
    const std::vector<int>& GetMediaIds() const { return m_mediaIds; }
    // The media id shown in a row, -1 outside the rows.
    int GetMediaIdAt(long row) const;
    // The row of a media file, -1 when it is not shown.
    long FindRowOfMedia(int mediaId) const;
    // The row's file in the current project, or null when it has gone.
    const Project::CMediaFile* GetMediaAt(long row) const;
    // The first selected row, -1 when none.
    long GetFirstSelected() const;

    // The context menu for the selection; null when it offers nothing.
    std::unique_ptr<wxMenu> BuildContextMenu() const;
    // The data a drag of the selection carries; null when there is none.
    std::unique_ptr<wxFileDataObject> MakeDragData() const;
    // A typed character, as a key press with those modifiers would give it;
    // true when the list used it.
    bool HandleKey(int keyCode, bool ctrlOrAlt);
    const wxString& GetTypeAheadText() const { return m_typeAhead; }
    // The clock of the type-ahead search in milliseconds (the tests' own).
    void SetClock(std::function<int64_t()> clock) { m_clock = std::move(clock); }
    // How often the search found nothing and beeped.
    int GetBellCount() const { return m_bells; }

protected:
    wxString OnGetItemText(long item, long column) const override;
    int OnGetItemImage(long item) const override;

private:
    // The display name the row sorts and searches by; empty when the file has gone.
    wxString NameAt(long row) const;
    // The first row from start on (wrapping) whose name begins with the text.
    long Search(const wxString& text, long start) const;
    void PostListEvent(wxEventType type, int id);
    void FitColumn();

    void OnBeginDrag(wxListEvent& event);
    void OnSelected(wxListEvent& event);
    void OnDeselected(wxListEvent& event);
    void OnColumnClick(wxListEvent& event);
    void OnRightClick(wxListEvent& event);
    void OnMenuRemove(wxCommandEvent& event);
    void OnMenuDisable(wxCommandEvent& event);
    void OnMenuEnable(wxCommandEvent& event);
    void OnChar(wxKeyEvent& event);
    void OnEraseBackground(wxEraseEvent& event);
    void OnSize(wxSizeEvent& event);

    std::vector<int> m_mediaIds;
    std::vector<int> m_rowOrder;
    int m_sortColumn = 0;
    int m_descending = 0;
    int64_t m_lastKeyMs = -1; // none yet
    wxString m_typeAhead;
    bool m_columnsReady = false;
    // Set while the list changes its own selection.
    bool m_quietSelection = false;
    int m_bells = 0;
    std::function<int64_t()> m_clock;

    wxDECLARE_DYNAMIC_CLASS(CAudioFileList);
    wxDECLARE_EVENT_TABLE();
};
