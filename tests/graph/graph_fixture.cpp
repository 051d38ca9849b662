/*
 * Gives the wave graph tests computed audio and a real window to draw in. CTestSource calculates
 * its samples from a function and records how it was read, so a test can tell which way a curve
 * sampled it. GraphTestBase puts up a frame with a panel, builds plots and graphs on that panel,
 * hands mouse events straight to a window and examines the pixels of a bitmap. The builders need
 * SetUp to have run, and TearDown takes back the process-wide settings so that one test does not
 * affect the next.
 */
#include "graph_fixture.h"

#include "gallery_graph.h"
#include "kestor/audiofile/wave_file.h"
#include "test_support.h"
#include "widgets/xml_handlers.h"

#include <wx/app.h>
#include <wx/image.h>
#include <wx/sizer.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <cmath>

namespace GraphTest {

namespace {

constexpr double kPi = 3.14159265358979323846;

void LoadLayouts()
{
    // The gallery's loader: each layout file is loaded once per process.
    EXPECT_TRUE(LoadGraphGalleryLayouts(VESK_GUI_DIR));
}

} // namespace

CTestSource::CTestSource(int begin, int end, int channels, double rate, Signal signal)
    : m_begin(begin), m_end(end), m_channels(channels), m_rate(rate), m_signal(std::move(signal))
{
}

// Sets the position from which Read and Advance both continue. Dropping the fraction makes the
// first window start on a whole frame.
int CTestSource::Begin(int channel, int frame)
{
    m_selection = channel;
    m_position = frame;
    m_fraction = 0.0;
    return VAudio::SelectionOf(channel);
}

// Selection -1 delivers two interleaved values per frame, any other selection one. Frames outside
// the audio and channels the source lacks read as silence and still count as readable, unlike in
// Advance.
int CTestSource::Read(int count, float* out)
{
    ++reads;
    const int values = m_selection == -1 ? 2 : 1;
    for (int i = 0; i < count; ++i, ++m_position) {
        for (int v = 0; v < values; ++v) {
            const int channel = m_selection == -1 ? v : m_selection;
            const bool inside = m_position >= m_begin && m_position < m_end && channel < m_channels;
            out[i * values + v] = inside && !failReads ? m_signal(m_position, channel) : 0.0f;
        }
    }
    return failReads ? VAudio::kReadUnusable : VAudio::kReadOk;
}

void CTestSource::MinMax(int64_t from, int64_t to, float* mins, float* maxs) const
{
    // Looks at no more than 511 frames however long the range is, so sources of billions of frames
    // stay quick. 5000 frames give a step of 19 and 264 samples.
    const int64_t step = std::max<int64_t>(1, (to - from) / 256);
    for (int c = 0; c < m_channels; ++c) {
        // These start values lie outside -1..1, so the first sample replaces both. Callers rule
        // out an empty range beforehand.
        mins[c] = 2.0f;
        maxs[c] = -2.0f;
        for (int64_t f = from; f < to; f += step) {
            const float v = m_signal(f, c);
            mins[c] = std::min(mins[c], v);
            maxs[c] = std::max(maxs[c], v);
        }
    }
}

int CTestSource::Advance(double frames, float* mins, float* maxs)
{
    ++advances;
    // The remainder is carried over so that fractional windows do not drift: two advances of 2.5
    // frames cover 2 and then 3.
    const double total = m_fraction + frames;
    const double whole = std::floor(total);
    m_fraction = total - whole;
    const int64_t from = m_position;
    const int64_t to = from + static_cast<int64_t>(whole);
    // The position and the records are updated before the check below, so a window that cannot be
    // used is still counted and the next one starts after it.
    m_position = to;
    lastAdvanceFrom = from;
    advanceStarts.push_back(from);
    advanceLengths.push_back(frames);
    // A window reaching even partly outside the audio is unusable, and so is one without a whole
    // frame. mins and maxs are then left untouched.
    if (failReads || from < m_begin || to > m_end || to <= from)
        return VAudio::kReadUnusable;
    MinMax(from, to, mins, maxs);
    return VAudio::kReadOk;
}

float CTestSource::GetPeak()
{
    const int range[2] = {m_begin, m_end};
    return GetPeakOfRange(range);
}

float CTestSource::GetPeakOfRange(const int range[2])
{
    // Room for two channels, the most a source may have here, as MinMax fills one entry per
    // channel.
    float mins[2] = {0, 0};
    float maxs[2] = {0, 0};
    const int64_t from = std::max<int64_t>(range[0], m_begin);
    const int64_t to = std::min<int64_t>(range[1], m_end);
    if (to <= from)
        return 0.0f;
    MinMax(from, to, mins, maxs);
    float peak = 0;
    for (int c = 0; c < m_channels; ++c)
        peak = std::max({peak, std::abs(mins[c]), std::abs(maxs[c])});
    return peak;
}

std::shared_ptr<CTestSource> MakeSine(int frames, int channels, double rate, double amplitude)
{
    return std::make_shared<CTestSource>(0, frames, channels, rate, [amplitude](int64_t f, int c) {
        // The channels get different periods so that a mix-up between them shows.
        const double period = c == 0 ? 100.0 : 250.0;
        return static_cast<float>(amplitude * std::sin(2 * kPi * static_cast<double>(f) / period));
    });
}

std::shared_ptr<CTestSource> MakeConstant(int begin, int end, int channels, float level, double rate)
{
    return std::make_shared<CTestSource>(begin, end, channels, rate, [level](int64_t, int) { return level; });
}

std::shared_ptr<VAudio::CAThumbFile> WriteSineFile(const std::string& path, int frames)
{
    std::vector<float> samples(2 * static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        samples[2 * i] = samples[2 * i + 1] = static_cast<float>(0.5 * std::sin(2 * kPi * i / 200.0));
    {
        // The writer is destroyed at the end of this scope, before the thumb file is made from the
        // same path.
        Kestor::RIFF::CWaveFile file(wxString::FromUTF8(path), 2, 4, 44100,
                                     Kestor::RIFF::CWaveFile::kFormatIEEEFloat);
        file.WriteFrames(samples.data(), frames);
    }
    return std::make_shared<VAudio::CAThumbFile>(wxString::FromUTF8(path));
}

void GraphTestBase::SetUp()
{
    // A fixed scale keeps expected pixel positions independent of the display.
    SetAppContentScaleFactor(1.0);
    (new CGuiStyle)->Init();
    // Image handlers last for the whole process while SetUp runs per test, so it is added only
    // once.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    LoadLayouts();
    CPnlWavePlot::SetTimerFactory(m_timers.Factory());
    m_frame = new wxFrame(nullptr, wxID_ANY, "graph", wxDefaultPosition, wxSize(1200, 500));
    m_parent = new wxPanel(m_frame);
    m_frame->Show();
}

void GraphTestBase::TearDown()
{
    // wxWidgets does not allow a window to be destroyed while it holds the mouse capture, which a
    // test ending in mid-drag can leave behind.
    if (wxWindow* captured = wxWindow::GetCapture())
        captured->ReleaseMouse();
    // Deletes the panel too, with the plots and graphs built on it, so tests must not delete those
    // themselves.
    delete m_frame;
    m_frame = nullptr;
    VeskTest::PumpPendingEvents();
    CPnlWavePlot::SetTimerFactory({});
    CPnlWavePlot::SetClock(nullptr);
    Plot::CMarker::ClearHoveredPart();
    CGuiStyle::Destroy();
    SetAppContentScaleFactor(1.0);
}

CPnlWavePlot* GraphTestBase::MakePlot(int channelWidth, int height)
{
    // The plot is one pixel narrower than channelWidth: 101 gives a client area 100 wide.
    auto* plot = new CPnlWavePlot(m_parent, 0, wxPoint(0, 0), wxSize(channelWidth - 1, height));
    plot->SetClientSize(channelWidth - 1, height);
    plot->HandleSize(plot->GetClientSize());
    return plot;
}

CPnlWaveGraph* GraphTestBase::MakeGraph(int width, int height, bool axes)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* graph = new CPnlWaveGraph;
    graph->Create(m_parent, wxID_ANY);
    sizer->Add(graph, 1, wxGROW);
    if (axes) {
        m_xAxis = new CPnlGraphXAxisManager;
        m_xAxis->Create(m_parent, wxID_ANY);
        sizer->Add(m_xAxis, 0, wxGROW);
        m_yAxis = new CPnlGraphYAxisManager;
        m_yAxis->Create(m_parent, wxID_ANY);
        sizer->Add(m_yAxis, 0);
        graph->CreateXAxisControls(m_xAxis);
        graph->CreateYAxisControls(m_yAxis);
    }
    m_parent->SetSizer(sizer);
    graph->SetMinSize(wxSize(width, height));
    m_parent->Layout();
    // Sets the exact size after the layout, which may have stretched the graph to fill the panel.
    graph->SetSize(width, height);
    graph->Layout();
    if (CPnlWavePlot* plot = graph->GetPlot()) {
        plot->SetSize(width, height);
        plot->HandleSize(plot->GetClientSize());
    }
    graph->SetPlotId(0);
    return graph;
}

void GraphTestBase::Mouse(wxWindow* window, wxEventType type, int x, int y, uint32_t keys, bool leftHeld)
{
    wxMouseEvent event(type);
    event.SetPosition(wxPoint(x, y));
    event.SetEventObject(window);
    event.SetId(window->GetId());
    // A press implies the button is down. For a drag, the caller passes leftHeld with the motion
    // events.
    event.m_leftDown = leftHeld || type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_DCLICK;
    event.m_controlDown = (keys & CModifierKeys::CTRL) != 0;
    event.m_shiftDown = (keys & CModifierKeys::SHIFT) != 0;
    event.m_altDown = (keys & CModifierKeys::ALT) != 0;
    window->GetEventHandler()->ProcessEvent(event);
}

void GraphTestBase::Wheel(wxWindow* window, int x, int y, int rotation, bool horizontal, bool touch)
{
    wxMouseEvent event(wxEVT_MOUSEWHEEL);
    event.SetPosition(wxPoint(x, y));
    event.SetEventObject(window);
    event.SetId(window->GetId());
    event.m_wheelRotation = rotation;
    // With a delta of 120, a rotation of 120 is one wheel step and 60 is half a step.
    event.m_wheelDelta = 120;
    event.m_wheelAxis = horizontal ? wxMOUSE_WHEEL_HORIZONTAL : wxMOUSE_WHEEL_VERTICAL;
    event.m_wheelInverted = touch;
    window->GetEventHandler()->ProcessEvent(event);
}

wxColour GraphTestBase::Pixel(const wxBitmap& bitmap, int x, int y)
{
    // Converts the whole bitmap for each call, so CountColour suits larger areas better.
    const wxImage image = bitmap.ConvertToImage();
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

int GraphTestBase::CountColour(const wxBitmap& bitmap, const wxRect& rect, const wxColour& colour)
{
    const wxImage image = bitmap.ConvertToImage();
    // Clipped to the picture, so a rectangle reaching beyond it counts only the pixels that exist.
    const wxRect r = rect.Intersect(wxRect(0, 0, image.GetWidth(), image.GetHeight()));
    int n = 0;
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x)
            n += image.GetRed(x, y) == colour.Red() && image.GetGreen(x, y) == colour.Green() &&
                 image.GetBlue(x, y) == colour.Blue();
    return n;
}

} // namespace GraphTest
