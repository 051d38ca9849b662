// The file-transfer client: the computer's side of the file-transfer
// protocol. One request at a time; a state word tells which answer it waits
// for, every request arms the 60 s time-out, and every outcome is reported
// through IFileTransfer. Runs on the GUI thread only.
#pragma once

#include "kestor/usb/ftp/remote_file.h"
#include "kestor/usb/timeout_handler.h"
#include "protocol/ftp/ftp_base.h"

#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace Kestor::Stream {
// Only pointers and references to these two types occur below, so a declaration is enough and
// users of this header need not pull in the stream headers.
class IInput;
class IOutput;
} // namespace Kestor::Stream

namespace Kestor::Protocol::FileTransfer {

using namespace Druvo::Protocol::FileTransfer;

// Requests go out through the public methods, and the answers come back later through the On...
// handlers, which compare them with m_state. A long job keeps its progress in one of three records
// (m_download, m_upload, m_erase) while m_state steps through its messages. Code added here must
// therefore keep the state and the record in step.
class CFileTransfer : public CFileTransferBase, public Kestor::Port::CTimeoutHandlerEx {
public:
    // Request statuses.
    enum { REQ_SENT = 0, REQ_ERROR = 1, REQ_BUSY = 3, REQ_PARTITION = 4 };
    // The answer being waited for, one value per step rather than per message. Several steps can
    // wait for the same message: a close acknowledgement can belong to a finished, a cancelled or
    // a failed transfer, and only the state tells which. The values 1 and 13 are not used.
    enum {
        ST_IDLE = 0,
        ST_FAILED = 2,
        ST_CANCEL_IDLE = 3,
        ST_CLOSED = 4,
        ST_RESET = 5,
        ST_CONTENT_VERSION = 6,
        ST_BEGIN = 7,
        ST_END = 8,
        ST_PART_LIST = 9,
        ST_BANK_LIST = 10,
        ST_PART_STATE = 11,
        ST_PART_STATE_FILES = 12,
        ST_ITERATE = 14,
        ST_LIST_INFO = 15,
        ST_FILE_INFO = 16,
        ST_UPLOAD_INFO = 17,
        ST_UPLOAD_OPEN = 18,
        ST_DOWNLOAD_CREATE = 19,
        ST_UPLOAD_READ = 20,
        ST_DOWNLOAD_WRITE = 21,
        ST_UPLOAD_CLOSE = 22,
        ST_DOWNLOAD_CLOSE = 23,
        ST_UPLOAD_CANCEL_CLOSE = 24,
        ST_DOWNLOAD_CANCEL_CLOSE = 25,
        ST_DOWNLOAD_FAIL_CLOSE = 26,
        ST_DELETE = 27,
        ST_DOWNLOAD_CANCEL_DELETE = 28,
        ST_DOWNLOAD_FAIL_DELETE = 29,
        ST_ERASE_ACK = 30,
        ST_ERASE_POLL = 31,
        ST_FORMAT_POLL = 32,
        ST_ERASE_CANCEL = 33,
        ST_FORMAT_ACK = 34,
        ST_MOVE = 35,
        ST_RENAME = 36,
        ST_SWAP = 37,
        ST_GET_DEPENDENCY = 38,
        ST_LIST_DEPENDENCY = 39,
        ST_INFO_DEPENDENCY = 40,
        ST_SET_DEPENDENCY = 41,
        ST_INVALIDATE_ENABLE = 42,
        ST_SET_FOCUS = 43,
        ST_GET_FOCUS = 44,
        ST_SET_CATEGORY = 45,
        ST_COPY = 46,
        ST_CONVERT = 47,
    };
    // Upper bound in bytes. With a payload of 1048576 and the reserve of 24, a write block has
    // room for 1048552 bytes of data.
    static constexpr std::uint32_t MAX_PAYLOAD = 1048576;
    static constexpr std::uint32_t PAYLOAD_RESERVE = 24; // the fields around a write block's data
    // Much shorter than the request time-out: 80 such intervals fit into 60 s.
    static constexpr int ERASE_POLL_MS = 750;
    // Marks a rate that is not known yet. Zero would not do, because a stalled transfer can truly
    // have a rate of 0.
    static constexpr double NO_RATE = std::numeric_limits<double>::max();

