// The simple page's construction, creation and destruction, and the building
// of its controls from the layout.
#include "tab_simple.h"

#include <algorithm>

#include <wx/bmpbuttn.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include "audio/tick_timer.h"
#include "framework/progress.h"
#include "framework/status.h"
#include "keyboard/top_panel.h"
#include "kestor/product/limits.h"
#include "kestor/product/output_formats.h"
#include "page_pictures.h"
#include "panel/config_settings.h"
#include "panel/graph/pnl_graph_axis.h"
#include "project/manager/project_manager.h"
#include "project/project.h"
#include "widgets/bitmap_buttons.h"
#include "widgets/button.h"
#include "widgets/check_combo_slider.h"
#include "widgets/gui_style.h"
#include "widgets/media_buttons.h"
#include "widgets/progress.h"
#include "widgets/spin_ctrl_custom.h"
#include "widgets/symbol_buttons.h"
#include "widgets/text_ctrl.h"
#include "widgets/tooltip.h"
#include "widgets/vu_meter.h"

// This macro registers the class with the run-time type information of wxWidgets, which can then
// create a page by its class name. That path uses the constructor without arguments, so the
// constructor has no parent window yet and the controls are built later, in Create.
wxIMPLEMENT_DYNAMIC_CLASS(CTabSimple, CWaveViewBase);

// These four are captions for the transfer button. SetupInstrumentControls puts kSave on it at the
// start.
const char* const CTabSimple::kSaveAndTransfer = "SAVE & TRANSFER TO VESK";
const char* const CTabSimple::kGenerateAndTransfer = "GENERATE & TRANSFER TO VESK";
const char* const CTabSimple::kSave = "SAVE";
const char* const CTabSimple::kGenerate = "GENERATE";
const char* const CTabSimple::kOnlineHelpAddress = "https://www.vesk-instruments.com/support/sample-editor";

namespace {

// The background colour role of a panel kind.
int PanelRole(int kind)
{
    // Panel kinds map to consecutive colour entries from 3 on, so kind 0 gives entry 3 and kind 2
    // gives entry 5. The order of the kinds and the order of the colour entries therefore have to
    // change together.
    return 3 + kind;
}

// Gives null while there is no style object, so callers test the result and leave the control's
// own font in place. The pointer refers to a font that the style hands out by reference, and the
// caller does not own it.
const wxFont* StyleFont(int entry)
{
    const CGuiStyle* style = CGuiStyle::Get();
    return style ? &style->GetFont(entry) : nullptr;
}

} // namespace

namespace {
// One factory shared by the whole process, empty until SetNameTimers fills it. The constructor
// reads it once, so a page that already exists keeps the timer it was built with.
Kestor::TimerFactory g_nameTimers;
} // namespace

// Has to run before a page is constructed to have an effect on that page. Passing an empty factory
// brings back the timers of VAudio::MakeTimer.
void CTabSimple::SetNameTimers(Kestor::TimerFactory timers)
{
    g_nameTimers = std::move(timers);
}

// Sets up what needs no window. The control pointers are filled by Create, so methods that can run
// between the two steps have to test them, as ClearKeyboardHover does.
CTabSimple::CTabSimple() : CWaveViewBase(kPageSimple, "Simple", 1)
{
    m_appState = std::make_unique<Status::CAppState>();
    // The callback is empty, so the expiry of this timer does nothing by itself.
    m_inputTimer = VAudio::MakeTimer([] {});
    // The callback holds a bare pointer to the page. The timer that owns it must end before the
    // page does, which is why the destructor resets m_nameTimer itself.
    auto typingPaused = [this] { EndNameTyping(); };
    m_nameTimer = g_nameTimers ? g_nameTimers(typingPaused) : VAudio::MakeTimer(typingPaused);
    m_tooltip = std::make_unique<Tooltip::CTooltip>();
    // Paired with DestroyLoopXFadeSetting in the destructor.
    Status::CreateLoopXFadeSetting();
}

// The controls are child windows, which wxWidgets deletes along with their parent, so no control
// is deleted here. What is taken down by hand are the helpers the page owns, in an order that lets
// a user of another object go before the object it uses.
CTabSimple::~CTabSimple()
{
    // The progress sink must not report to a page that is gone.
    if (Progress::CProgress* sink = Progress::CProgress::Get(); sink && sink->GetListener() == this)
        sink->SetListener(false, nullptr);
    m_categories.clear();
    m_appState.reset();
    // The hover driver works on the tooltip: it goes first.
    m_hover.reset();
    m_tooltip.reset();
    m_graphHandler.reset();
    m_recordHandler.reset();
    Status::DestroyLoopXFadeSetting();
    m_inputTimer.reset();
    // A typing the page's end leaves open is not applied any more.
    m_nameTyping = false;
    // Once the timer is gone, EndNameTyping can no longer be called on a page that is half
    // destroyed.
    m_nameTimer.reset();
    m_bmpKbdOff = wxBitmap();
    m_bmpKbdOn = wxBitmap();
    m_mediaThumb.reset();
}

// Gives the default render settings. The graph handler builds its envelope from the same defaults,
// so a change here needs a matching one in CGraphHandler::RebuildLayers.
VAudio::SRenderSettings CTabSimple::GetPlayerOptions() const
{
    return VAudio::SRenderSettings();
}

