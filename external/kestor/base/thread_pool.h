// Worker threads: CThreadBase is one job on its own thread, CThreadHandler the
// pool that runs up to 128 of them and hands their results to its owner on
// the GUI thread. Jobs report "started" (201) and "finished" (204, with the
// job's result) as queued thread events; the pool joins a finished thread
// after its owner has read the result. Threads are never killed: stopping
// sets a flag the job polls, and the pool joins.
#pragma once

#include <wx/event.h>

#include <array>
#include <atomic>
#include <memory>

namespace Kestor::Thread {

// Ids of the thread events a job sends to its pool.
enum {
    THREAD_EVENT_STARTED = 201,
    THREAD_EVENT_PROGRESS = 202,
    THREAD_EVENT_MESSAGE = 203,
    THREAD_EVENT_FINISHED = 204,
};

class CThreadBase;
class CThreadHandler;

// Receives the ends of the pool's jobs, on the GUI thread.
class IThreadHandler {
public:
    virtual ~IThreadHandler() = default;
    // A job ended with the result (0 success). The thread object and the
    // results in it live until this returns. The callee may start jobs, stop
    // the pool or delete it; once the pool is gone nothing more is reported
    // for this job.
    virtual void OnThreadDone(int result, CThreadBase* thread) = 0;
    // The last running job of a stopping pool ended.
    virtual void OnThreadsStopped() = 0;
};

class CThreadBase {
public:
    // Result of a job that was asked to stop and ended without an error of
    // its own: a stopped job never reports success.
    static constexpr int RESULT_STOPPED = 7;

    CThreadBase();
    virtual ~CThreadBase();
    CThreadBase(const CThreadBase&) = delete;
    CThreadBase& operator=(const CThreadBase&) = delete;

    // The job, on the worker thread: 0 for success, else an error code. It
    // tests IsStopRequested between units of work and returns early.
    virtual int Run() = 0;

    void RequestStop() { m_stop.store(true, std::memory_order_release); }
    bool IsStopRequested() const { return m_stop.load(std::memory_order_acquire); }

    void SetHandler(CThreadHandler* handler, int index);
    int GetIndex() const { return m_index; }

    // Queue one event to the pool (nothing without a pool); any thread.
    void PostStarted();
    void PostProgress(int value);
    void PostMessage(const wxString& text);
    void PostFinished(int result);

private:
    friend class CThreadHandler;
    struct SImpl;

    void Post(int id, int value, const wxString& text);
    void Entry();
    bool Launch(); // starts the thread; false when it cannot be created
    void Join();

    std::atomic<bool> m_stop{false};
    CThreadHandler* m_handler = nullptr;
    int m_index = 0;
    unsigned m_serial = 0;
    std::unique_ptr<SImpl> m_impl;
};

class CThreadHandler : public wxEvtHandler {
public:
    static constexpr int MAX_THREADS = 128;

    // count 0: one thread per processor; at most MAX_THREADS.
    CThreadHandler(int count, IThreadHandler* owner);
    // Asks every job still in a slot to stop and waits for it to end.
    ~CThreadHandler() override;

    bool HasFreeSlot() const { return m_running < m_maxThreads && !m_stopping; }
    // Takes ownership of the thread, puts it in the lowest free slot and
    // starts it: 0 running, 2 the thread could not be created (the thread
    // object is deleted), 1 no free slot or no thread (nothing taken).
    int Start(CThreadBase* thread);
    // No further starts; every job in a slot gets its stop request.
    void StopAll();
    bool IsRunning() const { return m_running != 0; }
    bool IsStopping() const { return m_stopping; }
    int GetMaxThreads() const { return m_maxThreads; }
    int GetRunningCount() const { return m_running; }
    // Stops and joins every job still in a slot, without reporting them.
    void JoinAll();

protected:
    // Frees the thread's slot without touching the thread.
    void ReleaseSlot(CThreadBase* thread);

private:
    void OnThreadEvent(wxThreadEvent& event);

    IThreadHandler* m_owner;
    int m_running = 0;
    std::array<CThreadBase*, MAX_THREADS> m_slots{};
    int m_maxThreads;
    bool m_stopping = false;
    unsigned m_nextSerial = 0;
    // Dies with the pool: a handler that called out to the owner tells from
    // it whether the owner deleted the pool meanwhile.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace Kestor::Thread
