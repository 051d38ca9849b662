// The "Instrument" page.
#include "tab/tab_instrument.h"

#include <algorithm>
#include <cmath>

#include <wx/arrstr.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/filename.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "audio/audio_stroke.h"
#include "audio/stroke_handles.h"
#include "audio/stroke_operations.h"
#include "keyboard/map_view.h"
#include "keyboard/note_attr_graph.h"
#include "keyboard/top_panel.h"
#include "kestor/product/categories.h"
#include "kestor/product/instrument_name.h"
#include "kestor/product/limits.h"
#include "kestor/product/output_formats.h"
#include "project/media_file.h"
#include "project/model_limits.h"
#include "project/note.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/sync_scope.h"
#include "widgets/spin_ctrl.h"
#include "widgets/spin_ctrl_db.h"
#include "widgets/spin_ctrl_note.h"

// Ties the instrument page's controls to the current project in both directions. Create loads the
// layout and fills the controls once. After that the event handlers write edits into the project,
// while OnSync reads gains, detunes, the focused zone and stroke, the play mode and the category
// back into the controls. The name parts and the revision live in members instead: OnProjectOpened
// takes them from the project's file name, typing changes them, and UpdateNameMonitor builds the
// previews from them. Handlers for single samples need a focus in the project; those for the whole
// instrument need just a project.
wxIMPLEMENT_DYNAMIC_CLASS(CTabInstrument, CTabBase);

// clang-format off
wxBEGIN_EVENT_TABLE(CTabInstrument, CTabBase)
    EVT_SPINCTRLDB_CHANGED_ID(wxID_ANY, CTabInstrument::OnGainChanged)
    EVT_BUTTON(XRCID("ID_BUTTON_TRANSPOSE_UP"), CTabInstrument::OnTransposeUp)
    EVT_BUTTON(XRCID("ID_BUTTON_TRANSPOSE_DOWN"), CTabInstrument::OnTransposeDown)
    EVT_SPINCTRL_CHANGED_ID(XRCID("ID_SPINCTRLCENT_GLOBAL_DETUNE"), CTabInstrument::OnGlobalDetune)
    EVT_SPINCTRL_CHANGED_ID(XRCID("ID_SPINCTRLCENT_STROKE_DETUNE"), CTabInstrument::OnStrokeDetune)
    EVT_SPINCTRLNOTE_CHANGED_ID(XRCID("ID_CSPINCTRLNOTE_BASE_NOTE"), CTabInstrument::OnRootKey)
    EVT_SPINCTRLNOTE_CHANGED_ID(XRCID("ID_CSPINCTRLNOTE_NOTE_EXTEND"), CTabInstrument::OnUpperKey)
    EVT_CHECKBOX(XRCID("ID_CHECKBOX_FOCUSED_SAMPLE_ENABLE"), CTabInstrument::OnSampleEnabled)
    EVT_BUTTON(XRCID("ID_BUTTON_MAP_RESET_STROKE_DETUNE"), CTabInstrument::OnResetDetune)
    EVT_BUTTON(XRCID("ID_BUTTON_RESET_MACRO_NOTE_GAIN"), CTabInstrument::OnResetKeyboardGain)
    EVT_BUTTON(XRCID("ID_BUTTON_MAP_NORMALIZE_STROKE_GAIN"), CTabInstrument::OnNormalize)
    EVT_BUTTON(XRCID("ID_BUTTON_MAP_RESET_STROKE_GAIN"), CTabInstrument::OnResetGain)
    EVT_RADIOBUTTON(XRCID("ID_RADIOBUTTON_ZONEMODE_PITCHED"), CTabInstrument::OnPitched)
    EVT_RADIOBUTTON(XRCID("ID_RADIOBUTTON_ZONEMODE_UNPITCHED"), CTabInstrument::OnUnpitched)
    EVT_BUTTON(XRCID("ID_BUTTON_ZONE_MAP"), CTabInstrument::OnMap)
    EVT_COMBOBOX(XRCID("ID_COMBOBOX_CATEGORY"), CTabInstrument::OnCategory)
    EVT_COMBOBOX(XRCID("ID_COMBOBOX_SUB_CATEGORY"), CTabInstrument::OnNothing)
    EVT_LISTBOX(XRCID("ID_LISTBOX_CATEGORY"), CTabInstrument::OnCategory)
    EVT_BUTTON(XRCID("ID_BUTTON_RENAME_PROJECT"), CTabInstrument::OnNothing)
    EVT_TEXT(XRCID("ID_TEXTCTRL_VSMP_MAIN_NAME"), CTabInstrument::OnNameText)
    EVT_TEXT(XRCID("ID_TEXTCTRL_VSMP_SUB_NAME"), CTabInstrument::OnNameText)
    EVT_TEXT(XRCID("ID_TEXTCTRL_VSMP_AUX_NAME"), CTabInstrument::OnNameText)
    EVT_SPINCTRL_CHANGED_ID(XRCID("ID_SPINCTRL_VSMP_REVISION"), CTabInstrument::OnRevision)
wxEND_EVENT_TABLE();
// clang-format on

