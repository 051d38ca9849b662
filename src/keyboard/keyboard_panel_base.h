// What every keyboard panel is built on: the keyboard engine and the panel's
// own key geometry. Gives the key positions and colours that the strips and
// pages lined up with the keyboard read, every hit test of the panel on the
// engine's shown picture, and the painting of that picture.
#pragma once

#include <memory>
#include <vector>

#include <wx/brush.h>
#include <wx/pen.h>

#include "keyboard/key_geometry.h"

class wxDC;

namespace Kbd {

class CEngine;

class CKeyboardPanelBase {
public:
    // The engine must outlive the panel base. Without one (a panel made
    // before the view made the engine) the base keeps an engine of its own
    // that shows no project.
    explicit CKeyboardPanelBase(CEngine* engine);
    ~CKeyboardPanelBase();
    CKeyboardPanelBase(const CKeyboardPanelBase&) = delete;
    CKeyboardPanelBase& operator=(const CKeyboardPanelBase&) = delete;

    // Metrics.
    bool FitMetrics(int width, int height, SKeyMetrics& metrics, wxSize& size) const;
    // Applies the metrics when they differ and repaints every registered panel.
    void SetMetrics(const SKeyMetrics& metrics);
    void Paint(wxDC& dc, int width, int height);

    // Key positions and colours.
    int GetKeyLeft(int key) const { return m_geometry->GetKeyLeft(key); }
    int GetKeyRight(int key) const { return m_geometry->GetKeyRight(key); }
    int GetKeyCentre(int key) const { return m_geometry->GetKeyCentre(key); }
    int GetLowestKey() const;
    int GetHighestKey() const;
    int GetFocusKey() const;
    // Only when a focus key exists.
    const wxBrush& GetFocusKeyBrush() const;
    const wxBrush& GetKeyBrush(int key) const;
    const wxPen& GetKeyPen(int key) const;
    int GetZoneBandHeight() const { return m_geometry->GetMetrics().zoneBandHeight; }
    const CVisualState& GetActiveState() const;

    // Hit tests, in panel pixels.
    bool KeyAtPoint(const wxPoint& point, int& key) const { return m_geometry->KeyAtPoint(point, key); }
    bool NearestKeyAtPoint(const wxPoint& point, int& key) const
    {
        return m_geometry->NearestKeyAtPoint(point, key);
    }
    bool IsOnRootMarker(const wxPoint& point) const;
    bool IsOnZoneBand(const wxPoint& point) const;
    bool IsOnFocusedZoneBand(const wxPoint& point) const;
    int BorderAtPoint(const wxPoint& point) const;
    // True on a border handle; anchor gets the y at which a tip about it is placed.
    bool IsOnBorder(const wxPoint& point, int& anchor) const;
    int BlockAtPoint(const wxPoint& point) const;
    int BlockPartAtPoint(const wxPoint& point) const;
    void ZonesInRect(const wxRect& rect, std::vector<int>& rootKeys) const;
    void BlocksInRect(const wxRect& rect, std::vector<int>& blocks) const;

    // Feedback shown by the next paint.
    void SetBorderHighlight(int side) { m_geometry->SetBorderHighlight(side); }
    void SetHoverZoneKey(int key) { m_geometry->SetHoverZoneKey(key); }
    void SetHighlightedKey(int key) { m_geometry->SetHighlightedKey(key); }
    void SetHoverBlock(int block, bool pressed) { m_geometry->SetHoverBlock(block, pressed); }

    CEngine* GetEngine() const { return m_engine; }
    CKeyGeometry& GetGeometry() const { return *m_geometry; }

private:
    std::unique_ptr<CEngine> m_ownEngine;
    CEngine* m_engine;
    std::unique_ptr<CKeyGeometry> m_geometry;
};

// The height of the application's main window (0 when there is none).
int GetTopWindowHeight();

} // namespace Kbd