// The graph index is ignored, so both graphs of the page get the same settings.
SWaveGraphSettings CTabSimple::GetGraphSettings(int) const
{
    // The first five flags set, the next six clear, the twelfth set: the
    // whole source, anchored at its start, 30 % into the view.
    SWaveGraphSettings settings;
    // The views of the graph handler leave a margin before the first frame. A file of 100000
    // frames is shown from -5000, so the graph has to accept a start below zero.
    settings.negativeStartAllowed = true;
    settings.scrollBarShown = true;
    settings.allButtonEnabled = true;
    settings.hoverGuideLine = true;
    settings.selectionEnabled = true;
    // Dragging the curve is left to panning, which CGraphHandler::OnGraphPan carries out.
    settings.plainDragSelects = false;
    settings.xControlsEnabled = false;
    settings.yControlsEnabled = false;
    settings.xZoomButtonsShown = false;
    settings.xLabelsShown = false;
    settings.yLabelsShown = false;
    settings.welcomeOverlay = true;
    // Mode 1 is the resting value of both axes. CGraphHandler::SetRecordOverlay switches them to 3
    // while an overlay shows and back to 1 afterwards, so a new value here has to be repeated
    // there.
    settings.xZoomMode = 1;
    settings.yZoomMode = 1;
    settings.anchor.position = 0;
    settings.anchor.relative = 0.3;
    return settings;
}

// The second half of construction, and the order of its steps matters. The base window comes
// first, then the controls from the layout, then their pictures, then the handlers that use those
// controls, and last the tooltip driver and the starting state.
bool CTabSimple::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    // With wxWANTS_CHARS the page also receives keys such as Tab, Enter and the arrows, which
    // wxWidgets otherwise keeps for moving between controls.
    CWaveViewBase::Create(parent, id, pos, size, style | wxWANTS_CHARS);
    CreateControls();
    SetupBitmaps();
    // The handler asks the page for its graph once, in its constructor, and keeps that pointer. It
    // can therefore be made only after CreateControls has built the graph.
    m_graphHandler = std::make_unique<TabSimple::CGraphHandler>(*this);
    m_recordHandler =
        std::make_unique<TabSimple::CRecordHandler>(*this, GetEventHandler(), m_graphHandler.get());
    // The record state is passed as a function and not as a value, so the help text follows the
    // state at the time it is asked for. By now the record handler it reads exists.
    m_tooltip->SetHelpSources(m_topPanel, GetGraph(0), [this] { return m_recordHandler->GetState(); });
    // Wraps VAudio::MakeTimer in the factory type that the hover driver takes.
    const Kestor::TimerFactory timers = [](std::function<void()> expired) {
        return VAudio::MakeTimer(std::move(expired));
    };
    m_hover = std::make_unique<Tooltip::CHoverDriver>(
        *m_tooltip, this, 0,
        [] {
            // The setting is read at the time of the call, so switching tips on or off takes hold
            // without building a new driver. Without a settings object tips count as switched on.
            IConfigSettings* settings = IConfigSettings::GetApplicationSettings();
            return settings ? settings->GetToolTipEnable() : true;
        },
        timers);
    // A second condition next to the user's setting: the page itself can hold tips back.
    m_hover->SetMayShow([this] { return MayShowTips(); });
    BindChildMouse(this);
    // The page opens with its zone controls disabled.
    EnableZoneControls(false);
    UpdateTooltipButton();
    return true;
}

// --- Lookups ----------------------------------------------------------------------------

template <class T> T* CTabSimple::FindPanelCtrl(const char* id, int kind, const char* className)
{
    // The control takes the background of the panel it lies on, so that it blends in. When the
    // lookup finds nothing, null goes back to the caller and no colour is touched.
    T* control = FindControl<T>(id, className);
    if (control)
        control->SetBackgroundColour(CGuiStyle::GetColour(PanelRole(kind)));
    return control;
}

// Gives a caption the look shared by the page: the panel's background, font 2 and text colour 52.
// Callers that want another font or colour set it after this call, since an earlier setting would
// be overwritten here.
wxStaticText* CTabSimple::FindText(const char* id, int kind)
{
    wxStaticText* text = FindPanelCtrl<wxStaticText>(id, kind, "CStaticText");
    if (!text)
        return nullptr;
    // Without a style object the text keeps the font it has from the layout.
    if (const wxFont* font = StyleFont(2))
        text->SetFont(*font);
    text->SetForegroundColour(CGuiStyle::GetColour(52));
    return text;
}

// Used for the zoom buttons under the waveform. Colour 5 is also the background SetupGraphControls
// gives the graphs, so buttons and graph look like one surface. The caption from the layout is
// replaced.
CButton* CTabSimple::FindButton(const char* id, const wxString& caption)
{
    CButton* button = FindControl<CButton>(id, "CButton");
    if (!button)
        return nullptr;
    button->SetBackgroundColour(CGuiStyle::GetColour(5));
    button->SetLabel(caption);
    return button;
}

// With scaling, the picture's name is first turned into the one that fits the window's content
// scale factor. Without it the name is used as it stands, which is how the two keyboard pictures
// are loaded.
wxBitmap CTabSimple::Picture(const wxString& name, bool scaled) const
{
    return Pictures::Load(scaled ? Pictures::ScaledName(name, GetAppContentScaleFactor()) : name);
}

// Loads both pictures at the window's scale and enables the button at once. A null result means
// that the layout has no such button and that no picture was loaded.
CButtonBitmap* CTabSimple::FindBitmapButton(const char* id, int kind, const wxString& normal,
                                            const wxString& pressed)
{
    CButtonBitmap* button = FindPanelCtrl<CButtonBitmap>(id, kind, "CButtonBitmap");
    if (!button)
        return nullptr;
    button->SetBitmaps(Picture(normal), Picture(pressed), CGuiStyle::GetColour(53));
    button->Enable();
    return button;
}

