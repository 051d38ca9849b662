/*
 * Draws the buttons and turns clicks, wheel turns and timer ticks into new state or posted button
 * events. Setters store a value and ask for a repaint; Draw later builds the picture from that
 * value and the colour set it is handed. Events to the owner are queued copies, so their handlers
 * run after the posting call has returned. CButtonSegment3 keeps the selection for its three
 * segments, pushes the flag to each and answers their clicks with one event of its own.
 */
#include "widgets/media_buttons.h"

#include "widgets/gui_style.h"

#include <wx/dc.h>
#include <wx/sizer.h>

#include <algorithm>
#include <cstdlib>

namespace {
// The one-pixel inset keeps the outline inside the area: a width of 60 gives columns 1 to 58. The
// brush stays set in the dc, and CButtonZoom::DrawIcon draws with it.
void DrawFace(wxDC& dc, int w, int h, double radius, const CWidgetBase::ColourSet& colours)
{
    dc.SetBrush(wxBrush(colours[2], wxBRUSHSTYLE_SOLID));
    dc.SetPen(wxPen(colours[1], 1, wxPENSTYLE_SOLID));
    dc.DrawRoundedRectangle(1, 1, w - 2, h - 2, radius);
}
} // namespace

// Record.

wxIMPLEMENT_DYNAMIC_CLASS(CButtonRecord, CWidgetBase);

// clang-format off
wxBEGIN_EVENT_TABLE(CButtonRecord, CWidgetBase)
    EVT_TIMER(wxID_ANY, CButtonRecord::OnBlinkTimer)
wxEND_EVENT_TABLE()
    // clang-format on

    CButtonRecord::CButtonRecord()
{
    // Given no id, the timer gets a generated one, by which OnBlinkTimer knows its own ticks.
    m_blink.SetOwner(this);
}

CButtonRecord::CButtonRecord(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                             long style)
    : CWidgetBase(parent, id, pos, size, style)
{
    m_blink.SetOwner(this);
}

CButtonRecord::~CButtonRecord()
{
    m_blink.Stop();
}

void CButtonRecord::StartBlinking()
{
    // Starting a running timer begins its interval anew, so the light stays lit for a full 500 ms
    // before the first tick darkens it.
    m_blink.Start(kBlinkMs);
    m_lit = true;
    Refresh();
}

void CButtonRecord::SetLit()
{
    // The timer must stop, or its next tick would flip the fixed state.
    m_blink.Stop();
    m_lit = true;
    Refresh();
}

void CButtonRecord::SetUnlit()
{
    m_blink.Stop();
    m_lit = false;
    Refresh();
}

void CButtonRecord::OnBlinkTimer(wxTimerEvent& event)
{
    if (event.GetId() != m_blink.GetId()) {
        // The base's own timers share this table.
        event.Skip();
        return;
    }
    m_lit = !m_lit;
    Refresh();
}

void CButtonRecord::Draw(wxDC& dc, int w, int h, const ColourSet& colours)
{
    DrawFace(dc, w, h, GetCornerRadius(), colours);
    dc.SetBrush(wxBrush(ScaleColourDarker(wxColour(255, 0, 0), m_lit ? 0.9f : 0.6f), wxBRUSHSTYLE_SOLID));
    dc.SetPen(wxPen(colours[1], 1, wxPENSTYLE_SOLID));
    const int g = h / 3 - 1;
    dc.DrawEllipse(w / 2 - g, h / 2 - g, 2 * g, 2 * g);
}

// Play.

wxIMPLEMENT_DYNAMIC_CLASS(CButtonPlay, CWidgetBase);

void CButtonPlay::SetPlaying(bool playing)
{
    m_playing = playing;
    Refresh();
}

void CButtonPlay::Draw(wxDC& dc, int w, int h, const ColourSet& colours)
{
    DrawFace(dc, w, h, GetCornerRadius(), colours);
    dc.SetBrush(wxBrush(colours[3], wxBRUSHSTYLE_SOLID));
    dc.SetPen(wxPen(colours[3], 1, wxPENSTYLE_SOLID));
    if (m_playing) {
        dc.DrawRoundedRectangle(w / 3, h / 4 + 1, w / 3, h / 2 - 1, 1);
        return;
    }
    // The fourth point closes the triangle and the 2 shifts it right: at 60 by 40 it runs from x
    // 22 to a tip at (42, 20). Using h - h / 4 keeps the top and bottom margins equal when the
    // division rounds.
    const wxPoint points[4] = {{w / 3, h / 4}, {w / 3, h - h / 4}, {w - w / 3, h / 2}, {w / 3, h / 4}};
    dc.DrawPolygon(4, points, 2, 0, wxODDEVEN_RULE);
}

