// The drawing primitives under the wave plot: a curve turns a stretch of an
// audio source into pixel points for the plot's width and draws them; the
// axis labels mark times along the X strip and levels across the lanes.
// The plot creates, sizes, fills and paints them; they never touch a window.
#pragma once

#include "audio/audio_data.h"
#include "panel/graph/plot_host.h"

#include <wx/pen.h>
#include <wx/string.h>

#include <cstdint>
#include <memory>
#include <vector>

class wxDC;
class wxGraphicsContext;

// How a curve is drawn; the plot keeps its curves sorted by key.
struct SPlotCurveSpec {
    int key = 1;
    int colour = 0;
    int secondColour = 5;
    int mode = 0;
    int offset = 0;
    int startLimit = 0;
    int endLimit = 0;
    double positionScale = 1.0;

    SPlotCurveSpec() = default;
    SPlotCurveSpec(int colour, int secondColour, int key, int mode)
        : key(key), colour(colour), secondColour(secondColour), mode(mode)
    {
    }
    // The main curve of the wave graph.
    void SetDefault() { *this = SPlotCurveSpec(); }
};

// The colour of a curve colour index.
wxColour PlotCurveColour(int index);

class CPlotCurve {
public:
    // A pixel span with its colouring kind (0 outside, 1 emphasised, 2 and 3 main).
    struct SSpan {
        int first = 0;
        int last = 0;
        int kind = 0;
        bool operator==(const SSpan&) const = default;
    };

    CPlotCurve(const SPlotCurveSpec& spec, std::shared_ptr<VAudio::CAData> source, int laneCount);
    CPlotCurve(const CPlotCurve&) = delete;
    CPlotCurve& operator=(const CPlotCurve&) = delete;

    void SetSize(int width, int laneHeight);
    void SetRange(int first, int last, float yMin, float yMax);
    void ComputePoints();
    void SetHighlight(int firstPixel, int lastPixel);
    void ClearRegions() { m_regions.clear(); }
    void BuildRegions(std::vector<SSpan> spans);
    void Draw(wxDC& dc, int lane, const wxRect& laneRect) const;
    void DrawNoAudio(wxDC& dc, const wxRect& laneRect) const;
    void SetColour(const wxColour& colour);
    // The pens of the curve description's own colours again.
    void ResetColour();

    int GetMode() const { return m_spec.mode; }
    int GetKey() const { return m_spec.key; }
    const SPlotCurveSpec& GetSpec() const { return m_spec; }
    bool HasPoints() const { return !m_points.empty(); }
    const std::shared_ptr<VAudio::CAData>& GetSource() const { return m_source; }
    int GetLaneCount() const { return m_laneCount; }

    // What the last computation gave, for the plot and the tests.
    int GetCount() const { return m_count; }
    int GetWidth() const { return m_width; }
    int GetLaneHeight() const { return m_laneHeight; }
    int GetFrameFirst() const { return m_frameFirst; }
    int GetFrameLast() const { return m_frameLast; }
    // Point i of lane n's block.
    const wxPoint& GetPoint(int lane, int i) const { return m_points[static_cast<size_t>(lane) * 2 * m_width + i]; }
    const wxRect& GetNoAudioRect(int which) const { return which == 0 ? m_noAudio1 : m_noAudio2; }
    const std::vector<SSpan>& GetRegions() const { return m_regions; }
    const wxPen& GetMainPen() const { return m_main; }
    // Bytes the curve holds for its points.
    size_t GetPointBytes() const { return (m_points.capacity() + m_scratch.capacity()) * sizeof(wxPoint); }
    // Some columns had no data yet when the points were computed.
    bool HadMissingData() const { return m_missing; }
    // How far the source's audio had arrived when the points were computed
    // (Plot::ReadSourceState); the points show less than the source holds
    // when that has changed since.
    bool IsComputed() const { return m_computed; }
    uint64_t GetDataSignature() const { return m_dataSignature; }

private:
    void SampleWaveform(double spp);
    void SampleEnvelope(double spp);
    void StoreEnvelopeColumn(int i, int x, const float* mins, const float* maxs);
    void ComputeNoAudio(double spp);
    void DrawRegions(wxDC& dc, const wxPoint* block, int n, const wxPoint& offset) const;
    // Draws a polyline of column pairs as the pixels it covers, filled in one go.
    void FillPolyline(wxGraphicsContext& gc, const wxPoint* points, int n, const wxColour& colour,
                      const wxPoint& offset) const;
    void DrawEnvelopeLine(wxDC& dc, const wxPoint* points, int n, const wxPoint& offset) const;
    // Index of the source channel a lane shows.
    int SourceChannelOf(int lane) const;
    int PointY(float value, float factor) const;

    std::shared_ptr<VAudio::CAData> m_source;
    int m_laneCount;
    SPlotCurveSpec m_spec;
    std::vector<wxPoint> m_points;
    int m_count = 0;
    wxRect m_noAudio1;
    wxRect m_noAudio2;
    wxPen m_main;
    wxPen m_dimMain;
    wxPen m_dimSecond;
    int m_frameFirst = 0;
    int m_frameLast = 0;
    float m_yScale = 1.0f;
    int m_width = 0;
    int m_laneHeight = 0;
    int m_highlightFirst = 0;
    int m_highlightLast = 0;
    bool m_highlightSet = false;
    mutable std::vector<wxPoint> m_scratch;
    std::vector<SSpan> m_regions;
    bool m_missing = false;
    bool m_computed = false;
    uint64_t m_dataSignature = 0;
    // The points are minimum/maximum pairs per column (zoomed out).
    bool m_columnPairs = false;
    // Per column, the rows a polyline covers (scratch of FillPolyline).
    mutable std::vector<int> m_spanTop;
    mutable std::vector<int> m_spanBottom;
};

// A time label of the X axis.
class CPlotXLabel {
public:
    CPlotXLabel(int frame, const wxString& text) : m_frame(frame), m_text(text) {}
    void UpdatePosition(const Plot::IHost& host) { m_x = host.SampleToX(m_frame); }
    void DrawGridLine(wxDC& dc, const wxRect& laneRect) const;
    // The tick in the strip, and the text right of it when it fits whole.
    void Draw(wxDC& dc, const wxRect& strip, double scale) const;

    int GetFrame() const { return m_frame; }
    const wxString& GetText() const { return m_text; }
    int GetX() const { return m_x; }

private:
    int m_frame;
    wxString m_text;
    int m_x = 0;
};

// A level label of one lane.
class CPlotYLabel {
public:
    CPlotYLabel(int lane, float level, const wxString& text) : m_lane(lane), m_level(level), m_text(text) {}
    void UpdatePosition(const Plot::IHost& host) { m_y = host.ValueToY(m_lane, m_level); }
    // The grid line, then the text.
    void Draw(wxDC& dc, const wxRect& laneRect) const;
    void DrawGridLine(wxDC& dc, const wxRect& laneRect) const;
    // Where the text goes (empty for an empty text), and drawing it there.
    wxRect GetTextRect(wxDC& dc, const wxRect& laneRect) const;
    void DrawText(wxDC& dc, const wxRect& textRect) const;

    int GetLane() const { return m_lane; }
    float GetLevel() const { return m_level; }
    const wxString& GetText() const { return m_text; }
    int GetY() const { return m_y; }

private:
    int m_lane;
    float m_level;
    wxString m_text;
    int m_y = 0;
};
