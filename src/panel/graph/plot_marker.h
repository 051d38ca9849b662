// The markers of the wave plot: a pair of sample positions with up to three
// parts (left edge line, region, right edge line) that are drawn, hit by the
// mouse and dragged. Thirteen kinds: cursor, start, second start, stop, loop
// region with its two cross-fades, the START, START/STOP and LOOP/STOP flags,
// fade-out, curve markers (labelled regions) and the selection.
#pragma once

#include "panel/graph/plot_host.h"

#include <wx/brush.h>
#include <wx/dc.h>
#include <wx/font.h>
#include <wx/pen.h>
#include <wx/string.h>

#include <climits>
#include <cstdint>

class wxDC;

namespace Plot {

enum EMarkerKind {
    MARKER_CURSOR = 1,
    MARKER_START = 2,
    MARKER_SECOND_START = 3,
    MARKER_STOP = 4,
    MARKER_LOOP = 5,
    MARKER_LOOP_START_XFADE = 6,
    MARKER_LOOP_END_XFADE = 7,
    MARKER_START_FLAG = 8,
    MARKER_START_STOP = 9,
    MARKER_LOOP_STOP = 10,
    MARKER_FADE_OUT = 11,
    MARKER_CURVE = 12,
    MARKER_SELECTION = 13,
};

// Kinds whose two positions are always equal.
bool IsSinglePositionKind(int kind);

// The look of a curve marker (kind 12).
struct SCurveMarkerStyle {
    wxBrush brush;
    wxPen pen;
    wxColour labelA;
    wxColour labelB;
    wxColour labelBackground;
};

// The texts and flags of a curve marker.
struct SCurveMarkerLabels {
    wxString textA;
    wxString textB;
    int labelMode = 0;     // orders the drawing of labels: higher first
    bool unused = false;   // carried for the caller, not used by the plot
    bool emphasis = false; // the region's curve is drawn in the emphasised colour
    int id = 0;
};

class CMarker;

class CMarkerPart {
public:
    enum { LEFT = 0, REGION = 1, RIGHT = 2 };
    // Hit-test filters.
    enum { FILTER_ENABLED = 0, FILTER_DRAGGABLE = 1, FILTER_NOT_DRAGGABLE = 2 };

    int index = 0;
    CMarker* owner = nullptr;
    bool enabled = false;
    bool hovered = false;
    int lineStyle = 0;
    int alignment = 0;
    int flagShape = 2;
    wxString label;
    wxSize textExtent;
    wxSize flagSize{30, 10};
    wxRect flagRect;
    int lineTop = 0;
    wxRect hitRects[2];
    bool draggable = false;
    int hoverCursor = 0;
    int dragCursor = 0;
    wxPen pen{*wxBLACK, 1};
    wxBrush brush{*wxBLACK};
    wxRasterOperationMode rop = wxCOPY;
    wxFont font;

    // Part 0 the left pixel, part 2 the right, part 1 their middle.
    int GetPixel() const;
    // The flag's width (0 for shapes 0 and 4, 30 for 1 and 2, the box for 3)
    // and height (10 for shapes 1 and 2, the box for 3, else 0).
    int FlagWidth() const;
    int FlagHeight() const;
    // Moves the part's marker: the region moves the whole range, an edge its own edge.
    void DragPart(int x);
};

class CMarker {
public:
    CMarker(int kind, IHost* host, int first, int second);
    // The private copy a drag works on.
    CMarker(const CMarker& other);
    CMarker& operator=(const CMarker&) = delete;
    ~CMarker();

    int GetKind() const { return m_kind; }
    int GetFirst() const { return m_first; }
    int GetSecond() const { return m_second; }
    void SetPositions(int first, int second)
    {
        m_first = first;
        m_second = second;
    }
    int GetLowerLimit() const { return m_lower; }
    int GetUpperLimit() const { return m_upper; }
    void SetLimits(int lower, int upper)
    {
        m_lower = lower;
        m_upper = upper;
    }
    bool IsVisible() const { return m_visible; }
    int GetLayer() const { return m_layer; }
    void SetLayer(int layer) { m_layer = layer; }
    int GetLeftPixel() const { return m_left; }
    int GetRightPixel() const { return m_right; }
    bool HasHoveredPart() const { return m_hasHoveredPart; }
    CMarkerPart& GetPart(int index) { return m_parts[index]; }
    const CMarkerPart& GetPart(int index) const { return m_parts[index]; }

    // Curve-marker data.
    const SCurveMarkerLabels& GetLabels() const { return m_labels; }
    const wxColour& GetLabelColourA() const { return m_labelA; }
    const wxColour& GetLabelColourB() const { return m_labelB; }
    const wxColour& GetLabelBackground() const { return m_labelBackground; }
    void SetCurveData(const SCurveMarkerStyle& style, const SCurveMarkerLabels& labels);
    int GetId() const { return m_labels.id; }

    // Visibility and pixels after a position, range or size change.
    void Update();
    void SetLabel(int part, int alignment, int lineStyle, int flagShape, const wxString& text);
    // Parts 0 or 2 (enabled) nearest in x, or null.
    CMarkerPart* NearestEdgePart(const SPlotPoint& point);
    CMarkerPart* HitPart(const SPlotPoint& point, int filter, double scale);
    // Mode 0 left edge, 1 whole marker, 2 right edge; positions are then held
    // inside the limits.
    void MovePart(int x, int mode);
    // A region part, or both edges, or neither: the marker spans a range.
    bool HasSpan() const;

    // Drawing (see the plot's paint).
    void DrawRegion(wxDC& dc, int channel, const wxRect& channelRect, double scale);
    void DrawEdges(wxDC& dc, const wxRect& area, double scale, int rangeStart, int rangeEnd);

    // The part the mouse is over, one for the whole program.
    static CMarkerPart* GetHoveredPart();
    static void SetHoveredPart(CMarkerPart* part);
    static void ClearHoveredPart() { SetHoveredPart(nullptr); }

private:
    void SetUpKind();
    void DrawEdge(wxDC& dc, CMarkerPart& part, const wxRect& area, double scale);
    // The part's pen and brush, brightened by the factor when it is the hovered part.
    void SelectPenAndBrush(wxDC& dc, const CMarkerPart& part, float factor) const;

    int m_kind;
    IHost* m_host;
    CMarkerPart m_parts[3];
    int m_first;
    int m_second;
    int m_lower = INT_MIN;
    int m_upper = INT_MAX;
    bool m_visible = false;
    int m_layer = 0;
    int m_left = 0;
    int m_right = 0;
    bool m_hasHoveredPart = false;
    SCurveMarkerLabels m_labels;
    wxColour m_labelA;
    wxColour m_labelB;
    wxColour m_labelBackground;

    friend class CMarkerPart;
};

} // namespace Plot
