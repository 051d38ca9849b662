// The import page: its controls, its reaction to project changes, the
// waveform with the samples of the opened file, and the page's own edits.
#include "tab/tab_import.h"

#include <algorithm>
#include <cmath>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include "audio/stroke_operations.h"
#include "audio/thumb_file_list.h"
#include "audio/thumbnails.h"
#include "framework/app_state_event.h"
#include "framework/progress.h"
#include "import/import_messages.h"
#include "kestor/product/limits.h"
#include "kestor/product/note_names.h"
#include "kestor/ui/widgets.h"
#include "keyboard/keyboard_panel_base.h"
#include "keyboard/top_panel.h"
#include "panel/audio_file_list.h"
#include "panel/graph/plot_events.h"
#include "panel/graph/pnl_graph_axis.h"
#include "panel/graph/pnl_wave_graph.h"
#include "panel/import_windows.h"
#include "project/manager/project_manager.h"
#include "project/manager/shell_hooks.h"
#include "project/model_limits.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/sync_descriptor.h"
#include "project/sync_scope.h"
#include "tab/wave_view_base.h"
#include "widgets/gui_style.h"
#include "widgets/spin_ctrl.h"
#include "widgets/spin_ctrl_note.h"

namespace SP = Project::StrokeParam;
namespace FP = Project::FocusParam;

// Lets the user pick an audio file, mark a range in its waveform and turn that range into a sample
// on a key, and then split, remap, switch off or remove such samples. Edits go through the
// project, mostly inside a sync scope, and OnSync brings the page back in line: it opens the
// focused file first, then updates the list, the graph and the controls. The methods share
// m_audio, the opened file, and the selection, a pair of frame numbers that is -1 and -1 when
// nothing is selected. Many handlers do nothing while m_running is set, so a new edit handler
// needs the same test.
wxIMPLEMENT_DYNAMIC_CLASS(CTabImport, CTabBase);

// clang-format off
wxBEGIN_EVENT_TABLE(CTabImport, CTabBase)
    EVT_BUTTON(XRCID("ID_BUTTON_ADD_AUDIO_FILE"), CTabImport::OnAddFile)
    EVT_BUTTON(XRCID("ID_BUTTON_REMOVE_AUDIO_FILE"), CTabImport::OnRemoveFile)
    EVT_CHECKBOX(XRCID("ID_CHECKBOX_ENABLE_AUDIO_FILE"), CTabImport::OnEnableFile)
    EVT_CHECKBOX(XRCID("ID_CHECKBOX_FOCUSED_STROKE_ENABLED"), CTabImport::OnStrokeEnabled)
    EVT_BUTTON(XRCID("ID_BUTTON_MANUAL_DEASSIGN"), CTabImport::OnManualDeassign)
    EVT_BUTTON(XRCID("ID_BUTTON_MANUAL_ASSIGN"), CTabImport::OnManualAssign)
    EVT_BUTTON(XRCID("ID_BUTTON_MULTI_ASSIGN"), CTabImport::OnMultiAssign)
    EVT_BUTTON(XRCID("ID_BUTTON_MULTI_REMAP"), CTabImport::OnRemap)
    EVT_BUTTON(XRCID("ID_BUTTON_DEASSIGN_ALL"), CTabImport::OnDeassignAll)
    EVT_RADIOBUTTON(XRCID("ID_RADIOBUTTON_ASSIGN_NAME"), CTabImport::OnByName)
    EVT_RADIOBUTTON(XRCID("ID_RADIOBUTTON_ASSIGN_NUMBER"), CTabImport::OnByNumber)
    EVT_BUTTON(XRCID("ID_BUTTON_SINGLE_ASSIGN"), CTabImport::OnSingleAssign)
    EVT_MENU_RANGE(CTabImport::kMenuAssign, CTabImport::kMenuPlayNoLoop, CTabImport::OnMenu)
    EVT_COMMAND(wxID_ANY, EVT_AUDIO_FILE_SELECTED, CTabImport::OnFileSelected)
    EVT_COMMAND(wxID_ANY, EVT_AUDIO_FILE_DESELECTED, CTabImport::OnFileDeselected)
    EVT_COMMAND(wxID_ANY, EVT_AUDIO_FILE_REMOVE, CTabImport::OnFileRemove)
    EVT_COMMAND(wxID_ANY, EVT_AUDIO_FILE_ENABLE, CTabImport::OnFileEnable)
    EVT_COMMAND(wxID_ANY, EVT_AUDIO_FILE_DISABLE, CTabImport::OnFileDisable)
    EVT_GRAPH_MOUSE_EVENT(0, CTabImport::OnGraphMouse)
    EVT_GRAPH_MARKER_EVENT(0, CTabImport::OnGraphMarker)
    EVT_SPINCTRLNOTE_CHANGED_ID(XRCID("ID_PANEL_SPINNOTE_AUTO_STROKE_START"), CTabImport::OnStartKeyChanged)
    EVT_SPINCTRLNOTE_CHANGED_ID(XRCID("ID_PANEL_MANUAL_STROKE_NOTE"), CTabImport::OnRootKeyChanged)
    EVT_TEXT_ENTER(XRCID("ID_TEXTCTRL_SELECTION_START"), CTabImport::OnStartTextEnter)
    EVT_TEXT_ENTER(XRCID("ID_TEXTCTRL_SELECTION_STOP"), CTabImport::OnEndTextEnter)
    EVT_SPIN_UP(XRCID("ID_SPINBUTTON_SELECTION_START"), CTabImport::OnStartSpinUp)
    EVT_SPIN_DOWN(XRCID("ID_SPINBUTTON_SELECTION_START"), CTabImport::OnStartSpinDown)
    EVT_SPIN_UP(XRCID("ID_SPINBUTTON_SELECTION_STOP"), CTabImport::OnEndSpinUp)
    EVT_SPIN_DOWN(XRCID("ID_SPINBUTTON_SELECTION_STOP"), CTabImport::OnEndSpinDown)
wxEND_EVENT_TABLE();
// clang-format on

namespace {

// Grey of the samples that do not sound.
const wxColour kMutedFill(223, 223, 223);
const wxColour kMutedOutline(180, 180, 180);
// The step of the selection's spin buttons, in seconds.
constexpr double kSpinStepSeconds = 0.05;
// The overlap of the two parts of a split sample, in seconds.
constexpr double kSplitOverlapSeconds = 0.1;

// Cuts off any fraction to get a whole frame, so a stored 1000.9 becomes 1000.
int ImportStrokePosition(const Project::CStroke& stroke, int id)
{
    return static_cast<int>(stroke.GetParam(id).GetNumber());
}

} // namespace

CTabImport::CTabImport() : CTabBase(kPageImport, "Audio File/Assign") {}

// The page's hold on the audio ends here, before the other members and the base class are torn
// down.
CTabImport::~CTabImport()
{
    m_audio.reset();
}

