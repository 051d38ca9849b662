/*
 * Draws stroke levels over the keys of their zones on a dB grid and turns a click into a zone
 * focus. UpdatePeakLevel scans the enabled strokes and stores the loudest source peak; DrawZone
 * later divides by that stored value, so painting alone does not pick up a changed peak. Draw
 * computes the grid rows first, because both the labels and DrawZone read them from m_gridY. The
 * project and the key positions are read again at each drawing.
 */
#include "keyboard/map_view.h"

#include <algorithm>
#include <cmath>

#include <wx/dcclient.h>
#include <wx/settings.h>

#include "audio/audio_stroke.h"
#include "audio/stroke_handles.h"
#include "keyboard/current_project.h"
#include "keyboard/gain_strips.h"
#include "keyboard/keyboard_panel_base.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "widgets/gui_style.h"

namespace {

// The grid: linear levels 10^exponent and their labels.
struct SGridLevel {
    // The level in dB is 20 times this: 0.3 gives +6 dB. The label is plain text and has to be
    // kept in step by hand.
    double exponent;
    const char* label;
};

// Ordered from the loudest down, because the label pass in Draw walks down the strip and compares
// a text only with the last one drawn.
const SGridLevel kGrid[CPnlMapView::kGridLevels] = {
    {0.6, "+12 dB"}, {0.3, "+6 dB"}, {0.0, "0 dB"}, {-0.3, "-6 dB"}, {-0.6, "-12 dB"}, {-0.9, "-18 dB"},
};

// A stroke without a cached handle counts as silent: its peak of 0 becomes minus infinity dB,
// which LevelToY puts at row h.
float SourcePeak(const Project::CProject& project, const Project::CStroke& stroke)
{
    const std::shared_ptr<VAudio::CAStroke> handle = VAudio::GetCachedStrokeRef(project, stroke);
    return handle ? handle->GetSourcePeak() : 0.0f;
}

} // namespace

wxIMPLEMENT_DYNAMIC_CLASS(CPnlMapView, CPnlCustomBase);

wxBEGIN_EVENT_TABLE(CPnlMapView, CPnlCustomBase)
    EVT_ERASE_BACKGROUND(CPnlMapView::OnEraseBackground)
    EVT_LEFT_DOWN(CPnlMapView::OnLeftDown)
    EVT_PAINT(CPnlMapView::OnPaint)
wxEND_EVENT_TABLE()

bool CPnlMapView::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    CPnlCustomBase::Create(parent, id, pos, size, style);
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    return true;
}

void CPnlMapView::DestroyContents()
{
    DestroyChildren();
}

int CPnlMapView::LevelToY(double level, int h)
{
    // A level of 0 gives minus infinity, which the test against -20 catches. NaN has to be tested
    // by itself, since it fails both comparisons and would reach the cast to int.
    const double db = 20.0 * std::log10(level);
    if (std::isnan(db))
        return h;
    if (db > 14)
        return 1;
    if (db < -20)
        return h;
    // The 34 dB from -20 to +14 are spread over h rows. With h = 170 a dB takes 5 rows: +6 dB
    // gives 170 - 130 = row 40 and 0 dB gives row 70.
    return h - static_cast<int>((db + 20) * h / 34 + 0.5);
}

// With no project, or no enabled stroke that has a peak, the stored value becomes 0. DrawZone then
// computes 0 times infinity for a silent stroke, the NaN case of LevelToY.
void CPnlMapView::UpdatePeakLevel()
{
    double peak = 0;
    if (const Project::CProject* project = Kbd::CurrentProject())
        for (const auto& zone : project->GetZones()) {
            if (!Kbd::IsOn(zone->GetParam(Project::ZoneParam::kIsEnabled)))
                continue;
            for (const auto& stroke : zone->GetStrokes())
                if (Kbd::IsOn(stroke->GetParam(Project::StrokeParam::kIsEnabled)))
                    peak = std::max(peak, static_cast<double>(SourcePeak(*project, *stroke)));
        }
    m_peakLevel = peak;
    Refresh(true);
}

// Empty on purpose: Draw fills the whole area itself, and a separate erase before it would
// flicker.
void CPnlMapView::OnEraseBackground(wxEraseEvent&) {}

void CPnlMapView::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    const wxSize size = GetClientSize();
    Draw(dc, size.x, size.y);
}

