// The tooltip help: hover steps, the rich tip and the page's timers.
#include "widgets/tooltip.h"

#include <algorithm>

#include <wx/app.h>
#include <wx/cshelp.h>
#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dialog.h>
#include <wx/region.h>
#include <wx/toplevel.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include "kestor/ui/art.h"
#include "widgets/gui_style.h"
#include "widgets/modal_dialogs.h"

namespace Tooltip {

// --- CTooltip ------------------------------------------------------------------------

CTooltip::CTooltip(PointerSource pointer)
    : m_provider(std::make_unique<wxSimpleHelpProvider>()), m_pointer(std::move(pointer))
{
    // Set hands back the provider installed until now; the destructor needs it to put that one
    // back.
    m_previousProvider = wxHelpProvider::Set(m_provider.get());
    BuildTables();
    // Starting from the pointer's present place keeps a resting pointer from counting as moved by
    // its position in the first hover step.
    m_lastPosition = (m_pointer ? m_pointer() : LivePointer(false)).screen;
}

CTooltip::~CTooltip()
{
    // Open tips close now: none may keep talking to a handler that is gone.
    NotifyListeners();
    m_listeners.clear();
    // Another provider may have been installed since. The old one is put back only while ours is
    // still the current one, so a later one stays in force.
    if (wxHelpProvider::Get() == m_provider.get())
        wxHelpProvider::Set(m_previousProvider);
}

// UpdateHover calls the two sources in later steps, so they must stay alive until replaced; a null
// source is skipped. An empty recordState counts as state 0.
void CTooltip::SetHelpSources(IHelpText* keyboard, IHelpText* graph, std::function<int()> recordState)
{
    m_keyboard = keyboard;
    m_graph = graph;
    m_recordState = std::move(recordState);
}

SPointerState CTooltip::LivePointer(bool findWindow)
{
    SPointerState state;
    const wxMouseState mouse = wxGetMouseState();
    state.screen = mouse.GetPosition();
    state.leftDown = mouse.LeftIsDown();
    state.ctrlDown = mouse.ControlDown();
    if (findWindow)
        state.window = wxFindWindowAtPoint(state.screen);
    return state;
}

// UpdateHover turns a true answer into the warning look and tip kind 1, which
// CHoverDriver::Allowed accepts in place of its enabled callback.
bool CTooltip::IsWarningId(int32_t id)
{
    return id == 16021 || id == 16022 || id == 16024 || id == 16025;
}

size_t CTooltip::GetTableSize(int table) const
{
    return table >= 0 && table < 3 ? m_tables[table].size() : 0;
}

// In states 1 and 2 the state's own table is asked first, and an id missing there falls back to
// table 0. An id found in neither gives an empty string, which ends in no tip, because ShowRichTip
// needs a body.
wxString CTooltip::GetHelpText(int32_t id) const
{
    const int state = m_recordState ? m_recordState() : 0;
    if (state == 1 || state == 2) {
        const auto& table = m_tables[state];
        if (auto it = table.find(id); it != table.end())
            return it->second;
    }
    if (auto it = m_tables[0].find(id); it != m_tables[0].end())
        return it->second;
    return wxString();
}

// One hover step. It returns true only when the pointer has come to a different help id; out
// receives the pointer's position in either case. The title, body, anchor and control rectangle it
// leaves behind are what ShowRichTip uses later.
bool CTooltip::UpdateHover(wxPoint& out)
{
    // The toolkit's pointer looks for its window only when the step needs
    // it: the search asks the display where each window of the program
    // lies, and a step runs ten times a second.
    SPointerState pointer = m_pointer ? m_pointer() : LivePointer(false);
    out = pointer.screen;
    const bool moved = pointer.screen != m_lastPosition || m_listenersChanged;
    // Cleared before the listeners are told: one that takes itself out during the call below sets
    // the flag again, and the next step then looks at the pointer even if it has not moved.
    m_listenersChanged = false;
    if (pointer.leftDown)
        NotifyListeners();
    // This returns before m_lastPosition is updated, so a move made while the button or Ctrl is
    // held still counts as a move in the first step after the release.
    if (!moved || pointer.leftDown || pointer.ctrlDown)
        return false;
    if (!m_pointer)
        pointer.window = wxFindWindowAtPoint(pointer.screen);
    m_lastPosition = pointer.screen;
    if (!pointer.window) {
        // Off the program's windows: the help of what the pointer left goes
        // with its tip, and coming back finds it anew.
        m_helpId = kNoHelp;
        m_title.clear();
        m_body.clear();
        // Tip kind 0 also ends the exception that Allowed makes for kind 1.
        m_warning = m_tipKind = 0;
        NotifyListeners();
        return false;
    }

    wxWindow* window = pointer.window;
    int32_t id = window->GetId();
    m_anchor = window->GetScreenPosition();
    m_controlRect = wxRect(window->GetScreenPosition(), window->GetSize());
    // Lets a window that draws many parts name the one under the pointer. The offset moves the
    // anchor and the rectangle together: a window at (100, 200) with offset (30, 40) gives the
    // anchor (130, 240), and the rectangle keeps its size.
    auto ask = [&](IHelpText* source) {
        if (!source)
            return;
        wxPoint offset(0, 0);
        id = source->GetHelpId(pointer.screen, offset);
        m_anchor += offset;
        m_controlRect.Offset(offset);
    };
    if (id == 0) {
        ask(m_graph);
    } else if (id == wxXmlResource::GetXRCID("ID_CPNLKEYBOARD")) {
        ask(m_keyboard);
    } else if (id == wxXmlResource::GetXRCID("ID_VUMETER_V")) {
        // Here the tip's height follows the pointer and not the window's top, while the rectangle
        // is the parent's.
        m_anchor = pointer.screen;
        if (wxWindow* parent = window->GetParent())
            m_controlRect = wxRect(parent->GetScreenPosition(), parent->GetSize());
    } else if (id >= kFirstPartId && id <= kLastPartId) {
        // The part of a composite control: the control itself.
        if (wxWindow* parent = window->GetParent()) {
            m_anchor = parent->GetScreenPosition();
            m_controlRect = wxRect(parent->GetScreenPosition(), parent->GetSize());
            id = parent->GetId();
        } else {
            // The graph's branch has been passed already, so this 0 is simply looked up as a help
            // id.
            id = 0;
        }
    }
    // The anchor and rectangle are already refreshed at this point, so a tip still waiting for the
    // same id appears at the newest place.
    if (id == m_helpId)
        return false;
    m_helpId = id;
    const wxString text = GetHelpText(id);
    const int lineBreak = text.Find('\n');
    // The first line is the title and the rest the body: "Level\nSets the volume" gives "Level"
    // and "Sets the volume". A text without a line break has an empty body, so no tip is shown for
    // it.
    m_title = lineBreak == wxNOT_FOUND ? text : text.Left(static_cast<size_t>(lineBreak));
    m_body = lineBreak == wxNOT_FOUND ? wxString() : text.Mid(static_cast<size_t>(lineBreak) + 1);
    m_warning = m_tipKind = IsWarningId(id) ? 1 : 0;
    // Tips for the previous id close here, before OnHover starts the wait for the new one.
    NotifyListeners();
    return true;
}

// Moves the point, in the parent's client coordinates, to where the tail will touch, and picks the
// corner the tail sits at. With threshold 200, control height 20, view width 800 and scale 1,
// (100, 50) becomes (100, 75) with kTopLeft, below the control; (100, 300) becomes (100, 295) with
// kBottomLeft, above it. A y equal to the threshold goes above.
ETipKind CTooltip::PlaceTip(wxPoint& point, int thresholdY, int controlHeight, int viewWidth, double scale)
{
    const bool below = point.y < thresholdY;
    if (below)
        point.y += controlHeight;
    const int gap = static_cast<int>(5 * scale);
    point.y += below ? gap : -gap;
    const bool left = point.x < viewWidth / 2;
    if (below)
        return left ? ETipKind::kTopLeft : ETipKind::kTopRight;
    return left ? ETipKind::kBottomLeft : ETipKind::kBottomRight;
}

void CTooltip::ShowRichTip(int timeoutMs, wxWindow* parent, int thresholdY,
                           const Kestor::TimerFactory& timers)
{
    if (m_body.empty() || !parent)
        return;
    const SPointerState pointer = Pointer();
    // Across, the tip follows the pointer as it is now, after the delay; its height comes from the
    // anchor, so it keeps clear of the control's edge.
    wxPoint point = parent->ScreenToClient(wxPoint(pointer.screen.x, m_anchor.y));
    const ETipKind kind = PlaceTip(point, thresholdY, m_controlRect.height, parent->GetClientSize().x,
                                   parent->GetContentScaleFactor());
    // The tip lives on by itself; it closes on a notification or its time-out.
    new CRichTip(parent, this, m_title, "\n" + m_body, m_warning != 0, kind, point, timeoutMs, timers);
}

// The copy holds bare pointers: a listener may remove itself while told, but must not destroy
// another that is still to be told.
void CTooltip::NotifyListeners()
{
    // Listeners may take themselves out while they are told.
    const std::vector<IToolTipPopup*> listeners = m_listeners;
    for (IToolTipPopup* listener : listeners)
        listener->Notify();
}

// Nothing checks for duplicates: a popup added twice is told twice and needs two removals.
void CTooltip::AddListener(IToolTipPopup* popup)
{
    m_listeners.push_back(popup);
}

void CTooltip::RemoveListener(IToolTipPopup* popup)
{
    // A popup that is not listed changes nothing and leaves the flag alone, so only a real removal
    // makes the next hover step look again.
    auto it = std::find(m_listeners.begin(), m_listeners.end(), popup);
    if (it == m_listeners.end())
        return;
    m_listeners.erase(it);
    m_listenersChanged = true;
}

// --- CRichTip ------------------------------------------------------------------------

namespace {

// Bare pointers, entered by the constructor and taken out by the destructor. A tip that has been
// closed therefore stays listed until it is really destroyed.
std::vector<CRichTip*>& OpenTips()
{
    static std::vector<CRichTip*> tips;
    return tips;
}

// The colours of the tip, the program's own: a box as dark as the graph's
// panel in a light frame, the light text of the page's captions, and the
// warning's title in the orange of the keyboard's marks.
const wxColour& TipFill()
{
    return CGuiStyle::GetColour(5);
}
const wxColour& TipFrame()
{
    return CGuiStyle::GetColour(52);
}
const wxColour& TipText()
{
    return CGuiStyle::GetColour(53);
}
const wxColour& TipWarning()
{
    return CGuiStyle::GetColour(10);
}

} // namespace

const std::vector<CRichTip*>& CRichTip::GetOpenTips()
{
    return OpenTips();
}

CRichTip::CRichTip(wxWindow* parent, IToolTipHandler* handler, const wxString& title, const wxString& message,
                   bool warning, ETipKind kind, const wxPoint& point, int timeoutMs,
                   const Kestor::TimerFactory& timers)
    : wxPopupWindow(parent, wxBORDER_NONE | wxFRAME_SHAPED), m_handler(handler), m_title(title),
      m_message(message), m_warning(warning), m_kind(kind)
{
    // The buffered paint DC in OnPaint requires this style.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CRichTip::OnPaint, this);
    const Kestor::TimerFactory make = timers ? timers : Kestor::MakeToolkitTimers();
    // The timer has to exist before the tip joins the handler's listeners, because Close stops it
    // without a null check.
    m_timer = make([this] { Close(); });
    LayoutTip(parent->ClientToScreen(point));
    OpenTips().push_back(this);
    if (m_handler)
        m_handler->AddListener(this);
    Show();
    // One shot. A time-out of 0 or less leaves the tip open until it is notified.
    if (timeoutMs > 0)
        m_timer->Start(timeoutMs, true);
}

// A tip destroyed without Close, for instance along with its parent, still has its handler and
// must leave the list here. After Close the handler is null and this step is skipped.
CRichTip::~CRichTip()
{
    auto& tips = OpenTips();
    tips.erase(std::remove(tips.begin(), tips.end(), this), tips.end());
    if (m_handler)
        m_handler->RemoveListener(this);
}

void CRichTip::Close()
{
    // The time-out and a notification can both arrive before the destruction; the second must not
    // schedule it again.
    if (m_closing)
        return;
    m_closing = true;
    m_timer->Stop();
    if (m_handler)
        m_handler->RemoveListener(this);
    // The destructor may run after the handler is gone, so it must find no pointer to it.
    m_handler = nullptr;
    Hide();
    // Not inside the caller's loop over the listeners: at the next idle time.
    if (wxTheApp)
        wxTheApp->ScheduleForDestruction(this);
    else
        delete this;
}

// Sizes, places and shapes the window so that the tail's point lies on the anchor. At scale 1, a
// title of 100x15 and a message of 180x45 give a box of 220x76 and a window of 220x84. For the
// anchor (500, 300), kTopLeft puts the window at (484, 300) and kBottomRight at (296, 216). Draw
// works out the same padding, icon size and tail position again, so both must change together.
void CRichTip::LayoutTip(const wxPoint& screenAnchor)
{
    const double scale = GetContentScaleFactor();
    const int pad = static_cast<int>(8 * scale);
    const int icon = static_cast<int>(16 * scale);
    m_tail = static_cast<int>(8 * scale);
    wxClientDC dc(this);
    wxFont font = GetFont();
    wxFont bold = font.Bold();
    dc.SetFont(bold);
    wxCoord titleW = 0, titleH = 0;
    dc.GetMultiLineTextExtent(m_title, &titleW, &titleH);
    dc.SetFont(font);
    wxCoord textW = 0, textH = 0;
    dc.GetMultiLineTextExtent(m_message, &textW, &textH);
    const int width = pad + icon + pad + std::max(titleW, textW) + pad;
    const int height = pad + std::max(icon, titleH + textH) + pad;
    m_box = wxSize(width, height);
    const bool below = m_kind == ETipKind::kTopLeft || m_kind == ETipKind::kTopRight;
    const bool left = m_kind == ETipKind::kTopLeft || m_kind == ETipKind::kBottomLeft;
    // The tail's point sits on the anchor, a tail's width in from the side.
    const int inset = 2 * m_tail;
    const int x = left ? screenAnchor.x - inset : screenAnchor.x - (width - inset);
    const int y = below ? screenAnchor.y : screenAnchor.y - (height + m_tail);
    SetSize(x, y, width, height + m_tail);
    // The window has the shape of the box and its tail.
    const int tipX = left ? inset : width - inset;
    const int top = below ? m_tail : 0;
    // The corners run clockwise round the box, with the tail's three points inserted in the top or
    // bottom edge.
    wxPoint outline[7];
    if (below) {
        outline[0] = wxPoint(0, top);
        outline[1] = wxPoint(tipX - m_tail, top);
        outline[2] = wxPoint(tipX, 0);
        outline[3] = wxPoint(tipX + m_tail, top);
        outline[4] = wxPoint(width, top);
        outline[5] = wxPoint(width, top + height);
        outline[6] = wxPoint(0, top + height);
    } else {
        outline[0] = wxPoint(0, 0);
        outline[1] = wxPoint(width, 0);
        outline[2] = wxPoint(width, height);
        outline[3] = wxPoint(tipX + m_tail, height);
        outline[4] = wxPoint(tipX, height + m_tail);
        outline[5] = wxPoint(tipX - m_tail, height);
        outline[6] = wxPoint(0, height);
    }
    SetShape(wxRegion(7, outline));
}

void CRichTip::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    // The corners beside the tail lie outside the window's shape, so their colour does not show
    // here; RenderPicture has no shape and takes a colour for them.
    Draw(dc, GetClientSize(), TipFill());
}