// Controls exist only after CreateControls, so the settings come after it. Each control is tested
// for null before it is set up, and any later use needs the same test.
bool CTabImport::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    CTabBase::Create(parent, id, pos, size, style);
    CreateControls();

    if (m_graph) {
        if (m_xAxis)
            m_graph->CreateXAxisControls(m_xAxis);
        if (m_yAxis)
            m_graph->CreateYAxisControls(m_yAxis);
        // The event table binds the graph's mouse and marker events under id 0. With another id
        // here, OnGraphMouse and OnGraphMarker would no longer match.
        m_graph->SetPlotId(0);
        SWaveGraphSettings settings;
        settings.negativeStartAllowed = false;
        settings.scrollBarShown = true;
        settings.allButtonEnabled = true;
        settings.hoverGuideLine = true;
        settings.selectionEnabled = true;
        settings.plainDragSelects = true;
        settings.xControlsEnabled = false;
        settings.yControlsEnabled = false;
        settings.xZoomButtonsShown = true;
        settings.xLabelsShown = false;
        settings.yLabelsShown = true;
        settings.welcomeOverlay = false;
        settings.xZoomMode = 1;
        settings.yZoomMode = 1;
        settings.anchor = SPlotAnchor{0, 0.0};
        m_graph->ApplySettings(settings);
        m_graph->SetBackgroundColour(CGuiStyle::GetColour(4));
    }
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    if (m_fileList)
        m_fileList->InitColumns();
    // The range includes 0, which the control accepts and Remap turns away with a message.
    if (m_interval) {
        m_interval->SetMin(-48);
        m_interval->SetMax(48);
        m_interval->SetUnit("semi", true);
        m_interval->SetValue(1);
    }
    if (m_threshold) {
        m_threshold->SetMin(-80);
        m_threshold->SetMax(0);
        m_threshold->SetUnit("dB", true);
        m_threshold->SetValue(-45);
    }
    // m_rootKeyValue mirrors the key control. OnRootKeyChanged and UpdateSelectionControls write
    // it again whenever they change the key.
    if (m_rootKey)
        m_rootKeyValue = m_rootKey->GetValue();
    return true;
}

// The layout is loaded first, because the lookups find the controls it creates. The ids are the
// names in the layout; several of them appear again in the event table and must be changed in both
// places.
void CTabImport::CreateControls()
{
    LoadLayoutPanel("ID_DIALOG", "CTabImport::CreateControls");
    m_topPanel = FindControl<CTopPanel>("ID_IMPORT_TOPPANEL", "CTopPanel");
    m_fileList = FindControl<CAudioFileList>("ID_LISTCTRL_FILE_LIST", "CAudioFileList");
    m_enableFile = FindControl<wxCheckBox>("ID_CHECKBOX_ENABLE_AUDIO_FILE", "wxCheckBox");
    m_removeFile = FindControl<wxButton>("ID_BUTTON_REMOVE_AUDIO_FILE", "wxButton");
    m_addFile = FindControl<wxButton>("ID_BUTTON_ADD_AUDIO_FILE", "wxButton");
    m_fileCaption = FindControl<wxStaticText>("ID_STATIC_IMPORT_VIEW_FILE", "Kestor::Widget::CStaticText");
    m_graph = FindControl<CPnlWaveGraph>("ID_PANEL_IMPORT_WAVEGRAPH", "CPnlWaveGraph");
    m_xAxis = FindControl<wxWindow>("ID_PANEL_XAXISMANAGER", "CPnlGraphXAxisManager");
    m_yAxis = FindControl<wxWindow>("ID_PANEL_YAXISMANAGER", "CPnlGraphYAxisManager");
    m_multiVelocity = FindControl<wxCheckBox>("ID_CHECKBOX_MULTI_VELOCITY", "wxCheckBox");
    m_byName = FindControl<wxRadioButton>("ID_RADIOBUTTON_ASSIGN_NAME", "wxRadioButton");
    m_byNumber = FindControl<wxRadioButton>("ID_RADIOBUTTON_ASSIGN_NUMBER", "wxRadioButton");
    m_singleAssign = FindControl<wxButton>("ID_BUTTON_SINGLE_ASSIGN", "wxButton");
    m_startKey = FindControl<CSpinCtrlNote>("ID_PANEL_SPINNOTE_AUTO_STROKE_START", "CSpinCtrlNote");
    m_interval = FindControl<CSpinCtrl>("ID_SPINCTRL_NOTE_ASSIGN_INTERVAL", "CSpinCtrl");
    m_remap = FindControl<wxButton>("ID_BUTTON_MULTI_REMAP", "wxButton");
    m_threshold = FindControl<CSpinCtrl>("ID_SPINCTRL_ANALYZE_THRESHOLD", "CSpinCtrl");
    m_continuous = FindControl<wxCheckBox>("ID_CHECKBOX_MULTI_SAMPLE_CONTINUOUS", "wxCheckBox");
    m_multiAssign = FindControl<wxButton>("ID_BUTTON_MULTI_ASSIGN", "wxButton");
    m_startText = FindControl<wxTextCtrl>("ID_TEXTCTRL_SELECTION_START", "wxTextCtrl");
    m_startSpin = FindControl<wxSpinButton>("ID_SPINBUTTON_SELECTION_START", "wxSpinButton");
    m_endText = FindControl<wxTextCtrl>("ID_TEXTCTRL_SELECTION_STOP", "wxTextCtrl");
    m_endSpin = FindControl<wxSpinButton>("ID_SPINBUTTON_SELECTION_STOP", "wxSpinButton");
    m_rootKey = FindControl<CSpinCtrlNote>("ID_PANEL_MANUAL_STROKE_NOTE", "CSpinCtrlNote");
    m_strokeEnabled = FindControl<wxCheckBox>("ID_CHECKBOX_FOCUSED_STROKE_ENABLED", "wxCheckBox");
    m_deassign = FindControl<wxButton>("ID_BUTTON_MANUAL_DEASSIGN", "wxButton");
    m_manualAssign = FindControl<wxButton>("ID_BUTTON_MANUAL_ASSIGN", "wxButton");
    m_deassignAll = FindControl<wxButton>("ID_BUTTON_DEASSIGN_ALL", "wxButton");
}

// --- Progress ----------------------------------------------------------------------------

bool CTabImport::OnProgress(int percent)
{
    // The sink's answer is turned round: true from SetPercent gives false here. Without a sink the
    // result is true, so a missing progress display never reads as a stop.
    Progress::CProgress* sink = GetProgressSink();
    return !(sink && sink->SetPercent(percent));
}

void CTabImport::OnMessage(const wxString& text)
{
    Status(text);
}

void CTabImport::SetLabel(const wxString& text)
{
    Status(text);
}

void CTabImport::Status(const wxString& text)
{
    // Without a sink the text is dropped, so callers may report at any time without testing for
    // one.
    if (Progress::CProgress* sink = GetProgressSink())
        sink->SetText(text);
}

void CTabImport::Refuse(const wxString& text)
{
    // Unlike Status, this sets a state along with the text. AssignRange, SplitAtCursor and Remap
    // use it for edits they turn down.
    if (Progress::CProgress* sink = GetProgressSink())
        sink->SetState(7, text);
}

void CTabImport::ChooserCancelled()
{
    // Nothing was done: the bar stays empty.
    if (Progress::CProgress* sink = GetProgressSink())
        sink->SetState(Progress::kCancel, "Add cancelled.", 0);
}

// --- Synchronisation ---------------------------------------------------------------------

