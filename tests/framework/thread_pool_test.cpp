/*
 * Drives worker pools and the job runner built on them through controlled interleavings. Jobs
 * block on a gate, so a test decides whether they end by the gate opening or by a stop request,
 * and their results come back as queued events that are delivered only while the test pumps.
 * Recording owners and runners log those callbacks, and the tests then check order, count and
 * object lifetime. Many tests pump once more after the expected end, so that a late or doubled
 * report would show up. A gate must be declared before the pool or runner whose jobs use it, so
 * that it is destroyed after them.
 */
#include "kestor/base/multi_thread_base.h"
#include "kestor/base/thread_pool.h"

#include "test_support.h"

#include <gtest/gtest.h>
#include <wx/thread.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

using namespace Kestor::Thread;

namespace {

// Pumps queued events until the condition holds. Waits only for worker
// threads to get there; fails the test after a generous bound.
bool PumpUntil(const std::function<bool()>& done)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < limit) {
        // Pumping comes before the check because the delivered events are what change the state
        // that most conditions look at.
        VeskTest::PumpPendingEvents();
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// Holds jobs until the test opens it.
struct SGate {
    std::mutex mutex;
    std::condition_variable cv;
    bool open = false;
    void Open()
    {
        // The flag changes under the mutex that the waiting jobs hold while they test it, so a job
        // cannot miss the opening between its test and its wait.
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        cv.notify_all();
    }
};

// A job that ends through its gate or through a stop request, whichever it is set to honour. The
// optional counter follows the lifetime of the objects, not of their threads, so zero means that
// each counted job has been destroyed. Gate and counter are borrowed.
class CGateJob : public CThreadBase {
public:
    CGateJob(SGate* gate, int index, int result = 0, bool honoursStop = true,
             std::atomic<int>* alive = nullptr)
        : m_index(index), m_gate(gate), m_result(result), m_honoursStop(honoursStop), m_alive(alive)
    {
        if (m_alive)
            ++*m_alive;
    }
    ~CGateJob() override
    {
        if (m_alive)
            --*m_alive;
    }
    int Run() override
    {
        std::unique_lock<std::mutex> lock(m_gate->mutex);
        // Only Open notifies this condition variable. The short timeout is what lets a job behind
        // a closed gate notice a stop request.
        while (!m_gate->open && !(m_honoursStop && IsStopRequested()))
            m_gate->cv.wait_for(lock, std::chrono::milliseconds(1));
        // A stop request wins even if the gate is open by now. Such a job leaves m_output at -1,
        // which tells it from a completed one: job 2 would have stored 20.
        if (m_honoursStop && IsStopRequested())
            return 0; // ended early: the thread turns this into a stopped result
        m_output = m_index * 10;
        return m_result;
    }
    int m_index;
    int m_output = -1;

private:
    SGate* m_gate;
    int m_result;
    bool m_honoursStop;
    std::atomic<int>* m_alive;
};

// Keeps a record of each report. The values are copied out of the job because the pool destroys it
// after the report, and the tests read them later.
class COwner : public IThreadHandler {
public:
    void OnThreadDone(int result, CThreadBase* thread) override
    {
        // The cast holds only as long as pools with this owner are given nothing but CGateJob
        // objects.
        auto* job = static_cast<CGateJob*>(thread);
        done.push_back({result, job->m_index, job->m_output});
        // Runs last, when the record is complete, because the callback may delete the pool that is
        // making this report.
        if (onDone)
            onDone();
    }
    void OnThreadsStopped() override { ++stopped; }

    struct SDone {
        int result, index, output;
    };
    std::vector<SDone> done;
    int stopped = 0;
    std::function<void()> onDone;
};

} // namespace

