// The wave graph's side of the axis-manager panels: binding their controls,
// answering them and keeping them in step with the view.
#include "panel/graph/pnl_wave_graph.h"

#include "widgets/progress.h"

#include <wx/scrolbar.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/tglbtn.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

namespace {

// The order is the zoom mode: index i stands for X mode i + 1, so index 0 is mode 1 (all) and
// index 13 is mode 14. OnXButton and RefreshXButtons both count on this, so an entry cannot be
// moved without changing the modes.
const char* const kXButtonIds[14] = {
    "ID_TOGGLEBUTTON_ALL",   "ID_TOGGLEBUTTON_50s",   "ID_TOGGLEBUTTON_20s",   "ID_TOGGLEBUTTON_10s",
    "ID_TOGGLEBUTTON_5s",    "ID_TOGGLEBUTTON_2s",    "ID_TOGGLEBUTTON_1s",    "ID_TOGGLEBUTTON_500ms",
    "ID_TOGGLEBUTTON_200ms", "ID_TOGGLEBUTTON_100ms", "ID_TOGGLEBUTTON_50ms",  "ID_TOGGLEBUTTON_20ms",
    "ID_TOGGLEBUTTON_10ms",  "ID_TOGGLEBUTTON_1ms",
};

// Runs parallel to kYButtonModes. Modes 0 (custom span) and 2 (visible part) have no button, so in
// those modes RefreshYButtons leaves every button unpressed.
const char* const kYButtonIds[5] = {"ID_TOGGLEBUTTON_YALL", "ID_TOGGLEBUTTON_Y1", "ID_TOGGLEBUTTON_Y05",
                                    "ID_TOGGLEBUTTON_Y01", "ID_TOGGLEBUTTON_Y001"};
// The Y mode of each Y button.
constexpr int kYButtonModes[5] = {1, 3, 4, 5, 6};

// Prefers a control that the panel's resource already holds. Otherwise it creates one and gives it
// the same XRC id, so that a later lookup by name finds it. The result is null when the created
// window is not a T, which is why callers test it before use.
template <class T> T* FindOrCreate(wxWindow* panel, const char* id, const char* className)
{
    const int xrcId = wxXmlResource::GetXRCID(id);
    if (auto* control = dynamic_cast<T*>(panel->FindWindow(xrcId)))
        return control;
    auto* control = dynamic_cast<T*>(CreateChildByClassName(panel, className));
    if (control)
        control->SetId(xrcId);
    return control;
}

} // namespace

void CPnlWaveGraph::CreateXAxisControls(wxWindow* panel)
{
    if (!panel)
        return;
    m_xPanel = panel;
    m_xScroll = FindOrCreate<wxScrollBar>(panel, "ID_XSCROLL", "wxScrollBar");
    m_xSlider = FindOrCreate<wxSlider>(panel, "ID_XSLIDE", "wxSlider");
    m_profileText = FindOrCreate<wxStaticText>(panel, "ID_PROFILE_TEXT", "wxStaticText");
    // Buttons and the unit text are only looked up, not created. One that the panel lacks stays
    // null, and the loops over the buttons skip it.
    for (int i = 0; i < 14; ++i)
        m_xButtons[i] = dynamic_cast<wxToggleButton*>(panel->FindWindow(wxXmlResource::GetXRCID(kXButtonIds[i])));
    m_unitText = dynamic_cast<wxStaticText*>(panel->FindWindow(wxXmlResource::GetXRCID("wxID_STATIC_X_TEXT")));
    if (m_profileText)
        m_profileText->Hide();
    if (m_xScroll) {
        const int id = m_xScroll->GetId();
        // These events carry a position that can be used as it is, so they go to ScrollTo. The
        // line events bound below need their step scaled first. All are bound on the panel, which
        // command events from its children reach, and are filtered by the control's id.
        for (const auto& type : {wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM, wxEVT_SCROLL_THUMBTRACK,
                                 wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN})
            panel->Bind(type, &CPnlWaveGraph::OnXScroll, this, id);
        for (const auto& type : {wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN})
            panel->Bind(type, &CPnlWaveGraph::OnXScrollLine, this, id);
    }
    if (m_xSlider)
        panel->Bind(wxEVT_SLIDER, &CPnlWaveGraph::OnXSlider, this, m_xSlider->GetId());
    for (wxToggleButton* button : m_xButtons)
        if (button)
            panel->Bind(wxEVT_TOGGLEBUTTON, &CPnlWaveGraph::OnXButton, this, button->GetId());
    // Must be set before the refresh, since the X refresh methods return at once while it is
    // false.
    m_xBound = true;
    RefreshXControls();
}

