// The base of the waveform pages.
#include "wave_view_base.h"

#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include "kestor/product/limits.h"
#include "panel/graph/pnl_graph_axis.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/sync_descriptor.h"
#include "widgets/gui_style.h"
#include "widgets/number_text.h"
#include "widgets/progress.h"

// Abstract because GetGraphSettings is pure virtual: only a concrete page can be made by class
// name.
wxIMPLEMENT_ABSTRACT_CLASS(CWaveViewBase, CTabBase);

const char* const CWaveViewBase::kNoAudioFile = "No Audio File Opened";

// The unit is chosen before rounding, so 0.999999 is still below one second and reads "1000.00ms",
// while 1.0 reads "1.00000s".
wxString CWaveViewBase::FormatTime(double seconds)
{
    if (seconds < 1.0)
        return wxString::FromCDouble(seconds * 1000.0, 2) + "ms";
    return wxString::FromCDouble(seconds, 5) + "s";
}

namespace {

// Every occurrence of unit and every blank removed, the rest a decimal number.
bool ParseWithout(const wxString& text, const char* unit, double& value)
{
    wxString rest = StripBlanksAndUnit(text, unit);
    double number = 0;
    if (!ParseDecimalNumber(rest, number))
        return false;
    // Written only after the parse succeeded, which is what keeps the caller's value unchanged on
    // false.
    value = number;
    return true;
}

} // namespace

bool CWaveViewBase::ParseTime(const wxString& text, double& seconds)
{
    // Tested before plain seconds, since "ms" also holds an "s": stripping just that from "1500ms"
    // would leave "1500m", which is no number. Here 1500 is left and divided by 1000, giving 1.5.
    if (text.Contains("ms")) {
        double milliseconds = 0;
        if (!ParseWithout(text, "ms", milliseconds))
            return false;
        seconds = milliseconds / 1000.0;
        return true;
    }
    return ParseSeconds(text, seconds);
}

bool CWaveViewBase::ParseSeconds(const wxString& text, double& seconds)
{
    return ParseWithout(text, "s", seconds);
}

SWaveGraphSettings CWaveViewBase::PageGraphSettings(bool negativeRange, bool scrolling, int xZoomMode, double anchor)
{
    SWaveGraphSettings settings;
    settings.negativeStartAllowed = negativeRange;
    settings.scrollBarShown = scrolling;
    // The "All" button goes with the scroll bar; a page cannot ask for one without the other.
    settings.allButtonEnabled = scrolling;
    settings.hoverGuideLine = true;
    settings.selectionEnabled = false;
    settings.plainDragSelects = false;
    // Off at first; OnSync turns the axis controls on once a project has a focus, or
    // OnProjectOpened does so ahead of it.
    settings.xControlsEnabled = false;
    settings.yControlsEnabled = false;
    settings.xZoomButtonsShown = true;
    settings.xLabelsShown = true;
    settings.yLabelsShown = true;
    settings.welcomeOverlay = false;
    settings.xZoomMode = xZoomMode;
    settings.yZoomMode = 1;
    settings.anchor.position = 0;
    settings.anchor.relative = anchor;
    return settings;
}

// Any count other than 2 becomes 1, so 0 or 3 gives a page with one graph.
CWaveViewBase::CWaveViewBase(int pageId, const wxString& pageName, int graphCount)
    : CTabBase(pageId, pageName), m_graphCount(graphCount == 2 ? 2 : 1)
{
}

CWaveViewBase::~CWaveViewBase() = default;

bool CWaveViewBase::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    CTabBase::Create(parent, id, pos, size, style);
    if (wxSizer* sizer = GetSizer()) {
        sizer->Fit(this);
        sizer->SetSizeHints(this);
    }
    return true;
}

// The axis managers have to be found before the first graph takes their controls. Each pointer is
// tested before use, here and in the other methods, which may also run before the controls exist.
void CWaveViewBase::CreateWaveControls()
{
    m_graph = FindControl<CPnlWaveGraph>("ID_PANEL_WAVEGRAPH", "CPnlWaveGraph");
    m_graph2 = FindControl<CPnlWaveGraph>("ID_PANEL_WAVEGRAPH2", "CPnlWaveGraph");
    m_caption = FindControl<wxStaticText>("wxID_STATIC_CURRENT_FILE", "CStaticText");
    m_xAxis = FindControl<CPnlGraphXAxisManager>("ID_PANEL_XAXISMANAGER", "CPnlGraphXAxisManager");
    m_yAxis = FindControl<CPnlGraphYAxisManager>("ID_PANEL_YAXISMANAGER", "CPnlGraphYAxisManager");
    if (m_graph) {
        m_graph->CreateXAxisControls(m_xAxis);
        m_graph->CreateYAxisControls(m_yAxis);
        m_graph->SetPlotId(0);
    }
    // The second graph gets no axis controls of its own.
    if (m_graph2)
        m_graph2->SetPlotId(1);
    // The graphs in the dark of the program beside the page's controls (a
    // page may give them its own colour afterwards).
    for (CPnlWaveGraph* graph : {m_graph, m_graph2})
        if (graph)
            graph->SetBackgroundColour(CGuiStyle::GetColour(4));
}

