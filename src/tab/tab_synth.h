// The "Manager" page (id 8): the connected instrument's sample memory in the
// librarian's partition controls, under a toolbar of four tools (organize
// mode, sound upload, sound download, delete). Its event table: a partition
// control's change notification keeps the delete and upload
// tools to the first control's selection, and each tool runs its command on
// the first partition control. The page does not follow the project.
//
// The partition controls for a connected instrument are made by whoever
// fills the page; the page keeps the list they join (AddPartitionCtrl).
#pragma once

#include <vector>

#include "tab/tab_base.h"

class wxButton;
class wxToolBar;
namespace Kestor::FileManager::View {
class CPartitionCtrl;
}

class CTabSynth : public CTabBase {
public:
    using CPartitionCtrl = Kestor::FileManager::View::CPartitionCtrl;

    CTabSynth();
    ~CTabSynth() override;

    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0) override;
    // The page does not follow the project.
    void OnSync(Project::CProject*, const Project::CSyncDescriptor&) override {}
    void OnProjectOpened(Project::CProject*) override {}
    void OnProjectClosed(Project::CProject*) override {}

    // A partition control made as a child of the page joins the end of the
    // page's list and of its sizer (expanding, hidden until shown).
    void AddPartitionCtrl(CPartitionCtrl* control);
    // Hides and deletes every partition control and empties the list.
    void RemovePartitionCtrls();
    // The first partition control, or null.
    CPartitionCtrl* GetFirstPartitionCtrl() const;
    const std::vector<CPartitionCtrl*>& GetPartitionCtrls() const { return m_partitions; }
    wxToolBar* GetToolBar() const { return m_toolBar; }

    // Every partition control's organize mode (load-on-arrow-keys mode) on or
    // off; the tool of that id and the "Manager" menu's item alike.
    void SetOrganizeMode(bool on);
    void SetLoadOnArrowKeys(bool on);
    // On the first partition control: its active list deletes its selection;
    // its selection is uploaded (when there is one); its active list asks for
    // local files and downloads them.
    void OnDelete();
    void OnUpload();
    void OnDownload();

private:
    // With a first control, "Delete" and "Sound Up" enabled exactly when it
    // has a selection.
    void UpdateSelectionTools();

    void OnPartitionCtrlChanged(wxCommandEvent& event);
    void OnToolOrganize(wxCommandEvent& event);
    void OnToolLoad(wxCommandEvent& event);
    void OnToolDelete(wxCommandEvent& event);
    void OnToolUpload(wxCommandEvent& event);
    void OnToolDownload(wxCommandEvent& event);

    wxToolBar* m_toolBar = nullptr;
    wxButton* m_specialButton = nullptr; // kept, never used
    std::vector<CPartitionCtrl*> m_partitions;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(CTabSynth);
    wxDECLARE_EVENT_TABLE();
};
