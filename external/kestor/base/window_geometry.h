// The main window's position, size and maximized state, kept in the settings
// group "/Window" and held on a display and within the size limits. Works on
// plain numbers and a display lookup, so the rules run without a GUI; the
// application object supplies the real displays.
#pragma once

class wxConfigBase;

namespace Kestor {

struct SGeomPoint {
    int x = 0;
    int y = 0;
    bool operator==(const SGeomPoint&) const = default;
};

struct SGeomSize {
    int width = 0;
    int height = 0;
    bool operator==(const SGeomSize&) const = default;
};

struct SGeomRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Finds the display (monitor) whose full rectangle holds a point.
class IDisplayLookup {
public:
    virtual ~IDisplayLookup() = default;
    // The display's index, or -1 when the point lies on no display.
    virtual int FindDisplay(const SGeomPoint& point, SGeomRect* rect) const = 0;
};

class CWindowGeometry {
public:
    // Defaults: position (0, 0), size 800 x 600, minimum 100 x 50, no maximum.
    CWindowGeometry();

    void SetDefaultPosition(const SGeomPoint& pos) { m_defaultPos = pos; }
    void SetDefaultSize(const SGeomSize& size) { m_defaultSize = size; }
    void SetMinSize(const SGeomSize& size) { m_minSize = size; }
    // (-1, -1) means no limit; a limit applies only when neither number is -1.
    void SetMaxSize(const SGeomSize& size) { m_maxSize = size; }
    const SGeomPoint& GetDefaultPosition() const { return m_defaultPos; }
    const SGeomSize& GetDefaultSize() const { return m_defaultSize; }
    const SGeomSize& GetMinSize() const { return m_minSize; }
    const SGeomSize& GetMaxSize() const { return m_maxSize; }

    // Always sets position and size; sets the flag only from complete stored geometry.
    void Load(wxConfigBase* config, const IDisplayLookup& displays, SGeomPoint& pos, SGeomSize& size,
              bool* maximized) const;
    void Save(wxConfigBase* config, const IDisplayLookup& displays, const SGeomPoint& pos,
              const SGeomSize& size, bool maximized) const;
    // All four numbers stored and valid (positions >= 0, sizes > 0).
    bool HasStored(wxConfigBase* config) const;

    // Centres a rectangle of the size on the display of the position; -1 and
    // the position untouched when there is none, else the display index.
    int CenterOnDisplay(const IDisplayLookup& displays, SGeomPoint& pos, const SGeomSize& size) const;
    // A position on no display becomes (0, 0); the display index, or -1.
    int CheckPosition(const IDisplayLookup& displays, SGeomPoint& pos) const;
    // Each dimension: below the minimum it becomes the minimum, else at most
    // the display's extent; with no display the default size.
    void ClampSize(const IDisplayLookup& displays, const SGeomPoint& pos, SGeomSize& size) const;

private:
    SGeomPoint m_defaultPos;
    SGeomSize m_defaultSize{800, 600};
    SGeomSize m_minSize{100, 50};
    SGeomSize m_maxSize{-1, -1};
};

} // namespace Kestor
