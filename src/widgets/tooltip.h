// The help that follows the mouse on the simple page: for whatever the
// pointer rests on (a control, a part of the drawn keyboard, a marker of the
// waveform graph) a rich tooltip with a title, a body and a small icon,
// placed beside the control. CTooltip holds the help texts (one table for
// each recording state), finds the window under the pointer and its help id,
// asks the keyboard and the graph which of their parts is there, and tells
// the open tips to close when the hover moves on, leaves the program's
// windows or the mouse button goes down. CHoverDriver is the page's side: the
// timers that run the hover steps and show the tip after the pointer has
// rested. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <wx/gdicmn.h>
#include <wx/popupwin.h>
#include <wx/string.h>

#include "kestor/base/timer.h"

class wxHelpProvider;
class wxWindow;

class IToolTipPopup;

// What an open tip sees of the help system.
class IToolTipHandler {
public:
    virtual void AddListener(IToolTipPopup* popup) = 0;
    virtual void RemoveListener(IToolTipPopup* popup) = 0;
    virtual ~IToolTipHandler() = default;
};

// An open tip: told to close when the help moves on.
class IToolTipPopup {
public:
    virtual void Notify() = 0;
    virtual ~IToolTipPopup() = default;
};

namespace Tooltip {

// Help ids besides the window ids of the controls.
enum : int32_t {
    kNoHelp = 15999,      // the source has nothing (no plot, no keyboard)
    kNothingHere = 16000, // the graph: nothing special under the pointer
    kStartMarker = 16001,
    kStopMarker = 16003,
    kLoopMarker = 16005,
    kWaveform = 16007,
    kLoopRegion = 16009,
    kZoneBoundary = 16011,
    kRootKey = 16013,
    kZoneHeader = 16015,
    kKeyboardOutside = 16017,
    kKeyboardInside = 16018,
    kCollision = 16021,
    kPitchFailed = 16022,
    kSampleButtons = 16023,
};

// The part ids of the windows inside composite controls (spin controls,
// segment and bitmap buttons): their parent stands in for them.
inline constexpr int kFirstPartId = 30510;
inline constexpr int kLastPartId = 30512;

// What the drawn keyboard and the waveform graph say is under a point.
class IHelpText {
public:
    virtual ~IHelpText() = default;
    // screen: the pointer; offset: moves the tip's anchor (0, 0 when not set).
    virtual int32_t GetHelpId(const wxPoint& screen, wxPoint& offset) = 0;
};

// The live state of the pointer; tests give their own.
struct SPointerState {
    wxWindow* window = nullptr; // under the pointer; null over nothing of ours
    wxPoint screen;
    bool leftDown = false;
    bool ctrlDown = false;
};

// The kinds of a tip: where it sits beside its anchor.
enum class ETipKind { kTopLeft, kTopRight, kBottomLeft, kBottomRight };

class CTooltip : public IToolTipHandler {
public:
    using PointerSource = std::function<SPointerState()>;

    // Installs a simple help provider as the application's (the previous one
    // comes back with the destructor), builds the tables and takes the
    // pointer's position as the last one.
    explicit CTooltip(PointerSource pointer = {});
    ~CTooltip() override;
    CTooltip(const CTooltip&) = delete;
    CTooltip& operator=(const CTooltip&) = delete;

    // recordState: 0 idle, 1 armed, 2 recording (picks the table).
    void SetHelpSources(IHelpText* keyboard, IHelpText* graph, std::function<int()> recordState);

    // One hover step; out: the pointer's screen position. True when the help changed.
    bool UpdateHover(wxPoint& out);
    // Shows the current help as a rich tip for the parent (nothing without a
    // body or a parent). thresholdY: client coordinates of the parent above
    // which the tip goes below its control. timers: the tip's time-out (empty: the toolkit's).
    void ShowRichTip(int timeoutMs, wxWindow* parent, int thresholdY,
                     const Kestor::TimerFactory& timers = {});
    void NotifyListeners();
    // 1 while the current help is an import warning (16021, 16022, 16024, 16025).
    uint8_t GetTipKind() const { return m_tipKind; }
    // The text of a help id as the hover finds it now; "" when none.
    wxString GetHelpText(int32_t id) const;
    wxString GetTitle() const { return m_title; }
    wxString GetBody() const { return m_body; }
    int32_t GetCurrentHelpId() const { return m_helpId; }
    wxPoint GetAnchor() const { return m_anchor; }
    wxRect GetControlRect() const { return m_controlRect; }
    bool IsWarning() const { return m_warning != 0; }
    // The tables: default, armed, recording.
    size_t GetTableSize(int table) const;

    // IToolTipHandler.
    void AddListener(IToolTipPopup* popup) override;
    void RemoveListener(IToolTipPopup* popup) override;
    size_t GetListenerCount() const { return m_listeners.size(); }

