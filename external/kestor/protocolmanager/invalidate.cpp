/*
 * Merges invalidations into one list and offers it to the host from a one-shot timer. Adding a
 * known entry still restarts the timer, so steady reports postpone the offer. Entries stay until
 * the host calls Reset, so a refused offer loses nothing.
 */
#include "kestor/protocolmanager/invalidate.h"

#include <algorithm>

namespace Kestor::ProtocolManager {

CInvalidate::CInvalidate(IInvalidate* host, const TimerFactory& timers) : m_host(host)
{
    const TimerFactory make = timers ? timers : MakeToolkitTimers();
    m_timer = make([this] { Notify(); });
}

CInvalidate::~CInvalidate()
{
    m_timer->Stop();
}

void CInvalidate::AddFile(const SFileLocation& location)
{
    const bool known = std::any_of(m_entries.begin(), m_entries.end(), [&](const SInvalidateEntry& e) {
        // A pending partition covers its files: with partition 2 listed, a file of partition 2
        // adds nothing.
        return e.partition ? e.location.partition == location.partition : e.location == location;
    });
    if (!known)
        m_entries.push_back({false, location});
    m_timer->Start(BURST_MS, true);
}

void CInvalidate::AddPartition(std::int32_t partition)
{
    const bool known = std::any_of(m_entries.begin(), m_entries.end(), [&](const SInvalidateEntry& e) {
        return e.partition && e.location.partition == partition;
    });
    if (!known) {
        // The partition entry replaces its files: a file of 2 and a file of 3, then partition 2,
        // leave the file of 3 and partition 2.
        std::erase_if(m_entries, [&](const SInvalidateEntry& e) { return e.location.partition == partition; });
        m_entries.push_back({true, SFileLocation(partition)});
    }
    m_timer->Start(BURST_MS, true);
}

bool CInvalidate::Offer()
{
    // The host resets the batcher when it takes the list: offer a copy.
    const std::vector<SInvalidateEntry> list = m_entries;
    if (m_host && m_host->Invalidate(list))
        return true;
    m_timer->Start(RETRY_MS, true);
    return false;
}

void CInvalidate::Notify()
{
    if (!m_entries.empty())
        Offer();
}

bool CInvalidate::Flush()
{
    if (m_entries.empty())
        return false;
    return Offer();
}

void CInvalidate::Reset()
{
    if (m_timer->IsRunning())
        m_timer->Stop();
    m_entries.clear();
}

} // namespace Kestor::ProtocolManager
