// What the simple page's controls, toolbar buttons, pop-up menus and keys
// do: the page's event table, the commands it raises to the main frame, its
// pop-up menus, the direct edits of the focused or selected samples and
// zones (each in one change of the project), and the hover that times its
// tooltips.
#include "tab_simple.h"

#include <algorithm>
#include <cmath>

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include "audio/stroke_edit.h"
#include "audio/thumbnails.h"
#include "framework/app_state_event.h"
#include "framework/progress.h"
#include "framework/status.h"
#include "kestor/product/categories.h"
#include "kestor/product/instrument_name.h"
#include "kestor/product/limits.h"
#include "kestor/ui/widgets.h"
#include "loop_edit.h"
#include "page_pictures.h"
#include "panel/config_settings.h"
#include "panel/graph/plot_events.h"
#include "panel/graph/plot_marker.h"
#include "param_number.h"
#include "project/manager/project_manager.h"
#include "project/manager/sample_warnings.h"
#include "project/manager/undo_history.h"
#include "project/named_values.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/sync_scope.h"
#include "widgets/bitmap_buttons.h"
#include "widgets/button.h"
#include "widgets/check_combo_slider.h"
#include "widgets/gui_style.h"
#include "widgets/media_buttons.h"
#include "widgets/monitor_events.h"
#include "widgets/spin_ctrl_custom.h"
#include "widgets/symbol_buttons.h"
#include "widgets/text_ctrl.h"
#include "widgets/tooltip.h"
#include "widgets/vu_meter.h"

namespace SP = Project::StrokeParam;
namespace ZP = Project::ZoneParam;
namespace IP = Project::InstrumentParam;
namespace SysP = Project::SystemParam;

// Static event table entries of the program's own event classes.
typedef void (wxEvtHandler::*CEventAppStateFunction)(CEventAppState&);
typedef void (wxEvtHandler::*CPlayerMonitorDataEventFunction)(CPlayerMonitorDataEvent&);
typedef void (wxEvtHandler::*CRecordMonitorDataEventFunction)(CRecordMonitorDataEvent&);
// The cast checks at compile time that the handler takes this event class, so a handler with
// another parameter does not build. These entries name no id and so match the event type from
// whatever source.
#define EVT_SIMPLE_APP_STATE(func) wx__DECLARE_EVT0(EVT_APP_STATE, wxEVENT_HANDLER_CAST(CEventAppStateFunction, func))
#define EVT_SIMPLE_PLAYER_LEVELS(func)                                                                      \
    wx__DECLARE_EVT0(EVT_PLAYER_MONITOR_DATA, wxEVENT_HANDLER_CAST(CPlayerMonitorDataEventFunction, func))
#define EVT_SIMPLE_RECORD_LEVELS(func)                                                                      \
    wx__DECLARE_EVT0(EVT_RECORD_MONITOR_DATA, wxEVENT_HANDLER_CAST(CRecordMonitorDataEventFunction, func))

// clang-format off
wxBEGIN_EVENT_TABLE(CTabSimple, CWaveViewBase)
    EVT_GRAPH_MOUSE_EVENT(0, CTabSimple::OnGraphMouse)
    EVT_GRAPH_MARKER_EVENT(0, CTabSimple::OnGraphMarker)
    EVT_GRAPH_CURVE_EVENT(0, CTabSimple::OnGraphCurve)
    EVT_BUTTON(XRCID("ID_BUTTON_PLAYSIMPLE"), CTabSimple::OnBtnPlay)
    EVT_BUTTON(XRCID("ID_BUTTON_SAMPLE_TRANSFER"), CTabSimple::OnBtnTransfer)
    EVT_BUTTON(XRCID("ID_BUTTON_CANCEL"), CTabSimple::OnBtnCancel)
    EVT_BUTTON(XRCID("ID_BUTTON_RECORD"), CTabSimple::OnBtnRecord)
    EVT_BUTTON(XRCID("ID_TOGGLEBUTTON_MONITOR"), CTabSimple::OnBtnMonitor)
    EVT_BUTTON(XRCID("ID_CHECKBOX_LOOP_QUANTIZE"), CTabSimple::OnChkLoopQuantize)
    EVT_BUTTON(XRCID("ID_CHECKBOX_LOOP_OUTLINE"), CTabSimple::OnChkLoopOutline)
    EVT_BUTTON(XRCID("ID_CHECKBOX_DYNAMICS"), CTabSimple::OnChkDynamics)
    EVT_SPINCTRL_CUSTOM_DRAG_ID(XRCID("ID_SPIN_SAMPLE_GAIN"), CTabSimple::OnSpinDrag)
    EVT_SPINCTRL_CUSTOM_DRAG_ID(XRCID("ID_SPIN_SIMPLE_DETUNE"), CTabSimple::OnSpinDrag)
    EVT_SPINCTRL_CUSTOM_DRAG_ID(XRCID("ID_SPIN_FADEOUT"), CTabSimple::OnSpinDrag)
    EVT_SPINCTRL_CUSTOM_DRAG_ID(XRCID("ID_SPIN_LOOP_XFADE"), CTabSimple::OnSpinDrag)
    EVT_SPINCTRL_CUSTOM_DRAG_ID(XRCID("ID_SPIN_ROOT_KEY"), CTabSimple::OnSpinDrag)
    EVT_SPINCTRL_CUSTOM_ID(XRCID("ID_SPIN_SAMPLE_GAIN"), CTabSimple::OnSpinSampleGain)
    EVT_SPINCTRL_CUSTOM_ID(XRCID("ID_SPIN_SIMPLE_DETUNE"), CTabSimple::OnSpinDetune)
    EVT_TEXT(XRCID("ID_TEXT_CTRL_CUSTOM"), CTabSimple::OnTextName)
    EVT_CHOICE(XRCID("ID_COMBO_CATEGORY"), CTabSimple::OnComboCategory)
    EVT_CHOICE(XRCID("ID_COMBO_WAVFILE"), CTabSimple::OnComboAudioFile)
    EVT_BUTTON(XRCID("ID_BUTTON_SHOW2"), CTabSimple::OnBtnShowFile)
    EVT_BUTTON(XRCID("ID_BUTTON_REANALYZE"), CTabSimple::OnBtnReanalyze)
    EVT_BUTTON(XRCID("ID_TOGGLEBUTTON_ALL_X"), CTabSimple::OnBtnZoomAll)
    EVT_BUTTON(XRCID("ID_TOGGLEBUTTON_SAMPLE"), CTabSimple::OnBtnZoomSample)
    EVT_BUTTON(XRCID("ID_TOGGLEBUTTON_START"), CTabSimple::OnBtnZoomStart)
    EVT_BUTTON(XRCID("ID_TOGGLEBUTTON_LOOP"), CTabSimple::OnBtnZoomLoop)
    EVT_BUTTON(XRCID("ID_TOGGLEBUTTON_LOOP_ENABLE"), CTabSimple::OnBtnLoopEnable)
    EVT_BUTTON(XRCID("ID_TOGGLEBUTTON_FADEIN"), CTabSimple::OnBtnFadeIn)
    EVT_BUTTON(XRCID("ID_TOGGLEBUTTON_FADEOUT"), CTabSimple::OnBtnFadeOut)
    EVT_BUTTON(XRCID("ID_TOGGLEBUTTON_UNPITCHED"), CTabSimple::OnBtnUnpitched)
    EVT_SPINCTRL_CUSTOM_ID(XRCID("ID_SPIN_FADEOUT"), CTabSimple::OnSpinFadeOut)
    EVT_BUTTON(XRCID("ID_TOOL_BUTTON_NEW"), CTabSimple::OnToolNew)
    EVT_BUTTON(XRCID("ID_TOOL_BUTTON_OPEN"), CTabSimple::OnToolOpen)
    EVT_BUTTON(XRCID("ID_BITMAP_BUTTON_OPEN_DROPDOWN"), CTabSimple::OnDropOpen)
    EVT_BUTTON(XRCID("ID_TOOL_BUTTON_SAVE"), CTabSimple::OnToolSave)
    EVT_BUTTON(XRCID("ID_BITMAP_BUTTON_SAVE_DROPDOWN"), CTabSimple::OnDropSave)
    EVT_BUTTON(XRCID("ID_TOOL_BUTTON_IMPORT"), CTabSimple::OnToolImport)
    EVT_BUTTON(XRCID("ID_TOOL_BUTTON_CONFIG"), CTabSimple::OnToolConfig)
    EVT_BUTTON(XRCID("ID_TOOL_BUTTON_HELP"), CTabSimple::OnToolHelp)
    EVT_BUTTON(XRCID("ID_BITMAP_BUTTON_HELP_DROPDOWN"), CTabSimple::OnDropHelp)
    EVT_BUTTON(XRCID("ID_TOOL_BUTTON_UNDO"), CTabSimple::OnToolUndo)
    EVT_BUTTON(XRCID("ID_TOOL_BUTTON_REDO"), CTabSimple::OnToolRedo)
    EVT_BUTTON(XRCID("ID_TOOL_BUTTON_TOOLS"), CTabSimple::OnToolTools)
    EVT_BUTTON(XRCID("ID_TOOL_BUTTON_COPY"), CTabSimple::OnToolCopy)
    EVT_BUTTON(XRCID("ID_TOOL_BUTTON_PASTE"), CTabSimple::OnToolPaste)
    EVT_BUTTON(XRCID("ID_BITMAP_BUTTON_TOOLS_DROPDOWN"), CTabSimple::OnToolTools)
    EVT_BUTTON(XRCID("ID_BITMAP_BUTTON_IMPORT_DROPDOWN"), CTabSimple::OnDropImport)
    EVT_BUTTON(XRCID("ID_BUTTON_ZONE_SELECT_ALL"), CTabSimple::OnBtnZoneSelectAll)
    EVT_BUTTON(XRCID("ID_BUTTON_ZONE_SELECT"), CTabSimple::OnBtnZoneSelect)
    EVT_BUTTON(XRCID("ID_BUTTON_REMOVE_ZONE"), CTabSimple::OnBtnRemoveZone)
    EVT_BUTTON(XRCID("ID_BUTTON_MANAGE_VESK"), CTabSimple::OnBtnManage)
    EVT_BUTTON(XRCID("ID_BUTTON_LOOP_TUNE_PLUS"), CTabSimple::OnBtnLoopTunePlus)
    EVT_BUTTON(XRCID("ID_BUTTON_LOOP_TUNE_MINUS"), CTabSimple::OnBtnLoopTuneMinus)
    EVT_SPINCTRL_CUSTOM_ID(XRCID("ID_SPIN_LOOP_XFADE"), CTabSimple::OnSpinLoopXFade)
    EVT_BUTTON(XRCID("ID_BUTTON_TRANSPOSE_INC"), CTabSimple::OnBtnTransposeInc)
    EVT_BUTTON(XRCID("ID_BUTTON_TRANSPOSE_DEC"), CTabSimple::OnBtnTransposeDec)
    EVT_SPINCTRL_CUSTOM_ID(XRCID("ID_SPIN_ROOT_KEY"), CTabSimple::OnSpinRootKey)
    EVT_BUTTON(XRCID("ID_BUTTON_KBD_PLAY"), CTabSimple::OnBtnKbdPlay)
    EVT_MENU(CTabSimple::kMenuTransposeUp, CTabSimple::OnBtnTransposeInc)
    EVT_MENU(CTabSimple::kMenuTransposeDown, CTabSimple::OnBtnTransposeDec)
    EVT_MENU(CTabSimple::kMenuOctaveUp, CTabSimple::OnMenuTransOctUp)
    EVT_MENU(CTabSimple::kMenuOctaveDown, CTabSimple::OnMenuTransOctDown)
    EVT_MENU(CTabSimple::kMenuGainNormalize, CTabSimple::OnMenuGainNormalize)
    EVT_MENU(CTabSimple::kMenuGainReset, CTabSimple::OnMenuGainReset)
    EVT_MENU(CTabSimple::kMenuCopy, CTabSimple::OnToolCopy)
    EVT_MENU(CTabSimple::kMenuPaste, CTabSimple::OnToolPaste)
    EVT_MENU(CTabSimple::kMenuManualImport, CTabSimple::OnMenuManualImport)
    EVT_MENU(CTabSimple::kMenuImportSelection, CTabSimple::OnMenuImportSelection)
    EVT_MENU(CTabSimple::kMenuZoomSelection, CTabSimple::OnMenuZoomSelection)
    EVT_MENU(CTabSimple::kMenuSave, CTabSimple::OnToolSave)
    EVT_MENU(CTabSimple::kMenuSaveAs, CTabSimple::OnMenuSaveAs)
    EVT_MENU(CTabSimple::kMenuConsolidate, CTabSimple::OnMenuConsolidate)
    EVT_MENU(CTabSimple::kMenuOnlineHelp, CTabSimple::OnMenuOnlineHelp)
    EVT_MENU(CTabSimple::kMenuTooltips, CTabSimple::OnMenuTooltips)
    EVT_MENU(CTabSimple::kMenuAbout, CTabSimple::OnMenuAbout)
    EVT_MENU_RANGE(CTabSimple::kMenuRecentFirst, CTabSimple::kMenuRecentLast, CTabSimple::OnMenuRecent)
    EVT_MENU_RANGE(CTabSimple::kGraphZoomAudioFile, CTabSimple::kGraphSplitSample, CTabSimple::OnMenuGraph)
    EVT_MENU(XRCID("ID_MENUITEM_LOOP_COPY_ALL"), CTabSimple::OnMenuLoopCopyAll)
    EVT_MENU_CLOSE(CTabSimple::OnMenuClose)
    EVT_MENU_HIGHLIGHT_ALL(CTabSimple::OnMenuHighlight)
    EVT_SLIDER(XRCID("ID_SLIDER_VOLUME"), CTabSimple::OnSliderVolume)
    EVT_SLIDER(XRCID("ID_VUMETER_V"), CTabSimple::OnSliderThreshold)
    EVT_SIZE(CTabSimple::OnSize)
    EVT_SIMPLE_APP_STATE(CTabSimple::OnAppState)
    EVT_COMMAND(wxID_ANY, EVT_JOB_CANCEL, CTabSimple::OnJobCancel)
    EVT_COMMAND(wxID_ANY, EVT_RECORD_STATE, CTabSimple::OnRecordState)
    EVT_SIMPLE_RECORD_LEVELS(CTabSimple::OnRecordMonitorData)
    EVT_SIMPLE_PLAYER_LEVELS(CTabSimple::OnPlayerMonitorData)
    EVT_MENU(CTabSimple::kMenuActivateSample, CTabSimple::OnMenuActivateSample)
    EVT_MENU(CTabSimple::kMenuRemoveSamples, CTabSimple::OnMenuRemoveSamples)
    EVT_MENU(CTabSimple::kMenuLocateMissing, CTabSimple::OnMenuLocateMissing)
    EVT_MENU(CTabSimple::kMenuRemoveMissing, CTabSimple::OnMenuRemoveMissing)
    EVT_MENU(CTabSimple::kMenuClearWarnings, CTabSimple::OnMenuClearWarnings)