namespace {

namespace IP = Project::InstrumentParam;
namespace ZP = Project::ZoneParam;
namespace SP = Project::StrokeParam;
namespace NP = Project::NoteParam;

// The plain output format whose generation names the instrument: "v3 B (vsmp3)".
constexpr int kNameFormat = 3;

bool IsSet(const Project::ParamValue& value)
{
    return value.GetNumber() != 0;
}

// The sizer that holds the inner one as an item, searched from the root down.
wxSizer* ParentSizerOf(wxSizer* root, const wxSizer* inner)
{
    // Depth first: a direct child is compared before its own children are searched. Items that
    // hold a window or a spacer give a null sizer and are passed over.
    for (wxSizerItem* item : root->GetChildren())
        if (wxSizer* child = item->GetSizer()) {
            if (child == inner)
                return root;
            if (wxSizer* found = ParentSizerOf(child, inner))
                return found;
        }
    // Also the answer when inner is the root itself, since nothing below the root holds it.
    // HideContainingSizer relies on this null to end its climb.
    return nullptr;
}

wxColour Colour(uint32_t status)
{
    const Kestor::Product::SRgb rgb = Kestor::Product::NameStatusColour(status);
    return wxColour(rgb.red, rgb.green, rgb.blue);
}

} // namespace

CTabInstrument::CTabInstrument() : CTabBase(kPageInstrument, "Instrument") {}

CTabInstrument::~CTabInstrument()
{
    // Built again by its next user.
    Kestor::Product::COutputFormatList::Destroy();
}

// The order matters. The controls must exist before they are given labels and ranges, and
// m_controlsReady is set last so that text events raised during the setup do not reach the name
// members.
bool CTabInstrument::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    CTabBase::Create(parent, id, pos, size, style);
    CreateControls();
    // Taken after CreateControls has hidden its groups, so the page's minimum size leaves no room
    // for them.
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    // Labels count from 1 while the array counts from 0: entry 0 is shown as "C1". The layout ids
    // in CreateControls are numbered the same way.
    for (size_t i = 0; i < m_keyboardGain.size(); ++i)
        if (m_keyboardGain[i])
            m_keyboardGain[i]->SetLabel(wxString::Format("C%zu", i + 1));
    if (m_globalGain)
        m_globalGain->SetLabel(wxString());
    // An interval from 0 to 48 that starts at 1, the same value OnMap falls back to when the
    // layout has no such control.
    if (m_interval) {
        m_interval->SetMin(0);
        m_interval->SetMax(48);
        m_interval->SetUnit("semi", true);
        m_interval->SetValue(1);
    }
    // Marks the subcategory list as filled for no category, so that the first FillSubCategories
    // with a project's real category does not take its early return.
    m_categoryCache = kNoCategory;
    wxArrayString choices;
    // The combo box and the list box get the same choices in the same order. An index from either
    // one therefore means the same entry, which lets both share OnCategory and
    // UpdateCategoryControls.
    Kestor::Product::FillCategoryChoices(choices);
    if (m_categoryCombo)
        m_categoryCombo->Append(choices);
    if (m_categoryList)
        m_categoryList->Append(choices);
    if (m_noteGraph && m_topPanel)
        m_noteGraph->Setup(0, m_topPanel->GetKeyboard());
    m_controlsReady = true;
    return true;
}

