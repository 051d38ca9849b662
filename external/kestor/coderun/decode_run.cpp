#include "kestor/coderun/decode_run.h"

#include "kestor/codec/instrument.h"
#include "kestor/codec/smp_decode.h"
#include "kestor/codec/smp_stream.h"
#include "kestor/filestream/container_streams.h"
#include "kestor/filestream/meta_data.h"

#include <wx/filename.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <thread>

namespace Kestor::Codec::Util {

wxString DecodeResultText(int code)
{
    switch (code) {
    case DECODE_OK:
        return L"Success";
    case DECODE_FAILED:
        return L"Decode failed";
    case DECODE_OPEN_FAILED:
        return L"Unable to open input file";
    case DECODE_UNKNOWN_FORMAT:
        return L"File format not recognized";
    case DECODE_BAD_TAG:
        return L"Unsupported instrument tag";
    case DECODE_BAD_VERSION:
        return L"Unsupported instrument version";
    case DECODE_HEADER_FAILED:
        return L"Decode of hdr failed";
    case DECODE_MAP_FAILED:
        return L"Decode of map failed";
    case DECODE_STROKE_FAILED:
        return L"Decode of stroke failed";
    case DECODE_PARAMS_FAILED:
        return L"Decode of param set failed";
    default:
        return L"Decode failed due to unknown error";
    }
}

int DecodeResultOfException(int value)
{
    switch (value) {
    case 3:
        return DECODE_BAD_TAG;
    case 4:
        return DECODE_BAD_VERSION;
    case 5:
    case 6:
    case 7:
        return DECODE_HEADER_FAILED;
    case 8:
    case 9:
    case 10:
        return DECODE_MAP_FAILED;
    case 11:
    case 13:
    case 14:
        return DECODE_STROKE_FAILED;
    case 15:
    case 16:
    case 17:
    case 18:
        return DECODE_PARAMS_FAILED;
    default:
        return DECODE_UNKNOWN_ERROR;
    }
}

CNotifyDecode& CNotifyDecode::Shared()
{
    static CNotifyDecode shared;
    return shared;
}

// ---------------------------------------------------------------------------

// The image of a library's payload loaded piece by piece by the run's own
// threads: whichever thread needs bytes that are not in yet, or has nothing
// else to do yet, reads the next piece (the workers before the strokes are
// known, the GUI thread while it decodes the header, a worker whose stroke
// lies further on), taking its CRC-32 as it reads. Readers wait only for the
// bytes they need; the checksum is checked once every piece is in.
class CPayloadLoad {
public:
    // An image to be loaded from input (which outlives the load) in pieces of `piece` bytes.
    CPayloadLoad(CBinInputVeskFile* input, std::uint8_t* image, std::uint32_t size, std::size_t piece)
        : m_input(input), m_image(image), m_size(size), m_piece(std::max<std::size_t>(piece, 1)),
          m_pieces((size + m_piece - 1) / m_piece), m_crcs(m_pieces), m_done(m_pieces, 0)
    {
    }
    // An image loaded and checked already.
    explicit CPayloadLoad(std::uint32_t size) : m_size(size), m_loaded(size) {}

    // Reads the next piece nobody has taken; false once every piece is taken
    // (or the load was abandoned). Any thread.
    bool LoadNext()
    {
        const std::size_t p = m_next.fetch_add(1, std::memory_order_relaxed);
        if (p >= m_pieces)
            return false;
        const std::size_t from = p * m_piece;
        const std::size_t to = std::min<std::size_t>(m_size, from + m_piece);
        std::uint32_t crc = 0;
        const bool read = m_input->ReadPiece(m_image, from, to, crc);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_crcs[p] = {crc, to - from};
        m_done[p] = 1;
        ++m_doneCount;
        if (!read)
            m_failed = true;
        while (m_prefix < m_pieces && m_done[m_prefix])
            ++m_prefix;
        if (!m_failed)
            m_loaded.store(std::min<std::uint64_t>(m_size, std::uint64_t(m_prefix) * m_piece),
                           std::memory_order_release);
        m_changed.notify_all();
        return true;
    }

