/*
 * Defines the monitor and recording event types and copies level reports into the four slots of an
 * event.
 */
#include "widgets/monitor_events.h"

#include "kestor/audio/record_client.h"

wxDEFINE_EVENT(EVT_PLAYER_MONITOR_DATA, CPlayerMonitorDataEvent);
wxDEFINE_EVENT(EVT_RECORD_MONITOR_DATA, CRecordMonitorDataEvent);
wxDEFINE_EVENT(EVT_RECORD_STATE, wxCommandEvent);
wxDEFINE_EVENT(EVT_RECORD_REQUEST, wxCommandEvent);
wxDEFINE_EVENT(EVT_MONITOR_REQUEST, wxCommandEvent);

void CPlayerMonitorDataEvent::SetLevels(const float* levels)
{
    // Null keeps the levels already stored; any other pointer must lead to at least four floats.
    if (!levels)
        return;
    SetLevel0(levels[0]);
    SetLevel1(levels[1]);
    SetLevel2(levels[2]);
    SetLevel3(levels[3]);
}

void CRecordMonitorDataEvent::SetLevels(const Kestor::Audio::SRecordLevels& levels)
{
    m_channels = levels.channels;
    SetLevel0(levels.rms0);
    SetLevel1(levels.rms1);
    SetLevel2(levels.peak0);
    SetLevel3(levels.peak1);
}