// Looks up the controls by their layout names and keeps the pointers. A pointer may be null, so
// code that uses one tests it first; keep to that when adding a control.
void CTabInstrument::CreateControls()
{
    LoadLayoutPanel("ID_BASE_MAP_VIEW", "CTabInstrument::CreateControls");
    m_topPanel = FindControl<CTopPanel>("ID_MAP_TOPPANEL", "CTopPanel");
    m_currentFile = FindControl<wxStaticText>("wxID_STATIC_CURRENT_FILE", "CStaticText");
    m_mapView = FindControl<CPnlMapView>("ID_PANEL_MAP_GRID", "CPnlMapView");
    m_noteGraph = FindControl<CPnlNoteAttrGraph>("ID_PANEL_NOTE_GAIN_ATTR_GRAPH", "CPnlNoteAttrGraph");
    // Both the map view and the note graph are given the top panel's keyboard, so the top panel
    // has to be looked up before them. Without a top panel they get null.
    Kbd::CKeyboardPanelBase* keyboard = m_topPanel ? m_topPanel->GetKeyboard() : nullptr;
    if (m_mapView)
        m_mapView->SetKeyboard(keyboard);
    if (m_noteGraph)
        m_noteGraph->Setup(0, keyboard);
    m_resetGain = FindControl<wxButton>("ID_BUTTON_MAP_RESET_STROKE_GAIN", "wxButton");
    m_normalize = FindControl<wxButton>("ID_BUTTON_MAP_NORMALIZE_STROKE_GAIN", "wxButton");
    m_globalGain = FindControl<CSpinCtrldB>("ID_SPINCTRL_GLOBAL_GAIN", "CSpinCtrldB");
    m_sampleGain = FindControl<CSpinCtrldB>("ID_SPINCTRL_STROKE_GAIN", "CSpinCtrldB");
    m_resetKeyboardGain = FindControl<wxButton>("ID_BUTTON_RESET_MACRO_NOTE_GAIN", "wxButton");
    for (size_t i = 0; i < m_keyboardGain.size(); ++i)
        m_keyboardGain[i] =
            FindControl<CSpinCtrldB>(wxString::Format("ID_CSPINCTRLDB%zu", i + 1).c_str(), "CSpinCtrldB");
    m_resetDetune = FindControl<wxButton>("ID_BUTTON_MAP_RESET_STROKE_DETUNE", "wxButton");
    m_globalDetune = FindControl<CSpinCtrlCent>("ID_SPINCTRLCENT_GLOBAL_DETUNE", "CSpinCtrlCent");
    m_sampleDetune = FindControl<CSpinCtrlCent>("ID_SPINCTRLCENT_STROKE_DETUNE", "CSpinCtrlCent");
    m_rootKey = FindControl<CSpinCtrlNote>("ID_CSPINCTRLNOTE_BASE_NOTE", "CSpinCtrlNote");
    m_upperKey = FindControl<CSpinCtrlNote>("ID_CSPINCTRLNOTE_NOTE_EXTEND", "CSpinCtrlNote");
    m_sampleEnabled = FindControl<wxCheckBox>("ID_CHECKBOX_FOCUSED_SAMPLE_ENABLE", "wxCheckBox");
    m_transposeDown = FindControl<wxButton>("ID_BUTTON_TRANSPOSE_DOWN", "wxButton");
    m_transposeUp = FindControl<wxButton>("ID_BUTTON_TRANSPOSE_UP", "wxButton");
    m_interval = FindControl<CSpinCtrl>("ID_SPINCTRL_ZONE_MAPPING_INTERVAL", "CSpinCtrl");
    m_map = FindControl<wxButton>("ID_BUTTON_ZONE_MAP", "wxButton");
    m_pitched = FindControl<wxRadioButton>("ID_RADIOBUTTON_ZONEMODE_PITCHED", "wxRadioButton");
    m_unpitched = FindControl<wxRadioButton>("ID_RADIOBUTTON_ZONEMODE_UNPITCHED", "wxRadioButton");
    m_categoryCombo = FindControl<wxComboBox>("ID_COMBOBOX_CATEGORY", "wxComboBox");
    m_subCategoryCombo = FindControl<wxComboBox>("ID_COMBOBOX_SUB_CATEGORY", "wxComboBox");
    m_categoryList = FindControl<wxListBox>("ID_LISTBOX_CATEGORY", "wxListBox");
    m_lcdRow1 = FindControl<wxStaticText>("ID_TEXT_LCD_ROW1", "wxStaticText");
    m_lcdRow2 = FindControl<wxStaticText>("ID_TEXT_LCD_ROW2", "wxStaticText");
    m_oledRow = FindControl<wxStaticText>("ID_TEXT_OLED_ROW1", "wxStaticText");
    m_mainField = FindControl<wxTextCtrl>("ID_TEXTCTRL_VSMP_MAIN_NAME", "wxTextCtrl");
    m_subField = FindControl<wxTextCtrl>("ID_TEXTCTRL_VSMP_SUB_NAME", "wxTextCtrl");
    m_auxField = FindControl<wxTextCtrl>("ID_TEXTCTRL_VSMP_AUX_NAME", "wxTextCtrl");
    m_formatField = FindControl<wxTextCtrl>("ID_TEXTCTRL_VSMP_FORMAT", "wxTextCtrl");
    m_revisionSpin = FindControl<CSpinCtrl>("ID_SPINCTRL_VSMP_REVISION", "CSpinCtrl");
    m_projectName = FindControl<wxStaticText>("ID_TEXT_PROJECT_NAME", "wxStaticText");
    m_rename = FindControl<wxButton>("ID_BUTTON_RENAME_PROJECT", "wxButton");

    // This hides the whole group around the root key, not just the one control. m_rootKey stays
    // valid, and OnSync goes on filling it.
    HideContainingSizer("ID_CSPINCTRLNOTE_BASE_NOTE");
    if (wxWindow* panel = FindWindow(wxXmlResource::GetXRCID("ID_PANEL_CATEGORY_BOX")))
        panel->Hide();
    HideContainingSizer("ID_HIDDEN_BUTTON_NAME_MONITOR");
    // Sizers skip hidden items when they lay out, so this pass after the hiding closes the gaps
    // the groups leave.
    Layout();
}

// Hides a control together with the group it sits in. It finds the window that owns the sizer
// tree, climbs from the control's own sizer to the root, and hides the outermost boxed sizer met
// on the way, or the control's own sizer if there is no box. An unknown id or a control outside
// any sizer changes nothing.
void CTabInstrument::HideContainingSizer(const char* layoutId)
{
    wxWindow* control = FindWindow(wxXmlResource::GetXRCID(layoutId));
    if (!control || !control->GetContainingSizer())
        return;
    // The window whose sizer holds the control's (controls in a boxed group
    // are children of the group's box, which has no sizer of its own).
    wxWindow* owner = control->GetParent();
    while (owner && !owner->GetSizer())
        owner = owner->GetParent();
    if (!owner)
        return;
    // The control's group: the outermost boxed sizer around it.
    wxSizer* root = owner->GetSizer();
    wxSizer* group = nullptr;
    // A sizer is asked for its parent by searching down from the root again at each step. The
    // group is overwritten at each box found, so the last one, nearest the root, wins: for a box
    // inside a box the outer one is hidden.
    for (wxSizer* sizer = control->GetContainingSizer(); sizer; sizer = ParentSizerOf(root, sizer))
        if (dynamic_cast<wxStaticBoxSizer*>(sizer))
            group = sizer;
    if (!group)
        group = control->GetContainingSizer();
    group->ShowItems(false);
    if (auto* box = dynamic_cast<wxStaticBoxSizer*>(group))
        box->GetStaticBox()->Hide();
}

