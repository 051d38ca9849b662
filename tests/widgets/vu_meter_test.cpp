/*
 * Drives a CVUMeter by hand and checks its scale, the movement of its bars and peaks, its pixels
 * and its threshold control. Levels go in through PushLevels, a direct call to Tick turns them
 * into channel state, and GetChannel or RenderBuffer shows the result, so no test waits for the
 * real timer. Threshold changes made with the mouse or the wheel reach the frame as wxEVT_SLIDER,
 * carrying tenths of a decibel. Posted pumps the event queue before it reads them.
 */
#include "widget_fixture.h"

#include "test_support.h"
#include "widgets/vu_meter.h"

namespace {
// 100 x 306: scale height 200 from y 266 (bottom) to 66 (top); bar width 17,
// bar 1 at x 21..36, bar 2 at x 48..63.
class VUMeterTest : public WidgetTest {
protected:
    void SetUp() override
    {
        // The base SetUp has to run first: it creates m_frame, which Record binds to and which
        // owns the meter as its child.
        WidgetTest::SetUp();
        Record(wxEVT_SLIDER);
        m_meter = new CVUMeter(m_frame, 50, wxPoint(0, 0), wxSize(100, 306));
    }
    // One monitor report per tick, the same level on both channels.
    void Feed(float dB, int ticks = 1)
    {
        for (int i = 0; i < ticks; ++i) {
            m_meter->PushLevels(-120, -120, dB, dB);
            m_meter->Tick();
        }
    }
    std::vector<int> Posted()
    {
        VeskTest::PumpPendingEvents();
        std::vector<int> values;
        for (const auto& e : m_events)
            values.push_back(e.value);
        // Emptying the list makes each call return just the events since the last one, so a step
        // that sends nothing gives an empty vector.
        m_events.clear();
        return values;
    }
    // Hides the base fixture's Wheel, which takes a window. A rotation of 120 is one notch.
    void Wheel(int rotation)
    {
        wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
        wheel.m_wheelDelta = 120;
        wheel.m_wheelRotation = rotation;
        m_meter->GetEventHandler()->ProcessEvent(wheel);
    }
    CVUMeter* m_meter = nullptr;
};
} // namespace

TEST_F(VUMeterTest, ScaleMapsDecibelsToPixelsAndBack)
{
    struct SCase {
        float dB;
        int pixels;
    };
    // The scale is not linear: the 12 dB from -60 to -48 take 20 pixels, the 6 dB from -6 to 0
    // take 50.
    const SCase cases[] = {{-70, 0}, {-60, 0}, {-48, 20}, {-12, 100}, {-6, 150}, {0, 200}};
    for (const SCase& c : cases) {
        EXPECT_EQ(c.pixels, CVUMeter::DbToPixels(c.dB, 200)) << c.dB;
        // -70 is clamped to pixel 0, which maps back to -60, so values below the scale have no way
        // back.
        if (c.dB >= -60)
            EXPECT_NEAR(c.dB, CVUMeter::PixelsToDb(c.pixels, 200), 1e-4) << c.dB;
    }
    const std::pair<float, int> zones[] = {{3, 4},  {0, 4},   {-0.5f, 3}, {-1, 3},  {-3, 2},
                                           {-6, 2}, {-30, 1}, {-60, 0},   {-120, 0}};
    for (const auto& [dB, zone] : zones)
        EXPECT_EQ(zone, CVUMeter::Zone(dB)) << dB;
    EXPECT_EQ(17, CVUMeter::BarWidth(100, 306));
}

TEST_F(VUMeterTest, PeakHoldsFourteenTicksThenFallsFaster)
{
    m_meter->SetRunning(true);
    EXPECT_TRUE(m_meter->GetTimer().IsRunning());
    EXPECT_EQ(CVUMeter::kTickMs, m_meter->GetTimer().GetInterval());
    Feed(-10);
    EXPECT_FLOAT_EQ(-10, m_meter->GetChannel(0).level);
    EXPECT_FLOAT_EQ(-10, m_meter->GetChannel(1).peak);
    EXPECT_EQ(14, m_meter->GetChannel(0).hold);
    Feed(-120);
    EXPECT_FLOAT_EQ(-12, m_meter->GetChannel(0).level); // decays 2 dB per tick
    // With the tick above this makes fourteen quiet ticks: hold runs from 14 down to 0 and the
    // peak has not moved yet.
    Feed(-120, 13);
    EXPECT_FLOAT_EQ(-10, m_meter->GetChannel(0).peak);
    EXPECT_EQ(0, m_meter->GetChannel(0).hold);
    // The steps grow by 0.15 dB a tick: 0.3, 0.45, 0.6, 0.75. So -10 becomes -10.3, then -10.75.
    const float falls[] = {-10.3f, -10.75f, -11.35f, -12.1f};
    for (float expected : falls) {
        Feed(-120);
        EXPECT_NEAR(expected, m_meter->GetChannel(0).peak, 1e-4);
    }
}

