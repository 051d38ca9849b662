// Reading a library file back, the mirror of the encode run: the whole
// payload of the container is loaded into memory, the generation detected and
// the header sections decoded on the GUI thread, and every stroke is decoded
// on the worker pool. The load is shared by the run's threads and overlaps
// the rest: the workers read the file's pieces until the header has told
// which strokes there are, then decode the strokes in the file's order, each
// as soon as its bytes are in; the run's start returns once the whole file
// is in and its checksum holds. The caller receives one stroke pair per layer
// of the key map, the same pairs an encode run consumes. A peek reads only
// the header: the generation and whether the file is a factory library.
#pragma once

#include "kestor/base/multi_thread_base.h"
#include "kestor/base/thread_pool.h"
#include "kestor/codec/bin_stream.h"
#include "kestor/codec/format.h"
#include "kestor/coderun/stroke_handout.h"
#include "kestor/coderun/stroke_input.h"

#include <wx/string.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Kestor::FileStream {
class CBINFileInputStream;
class CMetaData;
} // namespace Kestor::FileStream

namespace Kestor::Codec {
class CSmpDecode;
class CSmpStreamBridgeDecode;
class SInstrument;
} // namespace Kestor::Codec

namespace Kestor::Codec::Util {

enum EDecodeResult {
    DECODE_OK = 0,
    DECODE_FAILED = 1,
    DECODE_OPEN_FAILED = 2,
    DECODE_UNKNOWN_FORMAT = 3,
    DECODE_BAD_TAG = 10,
    DECODE_BAD_VERSION = 11,
    DECODE_HEADER_FAILED = 12,
    DECODE_MAP_FAILED = 13,
    DECODE_STROKE_FAILED = 14,
    DECODE_PARAMS_FAILED = 15,
    DECODE_UNKNOWN_ERROR = 16,
};

wxString DecodeResultText(int code);
// The run's result for an exception value of the decoder.
int DecodeResultOfException(int value);

class INotifyDecode {
public:
    virtual ~INotifyDecode() = default;
    // Once per started run, on the GUI thread; the callee must not delete the
    // run from inside the call.
    virtual void OnDecodeDone(int result) = 0;
};

// Ignores the end of a run; one shared instance serves every peek.
class CNotifyDecode : public INotifyDecode {
public:
    void OnDecodeDone(int) override {}
    static CNotifyDecode& Shared();
};

class CPayloadLoad;

// The job of one stroke: filled by its worker, handed out by the GUI thread.
struct CDecodeData {
    CDecodeData(CSmpDecode* decoder, std::int32_t strokeId, std::unique_ptr<CBinStreamRef> view);
    ~CDecodeData();

    std::atomic<int> result{1};
    CSmpDecode* decoder;
    std::int32_t strokeId;
    std::unique_ptr<CBinStreamRef> view;
    std::unique_ptr<CSmpStreamBridgeDecode> stream;
    std::unique_ptr<SStrokeInfo> info;
};

class CDecodeMultiThreaded;

// A worker of a decode run: reads pieces of the file until the strokes are
// known, then decodes the run's strokes one after the other as it takes them.
class CDecodeStrokeThread : public Kestor::Thread::CThreadBase {
public:
    explicit CDecodeStrokeThread(CDecodeMultiThreaded& run) : m_run(run) {}
    // 0 once no stroke is left (or the run is stopping), or 2 when a stroke
    // failed (its job's result set to 1); never lets an exception out.
    int Run() override;

private:
    CDecodeMultiThreaded& m_run;
};

// A library file's container opened for reading, its checksum verified at
// once, or (verifyOnRead) while ReadAll reads the payload, in the same pass.
class CBinInputVeskFile {
public:
    explicit CBinInputVeskFile(const wxString& path, bool verifyOnRead = false);
    ~CBinInputVeskFile();

    bool IsOpen() const;
    // The payload's length.
    std::uint32_t GetSize() const;
    // Reads from the current payload position; false on a short read.
    bool Read(std::uint8_t* buffer, std::uint32_t count);
    // The whole payload (count = GetSize()), its checksum verified; false on
    // a short read or a checksum that does not match. Pieces of a large file
    // are read on up to `threads` threads.
    bool ReadAll(std::uint8_t* buffer, std::uint32_t count, int threads = 1);
    // The same in pieces read by the caller's threads (a layout-1 container
    // whose checksum is still to be verified): payload bytes [from, to) into
    // buffer + from with their CRC-32 (several threads at once), and, once
    // every piece was read, the pieces' CRCs checked.
    bool ReadsInPieces() const;
    bool ReadPiece(std::uint8_t* buffer, std::size_t from, std::size_t to, std::uint32_t& crc) const;
    bool VerifyPieces(const std::vector<std::pair<std::uint32_t, std::size_t>>& pieces);
    const Kestor::FileStream::CMetaData& GetMetaData() const { return *m_meta; }

private:
    std::unique_ptr<Kestor::FileStream::CMetaData> m_meta;
    std::unique_ptr<Kestor::FileStream::CBINFileInputStream> m_stream;
};

class CDecodeMultiThreaded : public Kestor::Thread::CMultiThreadBase {
public:
    CDecodeMultiThreaded(const wxString& inputPath, INotifyDecode* notify);
    ~CDecodeMultiThreaded() override;