// Works like FindBitmapButton but adds a label, set in font 2 or, without a style object, in the
// font the button already has.
CButtonToolbar* CTabSimple::FindToolbarButton(const char* id, int kind, const wxString& normal,
                                              const wxString& pressed, const wxString& label)
{
    CButtonToolbar* button = FindPanelCtrl<CButtonToolbar>(id, kind, "CButtonToolbar");
    if (!button)
        return nullptr;
    const wxFont* font = StyleFont(2);
    button->Setup(Picture(normal), Picture(pressed), label, CGuiStyle::GetColour(53),
                  font ? *font : button->GetFont());
    button->Enable();
    return button;
}

template <class T> void CTabSimple::SwapTo2XCtrl(T*& member, const char* id)
{
    // The twin is looked up under the same id with a suffix, so ID_BITMAP_DUMMY leads to
    // ID_BITMAP_DUMMY_2X. If there is no such window, or it is of another class, the cast gives
    // null and the member keeps its control.
    auto* twin = dynamic_cast<T*>(FindWindow(wxXmlResource::GetXRCID((wxString(id) + "_2X").c_str())));
    if (!twin)
        return;
    // Both controls exist in the layout and just one of them may show. The member is then turned
    // to the twin, so code that later sets a picture through it reaches the control the user sees.
    if (member)
        member->Hide();
    member = twin;
    member->Show();
}

// --- Building ---------------------------------------------------------------------------

void CTabSimple::CreateControls()
{
    // The layout has to be loaded first, because the lookups below search among the windows it
    // creates. The waveform controls follow before the calls that show or hide graph 0 and graph
    // 1.
    LoadLayoutPanel("ID_WAVEVIEW_SIMPLE", "CTabSimple::CreateControls");
    CreateWaveControls();
    ShowGraph(0, false);
    ShowGraph(1, false);
    // The waveform's own zoom and level buttons stay hidden: the page's
    // zoom buttons, the wheel and the graph's menu steer it.
    ShowAxisManager(0, false);
    ShowAxisManager(1, false);
    // From here on the steps find controls by id and store the pointers in members. SetupBitmaps
    // relies on them later, so a control it gives a picture to must have been looked up here.
    FindPanels();
    SetupTopPanel();
    SetupPlayRecord();
    SetupCategoryCombo();
    SetupAudioFileCombo();
    SetupToolbar();
    SetupZoneControls();
    SetupInstrumentControls();
    SetupStatusControls();
    SetupGraphControls();
    SetupCaptions();
}

void CTabSimple::FindPanels()
{
    m_pnlToolbar = FindPanelCtrl<wxPanel>("ID_PANEL_TOOLBAR", kToolbar, "wxPanel");
    m_pnlInstr = FindPanelCtrl<wxPanel>("ID_PANEL_INSTR", kInstrument, "wxPanel");
    m_pnlGraph = FindPanelCtrl<wxPanel>("ID_PANEL_GRAPH", kGraphPanel, "wxPanel");
    m_pnlZone = FindPanelCtrl<wxPanel>("ID_PANEL_ZONE", kZone, "wxPanel");
    m_pnlKbd = FindPanelCtrl<wxPanel>("ID_PANEL_KBD", kKeyboard, "wxPanel");
    // Mouse events do not travel from a child window to its parent in wxWidgets. This handler
    // therefore answers clicks on the bare surface of the panel and not those on the controls
    // inside it.
    if (m_pnlZone)
        m_pnlZone->Bind(wxEVT_LEFT_DOWN, &CTabSimple::OnPanelZoneClick, this);
}

void CTabSimple::SetupPlayRecord()
{
    m_btnPlay = FindPanelCtrl<CButtonPlay>("ID_BUTTON_PLAYSIMPLE", kGraphPanel, "CButtonPlay");
    m_sliderVolume = FindPanelCtrl<CSlider>("ID_SLIDER_VOLUME", kGraphPanel, "CSlider");
    m_btnKbdPlay = FindPanelCtrl<wxBitmapButton>("ID_BUTTON_KBD_PLAY", kGraphPanel, "wxBitmapButton");
    // The two keyboard pictures are loaded once and kept, so that changing the button's state
    // needs no further loading. They are taken at their plain size, without the scale factor.
    m_bmpKbdOn = Picture("PNG_BTN_KEYBOARD_ON", false);
    m_bmpKbdOff = Picture("PNG_BTN_KEYBOARD_OFF", false);
    m_btnKbdPlay->Hide();
    m_btnRecord = FindPanelCtrl<CButtonRecord>("ID_BUTTON_RECORD", kGraphPanel, "CButtonRecord");
    m_btnRecord->Enable();
    m_chkMonitor = FindPanelCtrl<CCheckBox>("ID_TOGGLEBUTTON_MONITOR", kGraphPanel, "CCheckBox");
    m_chkMonitor->SetLabel("THRESHOLD");
    m_chkMonitor->Enable();
    IConfigSettings* settings = IConfigSettings::GetApplicationSettings();
    // The box starts ticked only when the stored record trigger is exactly 1. Another value, or no
    // settings object, leaves it clear.
    m_chkMonitor->SetValue(settings && settings->GetRecordTrig() == 1);
    m_vuMeter = FindPanelCtrl<CVUMeter>("ID_VUMETER_V", kGraphPanel, "CVUMeter");
    m_vuMeter->Enable();
}

