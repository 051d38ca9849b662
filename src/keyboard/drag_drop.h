// The drag-and-drop targets of a keyboard panel. The panel never reads the
// mouse itself: a chooser tells what lies under the mouse, and one target
// made for that thing handles the gesture: hover feedback, the drag (rubber
// band, a zone border, zones moved or copied with a preview) and the drop
// (the edit). Targets never draw: they hand one feedback record to the panel
// and edit through the engine, the project and the undo history.
#pragma once

#include <memory>

#include <wx/gdicmn.h>

#include "widgets/gui_style.h"

namespace Project {
class CProject;
}

namespace Kbd {

// What lies under a point.
struct SDragDropHit {
    enum EKind : int {
        kNone = 0,
        kZoneRoot = 1,
        kZoneBorder = 2,
        kZoneHeader = 3,
        kKey = 4,
        kBlock = 5,
    };
    int kind = kNone;
    int side = 2;   // 0 lower border, 1 upper border, 2 none
    int block = 17; // sample block 0 .. 15, 17 none
    int key = -1;
    int grabOffset = 0; // press x minus the x of the grabbed key's centre

    bool operator==(const SDragDropHit& o) const
    {
        return (kind == kNone && o.kind == kNone) ||
               (kind == o.kind && side == o.side && key == o.key && grabOffset == o.grabOffset && block == o.block);
    }
    bool operator!=(const SDragDropHit& o) const { return !(*this == o); }
};

// Everything a target wants the panel to show.
struct SDragDropFeedback {
    int cursorKind = 0;
    wxPoint cursorPoint{0, 0};
    int borderHighlight = 2;
    int hoverZoneKey = -1;
    int highlightedKey = -1;
    int hoverBlock = 17;
    bool onIndicator = false;
    int previewOp = 2;     // 0 move, 1 copy, 2 none
    int previewObject = 3; // 0 zones by header, 1 zones by root key, 2 strokes, 3 none
    int previewVerdict = 0; // 0 not judged, 1 possible, 2 refused
    int previewKey = -1;
    bool rubberBandShown = false;
    wxPoint rubberBandFirst{0, 0};
    wxPoint rubberBandSecond{0, 0};

    bool SamePreview(const SDragDropFeedback& o) const
    {
        return previewOp == o.previewOp && previewObject == o.previewObject && previewVerdict == o.previewVerdict &&
               previewKey == o.previewKey;
    }
    bool SameRubberBand(const SDragDropFeedback& o) const
    {
        return rubberBandShown == o.rubberBandShown && rubberBandFirst == o.rubberBandFirst &&
               rubberBandSecond == o.rubberBandSecond;
    }
    bool operator==(const SDragDropFeedback& o) const
    {
        return cursorKind == o.cursorKind && cursorPoint == o.cursorPoint && borderHighlight == o.borderHighlight &&
               hoverZoneKey == o.hoverZoneKey && highlightedKey == o.highlightedKey && hoverBlock == o.hoverBlock &&
               onIndicator == o.onIndicator && SamePreview(o) && SameRubberBand(o);
    }
    bool operator!=(const SDragDropFeedback& o) const { return !(*this == o); }
};

// Cursor kinds of the keyboard (entries of the style's cursor table).
enum ECursorKind : int {
    kCursorArrow = 0,
    kCursorShiftBadge = 1,
    kCursorCtrlBadge = 2,
    kCursorHand = 7,
    kCursorHandDrag = 8,
    kCursorSizeTouching = 9,
    kCursorSizeLower = 10,
    kCursorSizeUpper = 11,
    kCursorCopy = 12,
    kCursorCopyDrag = 13,
    kCursorNoEntry = 14,
};

// The panel as the targets see it; points are panel pixels.
class IDragDrop {
public:
    virtual int GetKeyCentre(int key) const = 0;
    virtual bool KeyAtPoint(const wxPoint& point, int& key) const = 0;
    virtual bool NearestKeyAtPoint(const wxPoint& point, int& key) const = 0;
    virtual int BorderAtPoint(const wxPoint& point) const = 0;
    virtual int BlockAtPoint(const wxPoint& point) const = 0;
    virtual int BlockPartAtPoint(const wxPoint& point) const = 0;
    virtual bool IsOnFocusedZoneBand(const wxPoint& point) const = 0;
    virtual bool IsOnZoneBand(const wxPoint& point) const = 0;
    virtual bool IsOnRootMarker(const wxPoint& point) const = 0;
    // False when the record equals the one applied.
    virtual bool SetFeedback(const SDragDropFeedback& feedback) = 0;
    virtual const SDragDropFeedback& GetFeedback() const = 0;
    virtual bool CanDrop(int op, int object, int key) = 0;
    virtual void Drop(int op, int object, int key) = 0;
    virtual void SelectInRect(const wxRect& rect, bool forward) = 0;
    virtual wxSize GetClientSize() const = 0;
    virtual ~IDragDrop() = default;
};

class CDragDropBase {
public:
    explicit CDragDropBase(IDragDrop* panel) : m_panel(panel) {}
    // 0: the press also counts as a click; 1: the drag starts at once.
    virtual int OnBeginDrag(const wxPoint& point, const CModifierKeys& modifiers);
    virtual void OnDrag(const wxPoint& point, const CModifierKeys& modifiers) = 0;
    virtual void OnDrop(const wxPoint& point, const CModifierKeys& modifiers) {}
    virtual void OnHover(const wxPoint& point, const CModifierKeys& modifiers) = 0;
    // The drag ends without its drop (Escape, or the panel lost the mouse):
    // whatever the drag changed on the way is taken back.
    virtual void OnCancel() {}
    virtual ~CDragDropBase() = default;