TEST(ThreadPool, ThreadCountDefaultsToProcessorsAndIsCapped)
{
    COwner owner;
    // The processor count is not positive when it cannot be determined; one thread is expected
    // then.
    const int cpus = wxThread::GetCPUCount() > 0 ? wxThread::GetCPUCount() : 1;
    EXPECT_EQ(std::min(cpus, 128), CThreadHandler(0, &owner).GetMaxThreads());
    EXPECT_EQ(128, CThreadHandler(500, &owner).GetMaxThreads());
    EXPECT_EQ(3, CThreadHandler(3, &owner).GetMaxThreads());
}

TEST(ThreadPool, ResultsReachOwnerWithThreadIntactThenThreadIsGone)
{
    SGate gate;
    COwner owner;
    std::atomic<int> alive{0};
    CThreadHandler pool(2, &owner);
    // A result of 0 means that the pool has taken over the job. The test never deletes these two,
    // yet the counter must fall to zero.
    EXPECT_EQ(0, pool.Start(new CGateJob(&gate, 1, 0, true, &alive)));
    EXPECT_EQ(0, pool.Start(new CGateJob(&gate, 2, 5, true, &alive)));
    EXPECT_FALSE(pool.HasFreeSlot());
    auto* extra = new CGateJob(&gate, 3);
    EXPECT_EQ(1, pool.Start(extra)); // refused, not taken
    delete extra;
    EXPECT_EQ(1, pool.Start(nullptr));

    gate.Open();
    ASSERT_TRUE(PumpUntil([&] { return owner.done.size() == 2; }));
    EXPECT_EQ(0, alive.load());
    EXPECT_FALSE(pool.IsRunning());
    EXPECT_TRUE(pool.HasFreeSlot());
    // The two jobs run side by side and may report in either order, so the records are sorted
    // before they are checked by position.
    std::sort(owner.done.begin(), owner.done.end(), [](auto& a, auto& b) { return a.index < b.index; });
    EXPECT_EQ(0, owner.done[0].result);
    EXPECT_EQ(10, owner.done[0].output);
    EXPECT_EQ(5, owner.done[1].result);
    EXPECT_EQ(20, owner.done[1].output);
    EXPECT_EQ(0, owner.stopped);
}

TEST(ThreadPool, StopAllRefusesStartsStopsJobsAndReportsTheLastEnd)
{
    SGate gate;
    COwner owner;
    CThreadHandler idle(2, &owner);
    idle.StopAll();
    EXPECT_FALSE(idle.HasFreeSlot());
    VeskTest::PumpPendingEvents();
    EXPECT_EQ(0, owner.stopped); // nothing was running

    // The gate stays closed in this test, so a stop request is the only way for these jobs to end.
    CThreadHandler pool(4, &owner);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(0, pool.Start(new CGateJob(&gate, i)));
    pool.StopAll();
    EXPECT_FALSE(pool.HasFreeSlot());
    ASSERT_TRUE(PumpUntil([&] { return owner.stopped == 1; }));
    ASSERT_EQ(3u, owner.done.size());
    for (const auto& d : owner.done)
        EXPECT_EQ(CThreadBase::RESULT_STOPPED, d.result); // a stopped job never reports success
}

TEST(ThreadPool, OwnerMayDeleteThePoolFromItsCallback)
{
    SGate gate;
    COwner owner;
    std::atomic<int> alive{0};
    auto* pool = new CThreadHandler(3, &owner);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(0, pool->Start(new CGateJob(&gate, i, 0, true, &alive)));
    pool->StopAll(); // the pool then looks at its stopping state after each report
    // The lambda captures the pool pointer by reference, so clearing it here is visible to the
    // check below. The deletion happens while the pool is still inside its own report.
    owner.onDone = [&] {
        delete pool; // stops and joins the other jobs, without reports
        pool = nullptr;
    };
    ASSERT_TRUE(PumpUntil([&] { return !owner.done.empty(); }));
    // Gives reports that were already queued when the pool died a chance to arrive; one of them
    // would raise the count above 1.
    VeskTest::PumpPendingEvents();
    EXPECT_EQ(nullptr, pool);
    EXPECT_EQ(1u, owner.done.size());
    EXPECT_EQ(0, owner.stopped);
    EXPECT_EQ(0, alive.load()); // the reported job was ended too
}

