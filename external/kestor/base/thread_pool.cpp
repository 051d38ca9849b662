#include "kestor/base/thread_pool.h"

#include <wx/thread.h>

#include <algorithm>
#include <system_error>
#include <thread>

namespace Kestor::Thread {

namespace {

// What a thread event carries besides the result and the text: the sender,
// and where the pool filed it, so a stale event is recognised without
// touching a thread object that is gone.
struct SThreadTag {
    CThreadBase* thread = nullptr;
    int index = 0;
    unsigned serial = 0;
};

} // namespace

struct CThreadBase::SImpl {
    std::thread thread;
};

CThreadBase::CThreadBase() : m_impl(std::make_unique<SImpl>()) {}

CThreadBase::~CThreadBase()
{
    Join();
}

void CThreadBase::SetHandler(CThreadHandler* handler, int index)
{
    m_handler = handler;
    m_index = index;
}

void CThreadBase::Post(int id, int value, const wxString& text)
{
    if (!m_handler)
        return;
    auto* event = new wxThreadEvent(wxEVT_THREAD, id);
    event->SetInt(value);
    if (!text.empty())
        event->SetString(text.Clone());
    event->SetPayload(SThreadTag{this, m_index, m_serial});
    m_handler->QueueEvent(event);
}

void CThreadBase::PostStarted()
{
    Post(THREAD_EVENT_STARTED, 0, wxString());
}

void CThreadBase::PostProgress(int value)
{
    Post(THREAD_EVENT_PROGRESS, value, wxString());
}

void CThreadBase::PostMessage(const wxString& text)
{
    Post(THREAD_EVENT_MESSAGE, 0, text);
}

void CThreadBase::PostFinished(int result)
{
    Post(THREAD_EVENT_FINISHED, result, wxString());
}

void CThreadBase::Entry()
{
    PostStarted();
    int result = Run();
    if (result == 0 && IsStopRequested())
        result = RESULT_STOPPED;
    PostFinished(result);
}

bool CThreadBase::Launch()
{
    try {
        m_impl->thread = std::thread([this] { Entry(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void CThreadBase::Join()
{
    if (m_impl && m_impl->thread.joinable())
        m_impl->thread.join();
}

CThreadHandler::CThreadHandler(int count, IThreadHandler* owner) : m_owner(owner)
{
    if (count <= 0) {
        count = wxThread::GetCPUCount();
        if (count <= 0)
            count = 1;
    }
    m_maxThreads = std::min(count, MAX_THREADS);
    Bind(wxEVT_THREAD, &CThreadHandler::OnThreadEvent, this);
}

CThreadHandler::~CThreadHandler()
{
    JoinAll();
}

int CThreadHandler::Start(CThreadBase* thread)
{
    if (!thread || !HasFreeSlot())
        return 1;
    const auto slot = std::find(m_slots.begin(), m_slots.end(), nullptr);
    if (slot == m_slots.end())
        return 1;
    const int index = static_cast<int>(slot - m_slots.begin());
    thread->SetHandler(this, index);
    thread->m_serial = ++m_nextSerial;
    *slot = thread;
    if (!thread->Launch()) {
        *slot = nullptr;
        delete thread;
        return 2;
    }
    ++m_running;
    return 0;
}

void CThreadHandler::StopAll()
{
    m_stopping = true;
    for (CThreadBase* thread : m_slots) {
        if (thread)
            thread->RequestStop();
    }
}

void CThreadHandler::JoinAll()
{
    for (CThreadBase* thread : m_slots) {
        if (thread)
            thread->RequestStop();
    }
    for (CThreadBase*& thread : m_slots) {
        if (!thread)
            continue;
        CThreadBase* doomed = thread;
        thread = nullptr;
        --m_running;
        doomed->Join(); // before the derived job's members go
        delete doomed;
    }
    // Their queued notices now name threads that are gone.
    DeletePendingEvents();
}

void CThreadHandler::ReleaseSlot(CThreadBase* thread)
{
    m_slots[thread->GetIndex()] = nullptr;
    --m_running;
}

void CThreadHandler::OnThreadEvent(wxThreadEvent& event)
{
    if (event.GetId() != THREAD_EVENT_FINISHED) {
        event.Skip(); // started, progress and messages are for whoever wants them
        return;
    }
    const SThreadTag tag = event.GetPayload<SThreadTag>();
    CThreadBase* thread = nullptr;
    if (tag.index >= 0 && tag.index < MAX_THREADS && m_slots[tag.index] == tag.thread && tag.thread &&
        tag.thread->m_serial == tag.serial)
        thread = tag.thread;
    if (!thread)
        return; // a notice from a thread that was joined without a report
    ReleaseSlot(thread);
    // The owner may delete this pool from its callback; the released thread
    // is no longer the pool's, so it is ended here either way, and no member
    // is read once the pool is gone.
    const std::weak_ptr<int> alive = m_alive;
    if (m_owner)
        m_owner->OnThreadDone(event.GetInt(), thread);
    thread->Join(); // quick: the job has posted its last event already
    delete thread;
    if (alive.expired())
        return;
    if (m_stopping && m_running == 0 && m_owner)
        m_owner->OnThreadsStopped();
}

} // namespace Kestor::Thread