    // Transfer records.
    class CRateBase {
    public:
        virtual ~CRateBase() = default;
        // Bytes finished so far. It is virtual so that one rate calculation serves transfers,
        // which count bytes, and erases, which count blocks.
        virtual std::uint32_t GetDone() const = 0;
        // Kilobytes per second once the data phase is older than 3 s.
        void UpdateRate(std::int64_t nowMs);
        double rate = NO_RATE;
        // In milliseconds, on the same clock as the nowMs given to UpdateRate; otherwise the 3 s
        // check means nothing.
        std::int64_t startTime = 0;
    };
    class CTransfer : public CRateBase {
    public:
        std::uint32_t GetDone() const override { return done; }
        SFileLocation location;
        std::uint32_t size = 0;
        std::uint32_t done = 0;
    };
    class CDownload : public CTransfer {
    public:
        // A raw pointer that the record does not delete. The stream has to stay alive after
        // Download returns, until the transfer has ended.
        Kestor::Stream::IInput* source = nullptr;
        std::uint32_t inFlight = 0;
    };
    class CUpload : public CTransfer {
    public:
        // Neither the sink nor the target below is deleted by this record, so both must outlive
        // the upload.
        Kestor::Stream::IOutput* sink = nullptr;
        CFile* target = nullptr;
        std::uint32_t asked = 0; // byte count of the read request in flight
    };
    class CErase : public CRateBase {
    public:
        // Turns blocks into bytes so that the rate has the same unit as for transfers: 10 erased
        // blocks of 65536 bytes give 655360. The result is 0 as long as blockSize is not set.
        std::uint32_t GetDone() const override { return erased * blockSize; }
        std::uint32_t blockSize = 0, total = 0, erased = 0;
        int kind = 0; // 0 block erase ("Clean"), 1 erase all ("Format")
    };

    CFileTransfer(Druvo::Port::CPortBase* port, IFileTransfer* callback);
    ~CFileTransfer() override;

    // The int returned by this and the following requests is a REQ_ value and tells only how the
    // sending went. REQ_SENT does not mean that the device agreed; that comes later through the
    // callback.
    int Reset();
    int QueryContentVersion();
    int QueryPartitionList();
    int Begin(std::int32_t partition);
    int End(std::int32_t partition);
    int QueryPartitionState(std::int32_t partition);
    int QueryPartitionStateAndFiles(std::int32_t partition);
    int QueryFileInfo(const SFileLocation& location);
    int GetDependency(const SFileLocation& location);
    int SetDependency(const SFileLocation& location, const std::vector<SDepSpec>& specs);
    int DeleteFile(const SFileLocation& location);
    int CopyFile(const SFileLocation& source, const SFileLocation& target);
    int MoveFile(const SFileLocation& source, const SFileLocation& target);
    int SwapFiles(const SFileLocation& first, const SFileLocation& second);
    int RenameFile(const SFileLocation& location, const wxString& name);
    int ConvertFile(const SFileLocation& location);
    int SetCategory(const SFileLocation& location, std::int32_t category);
    int SetFocus(const SFileLocation& location);
    int GetFocus(std::int32_t partition);
    int InvalidateEnable(std::int32_t partition, bool enable);
    int Download(CFile& file, Kestor::Stream::IInput& source);
    int Upload(const SFileLocation& location, CFile& target, Kestor::Stream::IOutput& sink);
    int Erase(std::int32_t partition, std::uint32_t blocks);
    int EraseAll(std::int32_t partition);

    void CancelTimeout();
    static const char* StatusText(int status);
    // Not the opposite of being open: in ST_FAILED, for example, the client is open but not idle,
    // and in ST_CLOSED it is neither.
    bool IsIdle() const { return m_state == ST_IDLE; }
    bool IsOpen() const { return m_state != ST_CLOSED; }
    // Looks only in the list kept here and sends nothing, so it can be called while a request is
    // running.
    CFile* FindFile(const SFileLocation& location) const { return m_files.Find(location); }
    int GetState() const { return m_state; }
    std::uint32_t GetMaxPayload() const { return m_maxPayload; }
    std::uint32_t GetBlockSize() const { return m_blockSize; }
    // An index outside the 32 slots falls back to slot 0 instead of reading past the array: 32
    // gives slot 0, and so does -1, which becomes 4294967295. The caller gets no sign that this
    // happened.
    const SPartitionInfo& GetPartition(std::uint32_t i) const { return m_partitions[i < 32 ? i : 0]; }
    std::int32_t GetOpenPartition() const { return m_openPartition; }
    // Judged by the records, not by m_state, so a file listing or a rename does not count as a
    // running operation.
    bool HasRunningOperation() const { return m_download || m_upload || m_erase; }
    // The clock of the rates (ms); tests replace it.
    void SetClock(std::int64_t (*clock)()) { m_clock = clock; }
    // The product name of the open device, for the partition flags of old versions.
    void SetDeviceProductName(const wxString& name) { m_productName = name; }
    wxString GetDeviceProductName() const;