    // Waits until bytes [0, end) are in, reading pieces meanwhile; false
    // when they never will be (a piece could not be read, or the load was abandoned).
    bool WaitFor(std::uint64_t end)
    {
        end = std::min<std::uint64_t>(end, m_size);
        while (m_loaded.load(std::memory_order_acquire) < end) {
            if (LoadNext())
                continue;
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait(lock, [&] {
                return m_loaded.load(std::memory_order_relaxed) >= end || m_failed || m_abandoned ||
                       m_doneCount == m_pieces;
            });
            if (m_loaded.load(std::memory_order_relaxed) < end)
                return false;
        }
        return true;
    }

    // Reads what is left, waits for every piece and checks the checksum:
    // true when the whole payload is in and sound.
    bool Complete()
    {
        while (LoadNext()) {
        }
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_doneCount == m_pieces || m_abandoned; });
        if (m_failed || m_abandoned)
            return false;
        return !m_input || m_input->VerifyPieces(m_crcs);
    }

    // The stroke jobs exist: workers may take them.
    void PublishStrokes()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_strokes = true;
        m_changed.notify_all();
    }
    bool StrokesPublished()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_strokes;
    }
    // Reads pieces until the strokes are known; false when the load was
    // abandoned before they were.
    bool WaitForStrokes()
    {
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_strokes || m_abandoned)
                    return m_strokes && !m_abandoned;
            }
            if (!LoadNext())
                break;
        }
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_strokes || m_abandoned; });
        return m_strokes && !m_abandoned;
    }

    // Nothing more is read or published: every waiter returns.
    void Abandon()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_abandoned = true;
        m_next.store(m_pieces, std::memory_order_relaxed);
        m_changed.notify_all();
    }

private:
    CBinInputVeskFile* m_input = nullptr;
    std::uint8_t* m_image = nullptr;
    std::uint32_t m_size;
    std::size_t m_piece = 1;
    std::size_t m_pieces = 0;
    std::atomic<std::size_t> m_next{0};
    std::atomic<std::uint64_t> m_loaded{0}; // bytes [0, m_loaded) are in
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Under the mutex:
    std::vector<std::pair<std::uint32_t, std::size_t>> m_crcs;
    std::vector<char> m_done;
    std::size_t m_doneCount = 0;
    std::size_t m_prefix = 0; // pieces [0, m_prefix) are in
    bool m_failed = false;
    bool m_strokes = false;
    bool m_abandoned = false;
};

namespace {
// A view of the image while it is loaded: every read waits until its bytes are in.
class CBinStreamLoading : public CBinStreamRef {
public:
    CBinStreamLoading(const std::uint8_t* data, std::uint32_t size, CPayloadLoad& load)
        : CBinStreamRef(data, size), m_load(load)
    {
    }
    std::uint32_t LoadBlock(std::uint32_t position, std::uint32_t count, std::uint8_t* destination) override
    {
        if (!m_load.WaitFor(std::uint64_t(position) + count))
            return 0;
        return CBinStreamRef::LoadBlock(position, count, destination);
    }
    const std::uint8_t* DirectData(std::uint32_t position, std::uint32_t count) override
    {
        if (!m_load.WaitFor(std::uint64_t(position) + count))
            return nullptr;
        return CBinStreamRef::DirectData(position, count);
    }

private:
    CPayloadLoad& m_load;
};
} // namespace

CDecodeData::CDecodeData(CSmpDecode* decoder_, std::int32_t strokeId_, std::unique_ptr<CBinStreamRef> view_)
    : decoder(decoder_), strokeId(strokeId_), view(std::move(view_)),
      stream(std::make_unique<CSmpStreamBridgeDecode>()), info(std::make_unique<SStrokeInfo>())
{
}

CDecodeData::~CDecodeData() = default;

