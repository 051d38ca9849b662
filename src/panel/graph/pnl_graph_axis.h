// The two panels a page places beside a wave graph: below it the X axis
// manager (scroll bar, a hidden zoom slider and fourteen time-span buttons),
// beside it the Y axis manager (a zoom slider and five level buttons). They
// only load their layouts; the graph binds their controls and keeps them in
// step (CPnlWaveGraph::CreateXAxisControls and CreateYAxisControls).
#pragma once

#include "widgets/pnl_custom_base.h"

class CPnlGraphXAxisManager : public CPnlCustomBase {
public:
    CPnlGraphXAxisManager() = default;
    bool Create(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0) override;
    void CreateControls();

private:
    void OnSize(wxSizeEvent& event);

    wxDECLARE_DYNAMIC_CLASS(CPnlGraphXAxisManager);
    wxDECLARE_EVENT_TABLE();
};

class CPnlGraphYAxisManager : public CPnlCustomBase {
public:
    CPnlGraphYAxisManager() = default;
    bool Create(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0) override;
    void CreateControls();

private:
    wxDECLARE_DYNAMIC_CLASS(CPnlGraphYAxisManager);
};

#include <wx/tglbtn.h>

// The zoom buttons of the axis managers: the toolkit's toggle buttons, made
// compact enough to show their short labels at the layouts' small sizes
// (the desktop theme's padding would hide them) and coloured like the
// program's drawn buttons.
class CAxisToggleButton : public wxToggleButton {
public:
    CAxisToggleButton() = default;
    // Takes the theme's padding away (once created).
    void MakeCompact();
    // Every axis toggle button among the window's descendants.
    static void MakeCompactIn(wxWindow* window);

private:
    wxDECLARE_DYNAMIC_CLASS(CAxisToggleButton);
};