wxBitmap CRichTip::RenderPicture(const wxColour& around)
{
    const wxSize size = GetClientSize();
    wxBitmap picture(size);
    wxMemoryDC dc(picture);
    Draw(dc, size, around);
    // The bitmap must be released from the DC before others use it.
    dc.SelectObject(wxNullBitmap);
    return picture;
}

void CRichTip::Draw(wxDC& dc, const wxSize& size, const wxColour& around)
{
    dc.SetBackground(wxBrush(around));
    dc.Clear();
    const bool below = m_kind == ETipKind::kTopLeft || m_kind == ETipKind::kTopRight;
    const bool left = m_kind == ETipKind::kTopLeft || m_kind == ETipKind::kBottomLeft;
    const int top = below ? m_tail : 0;
    const int inset = 2 * m_tail;
    const int tipX = left ? inset : size.x - inset;
    dc.SetPen(wxPen(TipFrame(), 1));
    dc.SetBrush(wxBrush(TipFill()));
    dc.DrawRectangle(0, top, size.x, m_box.y);
    wxPoint tail[3];
    if (below) {
        tail[0] = wxPoint(tipX - m_tail, m_tail);
        tail[1] = wxPoint(tipX, 0);
        tail[2] = wxPoint(tipX + m_tail, m_tail);
    } else {
        // The last pixel row is size.y - 1, and the box's bottom edge is the row size.y - m_tail -
        // 1, where the tail begins.
        tail[0] = wxPoint(tipX - m_tail, size.y - m_tail - 1);
        tail[1] = wxPoint(tipX, size.y - 1);
        tail[2] = wxPoint(tipX + m_tail, size.y - m_tail - 1);
    }
    dc.DrawPolygon(3, tail);
    // Close the box's edge under the tail.
    dc.SetPen(wxPen(TipFill(), 1));
    const int edge = below ? m_tail : size.y - m_tail - 1;
    // DrawLine leaves out its end point. With tipX 16 and a tail of 8 it covers 9 to 23, so the
    // frame pixels at 8 and 24, where box and tail meet, remain.
    dc.DrawLine(tipX - m_tail + 1, edge, tipX + m_tail, edge);

    const double scale = GetContentScaleFactor();
    const int pad = static_cast<int>(8 * scale);
    const int icon = static_cast<int>(16 * scale);
    const wxBitmap& bitmap =
        Kestor::Art::GetBitmap(Kestor::Art::GetIconCache(), 16,
                               m_warning ? Kestor::Art::ICON_WARNING : Kestor::Art::ICON_TIP, scale);
    if (bitmap.IsOk())
        dc.DrawBitmap(bitmap, pad, top + pad, true);
    const int textX = pad + icon + pad;
    wxFont font = GetFont();
    dc.SetFont(font.Bold());
    dc.SetTextForeground(m_warning ? TipWarning() : TipText());
    wxCoord titleW = 0, titleH = 0;
    dc.GetMultiLineTextExtent(m_title, &titleW, &titleH);
    dc.DrawText(m_title, textX, top + pad);
    dc.SetFont(font);
    dc.SetTextForeground(TipText());
    // The message begins with the line break added by ShowRichTip, which leaves an empty line
    // under the title.
    dc.DrawText(m_message, textX, top + pad + titleH);
}

