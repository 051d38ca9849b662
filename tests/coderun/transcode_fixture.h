// A batch transcoder whose runs' timers and delayed call the test fires by
// hand, so a conversion runs to its end (its jobs on worker threads) without
// waiting for the toolkit's timers.
#pragma once

#include "decode_fixture.h"

#include "kestor/coderun/transcode.h"

#include <memory>
#include <vector>

namespace CoderunTest {

using namespace Kestor::Transcode;

class CTestBatch;
class CBatchDecode;
class CBatchEncode;

// The runs of a batch that exist now; shared with them, so that a run that
// goes after the batch's test part has gone still finds it.
struct SRuns {
    CBatchDecode* decode = nullptr;
    CBatchEncode* encode = nullptr;
    bool cancelOnFirstEncodedStroke = false;
    CTranscodeMulti* batch = nullptr;
};

// Runs whose timers the batch's pump fires by hand; they forget themselves when they go.
class CBatchDecode : public CManualWatchdog<CDecodeBundle> {
public:
    CBatchDecode(std::shared_ptr<SRuns> runs, const wxString& path, INotifyDecode* notify);
    ~CBatchDecode() override;

private:
    std::shared_ptr<SRuns> m_runs;
};

class CBatchEncode : public CManualWatchdog<CEncodeBundle> {
public:
    CBatchEncode(std::shared_ptr<SRuns> runs, const SFormat& format, const wxString& path,
                 IProgress* progress, INotifyEncode* notify);
    ~CBatchEncode() override;

protected:
    void OnJobDone(Kestor::Thread::CThreadBase* thread) override;

private:
    std::shared_ptr<SRuns> m_runs;
};

class CTestBatch : public CTranscodeMulti {
public:
    CTestBatch(ITranscode& receiver, const STranscodeTarget& target, const std::vector<wxString>& inputs,
               bool besideSource)
        : CTranscodeMulti(&receiver, target, inputs, besideSource)
    {
        SetThreadCount(2);
        runs->batch = this;
    }

    // Pumps events, firing the runs' timers and the delayed call, until the
    // batch has ended (and reported to its receiver).
    bool RunToEnd()
    {
        return PumpUntil([&] { return !IsBusy(); },
                         [&](bool) {
                             if (runs->decode && runs->decode->armed)
                                 runs->decode->Fire();
                             else if (runs->encode && runs->encode->armed)
                                 runs->encode->Fire();
                             else if (delayedPending) {
                                 delayedPending = false;
                                 JobFinished();
                             }
                         });
    }

    std::unique_ptr<CDecodeBundle> MakeDecodeRun(const wxString& path, INotifyDecode* notify) override
    {
        return std::make_unique<CBatchDecode>(runs, path, notify);
    }
    std::unique_ptr<CEncodeBundle> MakeEncodeRun(const SFormat& format, const wxString& path,
                                                 IProgress* progress, INotifyEncode* notify) override
    {
        return std::make_unique<CBatchEncode>(runs, format, path, progress, notify);
    }

    std::shared_ptr<SRuns> runs = std::make_shared<SRuns>();
    bool delayedPending = false;

protected:
    void StartDelayed() override { delayedPending = true; }
};

inline CBatchDecode::CBatchDecode(std::shared_ptr<SRuns> runs, const wxString& path, INotifyDecode* notify)
    : CManualWatchdog<CDecodeBundle>(path, notify), m_runs(std::move(runs))
{
    m_runs->decode = this;
}

inline CBatchDecode::~CBatchDecode()
{
    if (m_runs->decode == this)
        m_runs->decode = nullptr;
}

inline CBatchEncode::CBatchEncode(std::shared_ptr<SRuns> runs, const SFormat& format, const wxString& path,
                                  IProgress* progress, INotifyEncode* notify)
    : CManualWatchdog<CEncodeBundle>(format, path, progress, notify), m_runs(std::move(runs))
{
    m_runs->encode = this;
}

inline CBatchEncode::~CBatchEncode()
{
    if (m_runs->encode == this)
        m_runs->encode = nullptr;
}

inline void CBatchEncode::OnJobDone(Kestor::Thread::CThreadBase* thread)
{
    CManualWatchdog<CEncodeBundle>::OnJobDone(thread);
    if (m_runs->cancelOnFirstEncodedStroke) {
        m_runs->cancelOnFirstEncodedStroke = false;
        m_runs->batch->Cancel();
    }
}

} // namespace CoderunTest