// --- Handlers -----------------------------------------------------------------------------

void CTabInstrument::OnGainChanged(wxCommandEvent& event)
{
    // One handler serves the dB controls of the page, because the event table binds it to any id;
    // the sender decides which parameter is written. A control that is none of the known ones
    // falls through without effect.
    Project::CProject* project = CurrentProject();
    auto* spin = dynamic_cast<CSpinCtrldB*>(event.GetEventObject());
    if (!project || !spin)
        return;
    // The control shows decibels, but the project stores gains as linear factors, where 1.0 means
    // 0 dB.
    const Project::ParamValue value = Project::ParamValue::Double(spin->GetLinearValue());
    if (spin == m_globalGain) {
        project->SetInstrumentParamScoped(IP::kGain, value);
        return;
    }
    // Control i writes parameter kMacroSpinCtrlVal0 + i, so those parameters must stay consecutive
    // and in the order of the controls. OnSync and ResetKeyboardGain count on the same layout.
    for (size_t i = 0; i < m_keyboardGain.size(); ++i)
        if (spin == m_keyboardGain[i]) {
            project->SetInstrumentParamScoped(IP::kMacroSpinCtrlVal0 + static_cast<int>(i), value);
            return;
        }
    // Unlike the gains above, this one goes to the selected strokes and needs a focus.
    if (spin == m_sampleGain && project->HasFocus()) {
        Project::CSyncScope scope(project);
        project->SetSelectedStrokesParam(SP::kGain, value, 0);
    }
}

void CTabInstrument::OnGlobalDetune(wxCommandEvent&)
{
    if (Project::CProject* project = CurrentProject(); project && m_globalDetune)
        project->SetInstrumentParamScoped(IP::kDetune, Project::ParamValue::Int32(m_globalDetune->GetValue()));
}

// Writes the value to the selected strokes, not just to the focused one whose detune the control
// shows.
void CTabInstrument::OnStrokeDetune(wxCommandEvent&)
{
    Project::CProject* project = CurrentProject();
    if (!project || !project->HasFocus() || !m_sampleDetune)
        return;
    Project::CSyncScope scope(project);
    project->SetSelectedStrokesParam(SP::kDetune, Project::ParamValue::Int32(m_sampleDetune->GetValue()), 0);
}

void CTabInstrument::OnRootKey(wxCommandEvent& event)
{
    Project::CProject* project = CurrentProject();
    if (!project || !project->HasFocus() || !m_rootKey)
        return;
    const int value = m_rootKey->GetValue();
    // Compared with the root key in the project, so an event that brings the value already stored
    // moves nothing.
    const int root = project->GetFocusedZone()->GetParam(ZP::kRootKey).AsInt();
    if (value == root)
        return;
    // The event's integer is 1 when the key went down.
    const int key = project->FindFreeRootKey(value, event.GetInt() != 0 ? 1 : 0, false);
    // The search answers -1 when it has no key to offer. It may also come back to the zone's
    // present root key, in which case there is nothing to move.
    if (key == -1 || key == root)
        return;
    project->MoveStrokeToKey(project->GetFocusedStrokeId(), key, false);
}

void CTabInstrument::OnUpperKey(wxCommandEvent&)
{
    Project::CProject* project = CurrentProject();
    if (project && project->HasFocus() && m_upperKey)
        SetFocusedZoneTopNote(project->GetFocusedZone(), m_upperKey->GetValue());
}

void CTabInstrument::SetFocusedZoneTopNote(Project::CZone* zone, int key)
{
    if (Project::CProject* project = CurrentProject(); project && zone)
        project->SetZoneParam(zone, ZP::kTopNote, Project::ParamValue::Int32(key));
}

void CTabInstrument::OnSampleEnabled(wxCommandEvent& event)
{
    Project::CProject* project = CurrentProject();
    if (project && project->HasFocus())
        project->SetStrokeEnabled(project->GetFocusedStrokeId(), event.IsChecked());
}

void CTabInstrument::OnPitched(wxCommandEvent&)
{
    WritePlayMode(0);
}

void CTabInstrument::OnUnpitched(wxCommandEvent&)
{
    WritePlayMode(1);
}

// Shows the mode first and then stores it in the selected zones. Generation 1 and those above 4
// skip the store, as does a project without a focus, so there the buttons change but the project
// does not. OnSync likewise shows mode 0 for generation 1.
void CTabInstrument::WritePlayMode(int mode)
{
    ShowPlayMode(mode);
    Project::CProject* project = CurrentProject();
    const int generation = FormatGeneration();
    if (!project || !project->HasFocus() || generation == 1 || generation > 4)
        return;
    Project::CSyncScope scope(project);
    project->SetSelectedZonesParam(ZP::kZoneMode, Project::ParamValue::Int32(mode));
}

