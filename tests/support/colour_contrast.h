// The contrast of two colours as the web's accessibility guidelines measure
// it: (L1 + 0.05) / (L2 + 0.05) of their relative luminances, the lighter
// over the darker, from 1 (the same) to 21 (black on white). Text wants 4.5.
#pragma once

#include <algorithm>
#include <cmath>

#include <wx/colour.h>

namespace VeskTest {

inline double RelativeLuminance(const wxColour& colour)
{
    auto linear = [](unsigned char channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.Red()) + 0.7152 * linear(colour.Green()) + 0.0722 * linear(colour.Blue());
}

inline double ContrastRatio(const wxColour& a, const wxColour& b)
{
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace VeskTest
