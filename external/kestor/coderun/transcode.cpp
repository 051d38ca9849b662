/*
 * Decodes and re-encodes a list of library files one after the other, driven by callbacks instead
 * of a blocking loop. Start plans the output paths and begins the first job. When its decode run
 * ends, OnDecodeDone starts the encode run on the same instrument and strokes, and OnEncodeDone
 * passes the outcome to ReportJobDone. From there a delayed call leads to JobFinished, which
 * begins the next file or tells the receiver that the batch has ended. A failure ends the batch
 * and leaves the later files unconverted.
 */
#include "kestor/coderun/transcode.h"

#include "kestor/base/delayed.h"
#include "kestor/base/file_system.h"
#include "kestor/base/temp_folder.h"
#include "kestor/zip/case_fold.h"

#include <wx/filename.h>

namespace Kestor::Transcode {

using namespace Kestor::Codec;
using namespace Kestor::Codec::Util;

CTranscode::CTranscode(CTranscodeMulti& owner, const STranscodeTarget& target, const wxString& inputPath,
                       const wxString& outputPath)
    : m_target(target), m_inputPath(inputPath), m_outputPath(outputPath), m_owner(owner)
{
}

CTranscode::~CTranscode()
{
    // The runs join their workers before the strokes and the instrument go.
    m_encode.reset();
    m_decode.reset();
}

int CTranscode::Start(int threads)
{
    // Kept because the encode run is made later, in OnDecodeDone, and gets the same thread count.
    m_threads = threads;
    m_decode = m_owner.MakeDecodeRun(m_inputPath, this);
    m_decode->SetThreadCount(threads);
    const int b = m_decode->Start(m_instrument, m_strokes);
    m_sourceFormat = m_decode->GetFormat();
    if (b != DECODE_OK) {
        m_detail = DecodeResultText(b);
        // A run whose worker could not start still reports its end: the
        // caller has the failure already, so that report is dropped.
        m_decode->SetNotify(nullptr);
        return b;
    }
    return 0;
}

void CTranscode::Cancel()
{
    // The encode run is made after decoding has ended, so it is asked first; the finished decode
    // run still exists then. With neither running, nothing happens.
    if (m_encode && m_encode->IsRunning())
        m_encode->Cancel();
    else if (m_decode && m_decode->IsRunning())
        m_decode->Cancel();
}

void CTranscode::OnDecodeDone(int result)
{
    if (result != DECODE_OK) {
        m_detail = DecodeResultText(result);
        m_owner.ReportJobDone(TRANSCODE_DECODE_ERROR, m_statistics);
        return;
    }
    // Has to fall between the two runs: the header is there once decoding has succeeded, and the
    // encode run is handed this same instrument.
    m_instrument.GetHeader().SetConverter(m_target.converter);
    m_encode = m_owner.MakeEncodeRun(m_target.format, m_outputPath, this, this);
    m_encode->SetThreadCount(m_threads);
    const int r = m_encode->Start(m_instrument, m_strokes);
    if (r != ENCODE_OK) {
        m_detail = EncodeResultText(r);
        m_owner.ReportJobDone(TRANSCODE_ENCODE_ERROR, m_statistics);
    }
}

void CTranscode::OnEncodeDone(int result)
{
    // Fetched before the result is looked at, so a failed encode reports its statistics too.
    m_encode->GetStatistics(m_statistics);
    if (result == ENCODE_OK) {
        m_owner.ReportJobDone(TRANSCODE_OK, m_statistics);
        return;
    }
    m_detail = EncodeResultText(result);
    m_owner.ReportJobDone(TRANSCODE_ENCODE_ERROR, m_statistics);
}

// ---------------------------------------------------------------------------

CTranscodeMulti::CTranscodeMulti(ITranscode* receiver, const STranscodeTarget& target,
                                 const std::vector<wxString>& inputs, bool besideSource)
    : m_delayed(std::make_unique<Kestor::Delegate::CDelayed>(&CTranscodeMulti::OnDelayed, this)),
      m_receiver(receiver), m_target(target), m_besideSource(besideSource), m_inputs(inputs),
      // The private folder is made only for a batch that writes into it.
      m_tempFolder(besideSource ? nullptr
                                : std::make_unique<Kestor::FileSystem::CTempFolder>(
                                      Kestor::FileSystem::CTempFolder::KEEP_UNTIL_EXIT))
{
}

CTranscodeMulti::~CTranscodeMulti()
{
    // The delayed call leads to JobFinished, which uses m_current, so it goes before the job does.
    m_delayed.reset();
    m_current.reset();
}

wxString CTranscodeMulti::ExtensionOf(const SFormat& format)
{
    if (format.kind == 1 || format.kind == 2)
        return L"vsmp";
    if (format.kind == 4)
        return L"vsmp4";
    // Kind 3 and any kind not named above end up here.
    return L"vsmp3";
}

int CTranscodeMulti::Start()
{
    // m_started is never cleared, so an object runs one batch: a second Start returns busy even
    // after the first has ended.
    if (m_busy || m_started)
        return TRANSCODE_BUSY;
    const wxString extension = ExtensionOf(m_target.format);
    const wxString separator = wxFileName::GetPathSeparator();
    m_outputs.clear();
    for (std::size_t i = 0; i < m_inputs.size(); ++i) {
        const wxFileName input(m_inputs[i]);
        // Beside the source, a/x.vsmp converted to vsmp3 goes to a/vsmp3/x.vsmp3; otherwise all
        // outputs share the temporary folder, which exists in that case alone.
        wxString folder = m_besideSource ? input.GetPath() + separator + extension : m_tempFolder->GetPath();
        const wxString name = input.GetName() + L"." + extension;
        // Inputs of the same name (from different folders, or with different
        // extensions, or differing only in case, which a stick does not tell
        // apart) would overwrite each other's output: a later one gets a
        // folder of its own below the planned one.
        const wxString key = Kestor::Zip::CaseKey(folder + separator + name);
        for (const wxString& earlier : m_outputs)
            if (Kestor::Zip::CaseKey(earlier) == key) {
                // The number is the input's position counted from 1: if a/x.vsmp and b/x.vsmp are
                // the first two inputs of a temporary-folder batch, the second is written to
                // 2/x.vsmp3 below that folder.
                folder += separator + wxString::Format(L"%zu", i + 1);
                break;
            }
        if (folder.empty() || !Kestor::FileSystem::CreateFolder(folder)) {
            ReportMessage(1, L"Unable to create folder '" + folder + L"'");
            return TRANSCODE_FILE_ERROR;
        }
        m_outputs.push_back(folder + separator + name);
    }
    // Set once all folders exist, so a Start that failed on a folder can be repeated; the list of
    // outputs is cleared at the top for that.
    m_started = true;
    if (m_inputs.empty()) {
        // Nothing to convert: the end is reported as for any batch.
        m_jobResult = TRANSCODE_OK;
        m_busy = true;
        StartDelayed();
        return TRANSCODE_OK;
    }
    return StartNext();
}

int CTranscodeMulti::StartNext()
{
    m_current.reset();
    // The count of finished files is also the index of the next one, as inputs and outputs run in
    // parallel. Callers make sure that it is below the list's size.
    const std::size_t i = static_cast<std::size_t>(m_done);
    m_current = std::make_unique<CTranscode>(*this, m_target, m_inputs[i], m_outputs[i]);
    // The job that failed to start stays in m_current, so GetResultText can still read its detail;
    // m_busy stays false.
    if (m_current->Start(m_threads) != 0)
        return TRANSCODE_DECODE_ERROR;
    m_busy = true;
    return TRANSCODE_OK;
}

void CTranscodeMulti::Cancel()
{
    if (m_busy && m_current)
        m_current->Cancel();
}

wxString CTranscodeMulti::GetResultText(int code) const
{
    // Successful jobs are deleted in JobFinished, so a detail is at hand while a job runs or after
    // one has failed.
    const wxString detail = m_current ? m_current->GetDetail() : wxString(L"Unknown");
    switch (code) {
    case TRANSCODE_OK:
        return L"Success";
    case TRANSCODE_FILE_ERROR:
        return L"File error";
    case TRANSCODE_DECODE_ERROR:
        return L"Decode error: " + detail;
    case TRANSCODE_ENCODE_ERROR:
        return L"Encode error: " + detail;
    case TRANSCODE_BUSY:
        return L"Busy";
    default:
        return L"Unknown error";
    }
}

void CTranscodeMulti::ReportJobDone(int result, const SEncodeStatistics& statistics)
{
    m_jobResult = result;
    // Overwritten by each job, so the receiver gets the statistics of the last job reported, not a
    // sum over the batch.
    m_statistics = statistics;
    // The job is deleted only once its runs' callbacks have returned.
    StartDelayed();
}

void CTranscodeMulti::StartDelayed()
{
    m_delayed->Start(1, true);
}

std::unique_ptr<CDecodeBundle> CTranscodeMulti::MakeDecodeRun(const wxString& inputPath,
                                                              INotifyDecode* notify)
{
    return std::make_unique<CDecodeBundle>(inputPath, notify);
}

std::unique_ptr<CEncodeBundle> CTranscodeMulti::MakeEncodeRun(const SFormat& format,
                                                              const wxString& outputPath, IProgress* progress,
                                                              INotifyEncode* notify)
{
    return std::make_unique<CEncodeBundle>(format, outputPath, progress, notify);
}

void CTranscodeMulti::ReportProgress(int percent)
{
    const int n = static_cast<int>(m_inputs.size());
    if (n == 0 || !m_receiver)
        return;
    const float share = 100.0f / static_cast<float>(n);
    // Finished files count in whole percent, then the current file's part is added and the sum cut
    // to an integer: with one of three files done and the next at 50, 33 + 16.67 gives 49.
    const int before = m_done * 100 / n;
    m_receiver->OnTranscodeProgress(static_cast<int>(share * static_cast<float>(percent) / 100.0f + before));
}

void CTranscodeMulti::ReportMessage(int code, const wxString& text)
{
    if (m_receiver)
        m_receiver->OnTranscodeMessage(code, text);
}

void CTranscodeMulti::OnDelayed(void* context)
{
    static_cast<CTranscodeMulti*>(context)->JobFinished();
}

void CTranscodeMulti::JobFinished()
{
    // Cleared before the receiver is called, so IsBusy is already false inside OnTranscodeDone;
    // StartNext sets it again if another file follows.
    m_busy = false;
    if (m_jobResult != TRANSCODE_OK) {
        // The failed job stays current: the result text reads its detail.
        if (m_receiver)
            m_receiver->OnTranscodeDone(m_jobResult, m_statistics);
        return;
    }
    // False for an empty batch, which has no job to count and goes straight to the success report
    // below.
    if (m_done < static_cast<int>(m_inputs.size())) {
        // Comes before m_done moves on, so that the finished file counts in full: the second of
        // four gives 25 + 25 = 50.
        ReportProgress(100);
        ++m_done;
        m_current.reset();
    }
    if (m_done == static_cast<int>(m_inputs.size())) {
        if (m_receiver)
            m_receiver->OnTranscodeDone(TRANSCODE_OK, m_statistics);
        return;
    }
    // Start has long returned by now, so a file whose decoding does not start is reported through
    // the receiver instead of a return value.
    const int r = StartNext();
    if (r != TRANSCODE_OK && m_receiver)
        m_receiver->OnTranscodeDone(r, m_statistics);
}

} // namespace Kestor::Transcode
