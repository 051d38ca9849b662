// The dialogs of substitute and relink: CDlgReplace chooses the new sound (a
// local file to put in place of a sound, with the sample conversion where
// the model needs it; or another sound of the instrument for every program
// that uses a sound, or for one link of one program), CDlgDepSelect which
// link of a program is to be relinked. Built in code.
#pragma once

#include "kestor/features/feature_dialogs.h"
#include "kestor/filemanagerview/dlg_transcode_base.h"

#include <wx/dialog.h>

class wxBoxSizer;
class wxButton;
class wxComboBox;
class wxListEvent;
class wxStaticText;

namespace Kestor::Product {
class SPartition;
}
namespace Kestor::FileManager::View {
class CFileListSimple;
}

namespace Kestor::FileManager::Feature {

class CDlgReplace : public wxDialog, public Kestor::FileManager::Util::CDlgTranscodeBase {
public:
    enum EId : int {
        ID_CANCEL = 12322,
        ID_AFFIRMATIVE = 12323,
        ID_CHOOSE = 12324,
        ID_BROWSE = 12326,
        ID_TARGET = 12327,
    };
    // What the user chose.
    using SResult = SReplaceResult;

    // mode 0 substitute, 1 relink of a sound, 2 relink of one link; name: the
    // sound replaced (0, 1) or the link's current target (2); second text:
    // the item noun of the program's partition (2).
    CDlgReplace(ICommandEx* command, std::uint32_t partition, std::int32_t mode, const wxString& name,
                const wxString& secondText);
    ~CDlgReplace() override;

    void GetResult(SResult& result) const;
    // The partitions the new sound may come from, offered in a combo box.
    void SetTargetPartitions(const std::vector<std::uint32_t>& partitions);
    // Texts and the affirmative button follow the choice (the window's own
    // Update and Refresh keep their toolkit meaning).
    void UpdateChoice();
    // Refills the list with the target partition's files (modes 1 and 2).
    void RefreshList();
    // No file chosen.
    void ClearFile();
    // Ends the dialog with Cancel (the instrument went).
    void Cancel();

    wxString GetDescription() const;
    wxString GetNote() const;
    std::uint32_t GetTargetPartition() const { return m_target; }
    View::CFileListSimple* GetList() const { return m_list; }

protected:
    // CDlgTranscodeBase.
    void ShowStatus(const wxString& text) override;
    void EnableControls(bool enable) override;
    void UseFiles(const CLocalFileCollection& files) override;

private:
    void OnClose(wxCloseEvent& event);
    void OnAffirmative(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnRadio(wxCommandEvent& event);
    void OnBrowse(wxCommandEvent& event);
    void OnSelectionChanged(wxListEvent& event);
    void OnActivated(wxListEvent& event);
    void OnTarget(wxCommandEvent& event);
    const Kestor::Product::SPartition& Model(std::uint32_t partition) const;
    void SetWrapped(wxStaticText* text, const wxString& label);

    wxButton* m_cancel = nullptr;
    wxButton* m_affirmative = nullptr;
    wxButton* m_browse = nullptr;
    View::CFileListSimple* m_list = nullptr;
    wxStaticText* m_note = nullptr;
    wxStaticText* m_description = nullptr;
    wxString m_descriptionText; // as set, before the wrap
    wxStaticText* m_choose = nullptr;
    SResult m_result;
    std::uint32_t m_target;
    std::int32_t m_mode;
    wxString m_name;
    wxString m_secondText;
    std::uint32_t m_own;
    std::vector<std::uint32_t> m_targets;
    bool m_hasTargets = false;
    wxComboBox* m_combo = nullptr;
    int m_textWidth;

    wxDECLARE_CLASS(CDlgReplace);
    wxDECLARE_EVENT_TABLE();
};

class CDlgDepSelect : public wxDialog {
public:
    CDlgDepSelect(ICommandEx* command, const SFileLocation& program);
    // The link of the selected row (its index in the program's list of
    // links); -1 when none is selected.
    std::int32_t GetSelection() const;
    View::CFileListSimple* GetList() const { return m_list; }
    wxString GetText() const;

private:
    void Fill();
    void OnSelectionChanged(wxListEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnButton(wxCommandEvent& event);

    SFileLocation m_program;
    ICommandEx* m_command;
    wxStaticText* m_text = nullptr;
    View::CFileListSimple* m_list = nullptr;
    wxButton* m_ok = nullptr;
    wxButton* m_cancel = nullptr;
    // The program's link shown in each row.
    std::vector<std::int32_t> m_links;

    wxDECLARE_CLASS(CDlgDepSelect);
    wxDECLARE_EVENT_TABLE();
};

} // namespace Kestor::FileManager::Feature
