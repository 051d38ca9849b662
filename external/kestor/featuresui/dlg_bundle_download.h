// The question before a bundle download puts the files of an extracted
// bundle on the instrument: what the bundle holds and where it goes, the
// choice between adding its items to a bank and replacing the bank's whole
// contents, whether the instrument has room (free locations in the banks of
// file-counting partitions, free memory in the others), and a tree of the
// bundle's files marked with what the instrument already holds. Built in code.
#pragma once

#include "kestor/features/feature_ui.h"

#include <wx/dialog.h>
#include <wx/treectrl.h>

class wxButton;
class wxComboBox;
class wxRadioButton;
class wxStaticBitmap;
class wxStaticLine;
class wxStaticText;

namespace Kestor::FileManager::Feature {

struct SBundleEntry;

// The tree of the bundle download dialog: the shared small icons as its image
// list (not owned).
class CTreeCtrl : public wxTreeCtrl {
public:
    CTreeCtrl(wxWindow* parent, const wxSize& size, long style);
};

// The result of one room check.
struct SDestinationCheck {
    bool canDownload = true;
    bool memoryFits = true;
    bool otherLocationsFit = true;
    bool targetFits = true;
    wxString memoryText;
    wxString otherText;
    wxString targetText;
    wxString summaryText;
};

class CDlgBundleDownload : public wxDialog {
public:
    enum EId : int { ID_DETAILS = 12343, ID_CANCEL = 12344, ID_DOWNLOAD = 12345, ID_BANK = 12346 };

    explicit CDlgBundleDownload(const SBundleDownloadDialog& dialog);

    bool IsReplaceSelected() const;
    // The bank within the partition the bank box lists.
    std::int32_t GetSelectedBank() const;

    // What the dialog shows, for whoever looks at it.
    const SDestinationCheck& GetCheck() const { return m_check; }
    CTreeCtrl* GetTree() const { return m_tree; }
    wxString GetDescription() const;
    wxString GetBankWarning() const;
    wxString GetMemoryWarning() const;
    bool AreDetailsShown() const { return m_detailsShown; }

    // The room the bundle needs against the choice (the dialog's own check).
    void EvaluateDestination(SDestinationCheck& check);

private:
    void FillBankChoice();
    void UpdateContents();
    void AddTreeItem(const SBundleEntry& entry, const wxTreeItemId& parent, std::vector<const SBundleEntry*>& path);
    void ApplyCheck(const SDestinationCheck& check);

    void OnClose(wxCloseEvent& event);
    void OnDownload(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnToggleDetails(wxCommandEvent& event);
    void OnBankSelected(wxCommandEvent& event);
    void OnDestinationChanged(wxCommandEvent& event);

    SBundleDownloadDialog m_args;
    bool m_detailsShown = false;
    int m_border;
    wxSize m_minSize;
    SDestinationCheck m_check;

    wxStaticText* m_description = nullptr;
    wxString m_descriptionText; // before the wrap
    wxRadioButton* m_add = nullptr;
    wxRadioButton* m_replace = nullptr;
    wxComboBox* m_bank = nullptr;
    wxStaticText* m_bankWarning = nullptr;
    wxStaticBitmap* m_bankIcon = nullptr;
    wxStaticText* m_memoryWarning = nullptr;
    wxStaticBitmap* m_memoryIcon = nullptr;
    wxButton* m_details = nullptr;
    wxButton* m_cancel = nullptr;
    wxButton* m_download = nullptr;
    CTreeCtrl* m_tree = nullptr;
    wxStaticText* m_summary = nullptr;
    wxStaticLine* m_line = nullptr;

    wxDECLARE_CLASS(CDlgBundleDownload);
    wxDECLARE_EVENT_TABLE();
};

} // namespace Kestor::FileManager::Feature
