// What the plot's curves, markers and labels ask of the plot (positions to
// pixels and back), what the plot tells a decorator that draws over it, and
// the small shared types and helpers of the graph.
#pragma once

#include <wx/colour.h>
#include <wx/gdicmn.h>

#include <climits>
#include <cmath>
#include <cstdint>

class wxDC;
class wxWindow;

// A mouse position in client pixels and the channel rectangle holding it (-1 none).
struct SPlotPoint {
    int x = 0;
    int y = 0;
    int channel = -1;
};

namespace Plot {

class IHost {
public:
    // (sample - range start) / (range end - range start) * channel-0 width + channel-0 left.
    virtual int SampleToX(int sample) const = 0;
    // The inverse, rounded to the nearest sample.
    virtual int XToSample(int x) const = 0;
    // Y max at the channel's top, Y min at its bottom.
    virtual int ValueToY(int channel, float value) const = 0;
    virtual void GetVisibleRange(int& start, int& end) const = 0;
    virtual ~IHost() = default;
};

// A double cut toward zero into an int; values beyond the int range (and
// not-a-number, as 0) are held at its ends, so far-away positions never
// overflow.
inline int TruncToInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (value <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(value);
}

// The same for a pixel coordinate: held at +-2^30, far outside any window,
// so that sums and differences of two of them still fit an int.
inline int TruncToPixel(double value)
{
    constexpr double kLimit = 1073741824.0;
    if (std::isnan(value))
        return 0;
    if (value >= kLimit)
        return static_cast<int>(kLimit);
    if (value <= -kLimit)
        return static_cast<int>(-kLimit);
    return static_cast<int>(value);
}

inline int ClampToInt(int64_t value)
{
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
}

// The factor the plot multiplies its margins, strips, label sizes and
// tolerances by: the display's content scale, less what the toolkit already
// applies to the window's logical pixels.
double DisplayScale(const wxWindow* window);
// trunc(v * s).
inline int Scaled(double v, double s)
{
    return TruncToPixel(v * s);
}

// The fixed colours of the graph.
namespace Colour {
inline const wxColour kFrame(94, 102, 107);
inline const wxColour kFrameFill(31, 36, 39);
inline const wxColour kPlayLine(164, 175, 183);
inline const wxColour kText(213, 225, 233);
inline const wxColour kRecording(172, 183, 192);
inline const wxColour kBadge(153, 0, 0);
} // namespace Colour

} // namespace Plot

// Draws over the plot at the end of every full paint, and hears when the
// data of the curves has changed under them (a thumbnail's points have
// arrived) once the plot has computed them again.
class IPlotDecorator {
public:
    virtual ~IPlotDecorator() = default;
    virtual void Paint(wxDC& dc, const wxRect channels[2], int flag) = 0;
    virtual void OnDataArrived() {}
};
