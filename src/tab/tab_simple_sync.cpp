// How the simple page follows the project and the connected instrument: the
// sync handler, the enabling of its controls, the status line, the
// instrument name and its monitor, and the instrument's states.
#include "tab_simple.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <wx/bmpbuttn.h>
#include <wx/dcclient.h>
#include <wx/filename.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "audio/thumb_file_list.h"
#include "audio/thumbnails.h"
#include "framework/app_state_event.h"
#include "framework/instrument_status.h"
#include "framework/progress.h"
#include "framework/status.h"
#include "keyboard/top_panel.h"
#include "kestor/base/file_system.h"
#include "kestor/product/instrument_name.h"
#include "kestor/product/limits.h"
#include "kestor/product/note_names.h"
#include "kestor/product/output_formats.h"
#include "kestor/product/product_base.h"
#include "kestor/product/product_registry.h"
#include "loop_edit.h"
#include "panel/config_settings.h"
#include "project/manager/project_manager.h"
#include "project/manager/sample_warnings.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/sync_descriptor.h"
#include "widgets/bitmap_buttons.h"
#include "widgets/button.h"
#include "widgets/check_combo_slider.h"
#include "widgets/gui_style.h"
#include "widgets/media_buttons.h"
#include "widgets/monitor_events.h"
#include "widgets/progress.h"
#include "widgets/spin_ctrl_custom.h"
#include "widgets/symbol_buttons.h"
#include "widgets/text_ctrl.h"
#include "widgets/text_extents.h"
#include "widgets/vu_meter.h"

namespace SP = Project::StrokeParam;
namespace ZP = Project::ZoneParam;
namespace IP = Project::InstrumentParam;
namespace FP = Project::FocusParam;
namespace SysP = Project::SystemParam;

namespace {

const wxString kBlankCaption(20, ' ');

// The text's width in the font as the window's client DC measures it (once
// per font and text: the status line measures the same few texts again at
// every change).
int TextWidthIn(wxWindow& window, const wxFont& font, const wxString& text)
{
    return CachedTextExtent(font, text, typeid(wxClientDC), window.GetContentScaleFactor(), [&] {
               wxClientDC dc(&window);
               dc.SetFont(font);
               return dc.GetTextExtent(text);
           }).x;
}

// The text's width in the window's own font.
int TextWidth(wxWindow* window, const wxString& text)
{
    return TextWidthIn(*window, window->GetFont(), text);
}

// The width a text of the status line has to fit in: the one its width
// class gives the label (held as its minimum size), else its size. Its size
// of the moment lags behind a change of class and shrinks to the text set
// last, so that a short text chosen once would stay chosen. (The size texts,
// which may grow past their room, keep that room apart: ShowSizeText.)
int RoomOf(wxWindow* label)
{
    const int planned = label->GetMinSize().x;
    return planned > 0 ? planned : label->GetSize().x;
}

// The items that hold the sizers from within the sizer down to the one
// looked for, outermost first; false when it does not hold that one.
bool SizerItemsDownTo(wxSizer& sizer, const wxSizer& wanted, std::vector<wxSizerItem*>& path)
{
    for (wxSizerItem* item : sizer.GetChildren()) {
        wxSizer* inner = item->GetSizer();
        if (!inner)
            continue;
        path.push_back(item);
        if (inner == &wanted || SizerItemsDownTo(*inner, wanted, path))
            return true;
        path.pop_back();
    }
    return false;
}

// Shows or hides a window; true when that changed its visibility.
bool ShowIfChanged(wxWindow* window, bool show)
{
    if (!window || window->IsShown() == show)
        return false;
    window->Show(show);
    return true;
}

} // namespace

void CTabSimple::RelayoutContaining(wxWindow* window)
{
    wxSizer* sizer = window ? window->GetContainingSizer() : nullptr;
    if (!sizer)
        return;
    // A sizer lays its items out in the room it was given. When what it
    // needs is no longer what it needed then, the sizer above it may give
    // it other room and move what lies beside it: that one is laid out
    // instead, and so on up to the window's own sizer. Each item of a sizer
    // holds what its sizer needed when the one above was laid out last.
    wxWindow* owner = sizer->GetContainingWindow();
    std::vector<wxSizerItem*> path; // the items that hold the sizers from the top one down to this one
    if (owner && owner->GetSizer() && owner->GetSizer() != sizer)
        SizerItemsDownTo(*owner->GetSizer(), *sizer, path);
    while (!path.empty() && path.back()->GetMinSize() != sizer->GetMinSize()) {
        path.pop_back();
        sizer = path.empty() ? owner->GetSizer() : path.back()->GetSizer();
    }
    sizer->Layout();
}