    void OnSent(std::int32_t id) override;
    void OnPortOpened() override;
    void OnPortClosed() override;
    void OnPortError(const Druvo::Port::SPortResult& result) override;
    void OnTimeout() override;
    void OnTimer() override;

// Builds an empty handler from a message name: ReqBegin becomes OnReqBegin(const CReqBegin&). The
// override makes the compiler reject a name that the base class has no handler for.
#define VESK_FT_IGNORE(cls)                                                                                  \
    void On##cls(const C##cls&) override {}
    // All names listed here are requests (Req) and queries (Qry), which this side sends and the
    // device answers. Should one arrive, it is dropped without touching the state. Their
    // counterparts, Ack for Req and Rpy for Qry, have real handlers below.
    VESK_FT_IGNORE(QryContentVersion)
    VESK_FT_IGNORE(ReqFileConvert) VESK_FT_IGNORE(ReqFileSetDependency) VESK_FT_IGNORE(ReqFileSetCategory)
        VESK_FT_IGNORE(QryFileGetFocus) VESK_FT_IGNORE(ReqFileSetFocus) VESK_FT_IGNORE(QryFileGetDependency)
            VESK_FT_IGNORE(ReqInvalidateEnable) VESK_FT_IGNORE(ReqReset) VESK_FT_IGNORE(ReqEraseCancel)
                VESK_FT_IGNORE(QryEraseStatus) VESK_FT_IGNORE(ReqEraseAll) VESK_FT_IGNORE(ReqEraseBlock)
                    VESK_FT_IGNORE(QryFileInfo) VESK_FT_IGNORE(QryFileIterate) VESK_FT_IGNORE(ReqFileRename)
                        VESK_FT_IGNORE(ReqFileSwap) VESK_FT_IGNORE(ReqFileMove) VESK_FT_IGNORE(ReqFileCopy)
                            VESK_FT_IGNORE(ReqFileDelete) VESK_FT_IGNORE(ReqFileRead)
                                VESK_FT_IGNORE(ReqFileWrite) VESK_FT_IGNORE(ReqFileClose)
                                    VESK_FT_IGNORE(ReqFileOpen) VESK_FT_IGNORE(ReqFileCreate)
                                        VESK_FT_IGNORE(QryPartState) VESK_FT_IGNORE(ReqEnd)
                                            VESK_FT_IGNORE(ReqBegin) VESK_FT_IGNORE(QryBankList)
                                                VESK_FT_IGNORE(QryPartList)
#undef VESK_FT_IGNORE