// --- CHoverDriver ----------------------------------------------------------------------

namespace {

// The dialogs whose controls have help of their own: the import and the
// configuration dialogs.
bool HasHelp(const wxWindow* dialog)
{
    const int id = dialog->GetId();
    return id == wxXmlResource::GetXRCID("ID_PANEL_MULTI_SAMPLE") ||
           id == wxXmlResource::GetXRCID("ID_PANEL_CONFIGURATION_DIALOG");
}

} // namespace

CHoverDriver::CHoverDriver(CTooltip& tooltip, wxWindow* page, int thresholdY, std::function<bool()> enabled,
                           const Kestor::TimerFactory& timers)
    : m_tooltip(tooltip), m_page(page), m_thresholdY(thresholdY), m_enabled(std::move(enabled)),
      m_mayShow(&CHoverDriver::MayShowTips), m_timers(timers ? timers : Kestor::MakeToolkitTimers())
{
    // Both callbacks hold this driver, which is why the destructor stops the two timers.
    m_hover = m_timers([this] { OnHover(); });
    m_show = m_timers([this] { OnShow(); });
}

CHoverDriver::~CHoverDriver()
{
    m_hover->Stop();
    m_show->Stop();
}

void CHoverDriver::Start(int intervalMs)
{
    m_hover->Start(intervalMs, false);
}

