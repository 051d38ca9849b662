// The bank download dialog: shows the local files chosen for a partition (or
// lets the user choose them with "Files..." or "Folder..."), converts sample
// libraries the model cannot take, lets the user pick the destination (add
// to a bank or to all banks, or replace the entire contents of a bank or of
// all banks), leaves out files the instrument already holds, checks that the
// rest fit, and hands the bank, the files and the replace choice back.
// Built in code. What it decides lives in CBankDownloadModel; the dialog
// mirrors it in its controls.
#pragma once

#include "kestor/features/bank_download_model.h"
#include "kestor/filemanagerview/dlg_transcode_base.h"

#include <wx/dialog.h>
#include <wx/treectrl.h>

class wxBoxSizer;
class wxButton;
class wxComboBox;
class wxRadioButton;
class wxStaticBitmap;
class wxStaticLine;
class wxStaticText;

namespace Kestor::Widget {
class CStaticText;
}

namespace Kestor::FileManager::Feature {

// The details tree of the bank download dialog.
class CTreeCtrlBank : public wxTreeCtrl {
public:
    using wxTreeCtrl::wxTreeCtrl;
};

class CDlgBankDownload : public wxDialog, public Kestor::FileManager::Util::CDlgTranscodeBase {
public:
    enum EId : int {
        ID_CANCEL = 0,
        ID_DOWNLOAD = 1,
        ID_DETAILS = 2,
        ID_BANK = 3,
        ID_FOLDER = 4,
        ID_FILES = 5,
    };

    // replacePreset 1 starts with "Replace the entire contents of bank"
    // chosen. The files go through the sample conversion first.
    CDlgBankDownload(const CLocalFileCollection& files, const wxString& itemNoun, ICommandEx* command,
                     std::int32_t partition, std::int32_t requestedBank, int replacePreset,
                     IFeatureUI& ui = GetDefaultFeatureUI());
    ~CDlgBankDownload() override;

    // -2: all banks.
    std::int32_t GetBank() const { return m_model.GetBank(); }
    // The files to download: those left after the comparison.
    const CLocalFileCollection& GetFiles() const { return m_model.GetList().GetFilesToDownload(); }
    bool IsReplace() const { return m_model.IsReplace(); }
    const CBankDownloadModel& GetModel() const { return m_model; }

    // The files chosen; refused or unreadable files leave none.
    void SetFiles(const CLocalFileCollection& files);
    // Texts as shown, for whoever looks at the dialog.
    wxString GetSourceText() const;
    wxString GetStatusText() const;
    wxString GetDetailsLabel() const;
    CTreeCtrlBank* GetTree() const { return m_tree; }
    bool AreDetailsShown() const { return m_detailsShown; }

protected:
    // CDlgTranscodeBase.
    void ShowStatus(const wxString& text) override;
    void EnableControls(bool enable) override;
    void UseFiles(const CLocalFileCollection& files) override;

private:
    void CreateControls();
    void SyncBankChoice();
    void UpdateFileList();
    void UpdateView();
    void FillDetailsTree();

    void OnClose(wxCloseEvent& event);
    void OnDownload(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnDetails(wxCommandEvent& event);
    void OnBrowseFolder(wxCommandEvent& event);
    void OnBrowseFiles(wxCommandEvent& event);
    void OnBankChanged(wxCommandEvent& event);
    void OnDestinationChanged(wxCommandEvent& event);

    CBankDownloadModel m_model;
    wxString m_noun;
    std::int32_t m_partitionIndex;
    bool m_detailsShown = false;
    bool m_treeFilled = false;
    int m_border;
    wxSize m_minSize;

    wxStaticBitmap* m_icon = nullptr;
    Kestor::Widget::CStaticText* m_title = nullptr;
    wxStaticText* m_description = nullptr;
    Kestor::Widget::CStaticText* m_source = nullptr;
    wxButton* m_files = nullptr;
    wxButton* m_folder = nullptr;
    wxStaticText* m_browseFor = nullptr;
    wxRadioButton* m_add = nullptr;
    wxRadioButton* m_replace = nullptr;
    wxComboBox* m_bank = nullptr;
    wxStaticText* m_status = nullptr;
    wxStaticBitmap* m_statusIcon = nullptr;
    wxButton* m_details = nullptr;
    wxButton* m_cancel = nullptr;
    wxButton* m_download = nullptr;
    CTreeCtrlBank* m_tree = nullptr;
    wxStaticText* m_detailsLabel = nullptr;
    wxStaticLine* m_line = nullptr;

    wxDECLARE_CLASS(CDlgBankDownload);
    wxDECLARE_EVENT_TABLE();
};

} // namespace Kestor::FileManager::Feature