int CDecodeStrokeThread::Run()
{
    if (!m_run.m_load->WaitForStrokes())
        return 0; // the run ended before its strokes were known
    for (std::size_t i = 0; !IsStopRequested() && m_run.m_handout.Take(i);) {
        CDecodeData& job = *m_run.m_jobs[m_run.m_order[i]];
        // The decoder's own failures and anything else (out of memory) alike
        // fail the stroke; nothing ever ends the program.
        int r = DECODE_FAILED;
        try {
            r = m_run.DecodeStroke(job.strokeId, *job.view, *job.info, *job.stream);
        } catch (...) {
            r = DECODE_FAILED;
        }
        job.result = r == DECODE_OK ? DECODE_OK : DECODE_FAILED;
        if (r != DECODE_OK)
            return 2;
    }
    return 0;
}

// ---------------------------------------------------------------------------

CBinInputVeskFile::CBinInputVeskFile(const wxString& path, bool verifyOnRead)
    : m_meta(std::make_unique<Kestor::FileStream::CMetaData>())
{
    m_stream = std::make_unique<Kestor::FileStream::CBINFileInputStream>(path, m_meta.get(), verifyOnRead ? 1 : 0);
}

CBinInputVeskFile::~CBinInputVeskFile() = default;

bool CBinInputVeskFile::IsOpen() const
{
    return m_stream && m_stream->IsOk() && m_stream->GetError() == 0;
}

std::uint32_t CBinInputVeskFile::GetSize() const
{
    const std::int64_t length = m_stream ? m_stream->GetLength() : 0;
    return length > 0 && length <= 0xFFFFFFFFll ? static_cast<std::uint32_t>(length) : 0;
}

bool CBinInputVeskFile::Read(std::uint8_t* buffer, std::uint32_t count)
{
    if (!IsOpen())
        return false;
    m_stream->Read(buffer, count);
    return m_stream->LastRead() == count;
}

bool CBinInputVeskFile::ReadAll(std::uint8_t* buffer, std::uint32_t count, int threads)
{
    return IsOpen() && m_stream->ReadPayload(buffer, count, threads);
}

bool CBinInputVeskFile::ReadsInPieces() const
{
    return IsOpen() && m_stream->ReadsInPieces();
}

bool CBinInputVeskFile::ReadPiece(std::uint8_t* buffer, std::size_t from, std::size_t to,
                                  std::uint32_t& crc) const
{
    return m_stream->ReadPayloadPiece(buffer, from, to, crc);
}

bool CBinInputVeskFile::VerifyPieces(const std::vector<std::pair<std::uint32_t, std::size_t>>& pieces)
{
    return IsOpen() && m_stream->VerifyPieces(pieces);
}

// ---------------------------------------------------------------------------

template <typename F> int CDecodeMultiThreaded::Guarded(const F& call)
{
    try {
        call();
        return DECODE_OK;
    } catch (CSmpDecode::EException value) {
        return DecodeResultOfException(value);
    } catch (...) {
        return DECODE_FAILED;
    }
}

CDecodeMultiThreaded::CDecodeMultiThreaded(const wxString& inputPath, INotifyDecode* notify)
    : m_inputPath(inputPath), m_notify(notify)
{
}

CDecodeMultiThreaded::~CDecodeMultiThreaded()
{
    // No worker may outlive the decoder, the jobs or the file image it reads.
    Reset();
}

