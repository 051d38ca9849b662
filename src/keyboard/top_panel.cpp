/*
 * Builds the strip from an XRC resource and then serves two flows: fitting the keyboard to the
 * panel, and passing settings between the project and the controls. Create runs CreateControls,
 * which fills the control pointers the other methods work on. A size event leads to FitKeyboard,
 * which takes the width from KeyboardWidthFor and applies the key metrics that suit it. OnSync
 * copies changed settings into the controls, and the event handlers write the user's changes to
 * the current project. ShowSection's flags in m_shown steer both flows: a hidden section takes no
 * width and gets no sync.
 */
#include "keyboard/top_panel.h"

#include <algorithm>

#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include "keyboard/current_project.h"
#include "keyboard/pnl_keyboard.h"
#include "kestor/product/note_names.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/sync_descriptor.h"
#include "widgets/gui_style.h"
#include "widgets/progress.h"

namespace {

// Searches depth first through nested sizers and returns the first static box sizer whose box has
// the id. Items that hold a window or a spacer have no sizer, so the null test ends the recursion
// there.
wxStaticBoxSizer* FindBoxIn(wxSizer* sizer, int id)
{
    if (!sizer)
        return nullptr;
    if (auto* box = dynamic_cast<wxStaticBoxSizer*>(sizer); box && box->GetStaticBox()->GetId() == id)
        return box;
    for (wxSizerItem* item : sizer->GetChildren())
        if (wxStaticBoxSizer* found = FindBoxIn(item->GetSizer(), id))
            return found;
    return nullptr;
}

} // namespace

wxIMPLEMENT_DYNAMIC_CLASS(CTopPanel, CPnlCustomBase);

// EVT_COMMAND_SCROLL takes every kind of scroll event, thumb tracking included, so the volume is
// written while the slider is still being dragged.
wxBEGIN_EVENT_TABLE(CTopPanel, CPnlCustomBase)
    EVT_CHECKBOX(XRCID("ID_CHECKBOX_DOWNLOAD"), CTopPanel::OnDownload)
    EVT_CHECKBOX(XRCID("ID_CHECKBOX_AUTOFOCUS"), CTopPanel::OnAutoFocus)
    EVT_COMMAND_SCROLL(XRCID("ID_SLIDER_AUDIO_VOLUME"), CTopPanel::OnVolume)
    EVT_SIZE(CTopPanel::OnSize)
wxEND_EVENT_TABLE()

CTopPanel::~CTopPanel() = default;

bool CTopPanel::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    CPnlCustomBase::Create(parent, id, pos, size, style);
    CreateControls();
    return true;
}

void CTopPanel::CreateControls()
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // The resource comes first because the lookups below ask for its controls by their ids. The
    // colours follow the lookups, since they are set on the controls found.
    m_content = wxXmlResource::Get()->LoadPanel(this, "ID_TOP_PANEL");
    if (m_content)
        sizer->Add(m_content, 1, wxGROW);
    else
        wxLogError("%s: %s", "CTopPanel::CreateControls", "Missing wxXmlResource::Get()->Load() in OnInit()?");
    m_keyboard = FindOrCreateChild<CPnlKeyboard>(this, "ID_CPNLKEYBOARD", "CPnlKeyboard");
    m_play = FindOrCreateChild<wxBitmapButton>(this, "ID_BUTTON_PLAY_AUDIO", "wxBitmapButton");
    m_stop = FindOrCreateChild<wxBitmapButton>(this, "ID_BUTTON_STOP_AUDIO", "wxBitmapButton");
    m_download = FindOrCreateChild<wxCheckBox>(this, "ID_CHECKBOX_DOWNLOAD", "wxCheckBox");
    m_autoFocus = FindOrCreateChild<wxCheckBox>(this, "ID_CHECKBOX_AUTOFOCUS", "wxCheckBox");
    m_volume = FindOrCreateChild<wxSlider>(this, "ID_SLIDER_AUDIO_VOLUME", "wxSlider");
    m_sizeText = FindOrCreateChild<wxStaticText>(this, "ID_TEXT_INSTRUMENT_SIZE", "wxStaticText");
    m_noteText = FindOrCreateChild<wxStaticText>(this, "ID_STATIC_NOTE_FOCUS", "wxStaticText");
    m_zoneCountText = FindOrCreateChild<wxStaticText>(this, "ID_STATIC_ZONE_COUNT", "wxStaticText");
    m_shown.fill(true);
    UpdateTextColours();
    InstallSizer(sizer, GetSize());
}

