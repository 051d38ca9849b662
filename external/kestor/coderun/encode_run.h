// The multi-threaded encode run: the output file is opened and the header
// sections built and written on the GUI thread, every stroke is coded on the
// worker pool and its section written by the workers in the file's order as
// the strokes finish, and once the last stroke has reported the GUI thread
// writes the closing sections and completes the CBIN container. The caller
// learns the end only through INotifyEncode and follows the progress through
// IProgress.
#pragma once

#include "kestor/base/multi_thread_base.h"
#include "kestor/base/thread_pool.h"
#include "kestor/codec/bin_stream.h"
#include "kestor/codec/format.h"
#include "kestor/coderun/progress_sink.h"
#include "kestor/coderun/stroke_handout.h"
#include "kestor/coderun/stroke_input.h"
#include "kestor/filestream/container_streams.h"

#include <wx/string.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace Kestor::Codec {
class CSmpEncode;
class SInstrument;
} // namespace Kestor::Codec

namespace Kestor::Codec::Util {

enum EEncodeResult {
    ENCODE_OK = 0,
    ENCODE_FAILED = 1,
    ENCODE_OPEN_FAILED = 2,
    ENCODE_EXPAND_FAILED = 4,
    ENCODE_BANDWIDTH = 5,
    ENCODE_MULTIPLE_SAMPLES = 6,
    ENCODE_CANCELLED = 7,
    ENCODE_UP_TO_DATE = 8,
    ENCODE_INVALID_LOOP = 9,
};

wxString EncodeResultText(int code);
// The run's result for an exception value of the encoder.
int EncodeResultOfException(int value);

class INotifyEncode {
public:
    virtual ~INotifyEncode() = default;
    // Once per started run, on the GUI thread; the callee may delete the run.
    virtual void OnEncodeDone(int result) = 0;
};

struct SEncodeStatistics {
    std::int32_t inputBytes = 0;
    std::int32_t outputBytes = 0;
    double ratio = 0;
    double lowestBlockRatio = 0;
    double highestBlockRatio = 0;
    std::int32_t orderBins = 0;
    std::array<double, 16> orderPercent{};
    std::int32_t widthBins = 0;
    std::array<double, 16> widthPercent{};
};

// One stroke of a run; read by the worker that takes it, its result by the GUI thread after the worker's report.
struct CStrokeJob {
    int index = 0;
    CSmpEncode* encoder = nullptr;
    std::atomic<int> result{1};
    const SStrokeInfo* info = nullptr;
    CSmpStream* stream = nullptr;
};

class CEncodeMultiThreaded;

// A worker of an encode run: codes the run's strokes one after the other as
// it takes them, writes the sections whose turn its stroke completes (the
// file takes them in order, one writer at a time), and reports each coded
// stroke to the GUI thread (a progress event carrying the stroke's job index)
// without waiting for it.
class CEncodeStrokeThread : public Kestor::Thread::CThreadBase {
public:
    explicit CEncodeStrokeThread(CEncodeMultiThreaded& run) : m_run(run) {}
    // 0 once no stroke is left (or the run is stopping), or 2 when a stroke
    // failed: GetResult says why. Never lets an exception out.
    int Run() override;
    int GetResult() const { return m_result; }
    // The id (SStrokeInfo::m_id) of the stroke the coder refused (it threw
    // for what the stroke holds, not for a cancel or a lack of memory); -1
    // when none was.
    int GetFailedStroke() const { return m_failedStroke; }

private:
    CEncodeMultiThreaded& m_run;
    int m_result = 0;        // of the stroke that failed (read after the worker's report)
    int m_failedStroke = -1; // the same
};

// The codec's byte stream written into the payload of a CBIN container (44-byte header).
class CBinOutputVeskFile : public CBinStream {
public:
    CBinOutputVeskFile(const wxString& path, const Kestor::FileStream::CTag& tag, std::int32_t version,
                       std::int32_t category);
    ~CBinOutputVeskFile() override;

    bool IsOpen() const;
    // The payload's length (pending bytes stored first).
    std::uint32_t GetSize() override;
    void StoreBlock(const std::uint8_t* bytes, std::uint32_t count, std::uint32_t position) override;
    void StoreBlock(const std::uint8_t* bytes, std::uint32_t count, std::uint32_t position,
                    std::uint32_t crc32) override;
    bool KeepsChecksum() const override { return true; }
    std::uint32_t LoadBlock(std::uint32_t, std::uint32_t, std::uint8_t*) override { return 0; }
    // Stores the pending bytes and completes the file (header with the CRC-32);
    // false when any write failed: then no file is left. Without a
    // successful Close the file is never made.
    bool Close();
    // The system's reason (an errno value) of the first step on the disk
    // that failed; 0 when none failed or none said why.
    int GetSystemError() const { return m_stream ? m_stream->GetSystemError() : 0; }

private:
    // Moves the file to the position unless the last store ended there.
    bool MoveTo(std::uint32_t position);

