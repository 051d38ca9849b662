// The "Sample Second Start" page (id 3): the point where the focused sample
// starts when played a second time (its attack skipped). A press on the
// graph puts it there; the slider, the transport buttons and the "At 25%",
// "At 50%" and "At Loop" buttons move it; "Apply" gives every sample the
// focused one's, and "All At Loop", after a question, puts every sample's
// second start just before its own loop.
#pragma once

#include "tab/tab_base.h"

class CGraphMouseEvent;
class CPnlWaveGraph;
class wxScrollEvent;
class wxSpinEvent;

class CTabStart2nd : public CTabBase {
public:
    // Where "At Loop" puts the second start: this share of the way to the loop.
    static constexpr double kAtLoop = 0.95;

    CTabStart2nd();

    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0) override;
    void OnSync(Project::CProject* project, const Project::CSyncDescriptor& descriptor) override;

    CPnlWaveGraph* GetGraph() const { return m_graph; }

private:
    // The focused stroke's second start at a frame of its audio (0: the start).
    void SetSecondStartFrame(int frame);
    // The second start at the share of the way from the start to the loop start.
    void SetSecondStartAt(Project::CProject& project, Project::CStroke& stroke, double share);
    void StepSecondStart(int frames);

    void OnGraphMouse(CGraphMouseEvent& event);
    void OnScroll(wxScrollEvent& event);
    void OnApply(wxCommandEvent& event);
    void OnSkipUp(wxSpinEvent& event);
    void OnSkipDown(wxSpinEvent& event);
    void OnAt25(wxCommandEvent& event);
    void OnAt50(wxCommandEvent& event);
    void OnAtLoop(wxCommandEvent& event);
    void OnAllAtLoop(wxCommandEvent& event);

    CPnlWaveGraph* m_graph = nullptr;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(CTabStart2nd);
    wxDECLARE_EVENT_TABLE();
};