// Builds the list anew from the product's choices, so calling it again replaces the old entries
// and adds no duplicates.
void CTabSimple::LoadCategoryList()
{
    wxArrayString texts;
    Kestor::Product::FillCategoryChoices(texts);
    m_categories.clear();
    int32_t index = 0;
    for (const wxString& text : texts) {
        if (text == "Undefined")
            continue;
        // The index is the position among the kept choices before sorting. For Undefined, Strings,
        // Brass the entries are Strings with 0 and Brass with 1, and sorting then puts Brass first
        // with its 1 intact. It thus leads from a sorted row back to the product's order, and the
        // skipped entry uses up no number.
        m_categories.push_back({text, index++});
    }
    // By character codes: upper case before lower case, a text before a
    // longer one that starts with it.
    std::stable_sort(m_categories.begin(), m_categories.end(),
                     [](const SCategoryEntry& a, const SCategoryEntry& b) { return a.text.compare(b.text) < 0; });
}

// Fills the combo in the order of the sorted m_categories, so row n of the combo is
// m_categories[n]. Code that goes from a selected row to a category depends on that match, so
// neither list may be reordered alone.
void CTabSimple::SetupCategoryCombo()
{
    m_comboCategory = FindPanelCtrl<CCombo>("ID_COMBO_CATEGORY", kInstrument, "CCombo");
    LoadCategoryList();
    wxArrayString texts;
    for (const SCategoryEntry& entry : m_categories)
        texts.Add(entry.text);
    m_comboCategory->Set(texts);
    // The search respects upper and lower case. If the category is not in the list, no selection
    // is made here.
    const int user = texts.Index("User", true);
    if (user != wxNOT_FOUND)
        m_comboCategory->SetSelection(user);
}

// Prepares the combo without entries. UpdateMediaSource fills it with the names of the project's
// media files when one of them has the focus.
void CTabSimple::SetupAudioFileCombo()
{
    m_comboAudioFile = FindPanelCtrl<CCombo>("ID_COMBO_WAVFILE", kGraphPanel, "CCombo");
    if (const wxFont* font = StyleFont(3))
        m_comboAudioFile->SetFont(*font);
    m_comboAudioFile->Clear();
}

void CTabSimple::SetupToolbar()
{
    struct STool {
        // A reference to the page's own pointer, so that the loop below writes the found button
        // straight into the member named in the table row.
        CButtonToolbar*& member;
        const char* id;
        const char* picture;
        const char* label;
    };
    // One row adds one button: its member, its id, the stem of its picture names and its label.
    const STool tools[] = {
        {m_toolNew, "ID_TOOL_BUTTON_NEW", "PNG_BTN_NEW", "NEW"},
        {m_toolOpen, "ID_TOOL_BUTTON_OPEN", "PNG_BTN_OPEN", "OPEN"},
        {m_toolSave, "ID_TOOL_BUTTON_SAVE", "PNG_BTN_SAVE", "SAVE"},
        {m_toolImport, "ID_TOOL_BUTTON_IMPORT", "PNG_BTN_IMPORT", "IMPORT"},
        {m_toolUndo, "ID_TOOL_BUTTON_UNDO", "PNG_BTN_UNDO", "UNDO"},
        {m_toolRedo, "ID_TOOL_BUTTON_REDO", "PNG_BTN_REDO", "REDO"},
        {m_toolConfig, "ID_TOOL_BUTTON_CONFIG", "PNG_BTN_CONFIG", "CONFIG"},
        {m_toolHelp, "ID_TOOL_BUTTON_HELP", "PNG_BTN_HELP", "TOOLTIP"},
        {m_toolTools, "ID_TOOL_BUTTON_TOOLS", "PNG_BTN_TOOLS", "TOOLS"},
        {m_toolCopy, "ID_TOOL_BUTTON_COPY", "PNG_BTN_COPY", "COPY"},
        {m_toolPaste, "ID_TOOL_BUTTON_PASTE", "PNG_BTN_PASTE", "PASTE"},
    };
    // The two picture names come from the stem, so PNG_BTN_NEW stands for PNG_BTN_NEW_OFF as the
    // normal picture and PNG_BTN_NEW_ON as the pressed one.
    for (const STool& tool : tools)
        tool.member = FindToolbarButton(tool.id, kToolbar, wxString(tool.picture) + "_OFF",
                                        wxString(tool.picture) + "_ON", tool.label);

    const std::pair<CButtonBitmap*&, const char*> arrows[] = {
        {m_dropOpen, "ID_BITMAP_BUTTON_OPEN_DROPDOWN"},     {m_dropTools, "ID_BITMAP_BUTTON_TOOLS_DROPDOWN"},
        {m_dropImport, "ID_BITMAP_BUTTON_IMPORT_DROPDOWN"}, {m_dropSave, "ID_BITMAP_BUTTON_SAVE_DROPDOWN"},
        {m_dropHelp, "ID_BITMAP_BUTTON_HELP_DROPDOWN"},
    };
    // The pairs are const, but their first part is a reference, and assigning through it changes
    // the page's member and not the pair. Held by value, the pointer would stay in the table and
    // the member would not be set.
    for (const auto& [member, id] : arrows)
        member = FindBitmapButton(id, kToolbar, "PNG_ARROW_DOWN_OFF", "PNG_ARROW_DOWN_ON");

    m_btnShowFile = FindBitmapButton("ID_BUTTON_SHOW2", kGraphPanel, "PNG_BTN_SHOW_OFF", "PNG_BTN_SHOW_ON");
    m_btnReanalyze = FindBitmapButton("ID_BUTTON_REANALYZE", kZone, "PNG_STATUS_CAUTION_OFF_SMALL",
                                      "PNG_STATUS_CAUTION_ON_SMALL");
    // The separators: vertical lines in the separator colour.
    for (const char* id : {"ID_LINE_TOOLBAR1", "ID_LINE_TOOLBAR2", "ID_LINE_TOOLBAR3", "ID_LINE_TOOLBAR4"})
        if (CLine* separator = FindPanelCtrl<CLine>(id, kToolbar, "CLine")) {
            // The separators are set up on the spot and not kept in members. One that the layout
            // lacks is skipped.
            separator->SetColour(CGuiStyle::GetColour(67));
            separator->SetVertical(true);
        }
}

