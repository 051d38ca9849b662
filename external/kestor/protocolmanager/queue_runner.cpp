/*
 * Drives the queue as a loop that is left when an entry has to wait and entered again through
 * Continue(). m_current holds the waiting entry; the next Continue() drops it and takes the one
 * behind it. With entries A (complete at once) and B (waiting), the first call runs both and
 * starts the timer, and the second drops B, finds the queue empty and reports the result. Failures
 * are remembered in m_failed, so they show in the final result although later entries still run.
 */
#include "kestor/protocolmanager/queue_runner.h"

namespace Kestor::ProtocolManager {

namespace {
// Entries are numbered across all queues, so that a late answer meant for an
// entry of an earlier queue never resumes a later one.
std::uint64_t s_nextSerial = 0;
} // namespace

CQueueRunner::CQueueRunner(std::unique_ptr<CRequestQueue> queue, IQueueProcessor* processor, ITimer* timer)
    : m_queue(std::move(queue)), m_processor(processor), m_timer(timer)
{
    if (!m_queue)
        m_queue = std::make_unique<CRequestQueue>();
}

CQueueRunner::~CQueueRunner()
{
    if (m_timer)
        m_timer->Stop();
}

void CQueueRunner::Continue()
{
    // An answer that arrives while Run() is still executing must not replace m_current under it;
    // IsComplete() is checked after Run() instead.
    if (m_running)
        return;
    if (m_timer)
        m_timer->Stop();
    for (;;) {
        m_current.reset();
        if (m_queue->IsEmpty()) {
            // Failure outranks cancelling: with both flags set the result is QUEUE_FAILED.
            const int result = m_failed      ? IQueueProcessor::QUEUE_FAILED
                               : m_cancelled ? IQueueProcessor::QUEUE_CANCELLED
                                             : IQueueProcessor::QUEUE_SUCCESS;
            m_processor->OnQueueFinished(result); // may delete this runner
            // No member may be touched after the callback.
            return;
        }
        m_current = m_queue->TakeFirst();
        // Incremented before use, so the first entry gets 1 and 0 means that none has run.
        m_serial = ++s_nextSerial;
        m_running = true;
        const std::int32_t answer = m_current->Run();
        m_running = false;
        if (answer != 0) {
            m_failed = true;
            m_processor->OnEntryFailed(2, m_current->GetMessage(), m_current->GetCaption(), m_current->GetDetails());
            continue;
        }
        if (m_current->IsComplete())
            continue;
        if (m_timer)
            m_timer->Start(ANSWER_TIMEOUT_MS, true);
        return;
    }
}

void CQueueRunner::OnJobProgress()
{
    // Entries that wait for something else, such as a UI answer, keep their first deadline.
    if (m_timer && m_timer->IsRunning() && m_current && !m_running &&
        m_current->WaitsFor() == EWait::FILE_MANAGER)
        m_timer->Start(ANSWER_TIMEOUT_MS, true);
}

void CQueueRunner::OnAnswerTimeout()
{
    if (!m_current || m_running)
        return;
    m_failed = true;
    m_processor->OnEntryFailed(2, m_current->FailureMessage(4) + " (no answer from the instrument)",
                               "Instrument Not Responding",
                               "The instrument did not answer in time.\n\nPlease check the connection, re-connect "
                               "the instrument and try again.");
    m_current.reset();
    // The rest must go before Continue(), which would otherwise run it; with the queue empty, it
    // reports QUEUE_FAILED.
    m_queue->Clear();
    Continue(); // ends the queue
}

wxString CQueueRunner::Abandon(std::uint32_t code)
{
    if (m_timer)
        m_timer->Stop();
    wxString message;
    if (m_current)
        message = m_current->FailureMessage(code);
    // Entries with an empty message are passed over until one supplies a text. OnQueueFinished is
    // not called here, so the caller has to end the queue itself.
    for (std::size_t i = 0; message.empty() && i < m_queue->GetCount(); ++i)
        message = m_queue->GetAt(i)->FailureMessage(code);
    m_current.reset();
    m_queue->Clear();
    return message;
}

} // namespace Kestor::ProtocolManager