wxEND_EVENT_TABLE();
// clang-format on

namespace {

// Supplies the menu of recent projects that OnDropOpen reads. While it is empty, that handler
// shows nothing.
CTabSimple::RecentProjectsSource g_recentProjects;
// The cross-fade percentage last set, shared by the whole program and separate from the value kept
// through Status. OnSpinLoopXFade writes both, and calling off a cross-fade drag puts both back.
int g_lastXFade = 0;

// The per-stroke actions of the loop controls.
class CLoopEnable : public CTabSimple::IAction {
public:
    explicit CLoopEnable(bool on) : m_on(on) {}
    void Apply(CTabSimple& page, TabSimple::CLoopEdit& edit) override
    {
        edit.SetLoopEnabled(m_on);
        // The commit has to come before UpdateStrokeLoopDecay, which reads the loop flag from the
        // stroke. Without it the decay flag would be worked out from the loop's former state.
        edit.Commit();
        if (Project::CStroke* stroke = edit.GetStroke())
            page.UpdateStrokeLoopDecay(*stroke);
    }
    // The instrument's flag depends on the strokes of the whole project, so it is worked out once,
    // after the last selected stroke has its new state.
    void Finish(CTabSimple& page) override { page.UpdateInstrumentLoopDecay(); }

private:
    bool m_on;
};

class CXFadePercent : public CTabSimple::IAction {
public:
    explicit CXFadePercent(int percent) : m_percent(percent) {}
    void Apply(CTabSimple&, TabSimple::CLoopEdit& edit) override { edit.SetXFade(m_percent); }
    // Nothing is left to do: the decay flags depend on the fade-out and loop switches, and a
    // cross-fade changes neither.
    void Finish(CTabSimple&) override {}

private:
    int m_percent;
};

// Falls back to a default-built set of limits when the program has none installed. That set is
// static, so the reference returned stays valid after the call, and callers need no null test.
const Kestor::Product::CLimits& Limits()
{
    static const Kestor::Product::CLimits standard;
    const Kestor::Product::CLimits* limits = Kestor::Product::CLimits::Get();
    return limits ? *limits : standard;
}

// A gain of 1 is 0 dB and a gain of 2 about 6.02 dB. Zero or less has no logarithm and becomes
// minus infinity, so a caller that needs a usable level has to clamp the result.
double ToDb(double gain)
{
    return gain > 0 ? 20.0 * std::log10(gain) : -std::numeric_limits<double>::infinity();
}

// The inverse of ToDb for positive gains: 0 dB gives 1 and -20 dB gives 0.1.
double FromDb(double dB)
{
    return std::pow(10.0, dB / 20.0);
}

// The action is a set of bits, so the flag is masked out rather than compared; other bits may be
// set beside it.
bool IsReset(const CSpinCtrlCustomEvent& event)
{
    return (event.GetAction() & CSpinCtrlCustomEvent::ACTION_RESET) != 0;
}

} // namespace

int CTabSimple::GetLastXFade()
{
    return g_lastXFade;
}

void CTabSimple::SetLastXFade(int percent)
{
    g_lastXFade = percent;
}

// Hands over the function, not the menu it returns: OnDropOpen merely reads that menu and builds
// one of its own from it.
void CTabSimple::SetRecentProjectsSource(RecentProjectsSource source)
{
    g_recentProjects = std::move(source);
}

// --- Raising commands ---------------------------------------------------------------------

void CTabSimple::RaiseCommand(int commandId)
{
    // The command is handled before this returns, so a caller may act on its outcome in the next
    // line. The event starts at the page itself and, like other command events, climbs to the
    // parent windows if nothing here takes it. Raising an id whose handler in the page's own table
    // raises it again would therefore never end.
    wxCommandEvent command(wxEVT_MENU, commandId);
    command.SetEventObject(this);
    GetEventHandler()->ProcessEvent(command);
}