// Setting a radio button from code raises no event in wxWidgets, so OnSync can call this without
// the mode being written back to the project.
void CTabInstrument::ShowPlayMode(int mode)
{
    // The two buttons are one group: selecting one clears the other (a
    // mode of neither leaves them as they are).
    if (mode == 0 && m_pitched)
        m_pitched->SetValue(true);
    else if (mode == 1 && m_unpitched)
        m_unpitched->SetValue(true);
}

void CTabInstrument::OnMap(wxCommandEvent&)
{
    Project::CProject* project = CurrentProject();
    if (!project)
        return;
    Project::CSyncScope scope(project);
    // The enabling by interval is complete before the fit starts, so the ranges are fitted to the
    // zones as it left them. The fit object is declared after the scope and is therefore destroyed
    // before it.
    CEnableZonesByInterval(project, m_interval ? m_interval->GetValue() : 1);
    CFitZoneRanges fit(project);
}

void CTabInstrument::OnCategory(wxCommandEvent& event)
{
    SelectCategory(event.GetSelection());
}

// Stores typed text in the member that belongs to the sending field. The names are kept even
// without a project; just the preview needs one. Events from before the end of Create are dropped.
void CTabInstrument::OnNameText(wxCommandEvent& event)
{
    if (!m_controlsReady)
        return;
    Project::CProject* project = CurrentProject();
    const wxString text = event.GetString();
    if (event.GetEventObject() == m_mainField)
        m_mainName = text;
    else if (event.GetEventObject() == m_subField)
        m_subName = text;
    else if (event.GetEventObject() == m_auxField)
        m_auxName = text;
    else
        return;
    m_namesChanged = true;
    if (project)
        UpdateNameMonitor(*project);
}

void CTabInstrument::OnRevision(wxCommandEvent&)
{
    if (!m_revisionSpin)
        return;
    m_namesChanged = true;
    // The revision is remembered even when no project is open. The preview then follows at the
    // next update.
    m_revision = m_revisionSpin->GetValue();
    if (Project::CProject* project = CurrentProject())
        UpdateNameMonitor(*project);
}

// --- Operations ---------------------------------------------------------------------------

void CTabInstrument::FocusZone(int zoneId)
{
    if (Project::CProject* project = CurrentProject())
        project->FocusZone(zoneId);
}

void CTabInstrument::OnNormalizeStrokeGain()
{
    NormalizeStrokeGain();
}

void CTabInstrument::OnResetStrokeGain()
{
    ResetStrokeGain();
}

// Levels the strokes in two passes. The first takes the mean source peak of all strokes, disabled
// ones included, and the loudest peak among enabled strokes in enabled zones. The second gives
// each stroke mean / peak and the instrument loudest / mean, so a stroke ends at the loudest peak
// unless a limit cuts in. With enabled peaks 0.5 and 0.25 the mean is 0.375, the stroke gains are
// 0.75 and 1.5, the global gain is about 1.333, and both strokes come out at 0.5.
void CTabInstrument::NormalizeStrokeGain()
{
    Project::CProject* project = CurrentProject();
    if (!project)
        return;
    const auto& limits = Project::ModelLimits();
    float sum = 0.0f;
    int count = 0;
    float loudest = 0.0f;
    for (auto z = project->ZonesBegin(); z != project->ZonesEnd(); ++z) {
        const bool zoneOn = IsSet((*z)->GetParam(ZP::kIsEnabled));
        for (auto s = (*z)->StrokesBeginConst(); s != (*z)->StrokesEndConst(); ++s) {
            const float peak = VAudio::GetCachedStrokeRef(*project, **s)->GetSourcePeak();
            sum += peak;
            ++count;
            // A stroke counts towards the loudest peak just when it and its zone are both enabled,
            // so a loud sample that is switched off does not raise the global gain.
            if (zoneOn && IsSet((*s)->GetParam(SP::kIsEnabled)))
                loudest = std::max(loudest, peak);
        }
    }
    // Without strokes the mean is not defined, and without a loud enabled
    // stroke the global gain would silence the instrument: nothing changes.
    const float mean = count > 0 ? static_cast<float>(double(sum) / double(count)) : 0.0f;
    // Written as negated comparisons so that a NaN peak sum is turned away too. Past this point
    // both divisions below have a divisor above zero.
    if (!(mean > 0.0f) || !(loudest > 0.0f))
        return;
    const double lowest = limits.GetMinGainLinear();
    const double highest = limits.GetMaxGainLinear();
    // Equal to loudest / mean. It undoes the move to the mean that the stroke gains make and
    // brings the result up to the loudest enabled peak.
    const double global = 1.0 / (double(mean) * (1.0 / double(loudest)));
    Project::CSyncScope scope(project);
    for (auto z = project->ZonesBegin(); z != project->ZonesEnd(); ++z)
        for (auto s = (*z)->StrokesBeginConst(); s != (*z)->StrokesEndConst(); ++s) {
            const float peak = VAudio::GetCachedStrokeRef(*project, **s)->GetSourcePeak();
            // A silent stroke takes the largest gain.
            const double g = peak > 0.0f ? double(mean / peak) : highest;
            // Very quiet strokes are cut to the highest gain the model allows and so stay below
            // the common level; very loud ones are held at the lowest gain.
            const double gain = g > highest ? highest : std::max(lowest, g);
            project->SetStrokeParamAs(s->get(), SP::kGain, Project::ParamValue::Double(gain), 0);
        }
    // The global gain within the same limits (the page's control shows no more).
    project->SetInstrumentParamScoped(IP::kGain, Project::ParamValue::Double(std::clamp(global, lowest, highest)));
}