TEST_F(VUMeterTest, BarsDropAfterSixtyOneEmptyTicksAndHistoryKeepsTheNewest)
{
    m_meter->SetRunning(true);
    Feed(-20);
    // A tick without a report differs from a quiet report: the level is kept instead of decaying
    // by 2 dB.
    for (int i = 0; i < 61; ++i)
        m_meter->Tick();
    EXPECT_FLOAT_EQ(-20, m_meter->GetChannel(0).level); // stands still
    m_meter->Tick();
    EXPECT_FLOAT_EQ(-120, m_meter->GetChannel(0).level);
    EXPECT_FLOAT_EQ(-120, m_meter->GetChannel(1).level);

    m_meter->Reset();
    // Channel 0 gets 0, -1, ... -149 with no tick between. The history holds 100 entries, so -50
    // to -149 remain, and -50 is the loudest of them.
    for (int i = 0; i < 150; ++i)
        m_meter->PushLevels(0, 0, static_cast<float>(-i), -30);
    EXPECT_EQ(100u, m_meter->GetHistorySize());
    m_meter->Tick();
    EXPECT_EQ(0u, m_meter->GetHistorySize());
    EXPECT_FLOAT_EQ(-50, m_meter->GetChannel(0).level); // the oldest 50 gave way
    EXPECT_FLOAT_EQ(-30, m_meter->GetChannel(1).level);

    // Clipping latches: passing false leaves it set, and stopping the meter clears it.
    m_meter->SetClipped(true);
    m_meter->SetClipped(false);
    EXPECT_TRUE(m_meter->IsClipped());
    m_meter->SetRunning(false);
    EXPECT_FALSE(m_meter->IsClipped());
    EXPECT_FALSE(m_meter->GetTimer().IsRunning());
    EXPECT_FLOAT_EQ(-120, m_meter->GetChannel(0).peak);
}

TEST_F(VUMeterTest, BarsShowTheirZonesInColour)
{
    const wxColour red(153, 0, 0), orange(234, 136, 54), green(0, 204, 0);
    struct SCase {
        float dB;
        int y;
        wxColour colour;
    };
    // -0.5 dB reaches y 71; -1 dB is at y 75 and -6 dB at y 116.
    const SCase cases[] = {
        {3, 70, red}, {3, 200, red}, {-0.5f, 73, red}, {-0.5f, 100, orange}, {-0.5f, 200, green},
    };
    for (const SCase& c : cases) {
        // Starting again must also reset a running meter. Otherwise the -60 dB step below would
        // merely decay the bar from -0.5 to -2.5 dB, and y 200 would still be lit.
        m_meter->SetRunning(true);
        Feed(c.dB);
        const wxColour pixel = Pixel(m_meter->RenderBuffer(), 28, c.y);
        EXPECT_EQ(c.colour.GetAsString(wxC2S_HTML_SYNTAX), pixel.GetAsString(wxC2S_HTML_SYNTAX))
            << c.dB << " at " << c.y;
    }
    // -60 dB lights nothing: the unlit green zone, darkened.
    m_meter->SetRunning(true);
    Feed(-60);
    EXPECT_COLOUR(0, 61, 0, Pixel(m_meter->RenderBuffer(), 28, 200));
    // One channel: nothing where the second bar was; stopped: the frame colour.
    m_meter->SetChannels(1);
    EXPECT_COLOUR(241, 241, 241, Pixel(m_meter->RenderBuffer(), 55, 200));
    m_meter->SetRunning(false);
    EXPECT_COLOUR(94, 102, 107, Pixel(m_meter->RenderBuffer(), 28, 200));
}

TEST_F(VUMeterTest, ThresholdLineDragAndWheel)
{
    // -12 dB is 100 pixels up the scale, so the line is at y 266 - 100 = 166. x 45 lies in the gap
    // between the bars, where no bar can hide it.
    m_meter->SetThreshold(-12, false);
    EXPECT_NE(wxColour(213, 225, 233), Pixel(m_meter->RenderBuffer(), 45, 166));
    m_meter->SetThreshold(-12, true);
    EXPECT_COLOUR(213, 225, 233, Pixel(m_meter->RenderBuffer(), 45, 166));
    EXPECT_EQ(wxRect(wxPoint(6, 160), wxPoint(78, 172)), m_meter->GetHandleRect());

    // A press on the handle while stopped does not start a drag; the first
    // drag step that starts on it does.
    Mouse(m_meter, wxEVT_LEFT_DOWN, wxPoint(45, 166));
    EXPECT_FALSE(m_meter->IsDraggingThreshold());
    struct SDrag {
        int y;
        int posted;
    };
    // y 206 is 60 pixels up, which is -30 dB and posts -300. y 10 and y 400 lie beyond the scale
    // and clamp to 0 and -60 dB. The step to 66 repeats the value 0 and still posts.
    for (const SDrag& d : {SDrag{10, 0}, SDrag{66, 0}, SDrag{206, -300}, SDrag{116, -60}, SDrag{400, -600}}) {
        Mouse(m_meter, wxEVT_MOTION, wxPoint(45, d.y));
        EXPECT_EQ(std::vector<int>{d.posted}, Posted()) << d.y;
    }
    Mouse(m_meter, wxEVT_LEFT_UP, wxPoint(45, 400));
    EXPECT_FALSE(m_meter->IsDraggingThreshold());
    // A drag away from the handle moves nothing.
    Mouse(m_meter, wxEVT_LEFT_DOWN, wxPoint(45, 250));
    Mouse(m_meter, wxEVT_MOTION, wxPoint(45, 100));
    Mouse(m_meter, wxEVT_LEFT_UP, wxPoint(45, 100));
    EXPECT_TRUE(Posted().empty());

    struct SWheel {
        float threshold;
        int rotation;
        int posted;
    };
    // One notch is 1 dB, so 240 takes -12 to -10. The first two cases clamp at the ends, -12.25
    // rounds to -123 tenths, and half a notch moves nothing. An event is sent even when the
    // threshold stays put.
    for (const SWheel& w : {SWheel{-60, -120, -600}, SWheel{0, 120, 0}, SWheel{-12, 240, -100},
                            SWheel{-12.25f, 0, -123}, SWheel{-12, 60, -120}}) {
        m_meter->SetThreshold(w.threshold, true);
        Wheel(w.rotation);
        EXPECT_EQ(std::vector<int>{w.posted}, Posted()) << w.threshold << " " << w.rotation;
    }
    m_meter->Disable();
    Wheel(120);
    EXPECT_TRUE(Posted().empty());
}
