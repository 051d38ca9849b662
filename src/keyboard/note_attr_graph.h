// The "Keyboard Gain" strip of the instrument page: over the keys of the top
// panel's keyboard it draws the gain of every key (the key's macro gain
// times its note gain) as a step curve on a +-9 dB scale, with a zero line,
// a grid line at every C and three dB labels. A click focuses the clicked
// key. It edits nothing and reads the project at paint time. GUI thread only.
#pragma once

#include <vector>

#include <wx/panel.h>

class wxDC;

namespace Kbd {
class CKeyboardPanelBase;
}

class CPnlNoteAttrGraph : public wxPanel {
public:
    // Kinds 0 and 2 show the note gain; every other kind shows nothing.
    static constexpr int kNoKind = 3;

    CPnlNoteAttrGraph() = default;

    void Setup(int kind, Kbd::CKeyboardPanelBase* keyboard);

    int GetKind() const { return m_kind; }
    int GetRange() const { return m_range; }
    int GetLabelRight() const { return m_labelRight; }
    // Where the last drawing put the dB texts.
    const std::vector<wxRect>& GetLabelRects() const { return m_labelRects; }
    // The row of a linear gain in a graph h pixels high and the column edges
    // of the keys (one entry per key and the right edge of the last).
    int GainToY(double gain, int h) const;
    void ColumnEdges(int x0, int x1, int keys, std::vector<int>& edges) const;
    // Draws the graph into a bitmap of the size as its paint does; false
    // (nothing drawn past the background) for a kind that shows nothing.
    bool Draw(wxDC& dc, int width, int height);

private:
    void DrawLabels(wxDC& dc, int w, int h);
    void DrawCurve(wxDC& dc, int h);

    void OnPaint(wxPaintEvent& event);
    void OnEraseBackground(wxEraseEvent& event);
    void OnLeftDown(wxMouseEvent& event);

    int m_kind = kNoKind;
    int m_labelRight = 0;
    std::vector<wxRect> m_labelRects;
    int m_range = 9;
    Kbd::CKeyboardPanelBase* m_keyboard = nullptr;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(CPnlNoteAttrGraph);
    wxDECLARE_EVENT_TABLE();
};