void CTabSimple::SetCaptionColour(wxStaticText* caption, bool enabled)
{
    if (!caption)
        return;
    caption->SetForegroundColour(CGuiStyle::GetColour(enabled ? 52 : 51));
    caption->Refresh();
}

// --- Sync -------------------------------------------------------------------------------------

void CTabSimple::OnSync(Project::CProject* project, const Project::CSyncDescriptor& descriptor)
{
    // The waveform's axis controls, held since the project opened, show the
    // view this sync ends on.
    struct SControlsShown {
        CTabSimple& page;
        ~SControlsShown() { page.HoldGraphControls(false); }
    } controlsShown{*this};
    CWaveViewBase::OnSync(project, descriptor);
    if (!project || !m_lblFile)
        return;
    // The first sync of a project draws the whole page once, when it ends.
    struct SSynced {
        bool& betweenProjects;
        ~SSynced() { betweenProjects = false; }
    } synced{m_betweenProjects};
    const bool recordActive = m_recordHandler && m_recordHandler->IsActive();

    if (descriptor.IsSystemParamChanged(SysP::kVolume))
        m_sliderVolume->SetValue(static_cast<int>(project->GetSystemParam(SysP::kVolume).AsDouble() * 100 + 0.5));
    if (descriptor.IsSystemParamChanged(SysP::kPlayKbd)) {
        // Set again only when it changes (every open marks it changed).
        const int on = project->GetSystemParam(SysP::kPlayKbd).AsBool() ? 1 : 0;
        if (on != m_kbdPlayShown) {
            m_kbdPlayShown = on;
            m_btnKbdPlay->SetBitmap(on ? m_bmpKbdOn : m_bmpKbdOff);
            m_btnKbdPlay->SetBitmapPosition(wxLEFT);
        }
    }
    if (descriptor.IsSystemParamChanged(SysP::kLoopQuant))
        m_chkLoopQuantize->SetValue(project->GetSystemParam(SysP::kLoopQuant).AsBool());
    if (descriptor.IsSystemParamChanged(SysP::kLoopOut))
        m_chkLoopOutline->SetValue(project->GetSystemParam(SysP::kLoopOut).AsBool());
    if (descriptor.IsInstrumentParamChanged(IP::kCategoryCategory) ||
        descriptor.IsInstrumentParamChanged(IP::kCategorySubCategory)) {
        const int index = Kestor::Product::FindCategoryIndex(project->GetInstrumentParam(IP::kCategoryCategory).AsInt(),
                                                             project->GetInstrumentParam(IP::kCategorySubCategory).AsInt());
        if (index != -1) {
            int position = 0;
            for (size_t i = 0; i < m_categories.size(); ++i)
                if (m_categories[i].index == index) {
                    position = static_cast<int>(i);
                    break;
                }
            m_comboCategory->SetSelection(position);
        }
    }
    if (descriptor.IsInstrumentParamChanged(IP::kCategoryDynamicsEnable))
        m_chkDynamics->SetValue(project->GetInstrumentParam(IP::kCategoryDynamicsEnable).AsBool());
    if (descriptor.IsSystemParamChanged(SysP::kVsmpSize))
        UpdateSizeText();
    UpdateMediaSource(*project, descriptor);

    const bool ready = project->HasFocus() && m_mediaThumb != nullptr;
    if (!m_monitorSynced) {
        m_monitorSynced = true;
        IConfigSettings* settings = IConfigSettings::GetApplicationSettings();
        const bool trig = settings && settings->GetRecordTrig() == 1;
        m_vuMeter->SetRunning(trig);
        ShowLevelMeter(trig);
        wxCommandEvent request(EVT_MONITOR_REQUEST, trig ? 0 : 1);
        request.SetInt(trig ? 0 : 1);
        request.SetEventObject(this);
        GetEventHandler()->ProcessEvent(request);
    }
    bool zonesOn = false;
    if (ready) {
        m_btnShowFile->Enable();
        if (descriptor.IsFocusParamChanged(FP::kStrokeID)) {
            UpdateFileCaptions(*project);
            LoadLoopXFadeFromStroke(*project->GetFocusedStroke());
        }
        zonesOn = !recordActive;
    } else {
        m_btnShowFile->Disable();
        m_lblFolder->SetLabel(kBlankCaption);
        m_lblFile->SetLabel(recordActive ? kBlankCaption : wxString(kNoAudioFile));
    }
    EnableZoneControls(zonesOn);

    const bool toolsOn = !recordActive;
    if (toolsOn != m_toolbarEnabled) {
        m_toolbarEnabled = toolsOn;
        for (wxWindow* tool : std::initializer_list<wxWindow*>{
                 m_toolNew, m_toolOpen, m_toolSave, m_toolImport, m_toolUndo, m_toolRedo, m_toolConfig, m_toolHelp,
                 m_toolTools, m_toolCopy, m_toolPaste, m_dropOpen, m_dropImport, m_dropTools, m_dropSave, m_dropHelp})
            tool->Enable(toolsOn);
    }
    // A name being typed shows as typed until the typing ends (a name too
    // long for the display with the warning under it).
    if (descriptor.IsInstrumentParamChanged(IP::kName) && !m_nameFromField) {
        const wxString name = project->GetInstrumentParam(IP::kName).GetText();
        if (name != m_txtName->GetText())
            ShowInstrumentName(name);
    }
    if (ready) {
        UpdateZoneAndSampleControls(*project, descriptor);
    } else {
        if (ShowIfChanged(m_btnReanalyze, false))
            RelayoutContaining(m_btnReanalyze);
        m_lblZonePropsKey->SetLabel("");
        // No sample: the values of the one that had the focus go with it.
        for (CSpinCtrlCustom* spin : {m_spinFadeOut, m_spinGain, m_spinDetune, m_spinLoopXFade, m_spinRootKey})
            spin->SetLabel(wxString());
        m_zoneValuesBlank = true;
        if (m_graphHandler)
            m_graphHandler->Clear();
        m_mediaThumb.reset();
    }
    const bool statusChanged = m_appState->OnProjectSync(project, descriptor);
    // The first sync of a project also lays out the status line kept since
    // the close of the last one (not drawn at once either: see above).
    if (statusChanged || m_statusLinePending)
        RefreshStatusLine(false, false);
    if (statusChanged)
        UpdateTransferCaption();
}

