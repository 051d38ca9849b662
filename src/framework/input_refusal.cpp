#include "input_refusal.h"

#include <algorithm>
#include <memory>

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

namespace {

// The musician's input: what a press, a key or the wheel sends, and a
// motion with a button held (a drag). A motion without one, and the pointer
// entering or leaving, only show where the pointer is.
bool IsInput(const wxEvent& event)
{
    if (const auto* mouse = dynamic_cast<const wxMouseEvent*>(&event)) {
        const wxEventType type = mouse->GetEventType();
        if (type == wxEVT_ENTER_WINDOW || type == wxEVT_LEAVE_WINDOW)
            return false;
        if (type == wxEVT_MOTION)
            return mouse->ButtonIsDown(wxMOUSE_BTN_ANY);
        return true;
    }
    return dynamic_cast<const wxKeyEvent*>(&event) != nullptr || event.GetEventType() == wxEVT_CONTEXT_MENU;
}

} // namespace

CInputRefusal::CInputRefusal(std::function<bool(const wxWindow& window)> spared) : m_spared(std::move(spared))
{
    for (wxWindow* window : wxTopLevelWindows)
        m_windows.emplace_back(window);
    wxEvtHandler::AddFilter(this);
}

CInputRefusal::~CInputRefusal()
{
    wxEvtHandler::RemoveFilter(this);
}

bool CInputRefusal::Refuses(const wxEvent& event) const
{
    if (!IsInput(event))
        return false;
    const auto* window = wxDynamicCast(event.GetEventObject(), wxWindow);
    if (!window)
        return false;
    const wxWindow* top = wxGetTopLevelParent(const_cast<wxWindow*>(window));
    if (std::none_of(m_windows.begin(), m_windows.end(), [&](const wxWeakRef<wxWindow>& w) { return w == top; }))
        return false;
    return !(m_sparing && m_spared && m_spared(*window));
}

int CInputRefusal::FilterEvent(wxEvent& event)
{
    // Taken, so that nobody (a native control among them) handles it.
    return Refuses(event) ? Event_Processed : Event_Skip;
}

void CInputRefusal::RefuseWhatIsQueued()
{
    m_sparing = false;
    if (!wxTheApp || !wxIsMainThread())
        return;
    // A question to the display (where its pointer is): its answer comes
    // after every event the display made before it, which the program then
    // holds.
    wxGetMouseState();
    // Only the input is taken now; the rest (a sync, a command waiting for
    // the job's end) keeps its turn after the job.
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    std::unique_ptr<wxEventLoopBase> own;
    std::unique_ptr<wxEventLoopActivator> active;
    if (!loop && wxTheApp->GetTraits()) {
        own.reset(wxTheApp->GetTraits()->CreateEventLoop());
        active = std::make_unique<wxEventLoopActivator>(own.get());
        loop = own.get();
    }
    if (loop)
        loop->YieldFor(wxEVT_CATEGORY_USER_INPUT);
}