    std::unique_ptr<Kestor::FileStream::CMetaData> m_meta;
    std::unique_ptr<Kestor::FileStream::CBINFileOutputStream> m_stream;
    std::uint64_t m_next = 0; // the payload position after the last store
    static constexpr std::uint64_t WRITE_BACK_STEP = 16 << 20;
    std::uint64_t m_writtenBack = 0; // the payload position of the last write-back request
    bool m_failed = false;
};

class CEncodeMultiThreaded : public Kestor::Thread::CMultiThreadBase {
public:
    CEncodeMultiThreaded(const SFormat& format, const wxString& outputPath, IProgress* progress,
                         INotifyEncode* notify);
    ~CEncodeMultiThreaded() override;

    // 0: started, the end comes through OnEncodeDone. Otherwise the result of a
    // failure before any job started (no file, no callback). The instrument
    // and the inputs are borrowed until the end.
    int Start(SInstrument& instrument, const CStrokeInputList& inputs);
    // Ends the run with 7; running strokes stop at their next block.
    void Cancel();
    void GetStatistics(SEncodeStatistics& statistics) const;
    // Why the output file could not be made or written: the system's reason
    // (an errno value) of the failed step on the disk; 0 when the run wrote
    // it, or failed for another reason.
    int GetSystemError() const { return m_systemError; }
    // The id (SStrokeInfo::m_id) of the stroke the coder refused, which
    // ended the run (CEncodeStrokeThread::GetFailedStroke); -1 when the run
    // ended otherwise (or goes on).
    int GetFailedStroke() const { return m_failedStroke; }
    // Worker threads of the next Start (0: one per processor).
    void SetThreadCount(int threads) { m_threads = threads; }
    bool IsRunning() const { return m_running; }

protected:
    virtual int BeginFile(SInstrument& instrument) = 0;
    virtual int FinishFile() = 0;
    virtual int EndFile(int result) = 0;
    virtual CBinStream* GetOutputStream() = 0;

    Kestor::Thread::CThreadBase* GetJob(int index) override;
    void OnJobDone(Kestor::Thread::CThreadBase* thread) override;
    void OnAllDone() override;
    void OnJobError(Kestor::Thread::CThreadBase* thread) override;
    void OnFinished(int result) override;

    SFormat m_format;
    wxString m_outputPath;
    INotifyEncode* m_notify;
    IProgress* m_progress;
    std::unique_ptr<CSmpEncode> m_encoder;
    std::unique_ptr<CProgressEx> m_statistics;
    int m_systemError = 0;
    int m_failedStroke = -1;

private:
    friend class CEncodeStrokeThread;

    // The run is started through its own Start; the timer's stays out of reach.
    using CMultiThreadBase::Start;
    // Ends the run: workers joined first, then the encoder and the jobs go.
    void CleanUp();
    void End(int result);
    // A worker coded the stroke of the job (and its section went to the file
    // or waits for its turn): the progress moves on.
    void OnStrokeCoded(int jobIndex);

    int m_done = 0;     // strokes coded and reported
    int m_jobCount = 0; // strokes
    int m_threads = 0;
    bool m_finishing = false;
    bool m_running = false;
    bool m_empty = false; // nothing to code: the file is finished once the start has returned
    const CStrokeInputList* m_inputs = nullptr;
    std::vector<std::unique_ptr<CStrokeJob>> m_jobs; // in the order the workers take them
    CStrokeHandout m_handout;
};

// The run that writes a library file: a CBIN container whose payload is the codec's byte stream.
class CEncodeBundle : public CEncodeMultiThreaded {
public:
    CEncodeBundle(const SFormat& format, const wxString& outputPath, IProgress* progress,
                  INotifyEncode* notify);
    ~CEncodeBundle() override;

protected:
    int BeginFile(SInstrument& instrument) override;
    int FinishFile() override;
    int EndFile(int result) override;
    CBinStream* GetOutputStream() override { return m_sink.get(); }

private:
    std::unique_ptr<CBinOutputVeskFile> m_sink;
};

} // namespace Kestor::Codec::Util