// Volume.

const char* const CButtonVolume::kVolumeTag = "_btn_volume_hack_";

wxIMPLEMENT_DYNAMIC_CLASS(CButtonVolume, CWidgetBase);

// clang-format off
wxBEGIN_EVENT_TABLE(CButtonVolume, CWidgetBase)
    EVT_MOUSEWHEEL(CButtonVolume::OnMouseWheel)
wxEND_EVENT_TABLE()
    // clang-format on

    void CButtonVolume::SetValue(int volume)
{
    // Posts nothing, so an owner that answers a volume event with this call starts no further
    // event.
    m_volume = volume;
    Refresh();
}

void CButtonVolume::PostVolume(int volume)
{
    wxCommandEvent event(wxEVT_BUTTON, GetId());
    event.SetEventObject(this);
    event.SetInt(volume);
    event.SetString(kVolumeTag);
    wxQueueEvent(GetEventHandler(), event.Clone());
}

bool CButtonVolume::ClickAction()
{
    // A mute toggle: 35 posts 0, and 0 posts 80, as the earlier level is not remembered. m_volume
    // itself waits for the owner's SetValue.
    PostVolume(m_volume == 0 ? 80 : 0);
    return true;
}

void CButtonVolume::OnMouseWheel(wxMouseEvent& event)
{
    if (!IsEnabled())
        return;
    const int steps = WheelSteps(event);
    const int volume = event.GetWheelRotation() > 0 ? m_volume + 5 * steps : m_volume - 5 * steps;
    // Stored at once, unlike after a click, so quick successive turns add up before the owner has
    // answered. One step up from 98 gives 103, held to 100.
    m_volume = std::clamp(volume, 0, 100);
    PostVolume(m_volume);
    Refresh();
}

void CButtonVolume::Draw(wxDC& dc, int w, int h, const ColourSet& colours)
{
    const float t = w / 5.0f;
    wxColour icon = colours[2];
    if (GetState() == STATE_PRESSED)
        icon = GetColourSet(STATE_NORMAL)[3];
    else if (GetState() == STATE_HOVER)
        icon = ScaleColourBrighter(colours[2], 1.3f);
    const wxPen iconPen(icon, 1, wxPENSTYLE_SOLID);
    dc.SetPen(iconPen);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    // Whole circles are drawn here and cut to arcs by the masking below. At width 40 the radii are
    // 17, 12 and 7; volume 80 draws all three, 60 two, 50 one.
    auto circle = [&](double factor) {
        const int R = static_cast<int>(w * factor / 8);
        dc.DrawEllipse(w / 2 - R, h / 2 - R, 2 * R, 2 * R);
    };
    if (m_volume > 75)
        circle(3.5);
    if (m_volume > 50)
        circle(2.5);
    if (m_volume > 0)
        circle(1.5);
    if (m_volume > 0) {
        // Paints colours[0] over the left part and the triangles above and below the diagonals
        // from the centre to the right corners, so just the right-hand wedge of the circles stays
        // visible.
        dc.SetPen(wxPen(colours[0], 1, wxPENSTYLE_SOLID));
        dc.SetBrush(wxBrush(colours[0], wxBRUSHSTYLE_SOLID));
        dc.DrawRectangle(0, 0, static_cast<int>(t * 3.1f), h);
        const wxPoint upper[4] = {{w / 2, h / 2}, {w, 0}, {w / 2, 0}, {w / 2, h / 2}};
        dc.DrawPolygon(4, upper, 0, 0, wxODDEVEN_RULE);
        const wxPoint lower[4] = {{w / 2, h / 2}, {w, h}, {w / 2, h}, {w / 2, h / 2}};
        dc.DrawPolygon(4, lower, 0, 0, wxODDEVEN_RULE);
    } else {
        auto i = [](float v) { return static_cast<int>(v); };
        dc.DrawLine(i(3.5f * t), i(2 * t), i(4.5f * t), i(h - 2 * t));
        dc.DrawLine(i(3.5f * t), i(h - 2 * t), i(4.5f * t), i(2 * t));
    }
    // The masking left another pen in place. The speaker comes last because it lies inside the
    // masked rectangle: its x runs from 1 to 2.3 fifths of the width, the mask to 3.1.
    dc.SetPen(iconPen);
    dc.SetBrush(wxBrush(icon, wxBRUSHSTYLE_SOLID));
    auto i = [](float v) { return static_cast<int>(v); };
    const wxPoint speaker[7] = {
        {i(t), i(1.8f * t)},     {i(1.5f * t), i(1.8f * t)},     {i(2.3f * t), i(t)},
        {i(2.3f * t), i(h - t)}, {i(1.5f * t), i(h - 1.8f * t)}, {i(t), i(h - 1.8f * t)},
        {i(t), i(1.8f * t)}};
    dc.DrawPolygon(7, speaker, 0, 0, wxODDEVEN_RULE);
}

