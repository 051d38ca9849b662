/*
 * Draws the frequency response of a stroke's equaliser chain over a logarithmic frequency axis and
 * a linear decibel axis. SetStroke stores the shared stroke and asks for a repaint; the paint
 * handler then draws the whole panel into a buffer. The curve is computed anew at each paint by
 * turning every pixel column into a frequency and asking the chain for its level there. Grid and
 * curve share the same axis conversions, so they stay aligned at any size.
 */
#include "tab/tab_equalizer_graph.h"

#include <algorithm>
#include <cmath>

#include <wx/dcbuffer.h>
#include <wx/settings.h>

#include "audio/audio_stroke.h"
#include "audio/vector_equalizer.h"
#include "widgets/gui_style.h"

wxIMPLEMENT_DYNAMIC_CLASS(CEqResponseGraph, wxPanel);

namespace {

// The grid's frequencies and their labels.
const struct {
    double hz;
    const char* label;
} kFrequencyLines[] = {{50, "50"},  {100, "100"}, {200, "200"}, {500, "500"},  {1000, "1k"},
                       {2000, "2k"}, {5000, "5k"}, {10000, "10k"}, {20000, "20k"}};
constexpr double kLevelLines[] = {-24, -12, 0, 12, 24};

// Sizes are given for a scale factor of 1 and rounded after scaling: 34 becomes 51 at 1.5.
int Scaled(int pixels)
{
    return static_cast<int>(std::lround(pixels * GetAppContentScaleFactor()));
}

} // namespace

CEqResponseGraph::CEqResponseGraph()
{
    // Drawn whole into a back buffer: the toolkit need not erase first.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CEqResponseGraph::OnPaint, this);
}

// Holding a shared pointer keeps the stroke, and the chain borrowed from it, alive between paints.
// Null is allowed and brings up the message in Draw.
void CEqResponseGraph::SetStroke(std::shared_ptr<VAudio::CAStroke> stroke)
{
    m_stroke = std::move(stroke);
    Refresh(false);
}

const VAudio::CElementChain* CEqResponseGraph::GetChain() const
{
    return m_stroke ? m_stroke->GetEqualizerStage().GetChain() : nullptr;
}

// With no chain the response is flat, so a stroke without one draws a line at 0 dB.
double CEqResponseGraph::ResponseDbAt(double frequency) const
{
    const VAudio::CElementChain* chain = GetChain();
    return chain ? chain->ResponseDb(frequency) : 0.0;
}

double CEqResponseGraph::GetTopFrequency() const
{
    const VAudio::CElementChain* chain = GetChain();
    // A chain has no response above half its sample rate: at 22050 Hz the limit is 11025 Hz. A
    // missing chain or rate leaves the full axis.
    const double nyquist = chain && chain->GetRate() > 0 ? chain->GetRate() / 2.0 : kHighHz;
    return std::min(kHighHz, nyquist);
}

wxRect CEqResponseGraph::PlotArea(const wxSize& size) const
{
    const int left = Scaled(34);
    const int bottom = Scaled(16);
    const int margin = Scaled(6);
    // At scale 1, a 400 by 200 panel leaves a plot of 360 by 178. The floor of 1 keeps tiny panels
    // from giving an empty or negative size.
    return wxRect(left, margin, std::max(1, size.x - left - margin), std::max(1, size.y - margin - bottom));
}

int CEqResponseGraph::XOf(double frequency, int w) const
{
    const double f = std::clamp(frequency, kLowHz, kHighHz);
    return static_cast<int>(std::lround(std::log(f / kLowHz) / std::log(kHighHz / kLowHz) * (w - 1)));
}

// The inverse of XOf apart from rounding; a width of 1 yields kLowHz instead of dividing by zero.
double CEqResponseGraph::FrequencyAt(int x, int w) const
{
    return kLowHz * std::pow(kHighHz / kLowHz, w > 1 ? double(x) / double(w - 1) : 0.0);
}

// Screen rows grow downwards, so the top of the range is row 0. With h = 101, 0 dB lands on row
// 50.
int CEqResponseGraph::YOf(double dB, int h) const
{
    const double clamped = std::clamp(dB, -kRangeDb, kRangeDb);
    return static_cast<int>(std::lround((kRangeDb - clamped) / (2.0 * kRangeDb) * (h - 1)));
}

std::vector<wxPoint> CEqResponseGraph::CurvePoints(int w, int h) const
{
    std::vector<wxPoint> points;
    const double top = GetTopFrequency();
    for (int x = 0; x < w; ++x) {
        const double f = FrequencyAt(x, w);
        // Frequency rises with x, so no later column can fall below the limit again.
        if (f > top)
            break;
        points.emplace_back(x, YOf(ResponseDbAt(f), h));
    }
    return points;
}

const wxColour& CEqResponseGraph::CurveColour()
{
    static const wxColour colour(234, 136, 54);
    return colour;
}

void CEqResponseGraph::Draw(wxDC& dc, const wxSize& size)
{
    const wxColour background(31, 36, 39);
    const wxColour grid(65, 65, 65);
    const wxColour zero(94, 102, 107);
    const wxColour label(164, 175, 183);
    dc.SetBackground(wxBrush(GetParent() ? GetParent()->GetBackgroundColour() : background));
    dc.Clear();
    const wxRect area = PlotArea(size);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(background));
    dc.DrawRectangle(area);

    dc.SetFont(CGuiStyle::Get() ? CGuiStyle::Get()->GetSmallFont() : *wxSMALL_FONT);
    dc.SetTextForeground(GetParent() ? GetParent()->GetForegroundColour() : label);
    const int w = area.width, h = area.height;
    for (const auto& line : kFrequencyLines) {
        const int x = area.x + XOf(line.hz, w);
        dc.SetPen(wxPen(grid, 1));
        dc.DrawLine(x, area.y, x, area.GetBottom() + 1);
        const wxSize extent = dc.GetTextExtent(line.label);
        const int textX = std::clamp(x - extent.x / 2, area.x, area.GetRight() - extent.x);
        dc.DrawText(line.label, textX, area.GetBottom() + Scaled(2));
    }
    for (double level : kLevelLines) {
        const int y = area.y + YOf(level, h);
        dc.SetPen(wxPen(level == 0 ? zero : grid, 1));
        dc.DrawLine(area.x, y, area.GetRight() + 1, y);
        const wxString text = level > 0 ? wxString::Format("+%.0f", level) : wxString::Format("%.0f", level);
        const wxSize extent = dc.GetTextExtent(text);
        dc.DrawText(text, area.x - extent.x - Scaled(4), std::clamp(y - extent.y / 2, 0, size.y - extent.y));
    }

    if (!m_stroke) {
        const wxString text = "No zone focused";
        const wxSize extent = dc.GetTextExtent(text);
        dc.SetTextForeground(label);
        dc.DrawText(text, area.x + (w - extent.x) / 2, area.y + h / 4 - extent.y / 2);
        return;
    }
    std::vector<wxPoint> points = CurvePoints(w, h);
    if (points.size() < 2)
        return;
    // Clipping keeps the thick pen from painting over the labels.
    dc.SetClippingRegion(area);
    dc.SetPen(wxPen(CurveColour(), std::max(1, Scaled(2))));
    dc.DrawLines(static_cast<int>(points.size()), points.data(), area.x, area.y);
    dc.DestroyClippingRegion();
}

void CEqResponseGraph::OnPaint(wxPaintEvent&)
{
    // This buffered context relies on the background style set in the constructor.
    wxAutoBufferedPaintDC dc(this);
    Draw(dc, GetClientSize());
}
