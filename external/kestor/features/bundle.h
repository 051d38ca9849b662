// The bundle feature: a selection of instrument files packed with every file
// they depend on into one archive on the computer (upload), and such an
// archive put back into an instrument of the same model, into the bank the
// user chooses, with the links between its files set again (download).
//
// Beyond the plain job: a download into all banks works; the names in a
// bundle's "meta.xml" never reach outside its folder; dependency graphs with
// cycles end; the links of downloaded files are set again also when a file
// they use landed at another place than the one it came from; top files whose
// headers name the same place all arrive (or the download refuses, naming
// the file it cannot place, before anything is sent).
#pragma once

#include "kestor/base/temp_folder.h"
#include "kestor/features/bundle_contents.h"
#include "kestor/features/entry_dates.h"
#include "kestor/features/feature_base.h"
#include "kestor/zip/archive.h"

#include <memory>
#include <set>

namespace Kestor::FileManager::Feature {

class CBundle : public CFeatureBase, public Kestor::Zip::IZip {
public:
    enum EResult : std::uint32_t {
        RESULT_SUCCESS = 0,
        RESULT_CANCEL = 1,
        RESULT_NO_MORE_FILES = 2,
        RESULT_UP_TO_DATE = 3,
        RESULT_SKIP = 4,
        RESULT_ERROR = 5,
        RESULT_BUSY = 6,
        RESULT_ARGUMENT = 7,
        RESULT_ARCHIVE = 8,
        RESULT_META = 9,
        RESULT_FOLDER = 10,
    };
    enum EState : std::int32_t {
        STATE_IDLE = 0,
        STATE_QUERYING = 1,
        STATE_UPLOADING = 3,
        STATE_DOWNLOADING = 4,
        STATE_DOWNLOADED = 6,
        STATE_UPLOAD_CANCELLED = 7,
        STATE_DOWNLOAD_CANCELLED = 8,
    };
    enum EMode : std::int32_t { MODE_UPLOAD = 0, MODE_DOWNLOAD = 1 };

    CBundle(ICommandEx* command, IFeature* host, bool pianoAndSampLib);
    ~CBundle() override;
    static std::unique_ptr<CFeatureBase> Make(const SFeatureContext& context);

    // Puts the bundle into the instrument; the target's partition is the one
    // whose bundle extension the file has, its bank and location may be -1 or -2.
    std::uint32_t Download(const CLocalFilePtr& bundle, const SFileLocation& target);
    // Makes a bundle of the selection (and all it depends on) in the file.
    std::uint32_t Upload(const LocationList& locations, const CLocalFilePtr& bundle, std::int32_t sourceBank);
    static wxString GetResultText(std::uint32_t code);

    std::int32_t GetState() const { return m_state; }
    wxString GetTempFolder() const { return m_folder.GetPath(); }
    wxString GetMetaPath() const;
    const CBundleContents* GetContents() const { return m_contents.get(); }

    // ICallback.
    void OnMessage(std::int32_t partition, std::uint32_t kind, const wxString& text) override;
    void OnProgress(std::int32_t partition, std::uint32_t commandKind, const wxString& text) override;
    bool QueryCancel(std::int32_t partition, std::uint32_t commandKind, const SProgressInfo& progress) override;
    void OnCommandCompleted(const SCommandResult& result) override;
    void OnPartitionUpdate(std::int32_t, std::uint32_t, const SPartitionInfo&, const CFileMap&, const wxString&,
                           bool) override
    {
    }
    void OnFile(std::int32_t, CFile&) override {}

    // CFeatureBase.
    void OnProtocolManagerReady() override;
    void OnProtocolManagerBusy() override {}
    // A job still running when the instrument goes fails.
    void OnProductDisconnected() override;
    void OnProtocolManagerError(const SErrorRecord& error) override;

    // Kestor::Zip::IZip.
    int OnProgress(double percent) override;

    // The bundle's "meta.xml" read into contents (false: the job has failed).
    bool LoadMeta(const wxString& path, std::unique_ptr<CBundleContents>& contents, std::int32_t& sourceBank,
                  std::int32_t& contentVersion);
    bool SaveMeta(const wxString& path, const CBundleContents& contents, std::int32_t sourceBank);

private:
    struct SMissing {
        SFileLocation location;
        std::int32_t count = 0;
    };

    void Reset();
    void Init(const CLocalFilePtr& bundle, std::int32_t mode, const SFileLocation& target);
    void SetDescription();
    void Finish(const wxString& text);
    void Fail(const wxString& status, const wxString& message);
    void FailWithDetail(const wxString& status);
    void Abort();
    std::uint32_t VerifyAndExtract(const CLocalFilePtr& bundle, std::unique_ptr<CBundleContents>& contents,
                                   std::int32_t& sourceBank, std::int32_t& contentVersion);
    bool CheckFilesExist(const CBundleContents& contents);
    wxString FailCaption() const;

    // Download.
    // The partition of the first file the bundle lists.
    const CPartition* FirstEntryPartition() const;
    bool ConfirmReplaceBank(std::int32_t bank);
    std::uint32_t QueueDownloads(std::int32_t bank);
    std::uint32_t CollectDownload(SBundleEntry* entry, std::int32_t bank, std::vector<SBundleDownload>& records);
    std::uint32_t PrepareDownload(const wxString& name, std::int32_t bank, SBundleDownload& record);
    bool OrderBySourceLocation(std::vector<SBundleEntry*>& entries);
    bool NeedsRelink() const;
    void SetDependencies();

    // Upload.
    void OnDependencies(const SFileLocation& file);
    bool CheckDependencies(const SFileLocation& file, DependencyList& found, DependencyList& missing);
    int AskMissingDependencies(const SFileLocation& file, std::int32_t count, wxString& text);
    void DependencyQueryDone();
    void StartUploads();
    std::uint32_t QueueUploads(const std::vector<SBundleEntry*>& entries);
    bool GetBundlePath(const SFileLocation& location, wxString& path);
    void PruneExisting();
    void OnUploaded(const SFileLocation& location, const wxString& localPath);
    bool CheckSize(wxString& detail);
    const CPartition* PartitionOf(std::int32_t partition) const;

    bool m_pianoAndSampLib;
    std::unique_ptr<CBundleContents> m_contents;
    std::unique_ptr<CBundleContents> m_existing;
    bool m_updateExisting = false;
    std::int32_t m_sourceBank = -1;
    SFileLocation m_target;
    bool m_replaceBank = false;
    LocationList m_changed;
    bool m_hasInner = false;
    std::int32_t m_contentVersion = -1;
    std::vector<SMissing> m_missing;
    std::int32_t m_mode = MODE_DOWNLOAD;
    CLocalFilePtr m_bundle;
    wxString m_description;
    std::int32_t m_pendingQueries = 0;
    std::int32_t m_pendingTransfers = 0;
    std::int32_t m_state = STATE_IDLE;
    Kestor::FileSystem::CTempFolder m_folder;
    // The dates the unpacked bundle gives its files.
    CEntryDates m_entryDates;
    // Locations already asked for their dependencies (a cycle asks once).
    std::set<SFileLocation> m_queried;
};

} // namespace Kestor::FileManager::Feature