void CTabSimple::UpdateTransferCaption()
{
    CProjectManager* manager = CProjectManager::Get();
    const bool file = manager && manager->HasProjectFile();
    const char* caption = m_instrumentReady ? (file ? kSaveAndTransfer : kGenerateAndTransfer) : (file ? kSave : kGenerate);
    if (m_btnTransfer->GetLabel() != caption)
        m_btnTransfer->SetLabel(caption);
}

void CTabSimple::UpdateFileCaptions(Project::CProject& project)
{
    const Project::CStroke* stroke = project.GetFocusedStroke();
    const Project::CMediaFile* media = stroke ? project.GetMedia(stroke->GetParam(SP::kFileID).AsInt()) : nullptr;
    if (!media)
        return;
    const wxString path = media->GetFullName();
    CProjectManager* manager = CProjectManager::Get();
    const bool hidden = Kestor::FileSystem::IsInTempFolder(path) || (manager && manager->IsInMediaFolder(path));
    const wxString relative = Kestor::Product::MakeRelativePath(path);
    const wxString separator = wxFileName::GetPathSeparator();
    const bool recordActive = m_recordHandler && m_recordHandler->IsActive();
    const int at = relative.find(separator, 1);
    if (at != wxNOT_FOUND && at > 0) {
        m_lblFolder->SetLabel(hidden ? kBlankCaption : relative.Left(static_cast<size_t>(at)) + separator);
        m_lblFile->SetLabel(recordActive ? kBlankCaption : relative.Mid(static_cast<size_t>(at) + 1));
    } else {
        m_lblFolder->SetLabel(kBlankCaption);
        m_lblFile->SetLabel(relative);
    }
}