void CTabImport::OnSync(Project::CProject* project, const Project::CSyncDescriptor& descriptor)
{
    // The base class and the top panel are told even when the project is null; the rest of the
    // page needs a project and stops there.
    CTabBase::OnSync(project, descriptor);
    if (m_topPanel)
        m_topPanel->OnSync(project, descriptor);
    if (!project)
        return;
    // This must come before SyncGraph, which hands m_audio to the graph and takes frame positions
    // from it. UpdateControlStates runs last because it reads the list's selection and the file's
    // sample rate.
    if (descriptor.IsFocusParamChanged(FP::kMediaID))
        OpenFocusedFile(*project);
    SyncFileList(*project, descriptor);
    SyncGraph(*project, descriptor);
    UpdateControlStates(*project, descriptor);
}

void CTabImport::OpenFocusedFile(Project::CProject& project)
{
    if (!project.HasFocusedMedia())
        return;
    const Project::CMediaFile* media = project.GetFocusedMedia();
    // A file that is already open is not opened again. The id goes back to -1 when a project is
    // opened or closed, so a file with the same id in the next project is still loaded.
    if (!media || media->GetId() == m_openedMediaId)
        return;
    m_openedMediaId = media->GetId();
    wxBusyCursor busy;
    Status(wxString::Format("Opening %s...", media->GetDisplayName()));
    VAudio::CThumbFileList* thumbs = VAudio::CThumbFileList::GetInstance();
    // The shared list supplies the waveform data when it exists; otherwise the page makes a thumb
    // of its own.
    m_audio = thumbs ? thumbs->GetThumb(*media) : std::make_shared<VAudio::CAThumbFile>(*media);
    // The points are built here only when they are neither present nor awaited, and the busy
    // cursor set above covers that work.
    if (m_audio && !m_audio->IsBuilt() && !m_audio->IsAwaitingPoints())
        m_audio->BuildPoints();
    Status(wxString::Format("File %s opened successfully.", media->GetFullName()));
    if (Progress::CProgress* sink = GetProgressSink())
        sink->SetPercent(100);
}

std::vector<int> CTabImport::AllMediaIds(const Project::CProject& project) const
{
    std::vector<int> ids;
    for (const auto& media : project.GetMediaFiles())
        ids.push_back(media->GetId());
    return ids;
}

void CTabImport::SyncFileList(Project::CProject& project, const Project::CSyncDescriptor& descriptor)
{
    if (!m_fileList)
        return;
    // The marking is done on a copy, because the caller's descriptor is const and goes on
    // unchanged to SyncGraph and UpdateControlStates.
    Project::CSyncDescriptor media(descriptor);
    media.MarkSomeChanged(Project::kMedia);
    // Added or removed files refill the whole list from the project. A changed enabled flag leaves
    // the rows as they are, so a repaint is enough.
    if (media.WasAdded(Project::kMedia) || media.WasRemoved(Project::kMedia))
        m_fileList->SetItems(AllMediaIds(project));
    else if (media.IsMediaParamChanged(Project::AudioFileParam::kIsEnabled))
        m_fileList->Refresh(false);
    // Selecting comes after the refill, so that the focused file's row is already in the list.
    if ((descriptor.IsFocusParamChanged(FP::kMediaID) || media.IsMediaParamChanged(Project::AudioFileParam::kId)) &&
        project.HasFocusedMedia())
        m_fileList->SelectMediaId(project.GetFocusedMediaId());
}

void CTabImport::SyncGraph(Project::CProject& project, const Project::CSyncDescriptor& descriptor)
{
    if (!m_graph)
        return;
    Project::CSyncDescriptor strokes(descriptor);
    strokes.MarkSomeChanged(Project::kStroke);
    // Everything up to EndUpdate is one batch of changes to the graph. A return added in between
    // would leave the update open.
    m_graph->BeginUpdate();
    const bool mediaMoved = descriptor.IsFocusParamChanged(FP::kMediaID);
    if (mediaMoved) {
        const bool hasMedia = project.HasFocusedMedia() && project.GetFocusedMedia();
        m_graph->EnableXControls(hasMedia);
        m_graph->EnableYControls(hasMedia);
        if (hasMedia) {
            const Project::CMediaFile* media = project.GetFocusedMedia();
            // Only a different file resets the view. When the focus change ends on the file
            // already shown, zoom, selection and caption stay as they are.
            if (media->GetId() != m_graphMediaId) {
                m_graphMediaId = media->GetId();
                m_graph->RemoveAllMarkers();
                m_graph->ClearSelection();
                if (m_audio)
                    m_graph->SetSource(m_audio);
                m_graph->SetViewAnchor(SPlotAnchor{0, 0.0});
                if (m_fileCaption) {
                    // The caption shows the shortened path and the tooltip the full one. Both are
                    // written only when the caption differs.
                    const wxString caption = Kestor::Product::MakeRelativePath(media->GetFullName());
                    if (m_fileCaption->GetLabel() != caption) {
                        m_fileCaption->SetLabel(caption);
                        m_fileCaption->SetToolTip(media->GetFullName());
                    }
                }
                // The old frame numbers mean nothing in the new file. With a start of -1
                // HasSelection answers false, so ShowSelectionMarker below clears the graph's
                // selection too.
                m_selectionStart = m_selectionEnd = -1;
            }
        } else {
            m_graph->Clear();
            m_graphMediaId = -1;
            if (m_fileCaption && m_fileCaption->GetLabel() != "No file opened")
                m_fileCaption->SetLabel("No file opened");
        }
    }
    // The markers depend on the sample's positions, its enabled flag, which sample has the focus,
    // and the zone's root key, which gives the colour. A new property that changes how a marker
    // looks must be added to this test.
    if (mediaMoved || descriptor.IsFocusParamChanged(FP::kStrokeID) || strokes.IsStrokeParamChanged(SP::kStart) ||
        strokes.IsStrokeParamChanged(SP::kStop) || strokes.IsStrokeParamChanged(SP::kIsEnabled) ||
        strokes.IsStrokeParamChanged(SP::kBegin) || strokes.IsStrokeParamChanged(SP::kEnd) ||
        strokes.WasAdded(Project::kStroke) || strokes.WasRemoved(Project::kStroke) ||
        descriptor.IsZoneParamChanged(Project::ZoneParam::kRootKey))
        RebuildStrokeMarkers(project);
    // This is the one place that passes the page's selection to the graph. The setters only store
    // the frames and call RefreshGraph, so it runs on each sync that has a graph, whether or not
    // the markers were rebuilt.
    ShowSelectionMarker();
    m_graph->EndUpdate();
}