void CTabSimple::RaiseCommand(const char* commandId)
{
    // A misspelled name gives no error here: the toolkit assigns it a new number, for which no
    // handler is registered, and the command has no effect.
    RaiseCommand(wxXmlResource::GetXRCID(commandId));
}

void CTabSimple::RaiseButton(const char* buttonId)
{
    // Sends the press that the named button would send, so the handler of that button runs whether
    // or not the button is on this page.
    wxCommandEvent command(wxEVT_BUTTON, wxXmlResource::GetXRCID(buttonId));
    command.SetEventObject(this);
    GetEventHandler()->ProcessEvent(command);
}

// --- Pop-up menus -----------------------------------------------------------------------------

void CTabSimple::ShowPopup(std::unique_ptr<wxMenu> menu, const wxPoint& position)
{
    // The tip goes first, as it belongs to the menu about to be replaced. The member then owns the
    // new menu, and the assignment destroys the former one. OnMenuHighlight needs the member to
    // find the entry under the mouse. The position is in the page's client coordinates, and the
    // entry's tip is anchored to it later.
    CloseMenuTip();
    m_lastMenu = std::move(menu);
    m_lastMenuAt = position;
    Kestor::Widget::ShowPopupMenu(*this, *m_lastMenu, position);
    CloseMenuTip();
}

void CTabSimple::OnMenuHighlight(wxMenuEvent& event)
{
    // Moving to another entry takes the former entry's tip down, even when the new entry has no
    // help text of its own.
    CloseMenuTip();
    event.Skip();
    // Entries are looked up in the menu last shown through ShowPopup. An event from a different
    // menu object, such as a submenu, gives no item and so no tip.
    const wxMenuItem* item =
        m_lastMenu && event.GetMenu() == m_lastMenu.get() ? m_lastMenu->FindItem(event.GetMenuId()) : nullptr;
    IConfigSettings* settings = IConfigSettings::GetApplicationSettings();
    if (!item || item->GetHelp().empty() || (settings && !settings->GetToolTipEnable()))
        return;
    // Above the menu, its tail on the menu's corner.
    const double scale = GetContentScaleFactor();
    const wxPoint anchor = m_lastMenuAt + wxPoint(static_cast<int>(16 * scale), 0);
    // The help text is read as a path: the title is its last part and the body the whole. An entry
    // with the help "/music/bass.prj" gets the title "bass.prj" above the full path. Help that is
    // not a path would need a tip of another form.
    m_menuTip = new Tooltip::CRichTip(this, nullptr, wxFileName(item->GetHelp()).GetFullName(),
                                      "\n" + item->GetHelp(), false, Tooltip::ETipKind::kBottomLeft, anchor, 0);
}

void CTabSimple::CloseMenuTip()
{
    // A tip that has gone already is no longer among the open ones.
    const std::vector<Tooltip::CRichTip*>& open = Tooltip::CRichTip::GetOpenTips();
    if (m_menuTip && std::find(open.begin(), open.end(), m_menuTip) != open.end())
        m_menuTip->Close();
    m_menuTip = nullptr;
}

wxPoint CTabSimple::BelowToolbar(wxWindow* button) const
{
    // Both positions go by way of screen coordinates, because the button may be nested in a panel
    // of the page, where its own position would be relative to that panel. The menu gets the
    // button's left edge and starts two pixels below the toolbar. A missing button or toolbar
    // leaves its coordinate at 0.
    int x = 0;
    if (button)
        x = ScreenToClient(button->GetScreenPosition()).x;
    int y = 0;
    if (m_pnlToolbar)
        y = ScreenToClient(m_pnlToolbar->GetScreenPosition()).y + m_pnlToolbar->GetSize().y + 2;
    return wxPoint(x, y);
}

void CTabSimple::OnDropOpen(wxCommandEvent&)
{
    if (!g_recentProjects)
        return;
    // The menu is borrowed from the source and just read; labels, help texts and ids are copied
    // out of it, so nothing here depends on it after the loop.
    const wxMenu* recent = g_recentProjects();
    if (!recent)
        return;
    // The entries carry the page's ids; a chosen one sends its project's command.
    auto menu = std::make_unique<wxMenu>();
    m_recentCommands.clear();
    for (const wxMenuItem* item : recent->GetMenuItems()) {
        // Separators and entries beyond the id range are passed over. Neither adds to
        // m_recentCommands, so place n in that list goes with the id kMenuRecentFirst + n.
        // OnMenuRecent relies on that match, which is why the two lines below must stay together.
        if (item->IsSeparator() || kMenuRecentFirst + static_cast<int>(m_recentCommands.size()) > kMenuRecentLast)
            continue;
        menu->Append(kMenuRecentFirst + static_cast<int>(m_recentCommands.size()), item->GetItemLabel(),
                     item->GetHelp());
        m_recentCommands.emplace_back(item->GetId(), item->GetHelp());
    }
    // The placeholder is disabled and has an id outside the recent range, so it cannot be mistaken
    // for an entry.
    if (menu->GetMenuItemCount() == 0)
        menu->Append(wxID_ANY, "No Recent Projects")->Enable(false);
    ShowPopup(std::move(menu), BelowToolbar(m_toolOpen));
}

void CTabSimple::OnMenuRecent(wxCommandEvent& event)
{
    // An id below the range would turn into a very large unsigned number, so the single comparison
    // below catches both ends.
    const size_t entry = static_cast<size_t>(event.GetId() - kMenuRecentFirst);
    if (entry >= m_recentCommands.size())
        return;
    // The command names the file the entry showed: the list may have
    // changed since the menu was built (a file gone drops out of it when a
    // menu opens), and the entry's number may be another file's by now.
    wxCommandEvent command(wxEVT_MENU, m_recentCommands[entry].first);
    // The text is the help string copied from the entry when the menu was built, which lets the
    // receiver go by the file and not by the entry's number.
    command.SetString(m_recentCommands[entry].second);
    command.SetEventObject(this);
    GetEventHandler()->ProcessEvent(command);
}

void CTabSimple::OnDropSave(wxCommandEvent&)
{
    auto menu = std::make_unique<wxMenu>();
    menu->Append(kMenuSaveAs, wxString("Save As.. (") + "Shift+" + "Ctrl+" + "S)");
    wxMenuItem* consolidate = menu->Append(kMenuConsolidate, "Consolidate Project");
    CProjectManager* manager = CProjectManager::Get();
    // Consolidating needs a manager, a project that has a file, and a project that is not
    // consolidated yet; otherwise the entry is shown greyed.
    consolidate->Enable(manager && manager->HasProjectFile() && !manager->IsConsolidated());
    ShowPopup(std::move(menu), BelowToolbar(m_toolSave));
}

void CTabSimple::OnToolTools(wxCommandEvent&)
{
    auto menu = std::make_unique<wxMenu>();
    // A bare new is right here: AppendSubMenu passes the submenu to its parent, which deletes it
    // along with itself.
    auto* level = new wxMenu;
    level->Append(kMenuGainNormalize, "Normalize");
    level->Append(kMenuGainReset, "Reset");
    menu->AppendSubMenu(level, "Level");
    ShowPopup(std::move(menu), BelowToolbar(m_toolTools));
}

void CTabSimple::OnDropImport(wxCommandEvent&)
{
    auto menu = std::make_unique<wxMenu>();
    menu->Append(kMenuManualImport, "Manual Import...");
    ShowPopup(std::move(menu), BelowToolbar(m_toolImport));
}

void CTabSimple::OnDropHelp(wxCommandEvent&)
{
    auto menu = std::make_unique<wxMenu>();
    menu->Append(kMenuOnlineHelp, "View Online Help");
    menu->Append(kMenuAbout, "About...");
    ShowPopup(std::move(menu), BelowToolbar(m_toolHelp));
}

// --- The graph's events ---------------------------------------------------------------------

void CTabSimple::OnGraphMouse(CGraphMouseEvent& event)
{
    if (m_graphHandler)
        m_graphHandler->OnGraphMouse(event);
}

void CTabSimple::OnGraphMarker(CGraphMarkerEvent& event)
{
    if (event.GetKind() == Plot::MARKER_SELECTION) {
        m_selBegin = event.GetStart();
        m_selEnd = event.GetEnd();
        // A press begins a new selection, so the remembered range is emptied whatever positions
        // the event carries.
        if (event.GetPhase() == CGraphMarkerEvent::PRESS)
            m_selBegin = m_selEnd = 0;
        // A click without a drag ends with an empty range and opens no menu. For a longer one the
        // range stays in the two members after the menu has gone, since the menu's commands come
        // without positions and OnMenuZoomSelection reads it from there.
        if (event.GetPhase() == CGraphMarkerEvent::RELEASE && m_selEnd - m_selBegin > 0) {
            auto menu = std::make_unique<wxMenu>();
            menu->Append(kMenuZoomSelection, "Zoom Selection");
            menu->Append(kMenuImportSelection, "Import Selection");
            ShowPopup(std::move(menu), ScreenToClient(wxGetMousePosition()));
        }
    }
    // The handler sees the selection's events too, after the popup has been dealt with, and not
    // just those of the other markers.
    if (m_graphHandler)
        m_graphHandler->OnGraphMarker(event);
}

void CTabSimple::OnGraphCurve(CGraphCurveEvent& event)
{
    if (m_graphHandler)
        m_graphHandler->OnGraphPan(event);
}