// Unlike the destructor, this also tells the listeners, so open tips close.
void CHoverDriver::Stop()
{
    m_hover->Stop();
    m_show->Stop();
    m_tooltip.NotifyListeners();
}

bool CHoverDriver::IsRunning() const
{
    return m_hover->IsRunning();
}

bool CHoverDriver::MayShowTips()
{
    if (!wxTheApp || !wxTheApp->IsActive())
        return false;
    // Tested before the scan below, which would accept a configuration dialog even when a modal
    // dialog without help lies on top of it.
    if (const wxDialog* modal = ModalDialogs::Innermost(); modal && !HasHelp(modal))
        return false;
    bool dialog = false;
    bool helpedDialog = false;
    for (wxWindow* window : wxTopLevelWindows) {
        if (!dynamic_cast<wxDialog*>(window))
            continue;
        dialog = true;
        if (HasHelp(window))
            helpedDialog = true;
    }
    // Tips are allowed with no dialog at all, or when at least one of the dialogs has help; a
    // dialog without help as the only one forbids them.
    return !dialog || helpedDialog;
}

// An empty m_enabled counts as off, an empty m_mayShow as no objection. Tip kind 1, as the last
// UpdateHover left it, replaces only the first condition; m_mayShow can still refuse.
bool CHoverDriver::Allowed() const
{
    const bool enabled = (m_enabled && m_enabled()) || m_tooltip.GetTipKind() == 1;
    return enabled && (!m_mayShow || m_mayShow());
}

void CHoverDriver::OnHover()
{
    if (!Allowed()) {
        // Not now: no waiting tip, and the open ones close.
        m_show->Stop();
        m_tooltip.NotifyListeners();
        return;
    }
    wxPoint point;
    const bool changed = m_tooltip.UpdateHover(point);
    // A new help id starts the delay, and any move during the delay starts it again, so the tip
    // comes once the pointer has rested for kShowDelayMs. After the tip is shown the timer no
    // longer runs, and moves within the same id do not bring it back.
    if (changed || (m_show->IsRunning() && point != m_lastPoint))
        m_show->Start(kShowDelayMs, true);
    m_lastPoint = point;
}

void CHoverDriver::OnShow()
{
    // Asked again because a dialog may have opened, or the program lost the focus, during the
    // delay.
    if (!Allowed())
        return;
    if (m_tooltip.Pointer().leftDown)
        return;
    m_tooltip.ShowRichTip(kTipTimeoutMs, m_page, m_thresholdY, m_timers);
}

} // namespace Tooltip