// Sets the global gain and the gain of each stroke to 1.0, which is 0 dB. Disabled strokes and
// zones are included, so one that is enabled later does not bring back an old gain.
void CTabInstrument::ResetStrokeGain()
{
    Project::CProject* project = CurrentProject();
    if (!project)
        return;
    Project::CSyncScope scope(project);
    project->SetInstrumentParamScoped(IP::kGain, Project::ParamValue::Double(1.0));
    for (auto z = project->ZonesBegin(); z != project->ZonesEnd(); ++z)
        for (auto s = (*z)->StrokesBeginConst(); s != (*z)->StrokesEndConst(); ++s)
            project->SetStrokeParamAs(s->get(), SP::kGain, Project::ParamValue::Double(1.0), 0);
}

void CTabInstrument::ResetDetune()
{
    Project::CProject* project = CurrentProject();
    if (!project)
        return;
    Project::CSyncScope scope(project);
    // The instrument's detune is written as 0, while the strokes below go through
    // ResetStrokeParam, which is given no value by this method.
    project->SetInstrumentParamScoped(IP::kDetune, Project::ParamValue::Int32(0));
    Project::CSyncScope strokes(project);
    for (auto z = project->ZonesBegin(); z != project->ZonesEnd(); ++z)
        for (auto s = (*z)->StrokesBeginConst(); s != (*z)->StrokesEndConst(); ++s)
            project->ResetStrokeParam(s->get(), SP::kDetune);
}

// Resets two sets of gains: the instrument's macro points, written as 1.0 (0 dB), and then the
// gain of each note. The inner block ends the sync scope before the loop over the notes begins.
void CTabInstrument::ResetKeyboardGain()
{
    Project::CProject* project = CurrentProject();
    if (!project)
        return;
    {
        Project::CSyncScope scope(project);
        for (int i = 0; i < kMacroPoints; ++i)
            project->SetInstrumentParamScoped(IP::kMacroSpinCtrlVal0 + i, Project::ParamValue::Double(1.0));
    }
    for (auto note = project->NotesBegin(); note != project->NotesEnd(); ++note)
        project->ResetNoteParamAt(note, NP::kGain);
}

void CTabInstrument::TransposeAll(int semitones)
{
    if (Project::CProject* project = CurrentProject())
        project->TransposeZones(semitones, -1);
}

// Changes the focused note's detune by a relative amount. The stored number is cut to a whole one
// before the addition, so 12.7 nudged by 1 gives 13. The sum is passed on without a range check
// here.
void CTabInstrument::NudgeNoteDetune(int cents)
{
    Project::CProject* project = CurrentProject();
    if (!project || !project->HasFocus())
        return;
    const Project::CNote* note = project->GetFocusedNote();
    const int value = static_cast<int>(note->GetParam(NP::kDetune).GetNumber()) + cents;
    project->SetNoteParam(note->GetNo(), NP::kDetune, Project::ParamValue::Int32(value));
}

// Stores the category and subcategory that a list position stands for. Both are written under one
// sync scope, and the controls are then refreshed, which brings the combo box and the list box to
// the same entry whichever was clicked.
void CTabInstrument::SelectCategory(int index)
{
    Project::CProject* project = CurrentProject();
    if (!project)
        return;
    Project::CSyncScope scope(project);
    const Kestor::Product::SCategoryIndex position(index);
    // An index outside the list, such as -1 for no selection, writes nothing. The refresh below
    // still runs and shows the project's own category again, if the list has it.
    if (position.IsValid()) {
        const Kestor::Product::SCategoryPair entry = position.GetEntry();
        project->SetInstrumentParam(IP::kCategoryCategory,
                                    Project::ParamValue::Int32(static_cast<int32_t>(entry.category)));
        project->SetInstrumentParam(IP::kCategorySubCategory, Project::ParamValue::UInt8(entry.subcategory));
    }
    UpdateCategoryControls(*project);
    UpdateNameMonitor(*project);
}

// --- Showing the project -------------------------------------------------------------------

int CTabInstrument::FormatGeneration()
{
    // The generation comes from a fixed entry of the format list and not from the project, so it
    // is the same whichever project is open.
    return Kestor::Product::COutputFormatList::Get().GetSpec(kNameFormat).version;
}

// Gives the text put before the revision for a generation. An unknown generation returns the
// previous text, so OnSync sees no change and does not mark the names as changed.
wxString CTabInstrument::FormatSuffix(int generation, const wxString& previous)
{
    switch (generation) {
    case 1: return " v";
    case 2: return " 2.";
    case 3: return " 3.";
    case 4: return " 4.";
    default: return previous;
    }
}