void CTabSimple::OnMenuZoomSelection(wxCommandEvent&)
{
    if (m_graphHandler)
        m_graphHandler->ZoomToRange(m_selBegin, m_selEnd);
}

void CTabSimple::OnMenuImportSelection(wxCommandEvent&)
{
    RaiseCommand("ID_MENUITEM_IMPORT_SELECTION");
}

void CTabSimple::OnMenuClose(wxMenuEvent& event)
{
    CloseMenuTip();
    // The guide line belongs to the graph's context menu, so it goes out when that very menu
    // closes. The closing of another menu, such as a toolbar drop-down, leaves it alone.
    if (m_contextMenu && event.GetMenu() == m_contextMenu)
        if (CPnlWaveGraph* graph = GetGraph(0))
            graph->SetGuideLineVisible(false);
    event.Skip();
}

// --- Play, transfer, cancel -------------------------------------------------------------------

void CTabSimple::OnBtnPlay(wxCommandEvent&)
{
    // While a recording is active the button ends it and starts no playback; the return keeps the
    // same click from doing both.
    if (m_recordHandler && m_recordHandler->IsActive()) {
        m_recordHandler->RequestState(TabSimple::CRecordHandler::kIdle);
        return;
    }
    // One button serves both purposes, so the press is passed on as that of the stop or the play
    // button, depending on whether audio is playing at the moment.
    RaiseButton(m_isPlaying ? "ID_BUTTON_STOP_AUDIO" : "ID_BUTTON_PLAY_AUDIO");
}

void CTabSimple::OnBtnTransfer(wxCommandEvent& event)
{
    // The main frame generates and transfers.
    event.Skip();
}

void CTabSimple::OnBtnCancel(wxCommandEvent&)
{
    // The button is put back first, so it comes to rest even when there is no progress sink to
    // cancel.
    RestCancelButton();
    if (Progress::CProgress* sink = Progress::CProgress::Get())
        sink->Cancel();
}

// --- Settings kept in the system parameters -----------------------------------------------------

void CTabSimple::OnChkLoopQuantize(wxCommandEvent&)
{
    // The check box already has its new state when the event arrives, so its value is written as
    // it is. This differs from the loop and fade buttons, whose handlers find the old state and
    // flip the button themselves.
    if (Project::CProject* project = CurrentProject())
        project->SetSystemParam(SysP::kLoopQuant, Pages::ClampedParam(Project::SystemParamTable(), SysP::kLoopQuant,
                                                                        m_chkLoopQuantize->GetValue() ? 1 : 0));
}

void CTabSimple::OnChkLoopOutline(wxCommandEvent&)
{
    if (Project::CProject* project = CurrentProject())
        project->SetSystemParam(SysP::kLoopOut, Pages::ClampedParam(Project::SystemParamTable(), SysP::kLoopOut,
                                                                      m_chkLoopOutline->GetValue() ? 1 : 0));
}

void CTabSimple::OnBtnKbdPlay(wxCommandEvent&)
{
    if (Project::CProject* project = CurrentProject()) {
        // The stored parameter is what gets toggled, not the button's look, so a press reverses
        // the real state even if the button shows something else.
        const bool on = project->GetSystemParam(SysP::kPlayKbd).AsBool();
        project->SetSystemParam(SysP::kPlayKbd,
                                Pages::ClampedParam(Project::SystemParamTable(), SysP::kPlayKbd, on ? 0 : 1));
    }
}

void CTabSimple::OnSliderVolume(wxCommandEvent& event)
{
    Project::CProject* project = CurrentProject();
    const int maximum = m_sliderVolume->GetMax();
    // A slider with no range would lead to a division by zero below. Otherwise the position
    // becomes a share of the maximum: 75 of 100 gives a volume of 0.75.
    if (!project || maximum <= 0)
        return;
    const double volume = std::clamp(static_cast<double>(event.GetInt()) / maximum, 0.0, 1.0);
    project->SetSystemParam(SysP::kVolume, Pages::ClampedParam(Project::SystemParamTable(), SysP::kVolume, volume));
}

// --- Instrument fields ----------------------------------------------------------------------------

void CTabSimple::OnChkDynamics(wxCommandEvent&)
{
    Project::CProject* project = CurrentProject();
    if (!project)
        return;
    // The scope joins the switch and the category's preset values that follow it. Those values are
    // written afresh, so changes made to the six preset parameters by hand are lost with this
    // click.
    Project::CSyncScope scope(project);
    project->SetInstrumentParamScoped(
        IP::kCategoryDynamicsEnable,
        Pages::ClampedParam(Project::InstrumentParamTable(), IP::kCategoryDynamicsEnable,
                            m_chkDynamics->GetValue() ? 1 : 0));
    ApplyCategoryDefaults();
}

void CTabSimple::OnComboCategory(wxCommandEvent& event)
{
    Project::CProject* project = CurrentProject();
    const int selection = event.GetInt();
    // The toolkit reports -1 when nothing is chosen, and the list may be shorter than the number
    // given, so both ends are tested before m_categories is read.
    if (!project || selection < 0 || selection >= static_cast<int>(m_categories.size()))
        return;
    // The row in the list is not itself the category. It leads through m_categories to an index,
    // and that index to the pair of category and subcategory that the project stores.
    const Kestor::Product::SCategoryIndex position(m_categories[static_cast<size_t>(selection)].index);
    if (!position.IsValid())
        return;
    const Kestor::Product::SCategoryPair pair = position.GetEntry();
    Project::CSyncScope scope(project);
    project->SetInstrumentParam(IP::kCategoryCategory, Pages::ClampedParam(Project::InstrumentParamTable(),
                                                                           IP::kCategoryCategory, pair.category));
    project->SetInstrumentParam(IP::kCategorySubCategory,
                                Pages::ClampedParam(Project::InstrumentParamTable(), IP::kCategorySubCategory,
                                                    pair.subcategory & 0xFF));
    // Has to follow the two assignments, because it reads the category and subcategory back from
    // the project to choose the preset.
    ApplyCategoryDefaults();
}

void CTabSimple::OnTextName(wxCommandEvent&)
{
    Project::CProject* project = CurrentProject();
    // Kept from before ApplyTypedName, which may change the stored name. The comparison below
    // needs the old one to tell a real edit from a text that merely repeats what the project
    // holds.
    const wxString before = project ? project->GetInstrumentParam(IP::kName).GetText() : wxString();
    ApplyTypedName();
    // Typing goes on until it pauses; not the change event of a text that
    // the field showed as the name once the typing had ended.
    if ((m_nameTyping || m_txtName->GetText() != before) && m_nameTimer) {
        m_nameTyping = true;
        // A one-shot timer that starts anew with each edit, so the pause is measured from the last
        // key and not from the first.
        m_nameTimer->Start(kNameTypingPauseMs, true);
    }
}

void CTabSimple::ApplyTypedName()
{
    Kestor::Product::SInstrumentNameParts parts;
    parts.main = m_txtName->GetText();
    Kestor::Product::SNameFit fit;
    Kestor::Product::FitInstrumentName(2, parts, fit);
    // Shown before the tests below, so the display follows the typing even without a project or
    // when the text is refused.
    ShowNameMonitor(fit.status);
    Project::CProject* project = CurrentProject();
    // A name too long for the display: the longest beginning of the whole
    // text that it shows, the same however the typing came in.
    if (!project || fit.status == Kestor::Product::NAME_ERROR)
        return;
    // Leaving here when the name stays the same also comes before JoinNextSync. Otherwise the
    // history would be told to join a sync that this edit does not cause.
    if (project->GetInstrumentParam(IP::kName).GetText() == fit.text)
        return;
    // A name typed in one go is one step of the undo history. The change is
    // delivered at once, so that its own sync continues the step.
    if (CUndoHistory* history = CUndoHistory::Get())
        history->JoinNextSync();
    // Marks the change as coming from the name field while the scope delivers it. The inner block
    // makes the scope end, and so the delivery happen, before the flag drops again.
    m_nameFromField = true;
    {
        Project::CSyncScope scope(project, 1);
        project->SetInstrumentParam(IP::kName, Project::ParamValue(fit.text));
    }
    m_nameFromField = false;
}

void CTabSimple::EndNameTyping()
{
    // A pause and a loss of focus may both lead here, so the timer is stopped first and cannot
    // fire for typing that has already been ended.
    if (m_nameTimer)
        m_nameTimer->Stop();
    if (m_nameTyping) {
        m_nameTyping = false;
        // The last keys' change event may still be queued.
        ApplyTypedName();
        // The project may hold a shorter name than the field shows, since a long text is cut to
        // fit. The field is brought into line here, at the end of the typing, and not while keys
        // are still coming in.
        if (Project::CProject* project = CurrentProject()) {
            const wxString name = project->GetInstrumentParam(IP::kName).GetText();
            if (name != m_txtName->GetText())
                ShowInstrumentName(name);
        }
    }
    // Ends the joining even if no typing was under way, so that a later change of the name starts
    // a step of its own.
    if (CUndoHistory* history = CUndoHistory::Get())
        history->EndJoin();
}

void CTabSimple::OnTextNameLeft(wxFocusEvent& event)
{
    EndNameTyping();
    event.Skip();
}

// --- The audio file -------------------------------------------------------------------------------

