// The transfer of a generated library to the instrument.
#include "tab/generated_file_transfer.h"

#include <wx/filename.h>

#include "kestor/codec/sample_file_name.h"
#include "kestor/filemanager/file_manager.h"
#include "kestor/filemanager/local_file.h"
#include "kestor/filemanager/partition.h"
#include "kestor/protocolmanager/manager.h"

namespace {

using Kestor::FileManager::ICommand;

constexpr char kSampleLibrary[] = "Samp Lib";
constexpr char kProgram[] = "Program";

wxString BaseName(const wxString& path)
{
    return wxFileName(path).GetName();
}

} // namespace

CGeneratedFileTransfer::CGeneratedFileTransfer(IDownloader& owner) : m_downloader(owner) {}

void CGeneratedFileTransfer::SetFileManager(Kestor::ProtocolManager::CManager* manager)
{
    m_manager = manager;
    if (!m_manager)
        return;
    const uint32_t count = m_manager->GetPartitionCount();
    for (uint32_t i = 0; i < count; ++i) {
        Kestor::FileManager::CPartition* partition = m_manager->GetPartition(i);
        if (partition && partition->GetName() == kProgram) {
            partition->SetActive(true);
            break;
        }
    }
    for (uint32_t i = 0; i < count; ++i) {
        wxString name;
        m_manager->GetPartitionName(name, i);
        if (name == kSampleLibrary) {
            m_sampPartition = i;
            break;
        }
    }
}

bool CGeneratedFileTransfer::CanTransfer() const
{
    return m_manager && m_manager->IsConnected();
}

void CGeneratedFileTransfer::Report(int kind, const wxString& text)
{
    m_state = kIdle;
    m_downloader.OnDownloadDone(kind, text);
}

void CGeneratedFileTransfer::ShowMessage(const wxString& caption, const wxString& text)
{
    if (m_hooks.showMessage)
        m_hooks.showMessage(caption, text);
}

bool CGeneratedFileTransfer::ChooseDeletes(uint32_t partition, int32_t missingBlocks, bool browse,
                                           LocationList& chosen)
{
    if (!m_hooks.chooseDeletes || !m_manager)
        return false;
    if (m_hooks.enableUI)
        m_hooks.enableUI(true);
    const bool confirmed = m_hooks.chooseDeletes(*m_manager, partition, missingBlocks, browse, chosen);
    if (m_hooks.enableUI)
        m_hooks.enableUI(false);
    return confirmed && !chosen.empty();
}

const Kestor::FileManager::CPartition* CGeneratedFileTransfer::SamplePartition() const
{
    return m_manager ? m_manager->GetPartition(m_sampPartition) : nullptr;
}

uint32_t CGeneratedFileTransfer::Download(const wxString& path)
{
    if (!m_manager)
        return kFailed;
    if (!m_manager->IsIdle()) {
        Report(2, "Download failed: Instrument is busy");
        ShowMessage("Download Failed", "Unable to download the generated file: Instrument is busy");
        return kFailed;
    }
    SFileLocation found(static_cast<int32_t>(m_sampPartition), -1, -1);
    const bool old = FindSameName(path, found) || FindOtherVersion(path, found);
    m_fileName = path;
    if (!old) {
        m_location = SFileLocation(static_cast<int32_t>(m_sampPartition), -1, -1);
        return DownloadFiles(m_fileName, m_location);
    }
    m_location = found;
    const uint32_t code = m_manager->Delete(LocationList{m_location});
    if (code != ICommand::SUCCESS) {
        Report(2, "Delete failed: " + m_manager->GetResultText(code));
        return kFailed;
    }
    // The new file takes the old one's slot only when it keeps the bank.
    Kestor::FileManager::CLocalFilePtr local = Kestor::FileManager::CLocalFile::Create(path);
    const Kestor::FileStream::CMetaData* meta = local->GetMetaData();
    if (!meta || meta->GetBank() != m_location.bank)
        m_location = SFileLocation(static_cast<int32_t>(m_sampPartition), -1, -1);
    m_state = kDeleteThenDownload;
    return kQueued;
}

