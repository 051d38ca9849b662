// The librarian panel: one partition of the connected instrument shown as a
// bank choice, a search box and the file list. The panel keeps its own copy
// of the partition's information and files, fed by the file manager's
// notifications (through the partition control), filters it by bank and
// search text, and runs the file commands on its selection through the
// command interface it was given: delete, download, upload, select in the
// instrument, rename and set category, duplicate, move and swap, and the
// downloads of files dropped from the desktop. Results come back as
// notifications; the panel never changes its copy itself. GUI thread only.
#pragma once

#include "kestor/base/timer.h"
#include "kestor/filemanager/command.h"
#include "kestor/filemanager/partition.h"
#include "kestor/filemanagerview/dlg_rename.h"
#include "kestor/filemanagerview/file_list_ctrl.h"
#include "kestor/filemanagerview/transcode_helper.h"
#include "kestor/filemanagerview/view_interfaces.h"
#include "kestor/protocolmanager/progress.h"
#include "kestor/zip/archive.h"

#include <wx/panel.h>

#include <array>
#include <memory>
#include <optional>

class wxBitmapButton;
class wxButton;
class wxChoice;
class wxStaticText;
class wxTextCtrl;

namespace Kestor::FileSystem {
class CTempFolder;
}
namespace Kestor::Product {
class SPartition;
}

namespace Kestor::FileManager::View {

// The panel's own events; they travel up to the partition control.
wxDECLARE_EVENT(EVT_LIBRARIAN_ACTIVATED, wxCommandEvent);
wxDECLARE_EVENT(EVT_LIBRARIAN_CHANGED, wxCommandEvent);
wxDECLARE_EVENT(EVT_LIBRARIAN_SUBSTITUTE, wxCommandEvent);
wxDECLARE_EVENT(EVT_LIBRARIAN_SUBSTITUTE_FILE, wxCommandEvent);
wxDECLARE_EVENT(EVT_LIBRARIAN_RELINK, wxCommandEvent);
wxDECLARE_EVENT(EVT_LIBRARIAN_RELINK_CHOICE, wxCommandEvent);

// What the instrument lets the librarian do in a partition, read from its
// information record.
struct SPartitionAbilities {
    bool download = false;
    bool remove = false;
    bool duplicate = false;
    bool move = false;
    bool swap = false;
    bool rename = false;
    bool dates = false;
    bool sizesHidden = false;
    bool ffsid = false;

