// The level events the view hands to the pages that draw the meters: the
// player's output levels and the recorder's input levels, in dB.
#pragma once

#include <wx/event.h>

namespace Kestor::Audio {
struct SRecordLevels;
}

// Four levels in dB, each -120 at first.
class CMonitorLevelsEvent : public wxCommandEvent {
public:
    explicit CMonitorLevelsEvent(wxEventType type = wxEVT_NULL, int id = 0) : wxCommandEvent(type, id) {}

    float GetLevel0() const { return m_levels[0]; }
    float GetLevel1() const { return m_levels[1]; }
    float GetLevel2() const { return m_levels[2]; }
    float GetLevel3() const { return m_levels[3]; }
    void SetLevel0(float dB) { m_levels[0] = dB; }
    void SetLevel1(float dB) { m_levels[1] = dB; }
    void SetLevel2(float dB) { m_levels[2] = dB; }
    void SetLevel3(float dB) { m_levels[3] = dB; }

private:
    float m_levels[4] = {-120.0f, -120.0f, -120.0f, -120.0f};
};

// Level 0, level 1, peak left, peak right of the playing player.
class CPlayerMonitorDataEvent : public CMonitorLevelsEvent {
public:
    using CMonitorLevelsEvent::CMonitorLevelsEvent;
    wxEvent* Clone() const override { return new CPlayerMonitorDataEvent(*this); }
    // The four levels of a player's level report, in order.
    void SetLevels(const float* levels);
};

// RMS of channel 0 and 1, then the peak of channel 0 and 1, of the input.
class CRecordMonitorDataEvent : public CMonitorLevelsEvent {
public:
    using CMonitorLevelsEvent::CMonitorLevelsEvent;
    wxEvent* Clone() const override { return new CRecordMonitorDataEvent(*this); }

    int GetChannels() const { return m_channels; }
    void SetChannels(int channels) { m_channels = channels; }
    // The count and the four levels of a recorder's report.
    void SetLevels(const Kestor::Audio::SRecordLevels& levels);

private:
    int m_channels = 2;
};

// The view's level events to the simple page (delivered at once).
wxDECLARE_EVENT(EVT_PLAYER_MONITOR_DATA, CPlayerMonitorDataEvent);
wxDECLARE_EVENT(EVT_RECORD_MONITOR_DATA, CRecordMonitorDataEvent);
// The recording's state, from the view to the simple page: id 0 armed (int:
// the record key), 2 started, 4 stopped (int: 1 when the take was discarded).
wxDECLARE_EVENT(EVT_RECORD_STATE, wxCommandEvent);
// From the simple page's record handler to the main frame: id 0 start (no
// key), 1 start now, 2 stop and keep.
wxDECLARE_EVENT(EVT_RECORD_REQUEST, wxCommandEvent);
// From the simple page to the main frame: id 0 input monitoring on, 1 off,
// 2 the threshold changed.
wxDECLARE_EVENT(EVT_MONITOR_REQUEST, wxCommandEvent);