uint32_t CGeneratedFileTransfer::DownloadFiles(const wxString& path, const SFileLocation& location)
{
    if (!m_manager)
        return kFailed;
    Kestor::FileManager::CLocalFileCollection files;
    files.AddFile(path);
    Kestor::FileManager::SSpaceCheck space;
    const Kestor::FileManager::SDownloadTarget target(location);
    if (m_manager->CheckFreeSpace(files.GetAt(0), target, true, space) != ICommand::SUCCESS) {
        LocationList chosen;
        const uint32_t partition = location.partition < 0 ? m_sampPartition : uint32_t(location.partition);
        if (!ChooseDeletes(partition, static_cast<int32_t>(space.missingBlocks), false, chosen)) {
            Report(2, "Sample memory is full");
            return kDeclined;
        }
        const uint32_t code = m_manager->Delete(chosen);
        if (code != ICommand::SUCCESS) {
            Report(2, "Delete failed: " + m_manager->GetResultText(code));
            return kFailed;
        }
        m_state = kDeleteThenDownload;
        return kQueued;
    }
    const uint32_t code = m_manager->Download(target, files, ICommand::REPLACE_EXISTING);
    if (code == ICommand::SUCCESS) {
        m_state = kDownloading;
        return kQueued;
    }
    if (code == ICommand::UP_TO_DATE) {
        OnDownloaded(0);
        return kUpToDate;
    }
    Report(2, "Download failed: " + m_manager->GetResultText(code));
    return kFailed;
}

uint32_t CGeneratedFileTransfer::BrowseAndDelete()
{
    if (!m_manager)
        return kFailed;
    if (!m_manager->IsIdle()) {
        Report(2, "Browse failed: Instrument is busy");
        ShowMessage("Browse Failed", "Instrument is busy");
        return kFailed;
    }
    LocationList chosen;
    if (!ChooseDeletes(m_sampPartition, 0, true, chosen)) {
        Report(2, "Browse/Delete Cancel");
        return kDeclined;
    }
    const uint32_t code = m_manager->Delete(chosen);
    if (code != ICommand::SUCCESS) {
        Report(2, "Delete failed: " + m_manager->GetResultText(code));
        return kFailed;
    }
    m_state = kDeleting;
    return kQueued;
}

void CGeneratedFileTransfer::OnCommandResult(int result)
{
    if (m_state != kIdle && result == 2)
        m_downloader.OnDownloadCancelled();
    switch (m_state) {
    case kDeleteThenDownload:
        // A delete that failed or was cancelled ends the transfer: the file
        // would not fit, or the old copy would stay beside the new one.
        if (result == 0)
            DownloadFiles(m_fileName, m_location);
        else
            Report(result == 2 ? 1 : 2, "Delete failed");
        break;
    case kDownloading: OnDownloaded(result); break;
    case kSelecting: Report(result == 0 ? 0 : 2, result == 0 ? "Success" : "SetFocus failed"); break;
    case kDeleting: Report(result == 0 ? 0 : 2, result == 0 ? "Success" : "Delete failed"); break;
    default: break;
    }
}

void CGeneratedFileTransfer::OnDownloaded(int result)
{
    if (result != 0) {
        Report(result == 2 ? 1 : 2, "Download failed");
        return;
    }
    if (!m_manager || m_manager->GetFileTransferVersion() <= 3) {
        Report(0, "Success, but no focus since not supported");
        return;
    }
    SFileLocation found(static_cast<int32_t>(m_sampPartition), -1, -1);
    if (!FindSameName(m_fileName, found)) {
        Report(2, "Select failed: Cannot find downloaded instrument");
        return;
    }
    m_state = kSelecting;
    const uint32_t code = m_manager->SetFocus(found);
    if (code != ICommand::SUCCESS)
        Report(2, "Select failed: " + m_manager->GetResultText(code));
}

bool CGeneratedFileTransfer::FindSameName(const wxString& path, SFileLocation& location) const
{
    const Kestor::FileManager::CPartition* partition = SamplePartition();
    if (!partition)
        return false;
    const wxString name = BaseName(path);
    for (const auto& [where, file] : partition->GetFileMap()) {
        if (file && file->meta.GetName() == name) {
            location = where;
            return true;
        }
    }
    return false;
}

bool CGeneratedFileTransfer::FindOtherVersion(const wxString& path, SFileLocation& location) const
{
    const Kestor::FileManager::CPartition* partition = SamplePartition();
    if (!partition)
        return false;
    // A name without a version tail has no other version.
    wxString main, sub, aux;
    int major = -1, minor = -1;
    Kestor::Codec::SplitSampleFileName(BaseName(path), main, sub, aux, major, minor);
    if (major < 0 || minor < 0)
        return false;
    for (const auto& [where, file] : partition->GetFileMap()) {
        if (!file)
            continue;
        wxString fileMain, fileSub, fileAux;
        int fileMajor = -1, fileMinor = -1;
        Kestor::Codec::SplitSampleFileName(file->meta.GetName(), fileMain, fileSub, fileAux, fileMajor, fileMinor);
        if (fileMajor < 0 || fileMinor < 0)
            continue;
        if (fileMain == main && fileSub == sub && fileAux == aux && fileMajor == major &&
            (fileMinor == minor || fileMinor / 10 == minor / 10)) {
            location = where;
            return true;
        }
    }
    return false;
}