void CTabSimple::SetupZoneControls()
{
    m_btnFadeIn = FindPanelCtrl<CButtonFadeIn>("ID_TOGGLEBUTTON_FADEIN", kZone, "CButtonFadeIn");
    m_btnFadeOut = FindPanelCtrl<CButtonFadeOut>("ID_TOGGLEBUTTON_FADEOUT", kZone, "CButtonFadeOut");
    m_btnUnpitched = FindPanelCtrl<CButtonUnpitched>("ID_TOGGLEBUTTON_UNPITCHED", kZone, "CButtonUnpitched");
    m_btnLoopEnable = FindPanelCtrl<CButtonLoop>("ID_TOGGLEBUTTON_LOOP_ENABLE", kZone, "CButtonLoop");
    m_btnRemoveZone = FindPanelCtrl<CButtonRemoveZone>("ID_BUTTON_REMOVE_ZONE", kZone, "CButtonRemoveZone");
    m_btnZoneSelect = FindPanelCtrl<CButtonSelectZone>("ID_BUTTON_ZONE_SELECT", kZone, "CButtonSelectZone");
    m_btnZoneSelectAll =
        FindPanelCtrl<CButtonSelectZoneAll>("ID_BUTTON_ZONE_SELECT_ALL", kZone, "CButtonSelectZoneAll");

    m_spinFadeOut = FindPanelCtrl<CSpinCtrlCustom>("ID_SPIN_FADEOUT", kZone, "CSpinCtrlCustom");
    // The arguments after the kind are the lowest value, the highest value and the step: 0 to
    // 40000 milliseconds in steps of 5.
    m_spinFadeOut->Configure(CSpinCtrlCustom::KIND_MS, 0, 40000, 5, true, 0);
    // A choice of three fixed cross-fades, hidden at the start. The percent field m_spinLoopXFade
    // below is the page's other control for the cross-fade.
    m_segLoopXFade = FindPanelCtrl<CButtonSegment3>("ID_BUTTON3_LOOP_XFADE", kZone, "CButtonSegment3");
    m_segLoopXFade->SetSegmentLabel(0, "Off");
    m_segLoopXFade->SetSegmentLabel(1, "10 %");
    m_segLoopXFade->SetSegmentLabel(2, "25 %");
    m_segLoopXFade->Hide();
    // Stands in when the product has no limits object. The pointer below may refer to this local,
    // so it must not be kept beyond this method. It is used for the gain field and again for the
    // root key field near the end.
    const Kestor::Product::CLimits standard;
    const Kestor::Product::CLimits* limits = Kestor::Product::CLimits::Get();
    if (!limits)
        limits = &standard;
    m_spinGain = FindPanelCtrl<CSpinCtrlCustom>("ID_SPIN_SAMPLE_GAIN", kZone, "CSpinCtrlCustom");
    m_spinGain->Configure(CSpinCtrlCustom::KIND_DB, limits->GetMinGainDb(), limits->GetMaxGainDb(),
                          limits->GetGainStepDb(), true, 0);
    m_spinDetune = FindPanelCtrl<CSpinCtrlCustom>("ID_SPIN_SIMPLE_DETUNE", kZone, "CSpinCtrlCustom");
    // The detune reaches 50 cents either way. A semitone has 100 cents, so the range ends halfway
    // to the neighbouring key.
    m_spinDetune->Configure(CSpinCtrlCustom::KIND_CENTS, -50, 50, 1, true, 0);

    m_btnManage = FindControl<CButton>("ID_BUTTON_MANAGE_VESK", "CButton");
    m_btnManage->SetBackgroundColour(CGuiStyle::GetColour(PanelRole(kInstrument)));
    m_btnManage->SetLabel("MANAGER...");
    // The button is disabled from the start and has to be enabled elsewhere once it can be used.
    m_btnManage->Disable();

    m_btnLoopTunePlus = FindPanelCtrl<CButtonSymbol>("ID_BUTTON_LOOP_TUNE_PLUS", kZone, "CButtonSymbol");
    m_btnLoopTunePlus->SetSymbol(CButtonSymbol::SYMBOL_PLUS);
    // With auto-repeat, holding the button down keeps stepping, so a longer adjustment does not
    // need a click for every step.
    m_btnLoopTunePlus->SetAutoRepeat(true);
    m_btnLoopTuneMinus = FindPanelCtrl<CButtonSymbol>("ID_BUTTON_LOOP_TUNE_MINUS", kZone, "CButtonSymbol");
    m_btnLoopTuneMinus->SetSymbol(CButtonSymbol::SYMBOL_MINUS);
    m_btnLoopTuneMinus->SetAutoRepeat(true);

    m_spinLoopXFade = FindPanelCtrl<CSpinCtrlCustom>("ID_SPIN_LOOP_XFADE", kZone, "CSpinCtrlCustom");
    // From 0 to 100 percent in steps of 5. Together with the stepping chosen below, a shown 12
    // goes up to 15 or down to 10, where adding the plain step would give 17 or 7.
    m_spinLoopXFade->Configure(CSpinCtrlCustom::KIND_PERCENT, 0, 100, 5, false, 0);
    // The loop may hold the cross-fade between two steps: - and + go to the
    // step next to the value shown.
    m_spinLoopXFade->SetStepToNextMultiple(true);

    m_lblLoopAdjust = FindText("ID_TEXT_LOOP_ADJUST", kZone);
    m_lblLoopXFade = FindText("ID_TEXT_LOOP_XFADE", kZone);
    m_lblLevel = FindText("ID_TEXT_LEVEL", kZone);
    m_lblTune = FindText("ID_TEXT_TUNE", kZone);
    m_lblFade = FindText("ID_TEXT_FADE", kZone);
    m_lblFadeOut = FindText("ID_TEXT_FADEOUT", kZone);
    m_lblUnpitched = FindText("ID_TEXT_UNPITCHED", kZone);
    m_lblSelectZone = FindText("ID_TEXT_SELECT_ZONE", kZone);
    m_lblSelectZoneAll = FindText("ID_TEXT_SELECT_ZONE_ALL", kZone);
    m_lblRemoveZone = FindText("ID_TEXT_REMOVE_ZONE", kZone);
    m_lblLoopEnable = FindText("ID_TEXT_LOOP_ENABLE", kZone);

    m_lblRootKey = FindText("ID_TEXT_ROOT_KEY", kZone);
    m_spinRootKey = FindPanelCtrl<CSpinCtrlCustom>("ID_SPIN_ROOT_KEY", kZone, "CSpinCtrlCustom");
    // The key range comes from the same limits as the gain, so the field cannot be set to a key
    // outside the product's range.
    m_spinRootKey->Configure(CSpinCtrlCustom::KIND_NOTE, limits->GetLowestKey(), limits->GetHighestKey(), 1, false,
                             0);
    m_spinRootKey->SetMenuItem(0, "Reanalyze", true);
}

