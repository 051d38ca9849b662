// Pictures of the modal windows that the program's own code opens (the
// device chooser, the program's message boxes): each expected window is
// pictured once it shows and then closed as the user's close box would.
#pragma once

#include <wx/dialog.h>
#include <wx/modalhook.h>

#include <deque>
#include <functional>
#include <utility>

namespace ScreenCapture {

class CModalPictures : public wxModalDialogHook {
public:
    // Takes the picture of a window that shows, under that name.
    using Take = std::function<void(wxDialog&, const wxString&)>;
    explicit CModalPictures(Take take) : m_take(std::move(take)) { Register(); }
    ~CModalPictures() override { Unregister(); }
    CModalPictures(const CModalPictures&) = delete;
    CModalPictures& operator=(const CModalPictures&) = delete;

    // The picture name of the next modal window to open.
    void Expect(const wxString& name) { m_names.push_back(name); }
    bool AllTaken() const { return m_names.empty(); }

    int Enter(wxDialog* dialog) override
    {
        if (m_names.empty())
            return wxID_NONE;
        const wxString name = m_names.front();
        m_names.pop_front();
        dialog->CallAfter([this, dialog, name] {
            m_take(*dialog, name);
            dialog->Close();
        });
        return wxID_NONE; // shown as usual
    }
    void Exit(wxDialog*) override {}

private:
    Take m_take;
    std::deque<wxString> m_names;
};

} // namespace ScreenCapture