    int GetLastKey() const { return m_lastKey; }

protected:
    void Post(const SDragDropFeedback& feedback) { m_panel->SetFeedback(feedback); }
    // The next drag step is acted on, whatever it brings.
    void ForgetLastStep()
    {
        m_lastKey = -1;
        m_lastModifiers = CModifierKeys();
    }
    static bool Exactly(const CModifierKeys& m, uint32_t bits) { return m.GetBits() == bits; }
    // Cursor 2 with the point for Ctrl alone, 1 for Shift alone, else the given kind.
    static void BadgeCursor(SDragDropFeedback& f, const wxPoint& point, const CModifierKeys& m, int otherwise);

    IDragDrop* m_panel;
    int m_lastKey = -1;
    CModifierKeys m_lastModifiers;
};

class CDragDropNone : public CDragDropBase {
public:
    using CDragDropBase::CDragDropBase;
    void OnDrag(const wxPoint& point, const CModifierKeys& modifiers) override;
    void OnHover(const wxPoint& point, const CModifierKeys& modifiers) override;
};

// A plain key, or nothing in particular: the rubber-band selection.
class CDragDropKey : public CDragDropBase {
public:
    static constexpr int kRubberBandThreshold = 5;
    CDragDropKey(IDragDrop* panel, int key) : CDragDropBase(panel), m_key(key) {}
    // Every gesture starts afresh, also after one that ended without a drop.
    int OnBeginDrag(const wxPoint& point, const CModifierKeys& modifiers) override;
    void OnDrag(const wxPoint& point, const CModifierKeys& modifiers) override;
    void OnDrop(const wxPoint& point, const CModifierKeys& modifiers) override;
    void OnHover(const wxPoint& point, const CModifierKeys& modifiers) override;

private:
    wxPoint Clamp(const wxPoint& point) const;

