// The question before a restore overwrites the instrument: the archive's
// name, "Restore" and "Cancel", and behind "Show Details >>" a tree of the
// unpacked archive (partition folders, their bank folders, the files).
// Built in code.
#pragma once

#include <wx/dialog.h>
#include <wx/treectrl.h>

class wxButton;
class wxStaticLine;
class wxStaticText;

namespace Kestor::FileManager::Feature {

// The tree of the backup contents dialog.
class CTreeCtrlBackup : public wxTreeCtrl {
public:
    using wxTreeCtrl::wxTreeCtrl;
};

class CDlgBackupContents : public wxDialog {
public:
    enum EId : int { ID_DETAILS = 12343, ID_CANCEL = 12344, ID_RESTORE = 12345, ID_EXPAND = 12346 };

    // archivePath: the backup archive; folder: where it was unpacked.
    CDlgBackupContents(const wxString& archivePath, const wxString& folder);

    CTreeCtrlBackup* GetTree() const { return m_tree; }
    bool AreDetailsShown() const { return m_detailsShown; }
    bool IsExpanded() const { return m_expanded; }
    wxString GetQuestion() const;

private:
    void Fill(const wxString& folder);
    void OnRestore(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnDetails(wxCommandEvent& event);
    void OnExpand(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);

    CTreeCtrlBackup* m_tree = nullptr;
    wxButton* m_details = nullptr;
    wxButton* m_cancel = nullptr;
    wxButton* m_restore = nullptr;
    wxButton* m_expand = nullptr;
    wxStaticLine* m_line = nullptr;
    wxStaticText* m_label = nullptr;
    wxStaticText* m_question = nullptr;
    wxString m_questionText; // before the wrap
    bool m_detailsShown = false;
    bool m_expanded = false;

    wxDECLARE_CLASS(CDlgBackupContents);
    wxDECLARE_EVENT_TABLE();
};

} // namespace Kestor::FileManager::Feature