void CTopPanel::UpdateTextColours()
{
    // The colour behind the panel: its own, or the nearest one a parent set.
    wxColour background = GetBackgroundColour();
    // UseBgCol is true only for a window whose background was set explicitly, so the walk stops at
    // the nearest such window, this panel included. If none was set, the panel's default
    // background stands.
    for (const wxWindow* w = this; w; w = w->GetParent())
        if (w->UseBgCol()) {
            background = w->GetBackgroundColour();
            break;
        }
    // Weighted brightness from 0 to 255, with green counting most: pure red gives about 76 and is
    // dark, pure green about 150 and is light. An invalid colour counts as light.
    const bool dark = background.IsOk() &&
                      0.299 * background.Red() + 0.587 * background.Green() + 0.114 * background.Blue() < 128;
    // wxNullColour drops a colour set earlier, so the texts return to the toolkit's own when the
    // background turns light again.
    const wxColour text = dark ? CGuiStyle::GetColour(53) : wxNullColour;
    for (wxWindow* control : std::initializer_list<wxWindow*>{m_zoneCountText, m_sizeText, m_download, m_autoFocus})
        if (control)
            control->SetForegroundColour(text);
    if (m_noteText)
        m_noteText->SetForegroundColour(dark ? CGuiStyle::GetColour(41) : wxNullColour);
    for (const char* id : {"ID_SIZER_FOCUS", "ID_SIZER_INSTRUMENT", "ID_SIZER_PLAYER"})
        if (wxStaticBoxSizer* box = FindBox(id))
            box->GetStaticBox()->SetForegroundColour(text);
}

// The base call must precede UpdateTextColours, which reads the new background back from this
// window. The null tests allow a call before the controls exist.
bool CTopPanel::SetBackgroundColour(const wxColour& colour)
{
    const bool changed = CPnlCustomBase::SetBackgroundColour(colour);
    if (m_content)
        m_content->SetBackgroundColour(colour);
    if (m_keyboard)
        m_keyboard->SetBackgroundColour(colour);
    UpdateTextColours();
    return changed;
}

// Defined here because the conversion to the base class needs the full CPnlKeyboard type, which
// the header only declares. Null stays null.
Kbd::CKeyboardPanelBase* CTopPanel::GetKeyboard() const
{
    return m_keyboard;
}

void CTopPanel::EnableKeyboard(bool enable)
{
    if (m_keyboard)
        m_keyboard->Enable(enable);
}

void CTopPanel::ClearKeyboardHover()
{
    if (m_keyboard)
        m_keyboard->ClearHover();
}

void CTopPanel::SetKeyboardOption(uint8_t option)
{
    if (m_keyboard)
        m_keyboard->GetGeometry().SetKeyboardOption(Kbd::SKeyboardFlag{option});
}

// Only the vertical part of offset is used. Without a keyboard, offset keeps the caller's value.
int32_t CTopPanel::GetHelpId(const wxPoint& screenPoint, wxPoint& offset)
{
    if (!m_keyboard)
        return CPnlKeyboard::kHelpNone;
    int anchor = 0;
    const int id = m_keyboard->GetHelpId(screenPoint, anchor);
    offset = wxPoint(0, anchor);
    return id;
}

// The switch to MB comes at 1000 KB, not 1024, so the KB figure never exceeds three digits:
// 1,024,000 bytes give "1.0 MB" and 1,572,864 give "1.5 MB". KB are cut to whole numbers, so 500
// bytes read "0 KB"; only exactly 0 bytes read "n/a".
wxString CTopPanel::FormatSizeText(int64_t bytes, bool compact)
{
    const wxString prefix = compact ? "" : "Size ";
    const double kb = static_cast<double>(bytes) / 1024.0;
    if (kb == 0)
        return prefix + "n/a";
    if (kb >= 1000)
        return wxString::Format("%s%.1f MB", prefix, kb / 1024.0);
    return wxString::Format("%s%d KB", prefix, static_cast<int>(kb));
}