void CTabSimple::UpdateZoneAndSampleControls(Project::CProject& project, const Project::CSyncDescriptor& descriptor)
{
    // Controls that show no values are all filled again.
    const bool selectionChanged = descriptor.IsFocusParamChanged(FP::kSelection) || m_zoneValuesBlank;
    m_zoneValuesBlank = false;
    const bool graph = descriptor.IsGraphLevel();
    auto changed = [&](std::initializer_list<int> strokeParams) {
        if (selectionChanged || graph)
            return true;
        for (int id : strokeParams)
            if (descriptor.IsStrokeParamChanged(id))
                return true;
        return false;
    };
    Project::CStroke* focused = project.GetFocusedStroke();
    const Project::CZone* zone = project.GetFocusedZone();

    // The import warning of the focused sample.
    CSampleWarnings* warnings = CSampleWarnings::Get();
    const bool warn = warnings && warnings->StrokeHasWarning(focused->GetGlobalId());
    if (warn != m_btnReanalyze->IsShown()) {
        m_btnReanalyze->Show(warn);
        RelayoutContaining(m_btnReanalyze);
        RelayoutContaining(m_spinRootKey);
        m_spinRootKey->SetMenuItem(1, "Clear Warning", warn);
    }
    if (descriptor.IsFocusParamChanged(FP::kZoneID) || descriptor.IsZoneParamChanged(ZP::kRootKey) || graph ||
        selectionChanged) {
        m_lblZonePropsKey->SetLabel(Kestor::Product::NoteName(zone->GetRootKey()));
        ShowRootKey(project);
    }
    if (selectionChanged || graph || descriptor.IsZoneParamChanged(ZP::kZoneMode)) {
        Project::ParamValue mode;
        if (project.GetCommonZoneParam(ZP::kZoneMode, mode))
            m_btnUnpitched->SetValue(mode.AsInt() == 1);
        else
            m_btnUnpitched->SetMixed();
    }
    const bool single = !project.HasMultipleSelected(1);
    Project::ParamValue loop;
    const bool loopCommon = project.GetCommonStrokeParam(SP::kLoopEnabled, loop);
    if (changed({SP::kLoopEnabled})) {
        if (loopCommon)
            m_btnLoopEnable->SetValue(loop.AsBool());
        else
            m_btnLoopEnable->SetMixed();
        const bool loopOn = loopCommon && loop.AsBool();
        for (wxWindow* control : std::initializer_list<wxWindow*>{m_btnZoomLoop, m_segLoopXFade, m_spinLoopXFade,
                                                                  m_chkLoopQuantize, m_chkLoopOutline})
            control->Enable(loopOn);
        m_btnLoopTunePlus->Enable(single && loopOn);
        m_btnLoopTuneMinus->Enable(single && loopOn);
        SetCaptionColour(m_lblLoopAdjust, single && loopOn);
        SetCaptionColour(m_lblLoopXFade, loopOn);
    }
    if (changed({SP::kLoopXFadeShort, SP::kLoopXFadeLengthLong, SP::kLoopLengthShort, SP::kLoopLengthLong}))
        ShowSelectedLoopXFade(project);
    if (changed({SP::kFadeInEnable})) {
        Project::ParamValue fadeIn;
        if (project.GetCommonStrokeParam(SP::kFadeInEnable, fadeIn))
            m_btnFadeIn->SetValue(fadeIn.AsBool());
        else
            m_btnFadeIn->SetMixed();
    }
    Project::ParamValue fadeOut;
    const bool fadeOutCommon = project.GetCommonStrokeParam(SP::kFadeOutEnable, fadeOut);
    if (changed({SP::kFadeOutEnable, SP::kLoopEnabled})) {
        if (fadeOutCommon) {
            m_btnFadeOut->SetValue(fadeOut.AsBool());
            m_btnFadeOut->Enable(loopCommon);
            m_spinFadeOut->Enable(loopCommon && fadeOut.AsBool());
        } else {
            m_btnFadeOut->Enable(loopCommon);
            if (loopCommon)
                m_btnFadeOut->SetMixed();
            m_spinFadeOut->Disable();
        }
    }
    if (changed({SP::kFadeOutLength, SP::kLoopEnabled, SP::kFadeOutEnable, SP::kLoopDecay})) {
        if (!fadeOutCommon) {
            m_spinFadeOut->SetUndefined();
        } else if (loopCommon && loop.AsBool()) {
            Project::ParamValue decay;
            if (project.GetCommonStrokeParam(SP::kLoopDecay, decay))
                m_spinFadeOut->SetValue(decay.AsDouble() * 1000);
            else
                m_spinFadeOut->SetUndefined();
        } else {
            Project::ParamValue length;
            const double rate = m_mediaThumb ? m_mediaThumb->GetRate() : 0;
            if (project.GetCommonStrokeParam(SP::kFadeOutLength, length) && rate > 0)
                m_spinFadeOut->SetValue(length.AsDouble() * 1000 / rate);
            else
                m_spinFadeOut->SetUndefined();
        }
    }
    if (changed({SP::kGain})) {
        const double gain = focused->GetParam(SP::kGain).GetNumber();
        m_spinGain->SetValue(gain > 0 ? 20 * std::log10(gain) : -1e9);
    }
    if (changed({SP::kDetune})) {
        Project::ParamValue detune;
        if (project.GetCommonStrokeParam(SP::kDetune, detune))
            m_spinDetune->SetValue(detune.AsInt());
        else
            m_spinDetune->SetUndefined();
    }
    if (m_graphHandler)
        m_graphHandler->OnSync(*focused, descriptor);
}

// --- Enabling -----------------------------------------------------------------------------------

