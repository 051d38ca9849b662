/*
 * Restores and saves the main window's geometry through a wxConfigBase. Load takes the stored
 * numbers when HasStored accepts all four, else the centred defaults; Save writes corrected
 * copies. Both settle the position before the size, because ClampSize looks up the display under
 * that position.
 */
#include "kestor/base/window_geometry.h"

#include <wx/config.h>

#include <algorithm>
#include <climits>

namespace Kestor {

namespace {

// The leading slash makes these paths absolute, whatever group the config currently has open.
const wxString WINDOW_MAXIMIZED = "/Window/IsMaximized";
const wxString WINDOW_POS_X = "/Window/PosX";
const wxString WINDOW_POS_Y = "/Window/PosY";
const wxString WINDOW_SIZE_X = "/Window/SizeX";
const wxString WINDOW_SIZE_Y = "/Window/SizeY";

bool ReadInt(wxConfigBase* config, const wxString& key, int* value)
{
    long v = 0;
    if (!config || !config->Read(key, &v))
        return false;
    // A long can be wider than int, so a number that would not fit counts as missing and *value
    // stays unchanged.
    if (v < INT_MIN || v > INT_MAX)
        return false;
    *value = static_cast<int>(v);
    return true;
}

} // namespace

CWindowGeometry::CWindowGeometry() = default;

bool CWindowGeometry::HasStored(wxConfigBase* config) const
{
    int x, y, w, h;
    return ReadInt(config, WINDOW_POS_X, &x) && x >= 0 && ReadInt(config, WINDOW_POS_Y, &y) && y >= 0 &&
           ReadInt(config, WINDOW_SIZE_X, &w) && w > 0 && ReadInt(config, WINDOW_SIZE_Y, &h) && h > 0;
}

int CWindowGeometry::CenterOnDisplay(const IDisplayLookup& displays, SGeomPoint& pos,
                                     const SGeomSize& size) const
{
    SGeomRect rect;
    const int index = displays.FindDisplay(pos, &rect);
    if (index < 0)
        return -1;
    // An 800 x 600 window on a 1920 x 1080 display at (0, 0) lands at (560, 240). A window larger
    // than the display gets a negative offset, so it overhangs both sides equally.
    pos.x = rect.x + (rect.width - size.width) / 2;
    pos.y = rect.y + (rect.height - size.height) / 2;
    return index;
}

int CWindowGeometry::CheckPosition(const IDisplayLookup& displays, SGeomPoint& pos) const
{
    SGeomRect rect;
    const int index = displays.FindDisplay(pos, &rect);
    // The index stays -1 even if (0, 0) does lie on a display, so callers can tell that the
    // position was replaced.
    if (index < 0)
        pos = SGeomPoint{};
    return index;
}

void CWindowGeometry::ClampSize(const IDisplayLookup& displays, const SGeomPoint& pos, SGeomSize& size) const
{
    SGeomRect rect;
    if (displays.FindDisplay(pos, &rect) < 0) {
        size = m_defaultSize;
        return;
    }
    // With the minimum 100 x 50 and a 1920 x 1080 display, 3000 x 40 becomes 1920 x 50. A size
    // raised to the minimum is not compared with the display.
    size.width = size.width < m_minSize.width ? m_minSize.width : std::min(size.width, rect.width);
    size.height = size.height < m_minSize.height ? m_minSize.height : std::min(size.height, rect.height);
}

void CWindowGeometry::Load(wxConfigBase* config, const IDisplayLookup& displays, SGeomPoint& pos,
                           SGeomSize& size, bool* maximized) const
{
    // *maximized is left as the caller set it on this path, and the default size is not clamped.
    if (!HasStored(config)) {
        pos = m_defaultPos;
        size = m_defaultSize;
        CenterOnDisplay(displays, pos, size);
        return;
    }
    if (maximized)
        *maximized = config->ReadBool(WINDOW_MAXIMIZED, false);
    if (!ReadInt(config, WINDOW_POS_X, &pos.x))
        pos.x = m_defaultPos.x;
    if (!ReadInt(config, WINDOW_POS_Y, &pos.y))
        pos.y = m_defaultPos.y;
    CheckPosition(displays, pos);
    if (!ReadInt(config, WINDOW_SIZE_X, &size.width))
        size.width = m_defaultSize.width;
    if (!ReadInt(config, WINDOW_SIZE_Y, &size.height))
        size.height = m_defaultSize.height;
    size.width = std::max(size.width, m_minSize.width);
    size.height = std::max(size.height, m_minSize.height);
    ClampSize(displays, pos, size);
    // Applied last, so the maximum wins over the minimum and over the default size that ClampSize
    // may have put in.
    if (m_maxSize.width != -1 && m_maxSize.height != -1) {
        size.width = std::min(size.width, m_maxSize.width);
        size.height = std::min(size.height, m_maxSize.height);
    }
}

void CWindowGeometry::Save(wxConfigBase* config, const IDisplayLookup& displays, const SGeomPoint& pos,
                           const SGeomSize& size, bool maximized) const
{
    if (!config)
        return;
    // Corrected on copies, so the caller's values stay as they are. The maximum size is not
    // applied here; Load does that.
    SGeomPoint p = pos;
    SGeomSize s = size;
    CheckPosition(displays, p);
    ClampSize(displays, p, s);
    config->Write(WINDOW_MAXIMIZED, maximized);
    config->Write(WINDOW_POS_X, p.x);
    config->Write(WINDOW_POS_Y, p.y);
    config->Write(WINDOW_SIZE_X, s.width);
    config->Write(WINDOW_SIZE_Y, s.height);
}

} // namespace Kestor