int CDecodeMultiThreaded::ThreadCount() const
{
    return m_threads > 0 ? m_threads : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

int CDecodeMultiThreaded::OpenImage(bool inPieces)
{
    m_image.reset();
    m_load.reset();
    m_input = std::make_unique<CBinInputVeskFile>(m_inputPath, true);
    if (!m_input->IsOpen()) {
        m_input.reset();
        return DECODE_OPEN_FAILED;
    }
    const std::uint32_t size = m_input->GetSize();
    try {
        TBlock<std::uint8_t> payload = TakeBlock<std::uint8_t>(size > 0 ? size : 1);
        if (inPieces && m_input->ReadsInPieces()) {
            m_load = std::make_unique<CPayloadLoad>(m_input.get(), payload.get(), size, m_pieceSize);
        } else {
            // One pass over the file: the payload is read and its checksum
            // taken piece by piece on the threads the strokes will use.
            if (!m_input->ReadAll(payload.get(), size, ThreadCount())) {
                m_input.reset();
                return DECODE_OPEN_FAILED;
            }
            m_input.reset();
            m_load = std::make_unique<CPayloadLoad>(size);
        }
        m_image = std::make_unique<CBinStreamMemory>();
        m_image->Adopt(std::move(payload), size);
    } catch (const std::bad_alloc&) {
        m_image.reset();
        m_load.reset();
        m_input.reset();
        return DECODE_OPEN_FAILED;
    }
    return DECODE_OK;
}

int CDecodeMultiThreaded::OpenDecoder(CBinStream& stream, SInstrument& instrument, bool jobsEarly)
{
    m_format = ReadFormat(stream);
    if (m_format.kind == 0) {
        m_format = SFormat();
        return DECODE_UNKNOWN_FORMAT;
    }
    m_decoder = CreateDecoder(m_format, wxFileName(m_inputPath).GetName());
    if (jobsEarly)
        m_decoder->SetStrokesKnown([this, &instrument] { CreateJobs(instrument); });
    stream.Seek(0);
    const int c = BeginFile(stream, instrument);
    return c == DECODE_OK ? DECODE_OK : MapResult(c);
}

int CDecodeMultiThreaded::LoadFile(SInstrument& instrument)
{
    m_instrument = &instrument;
    m_format = SFormat();
    int r = OpenImage(false);
    if (r == DECODE_OK)
        r = OpenDecoder(*m_image, instrument, false);
    if (r != DECODE_OK)
        CleanUp();
    return r;
}

void CDecodeMultiThreaded::CreateJobs(const SInstrument& instrument)
{
    const SKeyMap& map = instrument.GetKeyMap();
    m_jobCount = map.GetLayerCount();
    m_output->Reserve(m_output->Size() + static_cast<std::size_t>(m_jobCount));
    m_jobs.clear();
    const std::uint8_t* data = m_image->GetData();
    const std::uint32_t size = m_image->GetSize();
    for (int i = 0; i < m_jobCount; ++i)
        m_jobs.push_back(
            std::make_unique<CDecodeData>(m_decoder.get(), map.GetLayer(i).m_strokeId,
                                          std::make_unique<CBinStreamLoading>(data, size, *m_load)));
    // The file holds the strokes in descending id order: taken in that order,
    // the strokes whose bytes come in first are decoded first.
    m_order.resize(m_jobs.size());
    for (std::size_t i = 0; i < m_order.size(); ++i)
        m_order[i] = i;
    std::stable_sort(m_order.begin(), m_order.end(),
                     [&](std::size_t a, std::size_t b) { return m_jobs[a]->strokeId > m_jobs[b]->strokeId; });
    m_handout.Reset(m_jobs.size());
    m_load->PublishStrokes();
}

int CDecodeMultiThreaded::Start(SInstrument& instrument, CStrokeInputList& output)
{
    if (m_running)
        return DECODE_FAILED;
    CleanUp();
    m_instrument = &instrument;
    m_output = &output;
    m_format = SFormat();
    m_jobCount = 0;
    m_finishing = false;
    int r = OpenImage(true);
    if (r != DECODE_OK)
        return r;
    // The workers read the file's pieces from the start, and decode the
    // strokes as soon as the header has named them.
    m_handout.Reset(0);
    Init(CStrokeHandout::WorkerCount(m_threads, std::numeric_limits<std::size_t>::max()), m_threads);
    if (!StartJobs()) {
        m_load->Abandon();
        m_running = true;
        m_finishing = true; // the base ends the run with -1
        return DECODE_FAILED;
    }
    {
        CBinStreamLoading header(m_image->GetData(), m_image->GetSize(), *m_load);
        r = OpenDecoder(header, instrument, true);
    }
    // A file that is damaged fails as one that cannot be read, whatever its
    // header said; nothing is handed out before the whole file has been found sound.
    if (!m_load->Complete()) {
        r = DECODE_OPEN_FAILED;
        m_format = SFormat(); // nothing was detected in a file that could not be read
    }
    m_input.reset();
    if (r == DECODE_OK && !m_load->StrokesPublished())
        CreateJobs(instrument); // a decoder that named no strokes while reading the header
    if (r != DECODE_OK) {
        m_load->Abandon();
        CleanUp();
        return r;
    }
    m_running = true;
    return DECODE_OK;
}

void CDecodeMultiThreaded::Cancel()
{
    if (!m_running || m_finishing)
        return;
    m_finishing = true;
    Finish(DECODE_FAILED);
}

Kestor::Thread::CThreadBase* CDecodeMultiThreaded::GetJob(int)
{
    return new CDecodeStrokeThread(*this);
}

void CDecodeMultiThreaded::OnJobDone(Kestor::Thread::CThreadBase*) {}

void CDecodeMultiThreaded::HandOut()
{
    for (auto& job : m_jobs) {
        job->stream->SetPosition(0);
        m_output->Add(std::move(job->info), std::move(job->stream));
    }
}

void CDecodeMultiThreaded::OnAllDone()
{
    if (m_finishing)
        return;
    // Every worker has ended: the jobs and the image are the GUI thread's again.
    Reset();
    m_running = false;
    const int b = MapResult(FinishFile(*m_image, *m_instrument));
    HandOut();
    CleanUp();
    if (m_notify)
        m_notify->OnDecodeDone(b);
}

void CDecodeMultiThreaded::OnJobError(Kestor::Thread::CThreadBase*)
{
    if (m_finishing)
        return; // the run is ending already
    m_finishing = true;
    Finish(DECODE_FAILED);
}

void CDecodeMultiThreaded::OnFinished(int result)
{
    m_running = false;
    m_finishing = false;
    // The watchdog may fire while a worker still decodes: CleanUp joins it
    // before the decoder, its job or the image are freed.
    CleanUp();
    if (m_notify)
        m_notify->OnDecodeDone(result);
}

int CDecodeMultiThreaded::ReadHeader(CBinStream& stream, SInstrument& instrument)
{
    return Guarded([&] { m_decoder->ReadHeader(stream, instrument); });
}

void CDecodeMultiThreaded::CleanUp()
{
    if (m_load)
        m_load->Abandon();
    Reset();
    m_jobs.clear();
    m_order.clear();
    m_decoder.reset();
    m_load.reset();
    m_input.reset();
    m_image.reset();
}

// ---------------------------------------------------------------------------

CDecodeBundle::CDecodeBundle(const wxString& inputPath, INotifyDecode* notify)
    : CDecodeMultiThreaded(inputPath, notify)
{
}

CDecodeBundle::~CDecodeBundle()
{
    Reset();
}

int CDecodeBundle::BeginFile(CBinStream& stream, SInstrument& instrument)
{
    return ReadHeader(stream, instrument);
}

int CDecodeBundle::DecodeStroke(std::int32_t strokeId, CBinStream& stream, SStrokeInfo& info,
                                CSmpStream& sink)
{
    return Guarded([&] { m_decoder->DecodeStroke(strokeId, stream, info, sink); });
}

int CDecodeBundle::FinishFile(CBinStream& stream, SInstrument& instrument)
{
    return Guarded([&] { m_decoder->Finish(stream, instrument); });
}

// ---------------------------------------------------------------------------

CPeekBundle::CPeekBundle(const wxString& inputPath)
    : CDecodeMultiThreaded(inputPath, &CNotifyDecode::Shared())
{
    SInstrument instrument;
    if (LoadFile(instrument) == DECODE_OK)
        m_instrumentFlag = instrument.GetHeader().GetInstrumentFlag();
}

CPeekBundle::~CPeekBundle()
{
    Reset();
}

int CPeekBundle::BeginFile(CBinStream& stream, SInstrument& instrument)
{
    return ReadHeader(stream, instrument);
}

} // namespace Kestor::Codec::Util