void CPnlMapView::Draw(wxDC& dc, int w, int h)
{
    const wxPen frame(wxColour(125, 125, 125), 1, wxPENSTYLE_SOLID);
    for (int i = 0; i < kGridLevels; ++i)
        m_gridY[i] = LevelToY(std::pow(10.0, kGrid[i].exponent), h);
    dc.SetPen(wxPen(Kbd::StripBackground()));
    dc.SetBrush(wxBrush(Kbd::StripBackground()));
    dc.DrawRectangle(0, 0, w, h);
    if (!m_keyboard)
        return;
    // The frame and grid span the keys only, so they line up with the keyboard; the labels go
    // beside them.
    const int x0 = m_keyboard->GetKeyLeft(m_keyboard->GetLowestKey());
    const int x1 = m_keyboard->GetKeyRight(m_keyboard->GetHighestKey());
    dc.SetPen(frame);
    dc.DrawLine(x0, 1, x1 - 1, 1);
    dc.DrawLine(x0, h - 2, x1 - 1, h - 2);
    dc.DrawLine(x0, 1, x0, h - 2);
    dc.DrawLine(x1 - 1, 1, x1 - 1, h - 2);
    for (int y : m_gridY)
        dc.DrawLine(x0, y, x1 - 1, y);
    // The texts in their lane beside the keys, each whole inside the strip
    // and clear of the one above it (in a low strip some give way).
    dc.SetFont(*wxSMALL_FONT);
    dc.SetTextForeground(Kbd::StripText());
    int widest = 0;
    for (const SGridLevel& level : kGrid)
        widest = std::max(widest, dc.GetTextExtent(level.label).x);
    int clearBelow = 0;
    m_labelRects.clear();
    for (int i = 0; i < kGridLevels; ++i) {
        const wxSize text = dc.GetTextExtent(kGrid[i].label);
        // Centres the text on its row and keeps it inside the strip. The inner max keeps the upper
        // bound from going below 0, which std::clamp does not allow. With h = 60 and texts 12
        // high, "+12 dB" (row 4) moves to 0, "+6 dB" (row 14) would start at 8, above 12, and is
        // left out, and "0 dB" (row 25) is drawn at 19.
        const int y = std::clamp(m_gridY[i] - text.y / 2, 0, std::max(h - text.y, 0));
        if (y < clearBelow)
            continue;
        const wxRect rect(wxPoint(Kbd::GainLabelX(text.x, widest, x0, x1, w), y), text);
        dc.DrawText(kGrid[i].label, rect.GetPosition());
        m_labelRects.push_back(rect);
        clearBelow = y + text.y;
    }
    const Project::CProject* project = Kbd::CurrentProject();
    if (!project)
        return;
    // From the last zone to the first: the first of overlapping zones ends on top.
    const auto& zones = project->GetZones();
    for (auto it = zones.rbegin(); it != zones.rend(); ++it)
        if (Kbd::IsOn((*it)->GetParam(Project::ZoneParam::kIsEnabled)))
            DrawZone(dc, **it, h);
}

void CPnlMapView::DrawZone(wxDC& dc, const Project::CZone& zone, int h)
{
    Project::CProject* project = Kbd::CurrentProject();
    // The part of the zone on the keyboard (a stored range may reach past it).
    const int lowest = m_keyboard->GetLowestKey();
    const int highest = m_keyboard->GetHighestKey();
    const int bottom = std::max(zone.GetBottomKey(), lowest);
    // A zone wholly off the keyboard ends with bottom above top and is skipped. On keys 21 to 108,
    // a zone from 0 to 30 is drawn over 21 to 30, while one from 0 to 10 gives 21 > 10.
    const int top = std::min(zone.GetTopKey(), highest);
    if (!project || bottom > top)
        return;
    const int left = m_keyboard->GetKeyLeft(bottom);
    const int right = m_keyboard->GetKeyRight(top);
    const int width = right - left;
    int focusedStroke = -1;
    if (project->HasFocus() && project->GetFocusedZone()->GetRootKey() == zone.GetRootKey())
        focusedStroke = project->GetFocusedStrokeId();
    for (const auto& stroke : zone.GetStrokes()) {
        const int id = stroke->GetGlobalId();
        const bool playable = project->IsStrokePlayable(id);
        wxColour fill;
        int pen;
        if (id == focusedStroke) {
            pen = playable ? 36 : 38;
            fill = CGuiStyle::GetColour(playable ? 39 : 41);
        } else {
            pen = 37;
            fill = playable ? m_keyboard->GetKeyBrush(zone.GetRootKey()).GetColour() : CGuiStyle::GetColour(1);
        }
        dc.SetPen(wxPen(CGuiStyle::GetColour(pen), 1, wxPENSTYLE_SOLID));
        dc.SetBrush(wxBrush(fill));
        dc.DrawRectangle(left, 1, width, h - 2);
        // Grid lines inside a zone use its fill made 35 darker per channel. The test stops at 0,
        // as an unsigned char would wrap: 200 gives 165, 20 gives 0.
        const auto darker = [](unsigned char c) { return static_cast<unsigned char>(c > 35 ? c - 35 : 0); };
        dc.SetPen(wxPen(wxColour(darker(fill.Red()), darker(fill.Green()), darker(fill.Blue())), 1));
        for (int y : m_gridY)
            dc.DrawLine(left, y, right, y);
        const float peak = SourcePeak(*project, *stroke);
        // With a project gain of 1, a peak of 0.25 against a loudest peak of 0.5 and a stroke gain
        // of 2, the level is 1.0, the 0 dB row.
        const double level = project->GetGain() * (peak * (1.0 / m_peakLevel) *
                                                   stroke->GetParam(Project::StrokeParam::kGain).GetNumber());
        const int y = LevelToY(level, h);
        dc.SetPen(*wxBLACK_PEN);
        dc.DrawLine(left, y, right - 1, y);
    }
}

void CPnlMapView::OnLeftDown(wxMouseEvent& event)
{
    int key;
    Project::CProject* project = Kbd::CurrentProject();
    if (!m_keyboard || !project || !m_keyboard->NearestKeyAtPoint(event.GetPosition(), key))
        return;
    // A key that no zone covers leaves the focus as it is.
    if (const Project::CZone* zone = project->GetZoneAtKey(key))
        project->FocusZone(zone->GetId());
}
