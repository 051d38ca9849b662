// Text extents measured once: the same few texts (axis labels, marker flags,
// status lines, captions) are measured again and again, and each measurement
// makes a device context and lays the text out anew in the toolkit. An extent
// is remembered for its text, font, kind of device context (a screen and a
// bitmap may measure differently) and scale, so a new font or a new display
// scale is measured again. GUI thread only.
#pragma once

#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

#include <functional>
#include <typeinfo>

// The remembered extent of the text for a device context of that kind and
// scale with that font; measure() is asked only for one not known yet.
wxSize CachedTextExtent(const wxFont& font, const wxString& text, const std::type_info& dcKind, double scale,
                        const std::function<wxSize()>& measure);

// How many extents were measured (not found remembered) so far, for the tests.
long MeasuredTextExtents();
