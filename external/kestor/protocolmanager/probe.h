// A probe opens one instrument on the USB bus, reads its description and its
// protocol list, and reports the outcome to its owner, the multi-port
// manager, which shows the probed instruments in a device chooser.
#pragma once

#include "kestor/base/timer.h"
#include "kestor/usb/ctrl_protocol.h"
#include "kestor/usb/device_info.h"

#include <wx/event.h>

#include <memory>

namespace Kestor::Port {
class CPortUSB;
class CPortUSBEvent;
class CPortUSBEventEx;
} // namespace Kestor::Port
namespace Kestor::USB {
class CFactory;
}

namespace Kestor::ProtocolManager {

class CProbe;

class IProbe {
public:
    enum EResult : int { PROBE_OK = 0, PROBE_FAILED = 1, PROBE_TIMEOUT = 2, PROBE_UNKNOWN_INTERFACE = 3,
                         PROBE_IN_USE = 4 };
    virtual ~IProbe() = default;
    virtual void OnProbeResult(CProbe* probe, int result) = 0;
    virtual void OnProbeClosed(CProbe* probe) = 0;
};

// One entry of the device chooser.
struct SProbeListEntry {
    std::int32_t deviceIndex = -1;
    wxString text;
    bool current = false;
    bool compatible = false;
};

// What the chooser tells its owner.
class IProbeDialog {
public:
    virtual ~IProbeDialog() = default;
    virtual void OnChoose(std::int32_t deviceIndex) = 0;
    virtual void OnChooserClosed() = 0;
};

// The device chooser as the multi-port manager drives it (the GUI layer
// supplies the dialog).
class IProbeChooser {
public:
    virtual ~IProbeChooser() = default;
    virtual void SetListener(IProbeDialog* listener) = 0;
    // Deletes every entry.
    virtual void Clear() = 0;
    virtual void AddEntry(const SProbeListEntry& entry) = 0;
    virtual bool IsChooserShown() const = 0;
    // Shows it modally; returns when it is closed or hidden.
    virtual void ShowChooser() = 0;
    virtual void HideChooser() = 0;
};

class CProbe : public wxEvtHandler, public Kestor::Protocol::Ctrl::ICtrlProtocol {
public:
    enum EState : int { STATE_NO_DEVICE = 0, STATE_OPENED = 1, STATE_QUERYING = 2, STATE_DONE = 3,
                        STATE_IN_USE = 4 };

    // productId -2: any product, any firmware kind.
    CProbe(IProbe* owner, Kestor::USB::CFactory* factory, int productId, const TimerFactory& timers = {});
    ~CProbe() override;

    const Kestor::USB::SDeviceInfo& GetDeviceInfo() const;
    bool HasDevice() const { return m_info != nullptr; }
    Kestor::Port::CPortUSB* GetPort() const { return m_port.get(); }
    Kestor::Protocol::Ctrl::CCtrlProtocol* GetControlClient() const { return m_ctrl.get(); }
    bool IsFinished() const { return m_state == STATE_DONE || m_state == STATE_IN_USE; }
    int GetState() const { return m_state; }
    bool IsCompatible() const { return m_compatible; }
    void SetCompatible(bool flag) { m_compatible = flag; }
    wxString GetText() const { return m_text; }
    void SetText(const wxString& text) { m_text = text; }

    void OnProtocols(int result) override;

private:
    void OnPortOpened(Kestor::Port::CPortUSBEvent& event);
    void OnPortClosed(Kestor::Port::CPortUSBEvent& event);
    void OnAccessDenied(Kestor::Port::CPortUSBEventEx& event);
    void FinishQuery(int result);

    std::unique_ptr<Kestor::Protocol::Ctrl::CCtrlProtocol> m_ctrl;
    std::unique_ptr<Kestor::USB::SDeviceInfo> m_info;
    std::unique_ptr<Kestor::USB::SDeviceInfo> m_deniedInfo;
    std::unique_ptr<Kestor::Port::CPortUSB> m_port;
    int m_state = STATE_NO_DEVICE;
    IProbe* m_owner;
    bool m_compatible = false;
    wxString m_text;
};

} // namespace Kestor::ProtocolManager