                                                    void OnInvalidateFile(const CInvalidateFile& m) override;
    // The Invalidate messages are notices, not answers: no state waits for them, so their handlers
    // must not assume a particular m_state.
    void OnInvalidateBank(const CInvalidateBank& m) override;
    void OnInvalidatePart(const CInvalidatePart& m) override;
    void OnRpyContentVersion(const CRpyContentVersion& m) override;
    void OnAckFileConvert(const CAckFileConvert& m) override;
    void OnAckFileSetDependency(const CAckFileSetDependency& m) override;
    void OnAckFileSetCategory(const CAckFileSetCategory& m) override;
    void OnRpyFileGetFocus(const CRpyFileGetFocus& m) override;
    void OnAckFileSetFocus(const CAckFileSetFocus& m) override;
    // Three states wait for this reply: a plain dependency query, a step of the file list and a
    // step of a single file query.
    void OnRpyFileGetDependency(const CRpyFileGetDependency& m) override;
    void OnAckInvalidateEnable(const CAckInvalidateEnable& m) override;
    void OnAckReset(const CAckReset& m) override;
    void OnAckEraseCancel(const CAckEraseCancel& m) override;
    // Serves the polling of both a block erase and an erase of everything, told apart by
    // ST_ERASE_POLL and ST_FORMAT_POLL.
    void OnRpyEraseStatus(const CRpyEraseStatus& m) override;
    void OnAckEraseAll(const CAckEraseAll& m) override;
    void OnAckEraseBlock(const CAckEraseBlock& m) override;
    // The list, the single file query and the start of an upload each have a state of their own
    // for this reply.
    void OnRpyFileInfo(const CRpyFileInfo& m) override;
    void OnRpyFileIterate(const CRpyFileIterate& m) override;
    void OnAckFileRename(const CAckFileRename& m) override;
    void OnAckFileSwap(const CAckFileSwap& m) override;
    void OnAckFileMove(const CAckFileMove& m) override;
    void OnAckFileCopy(const CAckFileCopy& m) override;
    // Besides a requested delete, this also answers the removal of a file whose download was
    // cancelled or failed.
    void OnAckFileDelete(const CAckFileDelete& m) override;
    void OnAckFileRead(const CAckFileRead& m) override;
    void OnAckFileWrite(const CAckFileWrite& m) override;
    // Five states wait for this acknowledgement: the normal and the cancelled close in both
    // directions, and the close after a failed download.
    void OnAckFileClose(const CAckFileClose& m) override;
    void OnAckFileOpen(const CAckFileOpen& m) override;
    void OnAckFileCreate(const CAckFileCreate& m) override;
    void OnRpyPartState(const CRpyPartState& m) override;
    void OnAckEnd(const CAckEnd& m) override;
    void OnAckBegin(const CAckBegin& m) override;
    void OnRpyBankList(const CRpyBankList& m) override;
    void OnRpyPartList(const CRpyPartList& m) override;

private:
    // Encodes msg into the send buffer and sends it; with timeout, arms the time-out.
    std::int32_t SendMsg(const CFtMsg& msg, bool timeout = true);
    int CheckIdle() const
    {
        // Every state but ST_IDLE gives REQ_BUSY, and that includes ST_CLOSED and ST_FAILED, not
        // just a request in progress.
        return m_state == ST_IDLE ? REQ_SENT : REQ_BUSY;
    }
    int CheckLocation(const SFileLocation& l) const;
    // Takes a list of states because one message can be the proper answer in several of them.
    bool Expect(std::initializer_list<int> states, const char* name);
    void OnUnexpectedMessage(const char* name);
    void Fail(const char* format, std::uint32_t result, wxString* out = nullptr);
    wxString FailText(const char* format, std::uint32_t result) const;
    SFileLocation At(std::int32_t bank, std::int32_t location) const
    {
        // Adds the partition for callers that have only a bank and a location. With partition 3
        // open, At(0, 7) gives (3, 0, 7). With none open the partition is -1, so use it only
        // between a begin and an end.
        return SFileLocation(m_openPartition, bank, location);
    }
    void FixBlockSize();
    void DropRecords();
    void ProcessCancel();

    void WriteNextBlock();
    // The state passed in selects which of the close states is entered, and so how the job goes on
    // once the close is acknowledged.
    void CloseTransfer(std::int32_t bank, std::int32_t location, int state);
    void EndDownload(int result, const wxString& text);
    void EndUpload(int result, const wxString& text);
    // The two counts are optional; a null pointer means that there is no figure to give.
    void EndErase(int result, const wxString& text, const std::uint32_t* total = nullptr,
                  const std::uint32_t* done = nullptr);
    void ReadNextBlock();
    void StartPollTimer();

    void AskBankList(std::int32_t partition);
    void Iterate(std::int32_t bank, std::int32_t location);
    // A file is built from the info reply but held back in m_pendingFile, since its dependencies
    // come in a separate reply. The listing flag tells a step of the file list from a single
    // query.
    void BuildPendingFile(const CRpyFileInfo& m, bool listing);
    void ReportPendingFile();
    void FinishFileList(int result, const wxString& text);
    std::vector<SDepSpec> SpecsOf(const CRpyFileGetDependency& m) const;

    // Starts closed, so CheckIdle turns requests away until the state becomes ST_IDLE.
    int m_state = ST_CLOSED;
    std::vector<std::uint8_t> m_data;
    // Holds one encoded message; the next SendMsg writes over it.
    std::vector<std::uint8_t> m_send;
    std::uint32_t m_frameSize = 0;
    std::uint32_t m_blockSize = 0;
    std::uint32_t m_maxPayload = 0;
    wxString m_failureText;
    IFileTransfer* m_callback;
    // The size must match the limit of 32 in GetPartition.
    std::array<SPartitionInfo, 32> m_partitions;
    std::unique_ptr<CFile> m_pendingFile;
    std::int32_t m_fileInfoResult = 1;
    CFileMap m_files;
    // For this and the next two records, null means that no such job is running;
    // HasRunningOperation relies on it.
    std::unique_ptr<CUpload> m_upload;
    std::unique_ptr<CDownload> m_download;
    std::unique_ptr<CErase> m_erase;
    // -1 while no partition is open.
    std::int32_t m_openPartition = -1;
    std::uint32_t m_partitionCount = 0;
    std::int32_t m_pendingWrite = -1;
    // The last place the file list asked from, to see that it advances.
    SFileLocation m_iterFrom;
    // Has no default here, so the constructor must set it before anything asks for the time.
    std::int64_t (*m_clock)();
    wxString m_productName;
};

} // namespace Kestor::Protocol::FileTransfer