void CTabSimple::EnableZoneControls(bool on)
{
    const bool recordActive = m_recordHandler && m_recordHandler->IsActive();
    m_txtName->Enable(!recordActive);
    m_btnPlay->Enable(on || recordActive);
    m_btnManage->Enable(m_instrumentReady && !recordActive);
    if (on == m_zoneCtrlsEnabled)
        return;
    m_zoneCtrlsEnabled = on;
    for (wxWindow* control : std::initializer_list<wxWindow*>{
             m_spinFadeOut, m_spinDetune, m_spinGain, m_btnFadeIn, m_btnFadeOut, m_btnUnpitched, m_comboCategory,
             m_comboAudioFile, m_btnShowFile, m_btnReanalyze, m_chkDynamics})
        control->Enable(on);
    Project::CProject* project = CurrentProject();
    m_btnTransfer->Enable(on && project && project->HasFocus());
    for (wxWindow* control : std::initializer_list<wxWindow*>{
             m_btnLoopEnable, m_segLoopXFade, m_chkLoopQuantize, m_chkLoopOutline, m_btnZoomAll, m_btnZoomSample,
             m_btnZoomStart, m_btnZoomLoop, m_btnZoneSelect, m_btnZoneSelectAll, m_btnRemoveZone, m_btnLoopTunePlus,
             m_btnLoopTuneMinus, m_btnTransposeInc, m_btnTransposeDec, m_spinLoopXFade, m_spinRootKey})
        control->Enable(on);
    if (!on) {
        m_btnLoopEnable->SetValue(false);
        m_btnUnpitched->SetValue(false);
        m_btnFadeIn->SetValue(false);
        m_btnFadeOut->SetValue(false);
    }
    for (wxStaticText* caption : {m_lblLoopAdjust, m_lblLoopXFade, m_lblLevel, m_lblTune, m_lblFade, m_lblFadeOut,
                                  m_lblUnpitched, m_lblLoopEnable, m_lblRootKey, m_lblSelectZone, m_lblSelectZoneAll,
                                  m_lblRemoveZone})
        SetCaptionColour(caption, on);
}

// --- The status line ------------------------------------------------------------------------------

namespace {
// The record shown last, one for the program.
Status::CStatusLine& LastShownLine()
{
    static Status::CStatusLine line;
    return line;
}

// The fonts a status text may take, largest first: the page's normal font,
// the small one and the smaller one.
constexpr int kStatusFonts[] = {2, 1, 0};

// The longest beginning of the text, cut after a whole word, that fits the
// width with "..." after it; the first word cut hard when it alone is too wide.
wxString CutAtWord(wxWindow& window, const wxFont& font, const wxString& text, int width)
{
    const wxString ellipsis = "...";
    wxString best;
    size_t end = 0;
    while (true) {
        const size_t blank = text.find(' ', end);
        const wxString head = text.substr(0, blank).Strip(wxString::trailing);
        if (TextWidthIn(window, font, head + ellipsis) > width)
            break;
        best = head;
        if (blank == wxString::npos)
            break;
        end = blank + 1;
    }
    if (best.empty()) {
        best = text;
        while (!best.empty() && TextWidthIn(window, font, best + ellipsis) > width)
            best.RemoveLast();
    }
    return best + ellipsis;
}
} // namespace

void CTabSimple::ShowStatusText(const wxString& text)
{
    const int width = m_lblStatus->GetSize().x;
    const CGuiStyle* style = CGuiStyle::Get();
    wxFont font = m_lblStatus->GetFont();
    wxString shown = text;
    bool fits = false;
    for (int entry : kStatusFonts) {
        if (style)
            font = style->GetFont(entry);
        if (TextWidthIn(*m_lblStatus, font, text) <= width) {
            fits = true;
            break;
        }
    }
    if (!fits)
        shown = CutAtWord(*m_lblStatus, font, text, width);
    if (m_lblStatus->GetFont() != font)
        m_lblStatus->SetFont(font);
    if (m_lblStatus->GetLabel() != shown)
        m_lblStatus->SetLabel(shown);
    // A text cut short is read whole in the tooltip.
    if (fits)
        m_lblStatus->UnsetToolTip();
    else if (!m_lblStatus->GetToolTip() || m_lblStatus->GetToolTipText() != text)
        m_lblStatus->SetToolTip(text);
}

void CTabSimple::UpdateStatusLine(bool force)
{
    RefreshStatusLine(force, true);
}