// Shows the project's category pair in the controls. A pair that the list does not have leaves the
// present selection alone. Setting a selection from code raises no event, so this does not lead
// back into SelectCategory.
void CTabInstrument::UpdateCategoryControls(Project::CProject& project)
{
    const int position = Kestor::Product::FindCategoryIndex(project.GetCategory(), project.GetSubCategory());
    if (position != -1) {
        if (m_categoryCombo)
            m_categoryCombo->SetSelection(position);
        if (m_categoryList)
            m_categoryList->SetSelection(position);
    }
    // Must come before the selection below, as it may empty and refill the box, which drops the
    // selection. The count is checked because a stored subcategory can lie past the end of the new
    // list.
    FillSubCategories();
    if (m_subCategoryCombo && project.GetSubCategory() < static_cast<int>(m_subCategoryCombo->GetCount()))
        m_subCategoryCombo->SetSelection(project.GetSubCategory());
}

void CTabInstrument::FillSubCategories()
{
    Project::CProject* project = CurrentProject();
    // The cache keeps the list from being rebuilt at each sync: it is refilled just when the
    // project's category differs from the one it was filled for.
    if (!project || !m_subCategoryCombo || project->GetCategory() == m_categoryCache)
        return;
    m_categoryCache = project->GetCategory();
    m_subCategoryCombo->Clear();
    const auto category = static_cast<uint32_t>(m_categoryCache);
    for (uint32_t i = 0; i < Kestor::Product::SubcategoryCount(category); ++i)
        m_subCategoryCombo->Append(Kestor::Product::SubcategoryName(category, i));
}

void CTabInstrument::UpdateNameMonitor(Project::CProject& project)
{
    // Done before the test for the active page, so the button is right even while the page is in
    // the background. The previews are skipped there and stay as they were until a later call
    // finds the page active.
    if (m_rename)
        m_rename->Enable(m_namesChanged);
    if (!IsActive())
        return;
    Kestor::Product::SInstrumentNameParts parts;
    parts.main = m_mainName;
    parts.sub = m_subName;
    parts.aux = m_auxName;
    parts.version = m_revision;
    parts.category = project.GetCategory();
    parts.subcategory = static_cast<uint8_t>(project.GetSubCategory());
    Kestor::Product::SNameFit row1, row2, oled;
    Kestor::Product::FitInstrumentName(1, parts, row1, &row2);
    // The table holds pointers, so the fit for the third row may be filled in after the table is
    // made; it is read in the loop below.
    const std::pair<wxStaticText*, const Kestor::Product::SNameFit*> rows[] = {
        {m_lcdRow1, &row1}, {m_lcdRow2, &row2}, {m_oledRow, &oled}};
    Kestor::Product::FitInstrumentName(2, parts, oled);
    // Only what changed is set: a native caption measures its text again
    // and restyles itself for a new colour even when it stays the same.
    for (const auto& [text, fit] : rows) {
        if (!text)
            continue;
        const wxColour colour = Colour(fit->status);
        if (text->GetLabel() == fit->text && text->GetForegroundColour() == colour)
            continue;
        text->SetLabel(fit->text);
        text->SetForegroundColour(colour);
        text->Refresh();
    }
    if (m_projectName) {
        const wxString name =
            Kestor::Product::FormatInstrumentName(FormatGeneration(), m_mainName, m_subName, m_auxName, m_revision);
        // The label is set just when it differs, for the same reason as the rows above.
        if (m_projectName->GetLabel() != name)
            m_projectName->SetLabel(name);
    }
}

