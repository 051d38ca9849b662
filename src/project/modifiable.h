// Modification stamp shared by every model object: a modified flag and the
// time of the last modification, in seconds since 1970-01-01 00:00 UTC.
#pragma once

#include <cstdint>

namespace Project {

class CModifiable {
public:
    CModifiable() = default;
    CModifiable(const CModifiable&) = default;
    CModifiable& operator=(const CModifiable&) = default;
    virtual ~CModifiable() = default;

    // 0 for an object never stamped; -1 when the clock was outside 1970 .. 2^31 - 1 seconds.
    virtual int64_t GetModifyDate() const { return m_modifyDate; }
    virtual bool IsModified() const { return m_modified; }
    // Stores the flag; setting it also stamps the date with the current time.
    virtual void SetModified(bool modified);

    // Restores a date read from a project file.
    void SetModifyDate(int64_t date) { m_modifyDate = date; }

    // The clock used for stamping, in milliseconds since 1970 UTC. Tests
    // install their own; nullptr restores the system clock.
    using ClockFunction = int64_t (*)();
    static void SetClock(ClockFunction clock);
    static int64_t DateFromMilliseconds(int64_t milliseconds);

private:
    int64_t m_modifyDate = 0;
    bool m_modified = false;
};

} // namespace Project
