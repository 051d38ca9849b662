/*
 * Shows the levels of one or two channels as upright bars with falling peak lines, and a threshold
 * that the mouse can move. PushLevels queues records; on each timer tick, Tick reduces the queue
 * to one level per channel, FallStep moves the peaks after it, and the repaint ends in Draw. Draw
 * also fixes the scale and the handle rectangle that the mouse methods test against, so these
 * follow the last painting. A drag or a wheel turn does not change the threshold itself: it posts
 * a slider event, and the line moves once SetThreshold is called with the new value.
 */
#include "widgets/vu_meter.h"

#include "widgets/gui_style.h"

#include <wx/dc.h>

#include <algorithm>
#include <cmath>

namespace {
// Times are counted in ticks, and the integer division drops any remainder.
constexpr int kHoldTicks = CVUMeter::kPeakHoldMs / CVUMeter::kTickMs;
constexpr int kNoDataTicks = 3000 / CVUMeter::kTickMs;
constexpr float kDecay = 2.0f;
// Serves twice in FallStep: as the first step of a falling peak, in dB, and as the distance within
// which the peak joins the level.
constexpr float kFallStep = 0.3f;
constexpr float kLowest = -60.0f;

// Both end rows are included, so 10 to 12 fills three rows. An empty range draws nothing, which
// lets Draw pass colour bands without checking that they have any rows.
void FillRows(wxDC& dc, const wxColour& colour, int x, int width, int top, int bottom)
{
    if (bottom < top)
        return;
    dc.SetPen(wxPen(colour, 1, wxPENSTYLE_SOLID));
    dc.SetBrush(wxBrush(colour, wxBRUSHSTYLE_SOLID));
    dc.DrawRectangle(x, top, width, bottom - top + 1);
}
} // namespace

wxIMPLEMENT_DYNAMIC_CLASS(CVUMeter, CWidgetBase);

// clang-format off
wxBEGIN_EVENT_TABLE(CVUMeter, CWidgetBase)
    EVT_MOUSEWHEEL(CVUMeter::OnMouseWheel)
wxEND_EVENT_TABLE()
    // clang-format on

    CVUMeter::CVUMeter()
{
    Init();
}