// Zoom.

wxIMPLEMENT_DYNAMIC_CLASS(CButtonZoom, CButton);

void CButtonZoom::Draw(wxDC& dc, int w, int h, const ColourSet& colours)
{
    const int a = m_icon != ICON_NONE ? w / 5 : 0;
    DrawFace(dc, w, h, GetCornerRadius(), colours);
    DrawIcon(dc, wxRect(1, 1, a, h - 2), colours);
    const int offset = m_icon != ICON_NONE ? static_cast<int>(-5 * GetScale()) : 0;
    DrawCentredText(dc, wxRect(1 + a, 1, w - 2 - a, h - 2), colours[4], GetLabel(), offset);
}

void CButtonZoom::DrawIcon(wxDC& dc, const wxRect& rect, const ColourSet& colours)
{
    if (m_icon == ICON_NONE)
        return;
    const double s = GetScale();
    const int cy = (rect.y + rect.height) / 2;
    const int cx = static_cast<int>(2 * s) + (rect.x + rect.width) / 2;
    const int R = std::min(rect.width / 3, rect.height / 3);
    dc.SetPen(wxPen(colours[3], static_cast<int>(s), wxPENSTYLE_SOLID));
    // The handle starts at the centre; the circle drawn next covers its inner part with the brush
    // that DrawFace left, so the order matters.
    const int L = static_cast<int>(1.2 * R);
    dc.DrawLine(cx, cy, cx + L, cy + L);
    dc.DrawEllipse(cx - R, cy - R, 2 * R, 2 * R);
    if (m_icon == ICON_FIT) {
        const int v = static_cast<int>(R - 2 * s);
        const int b = static_cast<int>(s);
        dc.DrawLine(cx, cy - v, cx, cy + v);
        dc.DrawLine(cx - v, cy, cx + v, cy);
        auto head = [&](int tx, int ty, int x1, int y1, int x2, int y2) {
            dc.DrawLine(x1, y1, tx, ty);
            dc.DrawLine(x2, y2, tx, ty);
        };
        head(cx, cy - v, cx - b, cy - v + b, cx + b, cy - v + b);
        head(cx, cy + v, cx - b, cy + v - b, cx + b, cy + v - b);
        head(cx - v, cy, cx - v + b, cy + b, cx - v + b, cy - b);
        head(cx + v, cy, cx + v - b, cy - b, cx + v - b, cy + b);
    } else if (m_icon == ICON_IN || m_icon == ICON_OUT) {
        const int t = static_cast<int>(0.5 * R);
        dc.DrawLine(cx - t, cy, cx + t, cy);
        if (m_icon == ICON_IN)
            dc.DrawLine(cx, cy - t, cx, cy + t);
    }
}

// Segment.

wxIMPLEMENT_DYNAMIC_CLASS(CButtonSegment, CButton);

void CButtonSegment::SetSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    Refresh();
}

