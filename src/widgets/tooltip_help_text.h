// What the tooltip help asks of a drawn window whose parts have help of their
// own (the waveform graph, the top panel with its keyboard): the help id of
// the part under a point.
#pragma once

#include <wx/gdicmn.h>

namespace Tooltip {

// No help to show.
inline constexpr int kNoHelpId = 15999;

class IHelpText {
public:
    virtual ~IHelpText() = default;
    // The help id of the part under the screen point (kNoHelpId when there is
    // none); offset moves the tooltip's anchor and stays (0, 0) when not set.
    virtual int GetHelpId(const wxPoint& screenPoint, wxPoint& offset) = 0;
};

} // namespace Tooltip
