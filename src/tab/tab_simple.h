// The simple page: the page of the view on which a musician builds a whole
// sample instrument in one place. From top to bottom: a toolbar (new, open,
// save, import, tools, copy, paste, undo, redo, settings, help), the
// instrument row (name, sound category, dynamics, the status line with the
// save-and-transfer button, the connection and the free sample memory), the
// focused sample on a waveform with the play, record, zoom and loop
// controls, the zone and sample properties (fades, unpitched, root key,
// loop, phase, cross-fade, tune, level, selection, removal), and the drawn
// keyboard.
//
// The page edits the focused and selected samples and zones directly, each
// action in one change of the project (one sync, one undo step). Whole
// project commands (new, open, save, import, undo, settings, transposing,
// play and stop, generate and transfer) are raised as command events that
// travel up the window chain to the main frame; the page opens no file
// dialog of its own. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <wx/bitmap.h>

#include "kestor/base/timer.h"
#include "tab/page_interfaces.h"
#include "tab/tab_simple_graph.h"
#include "tab/tab_simple_record.h"
#include "tab/wave_view_base.h"

class CBitmap;
class CButton;
class CButtonBitmap;
class CButtonFadeIn;
class CButtonFadeOut;
class CButtonLoop;
class CButtonPlay;
class CButtonRecord;
class CButtonRemoveZone;
class CButtonSegment3;
class CButtonSelectZone;
class CButtonSelectZoneAll;
class CButtonSymbol;
class CButtonToolbar;
class CButtonUnpitched;
class CButtonZoom;
class CCheckBox;
class CCombo;
class CEventAppState;
class CGraphCurveEvent;
class CGraphMarkerEvent;
class CGraphMouseEvent;
class CLine;
class CPlayerMonitorDataEvent;
class CRecordMonitorDataEvent;
class CSlider;
class CSpinCtrlCustom;
class CSpinCtrlCustomEvent;
class CTextCtrl;
class CTopPanel;
class CVUMeter;
class wxBitmapButton;
class wxMenu;
class wxMenuEvent;
class wxMouseEvent;
class wxPanel;
class wxStaticBitmap;
class wxStaticText;

namespace Kestor::FileManager {
class ICommandEx;
}
namespace Status {
class CAppState;
class CInstrumentStatus;
struct CStatusLine;
} // namespace Status
namespace Tooltip {
class CHoverDriver;
class CRichTip;
class CTooltip;
} // namespace Tooltip
namespace Widget {
class CProgress;
}

namespace TabSimple {
class CLoopEdit;
}

