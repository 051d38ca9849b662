// The "Sample Gain" strip of the instrument page: over the x axis of the
// top panel's keyboard it draws, for every enabled zone, a rectangle over
// the zone's keys with a dB grid and one level line per stroke: the
// stroke's peak after the instrument and stroke gains, relative to the
// loudest enabled stroke. A click focuses the zone under the clicked key.
// It reads the project, the stroke cache and the keyboard's key positions
// at paint time. GUI thread only.
#pragma once

#include <array>
#include <vector>

#include <wx/gdicmn.h>

#include "widgets/pnl_custom_base.h"

class wxEraseEvent;
class wxMouseEvent;
class wxPaintEvent;
class wxDC;

namespace Kbd {
class CKeyboardPanelBase;
}

namespace Project {
class CZone;
}

class CPnlMapView : public CPnlCustomBase {
public:
    static constexpr int kGridLevels = 6;

    CPnlMapView() = default;

    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0) override;

    // The keyboard whose key positions the view follows; set before the
    // view is shown.
    void SetKeyboard(Kbd::CKeyboardPanelBase* keyboard) { m_keyboard = keyboard; }
    // The largest source peak over the enabled strokes of the enabled zones;
    // then the whole view is repainted.
    void UpdatePeakLevel();
    void PrepareRebuild() {}
    void DestroyContents();

    // The row of a linear level in a view h pixels high: -20 dB at the
    // bottom (h), +14 dB at the top; above it row 1, below it row h. A level
    // that is not a number (a silent stroke when nothing is louder) gets row h.
    static int LevelToY(double level, int h);
    double GetPeakLevel() const { return m_peakLevel; }
    const std::array<int, kGridLevels>& GetGridRows() const { return m_gridY; }
    // Where the last drawing put the dB texts (those that found room).
    const std::vector<wxRect>& GetLabelRects() const { return m_labelRects; }
    // Draws the view as its paint does.
    void Draw(wxDC& dc, int width, int height);

private:
    void DrawZone(wxDC& dc, const Project::CZone& zone, int h);

    void OnEraseBackground(wxEraseEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnPaint(wxPaintEvent& event);

    std::array<int, kGridLevels> m_gridY{};
    std::vector<wxRect> m_labelRects;
    Kbd::CKeyboardPanelBase* m_keyboard = nullptr;
    double m_peakLevel = 1.0;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(CPnlMapView);
    wxDECLARE_EVENT_TABLE();
};