TEST(ThreadPool, DestroyingPoolStopsAndJoinsWorkingJobsWithoutReports)
{
    SGate gate;
    COwner owner;
    std::atomic<int> alive{0};
    {
        CThreadHandler pool(4, &owner);
        for (int i = 0; i < 4; ++i)
            ASSERT_EQ(0, pool.Start(new CGateJob(&gate, i, 0, true, &alive)));
        EXPECT_EQ(4, pool.GetRunningCount());
    }
    // Checked before any pumping: the pool's destructor itself must have waited for the four jobs
    // and destroyed them.
    EXPECT_EQ(0, alive.load());
    VeskTest::PumpPendingEvents();
    EXPECT_TRUE(owner.done.empty());
}

namespace {

// A runner whose jobs wait on a gate and whose watchdog is a plain flag, so tests need no real
// timer. The index members choose which job cannot be created or returns an error, and the two
// function members let a test act from inside a report.
class CTestRunner : public CMultiThreadBase {
public:
    explicit CTestRunner(SGate* gate) : m_gate(gate) {}
    ~CTestRunner() override
    {
        m_gate->Open(); // let jobs that ignore stop requests end
        // Resetting here, while this class is still intact, lets virtual calls made during the
        // reset reach these overrides. From the base destructor they no longer would.
        Reset();
    }

    CThreadBase* GetJob(int index) override
    {
        asked.push_back(index);
        // A null job stands for a failed start. The index is recorded first, so the failed request
        // also appears in the list.
        if (index == failIndex)
            return nullptr;
        return new CGateJob(m_gate, index, index == errorIndex ? 3 : 0, !ignoreStop);
    }
    void OnJobDone(CThreadBase* t) override
    {
        log.push_back("done" + std::to_string(Idx(t)));
        // The log entry is written first because the callback may delete this runner. Nothing may
        // touch a member after the call.
        if (afterJobDone)
            afterJobDone();
    }
    void OnAllDone() override
    {
        log.push_back("all");
        if (afterAllDone)
            afterAllDone();
    }
    void OnJobError(CThreadBase* t) override
    {
        log.push_back("error" + std::to_string(Idx(t)));
        if (finishOnError)
            Finish(3);
    }
    void OnFinished(int result) override { finished.push_back(result); }

    void ArmWatchdog(int ms) override
    {
        armed = true;
        armedMs = ms;
    }
    void DisarmWatchdog() override { armed = false; }
    bool IsWatchdogArmed() const override { return armed; }
    void Fire()
    {
        ASSERT_TRUE(armed);
        // Cleared before Notify, as a one-shot timer is no longer running when it fires. Notify
        // therefore finds the watchdog disarmed and may arm it again.
        armed = false;
        Notify();
    }
    // Without a pool, as before Init or after Reset, the count is 0.
    int Running() const { return GetPool() ? GetPool()->GetRunningCount() : 0; }
    static int Idx(CThreadBase* t) { return static_cast<CGateJob*>(t)->m_index; }

    std::vector<int> asked;
    std::vector<std::string> log;
    std::vector<int> finished;
    int failIndex = -1, errorIndex = -1;
    bool ignoreStop = false, finishOnError = false;
    bool armed = false;
    int armedMs = 0;
    std::function<void()> afterJobDone, afterAllDone;

private:
    SGate* m_gate;
};

} // namespace

