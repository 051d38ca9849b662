// A page that shows every drawn control of the widget layer in its usual
// states, for review by eye; shared by the gallery program and its test.
#pragma once

#include <vector>

class wxWindow;
class CWidgetBase;

struct SGalleryPage {
    wxWindow* page = nullptr;
    // The drawn widgets on the page, each with a name for its picture.
    std::vector<std::pair<const char*, CWidgetBase*>> drawn;
};

// Builds the page as a child of the parent; the style must exist.
SGalleryPage BuildGalleryPage(wxWindow* parent);
