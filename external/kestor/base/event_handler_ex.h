// An event handler that stamps its own id into every event it sends and
// delivers them to the head of a chain of handlers. Lower layers (the USB
// devices, streams and ports) report upward through it; the receiver tells the
// senders apart by the event id.
#pragma once

#include <wx/event.h>

#include <atomic>
#include <mutex>

namespace Kestor {

class CEventHandlerEx : public wxEvtHandler {
public:
    explicit CEventHandlerEx(int id);
    ~CEventHandlerEx() override;

    int GetId() const { return m_id; }

    // The handler that receives this handler's events: the head of the chain,
    // or this handler itself when nothing was set or pushed.
    wxEvtHandler* GetHead();

    // Names the single receiver of this handler's events; no links are touched.
    // Handlers pushed later sit in front of it; popping or removing it makes
    // this handler its own receiver again and leaves the receiver's own links
    // as they are.
    void SetHandler(wxEvtHandler* handler);

    // Puts the handler in front of the chain; it sees every event first and
    // passes unhandled ones to the handler behind it.
    void PushHandler(wxEvtHandler* handler);
    // Takes the front handler off the chain and returns it; null when nothing
    // was pushed or set.
    wxEvtHandler* PopHandler();
    // Unlinks the handler wherever it sits in the chain; false when it is not there.
    bool RemoveHandler(wxEvtHandler* handler);

    // Stamps the event with this handler's id and queues a copy on the head.
    // Safe from any thread: changes to the chain wait until a post under way
    // has queued its copy, so a handler taken off the chain (by SetHandler,
    // PopHandler or RemoveHandler) may be destroyed as soon as that returns.
    void PostEvent(wxEvent& event);
    // Stamps the event and processes it at once through the head (GUI thread
    // only); true when a handler handled it.
    bool SendEvent(wxEvent& event);

private:
    // Held by posts while they queue on the head, and by changes to the chain.
    std::mutex m_chainMutex;
    std::atomic<wxEvtHandler*> m_head{nullptr};
    // The receiver named by SetHandler, which ends the chain in place of this
    // handler; null when the chain ends here. Its own links are not ours.
    wxEvtHandler* m_base = nullptr;
    int m_id;
};

} // namespace Kestor