void CTabSimple::OnComboAudioFile(wxCommandEvent& event)
{
    Project::CProject* project = CurrentProject();
    if (!project || !project->HasFocusedMedia() || !project->HasFocus())
        return;
    // An event that carries no text falls back on what the combo box shows.
    const wxString chosen = event.GetString().empty() ? m_comboAudioFile->GetShownText() : event.GetString();
    int mediaId = -1;
    // The combo gives a display name and not an id, so the media are searched for it; if two share
    // a name, the first in the project's order is taken.
    for (auto it = project->MediaBegin(); it != project->MediaEnd(); ++it)
        if ((*it)->GetDisplayName() == chosen) {
            mediaId = (*it)->GetId();
            break;
        }
    // Neither an unknown name nor the file that is already in focus moves the focus.
    if (mediaId == -1 || mediaId == project->GetFocusedMediaId())
        return;
    // Of the strokes cut from the file, the one that starts first: in an
    // enabled zone if there is one, else in a disabled zone.
    const Project::CStroke* best[2] = {nullptr, nullptr};
    for (auto zone = project->ZonesBegin(); zone != project->ZonesEnd(); ++zone) {
        // Slot 0 collects the candidate from enabled zones and slot 1 the one from disabled zones;
        // both are filled in the same walk, and the choice between them waits until the end.
        const int slot = (*zone)->GetParam(ZP::kIsEnabled).AsBool() ? 0 : 1;
        const auto& strokes = (*zone)->GetStrokes();
        for (auto stroke = strokes.rbegin(); stroke != strokes.rend(); ++stroke) {
            if ((*stroke)->GetParam(SP::kFileID).AsInt() != mediaId)
                continue;
            // The comparison is strict, so on equal starts the stroke met first stays. Within a
            // zone the walk runs backwards, which makes that the last one in the zone; between
            // zones it is the one in the earlier zone.
            if (!best[slot] || (*stroke)->GetParam(SP::kStart).GetNumber() < best[slot]->GetParam(SP::kStart).GetNumber())
                best[slot] = stroke->get();
        }
    }
    const Project::CStroke* winner = best[0] ? best[0] : best[1];
    if (!winner)
        return;
    Project::CSyncScope scope(project);
    project->FocusStroke(winner->GetGlobalId(), true);
}

namespace {
CTabSimple::LaunchHook g_launchHook;
} // namespace

void CTabSimple::SetLaunchHook(LaunchHook hook)
{
    g_launchHook = std::move(hook);
}

bool CTabSimple::Launch(const wxString& kind, const wxString& target)
{
    // With a hook set, nothing is started on the desktop, and the hook's answer becomes the
    // result. Otherwise "browser" opens the web browser, and another kind, such as "folder", goes
    // to the default application for the target.
    if (g_launchHook)
        return g_launchHook(kind, target);
    if (kind == "browser")
        return wxLaunchDefaultBrowser(target);
    return wxLaunchDefaultApplication(target);
}

void CTabSimple::OnBtnShowFile(wxCommandEvent&)
{
    Project::CProject* project = CurrentProject();
    if (!project || !project->HasFocusedMedia() || !project->HasFocus())
        return;
    const Project::CMediaFile* media = project->GetFocusedMedia();
    if (!media)
        return;
    const wxString path = media->GetFullName();
    // A file that is no longer at its path opens nothing, even if its folder still exists.
    if (!wxFileName::Exists(path))
        return;
    // The folder that holds the file opens in the desktop's file manager.
    Launch("folder", wxFileName(path).GetPath());
}

// --- Views ------------------------------------------------------------------------------------------

void CTabSimple::OnBtnZoomAll(wxCommandEvent&)
{
    if (m_graphHandler)
        m_graphHandler->ZoomAudioFile();
}

void CTabSimple::OnBtnZoomSample(wxCommandEvent&)
{
    if (m_graphHandler)
        m_graphHandler->ZoomStartStop();
}

void CTabSimple::OnBtnZoomStart(wxCommandEvent&)
{
    if (m_graphHandler)
        m_graphHandler->ZoomStart();
}

void CTabSimple::OnBtnZoomLoop(wxCommandEvent&)
{
    if (m_graphHandler)
        m_graphHandler->ZoomLoop();
}

// --- Edits of the selected samples and zones ---------------------------------------------------------

void CTabSimple::OnBtnLoopEnable(wxCommandEvent&)
{
    Project::CProject* project = CurrentProject();
    if (!project || !project->HasFocus())
        return;
    Project::CSyncScope scope(project);
    // The button still shows the state before the click, so the new one is its opposite and has to
    // be set on the button by hand. The same value then goes to the selected strokes, which end up
    // alike even if their loops differed before.
    const bool on = !m_btnLoopEnable->GetValue();
    m_btnLoopEnable->SetValue(on);
    CLoopEnable action(on);
    ApplyToSelectedStrokes(action);
    UpdateLoopDecayFlags();
    UpdateInstrumentLoopDecay();
}

void CTabSimple::OnBtnFadeIn(wxCommandEvent&)
{
    Project::CProject* project = CurrentProject();
    // The thumbnail is needed for its sample rate, which the fade's length is worked out from
    // below.
    if (!project || !project->HasFocus() || !m_mediaThumb)
        return;
    Project::CSyncScope scope(project);
    const bool on = !m_btnFadeIn->GetValue();
    m_btnFadeIn->SetValue(on);
    const Project::ParamTable& table = Project::StrokeParamTable();
    project->SetSelectedStrokesParam(SP::kFadeInEnable, Pages::ClampedParam(table, SP::kFadeInEnable, on), 0);
    // Switching on also resets the length to a hundredth of a second, counted in samples: 441 at a
    // rate of 44100. Switching off leaves the length as it was.
    if (on)
        project->SetSelectedStrokesParam(
            SP::kFadeInLength, Pages::ClampedParam(table, SP::kFadeInLength, 0.01 * m_mediaThumb->GetRate()), 0);
}

void CTabSimple::OnBtnFadeOut(wxCommandEvent&)
{
    Project::CProject* project = CurrentProject();
    if (!project || !project->HasFocus())
        return;
    const bool old = m_btnFadeOut->GetValue();
    m_btnFadeOut->SetValue(!old);
    Project::CSyncScope scope(project);
    project->SetSelectedStrokesParam(SP::kFadeOutEnable,
                                     Pages::ClampedParam(Project::StrokeParamTable(), SP::kFadeOutEnable, !old), 0);
    // The decay flags depend on the fade-out switch, so they are worked out again once it is
    // written: first those of the selected strokes, then the instrument's.
    UpdateLoopDecayFlags();
    UpdateInstrumentLoopDecay();
    project->RefreshGraph();
}

void CTabSimple::OnBtnUnpitched(wxCommandEvent&)
{
    Project::CProject* project = CurrentProject();
    if (!project || !project->HasFocus())
        return;
    // The sync shows the new state.
    const int mode = m_btnUnpitched->GetValue() ? 0 : 1;
    // A button that is down sends mode 0 and one that is up sends mode 1, to the selected zones as
    // a group. The button itself is not flipped here.
    project->SetSelectedZonesParam(ZP::kZoneMode, Pages::ClampedParam(Project::ZoneParamTable(), ZP::kZoneMode, mode));
}

void CTabSimple::OnSpinFadeOut(CSpinCtrlCustomEvent& event)
{
    Project::CProject* project = CurrentProject();
    if (!project || !project->HasFocus())
        return;
    const Project::CStroke* focused = project->GetFocusedStroke();
    const Project::ParamTable& table = Project::StrokeParamTable();
    const double ms = std::clamp(event.GetValue(), 0.0, 40000.0);
    Project::CSyncScope scope(project);
    // The focused sample's loop switch picks the parameter for the whole selection. The field
    // counts milliseconds, up to 40 seconds, but the loop decay is kept in seconds and the
    // fade-out length in samples: 500 ms becomes 0.5 in the first case and 22050 in the second at
    // a rate of 44100.
    if (focused->GetParam(SP::kLoopEnabled).AsBool()) {
        // With the loop on the time is the loop's decay.
        if (IsReset(event))
            project->ResetSelectedStrokesParam(SP::kLoopDecay, 0);
        else
            project->SetSelectedStrokesParam(SP::kLoopDecay, Pages::ClampedParam(table, SP::kLoopDecay, ms / 1000), 0);
    } else if (IsReset(event)) {
        project->ResetSelectedStrokesParam(SP::kFadeOutLength, 0);
    } else if (m_mediaThumb) {
        // The length in samples needs the rate of the thumbnail, so without one the fade-out stays
        // as it is. A reset or a loop decay needs no rate and works regardless.
        project->SetSelectedStrokesParam(
            SP::kFadeOutLength, Pages::ClampedParam(table, SP::kFadeOutLength, ms / 1000 * m_mediaThumb->GetRate()), 0);
    }
    project->RefreshGraph();
}

