/*
 * Animates a progress bar with a one-shot timer, and finds or makes child controls for panels
 * built from a layout. SetPercent sets a target and starts the timer; each tick moves the shown
 * value, asks for a repaint and starts the next tick until the target is reached. At 100 the tick
 * handler starts the hold, and after it painting drives the fade: a paint that finds the timer
 * stopped blends one step further and starts the next tick. The free functions at the end look a
 * child up by layout id, or build one from its class name through the toolkit's run-time class
 * information.
 */
#include "widgets/progress.h"

#include "widgets/back_buffer.h"
#include "widgets/gui_style.h"
#include "widgets/widget_base.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dc.h>
#include <wx/gauge.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/scrolbar.h>
#include <wx/xrc/xmlres.h>
#include <wx/slider.h>
#include <wx/spinbutt.h>
#include <wx/spinctrl.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>
#include <wx/treectrl.h>

#include <algorithm>

wxColour BlendColours(const wxColour& a, const wxColour& b, double f)
{
    // Adding 0.5 before the truncating cast rounds to nearest: 100 and 200 with f = 0.25 give 25 +
    // 150 + 0.5, so 175. The clamp keeps a factor outside 0 to 1 from wrapping round in the narrow
    // cast.
    auto mix = [f](unsigned char x, unsigned char y) {
        const int value = static_cast<int>(x * f + y * (1 - f) + 0.5);
        return static_cast<unsigned char>(std::clamp(value, 0, 255));
    };
    return wxColour(mix(a.Red(), b.Red()), mix(a.Green(), b.Green()), mix(a.Blue(), b.Blue()), 255);
}

namespace Widget {

wxIMPLEMENT_DYNAMIC_CLASS(CProgress, CPnlCustomBase);

// clang-format off
wxBEGIN_EVENT_TABLE(CProgress, CPnlCustomBase)
    EVT_ERASE_BACKGROUND(CProgress::OnEraseBackground)
    EVT_PAINT(CProgress::OnPaint)
    EVT_TIMER(wxID_ANY, CProgress::OnTimer)
wxEND_EVENT_TABLE()
    // clang-format on

    CProgress::CProgress()
    : m_background(CGuiStyle::GetColour(2)), m_timer(this)
{
}

bool CProgress::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    return wxWindow::Create(parent, id, pos, size, style, "panel");
}

// The step is fixed here, once per call, as a fifth of the distance still to go and at least 1.
// From 0, a call with 50 gives step 10 and shows 10 at once; the ticks then add 10 each until 50.
void CProgress::SetPercent(int percent)
{
    if (percent == m_target)
        return;
    // Ends a hold or fade in progress, so the bar is drawn in its full colours again.
    m_done = false;
    int anchor = m_anchor;
    if (percent < m_current) {
        // Going back restarts the bar from the left.
        m_current = 0;
        anchor = 0;
    }
    m_target = percent;
    m_step = percent - m_current < 5 ? 1 : (percent - m_current) / 5;
    // An anchor equal to the current value means no tick has moved the bar since the last call.
    // Each call restarts the timer, so calls closer together than a tick would keep putting the
    // tick off and the bar would stand still; this moves it one step at once instead. 100 is left
    // to the ticks, because only OnTimer starts the hold.
    if (anchor == m_current && percent > 0 && percent < 100)
        m_current = std::min(m_current + m_step, percent);
    m_anchor = m_current;
    m_timer.StartOnce(kTickMs);
    Refresh();
}

void CProgress::Clear()
{
    // Stopped first: DrawBar blends only while the timer is idle, and with a full fade count it
    // then draws everything in the background colour.
    m_timer.Stop();
    m_target = m_current = m_anchor = m_step = 0;
    m_done = true;
    m_fadeCount = kFadeSteps;
    Refresh();
}

bool CProgress::SetBackgroundColour(const wxColour& colour)
{
    m_background = colour;
    return CPnlCustomBase::SetBackgroundColour(colour);
}