void CTabSimple::SetupInstrumentControls()
{
    m_txtName = FindPanelCtrl<CTextCtrl>("ID_TEXT_CTRL_CUSTOM", kInstrument, "CTextCtrl");
    if (const wxFont* font = StyleFont(3))
        m_txtName->SetFont(*font);
    // Leaving the field is reported at once, while the name timer reports a pause in typing. The
    // two together cover the ways in which typing a name can come to an end.
    m_txtName->Bind(wxEVT_KILL_FOCUS, &CTabSimple::OnTextNameLeft, this);
    m_btnTransfer = FindControl<CButton>("ID_BUTTON_SAMPLE_TRANSFER", "CButton");
    m_btnTransfer->SetBackgroundColour(CGuiStyle::GetColour(PanelRole(kInstrument)));
    m_btnTransfer->SetLabel(kSave);
    m_btnCancel = FindControl<CButton>("ID_BUTTON_CANCEL", "CButton");
    m_btnCancel->SetBackgroundColour(CGuiStyle::GetColour(PanelRole(kInstrument)));
    m_btnCancel->SetLabel("CANCEL");
    // Cancel is both hidden and disabled at the start, so showing it alone does not make it
    // usable.
    m_btnCancel->Hide();
    m_btnCancel->Disable();
    // The progress sink is handed the button itself, so the button has to exist before this call.
    // Without a sink the step is skipped.
    if (Progress::CProgress* sink = Progress::CProgress::Get())
        sink->SetPageCancel(m_btnCancel);
    m_lblInstrName = FindText("ID_TEXT_INSTR_NAME", kInstrument);
    m_lblInstrCategory = FindText("ID_TEXT_INSTR_CATEGORY", kInstrument);
    m_lblInstrInfo = FindText("ID_TEXT_INSTR_INFO", kInstrument);
    // Replaces the text colour that FindText has just set, so it has to come after that lookup.
    m_lblInstrInfo->SetForegroundColour(CGuiStyle::GetColour(66));
    // The name's warning has a line of its own under the name's row, kept
    // whether it shows or not, as wide as the row and wanting no width of
    // its own: showing it moves nothing.
    m_lblInstrInfo->SetMinSize(wxSize(0, m_lblInstrInfo->GetTextExtent(m_lblInstrInfo->GetLabel()).y));
    m_lblDynamics = FindText("ID_TEXT_DYNAMICS", kInstrument);
    m_chkDynamics = FindPanelCtrl<CCheckBox>("ID_CHECKBOX_DYNAMICS", kInstrument, "CCheckBox");
    m_chkDynamics->SetLabel("ENABLE");
}

