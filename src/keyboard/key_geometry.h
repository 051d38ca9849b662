// The pixel geometry of one drawn keyboard: the metrics of a panel (margin,
// header band for the sample blocks, zone band, key sizes, font size), the
// outline of every key computed from the engine's key layout, every hit test
// of the panel (keys, root markers, zone bars, border handles, sample blocks,
// rubber band) and the painting of a picture of the keyboard. GUI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include <wx/gdicmn.h>

#include "keyboard/visual_state.h"

class wxDC;
class wxFont;

namespace Kbd {

struct SKeyMetrics {
    int32_t leftMargin = 34;
    int32_t headerHeight = 20;   // the band of the sample blocks at the top
    int32_t zoneBandHeight = 11; // the band of the zone bars
    int32_t whiteKeyHeight = 64;
    int32_t blackKeyHeight = 36;
    int32_t whiteKeyWidth = 14;
    int32_t fontSize = 10; // pixels

    bool operator==(const SKeyMetrics& o) const
    {
        return leftMargin == o.leftMargin && headerHeight == o.headerHeight &&
               zoneBandHeight == o.zoneBandHeight && whiteKeyHeight == o.whiteKeyHeight &&
               blackKeyHeight == o.blackKeyHeight && whiteKeyWidth == o.whiteKeyWidth && fontSize == o.fontSize;
    }
    bool operator!=(const SKeyMetrics& o) const { return !(*this == o); }
};

// Parts of a sample block under a point.
enum EBlockPart : int { kBlockBody = 0, kBlockIndicator = 1, kBlockNone = 2 };
// Border handles of the focused zone.
enum EBorderSide : int { kLowerBorder = 0, kUpperBorder = 1, kNoBorder = 2 };

// The option byte the top panel stores for its keyboard (nothing reads it).
struct SKeyboardFlag {
    uint8_t value = 1;
};

class CKeyGeometry {
public:
    static constexpr int kPointsPerKey = 9; // eight outline points and the centre
    static constexpr int kCentre = 8;
    static constexpr int kInset = 1;
    using KeyPoints = std::array<wxPoint, kPointsPerKey>;

    explicit CKeyGeometry(const SKeyLayout& layout);

    // The metrics for a white-key width; bandPair is the zone-band total of
    // the metrics applied before (0 on the first fit), topWindowHeight the
    // height of the application's main window (0: no limit).
    static SKeyMetrics MetricsForWidth(int whiteKeyWidth, const std::array<int, 2>& bandPair,
                                       int topWindowHeight);
    // The metrics that fit the width and the size the panel then needs; false
    // when they equal the applied ones.
    bool FitMetrics(int width, int height, int topWindowHeight, SKeyMetrics& metrics, wxSize& size) const;
    // Applies the metrics and recomputes every key outline; false when they
    // equal the applied ones.
    bool SetMetrics(const SKeyMetrics& metrics);
    const SKeyMetrics& GetMetrics() const { return m_metrics; }
    bool HasMetrics() const { return m_applied; }
    const SKeyLayout& GetLayout() const { return m_layout; }

    // Key positions, in panel pixels; keys outside the range answer 0.
    const KeyPoints& GetKeyPoints(int key) const;
    int GetKeyLeft(int key) const { return GetKeyPoints(key)[3].x; }
    int GetKeyRight(int key) const { return GetKeyPoints(key)[4].x; }
    int GetKeyCentre(int key) const { return GetKeyLeft(key) + (GetKeyRight(key) - GetKeyLeft(key)) / 2; }
    int GetMarkerRadius() const { return m_markerRadius; }
    int GetBandTotal() const { return m_bandTotal; }
    int GetBorderGrabMargin() const { return m_grabMargin; }
    // The bar of a key range in the zone band (the range is cut to the keyboard).
    wxRect GetZoneRect(int lowerKey, int upperKey) const;
    // The range of a label cut to the keyboard; false when nothing of it is on it.
    bool ClipToKeyboard(int& lowerKey, int& upperKey) const;

    // Hit tests.
    bool KeyAtPoint(const wxPoint& point, int& key) const { return FindKey(point, key, false); }
    bool NearestKeyAtPoint(const wxPoint& point, int& key) const { return FindKey(point, key, true); }
    bool IsOnRootMarker(const wxPoint& point, const CVisualState& state) const;
    bool IsOnZoneBand(const wxPoint& point, const CVisualState& state) const;
    bool IsOnFocusedZoneBand(const wxPoint& point, const CVisualState& state) const;
    // EBorderSide; anchor (may be null) gets the lower edge of the handle hit.
    int BorderAtPoint(const wxPoint& point, const CVisualState& state, int* anchor = nullptr) const;
    int BlockAtPoint(const wxPoint& point, const CVisualState& state) const;
    int BlockPartAtPoint(const wxPoint& point, const CVisualState& state) const;
    void ZonesInRect(const wxRect& rect, const CVisualState& state, std::vector<int>& rootKeys) const;
    void BlocksInRect(const wxRect& rect, const CVisualState& state, std::vector<int>& blocks) const;
    // The label whose sample blocks are shown, and whether it is a zone that does not play.
    const SZoneLabel* GetBlockLabel(const CVisualState& state, bool* inactive = nullptr) const;
    // The rectangles of a label's sample blocks, laid out as drawn.
    void LayoutBlocks(const SZoneLabel& label, std::vector<wxRect>& rects) const;