void CTabInstrument::OnSync(Project::CProject* project, const Project::CSyncDescriptor& descriptor)
{
    CTabBase::OnSync(project, descriptor);
    // Passed on before the test for a project, so the top panel also hears of a sync without one.
    // The rest of the page then keeps what it last showed.
    if (m_topPanel)
        m_topPanel->OnSync(project, descriptor);
    if (!project)
        return;
    const bool zones = project->GetZoneCount() > 0;
    for (wxWindow* button : {static_cast<wxWindow*>(m_transposeDown), static_cast<wxWindow*>(m_transposeUp),
                             static_cast<wxWindow*>(m_map)})
        if (button)
            button->Enable(zones);
    if (m_globalGain)
        m_globalGain->SetLinearValue(project->GetGain());
    if (m_globalDetune)
        m_globalDetune->SetValue(project->GetDetune());

    const bool focus = project->HasFocus();
    if (focus) {
        const Project::CZone* zone = project->GetFocusedZone();
        const Project::CStroke* stroke = project->GetFocusedStroke();
        // The stroke's own flag decides whether its key, gain and detune can be edited. The
        // checkbox is not disabled with them, so a sample that was switched off can be switched on
        // again.
        const bool enabled = IsSet(stroke->GetParam(SP::kIsEnabled));
        if (m_upperKey) {
            m_upperKey->SetValueQuiet(zone->GetParam(ZP::kTopNote).AsInt());
            m_upperKey->Enable(enabled);
        }
        if (m_rootKey) {
            m_rootKey->SetValueQuiet(zone->GetParam(ZP::kRootKey).AsInt());
            m_rootKey->Enable(enabled);
        }
        if (m_sampleGain) {
            m_sampleGain->Enable(enabled);
            m_sampleGain->SetLinearValue(stroke->GetParam(SP::kGain).GetNumber());
        }
        if (m_sampleDetune) {
            m_sampleDetune->Enable(enabled);
            m_sampleDetune->SetValue(stroke->GetParam(SP::kDetune).AsInt());
        }
        if (m_sampleEnabled)
            m_sampleEnabled->SetValue(enabled);
        if (m_currentFile) {
            // A stroke's file id may have no media file behind it. The label then reads the same
            // as when nothing has the focus.
            const Project::CMediaFile* media = project->GetMedia(stroke->GetParam(SP::kFileID).AsInt());
            m_currentFile->SetLabel(media ? Kestor::Product::MakeRelativePath(media->GetFullName())
                                          : wxString("No Audio File Opened"));
        }
    } else {
        for (wxWindow* control : {static_cast<wxWindow*>(m_rootKey), static_cast<wxWindow*>(m_upperKey)})
            if (control)
                control->Enable(false);
        // Without a focus the sample controls are disabled and set to 0, so no value of an earlier
        // stroke is left standing.
        if (m_sampleGain) {
            m_sampleGain->Enable(false);
            m_sampleGain->SetValue(0);
        }
        if (m_sampleDetune) {
            m_sampleDetune->Enable(false);
            m_sampleDetune->SetValue(0);
        }
        if (m_currentFile)
            m_currentFile->SetLabel("No Audio File Opened");
    }

    const int generation = FormatGeneration();
    const wxString suffix = FormatSuffix(generation, m_format);
    // A new generation changes the name the instrument gets, so it counts as a change of name. The
    // untrimmed text is kept for this comparison and trimmed just for the field: " 3." is shown as
    // "3.".
    if (suffix != m_format)
        m_namesChanged = true;
    m_format = suffix;
    if (m_formatField)
        m_formatField->ChangeValue(m_format.Strip(wxString::both));

    // Mode 0, pitched, is shown when nothing has the focus and for generation 1, whose mode
    // WritePlayMode does not store.
    int mode = 0;
    if (generation != 1 && focus)
        mode = project->GetFocusedZone()->GetParam(ZP::kZoneMode).AsInt();
    ShowPlayMode(mode);

    // Counts enabled strokes, because NormalizeStrokeGain does nothing without one. The reset
    // button follows the same rule, though ResetStrokeGain itself writes to disabled strokes as
    // well.
    const bool strokes = project->GetEnabledStrokeCount() != 0;
    for (wxWindow* button : {static_cast<wxWindow*>(m_normalize), static_cast<wxWindow*>(m_resetGain)})
        if (button)
            button->Enable(strokes);
    for (size_t i = 0; i < m_keyboardGain.size(); ++i)
        if (m_keyboardGain[i])
            m_keyboardGain[i]->SetLinearValue(
                project->GetInstrumentParam(IP::kMacroSpinCtrlVal0 + static_cast<int>(i)).GetNumber());

    if (m_rename)
        m_rename->Enable(false);
    UpdateNameMonitor(*project);
    // Runs at each sync, so a category changed elsewhere in the project reaches this page too.
    UpdateCategoryControls(*project);
    if (m_noteGraph)
        m_noteGraph->Refresh();
    if (m_mapView)
        m_mapView->UpdatePeakLevel();
}

// Takes the name parts from the project's file name, without folder and extension, and puts them
// in the fields. They replace whatever was typed for the project before.
void CTabInstrument::OnProjectOpened(Project::CProject* project)
{
    CTabBase::OnProjectOpened(project);
    if (m_mapView)
        m_mapView->PrepareRebuild();
    if (!project)
        return;
    const Kestor::Product::SInstrumentName name(wxFileName(project->GetPath()).GetName());
    m_mainName = name.GetMain();
    m_subName = name.GetSub();
    m_auxName = name.GetAux();
    // The minor version becomes the revision just for major versions above 2. For lower ones
    // m_revision keeps its earlier value, and the spin control below shows that.
    if (name.GetMajorVersion() > 2)
        m_revision = name.GetMinorVersion();
    const struct {
        wxTextCtrl* field;
        const wxString& text;
    } fields[] = {{m_mainField, m_mainName}, {m_subField, m_subName}, {m_auxField, m_auxName}};
    // ChangeValue raises no text event, so OnNameText does not run for these updates; the members
    // were set directly above. A field that already has the right text is left untouched.
    for (const auto& f : fields)
        if (f.field && f.field->GetValue() != f.text)
            f.field->ChangeValue(f.text);
    if (m_formatField && m_formatField->GetValue() != m_format.Strip(wxString::both))
        m_formatField->ChangeValue(m_format.Strip(wxString::both));
    if (m_revisionSpin)
        m_revisionSpin->SetValue(m_revision);
    // Set before the update, which reads it to enable the rename button.
    m_namesChanged = true;
    UpdateNameMonitor(*project);
}

void CTabInstrument::OnProjectClosed(Project::CProject* project)
{
    CTabBase::OnProjectClosed(project);
    if (m_mapView)
        m_mapView->DestroyContents();
}