void CPnlWaveGraph::CreateYAxisControls(wxWindow* panel)
{
    if (!panel)
        return;
    m_yPanel = panel;
    m_ySlider = FindOrCreate<wxSlider>(panel, "ID_YSLIDE", "wxSlider");
    for (int i = 0; i < 5; ++i)
        m_yButtons[i] = dynamic_cast<wxToggleButton*>(panel->FindWindow(wxXmlResource::GetXRCID(kYButtonIds[i])));
    if (m_ySlider)
        panel->Bind(wxEVT_SLIDER, &CPnlWaveGraph::OnYSlider, this, m_ySlider->GetId());
    for (wxToggleButton* button : m_yButtons)
        if (button)
            panel->Bind(wxEVT_TOGGLEBUTTON, &CPnlWaveGraph::OnYButton, this, button->GetId());
    m_yBound = true;
    RefreshYControls();
}

// ---------------------------------------------------------------------------
// Handlers

void CPnlWaveGraph::OnXScroll(wxScrollEvent& event)
{
    ScrollTo(event.GetPosition());
}

void CPnlWaveGraph::OnXScrollLine(wxScrollEvent& event)
{
    ScrollByLines(event.GetPosition());
}

// Takes the wanted left edge of the view and moves the anchor so that its relative place stays the
// same. With a width of 1000, a relative place of 0.25 and position 4000, the anchor becomes frame
// 4250, a quarter into a view that starts at 4000. The zoom mode is kept, so scrolling does not
// turn a fixed span into a custom one.
void CPnlWaveGraph::ScrollTo(int position)
{
    // RefreshScrollBar records the position it sets here too, so an event that only repeats the
    // bar's present place does nothing.
    if (position == m_lastScrollPosition)
        return;
    m_lastScrollPosition = position;
    const double r = m_anchor.relative;
    const int w = GetModeWidth();
    const SPlotAnchor anchor{Plot::TruncToInt(w * r + position), r};
    if (anchor == m_anchor && w == m_width && m_xZoomMode == 0)
        return;
    m_width = w;
    m_anchor = anchor;
    RefreshX();
}

// The bar moves one frame per line step, which would hardly show. The distance from m_scrollOrigin
// is therefore multiplied by a hundredth of the visible width: with 44100 frames visible and the
// origin at 1000, position 1001 becomes 1000 + 441 = 1441. The product is formed in 64 bits and
// then limited to 0 to m_length.
void CPnlWaveGraph::ScrollByLines(int position)
{
    const int w = GetModeWidth();
    const int64_t line = static_cast<int64_t>(std::trunc(w / 100.0));
    int64_t p = m_scrollOrigin + (static_cast<int64_t>(position) - m_scrollOrigin) * line;
    p = p < 0 ? 0 : std::min<int64_t>(p, m_length);
    ScrollTo(static_cast<int>(p));
}

void CPnlWaveGraph::OnXSlider(wxCommandEvent& event)
{
    SelectXSlider(event.GetInt());
}

void CPnlWaveGraph::SelectXSlider(int value)
{
    if (value == m_lastXSliderValue)
        return;
    m_lastXSliderValue = value;
    const int64_t v = value;
    // The width grows with the cube of the slider value, which gives fine steps when zoomed in and
    // coarse ones when zoomed out: value 10 gives 1020 frames. The cube is taken in 64 bits and
    // clamped, so it cannot overflow an int. RefreshXSlider holds the inverse, and the two must
    // change together.
    const int w = static_cast<int>(std::clamp<int64_t>(v * v * v + 20, 1, INT_MAX));
    if (m_xZoomMode == 0 && w == m_width)
        return;
    m_xZoomMode = 0;
    m_width = w;
    RefreshX();
}

void CPnlWaveGraph::OnXButton(wxCommandEvent& event)
{
    for (int i = 0; i < 14; ++i)
        if (m_xButtons[i] && m_xButtons[i]->GetId() == event.GetId()) {
            SelectXButton(i + 1);
            return;
        }
}

void CPnlWaveGraph::SelectXButton(int mode)
{
    if (mode == 1) {
        // Choosing "all" resets a set cursor even when the whole audio is already shown.
        if (m_cursorSet)
            ResetCursor();
        if (m_xZoomMode != 1) {
            m_xZoomMode = 1;
            m_anchor = SPlotAnchor{0, 0.0};
            m_width = std::max(m_length, 1);
            RefreshX();
            return;
        }
    } else if (mode != m_xZoomMode) {
        // The mode must change first, because GetModeWidth() reads it. The anchor is left alone,
        // so its frame keeps its relative place at the new width.
        m_xZoomMode = mode;
        m_width = GetModeWidth();
        RefreshX();
        return;
    }
    // The current mode's button stays pressed.
    RefreshXButtons();
}

