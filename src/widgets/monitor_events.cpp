#include "widgets/monitor_events.h"

#include "kestor/audio/record_client.h"

void CPlayerMonitorDataEvent::SetLevels(const float* levels)
{
    for (int i = 0; levels && i < 4; ++i)
        m_levels[i] = levels[i];
}

void CRecordMonitorDataEvent::SetLevels(const Kestor::Audio::SRecordLevels& levels)
{
    m_channels = levels.channels;
    m_levels[0] = levels.rms0;
    m_levels[1] = levels.rms1;
    m_levels[2] = levels.peak0;
    m_levels[3] = levels.peak1;
}
