/*
 * Stamps events with one id and hands them to the head of a linked chain of wxWidgets handlers. A
 * null head stands for this handler itself; otherwise the links run from the head to this handler
 * or to the receiver kept in m_base. Posting and the chain changes take the same mutex, while
 * SendEvent reads the head without it.
 */
#include "kestor/base/event_handler_ex.h"

namespace Kestor {

CEventHandlerEx::CEventHandlerEx(int id) : m_id(id) {}

CEventHandlerEx::~CEventHandlerEx() = default;

wxEvtHandler* CEventHandlerEx::GetHead()
{
    // Takes no lock itself: PushHandler and PostEvent call it while they hold the mutex, which is
    // not recursive.
    wxEvtHandler* head = m_head.load(std::memory_order_acquire);
    return head ? head : this;
}

void CEventHandlerEx::SetHandler(wxEvtHandler* handler)
{
    std::lock_guard<std::mutex> lock(m_chainMutex);
    if (handler == this)
        handler = nullptr;
    m_base = handler;
    m_head.store(handler, std::memory_order_release);
}

void CEventHandlerEx::PushHandler(wxEvtHandler* handler)
{
    if (!handler || handler == this)
        return;
    std::lock_guard<std::mutex> lock(m_chainMutex);
    wxEvtHandler* head = GetHead();
    // On an empty chain the head is this handler, so pushing A and then B gives B, A, this
    // handler.
    handler->SetNextHandler(head);
    head->SetPreviousHandler(handler);
    m_head.store(handler, std::memory_order_release);
}

wxEvtHandler* CEventHandlerEx::PopHandler()
{
    std::lock_guard<std::mutex> lock(m_chainMutex);
    wxEvtHandler* head = m_head.load(std::memory_order_acquire);
    if (!head)
        return nullptr;
    if (head == m_base) {
        // A named receiver: what comes after it is its own chain, not ours.
        head->SetPreviousHandler(nullptr);
        m_base = nullptr;
        m_head.store(nullptr, std::memory_order_release);
        return head;
    }
    wxEvtHandler* next = head->GetNextHandler();
    head->SetNextHandler(nullptr);
    head->SetPreviousHandler(nullptr);
    if (next)
        next->SetPreviousHandler(nullptr);
    // This handler is stored as null, so a later pop finds an empty chain and returns null.
    m_head.store(next == this ? nullptr : next, std::memory_order_release);
    return head;
}

bool CEventHandlerEx::RemoveHandler(wxEvtHandler* handler)
{
    if (!handler || handler == this)
        return false;
    std::lock_guard<std::mutex> lock(m_chainMutex);
    wxEvtHandler* prev = nullptr;
    for (wxEvtHandler* cur = m_head.load(std::memory_order_acquire); cur && cur != this;
         cur = cur->GetNextHandler()) {
        if (cur != handler) {
            if (cur == m_base)
                return false; // the chain ends at the named receiver
            prev = cur;
            continue;
        }
        if (cur == m_base) {
            // Dropping the named receiver: the chain ends here again, and the
            // receiver keeps the links of its own chain.
            m_base = nullptr;
            if (prev) {
                // With A in front of receiver R, removing R leaves A followed by this handler.
                prev->SetNextHandler(this);
                SetPreviousHandler(prev);
            } else {
                m_head.store(nullptr, std::memory_order_release);
            }
            cur->SetPreviousHandler(nullptr);
            return true;
        }
        wxEvtHandler* next = cur->GetNextHandler();
        if (prev)
            prev->SetNextHandler(next);
        else
            m_head.store(next == this ? nullptr : next, std::memory_order_release);
        if (next)
            next->SetPreviousHandler(prev);
        cur->SetNextHandler(nullptr);
        cur->SetPreviousHandler(nullptr);
        return true;
    }
    return false;
}

void CEventHandlerEx::PostEvent(wxEvent& event)
{
    event.SetId(m_id);
    // The clone is made after stamping, so it carries the id; QueueEvent takes ownership of it.
    wxEvent* copy = event.Clone();
    std::lock_guard<std::mutex> lock(m_chainMutex);
    GetHead()->QueueEvent(copy);
}

bool CEventHandlerEx::SendEvent(wxEvent& event)
{
    event.SetId(m_id);
    // Runs without the mutex, so a handler may change the chain while it processes the event.
    return GetHead()->ProcessEvent(event);
}

} // namespace Kestor