void CTabSimple::RefreshStatusLine(bool force, bool keepForSync)
{
    if (!m_lblStatus)
        return;
    // Between two projects nothing is drawn until the first sync of the
    // next, and the line changes several times on the way (the close, the
    // open, its end): a new line is kept, and laid out once, whole, as it is
    // at that sync (or at a step of a job that lets the toolkit draw).
    const bool keep = !force && keepForSync && m_betweenProjects;
    if (m_statusLinePending) {
        if (keep)
            return;
        force = true;
    }
    const Status::CStatusLine& line = m_appState->GetStatusLine();
    Status::CStatusLine& last = LastShownLine();
    if (!force && line == last)
        return;
    // A step of a job's percentage moves the bar and draws nothing else again.
    if (!force && line.kind == last.kind && line.text == last.text && line.attention == last.attention) {
        last = line;
        ShowStatusBar(line);
        return;
    }
    if (keep) {
        m_statusLinePending = true;
        return;
    }
    m_statusLinePending = false;
    ++m_statusLineLayouts;
    last = line;
    // The controls of the status line are frozen while they change, so that
    // its icons and texts appear together, and repainted at once afterwards.
    // Only they: thawing the whole page would redraw every control of it.
    wxWindow* const controls[] = {m_lblStatus,        m_progress,          m_bmpStatusOk, m_bmpStatusInfo,
                                  m_bmpStatusChanges, m_bmpStatusWarn,     m_bmpDummy,    m_bmpConnected,
                                  m_bmpNotConnected,  m_lblAvailableSpace, m_lblConnected};
    for (wxWindow* control : controls)
        if (control)
            control->Freeze();
    ShowStatusText(line.text);
    ShowStatusBar(line);
    using Status::CStatusLine;
    bool iconsChanged = false;
    const bool ok = line.kind == CStatusLine::kDone;
    const bool info = (line.kind == CStatusLine::kNotice || line.kind == CStatusLine::kCancelled) && !line.attention;
    const bool changes = line.kind == CStatusLine::kNotice && line.attention;
    const bool warn = line.kind == CStatusLine::kError;
    iconsChanged |= ShowIfChanged(m_bmpStatusOk, ok);
    iconsChanged |= ShowIfChanged(m_bmpStatusInfo, info);
    iconsChanged |= ShowIfChanged(m_bmpStatusChanges, changes);
    iconsChanged |= ShowIfChanged(m_bmpStatusWarn, warn);
    iconsChanged |= ShowIfChanged(m_bmpDummy, !(ok || info || changes || warn));
    iconsChanged |= ShowIfChanged(m_bmpConnected, m_instrumentReady);
    iconsChanged |= ShowIfChanged(m_bmpNotConnected, !m_instrumentReady);
    if (m_instrumentReady) {
        double amount = m_appState->GetSampleMemorySize() / 1024.0;
        wxString unit = "KB";
        if (amount >= 1000) {
            amount /= 1024.0;
            unit = "MB";
        }
        ShowSizeText(m_lblAvailableSpace, wxString::Format("Free %.1f %s", amount, unit),
                     wxString::Format("%.1f %s", amount, unit));
        Kestor::Product::CProductBase* model = Kestor::Product::GetCurrentProduct();
        const wxString name = model ? model->GetName() : wxString();
        wxString connected = "Connected to " + name;
        if (TextWidth(m_lblConnected, connected) > RoomOf(m_lblConnected))
            connected = name;
        m_lblConnected->SetLabel(connected);
    } else {
        // Narrow windows leave out the caption here too.
        ShowSizeText(m_lblAvailableSpace, "Free n/a", "n/a");
        m_lblConnected->SetLabel("No Vesk Connected");
    }
    if (iconsChanged) {
        RelayoutContaining(m_bmpStatusOk);
        RelayoutContaining(m_bmpConnected);
    }
    for (wxWindow* control : controls)
        if (control) {
            control->Thaw();
            control->Refresh();
        }
    // Drawn at once, as the GUI thread may go on working; but not between
    // two projects: drawing now would draw the whole page in a state that
    // nobody is to see (a project's open drew it three times over).
    if (!m_betweenProjects)
        Update();
}

void CTabSimple::ShowStatusBar(const Status::CStatusLine& line)
{
    // An empty bar says that a job has begun. Once none runs, a line of
    // which nothing stands (a job failed or cancelled) shows no bar at all.
    if (line.kind != Status::CStatusLine::kBusy && line.percent == 0)
        m_progress->Clear();
    else
        m_progress->SetPercent(line.percent);
}

// --- The instrument name ----------------------------------------------------------------------------

void CTabSimple::ShowInstrumentName(const wxString& name)
{
    Kestor::Product::SInstrumentNameParts parts;
    parts.main = name;
    Kestor::Product::SNameFit fit;
    Kestor::Product::FitInstrumentName(2, parts, fit);
    ShowNameMonitor(fit.status);
    m_txtName->SetText(fit.text);
    m_txtName->MoveCaretToEnd();
}

void CTabSimple::UpdateSizeText()
{
    Project::CProject* project = CurrentProject();
    if (!project || !m_lblInstrSize)
        return;
    const uint32_t size = project->GetSystemParam(SysP::kVsmpSize).AsUInt();
    ShowSizeText(m_lblInstrSize, CTopPanel::FormatSizeText(size, false), CTopPanel::FormatSizeText(size, true));
}

