// A page of wave graphs as the editing pages show them: a generated
// recording with every kind of marker, the axis managers, the overlays of
// an empty graph, the channel legend and the magnification badge; shared by
// the gallery program and its test.
#pragma once

#include <utility>
#include <vector>

#include <wx/string.h>

class wxWindow;
class CPnlWaveGraph;

struct SGraphGallery {
    wxWindow* page = nullptr;
    // The graphs on the page, each with a name for its picture.
    std::vector<std::pair<const char*, CPnlWaveGraph*>> graphs;
};

// Loads the graph's layouts from the folder of the program's layout files
// (once per process); false when one is missing.
bool LoadGraphGalleryLayouts(const wxString& layoutFolder);
// Builds the page as a child of the parent; its audio files are written to
// the folder. The style and the layouts must exist.
SGraphGallery BuildGraphGallery(wxWindow* parent, const wxString& audioFolder);
