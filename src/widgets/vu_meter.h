// The vertical level meter of the recording view: one or two bars on a dB
// scale from -60 to 0 dB with green, orange and red zones and a falling
// peak line, plus the recording threshold that the user moves by dragging
// its line or turning the mouse wheel.
//
// The owner feeds it: PushLevels with the four levels of every monitor
// report of the audio side, SetChannels with the report's channel count, and
// SetThreshold with the stored threshold setting and whether the threshold
// trigger is on. A moved threshold is reported as a queued slider event whose
// integer is the threshold in tenths of a dB; the line moves once the owner
// has stored it and passed it back through SetThreshold.
#pragma once

#include "widgets/widget_base.h"

#include <array>
#include <deque>

class CVUMeter : public CWidgetBase {
public:
    static constexpr int kTickMs = 50;
    static constexpr int kPeakHoldMs = 700;
    static constexpr int kHistory = 100;
    static constexpr float kSilence = -120.0f;

    struct SLevels {
        float level[4];
    };
    struct SChannel {
        float level = kSilence;
        float peak = kSilence;
        int hold = 0;
        float fall = 1.0f;
    };

    CVUMeter();
    CVUMeter(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
             const wxSize& size = wxDefaultSize, long style = 0);
    ~CVUMeter() override;

    // One monitor report, all in dB; level2 is drawn as the first channel,
    // level3 as the second.
    void PushLevels(float level0, float level1, float level2, float level3);
    void SetRunning(bool running);
    bool IsRunning() const { return m_running; }
    void Reset();
    void SetChannels(int channels);
    int GetChannels() const { return m_channels; }
    // A true value sets the clip flag; only Reset clears it.
    void SetClipped(bool clipped);
    bool IsClipped() const { return m_clipped; }
    // The stored threshold in dB and whether it is drawn (trigger on).
    void SetThreshold(float dB, bool shown);
    float GetThreshold() const { return m_threshold; }

    // One tick of the display, as the timer runs it.
    void Tick();
    const SChannel& GetChannel(int index) const { return m_channel.at(index); }
    size_t GetHistorySize() const { return m_history.size(); }
    const wxTimer& GetTimer() const { return m_timer; }
    const wxRect& GetHandleRect() const { return m_handle; }
    bool IsDraggingThreshold() const { return m_dragging; }

    // The scale of a client height: height in pixels above the scale bottom
    // of a level, and the reverse.
    static int DbToPixels(float dB, int scaleHeight);
    static float PixelsToDb(int pixels, int scaleHeight);
    static int Zone(float dB);
    // The y of a level on the scale of the last draw.
    int LevelY(float dB) const;
    int GetScaleTop() const { return m_scaleTop; }
    int GetScaleBottom() const { return m_scaleBottom; }
    // Bar width of a client size.
    static int BarWidth(int width, int height);

protected:
    void Draw(wxDC& dc, int width, int height, const ColourSet& colours) override;
    // The threshold moves with the mouse only.
    bool TakesInput() const override { return false; }
    void OnLeave() override;
    void OnLeftDown() override;
    void OnLeftUp() override;
    void OnMotion(const wxPoint& pos) override;
    void OnDrag(const wxPoint& pressPoint, const wxPoint& current) override;

private:
    void Init();
    void OnTimer(wxTimerEvent& event);
    void OnMouseWheel(wxMouseEvent& event);
    void FallStep();
    void PostThreshold(float dB);
    void UpdateScale(int height);

    bool m_running = false;
    wxTimer m_timer;
    std::deque<SLevels> m_history;
    std::array<SChannel, 2> m_channel;
    int m_noData = 0;
    bool m_dragging = false;
    bool m_hovered = false;
    wxRect m_handle;
    int m_scaleHeight = 0;
    int m_scaleBottom = 0;
    int m_scaleTop = 66;
    bool m_clipped = false;
    int m_channels = 2;
    float m_threshold = -60.0f;
    bool m_thresholdShown = false;

    wxDECLARE_DYNAMIC_CLASS(CVUMeter);
    wxDECLARE_EVENT_TABLE();
};
