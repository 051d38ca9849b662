#include "kestor/coderun/encode_run.h"

#include "kestor/codec/instrument.h"
#include "kestor/codec/smp_encode.h"
#include "kestor/codec/stroke_encoder.h"
#include "kestor/product/categories.h"

#include <algorithm>

namespace Kestor::Codec::Util {

wxString EncodeResultText(int code)
{
    switch (code) {
    case ENCODE_OK:
        return L"Encoding succeeded";
    case ENCODE_FAILED:
        return L"Encoding failed";
    case ENCODE_OPEN_FAILED:
        return L"Encoding failed: Unable to open file";
    case ENCODE_EXPAND_FAILED:
        return L"Encoding failed to expand";
    case ENCODE_BANDWIDTH:
        return L"Encoding failed: Bandwidth too low";
    case ENCODE_MULTIPLE_SAMPLES:
        return L"Encoding failed: Multiple samples in zone";
    case ENCODE_CANCELLED:
        return L"Encoding cancelled by user";
    case ENCODE_UP_TO_DATE:
        return L"Encoding failed: File is up to date";
    case ENCODE_INVALID_LOOP:
        return L"Encoding failed: Invalid loop settings";
    default:
        return L"Unknown encoding failure";
    }
}

int EncodeResultOfException(int value)
{
    switch (value) {
    case 0:
        return ENCODE_EXPAND_FAILED;
    case 1:
        return ENCODE_BANDWIDTH;
    case 2:
        return ENCODE_CANCELLED;
    case 3:
    case 4:
        return ENCODE_INVALID_LOOP;
    default:
        return ENCODE_FAILED;
    }
}

namespace {
// Runs an encoder call on the GUI thread: ENCODE_OK, or the result of what it threw.
template <typename F> int Guarded(const F& call)
{
    try {
        call();
        return ENCODE_OK;
    } catch (CSmpEncode::EException value) {
        return EncodeResultOfException(value);
    } catch (...) {
        return ENCODE_FAILED;
    }
}
} // namespace

int CEncodeStrokeThread::Run()
{
    for (std::size_t i = 0; !IsStopRequested() && m_run.m_handout.Take(i);) {
        CStrokeJob& job = *m_run.m_jobs[i];
        bool refused = false; // by the coder, for what the stroke holds
        try {
            job.encoder->EncodeStroke(*job.info, *job.stream);
            // Its section and those after it that are coded already go to
            // the file now, unless another worker is writing: then that one
            // takes them in its turn.
            job.encoder->StrokeCoded(job.info->m_id);
            job.result = ENCODE_OK;
        } catch (CSmpEncode::EException value) {
            job.result = EncodeResultOfException(value);
            refused = job.result != ENCODE_CANCELLED;
        } catch (...) {
            // Out of memory and the like fail the run; they never end the program.
            job.result = ENCODE_FAILED;
        }
        if (job.result != ENCODE_OK) {
            m_result = job.result;
            if (refused)
                m_failedStroke = job.info->m_id;
            return 2;
        }
        PostProgress(job.index);
    }
    return 0;
}

// ---------------------------------------------------------------------------

CBinOutputVeskFile::CBinOutputVeskFile(const wxString& path, const Kestor::FileStream::CTag& tag,
                                       std::int32_t version, std::int32_t category)
    : m_meta(std::make_unique<Kestor::FileStream::CMetaData>())
{
    m_meta->SetTypeTag(tag);
    m_meta->SetBank(-1);
    m_meta->SetLocation(-1);
    m_meta->SetCategory(category);
    m_meta->SetVersion(version);
    m_stream = std::make_unique<Kestor::FileStream::CBINFileOutputStream>(path, m_meta.get(), 1);
}

CBinOutputVeskFile::~CBinOutputVeskFile() = default;

bool CBinOutputVeskFile::IsOpen() const
{
    return m_stream && m_stream->IsOk() && m_stream->GetError() == 0;
}

std::uint32_t CBinOutputVeskFile::GetSize()
{
    Flush();
    const std::int64_t length =
        m_stream ? m_stream->GetLength() - Kestor::FileStream::SCBINHeader::SIZE_LAYOUT1 : 0;
    return length > 0 ? static_cast<std::uint32_t>(length) : 0;
}

void CBinOutputVeskFile::StoreBlock(const std::uint8_t* bytes, std::uint32_t count, std::uint32_t position)
{
    if (!MoveTo(position))
        return;
    m_stream->Write(bytes, count);
    m_next = std::uint64_t(position) + count;
    if (m_stream->LastWrite() != count)
        m_failed = true;
}

void CBinOutputVeskFile::StoreBlock(const std::uint8_t* bytes, std::uint32_t count, std::uint32_t position,
                                    std::uint32_t crc32)
{
    if (!MoveTo(position))
        return;
    m_stream->Write(bytes, count, crc32);
    m_next = std::uint64_t(position) + count;
    if (m_stream->LastWrite() != count)
        m_failed = true;
    // The disk takes the file while the strokes are still coded, so the
    // final sync has little left to wait for.
    if (m_next >= m_writtenBack + WRITE_BACK_STEP) {
        m_stream->StartWriteBack();
        m_writtenBack = m_next;
    }
}

bool CBinOutputVeskFile::MoveTo(std::uint32_t position)
{
    if (!m_stream || m_failed)
        return false;
    // Stores follow each other: only a store elsewhere (a size written back
    // into its section) moves the file, which keeps the file's buffer whole.
    if (position != m_next && m_stream->Seek(position) != static_cast<std::int64_t>(position)) {
        m_failed = true;
        return false;
    }
    return true;
}

bool CBinOutputVeskFile::Close()
{
    if (!IsOpen())
        return false;
    Flush();
    if (m_failed)
        return false;
    return m_stream->Close();
}

// ---------------------------------------------------------------------------

CEncodeMultiThreaded::CEncodeMultiThreaded(const SFormat& format, const wxString& outputPath,
                                           IProgress* progress, INotifyEncode* notify)
    : m_format(format), m_outputPath(outputPath), m_notify(notify), m_progress(progress),
      m_statistics(std::make_unique<CProgressEx>(progress))
{
}

CEncodeMultiThreaded::~CEncodeMultiThreaded()
{
    // No worker may outlive the encoder, the jobs or the inputs it reads.
    Reset();
}

int CEncodeMultiThreaded::Start(SInstrument& instrument, const CStrokeInputList& inputs)
{
    if (m_running)
        return ENCODE_FAILED;
    m_inputs = &inputs;
    m_systemError = 0;
    m_failedStroke = -1;
    m_done = 0;
    m_jobCount = static_cast<int>(inputs.Size());
    m_finishing = false;
    m_empty = false;
    m_statistics = std::make_unique<CProgressEx>(m_progress);
    SEncoderOptions options;
    options.startResolution = 14;
    options.order0Only = false;
    options.width16 = false;
    options.shiftMode = 2;
    m_encoder = CreateEncoder(m_format, options, m_statistics.get());
    m_jobs.clear();
    for (int i = 0; i < m_jobCount; ++i) {
        auto job = std::make_unique<CStrokeJob>();
        job->encoder = m_encoder.get();
        job->info = inputs[static_cast<std::size_t>(i)].info;
        job->stream = inputs[static_cast<std::size_t>(i)].stream;
        m_jobs.push_back(std::move(job));
    }
    // The file takes the strokes in descending id order as they finish: the
    // workers take them in that order too, so the writing keeps pace with the coding.
    std::stable_sort(m_jobs.begin(), m_jobs.end(), [](const auto& a, const auto& b) {
        return a->info && b->info && a->info->m_id > b->info->m_id;
    });
    for (std::size_t i = 0; i < m_jobs.size(); ++i)
        m_jobs[i]->index = static_cast<int>(i);
    m_handout.Reset(m_jobs.size());
    // One job per worker; each codes strokes until none is left.
    Init(CStrokeHandout::WorkerCount(m_threads, m_jobs.size()), m_threads);
    if (Kestor::Thread::CThreadHandler* pool = GetPool())
        pool->Bind(
            wxEVT_THREAD, [this](wxThreadEvent& event) { OnStrokeCoded(event.GetInt()); },
            Kestor::Thread::THREAD_EVENT_PROGRESS);

    // Every layer needs its stroke: the encoder would write a layer without
    // coded data as an empty stroke.
    int r = m_jobCount == instrument.GetKeyMap().GetLayerCount() ? ENCODE_OK : ENCODE_FAILED;
    for (int i = 0; r == ENCODE_OK && i < m_jobCount; ++i)
        if (!m_jobs[static_cast<std::size_t>(i)]->info || !m_jobs[static_cast<std::size_t>(i)]->stream)
            r = ENCODE_FAILED;
    if (r == ENCODE_OK)
        r = BeginFile(instrument);
    if (r == ENCODE_OK) {
        if (CBinStream* out = GetOutputStream()) {
            std::vector<CSmpEncode::SStrokeSamples> strokes;
            for (const auto& job : m_jobs)
                strokes.emplace_back(job->info->m_id, job->stream);
            r = Guarded([&] { m_encoder->StartOutput(*out, strokes); });
        }
    }
    if (r != ENCODE_OK) {
        CleanUp();
        EndFile(r);
        return r;
    }
    m_running = true;
    if (m_jobCount == 0) {
        // Nothing to code: the file is finished as soon as the caller is back
        // in the event loop, and the end is reported as for any run.
        m_empty = true;
        Finish(ENCODE_OK);
        return ENCODE_OK;
    }
    if (!StartJobs())
        m_finishing = true; // the base ends the run with -1
    return ENCODE_OK;
}

void CEncodeMultiThreaded::Cancel()
{
    if (!m_running || m_finishing)
        return;
    m_finishing = true;
    m_empty = false;
    if (m_statistics)
        m_statistics->RequestStop();
    Finish(ENCODE_CANCELLED);
}

Kestor::Thread::CThreadBase* CEncodeMultiThreaded::GetJob(int)
{
    return new CEncodeStrokeThread(*this);
}

void CEncodeMultiThreaded::OnStrokeCoded(int jobIndex)
{
    if (jobIndex < 0 || static_cast<std::size_t>(jobIndex) >= m_jobs.size())
        return;
    ++m_done;
    if (m_progress && m_jobCount > 0)
        m_progress->SetPercent(static_cast<int>(double(m_done) * 100.0 / double(m_jobCount)));
}

void CEncodeMultiThreaded::OnJobDone(Kestor::Thread::CThreadBase*)
{
    // A worker found no stroke left; its strokes were reported one by one.
}

void CEncodeMultiThreaded::OnAllDone()
{
    if (m_finishing)
        return;
    if (m_done != m_jobCount) {
        // Every worker has ended, yet a stroke was never reported: the file
        // would lack it.
        m_finishing = true;
        Finish(ENCODE_FAILED);
        return;
    }
    m_running = false;
    const int d = FinishFile();
    if (d != ENCODE_OK)
        EndFile(d);
    if (m_notify)
        m_notify->OnEncodeDone(d);
}

void CEncodeMultiThreaded::OnJobError(Kestor::Thread::CThreadBase* thread)
{
    if (m_finishing)
        return; // the run is ending already with its own result
    const auto* worker = static_cast<CEncodeStrokeThread*>(thread);
    int result = worker->GetResult();
    if (result == ENCODE_OK)
        result = ENCODE_FAILED;
    m_failedStroke = worker->GetFailedStroke();
    m_finishing = true;
    if (m_statistics)
        m_statistics->RequestStop();
    Finish(result);
}

void CEncodeMultiThreaded::OnFinished(int result)
{
    m_running = false;
    m_finishing = false;
    if (m_empty && result == ENCODE_OK) {
        m_empty = false;
        Reset();
        const int d = FinishFile();
        if (d != ENCODE_OK)
            EndFile(d);
        if (m_notify)
            m_notify->OnEncodeDone(d);
        return;
    }
    End(result);
}

void CEncodeMultiThreaded::End(int result)
{
    CleanUp();
    EndFile(result);
    if (m_notify)
        m_notify->OnEncodeDone(result);
}

void CEncodeMultiThreaded::CleanUp()
{
    // The watchdog may have fired while a worker still codes: joining it
    // comes before anything it uses is freed.
    Reset();
    m_jobs.clear();
    m_encoder.reset();
    m_statistics.reset();
}

void CEncodeMultiThreaded::GetStatistics(SEncodeStatistics& s) const
{
    s = SEncodeStatistics();
    if (!m_statistics)
        return;
    s.inputBytes = m_statistics->GetInputBytes();
    s.outputBytes = m_statistics->GetOutputBytes();
    s.ratio = s.inputBytes != 0 ? double(s.outputBytes) / double(s.inputBytes) * 100.0 : 0.0;
    s.lowestBlockRatio = m_statistics->GetLowestRatio();
    s.highestBlockRatio = m_statistics->GetHighestRatio();
    const auto orders = m_statistics->GetOrderHistogram();
    const auto widths = m_statistics->GetWidthHistogram();
    s.orderBins = 8;
    double orderSum = 0;
    for (int i = 0; i < 8; ++i)
        orderSum += orders[static_cast<std::size_t>(i)];
    for (int i = 0; i < 8; ++i)
        s.orderPercent[static_cast<std::size_t>(i)] =
            orderSum > 0 ? orders[static_cast<std::size_t>(i)] * 100.0 / orderSum : 0.0;
    s.widthBins = 15;
    double widthSum = 0;
    for (int i = 1; i <= 15; ++i)
        widthSum += widths[static_cast<std::size_t>(i)];
    for (int i = 0; i < 15; ++i)
        s.widthPercent[static_cast<std::size_t>(i)] =
            widthSum > 0 ? widths[static_cast<std::size_t>(i + 1)] * 100.0 / widthSum : 0.0;
}

// ---------------------------------------------------------------------------

CEncodeBundle::CEncodeBundle(const SFormat& format, const wxString& outputPath, IProgress* progress,
                             INotifyEncode* notify)
    : CEncodeMultiThreaded(format, outputPath, progress, notify)
{
}

CEncodeBundle::~CEncodeBundle()
{
    Reset();
}

int CEncodeBundle::BeginFile(SInstrument& instrument)
{
    const SCategoryInfo* category = instrument.GetCategory();
    const std::int32_t key = category ? static_cast<std::int32_t>(Kestor::Product::MakeCategoryKey(
                                            category->m_category, category->m_subCategory))
                                      : 0;
    const std::int32_t version = GetFileVersion(m_format, instrument.GetHeader().GetNameVersion());
    m_sink =
        std::make_unique<CBinOutputVeskFile>(m_outputPath, Kestor::FileStream::CTag("vsmp"), version, key);
    if (!m_sink->IsOpen()) {
        m_systemError = m_sink->GetSystemError();
        m_sink.reset();
        return ENCODE_OPEN_FAILED;
    }
    try {
        m_encoder->WriteHeader(instrument);
    } catch (CSmpEncode::EException value) {
        return EncodeResultOfException(value);
    } catch (...) {
        return ENCODE_FAILED;
    }
    return ENCODE_OK;
}

int CEncodeBundle::FinishFile()
{
    if (!m_sink || !m_encoder)
        return ENCODE_FAILED;
    int result = ENCODE_OK;
    try {
        m_encoder->Finish(*m_sink);
        // A write that failed (full disk, folder removed) is a failed encode:
        // the new file is never made and nothing truncated is left. Its
        // reason is kept for the caller's message.
        if (!m_sink->Close()) {
            m_systemError = m_sink->GetSystemError();
            result = ENCODE_FAILED;
        }
    } catch (...) {
        result = ENCODE_FAILED;
    }
    m_sink.reset();
    return result;
}

int CEncodeBundle::EndFile(int result)
{
    // The new content lives in a temporary file until the sink closes; dropping
    // the sink removes it, and a file that was there before stays as it was.
    m_sink.reset();
    return result;
}

} // namespace Kestor::Codec::Util
