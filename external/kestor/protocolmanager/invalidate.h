// Collects the invalidations the instrument reports (and the file refreshes
// the manager wants after downloads), merges duplicates, and hands the whole
// list to the protocol manager 50 ms after the last addition of a burst;
// while the manager is busy the offer is repeated every 500 ms.
#pragma once

#include "kestor/base/timer.h"
#include "kestor/protocolmanager/interfaces.h"

#include <memory>
#include <vector>

namespace Kestor::ProtocolManager {

class CInvalidate {
public:
    static constexpr int BURST_MS = 50;
    static constexpr int RETRY_MS = 500;

    CInvalidate(IInvalidate* host, const TimerFactory& timers = {});
    ~CInvalidate();

    void AddFile(const SFileLocation& location);
    void AddPartition(std::int32_t partition);
    // The timer expired.
    void Notify();
    // Offers the list at once; true when the host took it.
    bool Flush();
    // Stops the timer and drops the list.
    void Reset();

    const std::vector<SInvalidateEntry>& GetPending() const { return m_entries; }
    bool IsTimerRunning() const { return m_timer->IsRunning(); }

private:
    bool Offer();

    IInvalidate* m_host;
    std::vector<SInvalidateEntry> m_entries;
    std::unique_ptr<ITimer> m_timer;
};

} // namespace Kestor::ProtocolManager