void CTabImport::RebuildStrokeMarkers(Project::CProject& project)
{
    if (!m_graph)
        return;
    // The markers are dropped before the early return below, so a page without audio or a focused
    // file is left with none.
    m_graph->RemoveAllMarkers();
    if (!m_audio || !project.HasFocusedMedia())
        return;
    const int mediaId = project.GetFocusedMediaId();
    const int focused = project.GetFocusedStrokeId();
    const Kbd::CKeyboardPanelBase* keyboard = m_topPanel ? m_topPanel->GetKeyboard() : nullptr;
    // The samples of one file can lie in different zones, so all zones are searched and strokes
    // cut from other files are skipped.
    for (const auto& zone : project.GetZones()) {
        const int root = zone->GetRootKey();
        for (const auto& stroke : zone->GetStrokes()) {
            if (stroke->GetParam(SP::kFileID).AsInt() != mediaId)
                continue;
            const int id = stroke->GetGlobalId();
            // A disabled sample turns grey unless it has the focus: disabled and focused on key
            // 60, it keeps that key's colour. A root key of -1 is grey in either case, which also
            // keeps -1 from being passed to the keyboard as a key.
            const bool muted = (!stroke->GetParam(SP::kIsEnabled).AsBool() && id != focused) || root == -1;
            Plot::SCurveMarkerStyle style;
            if (muted || !keyboard) {
                style.brush = wxBrush(kMutedFill);
                style.pen = wxPen(kMutedOutline);
            } else {
                style.brush = keyboard->GetKeyBrush(root);
                style.pen = keyboard->GetKeyPen(root);
            }
            style.labelA = style.labelB = style.pen.GetColour();
            style.labelBackground = style.brush.GetColour();
            Plot::SCurveMarkerLabels labels;
            labels.id = id;
            labels.emphasis = id == focused;
            labels.labelMode = id == focused ? 3 : 1;
            // The marker runs from kBegin to kStop, while StrokeAt tests from kBegin to kEnd. A
            // click behind the drawn marker can therefore still hit the sample when its stop lies
            // before its end.
            m_graph->SetCurveMarker(m_audio->ToFrame(stroke->GetParam(SP::kBegin).GetNumber()),
                                    m_audio->ToFrame(stroke->GetParam(SP::kStop).GetNumber()), style, labels,
                                    id == focused ? 1 : 0);
        }
    }
}

void CTabImport::ShowSelectionMarker()
{
    if (!m_graph)
        return;
    if (HasSelection())
        m_graph->SetSelection(m_selectionStart, m_selectionEnd);
    else
        m_graph->ClearSelection();
}

void CTabImport::UpdateControlStates(Project::CProject& project, const Project::CSyncDescriptor& descriptor)
{
    // The two assign buttons need a focused file and change only with that focus. The remap
    // button, the file buttons and the selection controls below are worked out again on each call.
    if (descriptor.IsFocusParamChanged(FP::kMediaID)) {
        const bool hasMedia = project.HasFocusedMedia() && project.GetFocusedMedia();
        if (m_multiAssign)
            m_multiAssign->Enable(hasMedia);
        if (m_singleAssign)
            m_singleAssign->Enable(hasMedia);
    }
    if (descriptor.IsFocusParamChanged(FP::kStrokeID)) {
        const bool focus = project.HasFocus();
        if (m_deassignAll) {
            // A button that disables itself under the keyboard's focus
            // (Deassign All took the last sample) leaves the keys to no
            // window: the view takes them.
            const bool hadKeys = wxWindow::FindFocus() == m_deassignAll;
            // Which window holds the keys had to be asked before this call, since disabling the
            // button can change the answer.
            m_deassignAll->Enable(focus);
            if (hadKeys && !focus)
                AppUpdateUI();
        }
        // The focus test comes first because GetFocusedStroke is used without a null check.
        // Without a focused sample the tick keeps its last value, and UpdateSelectionControls
        // disables the box.
        if (focus && m_strokeEnabled)
            m_strokeEnabled->SetValue(project.GetFocusedStroke()->GetParam(SP::kIsEnabled).AsBool());
    }
    if (m_remap)
        m_remap->Enable(project.GetZoneCount() > 0);
    UpdateFileButtons();
    UpdateSelectionControls();
}

void CTabImport::UpdateFileButtons()
{
    if (!m_fileList)
        return;
    const long first = m_fileList->GetFirstSelected();
    const bool any = first != -1;
    // With several files selected the box shows the state of the first one, the same file
    // OnEnableFile takes its decision from.
    if (any && m_enableFile)
        if (const Project::CMediaFile* media = m_fileList->GetMediaAt(first))
            m_enableFile->SetValue(media->GetParam(Project::AudioFileParam::kIsEnabled).GetNumber() != 0);
    if (m_removeFile)
        m_removeFile->Enable(any);
    if (m_enableFile)
        m_enableFile->Enable(any);
}

void CTabImport::UpdateSelectionControls()
{
    const bool s = HasSelection();
    // SampleRate is never zero or negative, so the divisions below hold even without a file.
    const double rate = SampleRate();
    // Frames are shown as seconds: 66150 at 44100 Hz reads 1.50s. ChangeValue sends no text event,
    // unlike SetValue.
    if (m_startText)
        m_startText->ChangeValue(s ? wxString::Format("%.2fs", m_selectionStart / rate) : wxString("n/a"));
    if (m_endText)
        m_endText->ChangeValue(s ? wxString::Format("%.2fs", m_selectionEnd / rate) : wxString("n/a"));
    Project::CProject* project = CurrentProject();
    const bool c = project && project->HasFocus();
    // A selection switches the page between two modes. Without one, the controls for the focused
    // sample work, given that there is one; with one, the controls that edit the selection and
    // assign it work instead.
    if (m_deassign)
        m_deassign->Enable(c && !s);
    if (m_strokeEnabled)
        m_strokeEnabled->Enable(c && !s);
    for (wxWindow* control : std::initializer_list<wxWindow*>{m_manualAssign, m_startText, m_endText, m_startSpin,
                                                                m_endSpin})
        if (control)
            control->Enable(s);
    // Zones of one stroke: the key of a new sample must have room.
    if (project && m_rootKey && Project::ModelLimits().GetMaxStrokesPerZone() == 1) {
        const int key = m_rootKey->GetValue();
        // Both directions are tried, the second only when the first finds nothing. If both give -1
        // no key is free, and the user's choice stays as it is.
        int free = project->FindFreeRootKey(key, 0, true);
        if (free == -1)
            free = project->FindFreeRootKey(key, 1, true);
        if (free != -1 && free != key) {
            m_rootKey->SetValueQuiet(free);
            m_rootKeyValue = free;
        }
    }
}

// --- Project opened and closed -------------------------------------------------------------

void CTabImport::OnProjectOpened(Project::CProject* project)
{
    CTabBase::OnProjectOpened(project);
    // Forgetting the id makes the next sync open the focused file even if its id equals one from
    // the project before.
    m_openedMediaId = -1;
}

void CTabImport::OnProjectClosed(Project::CProject* project)
{
    CTabBase::OnProjectClosed(project);
    // The selection and the audio belong to the closed project. Without m_audio, FrameCount gives
    // 0 and HasSelection false until another file is opened.
    m_selectionStart = m_selectionEnd = -1;
    if (m_fileList)
        m_fileList->Clear();
    m_audio.reset();
    m_openedMediaId = -1;
}

// --- Selection ---------------------------------------------------------------------------

int CTabImport::FrameCount() const
{
    return m_audio ? m_audio->GetEndFrame() : 0;
}

double CTabImport::SampleRate() const
{
    const double rate = m_audio ? m_audio->GetRate() : 0.0;
    // The fallback rate keeps conversions between frames and seconds working when no file is open
    // or its rate is not positive.
    return rate > 0 ? rate : 44100.0;
}

bool CTabImport::HasSelection() const
{
    // A selection must lie inside the file and hold at least one frame: 100 to 101 counts, 100 to
    // 100 does not. The setters do not check the file's length, so code that needs a usable range
    // has to ask here first.
    return m_audio && m_selectionStart >= 0 && m_selectionEnd <= FrameCount() &&
           m_selectionEnd - m_selectionStart >= 1;
}