void CTabSimple::ShowSizeText(wxStaticText* label, const wxString& full, const wxString& compact)
{
    // The word goes by the room the class plans alone, whatever the label
    // took for a text before. The narrow class plans less room than some
    // compact texts take ("13.8 MB", "1000.0 KB"): the label then takes the
    // text's width (the toolkit would wrap the text at its blank and show
    // half of it), and the room again once its text fits that. Only a
    // change of its width lays the status line out again.
    const wxString& text = TextWidth(label, full) > m_sizeTextsRoom ? compact : full;
    if (label->GetLabel() != text)
        label->SetLabel(text);
    const int width = std::max(m_sizeTextsRoom, TextWidth(label, text));
    if (label->GetMinSize().x == width)
        return;
    label->SetMinSize(wxSize(width, label->GetMinSize().y));
    label->SetSize(width, label->GetSize().y);
    RelayoutContaining(label);
}

void CTabSimple::ShowNameMonitor(uint32_t status)
{
    wxString text;
    bool shown = true;
    if (status <= Kestor::Product::NAME_COMPRESSED) {
        shown = false;
    } else if (status == Kestor::Product::NAME_TRUNCATED) {
        text = "Name is too long for Vesk display";
    } else {
        text = "NameMonitor error";
    }
    // The warning's line keeps its room when hidden: nothing moves.
    m_lblInstrInfo->SetLabel(text);
    ShowIfChanged(m_lblInstrInfo, shown);
}

// --- Project opened and closed ------------------------------------------------------------------------

void CTabSimple::HoldGraphControls(bool hold)
{
    if (hold == m_graphControlsHeld)
        return;
    m_graphControlsHeld = hold;
    if (CPnlWaveGraph* graph = GetGraph(0))
        hold ? graph->HoldControls() : graph->ReleaseControls();
}

void CTabSimple::OnProjectOpened(Project::CProject* project)
{
    // The opening's settings set a view of the waveform that the first sync
    // changes: its axis controls (scroll bar, zoom buttons, slider) are set
    // once, when that sync ends, not to the opening's view first.
    if (IsActive())
        HoldGraphControls(true);
    CWaveViewBase::OnProjectOpened(project);
    if (!project || !m_txtName)
        return;
    // A project gives the waveform its place.
    if (CPnlWaveGraph* graph = GetGraph(0); graph && !graph->IsShown()) {
        ShowGraph(0, true);
        Layout();
    }
    ShowInstrumentName(project->GetInstrumentParam(IP::kName).GetText());
    if (m_graphHandler)
        m_graphHandler->ResetState();
    UpdateStatusLine(false);
    UpdateInstrumentLoopDecay();
    if (project->HasFocus())
        UpdateStrokeLoopDecay(*project->GetFocusedStroke());
}

void CTabSimple::OnAppState(CEventAppState& event)
{
    m_appState->OnProgressEvent(event);
    // A step of a job that lets the toolkit run while it works on the GUI
    // thread (a long open) draws what changed: the line is shown as it is.
    const Progress::CProgress* sink = Progress::CProgress::Get();
    const bool toolkitRuns = event.HasPercent() && sink && sink->GetPanel() && sink->GetPanel()->GetYield();
    RefreshStatusLine(false, !toolkitRuns);
}

void CTabSimple::OnProjectClosed(Project::CProject* project)
{
    HoldGraphControls(false);
    CWaveViewBase::OnProjectClosed(project);
    m_betweenProjects = true;
    m_mediaThumb.reset();
    m_mediaThumbId = -1;
    if (m_lblStatus)
        UpdateStatusLine(false);
}

// --- The instrument's states ------------------------------------------------------------------------

void CTabSimple::OnInstrumentChanged(Kestor::FileManager::ICommandEx* fileManager)
{
    {
        Status::CAppState::CBatch batch(*m_appState);
        // From now on the status model reads the instrument's partitions
        // (free memory, the checksums of its files) through the librarian.
        m_appState->SetInstrument(nullptr);
        m_instrumentStatus.reset();
        if (fileManager)
            m_instrumentStatus = std::make_unique<Status::CInstrumentStatus>(*fileManager);
        m_appState->SetInstrument(m_instrumentStatus.get());
        m_appState->SetInstrumentReady(false);
    }
    Kestor::Product::CProductBase* model = Kestor::Product::GetCurrentProduct();
    if (model && !model->IsSampleEditorCompatible()) {
        const wxString name = model->GetName();
        ShowMessage("Your " + name +
                        " OS is not compatible with Sample Instruments created with Vesk Sample Editor 4.\n\n"
                        "Please update the OS in your " +
                        name + ".\n\nThe latest software updates are on the Vesk website.",
                    "Please Update " + name + " OS");
    }
}

void CTabSimple::OnJobCancel(wxCommandEvent&)
{
    UpdateCancelButton();
}

