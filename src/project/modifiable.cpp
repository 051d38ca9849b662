/*
 * Stamps model objects with a flag and a date in whole seconds from a replaceable clock.
 */
#include "project/modifiable.h"

#include <wx/time.h>

namespace Project {

namespace {

int64_t SystemClock()
{
    return wxGetUTCTimeMillis().GetValue();
}

CModifiable::ClockFunction g_clock = &SystemClock;

} // namespace

void CModifiable::SetClock(ClockFunction clock)
{
    g_clock = clock ? clock : &SystemClock;
}

int64_t CModifiable::DateFromMilliseconds(int64_t milliseconds)
{
    if (milliseconds < 0)
        return -1;
    const int64_t seconds = milliseconds / 1000;
    // 1500 ms gives 1; a count of 2147483647 is already refused, so 2147483646 is the last date.
    return seconds >= 2147483647 ? -1 : seconds;
}

void CModifiable::SetModified(bool modified)
{
    m_modified = modified;
    if (modified)
        m_modifyDate = DateFromMilliseconds(g_clock());
}

} // namespace Project
