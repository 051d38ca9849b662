// Shared pieces of the graph tests: audio sources made in memory, a shown
// frame with the style and the graph's layouts loaded, synthetic mouse
// events and pixel reads.
#pragma once

#include "audio/thumbnails.h"
#include "kestor/base/manual_timer.h"
#include "panel/graph/pnl_graph_axis.h"
#include "panel/graph/pnl_wave_graph.h"
#include "panel/graph/pnl_wave_plot.h"
#include "widgets/gui_style.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace GraphTest {

// An audio source over a generated signal: frames [begin, end), one or two
// channels. Reads outside the frames deliver silence (as a media file does),
// min/max steps that reach outside them fail. Long ranges are measured at
// a bounded number of frames, so sources of billions of frames stay quick.
class CTestSource : public VAudio::CAData {
public:
    using Signal = std::function<float(int64_t frame, int channel)>;

    CTestSource(int begin, int end, int channels, double rate, Signal signal);

    int Begin(int channel, int frame) override;
    int Read(int count, float* out) override;
    int Advance(double frames, float* mins, float* maxs) override;
    int GetBeginFrame() const override { return m_begin; }
    int GetEndFrame() const override { return m_end; }
    double GetRate() const override { return m_rate; }
    int GetChannels() const override { return m_channels; }
    int GetFramesPerCycle() const override { return period; }
    float GetPeak() override;
    float GetPeakOfRange(const int range[2]) override;
    int ToFrame(double sourcePosition) const override { return static_cast<int>(sourcePosition * 2); }
    double ToSourcePosition(int frame) const override { return frame * 0.5; }

    int period = -1;
    bool failReads = false;
    int reads = 0;
    int advances = 0;
    int64_t lastAdvanceFrom = 0;
    std::vector<int64_t> advanceStarts;
    std::vector<double> advanceLengths;

private:
    void MinMax(int64_t from, int64_t to, float* mins, float* maxs) const;

    int m_begin;
    int m_end;
    int m_channels;
    double m_rate;
    Signal m_signal;
    int m_selection = -1;
    int64_t m_position = 0;
    double m_fraction = 0.0;
};

// A sine of the given period in frames (left) and a slower one (right).
std::shared_ptr<CTestSource> MakeSine(int frames, int channels = 2, double rate = 44100.0, double amplitude = 0.8);
// A constant level on every frame.
std::shared_ptr<CTestSource> MakeConstant(int begin, int end, int channels, float level, double rate = 44100.0);
// A stereo WAV file of a sine at 44100 Hz and the thumbnail of it, its
// points not computed yet.
std::shared_ptr<VAudio::CAThumbFile> WriteSineFile(const std::string& path, int frames);

// A shown frame with the style, the graph layouts and manual timers.
class GraphTestBase : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A plot in the frame whose channel 0 is `channelWidth` pixels wide
    // (client width + 1) and whose client is `height` high.
    CPnlWavePlot* MakePlot(int channelWidth = 1000, int height = 300);
    // A graph built from its layout, sized, with its axis managers.
    CPnlWaveGraph* MakeGraph(int width = 1001, int height = 300, bool axes = true);

    static void Mouse(wxWindow* window, wxEventType type, int x, int y, uint32_t keys = 0, bool leftHeld = false);
    static void Wheel(wxWindow* window, int x, int y, int rotation, bool horizontal, bool touch = false);
    static wxColour Pixel(const wxBitmap& bitmap, int x, int y);
    // Counts pixels of a colour in a rectangle of a bitmap.
    static int CountColour(const wxBitmap& bitmap, const wxRect& rect, const wxColour& colour);

    template <class Event> std::vector<Event>& Record(const wxEventTypeTag<Event>& type)
    {
        auto store = std::make_shared<std::vector<Event>>();
        m_frame->Bind(type, [store](Event& event) {
            store->push_back(event);
            event.Skip();
        });
        m_stores.push_back(store);
        return *store;
    }

    wxFrame* m_frame = nullptr;
    // The parent of the windows under test (the frame would stretch a lone child).
    wxWindow* m_parent = nullptr;
    Kestor::CManualTimers m_timers;
    CPnlGraphXAxisManager* m_xAxis = nullptr;
    CPnlGraphYAxisManager* m_yAxis = nullptr;
    std::vector<std::shared_ptr<void>> m_stores;
};

} // namespace GraphTest

#define EXPECT_COLOUR(r, g, b, colour)                                                                       \
    EXPECT_EQ(wxColour(r, g, b).GetAsString(wxC2S_HTML_SYNTAX).ToStdString(),                                \
              (colour).GetAsString(wxC2S_HTML_SYNTAX).ToStdString())