TEST(MultiThreadBase, KeepsPoolFullAndReportsEveryJobThenAllDone)
{
    SGate gate;
    CTestRunner runner(&gate);
    runner.Init(10, 4);
    EXPECT_TRUE(runner.StartJobs());
    // The first four jobs are requested inside StartJobs itself, before any event is pumped. The
    // other six follow only as running jobs end.
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), runner.asked);
    EXPECT_EQ(4, runner.Running());
    gate.Open();
    // Ten job reports and one "all" make eleven entries.
    ASSERT_TRUE(PumpUntil([&] { return runner.log.size() == 11; }));
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), runner.asked);
    EXPECT_EQ("all", runner.log.back());
    // The bound leaves out the last entry, "all". A result of 0 from rfind with position 0 means
    // that the entry begins with "done".
    for (size_t i = 0; i + 1 < runner.log.size(); ++i)
        EXPECT_EQ(0u, runner.log[i].rfind("done", 0));
    EXPECT_TRUE(runner.finished.empty());
    EXPECT_FALSE(runner.armed);
}

TEST(MultiThreadBase, AJobReportThatLetsTheEventLoopRunStillEndsTheRunOnce)
{
    // A caller's progress display processes pending events inside a job's
    // report: the reports of the jobs that ended meanwhile arrive nested.
    SGate gate;
    CTestRunner runner(&gate);
    runner.afterJobDone = [] { VeskTest::PumpPendingEvents(); };
    runner.Init(4, 4);
    ASSERT_TRUE(runner.StartJobs());
    gate.Open();
    ASSERT_TRUE(PumpUntil([&] { return runner.Running() == 0 && runner.log.size() >= 5; }));
    VeskTest::PumpPendingEvents();
    EXPECT_EQ(1, std::count(runner.log.begin(), runner.log.end(), "all"));
    // Four job reports and a single "all": neither the nested nor the outer report may add a
    // second end.
    EXPECT_EQ(5u, runner.log.size());
}

TEST(MultiThreadBase, CancelStopsRunningJobsThenFinishesOnce)
{
    SGate gate;
    CTestRunner runner(&gate);
    runner.Init(10, 4);
    ASSERT_TRUE(runner.StartJobs());
    runner.Finish(7);
    EXPECT_TRUE(runner.armed);
    EXPECT_EQ(CMultiThreadBase::WATCHDOG_MS, runner.armedMs);
    // Once the last worker has ended, the end comes with the queued events,
    // no timer fired.
    ASSERT_TRUE(PumpUntil([&] { return runner.Running() == 0 && !runner.finished.empty(); }));
    // The stopped jobs are still reported, one "done" entry for each of the four that ran, and
    // none of them counts as an error.
    EXPECT_EQ(4u, runner.log.size());
    EXPECT_EQ(4u, runner.asked.size()); // nothing new started
    for (const auto& entry : runner.log)
        EXPECT_EQ(0u, entry.rfind("error", 0)) << entry;
    EXPECT_FALSE(runner.armed);
    VeskTest::PumpPendingEvents();
    EXPECT_EQ((std::vector<int>{7}), runner.finished);
}

TEST(MultiThreadBase, JobIgnoringStopIsCutShortByWatchdog)
{
    SGate gate;
    CTestRunner runner(&gate);
    runner.ignoreStop = true;
    runner.Init(2, 2);
    ASSERT_TRUE(runner.StartJobs());
    runner.Finish(7);
    VeskTest::PumpPendingEvents();
    EXPECT_EQ(CMultiThreadBase::WATCHDOG_MS, runner.armedMs);
    // The gate is still closed, so both workers are inside Run at this point. The end must be
    // reported directly from the timer call, without waiting for them. The runner's destructor
    // opens the gate later so that they can finish.
    runner.Fire(); // the 5 s watchdog fired
    EXPECT_EQ((std::vector<int>{7}), runner.finished);
}

TEST(MultiThreadBase, JobErrorStopsTheRunWithItsCode)
{
    SGate gate;
    CTestRunner runner(&gate);
    // Job 0 returns 3, which leads to OnJobError, and the runner then calls Finish(3) from inside
    // that report. The other jobs may complete or be stopped, so only the entry for job 0 is
    // certain.
    runner.errorIndex = 0;
    runner.finishOnError = true;
    runner.Init(6, 3);
    ASSERT_TRUE(runner.StartJobs());
    gate.Open();
    ASSERT_TRUE(PumpUntil([&] { return runner.Running() == 0 && !runner.finished.empty(); }));
    EXPECT_NE(runner.log.end(), std::find(runner.log.begin(), runner.log.end(), "error0"));
    EXPECT_FALSE(runner.armed);
    VeskTest::PumpPendingEvents();
    EXPECT_EQ((std::vector<int>{3}), runner.finished);
}

