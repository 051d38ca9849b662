/*
 * Fills the two axis panels from XRC layouts and restyles the toggle buttons found in them. Each
 * Create makes the window first and then calls CreateControls, which loads the layout into a
 * sizer, makes the buttons compact and lays out last. The Y panel also takes its size from that
 * sizer, while the X panel repaints when its size changes.
 */
#include "panel/graph/pnl_graph_axis.h"

#include <wx/log.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/xrc/xmlres.h>

namespace {

// Loads the layout panel into the manager; false (logged) when it is missing.
bool LoadInto(CPnlCustomBase* manager, const char* layout, const char* where, wxSizer* sizer)
{
    if (wxPanel* content = wxXmlResource::Get()->LoadPanel(manager, layout)) {
        sizer->Add(content, 1, wxGROW);
        return true;
    }
    wxLogError("%s: %s", where, "Missing wxXmlResource::Get()->Load() in OnInit()?");
    return false;
}

} // namespace

wxIMPLEMENT_DYNAMIC_CLASS(CPnlGraphXAxisManager, CPnlCustomBase);

wxBEGIN_EVENT_TABLE(CPnlGraphXAxisManager, CPnlCustomBase)
    EVT_SIZE(CPnlGraphXAxisManager::OnSize)
wxEND_EVENT_TABLE()

bool CPnlGraphXAxisManager::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                                   long style)
{
    CPnlCustomBase::Create(parent, id, pos, size, style);
    CreateControls();
    return true;
}

void CPnlGraphXAxisManager::CreateControls()
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // The result is not needed: a missing layout is logged and leaves an empty sizer, on which the
    // steps below still work.
    LoadInto(this, "ID_PNLGRAPHXAXISMANAGER", "CPnlGraphXAxisManager::CreateControls", sizer);
    // Comes before Layout, so that the sizer works with the reduced button sizes.
    CAxisToggleButton::MakeCompactIn(this);
    SetSizer(sizer);
    Layout();
}

void CPnlGraphXAxisManager::OnSize(wxSizeEvent& event)
{
    Refresh();
    event.Skip();
}

wxIMPLEMENT_DYNAMIC_CLASS(CPnlGraphYAxisManager, CPnlCustomBase);

bool CPnlGraphYAxisManager::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                                   long style)
{
    CPnlCustomBase::Create(parent, id, pos, size, style);
    CreateControls();
    // Fits the panel to its layout and makes that size its minimum.
    if (wxSizer* sizer = GetSizer())
        sizer->SetSizeHints(this);
    return true;
}

void CPnlGraphYAxisManager::CreateControls()
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    LoadInto(this, "ID_PNLGRAPHYAXISMANAGER", "CPnlGraphYAxisManager::CreateControls", sizer);
    CAxisToggleButton::MakeCompactIn(this);
    SetSizer(sizer);
    Layout();
}

wxIMPLEMENT_DYNAMIC_CLASS(CAxisToggleButton, wxToggleButton);

void CAxisToggleButton::MakeCompact()
{
#ifdef __WXGTK3__
    // The program's colours on the toolkit's button: the frame grey, the
    // orange of the curves for the pressed one.
    GTKApplyCssStyle("* { min-height: 0; min-width: 0; padding: 0 1px; border: none; border-radius: 3px;"
                     " background-image: none; box-shadow: none; text-shadow: none;"
                     " background-color: #5e666b; color: #d5e1e9; }"
                     " *:checked { background-color: #ea8836; color: #1f2427; }"
                     " *:hover { background-color: #727b81; }"
                     " *:checked:hover { background-color: #f09a50; }"
                     " *:disabled { background-color: #2a3136; color: #5e666b; }");
#endif
    // Drops the cached best size, which may have been measured with the theme's padding.
    InvalidateBestSize();
}

void CAxisToggleButton::MakeCompactIn(wxWindow* window)
{
    for (wxWindow* child : window->GetChildren()) {
        if (auto* button = dynamic_cast<CAxisToggleButton*>(child))
            button->MakeCompact();
        // Goes on below each child, because the loaded layout panel stands between the manager and
        // its buttons.
        MakeCompactIn(child);
    }
}