class CTabSimple : public CWaveViewBase,
                   public TabSimple::IGraphHandler,
                   public TabSimple::IRecordHandlerNotify,
                   public IGraphResize,
                   public ISimplePage,
                   public IWaveGraphPage {
public:
    // The menu ids of the page's own pop-up menus and of the commands that
    // reach it (the waveform menu uses 30510 to 30523, the open button's
    // recent projects 30530 to 30539).
    enum EMenu : int {
        kMenuTransposeUp = 1,
        kMenuTransposeDown = 2,
        kMenuOctaveUp = 3,
        kMenuOctaveDown = 4,
        kMenuGainNormalize = 5,
        kMenuGainReset = 6,
        kMenuCopy = 7,
        kMenuPaste = 8,
        kMenuManualImport = 9,
        kMenuSave = 10,
        kMenuSaveAs = 11,
        kMenuConsolidate = 12,
        kMenuOnlineHelp = 13,
        kMenuTooltips = 14,
        kMenuAbout = 15,
        kMenuActivateSample = 16,
        kMenuRemoveSamples = 17,
        kMenuClearWarnings = 18,
        kMenuImportSelection = 19,
        kMenuZoomSelection = 20,
        kMenuLocateMissing = 21,
        kMenuRemoveMissing = 22,
        kMenuRecentFirst = 30530,
        kMenuRecentLast = 30539,
    };
    enum EGraphMenu : int {
        kGraphZoomAudioFile = 30510,
        kGraphZoomStartStop = 30511,
        kGraphZoomStart = 30512,
        kGraphZoomLoop = 30513,
        kGraphVerticalAll = 30514,
        kGraphVertical10 = 30515,
        kGraphVertical100 = 30516,
        kGraphSetStart = 30517,
        kGraphSetLoopBegin = 30518,
        kGraphSetStop = 30519,
        kGraphEnableSample = 30520,
        kGraphRemoveSample = 30521,
        kGraphReanalyze = 30522,
        kGraphSplitSample = 30523,
    };
    // Panel kinds (the background colour role of each is 3 + kind).
    enum EPanelKind : int { kToolbar = 0, kInstrument = 1, kGraphPanel = 2, kZone = 3, kKeyboard = 4 };
    static constexpr int kPollMs = 150;
    static constexpr int kQuietMs = 250;
    static constexpr int kTipTimeoutMs = 20000;
    // A pause in typing the instrument's name that ends the typing: one step
    // of the undo history, and the field shows the name the instrument got.
    static constexpr int kNameTypingPauseMs = 1000;
    // The cross-fade a "Reset" of the cross-fade spin control gives.
    static constexpr int kResetXFadePercent = 15;
    // The zoom keys' factor.
    static constexpr double kZoomKeyFactor = 1.1;
    // The captions of the save-and-transfer button.
    static const char* const kSaveAndTransfer;
    static const char* const kGenerateAndTransfer;
    static const char* const kSave;
    static const char* const kGenerate;
    // Where "View Online Help" goes.
    static const char* const kOnlineHelpAddress;

    CTabSimple();
    ~CTabSimple() override;

    // The second step of the page's creation (the first is the construction
    // by class name): the window, the controls from the layout, the graph
    // and record handlers, the tooltips.
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0) override;
    bool Create(wxWindow* parent) { return Create(parent, wxID_ANY); }

    // CTabBase, CWaveViewBase.
    VAudio::SRenderSettings GetPlayerOptions() const override;
    SWaveGraphSettings GetGraphSettings(int index) const override;

    // Project::IView.
    void OnSync(Project::CProject* project, const Project::CSyncDescriptor& descriptor) override;
    void OnProjectOpened(Project::CProject* project) override;
    void OnProjectClosed(Project::CProject* project) override;

    // TabSimple::IGraphHandler.
    CPnlWaveGraph* GraphHandler_GetGraph() override { return GetGraph(0); }
    std::shared_ptr<VAudio::CAThumbFile>& GraphHandler_GetMediaThumb() override { return m_mediaThumb; }
    bool GraphHandler_HasMediaThumb() const override { return m_mediaThumb != nullptr; }
    bool GraphHandler_IsPlaying() const override { return m_isPlaying; }
    void GraphHandler_ShowContextMenu(double position) override;
    void GraphHandler_MarkerUpdated() override;
    void GraphHandler_ToggleStrokeSelection(int strokeId) override { ToggleStrokeSelection(strokeId); }

    // TabSimple::IRecordHandlerNotify.
    void RecordHandler_StateChanged() override;
    // IGraphResize.
    void OnGraphResize() override;
    // IWaveGraphPage: the graph shows the play position.
    VAudio::IRealTimeNotify* GetRealTimeNotify() override { return GetGraph(0); }

    // ISimplePage: what the view asks of the page.
    void SetPlaying(bool playing) override;
    void ApplyCategoryDefaults() override;
    bool IsInstrumentReady() const override { return m_instrumentReady; }
    void LockKeyboard(bool lock) override;
    void OnRecordData() override;
    void ToggleRecord() override;
    void StartRecording() override;
    void StopRecording() override;
    void ZoomIn() override;
    void ZoomOut() override;
    bool OnKey(int code, bool down) override;
    void SelectFocusedOnly() override;
    void OnSampleButtonClick(int index) override;
    void ActivateSample(int index, int mode) override;
    void ShowSampleMenu(int index) override;
    void PasteZoneProperties(const Project::CZone& source, Project::CZone& target) override;
    bool GetAudioSelection(int& start, int& end) const override;
    void OnInstrumentChanged(Kestor::FileManager::ICommandEx* fileManager) override;
    void OnInstrumentReady(bool ready) override;
    void OnInstrumentNotReady() override;
    void OnInstrumentDisconnected() override;

    // Commands and actions of the page (also for the view and the tests).
    void ToggleStrokeSelection(int strokeId);
    bool GetButtonStrokeId(int index, int& strokeId) const;
    // The index of the sample button of a stroke of the focused zone; -1 for
    // another stroke.
    int GetButtonIndex(int strokeId) const;
    // The stroke's audio file is not where the project says.
    bool IsFileMissing(const Project::CStroke& stroke) const;
    void EnableOnlyStroke(int strokeId);
    void TuneLoop(int step);
    void ReanalyzeRootKey();
    void UpdateTooltipButton();
    void HideTooltip();
    bool CancelHover();
    void BindChildMouse(wxWindow* window);
    // The per-stroke actions run over the selected strokes.
    class IAction {
    public:
        virtual void Apply(CTabSimple& page, TabSimple::CLoopEdit& edit) = 0;
        virtual void Finish(CTabSimple& page) = 0;
        virtual ~IAction() = default;
    };
    void ApplyToSelectedStrokes(IAction& action);
    void UpdateStrokeLoopDecay(Project::CStroke& stroke);
    void UpdateLoopDecayFlags();
    void UpdateInstrumentLoopDecay();

    // Sync, status line and width classes.
    // The status line as the status model has it: unforced, nothing when it
    // is shown already, only the bar for a step of the percentage, and
    // between a project's close and the first sync of the next nothing (that
    // sync lays out the line it has then).
    void UpdateStatusLine(bool force);
    // How many times the status line was laid out anew (texts measured,
    // icons and captions set), for the tests.
    int GetStatusLineLayouts() const { return m_statusLineLayouts; }
    // The status text in the largest font in which it fits the label, else
    // cut at a word with the whole text in the label's tooltip.
    void ShowStatusText(const wxString& text);
    // The bar under SAVE at the line's percentage; none for a line of which
    // nothing stands once no job runs.
    void ShowStatusBar(const Status::CStatusLine& line);
    // The generated instrument's size, without its caption when the label is too narrow.
    void UpdateSizeText();
    // A size text of the status line (the library's beside SAVE, the free
    // memory beside MANAGE): the full text when it fits the room the width
    // class plans for the label, else the compact one, shown whole.
    void ShowSizeText(wxStaticText* label, const wxString& full, const wxString& compact);
    void EnableZoneControls(bool on);
    void ShowInstrumentName(const wxString& name);
    void ShowNameMonitor(uint32_t status);
    void ShowCancelButton(bool show);
    // CANCEL takes SAVE's place while the instrument is busy or a job of the
    // program that may be cancelled runs (a library made, an import): the
    // progress panel, whose Cancel the other jobs show, is hidden here. It
    // rests once the job's cancel was asked for.
    void UpdateCancelButton();
    void RestCancelButton();
    void ShowLoopXFade(int value);
    void ShowLevelMeter(bool show);
    void OnPageSize(const wxSize& size);
    // Size, minimum size and font of a control from a table of unscaled
    // (width, height) pairs, by index.
    void SetScaledSize(wxWindow* control, const wxSize* sizes, int index, bool keepFont);

    // State, for the view and the tests.
    int GetWidthClass() const { return m_widthClass; }
    bool IsPlaying() const { return m_isPlaying; }
    // The cross-fade percent last chosen or shown on the page (one value for
    // the program, 0 at start).
    static int GetLastXFade();
    static void SetLastXFade(int percent);
    TabSimple::CGraphHandler* GetGraphHandler() const { return m_graphHandler.get(); }
    TabSimple::CRecordHandler* GetRecordHandler() const { return m_recordHandler.get(); }
    Tooltip::CTooltip* GetTooltip() const { return m_tooltip.get(); }
    Tooltip::CHoverDriver* GetHoverDriver() const { return m_hover.get(); }
    Kestor::ITimer& GetInputTimer() { return *m_inputTimer; }
    Status::CAppState& GetAppState() { return *m_appState; }
    // The pop-up menu the page built last (kept until the next one).
    wxMenu* GetLastPopupMenu() const { return m_lastMenu.get(); }
    // The sorted category list: text and index in the category list.
    struct SCategoryEntry {
        wxString text;
        int32_t index = 0;
    };
    const std::vector<SCategoryEntry>& GetCategories() const { return m_categories; }
    int GetSelectionBegin() const { return m_selBegin; }
    int GetSelectionEnd() const { return m_selEnd; }
    double GetMenuPosition() const { return m_menuPos; }
    // Opens the online manual ("browser") or a folder ("folder") on the
    // desktop (the program's launches the default browser or file manager);
    // whether the desktop opened it.
    using LaunchHook = std::function<bool(const wxString& kind, const wxString& target)>;
    static void SetLaunchHook(LaunchHook hook);
    // The recent-projects menu whose entries the open button's pop-up
    // offers (null: no pop-up); each entry's help text is its file's full
    // path, which the command of the entry chosen carries as its string.
    // The application installs it.
    using RecentProjectsSource = std::function<const wxMenu*()>;
    static void SetRecentProjectsSource(RecentProjectsSource source);
    // The page's message boxes (OK only); null: the program's, through the
    // project manager's user interface.
    using MessageHook = std::function<void(const wxString& text, const wxString& caption)>;
    static void SetMessageHook(MessageHook hook);
    // Where the timer comes from by which the name field tells a pause in
    // typing (empty: the engine's, VAudio::MakeTimer); for pages made after.
    static void SetNameTimers(Kestor::TimerFactory timers);