bool CTabImport::IsInSelection(int position) const
{
    // Both ends count as inside, so a right click exactly on the border still gets the selection's
    // menu.
    return HasSelection() && m_selectionStart <= position && position <= m_selectionEnd;
}

bool CTabImport::HasPlayCursor() const
{
    return m_graph && m_graph->IsCursorVisible();
}

int CTabImport::GetPlayCursor() const
{
    return HasPlayCursor() ? m_selectionStart : 0;
}

VAudio::IRealTimeNotify* CTabImport::GetRealTimeNotify()
{
    return m_graph;
}

void CTabImport::SetSelectionStart(int position)
{
    // A start set beyond the end swaps the two: with 100 to 200 selected, a start of 300 gives 200
    // to 300. MoveSelectionStart stops short of the end instead.
    m_selectionStart = position;
    if (m_selectionEnd < m_selectionStart)
        std::swap(m_selectionStart, m_selectionEnd);
    if (Project::CProject* project = CurrentProject())
        project->RefreshGraph();
}

void CTabImport::SetSelectionEnd(int position)
{
    m_selectionEnd = position;
    if (m_selectionEnd < m_selectionStart)
        std::swap(m_selectionStart, m_selectionEnd);
    if (Project::CProject* project = CurrentProject())
        project->RefreshGraph();
}

void CTabImport::ClearSelection()
{
    m_selectionStart = m_selectionEnd = -1;
    if (Project::CProject* project = CurrentProject())
        project->RefreshGraph();
}

void CTabImport::MoveSelectionStart(int position)
{
    // A start beyond the end is put two frames before it, so with 1000 to 5000 selected a request
    // for 6000 gives 4998. The clamp comes afterwards because that step can go below 0 when the
    // end is 0 or 1.
    if (position > m_selectionEnd)
        position = m_selectionEnd - 2;
    position = std::clamp(position, 0, FrameCount());
    // This fails when nothing is selected, as the end is then -1 and the clamped position at least
    // 0. The selection stays empty and only the graph is refreshed.
    if (m_selectionEnd >= position)
        SetSelectionStart(position);
    else if (Project::CProject* project = CurrentProject())
        project->RefreshGraph();
}

void CTabImport::MoveSelectionEnd(int position)
{
    // The mirror of MoveSelectionStart: with 1000 to 5000 selected, an end of 400 becomes 1002.
    // The clamp then keeps the end within the file.
    if (position < m_selectionStart)
        position = m_selectionStart + 2;
    position = std::clamp(position, 0, FrameCount());
    if (position >= m_selectionStart)
        SetSelectionEnd(position);
    else if (Project::CProject* project = CurrentProject())
        project->RefreshGraph();
}

// Returns the id of the first matching sample in zone order, both borders included, or -1. Samples
// may overlap, as the two parts of a split do, and then the earlier zone wins. Without a focused
// sample the answer is also -1.
int CTabImport::StrokeAt(int position) const
{
    Project::CProject* project = CurrentProject();
    if (!project || !project->HasFocus())
        return -1;
    const int mediaId = project->GetFocusedMediaId();
    for (const auto& zone : project->GetZones())
        for (const auto& stroke : zone->GetStrokes())
            if (stroke->GetParam(SP::kFileID).AsInt() == mediaId &&
                stroke->GetParam(SP::kBegin).GetNumber() <= position &&
                position <= stroke->GetParam(SP::kEnd).GetNumber())
                return stroke->GetGlobalId();
    return -1;
}

// --- Edits ------------------------------------------------------------------------------

bool CTabImport::AssignRange(int begin, int end, int key)
{
    Project::CProject* project = CurrentProject();
    if (!project)
        return false;
    // Each test up to the key check runs before anything is created, so a refusal there leaves the
    // project as it was.
    const int frames = FrameCount();
    const int mediaId = project->GetFocusedMediaId();
    if (!m_audio || !project->HasFocusedMedia() || !project->GetMedia(mediaId)) {
        Refuse("Sample assign failed: No audio file is opened.");
        return false;
    }
    // A range that reaches outside the file is cut to it; what is left must
    // hold at least one frame.
    end = std::min(end, frames);
    begin = std::max(begin, 0);
    // In a file of 1000 frames, -50 to 1200 has become 0 to 1000 and passes, while 1000 to 1500
    // has become 1000 to 1000 and is refused.
    if (end - begin < 1) {
        Refuse("Sample assign failed: The range lies outside the audio file or holds no audio.");
        return false;
    }
    const Kestor::Product::CLimits& limits = Project::ModelLimits();
    if (key < limits.GetLowestKey() || key > limits.GetHighestKey()) {
        // Note names are used for keys 0 to 127 only; a key outside that range is shown as a plain
        // number.
        Refuse(wxString::Format("Sample assign failed: Key %s lies outside the instrument's keys (%s to %s).",
                                key >= 0 && key <= 127 ? Kestor::Product::NoteName(key) : wxString::Format("%d", key),
                                Kestor::Product::NoteName(limits.GetLowestKey()),
                                Kestor::Product::NoteName(limits.GetHighestKey())));
        return false;
    }
    wxBusyCursor busy;
    Status("Creating sample..");
    const int range[2] = {begin, end};
    // The peak is measured over the range as already cut to the file, so it belongs to exactly the
    // audio the sample will hold.
    const float peak = m_audio->GetPeakOfRange(range);
    const bool stack = ImportSettings().stackLayers;
    int id = -1;
    {
        // Creating the sample and focusing it share one scope, and the block closes that scope
        // before the outcome is reported.
        Project::CSyncScope scope(project);
        id = project->CreateStroke(mediaId, peak, key, 0, begin, end, begin, end, true, -1, -1, stack, 0, true);
        if (id != -1)
            project->FocusStroke(id, false);
    }
    if (id == -1) {
        // A zone without room gets a message of its own that names the key; other failures get the
        // general text.
        Refuse(project->GetAddStatus() == Project::kAddNotPlaced
                   ? wxString::Format("Sample assign failed: The zone of %s has no room for another sample.",
                                      Kestor::Product::NoteName(key))
                   : wxString("Sample assign failed."));
        return false;
    }
    Status("Sample assigned.");
    return true;
}

// Samples go by the project manager's one road: a missing audio file goes
// with its last sample, in the same undo step.
bool CTabImport::DeassignStroke(int strokeId)
{
    Project::CProject* project = CurrentProject();
    CProjectManager* manager = CProjectManager::Get();
    // The result says that the sample was found and handed to the manager. The check must come
    // before the call, since the sample can no longer be looked up once it is removed.
    const bool removed = manager && project && project->GetStroke(strokeId);
    if (removed)
        manager->RemoveSamples({strokeId}, 2);
    Status(removed ? "Sample deassigned." : "Sample deassign failed.");
    return removed;
}

void CTabImport::DeassignAll()
{
    Project::CProject* project = CurrentProject();
    CProjectManager* manager = CProjectManager::Get();
    if (!manager || !project || !project->HasFocusedMedia())
        return;
    // The ids are gathered first and removed in one call, so the project's zones are not walked
    // while samples disappear from them.
    std::vector<int> strokes;
    project->GetStrokesOfMedia(project->GetFocusedMediaId(), strokes);
    manager->RemoveSamples(strokes, 2);
}