    // Feedback shown by the next paint.
    void SetBorderHighlight(int side) { m_feedback.borderHighlight = side; }
    void SetHoverZoneKey(int key) { m_feedback.hoverZoneKey = key; }
    void SetHighlightedKey(int key) { m_feedback.highlightedKey = key; }
    void SetHoverBlock(int block, bool pressed)
    {
        m_feedback.hoverBlock = block;
        m_feedback.blockPressed = pressed;
    }
    void SetRubberBand(bool shown, const wxRect& rect)
    {
        m_feedback.rubberBandShown = shown;
        m_feedback.rubberBand = rect;
    }
    void SetDragBadge(int kind, const wxPoint& point)
    {
        m_feedback.badgeKind = kind;
        m_feedback.badgePoint = point;
    }
    void SetKeyboardOption(SKeyboardFlag flag) { m_option = flag; }
    int GetBorderHighlight() const { return m_feedback.borderHighlight; }
    int GetHoverZoneKey() const { return m_feedback.hoverZoneKey; }
    int GetHighlightedKey() const { return m_feedback.highlightedKey; }
    int GetHoverBlock() const { return m_feedback.hoverBlock; }
    bool IsBlockPressed() const { return m_feedback.blockPressed; }
    bool IsRubberBandShown() const { return m_feedback.rubberBandShown; }
    const wxRect& GetRubberBand() const { return m_feedback.rubberBand; }
    int GetDragBadgeKind() const { return m_feedback.badgeKind; }
    const wxPoint& GetDragBadgePoint() const { return m_feedback.badgePoint; }
    SKeyboardFlag GetKeyboardOption() const { return m_option; }
    const wxSize& GetPanelSize() const { return m_panelSize; }

    // Paints the picture over the whole panel; scale is the display's content scale.
    void Paint(wxDC& dc, int width, int height, const CVisualState& state, double scale);

    // The mouse and drag feedback the next paint shows.
    struct SFeedback {
        int borderHighlight = kNoBorder;
        int hoverZoneKey = kNoKey;
        int highlightedKey = kNoKey;
        int hoverBlock = kNoBlock;
        bool blockPressed = false;
        bool rubberBandShown = false;
        wxRect rubberBand;
        int badgeKind = 0;
        wxPoint badgePoint;

        bool operator==(const SFeedback&) const = default;
    };

    // Everything a paint draws from besides the program's colours and fonts
    // (fixed for the program's life): a paint from equal inputs draws the
    // same picture.
    struct SPaintInputs {
        wxSize size;
        double scale = 0;
        bool applied = false;
        SKeyMetrics metrics;
        SKeyLayout layout;
        std::array<KeyPoints, kKeyCount> points;
        int markerRadius = 0;
        int bandTotal = 0;
        SFeedback feedback;
        CVisualState state;

        bool operator==(const SPaintInputs&) const = default;
    };
    SPaintInputs GetPaintInputs(int width, int height, const CVisualState& state, double scale) const;

private:
    bool FindKey(const wxPoint& point, int& key, bool nearest) const;
    bool KeyContains(int key, const wxPoint& point, bool nearest) const;
    bool HasLeftBlack(int key) const;
    bool HasRightBlack(int key) const;
    // The label of the focused zone (its root key lies in the focused zone).
    const SZoneLabel* FocusedLabel(const CVisualState& state) const;

    // countSizes: the sizes of the root markers' counts in markerFont, filled as they are measured.
    void PaintKey(wxDC& dc, int key, const CVisualState& state, int penWidth, const wxFont& markerFont,
                  std::map<int, wxSize>& countSizes) const;
    void PaintLeftEdge(wxDC& dc, int key) const;
    void PaintZoneOutlines(wxDC& dc, const CVisualState& state) const;
    void PaintZoneBand(wxDC& dc, const CVisualState& state) const;
    void PaintBorderHandle(wxDC& dc, int x, int y, int side) const;
    void PaintBlocks(wxDC& dc, const CVisualState& state) const;
    void PaintBadge(wxDC& dc, int height, double scale) const;

    const SKeyLayout& m_layout;
    std::array<KeyPoints, kKeyCount> m_points{};
    SKeyMetrics m_metrics;
    bool m_applied = false;
    int m_markerRadius = 0;
    SFeedback m_feedback;
    std::array<int, 2> m_bandPair{0, 0};
    wxSize m_panelSize{0, 0};
    int m_bandTotal = 20;
    int m_grabMargin = 0;
    SKeyboardFlag m_option;
};

} // namespace Kbd