CVUMeter::CVUMeter(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    : CWidgetBase(parent, id, pos, size, style)
{
    Init();
}

CVUMeter::~CVUMeter()
{
    m_timer.Stop();
}

void CVUMeter::Init()
{
    // SetOwner comes first because it settles the timer's id, which Bind then reads.
    m_timer.SetOwner(this);
    Bind(wxEVT_TIMER, &CVUMeter::OnTimer, this, m_timer.GetId());
}

// A full queue loses its oldest record, so a stalled timer cannot make it grow. Nothing is locked
// here or in Tick; both belong on the same thread.
void CVUMeter::PushLevels(float level0, float level1, float level2, float level3)
{
    if (m_history.size() >= static_cast<size_t>(kHistory))
        m_history.pop_front();
    m_history.push_back({{level0, level1, level2, level3}});
}

void CVUMeter::SetRunning(bool running)
{
    // Set before Reset, whose Update paints at once and already needs the new state. When
    // stopping, the timer also halts before the channels are cleared.
    m_running = running;
    if (running) {
        Reset();
        m_timer.Start(kTickMs);
        return;
    }
    m_timer.Stop();
    Reset();
    FallStep();
    Refresh();
    Update();
}

void CVUMeter::Reset()
{
    m_history.clear();
    m_noData = 0;
    for (SChannel& channel : m_channel)
        channel = SChannel();
    m_clipped = false;
    Refresh();
    Update();
}

void CVUMeter::SetChannels(int channels)
{
    // Draw uses the count to index the channels, so 0 becomes 1 and 6 becomes 2.
    m_channels = std::clamp(channels, 1, 2);
    Refresh();
}

void CVUMeter::SetClipped(bool clipped)
{
    // Once set, the flag stays: passing false does not clear it, Reset does.
    m_clipped = m_clipped || clipped;
}

void CVUMeter::SetThreshold(float dB, bool shown)
{
    // Stored without a limit. With -70, Draw puts the line at -60 but still prints -70.0 dB.
    m_threshold = dB;
    m_thresholdShown = shown;
    Refresh();
}

void CVUMeter::OnTimer(wxTimerEvent&)
{
    Tick();
}

void CVUMeter::Tick()
{
    if (!m_history.empty()) {
        m_noData = 0;
        float m1 = kSilence, m2 = kSilence;
        for (const SLevels& record : m_history) {
            m1 = std::max(m1, record.level[2]);
            m2 = std::max(m2, record.level[3]);
        }
        m_history.clear();
        // A level rises at once but falls by at most 2 dB a tick: from -10, a new maximum of -30
        // gives -12, while -5 gives -5.
        m_channel[0].level = std::max(m_channel[0].level - kDecay, m1);
        m_channel[1].level = std::max(m_channel[1].level - kDecay, m2);
    } else if (m_noData <= kNoDataTicks) {
        // Short gaps in the data leave the bars where they are; they drop to silence after about
        // three seconds.
        ++m_noData;
    } else {
        m_channel[0].level = kSilence;
        m_channel[1].level = kSilence;
    }
    FallStep();
    Refresh();
    Update();
}

// A louder level lifts the peak at once and restarts the hold. When the hold has run out, the peak
// falls by 0.3 dB, then by a larger step each tick as the factor grows. In between, the hold
// counts down, and a peak less than 0.3 dB above the level joins it: -10 over -10.2 becomes -10.2.
void CVUMeter::FallStep()
{
    for (SChannel& channel : m_channel) {
        const float a = channel.level;
        float& b = channel.peak;
        if (a > b) {
            b = a;
            channel.hold = kHoldTicks;
            channel.fall = 1.0f;
        } else if (a < b - kFallStep && channel.hold == 0) {
            b -= kFallStep * channel.fall;
            channel.fall += kTickMs * 0.01f;
        } else {
            channel.hold = std::clamp(channel.hold - 1, 0, kHoldTicks);
            if (a > b - kFallStep)
                b = a;
        }
    }
}

// The scale is bent: -60 to -48 dB takes a tenth of the height, -48 to -12 four tenths, and the
// top 12 dB half. With H = 200, -6 dB gives 10% + 40% + 50 rows = 150. The absolute value would
// treat +3 like -3, so callers must limit dB to 0, as LevelY does.
int CVUMeter::DbToPixels(float dB, int H)
{
    const double L = std::fabs(static_cast<double>(dB));
    double p = 0;
    if (dB > -60.0f)
        p = static_cast<int>(p + 0.1 * H / 12 * (60 - std::max(L, 48.0)));
    if (dB > -48.0f)
        p = static_cast<int>(p + 0.4 * H / 36 * (48 - std::max(L, 12.0)));
    if (dB > -12.0f)
        p = static_cast<int>(p + 0.5 * H / 12 * (12 - L));
    return static_cast<int>(p);
}

// Inverts DbToPixels section by section, taking the section ends from it so that both round alike.
// With H = 200, p = 150 adds 12, 36 and 6 to -60 and gives -6.
float CVUMeter::PixelsToDb(int p, int H)
{
    const int p60 = DbToPixels(-60.0f, H);
    const int p48 = DbToPixels(-48.0f, H);
    const int p12 = DbToPixels(-12.0f, H);
    double result = -60.0;
    if (H <= 0)
        return static_cast<float>(result);
    if (p > p60)
        result += (std::min(p, p48) - p60) / (0.1 * H / 12);
    if (p > p48)
        result += (std::min(p, p12) - p48) / (0.4 * H / 36);
    if (p > p12)
        result += (p - p12) / (0.5 * H / 12);
    return static_cast<float>(result);
}

int CVUMeter::Zone(float dB)
{
    if (dB >= 0.0f)
        return 4;
    if (dB >= -1.0f)
        return 3;
    if (dB >= -6.0f)
        return 2;
    if (dB > kLowest)
        return 1;
    return 0;
}

int CVUMeter::LevelY(float dB) const
{
    return m_scaleBottom - DbToPixels(std::min(dB, 0.0f), m_scaleHeight);
}

int CVUMeter::BarWidth(int width, int height)
{
    return static_cast<int>((width - 20) * (height >= 40 ? 0.44 : 0.8) * 0.5);
}

void CVUMeter::UpdateScale(int h)
{
    // Top equals bottom minus height: h = 306 gives a height of 200 between rows 66 and 266. Below
    // h = 106 the height turns negative.
    m_scaleHeight = h - 106;
    m_scaleBottom = h - 40;
    m_scaleTop = 66;
}

void CVUMeter::Draw(wxDC& dc, int W, int h, const ColourSet&)
{
    UpdateScale(h);
    const double s = GetScale();
    const int bw = BarWidth(W, h);
    const wxColour frame = CGuiStyle::GetColour(50);
    const wxColour caption = CGuiStyle::GetColour(52);

    dc.SetPen(wxPen(frame, 1, wxPENSTYLE_SOLID));
    dc.DrawLine(0, 39, W, 39);
    dc.DrawLine(0, h - 22, W, h - 22);

    if (CGuiStyle::Get())
        dc.SetFont(CGuiStyle::Get()->GetFont(1));
    dc.SetTextForeground(caption);
    wxSize extent = dc.GetTextExtent("THRESHOLD");
    dc.DrawText("THRESHOLD", (W - extent.x) / 2 - 2, 36 - extent.y);

    dc.SetPen(wxPen(frame, 1, wxPENSTYLE_SOLID));
    dc.DrawRoundedRectangle(12, 58, 2 * bw + 27, (h - 40) - 49, 4 * s);

    const int y0 = LevelY(0.0f), y1 = LevelY(-1.0f), y6 = LevelY(-6.0f);
    for (int c = 0; c < m_channels; ++c) {
        const int x = c == 0 ? 21 : bw + 31;
        const int bar = bw - 1;
        if (m_running) {
            const wxColour green = ScaleColourDarker(CGuiStyle::GetColour(68), 0.3f);
            FillRows(dc, green, x, bar, y6 + 1, m_scaleBottom - 1);
            FillRows(dc, green, x, bar, y6 + 1, m_scaleBottom - 1);
            FillRows(dc, ScaleColourDarker(CGuiStyle::GetColour(69), 0.3f), x, bar, y1 + 1, y6);
            FillRows(dc, ScaleColourDarker(CGuiStyle::GetColour(70), 0.3f), x, bar, y0 + 1, y1);

            const float L = std::max(m_channel[c].level, kLowest);
            const int zone = Zone(L);
            const int top = std::max(LevelY(L), y0);
            const int bottom = m_scaleBottom + 1;
            if (zone == 4) {
                FillRows(dc, CGuiStyle::GetColour(70), x, bar, top, bottom);
            } else if (zone >= 1) {
                // The colours are stacked from below, each cut off at its boundary. At h = 306, a
                // level of -3 dB starts at row 91: the first colour fills 116 to 267, the second
                // 91 to 116.
                FillRows(dc, CGuiStyle::GetColour(68), x, bar, std::max(top, y6), bottom);
                if (zone >= 2)
                    FillRows(dc, CGuiStyle::GetColour(69), x, bar, std::max(top, y1), y6);
                if (zone == 3)
                    FillRows(dc, CGuiStyle::GetColour(70), x, bar, top, y1);
            }
        } else {
            FillRows(dc, frame, x, bar, y6 + 1, m_scaleBottom - 1);
        }
        const float P = std::max(m_channel[c].peak, kLowest);
        if (P > kLowest) {
            const int zone = Zone(P);
            const int role = zone >= 3 ? 70 : zone == 2 ? 69 : 68;
            const int y = std::max(LevelY(P), m_scaleTop);
            dc.SetPen(wxPen(CGuiStyle::GetColour(role), 1, wxPENSTYLE_SOLID));
            dc.DrawLine(x, y, x + bar, y);
            dc.DrawLine(x, y + 1, x + bar, y + 1);
        }
    }

    if (!m_thresholdShown)
        return;
    const float T = std::max(m_threshold, kLowest);
    const wxColour line =
        m_hovered ? ScaleColourBrighter(CGuiStyle::GetColour(28), 1.1f) : CGuiStyle::GetColour(28);
    const int yT = LevelY(T);
    dc.SetPen(wxPen(line, 2, wxPENSTYLE_SOLID));
    dc.SetBrush(wxBrush(line, wxBRUSHSTYLE_SOLID));
    dc.DrawLine(13, yT, 2 * bw + 38, yT);
    // The mouse methods test this rectangle, six rows either side of the line.
    m_handle = wxRect(wxPoint(6, yT - 6), wxPoint(2 * bw + 44, yT + 6));
    dc.SetPen(wxPen(line, 1, wxPENSTYLE_SOLID));
    dc.DrawRoundedRectangle(4, yT - 9, 7, 18, 1.0);
    const wxString value = wxString::Format("%2.1lf dB", static_cast<double>(m_threshold));
    dc.SetTextForeground(caption);
    extent = dc.GetTextExtent(value);
    dc.DrawText(value, (W - extent.x) / 2 - 2, 54 - extent.y);
}

void CVUMeter::PostThreshold(float dB)
{
    wxCommandEvent event(wxEVT_SLIDER, GetId());
    event.SetEventObject(this);
    // Sent in tenths of a dB, so -12.34 arrives as -123. The event is queued, and the threshold is
    // still the old one on return.
    event.SetInt(static_cast<int>(std::lround(dB * 10.0)));
    wxQueueEvent(GetEventHandler(), event.Clone());
}

void CVUMeter::OnMotion(const wxPoint& pos)
{
    const bool hovered = m_handle.Contains(pos);
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    if (!m_dragging)
        SetCursorSlot(hovered ? 17 : 0);
    Refresh();
}

void CVUMeter::OnLeave()
{
    m_hovered = false;
    if (!m_dragging)
        SetCursorSlot(0);
    Refresh();
}

void CVUMeter::OnLeftDown()
{
    // The press point is the mouse position of the press.
    if (m_running && !m_dragging && m_handle.Contains(GetPressPoint())) {
        SetCursorSlot(18);
        m_dragging = true;
    }
}

void CVUMeter::OnDrag(const wxPoint& pressPoint, const wxPoint& current)
{
    if (!m_dragging && m_handle.Contains(pressPoint)) {
        SetCursorSlot(18);
        m_dragging = true;
    }
    if (!m_dragging)
        return;
    if (m_scaleHeight <= 0)
        UpdateScale(GetClientSize().y);
    // In a low window the bottom can lie above the top; the inner maximum keeps the clamp's bounds
    // in order.
    const int y = std::clamp(current.y, m_scaleTop, std::max(m_scaleTop, m_scaleBottom));
    // The top row is set to exactly 0 dB, which the truncated section ends could miss by a
    // fraction.
    const float dB = y == m_scaleTop ? 0.0f : PixelsToDb(m_scaleBottom - y, m_scaleHeight);
    PostThreshold(dB);
    Refresh();
}

void CVUMeter::OnLeftUp()
{
    m_dragging = false;
    SetCursorSlot(m_hovered ? 17 : 0);
}

void CVUMeter::OnMouseWheel(wxMouseEvent& event)
{
    if (!IsEnabled())
        return;
    const int steps = WheelSteps(event);
    // One dB per step, counted from the stored threshold: turns made before SetThreshold answers
    // start from the same value. The clamp below turns -0.5 plus one step into 0.
    const float dB = event.GetWheelRotation() > 0 ? m_threshold + steps : m_threshold - steps;
    PostThreshold(std::clamp(dB, kLowest, 0.0f));
    Refresh();
    Update();
}
