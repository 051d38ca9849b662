// Converting library files into another generation: each file of a list is
// decoded completely, the converting program's identification is written into
// its header, and it is encoded again into an output file named after the
// target generation. One CTranscode does one file; CTranscodeMulti runs the
// list one file after the other and reports to an ITranscode.
#pragma once

#include "kestor/codec/format.h"
#include "kestor/codec/instrument.h"
#include "kestor/coderun/decode_run.h"
#include "kestor/coderun/encode_run.h"
#include "kestor/coderun/progress_sink.h"
#include "kestor/coderun/stroke_input.h"

#include <wx/string.h>

#include <memory>
#include <vector>

namespace Kestor::Delegate {
class CDelayed;
}
namespace Kestor::FileSystem {
class CTempFolder;
}

namespace Kestor::Transcode {

// What the librarian implements where it converts files before a download.
class ITranscode {
public:
    // The batch has ended: 0, or a failure code (CTranscodeMulti::GetResultText).
    virtual void OnTranscodeDone(int result, const Kestor::Codec::Util::SEncodeStatistics& statistics) = 0;
    virtual void OnTranscodeProgress(int percent) = 0;
    virtual void OnTranscodeMessage(int code, const wxString& text) = 0;

protected:
    ~ITranscode() = default;
};

struct STranscodeTarget {
    Kestor::Codec::SIntPair converter; // converter id and build written into the header
    Kestor::Codec::SFormat format;
};

enum ETranscodeResult {
    TRANSCODE_OK = 0,
    TRANSCODE_FILE_ERROR = 1,
    TRANSCODE_DECODE_ERROR = 2,
    TRANSCODE_ENCODE_ERROR = 3,
    TRANSCODE_BUSY = 4,
};

class CTranscodeMulti;

// One file: decode run, then encode run, then one report to the batch.
class CTranscode : public Kestor::Codec::Util::IProgress,
                   public Kestor::Codec::Util::INotifyEncode,
                   public Kestor::Codec::Util::INotifyDecode {
public:
    CTranscode(CTranscodeMulti& owner, const STranscodeTarget& target, const wxString& inputPath,
               const wxString& outputPath);
    ~CTranscode() override;

    // 0, or the decode run's start result (the detail then says why).
    int Start(int threads);
    // Ends the running decode or encode run; the batch hears of it as a failure.
    void Cancel();

    const wxString& GetDetail() const { return m_detail; }
    const Kestor::Codec::SFormat& GetSourceFormat() const { return m_sourceFormat; }

    int SetPercent(int) override { return 0; }
    void SetText(const wxString&) override {}
    void LogText(const wxString&) override {}
    void OnDecodeDone(int result) override;
    void OnEncodeDone(int result) override;

private:
    STranscodeTarget m_target;
    wxString m_inputPath;
    wxString m_outputPath;
    Kestor::Codec::SFormat m_sourceFormat;
    CTranscodeMulti& m_owner;
    int m_threads = 0;
    wxString m_detail = L"Unknown";
    Kestor::Codec::Util::SEncodeStatistics m_statistics;
    Kestor::Codec::SInstrument m_instrument;
    Kestor::Codec::Util::CStrokeInputList m_strokes;
    // Declared last: a run goes (joining its workers) before the strokes and
    // the instrument it uses.
    std::unique_ptr<Kestor::Codec::Util::CDecodeBundle> m_decode;
    std::unique_ptr<Kestor::Codec::Util::CEncodeBundle> m_encode;
};

class CTranscodeMulti {
public:
    // beside source: outputs go into a folder named after the target's
    // extension beside each input; else into the batch's private temporary folder.
    CTranscodeMulti(ITranscode* receiver, const STranscodeTarget& target, const std::vector<wxString>& inputs,
                    bool besideSource);
    virtual ~CTranscodeMulti();
    CTranscodeMulti(const CTranscodeMulti&) = delete;
    CTranscodeMulti& operator=(const CTranscodeMulti&) = delete;

    // 4 busy, 1 an output folder cannot be made, 2 the first file's decoding
    // does not start; 0 and the end comes through OnTranscodeDone.
    int Start();
    // Ends the batch during a conversion (reported as that file's failure).
    void Cancel();
    const std::vector<wxString>& GetOutputFiles() const { return m_outputs; }
    wxString GetResultText(int code) const;
    // Worker threads of each run (0: one per processor).
    void SetThreadCount(int threads) { m_threads = threads; }
    bool IsBusy() const { return m_busy; }

    // The file extension of a target generation: "vsmp", "vsmp4" or "vsmp3".
    static wxString ExtensionOf(const Kestor::Codec::SFormat& format);

    virtual void ReportJobDone(int result, const Kestor::Codec::Util::SEncodeStatistics& statistics);
    virtual void ReportProgress(int percent);
    virtual void ReportMessage(int code, const wxString& text);

    // The runs of a job; a test replaces them (and the delayed call) to drive their timers by hand.
    virtual std::unique_ptr<Kestor::Codec::Util::CDecodeBundle>
    MakeDecodeRun(const wxString& inputPath, Kestor::Codec::Util::INotifyDecode* notify);
    virtual std::unique_ptr<Kestor::Codec::Util::CEncodeBundle>
    MakeEncodeRun(const Kestor::Codec::SFormat& format, const wxString& outputPath,
                  Kestor::Codec::Util::IProgress* progress, Kestor::Codec::Util::INotifyEncode* notify);

protected:
    // Starts the delayed call that ends a job outside its runs' callbacks.
    virtual void StartDelayed();
    // The job-finished step (the delayed call's expiry).
    void JobFinished();

private:
    static void OnDelayed(void* context);
    int StartNext();

    std::unique_ptr<Kestor::Delegate::CDelayed> m_delayed;
    int m_jobResult = 0;
    Kestor::Codec::Util::SEncodeStatistics m_statistics;
    ITranscode* m_receiver;
    STranscodeTarget m_target;
    bool m_besideSource;
    std::unique_ptr<CTranscode> m_current;
    std::vector<wxString> m_inputs;
    std::vector<wxString> m_outputs;
    int m_done = 0;
    int m_threads = 0;
    std::unique_ptr<Kestor::FileSystem::CTempFolder> m_tempFolder;
    bool m_busy = false;
    bool m_started = false;
};

} // namespace Kestor::Transcode