void CTabSimple::SetupStatusControls()
{
    m_progress = FindPanelCtrl<Widget::CProgress>("ID_PROGRESS_SMOOTH", kInstrument, "CProgress");
    m_lblStatus = FindText("ID_TEXT_STATUS", kInstrument);
    m_lblConnected = FindText("ID_TEXT_CONNECTED", kInstrument);
    m_lblAvailableSpace = FindText("ID_TEXT_AVAILABLE_SPACE", kInstrument);
    m_lblInstrSize = FindText("ID_TEXT_INSTR_SIZE", kInstrument);
    // Remembers the minimum width the layout gives the size text, read here before other code of
    // the page can change it.
    if (m_lblInstrSize)
        m_sizeTextsRoom = m_lblInstrSize->GetMinSize().x;
    m_bmpStatusOk = FindPanelCtrl<wxStaticBitmap>("ID_BITMAP_STATUS_OK", kInstrument, "wxStaticBitmap");
    m_bmpStatusInfo = FindPanelCtrl<wxStaticBitmap>("ID_BITMAP_STATUS_INFO", kInstrument, "wxStaticBitmap");
    m_bmpStatusChanges = FindPanelCtrl<wxStaticBitmap>("ID_BITMAP_STATUS_CHANGES", kInstrument, "wxStaticBitmap");
    m_bmpStatusWarn = FindPanelCtrl<wxStaticBitmap>("ID_BITMAP_STATUS_WARN", kInstrument, "wxStaticBitmap");
    // The status icons start hidden. The dummy picture looked up next is left visible and keeps
    // their column open, as SetupBitmaps gives it a blank picture of an icon's size.
    for (wxStaticBitmap* icon : {m_bmpStatusOk, m_bmpStatusInfo, m_bmpStatusChanges, m_bmpStatusWarn})
        icon->Hide();
    m_bmpDummy = FindPanelCtrl<wxStaticBitmap>("ID_BITMAP_DUMMY", kInstrument, "wxStaticBitmap");
    m_bmpConnected = FindPanelCtrl<wxStaticBitmap>("ID_BITMAP_CONNECTED", kInstrument, "wxStaticBitmap");
    m_bmpNotConnected = FindPanelCtrl<wxStaticBitmap>("ID_BITMAP_NOT_CONNECTED", kInstrument, "wxStaticBitmap");
}

void CTabSimple::SetupGraphControls()
{
    // The page has two graphs, and either lookup may give null, so both are tested before use.
    for (int index = 0; index < 2; ++index)
        if (CPnlWaveGraph* graph = GetGraph(index))
            graph->SetBackgroundColour(CGuiStyle::GetColour(5));
    // Just the first graph reports its size changes to the page.
    if (CPnlWaveGraph* graph = GetGraph(0))
        graph->SetResizeListener(this);
    // FindButton returns the general button type, and the cast narrows it to the zoom button. A
    // control that is missing or of another class leaves null in the member.
    m_btnZoomAll = dynamic_cast<CButtonZoom*>(FindButton("ID_TOGGLEBUTTON_ALL_X", "AUDIO FILE"));
    m_btnZoomSample = dynamic_cast<CButtonZoom*>(FindButton("ID_TOGGLEBUTTON_SAMPLE", "START-STOP"));
    m_btnZoomStart = dynamic_cast<CButtonZoom*>(FindButton("ID_TOGGLEBUTTON_START", "START"));
    m_btnZoomLoop = dynamic_cast<CButtonZoom*>(FindButton("ID_TOGGLEBUTTON_LOOP", "LOOP"));
    m_lblZoom = FindText("ID_TEXT_ZOOM", kGraphPanel);
    m_lblMedia = FindText("ID_TEXT_MEDIA", kGraphPanel);
    m_lblAudition = FindText("ID_TEXT_AUDITION", kGraphPanel);
    const std::pair<CLine*&, const char*> graphLines[] = {
        {m_lineMedia1, "ID_LINE_MEDIA1"},       {m_lineMedia2, "ID_LINE_MEDIA2"},
        {m_lineAudition1, "ID_LINE_AUDITION1"}, {m_lineAudition2, "ID_LINE_AUDITION2"},
        {m_lineZoom1, "ID_LINE_ZOOM1"},         {m_lineZoom2, "ID_LINE_ZOOM2"},
        {m_lineLoop1, "ID_LINE_LOOP1"},         {m_lineLoop2, "ID_LINE_LOOP2"},
    };
    // The lines are split into two tables because a line takes its background from its panel. A
    // line listed in the wrong table would show as a patch of another colour.
    for (const auto& [member, id] : graphLines)
        member = FindPanelCtrl<CLine>(id, kGraphPanel, "CLine");
    const std::pair<CLine*&, const char*> zoneLines[] = {
        {m_lineFadeOut1, "ID_LINE_FADEOUT1"}, {m_lineFadeOut2, "ID_LINE_FADEOUT2"},
        {m_lineZone1, "ID_LINE_ZONE1"},       {m_lineZone2, "ID_LINE_ZONE2"},
        {m_lineTake1, "ID_LINE_TAKE1"},       {m_lineTake2, "ID_LINE_TAKE2"},
        {m_lineSelect1, "ID_LINE_SELECT1"},   {m_lineSelect2, "ID_LINE_SELECT2"},
    };
    for (const auto& [member, id] : zoneLines)
        member = FindPanelCtrl<CLine>(id, kZone, "CLine");
    m_lblLoop = FindText("ID_TEXT_LOOP", kGraphPanel);
    m_chkLoopQuantize = FindPanelCtrl<CCheckBox>("ID_CHECKBOX_LOOP_QUANTIZE", kGraphPanel, "CCheckBox");
    m_chkLoopQuantize->SetLabel("SNAP TO PHASE");
    m_chkLoopOutline = FindPanelCtrl<CCheckBox>("ID_CHECKBOX_LOOP_OUTLINE", kGraphPanel, "CCheckBox");
    m_chkLoopOutline->SetLabel("LEVEL ENVELOPE");
    for (CCheckBox* box : {m_chkLoopQuantize, m_chkLoopOutline}) {
        // The font is changed in a copy, since wxWidgets fonts share their data until one is
        // modified. The text becomes one point smaller, 9 to 8 for example, and the lower bound
        // keeps a size of 1 from falling to 0.
        wxFont font = box->GetFont();
        font.SetPointSize(std::max(1, font.GetPointSize() - 1));
        box->SetFont(font);
    }
}

