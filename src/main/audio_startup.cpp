#include "audio_startup.h"

#include <wx/app.h>
#include <wx/button.h>

#include "app.h"
#include "app_settings.h"
#include "audio/audio_handler.h"
#include "kestor/ui/dlg_msg.h"

// Shared with the worker's queued call: the owner is cleared on the GUI thread
// when the start-up object goes, so a late call finds nobody.
struct CAudioStartup::SState {
    CAudioStartup* owner = nullptr;
};

CAudioStartup::CAudioStartup(CAppSettings* settings) : m_state(std::make_shared<SState>())
{
    m_state->owner = this;
    VAudio::SAudioHandlerHooks hooks;
    if (settings) {
        hooks.recordTrig = [settings] { return settings->GetRecordTrig(); };
        hooks.recordThreshold = [settings] { return settings->GetRecordThreshold(); };
        hooks.setAudioLevel = [settings](float level) { settings->SetAudioLevel(level); };
    }
    hooks.showError = [](const wxString& message, const wxString& caption) { ShowDeviceError(message, caption); };
    hooks.defaultAudioLevel = CApp::GetDefaultAudioLevel();
    // Nobody listens to these players and this recorder.
    m_ownHandler = std::make_unique<VAudio::CAudioHandler>(nullptr, nullptr, std::move(hooks));
    m_handler = m_ownHandler.get();
}

CAudioStartup::CAudioStartup(VAudio::CAudioHandler& handler)
    : m_handler(&handler), m_state(std::make_shared<SState>())
{
    m_state->owner = this;
}

CAudioStartup::~CAudioStartup()
{
    m_state->owner = nullptr;
    if (m_worker.joinable())
        m_worker.join();
    m_ownHandler.reset();
}

void CAudioStartup::Start(bool inBackground)
{
    if (m_worker.joinable() || m_ready)
        return;
    if (!inBackground) {
        m_handler->EnumerateDevices();
        OnPrepared();
        return;
    }
    VAudio::CAudioHandler* handler = m_handler;
    std::shared_ptr<SState> state = m_state;
    m_worker = std::thread([handler, state] {
        handler->EnumerateDevices();
        if (wxTheApp)
            wxTheApp->CallAfter([state] {
                if (state->owner)
                    state->owner->OnPrepared();
            });
    });
}

void CAudioStartup::OnPrepared()
{
    if (m_ready)
        return;
    if (m_worker.joinable())
        m_worker.join();
    m_handler->OpenConfiguredDevice();
    m_ready = true;
}

void CAudioStartup::ShowDeviceError(const wxString& message, const wxString& caption, long icon)
{
    // Owned by the main window, so it goes with it and never keeps the program alive.
    wxWindow* parent = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    auto* box = new Kestor::CDlgMsg(parent, message, caption, wxOK | (icon & wxICON_MASK));
    // Shown without a modal loop, so its button and its close box end it here.
    box->Bind(
        wxEVT_BUTTON, [box](wxCommandEvent&) { box->Destroy(); }, Kestor::CDlgMsg::ID_BUTTON_OK);
    box->Bind(wxEVT_CLOSE_WINDOW, [box](wxCloseEvent&) { box->Destroy(); });
    box->Show();
}
