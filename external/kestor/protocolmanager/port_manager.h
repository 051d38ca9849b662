// The port managers stand between the USB layer and the protocol manager:
// they own the USB device factory and the port(s), react to the events the
// port posts, pass over devices with a trace or monitor firmware, read the
// protocol list of an accepted device and then tell the protocol manager
// that a product is connected. The single-port manager serves one port;
// the multi-port manager probes up to ten devices and lets the user choose.
#pragma once

#include "kestor/protocolmanager/interfaces.h"
#include "kestor/protocolmanager/probe.h"
#include "kestor/protocolmanager/setup.h"
#include "kestor/usb/ctrl_protocol.h"
#include "kestor/usb/device_info.h"

#include <wx/event.h>

#include <memory>
#include <vector>

namespace Kestor::Port {
class CPortUSB;
class CPortUSBEvent;
class CPortUSBEventEx;
} // namespace Kestor::Port
namespace Kestor::USB {
class CEvent;
class CFactory;
class IUSBBackend;
} // namespace Kestor::USB

namespace Kestor::ProtocolManager {

// "v3.01 b12": the OS version, with the build of an odd (beta) version.
wxString FormatOsVersion(const Kestor::USB::SDeviceInfo& info);

class CPortManagerBase {
public:
    virtual ~CPortManagerBase() = default;
    virtual Kestor::Port::CPortUSB* GetPort() = 0;
    // The connected device's description, or an empty one.
    virtual const Kestor::USB::SDeviceInfo& GetDeviceInfo() = 0;
    virtual void Reprobe() {}
    virtual void ConnectChosen() {}
    virtual void ReleaseDevice() {}
    // The device was refused: the port takes the next matching one (single),
    // or the chooser is offered again (multi).
    virtual void DropDevice() = 0;
};

// Owns the backend when the setup names none.
class CUSBAccess {
public:
    explicit CUSBAccess(const SManagerSetup& setup);
    ~CUSBAccess();
    Kestor::USB::IUSBBackend& GetBackend() { return *m_backend; }
    const Kestor::USB::SUSBSettings& GetSettings() const { return m_settings; }
    const TimerFactory& GetTimers() const { return m_timers; }

private:
    std::unique_ptr<Kestor::USB::IUSBBackend> m_own;
    Kestor::USB::IUSBBackend* m_backend;
    Kestor::USB::SUSBSettings m_settings;
    TimerFactory m_timers;
};

class CPortManager : public wxEvtHandler, public CPortManagerBase, public Kestor::Protocol::Ctrl::ICtrlProtocol {
public:
    enum { QUERY_IDLE = 0, QUERY_RUNNING = 1 };

    CPortManager(IPortManager* host, const Kestor::USB::SDeviceFilter& filter, const SManagerSetup& setup);
    ~CPortManager() override;

    Kestor::Port::CPortUSB* GetPort() override { return m_port.get(); }
    const Kestor::USB::SDeviceInfo& GetDeviceInfo() override;
    void DropDevice() override;
    Kestor::USB::CFactory* GetFactory() const { return m_factory.get(); }
    Kestor::Protocol::Ctrl::CCtrlProtocol* GetControlClient() const { return m_ctrl.get(); }
    int GetQueryState() const { return m_queryState; }

    void OnProtocols(int result) override;

private:
    void OnPortOpened(Kestor::Port::CPortUSBEvent& event);
    void OnPortClosed(Kestor::Port::CPortUSBEvent& event);
    void OnPortError(Kestor::Port::CPortUSBEvent& event);
    void OnAccessDenied(Kestor::Port::CPortUSBEventEx& event);
    void OnUSBError(Kestor::USB::CEvent& event);
    void OnProtocolList(int result);

    IPortManager* m_host;
    CUSBAccess m_usb;
    std::unique_ptr<Kestor::USB::CFactory> m_factory;
    std::unique_ptr<Kestor::Port::CPortUSB> m_port;
    std::unique_ptr<Kestor::USB::SDeviceInfo> m_info;
    std::unique_ptr<Kestor::Protocol::Ctrl::CCtrlProtocol> m_ctrl;
    int m_queryState = QUERY_IDLE;
};

class CPortManagerMulti : public wxEvtHandler, public CPortManagerBase, public IProbe, public IProbeDialog {
public:
    static constexpr std::size_t PROBE_COUNT = 10;
    static constexpr int SETTLE_MS = 500;
    static constexpr int CONNECT_MS = 50;
    enum { STATE_NONE = 0, STATE_RESULTS = 1, STATE_CONNECT = 2 };

    CPortManagerMulti(IPortManager* host, const Kestor::USB::SDeviceFilter& filter, const SManagerSetup& setup);
    ~CPortManagerMulti() override;

    Kestor::Port::CPortUSB* GetPort() override;
    const Kestor::USB::SDeviceInfo& GetDeviceInfo() override;
    void Reprobe() override;
    void ConnectChosen() override;
    void ReleaseDevice() override;
    void DropDevice() override;

    void OnProbeResult(CProbe* probe, int result) override;
    void OnProbeClosed(CProbe* probe) override;
    void OnChoose(std::int32_t deviceIndex) override;
    void OnChooserClosed() override;

    // The timer expired.
    void Notify();
    const std::vector<std::unique_ptr<CProbe>>& GetProbes() const { return m_probes; }
    CProbe* GetCurrentProbe() const { return m_current; }
    IProbeChooser* GetChooser() const { return m_chooser.get(); }
    Kestor::USB::CFactory* GetFactory() const { return m_factory.get(); }
    int GetState() const { return m_state; }

private:
    void FillProbes();
    void RefreshChooser();
    void SelectProbe(CProbe* probe);
    void ShowChooser();
    void DeleteProbesBut(const CProbe* keep);

    int m_state = STATE_NONE;
    IPortManager* m_host;
    CUSBAccess m_usb;
    std::unique_ptr<Kestor::USB::CFactory> m_factory;
    std::vector<std::unique_ptr<CProbe>> m_probes;
    Kestor::USB::SDeviceFilter m_filter;
    CProbe* m_current = nullptr;
    std::unique_ptr<Kestor::USB::SDeviceInfo> m_info;
    std::unique_ptr<IProbeChooser> m_chooser;
    std::int32_t m_remembered = -1;
    std::unique_ptr<ITimer> m_timer;
};

} // namespace Kestor::ProtocolManager