    int m_key;
    bool m_started = false;
    wxPoint m_pressPoint{0, 0};
};

// A sample block of the focused zone: clicked, never dragged.
class CDragDropStroke : public CDragDropBase {
public:
    CDragDropStroke(IDragDrop* panel, int block) : CDragDropBase(panel), m_block(block) {}
    void OnDrag(const wxPoint&, const CModifierKeys&) override {}
    void OnDrop(const wxPoint&, const CModifierKeys&) override {}
    void OnHover(const wxPoint& point, const CModifierKeys& modifiers) override;
    int GetObjectCode() const { return m_objectCode; }
    int GetBlock() const { return m_block; }

private:
    int m_objectCode = 2;
    int m_block;
};

// A border handle of the focused zone: moves its lower or upper edge.
class CDragDropZoneBorder : public CDragDropBase {
public:
    CDragDropZoneBorder(IDragDrop* panel, int side, int grabOffset)
        : CDragDropBase(panel), m_side(side), m_grabOffset(grabOffset)
    {
    }
    int OnBeginDrag(const wxPoint& point, const CModifierKeys& modifiers) override;
    void OnDrag(const wxPoint& point, const CModifierKeys& modifiers) override;
    void OnDrop(const wxPoint& point, const CModifierKeys& modifiers) override;
    void OnHover(const wxPoint& point, const CModifierKeys& modifiers) override;
    void OnCancel() override;
    bool IsBorderFree() const;
    ~CDragDropZoneBorder() override;

private:
    void PreviewNop();

    int m_side;
    int m_grabOffset;
    bool m_changed = false;
};

class CDragDropZoneBase : public CDragDropBase {
public:
    enum EDropKeyClass : int { kFree = 0, kOwnPosition = 1, kOccupied = 2 };
    CDragDropZoneBase(IDragDrop* panel, int objectCode, int key, int grabOffset)
        : CDragDropBase(panel), m_objectCode(objectCode), m_key(key), m_grabOffset(grabOffset)
    {
    }
    static int ClassifyDropKey(int key);
    int GetKey() const { return m_key; }

protected:
    // The key under the grabbed point, for a drag step; false when the step
    // has nothing new: no key (the no-entry cursor is posted) or the key and
    // modifier keys of the last step. A true answer stores both.
    bool NextDropKey(const wxPoint& grabbed, const CModifierKeys& modifiers, int& key);

    int m_objectCode;
    int m_key;
    int m_grabOffset;
};

// A zone's root key: moves the zone, or with Alt copies it.
class CDragDropZoneRoot : public CDragDropZoneBase {
public:
    CDragDropZoneRoot(IDragDrop* panel, int key, int grabOffset)
        : CDragDropZoneBase(panel, 1, key, grabOffset)
    {
    }
    void OnDrag(const wxPoint& point, const CModifierKeys& modifiers) override;
    void OnDrop(const wxPoint& point, const CModifierKeys& modifiers) override;
    void OnHover(const wxPoint& point, const CModifierKeys& modifiers) override;
};

// A zone's bar in the zone band: moves the selected zones, never copies.
class CDragDropZoneHeader : public CDragDropZoneBase {
public:
    CDragDropZoneHeader(IDragDrop* panel, int key, int grabOffset, int lowestKey, int highestKey);
    // Every gesture starts afresh: the grab offset of the hit, no neighbour span.
    int OnBeginDrag(const wxPoint& point, const CModifierKeys& modifiers) override;
    void OnDrag(const wxPoint& point, const CModifierKeys& modifiers) override;
    void OnDrop(const wxPoint& point, const CModifierKeys& modifiers) override;
    void OnHover(const wxPoint& point, const CModifierKeys& modifiers) override;
    void KeepBetweenNeighbours(const wxPoint& point);

private:
    void ResetSpan();

    int m_hitGrabOffset;
    int m_anchorRoot = -1;
    int m_lowestKey;
    int m_highestKey;
    int m_spanLow;
    int m_spanHigh;
    int m_spanLowX = 0;
    int m_spanHighX = 0;
};

class CDragDropChooser {
public:
    explicit CDragDropChooser(IDragDrop* panel) : m_panel(panel) {}
    // What lies under the point; valid until the next test.
    const SDragDropHit& HitTest(const wxPoint& point);
    // A new target for the hit, owned by the caller.
    CDragDropBase* CreateTarget(const SDragDropHit& hit) const;

private:
    IDragDrop* m_panel;
    SDragDropHit m_lastHit;
};

} // namespace Kbd
