// Runs a fixed number of independent jobs over a worker pool: keeps the pool
// full until every job has started, reports each job's end on the GUI thread
// and ends a finished, cancelled or failed run in order: stop the remaining
// jobs, wait for them (a watchdog bounds the wait), report the end once. Once
// no worker runs, the end is an event queued on this object, never a timer:
// nothing waits for a run that no thread works on.
#pragma once

#include "kestor/base/thread_pool.h"

#include <wx/timer.h>

#include <memory>

namespace Kestor::Thread {

// A derived class whose jobs read its members must call Reset() in its own
// destructor, so that no job outlives the data it works on. It may reset,
// re-initialise or destroy the object from inside its job operations.
class CMultiThreadBase : public wxTimer, public IThreadHandler {
public:
    // The watchdog's delay after a finish while workers still run.
    static constexpr int WATCHDOG_MS = 5000;

    CMultiThreadBase();
    ~CMultiThreadBase() override;

    // Prepares a run of count jobs on a new pool (threads 0: one per processor),
    // dropping the pool of an earlier run. Called from inside a job operation,
    // the old run reports nothing more.
    void Init(int jobCount, int threads = 0);
    // Starts jobs in index order while jobs remain and a slot is free; false
    // when a start failed (the run then ends with -1).
    bool StartJobs();
    // Starts at most the next job; true when one was started.
    bool StartNext();
    // Ends the run with the result: no more starts, running jobs are asked
    // to stop, and OnFinished(result) follows once they have ended.
    void Finish(int result);
    // Stops the watchdog and deletes the pool (waiting for its jobs). Safe
    // from inside the job operations too: the job that was being reported is
    // still handed over, and nothing of the old run follows.
    void Reset();
    bool HasStartError() const { return m_startError; }
    CThreadHandler* GetPool() const { return m_pool; }

    void Notify() override;

protected:
    // A new job for the index; the pool owns it from then on. Null counts as
    // a job that could not be started.
    virtual CThreadBase* GetJob(int index) = 0;
    virtual void OnJobDone(CThreadBase* thread) = 0;
    virtual void OnAllDone() = 0;
    virtual void OnJobError(CThreadBase* thread) = 0;
    virtual void OnFinished(int result) = 0;

    // The watchdog; a test replaces it to fire it by hand.
    virtual void ArmWatchdog(int milliseconds);
    virtual void DisarmWatchdog();
    virtual bool IsWatchdogArmed() const;

private:
    void OnThreadDone(int result, CThreadBase* thread) override;
    void OnThreadsStopped() override;
    bool StartOne(bool* started);
    void StopRun();
    // Ends the run (OnFinished) once the event loop handles its queued
    // events; the watchdog is stopped. Queued once, however often asked.
    void QueueEnd();

    CThreadHandler* m_pool = nullptr;
    int m_jobCount = 0;
    int m_nextJob = 0;
    int m_doneCount = 0;
    bool m_startError = false;
    int m_result = 0;
    bool m_endQueued = false;
    // One per run; replaced by Init, dropped by Reset and destruction. A job
    // end that calls out to the derived class tells from it whether the run
    // (or the whole object) is still there afterwards.
    std::shared_ptr<int> m_run;
};

} // namespace Kestor::Thread