TEST(MultiThreadBase, FailedStartEndsRunWithMinusOne)
{
    SGate gate;
    CTestRunner runner(&gate);
    runner.failIndex = 1;
    runner.Init(5, 4);
    EXPECT_FALSE(runner.StartJobs());
    EXPECT_TRUE(runner.HasStartError());
    // Job 0 starts, job 1 cannot be created, and the filling of the pool ends there: jobs 2 and 3
    // are never requested although slots are free.
    EXPECT_EQ((std::vector<int>{0, 1}), runner.asked);
    EXPECT_EQ(CMultiThreadBase::WATCHDOG_MS, runner.armedMs); // job 0 still runs
    EXPECT_TRUE(runner.finished.empty());
    // The gate is never opened, so job 0 can end only because the failed start has asked it to
    // stop.
    ASSERT_TRUE(PumpUntil([&] { return runner.Running() == 0 && !runner.finished.empty(); }));
    EXPECT_EQ(2u, runner.asked.size());
    EXPECT_TRUE(runner.HasStartError());
    EXPECT_FALSE(runner.armed);
    VeskTest::PumpPendingEvents();
    EXPECT_EQ((std::vector<int>{-1}), runner.finished);
}

TEST(MultiThreadBase, ZeroJobsAndFinishBeforeInit)
{
    SGate gate;
    CTestRunner runner(&gate);
    runner.Finish(7); // no pool: nothing to stop, nothing reported
    EXPECT_FALSE(runner.armed);
    runner.Init(0);
    EXPECT_TRUE(runner.StartJobs());
    // A run without jobs starts successfully but requests nothing and gives no "all" report. It
    // ends only when Finish is called.
    EXPECT_TRUE(runner.asked.empty());
    EXPECT_TRUE(runner.log.empty());
    runner.Finish(0); // nothing running: the end is queued, no timer
    EXPECT_FALSE(runner.armed);
    EXPECT_TRUE(runner.finished.empty());
    ASSERT_TRUE(PumpUntil([&] { return !runner.finished.empty(); }));
    runner.Finish(7); // a second finish after the end: ends once more
    ASSERT_TRUE(PumpUntil([&] { return runner.finished.size() == 2; }));
    EXPECT_EQ((std::vector<int>{0, 7}), runner.finished);
}

namespace {

class CChattyJob : public CThreadBase {
public:
    int Run() override
    {
        // Both are posted before Run returns, which lets the test wait for the result alone and
        // then check them.
        PostProgress(42);
        PostMessage("halfway");
        return 0;
    }
};

// A pool that also listens to its jobs' progress and messages.
class CListeningPool : public CThreadHandler {
public:
    explicit CListeningPool(IThreadHandler* owner) : CThreadHandler(1, owner)
    {
        Bind(wxEVT_THREAD, [this](wxThreadEvent& e) {
            if (e.GetId() == THREAD_EVENT_PROGRESS)
                progress = e.GetInt();
            else if (e.GetId() == THREAD_EVENT_MESSAGE)
                message = e.GetString();
            // Without Skip the event would end here and no further handler for thread events would
            // see it.
            e.Skip();
        });
    }
    int progress = 0;
    wxString message;
};

class CCountingOwner : public IThreadHandler {
public:
    void OnThreadDone(int result, CThreadBase*) override { results.push_back(result); }
    void OnThreadsStopped() override {}
    std::vector<int> results;
};

} // namespace

