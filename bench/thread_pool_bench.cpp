// Speed-up of the multi-job runner on CPU-bound dummy jobs: the same 64 jobs
// on one worker thread and on one per processor.
#include "kestor/base/multi_thread_base.h"

#include "wx_bench_support.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/init.h>

#include <cmath>
#include <thread>

namespace {

using VeskBench::EnsureWx;

class CSpinJob : public Kestor::Thread::CThreadBase {
public:
    int Run() override
    {
        // Each square root takes in the sum so far, so the steps form one dependent chain and must
        // run in order. The stop request is checked on every pass, so a stopped job ends early.
        double acc = 0;
        for (int i = 0; i < 400000 && !IsStopRequested(); ++i)
            acc += std::sqrt(double(i) + acc * 1e-9);
        // The volatile store makes the result observable, so the compiler cannot drop the loop as
        // dead work.
        m_sink = acc;
        return 0;
    }
    volatile double m_sink = 0;
};

class CRunner : public Kestor::Thread::CMultiThreadBase {
public:
    bool done = false;

protected:
    Kestor::Thread::CThreadBase* GetJob(int) override { return new CSpinJob; }
    void OnJobDone(Kestor::Thread::CThreadBase*) override {}
    void OnAllDone() override { done = true; }
    void OnJobError(Kestor::Thread::CThreadBase*) override {}
    void OnFinished(int) override {}
};

void BM_RunJobs(benchmark::State& state)
{
    EnsureWx();
    const int threads = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // A fresh runner per iteration starts with done false; its setup and teardown are timed
        // too.
        CRunner runner;
        runner.Init(64, threads);
        runner.StartJobs();
        // No wx main loop runs here, so queued events are handled by hand until OnAllDone sets the
        // flag.
        while (!runner.done) {
            wxTheApp->ProcessPendingEvents();
            std::this_thread::yield();
        }
    }
    state.SetItemsProcessed(state.iterations() * 64);
}

} // namespace

// 0 means one thread per processor.
BENCHMARK(BM_RunJobs)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