void CPnlWaveGraph::OnYSlider(wxCommandEvent& event)
{
    SelectYSlider(event.GetInt());
}

void CPnlWaveGraph::SelectYSlider(int value)
{
    if (value == m_lastYSliderValue)
        return;
    m_lastYSliderValue = value;
    // Linear, unlike the X slider: value 100 gives a span of 2.2. RefreshYSlider uses the same two
    // constants to go back.
    const double span = value * 0.0219 + 0.01;
    if (m_yZoomMode == 0 && span == m_ySpan)
        return;
    m_ySpan = span;
    m_yZoomMode = 0;
    UpdateYRange();
    RefreshYControls();
}

void CPnlWaveGraph::OnYButton(wxCommandEvent& event)
{
    for (int i = 0; i < 5; ++i)
        if (m_yButtons[i] && m_yButtons[i]->GetId() == event.GetId()) {
            SelectYButton(kYButtonModes[i]);
            return;
        }
}

void CPnlWaveGraph::SelectYButton(int mode)
{
    // The click has already flipped the toggle button, so the refresh presses the current mode's
    // button again.
    if (mode == m_yZoomMode) {
        RefreshYButtons();
        return;
    }
    m_yZoomMode = mode;
    m_ySpan = GetYSpan(mode);
    UpdateYRange();
    RefreshYControls();
}

// ---------------------------------------------------------------------------
// Enabling and showing

void CPnlWaveGraph::EnableXControls(bool on)
{
    if (on == m_xControlsEnabled)
        return;
    // Set before the refreshes, which read the flag to decide what is enabled and pressed.
    m_xControlsEnabled = on;
    ++m_controlStateChanges;
    RefreshXButtons();
    RefreshScrollBar();
}

void CPnlWaveGraph::EnableYControls(bool on)
{
    if (on == m_yControlsEnabled)
        return;
    m_yControlsEnabled = on;
    ++m_controlStateChanges;
    RefreshYSlider();
    RefreshYButtons();
}

void CPnlWaveGraph::SetScrollBarShown(bool on)
{
    if (on == m_scrollBarShown)
        return;
    // The bar is not hidden: the flag only counts towards whether RefreshScrollBar enables it.
    m_scrollBarShown = on;
    RefreshScrollBar();
}

void CPnlWaveGraph::SetAllButtonEnabled(bool on)
{
    if (on == m_allButtonEnabled)
        return;
    m_allButtonEnabled = on;
    RefreshXButtons();
}

void CPnlWaveGraph::SetXZoomButtonsShown(bool shown)
{
    m_xZoomButtonsShown = shown;
    // Showing what is shown already would lay the panels out for nothing.
    bool changed = false;
    // Show() has to stand left of the ||. The other way round, the first change would
    // short-circuit the rest and leave the remaining buttons as they were.
    for (wxToggleButton* button : m_xButtons)
        if (button)
            changed = button->Show(shown) || changed;
    if (m_unitText)
        changed = m_unitText->Show(shown) || changed;
    if (!changed)
        return;
    if (m_xPanel)
        m_xPanel->Layout();
    Layout();
}

// ---------------------------------------------------------------------------
// Keeping the controls in step

bool CPnlWaveGraph::HoldRefresh(int control)
{
    // True tells the caller to stop, as the refresh has been put off. Callers test this last,
    // after their checks for a bound control, so a control that does not exist is neither counted
    // nor noted.
    if (m_holdRefreshes == 0) {
        ++m_controlRefreshes;
        return false;
    }
    m_heldRefreshes |= control;
    return true;
}

void CPnlWaveGraph::ReleaseControls()
{
    // Only the release that brings the count to zero goes on; after two holds, the first release
    // just lowers it to 1. A release without a hold is ignored. With the count at zero, the
    // refreshes below pass HoldRefresh and really run.
    if (m_holdRefreshes == 0 || --m_holdRefreshes > 0)
        return;
    const int held = std::exchange(m_heldRefreshes, 0);
    if (held & kHeldScrollBar)
        RefreshScrollBar();
    if (held & kHeldXButtons)
        RefreshXButtons();
    if (held & kHeldXSlider)
        RefreshXSlider();
    if (held & kHeldYButtons)
        RefreshYButtons();
    if (held & kHeldYSlider)
        RefreshYSlider();
}

