#include "widgets/modal_dialogs.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include <wx/defs.h>
#include <wx/modalhook.h>

namespace ModalDialogs {

namespace {

// The dialogs running, the innermost last; one the toolkit runs in two
// steps (its file chooser) is in it twice.
class CRunningDialogs : public wxModalDialogHook {
public:
    const std::vector<wxDialog*>& Running() const { return m_running; }

protected:
    int Enter(wxDialog* dialog) override
    {
        m_running.push_back(dialog);
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override
    {
        const auto it = std::find(m_running.rbegin(), m_running.rend(), dialog);
        if (it != m_running.rend())
            m_running.erase(std::next(it).base());
    }

private:
    std::vector<wxDialog*> m_running;
};

CRunningDialogs& RunningDialogs()
{
    static CRunningDialogs dialogs;
    return dialogs;
}

// Registered as the program loads.
[[maybe_unused]] const bool g_dialogsWatched = (RunningDialogs().Register(), true);

} // namespace

const wxDialog* Innermost()
{
    const std::vector<wxDialog*>& running = RunningDialogs().Running();
    return running.empty() ? nullptr : running.back();
}

bool AnyRunningBut(const wxDialog* dialog)
{
    const std::vector<wxDialog*>& running = RunningDialogs().Running();
    return std::any_of(running.begin(), running.end(), [dialog](const wxDialog* other) { return other != dialog; });
}

} // namespace ModalDialogs