void CProgress::OnTimer(wxTimerEvent&)
{
    // The minimum stops the last step at the target: 48 with step 5 and target 50 gives 50, not
    // 53. Below 100 the timer is then left idle and the bar rests in full colour, as m_done is
    // still false.
    m_current = std::min(m_current + m_step, m_target);
    if (m_current != m_target) {
        m_timer.StartOnce(kTickMs);
    } else if (!m_done && m_current == 100) {
        // Set before the hold starts, so that the tick ending the hold does not begin another one
        // but only repaints, which starts the fade.
        m_done = true;
        m_fadeCount = 0;
        m_timer.StartOnce(kHoldMs);
    }
    Refresh();
}

void CProgress::FillBackground(wxDC& dc, int width, int height)
{
    dc.SetPen(wxPen(m_background, 1));
    dc.SetBrush(wxBrush(m_background));
    dc.DrawRectangle(0, 0, width, height);
}

void CProgress::DrawBar(wxDC& dc, int w, int h)
{
    wxColour frame = CGuiStyle::GetColour(50);
    wxColour track = CGuiStyle::GetColour(63);
    wxColour bar = CGuiStyle::GetColour(55);
    // While the hold runs the timer is running, so the bar keeps its full colours.
    if (m_done && !m_timer.IsRunning()) {
        // The tick started here only causes the next paint, which comes back to this branch. At a
        // count of 10 no further tick is started and the fade rests.
        if (m_fadeCount < kFadeSteps)
            m_timer.StartOnce(kTickMs);
        // The count goes one past kFadeSteps on each later paint, so the factor is capped at 1. A
        // factor of 0 gives the plain colour, 0.5 the midpoint and 1 the background.
        const double f = std::min(1.0, m_fadeCount / static_cast<double>(kFadeSteps));
        ++m_fadeCount;
        frame = BlendColours(m_background, frame, f);
        track = BlendColours(m_background, track, f);
        bar = BlendColours(m_background, bar, f);
    }
    const double radius = 2 * GetAppContentScaleFactor();
    dc.SetPen(wxPen(frame, 1));
    dc.SetBrush(wxBrush(track));
    dc.DrawRoundedRectangle(3, 1, w - 6, h - 2, radius);
    // Below a few percent the computed width is not positive: no bar then.
    const int barWidth = static_cast<int>(m_current / 100.0 * w - 6);
    // With a width of 200, 3 % gives 6 - 6 = 0 and draws nothing, 50 % gives 94, and 100 % gives
    // 194, the width of the track.
    if (barWidth > 0) {
        dc.SetPen(wxPen(bar, 1));
        dc.SetBrush(wxBrush(bar));
        dc.DrawRoundedRectangle(3, 1, barWidth, h - 2, radius);
    }
}

void CProgress::DrawWhole(wxDC& dc, int width, int height)
{
    FillBackground(dc, width, height);
    DrawBar(dc, width, height);
}

const wxBitmap& CProgress::RenderBuffer()
{
    return RenderBackBuffer(this, m_buffer, [this](wxDC& dc, int w, int h) { DrawWhole(dc, w, h); });
}

void CProgress::OnPaint(wxPaintEvent&)
{
    PaintBackBuffer(this, m_buffer, [this](wxDC& dc, int w, int h) { DrawWhole(dc, w, h); });
}

// Handled and left empty: DrawWhole fills the whole area itself, and a separate erase before it
// would flicker.
void CProgress::OnEraseBackground(wxEraseEvent&) {}

} // namespace Widget