TEST(ThreadPool, ProgressAndMessagesReachHandlersOfDerivedPools)
{
    CCountingOwner owner;
    CListeningPool pool(&owner);
    ASSERT_EQ(0, pool.Start(new CChattyJob));
    ASSERT_TRUE(PumpUntil([&] { return owner.results.size() == 1; }));
    EXPECT_EQ(0, owner.results[0]);
    EXPECT_EQ(42, pool.progress);
    EXPECT_EQ("halfway", pool.message);
}

// A derived class may reset its run, start a new one or destroy itself from
// inside the job operations; the old run then reports and starts nothing more.
TEST(MultiThreadBase, RunMayBeResetReplacedOrDestroyedFromItsJobOperations)
{
    enum class EAction { ResetOnJobDone, ResetOnAllDone, InitOnJobDone, DeleteOnJobDone, DeleteOnAllDone };
    for (EAction action : {EAction::ResetOnJobDone, EAction::ResetOnAllDone, EAction::InitOnJobDone,
                           EAction::DeleteOnJobDone, EAction::DeleteOnAllDone}) {
        // Adds the number of the action to failure messages, since all five cases share the same
        // checks.
        SCOPED_TRACE(static_cast<int>(action));
        SGate gate;
        // The gate is open from the start, so each job ends at once and only the order of the
        // reports matters.
        gate.Open();
        auto* runner = new CTestRunner(&gate);
        std::vector<std::string> seen;
        bool acted = false;
        auto act = [&] {
            // The log is copied before the action because the runner may be gone afterwards. It is
            // also copied on each later call, so an unwanted second report would change the copy
            // and fail the comparison.
            seen = runner->log;
            // The action is taken once. Otherwise the first report of the replacement run would
            // replace that run in turn.
            if (acted)
                return;
            acted = true;
            switch (action) {
            case EAction::ResetOnJobDone:
            case EAction::ResetOnAllDone:
                runner->Reset();
                break;
            case EAction::InitOnJobDone:
                runner->Init(1, 1);
                break;
            case EAction::DeleteOnJobDone:
            case EAction::DeleteOnAllDone:
                delete runner;
                runner = nullptr;
                break;
            }
        };
        const bool onAll = action == EAction::ResetOnAllDone || action == EAction::DeleteOnAllDone;
        // The hook lives in the runner it may delete: it keeps nothing of its own.
        (onAll ? runner->afterAllDone : runner->afterJobDone) = [hook = &act] { (*hook)(); };
        // With three jobs and one thread, two jobs are still waiting when the first report acts,
        // so a run that carried on would request job 1. The cases that act on "all" need only one
        // job.
        runner->Init(onAll ? 1 : 3, 1);
        ASSERT_TRUE(runner->StartJobs());
        ASSERT_TRUE(PumpUntil([&] { return acted; }));
        VeskTest::PumpPendingEvents();
        EXPECT_EQ(onAll ? (std::vector<std::string>{"done0", "all"}) : (std::vector<std::string>{"done0"}),
                  seen);
        if (!runner)
            continue;
        EXPECT_EQ(seen, runner->log);
        EXPECT_EQ((std::vector<int>{0}), runner->asked); // nothing more was started
        EXPECT_EQ(0, runner->Running());
        // Init leaves a new pool in place, while Reset leaves none.
        EXPECT_EQ(action == EAction::InitOnJobDone, runner->GetPool() != nullptr);
        if (action == EAction::InitOnJobDone) {
            // The new run starts when asked to and runs as usual.
            ASSERT_TRUE(runner->StartJobs());
            // The log still holds the "done0" of the old run; the new run adds its own "done0" and
            // "all", which makes three. Its job index starts again at 0.
            ASSERT_TRUE(PumpUntil([&] { return runner->log.size() == 3; }));
            EXPECT_EQ((std::vector<int>{0, 0}), runner->asked);
            EXPECT_EQ("all", runner->log.back());
        }
        // Reached only where the action kept the runner. It must go before the gate, which its
        // destructor still opens.
        delete runner;
    }
}
