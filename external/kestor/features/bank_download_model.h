// What the bank download dialog decides, without its windows: the files and
// their checks, the destination (a bank or all banks, adding or replacing
// the bank's contents), the bank choice's entries, whether the files fit the
// destination (free locations and memory), and the texts the dialog shows.
// The dialog mirrors it in its controls; the bank download feature runs the
// same room check again right before anything is sent.
#pragma once

#include "kestor/features/bank_file_list.h"

#include <vector>

namespace Kestor::FileManager::Feature {

// Instrument files in the bank of the partition (every file for -2).
std::int32_t CountFilesInBank(const CPartition& partition, std::int32_t bank);

class CBankDownloadModel {
public:
    // The command interface and the user interface are not owned.
    CBankDownloadModel(ICommandEx* command, std::int32_t partition, const wxString& itemNoun, IFeatureUI& ui,
                       std::int32_t requestedBank, bool replacePreset);

    // The files chosen; refused or unreadable files leave none.
    void SetFiles(const CLocalFileCollection& files);
    // The destination changed: filters the files again for it.
    void UpdateFileList();
    // Enters or leaves all-banks mode as the files ask; true when it changed.
    bool UpdateMode();

    // The bank choice: one entry per bank in display order, plus "All Banks"
    // in all-banks mode.
    const std::vector<wxString>& GetBankLabels() const { return m_labels; }
    std::int32_t GetSelection() const { return m_position; }
    void SetSelection(std::int32_t position);
    bool IsBankChoiceEnabled() const { return m_bankChoiceEnabled; }
    // Selects the bank (-2: the "All Banks" entry).
    void SelectBank(std::int32_t bank);

    void SetReplaceChosen(bool replace) { m_replaceChosen = replace; }
    bool IsReplaceChosen() const { return m_replaceChosen; }
    bool IsReplaceImpossible() const { return m_replaceImpossible; }
    bool IsAllBanks() const { return m_allBanks; }

    // -2 for all banks, else the bank shown at the selected position.
    std::int32_t GetBank() const;
    // False while replacing is impossible.
    bool IsReplace() const { return !m_replaceImpossible && m_replaceChosen; }

    // Whether the files to download fit the destination; the text says why
    // not. An unreadable file is shown in a box ("File Error").
    bool CheckDestination(wxString& text);
    // "Download" may be pressed.
    bool CanDownload(bool destinationOk) const { return m_list.GetFilesToDownload().GetCount() > 0 && destinationOk; }

    wxString GetDescriptionText() const;
    wxString GetSourceText() const;
    // The status line: the check's text, the all-banks replace notice, or empty.
    wxString GetStatusText(bool destinationOk, const wxString& checkText) const;
    // The details tree's label for that many created folder items.
    wxString GetDetailsLabel(std::uint32_t folders) const;
    // The question before a replacement.
    wxString GetReplaceQuestion() const;

    CFileList& GetList() { return m_list; }
    const CFileList& GetList() const { return m_list; }
    const wxString& GetItemNoun() const { return m_noun; }
    IFeatureUI& GetUI() const { return m_ui; }
    std::int32_t GetBankCount() const { return m_bankCount; }

    // Whether the files fit the bank (-2: all banks) of the partition as it
    // stands: free locations, and memory where the partition counts sizes
    // (with replace, what the bank holds now counts as free). The text says
    // why not; a file whose header cannot be read is shown ("File Error").
    static bool CheckRoom(const CPartition& partition, const CLocalFileCollection& files, std::int32_t bank,
                          bool replace, const wxString& itemNoun, IFeatureUI& ui, wxString& text);

private:
    const CPartition* Partition() const;
    void FillBankChoice();
    void EnterAllBanks();
    void LeaveAllBanks();
    wxString CountText(std::int32_t count) const;

    ICommandEx* m_command;
    std::int32_t m_partition;
    wxString m_noun;
    IFeatureUI& m_ui;
    std::int32_t m_requestedBank;
    std::int32_t m_bankCount = 0;
    bool m_allBanks = false;
    bool m_forceAllBanks = false;
    bool m_replaceImpossible = false;
    bool m_replaceChosen = false;
    bool m_bankChoiceEnabled = true;
    std::int32_t m_position = 0;
    std::vector<wxString> m_labels;
    CFileList m_list;
};

} // namespace Kestor::FileManager::Feature