void CTabSimple::OnSpinSampleGain(CSpinCtrlCustomEvent& event)
{
    Project::CProject* project = CurrentProject();
    if (!project || !project->HasFocus())
        return;
    const Kestor::Product::CLimits& limits = Limits();
    // One change for the whole step, so that it is one undo step.
    Project::CSyncScope scope(project);
    if (IsReset(event)) {
        project->ResetSelectedStrokesParam(SP::kGain, 0);
        return;
    }
    const double v = std::clamp(event.GetValue(), limits.GetMinGainDb(), limits.GetMaxGainDb());
    Project::CStroke* focused = project->GetFocusedStroke();
    const Project::ParamTable& table = Project::StrokeParamTable();
    // A single sample simply takes the value in the field. With several selected, the field stands
    // for the focused sample, and the others follow by the same difference.
    if (!project->HasMultipleSelected(1)) {
        project->SetStrokeParamAs(focused, SP::kGain, Pages::ClampedParam(table, SP::kGain, FromDb(v)), 0);
        return;
    }
    const double r = ToDb(focused->GetParam(SP::kGain).GetNumber());
    // The change is a difference in decibels, so the samples keep their distances. If the focused
    // sample goes from 0 to 2 dB, another at -6 dB goes to -4 dB.
    double d = v - r;
    // The two can be equal when the focused sample already stands at a limit and the clamp holds
    // the value there. The difference would then be zero, so a whole step is taken instead,
    // upwards for a positive level, and the other samples still move.
    if (v == r)
        d = r > 0 ? limits.GetGainStepDb() : -limits.GetGainStepDb();
    const std::vector<int> ids = project->GetSelection(1);
    for (int id : ids) {
        Project::CStroke* stroke = project->GetStroke(id);
        if (!stroke)
            continue;
        // Each sample is held to the limits by itself, so the distances between them shrink once
        // one of them reaches a limit.
        const double g = std::clamp(ToDb(stroke->GetParam(SP::kGain).GetNumber()) + d, limits.GetMinGainDb(), limits.GetMaxGainDb());
        project->SetStrokeParamAs(stroke, SP::kGain, Pages::ClampedParam(table, SP::kGain, FromDb(g)), 0);
    }
}

void CTabSimple::OnSpinDetune(CSpinCtrlCustomEvent& event)
{
    Project::CProject* project = CurrentProject();
    if (!project || !project->HasFocus())
        return;
    if (IsReset(event)) {
        project->ResetSelectedStrokesParam(SP::kDetune, 0);
        return;
    }
    const Kestor::Product::CLimits& limits = Limits();
    // Whole cents are stored: a value of 12.6 becomes 13 before the limits are applied. Unlike the
    // gain, the selected samples all take this same value and not a difference.
    const double cents = std::clamp(std::round(event.GetValue()), static_cast<double>(limits.GetMinDetuneCents()),
                                    static_cast<double>(limits.GetMaxDetuneCents()));
    project->SetSelectedStrokesParam(SP::kDetune, Pages::ClampedParam(Project::StrokeParamTable(), SP::kDetune, cents),
                                     0);
}

void CTabSimple::OnSpinLoopXFade(CSpinCtrlCustomEvent& event)
{
    Project::CProject* project = CurrentProject();
    if (!project || !project->HasFocus())
        return;
    // A reset ignores the field's value and takes the fixed percentage. Otherwise the value is
    // rounded and kept between 0 and 100, so 33.4 becomes 33.
    const int wanted = IsReset(event) ? kResetXFadePercent
                                      : static_cast<int>(std::clamp(std::round(event.GetValue()), 0.0, 100.0));
    CXFadePercent action(wanted);
    ApplyToSelectedStrokes(action);
    // A loop holds its cross-fade shorter than asked when that would reach
    // before the start: what the focused sample holds now is the value set,
    // shown, stepped from next and used by later loop edits, so a step past
    // that limit changes nothing.
    const Project::CStroke* focused = project->GetFocusedStroke();
    // Has to be read after the action has run, or it would give the old cross-fade. Without a
    // focused sample the percentage asked for stands in.
    const int x = focused ? TabSimple::XFadePercentOf(*focused) : wanted;
    g_lastXFade = x;
    Status::StoreLoopXFade(Status::GetLoopXFadeSetting(), x);
    ShowSelectedLoopXFade(*project);
}

void CTabSimple::OnSpinRootKey(CSpinCtrlCustomEvent& event)
{
    Project::CProject* project = CurrentProject();
    if (!project || !project->HasFocus())
        return;
    const Kestor::Product::CLimits& limits = Limits();
    // The field's value is rounded to a whole key before the conversion, so that 59.7 gives 60 and
    // is not cut down to 59.
    const int key = static_cast<int>(std::clamp(std::round(event.GetValue()), static_cast<double>(limits.GetLowestKey()),
                                                static_cast<double>(limits.GetHighestKey())));
    // A drag's steps only show the key it has reached; its end moves the
    // sample (OnSpinDrag), as a move could not be called off.
    if (event.IsDragStep()) {
        ShowRootKey(*project);
        return;
    }
    Project::CSyncScope scope(project);
    // The two extra actions are tested as bits and before the move below, since they come through
    // the same event as a change of key. Each returns without moving the sample.
    if (event.GetAction() & CSpinCtrlCustomEvent::ACTION_EXTRA2) {
        CSampleWarnings* warnings = CSampleWarnings::Get();
        if (!warnings)
            return;
        // With several zones selected their own root keys say which warnings go; otherwise the key
        // in the field does. A selected id that has no zone is passed over.
        if (project->HasMultipleSelected(0)) {
            for (int zoneId : project->GetSelection(0))
                if (const Project::CZone* zone = project->GetZone(zoneId))
                    warnings->ClearZone(zone->GetRootKey());
        } else {
            warnings->ClearZone(key);
        }
        return;
    }
    if (event.GetAction() & CSpinCtrlCustomEvent::ACTION_EXTRA1) {
        ReanalyzeRootKey();
        return;
    }
    // The moved sample stays focused at its new key.
    project->MoveStrokeToKey(project->GetFocusedStrokeId(), key, false);
    project->ResetSelectionToFocus();
}

void CTabSimple::OnSpinDrag(CSpinCtrlCustomEvent& event)
{
    CUndoHistory* history = CUndoHistory::Get();
    Project::CProject* project = CurrentProject();
    if (!history || !project)
        return;
    const int id = event.GetId();
    switch (event.GetAction()) {
    case CSpinCtrlCustomEvent::DRAG_PRESS: {
        // What the control writes into each selected sample.
        std::vector<int> params;
        if (id == XRCID("ID_SPIN_SAMPLE_GAIN"))
            params = {SP::kGain};
        else if (id == XRCID("ID_SPIN_SIMPLE_DETUNE"))
            params = {SP::kDetune};
        else if (id == XRCID("ID_SPIN_FADEOUT"))
            params = {SP::kLoopDecay, SP::kFadeOutLength};
        else if (id == XRCID("ID_SPIN_LOOP_XFADE"))
            params = TabSimple::CLoopEdit::WrittenParams();
        // A control with no entry above, such as the root key, leaves the list empty. The gesture
        // is then held without starting values, which fits the root key, as its drag steps write
        // nothing to the project.
        Project::CNamedValues start;
        if (!params.empty() && project->HasFocus()) {
            std::vector<int> ids = project->GetSelection(1);
            // The focused sample is added if the selection lacks it, because a handler may write
            // to it directly, as OnSpinSampleGain does when no more than one sample is selected.
            // Its values at the press would otherwise be missing.
            if (std::find(ids.begin(), ids.end(), project->GetFocusedStrokeId()) == ids.end())
                ids.push_back(project->GetFocusedStrokeId());
            for (int strokeId : ids)
                if (const Project::CStroke* stroke = project->GetStroke(strokeId))
                    start.TakeStroke(*stroke, params);
        }
        // Neither remembered cross-fade is a stroke parameter, so the starting values do not hold
        // them. They are kept here for a drag that is called off.
        m_xfadeAtPress[0] = g_lastXFade;
        m_xfadeAtPress[1] = Status::ReadLoopXFade(Status::GetLoopXFadeSetting());
        history->HoldGesture(start);
        break;
    }
    case CSpinCtrlCustomEvent::DRAG_END:
        history->EndGesture();
        if (id == XRCID("ID_SPIN_ROOT_KEY")) {
            // The key the drag came to, as one edit of its own; the control
            // then shows the key the sample is at (the move may be refused).
            CSpinCtrlCustomEvent moved(EVT_SPINCTRL_CUSTOM, id);
            // The value and the source are taken over but not the action, so that OnSpinRootKey
            // gets past its test for a drag step and makes the move.
            moved.SetValue(event.GetValue());
            moved.SetEventObject(event.GetEventObject());
            OnSpinRootKey(moved);
            ShowRootKey(*project);
        }
        break;
    case CSpinCtrlCustomEvent::DRAG_CALL_OFF:
        // The cross-fade remembered goes back first: the taking back shows
        // it when several zones are selected.
        if (id == XRCID("ID_SPIN_LOOP_XFADE") && m_xfadeAtPress[0] >= 0) {
            g_lastXFade = m_xfadeAtPress[0];
            Status::StoreLoopXFade(Status::GetLoopXFadeSetting(), m_xfadeAtPress[1]);
        }
        history->CallOff();
        break;
    default:
        break;
    }
}

// --- Loop tuning and copying -------------------------------------------------------------------------

void CTabSimple::OnBtnLoopTunePlus(wxCommandEvent&)
{
    TuneLoop(1);
}

void CTabSimple::OnBtnLoopTuneMinus(wxCommandEvent&)
{
    TuneLoop(-1);
}

