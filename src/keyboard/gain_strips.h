// What the two strips drawn in line with the keyboard's keys (the map view
// and the note-attribute graph) share: the program's colours for them, and
// the lane where their dB texts stand, beside the keys and never over them.
#pragma once

#include <algorithm>

#include <wx/colour.h>

#include "widgets/gui_style.h"

namespace Kbd {

// The strip's ground, as dark as the program's graphs; its dB texts in the
// colour of the program's captions.
inline const wxColour& StripBackground()
{
    return CGuiStyle::GetColour(4);
}
inline const wxColour& StripText()
{
    return CGuiStyle::GetColour(52);
}

// The left edge of a dB text textWidth wide: right-aligned 2 pixels before
// the lowest key (keysLeft) when the widest text fits there; else, when the
// strip reaches far enough, 2 pixels after the highest key (keysRight); else
// before the lowest key as far as the strip's left edge allows.
inline int GainLabelX(int textWidth, int widest, int keysLeft, int keysRight, int stripWidth)
{
    if (keysLeft - 2 >= widest)
        return keysLeft - 2 - textWidth;
    if (keysRight + 2 + widest <= stripWidth)
        return keysRight + 2;
    return std::max(0, keysLeft - 2 - textWidth);
}

} // namespace Kbd
