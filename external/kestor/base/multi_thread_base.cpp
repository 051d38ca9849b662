#include "kestor/base/multi_thread_base.h"

namespace Kestor::Thread {

CMultiThreadBase::CMultiThreadBase() = default;

CMultiThreadBase::~CMultiThreadBase()
{
    wxTimer::Stop();
    delete m_pool;
}

void CMultiThreadBase::Init(int jobCount, int threads)
{
    DisarmWatchdog();
    delete m_pool;
    m_jobCount = jobCount;
    m_nextJob = 0;
    m_doneCount = 0;
    m_startError = false;
    m_result = 0;
    m_endQueued = false;
    m_pool = new CThreadHandler(threads, this);
    m_run = std::make_shared<int>(0);
}

bool CMultiThreadBase::StartOne(bool* started)
{
    *started = false;
    if (!m_pool || m_nextJob >= m_jobCount || !m_pool->HasFreeSlot())
        return true;
    CThreadBase* job = GetJob(m_nextJob);
    const int rc = job ? m_pool->Start(job) : 2;
    if (rc == 0) {
        ++m_nextJob;
        *started = true;
        return true;
    }
    if (rc == 1)
        delete job; // not taken by the pool
    m_startError = true;
    m_result = -1;
    StopRun();
    return false;
}

bool CMultiThreadBase::StartJobs()
{
    m_startError = false;
    bool started = true;
    while (started) {
        if (!StartOne(&started))
            return false;
    }
    return true;
}

bool CMultiThreadBase::StartNext()
{
    bool started = false;
    return StartOne(&started) && started;
}

void CMultiThreadBase::Finish(int result)
{
    m_result = result;
    if (m_pool)
        StopRun();
}

void CMultiThreadBase::StopRun()
{
    m_pool->StopAll();
    // With nothing running there is nothing to wait for: the end follows as
    // soon as the event loop is back, without a timer.
    if (m_pool->IsRunning())
        ArmWatchdog(WATCHDOG_MS);
    else
        QueueEnd();
}

void CMultiThreadBase::QueueEnd()
{
    DisarmWatchdog();
    if (m_endQueued)
        return;
    m_endQueued = true;
    // Queued on this object: dropped with it; a run reset or replaced
    // meanwhile hears nothing of it.
    CallAfter([this, run = std::weak_ptr<int>(m_run)] {
        if (!run.expired() && m_endQueued)
            Notify();
    });
}

void CMultiThreadBase::Reset()
{
    DisarmWatchdog();
    m_endQueued = false;
    m_run.reset();
    delete m_pool;
    m_pool = nullptr;
}

void CMultiThreadBase::Notify()
{
    m_endQueued = false;
    DisarmWatchdog();
    OnFinished(m_result);
}

void CMultiThreadBase::OnThreadDone(int result, CThreadBase* thread)
{
    // This job's place in the count: a report that lets the event loop run
    // may take the reports of later jobs (and the end of the run) nested.
    const int done = ++m_doneCount;
    if (result != 0) {
        OnJobError(thread);
        return;
    }
    const std::weak_ptr<int> run = m_run;
    OnJobDone(thread);
    if (run.expired())
        return; // reset, replaced by a new run or destroyed from inside
    if (done < m_jobCount)
        StartNext();
    else
        OnAllDone();
}

void CMultiThreadBase::OnThreadsStopped()
{
    // The last worker of a stopping run has ended: no thread works on the
    // run any more, so its end waits for nothing (a loop that handles only
    // queued events, as a busy window's does, ends it too).
    if (!IsWatchdogArmed())
        return;
    QueueEnd();
}

void CMultiThreadBase::ArmWatchdog(int milliseconds)
{
    wxTimer::StartOnce(milliseconds);
}

void CMultiThreadBase::DisarmWatchdog()
{
    if (wxTimer::IsRunning())
        wxTimer::Stop();
}

bool CMultiThreadBase::IsWatchdogArmed() const
{
    return wxTimer::IsRunning();
}

} // namespace Kestor::Thread
