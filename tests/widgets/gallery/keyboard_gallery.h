// A page with the keyboard layer's panels over a demonstration project, for
// review by eye: a top panel with its sections, a bare one as the simple
// page shows it, the map view and the note-attribute graph lined up with
// the keyboard. Shared by the gallery program and the keyboard tests.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include <wx/string.h>

class wxWindow;

struct SKeyboardGalleryPage {
    wxWindow* page = nullptr;
    // The panels on the page, each with a name for its picture.
    std::vector<std::pair<const char*, wxWindow*>> panels;
};

// Loads the top panel's layout and the handlers that build it, once.
void EnsureTopPanelLayout();

class CKeyboardGallery {
public:
    // Makes the keyboard engine and a project manager with the demonstration
    // project; its recordings are written into the folder. The style must exist.
    explicit CKeyboardGallery(const wxString& mediaFolder);
    ~CKeyboardGallery();
    CKeyboardGallery(const CKeyboardGallery&) = delete;
    CKeyboardGallery& operator=(const CKeyboardGallery&) = delete;

    // Builds the page as a child of the parent.
    SKeyboardGalleryPage Build(wxWindow* parent);

private:
    struct SState;
    std::unique_ptr<SState> m_state;
};