    static SPartitionAbilities Of(const SPartitionInfo& info);
};

// The rename dialog's lookup: a private copy of the partition in which the
// names chosen so far in a batch are applied.
class CLookup : public IDlgRename {
public:
    CLookup(ICommandEx* command, std::int32_t partition);
    std::uint32_t Rename(const SFileLocation& location, const wxString& name) override;
    bool IsNameTaken(const SFileLocation& location, const wxString& name) override;
    // Why the instrument's name rules refuse the name for the file at the
    // location (the names of the batch so far included); empty when they take it.
    wxString CheckRules(const SFileLocation& location, const wxString& name) const;

private:
    std::unique_ptr<CPartition> m_partition;
};

class CLibrarianCtrl : public wxPanel,
                       public ICallback,
                       public IFileListCtrl,
                       public Kestor::Zip::IZip,
                       public Kestor::FileManager::Util::ITranscodeHelper {
public:
    enum : wxWindowID { ID_LIST = 30001, ID_BANK_CHOICE = 30004, ID_SEARCH = 30005, ID_CLEAR = 30006 };
    // The search waits this long after the last change of its text.
    static constexpr int SEARCH_DELAY_MS = 250;

    // Timers of the search delay (tests fire them by hand); empty: the toolkit's.
    static void SetTimerFactory(Kestor::TimerFactory factory);

    // A panel without a window (made by class name).
    CLibrarianCtrl();
    CLibrarianCtrl(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& position = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL,
                   const wxString& name = "LibrarianCtrl");
    ~CLibrarianCtrl() override;

    // Set-up by the partition control.
    void SetCommand(ICommand* command);
    void SetCommandEx(ICommandEx* command) { m_commandEx = command; }
    void SetMessageSink(Kestor::ProtocolManager::IProgress* sink) { m_messageSink = sink; }
    void SetPartitionIndex(std::int32_t index);
    void SetBankOrder(const std::int32_t* table, std::int32_t count);
    void SetViewSettings(const SViewSettings& settings);
    const SViewSettings& GetViewSettings() const { return m_viewSettings; }
    void SetOrganizeMode(bool on);
    bool IsOrganizeMode() const { return m_organizeMode; }
    void SetLoadMode(bool on);
    void SetQueueMode(bool on);
    void SetParentDragDrop(IParentDragDrop* parent);
    void SetActive(bool on);
    void SelectBank(std::uint32_t bank);
    std::uint32_t GetSelectedBank() const;

    // Selection.
    LocationList GetSelection() const;
    std::uint32_t GetSelectedSize() const;
    void SelectLocations(const LocationList& locations);
    bool HasPendingSelection() const { return m_hasPendingSelection; }
    void ClearPendingSelection();
    const LocationList& GetPendingSelection() const { return m_pendingSelection; }
    void SelectAll();
    void DeselectAll();
    void InvertSelection();
    bool CanDelete() const;
    bool CanRelink() const;
    bool CanSubstitute() const;
    void SortByStatus();

    // Search and list.
    void ClearSearch();
    void FocusSearch();
    void Search();
    void RefreshList(bool columnsOnly = false);
    void UpdateBankChoice();
    std::int32_t GetMatchCount() const { return m_matchCount; }

    // File commands.
    void Delete();
    void DownloadFiles();
    std::uint32_t Download(const SFileLocation& target, const CLocalFileCollection& files, std::uint32_t policy);
    void Upload();
    void Focus();
    void RenameSelection();
    void Duplicate();
    bool AskInUse(const LocationList& locations, wxString& text);
    void FillCategoryLists(std::vector<std::int32_t>& ids, std::vector<wxString>& names);

    // Drops and their steps.
    void NotifyActivated();
    // Unpacks one dropped zip archive in place of the dropped file (which
    // stays when the archive cannot be unpacked).
    void Unzip(CLocalFileCollection& dropped);
    wxDragResult DownloadDropped(const SFileLocation& target, const CLocalFileCollection& dropped,
                                 wxDragResult proposed);
    // 0 substitute, 1 cancel, 2 download.
    int ConfirmReplaceUnused(const SFileLocation& target, const CLocalFileCollection& dropped);
    void SubstituteDropped(const SFileLocation& target, const CLocalFilePtr& file);
    bool IsFreeLocation(const SFileLocation& location) const;
    bool AreDestinationsFree(const LocationList& sources, const LocationList& destinations) const;
    bool CanSwapSpanned(const LocationList& sources, const LocationList& destinations) const;
    void PlanMoves(const LocationList& sources, const LocationList& destinations, LocationList& moveSources,
                   LocationList& moveDestinations, LocationList& unchanged) const;

    // The panel's state.
    CFileListCtrl* GetFileList() const { return m_fileList; }
    wxChoice* GetBankChoice() const { return m_bankChoice; }
    wxTextCtrl* GetSearchBox() const { return m_searchBox; }
    wxButton* GetClearButton() const { return m_clearButton; }
    const SPartitionInfo& GetInfo() const { return m_info; }
    const CFileMap& GetFiles() const { return m_files; }
    Kestor::FileManager::Util::CTranscodeHelper& GetTranscodeHelper() { return *m_transcodeHelper; }
    // The folder of the last unpacked archive (empty when none).
    wxString GetUnzipFolder() const;

    bool Enable(bool enable = true) override;
    virtual bool IsDragging() const;
    virtual std::int32_t GetDragCount() const;

    // ICallback.
    void OnMessage(std::int32_t partition, std::uint32_t kind, const wxString& text) override;
    void OnProgress(std::int32_t, std::uint32_t, const wxString&) override {}
    bool QueryCancel(std::int32_t, std::uint32_t, const Queue::SProgressInfo&) override { return false; }
    void OnCommandCompleted(const SCommandResult& result) override;
    void OnPartitionUpdate(std::int32_t partition, std::uint32_t outcome, const SPartitionInfo& info,
                           const CFileMap& files, const wxString& text, bool fromCache) override;
    void OnFile(std::int32_t partition, CFile& file) override;

    // IFileListCtrl.
    wxDragResult OnDropFiles(const SFileLocation& target, const wxFileDataObject& data,
                             wxDragResult proposed) override;
    wxDragResult OnDropItems(const SFileLocation& target, const IDListDataObject& data,
                             wxDragResult proposed) override;
    std::int32_t GetPartitionIndex() const override { return m_partitionIndex; }
    wxString GetPartitionName() const override { return m_info.name; }
    std::uint32_t GetCurrentBank() const override;
    wxString GetBankName(std::int32_t bank) const override;
    bool IsAllBanks() const override;
    bool HasSingleBank() const override { return m_info.bankCount == 1; }
    void ShowStatus(const wxString& text) override;
    std::uint32_t GetAllocatedSize(std::uint32_t size) const override;
    wxString GetDependencyInfo(const CItem& item, std::int32_t& count) override;
    wxString GetUsageInfo(const CItem& item, std::int32_t& count) override;
    ICommandEx* GetCommandEx() const override { return m_commandEx; }

    // Kestor::Zip::IZip: progress of an archive extraction; non-zero asks to stop.
    int OnProgress(double percent) override;

    // ITranscodeHelper.
    void OnConversionDone(std::int32_t result, CLocalFileCollection& files) override;
    void OnConversionText(const wxString& text) override;
    void OnConversionProgress(std::uint32_t percent) override;

private:
    void OnBankChoice(wxCommandEvent& event);
    void OnSearchText(wxCommandEvent& event);
    void OnSearchKey(wxKeyEvent& event);
    void OnClear(wxCommandEvent& event);
    void OnListCommand(wxCommandEvent& event);
    void OnListPassOn(wxCommandEvent& event);
    void BankChosen();
    void QueueForSelection(const SFileLocation& location);
    void SendEvent(const wxEventType& type, bool queued, const wxString& text = wxString(), int value = 0);
    wxString FormatBankLabel(const wxString& name, std::int32_t count);
    std::int32_t TranslateBank(std::int32_t bank) const;
    void ErrorBox(const wxString& text, const wxString& caption);
    wxString ResultText(std::uint32_t code);
    wxString DetailText();
    // The partition's record at the file manager while the instrument is
    // there; null otherwise.
    const CPartition* LivePartition(std::int32_t index) const;
    const Kestor::Product::SPartition* Description() const;
    std::int32_t BankSize(std::int32_t bank) const;

    std::unique_ptr<Kestor::ITimer> m_searchTimer;
    Kestor::ProtocolManager::IProgress* m_messageSink = nullptr;
    CFileListCtrl* m_fileList = nullptr;
    wxChoice* m_bankChoice = nullptr;
    std::array<std::int32_t, 32> m_shownBankCounts;
    wxStaticText* m_bankLabel = nullptr;
    wxTextCtrl* m_searchBox = nullptr;
    wxButton* m_clearButton = nullptr;
    ICommand* m_command = nullptr;
    ICommandEx* m_commandEx = nullptr;
    SPartitionInfo m_info;
    CFileMap m_files;
    std::int32_t m_partitionIndex = -1;
    std::uint32_t m_currentBank = 0;
    SViewSettings m_viewSettings;
    LocationList m_pendingSelection;
    bool m_hasPendingSelection = false;
    bool m_organizeMode = false;
    std::int32_t m_matchCount = 0;
    bool m_searchWasActive = false;
    std::unique_ptr<Kestor::FileSystem::CTempFolder> m_unzipFolder;
    SFileLocation m_conversionTarget;
    std::unique_ptr<Kestor::FileManager::Util::CTranscodeHelper> m_transcodeHelper;
    bool m_bankOrderOn = false;
    std::int32_t m_bankOrder[6] = {0, 1, 2, 3, 4, 5};

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(CLibrarianCtrl);
};

} // namespace Kestor::FileManager::View
