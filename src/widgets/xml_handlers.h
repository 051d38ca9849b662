// Registration of the layout handlers of the drawn widgets and custom panels.
#pragma once

class wxXmlResource;

// Adds one CPnlCustomBaseXmlHandler and then one CWidgetBaseXmlHandler to the
// resource system (the global one when none is given). Call once at start-up,
// before any layout object is created; a second call for the same resource
// system adds nothing.
void RegisterWidgetXmlHandlers(wxXmlResource* resource = nullptr);