void CTabSimple::TuneLoop(int step)
{
    Project::CProject* project = CurrentProject();
    if (!project || !project->HasFocus() || !m_mediaThumb)
        return;
    Project::CStroke* stroke = project->GetFocusedStroke();
    const CStrokeEdit edit(project, stroke);
    double pitch = edit.GetEstimatedPitch();
    // An unclear estimate could be far from the real pitch, so the nominal pitch is used instead
    // and the click still has a period to work with.
    if (edit.GetPitchClarity() < 0.85f)
        pitch = edit.GetNominalPitch();
    const double rate = m_mediaThumb->GetRate();
    // Written as negated comparisons so that a value that is not a number is refused as well as
    // zero and negative ones; a plain test for zero or less would let it through.
    if (!(pitch > 0) || !(rate > 0))
        return;
    // One click moves the loop's end by a hundredth of a period.
    const double period = rate / pitch;
    // At a rate of 44100 and a pitch of 220.5 Hz the period is 200 samples, so one click changes
    // the length by 2 samples, or by -2 for the minus button. The sign is taken apart from the
    // size and put back at the end.
    const double d = period * std::abs(step) / 100.0 * (step < 0 ? -1 : 1);
    TabSimple::CLoopEdit loop(project, stroke, m_mediaThumb, true, true);
    double length = loop.GetLoopLength() + d;
    // Shortening a loop past nothing would put the stop before the loop start, so a negative
    // length becomes 1.
    if (length < 0)
        length = 1;
    // The loop start stays where it is; the new length is reached by moving the stop alone.
    loop.SetStop(loop.GetLoopStart() + length);
}

void CTabSimple::OnMenuLoopCopyAll(wxCommandEvent&)
{
    Project::CProject* project = CurrentProject();
    if (!project || !project->HasFocus())
        return;
    Project::CStroke* focused = project->GetFocusedStroke();
    const TabSimple::SLoopValues values(*focused);
    // Kept as a distance from the sample start, as in PasteZoneProperties, because the other
    // samples start elsewhere in their files. A loop that begins 4000 samples into the focused one
    // is asked to begin 4000 samples into the others too.
    const double offset = values.GetLoopStart() - values.GetStart();
    const double length = values.GetLoopLength();
    const int xfade = values.GetXFade();
    const bool fadeOut = focused->GetParam(SP::kFadeOutEnable).AsBool();
    const Project::ParamValue decay = focused->GetParam(SP::kLoopDecay);
    {
        Project::CSyncScope scope(project);
        // The targets are the samples of all zones except the focused one, whether or not they are
        // selected or enabled. They are listed first, so the edits do not run while the zones are
        // being walked.
        std::vector<Project::CStroke*> strokes;
        for (auto zone = project->ZonesBegin(); zone != project->ZonesEnd(); ++zone)
            for (const auto& stroke : (*zone)->GetStrokes())
                if (stroke.get() != focused)
                    strokes.push_back(stroke.get());
        for (Project::CStroke* stroke : strokes) {
            project->SetStrokeParamAs(stroke, SP::kFadeOutEnable,
                                      Pages::ClampedStrokeParam(*stroke, SP::kFadeOutEnable, fadeOut), 0);
            project->SetStrokeParamAs(stroke, SP::kLoopDecay, decay, 0);
            {
                TabSimple::CLoopEdit loop(project, stroke, ThumbOf(*project, *stroke), false);
                // The stop is measured from the loop start the edit holds, so the start comes
                // first, and the cross-fade is set last, on the finished loop. The block closes
                // before the decay flag is worked out from the stroke.
                loop.SetLoopEnabled(values.IsLoopEnabled());
                loop.SetLoopStart(loop.GetStart() + offset);
                loop.SetStop(loop.GetLoopStart() + length);
                loop.SetXFade(xfade);
            }
            UpdateStrokeLoopDecay(*stroke);
        }
        UpdateInstrumentLoopDecay();
    }
    // Stands outside the block, so the interface is refreshed after the scope with the copied
    // loops has ended.
    AppUpdateUI();
}

// --- Toolbar commands -----------------------------------------------------------------------------

void CTabSimple::OnToolNew(wxCommandEvent&)
{
    RaiseCommand("ID_MENUITEM_NEW_PROJECT");
}

void CTabSimple::OnToolOpen(wxCommandEvent&)
{
    RaiseCommand("ID_MENUITEM_OPEN_PROJECT");
}

void CTabSimple::OnToolSave(wxCommandEvent&)
{
    RaiseCommand("ID_MENUITEM_SAVE_PROJECT");
}

void CTabSimple::OnMenuSaveAs(wxCommandEvent&)
{
    RaiseCommand("ID_MENUITEM_SAVEAS_PROJECT");
}

void CTabSimple::OnMenuConsolidate(wxCommandEvent&)
{
    RaiseCommand("ID_MENUITEM_CONSOLIDATE_PROJECT");
}

void CTabSimple::OnToolImport(wxCommandEvent&)
{
    RaiseCommand("ID_MENUITEM_IMPORT_SMART");
}

void CTabSimple::OnMenuManualImport(wxCommandEvent&)
{
    RaiseCommand("ID_MENUITEM_IMPORT_MULTI");
}

void CTabSimple::OnToolConfig(wxCommandEvent&)
{
    // The command is handled before this returns, so the graph is redrawn with whatever settings
    // were chosen. The project is asked for afterwards, not kept from before the command.
    RaiseCommand("ID_MENUITEM_SETTINGS");
    if (Project::CProject* project = CurrentProject())
        project->RefreshGraph();
}

void CTabSimple::OnToolUndo(wxCommandEvent&)
{
    RaiseCommand("ID_MENUITEM_UNDO");
}

void CTabSimple::OnToolRedo(wxCommandEvent&)
{
    RaiseCommand("ID_MENUITEM_REDO");
}

void CTabSimple::OnToolCopy(wxCommandEvent&)
{
    RaiseCommand("ID_MENUITEM_COPY_ZONE");
}

void CTabSimple::OnToolPaste(wxCommandEvent&)
{
    RaiseCommand("ID_MENUITEM_PASTE_ZONE");
}

void CTabSimple::OnBtnZoneSelectAll(wxCommandEvent&)
{
    RaiseCommand("ID_SELECT_ALL");
}

void CTabSimple::OnBtnRemoveZone(wxCommandEvent&)
{
    RaiseCommand("ID_MENUITEM_REMOVE");
}

void CTabSimple::OnBtnManage(wxCommandEvent&)
{
    RaiseCommand("ID_OPEN_MANAGER");
}

void CTabSimple::OnBtnTransposeInc(wxCommandEvent&)
{
    RaiseCommand("ID_MENUITEM_TRANS_SEM_UP");
}

void CTabSimple::OnBtnTransposeDec(wxCommandEvent&)
{
    RaiseCommand("ID_MENUITEM_TRANS_SEM_DOWN");
}

void CTabSimple::OnMenuTransOctUp(wxCommandEvent&)
{
    RaiseCommand("ID_MENUITEM_TRANS_OCT_UP");
}

void CTabSimple::OnMenuTransOctDown(wxCommandEvent&)
{
    RaiseCommand("ID_MENUITEM_TRANS_OCT_DOWN");
}

void CTabSimple::OnMenuGainNormalize(wxCommandEvent&)
{
    RaiseCommand("ID_MENUITEM_STROKE_GAIN_NORMALIZE");
}

void CTabSimple::OnMenuGainReset(wxCommandEvent&)
{
    RaiseCommand("ID_MENUITEM_STROKE_GAIN_RESET");
}

void CTabSimple::OnMenuOnlineHelp(wxCommandEvent&)
{
    bool opened = false;
    {
        // The toolkit's own word on a browser that did not start names
        // system errors; the box below says it for a musician.
        wxLogNull quiet;
        // The log is silenced just for this block, so it is working again by the time the message
        // below is shown.
        opened = Launch("browser", kOnlineHelpAddress);
    }
    if (!opened)
        ShowMessage(wxString("No web browser could be started to show the online help.\n\n"
                             "To read it, open this address in your web browser:\n") +
                        kOnlineHelpAddress,
                    "View Online Help");
    AppUpdateUI();
}

void CTabSimple::OnMenuAbout(wxCommandEvent&)
{
    RaiseCommand(wxID_ABOUT);
    AppUpdateUI();
}

// --- Selection -------------------------------------------------------------------------------------

void CTabSimple::OnBtnZoneSelect(wxCommandEvent&)
{
    Project::CProject* project = CurrentProject();
    if (!project || !project->HasFocus())
        return;
    const Project::CZone* zone = project->GetFocusedZone();
    bool incomplete = false;
    // One sample outside the selection is enough to make the zone incomplete.
    for (const auto& stroke : zone->GetStrokes())
        incomplete |= !project->IsSelected(1, stroke->GetGlobalId());
    const size_t zones = project->GetSelection(0).size();
    {
        Project::CSyncScope scope(project);
        project->ResetSelectionToFocus();
        // The button works as a switch. If the focused zone is wholly selected and is the one zone
        // in the selection, just the focused sample remains. In other cases the reset first drops
        // what was selected elsewhere, and the whole zone is then added.
        if (incomplete || zones != 1)
            project->AddToSelection(0, zone->GetId());
    }
    AppUpdateUI();
}

void CTabSimple::OnPanelZoneClick(wxMouseEvent& event)
{
    SelectFocusedOnly();
    event.Skip();
}

void CTabSimple::ToggleStrokeSelection(int strokeId)
{
    Project::CProject* project = CurrentProject();
    if (!project)
        return;
    Project::CSyncScope scope(project);
    if (!project->IsSelected(1, strokeId)) {
        // A sample added by Ctrl-click also takes the focus, so the fields of the page show the
        // sample that was clicked.
        project->AddToSelection(1, strokeId);
        project->FocusStroke(strokeId, true);
        return;
    }
    // The only selected sample stays selected.
    if (!project->HasMultipleSelected(1))
        return;
    if (strokeId == project->GetFocusedStrokeId()) {
        // The focus has to leave the sample before it is dropped from the selection. Going by the
        // test below, GetPreviousSelected gives the same id back when none comes before it.
        int next = project->GetPreviousSelected(1, strokeId);
        // The first in the selection order has none before it: the focus
        // goes to the one after it, so that it stays on a selected sample.
        if (next == strokeId)
            for (int id : project->GetSelection(1))
                if (id != strokeId) {
                    next = id;
                    break;
                }
        project->FocusStroke(next, true);
    }
    project->RemoveFromSelection(1, strokeId);
}