// Sections.

wxStaticBoxSizer* CTopPanel::FindBox(const char* id) const
{
    return m_content ? FindBoxIn(m_content->GetSizer(), wxXmlResource::GetXRCID(id)) : nullptr;
}

// The search is recursive, so the keyboard may sit in a nested sizer of the content panel.
wxSizerItem* CTopPanel::FindKeyboardItem() const
{
    return m_content && m_content->GetSizer() && m_keyboard ? m_content->GetSizer()->GetItem(m_keyboard, true)
                                                          : nullptr;
}

bool CTopPanel::IsSectionShown(int section) const
{
    return section >= 0 && section < kSectionCount && m_shown[section];
}

void CTopPanel::ShowSection(int section, bool show)
{
    if (section < 0 || section >= kSectionCount)
        return;
    // Recorded before the sizer test, so the choice counts for KeyboardWidthFor and OnSync even
    // when there is no layout to change.
    m_shown[section] = show;
    wxSizer* top = m_content ? m_content->GetSizer() : nullptr;
    if (!top)
        return;
    switch (section) {
    case kKeyboard:
        if (wxSizerItem* item = FindKeyboardItem())
            item->Show(show);
        break;
    case kFocus:
        if (wxStaticBoxSizer* box = FindBox("ID_SIZER_FOCUS"))
            top->Show(box, show, true);
        // Switched on its own as well, so that the count follows the section even when it is
        // placed outside the Focus box.
        if (m_zoneCountText && m_zoneCountText->GetContainingSizer())
            m_zoneCountText->Show(show);
        break;
    case kInstrument:
        if (wxStaticBoxSizer* box = FindBox("ID_SIZER_INSTRUMENT"))
            top->Show(box, show, true);
        break;
    case kPlayer:
        if (wxStaticBoxSizer* box = FindBox("ID_SIZER_PLAYER"))
            top->Show(box, show, true);
        break;
    }
    m_content->Layout();
    Layout();
}

// Keyboard fitting.

int CTopPanel::KeyboardWidthFor(int width) const
{
    const int spacing = static_cast<int>(20 * GetAppContentScaleFactor());
    static const char* const kBoxes[] = {"ID_SIZER_PLAYER", "ID_SIZER_INSTRUMENT", "ID_SIZER_FOCUS"};
    static const int kSections[] = {kPlayer, kInstrument, kFocus};
    int w = width;
    for (int i = 0; i < 3; ++i)
        if (m_shown[kSections[i]])
            if (wxStaticBoxSizer* box = FindBox(kBoxes[i]))
                w -= box->GetSize().x + spacing;
    return std::max(w, kMinKeyboardWidth);
}

void CTopPanel::FitKeyboard(int width, int height)
{
    // The layouts below can send size events that lead back here. The depth count lets one nested
    // fit run and stops any deeper one.
    if (m_resizeDepth > 1 || !m_keyboard)
        return;
    const int w = KeyboardWidthFor(width);
    Kbd::SKeyMetrics metrics;
    wxSize needed;
    if (m_keyboard->FitMetrics(w, height, metrics, needed)) {
        ++m_resizeDepth;
        m_keyboard->SetMetrics(metrics);
        m_keyboard->SetSize(needed);
        // The minimum size has to be set before the layouts, or a sizer could give the keyboard
        // less room than its keys need. The layouts then run from the content panel outwards to
        // the parent.
        m_keyboard->SetMinSize(needed);
        if (m_content)
            m_content->Layout();
        Layout();
        if (wxWindow* parent = GetParent()) {
            parent->Layout();
            if (wxSizer* sizer = parent->GetSizer())
                sizer->Layout();
        }
        --m_resizeDepth;
    }
    const wxSize size(width, height);
    // A relayout is requested only when the white key width or the panel size differs from the
    // last fit, so a repeated size event with the same result does not ask again.
    if (metrics.whiteKeyWidth != m_lastMetrics.whiteKeyWidth || size != m_lastSize) {
        m_lastMetrics = metrics;
        m_lastSize = size;
        AppRequestRelayout();
    }
}

