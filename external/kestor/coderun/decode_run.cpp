#include "kestor/coderun/decode_run.h"

#include "kestor/codec/instrument.h"
#include "kestor/codec/smp_decode.h"
#include "kestor/codec/smp_stream.h"
#include "kestor/filestream/container_streams.h"
#include "kestor/filestream/meta_data.h"

#include <wx/filename.h>

#include <algorithm>
#include <cstring>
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

CDecodeData::CDecodeData(CSmpDecode* decoder_, std::int32_t strokeId_, CBinStreamMemory& image)
    : decoder(decoder_), strokeId(strokeId_), view(std::make_unique<CBinStreamRef>(image)),
      stream(std::make_unique<CSmpStreamBridgeDecode>()), info(std::make_unique<SStrokeInfo>())
{
}

CDecodeData::~CDecodeData() = default;

int CDecodeStrokeThread::Run()
{
    for (std::size_t i = 0; !IsStopRequested() && m_run.m_handout.Take(i);) {
        CDecodeData& job = *m_run.m_jobs[i];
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

int CDecodeMultiThreaded::LoadFile(SInstrument& instrument)
{
    m_instrument = &instrument;
    m_format = SFormat();
    m_image.reset();
    {
        // One pass over the file: the payload is read and its checksum taken
        // piece by piece, and the memory stream takes the block over.
        CBinInputVeskFile input(m_inputPath, true);
        if (input.IsOpen()) {
            const std::uint32_t size = input.GetSize();
            try {
                std::unique_ptr<std::uint8_t[]> payload(new std::uint8_t[size > 0 ? size : 1]);
                // The threads the strokes will use read the file's pieces.
                const int threads = m_threads > 0 ? m_threads
                                                  : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
                if (input.ReadAll(payload.get(), size, threads)) {
                    m_image = std::make_unique<CBinStreamMemory>();
                    m_image->Adopt(std::move(payload), size);
                }
            } catch (const std::bad_alloc&) {
                m_image.reset();
            }
        }
    }
    if (!m_image)
        return DECODE_OPEN_FAILED;

    m_format = ReadFormat(*m_image);
    if (m_format.kind == 0) {
        m_format = SFormat();
        CleanUp();
        return DECODE_UNKNOWN_FORMAT;
    }
    m_decoder = CreateDecoder(m_format, wxFileName(m_inputPath).GetName());
    m_image->Seek(0);
    const int c = BeginFile(*m_image, instrument);
    if (c != DECODE_OK) {
        CleanUp();
        return MapResult(c);
    }
    return DECODE_OK;
}

int CDecodeMultiThreaded::Start(SInstrument& instrument, CStrokeInputList& output)
{
    if (m_running)
        return DECODE_FAILED;
    const int r = LoadFile(instrument);
    if (r != DECODE_OK)
        return r;
    const SKeyMap& map = instrument.GetKeyMap();
    m_jobCount = map.GetLayerCount();
    m_output = &output;
    output.Reserve(output.Size() + static_cast<std::size_t>(m_jobCount));
    m_jobs.clear();
    for (int i = 0; i < m_jobCount; ++i)
        m_jobs.push_back(
            std::make_unique<CDecodeData>(m_decoder.get(), map.GetLayer(i).m_strokeId, *m_image));
    m_finishing = false;
    m_empty = false;
    m_handout.Reset(m_jobs.size());
    // One job per worker; each decodes strokes until none is left.
    Init(CStrokeHandout::WorkerCount(m_threads, m_jobs.size()), m_threads);
    m_running = true;
    if (m_jobCount == 0) {
        // No stroke to decode: the base would never report completion, so the
        // run is ended here and reported once the caller is back in the loop.
        m_empty = true;
        Finish(DECODE_OK);
        return DECODE_OK;
    }
    if (!StartJobs()) {
        m_finishing = true; // the base ends the run with -1
        return DECODE_FAILED;
    }
    return DECODE_OK;
}

void CDecodeMultiThreaded::Cancel()
{
    if (!m_running || m_finishing)
        return;
    m_finishing = true;
    m_empty = false;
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
    if (m_empty && result == DECODE_OK) {
        m_empty = false;
        Reset();
        const int b = MapResult(FinishFile(*m_image, *m_instrument));
        CleanUp();
        if (m_notify)
            m_notify->OnDecodeDone(b);
        return;
    }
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
    Reset();
    m_jobs.clear();
    m_decoder.reset();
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
