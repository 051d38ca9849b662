// The sample-memory-full dialog: the user picks samples on the connected
// instrument to delete. In full mode ("Sample Memory Full") it shows how much
// space a generated library lacks and enables Delete only when the selection
// frees at least that much; in browse mode ("Browse Samples") Delete is
// enabled as soon as anything is selected. Built in code. It ends with wxID_OK
// (delete the selection, read with GetSelection) or wxID_CANCEL; the caller
// deletes the samples itself.
#pragma once

#include <wx/dialog.h>
#include <wx/timer.h>

#include "kestor/filemanager/command.h"

class wxButton;
class wxListEvent;
class wxStaticText;

namespace Kestor::FileManager {
class ICommandEx;
}
namespace Kestor::FileManager::View {
class CFileListSimple;
}

class CDlgDelete : public wxDialog {
public:
    enum { ID_CANCEL_BUTTON = 1, ID_DELETE_BUTTON = 2 };
    static constexpr int kSelectionDelayMs = 100;

    // The parent is the application's top window.
    CDlgDelete(Kestor::FileManager::ICommandEx* commands, std::uint32_t partition, std::int32_t requiredBlocks,
               bool browse);
    ~CDlgDelete() override;

    // Appends the locations of the selected rows, in list order.
    void GetSelection(Kestor::FileManager::LocationList& locations) const;
    // Recomputes the texts and the Delete button from the selection.
    void Update() override;

    Kestor::FileManager::View::CFileListSimple* GetList() const { return m_list; }
    wxButton* GetDeleteButton() const { return m_delete; }
    wxStaticText* GetRequiredText() const { return m_required; }
    wxStaticText* GetSelectedText() const { return m_selected; }
    const wxTimer& GetSelectionTimer() const { return m_timer; }
    // The blocks a file of that size takes in the partition.
    std::uint32_t BlocksOf(std::uint32_t size) const;

private:
    void OnClose(wxCloseEvent& event);
    void OnDelete(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnSelectionChanged(wxListEvent& event);
    void OnItemActivated(wxListEvent& event);
    void OnTimer(wxTimerEvent& event);

    Kestor::FileManager::ICommandEx* m_commands;
    std::uint32_t m_partition;
    std::int32_t m_requiredBlocks;
    wxStaticText* m_message = nullptr;
    wxStaticText* m_required = nullptr;
    wxStaticText* m_selected = nullptr;
    Kestor::FileManager::View::CFileListSimple* m_list = nullptr;
    wxButton* m_delete = nullptr;
    wxButton* m_cancel = nullptr;
    wxTimer m_timer;
    bool m_browse;

    wxDECLARE_ABSTRACT_CLASS(CDlgDelete);
    wxDECLARE_EVENT_TABLE();
};
