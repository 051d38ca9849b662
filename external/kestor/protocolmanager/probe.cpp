/*
 * Follows one instrument from the opened port to a result for the owner. The port's events arrive
 * through wxWidgets event handlers: an opened port leads to a copied description and a protocol
 * query, a port in use goes straight to the result. The query's answer is deferred to the event
 * loop, then copied into m_info before the control client is deleted. m_state is set before the
 * owner is called, so the owner can ask IsFinished() inside its callback.
 */
#include "kestor/protocolmanager/probe.h"

#include "kestor/usb/port_usb.h"
#include "kestor/usb/usb_factory.h"

namespace Kestor::ProtocolManager {

using namespace Kestor::USB;
using Kestor::Port::CPortUSB;
using Kestor::Port::CPortUSBEvent;
using Kestor::Port::CPortUSBEventEx;

CProbe::CProbe(IProbe* owner, CFactory* factory, int productId, const TimerFactory& timers) : m_owner(owner)
{
    // The handlers are bound before the port exists, because the port is given this object as its
    // event receiver.
    Bind(Kestor::Port::EVT_PORT_OPENED, &CProbe::OnPortOpened, this);
    Bind(Kestor::Port::EVT_PORT_CLOSED, &CProbe::OnPortClosed, this);
    Bind(Kestor::Port::EVT_PORT_ACCESS_DENIED, &CProbe::OnAccessDenied, this);
    try {
        m_port = std::make_unique<CPortUSB>(factory, SDeviceFilter(productId, SDeviceFilter::ANY), this, false,
                                            timers);
    } catch (const XUSBException&) {
        // A probe without a port never reports.
    }
}

CProbe::~CProbe()
{
    // The explicit order matters: the control client was built on the raw port pointer and must go
    // first. Members are destroyed in reverse order of declaration, which would delete m_port
    // before m_ctrl.
    m_ctrl.reset();
    m_info.reset();
    m_deniedInfo.reset();
    m_port.reset();
}

const SDeviceInfo& CProbe::GetDeviceInfo() const
{
    static const SDeviceInfo empty;
    return m_info ? *m_info : empty;
}

void CProbe::OnPortOpened(CPortUSBEvent&)
{
    if (!m_port)
        return;
    m_state = STATE_OPENED;
    m_info = std::make_unique<SDeviceInfo>();
    m_info->CopyFrom(m_port->GetDeviceInfo());
    // Another firmware kind is reported without a query, so the state stays STATE_OPENED.
    if (m_info->GetFirmwareKind() != 0) {
        m_owner->OnProbeResult(this, IProbe::PROBE_UNKNOWN_INTERFACE);
        return;
    }
    // Deletes an earlier client first; make_unique alone would build the new one while the old one
    // still used the port.
    m_ctrl.reset();
    m_ctrl = std::make_unique<Kestor::Protocol::Ctrl::CCtrlProtocol>(m_port.get(), this);
    m_state = STATE_QUERYING;
    m_ctrl->QueryProtocols();
}

void CProbe::OnProtocols(int result)
{
    // Called from inside the control client, which the answer deletes.
    Kestor::Protocol::Ctrl::CCtrlProtocol* client = m_ctrl.get();
    CallAfter([this, result, client] {
        // The pointer is compared, not dereferenced: an answer from a client that was replaced
        // meanwhile is dropped.
        if (client && m_ctrl.get() == client)
            FinishQuery(result);
    });
}

void CProbe::FinishQuery(int result)
{
    // Result 0 becomes PROBE_OK and 1 PROBE_TIMEOUT; any other value stays PROBE_FAILED. All three
    // end in STATE_DONE.
    int probeResult = IProbe::PROBE_FAILED;
    if (result == 0) {
        for (std::uint32_t id = 0; id < PROTOCOL_ID_COUNT; ++id) {
            m_info->SetProtocolSupported(id, m_ctrl->IsProtocolSupported(id));
            m_info->SetProtocolVersion(id, m_ctrl->GetProtocolVersion(id));
        }
        probeResult = IProbe::PROBE_OK;
    } else if (result == 1) {
        probeResult = IProbe::PROBE_TIMEOUT;
    }
    m_ctrl.reset();
    m_state = STATE_DONE;
    m_owner->OnProbeResult(this, probeResult);
}

void CProbe::OnAccessDenied(CPortUSBEventEx& event)
{
    m_state = STATE_IN_USE;
    m_deniedInfo = std::make_unique<SDeviceInfo>(static_cast<std::uint8_t>(event.GetPortId()));
    // The copy in m_info makes HasDevice() true and lets the owner read the description of a
    // device that could not be opened.
    m_info = std::make_unique<SDeviceInfo>();
    m_info->CopyFrom(*m_deniedInfo);
    m_owner->OnProbeResult(this, IProbe::PROBE_IN_USE);
}

void CProbe::OnPortClosed(CPortUSBEvent&)
{
    // m_info is kept, so GetDeviceInfo() still describes the device that went away.
    m_state = STATE_NO_DEVICE;
    m_owner->OnProbeClosed(this);
}

} // namespace Kestor::ProtocolManager