void CTopPanel::OnSize(wxSizeEvent& event)
{
    const wxSize size = event.GetSize();
    // A hidden or empty panel is not fitted, so the metrics and size remembered from the last real
    // fit are kept.
    if (!IsShownOnScreen() || size.x == 0 || size.y == 0)
        return;
    FitKeyboard(size.x, size.y);
    event.Skip();
}

// The project.

void CTopPanel::OnSync(Project::CProject* project, const Project::CSyncDescriptor& d)
{
    using namespace Project;
    if (!project)
        return;
    const bool focus = project->HasFocus();
    // The controls are used without null tests here, so CreateControls must have run before the
    // first sync with a project. The focused zone is read only when the project has a focus.
    if (m_shown[kFocus]) {
        if (!focus) {
            m_noteText->SetLabel("-");
            m_zoneCountText->SetLabel("Zones:-");
        } else if (d.IsFocusParamChanged(FocusParam::kZoneID)) {
            m_noteText->SetLabel(Kestor::Product::NoteName(project->GetFocusedZone()->GetRootKey()));
            m_zoneCountText->SetLabel(wxString::Format("Zones:%d", project->GetEnabledZoneCount()));
        }
        if (d.IsSystemParamChanged(SystemParam::kAutoFocus))
            m_autoFocus->SetValue(Kbd::IsOn(project->GetSystemParam(SystemParam::kAutoFocus)));
    }
    if (m_shown[kInstrument]) {
        if (d.IsSystemParamChanged(SystemParam::kDownload))
            m_download->SetValue(Kbd::IsOn(project->GetSystemParam(SystemParam::kDownload)));
        if (d.IsSystemParamChanged(SystemParam::kVsmpSize))
            m_sizeText->SetLabel(FormatSizeText(
                static_cast<int64_t>(project->GetSystemParam(SystemParam::kVsmpSize).GetNumber()), false));
    }
    if (m_shown[kPlayer]) {
        if (d.IsSystemParamChanged(SystemParam::kVolume)) {
            const double volume = project->GetSystemParam(SystemParam::kVolume).GetNumber();
            // The setting is a fraction of the slider's maximum: 0.5 with a maximum of 100 puts
            // the slider at 50. SetValue sends no scroll event, so this does not come back through
            // OnVolume.
            const int value = static_cast<int>(m_volume->GetMax() * volume);
            m_volume->SetValue(value);
            m_volume->SetToolTip(wxString::Format("Audio level: %d%%", value));
        }
        if (d.IsSystemParamChanged(SystemParam::kPlayerOpen)) {
            // Playback needs both a focus and an open player; if either is missing, the slider and
            // both buttons are disabled together.
            const bool usable = focus && Kbd::IsOn(project->GetSystemParam(SystemParam::kPlayerOpen));
            m_volume->Enable(usable);
            m_play->Enable(usable);
            m_stop->Enable(usable);
            m_play->SetToolTip(usable ? "Play selected sample" : "Please select audio device");
            m_stop->SetToolTip(usable ? "Stop playback" : "Please select audio device");
        }
    }
}

// The panel keeps no project of its own, so each handler asks for the current one and drops the
// change when there is none.
void CTopPanel::OnDownload(wxCommandEvent& event)
{
    if (Project::CProject* project = Kbd::CurrentProject())
        project->SetSystemParam(Project::SystemParam::kDownload, Project::ParamValue::Bool(event.IsChecked()));
}

void CTopPanel::OnAutoFocus(wxCommandEvent& event)
{
    if (Project::CProject* project = Kbd::CurrentProject())
        project->SetSystemParam(Project::SystemParam::kAutoFocus, Project::ParamValue::Bool(event.IsChecked()));
}

void CTopPanel::OnVolume(wxScrollEvent& event)
{
    Project::CProject* project = Kbd::CurrentProject();
    // A maximum of 0 would make the division below divide by zero.
    if (!project || !m_volume || m_volume->GetMax() == 0)
        return;
    // The inverse of the scaling in OnSync: position 25 of 100 is stored as 0.25. The casts keep
    // it from being an integer division, which would give 0 for every position below the maximum.
    const float volume = static_cast<float>(event.GetPosition()) / static_cast<float>(m_volume->GetMax());
    project->SetSystemParam(Project::SystemParam::kVolume, Project::ParamValue::Float(volume));
}
