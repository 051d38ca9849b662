/*
 * Drives the host side of a file-transfer protocol as a state machine: a request method checks
 * that nothing is running, sends one message and sets m_state, and the matching answer handler
 * either reports through m_callback or sends the next message of the chain. Downloads move data
 * from a host stream to the instrument and uploads bring it back; together with erases they keep
 * their progress in m_download, m_upload and m_erase until the closing report. OnPortOpened must
 * run first because it sizes the buffers, and Begin must be acknowledged before requests that name
 * a partition or file pass CheckLocation. The partition list should also be read early, since
 * listing, transfers and erases use the bank counts, flags, granules and block sizes it stores.
 */
#include "kestor/usb/ftp/file_transfer.h"

#include "kestor/filestream/stream.h"
#include "kestor/usb/device_info.h"
#include "kestor/usb/port_usb.h"
#include "protocol/bit_stream.h"
#include "protocol/port/port_base.h"

#include <wx/strconv.h>
#include <wx/time.h>

#include <algorithm>

namespace Kestor::Protocol::FileTransfer {
namespace {

// The default source for m_clock. The transfer code only subtracts two of its values, so the epoch
// and the time zone do not matter.
std::int64_t WallClockMs()
{
    return wxGetLocalTimeMillis().GetValue();
}

// Texts travel as 8-bit Latin-1 so that every byte survives a round trip.
std::string To8Bit(const wxString& text)
{
    // The buffer may hold a null pointer when the conversion yields nothing, and building a
    // std::string from null is undefined, hence the test.
    const wxCharBuffer b = text.mb_str(wxConvISO8859_1);
    return b.data() ? std::string(b.data()) : std::string();
}

wxString From8Bit(const char* text)
{
    // Latin-1 gives every byte value a character, so this direction cannot fail on odd bytes; the
    // text must end with a zero byte.
    return wxString(text, wxConvISO8859_1);
}

const wxString SUCCESS = "Success";

} // namespace

// During the first three seconds the rate keeps its earlier value, which avoids wild figures and a
// division by a tiny or zero time. After that it is the average since the start in KiB per second:
// 409600 bytes after 4000 ms give 400 / 4 = 100.
void CFileTransfer::CRateBase::UpdateRate(std::int64_t now)
{
    const std::int64_t elapsed = now - startTime;
    if (elapsed <= 3000)
        return;
    rate = (GetDone() / 1024.0) / (elapsed / 1000.0);
}

// Registration lets the port deliver its events and messages to this object. A null port is
// accepted and simply leaves the object unregistered.
CFileTransfer::CFileTransfer(Druvo::Port::CPortBase* port, IFileTransfer* callback)
    : CFileTransferBase(port, FT_PROTOCOL_VERSION), m_callback(callback), m_clock(&WallClockMs)
{
    if (m_port)
        m_port->RegisterProtocol(this);
}

// Timers and registration go first, so that neither a timer nor the port can call into an object
// that is being taken apart. The file list owns the CFile objects added to it, so they are freed
// here.
CFileTransfer::~CFileTransfer()
{
    StopTimeout();
    StopSecondTimer();
    if (m_port)
        m_port->UnregisterProtocol(this);
    m_files.DeleteAll();
}

// Codes without a case of their own, 2 among them, give "Unknown error".
const char* CFileTransfer::StatusText(int status)
{
    switch (status) {
    case 0:
        return "Success";
    case 1:
        return "Error";
    case 3:
        return "Busy";
    case 4:
        return "Partition error";
    default:
        return "Unknown error";
    }
}

// Serialises the message into the shared m_send buffer, so the buffer must have been sized by
// OnPortOpened. The returned id is what OnSent later receives; WriteNextBlock relies on it. With
// timeout set, the wait for an answer starts here, and Expect ends it.
std::int32_t CFileTransfer::SendMsg(const CFtMsg& msg, bool timeout)
{
    Druvo::CBitStreamO stream(std::span<std::uint8_t>(m_send.data(), m_send.size()));
    msg.Write(stream);
    const std::int32_t id = Send(stream);
    if (timeout)
        StartTimeout(Kestor::Port::REQUEST_TIMEOUT_MS);
    return id;
}

// Being busy is reported before a wrong partition. Any state but ST_IDLE counts as busy, ST_FAILED
// included, so a failed operation blocks new ones until CancelTimeout or a reopened port. The test
// for m_openPartition >= 0 keeps a location with partition -1 from matching the "none open" value
// -1. Callers treat a nonzero return as a refusal, so REQ_SENT has to stay 0.
int CFileTransfer::CheckLocation(const SFileLocation& l) const
{
    if (m_state != ST_IDLE)
        return REQ_BUSY;
    return l.partition == m_openPartition && m_openPartition >= 0 ? REQ_SENT : REQ_PARTITION;
}

// The format must hold a %s for the result's text followed by a %d for its number, in that order.
wxString CFileTransfer::FailText(const char* format, std::uint32_t result) const
{
    return wxString::Format(format, FileTransferResultText(result), static_cast<int>(result));
}

// Gate at the top of the answer handlers. It stops the time-out even for an answer that does not
// fit, and on false the problem is already dealt with, so the handler just returns. On true
// m_state is left alone, because handlers that accept several states still branch on it.
bool CFileTransfer::Expect(std::initializer_list<int> states, const char* name)
{
    StopTimeout();
    if (std::find(states.begin(), states.end(), m_state) != states.end())
        return true;
    OnUnexpectedMessage(name);
    return false;
}

// In ST_CANCEL_IDLE a late answer to an abandoned request is expected and is swallowed without an
// error. In other states the operation fails.
void CFileTransfer::OnUnexpectedMessage(const char* name)
{
    if (m_state == ST_CANCEL_IDLE) {
        ProcessCancel();
        return;
    }
    // The text is built before m_state changes, so that it names the state in which the message
    // arrived.
    const wxString text = wxString::Format("Unexpected message: %s (m_state == %d)", name, m_state);
    m_state = ST_FAILED;
    m_callback->OnError(text, text);
}

// ---- requests --------------------------------------------------------------

int CFileTransfer::Reset()
{
    // The pattern of the requests below: a nonzero check result is handed back and nothing is
    // sent. Otherwise the state set after sending names the answer that Expect will let through.
    if (int s = CheckIdle())
        return s;
    SendMsg(CReqReset(this));
    m_state = ST_RESET;
    return REQ_SENT;
}

int CFileTransfer::QueryContentVersion()
{
    if (int s = CheckIdle())
        return s;
    SendMsg(CQryContentVersion(this));
    m_state = ST_CONTENT_VERSION;
    return REQ_SENT;
}

// Starts a chain: OnRpyPartList stores the partitions, then OnRpyBankList asks for the banks of
// one partition after another. OnPartitionListCompleted comes once, at the end or at the first
// failure.
int CFileTransfer::QueryPartitionList()
{
    if (int s = CheckIdle())
        return s;
    SendMsg(CQryPartList(this));
    m_state = ST_PART_LIST;
    return REQ_SENT;
}

int CFileTransfer::Begin(std::int32_t partition)
{
    if (int s = CheckIdle())
        return s;
    // The unsigned cast lets one comparison refuse both ends: -1 becomes 4294967295 and 32 is too
    // large as well. The number later indexes the 32 partition records.
    if (static_cast<std::uint32_t>(partition) > 31)
        return REQ_PARTITION;
    CReqBegin m(this);
    m.partition = partition;
    SendMsg(m);
    m_state = ST_BEGIN;
    return REQ_SENT;
}

// The partition is only checked against the open one and is not put into the message. It stays
// open on this side until OnAckEnd clears it.
int CFileTransfer::End(std::int32_t partition)
{
    if (int s = CheckLocation(SFileLocation(partition)))
        return s;
    SendMsg(CReqEnd(this));
    m_state = ST_END;
    return REQ_SENT;
}

int CFileTransfer::QueryPartitionState(std::int32_t partition)
{
    if (int s = CheckLocation(SFileLocation(partition)))
        return s;
    CQryPartState m(this);
    m.partition = partition;
    SendMsg(m);
    m_state = ST_PART_STATE;
    return REQ_SENT;
}

// Sends the same message as QueryPartitionState. Only the state differs, and it makes
// OnRpyPartState go on to list the files instead of reporting at once.
int CFileTransfer::QueryPartitionStateAndFiles(std::int32_t partition)
{
    if (int s = CheckLocation(SFileLocation(partition)))
        return s;
    CQryPartState m(this);
    m.partition = partition;
    SendMsg(m);
    m_state = ST_PART_STATE_FILES;
    return REQ_SENT;
}

// Fills the bank and location of a message. The partition of the location is not sent, since such
// messages refer to the open partition; that is why CheckLocation has to come first.
template <class TMsg> static TMsg AtLocation(CFileTransfer* self, const SFileLocation& l)
{
    TMsg m(self);
    m.bank = l.bank;
    m.location = l.location;
    return m;
}

// When the open partition has the dependency flag, OnRpyFileInfo follows up with a dependency
// query before the caller gets its single report.
int CFileTransfer::QueryFileInfo(const SFileLocation& l)
{
    if (int s = CheckLocation(l))
        return s;
    SendMsg(AtLocation<CQryFileInfo>(this, l));
    m_state = ST_FILE_INFO;
    return REQ_SENT;
}

int CFileTransfer::GetDependency(const SFileLocation& l)
{
    if (int s = CheckLocation(l))
        return s;
    SendMsg(AtLocation<CQryFileGetDependency>(this, l));
    m_state = ST_GET_DEPENDENCY;
    return REQ_SENT;
}

int CFileTransfer::SetDependency(const SFileLocation& l, const std::vector<SDepSpec>& specs)
{
    if (int s = CheckLocation(l))
        return s;
    auto m = std::make_unique<CReqFileSetDependency>(this);
    m->bank = l.bank;
    m->location = l.location;
    // The message has room for FT_MAX_DEPS entries. A longer list is cut to its first FT_MAX_DEPS
    // entries, which also keeps the loop inside the array.
    m->count = static_cast<std::uint32_t>(std::min<std::size_t>(specs.size(), FT_MAX_DEPS));
    for (std::uint32_t i = 0; i < m->count; ++i)
        m->specs[i] = specs[i];
    SendMsg(*m);
    m_state = ST_SET_DEPENDENCY;
    return REQ_SENT;
}

int CFileTransfer::DeleteFile(const SFileLocation& l)
{
    if (int s = CheckLocation(l))
        return s;
    // Announced after the check, so a refused request never produces a start without a completion.
    m_callback->OnDeleteStarted();
    SendMsg(AtLocation<CReqFileDelete>(this, l));
    m_state = ST_DELETE;
    return REQ_SENT;
}

// Builds the two-place messages of copy, move and swap. As in AtLocation no partition is sent:
// both places are taken in the open partition, and callers check only the first.
template <class TMsg> static TMsg Pair(CFileTransfer* self, const SFileLocation& a, const SFileLocation& b)
{
    TMsg m(self);
    m.sourceBank = a.bank;
    m.sourceLocation = a.location;
    m.targetBank = b.bank;
    m.targetLocation = b.location;
    return m;
}

int CFileTransfer::CopyFile(const SFileLocation& a, const SFileLocation& b)
{
    if (int s = CheckLocation(a))
        return s;
    SendMsg(Pair<CReqFileCopy>(this, a, b));
    m_state = ST_COPY;
    return REQ_SENT;
}

int CFileTransfer::MoveFile(const SFileLocation& a, const SFileLocation& b)
{
    if (int s = CheckLocation(a))
        return s;
    SendMsg(Pair<CReqFileMove>(this, a, b));
    m_state = ST_MOVE;
    return REQ_SENT;
}

int CFileTransfer::SwapFiles(const SFileLocation& a, const SFileLocation& b)
{
    if (int s = CheckLocation(a))
        return s;
    SendMsg(Pair<CReqFileSwap>(this, a, b));
    m_state = ST_SWAP;
    return REQ_SENT;
}

int CFileTransfer::RenameFile(const SFileLocation& l, const wxString& name)
{
    if (int s = CheckLocation(l))
        return s;
    CReqFileRename m(this);
    m.bank = l.bank;
    m.location = l.location;
    m.name.Set(To8Bit(name).c_str());
    SendMsg(m);
    m_state = ST_RENAME;
    return REQ_SENT;
}

int CFileTransfer::ConvertFile(const SFileLocation& l)
{
    if (int s = CheckLocation(l))
        return s;
    m_callback->OnConvertStarted();
    SendMsg(AtLocation<CReqFileConvert>(this, l));
    m_state = ST_CONVERT;
    return REQ_SENT;
}

int CFileTransfer::SetCategory(const SFileLocation& l, std::int32_t category)
{
    if (int s = CheckLocation(l))
        return s;
    auto m = AtLocation<CReqFileSetCategory>(this, l);
    m.category = category;
    SendMsg(m);
    m_state = ST_SET_CATEGORY;
    return REQ_SENT;
}

int CFileTransfer::SetFocus(const SFileLocation& l)
{
    if (int s = CheckLocation(l))
        return s;
    SendMsg(AtLocation<CReqFileSetFocus>(this, l));
    m_state = ST_SET_FOCUS;
    return REQ_SENT;
}

// The query itself carries no partition; the parameter serves only to check that the caller means
// the open one.
int CFileTransfer::GetFocus(std::int32_t partition)
{
    if (int s = CheckLocation(SFileLocation(partition)))
        return s;
    SendMsg(CQryFileGetFocus(this));
    m_state = ST_GET_FOCUS;
    return REQ_SENT;
}

// Needs no open partition, only an idle state, and sends the partition number as given.
int CFileTransfer::InvalidateEnable(std::int32_t partition, bool enable)
{
    if (int s = CheckIdle())
        return s;
    CReqInvalidateEnable m(this);
    m.partition = partition;
    m.enable = enable ? 1 : 0;
    SendMsg(m);
    m_state = ST_INVALIDATE_ENABLE;
    return REQ_SENT;
}

// Stops both timers and returns to idle from any state except closed. This is also the way out of
// ST_FAILED without reopening the port. A closed port stays closed, because its buffers are empty.
void CFileTransfer::CancelTimeout()
{
    StopTimeout();
    StopSecondTimer();
    if (m_state != ST_CLOSED)
        m_state = ST_IDLE;
}

// ---- port and timers -------------------------------------------------------

void CFileTransfer::OnPortOpened()
{
    StopTimeout();
    StopSecondTimer();
    // A frame larger than any payload can use is clamped: the buffers never
    // grow past the largest block and its fields.
    const std::uint32_t overhead = PAYLOAD_RESERVE + m_port->GetTrailerSize() + m_port->GetHeaderSize();
    // The payload is what remains of the frame after the overhead. With an overhead of 100, a
    // 600-byte frame leaves 500 bytes; an 80-byte frame leaves 0 instead of wrapping round to a
    // huge unsigned number. Download and Upload then refuse with REQ_ERROR, as their block size is
    // 0.
    m_frameSize = std::min(m_port->GetMaxFrameSize(), MAX_PAYLOAD + overhead);
    m_maxPayload = m_frameSize > overhead ? m_frameSize - overhead : 0;
    m_blockSize = m_maxPayload;
    // At least 4096 bytes are kept for messages even when the frame is small. m_data holds the
    // file bytes of one block before they are serialised into m_send.
    m_send.assign(std::max<std::uint32_t>(m_frameSize, 4096), 0);
    m_data.assign(m_maxPayload, 0);
    // The open device's product name decides a partition flag of old versions.
    if (auto* usb = dynamic_cast<Kestor::Port::CPortUSB*>(m_port); usb && usb->IsOpen())
        m_productName = wxString::FromUTF8(usb->GetDeviceInfo().GetProductName());
    // What a previous connection left behind goes before the callback runs, so the receiver finds
    // an idle object with an empty file list and may send requests straight away.
    DropRecords();
    m_state = ST_IDLE;
    m_pendingFile.reset();
    m_files.DeleteAll();
    m_callback->OnTransferReset();
}

void CFileTransfer::OnPortClosed()
{
    // Set first, so that a time-out or poll tick still on its way finds the closed state and does
    // nothing.
    m_state = ST_CLOSED;
    StopTimeout();
    StopSecondTimer();
    m_pendingFile.reset();
    m_files.DeleteAll();
    // The interrupted operation's records are dropped, so that no later
    // cancel closes or deletes anything of it on the instrument.
    DropRecords();
    // With empty buffers nothing can be serialised until OnPortOpened sizes them again. The open
    // partition is forgotten too, so a new connection needs a new Begin.
    m_send.clear();
    m_data.clear();
    m_openPartition = -1;
    m_callback->OnDisconnected();
}

// Discards the records silently, without the completion reports that EndDownload, EndUpload and
// EndErase give. Setting m_pendingWrite to -1 makes a late OnSent for an old block miss.
void CFileTransfer::DropRecords()
{
    m_download.reset();
    m_upload.reset();
    m_erase.reset();
    m_pendingWrite = -1;
}

// Only passes the error on. The state does not change, so a running operation still ends through
// its answer, its time-out or the closing of the port.
void CFileTransfer::OnPortError(const Druvo::Port::SPortResult& result)
{
    if (m_state > ST_CLOSED) {
        const wxString text = GetErrorText(result);
        m_callback->OnError(text, text);
    }
}

void CFileTransfer::OnTimeout()
{
    if (m_state == ST_CLOSED)
        return;
    const wxString text = "Timeout: No reply from synth";
    // Noted before OnError runs, because that callback may act on this object. The matching End
    // function checks its record again, so an operation already finished is not reported twice.
    const bool downloading = m_download != nullptr;
    const bool uploading = m_upload != nullptr;
    const bool erasing = m_erase != nullptr;
    m_state = ST_FAILED;
    StopSecondTimer();
    m_callback->OnError(text, text);
    // A transfer that the time-out ends is reported as failed, never left
    // looking like it runs.
    if (downloading)
        EndDownload(1, text);
    else if (uploading)
        EndUpload(1, text);
    else if (erasing)
        EndErase(1, text);
}

// One poll of a running erase. In other states the tick is ignored, so one that arrives after a
// cancel or failure sends nothing.
void CFileTransfer::OnTimer()
{
    if (m_state == ST_ERASE_POLL || m_state == ST_FORMAT_POLL)
        SendMsg(CQryEraseStatus(this));
}

// The three invalidation messages arrive unasked, possibly in the middle of a transfer. They
// bypass Expect on purpose: it would stop the time-out of the running request and fail the
// operation.
void CFileTransfer::OnInvalidateFile(const CInvalidateFile& m)
{
    m_callback->OnFileInvalidated(m.partition, m.bank, m.location);
}
void CFileTransfer::OnInvalidateBank(const CInvalidateBank& m)
{
    m_callback->OnBankInvalidated(m.partition, m.bank);
}
void CFileTransfer::OnInvalidatePart(const CInvalidatePart& m)
{
    m_callback->OnPartitionInvalidated(m.partition);
}

// ---- single answers --------------------------------------------------------

void CFileTransfer::OnAckReset(const CAckReset& m)
{
    if (!Expect({ST_RESET}, "CAckReset"))
        return;
    m_state = m.result == 0 ? ST_IDLE : ST_FAILED;
    m_callback->OnResetSent(m.result == 0 ? 0 : 1, SUCCESS);
}

void CFileTransfer::OnRpyContentVersion(const CRpyContentVersion& m)
{
    if (!Expect({ST_CONTENT_VERSION}, "CRpyContentVersion"))
        return;
    m_state = ST_IDLE;
    m_callback->OnContentVersion(m.contentVersion);
}

void CFileTransfer::OnAckBegin(const CAckBegin& m)
{
    if (!Expect({ST_BEGIN}, "CAckBegin"))
        return;
    // A partition number outside the records is refused like a failure.
    const bool ok = m.result == 0 && static_cast<std::uint32_t>(m.partition) < 32;
    m_state = ok ? ST_IDLE : ST_FAILED;
    // The number named in the answer, not the one requested, becomes the open partition that
    // CheckLocation compares with.
    m_openPartition = ok ? m.partition : -1;
    m_callback->OnBeginSent(ok ? 0 : 1, m.partition, SUCCESS);
}

void CFileTransfer::OnAckEnd(const CAckEnd& m)
{
    if (!Expect({ST_END}, "CAckEnd"))
        return;
    m_state = m.result == 0 ? ST_IDLE : ST_FAILED;
    // The callback still needs the partition number, so it is cleared only afterwards. It is
    // cleared after a failed end as well.
    m_callback->OnEndSent(m.result == 0 ? 0 : 1, m_openPartition, SUCCESS);
    m_openPartition = -1;
}

void CFileTransfer::OnRpyPartState(const CRpyPartState& m)
{
    if (!Expect({ST_PART_STATE, ST_PART_STATE_FILES}, "CRpyPartState"))
        return;
    // Falls back to record 0 when no partition is open, which keeps the index valid.
    SPartitionInfo& record = m_partitions[m_openPartition >= 0 ? m_openPartition : 0];
    // Read before m_state is overwritten below, since the state is the only mark of which of the
    // two requests is being answered.
    const bool withFiles = m_state == ST_PART_STATE_FILES;
    if (m.result != 0) {
        m_state = ST_FAILED;
        const wxString text = FailText("CRpyPartState failed: %s (%d)", m.result);
        if (withFiles)
            m_callback->OnPartitionStateAndFileList(1, m_files, record, text);
        else
            m_callback->OnPartitionState(1, record, text);
        return;
    }
    record.usage.fileCount = m.usage[0];
    record.usage.freeBlocks = m.usage[1];
    record.usage.usedBlocks = m.usage[2];
    record.usage.deletedBlocks = m.usage[3];
    record.usage.otherBlocks = m.usage[4];
    if (!withFiles) {
        m_state = ST_IDLE;
        m_callback->OnPartitionState(0, record, SUCCESS);
        return;
    }
    // A listing starts from an empty list, otherwise files of an earlier listing would remain in
    // it. Location -1 asks from before the first file of bank 0.
    m_pendingFile.reset();
    m_files.DeleteAll();
    m_iterFrom = SFileLocation(m_openPartition, 0, -1);
    Iterate(0, -1);
}

// Common end of the one-step requests. The state is settled before the report runs, so a callback
// may send the next request at once; in the other order CheckLocation would answer busy. Results
// are reduced to 0 or 1, and the instrument's own code survives only in the text.
template <class TMsg>
static void SimpleAnswer(CFileTransfer* self, int& state, const TMsg& m, const char* format,
                         const std::function<void(int, const wxString&)>& report)
{
    (void)self;
    const bool ok = m.result == 0;
    state = ok ? CFileTransfer::ST_IDLE : CFileTransfer::ST_FAILED;
    report(ok ? 0 : 1,
           ok ? SUCCESS
              : wxString::Format(format, FileTransferResultText(m.result), static_cast<int>(m.result)));
}

void CFileTransfer::OnAckFileCopy(const CAckFileCopy& m)
{
    if (!Expect({ST_COPY}, "CAckFileCopy"))
        return;
    // The target is taken from the answer, so the receiver learns the place the instrument names
    // even if it differs from the one requested.
    SimpleAnswer(this, m_state, m, "CReqFileCopy failed: %s (%d)", [&](int r, const wxString& t) {
        m_callback->OnCopyCompleted(r, At(m.targetBank, m.targetLocation), t);
    });
}

void CFileTransfer::OnAckFileMove(const CAckFileMove& m)
{
    if (!Expect({ST_MOVE}, "CAckFileMove"))
        return;
    SimpleAnswer(this, m_state, m, "CReqFileMove failed: %s (%d)", [&](int r, const wxString& t) {
        m_callback->OnMoveCompleted(r, At(m.targetBank, m.targetLocation), t);
    });
}

void CFileTransfer::OnAckFileSwap(const CAckFileSwap& m)
{
    if (!Expect({ST_SWAP}, "CAckFileSwap"))
        return;
    SimpleAnswer(this, m_state, m, "CReqFileSwap failed: %s (%d)",
                 [&](int r, const wxString& t) { m_callback->OnSwapCompleted(r, t); });
}

void CFileTransfer::OnAckFileRename(const CAckFileRename& m)
{
    if (!Expect({ST_RENAME}, "CAckFileRename"))
        return;
    SimpleAnswer(this, m_state, m, "CReqFileRename failed: %s (%d)", [&](int r, const wxString& t) {
        m_callback->OnRenameCompleted(r, At(m.bank, m.location), t);
    });
}

void CFileTransfer::OnAckFileConvert(const CAckFileConvert& m)
{
    if (!Expect({ST_CONVERT}, "CAckFileConvert"))
        return;
    SimpleAnswer(this, m_state, m, "CReqFileConvert failed: %s (%d)", [&](int r, const wxString& t) {
        m_callback->OnConvertCompleted(r, At(m.bank, m.location), t);
    });
}

void CFileTransfer::OnAckFileSetCategory(const CAckFileSetCategory& m)
{
    if (!Expect({ST_SET_CATEGORY}, "CAckFileSetCategory"))
        return;
    SimpleAnswer(this, m_state, m, "CReqFileSetCategory failed: %s (%d)",
                 [&](int r, const wxString& t) { m_callback->OnSetCategoryCompleted(r, t); });
}

void CFileTransfer::OnAckFileSetFocus(const CAckFileSetFocus& m)
{
    if (!Expect({ST_SET_FOCUS}, "CAckFileSetFocus"))
        return;
    SimpleAnswer(this, m_state, m, "CReqFileSetFocus failed: %s (%d)",
                 [&](int r, const wxString& t) { m_callback->OnSetFocusCompleted(r, t); });
}

void CFileTransfer::OnRpyFileGetFocus(const CRpyFileGetFocus& m)
{
    if (!Expect({ST_GET_FOCUS}, "CRpyFileGetFocus"))
        return;
    SimpleAnswer(this, m_state, m, "CQryFileGetFocus failed: %s (%d)", [&](int r, const wxString& t) {
        m_callback->OnGetFocusCompleted(r, At(m.bank, m.location), t);
    });
}

void CFileTransfer::OnAckFileSetDependency(const CAckFileSetDependency& m)
{
    if (!Expect({ST_SET_DEPENDENCY}, "CAckFileSetDependency"))
        return;
    SimpleAnswer(this, m_state, m, "CReqFileSetDependency failed: %s (%d)", [&](int r, const wxString& t) {
        m_callback->OnSetDependency(r, At(m.bank, m.location), t);
    });
}

void CFileTransfer::OnAckInvalidateEnable(const CAckInvalidateEnable& m)
{
    if (!Expect({ST_INVALIDATE_ENABLE}, "CAckInvalidateEnable"))
        return;
    // Unlike the other answers, a failure here returns to idle and does not block later requests;
    // the callback gets 1 for a nonzero result.
    m_state = ST_IDLE;
    m_callback->OnInvalidateEnable(m.result != 0, m.partition);
}

// ---- partition list ----------------------------------------------------------

void CFileTransfer::OnRpyPartList(const CRpyPartList& m)
{
    if (!Expect({ST_PART_LIST}, "CRpyPartList"))
        return;
    if (m.result != 0) {
        // A count of 0 also makes OnRpyBankList reject any partition number, so records from an
        // earlier list cannot be addressed.
        m_partitionCount = 0;
        m_state = ST_FAILED;
        m_callback->OnPartitionListCompleted(1, m_partitions.data(), 0,
                                             FailText("CRpyPartList failed: %s (%d)", m.result));
        return;
    }
    // The records hold 32 partitions; more announced are not listed.
    m_partitionCount = m.GetHeld();
    const std::uint32_t version = GetVersion();
    const wxString product = GetDeviceProductName();
    for (std::uint32_t i = 0; i < m_partitionCount; ++i) {
        const SPartEntry& e = m.entries[i];
        SPartitionInfo& r = m_partitions[i];
        r.index = i;
        r.blockSize = e.words[0];
        r.blockPadding = e.words[1];
        r.granule = e.words[2];
        r.longestName = e.words[3];
        r.name = From8Bit(e.name.Get());
        // The first eight flags keep their places. Slot 8 of the record has no source in the
        // message, so message flags from 8 on go to named slots instead of the same index.
        for (int f = 0; f < 8; ++f)
            r.flags[f] = e.flags[f] ? 1 : 0;
        r.flags[8] = 0;
        r.flags[SPartitionInfo::FLAG_9] = e.flags[8] ? 1 : 0;
        r.flags[SPartitionInfo::FLAG_10] = e.flags[9] ? 1 : 0;
        // Versions below 5 get this flag derived instead: it is set when message flag 9 is clear,
        // or for one particular product's "Program" partition.
        if (version >= 5)
            r.flags[SPartitionInfo::FLAG_11] = e.flags[10] ? 1 : 0;
        else
            r.flags[SPartitionInfo::FLAG_11] =
                (!e.flags[9] || (product == "Vesk Sello" && r.name == "Program")) ? 1 : 0;
        // The version test binds with the flag before the ?: applies, so older versions always
        // read 0. With version 9, for example, a set flags[12] still leaves FLAG_CRC at 0.
        r.flags[SPartitionInfo::FLAG_DEPENDENCIES] = version >= 6 && e.flags[11] ? 1 : 0;
        r.flags[SPartitionInfo::FLAG_CRC] = version >= 10 && e.flags[12] ? 1 : 0;
    }
    m_state = ST_IDLE;
    // Without partitions there is no bank list to ask for and no answer that would end the chain,
    // so it is reported here.
    if (m_partitionCount == 0) {
        m_callback->OnPartitionListCompleted(0, m_partitions.data(), 0, SUCCESS);
        return;
    }
    AskBankList(0);
}

void CFileTransfer::AskBankList(std::int32_t partition)
{
    CQryBankList q(this);
    q.partition = partition;
    SendMsg(q);
    m_state = ST_BANK_LIST;
}

void CFileTransfer::OnRpyBankList(const CRpyBankList& m)
{
    if (!Expect({ST_BANK_LIST}, "CRpyBankList"))
        return;
    // The partition named by the instrument must be one of the list.
    const bool known = static_cast<std::uint32_t>(m.partition) < m_partitionCount;
    // The number indexes m_partitions, and a negative one turns into a large unsigned value and
    // fails the test too. If the result was 0 but the partition is unknown, the text shows
    // FT_PARTITION_ERROR instead of a misleading 0.
    if (m.result != 0 || !known) {
        m_state = ST_FAILED;
        m_callback->OnPartitionListCompleted(
            1, m_partitions.data(), m_partitionCount,
            wxString::Format("CRpyBankList failed: %d",
                             static_cast<int>(m.result != 0 ? m.result : FT_PARTITION_ERROR)));
        return;
    }
    SPartitionInfo& r = m_partitions[m.partition];
    r.bankCount = m.GetHeld();
    for (std::uint32_t b = 0; b < r.bankCount; ++b) {
        r.banks[b].SetSize(static_cast<std::int32_t>(m.entries[b].size));
        r.banks[b].SetNameAndSafeName(From8Bit(m.entries[b].name.Get()));
    }
    // Each answer asks for the next partition. With three partitions the queries are 0, 1 and 2;
    // after the answer for 2, 3 < 3 is false and the list is reported.
    if (static_cast<std::uint32_t>(m.partition) + 1 < m_partitionCount) {
        AskBankList(m.partition + 1);
        return;
    }
    m_state = ST_IDLE;
    m_callback->OnPartitionListCompleted(0, m_partitions.data(), m_partitionCount, SUCCESS);
}

// The name noted when a USB port was opened, not a fresh query to the device.
wxString CFileTransfer::GetDeviceProductName() const
{
    return m_productName;
}

// ---- file list and file information ---------------------------------------

void CFileTransfer::Iterate(std::int32_t bank, std::int32_t location)
{
    CQryFileIterate q(this);
    q.bank = bank;
    q.location = location;
    // Remembers the place asked from. OnRpyFileIterate compares the answer with it, and the
    // listing resumes from it after the information of a file has come in.
    m_iterFrom = SFileLocation(m_openPartition, bank, location);
    SendMsg(q);
    m_state = ST_ITERATE;
}

// Ends a listing in either outcome. After a failure the callback still receives the files gathered
// so far.
void CFileTransfer::FinishFileList(int result, const wxString& text)
{
    m_state = result == 0 ? ST_IDLE : ST_FAILED;
    m_callback->OnPartitionStateAndFileList(result, m_files,
                                            m_partitions[m_openPartition >= 0 ? m_openPartition : 0], text);
}

void CFileTransfer::OnRpyFileIterate(const CRpyFileIterate& m)
{
    if (!Expect({ST_ITERATE}, "CRpyFileIterate"))
        return;
    const SPartitionInfo& r = m_partitions[m_openPartition >= 0 ? m_openPartition : 0];
    if (m.result == 0) {
        // The answer must lie after the place asked from, in the bank asked
        // for; anything else would list the same files again and again.
        const bool advances = m.bank == m_iterFrom.bank &&
                              (m_iterFrom.location < 0 ? m.location >= 0 : m.location > m_iterFrom.location);
        // Asked from location 4 of bank 1, location 5 of bank 1 is accepted, while location 4 or
        // any place in bank 2 ends the listing as failed. Asked from -1, location 0 is already
        // good.
        if (!advances) {
            FinishFileList(1,
                           wxString::Format("CRpyFileIterate failed: the listing does not advance (bank %d, "
                                            "location %d)",
                                            m.bank, m.location));
            return;
        }
        // The position moves on before the file's information is asked for, so the next Iterate
        // continues after this file.
        m_iterFrom = SFileLocation(m_openPartition, m.bank, m.location);
        SendMsg(AtLocation<CQryFileInfo>(this, At(m.bank, m.location)));
        m_state = ST_LIST_INFO;
        return;
    }
    // "Not found" means that the bank has no further file, not an error. The listing goes on
    // before the first file of the next bank, and after the last one it ends well: with two banks,
    // the end of bank 1 gives next = 2 and finishes. The bank count comes from OnRpyBankList.
    if (m.result == FT_NOT_FOUND) {
        const std::int32_t next = m_iterFrom.bank + 1;
        if (next >= 0 && static_cast<std::uint32_t>(next) < r.bankCount) {
            Iterate(next, -1);
            return;
        }
        FinishFileList(0, SUCCESS);
        return;
    }
    FinishFileList(1, FailText("CRpyFileIterate failed: %s (%d)", m.result));
}

// Turns an information answer into m_pendingFile and sets m_fileInfoResult. A failed answer still
// gives a file, a placeholder at the same place, so that a listing can show it and go on.
void CFileTransfer::BuildPendingFile(const CRpyFileInfo& m, bool listing)
{
    const SPartitionInfo& r = m_partitions[m_openPartition >= 0 ? m_openPartition : 0];
    if (m.result == 0) {
        // Without the partition's CRC flag the field in the message is not used, and the file is
        // marked as having no CRC.
        const std::uint32_t crc = r.flags[SPartitionInfo::FLAG_CRC] ? m.crc : CMetaData::NO_CRC;
        // The date arrives in seconds and is kept in milliseconds. It is widened before the
        // multiplication, because a present-day value times 1000 does not fit 32 bits.
        m_pendingFile = std::make_unique<CFile>(At(m.bank, m.location), From8Bit(m.name.Get()), crc, m.size,
                                                m.typeTag, static_cast<std::int64_t>(m.date) * 1000,
                                                m.version, m.category, m.span, m.status);
        m_pendingFile->SetStatusWord(GetVersion() >= 4);
        m_fileInfoResult = 0;
        return;
    }
    (void)listing;
    m_pendingFile = std::make_unique<CFile>(At(m.bank, m.location));
    m_pendingFile->meta.SetName("(Unknown name)");
    m_pendingFile->SetStatus(2);
    // Result 5 marks a file that was not found, and OnRpyFileInfo then skips the dependency query.
    // Other failures reach this point only while listing and give 0, so the listing treats them
    // like a normal entry.
    m_fileInfoResult = m.result == FT_NOT_FOUND ? 5 : 0;
}

// Serves three requests, told apart by m_state: the first step of an upload, one entry of a
// listing, and a plain query for one file.
void CFileTransfer::OnRpyFileInfo(const CRpyFileInfo& m)
{
    if (!Expect({ST_LIST_INFO, ST_FILE_INFO, ST_UPLOAD_INFO}, "CRpyFileInfo"))
        return;
    const SPartitionInfo& r = m_partitions[m_openPartition >= 0 ? m_openPartition : 0];
    const bool deps = r.flags[SPartitionInfo::FLAG_DEPENDENCIES] != 0;
    if (m_state == ST_UPLOAD_INFO) {
        if (m.result != 0) {
            m_state = ST_FAILED;
            EndUpload(1, FailText("CRpyFileInfo failed: %s (%d)", m.result));
            return;
        }
        // This is the caller's own object, which Upload stored as a pointer. It must live until
        // the upload ends, and it already holds the description before OnUploadStarted runs.
        CFile& t = *m_upload->target;
        t.SetFileLocation(At(m.bank, m.location));
        t.meta.SetName(From8Bit(m.name.Get()));
        t.meta.SetCRC(r.flags[SPartitionInfo::FLAG_CRC] ? m.crc : CMetaData::NO_CRC);
        t.meta.SetDateTime(static_cast<std::int64_t>(m.date) * 1000);
        t.meta.SetVersion(m.version);
        t.meta.SetCategory(m.category);
        t.meta.SetTypeTag(Kestor::FileStream::CTag::FromInt(m.typeTag));
        t.meta.SetSize(m.size);
        t.SetStatus(m.status);
        t.SetStatusWord(GetVersion() >= 4);
        m_callback->OnUploadStarted();
        // The size reported by the instrument decides how many blocks are read.
        m_upload->size = m.size;
        m_upload->done = 0;
        SendMsg(AtLocation<CReqFileOpen>(this, At(m.bank, m.location)));
        m_state = ST_UPLOAD_OPEN;
        return;
    }
    if (m_state == ST_LIST_INFO) {
        BuildPendingFile(m, true);
        const SFileLocation here = At(m.bank, m.location);
        // Ownership passes to the list on a successful Add. If Add reports false the object has no
        // owner and is deleted here, and the listing carries on.
        CFile* file = m_pendingFile.release();
        if (!m_files.Add(file).second)
            delete file;
        if (deps && m_fileInfoResult != 5) {
            SendMsg(AtLocation<CQryFileGetDependency>(this, here));
            m_state = ST_LIST_DEPENDENCY;
        } else {
            Iterate(m_iterFrom.bank, m_iterFrom.location);
        }
        return;
    }
    // One file's information.
    if (m.result != 0 && m.result != FT_NOT_FOUND) {
        m_state = ST_FAILED;
        // Other failures hand over an empty file. "Not found" takes the path below and is reported
        // with the placeholder and result 5.
        CFile empty;
        m_callback->OnFileInfoCompleted(1, empty, FailText("CRpyFileInfo failed: %s (%d)", m.result));
        return;
    }
    BuildPendingFile(m, false);
    if (deps && m_fileInfoResult != 5) {
        SendMsg(AtLocation<CQryFileGetDependency>(this, At(m.bank, m.location)));
        m_state = ST_INFO_DEPENDENCY;
        return;
    }
    m_state = ST_IDLE;
    ReportPendingFile();
}

// The file is moved out first, so a callback that starts another query does not disturb
// m_pendingFile. The object is destroyed on return, so a receiver that wants to keep it must copy
// it. m_pendingFile must not be null here.
void CFileTransfer::ReportPendingFile()
{
    std::unique_ptr<CFile> file = std::move(m_pendingFile);
    m_callback->OnFileInfoCompleted(m_fileInfoResult, *file, SUCCESS);
}

std::vector<SDepSpec> CFileTransfer::SpecsOf(const CRpyFileGetDependency& m) const
{
    return std::vector<SDepSpec>(m.specs.begin(), m.specs.begin() + m.GetSpecCount());
}

void CFileTransfer::OnRpyFileGetDependency(const CRpyFileGetDependency& m)
{
    if (!Expect({ST_GET_DEPENDENCY, ST_LIST_DEPENDENCY, ST_INFO_DEPENDENCY}, "CRpyFileGetDependency"))
        return;
    const SFileLocation here = At(m.bank, m.location);
    const bool ok = m.result == 0;
    // A failed dependency query marks only this file; the listing goes on from the remembered
    // position.
    if (m_state == ST_LIST_DEPENDENCY) {
        if (CFile* f = m_files.Find(here)) {
            if (ok) {
                f->SetDependencies(SpecsOf(m));
                f->SetDependencyStatus(CFile::DEPS_VALID);
            } else {
                f->SetDependencyStatus(CFile::DEPS_FAILED);
            }
        }
        Iterate(m_iterFrom.bank, m_iterFrom.location);
        return;
    }
    if (m_state == ST_INFO_DEPENDENCY) {
        // A failure is not reported as such here: the file information itself was good, so the
        // file goes out without valid dependencies.
        if (ok && m_pendingFile) {
            m_pendingFile->SetDependencies(SpecsOf(m));
            m_pendingFile->SetDependencyStatus(CFile::DEPS_VALID);
        }
        m_state = ST_IDLE;
        ReportPendingFile();
        return;
    }
    // A plain query: a failure is reported too, so that nobody waits for it.
    if (!ok) {
        if (CFile* f = m_files.Find(here))
            f->SetDependencyStatus(CFile::DEPS_FAILED);
        m_state = ST_FAILED;
        m_callback->OnGetDependency(1, here, {}, FailText("CQryFileGetDependency failed: %s (%d)", m.result));
        return;
    }
    m_state = ST_IDLE;
    m_callback->OnGetDependency(0, here, SpecsOf(m), SUCCESS);
}

// ---- delete -----------------------------------------------------------------

void CFileTransfer::OnAckFileDelete(const CAckFileDelete& m)
{
    if (!Expect({ST_DELETE, ST_DOWNLOAD_CANCEL_DELETE, ST_DOWNLOAD_FAIL_DELETE}, "CAckFileDelete"))
        return;
    if (m_state == ST_DELETE) {
        SimpleAnswer(this, m_state, m, "CReqFileDelete failed: %s (%d)",
                     [&](int r, const wxString& t) { m_callback->OnDeleteCompleted(r, t); });
        return;
    }
    // This delete only clears up after a failed download. Its own result is ignored, and the
    // report gives the reason stored before the clean-up began.
    if (m_state == ST_DOWNLOAD_FAIL_DELETE) {
        m_state = ST_FAILED;
        EndDownload(1, m_failureText);
        return;
    }
    // "Not found" counts as success, because the partial file is gone either way. Result 2 tells
    // the receiver that the download was cancelled, not completed or failed.
    if (m.result == 0 || m.result == FT_NOT_FOUND) {
        m_state = ST_IDLE;
        EndDownload(2, "Download cancelled");
    } else {
        m_state = ST_FAILED;
        EndDownload(1, FailText("CancelDownload: CReqFileDelete failed: %s (%d)", m.result));
    }
}

// ---- download ---------------------------------------------------------------

void CFileTransfer::FixBlockSize()
{
    const std::uint32_t granule = m_openPartition >= 0 ? m_partitions[m_openPartition].granule : 0;
    // A granule of 0 moves blocks of any size.
    m_blockSize = granule ? m_maxPayload / granule * granule : m_maxPayload;
}

int CFileTransfer::Download(CFile& file, Kestor::Stream::IInput& source)
{
    const SFileLocation l(file.GetPartition(), file.meta.GetBank(), file.meta.GetLocation());
    if (int s = CheckLocation(l))
        return s;
    FixBlockSize();
    if (m_blockSize == 0)
        return REQ_ERROR;
    m_pendingWrite = -1;
    m_callback->OnDownloadStarted();
    m_download = std::make_unique<CDownload>();
    m_download->location = l;
    // The source must deliver exactly as many bytes as the file's size says; a short read makes
    // WriteNextBlock abandon the download. Only a pointer to the source is kept, so it must live
    // until OnDownloadCompleted.
    m_download->size = file.meta.GetSize();
    m_download->source = &source;
    CReqFileCreate m(this);
    m.bank = l.bank;
    m.location = l.location;
    m.size = file.meta.GetSize();
    m.typeTag = file.meta.GetTypeTag().ToInt();
    const std::int64_t ms = file.meta.GetDateTime();
    // Milliseconds become whole seconds in a signed 32-bit field: 5999 gives 5. Negative times and
    // those from 2147483647 seconds on are sent as -1 instead of overflowing.
    m.date = (ms < 0 || ms / 1000 >= 2147483647) ? -1 : static_cast<std::int32_t>(ms / 1000);
    m.category = file.meta.GetCategory();
    m.name.Set(To8Bit(file.meta.GetName()).c_str());
    SendMsg(m);
    m_state = ST_DOWNLOAD_CREATE;
    return REQ_SENT;
}

void CFileTransfer::OnAckFileCreate(const CAckFileCreate& m)
{
    if (!Expect({ST_DOWNLOAD_CREATE}, "CAckFileCreate"))
        return;
    if (m.result != 0) {
        m_state = ST_FAILED;
        EndDownload(1, FailText("CReqCreateFile failed: %s (%d)", m.result));
        return;
    }
    const SFileLocation placed = At(m.bank, m.location);
    // The instrument may place the file elsewhere than asked. From here on the writes, the close
    // and a possible delete must use the place it named.
    if (!(placed == m_download->location))
        m_callback->OnDownloadLocationChanged(m_download->location, placed);
    m_download->location = placed;
    m_download->done = 0;
    m_download->startTime = m_clock();
    // An empty file goes straight to the close. No write would ever be acknowledged for it, and
    // OnSent divides by the size.
    if (m_download->size > 0) {
        m_state = ST_DOWNLOAD_WRITE;
        WriteNextBlock();
    } else {
        m_download->UpdateRate(m_clock());
        CloseTransfer(placed.bank, placed.location, ST_DOWNLOAD_CLOSE);
    }
}

// Sends one block from the source. With 2500 bytes and blocks of 1024, the calls send 1024, 1024
// and 452 bytes.
void CFileTransfer::WriteNextBlock()
{
    CDownload& d = *m_download;
    const std::uint32_t count = std::min(d.size - d.done, m_blockSize);
    d.source->Read(m_data.data(), count);
    if (d.source->LastRead() != count) {
        // The partial file is closed and deleted on the instrument.
        m_failureText = "Read from stream failed";
        CloseTransfer(d.location.bank, d.location.location, ST_DOWNLOAD_FAIL_CLOSE);
        return;
    }
    // Counted as done only when OnSent confirms the block, so the progress never runs ahead of
    // what left the port.
    d.inFlight = count;
    CReqFileWrite w(this);
    w.bank = d.location.bank;
    w.location = d.location.location;
    w.offset = d.done;
    w.data.data = m_data.data();
    w.data.count = count;
    // No time-out is started, because the instrument acknowledges the data as a whole and not
    // block by block. The id lets OnSent recognise this block among other messages.
    m_pendingWrite = SendMsg(w, false);
}

// Keeps the download moving: the next block goes out when the port has sent the last one, without
// waiting for the instrument. Ids of other messages, and blocks finishing after a cancel or
// failure, are ignored.
void CFileTransfer::OnSent(std::int32_t id)
{
    if (m_state != ST_DOWNLOAD_WRITE || id != m_pendingWrite || !m_download)
        return;
    CDownload& d = *m_download;
    d.done += d.inFlight;
    d.inFlight = 0;
    d.UpdateRate(m_clock());
    // A return of 1 from the callback asks for a cancel. The size cannot be 0 here, since empty
    // files are never written; 1024 of 2500 bytes report 40.96.
    if (m_callback->OnDownloadProgress(100.0 * d.done / d.size, d.rate) == 1) {
        ProcessCancel();
        return;
    }
    if (d.done < d.size)
        WriteNextBlock();
    else
        StartTimeout(Kestor::Port::REQUEST_TIMEOUT_MS); // the acknowledge of the data must come
}

void CFileTransfer::OnAckFileWrite(const CAckFileWrite& m)
{
    // A write acknowledge may cross the close sent by a cancel. It is dropped before Expect, which
    // would otherwise stop the time-out of that close and fail the cancel as an unexpected
    // message.
    if (m_state == ST_DOWNLOAD_CANCEL_CLOSE)
        return;
    if (!Expect({ST_DOWNLOAD_WRITE}, "CAckFileWrite"))
        return;
    CDownload& d = *m_download;
    if (m.result != 0) {
        // The reason is stored now and reported only after the partial file has been closed and
        // deleted.
        m_failureText = FailText("CReqFileWrite failed: %s (%d)", m.result);
        CloseTransfer(d.location.bank, d.location.location, ST_DOWNLOAD_FAIL_CLOSE);
        return;
    }
    if (d.done < d.size) {
        // An acknowledge before all the data went out would report a short file as written.
        m_failureText =
            wxString::Format("CReqFileWrite failed: acknowledged after %u of %u bytes", d.done, d.size);
        CloseTransfer(d.location.bank, d.location.location, ST_DOWNLOAD_FAIL_CLOSE);
        return;
    }
    d.UpdateRate(m_clock());
    CloseTransfer(d.location.bank, d.location.location, ST_DOWNLOAD_CLOSE);
}

// Sends the close that ends or abandons a transfer. The state passed in decides what
// OnAckFileClose does next: report the end, report a cancel, or delete a partial file.
void CFileTransfer::CloseTransfer(std::int32_t bank, std::int32_t location, int state)
{
    CReqFileClose c(this);
    c.bank = bank;
    c.location = location;
    m_state = state;
    SendMsg(c);
}

// Callers set m_state first. The values are copied and the record is freed before the callback, so
// the receiver may start a new download from inside it. A call without a record does nothing.
void CFileTransfer::EndDownload(int result, const wxString& text)
{
    if (!m_download)
        return;
    const SFileLocation l = m_download->location;
    const double rate = m_download->rate;
    m_download.reset();
    m_pendingWrite = -1;
    m_callback->OnDownloadCompleted(result, l, rate, text);
}

void CFileTransfer::OnAckFileClose(const CAckFileClose& m)
{
    if (!Expect({ST_UPLOAD_CLOSE, ST_DOWNLOAD_CLOSE, ST_UPLOAD_CANCEL_CLOSE, ST_DOWNLOAD_CANCEL_CLOSE,
                 ST_DOWNLOAD_FAIL_CLOSE},
                "CAckFileClose"))
        return;
    const bool ok = m.result == 0;
    // Closing an abandoned download may be answered with FT_FILE_INCOMPLETE, which is natural for
    // a partial file; it is then deleted like one that closed cleanly.
    const bool closedIncomplete = ok || m.result == FT_FILE_INCOMPLETE;
    switch (m_state) {
    case ST_DOWNLOAD_CLOSE:
        m_state = ok ? ST_IDLE : ST_FAILED;
        EndDownload(ok ? 0 : 1, ok ? SUCCESS : FailText("CReqFileClose failed: %s (%d)", m.result));
        return;
    case ST_UPLOAD_CLOSE:
        m_state = ok ? ST_IDLE : ST_FAILED;
        EndUpload(ok ? 0 : 1, ok ? SUCCESS : FailText("CReqFileClose failed: %s (%d)", m.result));
        return;
    case ST_UPLOAD_CANCEL_CLOSE:
        m_state = ok ? ST_IDLE : ST_FAILED;
        EndUpload(ok ? 2 : 1, ok ? wxString("Upload was cancelled")
                                 : FailText("CancelRead: CReqFileClose failed: %s (%d)", m.result));
        return;
    case ST_DOWNLOAD_CANCEL_CLOSE:
    case ST_DOWNLOAD_FAIL_CLOSE: {
        // Read before m_state changes below, as it selects both the next state and the text.
        const bool cancel = m_state == ST_DOWNLOAD_CANCEL_CLOSE;
        if (closedIncomplete) {
            SendMsg(AtLocation<CReqFileDelete>(this, m_download->location));
            m_state = cancel ? ST_DOWNLOAD_CANCEL_DELETE : ST_DOWNLOAD_FAIL_DELETE;
            return;
        }
        m_state = ST_FAILED;
        EndDownload(1, cancel ? FailText("CancelWrite: CReqFileClose failed: %s (%d)", m.result)
                              : m_failureText);
        return;
    }
    default:
        return;
    }
}

// ---- upload -----------------------------------------------------------------

int CFileTransfer::Upload(const SFileLocation& l, CFile& target, Kestor::Stream::IOutput& sink)
{
    // The first message asks for the file's information, since its size must be known before
    // reading. Target and sink are kept as pointers and must outlive the upload.
    if (int s = CheckLocation(l))
        return s;
    FixBlockSize();
    if (m_blockSize == 0)
        return REQ_ERROR;
    m_upload = std::make_unique<CUpload>();
    m_upload->location = l;
    m_upload->sink = &sink;
    m_upload->target = &target;
    SendMsg(AtLocation<CQryFileInfo>(this, l));
    m_state = ST_UPLOAD_INFO;
    return REQ_SENT;
}

void CFileTransfer::OnAckFileOpen(const CAckFileOpen& m)
{
    if (!Expect({ST_UPLOAD_OPEN}, "CAckFileOpen"))
        return;
    if (m.result != 0) {
        m_state = ST_FAILED;
        EndUpload(1, FailText("CReqOpenFile failed: %s (%d)", m.result));
        return;
    }
    m_upload->startTime = m_clock();
    m_state = ST_UPLOAD_READ;
    ReadNextBlock();
}

// Asks for the next block from the offset reached, at most m_blockSize bytes. An empty file also
// sends one read, of 0 bytes, and its answer leads to the close. The length is kept for the check
// in OnAckFileRead.
void CFileTransfer::ReadNextBlock()
{
    CUpload& u = *m_upload;
    CReqFileRead r(this);
    r.bank = u.location.bank;
    r.location = u.location.location;
    r.offset = u.done;
    r.count = std::min(u.size - u.done, m_blockSize);
    u.asked = r.count;
    SendMsg(r);
}

void CFileTransfer::OnAckFileRead(const CAckFileRead& m)
{
    if (!Expect({ST_UPLOAD_READ}, "CAckFileRead"))
        return;
    CUpload& u = *m_upload;
    if (m.result != 0) {
        m_state = ST_FAILED;
        EndUpload(1, FailText("CReqFileRead failed: %s (%d)", m.result));
        return;
    }
    // Only the block asked for is taken: at the offset reached, not empty
    // (unless the file is), and no longer than asked.
    const std::uint32_t count = m.data.count;
    const bool emptyFile = u.size == 0 && count == 0;
    // With 1024 bytes done and 1024 asked, offset 1024 with 300 bytes is accepted and the next
    // read starts at 1324. Offset 0 or 1025 bytes ends the upload, and an empty block would
    // otherwise make the loop ask for ever.
    if (m.offset != u.done || count > u.asked || (count == 0 && !emptyFile)) {
        m_state = ST_FAILED;
        EndUpload(1, wxString::Format("CReqFileRead failed: wrong block (offset %u, %u bytes) at offset %u",
                                      m.offset, count, u.done));
        return;
    }
    u.done += count;
    u.UpdateRate(m_clock());
    const double percent = u.size ? 100.0 * u.done / u.size : 100.0;
    // Asked before the block is written, so the block that arrives with a cancel does not reach
    // the sink although it is counted as done.
    if (m_callback->OnUploadProgress(percent, u.rate) == 1) {
        ProcessCancel();
        return;
    }
    if (count) {
        u.sink->Write(m.data.data, count);
        if (u.sink->LastWrite() != count) {
            m_state = ST_FAILED;
            EndUpload(1, "Unable to write to stream");
            return;
        }
    }
    if (u.done < u.size)
        ReadNextBlock();
    else
        CloseTransfer(u.location.bank, u.location.location, ST_UPLOAD_CLOSE);
}

// As with EndDownload, the record is gone before the callback runs, so a new upload may start
// there.
void CFileTransfer::EndUpload(int result, const wxString& text)
{
    if (!m_upload)
        return;
    const SFileLocation l = m_upload->location;
    const double rate = m_upload->rate;
    m_upload.reset();
    m_callback->OnUploadCompleted(result, l, rate, text);
}

// ---- erase ------------------------------------------------------------------

int CFileTransfer::Erase(std::int32_t partition, std::uint32_t blocks)
{
    if (int s = CheckLocation(SFileLocation(partition)))
        return s;
    m_callback->OnEraseStarted();
    m_callback->OnEraseProgress(0, NO_RATE);
    m_erase = std::make_unique<CErase>();
    // The index is valid because CheckLocation accepted the partition, which means it equals the
    // open one.
    m_erase->blockSize = m_partitions[partition].blockSize;
    m_erase->startTime = m_clock();
    CReqEraseBlock r(this);
    r.blocks = blocks;
    SendMsg(r);
    m_state = ST_ERASE_ACK;
    return REQ_SENT;
}

int CFileTransfer::EraseAll(std::int32_t partition)
{
    if (int s = CheckLocation(SFileLocation(partition)))
        return s;
    m_callback->OnEraseStarted();
    m_erase = std::make_unique<CErase>();
    // Marks a whole-partition erase, so that a cancel is reported as "Format" instead of "Clean".
    // The other steps share the record and the polling with Erase.
    m_erase->kind = 1;
    m_erase->blockSize = m_partitions[partition].blockSize;
    m_erase->startTime = m_clock();
    SendMsg(CReqEraseAll(this));
    m_state = ST_FORMAT_ACK;
    return REQ_SENT;
}

void CFileTransfer::StartPollTimer()
{
    // When the timer cannot start, the status is asked at once.
    if (!StartSecondTimer(ERASE_POLL_MS))
        OnTimer();
}

void CFileTransfer::OnAckEraseBlock(const CAckEraseBlock& m)
{
    if (!Expect({ST_ERASE_ACK}, "CAckBlockErase"))
        return;
    if (m.result != 0) {
        m_state = ST_FAILED;
        EndErase(1, FailText("CReqEraseBlock failed: %s (%d)", m.result));
        return;
    }
    // The acknowledge only says that the erase has begun. Its end is found by polling, and the
    // first status query waits for the timer.
    m_state = ST_ERASE_POLL;
    StartPollTimer();
}

void CFileTransfer::OnAckEraseAll(const CAckEraseAll& m)
{
    if (!Expect({ST_FORMAT_ACK}, "CAckFormat"))
        return;
    if (m.result != 0) {
        m_state = ST_FAILED;
        EndErase(1, FailText("CReqEraseAll failed: %s (%d)", m.result));
        return;
    }
    // Here the first status is asked for at once; later rounds use the timer as in Erase.
    SendMsg(CQryEraseStatus(this));
    m_state = ST_FORMAT_POLL;
}

void CFileTransfer::OnRpyEraseStatus(const CRpyEraseStatus& m)
{
    if (!Expect({ST_ERASE_POLL, ST_FORMAT_POLL}, "CRpyStatusErase"))
        return;
    if (m.result != 0) {
        m_state = ST_FAILED;
        EndErase(1, FailText("CQryEraseStatus failed: %s (%d)", m.result));
        return;
    }
    CErase& e = *m_erase;
    e.total = m.total;
    // Clamped so that the percentage cannot pass 100 if the instrument reports more blocks done
    // than its total.
    e.erased = std::min(m.done, m.total);
    e.UpdateRate(m_clock());
    // While the instrument is busy each answer arms the next poll, so status queries do not pile
    // up. A total of 0 reports 0 percent instead of dividing by it.
    if (m.busy != 0) {
        const double percent = e.total ? 100.0 * e.erased / e.total : 0.0;
        if (m_callback->OnEraseProgress(percent, e.rate) == 1) {
            ProcessCancel();
            return;
        }
        StartPollTimer();
        return;
    }
    m_state = ST_IDLE;
    // The last report takes the figures straight from the message, not the clamped ones in the
    // record.
    EndErase(0, wxString::Format("%s completed successfully.", "Erase"), &m.total, &m.done);
}

void CFileTransfer::OnAckEraseCancel(const CAckEraseCancel& m)
{
    if (!Expect({ST_ERASE_CANCEL}, "CAckEraseCancel"))
        return;
    if (m.result == 0) {
        m_state = ST_IDLE;
        // The text reads the kind from m_erase, so it must be built before EndErase frees the
        // record.
        EndErase(2, wxString::Format("%s was cancelled.", m_erase->kind == 1 ? "Format" : "Clean"));
    } else {
        m_state = ST_FAILED;
        EndErase(1, FailText("CReqEraseCancel failed: %s (%d)", m.result));
    }
}

void CFileTransfer::EndErase(int result, const wxString& text, const std::uint32_t* total,
                             const std::uint32_t* done)
{
    if (!m_erase)
        return;
    // Without explicit figures, as after a failure or cancel, the last ones polled are reported.
    const std::uint32_t t = total ? *total : m_erase->total;
    const std::uint32_t d = done ? *done : m_erase->erased;
    const double rate = m_erase->rate;
    m_erase.reset();
    m_callback->OnEraseCompleted(result, t, d, rate, text);
}

// ---- cancel -----------------------------------------------------------------

void CFileTransfer::ProcessCancel()
{
    // The record that exists shows what is running. The poll timer is stopped before the cancel
    // goes out, so that no status query follows it. A cancelled download is closed and then
    // deleted on the instrument, while an upload only needs the close; completion is reported when
    // those answers arrive.
    if (m_erase) {
        StopSecondTimer();
        SendMsg(CReqEraseCancel(this));
        m_state = ST_ERASE_CANCEL;
    } else if (m_download) {
        CloseTransfer(m_download->location.bank, m_download->location.location, ST_DOWNLOAD_CANCEL_CLOSE);
    } else if (m_upload) {
        CloseTransfer(m_upload->location.bank, m_upload->location.location, ST_UPLOAD_CANCEL_CLOSE);
    } else {
        // Nothing with a record is running. Answers still to come are then swallowed by
        // OnUnexpectedMessage, which leads back here, until CancelTimeout or a reopened port
        // restores the idle state.
        m_state = ST_CANCEL_IDLE;
    }
}

} // namespace Kestor::Protocol::FileTransfer