namespace {

// Creates the native window of a default-constructed object as what it is;
// false for a class without a known creation.
bool CreateNative(wxObject* object, wxWindow* parent)
{
    const wxWindowID id = wxID_ANY;
    // The comma drops the result of Create and answers true; the caller's check of the native
    // handle catches a failure. The first matching cast wins, so the order of the tests matters.
    if (auto* w = dynamic_cast<CWidgetBase*>(object))
        return w->Create(parent, id), true;
    if (auto* w = dynamic_cast<CPnlCustomBase*>(object))
        return w->Create(parent, id), true;
    if (auto* w = dynamic_cast<wxToggleButton*>(object))
        return w->Create(parent, id, wxString());
    if (auto* w = dynamic_cast<wxButton*>(object))
        return w->Create(parent, id, wxString());
    if (auto* w = dynamic_cast<wxCheckBox*>(object))
        return w->Create(parent, id, wxString());
    if (auto* w = dynamic_cast<wxRadioButton*>(object))
        return w->Create(parent, id, wxString());
    if (auto* w = dynamic_cast<wxStaticText*>(object))
        return w->Create(parent, id, wxString());
    if (auto* w = dynamic_cast<wxStaticBox*>(object))
        return w->Create(parent, id, wxString());
    if (auto* w = dynamic_cast<wxStaticLine*>(object))
        return w->Create(parent, id);
    if (auto* w = dynamic_cast<wxStaticBitmap*>(object))
        return w->Create(parent, id, wxBitmapBundle());
    if (auto* w = dynamic_cast<wxTextCtrl*>(object))
        return w->Create(parent, id);
    // Must come before wxChoice, from which wxComboBox derives on some platforms: it would
    // otherwise be created as a plain choice.
    if (auto* w = dynamic_cast<wxComboBox*>(object))
        return w->Create(parent, id);
    if (auto* w = dynamic_cast<wxChoice*>(object))
        return w->Create(parent, id);
    if (auto* w = dynamic_cast<wxListBox*>(object))
        return w->Create(parent, id);
    if (auto* w = dynamic_cast<wxScrollBar*>(object))
        return w->Create(parent, id);
    if (auto* w = dynamic_cast<wxSlider*>(object))
        return w->Create(parent, id, 0, 0, 100);
    if (auto* w = dynamic_cast<wxGauge*>(object))
        return w->Create(parent, id, 100);
    if (auto* w = dynamic_cast<wxSpinButton*>(object))
        return w->Create(parent, id);
    if (auto* w = dynamic_cast<wxSpinCtrl*>(object))
        return w->Create(parent, id);
    if (auto* w = dynamic_cast<wxNotebook*>(object))
        return w->Create(parent, id);
    if (auto* w = dynamic_cast<wxListCtrl*>(object))
        return w->Create(parent, id, wxDefaultPosition, wxDefaultSize, wxLC_REPORT);
    if (auto* w = dynamic_cast<wxTreeCtrl*>(object))
        return w->Create(parent, id);
    if (auto* w = dynamic_cast<wxPanel*>(object))
        return w->Create(parent, id);
    // Compares the exact class, since a cast to wxWindow would match whatever window got this far,
    // a frame or dialog included, and create it as a plain one.
    if (object->GetClassInfo() == wxCLASSINFO(wxWindow))
        return static_cast<wxWindow*>(object)->Create(parent, id);
    return false;
}

} // namespace

wxWindow* CreateChildByClassName(wxWindow* parent, const wxString& className)
{
    wxObject* object = nullptr;
    if (const wxClassInfo* info = wxClassInfo::FindClass(className);
        info && info->IsKindOf(wxCLASSINFO(wxWindow)) && info->IsDynamic())
        object = info->CreateObject();
    if (auto* window = dynamic_cast<wxWindow*>(object)) {
        // Hidden before its native window exists, so it never shows.
        window->Hide();
        if (CreateNative(window, parent) && window->GetHandle())
            return window;
    }
    // Reached with null, with an object that is no window, or with a window whose creation failed;
    // deleting null does nothing.
    delete object;
    // Unknown names, and classes created in ways of their own, get a plain
    // hidden window: a real window that absorbs the calls of the asker.
    auto* placeholder = new wxWindow;
    placeholder->Hide();
    placeholder->Create(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, className);
    return placeholder;
}

wxWindow* FindLayoutChild(wxWindow* parent, const char* layoutId)
{
    return parent->FindWindow(wxXmlResource::GetXRCID(layoutId));
}

wxWindow* CreateLayoutChild(wxWindow* parent, const char* layoutId, const char* className)
{
    wxWindow* made = CreateChildByClassName(parent, className);
    // The id is given after creation, so a later FindLayoutChild for the same layout id can find
    // this child instead of a new one being made.
    made->SetId(wxXmlResource::GetXRCID(layoutId));
    return made;
}
