/*
 * Turns calls to the file manager, the UI manager and the protocol clients into entries that a
 * queue runner can execute later. Constructors store the arguments and the error texts; the call
 * itself is made in Run(), which returns 0 when it was accepted and 1 when it failed, with
 * m_message filled in. Most file manager entries share CFTReqBase::Run() and supply just the call
 * through Call(). After a 0 the runner asks IsComplete() whether to go on or wait. Objects handed
 * in by pointer or reference must therefore still exist when the entry's turn comes.
 */
#include "kestor/protocolmanager/request_queue.h"

#include "kestor/filemanager/file_manager.h"
#include "kestor/protocolmanager/ui_manager.h"
#include "kestor/usb/instrctrl_protocol.h"
#include "kestor/usb/midix_protocol.h"

namespace Kestor::ProtocolManager {

using Kestor::FileManager::ICommand;

// The template needs exactly one %s, which receives the file manager's result text. A null caption
// is allowed and limits a failure report to the message.
CFTReqBase::CFTReqBase(CFileManager& fm, std::int32_t partition, const char* messageTemplate, const char* caption)
    : CFTBaseQueueEntry(partition), m_fm(fm), m_template(messageTemplate), m_captionText(caption)
{
}

// Works from the code alone and needs no earlier Run(), so the runner can also ask entries that
// never started when it abandons a queue.
wxString CFTReqBase::FailureMessage(std::uint32_t code) const
{
    return wxString::Format(m_template, m_fm.GetResultText(code));
}

// Makes the call through the derived class's Call() and keeps its code in m_result. A non-zero
// code is turned into text here, while the return value is just 1.
std::int32_t CFTReqBase::Run()
{
    m_result = static_cast<std::int32_t>(Call());
    if (m_result == 0)
        return 0;
    m_message = FailureMessage(static_cast<std::uint32_t>(m_result));
    // Without a caption the details stay unset too, so GetErrorText() is read just for the
    // requests that name one.
    if (m_captionText) {
        m_caption = m_captionText;
        m_details = m_fm.GetErrorText();
    }
    return 1;
}

// The partition -1 stands for a request that is not tied to one partition.
CFTReqPartList::CFTReqPartList(CFileManager& fm)
    : CFTReqBase(fm, -1, "GetPartitionList failed: %s", "File Listing Failed")
{
}
std::uint32_t CFTReqPartList::Call()
{
    return m_fm.Reset();
}

CFTReqPartStates::CFTReqPartStates(CFileManager& fm)
    : CFTReqBase(fm, -1, "GetPartitionStatesAndFileLists failed: %s", "File Listing Failed")
{
}
std::uint32_t CFTReqPartStates::Call()
{
    return m_fm.RefreshAll();
}

// The partition is kept in the base entry, and Call() reads it back from m_partition.
CFTReqPartitionState::CFTReqPartitionState(CFileManager& fm, std::int32_t partition)
    : CFTReqBase(fm, partition, "GetPartitionStateAndFileList failed: %s", "File Listing Failed")
{
}
std::uint32_t CFTReqPartitionState::Call()
{
    return m_fm.Refresh(m_partition);
}

CFTQryContentVersion::CFTQryContentVersion(CFileManager& fm)
    : CFTReqBase(fm, -1, "GetContentVersion failed: %s", "Get Content Version Failed")
{
}
std::uint32_t CFTQryContentVersion::Call()
{
    return m_fm.QueryContentVersion();
}
// Replaces the shared Run() because that one would treat NOT_HANDLED as a failure, and the runner
// would then mark the whole queue as failed. Other non-zero codes are reported just as in the
// base.
std::int32_t CFTQryContentVersion::Run()
{
    m_result = static_cast<std::int32_t>(Call());
    if (m_result == ICommand::NOT_HANDLED) {
        // An old protocol has no query: the answer (version 0) came at once.
        m_answered = true;
        return 0;
    }
    if (m_result == 0)
        return 0;
    m_message = FailureMessage(static_cast<std::uint32_t>(m_result));
    m_caption = "Get Content Version Failed";
    m_details = m_fm.GetErrorText();
    return 1;
}

// Null caption: a failure carries a message but no caption or details.
CFTReqInvalidateEnable::CFTReqInvalidateEnable(CFileManager& fm, bool enable)
    : CFTReqBase(fm, -1, "InvalidateEnable failed: %s", nullptr), m_enable(enable)
{
}
std::uint32_t CFTReqInvalidateEnable::Call()
{
    return m_enable ? m_fm.EnableInvalidate() : m_fm.DisableInvalidate();
}

CFTReqInvalidate::CFTReqInvalidate(CFileManager& fm, std::int32_t partition)
    : CFTReqBase(fm, partition, "InvalidatePartition failed: %s", nullptr)
{
}
std::uint32_t CFTReqInvalidate::Call()
{
    return m_fm.RefreshPartition(m_partition);
}

// The entry is filed under the partition of the first location, while the call gets the whole
// list. Locations in partitions 1 and 2 give an entry for partition 1. The empty test is needed
// because front() on an empty list is undefined; such an entry gets -1.
CFTReqInvalidateFile::CFTReqInvalidateFile(CFileManager& fm, const LocationList& locations)
    : CFTReqBase(fm, locations.empty() ? -1 : locations.front().partition, "InvalidateFile failed: %s", nullptr),
      m_locations(locations)
{
}
std::uint32_t CFTReqInvalidateFile::Call()
{
    return m_fm.RefreshFileInfo(m_locations);
}

// The entry takes its partition from the target, so the two cannot differ.
CFTReqDownload::CFTReqDownload(CFileManager& fm, const SDownloadTarget& target, const CLocalFileCollection& files,
                               std::uint32_t replace)
    : CFTReqBase(fm, target.location.partition, "Unable to download: %s", "Download Failed"), m_target(target),
      m_files(files), m_replace(replace)
{
}
std::uint32_t CFTReqDownload::Call()
{
    return m_fm.Download(m_target, m_files, m_replace);
}

CFTReqDownloadBank::CFTReqDownloadBank(CFileManager& fm, const CLocalFileCollection& files, std::int32_t partition,
                                       std::int32_t bank)
    : CFTReqBase(fm, partition, "Unable to download: %s", "Download Failed"), m_files(files), m_bank(bank)
{
}
std::uint32_t CFTReqDownloadBank::Call()
{
    // The partition comes from the base entry; this class adds just the bank.
    return m_fm.DownloadBank(m_files, m_partition, m_bank);
}

// Filed under -1, since the locations may lie in several partitions.
CFTReqUpload::CFTReqUpload(CFileManager& fm, const LocationList& locations, std::uint32_t option,
                           const wxString& folder)
    : CFTReqBase(fm, -1, "Unable to upload: %s", "Upload Failed"), m_locations(locations), m_option(option),
      m_folder(folder)
{
}
std::uint32_t CFTReqUpload::Call()
{
    return m_fm.Upload(m_locations, m_option, m_folder);
}

CFTReqUploadBank::CFTReqUploadBank(CFileManager& fm, std::int32_t partition, std::int32_t bank,
                                   const wxString& folder, std::uint32_t option)
    : CFTReqBase(fm, partition, "Unable to upload: %s", "Upload Failed"), m_bank(bank), m_folder(folder),
      m_option(option)
{
}
std::uint32_t CFTReqUploadBank::Call()
{
    return m_fm.UploadBank(m_partition, m_bank, m_folder, m_option);
}

// The entry is filed under -1 even though the location is a single one. The stream is held as a
// plain pointer and is first used when the entry runs, so it must stay valid at least until then.
CFTReqUploadStream::CFTReqUploadStream(CFileManager& fm, const SFileLocation& location,
                                       Kestor::Stream::IOutput* stream)
    : CFTReqBase(fm, -1, "Unable to upload: %s", "Upload Failed"), m_location(location), m_stream(stream)
{
}
std::uint32_t CFTReqUploadStream::Call()
{
    return m_fm.UploadStream(m_location, m_stream);
}

namespace {
// These text helpers are free functions taking the operation as an argument, because they are
// called while the base class is being constructed, before m_operation is set.
const char* LocationsTemplate(CFTReqLocations::EOperation op)
{
    switch (op) {
    case CFTReqLocations::DELETE:
        return "Unable to delete: %s";
    case CFTReqLocations::CONVERT:
        return "Unable to convert: %s";
    default:
        return "GetDependency failed: %s";
    }
}
const char* LocationsCaption(CFTReqLocations::EOperation op)
{
    switch (op) {
    case CFTReqLocations::DELETE:
        return "Delete Failed";
    case CFTReqLocations::CONVERT:
        return "Convert Failed";
    default:
        // A failed dependency query gets no caption, hence no details either.
        return nullptr;
    }
}
// The texts use the user's words, not the enumerator names: COPY is reported as a duplicate. The
// default covers the swap.
const char* PairsTemplate(CFTReqPairs::EOperation op)
{
    switch (op) {
    case CFTReqPairs::COPY:
        return "Unable to duplicate: %s";
    case CFTReqPairs::MOVE:
        return "Unable to move: %s";
    default:
        return "Unable to swap: %s";
    }
}
const char* PairsCaption(CFTReqPairs::EOperation op)
{
    switch (op) {
    case CFTReqPairs::COPY:
        return "Duplicate Failed";
    case CFTReqPairs::MOVE:
        return "Move Failed";
    default:
        return "Swap Failed";
    }
}
// ERASE is reported as "Clean". For example, a failed erase gives the message "Clean failed: "
// plus the result text, under the caption "Clean Failed".
const char* PartitionTemplate(CFTReqPartition::EOperation op)
{
    switch (op) {
    case CFTReqPartition::GET_FOCUS:
        return "Unable to get focus: %s";
    case CFTReqPartition::ERASE:
        return "Clean failed: %s";
    default:
        return "Format failed: %s";
    }
}
const char* PartitionCaption(CFTReqPartition::EOperation op)
{
    switch (op) {
    case CFTReqPartition::GET_FOCUS:
        return nullptr;
    case CFTReqPartition::ERASE:
        return "Clean Failed";
    default:
        return "Format Failed";
    }
}
} // namespace

CFTReqLocations::CFTReqLocations(CFileManager& fm, EOperation operation, const LocationList& locations)
    : CFTReqBase(fm, -1, LocationsTemplate(operation), LocationsCaption(operation)), m_operation(operation),
      m_locations(locations)
{
}
std::uint32_t CFTReqLocations::Call()
{
    // The default branch is the dependency query, so a new operation needs its own case here and
    // in both text helpers.
    switch (m_operation) {
    case DELETE:
        return m_fm.Delete(m_locations);
    case CONVERT:
        return m_fm.Convert(m_locations);
    default:
        return m_fm.GetDependency(m_locations);
    }
}

CFTReqPairs::CFTReqPairs(CFileManager& fm, EOperation operation, const LocationList& first,
                         const LocationList& second)
    : CFTReqBase(fm, -1, PairsTemplate(operation), PairsCaption(operation)), m_operation(operation), m_first(first),
      m_second(second)
{
}
std::uint32_t CFTReqPairs::Call()
{
    // Anything but COPY and MOVE swaps, so a new operation must get its own case before it is
    // used.
    switch (m_operation) {
    case COPY:
        return m_fm.Copy(m_first, m_second);
    case MOVE:
        return m_fm.Move(m_first, m_second);
    default:
        return m_fm.Swap(m_first, m_second);
    }
}

// A failure is reported as a failed rename whatever m_what selects, even when categories are being
// set.
CFTReqSetFileProps::CFTReqSetFileProps(CFileManager& fm, std::uint32_t what, const LocationList& locations,
                                       const std::vector<wxString>& names, const std::vector<std::int32_t>& categories)
    : CFTReqBase(fm, -1, "Unable to rename: %s", "Rename Failed"), m_what(what), m_locations(locations),
      m_names(names), m_categories(categories)
{
}
std::uint32_t CFTReqSetFileProps::Call()
{
    return m_fm.SetFileProps(m_what, m_locations, m_names, m_categories);
}

// Failing to set the focus yields a message without caption or details.
CFTReqSetFocus::CFTReqSetFocus(CFileManager& fm, const SFileLocation& location)
    : CFTReqBase(fm, -1, "Unable to set focus: %s", nullptr), m_location(location)
{
}
std::uint32_t CFTReqSetFocus::Call()
{
    return m_fm.SetFocus(m_location);
}

CFTReqPartition::CFTReqPartition(CFileManager& fm, EOperation operation, std::int32_t partition)
    : CFTReqBase(fm, partition, PartitionTemplate(operation), PartitionCaption(operation)), m_operation(operation)
{
}
std::uint32_t CFTReqPartition::Call()
{
    // The default branch formats the partition. An operation added to the enumeration without a
    // case here would therefore format it.
    switch (m_operation) {
    case GET_FOCUS:
        return m_fm.GetFocus(m_partition);
    case ERASE:
        return m_fm.Erase(m_partition);
    default:
        return m_fm.Format(m_partition);
    }
}

// The message names the call, while the caption speaks of relinking.
CFTReqSetDependency::CFTReqSetDependency(CFileManager& fm, const SFileLocation& location,
                                         const DependencyList& dependencies)
    : CFTReqBase(fm, -1, "SetDependency failed: %s", "Relink Failed"), m_location(location),
      m_dependencies(dependencies)
{
}
std::uint32_t CFTReqSetDependency::Call()
{
    return m_fm.SetDependency(m_location, m_dependencies);
}

std::int32_t CFTQueuePost::Run()
{
    // Unlock() answers true on success, the reverse of the result codes above, where 0 is success.
    // The texts are fixed because there is no code to translate.
    if (m_fm.Unlock())
        return 0;
    m_message = "Unable to start processing.";
    m_caption = "Restore Failed";
    m_details = m_fm.GetErrorText();
    return 1;
}

CFTNotifyState::CFTNotifyState(Kestor::FileManager::ICallback* notifier, std::int32_t partition, std::uint32_t kind,
                               std::uint32_t code, const wxString& text)
    : CFTBaseQueueEntry(partition), m_notifier(notifier), m_kind(kind), m_code(code), m_text(text)
{
}

// Delivers a stored message in queue order, after the entries ahead of it are done. It cannot
// fail, and without a notifier it does nothing.
std::int32_t CFTNotifyState::Run()
{
    if (m_notifier)
        m_notifier->OnPartitionMessage(m_partition, m_kind, m_code, m_text);
    return 0;
}

CUIReqBase::CUIReqBase(Kestor::UIManager::ICommand* ui, EOperation operation) : m_ui(ui), m_operation(operation) {}

// The code is ignored: the UI manager's answers are not translated, so the text depends on the
// operation alone.
wxString CUIReqBase::FailureMessage(std::uint32_t) const
{
    switch (m_operation) {
    case INFO:
        return "Unable to execute UIInfo";
    case BEGIN:
        return "Unable to execute UIBegin";
    case END:
        return "Unable to execute UIEnd";
    case TEXT:
        return "Unable to execute UIReqText";
    case PROGRESS:
        return "Unable to execute UIReqProgress";
    default:
        return "Unable to execute UIShutdown";
    }
}

std::int32_t CUIReqBase::Run()
{
    // A missing UI manager counts as a failure, unlike a missing client or notifier, which is
    // skipped silently.
    if (!m_ui) {
        m_message = "UIManager is null";
        return 1;
    }
    int answer = 0;
    switch (m_operation) {
    case INFO:
        answer = m_ui->Info();
        break;
    case BEGIN:
        answer = m_ui->Begin();
        break;
    case END:
        answer = m_ui->End();
        break;
    case TEXT:
        answer = m_ui->Text(m_text);
        break;
    case PROGRESS:
        answer = m_ui->Progress(m_value);
        break;
    case SHUTDOWN:
        answer = m_ui->Shutdown();
        break;
    }
    if (answer == 0)
        return 0;
    // Neither caption nor details are set for a UI failure.
    m_message = FailureMessage(0);
    return 1;
}

bool CUIReqBase::IsComplete() const
{
    // INFO, BEGIN and END are left out: after a successful Run() the runner waits for their
    // answer. This list and WaitsFor() must agree. An operation that is in neither would wait with
    // EWait::NONE, with no kind of answer named to resume it.
    return m_operation == TEXT || m_operation == PROGRESS || m_operation == SHUTDOWN;
}

EWait CUIReqBase::WaitsFor() const
{
    switch (m_operation) {
    case INFO:
        return EWait::UI_INFO;
    case BEGIN:
        return EWait::UI_BEGIN;
    case END:
        return EWait::UI_END;
    default:
        return EWait::NONE;
    }
}

// The switch is optional: without a client the entry succeeds and the queue goes on.
std::int32_t CInstrCtrlEnable::Run()
{
    if (m_client)
        m_client->StrokePlayedEnable(m_enable);
    return 0;
}

// As above, a null client is not an error; the result of EnableUpstream() is not examined.
std::int32_t CMIDIXEnable::Run()
{
    if (m_client)
        m_client->EnableUpstream(m_enable);
    return 0;
}

// Hands ownership to the caller. The queue must not be empty, since front() on an empty container
// is undefined; the runner tests IsEmpty() first. The pointer is moved out before pop_front(),
// which would otherwise delete the entry.
std::unique_ptr<CQueueEntry> CRequestQueue::TakeFirst()
{
    std::unique_ptr<CQueueEntry> entry = std::move(m_entries.front());
    m_entries.pop_front();
    return entry;
}

} // namespace Kestor::ProtocolManager
