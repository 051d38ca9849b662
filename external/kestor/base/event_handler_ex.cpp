#include "kestor/base/event_handler_ex.h"

namespace Kestor {

CEventHandlerEx::CEventHandlerEx(int id) : m_id(id) {}

CEventHandlerEx::~CEventHandlerEx() = default;

wxEvtHandler* CEventHandlerEx::GetHead()
{
    wxEvtHandler* head = m_head.load(std::memory_order_acquire);
    return head ? head : this;
}

void CEventHandlerEx::SetHandler(wxEvtHandler* handler)
{
    m_head.store(handler == this ? nullptr : handler, std::memory_order_release);
}

void CEventHandlerEx::PushHandler(wxEvtHandler* handler)
{
    if (!handler || handler == this)
        return;
    wxEvtHandler* head = GetHead();
    handler->SetNextHandler(head);
    head->SetPreviousHandler(handler);
    m_head.store(handler, std::memory_order_release);
}

wxEvtHandler* CEventHandlerEx::PopHandler()
{
    wxEvtHandler* head = m_head.load(std::memory_order_acquire);
    if (!head)
        return nullptr;
    wxEvtHandler* next = head->GetNextHandler();
    head->SetNextHandler(nullptr);
    head->SetPreviousHandler(nullptr);
    if (next)
        next->SetPreviousHandler(nullptr);
    m_head.store(next == this ? nullptr : next, std::memory_order_release);
    return head;
}

bool CEventHandlerEx::RemoveHandler(wxEvtHandler* handler)
{
    if (!handler || handler == this)
        return false;
    wxEvtHandler* prev = nullptr;
    for (wxEvtHandler* cur = m_head.load(std::memory_order_acquire); cur && cur != this;
         cur = cur->GetNextHandler()) {
        if (cur != handler) {
            prev = cur;
            continue;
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
    GetHead()->QueueEvent(event.Clone());
}

bool CEventHandlerEx::SendEvent(wxEvent& event)
{
    event.SetId(m_id);
    return GetHead()->ProcessEvent(event);
}

} // namespace Kestor