void CTabImport::SetStrokeEnabled(int strokeId, bool enabled)
{
    Project::CProject* project = CurrentProject();
    if (!project || !project->GetStroke(strokeId))
        return;
    Project::CSyncScope scope(project);
    project->SetStrokeEnabled(strokeId, enabled);
}

void CTabImport::SplitAtCursor()
{
    Project::CProject* project = CurrentProject();
    if (!project)
        return;
    // The split point is the start of the selection, not the place of the right click that opened
    // the menu. The checks down to the highest key all come before the first change, so a split
    // they turn down leaves the sample whole.
    const int a = m_selectionStart;
    const int s = StrokeAt(a);
    if (s == -1) {
        Status("Split at cursor failed: No sample selected.");
        return;
    }
    const Project::CZone* zone = project->GetZoneOfStroke(s);
    const Project::CZone* focusedZone = project->HasFocus() ? project->GetFocusedZone() : nullptr;
    // Zones are compared by root key: the sample at the cursor must lie on the same key as the
    // focused zone.
    if (!zone || !focusedZone || zone->GetRootKey() != focusedZone->GetRootKey()) {
        Status("Split at cursor failed: Zone focus mismatch.");
        return;
    }
    Project::CStroke* stroke = project->GetStroke(s);
    if (!stroke) {
        Status("Split at cursor failed: Cannot find the focused sample.");
        return;
    }
    const int begin = ImportStrokePosition(*stroke, SP::kBegin);
    const int end = ImportStrokePosition(*stroke, SP::kEnd);
    // At least one frame must lie on each side of the cursor. A sample from 1000 to 2000 can be
    // split from 1001 to 1999.
    if (begin > a - 1 || end < a + 1) {
        Status("Split at cursor failed: Cursor is not inside the selected sample.");
        return;
    }
    Project::CMediaFile* media = project->HasFocusedMedia() ? project->GetFocusedMedia() : nullptr;
    if (!media) {
        Status("Split at cursor failed: Unable to get focused file.");
        return;
    }
    // At 44100 Hz the overlap is 4410 frames. With the cursor at 100000, well inside a long
    // sample, the second part begins at 95590 and the first ends at 104409. A cursor near the
    // start of the file can give a negative begin, which AssignRange raises to 0.
    const double overlap = media->GetSampleRate() * kSplitOverlapSeconds;
    const int secondBegin = std::min(static_cast<int>(a - overlap), end);
    const int secondEnd = end;
    const int firstEnd = std::max(0, static_cast<int>(a - 1 + overlap));
    const int k = focusedZone->GetRootKey();
    // The second part goes one key higher, so this must be known before the first part is
    // shortened.
    if (k + 1 > Project::ModelLimits().GetHighestKey()) {
        Refuse("Split at cursor failed: The sample lies on the highest key; the second part has no key above it.");
        return;
    }

    // Shortening the first part, moving the zones and adding the second part all happen within
    // this scope; AssignRange opens its own inside it.
    Project::CSyncScope scope(project);
    // The first part ends after the cursor; its stop, start and loop stay
    // inside it, so its positions keep their order.
    auto set = [&](int id, double value) { project->SetStrokeParam(stroke, id, Project::ParamValue::Double(value)); };
    set(SP::kEnd, firstEnd);
    // A stop already before the new end is kept: with an end of 104409, a stop of 120000 becomes
    // 104409 and one of 90000 stays. The positions below are measured against this stop, not
    // against the end.
    const double stop = std::min(stroke->GetParam(SP::kStop).GetNumber(), static_cast<double>(firstEnd));
    set(SP::kStop, stop);
    if (stroke->GetParam(SP::kStart).GetNumber() > stop)
        set(SP::kStart, stop);
    if (stroke->GetParam(SP::kStartSecondary).GetNumber() > stop)
        set(SP::kStartSecondary, stop);
    if (stroke->GetParam(SP::kLoopStart).GetNumber() > stop)
        set(SP::kLoopStart, stop);
    // The loop start is read again because the step above may have moved it. With a stop of 104409
    // and a loop start of 104000 there is room for 409 frames, so a length of 5000 becomes 409. A
    // length set here is never below 1, even when the room is 0.
    const double loopRoom = stop - stroke->GetParam(SP::kLoopStart).GetNumber();
    if (stroke->GetParam(SP::kLoopLengthLong).GetNumber() > loopRoom)
        set(SP::kLoopLengthLong, std::max(1.0, loopRoom));
    // This runs before the second part exists, so the new sample is not moved along with the
    // zones.
    if (project->GetZoneByRootKey(k))
        project->TransposeZones(1, k + 1);
    // There is no else branch because AssignRange has already reported why it failed. When it
    // succeeds, the new sample has the focus and this text replaces its message.
    if (AssignRange(secondBegin, secondEnd, k + 1))
        Status("Split at cursor completed.");
}

void CTabImport::Remap()
{
    Project::CProject* project = CurrentProject();
    if (!project)
        return;
    const int interval = m_interval ? m_interval->GetValue() : 1;
    // With a step of 0 the keys would not advance from one sample to the next, so nothing is
    // changed.
    if (interval == 0) {
        Status("Nothing to do since remap interval is 0.");
        return;
    }
    if (!project->HasFocusedMedia())
        return;
    const int start = m_startKey ? m_startKey->GetValue() : 36;
    CMapStrokesToKeys map(project, project->GetFocusedMediaId(), start, interval);
    // A result of 1 means success; for any other, the map object's own message gives the reason.
    if (map.GetResult() == 1)
        Status("Remapping completed.");
    else
        Refuse(map.GetMessage());
}

bool CTabImport::RemoveMediaFiles(const std::vector<int>& mediaIds)
{
    Project::CProject* project = CurrentProject();
    if (!project || mediaIds.empty())
        return false;
    // Removing a file removes the samples cut from it: ask first.
    int used = 0;
    // The samples of all the chosen files are added up, so the user is asked once for the whole
    // set. Files without samples go without a question.
    for (int id : mediaIds) {
        std::vector<int> strokes;
        project->GetStrokesOfMedia(id, strokes);
        used += static_cast<int>(strokes.size());
    }
    if (used > 0) {
        IProjectUI* ui = GetImportUI();
        const wxString text = wxString::Format(
            "%s used by %d sample%s. Removing %s also removes %s.\n\nRemove anyway?",
            mediaIds.size() == 1 ? wxString("The audio file is") : wxString("The audio files are"), used,
            used == 1 ? "" : "s", mediaIds.size() == 1 ? "it" : "them", used == 1 ? "that sample" : "those samples");
        // Without a user interface to ask, the answer counts as no and nothing is removed.
        if (!ui || ui->Ask("Remove audio file", text, false) != EAnswer::kYes) {
            Status("Remove cancelled.");
            return false;
        }
    }
    {
        // All files are removed within one scope, which closes before the status text is set.
        Project::CSyncScope scope(project);
        for (int id : mediaIds)
            project->RemoveMediaFile(id);
    }
    Status("Audio file removed from project.");
    return true;
}