protected:
    void OnActivate(bool active) override;

private:
    void RefreshStatusLine(bool force, bool keepForSync);
    // Holds or releases the waveform's axis controls (see OnProjectOpened).
    void HoldGraphControls(bool hold);

    // Building (tab_simple_controls.cpp).
    void CreateControls();
    template <class T> T* FindPanelCtrl(const char* id, int kind, const char* className);
    wxStaticText* FindText(const char* id, int kind);
    CButton* FindButton(const char* id, const wxString& caption);
    CButtonBitmap* FindBitmapButton(const char* id, int kind, const wxString& normal, const wxString& pressed);
    CButtonToolbar* FindToolbarButton(const char* id, int kind, const wxString& normal, const wxString& pressed,
                                      const wxString& label);
    template <class T> void SwapTo2XCtrl(T*& member, const char* id);
    wxBitmap Picture(const wxString& name, bool scaled = true) const;
    void FindPanels();
    void SetupPlayRecord();
    void SetupCategoryCombo();
    void LoadCategoryList();
    void SetupAudioFileCombo();
    void SetupToolbar();
    void SetupZoneControls();
    void SetupInstrumentControls();
    void SetupStatusControls();
    void SetupGraphControls();
    void SetupCaptions();
    void SetupBitmaps();

    // Commands (tab_simple_commands.cpp).
    void RaiseCommand(const char* commandId);
    void RaiseCommand(int commandId);
    void RaiseButton(const char* buttonId);
    void ShowPopup(std::unique_ptr<wxMenu> menu, const wxPoint& position);
    wxPoint BelowToolbar(wxWindow* button) const;
    void OnGraphMouse(CGraphMouseEvent& event);
    void OnGraphMarker(CGraphMarkerEvent& event);
    void OnGraphCurve(CGraphCurveEvent& event);
    void OnBtnPlay(wxCommandEvent& event);
    void OnBtnTransfer(wxCommandEvent& event);
    void OnBtnCancel(wxCommandEvent& event);
    void OnBtnRecord(wxCommandEvent& event);
    void OnBtnMonitor(wxCommandEvent& event);
    void OnChkLoopQuantize(wxCommandEvent& event);
    void OnChkLoopOutline(wxCommandEvent& event);
    void OnChkDynamics(wxCommandEvent& event);
    void OnSpinSampleGain(CSpinCtrlCustomEvent& event);
    void OnSpinDetune(CSpinCtrlCustomEvent& event);
    void OnTextName(wxCommandEvent& event);
    void OnTextNameLeft(wxFocusEvent& event);
    // The instrument takes the name in the field, cut to the longest
    // beginning that its display shows.
    void ApplyTypedName();
    // The typing of a name ends (Return, Tab, the field left, a pause): its
    // last text is applied, the step of the undo history closed, and the
    // field shows what the instrument is named.
    void EndNameTyping();
    void OnComboCategory(wxCommandEvent& event);
    void OnComboAudioFile(wxCommandEvent& event);
    void OnBtnShowFile(wxCommandEvent& event);
    void OnBtnReanalyze(wxCommandEvent& event);
    void OnBtnZoomAll(wxCommandEvent& event);
    void OnBtnZoomSample(wxCommandEvent& event);
    void OnBtnZoomStart(wxCommandEvent& event);
    void OnBtnZoomLoop(wxCommandEvent& event);
    void OnBtnLoopEnable(wxCommandEvent& event);
    void OnBtnFadeIn(wxCommandEvent& event);
    void OnBtnFadeOut(wxCommandEvent& event);
    void OnBtnUnpitched(wxCommandEvent& event);
    void OnSpinFadeOut(CSpinCtrlCustomEvent& event);
    void OnToolNew(wxCommandEvent& event);
    void OnToolOpen(wxCommandEvent& event);
    void OnDropOpen(wxCommandEvent& event);
    void OnMenuRecent(wxCommandEvent& event);
    void OnToolSave(wxCommandEvent& event);
    void OnDropSave(wxCommandEvent& event);
    void OnToolImport(wxCommandEvent& event);
    void OnToolConfig(wxCommandEvent& event);
    void OnToolHelp(wxCommandEvent& event);
    void OnDropHelp(wxCommandEvent& event);
    void OnToolUndo(wxCommandEvent& event);
    void OnToolRedo(wxCommandEvent& event);
    void OnToolTools(wxCommandEvent& event);
    void OnToolCopy(wxCommandEvent& event);
    void OnToolPaste(wxCommandEvent& event);
    void OnDropImport(wxCommandEvent& event);
    void OnBtnZoneSelectAll(wxCommandEvent& event);
    void OnBtnZoneSelect(wxCommandEvent& event);
    void OnBtnRemoveZone(wxCommandEvent& event);
    void OnBtnManage(wxCommandEvent& event);
    void OnBtnLoopTunePlus(wxCommandEvent& event);
    void OnBtnLoopTuneMinus(wxCommandEvent& event);
    void OnSpinLoopXFade(CSpinCtrlCustomEvent& event);
    void OnBtnTransposeInc(wxCommandEvent& event);
    void OnBtnTransposeDec(wxCommandEvent& event);
    void OnSpinRootKey(CSpinCtrlCustomEvent& event);
    // A drag on the value of GAIN, TUNE, the fade-out, the loop's cross-fade
    // or the root key is a gesture of the undo history: held from its press
    // with the values of the selected samples that the control writes, one
    // step when let go, called off (Escape, the mouse lost) back to the
    // press. The root key moves the sample when the drag is let go (its
    // steps only show the key): a move is no value a call-off writes back.
    void OnSpinDrag(CSpinCtrlCustomEvent& event);
    void OnBtnKbdPlay(wxCommandEvent& event);
    void OnMenuTransOctUp(wxCommandEvent& event);
    void OnMenuTransOctDown(wxCommandEvent& event);
    void OnMenuGainNormalize(wxCommandEvent& event);
    void OnMenuGainReset(wxCommandEvent& event);
    void OnMenuManualImport(wxCommandEvent& event);
    void OnMenuImportSelection(wxCommandEvent& event);
    void OnMenuZoomSelection(wxCommandEvent& event);
    void OnMenuSaveAs(wxCommandEvent& event);
    void OnMenuConsolidate(wxCommandEvent& event);
    void OnMenuOnlineHelp(wxCommandEvent& event);
    void OnMenuTooltips(wxCommandEvent& event);
    void OnMenuAbout(wxCommandEvent& event);
    void OnMenuGraph(wxCommandEvent& event);
    void OnMenuLoopCopyAll(wxCommandEvent& event);
    void OnMenuClose(wxMenuEvent& event);
    // An item of an open pop-up menu under the pointer: its help text (the
    // full path of a recent project) shows in a tip above the menu.
    void OnMenuHighlight(wxMenuEvent& event);
    void CloseMenuTip();
    void OnSliderVolume(wxCommandEvent& event);
    void OnSliderThreshold(wxCommandEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnAppState(CEventAppState& event);
    void OnJobCancel(wxCommandEvent& event);
    void OnRecordState(wxCommandEvent& event);
    void OnRecordMonitorData(CRecordMonitorDataEvent& event);
    void OnPlayerMonitorData(CPlayerMonitorDataEvent& event);
    void OnMenuActivateSample(wxCommandEvent& event);
    void OnMenuRemoveSamples(wxCommandEvent& event);
    void OnMenuLocateMissing(wxCommandEvent& event);
    void OnMenuRemoveMissing(wxCommandEvent& event);
    void OnMenuClearWarnings(wxCommandEvent& event);
    void OnPanelZoneClick(wxMouseEvent& event);
    void OnChildMouse(wxMouseEvent& event);
    void ToggleTooltips();
    bool MayShowTips() const;
    bool Launch(const wxString& kind, const wxString& target);
    void ShowMessage(const wxString& text, const wxString& caption);
    // The page's loop cross-fade setting from a stroke's loop.
    void LoadLoopXFadeFromStroke(const Project::CStroke& stroke);
    // The drawn keyboard (tab_simple_keyboard.cpp).
    void SetupTopPanel();
    void ClearKeyboardHover();

    // Sync (tab_simple_sync.cpp).
    void UpdateZoneAndSampleControls(Project::CProject& project, const Project::CSyncDescriptor& descriptor);
    void UpdateFileCaptions(Project::CProject& project);
    void UpdateMediaSource(Project::CProject& project, const Project::CSyncDescriptor& descriptor);
    // ROOT KEY: while a drag on it is held, the key the drag has reached
    // (the sample moves only when it is let go); otherwise the key of the
    // focused sample. The one place that sets the key it shows.
    void ShowRootKey(Project::CProject& project);
    // X-FADE as the selected samples hold it (undefined when they differ).
    void ShowSelectedLoopXFade(const Project::CProject& project);
    void UpdateTransferCaption();
    void SetCaptionColour(wxStaticText* caption, bool enabled);
    // Lays out the sizer that holds the window again, or the one above it
    // when what the sizer needs changed, as far up as the change reaches.
    void RelayoutContaining(wxWindow* window);

    // The media thumbnail of a stroke's media file (null when none).
    std::shared_ptr<VAudio::CAThumbFile> ThumbOf(const Project::CProject& project, const Project::CStroke& stroke) const;

    // Controls, in the layout's order of the members of the page.
    CTopPanel* m_topPanel = nullptr;
    CButtonPlay* m_btnPlay = nullptr;
    CButtonRecord* m_btnRecord = nullptr;
    CSlider* m_sliderVolume = nullptr;
    CCheckBox* m_chkLoopQuantize = nullptr;
    CCheckBox* m_chkLoopOutline = nullptr;
    CCheckBox* m_chkDynamics = nullptr;
    CButton* m_btnManage = nullptr;
    CButtonSymbol* m_btnLoopTunePlus = nullptr;
    CButtonSymbol* m_btnLoopTuneMinus = nullptr;
    CButtonSymbol* m_btnTransposeInc = nullptr;
    CButtonSymbol* m_btnTransposeDec = nullptr;
    CSpinCtrlCustom* m_spinFadeOut = nullptr;
    CSpinCtrlCustom* m_spinGain = nullptr;
    CSpinCtrlCustom* m_spinDetune = nullptr;
    CSpinCtrlCustom* m_spinLoopXFade = nullptr;
    CSpinCtrlCustom* m_spinRootKey = nullptr;
    // The loop cross-fade remembered for new loops as a cross-fade drag
    // found it (its own and the stored setting's); -1: none held.
    int m_xfadeAtPress[2] = {-1, -1};
    CTextCtrl* m_txtName = nullptr;
    wxStaticText* m_lblTranspose = nullptr;
    wxStaticText* m_lblFolder = nullptr;
    wxStaticText* m_lblFile = nullptr;
    CLine* m_lineZoom1 = nullptr;
    CLine* m_lineZoom2 = nullptr;
    CLine* m_lineMedia1 = nullptr;
    CLine* m_lineMedia2 = nullptr;
    CLine* m_lineAudition1 = nullptr;
    CLine* m_lineAudition2 = nullptr;
    CLine* m_lineFadeOut1 = nullptr;
    CLine* m_lineFadeOut2 = nullptr;
    CLine* m_lineZone1 = nullptr;
    CLine* m_lineZone2 = nullptr;
    CLine* m_lineLoop1 = nullptr;
    CLine* m_lineLoop2 = nullptr;
    CLine* m_lineTake1 = nullptr;
    CLine* m_lineTake2 = nullptr;
    CLine* m_lineSelect1 = nullptr;
    CLine* m_lineSelect2 = nullptr;
    CCombo* m_comboCategory = nullptr;
    CCombo* m_comboAudioFile = nullptr;
    wxStaticText* m_lblZoneProps = nullptr;
    wxStaticText* m_lblSampleProps = nullptr;
    wxStaticText* m_lblSelect = nullptr;
    CButton* m_btnTransfer = nullptr;
    CButton* m_btnCancel = nullptr;
    CButtonSegment3* m_segLoopXFade = nullptr;
    wxStaticText* m_lblZonePropsKey = nullptr;
    std::shared_ptr<VAudio::CAThumbFile> m_mediaThumb;
    int32_t m_mediaThumbId = -1;
    wxStaticText* m_lblStatus = nullptr;
    wxStaticBitmap* m_bmpStatusOk = nullptr;
    wxStaticBitmap* m_bmpStatusInfo = nullptr;
    wxStaticBitmap* m_bmpStatusChanges = nullptr;
    wxStaticBitmap* m_bmpStatusWarn = nullptr;
    wxStaticBitmap* m_bmpDummy = nullptr;
    wxStaticBitmap* m_bmpConnected = nullptr;
    wxStaticBitmap* m_bmpNotConnected = nullptr;
    wxStaticText* m_lblConnected = nullptr;
    wxStaticText* m_lblAvailableSpace = nullptr;
    wxStaticText* m_lblInstrSize = nullptr;
    wxPanel* m_pnlToolbar = nullptr;
    wxPanel* m_pnlInstr = nullptr;
    wxPanel* m_pnlGraph = nullptr;
    wxPanel* m_pnlZone = nullptr;
    wxPanel* m_pnlKbd = nullptr;
    wxStaticText* m_lblInstrName = nullptr;
    wxStaticText* m_lblInstrCategory = nullptr;
    wxStaticText* m_lblInstrInfo = nullptr;
    wxStaticText* m_lblLoopAdjust = nullptr;
    wxStaticText* m_lblLoopXFade = nullptr;
    wxStaticText* m_lblLevel = nullptr;
    wxStaticText* m_lblTune = nullptr;
    wxStaticText* m_lblZoom = nullptr;
    wxStaticText* m_lblMedia = nullptr;
    wxStaticText* m_lblAudition = nullptr;
    wxStaticText* m_lblLoop = nullptr;
    wxStaticText* m_lblDynamics = nullptr;
    wxStaticText* m_lblRootKey = nullptr;
    wxStaticText* m_lblLoopEnable = nullptr;
    wxStaticText* m_lblFade = nullptr;
    wxStaticText* m_lblFadeOut = nullptr;
    wxStaticText* m_lblUnpitched = nullptr;
    wxStaticText* m_lblSelectZone = nullptr;
    wxStaticText* m_lblSelectZoneAll = nullptr;
    wxStaticText* m_lblRemoveZone = nullptr;
    CButtonFadeIn* m_btnFadeIn = nullptr;
    CButtonFadeOut* m_btnFadeOut = nullptr;
    CButtonUnpitched* m_btnUnpitched = nullptr;
    CButtonLoop* m_btnLoopEnable = nullptr;
    CButtonRemoveZone* m_btnRemoveZone = nullptr;
    CButtonSelectZone* m_btnZoneSelect = nullptr;
    CButtonSelectZoneAll* m_btnZoneSelectAll = nullptr;
    CButtonZoom* m_btnZoomAll = nullptr;
    CButtonZoom* m_btnZoomSample = nullptr;
    CButtonZoom* m_btnZoomStart = nullptr;
    CButtonZoom* m_btnZoomLoop = nullptr;
    CButtonToolbar* m_toolNew = nullptr;
    CButtonToolbar* m_toolOpen = nullptr;
    CButtonToolbar* m_toolSave = nullptr;
    CButtonToolbar* m_toolImport = nullptr;
    CButtonToolbar* m_toolUndo = nullptr;
    CButtonToolbar* m_toolRedo = nullptr;
    CButtonToolbar* m_toolConfig = nullptr;
    CButtonToolbar* m_toolHelp = nullptr;
    CButtonToolbar* m_toolTools = nullptr;
    CButtonToolbar* m_toolCopy = nullptr;
    CButtonToolbar* m_toolPaste = nullptr;
    CButtonBitmap* m_dropOpen = nullptr;
    CButtonBitmap* m_dropImport = nullptr;
    CButtonBitmap* m_dropTools = nullptr;
    CButtonBitmap* m_dropSave = nullptr;
    CButtonBitmap* m_dropHelp = nullptr;
    CButtonBitmap* m_btnShowFile = nullptr;
    CButtonBitmap* m_btnReanalyze = nullptr;
    wxBitmapButton* m_btnKbdPlay = nullptr;
    wxBitmap m_bmpKbdOn;
    wxBitmap m_bmpKbdOff;
    CBitmap* m_bmpLogo = nullptr;
    Widget::CProgress* m_progress = nullptr;
    CCheckBox* m_chkMonitor = nullptr;
    CVUMeter* m_vuMeter = nullptr;

    // State.
    bool m_isPlaying = false;
    bool m_zoneCtrlsEnabled = true;
    // The zone and sample controls show no values (no sample has the focus);
    // the next focus fills every one of them.
    bool m_zoneValuesBlank = true;
    bool m_toolbarEnabled = true;
    // From a project's close until the page's first sync of the next one the
    // page shows no project as it is: a new status line is not drawn at once
    // (the sync draws the whole page anew).
    bool m_betweenProjects = false;
    bool m_graphControlsHeld = false;
    // A new status line waits for that sync.
    bool m_statusLinePending = false;
    int m_statusLineLayouts = 0;
    // The picture the keyboard-play button shows: 1 on, 0 off, -1 none set yet.
    int m_kbdPlayShown = -1;
    std::unique_ptr<Status::CAppState> m_appState;
    // The connected instrument as the status model reads it (null without one).
    std::unique_ptr<Status::CInstrumentStatus> m_instrumentStatus;
    std::unique_ptr<Kestor::ITimer> m_inputTimer;
    // A name is being typed into the field; the pause that ends it.
    bool m_nameTyping = false;
    std::unique_ptr<Kestor::ITimer> m_nameTimer;
    // The instrument's name changes by the field's typing: the field keeps
    // the text typed until the typing ends.
    bool m_nameFromField = false;
    std::unique_ptr<Tooltip::CTooltip> m_tooltip;
    // The hover timers (the 150 ms poll and the 250 ms wait before a tip).
    std::unique_ptr<Tooltip::CHoverDriver> m_hover;
    bool m_instrumentReady = false;
    // The instrument runs an operation (not ready).
    bool m_instrumentBusy = false;
    std::unique_ptr<TabSimple::CGraphHandler> m_graphHandler;
    std::unique_ptr<TabSimple::CRecordHandler> m_recordHandler;
    int32_t m_widthClass = 3;
    // The width the width class plans for m_lblInstrSize and
    // m_lblAvailableSpace (scaled); the layout's until a class applies.
    int m_sizeTextsRoom = 0;
    double m_menuPos = 0;
    wxMenu* m_contextMenu = nullptr;
    std::vector<SCategoryEntry> m_categories;
    int32_t m_menuSampleIndex = -1;
    int32_t m_selBegin = 0;
    int32_t m_selEnd = 0;
    bool m_monitorSynced = false;
    std::unique_ptr<wxMenu> m_lastMenu;
    // The commands of the recent projects the open button's menu offers, by
    // entry, each with the file the entry shows.
    std::vector<std::pair<int, wxString>> m_recentCommands;
    // Where the last pop-up menu opened, and the tip of its item under the pointer.
    wxPoint m_lastMenuAt;
    Tooltip::CRichTip* m_menuTip = nullptr;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(CTabSimple);
    wxDECLARE_EVENT_TABLE();
};