// GetGraph returns the first graph for every index but 1, so an index out of range acts on the
// first graph.
void CWaveViewBase::ShowGraph(int index, bool show)
{
    if (CPnlWaveGraph* graph = GetGraph(index))
        graph->Show(show);
}

void CWaveViewBase::ShowAxisManager(int which, bool show)
{
    // The casts give both managers a common type for the choice; any other value of which yields
    // null and nothing happens.
    wxWindow* manager = which == 0 ? static_cast<wxWindow*>(m_yAxis)
                        : which == 1 ? static_cast<wxWindow*>(m_xAxis)
                                     : nullptr;
    if (manager)
        manager->Show(show);
}

// Has two outcomes. With a focus it updates the caption and enables the axis controls; without a
// project or a focus it puts the page back to its empty state and releases the preview stroke.
void CWaveViewBase::OnSync(Project::CProject* project, const Project::CSyncDescriptor& descriptor)
{
    CTabBase::OnSync(project, descriptor);
    if (project && project->HasFocus()) {
        // The caption is looked up again only when the focused stroke itself changed, not on every
        // sync.
        if (descriptor.IsFocusParamChanged(Project::FocusParam::kStrokeID) && m_caption) {
            const Project::CStroke* stroke = project->GetFocusedStroke();
            const Project::CMediaFile* media =
                stroke ? project->GetMedia(stroke->GetParam(Project::StrokeParam::kFileID).AsInt()) : nullptr;
            // When the stroke or its media is not found, the caption keeps its present text.
            if (media) {
                const wxString label = Kestor::Product::MakeRelativePath(media->GetFullName());
                // Comparing first spares the control a needless update when the new stroke uses
                // the same file.
                if (m_caption->GetLabel() != label)
                    m_caption->SetLabel(label);
            }
        }
        // Stands outside the stroke test, so any sync with a focus enables the controls, even if
        // the stroke is the same.
        if (m_graph) {
            m_graph->EnableXControls(true);
            m_graph->EnableYControls(true);
        }
        return;
    }
    if (m_caption && m_caption->GetLabel() != kNoAudioFile)
        m_caption->SetLabel(kNoAudioFile);
    // Goes over both pointers, not m_graphCount, so a second graph that was bound on a one-graph
    // page is cleared too.
    for (CPnlWaveGraph* graph : {m_graph, m_graph2})
        if (graph)
            graph->Clear();
    if (m_graph) {
        m_graph->EnableXControls(false);
        m_graph->EnableYControls(false);
    }
    ReleasePreviewStroke();
}

void CWaveViewBase::OnProjectOpened(Project::CProject* project)
{
    CTabBase::OnProjectOpened(project);
    // Only the graphs the page declared get settings, because GetGraphSettings is answered by the
    // concrete page for those indexes.
    for (int index = 0; index < m_graphCount; ++index)
        if (CPnlWaveGraph* graph = GetGraph(index)) {
            // A copy, so the change below affects this opening alone and not what the page returns
            // next time.
            SWaveGraphSettings settings = GetGraphSettings(index);
            // The first sync of a shown page enables the first graph's axis
            // controls when a sample has the focus (see OnSync): they are
            // enabled here at once, not disabled and enabled again, each of
            // which lays out the focus order of the whole window anew.
            if (graph == m_graph && IsActive() && project && project->HasFocus())
                settings.xControlsEnabled = settings.yControlsEnabled = true;
            graph->ApplySettings(settings);
            graph->ResetCursor();
        }
}

// The graphs let go of their content before the base class handles the closing.
void CWaveViewBase::OnProjectClosed(Project::CProject* project)
{
    for (CPnlWaveGraph* graph : {m_graph, m_graph2})
        if (graph)
            graph->Clear();
    CTabBase::OnProjectClosed(project);
}