void CButtonSegment::Draw(wxDC& dc, int w, int h, const ColourSet& stateColours)
{
    // A disabled segment keeps the colours it was handed, even when selected.
    const ColourSet& colours = (m_selected && IsEnabled()) ? GetColourSet(STATE_PRESSED) : stateColours;
    const double r = GetCornerRadius();
    dc.SetBrush(wxBrush(colours[2], wxBRUSHSTYLE_SOLID));
    dc.SetPen(wxPen(colours[1], 1, wxPENSTYLE_SOLID));
    // Neighbours share one dividing line, drawn by the right-hand one at its column 0. With w 60
    // and r 5, segment 0 squares its right end with a rectangle over columns 54 to 60, whose right
    // edge falls past the last column, 59. An index outside 0 to 2 gets a label but no face.
    const int joint = static_cast<int>(r + 2);
    switch (m_index) {
    case 0: {
        dc.DrawRoundedRectangle(1, 1, w - 2, h - 2, r);
        const int x0 = static_cast<int>((w - 1) - r);
        dc.DrawRectangle(x0, 1, joint, h - 2);
        // Paints out the rectangle's left edge, which would otherwise cross the face.
        dc.SetPen(wxPen(colours[2], 1, wxPENSTYLE_SOLID));
        dc.DrawLine(x0, 2, x0, h - 3);
        break;
    }
    case 1:
        dc.DrawRectangle(0, 1, w + 1, h - 2);
        break;
    case 2: {
        dc.DrawRoundedRectangle(1, 1, w - 2, h - 2, r);
        dc.DrawRectangle(0, 1, joint, h - 2);
        dc.SetPen(wxPen(colours[2], 1, wxPENSTYLE_SOLID));
        dc.DrawLine(joint - 1, 2, joint - 1, h - 3);
        break;
    }
    default:
        break;
    }
    DrawCentredText(dc, wxRect(1, 1, w - 2, h - 2), colours[4], GetLabel(), 0);
}

// Three segments.

wxIMPLEMENT_DYNAMIC_CLASS(CButtonSegment3, CPnlCustomBase);

// clang-format off
wxBEGIN_EVENT_TABLE(CButtonSegment3, CPnlCustomBase)
    EVT_BUTTON(CButtonSegment3::ID_LEFT, CButtonSegment3::OnSegmentClick)
    EVT_BUTTON(CButtonSegment3::ID_MIDDLE, CButtonSegment3::OnSegmentClick)
    EVT_BUTTON(CButtonSegment3::ID_RIGHT, CButtonSegment3::OnSegmentClick)
wxEND_EVENT_TABLE()
    // clang-format on

    bool CButtonSegment3::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                                 long style)
{
    CPnlCustomBase::Create(parent, id, pos, size, style);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    for (int i = 0; i < 3; ++i) {
        // Width 200 gives 66 each and leaves 2 over; a default width stays -1.
        const wxSize third(size.x > 0 ? size.x / 3 : -1, size.y);
        m_segments[i] = new CButtonSegment(this, ID_LEFT + i, wxDefaultPosition, third, wxBORDER_NONE);
        m_segments[i]->SetIndex(i);
        m_segments[i]->SetMinSize(third);
        sizer->Add(m_segments[i], 0, 0, 0);
    }
    // InstallSizer measures the sizer, so the segments must be in it by now.
    InstallSizer(sizer, size);
    UpdateSelected();
    return true;
}

void CButtonSegment3::SetSegmentLabel(int index, const wxString& text)
{
    if (index >= 0 && index < 3 && m_segments[index])
        m_segments[index]->SetLabel(text);
}

void CButtonSegment3::SetSelection(int index)
{
    m_selection = index;
    UpdateSelected();
}

void CButtonSegment3::UpdateSelected()
{
    for (CButtonSegment* segment : m_segments) {
        if (segment)
            segment->SetSelected(segment->GetIndex() == m_selection);
    }
}

bool CButtonSegment3::Enable(bool enable)
{
    bool all = true;
    // The call stands before "all", so a false from one segment does not keep the others from
    // being called.
    for (CButtonSegment* segment : m_segments)
        all = segment && segment->Enable(enable) && all;
    return all;
}

void CButtonSegment3::PostClick()
{
    // The event does not carry the index; the receiver can ask GetSelection.
    wxCommandEvent event(wxEVT_BUTTON, GetId());
    event.SetEventObject(this);
    wxQueueEvent(GetEventHandler(), event.Clone());
}

void CButtonSegment3::OnSegmentClick(wxCommandEvent& event)
{
    const int id = event.GetId();
    // 30511 gives 1. An id outside the range gives 3, which no segment has as its index, so none
    // shows as selected. The segment's click is not skipped and so goes no further up.
    m_selection = (id >= ID_LEFT && id <= ID_RIGHT) ? id - ID_LEFT : 3;
    UpdateSelected();
    PostClick();
}