void CTabImport::SetMediaFilesEnabled(bool enabled)
{
    Project::CProject* project = CurrentProject();
    if (!project || !m_fileList)
        return;
    // The ids are copied out before the project changes, so a list refilled by a sync cannot
    // disturb the loop.
    std::vector<int> ids;
    if (m_fileList->GetSelectedMediaIds(ids) == 0)
        return;
    Project::CSyncScope scope(project);
    for (int id : ids)
        if (project->GetMedia(id))
            project->SetMediaEnabled(id, enabled);
}

// --- Context menu ----------------------------------------------------------------------

std::unique_ptr<wxMenu> CTabImport::BuildGraphMenu(int position)
{
    // The position, and further down the sample under it, are kept for OnMenu, whose event carries
    // only the command's id. The selection menu returns before the sample is looked up, which is
    // fine as long as none of its commands reads m_contextStroke.
    m_contextPosition = position;
    auto menu = std::make_unique<wxMenu>();
    if (IsInSelection(position)) {
        menu->Append(kMenuAssign, "Assign Sample");
        menu->AppendSeparator();
        menu->Append(kMenuZoomSelection, "Zoom Selection");
        menu->Append(kMenuZoomOut, "Zoom Out");
        menu->Append(kMenuZoomOutFull, "Zoom Out Full");
        return menu;
    }
    m_contextStroke = StrokeAt(position);
    if (m_contextStroke == -1) {
        menu->Append(kMenuZoomIn, "Zoom In");
        menu->Append(kMenuZoomOut, "Zoom Out");
        menu->Append(kMenuZoomOutFull, "Zoom Out Full");
        return menu;
    }
    Project::CProject* project = CurrentProject();
    // Only one of the two entries is added, depending on the sample's present state. Without a
    // project it is the enabling one.
    if (project && project->IsStrokePlayable(m_contextStroke))
        menu->Append(kMenuDisable, "Disable Sample");
    else
        menu->Append(kMenuEnable, "Enable Sample");
    menu->AppendSeparator();
    menu->Append(kMenuDeassign, "Deassign Sample");
    menu->Append(kMenuSplit, "Split Sample At Cursor");
    // Splitting needs a visible cursor, and the sample at the selection start must be the focused
    // one, which need not be the sample that was clicked.
    menu->Enable(kMenuSplit, project && m_graph && m_graph->IsCursorVisible() &&
                                 StrokeAt(m_selectionStart) == project->GetFocusedStrokeId());
    menu->AppendSeparator();
    menu->Append(kMenuZoomSample, "Zoom Sample");
    menu->Append(kMenuZoomIn, "Zoom In");
    menu->Append(kMenuZoomOut, "Zoom Out");
    menu->Append(kMenuZoomOutFull, "Zoom Out Full");
    return menu;
}

// --- Handlers ----------------------------------------------------------------------------

void CTabImport::OnAddFile(wxCommandEvent&)
{
    if (!m_running)
        ImportFiles(false);
}

void CTabImport::OnRemoveFile(wxCommandEvent&)
{
    std::vector<int> ids;
    if (!m_running && m_fileList && m_fileList->GetSelectedMediaIds(ids) > 0)
        RemoveMediaFiles(ids);
}

void CTabImport::OnEnableFile(wxCommandEvent&)
{
    if (m_running || !m_fileList)
        return;
    // The new state is the opposite of the first selected file's and is applied to the whole
    // selection, so a mixed selection ends up alike: first on and second off gives both off. The
    // box's own value is not read.
    const Project::CMediaFile* first = m_fileList->GetMediaAt(m_fileList->GetFirstSelected());
    if (first)
        SetMediaFilesEnabled(first->GetParam(Project::AudioFileParam::kIsEnabled).GetNumber() == 0);
}

void CTabImport::OnStrokeEnabled(wxCommandEvent&)
{
    Project::CProject* project = CurrentProject();
    if (!m_running && project && project->HasFocus() && m_strokeEnabled)
        SetStrokeEnabled(project->GetFocusedStrokeId(), m_strokeEnabled->GetValue());
}

void CTabImport::OnManualDeassign(wxCommandEvent&)
{
    Project::CProject* project = CurrentProject();
    if (!m_running && project && project->HasFocus())
        DeassignStroke(project->GetFocusedStrokeId());
}

void CTabImport::OnManualAssign(wxCommandEvent&)
{
    if (m_running)
        return;
    // The range must be copied first, because ClearSelection sets both ends to -1. The selection
    // is gone afterwards even when AssignRange refuses the range.
    const int begin = m_selectionStart;
    const int end = m_selectionEnd;
    ClearSelection();
    AssignRange(begin, end, m_rootKey ? m_rootKey->GetValue() : 36);
}

void CTabImport::OnMultiAssign(wxCommandEvent&)
{
    if (!m_running)
        MultiAssign();
}

void CTabImport::OnRemap(wxCommandEvent&)
{
    if (!m_running)
        Remap();
}

void CTabImport::OnDeassignAll(wxCommandEvent&)
{
    if (!m_running)
        DeassignAll();
}

void CTabImport::OnByName(wxCommandEvent&)
{
    // Both buttons are set by hand, so exactly one is on however the layout groups them. SetValue
    // on a radio button sends no event, so the two handlers do not set each other off.
    if (m_byName)
        m_byName->SetValue(true);
    if (m_byNumber)
        m_byNumber->SetValue(false);
}

void CTabImport::OnByNumber(wxCommandEvent&)
{
    if (m_byNumber)
        m_byNumber->SetValue(true);
    if (m_byName)
        m_byName->SetValue(false);
}

void CTabImport::OnSingleAssign(wxCommandEvent&)
{
    if (!m_running)
        SingleAssign();
}

// The event table sends menu ids from kMenuAssign to kMenuPlayNoLoop here, so a new command's id
// must lie between these two.
void CTabImport::OnMenu(wxCommandEvent& event)
{
    if (m_running)
        return;
    const bool audio = m_audio != nullptr;
    switch (event.GetId()) {
    case kMenuPlayNoLoop:
    case kMenuPlay: {
        // Plain play drops the selection first; the other play command leaves it in place.
        if (event.GetId() == kMenuPlay)
            ClearSelection();
        const char* button = event.GetId() == kMenuPlay ? "ID_BUTTON_PLAY_AUDIO" : "ID_BUTTON_PLAY_AUDIO_NO_LOOP";
        // Playing is requested by sending the event of the matching play button. As a command
        // event it travels on to the parent windows when this page does not handle it.
        wxCommandEvent play(wxEVT_BUTTON, XRCID(button));
        play.SetEventObject(this);
        GetEventHandler()->ProcessEvent(play);
        break;
    }
    case kMenuZoomSelection:
        if (audio && HasSelection() && m_graph)
            m_graph->SetVisibleRange(m_selectionStart, m_selectionEnd);
        break;
    case kMenuZoomSample:
        if (Project::CProject* project = CurrentProject(); audio && m_graph && project)
            if (const Project::CStroke* stroke = project->GetStroke(m_contextStroke))
                m_graph->SetVisibleRange(ImportStrokePosition(*stroke, SP::kBegin), ImportStrokePosition(*stroke, SP::kEnd));
        break;
    case kMenuZoomIn:
        // ZoomByAt is the call for zooming in and ZoomToAt the one for zooming out. Both take the
        // same factor, 3 from the menu and 1.1 from the wheel, and the frame to zoom at.
        if (audio && m_graph)
            m_graph->ZoomByAt(3.0, m_contextPosition);
        break;
    case kMenuZoomOut:
        if (audio && m_graph)
            m_graph->ZoomToAt(3.0, m_contextPosition);
        break;
    case kMenuZoomOutFull:
        if (audio && m_graph)
            m_graph->SetVisibleRange(0, FrameCount());
        break;
    case kMenuAssign:
        // The menu entry shares the button's handler, so it too uses the key control's value and
        // clears the selection.
        OnManualAssign(event);
        break;
    case kMenuDeassign:
        DeassignStroke(m_contextStroke);
        break;
    case kMenuDisable:
        SetStrokeEnabled(m_contextStroke, false);
        break;
    case kMenuSplit:
        SplitAtCursor();
        break;
    case kMenuEnable:
        SetStrokeEnabled(m_contextStroke, true);
        break;
    default:
        break;
    }
    if (Project::CProject* project = CurrentProject())
        project->RefreshGraph();
}

