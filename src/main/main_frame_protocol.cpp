// The main frame's post-create step and its answers to the instrument link.
#include "main_frame.h"

#include <wx/menu.h>

#include "framework/progress.h"
#include "kestor/product/product_base.h"
#include "kestor/product/product_factory.h"
#include "kestor/protocolmanager/manager.h"
#include "kestor/product/product_registry.h"
#include "kestor/ui/application.h"
#include "project/manager/shell_hooks.h"
#include "view.h"

namespace {
const Kestor::ProtocolManager::SManagerSetup* g_protocolSetup = nullptr;
} // namespace

void CMainFrame::InitAfterCreate()
{
    // 1: the stored position and size; a window quit while maximised comes
    // back maximised, and goes back to that place and size.
    if (auto* app = Kestor::CApplication::Get()) {
        wxPoint position;
        wxSize size;
        bool maximized = false;
        app->LoadWindowGeometry(position, size, &maximized);
        Move(position);
        SetSize(size);
        m_placedSize = size;
        m_placedMinSize = GetMinSize();
        m_placedMaximized = maximized;
        m_normalPlace = wxRect(position, size);
    }
    // 2: what the program does not offer leaves the menu bar (when it shows).
    RemoveMenuItem("Settings", "Advanced Mode");
    if (wxMenuBar* bar = GetMenuBar()) {
        const int manager = bar->FindMenu("Manager");
        if (manager != wxNOT_FOUND)
            delete bar->Remove(static_cast<size_t>(manager));
    }
    RemoveMenuItem("Settings", "Audio...");
    CheckMenuItem("Settings", "Advanced Mode", false);
    // 3: simple mode.
    if (m_view)
        m_view->SetExpertMode(false);
    // 4: the undo and clipboard notifications (each notifies at once).
    if (CZoneClipboard* clipboard = CZoneClipboard::Get())
        clipboard->SetHandler(this);
    if (CUndoHistory* history = CUndoHistory::Get())
        history->SetHandler(this);
    // 5: the command of dropped files is the frame's own.
    RemoveMenuItem("File", "DND OPEN");
    // 6: the view completes itself: audio device, pages, drop target.
    if (m_view)
        m_view->InitAfterCreate();
    // Simple mode shows its status on the simple page; while the view has no
    // simple page the progress strip stays, so that the program still says
    // what it does.
    if (m_view && !m_view->GetPage(CTabBase::kPageSimple))
        m_progress->ShowPanel(true);
    // 7, 8: the instrument link, which finds the instrument on USB; it
    // offers upload targets from the working folder. Its error boxes, and
    // those it shows through the progress sink, are the frame's own.
    m_progress->SetErrorBox([this](const wxString& text, const wxString& caption) { ShowError(text, caption); });
    CreateProtocolManager();
    if (m_protocol && m_settings)
        m_protocol->SetUploadFolder(m_settings->GetWorkingDir());
    // 9: the greeting.
    SetStatus(m_appName + ", at your service.");
}

void CMainFrame::SetProtocolSetup(const Kestor::ProtocolManager::SManagerSetup* setup)
{
    g_protocolSetup = setup;
}

std::vector<int> CMainFrame::AcceptedProductIds()
{
    std::vector<int> ids;
    for (const Kestor::Product::SProductFactoryRow& row : Kestor::Product::GetProductFactoryRows())
        ids.push_back(row.productId);
    return ids;
}

void CMainFrame::CreateProtocolManager()
{
    using Kestor::ProtocolManager::CManager;
    const std::vector<int> ids = AcceptedProductIds();
    const Kestor::USB::SDeviceFilter filter(0, ids.data(), static_cast<std::uint32_t>(ids.size()));
    const std::uint32_t protocols =
        CManager::PROTOCOL_FILE_TRANSFER | CManager::PROTOCOL_USER_INTERFACE | CManager::PROTOCOL_MIDI_EXTENSION;
    Kestor::ProtocolManager::CManagerOptions options; // {false, false, "", 1024}
    const Kestor::ProtocolManager::SManagerSetup setup =
        g_protocolSetup ? *g_protocolSetup : Kestor::ProtocolManager::SManagerSetup();
    try {
        m_protocol = std::make_unique<CManager>(filter, protocols, 0, this, m_progress, options,
                                                CManager::PORT_MANAGER_SINGLE, setup);
    } catch (const std::exception& failure) {
        m_protocol.reset();
        ShowError(wxString::Format("The instrument link could not be started: %s\n\nThe program carries on "
                                   "without it; instruments are not found until it is started again.",
                                   failure.what()),
                  "Instrument Link");
    } catch (...) {
        m_protocol.reset();
        ShowError("The instrument link could not be started.\n\nThe program carries on without it; instruments "
                  "are not found until it is started again.",
                  "Instrument Link");
    }
}

void CMainFrame::OnProductReady()
{
    if (m_view && m_protocol)
        m_view->OnInstrumentChanged(m_protocol.get(), m_progress);
}

void CMainFrame::OnConnected(int result)
{
    if (result == 0) {
        const Kestor::Product::CProductBase* product = Kestor::Product::GetCurrentProduct();
        m_progress->SetText(wxString::Format("%s connected.", product ? product->GetName() : wxString()));
        m_progress->SetPercent(100);
    }
    if (m_view)
        m_view->OnInstrumentConnected(result == 0);
    UpdateManagerMenu(true);
}

void CMainFrame::OnDisconnected()
{
    SetStatus("Disconnected.");
    if (m_view)
        m_view->OnInstrumentDisconnected();
    UpdateManagerMenu(false);
}

void CMainFrame::OnProtocolError(const wxString& text)
{
    ShowError(text, "Protocol Not Supported");
}

bool CMainFrame::OnIdle(int result)
{
    if (m_view)
        m_view->OnInstrumentIdle(result);
    UpdateManagerMenu(true);
    return true;
}

void CMainFrame::OnBusy(const Kestor::ProtocolManager::SFeatureValues*)
{
    if (m_view)
        m_view->OnInstrumentNotReady();
    UpdateManagerMenu(false);
}

void CMainFrame::OnQuitReady()
{
    // The instrument has been told: the window goes (once the event that
    // brought this has been handled).
    Destroy();
}

// Both the toolkit's frame and the protocol manager's callback name this
// operation; the frame has no status bar, so it serves the callback.
void CMainFrame::SetStatusText(const wxString& text, int kind)
{
    if (kind == Kestor::ProtocolManager::STATUS_CONNECTION)
        m_progress->SetConnectionText(text);
    else
        m_progress->SetText(text);
}

void CMainFrame::OnInstrumentEvent(const wxEvent& event)
{
    if (!m_view)
        return;
    std::unique_ptr<wxEvent> copy(event.Clone());
    m_view->GetEventHandler()->ProcessEvent(*copy);
}

void CMainFrame::ShowError(const wxString& text, const wxString& caption)
{
    // The frame's own box (a raw modal box of the progress sink would have
    // no parent and could not be answered by anything but a person).
    if (text.empty() || caption.empty())
        return;
    MessageBox(text, caption, wxOK | wxICON_ERROR | wxCENTRE);
}

void CMainFrame::OnPartitionStatus(std::int32_t, std::int32_t, const wxString&) {}
