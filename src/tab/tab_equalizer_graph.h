// The frequency response of the focused zone's equaliser as the equaliser
// page shows it: the gain of the focused stroke's own filter chain (the
// zone's low cut, bands and high cut and the instrument's low cut and
// bands), computed from the coefficients the render chain runs with, so the
// curve is what the stroke sounds like. A logarithmic frequency axis from
// 20 Hz up to the chain's Nyquist frequency, a dB axis of +-24 dB, double
// buffered and scaled with the display. GUI thread only.
#pragma once

#include <memory>
#include <vector>

#include <wx/panel.h>

class wxDC;

namespace VAudio {
class CAStroke;
class CElementChain;
} // namespace VAudio

class CEqResponseGraph : public wxPanel {
public:
    static constexpr double kLowHz = 20.0;
    static constexpr double kHighHz = 20000.0;
    static constexpr double kRangeDb = 24.0;

    CEqResponseGraph();

    // The stroke whose equaliser is drawn (kept alive while shown); null
    // draws the empty grid with "No zone focused".
    void SetStroke(std::shared_ptr<VAudio::CAStroke> stroke);
    const VAudio::CElementChain* GetChain() const;
    // The chain's gain in dB at the frequency (0 without a chain).
    double ResponseDbAt(double frequency) const;
    // The highest frequency drawn: the chain's Nyquist frequency, at most kHighHz.
    double GetTopFrequency() const;

    // Where a frequency and a level sit in a plot w by h pixels, and back.
    int XOf(double frequency, int w) const;
    double FrequencyAt(int x, int w) const;
    int YOf(double dB, int h) const;
    // The curve as drawn: one point per pixel column up to the top frequency.
    std::vector<wxPoint> CurvePoints(int w, int h) const;
    // The plot's area inside a panel of the size (room for the axis labels).
    wxRect PlotArea(const wxSize& size) const;

    // Draws the whole graph as its paint does.
    void Draw(wxDC& dc, const wxSize& size);
    static const wxColour& CurveColour();

private:
    void OnPaint(wxPaintEvent& event);

    std::shared_ptr<VAudio::CAStroke> m_stroke;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(CEqResponseGraph);
};
