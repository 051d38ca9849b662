#include "message_boxes.h"

#include <deque>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/weakref.h>

#include "kestor/ui/dlg_msg.h"
#include "widgets/modal_dialogs.h"

namespace MessageBoxes {

namespace {

// The box, modal to the window; its answer. `up` points at the box while it
// is up. A window that goes while its box is up (closed from outside: a
// request to end the program) takes the box down and leaves the box to this
// function.
int Run(wxWindow* window, const wxString& text, const wxString& caption, long style,
        Kestor::CDlgMsg** up = nullptr)
{
    Kestor::CDlgMsg box(window, text, caption, style);
    const auto windowGoes = [&box, window](wxWindowDestroyEvent& event) {
        event.Skip();
        if (event.GetEventObject() != window)
            return;
        window->RemoveChild(&box);
        if (box.IsModal())
            box.EndModal(box.GetCloseResult());
    };
    const wxWeakRef<wxWindow> alive(window);
    if (window)
        window->Bind(wxEVT_DESTROY, windowGoes);
    if (up)
        *up = &box;
    const int answer = box.ShowModal();
    if (up)
        *up = nullptr;
    if (alive)
        alive->Unbind(wxEVT_DESTROY, windowGoes);
    return answer;
}

// The boxes that wait, shown one after the other from the event loop once no
// modal dialog is up: a box, a question, a dialog of the program or one of
// the toolkit's own (its file and folder choosers). Every modal dialog passes
// the hook as it opens and as it ends: the boxes that wait come before a
// dialog that opens while none is up; a dialog that opens while one of the
// boxes is up (its caller waits for its answer: a question asked as a job
// ends) takes that box down until it is answered; the boxes that came
// meanwhile follow when it ends.
class CQueue : private wxModalDialogHook {
public:
    CQueue() { Register(); }

    void Add(wxWindow* window, const wxString& text, const wxString& caption, long style)
    {
        m_waiting.push_back(SBox{window, window != nullptr, text, caption, style});
        Schedule();
    }

private:
    struct SBox {
        wxWeakRef<wxWindow> window;
        bool hadWindow = false;
        wxString text;
        wxString caption;
        long style = 0;
    };

    int Enter(wxDialog* dialog) override
    {
        if (m_up && dialog != m_up && m_up->IsModal()) {
            // Shown again once the dialog was answered.
            m_waiting.push_front(m_shown);
            m_up->EndModal(wxID_NONE);
        } else if (!m_showing && !ModalDialogs::AnyRunningBut(dialog)) {
            // The dialog is not up yet: nothing else is.
            ShowWaiting();
        }
        return wxID_NONE;
    }
    void Exit(wxDialog*) override { Schedule(); }

    void Schedule()
    {
        if (m_waiting.empty() || m_scheduled || !wxTheApp)
            return;
        m_scheduled = true;
        wxTheApp->CallAfter([this] {
            m_scheduled = false;
            if (!m_showing && !ModalDialogs::AnyRunningBut())
                ShowWaiting();
        });
    }

    void ShowWaiting()
    {
        m_showing = true;
        while (!m_waiting.empty()) {
            m_shown = m_waiting.front();
            m_waiting.pop_front();
            // A box goes with its window.
            if (m_shown.hadWindow && (!m_shown.window || m_shown.window->IsBeingDeleted()))
                continue;
            Run(m_shown.window.get(), m_shown.text, m_shown.caption, m_shown.style, &m_up);
        }
        m_showing = false;
    }

    std::deque<SBox> m_waiting;
    // The box shown now (while m_up is set).
    SBox m_shown;
    Kestor::CDlgMsg* m_up = nullptr;
    bool m_scheduled = false;
    bool m_showing = false;
};

CQueue& Queue()
{
    static CQueue queue;
    return queue;
}

} // namespace

int Show(wxWindow* window, const wxString& text, const wxString& caption, long style)
{
    if (!(style & (wxYES_NO | wxCANCEL))) {
        Queue().Add(window, text, caption, style);
        return wxID_OK;
    }
    // The hook is in place before the question opens.
    Queue();
    return Run(window, text, caption, style);
}

} // namespace MessageBoxes