void CTabImport::OnFileSelected(wxCommandEvent&)
{
    std::vector<int> ids;
    // Only a single selected file moves the project's focus; while several are selected, the
    // focused file stays as it is. The buttons are updated in either case.
    if (m_fileList && m_fileList->GetSelectedMediaIds(ids) == 1)
        if (Project::CProject* project = CurrentProject(); project && project->GetMedia(ids[0]))
            project->FocusMedia(ids[0]);
    UpdateFileButtons();
}

void CTabImport::OnFileDeselected(wxCommandEvent&)
{
    UpdateFileButtons();
}

void CTabImport::OnFileRemove(wxCommandEvent&)
{
    std::vector<int> ids;
    if (!m_running && m_fileList && m_fileList->GetSelectedMediaIds(ids) > 0)
        RemoveMediaFiles(ids);
}

void CTabImport::OnFileEnable(wxCommandEvent&)
{
    if (!m_running)
        SetMediaFilesEnabled(true);
}

void CTabImport::OnFileDisable(wxCommandEvent&)
{
    if (!m_running)
        SetMediaFilesEnabled(false);
}

void CTabImport::OnGraphMouse(CGraphMouseEvent& event)
{
    if (m_running)
        return;
    const int position = event.GetSample();
    switch (event.GetAction()) {
    case CGraphMouseEvent::RIGHT_DOWN:
        // The menu belongs to this handler and is destroyed when the block ends, so the commands
        // rely on the members set by BuildGraphMenu and not on the menu.
        if (std::unique_ptr<wxMenu> menu = BuildGraphMenu(position))
            Kestor::Widget::ShowPopupMenu(*this, *menu);
        break;
    case CGraphMouseEvent::LEFT_DOWN: {
        Project::CProject* project = CurrentProject();
        const int stroke = StrokeAt(position);
        // A click on a sample gives it the focus, and a click beside the samples leaves the focus
        // alone. The cursor is placed in both cases.
        if (project && stroke != -1 && project->GetZoneOfStroke(stroke))
            project->FocusStroke(stroke, true);
        if (m_graph)
            m_graph->SetCursor(position);
        break;
    }
    case CGraphMouseEvent::WHEEL_FORWARD:
        if (m_graph)
            m_graph->ZoomByAt(1.1, position);
        break;
    case CGraphMouseEvent::WHEEL_BACKWARD:
        if (m_graph)
            m_graph->ZoomToAt(1.1, position);
        break;
    default:
        break;
    }
}

void CTabImport::OnGraphMarker(CGraphMarkerEvent& event)
{
    if (event.GetKind() != Plot::MARKER_SELECTION)
        return;
    const int a = event.GetStart();
    const int b = event.GetEnd();
    // A marker without width means that nothing is selected. Otherwise the ends may arrive in
    // either order and are sorted, since HasSelection needs the start before the end.
    if (a == b) {
        ClearSelection();
        return;
    }
    m_selectionStart = std::min(a, b);
    m_selectionEnd = std::max(a, b);
    if (Project::CProject* project = CurrentProject())
        project->RefreshGraph();
}

void CTabImport::OnStartKeyChanged(wxCommandEvent&)
{
    Project::CProject* project = CurrentProject();
    // Turning the control only moves the key focus, and only when a sample is focused. Remap reads
    // the value itself when it runs.
    if (project && project->HasFocus() && m_startKey) {
        Project::CSyncScope scope(project);
        project->FocusKey(m_startKey->GetValue(), false);
    }
}

void CTabImport::OnRootKeyChanged(wxCommandEvent& event)
{
    if (!m_rootKey)
        return;
    const int value = m_rootKey->GetValue();
    const bool down = event.GetInt() == 1;
    m_rootKeyValue = value;
    Project::CProject* project = CurrentProject();
    // Keys need to be free only where a zone holds a single stroke; otherwise the chosen key
    // stands as it is.
    if (!project || Project::ModelLimits().GetMaxStrokesPerZone() != 1)
        return;
    // The direction of the user's step is passed on, so the search continues that way past
    // occupied keys. With -1 no free key was found and the chosen value stays.
    const int free = project->FindFreeRootKey(value, down ? 1 : 0, true);
    if (free != -1 && free != value) {
        m_rootKey->SetValueQuiet(free);
        m_rootKeyValue = free;
    }
}

void CTabImport::OnStartTextEnter(wxCommandEvent&)
{
    double seconds = 0;
    // At 44100 Hz an entry of 1.5 seconds becomes frame 66150. Text that cannot be read moves
    // nothing, and the update below writes the true position back over it, as it does after a
    // position was limited.
    if (m_startText && CWaveViewBase::ParseSeconds(m_startText->GetValue(), seconds))
        MoveSelectionStart(static_cast<int>(SampleRate() * seconds));
    UpdateSelectionControls();
}

void CTabImport::OnEndTextEnter(wxCommandEvent&)
{
    double seconds = 0;
    if (m_endText && CWaveViewBase::ParseSeconds(m_endText->GetValue(), seconds))
        MoveSelectionEnd(static_cast<int>(SampleRate() * seconds));
    UpdateSelectionControls();
}

void CTabImport::OnStartSpinUp(wxSpinEvent&)
{
    // One step is 2205 frames at 44100 Hz, so a start of 10000 moves to 12205. A step past the end
    // lands two frames before it.
    MoveSelectionStart(static_cast<int>(m_selectionStart + SampleRate() * kSpinStepSeconds));
}

void CTabImport::OnStartSpinDown(wxSpinEvent&)
{
    // A step below the file's start is stopped at 0: from frame 1000 the result would be -1205.
    MoveSelectionStart(static_cast<int>(m_selectionStart - SampleRate() * kSpinStepSeconds));
}

void CTabImport::OnEndSpinUp(wxSpinEvent&)
{
    // A step beyond the last frame is cut to the file's length by MoveSelectionEnd.
    MoveSelectionEnd(static_cast<int>(m_selectionEnd + SampleRate() * kSpinStepSeconds));
}

void CTabImport::OnEndSpinDown(wxSpinEvent&)
{
    // The end cannot cross the start: with 10000 to 12000 selected, the step to 9795 gives 10002.
    MoveSelectionEnd(static_cast<int>(m_selectionEnd - SampleRate() * kSpinStepSeconds));
}
