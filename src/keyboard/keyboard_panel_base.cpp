/*
 * Ties one engine to one CKeyGeometry and answers a panel's questions by passing them to one or
 * the other. Key range, focus key, brushes and pens come from the engine; fitting, painting and
 * hit tests go to the geometry. Paints and hit tests fetch the engine's active state at the moment
 * of the call, so they follow a change of state without being told. New metrics are worked out by
 * FitMetrics but take effect only through SetMetrics.
 */
#include "keyboard/keyboard_panel_base.h"

#include <wx/app.h>
#include <wx/window.h>

#include "keyboard/engine.h"
#include "widgets/gui_style.h"

namespace Kbd {

// Answers 0 when there is no application object or no main window yet, which the geometry takes as
// no height limit.
int GetTopWindowHeight()
{
    wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    return top ? top->GetSize().y : 0;
}

// Without an engine from the caller the panel creates and owns a detached one; a passed engine is
// not owned and must outlive the panel. The geometry keeps a reference to the engine's layout, so
// the engine pointer has to be set before the geometry is made.
CKeyboardPanelBase::CKeyboardPanelBase(CEngine* engine)
    : m_ownEngine(engine ? nullptr : CEngine::CreateDetached()), m_engine(engine ? engine : m_ownEngine.get()),
      m_geometry(std::make_unique<CKeyGeometry>(m_engine->GetLayout()))
{
}

CKeyboardPanelBase::~CKeyboardPanelBase() = default;

bool CKeyboardPanelBase::FitMetrics(int width, int height, SKeyMetrics& metrics, wxSize& size) const
{
    return m_geometry->FitMetrics(width, height, GetTopWindowHeight(), metrics, size);
}

void CKeyboardPanelBase::SetMetrics(const SKeyMetrics& metrics)
{
    // Panels are notified only when the metrics really changed; applying equal ones again stays
    // silent.
    if (m_geometry->SetMetrics(metrics))
        m_engine->NotifyPanels();
}

void CKeyboardPanelBase::Paint(wxDC& dc, int width, int height)
{
    m_geometry->Paint(dc, width, height, GetActiveState(), GetAppContentScaleFactor());
}

int CKeyboardPanelBase::GetLowestKey() const
{
    return m_engine->GetLowestKey();
}

int CKeyboardPanelBase::GetHighestKey() const
{
    return m_engine->GetHighestKey();
}

int CKeyboardPanelBase::GetFocusKey() const
{
    return m_engine->GetFocusKey();
}

const wxBrush& CKeyboardPanelBase::GetFocusKeyBrush() const
{
    return m_engine->GetKeyBrush(GetFocusKey());
}

const wxBrush& CKeyboardPanelBase::GetKeyBrush(int key) const
{
    return m_engine->GetKeyBrush(key);
}

const wxPen& CKeyboardPanelBase::GetKeyPen(int key) const
{
    return m_engine->GetKeyPen(key);
}

const CVisualState& CKeyboardPanelBase::GetActiveState() const
{
    return m_engine->GetActiveState();
}

bool CKeyboardPanelBase::IsOnRootMarker(const wxPoint& point) const
{
    return m_geometry->IsOnRootMarker(point, GetActiveState());
}

bool CKeyboardPanelBase::IsOnZoneBand(const wxPoint& point) const
{
    return m_geometry->IsOnZoneBand(point, GetActiveState());
}

bool CKeyboardPanelBase::IsOnFocusedZoneBand(const wxPoint& point) const
{
    return m_geometry->IsOnFocusedZoneBand(point, GetActiveState());
}

int CKeyboardPanelBase::BorderAtPoint(const wxPoint& point) const
{
    return m_geometry->BorderAtPoint(point, GetActiveState());
}

bool CKeyboardPanelBase::IsOnBorder(const wxPoint& point, int& anchor) const
{
    // The anchor is of use only when the answer is true, as it describes the handle that was hit.
    return m_geometry->BorderAtPoint(point, GetActiveState(), &anchor) != kNoBorder;
}

int CKeyboardPanelBase::BlockAtPoint(const wxPoint& point) const
{
    return m_geometry->BlockAtPoint(point, GetActiveState());
}

int CKeyboardPanelBase::BlockPartAtPoint(const wxPoint& point) const
{
    return m_geometry->BlockPartAtPoint(point, GetActiveState());
}

void CKeyboardPanelBase::ZonesInRect(const wxRect& rect, std::vector<int>& rootKeys) const
{
    m_geometry->ZonesInRect(rect, GetActiveState(), rootKeys);
}

void CKeyboardPanelBase::BlocksInRect(const wxRect& rect, std::vector<int>& blocks) const
{
    m_geometry->BlocksInRect(rect, GetActiveState(), blocks);
}

} // namespace Kbd