bool CTabSimple::GetButtonStrokeId(int index, int& strokeId) const
{
    Project::CProject* project = CurrentProject();
    // The buttons follow the order of the strokes in the focused zone, so an index has a meaning
    // just for the zone in focus at the moment of the call. On false the caller's id is left
    // untouched.
    if (!project || !project->HasFocus() || index < 0)
        return false;
    const Project::CZone* zone = project->GetFocusedZone();
    if (!zone || index >= zone->GetStrokeCount())
        return false;
    strokeId = zone->GetStrokeAt(static_cast<size_t>(index))->GetGlobalId();
    return true;
}

// The reverse of GetButtonStrokeId. A stroke outside the focused zone has no button and gives -1,
// as does a project without focus.
int CTabSimple::GetButtonIndex(int strokeId) const
{
    Project::CProject* project = CurrentProject();
    const Project::CZone* zone = project && project->HasFocus() ? project->GetFocusedZone() : nullptr;
    for (int index = 0; zone && index < zone->GetStrokeCount(); ++index)
        if (zone->GetStrokeAt(static_cast<size_t>(index))->GetGlobalId() == strokeId)
            return index;
    return -1;
}

// Unlike ActivateSample this is no switch: calling it again for the same sample changes nothing.
// It also leaves the zone's own enabled state alone, so a silent zone stays silent.
void CTabSimple::EnableOnlyStroke(int strokeId)
{
    Project::CProject* project = CurrentProject();
    if (!project || !project->HasFocus())
        return;
    Project::CSyncScope scope(project);
    Project::CZone* zone = project->GetFocusedZone();
    const Project::ParamTable& table = Project::StrokeParamTable();
    for (const auto& stroke : zone->GetStrokes())
        project->SetStrokeParamAs(stroke.get(), SP::kIsEnabled,
                                  Pages::ClampedParam(table, SP::kIsEnabled, stroke->GetGlobalId() == strokeId), 0);
    project->FocusStroke(strokeId, false);
}

void CTabSimple::OnMenuActivateSample(wxCommandEvent&)
{
    int strokeId = -1;
    if (GetButtonStrokeId(m_menuSampleIndex, strokeId))
        EnableOnlyStroke(strokeId);
}

void CTabSimple::OnMenuRemoveSamples(wxCommandEvent&)
{
    int strokeId = -1;
    Project::CProject* project = CurrentProject();
    if (!project || !GetButtonStrokeId(m_menuSampleIndex, strokeId))
        return;
    // The menu's sample serves as a check that there is something to act on; what goes is the
    // whole selection, in line with the entry's wording when several are selected.
    CProjectManager::Get()->RemoveSamples(project->GetSelection(1), 0);
}

void CTabSimple::OnMenuLocateMissing(wxCommandEvent&)
{
    int strokeId = -1;
    Project::CProject* project = CurrentProject();
    CProjectManager* manager = CProjectManager::Get();
    if (!project || !manager || !GetButtonStrokeId(m_menuSampleIndex, strokeId))
        return;
    // The media id is passed on and not the stroke, since it is the file that has to be found.
    if (const Project::CStroke* stroke = project->GetStroke(strokeId))
        manager->LocateMedia(stroke->GetParam(SP::kFileID).AsInt());
}

void CTabSimple::OnMenuRemoveMissing(wxCommandEvent&)
{
    if (CProjectManager* manager = CProjectManager::Get())
        manager->RemoveMissingMedia();
}

void CTabSimple::OnMenuClearWarnings(wxCommandEvent&)
{
    int strokeId = -1;
    Project::CProject* project = CurrentProject();
    CSampleWarnings* warnings = CSampleWarnings::Get();
    if (!project || !warnings || !GetButtonStrokeId(m_menuSampleIndex, strokeId))
        return;
    Project::CSyncScope scope(project);
    // As with removing, the clicked sample is just the condition, and the warnings of the selected
    // samples are cleared.
    const std::vector<int> ids = project->GetSelection(1);
    for (int id : ids)
        warnings->ClearStroke(id);
}

// --- Tooltips -----------------------------------------------------------------------------------------

void CTabSimple::ToggleTooltips()
{
    if (IConfigSettings* settings = IConfigSettings::GetApplicationSettings())
        settings->SetToolTipEnable(!settings->GetToolTipEnable());
    AppUpdateUI();
    // The picture is built from the setting, so this has to come after the setting has changed.
    UpdateTooltipButton();
}

void CTabSimple::OnToolHelp(wxCommandEvent&)
{
    ToggleTooltips();
}

void CTabSimple::OnMenuTooltips(wxCommandEvent&)
{
    ToggleTooltips();
}

void CTabSimple::UpdateTooltipButton()
{
    if (!m_toolHelp)
        return;
    IConfigSettings* settings = IConfigSettings::GetApplicationSettings();
    // Without settings the tips count as on, which matches OnMenuHighlight.
    const bool on = settings ? settings->GetToolTipEnable() : true;
    const wxString base = on ? "PNG_BTN_TOOLTIP_ENABLE" : "PNG_BTN_TOOLTIP_DISABLE";
    // The setting chooses the first part of the name and the ending chooses between the two
    // bitmaps, so four pictures have to exist.
    m_toolHelp->SetBitmaps(Picture(base + "_OFF"), Picture(base + "_ON"));
    m_toolHelp->Refresh();
}

bool CTabSimple::MayShowTips() const
{
    // A running input timer means that a mouse button or key was let go less than kQuietMs ago;
    // tips wait until it has run out.
    return Tooltip::CHoverDriver::MayShowTips() && !(m_inputTimer && m_inputTimer->IsRunning());
}

void CTabSimple::HideTooltip()
{
    if (!m_tooltip || !m_hover)
        return;
    m_tooltip->NotifyListeners();
    m_hover->Step();
    m_hover->GetShowTimer().Stop();
}

bool CTabSimple::CancelHover()
{
    // Stops a tip that is still waiting to appear and tells whether there was one. It does not
    // touch m_tooltip, which is the task of HideTooltip.
    if (!m_hover || !m_hover->GetShowTimer().IsRunning())
        return false;
    m_hover->GetShowTimer().Stop();
    return true;
}

void CTabSimple::BindChildMouse(wxWindow* window)
{
    if (!window)
        return;
    // Mouse button events do not climb to the parent window as commands do, so the handler is
    // bound to the window and, below, to its children at every depth. A child created later has to
    // be bound as well. Binding a window twice would run the handler twice, since it skips the
    // event.
    for (const auto& type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_MOUSEWHEEL})
        window->Bind(type, &CTabSimple::OnChildMouse, this);
    for (wxWindow* child : window->GetChildren())
        BindChildMouse(child);
}

void CTabSimple::OnChildMouse(wxMouseEvent& event)
{
    HideTooltip();
    const wxEventType type = event.GetEventType();
    // The quiet time starts at the release, so it is counted from the end of a click however long
    // the button was held. A turn of the wheel hides the tip but starts no quiet time.
    if ((type == wxEVT_LEFT_UP || type == wxEVT_RIGHT_UP) && m_inputTimer)
        m_inputTimer->Start(kQuietMs, true);
    // Without this the controls would lose their own clicks, because the bound handler runs before
    // their normal handling.
    event.Skip();
}

bool CTabSimple::OnKey(int code, bool down)
{
    // Keys follow the rule of the mouse buttons: pressing hides the tip, and letting go starts the
    // quiet time.
    if (down)
        HideTooltip();
    else if (m_inputTimer)
        m_inputTimer->Start(kQuietMs, true);
    // Both the press and the release of M are passed on, so the graph can tell how long the key is
    // held. The result says whether the key was used up; Escape clears the keyboard hover but
    // still returns false and so stays free for others.
    if (code == 'M')
        return m_graphHandler && m_graphHandler->OnMagnifyKey(down);
    if (code == WXK_ESCAPE)
        ClearKeyboardHover();
    return false;
}

// --- Status and levels -----------------------------------------------------------------------------

void CTabSimple::OnSize(wxSizeEvent& event)
{
    OnPageSize(event.GetSize());
    event.Skip();
}

void CTabSimple::OnPlayerMonitorData(CPlayerMonitorDataEvent& event)
{
    m_vuMeter->PushLevels(event.GetLevel0(), event.GetLevel1(), event.GetLevel2(), event.GetLevel3());
    m_vuMeter->SetClipped(m_recordHandler && m_recordHandler->IsActive());
}

void CTabSimple::OnRecordMonitorData(CRecordMonitorDataEvent& event)
{
    // A recording's event brings its channel count, which is set before the levels that go with
    // it. The player's event above has none, so playback leaves the meter's channels as they are.
    m_vuMeter->SetChannels(event.GetChannels());
    m_vuMeter->PushLevels(event.GetLevel0(), event.GetLevel1(), event.GetLevel2(), event.GetLevel3());
    m_vuMeter->SetClipped(m_recordHandler && m_recordHandler->IsActive());
}