void CTabSimple::UpdateCancelButton()
{
    // The sink alone knows whether such a job runs: the page heard no turn
    // while it was not the sink's listener.
    const Progress::CProgress* sink = Progress::CProgress::Get();
    const Progress::ECancelState job = sink ? sink->GetCancelState() : Progress::kNoCancel;
    const bool show = m_instrumentBusy || job != Progress::kNoCancel;
    if (m_btnCancel->IsShown() != show)
        ShowCancelButton(show);
    else
        m_btnCancel->Enable(show);
    if (show && job == Progress::kCancelAsked)
        RestCancelButton();
}

void CTabSimple::RestCancelButton()
{
    // A window disabled or hidden keeps no keyboard focus: the view takes it.
    if (Progress::CProgress* sink = Progress::CProgress::Get())
        sink->KeepFocusFrom(m_btnCancel);
    m_btnCancel->Disable();
}

void CTabSimple::OnInstrumentReady(bool ready)
{
    m_instrumentBusy = false;
    UpdateCancelButton();
    CProjectManager* manager = CProjectManager::Get();
    Project::CProject* project = CurrentProject();
    const bool file = manager && manager->HasProjectFile();
    // An operation that ended without success leaves the instrument at rest
    // as it was before: ready when it was, else as not yet ready (a failed
    // connection, or the end of a queue whose instrument has gone).
    if (!ready && !m_instrumentReady) {
        m_btnTransfer->SetLabel(file ? kSave : kGenerate);
        m_btnTransfer->Enable(project && project->HasFocus());
        m_appState->SetInstrumentReady(false);
        m_btnManage->Disable();
        UpdateStatusLine(true);
        return;
    }
    m_btnTransfer->SetLabel(file ? kSaveAndTransfer : kGenerateAndTransfer);
    m_btnTransfer->Enable(project && project->HasFocus());
    {
        Status::CAppState::CBatch batch(*m_appState);
        m_appState->SetInstrumentReady(true);
        // The operation may have changed the instrument's files and free memory.
        m_appState->OnInstrumentUpdated();
    }
    m_instrumentReady = true;
    UpdateStatusLine(true);
    m_btnManage->Enable(!(m_recordHandler && m_recordHandler->IsActive()));
}

void CTabSimple::OnInstrumentNotReady()
{
    m_instrumentBusy = true;
    UpdateCancelButton();
    m_appState->SetInstrumentReady(false);
    m_btnTransfer->Disable();
    m_btnManage->Disable();
}

void CTabSimple::OnInstrumentDisconnected()
{
    m_instrumentBusy = false;
    UpdateCancelButton();
    CProjectManager* manager = CProjectManager::Get();
    Project::CProject* project = CurrentProject();
    m_btnTransfer->SetLabel(manager && manager->HasProjectFile() ? kSave : kGenerate);
    m_btnTransfer->Enable(project && project->HasFocus());
    m_appState->SetInstrument(nullptr);
    m_instrumentStatus.reset();
    m_instrumentReady = false;
    m_btnManage->Disable();
    UpdateStatusLine(true);
}

void CTabSimple::ShowRootKey(Project::CProject& project)
{
    // The control's own value is the key a drag on it has reached.
    if (m_spinRootKey->IsDragging())
        m_spinRootKey->SetValue(m_spinRootKey->GetValue());
    else if (const Project::CZone* zone = project.GetFocusedZone())
        m_spinRootKey->SetValue(zone->GetRootKey());
}

void CTabSimple::ShowSelectedLoopXFade(const Project::CProject& project)
{
    const std::vector<int>& ids = project.GetSelection(1);
    bool allShort = !ids.empty();
    for (int id : ids)
        if (const Project::CStroke* stroke = project.GetStroke(id))
            allShort &= stroke->GetParam(SP::kShortLoopEnabled).AsBool();
    if (ids.empty()) {
        ShowLoopXFade(0);
    } else if (allShort) {
        Project::ParamValue xfade;
        if (project.GetCommonStrokeParam(SP::kLoopXFadeShort, xfade))
            ShowLoopXFade(xfade.AsInt());
        else
            m_spinLoopXFade->SetUndefined();
    } else {
        int first = -1;
        bool close = true;
        bool firstSeen = false;
        for (int id : ids) {
            const Project::CStroke* stroke = project.GetStroke(id);
            if (!stroke)
                continue;
            const int percent = TabSimple::XFadePercentOf(*stroke);
            if (!firstSeen) {
                first = percent;
                firstSeen = true;
            } else if (std::abs(percent - first) > 1) {
                close = false;
            }
        }
        if (first != -1 && close)
            ShowLoopXFade(first);
        else
            m_spinLoopXFade->SetUndefined();
    }
}