    // 0: the stroke jobs run and the end comes through OnDecodeDone (the
    // pairs appended to output on success). 1 when a worker cannot be started
    // (the end still follows with -1); otherwise what LoadFile would have
    // answered, and no callback: the file is loaded as LoadFile loads it, but
    // by the run's workers, which decode the first strokes meanwhile. The
    // instrument and the output are borrowed until the end.
    int Start(SInstrument& instrument, CStrokeInputList& output);
    // Loads the payload, detects the generation and decodes the header sections.
    int LoadFile(SInstrument& instrument);
    // Ends a started run with 1 ("Decode failed"); no pairs are handed out.
    void Cancel();
    // Worker threads of the next Start (0: one per processor).
    void SetThreadCount(int threads) { m_threads = threads; }
    // Bytes per piece in which Start loads the file (tests take small ones).
    void SetPieceSize(std::size_t bytes) { m_pieceSize = bytes; }
    bool IsRunning() const { return m_running; }
    void SetNotify(INotifyDecode* notify) { m_notify = notify; }
    // The generation found in the file; all zero before or without detection.
    const SFormat& GetFormat() const { return m_format; }

protected:
    virtual int BeginFile(CBinStream& stream, SInstrument& instrument) = 0;
    virtual int DecodeStroke(std::int32_t strokeId, CBinStream& stream, SStrokeInfo& info,
                             CSmpStream& sink) = 0;
    virtual int FinishFile(CBinStream& stream, SInstrument& instrument) = 0;
    virtual int MapResult(int result) = 0;

    Kestor::Thread::CThreadBase* GetJob(int index) override;
    void OnJobDone(Kestor::Thread::CThreadBase* thread) override;
    void OnAllDone() override;
    void OnJobError(Kestor::Thread::CThreadBase* thread) override;
    void OnFinished(int result) override;

    // The decoder's header sections, guarded.
    int ReadHeader(CBinStream& stream, SInstrument& instrument);
    // Runs a decoder call: 0, the mapped exception value, or 1 for any other exception.
    template <typename F> static int Guarded(const F& call);

    wxString m_inputPath;
    std::unique_ptr<CSmpDecode> m_decoder;
    SFormat m_format;

private:
    // The run is started through its own Start; the timer's stays out of reach.
    using CMultiThreadBase::Start;
    // Opens the input and makes the image, to be loaded piece by piece
    // (inPieces, where the container allows it) or loaded and checked whole.
    int OpenImage(bool inPieces);
    // Detects the generation and decodes the header sections from stream;
    // jobsEarly: the stroke jobs are made as soon as the header names them.
    int OpenDecoder(CBinStream& stream, SInstrument& instrument, bool jobsEarly);
    // The strokes are known (the key map read): their jobs, for the workers.
    void CreateJobs(const SInstrument& instrument);
    // Workers joined first, then the decoder, the jobs, the load and the file image go.
    void CleanUp();
    void HandOut();
    int ThreadCount() const;

    SInstrument* m_instrument = nullptr;
    INotifyDecode* m_notify;
    CStrokeInputList* m_output = nullptr;
    int m_jobCount = 0;
    int m_threads = 0;
    std::size_t m_pieceSize = std::size_t(4) << 20;
    bool m_running = false;
    bool m_finishing = false;
    std::unique_ptr<CBinInputVeskFile> m_input; // while the image is loaded
    std::unique_ptr<CBinStreamMemory> m_image;
    std::unique_ptr<CPayloadLoad> m_load;
    std::vector<std::unique_ptr<CDecodeData>> m_jobs; // in the key map's layer order
    std::vector<std::size_t> m_order;                 // the jobs in the order the workers take them
    CStrokeHandout m_handout;

    friend class CDecodeStrokeThread;
};

// Decodes a whole library file.
class CDecodeBundle : public CDecodeMultiThreaded {
public:
    CDecodeBundle(const wxString& inputPath, INotifyDecode* notify);
    ~CDecodeBundle() override;

protected:
    int BeginFile(CBinStream& stream, SInstrument& instrument) override;
    int DecodeStroke(std::int32_t strokeId, CBinStream& stream, SStrokeInfo& info, CSmpStream& sink) override;
    int FinishFile(CBinStream& stream, SInstrument& instrument) override;
    int MapResult(int result) override { return result; }
};

// Reads only the header of a library file, at construction: the generation
// (kind 0 when the file cannot be read or recognised) and the factory flag.
class CPeekBundle : public CDecodeMultiThreaded {
public:
    explicit CPeekBundle(const wxString& inputPath);
    ~CPeekBundle() override;

    bool GetInstrumentFlag() const { return m_instrumentFlag; }

protected:
    int BeginFile(CBinStream& stream, SInstrument& instrument) override;
    int DecodeStroke(std::int32_t, CBinStream&, SStrokeInfo&, CSmpStream&) override { return 16; }
    int FinishFile(CBinStream&, SInstrument&) override { return 16; }
    int MapResult(int) override { return 0; }

private:
    bool m_instrumentFlag = false;
};

} // namespace Kestor::Codec::Util
