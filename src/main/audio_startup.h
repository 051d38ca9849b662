// Opens the sound card when the program starts, without holding up the start:
// the audio library is initialised and the devices are listed on a worker
// thread; the configured output is then opened through the audio handler on
// the GUI thread. A device that cannot be opened (or none at all) is reported
// through the handler's hooks.
#pragma once

#include <memory>
#include <thread>

namespace VAudio {
class CAudioHandler;
}

class CAudioStartup {
public:
    // Starts a handler somebody else owns (it must outlive this object).
    explicit CAudioStartup(VAudio::CAudioHandler& handler);
    // Waits for the worker.
    ~CAudioStartup();
    CAudioStartup(const CAudioStartup&) = delete;
    CAudioStartup& operator=(const CAudioStartup&) = delete;

    // Starts the worker; the device opens from the event loop once it is
    // done. Not in the background: both halves run here and now.
    void Start(bool inBackground = true);
    // The handler; its device is open (or reported missing) once IsReady.
    VAudio::CAudioHandler* GetHandler() const { return m_handler; }
    bool IsReady() const { return m_ready; }

private:
    struct SState;
    void OnPrepared();

    VAudio::CAudioHandler* m_handler = nullptr;
    std::shared_ptr<SState> m_state;
    std::thread m_worker;
    bool m_ready = false;
};