void CTabSimple::SetupCaptions()
{
    m_lblZoneProps = FindText("ID_TEXT_ZONE_OPTS", kZone);
    m_lblZonePropsKey = FindText("ID_TEXT_ZONEOPTS_ZONE", kZone);
    m_lblSampleProps = FindText("ID_TEXT_TAKE_OPTS", kZone);
    m_lblSelect = FindText("ID_TEXT_SELECT", kZone);
    // The caption of the current file comes from the base class and may be absent. It is given its
    // look here but stays hidden for now.
    if (wxStaticText* caption = GetCurrentFileCaption()) {
        caption->SetBackgroundColour(CGuiStyle::GetColour(5));
        caption->SetForegroundColour(CGuiStyle::GetColour(53));
        if (const wxFont* font = StyleFont(3))
            caption->SetFont(*font);
        caption->Hide();
    }
    m_btnTransposeInc = FindControl<CButtonSymbol>("ID_BUTTON_TRANSPOSE_INC", "CButtonSymbol");
    m_btnTransposeInc->SetBackgroundColour(CGuiStyle::GetColour(6));
    m_btnTransposeInc->SetSymbol(CButtonSymbol::SYMBOL_RIGHT);
    m_btnTransposeInc->SetAutoRepeat(true);
    m_btnTransposeDec = FindControl<CButtonSymbol>("ID_BUTTON_TRANSPOSE_DEC", "CButtonSymbol");
    m_btnTransposeDec->SetBackgroundColour(CGuiStyle::GetColour(6));
    m_btnTransposeDec->SetSymbol(CButtonSymbol::SYMBOL_LEFT);
    m_btnTransposeDec->SetAutoRepeat(true);
    m_lblFolder = FindText("ID_TEXT_FOLDER", kGraphPanel);
    // The folder and file names use colour 53 in place of the caption colour 52, which FindText
    // sets first. The file name also gets the larger role of font 3 below.
    m_lblFolder->SetForegroundColour(CGuiStyle::GetColour(53));
    m_lblFile = FindText("ID_TEXT_FILE", kGraphPanel);
    m_lblFile->SetForegroundColour(CGuiStyle::GetColour(53));
    if (const wxFont* font = StyleFont(3))
        m_lblFile->SetFont(*font);
    m_lblTranspose = FindText("ID_TEXT_TRANSPOSE", kKeyboard);
}

// Runs after CreateControls, because it gives pictures to controls that have been looked up there.
// The logo is the exception and is found here.
void CTabSimple::SetupBitmaps()
{
    const double scale = GetAppContentScaleFactor();
    // The swap has to happen before the blank picture is set at the end. Otherwise the hidden
    // control would get the picture and the visible twin would stay without one.
    if (scale > 1.0)
        SwapTo2XCtrl(m_bmpDummy, "ID_BITMAP_DUMMY");
    m_bmpLogo = FindPanelCtrl<CBitmap>("ID_BITMAP_LOGO", kToolbar, "CBitmap");
    m_bmpLogo->SetBitmap(Picture("PNG_VESK_LOGO"), CGuiStyle::GetColour(53));
    m_bmpLogo->Enable();
    const std::pair<wxStaticBitmap*, const char*> icons[] = {
        {m_bmpStatusOk, "PNG_STATUS_OK_ON"},          {m_bmpStatusChanges, "PNG_STATUS_CHANGES"},
        {m_bmpStatusWarn, "PNG_STATUS_CAUTION_ON"},   {m_bmpStatusInfo, "PNG_STATUS_CAUTION_OFF"},
        {m_bmpConnected, "PNG_BTN_CONNECTION_ON"},    {m_bmpNotConnected, "PNG_BTN_CONNECTION_OFF"},
    };
    for (const auto& [icon, name] : icons)
        icon->SetBitmap(Picture(name));
    // The dummy keeps the icon column's width: a blank picture of an icon's size.
    const wxSize iconSize = m_bmpStatusOk->GetBitmap().IsOk() ? m_bmpStatusOk->GetBitmap().GetSize() : wxSize(25, 25);
    // If the status picture could not be loaded, the size falls back to 25 by 25. The new image is
    // black, and the alpha channel makes it invisible: InitAlpha has to create that channel first,
    // then its bytes, 625 at the fallback size, are set to 0, which is fully transparent.
    wxImage blank(iconSize);
    blank.InitAlpha();
    std::fill_n(blank.GetAlpha(), iconSize.x * iconSize.y, 0);
    m_bmpDummy->SetBitmap(wxBitmap(blank));
}

// --- The drawn keyboard ------------------------------------------------------------------

void CTabSimple::SetupTopPanel()
{
    // The bare drawn keyboard: no focus, instrument or player section.
    m_topPanel = FindPanelCtrl<CTopPanel>("ID_SIMPLE_KBD", kKeyboard, "CTopPanel");
    for (int section : {CTopPanel::kFocus, CTopPanel::kInstrument, CTopPanel::kPlayer})
        m_topPanel->ShowSection(section, false);
    m_topPanel->SetKeyboardOption(0);
}

// The test allows a call before Create has built the keyboard.
void CTabSimple::ClearKeyboardHover()
{
    if (m_topPanel)
        m_topPanel->ClearKeyboardHover();
}
