// Walks one request queue: takes the first entry, runs it, and goes on at
// once when it finished or failed, or waits until the answer it waits for
// resumes the runner. A failed entry does not stop the queue. A waiting
// entry that gets neither its answer nor a progress report of its job within
// the answer time-out ends the queue.
#pragma once

#include "kestor/base/timer.h"
#include "kestor/protocolmanager/interfaces.h"
#include "kestor/protocolmanager/request_queue.h"

#include <memory>

namespace Kestor::ProtocolManager {

class CQueueRunner {
public:
    // A little longer than the clients' own 60 s time-outs, so that their
    // reports come first.
    static constexpr int ANSWER_TIMEOUT_MS = 65000;

    // timer: the answer time-out (not owned; may be null).
    CQueueRunner(std::unique_ptr<CRequestQueue> queue, IQueueProcessor* processor, ITimer* timer = nullptr);
    ~CQueueRunner();
    CQueueRunner(const CQueueRunner&) = delete;
    CQueueRunner& operator=(const CQueueRunner&) = delete;

    // Runs entries until one waits or the queue is over; ignored while an
    // entry's Run executes. OnQueueFinished may delete the runner.
    void Continue();
    // The file manager's job reported progress: when the waiting entry waits
    // for that job, the answer time-out starts again, so a long transfer that
    // keeps moving never times out while a silent one still does.
    void OnJobProgress();
    // The waiting entry got no answer: it fails, the entries behind it are
    // dropped, and the queue ends failed.
    void OnAnswerTimeout();
    // The instrument went away: the current entry and every later one end
    // with the code; answers the status message of the first of them.
    wxString Abandon(std::uint32_t code);

    CQueueEntry* GetCurrent() const { return m_current.get(); }
    // Tells the waiting entries apart across the queue's life.
    std::uint64_t GetCurrentSerial() const { return m_serial; }
    CRequestQueue& GetQueue() { return *m_queue; }
    void SetFailed() { m_failed = true; }
    void SetCancelled() { m_cancelled = true; }
    bool IsFailed() const { return m_failed; }
    bool IsCancelled() const { return m_cancelled; }
    bool IsRunning() const { return m_running; }

private:
    std::unique_ptr<CRequestQueue> m_queue;
    std::unique_ptr<CQueueEntry> m_current;
    IQueueProcessor* m_processor;
    ITimer* m_timer;
    std::uint64_t m_serial = 0;
    bool m_failed = false;
    bool m_cancelled = false;
    bool m_running = false;
};

} // namespace Kestor::ProtocolManager
