// The main frame's post-create step and its answers to the instrument link.
#include "main_frame.h"

#include <wx/menu.h>

#include "framework/progress.h"
#include "kestor/product/product_base.h"
#include "kestor/product/product_registry.h"
#include "kestor/ui/application.h"
#include "view.h"

void CMainFrame::InitAfterCreate()
{
    // 1: the stored position and size (the maximized flag is not applied).
    if (auto* app = Kestor::CApplication::Get()) {
        wxPoint position;
        wxSize size;
        app->LoadWindowGeometry(position, size);
        Move(position);
        SetSize(size);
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
    // 7, 8: the instrument link comes with the protocol manager.
    // 9: the greeting.
    SetStatus(m_appName + ", at your service.");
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

void CMainFrame::OnProtocolNotSupported(const wxString& message)
{
    ShowError(message, "Protocol Not Supported");
}

void CMainFrame::OnReady(int value)
{
    if (m_view)
        m_view->OnInstrumentReady(value != 0);
    UpdateManagerMenu(true);
}

void CMainFrame::OnNotReady()
{
    if (m_view)
        m_view->OnInstrumentNotReady();
    UpdateManagerMenu(false);
}

void CMainFrame::OnShutdownComplete()
{
    Destroy();
}

void CMainFrame::OnStatusText(const wxString& text, int kind)
{
    if (kind == 3)
        m_progress->SetConnectionText(text);
    else
        m_progress->SetText(text);
}

void CMainFrame::ProcessViewEvent(wxEvent& event)
{
    if (m_view)
        m_view->GetEventHandler()->ProcessEvent(event);
}

void CMainFrame::ShowError(const wxString& message, const wxString& caption)
{
    m_progress->ShowError(message, caption);
}