    // Where a tip goes for a point of its parent: its kind, and the point
    // moved clear of the control (as ShowRichTip places it).
    static ETipKind PlaceTip(wxPoint& point, int thresholdY, int controlHeight, int viewWidth, double scale);
    static bool IsWarningId(int32_t id);
    // The pointer as the toolkit sees it now; the window under it only with
    // findWindow (the search asks the display where every window lies).
    static SPointerState LivePointer(bool findWindow = true);
    // The pointer as this tooltip reads it (its source, else the toolkit).
    SPointerState Pointer() const { return m_pointer ? m_pointer() : LivePointer(); }

private:
    void BuildTables();

    std::unique_ptr<wxHelpProvider> m_provider;
    wxHelpProvider* m_previousProvider = nullptr;
    PointerSource m_pointer;
    IHelpText* m_keyboard = nullptr;
    IHelpText* m_graph = nullptr;
    std::function<int()> m_recordState;
    wxString m_body;
    wxString m_title;
    uint8_t m_warning = 0;
    wxPoint m_lastPosition;
    wxPoint m_anchor;
    wxRect m_controlRect;
    std::map<int32_t, wxString> m_tables[3];
    int32_t m_helpId = 0;
    uint8_t m_tipKind = 0;
    bool m_listenersChanged = false;
    std::vector<IToolTipPopup*> m_listeners;
};

// The rich tip: a title in bold, the body below it and an icon, in a box
// whose tail points at the anchor. It tells its handler when it opens and
// before it goes, closes on the handler's notification and after its time-out.
class CRichTip : public wxPopupWindow, public IToolTipPopup {
public:
    // point: in the parent's client coordinates.
    CRichTip(wxWindow* parent, IToolTipHandler* handler, const wxString& title, const wxString& message,
             bool warning, ETipKind kind, const wxPoint& point, int timeoutMs,
             const Kestor::TimerFactory& timers = {});
    ~CRichTip() override;

    void Notify() override { Close(); }
    void Close();
    bool IsClosing() const { return m_closing; }
    ETipKind GetKind() const { return m_kind; }
    const wxString& GetTitle() const { return m_title; }
    const wxString& GetMessage() const { return m_message; }
    bool IsWarning() const { return m_warning; }
    Kestor::ITimer& GetTimer() { return *m_timer; }

    // The tips open now (at most one in normal use).
    static const std::vector<CRichTip*>& GetOpenTips();
    // The tip as it paints itself, outside its shape filled with a colour.
    wxBitmap RenderPicture(const wxColour& around);

private:
    void OnPaint(wxPaintEvent& event);
    void Draw(wxDC& dc, const wxSize& size, const wxColour& around);
    void LayoutTip(const wxPoint& screenAnchor);

    IToolTipHandler* m_handler;
    wxString m_title;
    wxString m_message;
    bool m_warning;
    ETipKind m_kind;
    std::unique_ptr<Kestor::ITimer> m_timer;
    bool m_closing = false;
    wxSize m_box;
    int m_tail = 0;
};

// The page's timers around a CTooltip: a repeating hover step, and a tip
// shown 250 ms after the help changed, each movement of the pointer while
// that wait runs starting it again. enabled: tips are wanted (the
// "ToolTipEnable" setting); a warning shows even when they are not.
class CHoverDriver {
public:
    static constexpr int kHoverMs = 100;
    static constexpr int kShowDelayMs = 250;
    static constexpr int kTipTimeoutMs = 20000;

    CHoverDriver(CTooltip& tooltip, wxWindow* page, int thresholdY, std::function<bool()> enabled,
                 const Kestor::TimerFactory& timers = {});
    ~CHoverDriver();

    // The page's activation starts and stops the hover (a step every
    // intervalMs while it runs).
    void Start(int intervalMs = kHoverMs);
    void Stop();
    bool IsRunning() const;
    // One hover step now (after a click or a key, so that the help under the
    // pointer counts as seen).
    void Step() { OnHover(); }
    // The rules of the page: the application active, no modal dialog up
    // but the import and configuration dialogs, and while a dialog exists
    // only these two.
    static bool MayShowTips();
    void SetMayShow(std::function<bool()> mayShow) { m_mayShow = std::move(mayShow); }
    void SetThresholdY(int y) { m_thresholdY = y; }

    Kestor::ITimer& GetHoverTimer() { return *m_hover; }
    Kestor::ITimer& GetShowTimer() { return *m_show; }

private:
    void OnHover();
    void OnShow();
    bool Allowed() const;

    CTooltip& m_tooltip;
    wxWindow* m_page;
    int m_thresholdY;
    std::function<bool()> m_enabled;
    std::function<bool()> m_mayShow;
    Kestor::TimerFactory m_timers;
    std::unique_ptr<Kestor::ITimer> m_hover;
    std::unique_ptr<Kestor::ITimer> m_show;
    wxPoint m_lastPoint;
};

} // namespace Tooltip
