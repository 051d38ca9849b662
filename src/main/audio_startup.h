// Opens the sound card when the program starts, without holding up the start:
// the audio library is initialised and the devices are listed on a worker
// thread; the configured output is then opened through the audio handler on
// the GUI thread. A device that cannot be opened (or none at all) is reported
// in a message window that does not stop the program.
#pragma once

#include <wx/defs.h>

#include <memory>
#include <thread>

class CAppSettings;

namespace VAudio {
class CAudioHandler;
}

class CAudioStartup {
public:
    // Makes its own handler, with the settings behind its hooks.
    explicit CAudioStartup(CAppSettings* settings);
    // Starts a handler somebody else owns (it must outlive this object).
    explicit CAudioStartup(VAudio::CAudioHandler& handler);
    // Waits for the worker, then closes the device.
    ~CAudioStartup();
    CAudioStartup(const CAudioStartup&) = delete;
    CAudioStartup& operator=(const CAudioStartup&) = delete;

    // Starts the worker; the device opens from the event loop once it is
    // done. Not in the background: both halves run here and now.
    void Start(bool inBackground = true);
    // The handler; its device is open (or reported missing) once IsReady.
    VAudio::CAudioHandler* GetHandler() const { return m_handler; }
    bool IsReady() const { return m_ready; }

    // The message window of a device error (not modal; closes with its button);
    // icon: wxICON_ERROR, or another of the toolkit's message icons.
    static void ShowDeviceError(const wxString& message, const wxString& caption, long icon = wxICON_ERROR);

private:
    struct SState;
    void OnPrepared();

    std::unique_ptr<VAudio::CAudioHandler> m_ownHandler;
    VAudio::CAudioHandler* m_handler = nullptr;
    std::shared_ptr<SState> m_state;
    std::thread m_worker;
    bool m_ready = false;
};
