#include "audio_startup.h"

#include <wx/app.h>

#include "audio/audio_handler.h"

// Shared with the worker's queued call: the owner is cleared on the GUI thread
// when the start-up object goes, so a late call finds nobody.
struct CAudioStartup::SState {
    CAudioStartup* owner = nullptr;
};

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