void CPnlWaveGraph::RefreshXControls()
{
    RefreshScrollBar();
    RefreshXButtons();
    RefreshXSlider();
}

void CPnlWaveGraph::RefreshScrollBar()
{
    if (!m_xBound || !m_xScroll || HoldRefresh(kHeldScrollBar))
        return;
    // In mode 1 the whole audio is visible and there is nothing to scroll. A disabled bar keeps
    // its old values, and the scroll origin is not updated either.
    const bool enabled = m_xControlsEnabled && m_scrollBarShown && m_xZoomMode != 1;
    m_xScroll->Enable(enabled);
    if (!enabled)
        return;
    const int64_t start = VisibleStart();
    const int64_t end = VisibleEnd();
    // The range is the width plus the length, so the view can scroll until the audio's end reaches
    // its left edge. With 100000 frames and a width of 10000, the range is 110000, the thumb 10000
    // and the last position 100000. Limiting the thumb to the range keeps the upper bound for the
    // position from going below zero.
    const int range = static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(GetModeWidth()) + m_length, 1, INT_MAX));
    const int thumb = static_cast<int>(std::clamp<int64_t>(end - start, 1, range));
    // The bar cannot show a view left of the audio or past its end: it
    // holds its thumb at the nearest end, and line steps count from there.
    const int position = static_cast<int>(std::clamp<int64_t>(start, 0, range - thumb));
    // Recorded before the early return below, so that ScrollTo and ScrollByLines work from the
    // present view even when the bar itself needs no setting.
    m_scrollOrigin = position;
    m_lastScrollPosition = position;
    const int page = static_cast<int>(std::clamp<double>(std::trunc(m_tickSpacing), 1, INT_MAX));
    // Setting the bar costs the toolkit a round of signals even when
    // nothing changes: only a bar that shows something else is set.
    if (m_xScroll->GetThumbPosition() == position && m_xScroll->GetThumbSize() == thumb &&
        m_xScroll->GetRange() == range && m_xScroll->GetPageSize() == page)
        return;
    m_xScroll->SetScrollbar(position, thumb, range, page);
    m_xScroll->Refresh();
}

void CPnlWaveGraph::RefreshXButtons()
{
    if (!m_xBound || HoldRefresh(kHeldXButtons))
        return;
    for (int i = 0; i < 14; ++i) {
        wxToggleButton* button = m_xButtons[i];
        if (!button)
            continue;
        // In custom mode (0) no index matches, so no button is pressed. Disabled controls show
        // none pressed either.
        button->SetValue(m_xControlsEnabled && m_xZoomMode == i + 1);
        button->Enable(m_xControlsEnabled && (i != 0 || m_allButtonEnabled));
    }
}

void CPnlWaveGraph::RefreshXSlider()
{
    if (!m_xBound || !m_xSlider || HoldRefresh(kHeldXSlider))
        return;
    const double w = GetModeWidth();
    // Widths below 20 frames have no slider position of their own: the lowest.
    const double root = w > 20 ? std::pow(w - 20, 0.333333333) : 0.0;
    // Inverse of the cube in SelectXSlider. The exponent is slightly under a third, so 1020 frames
    // give a root just below 10, which truncates to 9 and becomes 10 again with the added 1.
    // Widths between two slider values take the higher one.
    const int value = static_cast<int>(std::clamp<double>(std::trunc(root) + 1, m_xSlider->GetMin(), m_xSlider->GetMax()));
    m_xSlider->SetValue(value);
}

void CPnlWaveGraph::RefreshYControls()
{
    RefreshYButtons();
    RefreshYSlider();
}

void CPnlWaveGraph::RefreshYButtons()
{
    if (!m_yBound || HoldRefresh(kHeldYButtons))
        return;
    for (int i = 0; i < 5; ++i) {
        wxToggleButton* button = m_yButtons[i];
        if (!button)
            continue;
        button->SetValue(m_yControlsEnabled && m_yZoomMode == kYButtonModes[i]);
        button->Enable(m_yControlsEnabled);
    }
}

void CPnlWaveGraph::RefreshYSlider()
{
    if (!m_yBound || !m_ySlider || HoldRefresh(kHeldYSlider))
        return;
    // Inverse of SelectYSlider, rounded down: a span of 2.1 gives 95.4, so 95. Spans beyond the
    // slider's ends are held at its minimum or maximum.
    const double value = std::trunc((GetYSpan() - 0.01) / 0.0219);
    m_ySlider->SetValue(static_cast<int>(std::clamp<double>(value, m_ySlider->GetMin(), m_ySlider->GetMax())));
    m_ySlider->Enable(m_yControlsEnabled);
}
