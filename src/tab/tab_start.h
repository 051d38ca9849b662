// The "Sample Start" page (id 2): where the focused sample starts and its
// fade-in. A press on the graph moves the start there, the slider and the
// transport buttons move it too; the fade-in has its slider, buttons and
// switch, and "Apply On All" gives every other enabled sample the focused
// sample's fade-in.
#pragma once

#include "tab/tab_base.h"

class CGraphMouseEvent;
class CPnlWaveGraph;
class wxCheckBox;
class wxScrollEvent;
class wxSpinEvent;

class CTabStart : public CTabBase {
public:
    CTabStart();

    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0) override;
    void OnSync(Project::CProject* project, const Project::CSyncDescriptor& descriptor) override;

    CPnlWaveGraph* GetGraph() const { return m_graph; }

private:
    void OnGraphMouse(CGraphMouseEvent& event);
    void OnStartScroll(wxScrollEvent& event);
    void OnStartUp(wxSpinEvent& event);
    void OnStartDown(wxSpinEvent& event);
    void OnFadeInScroll(wxScrollEvent& event);
    void OnFadeInUp(wxSpinEvent& event);
    void OnFadeInDown(wxSpinEvent& event);
    void OnFadeInEnable(wxCommandEvent& event);
    void OnApplyAll(wxCommandEvent& event);

    CPnlWaveGraph* m_graph = nullptr;
    wxCheckBox* m_fadeInEnable = nullptr;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(CTabStart);
    wxDECLARE_EVENT_TABLE();
};
