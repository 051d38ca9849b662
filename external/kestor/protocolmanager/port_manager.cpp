/*
 * Finds a USB instrument and tells the host when it is ready, either through one port or through a
 * set of probes. The single-port manager copies the device description when the port opens,
 * queries the protocols through a temporary control client, and reports the product once the
 * answer is in. The multi-port manager collects probe results, waits on a timer, then selects the
 * sole compatible probe or shows the chooser. In both, m_info is the manager's own copy of the
 * description, and an empty record stands in while there is none.
 */
#include "kestor/protocolmanager/port_manager.h"

#include "kestor/product/instrument_files.h"
#include "kestor/usb/libusb_backend.h"
#include "kestor/usb/port_usb.h"
#include "kestor/usb/usb_events.h"
#include "kestor/usb/usb_factory.h"
#include "kestor/usb/usb_man.h"

#include <wx/config.h>

#include <algorithm>

namespace Kestor::ProtocolManager {

using namespace Kestor::USB;
using Kestor::Port::CPortUSB;
using Kestor::Port::CPortUSBEvent;
using Kestor::Port::CPortUSBEventEx;

namespace {

// Static because GetDeviceInfo returns a reference, which has to stay valid after the call.
const SDeviceInfo& EmptyInfo()
{
    static const SDeviceInfo empty;
    return empty;
}

// Copies the control client's protocol list into a device description.
void CopyProtocols(const Kestor::Protocol::Ctrl::CCtrlProtocol& ctrl, SDeviceInfo& info)
{
    for (std::uint32_t id = 0; id < PROTOCOL_ID_COUNT; ++id) {
        info.SetProtocolSupported(id, ctrl.IsProtocolSupported(id));
        info.SetProtocolVersion(id, ctrl.GetProtocolVersion(id));
    }
}

} // namespace

// The version is held in hundredths, and odd ones also show the build number: 124 gives "v1.24",
// while 125 with build 7 gives "v1.25 b7".
wxString FormatOsVersion(const SDeviceInfo& info)
{
    wxString text = wxString::Format("v%.2f", info.GetOsVersion() / 100.0);
    if (info.GetOsVersion() % 2 == 1)
        text += wxString::Format(" b%d", static_cast<int>(info.GetBuildNumber()));
    return text;
}

// ---- USB access -----------------------------------------------------------------

CUSBAccess::CUSBAccess(const SManagerSetup& setup)
    : m_settings(setup.usbSettings ? *setup.usbSettings : SUSBSettings::Load(wxConfigBase::Get(false))),
      m_timers(setup.timers ? setup.timers : MakeToolkitTimers())
{
    // A backend from the setup is borrowed and stays the caller's to delete; one made here is
    // owned by m_own. Either way m_backend is the pointer in use.
    if (setup.backend) {
        m_backend = setup.backend;
    } else {
        m_own = std::make_unique<CLibUsbBackend>(m_settings);
        m_backend = m_own.get();
    }
}

CUSBAccess::~CUSBAccess() = default;

// ---- single-port manager ----------------------------------------------------------

CPortManager::CPortManager(IPortManager* host, const SDeviceFilter& filter, const SManagerSetup& setup)
    : m_host(host), m_usb(setup)
{
    // Bound before the factory and the port are created, so that their events find a handler from
    // the start.
    Bind(Kestor::Port::EVT_PORT_OPENED, &CPortManager::OnPortOpened, this);
    Bind(Kestor::Port::EVT_PORT_CLOSED, &CPortManager::OnPortClosed, this);
    Bind(Kestor::Port::EVT_PORT_ERROR, &CPortManager::OnPortError, this);
    Bind(Kestor::Port::EVT_PORT_ACCESS_DENIED, &CPortManager::OnAccessDenied, this);
    Bind(EVT_USB_DEVICE_ERROR, &CPortManager::OnUSBError, this);
    // If the factory throws, both pointers stay null; if the port throws, only m_port does. That
    // is why the other methods test m_port before using it.
    try {
        m_factory = std::make_unique<CFactory>(m_usb.GetBackend(), m_usb.GetSettings(), this, -1, m_usb.GetTimers());
        m_port = std::make_unique<CPortUSB>(m_factory.get(), filter, this, false, m_usb.GetTimers());
    } catch (const XUSBException&) {
        // Without a factory or a port the program runs without an instrument.
    }
}

CPortManager::~CPortManager()
{
    // Users go before what they use: the client holds the port, and the port was built on the
    // factory.
    m_ctrl.reset();
    m_info.reset();
    m_port.reset();
    m_factory.reset();
}

const SDeviceInfo& CPortManager::GetDeviceInfo()
{
    return m_info ? *m_info : EmptyInfo();
}

void CPortManager::DropDevice()
{
    m_ctrl.reset();
    m_queryState = QUERY_IDLE;
    m_info.reset();
    if (m_port)
        m_port->SelectNextDevice();
}

void CPortManager::OnPortOpened(CPortUSBEvent&)
{
    if (!m_port)
        return;
    const SDeviceInfo& info = m_port->GetDeviceInfo();
    // This is only a warning; the device is still handled below.
    if (info.IsDriverTooOld())
        m_host->ShowWarning("The USB driver is too old for this application\n\nPlease update your USB driver from "
                            "our website " +
                                Kestor::Product::GetMakerWebAddress() + ".",
                            "USB Driver Not Supported");
    // Kind 0 goes on to the protocol query, kinds 1 and 2 are passed over for the next device, and
    // other kinds are reported to the user. The host hears of a product only by way of kind 0.
    switch (info.GetFirmwareKind()) {
    case 0:
        m_info = std::make_unique<SDeviceInfo>();
        m_info->CopyFrom(m_port->GetDeviceInfo());
        // The old client is destroyed before the new one is built. The assignment alone would
        // construct the new one first, leaving two clients on the same port for a moment.
        m_ctrl.reset();
        m_ctrl = std::make_unique<Kestor::Protocol::Ctrl::CCtrlProtocol>(m_port.get(), this);
        m_queryState = QUERY_RUNNING;
        m_ctrl->QueryProtocols();
        break;
    case 1:
    case 2:
        m_port->SelectNextDevice();
        break;
    default:
        m_host->ShowWarning("The OS version in the instrument is not supported by this application.\nPlease "
                            "upgrade instrument OS and try again.",
                            "Instrument OS Not Supported");
        break;
    }
}

void CPortManager::OnProtocols(int result)
{
    // The control client calls from inside its own message handler: the
    // rest runs once that has returned, since it deletes the client.
    Kestor::Protocol::Ctrl::CCtrlProtocol* client = m_ctrl.get();
    // The captured pointer is compared, not dereferenced. If the port closed or the device was
    // dropped in the meantime, m_ctrl no longer matches and the late answer is ignored.
    CallAfter([this, result, client] {
        if (m_ctrl.get() == client && client)
            OnProtocolList(result);
    });
}

void CPortManager::OnProtocolList(int result)
{
    m_queryState = QUERY_IDLE;
    if (m_info) {
        m_info->ClearProtocols();
        // After a failed query the list stays cleared, and the product is still reported as
        // connected below.
        if (result == 0)
            CopyProtocols(*m_ctrl, *m_info);
    }
    // The protocols must have been copied by now, as they are read from the client. It is gone
    // before the host is told, so the host's reaction does not meet it on the port.
    m_ctrl.reset();
    if (m_info)
        m_host->OnProductConnected();
}

void CPortManager::OnPortClosed(CPortUSBEvent&)
{
    // The state is cleared before the host is told, so a GetDeviceInfo call from its handler gets
    // the empty record rather than the departed device.
    m_ctrl.reset();
    m_queryState = QUERY_IDLE;
    m_info.reset();
    m_host->OnProductDisconnected();
    // Another matching instrument that is already plugged in takes its place.
    if (m_port && !m_port->IsOpen())
        m_port->SelectNextDevice();
}

void CPortManager::OnPortError(CPortUSBEvent& event)
{
    m_host->ShowStatus("USB error: " + wxString::FromUTF8(event.GetText()));
}

void CPortManager::OnUSBError(CEvent& event)
{
    m_host->ShowStatus("USB error: " + wxString::FromUTF8(event.GetText()));
}

void CPortManager::OnAccessDenied(CPortUSBEventEx&)
{
    m_host->ShowWarning("Unable to contact the Vesk instrument connected to the USB-port. The instrument appears to "
                        "be in use by another application.\n\nPlease make sure that you have no other Vesk "
                        "applications running, then re-connect instrument or restart this application.",
                        "Unable To Contact Instrument");
}

// ---- multi-port manager -----------------------------------------------------------

CPortManagerMulti::CPortManagerMulti(IPortManager* host, const SDeviceFilter& filter, const SManagerSetup& setup)
    : m_host(host), m_usb(setup), m_filter(filter)
{
    // Created ahead of the factory, since the destructor stops the timer even when the constructor
    // returned early. In that case there are no probes and no chooser, which the other methods
    // allow for.
    m_timer = m_usb.GetTimers()([this] { Notify(); });
    try {
        m_factory = std::make_unique<CFactory>(m_usb.GetBackend(), m_usb.GetSettings(), this, -1, m_usb.GetTimers());
    } catch (const XUSBException&) {
        return;
    }
    IManagerUI* ui = setup.ui ? setup.ui : GetDefaultUI();
    if (ui)
        m_chooser = ui->MakeProbeChooser();
    if (m_chooser)
        m_chooser->SetListener(this);
    FillProbes();
}

CPortManagerMulti::~CPortManagerMulti()
{
    // Stopped first so that Notify cannot run during the teardown. The probes then go before the
    // factory they were given.
    m_timer->Stop();
    m_chooser.reset();
    m_current = nullptr;
    m_probes.clear();
    m_info.reset();
    m_factory.reset();
}

CPortUSB* CPortManagerMulti::GetPort()
{
    // A port that never opens stands for no device; it outlives the toolkit.
    static CPortUSB* unopened = new CPortUSB(nullptr, nullptr, true, m_usb.GetTimers());
    return m_current && m_current->GetPort() ? m_current->GetPort() : unopened;
}

const SDeviceInfo& CPortManagerMulti::GetDeviceInfo()
{
    return m_info ? *m_info : EmptyInfo();
}

void CPortManagerMulti::FillProbes()
{
    if (!m_factory)
        return;
    while (m_probes.size() < PROBE_COUNT)
        m_probes.push_back(std::make_unique<CProbe>(this, m_factory.get(), -2, m_usb.GetTimers()));
}

// Passing null removes all probes. The probes are owned by the list, so a raw pointer to one that
// is not kept is dead afterwards.
void CPortManagerMulti::DeleteProbesBut(const CProbe* keep)
{
    std::erase_if(m_probes, [&](const std::unique_ptr<CProbe>& p) { return p.get() != keep; });
}

void CPortManagerMulti::OnProbeResult(CProbe* probe, int result)
{
    wxString text;
    bool compatible = false;
    if (!probe->HasDevice() || result != 0) {
        switch (result) {
        case IProbe::PROBE_TIMEOUT:
            text = "Error: Probe timeout";
            break;
        case IProbe::PROBE_UNKNOWN_INTERFACE:
            text = "Error: Unknown interface";
            break;
        case IProbe::PROBE_IN_USE:
            text = "Error: Device opened by another application";
            break;
        default:
            text = "Error: Unknown error";
            break;
        }
    } else {
        const SDeviceInfo& info = probe->GetDeviceInfo();
        compatible = true;
        // The reasons add up, so a device of the wrong product with an old driver shows both.
        wxString reasons;
        if (!m_filter.MatchesProduct(info.GetProductId())) {
            reasons += " Product does not match.";
            compatible = false;
        }
        if (info.IsDriverTooOld()) {
            reasons += " USB driver is too old.";
            compatible = false;
        }
        if (info.GetFirmwareKind() != 0) {
            reasons += " Interface type is unknown.";
            compatible = false;
        }
        if (!compatible)
            text = "Incompatible: " + reasons;
    }
    probe->SetCompatible(compatible);
    probe->SetText(compatible ? wxString() : text);
    RefreshChooser();
    // With a device in use, a result does not lead to a switch unless the chooser is open or the
    // probe found the same product and serial number as in m_info.
    if (m_current) {
        if (m_chooser && m_chooser->IsChooserShown()) {
            m_state = STATE_RESULTS;
            m_timer->Start(SETTLE_MS, true);
        } else if (probe != m_current && m_info && probe->HasDevice() &&
                   probe->GetDeviceInfo().GetProductId() == m_info->GetProductId() &&
                   probe->GetDeviceInfo().GetSerialNumber() == m_info->GetSerialNumber()) {
            // The condition excludes m_current because SelectProbe releases, and thereby destroys,
            // the current probe.
            SelectProbe(probe); // the same unit came back
        }
        return;
    }
    // The decision is left to Notify after SETTLE_MS, which gives the other probes time to report
    // before they are counted.
    m_state = STATE_RESULTS;
    m_timer->Start(SETTLE_MS, true);
}

// One timer serves two purposes, and m_state tells which one is due. It is reset before acting, so
// that a state set by the calls below is not overwritten.
void CPortManagerMulti::Notify()
{
    if (m_state == STATE_RESULTS) {
        m_state = STATE_NONE;
        if (m_chooser && m_chooser->IsChooserShown())
            return;
        CProbe* only = nullptr;
        int compatible = 0;
        for (const auto& p : m_probes) {
            if (p->HasDevice() && p->IsCompatible()) {
                ++compatible;
                only = p.get();
            }
        }
        // One compatible device is taken without asking; with none, or with two or more, the user
        // decides.
        if (compatible == 1)
            SelectProbe(only);
        else
            ShowChooser();
    } else if (m_state == STATE_CONNECT) {
        m_state = STATE_NONE;
        const std::int32_t wanted = m_remembered;
        // The remembered choice is good for one attempt. If no compatible probe holds that device
        // index, nothing is selected.
        m_remembered = -1;
        for (const auto& p : m_probes) {
            if (p->HasDevice() && p->IsCompatible() && p->GetDeviceInfo().GetDeviceIndex() == wanted) {
                SelectProbe(p.get());
                return;
            }
        }
    }
}

void CPortManagerMulti::ShowChooser()
{
    if (m_chooser && !m_chooser->IsChooserShown())
        m_chooser->ShowChooser();
}

void CPortManagerMulti::SelectProbe(CProbe* probe)
{
    if (m_chooser)
        m_chooser->HideChooser();
    ReleaseDevice();
    DeleteProbesBut(probe);
    m_current = probe;
    m_info = std::make_unique<SDeviceInfo>();
    m_info->CopyFrom(probe->GetDeviceInfo());
    for (std::uint32_t id = 0; id < PROTOCOL_ID_COUNT; ++id) {
        m_info->SetProtocolSupported(id, probe->GetDeviceInfo().IsProtocolSupported(id));
        m_info->SetProtocolVersion(id, probe->GetDeviceInfo().GetProtocolVersion(id));
    }
    // Told last, when m_current and m_info are both set, so the host can ask for the port and the
    // device description right away.
    m_host->OnProductConnected();
}

void CPortManagerMulti::ReleaseDevice()
{
    if (!m_current)
        return;
    if (CPortUSB* port = m_current->GetPort())
        port->Close();
    if (m_factory)
        m_factory->GetManager().StartRescan();
    // Cleared before the probe is destroyed, so that m_current does not point to a dead object
    // while the list is being changed.
    CProbe* gone = m_current;
    m_current = nullptr;
    std::erase_if(m_probes, [&](const std::unique_ptr<CProbe>& p) { return p.get() == gone; });
    m_info.reset();
    RefreshChooser();
}

void CPortManagerMulti::DropDevice()
{
    ReleaseDevice();
    FillProbes();
    ShowChooser();
}

// Keeps the device in use and replaces the other probes with new ones. Without a current device
// all of them are replaced.
void CPortManagerMulti::Reprobe()
{
    DeleteProbesBut(m_current);
    FillProbes();
    ShowChooser();
}

void CPortManagerMulti::ConnectChosen()
{
    // Notify looks for the device stored by OnChoose once CONNECT_MS has passed, by which time the
    // probes may have found it.
    m_state = STATE_CONNECT;
    m_timer->Start(CONNECT_MS, true);
}

// Picking the device already in use just closes the matter. For another one the index is stored
// and the host is asked to quit; the connection itself is made later, through ConnectChosen.
void CPortManagerMulti::OnChoose(std::int32_t deviceIndex)
{
    if (m_current && m_current->GetDeviceInfo().GetDeviceIndex() == deviceIndex) {
        OnChooserClosed();
        return;
    }
    m_remembered = deviceIndex;
    m_host->Quit();
}

void CPortManagerMulti::OnChooserClosed()
{
    if (!m_current)
        DeleteProbesBut(nullptr);
}

void CPortManagerMulti::OnProbeClosed(CProbe* probe)
{
    RefreshChooser();
    // The current probe and m_info are kept. The rescan and the added probes let OnProbeResult
    // recognise the same unit by its serial number when it returns.
    if (probe == m_current) {
        if (m_factory)
            m_factory->GetManager().StartRescan();
        FillProbes();
    }
}

void CPortManagerMulti::RefreshChooser()
{
    if (!m_chooser)
        return;
    m_chooser->Clear();
    for (const auto& p : m_probes) {
        if (!p->HasDevice())
            continue;
        const SDeviceInfo& info = p->GetDeviceInfo();
        SProbeListEntry entry;
        entry.deviceIndex = info.GetDeviceIndex();
        entry.compatible = p->IsCompatible();
        entry.current = p.get() == m_current;
        // An open port is listed by product name and version, such as "Name (v1.24)", followed by
        // the reason if it is incompatible. Otherwise the probe's own text is all there is to
        // show.
        if (p->GetPort() && p->GetPort()->IsOpen()) {
            entry.text = wxString::Format("%s (%s)", wxString::FromUTF8(info.GetProductName()), FormatOsVersion(info));
            if (!p->IsCompatible())
                entry.text += " " + p->GetText();
        } else {
            entry.text = p->GetText();
        }
        m_chooser->AddEntry(entry);
    }
}

} // namespace Kestor::ProtocolManager
