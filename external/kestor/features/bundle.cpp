/*
 * Moves bundles between a local archive and the instrument: a zip of files plus meta data that
 * tells which file uses which. A download unpacks the archive into a working folder, checks it,
 * asks the user, then queues deletes and transfers on the shared command object. An upload first
 * asks the instrument for the dependencies of the chosen files, then fetches the files into the
 * same folder and packs it. Both return once their commands are queued; completion callbacks carry
 * the job on, and m_state decides which results count. One job runs at a time, and Reset clears
 * its state and its entries, so pointers to entries end with the job.
 */
#include "kestor/features/bundle.h"

#include "kestor/base/file_system.h"
#include "kestor/features/bundle_meta.h"
#include "kestor/features/feature_ui.h"
#include "kestor/features/meta_xml.h"
#include "kestor/filemanager/file_compare.h"
#include "kestor/filemanager/dependencies.h"
#include "kestor/filemanager/file_compare.h"
#include "kestor/filemanager/file_names.h"
#include "kestor/filemanager/partition.h"
#include "kestor/product/partition.h"
#include "kestor/product/product_base.h"
#include "kestor/product/product_factory.h"
#include "kestor/product/product_registry.h"

#include <wx/filename.h>

#include <algorithm>
#include <map>
#include <set>

namespace Kestor::FileManager::Feature {

namespace {

// The maker's librarian program, named in the messages about newer bundles.
const wxString kLibrarian = "Vesk Sample Editor";

// Writes an entry, then descends into its dependencies, with path holding the chain from the top
// entry to this one. If A uses B and B uses A, the calls write A, then B, and stop at the second
// A. The names of all dependencies are written even where the descent skips them.
void WriteEntry(CBundleMetaWriter& writer, const SBundleEntry* entry, std::vector<const SBundleEntry*>& path)
{
    if (std::find(path.begin(), path.end(), entry) != path.end())
        return; // a cycle is written once
    std::vector<wxString> names;
    for (const SBundleEntry* dependency : entry->dependencies)
        names.push_back(dependency->name);
    writer.AddFile(entry->name, names);
    path.push_back(entry);
    for (const SBundleEntry* dependency : entry->dependencies)
        if (dependency->HasOwnElement())
            WriteEntry(writer, dependency, path);
    // Only the current chain counts as a cycle. Taking the entry off again lets a dependency
    // shared by two files be passed to the writer under each of them, and leaves path empty for
    // the next top entry.
    path.pop_back();
}

} // namespace

CBundle::CBundle(ICommandEx* command, IFeature* host, bool pianoAndSampLib)
    : CFeatureBase(command, host), m_pianoAndSampLib(pianoAndSampLib)
{
}

CBundle::~CBundle()
{
    m_contents.reset();
    m_existing.reset();
}

std::unique_ptr<CFeatureBase> CBundle::Make(const SFeatureContext& context)
{
    return std::make_unique<CBundle>(context.command, context.host, context.pianoAndSampLib);
}

// The code is the index into the table, so the order of the texts has to follow the numbering of
// the result codes. With eleven texts, code 10 gives "Folder error" and 11 or above gives "Unknown
// error".
wxString CBundle::GetResultText(std::uint32_t code)
{
    static const char* const texts[] = {"Success",      "Cancel",         "No more files", "Up to date",
                                        "Skip",         "Error",          "Busy",          "Argument error",
                                        "Archive error", "Meta error",    "Folder error"};
    return code < std::size(texts) ? wxString(texts[code]) : wxString("Unknown error");
}

// The meta data lies directly in the working folder: VerifyAndExtract reads it there after
// unpacking, and OnUploaded writes it there before the folder is packed.
wxString CBundle::GetMetaPath() const
{
    return m_folder.GetPath() + NativeSeparator() + CBundleMeta::FILE_NAME;
}

// Returns null for a negative index or one at or past the partition count, so that a location
// without a partition can be passed in; callers test the result. The sign is tested before the
// cast to unsigned.
const CPartition* CBundle::PartitionOf(std::int32_t partition) const
{
    return partition >= 0 && static_cast<std::uint32_t>(partition) < GetCommand().GetPartitionCount()
               ? GetCommand().GetPartition(static_cast<std::uint32_t>(partition))
               : nullptr;
}

// Fail calls this after Reset, which works because Reset leaves m_mode alone.
wxString CBundle::FailCaption() const
{
    return m_mode == MODE_DOWNLOAD ? "Bundle Download Failed" : "Bundle Upload Failed";
}

// ---- shared steps -------------------------------------------------------------------

void CBundle::Reset()
{
    // Brings back the idle state between jobs. The mode, the bundle file, the description and the
    // content version are left as they were; the first three are still read by code that runs
    // around the end of a job.
    m_pendingQueries = 0;
    m_pendingTransfers = 0;
    m_state = STATE_IDLE;
    m_updateExisting = false;
    m_replaceBank = false;
    m_missing.clear();
    m_changed.clear();
    m_queried.clear();
    m_sourceBank = -1;
    m_target = SFileLocation();
    m_hasInner = false;
    GetSteps().Reset();
    // Every SBundleEntry pointer taken from these contents is invalid from here on, so code that
    // may have ended the job has to return without touching its entries.
    m_contents.reset();
    m_existing.reset();
    m_entryDates.Clear();
    // A folder that cannot be cleared is only mentioned in the status line; the reset itself still
    // counts as done.
    if (m_folder.Recreate() != 0)
        GetHost().SetStatusText(this, "Unable to remove folder " + m_folder.GetPath());
}

// Reset comes first because it also clears the target; set before it, the new target would be
// lost.
void CBundle::Init(const CLocalFilePtr& bundle, std::int32_t mode, const SFileLocation& target)
{
    Reset();
    m_mode = mode;
    m_target = target;
    m_bundle = bundle;
}

// Reads the partition of m_target, so it has to follow Init.
void CBundle::SetDescription()
{
    m_description = Kestor::Product::GetCurrentPartition(m_target.partition).GetBundleDescription();
}

// Ends a job without an error, which includes a cancelled one: files that reached the instrument
// before the cancel are still reported. That report has to precede Reset, which empties m_changed.
void CBundle::Finish(const wxString& text)
{
    if (!m_changed.empty())
        GetHost().ReportFiles(this, m_changed);
    Reset();
    GetHost().SetProgress(this, MakeProgress(100));
    GetHost().SetStatusText(this, text);
    GetHost().EnableCancel(this, false);
    GetHost().OnFinished(this);
}

// Ends the job with an error box. The job is already idle and its contents destroyed when the host
// is told, so callers return at once afterwards. Both texts are references read after Reset, so
// they must not live in anything Reset clears.
void CBundle::Fail(const wxString& status, const wxString& message)
{
    Reset();
    GetHost().EnableCancel(this, false);
    GetHost().OnFinished(this);
    GetHost().SetStatusText(this, status);
    GetHost().ShowError(this, message, FailCaption());
}

// Uses the command object's current error text as the message, so it belongs directly after the
// call that failed, before another command can replace that text.
void CBundle::FailWithDetail(const wxString& status)
{
    Fail(status, GetCommand().GetErrorText());
}

// Ends the job without an error box. The status line is left to the caller, which sets it
// afterwards.
void CBundle::Abort()
{
    Reset();
    GetHost().EnableCancel(this, false);
    GetHost().OnFinished(this);
}

// Unpacks the archive into the working folder and loads its meta data into the given contents,
// m_contents for a download and m_existing for an update. On a result other than success the job
// has already ended and been reported, or the feature is gone, so the caller just passes the code
// on.
std::uint32_t CBundle::VerifyAndExtract(const CLocalFilePtr& bundle, std::unique_ptr<CBundleContents>& contents,
                                        std::int32_t& sourceBank, std::int32_t& contentVersion)
{
    GetHost().SetStatusText(this, "Verifying bundle...");
    GetHost().EnableCancel(this, true);
    GetUI().BeginBusy();
    Kestor::Zip::CArchive zip(bundle->GetFullPath(), this);
    // The archive reports back through OnProgress(double), which lets the interface handle events.
    // The user can therefore cancel or close the feature during this call, which is why IsGone is
    // asked before the host is used again.
    const int result = zip.Extract(m_folder.GetPath());
    GetUI().EndBusy();
    if (IsGone())
        return RESULT_CANCEL;
    GetHost().EnableCancel(this, false);
    // A cancel is the user's own choice, so it ends with a status line and no error box, unlike
    // the failures below.
    if (result == Kestor::Zip::CArchive::RESULT_CANCELLED) {
        Reset();
        GetHost().EnableCancel(this, false);
        GetHost().OnFinished(this);
        GetHost().SetStatusText(this, "Bundle operation cancelled.");
        return RESULT_CANCEL;
    }
    if (result != Kestor::Zip::CArchive::RESULT_SUCCESS) {
        const wxString text = "Unable to extract program bundle " + bundle->GetFullPath();
        Fail(text, zip.GetErrorText().empty() ? text : text + "\n\n" + zip.GetErrorText());
        return RESULT_ARCHIVE;
    }
    // The dates given in the archive are kept by entry name, because PrepareDownload compares and
    // sends each file with its date from here.
    m_entryDates.Take(zip.GetExtracted(), zip.GetExtractedDates());
    contentVersion = -1;
    if (!LoadMeta(GetMetaPath(), contents, sourceBank, contentVersion))
        return RESULT_META;
    Kestor::Product::CProductBase* product = Kestor::Product::GetCurrentProduct();
    // Without a current product there is nothing to compare the content version with, and this
    // check is passed over.
    if (product && product->CheckBackupContentVersion(1, m_folder.GetPath(), static_cast<std::uint32_t>(contentVersion)) != 0) {
        Fail("Archive Error", product->GetCheckMessage());
        return RESULT_ARCHIVE;
    }
    return RESULT_SUCCESS;
}

// Accepts the meta data in a fixed order: readable with acceptable names, a known version, the
// right product, and lastly all files present. Each refusal goes through Fail, so the job is over
// when this returns false.
bool CBundle::LoadMeta(const wxString& path, std::unique_ptr<CBundleContents>& contents, std::int32_t& sourceBank,
                       std::int32_t& contentVersion)
{
    CBundleMetaReader reader(path);
    bool valid = reader.Load();
    // Names lead to files inside the bundle's folder, never elsewhere.
    for (const SBundleMetaFile& file : reader.GetFiles()) {
        // Dependency names are tested along with the file's own name, since they become paths in
        // the working folder too.
        std::vector<wxString> names = file.dependencies;
        names.push_back(file.name);
        for (wxString name : names) {
            // The separators are made uniform on a copy before the test, so a name is judged the
            // same way whichever separator the bundle used, while the reader keeps the name as
            // stored.
            ToSlashSeparators(name);
            if (!Kestor::Zip::CArchive::IsSafeEntryName(name))
                valid = false;
        }
    }
    if (!valid) {
        Fail("Bunde Read Error", wxString::Format("An error occured loading program bundle meta data from \"%s\"", path));
        return false;
    }
    // Version 1 is the highest understood here and the one SaveMeta writes; both places have to
    // change together. The librarian's name becomes part of the format string, so it must not
    // contain a percent sign.
    if (reader.GetVersion() > 1) {
        Fail("Bunde Not Supported",
             wxString::Format("The bundle seems like it is created by a newer version of " + kLibrarian +
                                  ".\nThe bundle version (v%d) is not supported.\n\nPlease update " + kLibrarian +
                                  ", or try another program bundle.",
                              reader.GetVersion()));
        return false;
    }
    sourceBank = reader.GetSource();
    if (reader.GetProduct() != Kestor::Product::GetCurrentProductId()) {
        wxString bundleModel = "unknown Vesk instrument";
        // The product is created only to learn its name for the message. An id the factory does
        // not know gives null, and the general wording stays.
        if (auto model = Kestor::Product::CreateProduct(reader.GetProduct()))
            bundleModel = model->GetName();
        Kestor::Product::CProductBase* product = Kestor::Product::GetCurrentProduct();
        Fail("Bundle Not Supported",
             wxString::Format("The bundle was uploaded from a %s, downloading it into a %s is not supported.\n\nPlease "
                              "try another bundle.",
                              bundleModel, product ? product->GetName() : wxString("Generic")));
        return false;
    }
    contentVersion = reader.GetContentVersion();
    contents = std::make_unique<CBundleContents>(reader.GetFiles(), m_folder.GetPath());
    return CheckFilesExist(*contents);
}

// Checks that the meta data and the folder agree. It runs after a bundle is unpacked, and again
// before a new one is packed, when each entry must have the name its file was saved under.
bool CBundle::CheckFilesExist(const CBundleContents& contents)
{
    std::vector<SBundleEntry*> all;
    contents.List(CBundleContents::ListAll, all);
    for (const SBundleEntry* entry : all) {
        const wxString path = contents.GetFolder() + NativeSeparator() + entry->name;
        if (!Kestor::FileSystem::FileExists(path)) {
            // Fail destroys the job's contents, which may be the very object passed in here, so
            // nothing of it is read after this call.
            Fail("Bundle archive error", "Bundle archive error:\nFile '" + path +
                                             "' does not exist.\n\nThis is caused by a mismatch between Bundle meta "
                                             "data and actual content.");
            return false;
        }
    }
    return true;
}

// Describes the contents starting from the top entries; WriteEntry reaches the inner ones through
// them. Without a current product the product fields are written as 0.
bool CBundle::SaveMeta(const wxString& path, const CBundleContents& contents, std::int32_t sourceBank)
{
    Kestor::Product::CProductBase* product = Kestor::Product::GetCurrentProduct();
    CBundleMetaWriter writer(path);
    writer.SetVersion(1);
    writer.SetProduct(product ? product->GetVersionInfo().productId : 0);
    writer.SetProductVersion(product ? static_cast<std::int32_t>(product->GetVersionInfo().osVersion) : 0);
    writer.SetContentVersion(product ? static_cast<std::int32_t>(product->GetContentVersion()) : 0);
    writer.SetSource(sourceBank);
    std::vector<SBundleEntry*> top;
    contents.List(CBundleContents::ListTop, top);
    std::vector<const SBundleEntry*> walk;
    for (const SBundleEntry* entry : top)
        WriteEntry(writer, entry, walk);
    if (!writer.Save()) {
        const wxString text = wxString::Format("Unable to save meta data %s", path);
        Fail(text, text);
        return false;
    }
    return true;
}

// ---- notifications ------------------------------------------------------------------

void CBundle::OnMessage(std::int32_t, std::uint32_t kind, const wxString& text)
{
    // Messages count only while a job is in one of the active states. A disconnect seen when idle
    // has nothing to end here.
    if (m_state != STATE_IDLE && (kind == MSG_DISCONNECTED || kind == MSG_ERROR))
        OnProtocolManagerError(SErrorRecord{text, wxString(), wxString()});
}

void CBundle::OnProductDisconnected()
{
    // A disconnect takes the same way as a message from the command object. OnMessage does not
    // read its first argument.
    OnMessage(-2, MSG_DISCONNECTED, GetResultTextOf(ICommand::NOT_CONNECTED));
}

void CBundle::OnProtocolManagerError(const SErrorRecord& error)
{
    if (m_state != STATE_IDLE)
        Fail(error.message, error.message);
}

void CBundle::OnProgress(std::int32_t, std::uint32_t commandKind, const wxString& text)
{
    // The command object also runs work that is not this feature's; when idle, its progress must
    // not change the status line.
    if (m_state == STATE_IDLE)
        return;
    switch (commandKind) {
    case CMD_DOWNLOAD:
    case CMD_UPLOAD:
    case CMD_UPLOAD_CACHED:
        GetHost().SetStatusText(this, text);
        break;
    case CMD_CLEAN:
        GetHost().SetStatusText(this, "Cleaning...");
        break;
    case CMD_GET_DEPENDENCY:
        GetHost().SetStatusText(this, "Synchronizing...");
        GetHost().EnableCancel(this, GetCommand().IsCommandSupported(CMD_GET_DEPENDENCY));
        GetHost().SetStatusText(this, text);
        break;
    default:
        // Kinds not listed leave the cancel button as it is; for the others it follows what the
        // command object supports.
        return;
    }
    GetHost().EnableCancel(this, GetCommand().IsCommandSupported(commandKind));
}

// Turns the percentage of the running command into that of the whole job, and passes the host's
// answer back as the wish to cancel. The work is done on a copy because the given record is
// constant.
bool CBundle::QueryCancel(std::int32_t, std::uint32_t, const SProgressInfo& progress)
{
    if (m_state == STATE_IDLE)
        return false;
    SProgressInfo mapped = progress;
    PercentOf(mapped) = GetSteps().GetTotal(PercentOf(progress));
    return GetHost().SetProgress(this, mapped);
}

// Moves the job on with each result. The state is tested for each kind, so late results of a
// cancelled or failed job are dropped. Two queued downloads, for example, take m_pendingTransfers
// from 2 to 0; the second result then sets links if needed and marks the job STATE_DOWNLOADED.
void CBundle::OnCommandCompleted(const SCommandResult& result)
{
    CBusyScope busy(*this);

    switch (result.kind) {
    case CMD_DOWNLOAD:
        if (m_state != STATE_DOWNLOADING)
            return;
        if (result.outcome == OUTCOME_SUCCESS) {
            // Used twice later: SetDependencies looks here to see which inner files were sent, and
            // Finish reports the list to the host.
            m_changed.push_back(result.location);
            // The instrument may have chosen the place itself, so the entry takes the location
            // from the result. NeedsRelink and SetDependencies work with that place, not with the
            // one that was asked for.
            if (SBundleEntry* entry = m_contents ? m_contents->FindByPath(result.localPath) : nullptr)
                entry->location = result.location;
            if (--m_pendingTransfers == 0) {
                if (NeedsRelink())
                    SetDependencies();
                // SetDependencies may have failed and reset the job to idle. Setting the state
                // without this test would later report a failed download as successful.
                if (m_state == STATE_DOWNLOADING)
                    m_state = STATE_DOWNLOADED;
            }
        } else if (result.outcome == OUTCOME_CANCELLED) {
            // A cancel is only marked here. OnProtocolManagerReady ends the job once the manager
            // is ready again.
            m_state = STATE_DOWNLOAD_CANCELLED;
        } else {
            FailWithDetail(result.text);
        }
        break;
    case CMD_CLEAN:
        if (m_state != STATE_DOWNLOADING)
            return;
        // A successful clean changes nothing: the transfers that follow it carry the job on.
        if (result.outcome == OUTCOME_CANCELLED)
            m_state = STATE_DOWNLOAD_CANCELLED;
        else if (result.outcome != OUTCOME_SUCCESS)
            FailWithDetail(result.text);
        break;
    // Both states are accepted because the links are requested while the job is still
    // STATE_DOWNLOADING, and it becomes STATE_DOWNLOADED directly afterwards.
    case CMD_SET_DEPENDENCY:
        // Links that could not be set again are a failure, not a success.
        if ((m_state == STATE_DOWNLOADING || m_state == STATE_DOWNLOADED) && result.outcome != OUTCOME_SUCCESS)
            FailWithDetail(result.text);
        break;
    case CMD_UPLOAD:
    case CMD_UPLOAD_CACHED:
        if (m_state != STATE_UPLOADING)
            return;
        if (result.outcome == OUTCOME_SUCCESS)
            OnUploaded(result.location, result.localPath);
        else if (result.outcome == OUTCOME_CANCELLED)
            m_state = STATE_UPLOAD_CANCELLED;
        else
            FailWithDetail(result.text);
        break;
    case CMD_GET_DEPENDENCY:
        if (m_state != STATE_QUERYING)
            return;
        if (result.outcome == OUTCOME_SUCCESS)
            OnDependencies(result.location);
        else
            FailWithDetail(result.text);
        break;
    default:
        break;
    }
}

// Closes the jobs that the result handler has only marked. A successful upload is not among them,
// because OnUploaded packs the bundle and finishes by itself.
void CBundle::OnProtocolManagerReady()
{
    switch (m_state) {
    case STATE_DOWNLOADED:
        Finish("Bundle downloaded successfully.");
        break;
    case STATE_UPLOAD_CANCELLED:
        Finish("Bundle upload cancelled.");
        break;
    case STATE_DOWNLOAD_CANCELLED:
        Finish("Bundle download cancelled.");
        break;
    default:
        break;
    }
}

// Called by the archive during unpacking and packing. Yield handles pending interface events, one
// of which may close the feature, so IsGone is tested before the host is used. Returning 1 asks
// the archive to stop.
int CBundle::OnProgress(double percent)
{
    GetUI().Yield();
    if (IsGone())
        return 1;
    return GetHost().SetProgress(this, MakeProgress(GetSteps().GetTotal(percent))) ? 1 : 0;
}

// ---- download -----------------------------------------------------------------------

std::uint32_t CBundle::Download(const CLocalFilePtr& bundle, const SFileLocation& target)
{
    CBusyScope busy(*this);
    if (bundle->GetFullPath().empty())
        return RESULT_ARGUMENT;
    // Tested before Init, whose Reset would wipe out the running job.
    if (m_state != STATE_IDLE)
        return RESULT_BUSY;
    Init(bundle, MODE_DOWNLOAD, target);
    SetDescription();
    GetHost().OnStarted(this);
    GetSteps().AddStep(10);
    GetSteps().AddStep(100);
    GetSteps().AddStep(2);
    std::int32_t source = -1;
    std::int32_t contentVersion = -1;
    // A code other than zero has already been reported, and the job ended with it.
    if (const std::uint32_t code = VerifyAndExtract(bundle, m_contents, source, contentVersion))
        return code;
    // Every file of the bundle whole, before anything is asked or anything
    // on the instrument changes, as the restore of a backup checks its own.
    std::vector<SBundleEntry*> all;
    m_contents->List(CBundleContents::ListAll, all);
    for (const SBundleEntry* entry : all) {
        // An empty text means that the file is fine. The first problem found ends the download
        // while the instrument is still unchanged.
        const wxString problem = UnpackedFileProblem(
            CLocalFile::Create(m_folder.GetPath() + NativeSeparator() + entry->name), entry->name);
        if (!problem.empty()) {
            Fail("Unable to download program bundle " + bundle->GetFullPath(),
                 "The bundle " + bundle->GetFullPath() +
                     " cannot be downloaded; nothing was sent to the instrument.\n\n" + problem);
            return RESULT_ARCHIVE;
        }
    }
    m_sourceBank = source;
    m_contentVersion = contentVersion;
    GetSteps().NextStep();
    GetCommand().SetUploadFolder(wxFileName(bundle->GetFullPath()).GetPath());

    SBundleDownloadDialog dialog;
    dialog.location = m_target;
    // Bank -1 or -2 names no single bank, so the dialog starts from the bank the bundle came from.
    // With a target bank of -1 and a source bank of 3, it offers bank 3.
    if (m_target.bank == -1 || m_target.bank == -2)
        dialog.location.bank = m_sourceBank;
    dialog.sourceBankPresent = m_sourceBank != -1 && m_sourceBank != -2;
    const Kestor::Product::SPartition& model = Kestor::Product::GetCurrentPartition(m_target.partition);
    m_hasInner = m_contents->HasInnerEntries();
    dialog.bundlePath = bundle->GetFullPath();
    dialog.description = m_description;
    dialog.itemNoun = model.GetItemNoun();
    dialog.nounD = model.GetNounD();
    // The dialog only borrows the contents; they stay owned by this job.
    dialog.contents = m_contents.get();
    dialog.contentVersion = m_contentVersion;
    dialog.command = &GetCommand();
    dialog.pianoAndSampLib = m_pianoAndSampLib;
    dialog.hasInnerEntries = m_hasInner;
    SBundleDownloadChoice choice;
    const int answer = GetUI().ShowBundleDownload(dialog, choice);
    if (IsGone())
        return RESULT_CANCEL;
    if (answer != wxID_OK) {
        Abort();
        GetHost().SetProgress(this, SProgressInfo{});
        GetHost().SetStatusText(this, "Bundle download cancelled.");
        return RESULT_CANCEL;
    }
    m_replaceBank = choice.replaceBank;
    // The chosen bank may differ from m_target.bank. Both are kept, since PrepareDownload compares
    // them to decide whether the target's place still applies.
    const std::int32_t bank = choice.bank;

    LocationList deletes;
    if (m_replaceBank) {
        const CPartition* p = FirstEntryPartition();
        if (!p) {
            Fail("Unable to build delete list: Internal error", "Unable to build delete list: Internal error");
            return RESULT_ERROR;
        }
        // Bank -2 takes in every file of the partition, any other value only the files of that
        // bank. The partition is that of the first entry, the same one ConfirmReplaceBank names in
        // its question.
        for (const auto& [location, file] : p->GetFileMap())
            if (bank == -2 || location.bank == bank)
                deletes.push_back(location);
    }
    // Deletes and downloads are queued behind this lock and start with the Unlock at the end.
    // Where the job is refused or fails in between, UnlockRestore gives the lock up together with
    // what was queued.
    if (!GetCommand().Lock()) {
        FailWithDetail("Unable to lock queue");
        return RESULT_ERROR;
    }
    if (!deletes.empty()) {
        if (!ConfirmReplaceBank(bank)) {
            if (IsGone())
                return RESULT_CANCEL;
            GetCommand().UnlockRestore();
            // ConfirmReplaceBank returns false both for a "no" and for an error it has reported
            // itself. After an error the contents are gone and the job has ended; after a "no"
            // they are still there, and the job is ended here.
            if (m_state != STATE_IDLE || m_contents) {
                Abort();
                GetHost().SetProgress(this, SProgressInfo{});
                GetHost().SetStatusText(this, "Bundle download cancelled.");
            }
            return RESULT_CANCEL;
        }
        if (GetCommand().Delete(deletes) != 0) {
            GetCommand().UnlockRestore();
            FailWithDetail("Unable to perform pre-download delete");
            return RESULT_ERROR;
        }
    }
    const std::uint32_t queued = QueueDownloads(bank);
    if (IsGone())
        return RESULT_CANCEL;
    if (queued != RESULT_SUCCESS) {
        GetCommand().UnlockRestore();
        if (queued == RESULT_ERROR || queued == RESULT_FOLDER)
            return queued; // reported, and the job ended, where it failed
        // Only an up-to-date instrument and the user's cancel get this far; neither is an error,
        // so both end with an information box.
        Abort();
        GetHost().SetProgress(this, SProgressInfo{});
        if (queued == RESULT_NO_MORE_FILES) {
            GetHost().SetStatusText(this, "Instrument is up to date.");
            GetUI().ShowMessage("All files are already downloaded to instrument.", m_description + " Download",
                                wxOK | wxICON_INFORMATION);
        } else if (queued == RESULT_CANCEL) {
            GetHost().SetStatusText(this, "Bundle download cancelled.");
            GetUI().ShowMessage(m_description + " download cancelled.", m_description + " Download",
                                wxOK | wxICON_INFORMATION);
        }
        return queued;
    }
    // Set before the queue is released, because OnCommandCompleted drops download results that
    // arrive in another state.
    m_state = STATE_DOWNLOADING;
    // The queued downloads run behind the unlock entry. When another command
    // took the manager while a question was open, the unlock cannot be
    // queued: the downloads go with the lock, so that the instrument is never
    // left locked and nothing is reported as downloaded.
    if (!GetCommand().Unlock()) {
        GetCommand().UnlockRestore();
        Fail("Unable to start processing.", "Unable to start processing.");
        return RESULT_ERROR;
    }
    return RESULT_SUCCESS;
}

// Lets the first file stand for the whole bundle. Returns null when the bundle has no entries or
// the first name leads to no partition.
const CPartition* CBundle::FirstEntryPartition() const
{
    std::vector<SBundleEntry*> all;
    m_contents->List(CBundleContents::ListAll, all);
    std::int32_t partition = -1;
    return !all.empty() && FindPartitionByPath(GetCommand(), all.front()->name, partition) ? PartitionOf(partition)
                                                                                           : nullptr;
}

// The question names what will be lost. With 8 banks, bank 7 is named by its own name and -2
// stands for all banks, while 8 or -1 leaves the question empty and ends the job as an error.
bool CBundle::ConfirmReplaceBank(std::int32_t bank)
{
    const CPartition* p = FirstEntryPartition();
    if (!p) {
        Fail("Unable to get partition", "Unable to get partition");
        return false;
    }
    wxString question;
    if (bank >= 0 && static_cast<std::uint32_t>(bank) < p->GetInfo().bankCount && bank < 32)
        question = wxString::Format("The entire contents of %s will be replaced.\n\nDo you wish to continue?",
                                    p->GetInfo().banks[bank].GetName());
    else if (bank == -2)
        // All banks: every file of the partition goes.
        question = wxString::Format("The entire contents of all banks of %s will be replaced.\n\nDo you wish to "
                                    "continue?",
                                    p->GetName());
    if (question.empty()) {
        Fail("Meta data srcBank out of range", "Meta data srcBank out of range");
        return false;
    }
    return GetUI().ShowMessage(question, m_description + " Download", wxYES_NO | wxICON_QUESTION) == wxID_YES &&
           !IsGone();
}

std::uint32_t CBundle::QueueDownloads(std::int32_t bank)
{
    m_pendingTransfers = 0;
    std::vector<SBundleEntry*> top;
    m_contents->List(CBundleContents::ListTop, top);
    if (!m_replaceBank && !OrderBySourceLocation(top)) {
        if (IsGone())
            return RESULT_CANCEL;
        Reset();
        GetHost().EnableCancel(this, false);
        GetHost().OnFinished(this);
        GetHost().SetStatusText(this, wxString());
        return RESULT_FOLDER;
    }
    std::vector<SBundleDownload> records;
    // All questions are asked before anything is queued below. A cancel at the third file
    // therefore leaves no transfer of the first two behind.
    for (SBundleEntry* entry : top) {
        const std::uint32_t code = CollectDownload(entry, bank, records);
        if (code == RESULT_CANCEL || code == RESULT_ERROR || code == RESULT_FOLDER)
            return code; // the job may have ended: the entries are gone
    }
    if (records.empty())
        return RESULT_NO_MORE_FILES;
    // A stable sort keeps records that compare equal in the order in which they were collected.
    std::stable_sort(records.begin(), records.end());
    Kestor::Product::CProductBase* product = Kestor::Product::GetCurrentProduct();
    for (const SBundleDownload& record : records) {
        // The file being replaced goes first, and its delete is queued directly ahead of the
        // matching download.
        if (record.deleteFirst) {
            if (const std::uint32_t code = GetCommand().Delete(LocationList{record.existing})) {
                Fail("Unable to delete file: " + GetCommand().GetResultText(code), GetCommand().GetErrorText());
                return RESULT_ERROR;
            }
        }
        if (record.download) {
            CLocalFileCollection files;
            files.Add(record.file);
            // Only files for the target partition can be sent as legacy content, and only when
            // both the product and the bundle's content version are known; -1 means unknown.
            const bool legacy = record.target.partition == m_target.partition && product &&
                                m_contentVersion >= 0 &&
                                product->IsLegacyContentVersion(static_cast<std::uint32_t>(m_contentVersion));
            if (const std::uint32_t code =
                    GetCommand().Download(SDownloadTarget(record.target, legacy ? 1 : 0), files, ICommand::REPLACE_KEEP)) {
                FailWithDetail(wxString::Format("Unable to download %s: %s", record.file->GetFullName(),
                                                GetCommand().GetResultText(code)));
                return RESULT_ERROR;
            }
            // Counts the downloads the command object has accepted. OnCommandCompleted counts them
            // down and takes zero as the end of the transfers.
            ++m_pendingTransfers;
        }
    }
    return RESULT_SUCCESS;
}

// Decides on an entry and then on its dependencies, adding a record for each file that needs work.
// Entries are marked done before the descent, so a file used by several others is asked about
// once, and a cycle ends.
std::uint32_t CBundle::CollectDownload(SBundleEntry* entry, std::int32_t bank, std::vector<SBundleDownload>& records)
{
    if (entry->IsDone())
        return RESULT_SUCCESS;
    SBundleDownload record;
    const std::uint32_t r = PrepareDownload(entry->name, bank, record);
    if (r == RESULT_SUCCESS) {
        entry->SetDone(true);
        records.push_back(record);
    } else if (r == RESULT_UP_TO_DATE) {
        entry->SetDone(true);
        // No transfer result will arrive for a file that is already there, so its place is noted
        // now; files that use it can then be linked to it.
        entry->location = record.existing;
    } else {
        return r;
    }
    if (entry->HasOwnElement()) {
        // The loop runs over a copy of the list, because a nested call may end the job and destroy
        // the entry that owns the original.
        for (SBundleEntry* dependency : std::vector<SBundleEntry*>(entry->dependencies)) {
            const std::uint32_t code = CollectDownload(dependency, bank, records);
            if (code == RESULT_CANCEL || code == RESULT_ERROR || code == RESULT_FOLDER)
                return code;
        }
    }
    return r;
}

// Works out for one file whether to skip, replace or send it, and where to. A name outside the
// known partitions ends the job.
std::uint32_t CBundle::PrepareDownload(const wxString& name, std::int32_t bank, SBundleDownload& record)
{
    std::int32_t partition = -1;
    const CPartition* p = FindPartitionByPath(GetCommand(), name, partition) ? PartitionOf(partition) : nullptr;
    if (!p) {
        const wxString text = wxString::Format("Unable to parse path %s", name);
        Fail(text, text);
        return RESULT_FOLDER;
    }
    // Compared and sent with the date the bundle gives it, whatever the
    // working folder's disk kept.
    const CLocalFilePtr file = CLocalFile::Create(m_folder.GetPath() + NativeSeparator() + name);
    file->SetDate(m_entryDates.Of(name));
    Kestor::FileManager::Util::SReplaceAnswer answer;
    const std::uint32_t asked = Kestor::FileManager::Util::AskReplace(
        *p, file, m_description + " Download", 3, answer, [this](const wxString& message, const wxString& caption) {
            return GetUI().ShowMessage(message, caption, wxYES_NO | wxCANCEL | wxICON_QUESTION);
        });
    // AskReplace may have had a question open, during which the feature can be closed, so this
    // comes before any use of the answer.
    if (IsGone())
        return RESULT_CANCEL;
    if (asked == ICommand::CANCELLED)
        return RESULT_CANCEL;
    if (asked != 0 && asked != ICommand::UP_TO_DATE) {
        FailWithDetail("Unable to open file: " + answer.text);
        GetUI().ShowMessage(answer.text, "File Error", wxOK | wxICON_ERROR);
        return RESULT_ERROR;
    }
    record.existing = answer.location;
    // An answer without flags asks for no action, whatever the result code was, and is treated as
    // up to date. The existing location is stored just before this so that CollectDownload can use
    // it.
    if (answer.flags == 0)
        return RESULT_UP_TO_DATE;
    record.deleteFirst = (answer.flags & Kestor::FileManager::Util::SReplaceAnswer::DELETE_FIRST) != 0;
    record.download = (answer.flags & Kestor::FileManager::Util::SReplaceAnswer::DOWNLOAD) != 0;
    if (record.download) {
        record.file = file;
        // Bank and place stay open at -1 unless the file belongs to the target partition and one
        // bank was chosen. Take a target of bank 2, place 5. Choosing bank 2 gives place 5,
        // choosing bank 3 gives place 0, and replacing the bank leaves the place at -1. A target
        // without a place starts at 0.
        record.target = SFileLocation(partition, -1, -1);
        if (partition == m_target.partition && bank != -1 && bank != -2) {
            record.target.bank = bank;
            if (m_replaceBank)
                record.target.location = -1;
            else if (bank != m_target.bank)
                record.target.location = 0;
            else
                record.target.location = m_target.location == -1 ? 0 : m_target.location;
        }
    }
    return RESULT_SUCCESS;
}

// Puts the files in the order of the bank and place in their headers. It is used when no bank is
// being replaced; otherwise the bundle's own order stands.
bool CBundle::OrderBySourceLocation(std::vector<SBundleEntry*>& entries)
{
    if (entries.empty())
        return true;
    std::int32_t partition = -1;
    if (!FindPartitionByPath(GetCommand(), entries.front()->name, partition)) {
        const wxString text = "Unable to parse path " + entries.front()->name;
        Fail(text, text);
        return false;
    }
    // Files whose headers name one place (or none) all stay: each goes to the
    // next free place, in the bundle's order.
    std::multimap<SFileLocation, SBundleEntry*> ordered;
    for (SBundleEntry* entry : entries) {
        const CLocalFilePtr file = CLocalFile::Create(m_folder.GetPath() + NativeSeparator() + entry->name);
        std::int32_t result = 0;
        const Kestor::FileStream::CMetaData* meta = file->GetMetaData(&result);
        if (result != 0 || !meta) {
            GetUI().ShowMessage(file->GetOpenErrorText(), "Download Error", wxOK | wxICON_ERROR);
            return false;
        }
        // The partition is left at -1 in every key, so only bank and place decide. Entries with
        // equal keys stay in the order of insertion.
        ordered.emplace(SFileLocation(-1, meta->GetBank(), meta->GetLocation()), entry);
    }
    // The list is rebuilt only after every header has been read; a file that cannot be opened
    // leaves it as it was.
    entries.clear();
    for (const auto& [key, entry] : ordered)
        entries.push_back(entry);
    return true;
}

// Tells whether links must be set again after the transfers, either because the product asks for
// it when there are inner entries, or because a used file has moved. A file from bank 0, place 12
// that now lies at bank 0, place 15 is such a case.
bool CBundle::NeedsRelink() const
{
    Kestor::Product::CProductBase* product = Kestor::Product::GetCurrentProduct();
    if (m_hasInner && product && product->GetBundleOptions().setDependenciesAfterBundle == 1)
        return true;
    // A file used by others that now lies elsewhere than where it came from:
    // links by place would point at whatever lies there now.
    std::vector<SBundleEntry*> all;
    m_contents->List(CBundleContents::ListAll, all);
    for (const SBundleEntry* entry : all) {
        // Files that nothing else uses cannot break a link, and without a known place there is
        // nothing to compare.
        if (!entry->IsDependency() || entry->location.bank < 0 || entry->location.location < 0)
            continue;
        const CLocalFilePtr file = CLocalFile::Create(m_folder.GetPath() + NativeSeparator() + entry->name);
        std::int32_t result = 0;
        const Kestor::FileStream::CMetaData* meta = file->GetMetaData(&result);
        if (result == 0 && meta &&
            (meta->GetBank() != entry->location.bank || meta->GetLocation() != entry->location.location))
            return true;
    }
    return false;
}

// Sends each file's links again, using the places noted in the entries. Top entries are included
// even when they were already up to date; inner ones only when this job transferred them.
void CBundle::SetDependencies()
{
    std::vector<SBundleEntry*> all;
    m_contents->List(CBundleContents::ListAll, all);
    for (const SBundleEntry* entry : all) {
        const bool downloaded = std::find(m_changed.begin(), m_changed.end(), entry->location) != m_changed.end();
        if (entry->state != SBundleEntry::Top && !(entry->state == SBundleEntry::Inner && downloaded))
            continue;
        if (entry->location.partition < 0 || entry->location.bank < 0 || entry->location.location < 0 ||
            entry->dependencies.empty())
            continue;
        DependencyList dependencies;
        for (const SBundleEntry* dependency : entry->dependencies)
            dependencies.emplace_back(dependency->location);
        // Fail destroys the entries this loop walks over, so it returns at once. The caller sees
        // the failure from the changed state.
        if (GetCommand().SetDependency(entry->location, dependencies) != 0) {
            const wxString text = GetCommand().GetErrorText();
            Fail(text, text);
            return;
        }
    }
}

// ---- upload -------------------------------------------------------------------------

std::uint32_t CBundle::Upload(const LocationList& locations, const CLocalFilePtr& bundle, std::int32_t sourceBank)
{
    CBusyScope busy(*this);
    if (locations.empty())
        return RESULT_ARGUMENT;
    if (m_state != STATE_IDLE)
        return RESULT_BUSY;
    // The first location stands for the whole selection: its partition gives the description and
    // the one bank limit that CheckSize applies. The test for an empty list above makes front()
    // valid.
    Init(bundle, MODE_UPLOAD, locations.front());
    GetCommand().SetUploadFolder(wxFileName(bundle->GetFullPath()).GetPath());
    m_sourceBank = sourceBank;
    SetDescription();
    if (bundle->Exists()) {
        const int answer = GetUI().ShowMessage("A " + m_description + " with this file name already exists.\n\nDo you "
                                               "wish to update this " +
                                                   m_description + "?",
                                               m_description + " Upload", wxYES_NO | wxICON_QUESTION);
        // The host has not been told of a start yet and the state is still idle, so a "no" needs
        // no further ending.
        if (answer != wxID_YES || IsGone())
            return RESULT_CANCEL;
        m_updateExisting = true;
    }
    m_state = STATE_QUERYING;
    // The steps follow the order of the work: unpacking the old bundle when updating, asking for
    // dependencies, transferring, packing. Each NextStep later on relies on this order, so a phase
    // added or removed has to be changed in both places.
    if (m_updateExisting)
        GetSteps().AddStep(10);
    GetSteps().AddStep(2);
    GetSteps().AddStep(100);
    GetSteps().AddStep(10);
    m_contents = std::make_unique<CBundleContents>(locations, m_folder.GetPath());
    if (m_updateExisting) {
        std::int32_t ignoredSource = -1;
        std::int32_t contentVersion = -1;
        // The old bundle is unpacked into the same folder that receives the new files, which is
        // how files that still match can be kept without a transfer. Its source bank is ignored;
        // the caller's is written instead.
        if (const std::uint32_t code = VerifyAndExtract(bundle, m_existing, ignoredSource, contentVersion))
            return code;
        m_contentVersion = contentVersion;
        m_state = STATE_QUERYING;
        GetSteps().NextStep();
    }
    // Each place is asked about once. A selection of A, B, A gives two queries, and m_queried also
    // stops OnDependencies from asking about A again when B uses it.
    LocationList unique;
    for (const SFileLocation& location : locations)
        if (m_queried.insert(location).second)
            unique.push_back(location);
    m_pendingQueries = static_cast<std::int32_t>(unique.size());
    if (const std::uint32_t code = GetCommand().GetDependency(unique)) {
        FailWithDetail(wxString::Format("Unable to execute GetDependencyAsync: %s", GetCommand().GetResultText(code)));
        return RESULT_ERROR;
    }
    GetHost().OnStarted(this);
    return RESULT_SUCCESS;
}

// Handles the answer for one file: notes what it uses and asks about those files in turn. When
// CheckDependencies returns false, the query has been counted there or the job is over, so it must
// not be counted again here.
void CBundle::OnDependencies(const SFileLocation& file)
{
    DependencyList found, missing;
    if (!CheckDependencies(file, found, missing))
        return;
    LocationList links;
    LocationList queries;
    for (const SDepSpec& dependency : found) {
        if (dependency.status == 3)
            continue; // an empty slot
        SFileLocation location(dependency.partition, dependency.bank, dependency.location);
        // A dependency known only by name is looked up in its partition, because the bundle works
        // with places. If the name is not found, the upload ends.
        if (!dependency.hasLocation) {
            const CPartition* p = PartitionOf(dependency.partition);
            CFile* target = nullptr;
            if (!p || p->FindFileByName(wxString::FromUTF8(dependency.name), target, false) != 0 || !target) {
                GetHost().SetStatusText(this, "Bundle upload failed.");
                Reset();
                GetHost().EnableCancel(this, false);
                GetHost().OnFinished(this);
                return;
            }
            location = target->GetFileLocation();
        }
        // Every used file becomes a link, including those already asked about; only the new ones
        // become queries.
        links.push_back(location);
        // Files that use others are asked in turn, each once (a cycle ends).
        const CPartition* p = PartitionOf(dependency.partition);
        if (p && p->GetFlag(CPartition::FLAG_DEPENDENT_FILES) && m_queried.insert(location).second)
            queries.push_back(location);
    }
    m_contents->AddDependencies(file, links, !queries.empty());
    if (!queries.empty()) {
        // The new queries are added before this one is counted off. With one query open and two
        // new ones, the count goes from 1 to 3 and then to 2, so it cannot reach zero while
        // answers are still to come.
        m_pendingQueries += static_cast<std::int32_t>(queries.size());
        if (GetCommand().GetDependency(queries) != 0) {
            const wxString text = GetCommand().GetErrorText();
            Fail(text, text);
            return;
        }
    }
    DependencyQueryDone();
}

// Sorts out what to do about missing files. If they are known by name only, the file stays in the
// bundle and is noted for one joint question in StartUploads. If at least one is known by its
// place, the file is left out or the whole upload ends.
bool CBundle::CheckDependencies(const SFileLocation& location, DependencyList& found, DependencyList& missing)
{
    const CPartition* p = PartitionOf(location.partition);
    const CFile* file = p ? p->FindFile(location) : nullptr;
    if (!file) {
        Fail("Unable to find file dependencies", "Unable to find file dependencies");
        return false;
    }
    if (file->GetDependencyStatus() != 0) {
        Fail("File dependencies is invalid", "File dependencies is invalid");
        return false;
    }
    if (Kestor::FileManager::Util::CDepQuery(GetCommand()).Collect(*file, found, missing) != 0) {
        Fail("DepWalker failed. File dependencies is invalid", "DepWalker failed. File dependencies is invalid");
        return false;
    }
    const bool byPlace = std::any_of(missing.begin(), missing.end(), [](const SDepSpec& d) { return d.hasLocation != 0; });
    if (!byPlace) {
        if (!missing.empty())
            m_missing.push_back({location, static_cast<std::int32_t>(missing.size())});
        return true;
    }
    wxString text;
    const int answer = AskMissingDependencies(location, static_cast<std::int32_t>(missing.size()), text);
    if (IsGone())
        return false;
    if (answer == wxID_YES) {
        // The file is dropped, but its query has been answered and must be counted, or the count
        // would never reach zero. Returning false keeps OnDependencies from counting it a second
        // time.
        m_contents->RemoveTop(location);
        DependencyQueryDone();
        return false;
    }
    Fail("Bundle Upload Cancelled", text);
    return false;
}

// The text serves Fail if the upload does not go on. It explains the missing files when no
// question is asked, and states the cancel when one was.
int CBundle::AskMissingDependencies(const SFileLocation& location, std::int32_t count, wxString& text)
{
    const Kestor::Product::SPartition& model = Kestor::Product::GetCurrentPartition(location.partition);
    const CPartition* p = PartitionOf(location.partition);
    const CFile* file = p ? p->FindFile(location) : nullptr;
    text = wxString::Format("The %s \"%s\" cannot find %d of its %s, and will not be uploaded.", model.GetItemNoun(),
                            file ? file->meta.GetName() : wxString(), count, model.GetNounD());
    std::vector<SBundleEntry*> top;
    m_contents->List(CBundleContents::ListTop, top);
    // The file in question is still in the list, so fewer than two top entries means that nothing
    // would remain without it. No question is asked then.
    if (top.size() < 2)
        return wxID_CANCEL;
    const wxString question = text + ".\n\nDo you wish to continue with the upload?";
    text = "Bundle upload cancelled due to missing dependencies.";
    return GetUI().ShowMessage(question, model.GetBundleDescription() + " Upload",
                               wxYES_NO | wxNO_DEFAULT | wxICON_INFORMATION);
}

// Counts off one answered query. Transfers start only at zero, when the whole set of files is
// known.
void CBundle::DependencyQueryDone()
{
    if (--m_pendingQueries != 0)
        return;
    std::vector<SBundleEntry*> top;
    m_contents->List(CBundleContents::ListTop, top);
    if (top.empty()) {
        Fail("Bundle Upload Failed", "No files left to upload due to missing dependencies.\n\nPlease relink the "
                                     "missing dependencies, or try again with a different selection.");
        return;
    }
    StartUploads();
}

void CBundle::StartUploads()
{
    GetSteps().NextStep();
    // Pruning has to come before queueing: QueueUploads looks for the old copies on disk, and a
    // file removed here is therefore fetched again.
    if (m_updateExisting)
        PruneExisting();
    // Used files are queued ahead of the files that use them.
    std::vector<SBundleEntry*> list;
    m_contents->List(CBundleContents::ListDependencies, list);
    if (QueueUploads(list) != RESULT_SUCCESS)
        return;
    m_contents->List(CBundleContents::ListTop, list);
    if (QueueUploads(list) != RESULT_SUCCESS)
        return;
    wxString detail;
    if (!CheckSize(detail)) {
        Fail("Bundle upload failed: Size error", detail);
        GetCommand().UnlockRestore();
        return;
    }
    // Results may arrive while a question is open: they are taken from now on.
    m_state = STATE_UPLOADING;
    if (!m_missing.empty()) {
        const SMissing& first = m_missing.front();
        const Kestor::Product::SPartition& model =
            Kestor::Product::GetCurrentPartition(first.location.partition);
        const std::size_t count = m_missing.size();
        // One question covers all files noted with missing names, worded after the first one's
        // partition. Transfers can finish while it is open, in which case the bundle is already
        // packed and the state idle; the state test below then keeps it from being packed twice.
        const int answer = GetUI().ShowMessage(
            wxString::Format("%zu %s%s cannot find %s used %s.\n\nDo you still wish to continue with the upload?",
                             count, model.GetItemNoun(), count > 1 ? "s" : "", count > 1 ? "their" : "its",
                             model.GetNounD()),
            model.GetBundleDescription() + " Upload", wxYES_NO | wxICON_QUESTION);
        if (IsGone())
            return;
        if (answer != wxID_YES) {
            GetCommand().UnlockRestore();
            Abort();
            GetHost().SetProgress(this, SProgressInfo{});
            GetHost().SetStatusText(this, "Bundle upload cancelled.");
            return;
        }
    }
    // Nothing to transfer (an update whose files all still match): the bundle
    // is made from what the existing one holds.
    if (m_state == STATE_UPLOADING && m_pendingTransfers == 0)
        OnUploaded(SFileLocation(), wxString());
}

// Queues the transfer of the entries that still need one. In an update, a file whose old copy
// matches the instrument's is marked done and keeps the old copy.
std::uint32_t CBundle::QueueUploads(const std::vector<SBundleEntry*>& entries)
{
    LocationList uploads;
    for (SBundleEntry* listed : entries) {
        const SFileLocation location = listed->location;
        // Two entries can name the same place; it is transferred once.
        if (std::find(uploads.begin(), uploads.end(), location) != uploads.end())
            continue;
        SBundleEntry* entry = m_contents->FindByLocation(location);
        if (m_updateExisting && m_existing && entry && !entry->IsDone()) {
            wxString path;
            const CPartition* p = PartitionOf(location.partition);
            const CFile* own = p ? p->FindFile(location) : nullptr;
            if (own && GetBundlePath(location, path)) {
                // The bundle's copy, under its place's name, stands for the
                // instrument's file of the instrument's name.
                const CLocalFilePtr file = CLocalFile::Create(m_existing->GetFolder() + NativeSeparator() + path);
                SFileMatch match;
                if (file->Exists() && p->GetFile(file, own->meta.GetName(), match) &&
                    match.flags == SFileMatch::FOUND) {
                    // The entry takes the name of the kept copy, because OnUploaded checks that
                    // the file exists under that name and writes it into the meta data. Files that
                    // are transferred get their name from the result instead.
                    entry->name = path;
                    entry->SetDone(true);
                }
            }
        }
        if (!entry || entry->IsDone())
            continue;
        uploads.push_back(location);
    }
    if (uploads.empty())
        return RESULT_SUCCESS;
    if (const std::uint32_t code = GetCommand().Upload(uploads, 1, m_folder.GetPath())) {
        FailWithDetail(wxString::Format("Unable to execute UploadAsync: %s", GetCommand().GetResultText(code)));
        return RESULT_ERROR;
    }
    // Added to rather than set, because StartUploads calls this twice. Three dependencies and two
    // top files give 5, so the fifth result starts the packing.
    m_pendingTransfers += static_cast<std::int32_t>(uploads.size());
    // Marks the places as taken, so a file that is both a dependency and a top entry is not queued
    // again by the second call.
    m_contents->SetDoneByLocations(uploads);
    return RESULT_SUCCESS;
}

// Gives the path a file has inside a bundle, relative to its folder. QueueUploads and
// PruneExisting both rely on it to recognise the old copy, so it has to match where the upload
// stores files. It returns false for an unknown file or a bank outside 0 to 31.
bool CBundle::GetBundlePath(const SFileLocation& location, wxString& path)
{
    const CPartition* p = PartitionOf(location.partition);
    const CFile* file = p ? p->FindFile(location) : nullptr;
    if (!file || location.bank < 0 || location.bank >= 32)
        return false;
    // Where the upload puts it (mode 1): whatever the instrument names its
    // files, the place stays one folder per partition and bank, one name.
    path = GetCommand().GetSubFolderName(1, location.partition, location.bank) + NativeSeparator() +
           Util::LocalFileName(location.partition, *file);
    return true;
}

// Removes old files that must not stay in the updated bundle. OnUploaded packs everything found in
// the folder, so a leftover would end up in the new archive.
void CBundle::PruneExisting()
{
    if (!m_existing)
        return;
    // The places the files of this upload have in a bundle.
    std::vector<SBundleEntry*> wanted;
    m_contents->List(CBundleContents::ListAll, wanted);
    std::set<wxString> places;
    for (const SBundleEntry* entry : wanted) {
        wxString place;
        if (GetBundlePath(entry->location, place))
            places.insert(place);
    }
    std::vector<SBundleEntry*> all;
    m_existing->List(CBundleContents::ListAll, all);
    for (const SBundleEntry* entry : all) {
        const wxString path = m_existing->GetFolder() + NativeSeparator() + entry->name;
        // Files of partitions that are measured by number of files are removed even when they are
        // still wanted, so an update fetches those anew. In other partitions, wanted files stay
        // and can be compared.
        if (IsFileCounting(FindPartitionByName(GetCommand(), GetTopFolder(entry->name))) ||
            places.count(entry->name) == 0)
            Kestor::FileSystem::RemoveFile(path);
    }
}

// Counts in one finished transfer and packs the bundle after the last. StartUploads calls it with
// an empty path when there was nothing to transfer; there is then no name to set and nothing to
// count.
void CBundle::OnUploaded(const SFileLocation& location, const wxString& localPath)
{
    if (!localPath.empty()) {
        m_contents->SetNameByLocation(location, localPath);
        if (--m_pendingTransfers != 0)
            return;
    }
    GetSteps().NextStep();
    GetHost().SetStatusText(this, "Creating program bundle...");
    // The meta data has to be saved before the folder is listed below, or it would be missing from
    // the archive. Both checks report their own failure.
    if (!CheckFilesExist(*m_contents) || !SaveMeta(GetMetaPath(), *m_contents, m_sourceBank))
        return;
    CLocalFileCollection files;
    files.AddFolder(m_folder.GetPath(), 0);
    wxArrayString paths;
    files.GetPaths(paths);
    GetUI().BeginBusy();
    const int result = Kestor::Zip::CArchive(m_bundle->GetFullPath(), this).Create(paths, m_folder.GetPath());
    GetUI().EndBusy();
    // Packing lets the interface handle events, so the feature may have been closed, or a
    // disconnect may have failed the job and reset the state. Either way the ending has already
    // been dealt with.
    if (IsGone() || m_state != STATE_UPLOADING)
        return;
    if (result != Kestor::Zip::CArchive::RESULT_SUCCESS)
        Fail("Unable to create program bundle", "Unable to create program bundle");
    else
        Finish("Bundle uploaded successfully.");
}

// Compares the selection with what the instrument can hold, partition by partition, and collects a
// text for each that does not fit. The detail starts with its heading even when everything fits,
// so it is only of use when false is returned.
bool CBundle::CheckSize(wxString& detail)
{
    PartitionTotals totals;
    m_contents->SumEntrySizes(GetCommand(), totals);
    detail = "The " + m_description + " cannot contain all the selected sounds:\n\n";
    bool fits = true;
    Kestor::Product::CProductBase* product = Kestor::Product::GetCurrentProduct();
    for (const auto& [name, total] : totals) {
        const CPartition& p = FindPartitionByName(GetCommand(), name);
        const wxString noun = product ? product->GetPartitionByName(name).GetItemNoun() : wxString("file");
        if (IsFileCounting(p)) {
            const CPartition* target = PartitionOf(m_target.partition);
            // The file limit is that of one bank, so it applies only to the partition being
            // uploaded from. The partitions are compared by address.
            if (target != &p)
                continue;
            // The size of bank 0 stands in when the source bank is no real bank. A value of -1
            // turns into a very large number in the unsigned comparison and so fails it.
            std::int32_t capacity = p.GetInfo().banks[0].GetSize();
            if (static_cast<std::uint32_t>(m_sourceBank) < p.GetInfo().bankCount && m_sourceBank < 32)
                capacity = p.GetInfo().banks[m_sourceBank].GetSize();
            if (total > capacity) {
                fits = false;
                detail += wxString::Format("You have made a selection of %d %ss.\nA %s can contain up to %d "
                                           "%ss.\n\nPlease make a smaller selection, and try again.",
                                           total, noun, m_description, capacity, noun);
            }
            continue;
        }
        // Here the total is in bytes, and the limit is the whole partition: free, used and deleted
        // units times the block size. With 100, 360 and 20 units of 65536 bytes, that is 480 units
        // or 30 MB. Starting from a double keeps the sum and the product from overflowing an
        // integer.
        const double capacity = (static_cast<double>(p.GetUsage(CPartition::USAGE_FREE)) +
                                 p.GetUsage(CPartition::USAGE_USED) + p.GetUsage(CPartition::USAGE_DELETED)) *
                                p.GetInfo().blockSize;
        if (total > capacity) {
            fits = false;
            detail += wxString::Format("The total size of the %ss from %s partition will be %.1f MB. The maximum size "
                                       "is %.1f MB.\n\nThis should not be possible. Please contact Vesk Keyboards "
                                       "Support.",
                                       noun, name, total / 1048576.0, capacity / 1048576.0);
        }
    }
    return fits;
}

} // namespace Kestor::FileManager::Feature
